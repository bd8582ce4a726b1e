// Movies: the player's memory in the auxiliary buffer, the frame loop and the
// pipeline set-up that turns the decoded Y, U and V planes into RGB.
#include "platform/eMovie.h"

#include "core/cFileSystem.h"
#include "core/cSaturate.h"
#include "core/cStr.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "platform/eHomeButton.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "sdk/gx.h"
#include "sdk/thp.h"

#include <algorithm>

namespace {

// The player's video and audio information of the open movie.
THPVideoInfo s_videoInfo;
THPAudioInfo s_audioInfo;
// The planes of the frame on screen; the player gets them back for the next
// decode.
struct PlaneSet {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
};
PlaneSet s_prevTextureSet;
// Start of the movie memory; null while no movie is open.
uint8_t* s_pMovieBuffer = nullptr;

constexpr uint32_t Round32(uint32_t n) { return (n + 31u) & ~31u; }

// Two presented frames cleared to black.
void ClearFrames()
{
    for (int i = 0; i < 2; ++i) {
        eVideo::PreFlip();
        eVideo::BeginFrame();
        eVideo::Clear(true, false, 0, 1.0f, nullptr);
        eVideo::EndFrame();
        eVideo::Flip();
    }
}

// A failed open: the player down, the hold on the menu lifted.
bool FailOpen(bool bOpened)
{
    if (bOpened)
        THPSimpleClose();
    THPSimpleQuit();
    s_pMovieBuffer = nullptr;
    eHomeButton::EnableHomeButton(true, true);
    return false;
}

void LoadPlane(uint8_t* pPlane, uint32_t nWidth, uint32_t nHeight, GXTexMapID map)
{
    GXTexObj obj;
    GXInitTexObj(&obj, pPlane, uint16_t(nWidth), uint16_t(nHeight), GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, map);
}

// One TEV stage of the conversion: its texture, konstants, inputs and
// operations (no bias; the result to the previous register).
struct TevStage {
    GXTexCoordID coord;
    uint32_t map;
    GXTevKColorSel kColor;
    GXTevKAlphaSel kAlpha;
    GXTevColorArg colorIn[4];
    GXTevOp colorOp;
    GXTevScale colorScale;
    GXBool bClamp;
    GXTevAlphaArg alphaIn[4];
    GXTevOp alphaOp;
    GXTevScale alphaScale;
};

// YUV (full range, as JPEG stores it) to RGB:
//   R = Y + 1.402 (Cr - 128), B = Y + 1.772 (Cb - 128),
//   G = Y - 0.344 (Cb - 128) - 0.714 (Cr - 128).
// Konstant 0 holds Cb's factors (blue 226 = 1.772 / 2, green in alpha 88 =
// 0.344), konstant 1 Cr's (red 179 = 1.402 / 2, green 182 = 0.714),
// konstant 2 selects red and blue; register 0 holds the offsets (red -90 and
// blue -114, halved; green 135). Red and blue are built at half scale in
// colour, green at half scale in alpha, and stage 3 doubles them, taking
// green out of alpha through konstant 2's zero green. Inputs a, b and c read
// 0..255, d the full signed register: every signed partial sum sits in d.
constexpr TevStage kConversion[4] = {
    // Cb: blue 0.886 Cb; alpha 135 - 0.344 Cb.
    {GX_TEXCOORD1,
     GX_TEXMAP1,
     GX_TEV_KCSEL_K0,
     GX_TEV_KASEL_K0_A,
     {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO},
     GX_TEV_ADD,
     GX_CS_SCALE_1,
     GX_FALSE,
     {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_A0},
     GX_TEV_SUB,
     GX_CS_SCALE_1},
    // Cr: red 1.402 Cr, blue doubled to 1.772 Cb; alpha minus 0.714 Cr.
    {GX_TEXCOORD1,
     GX_TEXMAP2,
     GX_TEV_KCSEL_K1,
     GX_TEV_KASEL_K1_A,
     {GX_CC_CPREV, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO},
     GX_TEV_ADD,
     GX_CS_SCALE_2,
     GX_FALSE,
     {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_APREV},
     GX_TEV_SUB,
     GX_CS_SCALE_1},
    // Y: red and blue plus Y, halved; alpha plus Y, halved.
    {GX_TEXCOORD0,
     GX_TEXMAP0,
     GX_TEV_KCSEL_K2,
     GX_TEV_KASEL_1,
     {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV},
     GX_TEV_ADD,
     GX_CS_DIVIDE_2,
     GX_FALSE,
     {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_APREV},
     GX_TEV_ADD,
     GX_CS_DIVIDE_2},
    // Green from alpha, register 0 added, all doubled and clamped.
    {GX_TEXCOORD_NULL,
     GX_TEXMAP_NULL,
     GX_TEV_KCSEL_K2,
     GX_TEV_KASEL_K2_A,
     {GX_CC_APREV, GX_CC_CPREV, GX_CC_KONST, GX_CC_C0},
     GX_TEV_ADD,
     GX_CS_SCALE_2,
     GX_TRUE,
     {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV},
     GX_TEV_ADD,
     GX_CS_SCALE_1},
};

} // namespace

