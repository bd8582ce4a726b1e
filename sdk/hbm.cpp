/*
 * Runs a full-screen menu overlay with a close bar and two buttons, all of its state in the one
 * static s_menu. HBMCreate stores the setup, HBMInit starts the fade-in, and each HBMCalc then
 * reads the controllers and moves the phase on by at most one step. A choice made while the menu
 * is open starts the fade-out, and its result is returned only once that fade has ended. HBMDraw
 * paints what the last HBMCalc left and changes nothing in the menu but a counter.
 */
#include "sdk/hbm.h"

#include "sdk/gx.h"
#include "sdk/wpad.h"

#include <algorithm>

namespace {

// A rectangle of the layout: left, bottom, right, top in layout units.
struct Box {
    float l, b, r, t;
    bool Contains(float x, float y) const { return x >= l && x <= r && y >= b && y <= t; }
};

// The origin is the centre of the screen and y grows upwards: 608 x 456 units in all, a 4:3 shape.
constexpr float kHalfWidth = 304.0f;
constexpr float kHalfHeight = 228.0f;
// The close bar along the top and the two buttons across the middle.
constexpr Box kCloseBar = {-kHalfWidth, 168.0f, kHalfWidth, kHalfHeight};
constexpr Box kButtons[2] = {{-250.0f, -40.0f, -30.0f, 40.0f}, {30.0f, -40.0f, 250.0f, 40.0f}};
constexpr float kCursorHalf = 6.0f;

enum class Phase { Closed, FadeIn, Open, FadeOut, Ended };

struct Menu {
    HBMHostState host;
    Phase phase = Phase::Closed;
    // Menu frames into the current fade.
    float fFade = 0.0f;
    // The hold bits of each controller's previous frame; a controller seen
    // for the first time only records them, so that the Home press that
    // opened the menu does not close it.
    uint32_t nPrevHold[HBM_MAX_CONTROLLERS] = {};
    // Cleared when a controller has no status, so a button already held when it returns is not
    // taken for a new press.
    bool bPrimed[HBM_MAX_CONTROLLERS] = {};
    // The button under any cursor (-1 none), for the highlight.
    int32_t nHover = -1;
    // Holds one press made through HBMHostPress until HBMCalc takes it in the open phase; a later
    // press replaces it.
    int32_t nPressed = HBM_SELECT_NULL;
};

Menu s_menu;

// Drawing and hit testing both take their factor from here, so what is seen and what can be
// pressed stay aligned.
float AdjustX()
{
    HBMHostState const& h = s_menu.host;
    return h.m_nAdjustFlag && h.m_info.m_fAdjustX > 0.0f ? h.m_info.m_fAdjustX : 1.0f;
}

// Stretches about the centre, horizontally only: at a factor of 1.25 the left button's -250..-30
// becomes -312.5..-37.5.
Box Adjusted(Box const& box)
{
    float const a = AdjustX();
    return {box.l * a, box.b, box.r * a, box.t};
}

// The first choice stands until the next HBMInit. It is stored before the callback runs, and a
// callback that calls HBMStartBlackOut ends in the same state as the lines after it set: FadeOut
// with the count at 0.
void Choose(int32_t nSelect)
{
    if (s_menu.host.m_nChosen != HBM_SELECT_NULL)
        return;
    s_menu.host.m_nChosen = nSelect;
    if (s_menu.host.m_info.m_pSelectCallback)
        s_menu.host.m_info.m_pSelectCallback(nSelect);
    s_menu.phase = Phase::FadeOut;
    s_menu.fFade = 0.0f;
}

// The result the controllers ask for this frame, or HBM_SELECT_NULL.
int32_t ReadControllers(HBMControllerData const* pData)
{
    int32_t nResult = HBM_SELECT_NULL;
    s_menu.nHover = -1;
    float const a = AdjustX();
    for (int i = 0; i < HBM_MAX_CONTROLLERS; ++i) {
        HBMController const& c = pData->m_wiiCon[i];
        s_menu.host.m_bCursorShown[i] = c.m_pStatus != nullptr;
        if (!c.m_pStatus) {
            s_menu.bPrimed[i] = false;
            continue;
        }
        // The pointer's -1..1 spans the stretched layout, and y changes sign because it grows
        // downwards in the input. With no stretch, (0.5, 0) lands on (152, 0), inside the second
        // button; a y of -1 gives 228, inside the close bar.
        float const x = std::clamp(c.m_fX, -1.0f, 1.0f) * kHalfWidth * a;
        float const y = -std::clamp(c.m_fY, -1.0f, 1.0f) * kHalfHeight;
        s_menu.host.m_cursor[i][0] = x;
        s_menu.host.m_cursor[i][1] = y;
        int32_t nOver = -1;
        if (Adjusted(kCloseBar).Contains(x, y))
            nOver = HBM_SELECT_HOMEBTN;
        for (int k = 0; k < 2; ++k)
            if (Adjusted(kButtons[k]).Contains(x, y))
                nOver = k + 1;
        if (nOver > 0)
            s_menu.nHover = nOver;
        uint32_t const nHold = c.m_pStatus->m_nHold;
        // Only bits that were up in the previous frame count: a hold of 0b110 after 0b100 gives
        // 0b010.
        uint32_t const nDown = s_menu.bPrimed[i] ? nHold & ~s_menu.nPrevHold[i] : 0;
        s_menu.nPrevHold[i] = nHold;
        s_menu.bPrimed[i] = true;
        // The lowest-numbered controller with a request wins. The later ones still get this far,
        // so their cursors and hold bits stay current.
        if (nResult != HBM_SELECT_NULL)
            continue;
        // Home closes the menu wherever the cursor is and outranks A, which counts only over the
        // bar or a button.
        if (nDown & WPAD_BUTTON_HOME)
            nResult = HBM_SELECT_HOMEBTN;
        else if ((nDown & WPAD_BUTTON_A) && nOver >= 0)
            nResult = nOver;
    }
    return nResult;
}

// Relies on the descriptor and GX_VTXFMT7 formats set in HBMDraw: each vertex must send three
// floats of position, then four colour bytes, 16 bytes in all.
void Quad(Box const& box, GXColor c)
{
    GXBegin(GX_QUADS, GX_VTXFMT7, 4);
    GXPosition3f32(box.l, box.b, 0.0f);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXPosition3f32(box.r, box.b, 0.0f);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXPosition3f32(box.r, box.t, 0.0f);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXPosition3f32(box.l, box.t, 0.0f);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXEnd();
}

// The clamp keeps the product between 0 and nAlpha, so it fits the byte; the fraction is dropped,
// as in 255 at 0.5 giving 127.
uint8_t Scaled(uint8_t nAlpha, float fOpacity)
{
    return static_cast<uint8_t>(nAlpha * std::clamp(fOpacity, 0.0f, 1.0f));
}

} // namespace

