#pragma once
// The geometry material of projected decals: one texture and a material
// colour, drawn at exactly the depth of the surface already in the frame
// (GX_EQUAL). The decal system drives it per draw with a camera, a frame, a
// uniform scale and an opacity, as trails and particle systems are driven.
//
// File block, version 2 written, versions 1 and 2 read: the eGeomMtl block,
// texture handle 0, the material colour (u32, 0xAARRGGBB; version 2 only, a
// version 1 block leaves it as it was); a platform block may follow on files
// made for the console and is skipped.
#include "platform/eColor.h"
#include "render/eGeomMtl.h"

class eProjectedDynamicMtl : public eGeomMtl {
    // Type id 588, parent eGeomMtl, created by New.
    C_TYPE(eProjectedDynamicMtl)

public:
    explicit eProjectedDynamicMtl(cBase* pOwner) : eGeomMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 and 2 or a
    // geometry material part that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // A source of this class (or derived from it) gives its geometry
    // material part and material colour; any other source is refused and
    // changes nothing.
    void AssignCopy(cBase const* pSource) override;

    // The blend mode, depth with GX_EQUAL, texture 0 alone, face culling,
    // the vertex's own texture coordinates.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Nothing to undo.
    void Unapply() const override {}
    // The frame with a uniform scale as the transform, then the material
    // colour with its alpha faded by the opacity (0..1). The camera is not
    // used.
    virtual void ApplyDynamic(eCamera const& camera, mOCS const& frame, float fScale, float fOpacity) const;

    // Opaque white.
    eColor m_color{eColor::s_nWhite};
};
