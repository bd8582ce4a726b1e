#pragma once
// The materials weather effects are drawn with. eWeatherEffectMtl is the
// abstract base, a geometry material with a material colour;
// eStandardWeatherEffectMtl draws one texture with the material's face
// culling, faded by the effect's geometry scale. A weather effect sets the
// pipeline's blend enables as it draws, so taking its material off makes the
// draw queue set them again for the next record.
//
// File blocks, each read only at the version it is written at:
//   eWeatherEffectMtl          1: the eGeomMtl block, material colour (u32,
//                                 0xAARRGGBB)
//   eStandardWeatherEffectMtl  1: the eWeatherEffectMtl block, the first
//                                 texture handle
// The loaded files carry an empty platform block at the end of the concrete
// block; Write emits none, and Read opens one only when the block has bytes
// left after its fields.
#include "platform/eColor.h"
#include "render/eGeomMtl.h"

class eCamera;
struct mOCS;

class eWeatherEffectMtl : public eGeomMtl {
    // Type id 403, parent eGeomMtl, abstract.
    C_ABSTRACT_TYPE(eWeatherEffectMtl)

public:
    // Depth tested, not written (mode flags 0x08).
    explicit eWeatherEffectMtl(cBase* pOwner);

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or a failing
    // geometry material block.
    bool Read(cFile& file, cMemPool* pPool) override;

    // The per-draw set-up of a weather effect: its geometry scale, then four
    // values of the effect's (0, 0.01, 9999.99 and 10000 as the weather
    // passes them), which no material of this system reads.
    virtual void ApplyDynamic(eCamera const& camera, mOCS const& frame, float fGeomScale, float f1, float f2, float f3,
                              float f4) const = 0;

    eColor m_color{eColor::s_nWhite};

protected:
    // The geometry material's fields and the colour of source.
    void AssignWeatherEffectMtl(eWeatherEffectMtl const& source);
};

class eStandardWeatherEffectMtl : public eWeatherEffectMtl {
    // Type id 404, parent eWeatherEffectMtl, created by New.
    C_TYPE(eStandardWeatherEffectMtl)

public:
    explicit eStandardWeatherEffectMtl(cBase* pOwner) : eWeatherEffectMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or an inner
    // block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // From a source of this class or a subclass; another class is refused.
    void AssignCopy(cBase const* pSource) override;

    // Identity texture coordinates, blend mode, unlit, alpha test, depth
    // (GX_LEQUAL), one texture, face culling from the cull byte.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Sets eCameraBins::s_nLastSortFlags to 0xFFFF, a key no record has, so
    // that the draw queue sets the alpha-blend and alpha-write enables of the
    // next record again.
    void Unapply() const override;
    // The transform unscaled, then the material colour faded by the
    // geometry scale (held to 0..255: the scale may pass 1).
    void ApplyDynamic(eCamera const& camera, mOCS const& frame, float fGeomScale, float f1, float f2, float f3,
                      float f4) const override;
};
