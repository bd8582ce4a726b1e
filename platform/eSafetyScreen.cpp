/*
 * Shows a warning picture of two alternating pages in a frame loop of its own, with a fade from
 * and to black. Initialize reads both pages into the video layer's auxiliary buffer, one behind
 * the other. Show then repeats draw, flip and AnimTick until the state is STATE_DONE; the draw
 * methods read the statics that AnimTick changes, so a change is seen in the next frame. Time is
 * counted in frames. Drawing calls the kit directly, past the state cache, so Show resets that
 * cache before it returns.
 */
#include "platform/eSafetyScreen.h"

#include "core/cFileSystem.h"
#include "core/cLanguage.h"
#include "core/cStr.h"
#include "core/cUpdateOS.h"
#include "platform/eHomeButton.h"
#include "platform/eInput.h"
#include "platform/eInputJoystick.h"
#include "platform/eTPL.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "sdk/os.h"
#include "sdk/sc.h"

constinit bool eSafetyScreen::s_bLoad = true;
constinit void* eSafetyScreen::s_pWarningTexData = nullptr;
constinit void* eSafetyScreen::s_pWarningExtTexData = nullptr;
GXTexObj eSafetyScreen::s_warningTexObj{};
GXTexObj eSafetyScreen::s_warningExtTexObj{};
constinit bool eSafetyScreen::s_bShowExtScreen = false;
constinit int32_t eSafetyScreen::s_nWidth = 0;
constinit int32_t eSafetyScreen::s_nHeight = 0;
constinit int32_t eSafetyScreen::s_state = eSafetyScreen::STATE_FADE_IN;
constinit uint32_t eSafetyScreen::s_totalFrame = 0;
constinit uint32_t eSafetyScreen::s_fadeFrame = 0;
constinit uint8_t eSafetyScreen::s_fadeAlpha = 255;
Mtx eSafetyScreen::s_matrix{};
Mtx44 eSafetyScreen::s_projection{};

