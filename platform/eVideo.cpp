// The video service: screen spaces, viewport and scissor, the clear colour
// and the video-mode interface.
#include "platform/eVideo.h"

#include "core/cSaturate.h"
#include "platform/eConfigBase.h"
#include "platform/eVideoPlatform.h"
#include "sdk/gx.h"
#include "sdk/sc.h"
#include "sdk/vi.h"

constinit eViewport eVideoPlatform::s_viewport{};
constinit eViewport eVideoPlatform::s_scissor{};
constinit int eVideoPlatform::s_nRenderTargetActive = 0;
constinit eViewport eVideo::s_fullscreenViewport{};
constinit eVideo::eVideoMode eVideo::s_videoMode = eVideo::VIDEO_MODE_DEFAULT;

namespace {

constexpr int kScreenHeight = 480;

// The viewport given, or the whole full-screen space.
eViewport OrWholeScreen(eViewport const* pViewport)
{
    if (pViewport)
        return *pViewport;
    int nWidth = 0, nHeight = 0;
    eVideo::GetMaxWidthHeight(nWidth, nHeight);
    return eViewport(0, 0, nWidth, nHeight);
}

// Full-screen space onto the frame buffer: 640/854 across in 16:9, 456/480
// down; 1 while a render target is selected.
struct Scaled {
    float x, y, width, height;
};

// Position and size scale alike. On a 16:9 console the rectangle (427, 240, 427, 240) becomes
// (320, 228, 320, 228), and the full 854 x 480 becomes 640 x 456.
Scaled ScaleToFrameBuffer(eViewport const& v)
{
    float fHorizontal = eVideo::IsWidescreen() ? 640.0f / 854.0f : 1.0f;
    float fVertical = 0.95f;
    if (eVideoPlatform::s_nRenderTargetActive > 0)
        fHorizontal = fVertical = 1.0f;
    return {static_cast<float>(v.x) * fHorizontal, static_cast<float>(v.y) * fVertical,
            static_cast<float>(v.width) * fHorizontal, static_cast<float>(v.height) * fVertical};
}

// The kit takes a scissor in whole unsigned pixels but a viewport in floats, so only the scissor
// needs this conversion.
void KitScissor(Scaled const& s)
{
    GXSetScissor(cTruncSat<uint32_t>(s.x), cTruncSat<uint32_t>(s.y), cTruncSat<uint32_t>(s.width),
                 cTruncSat<uint32_t>(s.height));
}

} // namespace

void eVideo::GetMaxWidthHeight(int& nWidth, int& nHeight)
{
    nWidth = IsWidescreen() ? 854 : 640;
    nHeight = kScreenHeight;
}

bool eVideo::IsWidescreen() { return SCGetAspectRatio() == SC_ASPECT_RATIO_16x9; }

void eVideo::GetVirtualWidthHeight(int& nWidth, int& nHeight)
{
    int nScreenWidth = 0, nScreenHeight = 0;
    GetMaxWidthHeight(nScreenWidth, nScreenHeight);
    // The outputs get the screen size first, so the early return below leaves valid values.
    nWidth = nScreenWidth;
    nHeight = nScreenHeight;
    eConfigBase const* pConfig = eConfigBase::s_pInstance;
    if (!pConfig || !pConfig->m_bUseVirtualSize)
        return;
    int const nVirtualWidth = pConfig->m_nVirtualWidth, nVirtualHeight = pConfig->m_nVirtualHeight;
    if (!pConfig->m_bFitVirtualAspect) {
        nWidth = nVirtualWidth;
        nHeight = nVirtualHeight;
        return;
    }
    float const fVirtualAspect = static_cast<float>(nVirtualWidth) / static_cast<float>(nVirtualHeight);
    float const fScreenAspect = static_cast<float>(nScreenWidth) / static_cast<float>(nScreenHeight);
    // The side that would overflow the screen's shape is kept and the other one grows, so the
    // result contains the virtual size. 1280 x 720 on a 640 x 480 screen is wider (1.78 against
    // 1.33) and gives 1280 x 960; 640 x 480 on an 854 x 480 screen gives 854 x 480.
    if (fVirtualAspect > fScreenAspect) {
        nWidth = nVirtualWidth;
        nHeight = nVirtualWidth * nScreenHeight / nScreenWidth;
    } else {
        nWidth = nVirtualHeight * nScreenWidth / nScreenHeight;
        nHeight = nVirtualHeight;
    }
}