eMovie* eMovie::s_pCurMovie = nullptr;
void (*eMovie::s_pDrawCallback)() = nullptr;
float eMovie::s_fVolume = 1.0f;

eMovie::eMovie() : m_nStartTime(0), m_nElapsedTicks(0) { s_pCurMovie = this; }

eMovie::~eMovie()
{
    Close();
    s_pCurMovie = nullptr;
}

bool eMovie::Initialize() { return true; }
void eMovie::Uninitialize() {}
void eMovie::Pause() {}
void eMovie::Resume() {}
void eMovie::SetDrawCallback(void (*pCallback)()) { s_pDrawCallback = pCallback; }

void eMovieReadCallback(int32_t)
{
    cFileSystem::cFileStatus const status = cFileSystem::GetFileStatus();
    if (status != cFileSystem::cFileStatus_Ready && cFileSystem::s_errorNotify)
        cFileSystem::s_errorNotify(status);
}

bool eMovie::Open(char const* pName)
{
    if (s_pMovieBuffer || !pName)
        return false;
    eHomeButton::EnableHomeButton(false, true);
    if (!THPSimpleInit(THP_AUDIO_SYSTEM_AX, eMovieReadCallback))
        return FailOpen(false);
    char path[256];
    cStrFormat(path, int(sizeof path), "Movies/%s.thp", pName);
    if (!THPSimpleOpen(path))
        return FailOpen(false);
    THPSimpleGetVideoInfo(&s_videoInfo);
    THPSimpleGetAudioInfo(&s_audioInfo);

    // The planes and the work memory in 64 bits: the sizes come from a file.
    uint64_t const nPixels = uint64_t(s_videoInfo.xSize) * s_videoInfo.ySize;
    uint64_t const nY = (nPixels + 31) & ~uint64_t(31);
    uint64_t const nUV = (nPixels / 4 + 31) & ~uint64_t(31);
    uint64_t const nWork = Round32(THPSimpleCalcNeedMemory());
    auto* pBuffer = static_cast<uint8_t*>(eVideoPlatform::s_pBufferCopy);
    if (!pBuffer || nY + 2 * nUV + nWork > eVideoPlatform::GetAuxiliaryMemorySize())
        return FailOpen(true);
    if (!THPSimpleSetBuffer(pBuffer + nY + 2 * nUV) || !THPSimplePreLoad(false))
        return FailOpen(true);
    s_pMovieBuffer = pBuffer;

    THPSimpleAudioStart();
    THPSimpleSetVolume(cFloatToInt(127.0f * eAudio::s_fMasterVolume * s_fVolume), 0);
    s_prevTextureSet = PlaneSet{pBuffer, pBuffer + nY, pBuffer + nY + nUV};
    m_nStartTime = 0;
    m_nElapsedTicks = 0;
    ClearFrames();
    return true;
}

bool eMovie::Update(cTimeValue* pElapsed)
{
    if (!s_pMovieBuffer || THPSimpleDecode(0) != 0)
        return false;

    float u0 = 0.0f, u1 = 1.0f;
    eConfigWii const* pConfig = dcast<eConfigWii const*>(eConfigBase::s_pInstance);
    if (pConfig && pConfig->m_bWidescreenMovies) {
        int nMaxWidth = 0, nMaxHeight = 0;
        eVideo::GetMaxWidthHeight(nMaxWidth, nMaxHeight);
        // The movie is taken as 854 wide and its sides cut to the screen.
        u0 = float(854 - nMaxWidth) / 1708.0f;
        u1 = 1.0f - u0;
    }

    THPTextureSet* pSet = THPSimpleGetTextureSet();
    if (!pSet || pSet->frameNumber == -1)
        return false;

    eVideo::BeginFrame();
    SetMovieRenderState(*pSet, s_videoInfo.xSize, s_videoInfo.ySize);
    int nWidth = 0, nHeight = 0;
    eVideoPlatform::GetFrameBufferWidthHeight(nWidth, nHeight);
    int16_t const w = int16_t(nWidth / 2), h = int16_t(nHeight / 2);
    GXBegin(GX_QUADS, GX_VTXFMT5, 4);
    GXPosition3s16(int16_t(-w), 0, h);
    GXTexCoord2f32(u0, 0.0f);
    GXPosition3s16(w, 0, h);
    GXTexCoord2f32(u1, 0.0f);
    GXPosition3s16(w, 0, int16_t(-h));
    GXTexCoord2f32(u1, 1.0f);
    GXPosition3s16(int16_t(-w), 0, int16_t(-h));
    GXTexCoord2f32(u0, 1.0f);
    GXEnd();
    RestoreMovieRenderState();
    if (s_pDrawCallback)
        s_pDrawCallback();
    eVideo::EndFrame();
    eVideo::Flip();

    // The frame just shown stays on screen: the next decode goes into the
    // planes shown before it.
    PlaneSet const shown{pSet->ytexture, pSet->utexture, pSet->vtexture};
    pSet->ytexture = s_prevTextureSet.y;
    pSet->utexture = s_prevTextureSet.u;
    pSet->vtexture = s_prevTextureSet.v;
    s_prevTextureSet = shown;

    if (pSet->frameNumber >= THPSimpleGetTotalFrame() - 1)
        return false;

    if (pElapsed) {
        OSTime const nNow = OSGetTime();
        if (m_nStartTime == 0)
            m_nStartTime = nNow;
        // Seconds at the timer rate, times 600, truncated: in whole numbers,
        // so that the parts reported add up to the whole.
        __int128 const nGone = std::max<OSTime>(nNow - m_nStartTime, 0);
        __int128 const nEngineTicks = nGone * cTimeValue::TICKS_PER_SECOND / (OSGetBusClock() / 4);
        uint32_t const nTicks = uint32_t(uint64_t(nEngineTicks));
        *pElapsed = cTimeValue(int32_t(nTicks - m_nElapsedTicks));
        m_nElapsedTicks = nTicks;
    }
    return true;
}

