#pragma once
// Sprite materials: what sprites, screen quads, text and the mouse's drag box
// are drawn with, outside the draw queue. eSpriteMtl is the abstract base, a
// material with sprite flags and a material colour; eStandardSpriteMtl, the
// one concrete kind, draws one texture, optionally through a texture
// coordinate generator, tinted per draw by a colour and an opacity.
//
// File blocks, each read only at the version it is written at:
//   eSpriteMtl          2: the eMaterial block, sprite flags (u32), material
//                          colour (u32, 0xAARRGGBB)
//   eStandardSpriteMtl  2: the eSpriteMtl block, the first texture handle,
//                          texture coordinate mode (s32), the generator as a
//                          polymorphic member (an eTexCoordGen or none)
// The loaded files carry an empty platform block at the end of the concrete
// block; Write emits none, and Read opens one only when the block has bytes
// left after its fields.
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
    ~eSpriteMtl() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 2 or a failing
    // material block.
    bool Read(cFile& file, cMemPool* pPool) override;

    // The per-draw set-up: the drawing frame, then the draw colour times the
    // material colour with the opacity (0..1) on its alpha.
    virtual void ApplyDynamic(eCamera const& camera, mOCS const& frame, eColor colour, float fOpacity) const = 0;

    // By default depth is neither tested nor written and alpha test is off.
    uint32_t m_nSpriteFlags = FLAG_NO_DEPTH_WRITE | FLAG_NO_DEPTH_TEST;
    // Multiplies every draw's colour.
    eColor m_colour = eColor(0xFFFFFFFF);

protected:
    // The material base and the sprite fields of source.
    void AssignSpriteMtl(eSpriteMtl const& source);
};

class eStandardSpriteMtl : public eSpriteMtl {
    // Type id 66, parent eSpriteMtl, created by New.
    C_TYPE(eStandardSpriteMtl)

public:
    explicit eStandardSpriteMtl(cBase* pOwner) : eSpriteMtl(pOwner) {}
    // Deletes the generator.
    ~eStandardSpriteMtl() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 2, an inner
    // eSpriteMtl block that fails, or a generator member that is not an
    // eTexCoordGen or does not read.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The material base's references, then the generator as an owned child.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // From a source of this class or a subclass: every field, the generator
    // as a duplicate of the source's (never shared). Another class is
    // refused: this material stays as it was.
    void AssignCopy(cBase const* pSource) override;

    // Texture coordinates (generated in mode 1), one texture, alpha blending
    // with the material's blend mode, depth (GX_LESS) and alpha test from the
    // sprite flags, no lighting, both faces.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Nothing to undo.
    void Unapply() const override {}
    void ApplyDynamic(eCamera const& camera, mOCS const& frame, eColor colour, float fOpacity) const override;

    // The colour ApplyDynamic hands to the pipeline: each of red, green and
    // blue times the material's over 255 (truncated); alpha likewise, then
    // times the opacity, truncated and held to 0..255.
    eColor GetDrawColour(eColor colour, float fOpacity) const;

    // 1: texture coordinates through the generator; otherwise identity.
    int32_t m_nTexCoordMode = 0;
    // Owned; may be null.
    eTexCoordGen* m_pTexCoordGen = nullptr;
};
