/*
 * Runs the console's home menu as a modal loop and, while the button is disabled, shows a fading
 * notice icon instead. Initialize fills one memory pool with the menu's files and work memory.
 * CheckHomeButtonPressed then turns a press into either DisplayHomeButtonMenu, which holds the
 * caller until an opened menu closes, or the start of the icon's fade. Update steps that fade
 * through s_state and Draw renders the result, so the fade's speed follows the rate of Update
 * calls. The disable counter picks between menu and icon, and s_bHomeButtonValid blocks both when
 * a resource failed to load.
 */
#include "platform/eHomeButton.h"

#include "core/cFastMemAllocator.h"
#include "core/cFileSystem.h"
#include "core/cStr.h"
#include "core/cUpdateOS.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "platform/eInput.h"
#include "platform/eInputJoystick.h"
#include "platform/eMemCard.h"
#include "platform/eTPL.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "sdk/kpad.h"
#include "sdk/os.h"
#include "sdk/sc.h"
#include "sdk/wpad.h"

#include <algorithm>

// HBMCreate receives the address of this struct, and its buffer pointers are pool blocks that
// Uninitialize gives back.
constinit HBMDataInfo eHomeButton::s_homeButtonInfo{};
constinit void* eHomeButton::s_pHomeButtonSounds = nullptr;
constinit void* eHomeButton::s_pHomeButtonSoundInstance = nullptr;
constinit bool eHomeButton::s_bHomeButtonValid = false;
// Counts outstanding disables, so nested callers can overlap; a press opens the menu only at 0.
constinit uint16_t eHomeButton::s_nHomeButtonDisableCounter = 0;
constinit bool eHomeButton::s_bHomeMenuShown = false;
constinit bool eHomeButton::s_bShowNotAvailIcon = true;
constinit int32_t eHomeButton::s_state = eHomeButton::STATE_HIDDEN;
// Runs backwards: 0 is the icon at full strength and 255 is invisible, because Draw uses 255 minus
// this value.
constinit uint8_t eHomeButton::s_fadeAlpha = 255;
// Updates since the press, fade-in included, whereas s_fadeFrame starts again from 0 for each
// fade.
constinit uint32_t eHomeButton::s_totalFrame = 0;
constinit uint32_t eHomeButton::s_fadeFrame = 0;
constinit void* eHomeButton::s_pNotAvailIconTexData = nullptr;
constinit int32_t eHomeButton::s_nIconWidth = 0;
constinit int32_t eHomeButton::s_nIconHeight = 0;
GXTexObj eHomeButton::s_notAvailIconTexObj{};
Mtx eHomeButton::s_matrix{};
// Left and top edges of the icon, in the centred, y-up coordinates that Draw sets up.
constinit float eHomeButton::s_fIconXPos = 0.0f;
constinit float eHomeButton::s_fIconYPos = 0.0f;
void (*eHomeButton::s_uiCallback)(bool) = nullptr;
void (*eHomeButton::s_controllerCallback)(int32_t, int32_t) = nullptr;

