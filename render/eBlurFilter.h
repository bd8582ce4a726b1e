#pragma once
// The blur filters: the bloom, a Gaussian blur of the source's bright parts,
// and the plain blur, four shifted copies of the source. Both draw the
// source into the output with pre-weighted additive sprites in one pass.
//
// After the pass the frame's pixel format is put back to the one the frame
// is in: 8-bit RGB with 24-bit depth while a stencil pass is open, else
// RGBA6 with 24-bit depth, so that later targets and alpha writes keep their
// destination alpha.
#include "render/eTextureFilter.h"

class eBloomFilter : public eTextureFilter {
    // Type id 630, parent eTextureFilter.
    C_TYPE(eBloomFilter)

public:
    explicit eBloomFilter(cBase* pOwner) : eTextureFilter(pOwner) {}

    // Version 6: the filter block, then the six floats in order.
    void Write(cFile& file) const override;
    // Version 6 only; another is skipped and fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The source less the threshold (clamped at 0, every channel read from
    // the source's blue), blurred by the 3 x 3 kernel times the intensity.
    void Apply(cHandleT<eTexture> target, eCamera const* pCamera, eWorld const* pWorld) const override;

    // Offsets of the kernel's copies, in texels of the output.
    float m_fSpread = 3.0f;
    // 0..1 of full brightness taken away before the blur.
    float m_fThreshold = 0.4f;
    // Multiplies the kernel's weights.
    float m_fIntensity = 1.0f;
    // Stored and copied; this console does not use them.
    float m_fUnused1 = 1.3f;
    float m_fUnused2 = 1.0f;
    float m_fUnused3 = 1.0f;
    // Not stored.
    bool m_bFlag = false;
};

class eBlurFilter : public eTextureFilter {
    // Type id 317, parent eTextureFilter.
    C_TYPE(eBlurFilter)

public:
    explicit eBlurFilter(cBase* pOwner) : eTextureFilter(pOwner) {}

    // Version 3: the filter block, the spread, the float, the colour word.
    void Write(cFile& file) const override;
    // Version 3 only; another is skipped and fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // Four copies of the source in grey 19, shifted by the spread.
    void Apply(cHandleT<eTexture> target, eCamera const* pCamera, eWorld const* pWorld) const override;

    // Offsets of the copies, in texels of the output.
    float m_fSpread = 0.5f;
    // Stored and copied; this console does not use them.
    float m_fUnused = 1.0f;
    uint32_t m_nUnusedColor = 0xFFFFFFFF;
};