void eVideo::GetAspectWidthHeight(int nW, int nH, int& nWidth, int& nHeight)
{
    // The outputs double as inputs, so the aspect is saved before they are overwritten. Both must
    // be non-zero on entry, as each branch divides by one of them. With 4 x 3 on entry, (800, 400)
    // gives 800 x 600.
    int const nAspectWidth = nWidth, nAspectHeight = nHeight;
    if (static_cast<float>(nW) / static_cast<float>(nH) >
        static_cast<float>(nAspectWidth) / static_cast<float>(nAspectHeight)) {
        nWidth = nW;
        nHeight = nW * nAspectHeight / nAspectWidth;
    } else {
        nWidth = nH * nAspectWidth / nAspectHeight;
        nHeight = nH;
    }
}

void eVideo::SetViewport(eViewport const* pViewport)
{
    eViewport const viewport = OrWholeScreen(pViewport);
    // Only the viewport is compared: a repeated call returns here and leaves a scissor set in
    // between as it is.
    if (viewport == eVideoPlatform::s_viewport)
        return;
    eVideoPlatform::s_viewport = eVideoPlatform::s_scissor = viewport;
    Scaled const s = ScaleToFrameBuffer(viewport);
    GXRenderModeObj const* pMode = eVideoPlatform::s_pRenderMode;
    // With field rendering each frame holds one field of the picture, so the viewport is shifted
    // slightly according to the field shown next. The mode is null until
    // eVideoPlatform::SetVideoMode has run.
    if (pMode && pMode->field_rendering)
        GXSetViewportJitter(s.x, s.y, s.width, s.height, 0.0f, 1.0f, VIGetNextField());
    else
        GXSetViewport(s.x, s.y, s.width, s.height, 0.0f, 1.0f);
    KitScissor(s);
}

void eVideo::GetViewport(eViewport* pViewport) { *pViewport = eVideoPlatform::s_viewport; }

void eVideo::SetScissor(eViewport const* pScissor)
{
    eViewport const scissor = OrWholeScreen(pScissor);
    // SetViewport updates the stored scissor too, so asking for the rectangle of the viewport just
    // set is also skipped.
    if (scissor == eVideoPlatform::s_scissor)
        return;
    eVideoPlatform::s_scissor = scissor;
    KitScissor(ScaleToFrameBuffer(scissor));
}

void eVideo::GetScissor(eViewport* pScissor) { *pScissor = eVideoPlatform::s_scissor; }

void eVideo::SetFullscreenViewport(eViewport const& viewport) { s_fullscreenViewport = viewport; }
eViewport& eVideo::GetFullscreenViewport() { return s_fullscreenViewport; }

void eVideo::Clear(bool, bool, unsigned int nColor, float, eViewport const*)
{
    eColor const color(nColor);
    // Nothing is cleared here; the values wait for a copy that clears. EndFrame sets its own clear
    // colour before its copy, so this one serves only clearing copies made earlier in the frame.
    // 0xFFFFFF is the largest 24-bit depth.
    GXSetCopyClear(GXColor{color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha()}, 0xFFFFFF);
}

void eVideo::InvalidateTextureCache() { GXInvalidateTexAll(); }

// Every mode is accepted because the setters below do nothing; the mode in use is chosen by
// eVideoPlatform::SetVideoMode.
bool eVideo::CanDisplayVideoMode(eVideoMode) { return true; }
void eVideo::SetDefaultVideoMode() {}
void eVideo::SetVideoMode(eVideoMode) {}
void eVideo::ApplyVertexShader(eCamera const*, eVertexShader const*) {}
void eVideo::BeginStencil(int) {}
void eVideo::EndStencil() {}