namespace {

constexpr int kFadeFrames = 15;
// Compared with s_totalFrame, so it includes the fade-in. Counting Update calls from the press,
// the 15th ends the fade-in, the 76th starts the fade-out and the 91st hides the icon.
constexpr uint32_t kHideFrame = 75;
constexpr char kFolder[] = "HomeButton";
constexpr unsigned int kMenuMemSize = 0x80000;
constexpr unsigned int kSoundMemSize = 0x18700;
// Cursor travel per call in menu coordinates, which run from -1 to 1; crossing the whole range
// takes 57 steps.
constexpr float kCursorStep = 0.03515625f; // 9/256
// The reciprocal of kCursorStep: a stick value of 1.0 divided by this moves the cursor as far as
// one digital step.
constexpr float kStickToStep = 28.444445f; // 256/9
constexpr float kDiagonal = 0.7071f;
// The menu is being displayed (set around the modal loop).
bool s_bDisplaying = false;
// Each controller's menu cursor, kept from frame to frame of the loop.
Vec2 s_cursor[eInputJoystick::s_nNumControllers];

// The layout's language suffix for a console language.
char const* LanguageSuffix(uint8_t nLanguage)
{
    // Japanese uses the plain name homeBtn.arc, German gives homeBtn_GER.arc, and a language
    // without its own case falls back to the English layout.
    switch (nLanguage) {
    case SC_LANG_JAPANESE: return "";
    case SC_LANG_GERMAN: return "_GER";
    case SC_LANG_FRENCH: return "_FRA";
    case SC_LANG_SPANISH: return "_SPA";
    case SC_LANG_ITALIAN: return "_ITA";
    case SC_LANG_DUTCH: return "_NED";
    default: return "_ENG";
    }
}

// Blocks are aligned to 32 bytes, the cache line size and the alignment the graphics processor
// needs for texture data. A size of 0 gives null, so callers treat an empty file like a failed
// load.
void* PoolAlloc(unsigned int nSize)
{
    return nSize ? eHomeButton::GetHomeButtonPool().GetAllocator()->Malloc(nSize, 32, __FILE__, __LINE__) : nullptr;
}

// Takes the pointer by reference so that the owner's copy becomes null; a repeated Uninitialize
// then finds nothing to free.
void FreeAndClear(void*& p)
{
    if (p)
        cMemPool::FreeToOwner(p);
    p = nullptr;
}

// The format receives the folder and then the suffix. Formats with a single %s leave the suffix
// unused, and their callers pass an empty one.
void* LoadResource(char const* pFormat, char const* pSuffix, unsigned int& nSize)
{
    char szPath[64];
    cStrFormat(szPath, sizeof szPath, pFormat, kFolder, pSuffix);
    return eHomeButton::LoadHomeButtonResource(szPath, nSize);
}

eConfigBase const* Config() { return eConfigBase::s_pInstance; }

// One controller's menu entry for this frame.
void FillEntry(int i, HBMController& entry)
{
    uint32_t nType = 0;
    // An empty channel gets a null status, and its stored cursor stays as it was.
    if (WPADProbe(i, &nType) == WPAD_ERR_NO_CONTROLLER) {
        entry = {nullptr, 0.0f, 0.0f, 0};
        return;
    }
    KPADStatus* pStatus = nullptr;
    eInputJoystickGetKPADStatus(i, &pStatus);
    entry.m_pStatus = pStatus;
    eConfigWii const* pWii = dcast<eConfigWii const*>(Config());
    bool const bDigital = pWii && pWii->m_bDigitalHomeCursor;
    bool bMoved = false;
    // The directional buttons come first; the stick is read only when they give no movement.
    if (bDigital && pStatus) {
        bMoved = eHomeButton::CalcDigitalCursorPos(pStatus->m_nClassicHold, &s_cursor[i]) ||
            eHomeButton::CalcAnalogCursorPos(pStatus->m_classicStick.x, pStatus->m_classicStick.y, &s_cursor[i]);
    }
    // The pointer sets the position only when buttons and stick did not move it, otherwise it
    // would overwrite their step. With no valid pointer either, the cursor stays at its last
    // place.
    if (!bMoved && pStatus && pStatus->m_nPointerValid)
        s_cursor[i] = {pStatus->m_pos.x, pStatus->m_pos.y};
    entry.m_fX = s_cursor[i].x;
    entry.m_fY = s_cursor[i].y;
    // A classic controller is passed on as type 0 unless the digital cursor is configured; other
    // types go through unchanged.
    entry.m_nUseDevType = nType == WPAD_DEV_CLASSIC && !bDigital ? 0 : static_cast<int32_t>(nType);
}

} // namespace

cMemPool& eHomeButton::GetHomeButtonPool()
{
    // Built on the first call; the menu's files, its work memory and the icon's pixels all share
    // it.
    static cStaticMemPool s_homeButtonPool("HomeButton", 0x181880, 4);
    return s_homeButtonPool;
}

// Calls must balance: each disable needs its own enable. After two disables, one enable leaves the
// counter at 1 and the menu still blocked.
void eHomeButton::EnableHomeButton(bool bEnable, bool bShowIcon)
{
    if (bEnable) {
        // An enable without a matching disable stays at 0 instead of wrapping to 65,535, which
        // would block the menu.
        if (s_nHomeButtonDisableCounter > 0)
            --s_nHomeButtonDisableCounter;
    } else if (s_nHomeButtonDisableCounter < 0xFFFF) {
        ++s_nHomeButtonDisableCounter;
    }
    if (s_nHomeButtonDisableCounter == 0) {
        // Back at 0 the button works again, so a notice still on screen is dropped at once,
        // without a fade-out.
        s_fadeAlpha = 0;
        s_state = STATE_HIDDEN;
        s_bShowNotAvailIcon = true;
    } else if (s_bShowNotAvailIcon) {
        // The flag can only go from true to false here: one caller asking for no icon silences it
        // for everyone until the counter is back at 0.
        s_bShowNotAvailIcon = bShowIcon;
    }
}