bool HBMCreate(HBMDataInfo const* pInfo)
{
    // A refused call leaves the state as it was.
    if (!pInfo || !pInfo->m_pLayoutBuf || !pInfo->m_pSpeakerSeBuf || !pInfo->m_pMsgBuf || !pInfo->m_pConfigBuf ||
        !pInfo->m_pMem || pInfo->m_nMemSize < HBM_MEM_SIZE)
        return false;
    s_menu.host.m_info = *pInfo;
    s_menu.host.m_bCreated = true;
    s_menu.phase = Phase::Closed;
    return true;
}

void HBMDelete()
{
    s_menu.host.m_bCreated = false;
    s_menu.host.m_bRunning = false;
    s_menu.phase = Phase::Closed;
}

void HBMInit()
{
    ++s_menu.host.m_nInits;
    // Without a successful HBMCreate the call is counted but opens nothing.
    if (!s_menu.host.m_bCreated)
        return;
    s_menu.phase = Phase::FadeIn;
    s_menu.fFade = 0.0f;
    s_menu.host.m_bRunning = true;
    s_menu.host.m_bBlackOut = false;
    // A press by hand made before the menu opened stays for it.
    s_menu.host.m_nChosen = s_menu.host.m_nSelect = HBM_SELECT_NULL;
    s_menu.nHover = -1;
    for (int i = 0; i < HBM_MAX_CONTROLLERS; ++i) {
        s_menu.bPrimed[i] = false;
        s_menu.host.m_bCursorShown[i] = false;
        s_menu.host.m_cursor[i][0] = s_menu.host.m_cursor[i][1] = 0.0f;
    }
}

void HBMSetAdjustFlag(int32_t nFlag) { s_menu.host.m_nAdjustFlag = nFlag; }

void HBMSetBlackOutColor(uint8_t r, uint8_t g, uint8_t b)
{
    s_menu.host.m_blackOut[0] = r;
    s_menu.host.m_blackOut[1] = g;
    s_menu.host.m_blackOut[2] = b;
}

bool HBMCreateSound(void const* pSoundData, void* pMem, uint32_t nSize)
{
    // A failed call also clears the flag left by an earlier successful one.
    s_menu.host.m_bSoundCreated = pSoundData && pMem && nSize >= HBM_SOUND_MEM_SIZE;
    return s_menu.host.m_bSoundCreated;
}

void HBMDeleteSound() { s_menu.host.m_bSoundCreated = false; }

void HBMUpdateSound() { ++s_menu.host.m_nSoundUpdates; }