void eMovie::Close()
{
    if (!s_pMovieBuffer)
        return;
    THPSimpleAudioStop();
    THPSimpleLoadStop();
    THPSimpleClose();
    THPSimpleQuit();
    s_pMovieBuffer = nullptr;
    ClearFrames();
    eHomeButton::EnableHomeButton(true, true);
}

void eMovie::SetMovieRenderState(THPTextureSet const& set, uint32_t nWidth, uint32_t nHeight)
{
    using P = eVideoPlatform;
    P::SaveState();
    eVideo::SetViewport(nullptr);
    int nFbWidth = 0, nFbHeight = 0;
    P::GetFrameBufferWidthHeight(nFbWidth, nFbHeight);
    P::SetOrtho(-float(nFbHeight) / 2.0f, float(nFbHeight) / 2.0f, -float(nFbWidth) / 2.0f, float(nFbWidth) / 2.0f);
    P::SetTextures(nullptr, nullptr, nullptr, nullptr);
    P::SetCullMode(GX_CULL_NONE, false);
    P::SetZMode(false, false, GX_ALWAYS);
    P::SetAlphaRef(false, 0);
    P::EnableLighting(false);
    P::SetAlphaBlendEnable(true);
    P::SetBlendMode(-1);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    P::EnableAlphaWrite(false);
    P::EnableColorWrite(true);
    eVideo::SetFogInfo(nullptr);
    GXSetNumChans(0);
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    eVideo::InvalidateTextureCache();
    P::SetVertexFormat(P::VERTEX_FORMAT_MOVIE);

    LoadPlane(set.ytexture, nWidth, nHeight, GX_TEXMAP0);
    LoadPlane(set.utexture, nWidth / 2, nHeight / 2, GX_TEXMAP1);
    LoadPlane(set.vtexture, nWidth / 2, nHeight / 2, GX_TEXMAP2);

    GXSetNumTevStages(4);
    GXSetTevColorS10(GX_TEVREG0, GXColorS10{-90, 0, -114, 135});
    GXSetTevKColor(GX_KCOLOR0, GXColor{0, 0, 226, 88});
    GXSetTevKColor(GX_KCOLOR1, GXColor{179, 0, 0, 182});
    GXSetTevKColor(GX_KCOLOR2, GXColor{255, 0, 255, 128});
    for (int i = 0; i < 4; ++i) {
        auto const stage = GXTevStageID(i);
        TevStage const& t = kConversion[i];
        GXSetTevOrder(stage, t.coord, t.map, GX_COLOR_NULL);
        GXSetTevKColorSel(stage, t.kColor);
        GXSetTevKAlphaSel(stage, t.kAlpha);
        GXSetTevColorIn(stage, t.colorIn[0], t.colorIn[1], t.colorIn[2], t.colorIn[3]);
        GXSetTevColorOp(stage, t.colorOp, GX_TB_ZERO, t.colorScale, t.bClamp, GX_TEVPREV);
        GXSetTevAlphaIn(stage, t.alphaIn[0], t.alphaIn[1], t.alphaIn[2], t.alphaIn[3]);
        GXSetTevAlphaOp(stage, t.alphaOp, GX_TB_ZERO, t.alphaScale, t.bClamp, GX_TEVPREV);
    }
}

void eMovie::RestoreMovieRenderState()
{
    GXSetNumChans(1);
    eVideoPlatform::RestoreState();
    GXColor const zero{0, 0, 0, 0};
    GXSetTevColor(GX_TEVREG0, zero);
    GXSetTevKColor(GX_KCOLOR0, zero);
    GXSetTevKColor(GX_KCOLOR1, zero);
    GXSetTevKColor(GX_KCOLOR2, zero);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
}