// Missing files and missing work memory end differently: the first turns the menu off and still
// returns true, the second returns false.
bool eHomeButton::Initialize()
{
    s_bHomeButtonValid = true;
    HBMDataInfo& info = s_homeButtonInfo;
    // Overwrites the buffer pointers without freeing them, so blocks from an earlier Initialize
    // must already have gone through Uninitialize.
    info = HBMDataInfo{};
    unsigned int nSize = 0;
    info.m_pLayoutBuf = LoadResource("%s/homeBtn%s.arc", LanguageSuffix(SCGetLanguage()), nSize);
    info.m_pSpeakerSeBuf = LoadResource("%s/SpeakerSe.arc", "", nSize);
    info.m_pMsgBuf = LoadResource("%s/home.csv", "", nSize);
    // The only file whose size is kept, as the menu takes it along with the buffer; the other
    // sizes land in a scratch variable.
    info.m_pConfigBuf = LoadResource("%s/config.txt", "", info.m_nConfigBufSize);
    s_pHomeButtonSounds = LoadResource("%s/HomeButtonSe.arc", "", nSize);
    if (!info.m_pLayoutBuf || !info.m_pSpeakerSeBuf || !info.m_pMsgBuf || !info.m_pConfigBuf || !s_pHomeButtonSounds ||
        !LoadHomeButtonNotAvailIcon())
        s_bHomeButtonValid = false;
    if (!s_bHomeButtonValid) {
        // The game runs on without a home-button menu.
        Uninitialize();
        return true;
    }

    // Allocated only after every file has loaded, so the failure path above has no work memory to
    // consider.
    info.m_pMem = PoolAlloc(kMenuMemSize);
    s_pHomeButtonSoundInstance = PoolAlloc(kSoundMemSize);
    if (!info.m_pMem || !s_pHomeButtonSoundInstance)
        return false;
    info.m_nMemSize = kMenuMemSize;
    info.m_pSelectCallback = nullptr;
    info.m_nBackFlag = 1;
    info.m_nRegion = SCGetLanguage();
    info.m_nCursor = 0;
    info.m_nMessageFlag = 0;
    // 30 frames a second (the default, or no configuration) runs the menu two
    // of its frames per call.
    info.m_fFrameDelta = !Config() || Config()->m_nFrameRateMode == 0 ? 2.0f : 1.0f;
    info.m_fAdjustX = eVideo::IsWidescreen() ? 26.0f / 19.0f : 1.0f;
    info.m_fAdjustY = 1.0f;
    info.m_pAllocator = nullptr;

    // The paired-single load and store types the menu library expects.
    OSSetGQR(2, 0x00040004);
    OSSetGQR(3, 0x00050005);
    OSSetGQR(4, 0x00060006);
    OSSetGQR(5, 0x00070007);
    return true;
}

void eHomeButton::Uninitialize()
{
    HBMDataInfo& info = s_homeButtonInfo;
    FreeAndClear(info.m_pLayoutBuf);
    FreeAndClear(info.m_pSpeakerSeBuf);
    FreeAndClear(info.m_pMsgBuf);
    FreeAndClear(info.m_pConfigBuf);
    FreeAndClear(s_pHomeButtonSounds);
    FreeAndClear(s_pHomeButtonSoundInstance);
    FreeAndClear(info.m_pMem);
    FreeAndClear(s_pNotAvailIconTexData);
    info.m_nConfigBufSize = info.m_nMemSize = 0;
    s_nIconWidth = s_nIconHeight = 0;
    // The pool's bump allocator takes nothing back block by block: with all of
    // the menu's blocks given back, its arena is empty again.
    GetHomeButtonPool().GetAllocator()->Reset();
}

// Returns a pool block the caller owns, or null for a missing, empty or partly read file. The size
// is written only on success, so on failure the caller's value is untouched.
void* eHomeButton::LoadHomeButtonResource(char const* pPath, unsigned int& nSize)
{
    if (!cFileSystem::Exists(pPath))
        return nullptr;
    cFileHandle* pFile = cFileSystem::Open(pPath);
    if (!pFile)
        return nullptr;
    unsigned int const nBytes = cFileSystem::GetSize(pFile);
    void* pBuffer = PoolAlloc(nBytes);
    // A short read counts as a failure, so a half-filled buffer never reaches the menu.
    if (pBuffer && cFileSystem::Read(pFile, pBuffer, nBytes) != nBytes)
        FreeAndClear(pBuffer);
    cFileSystem::Close(pFile);
    if (pBuffer)
        nSize = nBytes;
    return pBuffer;
}

