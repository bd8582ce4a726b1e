#pragma once
// The shared set-up of animated models: the dynamic mesh they show, the
// skins they may wear, their fade distances, how many partial animation
// controllers and which look-at settings they carry, the mesh nodes node
// controllers drive, the reach of their extruded shadow and the templates
// of their physics controllers. Its instances are eDynamicModel.
//
// File block, version 16 written, versions 9 to 16 read:
//   the eDynamicGeomTemplate block (version 2);
//   the mesh handle;
//   skins: s32 count, one handle each;
//   versions 9-11: a handle, read and dropped;
//   versions 9-12: the old instance-colour byte (see Read);
//   the stored flag (byte); the detail fade distance (float);
//   the partial controller count (s32);
//   the look-at templates (an object array);
//   version 9: an s32 count of polymorphic members, each skipped;
//   the node names: s32 count, then each name;
//   separate culling (byte); the near fade distance (float);
//   version 11 on: the physics controller templates (an object array);
//   version 14 on: the shadow length (float);
//   version 16: the default controller template (a polymorphic member).
// Versions 9-14 take the detail fade distance from the fade distance; what
// an older block lacks (controller templates, shadow length, the default
// controller template) keeps its value.
//
// Choices:
//   a copy gets its own default controller template, a Copy of the source's
//   (so a copied template writes what its source writes);
//   the stored flag has no meaning here: it is stored and copied only.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cName.h"
#include "models/eDynamicGeomTemplate.h"

#include <cstdint>

class cReadBlock;
class eDynamicMesh;
class eDynamicModelLookAtTemplate;
class ePhysicsControllerTemplate;
class eSkin;

class eDynamicModelTemplate : public eDynamicGeomTemplate {
    // Type id 44, parent eDynamicGeomTemplate, created by New; folder,
    // extension and flags are the parent's.
    C_TYPE(eDynamicModelTemplate)

public:
    // Fade distance 1000, detail fade distance 1000, no near fade, shadow
    // length 3, everything else empty.
    explicit eDynamicModelTemplate(cBase* pOwner);
    // Destroys the default controller template and both pointer arrays'
    // objects, releases the lists.
    ~eDynamicModelTemplate() override;

    void Write(cFile& file) const override;
    // The block above, ending with Reset on pPool. False, at the block's end
    // and with the fields kept, for another version, an inner block or
    // member that fails (a look-at or controller template of another class
    // among them), a count the block cannot hold, or content left over.
    // Versions 9-12: when the mesh resolves without its instance-colour
    // flag, the flag becomes the old byte, for a mesh with drawing data and
    // no skin. The node indices of the old names are dropped.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Hands the mesh to the controller templates (making the keyframed
    // default one when none is held), sizes the look-at templates to the
    // mesh's look-at points (named after them) and maps the node names to
    // mesh nodes. Without a mesh the look-at templates go; a mesh not
    // loaded yet leaves both as they are (the next Reset sizes them).
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a dynamic model template: the parent's part, then
    // every field; the owned templates are copied (each through its Copy).
    void AssignCopy(cBase const* pSource) override;
    // The object part's references, then the mesh, each skin, each look-at
    // template, each controller template and the default one.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // eDynamicModel.
    cType const* GetInstanceType() const override;

    // The mesh, resolved now; null when the handle does not resolve.
    eDynamicMesh* GetMesh() const;

    cHandleT<eDynamicMesh> m_mesh;
    // The skins an instance selects by index.
    cArray<cHandleT<eSkin>> m_skins;
    // Beyond this (plus radius x scale) the detail fade of the draw records
    // falls from 1 to 0 over twice radius x scale.
    float m_fDetailFadeDistance = 1000.0f;
    // Instances nearer the camera are invisible and fade in over one
    // radius x scale; 0 is no near fade.
    float m_fNearFadeDistance = 0.0f;
    // How far the extruded shadow reaches along the light.
    float m_fShadowLength = 3.0f;
    int32_t m_nPartialControllerCount = 0;
    // Stored and copied; nothing reads it.
    bool m_bFlag = false;
    // Instances are not culled through their parent, and their children
    // sample their own light.
    bool m_bSeparateCulling = false;
    // Owned; one per look-at point of the mesh after Reset.
    cBaseArrayT<eDynamicModelLookAtTemplate*> m_lookAtTemplates{this};
    // Owned; one instance controller each.
    cBaseArrayT<ePhysicsControllerTemplate*> m_controllerTemplates{this};
    // Owned; the template of the instances' default controller.
    ePhysicsControllerTemplate* m_pDefaultControllerTemplate = nullptr;
    // The mesh nodes that node controllers drive.
    cArray<cName> m_nodeNames;
    // Not stored: per node name the index of the first mesh node of that
    // name, or -1.
    cArray<int16_t> m_nodeIndices;

private:
    // The fields after the parent's part, of a block of nVersion, into this
    // (scratch) template; *pbOldInstanceColors gets the old byte.
    bool ReadFields(cReadBlock& block, unsigned int nVersion, cMemPool* pPool, bool* pbOldInstanceColors);
    // Takes over what a scratch template read from a block of nVersion (its
    // default controller template itself, copies of its owned arrays);
    // false when a copy could not be made.
    bool TakeFields(eDynamicModelTemplate& source, unsigned int nVersion);
};
