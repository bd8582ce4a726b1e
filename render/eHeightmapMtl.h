#pragma once
// The abstract base of the heightmap materials: a geometry material with a
// material colour that the terrain's tiles and batches are drawn with. Only
// its type, its colour and the per-draw entry point are here so far; the
// concrete materials, their blocks and their set-up come with the material
// family.
#include "platform/eColor.h"
#include "render/eGeomMtl.h"

class eCamera;
class eTexture;
class eWorld;
struct mOCS;
struct mVec3;

class eHeightmapMtl : public eGeomMtl {
    // Type id 81, parent eGeomMtl, abstract; folder, extension and flags are
    // the parent's.
    C_ABSTRACT_TYPE(eHeightmapMtl)

public:
    explicit eHeightmapMtl(cBase* pOwner) : eGeomMtl(pOwner) {}

    // The per-draw set-up of one terrain record: the record's camera, the
    // world, the terrain's frame, the uniform scale of its vertex positions,
    // the record's opacity, a colour vector (terrain passes zero), a float
    // and an int (terrain passes 0), the terrain's texture and flags (0x1:
    // the record's geometry is not the last drawn one, so the frame must be
    // loaded; 0x4: lit ambient).
    virtual void ApplyDynamic(eCamera const& camera, eWorld const* pWorld, mOCS const& frame, float fPosScale,
                              float fOpacity, mVec3 const& colorVector, float fValue, int nValue,
                              eTexture const* pTexture, unsigned int nFlags) const = 0;

    // Alpha in the high byte, then red, green, blue; opaque white.
    eColor m_color{eColor::s_nWhite};
};