bool eHomeButton::LoadHomeButtonNotAvailIcon()
{
    char szPath[64];
    cStrFormat(szPath, sizeof szPath, "%s/homeBtnNotAvailIcon.tpl", kFolder);
    cFileHandle* pFile = cFileSystem::Exists(szPath) ? cFileSystem::Open(szPath) : nullptr;
    eTPL::eImage image{};
    bool bRead = pFile && eTPL::ReadHeader(pFile, &image);
    if (bRead) {
        s_pNotAvailIconTexData = PoolAlloc(image.m_nDataSize);
        bRead = s_pNotAvailIconTexData && eTPL::ReadPixels(pFile, image, s_pNotAvailIconTexData, image.m_nDataSize);
    }
    // Closed on both outcomes, before the failure branch returns.
    if (pFile)
        cFileSystem::Close(pFile);
    if (!bRead) {
        // The header may have been read and the block allocated before the pixels failed, so the
        // block is released here.
        FreeAndClear(s_pNotAvailIconTexData);
        return false;
    }
    s_nIconWidth = static_cast<int32_t>(image.m_nWidth);
    s_nIconHeight = static_cast<int32_t>(image.m_nHeight);
    // The graphics processor reads main memory, not the processor's data cache, so the pixels must
    // be written back before Draw uses them.
    DCStoreRangeNoSync(s_pNotAvailIconTexData, image.m_nDataSize);
    return true;
}

void eHomeButton::CheckHomeButtonPressed()
{
    // While the icon is on screen further presses are ignored, so they cannot restart its fade.
    if (s_state != STATE_HIDDEN || (!s_bHomeButtonValid && !s_bDisplaying))
        return;
    bool bPressed = false;
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i)
        bPressed |= eInputJoystick::s_state[i].m_buttons[eInputJoystick::BUTTON_HOME].m_bPressed;
    if (!bPressed || s_bDisplaying)
        return;
    if (s_nHomeButtonDisableCounter > 0) {
        if (!s_bShowNotAvailIcon)
            return;
        int nWidth = 0, nHeight = 0;
        eVideo::GetMaxWidthHeight(nWidth, nHeight);
        bool const bWide = eVideo::IsWidescreen();
        // Places the icon near the upper left corner. With a 640 x 456 screen that is not wide, x
        // is -320 x 0.844 = -270.08 and y is 228 x 0.808 = 184.224.
        s_fIconXPos = -static_cast<float>(nWidth / 2) * (bWide ? 0.87f : 0.844f);
        s_fIconYPos = static_cast<float>(nHeight / 2) * (bWide ? 0.87f : 0.808f);
        s_state = STATE_FADE_IN;
        s_totalFrame = s_fadeFrame = 0;
        return;
    }
    // Set before the call because the loop inside updates input itself; a nested check sees the
    // flag and cannot open a second menu.
    s_bDisplaying = true;
    DisplayHomeButtonMenu();
    s_bDisplaying = false;
}

