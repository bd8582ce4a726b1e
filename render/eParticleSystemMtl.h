#pragma once
// The materials particle systems are drawn with. eParticleSystemMtl is the
// abstract base, a geometry material with a material colour;
// eStandardParticleSystemMtl draws one texture with the material's face
// culling. Particle systems hand their geometry's scale and an opacity to
// each draw.
//
// File blocks, each read only at the version it is written at:
//   eParticleSystemMtl          1: the eGeomMtl block, material colour (u32,
//                                  0xAARRGGBB)
//   eStandardParticleSystemMtl  1: the eParticleSystemMtl block, the first
//                                  texture handle
// The loaded files carry an empty platform block at the end of the concrete
// block; Write emits none, and Read opens one only when the block has bytes
// left after its fields.
#include "platform/eColor.h"
#include "render/eGeomMtl.h"

class eCamera;
struct mOCS;

class eParticleSystemMtl : public eGeomMtl {
    // Type id 50, parent eGeomMtl, abstract.
    C_ABSTRACT_TYPE(eParticleSystemMtl)

public:
    // Depth tested, not written (mode flags 0x08).
    explicit eParticleSystemMtl(cBase* pOwner);

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or a failing
    // geometry material block.
    bool Read(cFile& file, cMemPool* pPool) override;

    // The per-draw set-up: the draw's transform with the uniform scale
    // fScale, then the material colour faded by fOpacity (0..1).
    virtual void ApplyDynamic(eCamera const& camera, mOCS const& frame, float fScale, float fOpacity) const = 0;

    eColor m_color{eColor::s_nWhite};

protected:
    // The geometry material's fields and the colour of source.
    void AssignParticleSystemMtl(eParticleSystemMtl const& source);
};

class eStandardParticleSystemMtl : public eParticleSystemMtl {
    // Type id 51, parent eParticleSystemMtl, created by New.
    C_TYPE(eStandardParticleSystemMtl)

public:
    explicit eStandardParticleSystemMtl(cBase* pOwner) : eParticleSystemMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or an inner
    // block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // From a source of this class or a subclass; another class is refused.
    void AssignCopy(cBase const* pSource) override;

    // Identity texture coordinates, blend mode, unlit, alpha test, depth
    // (GX_LEQUAL), one texture, face culling from the cull byte.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Nothing to undo.
    void Unapply() const override {}
    void ApplyDynamic(eCamera const& camera, mOCS const& frame, float fScale, float fOpacity) const override;
};