int32_t HBMCalc(HBMControllerData const* pControllers)
{
    HBMHostState& h = s_menu.host;
    ++h.m_nCalcs;
    if (pControllers)
        h.m_lastControllers = *pControllers;
    if (s_menu.phase == Phase::Closed || s_menu.phase == Phase::Ended)
        return h.m_nSelect;
    float const fDelta = h.m_info.m_fFrameDelta > 0.0f ? h.m_info.m_fFrameDelta : 1.0f;
    // Controllers are read during the fades too, which keeps cursors and hold bits up to date. A
    // request made then is dropped, and a button held through the fade-in is no new press once the
    // menu is open.
    int32_t nAsked = pControllers ? ReadControllers(pControllers) : HBM_SELECT_NULL;
    // A press by hand waits until the menu is open, as a player's would.
    if (s_menu.nPressed != HBM_SELECT_NULL && s_menu.phase == Phase::Open) {
        // Replaces whatever the controllers asked for in the same frame.
        nAsked = s_menu.nPressed;
        s_menu.nPressed = HBM_SELECT_NULL;
    }
    switch (s_menu.phase) {
    case Phase::FadeIn:
        s_menu.fFade += fDelta;
        if (s_menu.fFade >= HBM_FADE_FRAMES)
            s_menu.phase = Phase::Open;
        break;
    case Phase::Open:
        if (nAsked != HBM_SELECT_NULL)
            Choose(nAsked);
        break;
    case Phase::FadeOut:
        s_menu.fFade += fDelta;
        if (s_menu.fFade >= HBM_FADE_FRAMES) {
            s_menu.phase = Phase::Ended;
            h.m_bRunning = false;
            // A black-out can start the fade-out with nothing chosen; the result is then
            // HBM_SELECT_HOMEBTN.
            h.m_nSelect = h.m_nChosen != HBM_SELECT_NULL ? h.m_nChosen : HBM_SELECT_HOMEBTN;
        }
        break;
    default: break;
    }
    return h.m_nSelect;
}

void HBMDraw()
{
    HBMHostState& h = s_menu.host;
    ++h.m_nDraws;
    if (s_menu.phase == Phase::Closed || s_menu.phase == Phase::Ended)
        return;
    // The overlay's opacity follows the fades; a black-out keeps the overlay
    // and covers it with the black-out colour instead.
    float fOpacity = 1.0f;
    if (s_menu.phase == Phase::FadeIn)
        fOpacity = s_menu.fFade / HBM_FADE_FRAMES;
    else if (s_menu.phase == Phase::FadeOut && !h.m_bBlackOut)
        fOpacity = 1.0f - s_menu.fFade / HBM_FADE_FRAMES;

    // Layout units pass through unchanged. No projection is loaded here, so the one in force must
    // suit them.
    Mtx const identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetColorUpdate(GX_TRUE);
    // With no depth test, the order of the Quad calls alone decides what lies on top.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);

    // The game dimmed, the close bar, the two buttons (the one under a cursor
    // lit), the cursors.
    // Twice the 4:3 half width covers any adjusted screen.
    Box const screen = {-kHalfWidth * 2.0f, -kHalfHeight, kHalfWidth * 2.0f, kHalfHeight};
    Quad(screen, {0, 0, 0, Scaled(160, fOpacity)});
    Quad(Adjusted(kCloseBar), {40, 40, 48, Scaled(230, fOpacity)});
    for (int k = 0; k < 2; ++k) {
        uint8_t const n = s_menu.nHover == k + 1 ? 255 : 200;
        Quad(Adjusted(kButtons[k]), {n, n, n, Scaled(240, fOpacity)});
    }
    for (int i = 0; i < HBM_MAX_CONTROLLERS; ++i) {
        if (!h.m_bCursorShown[i])
            continue;
        float const x = h.m_cursor[i][0], y = h.m_cursor[i][1];
        Quad({x - kCursorHalf, y - kCursorHalf, x + kCursorHalf, y + kCursorHalf},
             {0, 160, 255, Scaled(255, fOpacity)});
    }
    if (h.m_bBlackOut) {
        // Drawn last, over an overlay kept at full opacity: the cover grows from clear to solid as
        // the fade count rises.
        float const fCover = s_menu.fFade / HBM_FADE_FRAMES;
        Quad(screen, {h.m_blackOut[0], h.m_blackOut[1], h.m_blackOut[2], Scaled(255, fCover)});
    }
}

int32_t HBMGetSelectBtnNum() { return s_menu.host.m_nSelect; }

void HBMStartBlackOut()
{
    if (s_menu.phase == Phase::Closed || s_menu.phase == Phase::Ended || s_menu.host.m_bBlackOut)
        return;
    s_menu.host.m_bBlackOut = true;
    // A fade-out already running keeps its count, so the cover joins it partway and ends with it.
    if (s_menu.phase != Phase::FadeOut) {
        s_menu.phase = Phase::FadeOut;
        s_menu.fFade = 0.0f;
    }
}

// The reference is to the live state, so later calls show through it.
HBMHostState const& HBMHostGetState() { return s_menu.host; }

// Drops the stored setup, the counters and any waiting press, so HBMCreate is needed again before
// HBMInit can open the menu.
void HBMHostReset() { s_menu = Menu(); }

// Accepted in any phase, even before the menu opens; HBMInit leaves the press in place.
bool HBMHostPress(int32_t nSelect)
{
    if (nSelect < HBM_SELECT_HOMEBTN || nSelect > HBM_SELECT_BTN2)
        return false;
    s_menu.nPressed = nSelect;
    return true;
}