void eHomeButton::DisplayHomeButtonMenu()
{
    // Leaves before the callback and any library call, so a refused press needs no undoing.
    if (!s_bHomeButtonValid || cFileSystem::GetFileStatus() != cFileSystem::cFileStatus_Ready ||
        eMemCard::s_status == eMemCard::eStatus_Corrupt)
        return;
    if (s_uiCallback)
        s_uiCallback(true);
    HBMCreate(&s_homeButtonInfo);
    HBMCreateSound(s_pHomeButtonSounds, s_pHomeButtonSoundInstance, kSoundMemSize);
    HBMInit();
    HBMSetAdjustFlag(1);
    HBMSetBlackOutColor(0, 0, 0);
    eAudio::PauseAllSounds();
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i) {
        eInputJoystick::StopRumble(i);
        eInputJoystick::EnableControllerSpeaker(i, false);
        eInputJoystick::eInputState const& state = eInputJoystick::s_state[i];
        // The menu needs the pointer.
        if (!(state.m_bPresent && state.m_bPointerEnabled))
            KPADEnableDPD(i);
        s_cursor[i] = {0.0f, 0.0f};
    }
    s_bHomeMenuShown = true;
    // Kept so that the same handler goes back in place after the loop.
    cResetNotify const pPrevious = cSetResetNotify(nullptr);

    bool bResetHandled = false;
    for (bool bRun = true; bRun;) {
        cUpdateOS();
        cTimeValue const step = eConfigBase::s_updateTime;
        eAudio::Update(step, 0, nullptr, nullptr);
        eInput::Update(step, true, true);

        HBMControllerData data{};
        for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i)
            FillEntry(i, data.m_wiiCon[i]);
        HBMUpdateSound();
        // A result of 0 or more ends the loop, but this pass still runs to its end and presents
        // one last frame.
        if (HBMCalc(&data) >= 0)
            bRun = false;

        // A reset or power request, once per menu; the notification is held
        // off, so the check only reports it.
        if (!bResetHandled && cCheckResetState()) {
            // Set before acting, so a request that stays pending cannot start the blackout again
            // on each pass.
            bResetHandled = true;
            if (cCheckPowerButton()) {
                cForceShutdown();
                bRun = false;
            } else {
                // Does not end the loop: the menu keeps running until HBMCalc reports that it has
                // finished.
                HBMStartBlackOut();
            }
        }

        eVideo::BeginFrame();
        bool const bWide = eVideo::IsWidescreen();
        // Half-extents: the visible area is 874 or 608 units wide and 456 high, with the origin at
        // the centre.
        float const fHalfWidth = bWide ? 437.0f : 304.0f;
        Mtx44 projection;
        C_MTXOrtho(projection, 228.0f, -228.0f, -fHalfWidth, fHalfWidth, 0.0f, 500.0f);
        GXSetProjection(projection, GX_ORTHOGRAPHIC);
        HBMDraw();
        // The projection and the menu's drawing bypass eVideoPlatform, so its state and vertex
        // formats are set up again before the frame ends.
        eVideoPlatform::ResetState();
        eVideoPlatform::ConfigureVertexFormats();
        eVideo::EndFrame();
        eVideo::Flip();
    }

    cSetResetNotify(pPrevious);
    s_bHomeMenuShown = false;
    // The choice is read while the menu still exists, ahead of HBMDelete.
    switch (HBMGetSelectBtnNum()) {
    case HBM_SELECT_BTN1: cForceSysMenu(); break;
    case HBM_SELECT_BTN2: cForceRestart(); break;
    default: break;
    }
    cCheckResetState();
    HBMDeleteSound();
    HBMDelete();
    if (s_uiCallback)
        s_uiCallback(false);

    // Two cleared frames.
    eVideo::Flush();
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i) {
        eInputJoystick::eInputState const& state = eInputJoystick::s_state[i];
        if (!state.m_bPresent)
            continue;
        if (s_controllerCallback)
            s_controllerCallback(i, 0);
        // Switches the pointer off again for connected controllers that do not use it outside the
        // menu.
        if (!state.m_bPointerEnabled)
            KPADDisableDPD(i);
    }
    eAudio::ResumeAllSounds();
}

bool eHomeButton::CalcAnalogCursorPos(float fStickX, float fStickY, Vec2* pPos)
{
    float const x = std::clamp(fStickX / kStickToStep, -1.0f, 1.0f);
    float const y = std::clamp(fStickY / kStickToStep, -1.0f, 1.0f);
    // There is no dead zone: the slightest deflection counts as movement and keeps FillEntry from
    // using the pointer.
    if (x == 0.0f && y == 0.0f)
        return false;
    pPos->x = std::clamp(pPos->x + x, -1.0f, 1.0f);
    // Subtracted because a stick pushed up is positive while the cursor's y grows downwards.
    pPos->y = std::clamp(pPos->y - y, -1.0f, 1.0f);
    return true;
}

