#pragma once
// The abstract base of the mesh resources (the static mesh and the skinned
// mesh): what every mesh carries and what the models read without knowing
// the mesh's kind. Meshes are stored one per file in "Meshes" (".msh").
//
// File block, version 5 written, versions 3 to 5 read (big-endian):
//   the cObject block; slot count (s32); radius, position scale, inverse
//   position scale (floats); version 4 on: the instance-colour flag (one
//   byte, nonzero = true); version 5 on: the reserved word (u32).
// The reserved word is stored last although it is held second. An older
// block leaves the fields it lacks as they were.
#include "core/cObject.h"
#include "core/cTypedGroup.h"

#include <cstdint>

class eMesh : public cObject {
    // Type id 14, parent cObject, abstract, "Meshes", "msh", flags 1.
    C_ABSTRACT_TYPE(eMesh)

public:
    ~eMesh() override;

    void Write(cFile& file) const override;
    // True when the block was accepted. Another version, an object block
    // that is refused, or a block that ends before its version's fields
    // does: the file stands at the block's end and the six fields are as
    // they were.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Each subclass copies its own kind (after operator=).
    void AssignCopy(cBase const* pSource) override = 0;

    // Copies the cObject part, then the six mesh fields.
    eMesh& operator=(eMesh const& source);

    // Number of material slots the mesh draws with (0: a static model
    // draws nothing).
    int32_t m_nSlotCount = 0;
    // Stored from version 5 on and copied; nothing reads it.
    uint32_t m_nReserved = 0xFFFFFFFF;
    // Bounding radius about the local origin, in local units.
    float m_fRadius = 0.0f;
    // Local units to stored 16-bit vertex positions, and back.
    float m_fPosScale;
    float m_fInvPosScale;
    // The instances may supply their own per-vertex colours.
    bool m_bInstanceColors = false;

protected:
    // The subclass gives its position scale and its inverse.
    eMesh(cBase* pOwner, float fPosScale, float fInvPosScale);
    eMesh(eMesh const&) = delete;
};

// The group of meshes in a factory (members are of the concrete mesh
// classes).
using eMeshGroup = cTypedGroup<15>;