namespace {

constexpr uint32_t kFadeFrames = 15;
constexpr uint32_t kPressFrom = 45;
// The pages change places 150 frames apart, and the end comes 150 frames after the last change.
// AnimTick tests for equality, so each value must fall on a frame in STATE_WAIT, which means later
// than kPressFrom and not directly after another switch.
constexpr uint32_t kSwitchFrames[] = {165, 315, 465};
constexpr uint32_t kEndFrame = 615;

// The graphics chip requires texture data to start on a 32-byte boundary. 33 becomes 64, and 64
// stays 64.
uintptr_t Align32(uintptr_t n) { return (n + 31) & ~uintptr_t{31}; }

// One page's path: the console language's short name, "_wide" on 16:9.
void PagePath(char* pPath, int nSize, char const* pPage)
{
    // On a 16:9 console, page "warning" with the short name "en" gives
    // "Warning/warning_en_wide.tpl". A missing name becomes an empty string.
    char const* pLanguage = cLanguage::GetLanguageShortName(cLanguage::GetSystemLanguage());
    char const* pWide = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9 ? "_wide" : "";
    cStrFormat(pPath, nSize, "Warning/%s_%s%s.tpl", pPage, pLanguage ? pLanguage : "", pWide);
}

// Reads one page to pDest, which has nRoom bytes before the auxiliary
// buffer ends; the image's header in *pImage.
bool ReadPage(char const* pPage, void* pDest, size_t nRoom, eTPL::eImage* pImage)
{
    char szPath[64];
    PagePath(szPath, sizeof szPath, pPage);
    cFileHandle* pFile = cFileSystem::Open(szPath);
    // Stops at the first step that fails, so pixels are read only after a valid header; the file
    // is closed below in either case.
    bool const bRead = pFile && eTPL::ReadHeader(pFile, pImage) && eTPL::ReadPixels(pFile, *pImage, pDest, nRoom);
    if (pFile)
        cFileSystem::Close(pFile);
    // The graphics chip reads main memory, not the processor's cache, so the pixels have to be
    // written back before they are drawn.
    if (bRead)
        DCStoreRangeNoSync(pDest, pImage->m_nDataSize);
    return bRead;
}

Mtx const kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

// A quad over the picture, in its texel units, at depth 0; with texture
// coordinates or with one colour (vertex format 7, direct floats).
void PictureQuad(bool bTextured, GXColor color)
{
    // Format 7 is not among those ConfigureVertexFormats defines, so their layouts are kept.
    GXAttr const attr = bTextured ? GX_VA_TEX0 : GX_VA_CLR0;
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(attr, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    if (bTextured)
        GXSetVtxAttrFmt(GX_VTXFMT7, attr, GX_TEX_ST, GX_F32, 0);
    else
        GXSetVtxAttrFmt(GX_VTXFMT7, attr, GX_CLR_RGBA, GX_RGBA8, 0);
    float const w = static_cast<float>(eSafetyScreen::s_nWidth);
    float const h = static_cast<float>(eSafetyScreen::s_nHeight);
    // Each row is x, y, s, t. Position must be sent before texture coordinate or colour, the order
    // in which the hardware reads a vertex.
    float const corners[4][4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {w, h, 1, 1}, {0, h, 0, 1}};
    GXBegin(GX_QUADS, GX_VTXFMT7, 4);
    for (auto const& c : corners) {
        GXPosition3f32(c[0], c[1], 0.0f);
        if (bTextured)
            GXTexCoord2f32(c[2], c[3]);
        else
            GXColor4u8(color.r, color.g, color.b, color.a);
    }
    GXEnd();
}

} // namespace

bool eSafetyScreen::Initialize()
{
    uintptr_t const nBase = reinterpret_cast<uintptr_t>(eVideoPlatform::s_pBufferCopy);
    if (!nBase)
        return false;
    uintptr_t const nEnd = nBase + eVideoPlatform::GetAuxiliaryMemorySize();
    // With the buffer at 0x1008, the first page starts at 0x1020; if it has 0x5000 bytes, the
    // second starts at 0x6020.
    uintptr_t const nFirst = Align32(nBase);
    eTPL::eImage first{}, second{};
    // Rounding up can pass the buffer's end. Testing first keeps the unsigned nEnd - nFirst from
    // wrapping to a huge room.
    if (nFirst >= nEnd || !ReadPage("warning", reinterpret_cast<void*>(nFirst), nEnd - nFirst, &first))
        return false;
    uintptr_t const nSecond = Align32(nFirst + first.m_nDataSize);
    if (nSecond >= nEnd || !ReadPage("warningExt", reinterpret_cast<void*>(nSecond), nEnd - nSecond, &second))
        return false;
    // Both pages are drawn at the second's size: a first page of another
    // size would be read out of its bounds.
    if (first.m_nWidth != second.m_nWidth || first.m_nHeight != second.m_nHeight)
        return false;
    // The statics are written only after both pages have been read and compared, so a failure
    // leaves them untouched.
    s_pWarningTexData = reinterpret_cast<void*>(nFirst);
    s_pWarningExtTexData = reinterpret_cast<void*>(nSecond);
    s_nWidth = static_cast<int32_t>(second.m_nWidth);
    s_nHeight = static_cast<int32_t>(second.m_nHeight);
    return true;
}

void eSafetyScreen::Show()
{
    eHomeButton::EnableHomeButton(false, false);
    while (s_bLoad) {
        // Cleared before the attempt, so the loop body runs at most once and later calls go
        // straight to the display.
        s_bLoad = false;
        if (!Initialize()) {
            eHomeButton::EnableHomeButton(true, true);
            return;
        }
    }
    // The statics keep the values of an earlier run, so the animation is set back to its start.
    s_state = STATE_FADE_IN;
    s_totalFrame = s_fadeFrame = 0;
    s_fadeAlpha = 255;
    s_bShowExtScreen = false;

    while (s_state != STATE_DONE) {
        cUpdateOS();
        eVideo::BeginFrame();
        int nWidth = 0, nHeight = 0;
        eVideoPlatform::GetFrameBufferWidthHeight(nWidth, nHeight);
        GXSetViewport(0.0f, 0.0f, static_cast<float>(nWidth), static_cast<float>(nHeight), 0.0f, 1.0f);
        // Top is 0 and bottom the picture's height, so y runs downwards in texels and the picture
        // fills the viewport at any frame buffer size.
        C_MTXOrtho(s_projection, 0.0f, static_cast<float>(s_nHeight), 0.0f, static_cast<float>(s_nWidth), -100.0f,
                   100.0f);
        GXSetProjection(s_projection, GX_ORTHOGRAPHIC);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                s_matrix[r][c] = kIdentity[r][c];
        GXLoadPosMtxImm(s_matrix, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
        GXLoadTexMtxImm(s_matrix, GX_TEXMTX0, GX_MTX2x4);
        GXSetChanMatColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
        GXSetTevColor(GX_TEVREG0, GXColor{0, 0, 0, 0});
        GXSetTevColor(GX_TEVREG1, GXColor{255, 255, 255, 0});
        // The page comes first because the fade is a black quad blended over it.
        DrawWarning();
        if (s_state == STATE_FADE_IN || s_state == STATE_FADE_OUT)
            DrawFade();
        eVideo::EndFrame();
        eVideo::Flip();
        AnimTick();
    }

    // The drawing above changed blending, channels, stages and vertex descriptions without telling
    // the shadow. Without this reset, later setters would skip calls that are needed.
    eVideoPlatform::ResetState();
    eVideoPlatform::ConfigureVertexFormats();
    eVideo::Flush();
    eVideoPlatform::ConfigureVertexFormats();
    eHomeButton::EnableHomeButton(true, true);
}

void eSafetyScreen::DrawWarning()
{
    // The texture object is set up anew each frame, so flipping s_bShowExtScreen is all a page
    // change takes.
    GXTexObj& texObj = s_bShowExtScreen ? s_warningExtTexObj : s_warningTexObj;
    GXInitTexObj(&texObj, s_bShowExtScreen ? s_pWarningExtTexData : s_pWarningTexData, static_cast<uint16_t>(s_nWidth),
                 static_cast<uint16_t>(s_nHeight), GX_TF_RGB5A3, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&texObj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&texObj, GX_TEXMAP0);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    // One times source plus zero times target: the page overwrites the frame whatever its alpha.
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    PictureQuad(true, GXColor{});
}

void eSafetyScreen::DrawFade()
{
    GXSetNumChans(1);
    // With lighting off and the material taken from the vertex, the quad's own colour and alpha
    // reach the blend unchanged.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    PictureQuad(false, GXColor{0, 0, 0, s_fadeAlpha});
}

void eSafetyScreen::AnimTick()
{
    // A zero step: the screen's frames do not advance input timing.
    eInput::Update(0, true, true);
    // Any button on either of the two joysticks counts as a press.
    bool bPressed = false;
    for (int i = 0; i < 2; ++i)
        bPressed |= eInputJoystick::s_state[i].m_buttons[eInputJoystick::BUTTON_ANY].m_bPressed;

    ++s_totalFrame;
    switch (s_state) {
    case STATE_FADE_IN:
        ++s_fadeFrame;
        // Runs from 238 at frame 1 (255 * 14 / 15) to 0 at frame 15. Multiplying before dividing
        // keeps the steps, as 14 / 15 alone would be 0.
        s_fadeAlpha = static_cast<uint8_t>(255 * (kFadeFrames - s_fadeFrame) / kFadeFrames);
        if (s_fadeFrame >= kFadeFrames) {
            s_state = STATE_HOLD;
            // The fade-out counts with the same variable and must start from 0.
            s_fadeFrame = 0;
        }
        break;
    // Presses are ignored until frame 45, so the page is visible for a minimum time.
    case STATE_HOLD:
        if (s_totalFrame >= kPressFrom)
            s_state = STATE_WAIT;
        break;
    case STATE_WAIT:
        if (bPressed)
            s_state = STATE_FADE_OUT;
        for (uint32_t nSwitch : kSwitchFrames)
            if (s_totalFrame == nSwitch)
                s_state = STATE_SWITCH;
        if (s_totalFrame == kEndFrame)
            s_state = STATE_FADE_OUT;
        break;
    // Lasts one tick: frame 165 selects this state, frame 166 changes the page and returns to
    // waiting.
    case STATE_SWITCH:
        s_state = STATE_WAIT;
        s_bShowExtScreen = !s_bShowExtScreen;
        break;
    case STATE_FADE_OUT:
        ++s_fadeFrame;
        // Runs from 17 at frame 1 to 255 at frame 15. The last value is not drawn, because
        // STATE_DONE ends Show's loop first.
        s_fadeAlpha = static_cast<uint8_t>(255 * s_fadeFrame / kFadeFrames);
        if (s_fadeFrame >= kFadeFrames)
            s_state = STATE_DONE;
        break;
    default: break;
    }
}
