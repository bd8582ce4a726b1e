#pragma once
// The outline material of skinned models: the skinned-model drawing moves
// each vertex out along its normal by a width that follows the camera
// distance (only for a material whose bin mask has bit 0x20), and the
// material draws the back faces of that inflated shell with its first
// texture.
//
// File block, version 2 written and read: the eModelMtl block (version 1),
// texture handle 0, then near width, near distance, far width and far
// distance (floats, in this order). Files made for the console end the
// block with a platform block: one of a version other than 0 adds bit 0x20
// to the bin mask; a version-0 one, or none, leaves the mask alone.
#include "render/eModelMtl.h"

class eSilhouetteModelMtl : public eModelMtl {
    // Type id 128, parent eModelMtl, created by New; folder, extension and
    // flags are the parent's.
    C_TYPE(eSilhouetteModelMtl)

public:
    // The bin bit that makes the skinned-model drawing inflate the mesh.
    static constexpr uint8_t s_nInflateBit = 0x20;

    explicit eSilhouetteModelMtl(cBase* pOwner) : eModelMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 2 or a model
    // material part that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // A source of this class (or derived from it) is copied; any other
    // source is refused and changes nothing.
    void AssignCopy(cBase const* pSource) override;

    // The mesh's own coordinates, the blend mode, depth, the first texture
    // (null when its handle does not resolve), back faces culled so that
    // only the far side of the inflated mesh is drawn.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Both faces drawn again.
    void Unapply() const override;
    // The shared set-up.
    void ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                      eColor lightColor) const override;

    // The outline width at a camera distance (world units): the near width
    // at and below the near distance, the far width at and beyond the far
    // distance, linear between. Equal distances have no ramp: the near
    // width at and below them, the far width beyond.
    float GetOutlineWidth(float fDistance) const;

    // Camera distances and outline widths, world units.
    float m_fNearDistance = 0.5f;
    float m_fNearWidth = 0.002f;
    float m_fFarDistance = 5.0f;
    float m_fFarWidth = 0.015f;
};
