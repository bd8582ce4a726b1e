#include "render/eBlurFilter.h"

#include "core/cSaturate.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCameraBins.h"
#include "render/eNestedBlock.h"

#include <algorithm>

namespace {

using P = eVideoPlatform;

constexpr unsigned int kBloomVersion = 6;
constexpr unsigned int kBlurVersion = 3;
// The output is cleared to opaque black.
constexpr unsigned int kClearBlack = 0xFF000000;
// The blur's copies: alpha 255, grey 19.
constexpr uint32_t kBlurGrey = 0xFF131313;
// The stencil pass's state while it counts.
constexpr int kStencilOpen = 1;

// Texel size of the output.
struct Texel {
    float fWidth, fHeight;
};

// The steps both blurs begin with: fog off, the source through slot 0 with
// the identity coordinates, the output selected and cleared, the source
// bound again for the output.
Texel BeginBlur(eRenderTarget* pOutput, eTexture const* pSource, eCamera const* pCamera, eWorld const* pWorld)
{
    eVideo::SetFogInfo(nullptr);
    Texel const texel{1.0f / static_cast<float>(pOutput->m_nWidth), 1.0f / static_cast<float>(pOutput->m_nHeight)};
    P::SetTextureMatrixType(0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    P::SetTextures(pSource, nullptr, pCamera, pWorld);
    pOutput->Select(cHandleT<eTexture>(pOutput), true, false, kClearBlack, nullptr);
    P::SetTextures(nullptr, nullptr, pCamera, pWorld);
    P::SetTextures(pSource, nullptr, pCamera, pWorld);
    return texel;
}

// The closing steps: the image into the output, the copy filter and the
// frame's pixel format back, fog for the camera, the draw queue's state
// applied again by its next record.
void EndBlur(eRenderTarget* pOutput, eCamera const* pCamera)
{
    pOutput->Unselect();
    P::SetCopyFilterNormal();
    // The pixel format the frame is in: the stencil pass counts without
    // destination alpha until its image is taken, the frame keeps it.
    GXSetPixelFmt(P::s_nCurStencilState == kStencilOpen ? GX_PF_RGB8_Z24 : GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    P::SetCopyFilterNormal();
    eVideo::SetFogInfo(pCamera);
    eCameraBins::s_nLastSortFlags = 0xFFFF;
}

// Output and source, or false when either is missing.
bool Resolve(eTextureFilter const& filter, cHandleT<eTexture> target, eRenderTarget** ppOutput,
             eTexture const** ppSource)
{
    *ppOutput = filter.GetOutput(target);
    *ppSource = filter.m_source.Get();
    return *ppOutput && *ppSource;
}

} // namespace

C_TYPE_DEFINE(eBloomFilter, eTextureFilter, .m_nTypeId = 630);
C_TYPE_DEFINE(eBlurFilter, eTextureFilter, .m_nTypeId = 317);

void eBloomFilter::Write(cFile& file) const
{
    eWriteNestedBlock(file, kBloomVersion, [&](cWriteBlock& block) {
        eTextureFilter::Write(file);
        for (float f : {m_fSpread, m_fThreshold, m_fIntensity, m_fUnused1, m_fUnused2, m_fUnused3})
            block.Write(f);
    });
}

bool eBloomFilter::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kBloomVersion, [&](cReadBlock& block) {
        if (!eTextureFilter::Read(file, pPool))
            return false;
        for (float* p : {&m_fSpread, &m_fThreshold, &m_fIntensity, &m_fUnused1, &m_fUnused2, &m_fUnused3})
            block.Read(*p);
        return true;
    });
}

void eBloomFilter::AssignCopy(cBase const* pSource)
{
    auto const* pFilter = dcast<eBloomFilter const*>(pSource);
    if (!pFilter)
        return;
    eTextureFilter::AssignCopy(pFilter);
    m_fSpread = pFilter->m_fSpread;
    m_fThreshold = pFilter->m_fThreshold;
    m_fIntensity = pFilter->m_fIntensity;
    m_fUnused1 = pFilter->m_fUnused1;
    m_fUnused2 = pFilter->m_fUnused2;
    m_fUnused3 = pFilter->m_fUnused3;
    m_bFlag = pFilter->m_bFlag;
}

void eBloomFilter::Apply(cHandleT<eTexture> target, eCamera const* pCamera, eWorld const* pWorld) const
{
    eRenderTarget* pOutput;
    eTexture const* pSource;
    if (!Resolve(*this, target, &pOutput, &pSource))
        return;
    Texel const texel = BeginBlur(pOutput, pSource, pCamera, pWorld);

    // Register 0 + texture x register 2: the source darkened by the
    // threshold, clamped at 0 by the stage. The signed register holds -1024
    // to 1023.
    auto const nLess = static_cast<int16_t>(std::clamp(cTruncSat<int>(-255.0f * m_fThreshold), -1024, 1023));
    GXSetTevColorS10(GX_TEVREG0, GXColorS10{nLess, nLess, nLess, 0});
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_C2, GX_CC_TEXC, GX_CC_C0);
    // Every colour channel reads the texture's blue.
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);

    GXSetDither(GX_FALSE);
    P::DrawGaussianBlurSprites(m_fIntensity, texel.fWidth, texel.fHeight, m_fSpread);
    GXSetDither(GX_TRUE);

    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    EndBlur(pOutput, pCamera);
}

void eBlurFilter::Write(cFile& file) const
{
    eWriteNestedBlock(file, kBlurVersion, [&](cWriteBlock& block) {
        eTextureFilter::Write(file);
        block.Write(m_fSpread);
        block.Write(m_fUnused);
        block.Write(m_nUnusedColor);
    });
}

bool eBlurFilter::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kBlurVersion, [&](cReadBlock& block) {
        if (!eTextureFilter::Read(file, pPool))
            return false;
        block.Read(m_fSpread);
        block.Read(m_fUnused);
        block.Read(m_nUnusedColor);
        return true;
    });
}

void eBlurFilter::AssignCopy(cBase const* pSource)
{
    auto const* pFilter = dcast<eBlurFilter const*>(pSource);
    if (!pFilter)
        return;
    eTextureFilter::AssignCopy(pFilter);
    m_fSpread = pFilter->m_fSpread;
    m_fUnused = pFilter->m_fUnused;
    m_nUnusedColor = pFilter->m_nUnusedColor;
}

void eBlurFilter::Apply(cHandleT<eTexture> target, eCamera const* pCamera, eWorld const* pWorld) const
{
    eRenderTarget* pOutput;
    eTexture const* pSource;
    if (!Resolve(*this, target, &pOutput, &pSource))
        return;
    Texel const texel = BeginBlur(pOutput, pSource, pCamera, pWorld);
    GXSetDither(GX_FALSE);
    P::DrawBlurSprites(eColor(kBlurGrey), texel.fWidth, texel.fHeight, m_fSpread);
    GXSetDither(GX_TRUE);
    EndBlur(pOutput, pCamera);
}
