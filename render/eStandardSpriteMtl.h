#pragma once
// Sprite materials: what sprites, screen quads, text and the mouse's drag box
// are drawn with, outside the draw queue. eSpriteMtl is the abstract base, a
// material with sprite flags and a material colour; eStandardSpriteMtl, the
// one concrete kind, draws one texture tinted per draw by a colour and an
// opacity.
//
// Built so far: the fields, the pipeline set-up of Apply and the per-draw
// tint of ApplyDynamic. Not yet built: the file blocks, copying, the
// reference walk and the texture coordinate generator, so the classes have
// no creation function and a data file cannot make one.
#include "math/mOCS.h"
#include "platform/eColor.h"
#include "render/eMaterial.h"

#include <cstdint>

class eCamera;
class eTexCoordGen;

class eSpriteMtl : public eMaterial {
    // Type id 63, parent eMaterial, abstract.
    C_ABSTRACT_TYPE(eSpriteMtl)

public:
    enum : uint32_t {
        FLAG_ALPHA_TEST = 0x01,
        FLAG_NO_DEPTH_WRITE = 0x08,
        FLAG_NO_DEPTH_TEST = 0x10,
    };

    explicit eSpriteMtl(cBase* pOwner) : eMaterial(pOwner) {}

    // The per-draw set-up: the drawing frame, then the draw colour times the
    // material colour with the opacity (0..1) on its alpha.
    virtual void ApplyDynamic(eCamera const& camera, mOCS const& frame, eColor colour, float fOpacity) const = 0;

    // By default depth is neither tested nor written and alpha test is off.
    uint32_t m_nSpriteFlags = FLAG_NO_DEPTH_WRITE | FLAG_NO_DEPTH_TEST;
    // Multiplies every draw's colour.
    eColor m_colour = eColor(0xFFFFFFFF);
};

class eStandardSpriteMtl : public eSpriteMtl {
    // Type id 66, parent eSpriteMtl; no creation function until its file
    // block is built.
    C_ABSTRACT_TYPE(eStandardSpriteMtl)

public:
    explicit eStandardSpriteMtl(cBase* pOwner) : eSpriteMtl(pOwner) {}

    void AssignCopy(cBase const*) override {}
    // One texture, alpha blending with the material's blend mode, depth and
    // alpha test from the sprite flags, no lighting, both faces.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Nothing to undo.
    void Unapply() const override {}
    void ApplyDynamic(eCamera const& camera, mOCS const& frame, eColor colour, float fOpacity) const override;

    // The colour ApplyDynamic hands to the pipeline: each of red, green and
    // blue times the material's over 255 (truncated); alpha likewise, then
    // times the opacity and truncated.
    eColor GetDrawColour(eColor colour, float fOpacity) const;

    // 1: texture coordinates through the generator; otherwise identity.
    int32_t m_nTexCoordMode = 0;
    eTexCoordGen* m_pTexCoordGen = nullptr;
};
