#include "platform/eHomeButton.h"

#include "core/cFastMemAllocator.h"
#include "core/cFileSystem.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"

constinit void* eHomeButton::s_pHomeButtonSounds = nullptr;
constinit void* eHomeButton::s_pHomeButtonSoundInstance = nullptr;
constinit bool eHomeButton::s_bHomeButtonValid = false;
constinit uint16_t eHomeButton::s_nHomeButtonDisableCounter = 0;
constinit bool eHomeButton::s_bHomeMenuShown = false;
constinit bool eHomeButton::s_bShowNotAvailIcon = true;
constinit int32_t eHomeButton::s_state = eHomeButton::STATE_HIDDEN;
constinit uint8_t eHomeButton::s_fadeAlpha = 255;
constinit uint32_t eHomeButton::s_totalFrame = 0;
constinit uint32_t eHomeButton::s_fadeFrame = 0;
constinit void* eHomeButton::s_pNotAvailIconTexData = nullptr;
constinit int32_t eHomeButton::s_nIconWidth = 0;
constinit int32_t eHomeButton::s_nIconHeight = 0;
GXTexObj eHomeButton::s_notAvailIconTexObj{};
Mtx eHomeButton::s_matrix{};
constinit float eHomeButton::s_fIconXPos = 0.0f;
constinit float eHomeButton::s_fIconYPos = 0.0f;
void (*eHomeButton::s_uiCallback)(bool) = nullptr;
void (*eHomeButton::s_controllerCallback)(int32_t, int32_t) = nullptr;

namespace {

constexpr int kFadeFrames = 15;
constexpr uint32_t kHideFrame = 75;
// The menu is being displayed (set around the modal loop).
bool s_bDisplaying = false;

} // namespace

cMemPool& eHomeButton::GetHomeButtonPool()
{
    static cStaticMemPool s_homeButtonPool("HomeButton", 0x181880, 4);
    return s_homeButtonPool;
}

void eHomeButton::EnableHomeButton(bool bEnable, bool bShowIcon)
{
    if (bEnable) {
        if (s_nHomeButtonDisableCounter > 0)
            --s_nHomeButtonDisableCounter;
    } else if (s_nHomeButtonDisableCounter < 0xFFFF) {
        ++s_nHomeButtonDisableCounter;
    }
    if (s_nHomeButtonDisableCounter == 0) {
        s_fadeAlpha = 0;
        s_state = STATE_HIDDEN;
        s_bShowNotAvailIcon = true;
    } else if (s_bShowNotAvailIcon) {
        s_bShowNotAvailIcon = bShowIcon;
    }
}

void eHomeButton::CheckHomeButtonPressed()
{
    // Only while the icon is hidden, and only with a menu to show: without
    // the menu's resources (not on this host) a Home press does nothing.
    if (s_state != STATE_HIDDEN || (!s_bHomeButtonValid && !s_bDisplaying))
        return;
}

void eHomeButton::Update()
{
    if (s_state == STATE_HIDDEN)
        return;
    if (cFileSystem::GetFileStatus() == cFileSystem::cFileStatus_Fatal) {
        s_state = STATE_HIDDEN;
        s_fadeAlpha = 255;
        ++s_totalFrame;
        return;
    }
    switch (s_state) {
    case STATE_FADE_IN:
        ++s_fadeFrame;
        s_fadeAlpha = static_cast<uint8_t>(255 * (kFadeFrames - static_cast<int>(s_fadeFrame)) / kFadeFrames);
        if (s_fadeFrame >= kFadeFrames) {
            s_state = STATE_SHOWN;
            s_fadeFrame = 0;
        }
        break;
    case STATE_SHOWN:
        if (s_totalFrame >= kHideFrame)
            s_state = STATE_FADE_OUT;
        break;
    case STATE_FADE_OUT:
        ++s_fadeFrame;
        s_fadeAlpha = static_cast<uint8_t>(255 * s_fadeFrame / kFadeFrames);
        if (s_fadeFrame >= kFadeFrames)
            s_state = STATE_HIDDEN;
        break;
    default: break;
    }
    ++s_totalFrame;
}

void eHomeButton::Draw()
{
    // Nothing to draw without the icon's pixels.
    if (s_state == STATE_HIDDEN || !s_pNotAvailIconTexData)
        return;
    int nWidth = 0, nHeight = 0;
    eVideo::GetMaxWidthHeight(nWidth, nHeight);
    eVideo::SetViewport(nullptr);
    // A screen camera over the whole screen, origin at the centre, y up.
    Mtx44 projection;
    C_MTXOrtho(projection, nHeight * 0.5f, -nHeight * 0.5f, -nWidth * 0.5f, nWidth * 0.5f, 0.0f, 1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    Mtx const identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXLoadTexMtxImm(identity, GX_TEXMTX0, GX_MTX2x4);
    eVideoPlatform::SetMaterialColor(eColor(0));
    GXInitTexObj(&s_notAvailIconTexObj, s_pNotAvailIconTexData, static_cast<uint16_t>(s_nIconWidth),
                 static_cast<uint16_t>(s_nIconHeight), GX_TF_RGB5A3, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXLoadTexObj(&s_notAvailIconTexObj, GX_TEXMAP0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevKColor(GX_KCOLOR0, GXColor{0, 0, 0, static_cast<uint8_t>(255 - s_fadeAlpha)});
    GXSetTevKAlphaSel(GX_TEVSTAGE0, 0x1C); // constant 0's alpha
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    float const x0 = s_fIconXPos, x1 = s_fIconXPos + static_cast<float>(s_nIconWidth);
    float const y1 = s_fIconYPos, y0 = s_fIconYPos - static_cast<float>(s_nIconHeight);
    GXBegin(GX_QUADS, GX_VTXFMT7, 4);
    GXPosition3f32(x0, y0, 0.0f);
    GXTexCoord2f32(0.0f, 1.0f);
    GXPosition3f32(x1, y0, 0.0f);
    GXTexCoord2f32(1.0f, 1.0f);
    GXPosition3f32(x1, y1, 0.0f);
    GXTexCoord2f32(1.0f, 0.0f);
    GXPosition3f32(x0, y1, 0.0f);
    GXTexCoord2f32(0.0f, 0.0f);
    GXEnd();
    eVideoPlatform::ResetState();
    eVideoPlatform::ConfigureVertexFormats();
}

bool eHomeButton::IsHomeBtnNotAvailIconShown() { return s_state != STATE_HIDDEN; }