bool eHomeButton::CalcDigitalCursorPos(unsigned long nHold, Vec2* pPos)
{
    constexpr unsigned long kUp = KPAD_CL_BUTTON_UP, kLeft = KPAD_CL_BUTTON_LEFT;
    constexpr unsigned long kDown = KPAD_CL_BUTTON_DOWN, kRight = KPAD_CL_BUTTON_RIGHT;
    float x = 0.0f, y = 0.0f;
    // About 0.0249 on each axis, so a diagonal covers the same distance as a straight step instead
    // of 1.41 times as much.
    constexpr float kBoth = kDiagonal * kCursorStep;
    switch (nHold & (kUp | kLeft | kDown | kRight)) {
    case kUp: y = -kCursorStep; break;
    case kDown: y = kCursorStep; break;
    case kLeft: x = -kCursorStep; break;
    case kRight: x = kCursorStep; break;
    case kUp | kLeft: x = -kBoth, y = -kBoth; break;
    case kDown | kLeft: x = -kBoth, y = kBoth; break;
    case kUp | kRight: x = kBoth, y = -kBoth; break;
    case kDown | kRight: x = kBoth, y = kBoth; break;
    // No direction, opposite directions or three at once: the position stays and the caller may
    // try another source.
    default: return false;
    }
    pPos->x = std::clamp(pPos->x + x, -1.0f, 1.0f);
    pPos->y = std::clamp(pPos->y + y, -1.0f, 1.0f);
    return true;
}

void eHomeButton::Update()
{
    if (s_state == STATE_HIDDEN)
        return;
    // After a fatal file error the notice disappears at once instead of finishing its fade.
    if (cFileSystem::GetFileStatus() == cFileSystem::cFileStatus_Fatal) {
        s_state = STATE_HIDDEN;
        s_fadeAlpha = 255;
        ++s_totalFrame;
        return;
    }
    switch (s_state) {
    case STATE_FADE_IN:
        ++s_fadeFrame;
        // Falls from 238 on the first step to 0 on the fifteenth. The cast to int keeps the
        // subtraction signed.
        s_fadeAlpha = static_cast<uint8_t>(255 * (kFadeFrames - static_cast<int>(s_fadeFrame)) / kFadeFrames);
        if (s_fadeFrame >= kFadeFrames) {
            s_state = STATE_SHOWN;
            // The fade-out reuses this counter and has to begin at 0.
            s_fadeFrame = 0;
        }
        break;
    case STATE_SHOWN:
        if (s_totalFrame >= kHideFrame)
            s_state = STATE_FADE_OUT;
        break;
    case STATE_FADE_OUT:
        ++s_fadeFrame;
        // The mirror of the fade-in: 17 on the first step, 255 on the last, where the icon is
        // hidden.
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
    // A default screen camera over the whole screen: origin at the centre,
    // y up.
    eCamera camera;
    camera.SetViewport(nullptr, false);
    camera.MakeOrtho(nullptr, false);
    eVideo::SetViewport(nullptr);
    eVideo::SetCamera(camera);
    Mtx const identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXLoadTexMtxImm(identity, GX_TEXMTX0, GX_MTX2x4);
    eVideoPlatform::SetMaterialColor(eColor(0));
    // The pixels are read as RGB5A3 whatever the file's header says, so the icon has to be stored
    // in that format.
    GXInitTexObj(&s_notAvailIconTexObj, s_pNotAvailIconTexData, static_cast<uint16_t>(s_nIconWidth),
                 static_cast<uint16_t>(s_nIconHeight), GX_TF_RGB5A3, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXLoadTexObj(&s_notAvailIconTexObj, GX_TEXMAP0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    // Opacity for this frame: five steps into the fade-in s_fadeAlpha is 170, which leaves 85, a
    // third of full strength.
    GXSetTevKColor(GX_KCOLOR0, GXColor{0, 0, 0, static_cast<uint8_t>(255 - s_fadeAlpha)});
    GXSetTevKAlphaSel(GX_TEVSTAGE0, 0x1C); // constant 0's alpha
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    // With these inputs the stage multiplies the texture's alpha by the constant, so transparent
    // parts of the icon stay transparent during the fade.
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
    // The stored position is the top edge, so the height is subtracted to reach the bottom.
    float const y1 = s_fIconYPos, y0 = s_fIconYPos - static_cast<float>(s_nIconHeight);
    // Exactly four vertices must follow, each as position then texture coordinate, matching the
    // descriptors above. The bottom edge takes t = 1 because texture rows run downwards.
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
    // The calls above changed the hardware state directly, vertex format 7 included, so the
    // renderer's own set-up is applied again for later drawing.
    eVideoPlatform::ResetState();
    eVideoPlatform::ConfigureVertexFormats();
}

// True through both fades as well, and independent of whether the icon's pixels are loaded.
bool eHomeButton::IsHomeBtnNotAvailIconShown() { return s_state != STATE_HIDDEN; }
