// The home-button menu in the engine: the disable counter, the icon a
// forbidden press shows, the resources by console language, the data-info
// record, the modal loop with its results, and the classic controller's
// cursor steps.
#include "platform/eHomeButton.h"

#include "core/cFileSystem.h"
#include "core/cUpdateOS.h"
#include "platform/eAudio.h"
#include "platform/eInput.h"
#include "platform/eInputJoystick.h"
#include "platform/eMemCard.h"
#include "sdk/dvd.h"
#include "sdk/gx/FrameBuffer.h"
#include "sdk/hbm.h"
#include "sdk/kpad.h"
#include "sdk/wpad.h"
#include "tests/platform/HomeButtonFiles.h"
#include "tests/platform/VideoFixture.h"

#include <cstring>
#include <optional>
#include <vector>

namespace {

using H = eHomeButton;
using J = eInputJoystick;

// Puts the menu's statics back to a known start for both fixtures and for InitializeWith.
// Uninitialize runs first, while the statics still describe what an earlier Initialize set up, and
// the assignments after it have the last word.
void ResetHomeButton()
{
    H::Uninitialize();
    H::s_bHomeButtonValid = false;
    H::s_nHomeButtonDisableCounter = 0;
    H::s_bHomeMenuShown = false;
    H::s_bShowNotAvailIcon = true;
    H::s_state = H::STATE_HIDDEN;
    // The fade value is a transparency: 255 is an invisible icon and 0 a fully shown one, so the
    // hidden state goes with 255.
    H::s_fadeAlpha = 255;
    H::s_totalFrame = H::s_fadeFrame = 0;
    H::s_fIconXPos = H::s_fIconYPos = 0.0f;
    // A reset drops the notification, so a test that wants to see the menu open sets s_uiCallback
    // after its last reset.
    H::s_uiCallback = nullptr;
}

// For tests of the counter and the cursor arithmetic alone: neither video nor input is brought up,
// so no frame runs and no press can be read here.
class HomeButtonTest : public testing::Test {
protected:
    void SetUp() override { ResetHomeButton(); }
    void TearDown() override { ResetHomeButton(); }
};

TEST_F(HomeButtonTest, DisableCounterNestsAndNeverGoesNegative)
{
    // A first argument of false adds one to the counter and true takes one off. The second says
    // whether a press may show the icon while Home is forbidden.
    H::EnableHomeButton(false, true);
    H::EnableHomeButton(false, true);
    EXPECT_EQ(H::s_nHomeButtonDisableCounter, 2);
    H::EnableHomeButton(true, true);
    EXPECT_EQ(H::s_nHomeButtonDisableCounter, 1) << "two disables need two enables";
    H::EnableHomeButton(true, true);
    // One enable more than there were disables: the counter is already 0 and has to stay there, or
    // the next disable would only bring it back to 0 and forbid nothing.
    H::EnableHomeButton(true, true);
    EXPECT_EQ(H::s_nHomeButtonDisableCounter, 0);
    // The reset left 255 here, so the 0 was written by the calls above, while the state stayed
    // hidden.
    EXPECT_EQ(H::s_fadeAlpha, 0);
    EXPECT_EQ(H::s_state, H::STATE_HIDDEN);

    // A disable without the icon suppresses it until the counter is 0 again.
    H::EnableHomeButton(false, false);
    // This second disable asks for the icon, but the first one's refusal holds: one caller that
    // wants no icon outweighs the others.
    H::EnableHomeButton(false, true);
    EXPECT_FALSE(H::s_bShowNotAvailIcon);
    H::EnableHomeButton(true, true);
    EXPECT_FALSE(H::s_bShowNotAvailIcon) << "still forbidden";
    H::EnableHomeButton(true, true);
    EXPECT_TRUE(H::s_bShowNotAvailIcon);
}

TEST_F(HomeButtonTest, DigitalCursorStepsByNineOver256AndStaysOnScreen)
{
    // The straight step s is 9 / 256. On a diagonal each axis moves by 0.7071 of it, about
    // 0.02486, so the cursor covers the same distance in all eight directions.
    constexpr float s = 0.03515625f, d = 0.7071f * 0.03515625f;
    struct Case {
        unsigned long nHold;
        bool bMoved;
        float x, y;
    };
    // Opposite directions held together give no step and a false result. Left, right and up
    // together do not fall back to up alone: the whole combination is refused and the position
    // stays as it was.
    Case const cases[] = {
        {KPAD_CL_BUTTON_UP, true, 0.0f, -s},
        {KPAD_CL_BUTTON_DOWN, true, 0.0f, s},
        {KPAD_CL_BUTTON_LEFT, true, -s, 0.0f},
        {KPAD_CL_BUTTON_RIGHT, true, s, 0.0f},
        {KPAD_CL_BUTTON_UP | KPAD_CL_BUTTON_LEFT, true, -d, -d},
        {KPAD_CL_BUTTON_DOWN | KPAD_CL_BUTTON_LEFT, true, -d, d},
        {KPAD_CL_BUTTON_UP | KPAD_CL_BUTTON_RIGHT, true, d, -d},
        {KPAD_CL_BUTTON_DOWN | KPAD_CL_BUTTON_RIGHT, true, d, d},
        {0, false, 0.0f, 0.0f},
        {KPAD_CL_BUTTON_UP | KPAD_CL_BUTTON_DOWN, false, 0.0f, 0.0f},
        {KPAD_CL_BUTTON_LEFT | KPAD_CL_BUTTON_RIGHT | KPAD_CL_BUTTON_UP, false, 0.0f, 0.0f},
    };
    for (Case const& c : cases) {
        // Starting off the centre shows that the step is added to the old position: up takes y
        // from -0.5 to -0.53515625.
        Vec2 pos = {0.5f, -0.5f};
        EXPECT_EQ(H::CalcDigitalCursorPos(c.nHold, &pos), c.bMoved) << std::hex << c.nHold;
        EXPECT_FLOAT_EQ(pos.x, 0.5f + c.x) << std::hex << c.nHold;
        EXPECT_FLOAT_EQ(pos.y, -0.5f + c.y) << std::hex << c.nHold;
    }
    // Up and right from the top right corner would leave the screen on both axes. Both stay at the
    // limit, yet the result is still true, since it reports a valid direction and not a changed
    // position.
    Vec2 edge = {1.0f, -1.0f};
    EXPECT_TRUE(H::CalcDigitalCursorPos(KPAD_CL_BUTTON_UP | KPAD_CL_BUTTON_RIGHT, &edge));
    EXPECT_EQ(edge.x, 1.0f);
    EXPECT_EQ(edge.y, -1.0f);
}

TEST_F(HomeButtonTest, AnalogCursorDividesTheStickAndClampsStepAndCursor)
{
    struct Case {
        float fStickX, fStickY;
        bool bMoved;
        float x, y; // from (0, 0)
    };
    // The stick is divided by 28.444445, which is 256 / 9, so a reading of 1 moves the cursor by
    // the digital step. For 14.2222225 upwards the step is 0.5, negated for y; -100 would give
    // about -3.5 and is cut to -1.
    Case const cases[] = {
        {0.0f, 0.0f, false, 0.0f, 0.0f},
        {28.444445f, 0.0f, true, 1.0f, 0.0f},
        {0.0f, 14.2222225f, true, 0.0f, -0.5f}, // stick up moves the cursor up (y down positive)
        {-100.0f, -100.0f, true, -1.0f, 1.0f},  // each step clamped to 1
        {1.0f, 0.0f, true, 1.0f / 28.444445f, 0.0f},
    };
    for (Case const& c : cases) {
        Vec2 pos = {0.0f, 0.0f};
        EXPECT_EQ(H::CalcAnalogCursorPos(c.fStickX, c.fStickY, &pos), c.bMoved) << c.fStickX << ", " << c.fStickY;
        EXPECT_FLOAT_EQ(pos.x, c.x) << c.fStickX;
        EXPECT_FLOAT_EQ(pos.y, c.y) << c.fStickY;
    }
    // The step is 1 and within its own limit, but 0.9 + 1 is 1.9, so here the limit on the cursor
    // itself has to act.
    Vec2 pos = {0.9f, 0.0f};
    EXPECT_TRUE(H::CalcAnalogCursorPos(28.444445f, 0.0f, &pos));
    EXPECT_EQ(pos.x, 1.0f) << "the cursor stays on the screen";
}

// The engine around the menu: video and input brought up as the game shell
// does, on a clock that stands still, with the menu's files on a test disc.
class HomeButtonMenuTest : public testing::Test {
protected:
    // Video comes up before input, and the pads and the joystick states are cleared before
    // eInput::Initialize, so input starts without a controller or button left from an earlier
    // test.
    void SetUp() override
    {
        ResetHomeButton();
        ResetVideoStatics();
        OSHostSetTimeSource(VideoTestClock::Now);
        ASSERT_TRUE(eVideoPlatform::Preinitialize());
        ASSERT_TRUE(eVideoPlatform::Initialize());
        WPADHostReset();
        HBMHostReset();
        // The menu does not open during a disc problem, so the drive has to report a state that
        // the file system takes as ready.
        DVDHostSetDriveStatus(DVD_STATE_END);
        for (J::eInputState& s : J::s_state)
            s = J::eInputState();
        ASSERT_TRUE(eInput::Initialize());
        s_nCallbacks = 0;
        s_nPress = HBM_SELECT_HOMEBTN;
        s_bRequest = false;
        s_bPowerRequest = false;
        s_connects.clear();
        // ResetHomeButton leaves this callback alone, so a test that swaps in ControllerCallback
        // relies on TearDown to put the saved one back.
        s_pSavedControllerCallback = H::s_controllerCallback;
    }
    // Undoes SetUp in reverse, input before video, so that input never runs on a video layer that
    // is gone.
    void TearDown() override
    {
        H::s_controllerCallback = s_pSavedControllerCallback;
        eInput::Uninitialize();
        ResetHomeButton();
        eVideoPlatform::Uninitialize();
        ResetVideoStatics();
        WPADHostReset();
        HBMHostReset();
        DVDHostSetDriveStatus(DVD_STATE_END);
        // The requests the menu noted; nothing else clears them.
        s_bSysMenu = false;
        s_bResetPressed = false;
        s_bPowerPressed = false;
    }

    // Runs input updates only; no video frame is begun here. An update that sees an allowed Home
    // press runs the whole menu, with video frames of its own, before it returns.
    static void Frame(int nFrames = 1)
    {
        for (int i = 0; i < nFrames; ++i)
            eInput::Update(20, true, true);
    }
    // Controller 0 connected, holding nHold.
    static void Hold(uint32_t nHold, uint32_t nType = WPAD_DEV_CORE)
    {
        // Starts from a copy of the pad's present state, so whatever is not set below keeps its
        // value.
        WPADHostPad pad = *WPADHostGetPad(0);
        pad.m_bConnected = true;
        pad.m_nDeviceType = nType;
        pad.m_nHold = nHold;
        ASSERT_TRUE(WPADHostSetPad(0, pad));
    }
    // Connects controller 0, then presses Home: the press is seen by the
    // update after the one that read it.
    static void PressHome()
    {
        // One update with nothing held comes first, so Home goes from up to down even if an
        // earlier step left it held.
        Hold(0);
        Frame();
        Hold(WPAD_BUTTON_HOME);
        Frame(2);
        // The release is only set, not read: the next update picks it up. Callers can therefore
        // look at the state just as the press left it.
        Hold(0);
    }
    // The game's notification: opening presses the result s_nPress by hand
    // (or raises a reset or power request); counts both calls.
    static void UICallback(bool bOpen)
    {
        ++s_nCallbacks;
        // Only the opening call acts. The closing one has been counted above and must not press
        // anything, as the menu is then on its way out.
        if (!bOpen)
            return;
        // A power request is looked at before a reset, so with both flags set only the power
        // callback runs.
        if (s_bPowerRequest)
            cPowerCallback();
        else if (s_bRequest)
            cResetCallback();
        else
            EXPECT_TRUE(HBMHostPress(s_nPress));
    }
    static void ControllerCallback(int32_t nChannel, int32_t nReason) { s_connects.push_back({nChannel, nReason}); }

    // Returns the valid flag and not the result of Initialize, which is true even when a file is
    // missing. Console language and files are set before Initialize because it picks the layout by
    // language.
    bool InitializeWith(uint8_t nLanguage, std::string const& suffix, char const* pSkip = nullptr)
    {
        ResetHomeButton();
        EXPECT_TRUE(SCHostSetLanguage(nLanguage));
        TestDisc disc;
        PutHomeButtonFiles(disc, suffix, pSkip);
        EXPECT_TRUE(H::Initialize());
        return H::s_bHomeButtonValid;
    }

    // The hooks are static functions and get no fixture pointer, so what they read and write is
    // static too. It outlives a test, which is why SetUp sets each value again.
    static inline int s_nCallbacks = 0;
    static inline int32_t s_nPress = HBM_SELECT_HOMEBTN;
    static inline bool s_bRequest = false;
    static inline bool s_bPowerRequest = false;
    static inline std::vector<std::pair<int32_t, int32_t>> s_connects;
    static inline void (*s_pSavedControllerCallback)(int32_t, int32_t) = nullptr;
    TestDisc m_disc;
};

TEST_F(HomeButtonMenuTest, LayoutFileTakesTheConsoleLanguagesSuffix)
{
    struct Case {
        uint8_t nLanguage;
        char const* pSuffix;
    };
    // Japanese takes the name without a suffix. Simplified Chinese and Korean have no layout of
    // their own and take the English one.
    Case const cases[] = {
        {SC_LANG_JAPANESE, ""},   {SC_LANG_ENGLISH, "_ENG"},      {SC_LANG_GERMAN, "_GER"},
        {SC_LANG_FRENCH, "_FRA"}, {SC_LANG_SPANISH, "_SPA"},      {SC_LANG_ITALIAN, "_ITA"},
        {SC_LANG_DUTCH, "_NED"},  {SC_LANG_SIMP_CHINESE, "_ENG"}, {SC_LANG_KOREAN, "_ENG"},
    };
    // Each language is tried twice, with its own layout and with a wrong one. The wrong one is
    // German, except for German itself, which gets the French file.
    for (Case const& c : cases) {
        EXPECT_TRUE(InitializeWith(c.nLanguage, c.pSuffix)) << int(c.nLanguage);
        // The region is the console's language even where the layout falls back: Korean loads the
        // _ENG file but is still recorded as Korean.
        EXPECT_EQ(H::s_homeButtonInfo.m_nRegion, c.nLanguage);
        // Another language's layout alone does not do.
        EXPECT_FALSE(InitializeWith(c.nLanguage, std::string(c.pSuffix) == "_GER" ? "_FRA" : "_GER"))
            << int(c.nLanguage);
    }
}

TEST_F(HomeButtonMenuTest, DataInfoRecordHoldsTheFilesAndTheSettings)
{
    eConfigWii config(nullptr);
    struct Case {
        eConfigWii* pConfig;
        int32_t nFrameRateMode;
        uint8_t nAspect;
        float fFrameDelta, fAdjustX;
    };
    // Without a configuration, or with frame rate mode 0, the menu advances two of its frames per
    // call; mode 1 makes it one. A 16:9 screen stretches x by 26 / 19, about 1.37, and leaves y at
    // 1.
    Case const cases[] = {
        {nullptr, 0, SC_ASPECT_RATIO_4x3, 2.0f, 1.0f},
        {&config, 0, SC_ASPECT_RATIO_16x9, 2.0f, 26.0f / 19.0f},
        {&config, 1, SC_ASPECT_RATIO_4x3, 1.0f, 1.0f},
    };
    for (Case const& c : cases) {
        config.m_nFrameRateMode = c.nFrameRateMode;
        // The configuration and the aspect ratio have to be in place before InitializeWith, since
        // the record is filled in during that call.
        eConfigBase::s_pInstance = c.pConfig;
        ASSERT_TRUE(SCHostSetAspectRatio(c.nAspect));
        ASSERT_TRUE(InitializeWith(SC_LANG_ENGLISH, "_ENG"));
        HBMDataInfo const& info = H::s_homeButtonInfo;
        EXPECT_EQ(info.m_fFrameDelta, c.fFrameDelta);
        EXPECT_FLOAT_EQ(info.m_fAdjustX, c.fAdjustX);
        EXPECT_EQ(info.m_fAdjustY, 1.0f);
        EXPECT_EQ(info.m_nMemSize, 0x80000u);
        EXPECT_EQ(info.m_nBackFlag, 1);
        EXPECT_EQ(info.m_nCursor, 0);
        EXPECT_EQ(info.m_nMessageFlag, 0);
        EXPECT_EQ(info.m_pSelectCallback, nullptr);
        EXPECT_EQ(info.m_pAllocator, nullptr);
        ASSERT_NE(info.m_pConfigBuf, nullptr);
        // Hides the eConfigWii of the same name for the rest of the loop body. Its size leaves out
        // the closing zero, as the recorded buffer size has to.
        std::string const config = "# home-button menu configuration stand-in\n";
        EXPECT_EQ(info.m_nConfigBufSize, config.size());
        EXPECT_EQ(std::memcmp(info.m_pConfigBuf, config.data(), config.size()), 0);
        EXPECT_NE(H::s_pHomeButtonSoundInstance, nullptr);
        // The menu's work memory has to start on a 32-byte boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(info.m_pMem) % 32, 0u);
        // The icon's pixels as the file holds them.
        EXPECT_EQ(H::s_nIconWidth, kTestIconWidth);
        EXPECT_EQ(H::s_nIconHeight, kTestIconHeight);
        std::vector<uint8_t> const tpl = MakeTestTPL(kTestIconWidth, kTestIconHeight);
        ASSERT_NE(H::s_pNotAvailIconTexData, nullptr);
        // The pixels are compared from behind the file's header on, at two bytes a texel.
        EXPECT_EQ(std::memcmp(H::s_pNotAvailIconTexData, tpl.data() + kTestTPLDataOffset,
                              size_t{kTestIconWidth} * kTestIconHeight * 2),
                  0);
    }
    // The instance pointer leads to a local object, so it is cleared before that object goes out
    // of scope.
    eConfigBase::s_pInstance = nullptr;
}

TEST_F(HomeButtonMenuTest, AMissingOrDamagedFileLeavesHomeIgnored)
{
    char const* const missing[] = {"config.txt",       "home.csv",        "SpeakerSe.arc",
                                   "HomeButtonSe.arc", "homeBtn_ENG.arc", "homeBtnNotAvailIcon.tpl"};
    // One file is left out at a time. The buffers are all expected to be null, including those
    // whose files were there: a partly loaded menu is given up as a whole.
    for (char const* pSkip : missing) {
        EXPECT_FALSE(InitializeWith(SC_LANG_ENGLISH, "_ENG", pSkip)) << pSkip;
        EXPECT_EQ(H::s_homeButtonInfo.m_pLayoutBuf, nullptr) << pSkip;
        EXPECT_EQ(H::s_homeButtonInfo.m_pConfigBuf, nullptr) << pSkip;
        EXPECT_EQ(H::s_pHomeButtonSounds, nullptr) << pSkip;
        EXPECT_EQ(H::s_pNotAvailIconTexData, nullptr) << pSkip;
    }
    // An icon of another format, and one whose size runs past the file.
    std::vector<uint8_t> wrongFormat = MakeTestTPLWith(
        4, 4, [](size_t) { return uint16_t(0); }, 4);
    std::vector<uint8_t> tooLarge = MakeTestTPL(4, 4);
    // At two bytes a texel, 4 x 65,535 texels would need 524,280 bytes, while this file was built
    // for 4 x 4 texels, or 32 bytes. The size has to be checked against the file before any pixel
    // is read.
    tooLarge[20] = tooLarge[21] = 0xFF; // height 65,535
    for (std::vector<uint8_t> const* pIcon : {&wrongFormat, &tooLarge}) {
        ResetHomeButton();
        PutHomeButtonFiles(m_disc);
        // Comes after PutHomeButtonFiles so that it replaces the good icon and leaves the other
        // files intact.
        m_disc.PutFile("HomeButton/homeBtnNotAvailIcon.tpl", *pIcon);
        // A bad icon is not an error to the caller: Initialize still returns true, and only the
        // valid flag tells that there is no menu.
        EXPECT_TRUE(H::Initialize());
        EXPECT_FALSE(H::s_bHomeButtonValid);
        EXPECT_EQ(H::s_pNotAvailIconTexData, nullptr);
    }

    // Home with no menu: nothing opens.
    H::s_uiCallback = UICallback;
    PressHome();
    EXPECT_EQ(s_nCallbacks, 0);
    // SetUp reset the menu library's count, so 0 means that it was not started once during this
    // test.
    EXPECT_EQ(HBMHostGetState().m_nInits, 0u);
}

TEST_F(HomeButtonMenuTest, ForbiddenPressShowsTheIconOnceForNinetyFrames)
{
    PutHomeButtonFiles(m_disc);
    ASSERT_TRUE(H::Initialize());
    ASSERT_TRUE(H::s_bHomeButtonValid);
    H::s_uiCallback = UICallback;
    struct Case {
        uint8_t nAspect;
        float x, y;
    };
    // Positions count from the screen's centre with y upwards. For 4:3 that is x -270.08 and y
    // 193.92, for 16:9 x -371.49 and y 208.8.
    Case const cases[] = {{SC_ASPECT_RATIO_4x3, -320.0f * 0.844f, 240.0f * 0.808f},
                          {SC_ASPECT_RATIO_16x9, -427.0f * 0.87f, 240.0f * 0.87f}};
    for (Case const& c : cases) {
        // Changed after Initialize, so the icon's place has to be worked out at the press and not
        // when the files are loaded.
        ASSERT_TRUE(SCHostSetAspectRatio(c.nAspect));
        H::EnableHomeButton(false, true);
        PressHome();
        EXPECT_EQ(s_nCallbacks, 0) << "no menu while forbidden";
        // PressHome runs no video frames, so the fade has been started but has not advanced, and
        // the count below begins at its first step.
        ASSERT_EQ(H::s_state, H::STATE_FADE_IN);
        EXPECT_FLOAT_EQ(H::s_fIconXPos, c.x);
        EXPECT_FLOAT_EQ(H::s_fIconYPos, c.y);
        int nFrames = 0;
        std::vector<uint8_t> alphas;
        // The limit of 1000 ends the loop if the icon should never go away, so the test fails on
        // the count and does not hang.
        while (H::IsHomeBtnNotAvailIconShown() && nFrames < 1000) {
            // At frame 40 the icon is fully shown. Its x is overwritten with a marker, because a
            // display started again would work the position out anew and wipe the marker.
            if (nFrames == 40) {
                // A second press while the icon shows changes nothing.
                H::s_fIconXPos = 1.0f;
                PressHome();
                EXPECT_EQ(H::s_fIconXPos, 1.0f);
            }
            eVideo::BeginFrame();
            eVideo::EndFrame();
            alphas.push_back(H::s_fadeAlpha);
            ++nFrames;
        }
        // 15 frames in, shown until frame 75 (its update starts the fade
        // out), 15 out.
        EXPECT_EQ(nFrames, 91);
        // Entry i is the value after frame i + 1: 0 to 14 fade in, 15 to 75 stay at 0 and 76 to 90
        // fade out, which makes 15 + 61 + 15 = 91.
        ASSERT_EQ(alphas.size(), 91u);
        EXPECT_EQ(alphas[0], 238) << "255 x 14 / 15";
        EXPECT_EQ(alphas[14], 0);
        EXPECT_EQ(alphas[75], 0);
        EXPECT_EQ(alphas[76], 17) << "255 x 1 / 15";
        EXPECT_EQ(alphas[90], 255) << "fully transparent when hidden";
        // Takes the counter back to 0, so that the next pass starts from a single disable again.
        H::EnableHomeButton(true, true);
    }

    // Forbidden without the icon: a press shows nothing.
    H::EnableHomeButton(false, false);
    PressHome();
    EXPECT_EQ(H::s_state, H::STATE_HIDDEN);
    EXPECT_EQ(s_nCallbacks, 0);
}

TEST_F(HomeButtonMenuTest, IconIsDrawnWithItsTransparency)
{
    PutHomeButtonFiles(m_disc);
    ASSERT_TRUE(H::Initialize());
    H::EnableHomeButton(false, true);
    PressHome();
    // Twenty frames are past the 15 of the fade in and well before the fade out, so the icon is
    // fully shown when it is recorded.
    for (int i = 0; i < 20; ++i) {
        eVideo::BeginFrame();
        eVideo::EndFrame();
    }
    GXHostSetRecording(true);
    GXHostClearRecord();
    eVideo::BeginFrame();
    eVideo::EndFrame();
    GXHostSetRecording(false);
    ASSERT_FALSE(GXHostGetDraws().empty());
    GXHostDraw const& draw = GXHostGetDraws().front();
    ASSERT_EQ(draw.vertices.size(), 4u);
    // The corners (x, y - height) to (x + width, y), z 0.
    EXPECT_FLOAT_EQ(draw.vertices[0].pos[0], H::s_fIconXPos);
    EXPECT_FLOAT_EQ(draw.vertices[0].pos[1], H::s_fIconYPos - kTestIconHeight);
    EXPECT_FLOAT_EQ(draw.vertices[2].pos[0], H::s_fIconXPos + kTestIconWidth);
    EXPECT_FLOAT_EQ(draw.vertices[2].pos[1], H::s_fIconYPos);
    // The colour's alpha runs against s_fadeAlpha: a transparency of 0 is drawn with alpha 255.
    EXPECT_EQ(draw.pState->tevKColor[0].a, 255) << "shown: opaque";

    // Drawn into the frame buffer at the top left: the 640 x 480 screen,
    // origin at the centre, onto the 456 lines; the icon's texels are dark
    // blues (blue = the texel's index within 32).
    gx::GetFrameBuffer().Clear(0, 0, gx::kEfbWidth, gx::kEfbHeight, GXColor{0, 0, 0, 0}, 0xFFFFFF);
    H::Draw();
    // At the 4:3 position the left edge is 320 - 270.08 = 49.92, and the top is (240 - 193.92) x
    // 456 / 480 = 43.776.
    float const fLeft = 320.0f + H::s_fIconXPos, fTop = (240.0f - H::s_fIconYPos) * 456.0f / 480.0f;
    // Some texels have a blue of 0 and would look like the cleared background, so the sample has
    // to fall on one that has some blue.
    GXColor const inside = GXHostGetFrameBufferPixel(uint32_t(fLeft + 12), uint32_t(fTop + 4));
    EXPECT_GT(inside.b, 0) << "icon texel";
    GXColor const outside = GXHostGetFrameBufferPixel(uint32_t(fLeft + 24), uint32_t(fTop + 4));
    EXPECT_EQ(outside.b, 0) << "right of the icon";
}

TEST_F(HomeButtonMenuTest, MenuRunsModallyAndCarriesOutItsResult)
{
    PutHomeButtonFiles(m_disc);
    ASSERT_TRUE(H::Initialize());
    H::s_uiCallback = UICallback;
    H::s_controllerCallback = ControllerCallback;
    // nPress counts only when neither request flag is set. nSelect is what the menu library
    // reports at the end: a reset leaves the same number as closing the menu, so only the flags
    // tell those two apart.
    struct Case {
        char const* pWhat;
        int32_t nPress;
        bool bReset, bPower;
        int32_t nSelect;
        bool bSysMenu, bRestart, bShutdown;
        // The sums are 5 + 1 + 5 + 2 = 13 for a press, 1 + 5 + 2 = 8 for a reset and 1 + 2 = 3 for
        // a power-off.
        int nFrames;
    };
    // Frames: the menu's (at two menu frames a call: 5 fading in, the press,
    // 5 fading out; a black-out from the first frame: 1 + 5; a power-off
    // ends with the frame that saw it), then two cleared frames.
    Case const cases[] = {
        {"close", HBM_SELECT_HOMEBTN, false, false, HBM_SELECT_HOMEBTN, false, false, false, 13},
        {"system menu", HBM_SELECT_BTN1, false, false, HBM_SELECT_BTN1, true, false, false, 13},
        {"restart", HBM_SELECT_BTN2, false, false, HBM_SELECT_BTN2, false, true, false, 13},
        {"reset button", 0, true, false, HBM_SELECT_HOMEBTN, false, true, false, 8},
        {"power button", 0, false, true, HBM_SELECT_NULL, false, false, true, 3},
    };
    for (Case const& c : cases) {
        s_bSysMenu = s_bResetPressed = s_bPowerPressed = false;
        s_nCallbacks = 0;
        s_connects.clear();
        s_nPress = c.nPress;
        s_bRequest = c.bReset;
        s_bPowerRequest = c.bPower;
        // Both counters run on from case to case, so they are noted before the press and compared
        // as differences.
        uint32_t const nInits = HBMHostGetState().m_nInits;
        int const nFrame = eVideo::s_nCurFrame;
        // Returns only when the menu has closed again. The result is pressed from inside, by
        // UICallback, since the test gets no control back while the loop runs.
        PressHome();
        EXPECT_EQ(HBMHostGetState().m_nInits, nInits + 1) << c.pWhat;
        EXPECT_EQ(s_nCallbacks, 2) << c.pWhat << ": opened and closed";
        EXPECT_FALSE(H::s_bHomeMenuShown);
        EXPECT_FALSE(HBMHostGetState().m_bCreated) << c.pWhat << ": deleted";
        EXPECT_EQ(HBMGetSelectBtnNum(), c.nSelect) << c.pWhat;
        EXPECT_EQ(bool(s_bSysMenu), c.bSysMenu) << c.pWhat;
        EXPECT_EQ(bool(s_bResetPressed), c.bRestart) << c.pWhat;
        EXPECT_EQ(bool(s_bPowerPressed), c.bShutdown) << c.pWhat;
        // Back to 0 means that the pause on opening was matched by exactly one resume, also when
        // the menu ended by reset or power.
        EXPECT_EQ(eAudio::s_nAllPausedCount, 0) << c.pWhat << ": sound resumed";
        EXPECT_EQ(eVideo::s_nCurFrame - nFrame, c.nFrames) << c.pWhat;
        // Controller 0 reconfigured; its pointer off again.
        ASSERT_EQ(s_connects.size(), 1u) << c.pWhat;
        EXPECT_EQ(s_connects[0], (std::pair<int32_t, int32_t>(0, 0)));
        EXPECT_FALSE(KPADHostGetParams(0)->m_bPointerOn);
    }
}

TEST_F(HomeButtonMenuTest, NoMenuDuringADiscProblemOrWithCorruptStorage)
{
    PutHomeButtonFiles(m_disc);
    ASSERT_TRUE(H::Initialize());
    H::s_uiCallback = UICallback;
    DVDHostSetDriveStatus(DVD_STATE_COVER_OPEN);
    // Makes sure that the drive's state has reached the file system; otherwise the silent press
    // below would prove nothing.
    ASSERT_NE(cFileSystem::GetFileStatus(), cFileSystem::cFileStatus_Ready);
    PressHome();
    EXPECT_EQ(s_nCallbacks, 0) << "disc problem";
    DVDHostSetDriveStatus(DVD_STATE_END);
    // The disc is ready again, so a refusal from here on can only come from the storage status.
    ASSERT_EQ(cFileSystem::GetFileStatus(), cFileSystem::cFileStatus_Ready);

    int32_t const nStatus = eMemCard::s_status;
    eMemCard::s_status = eMemCard::eStatus_Corrupt;
    PressHome();
    EXPECT_EQ(s_nCallbacks, 0) << "corrupt storage";
    eMemCard::s_status = eMemCard::eStatus_NoFile;
    PressHome();
    // The count has not been reset in this test, so 2 is one opening and one closing, both from
    // this last press.
    EXPECT_EQ(s_nCallbacks, 2) << "another storage status";
    // The status is a static that TearDown does not touch, so it is put back for later tests.
    eMemCard::s_status = nStatus;
}

TEST_F(HomeButtonMenuTest, ClassicControllerIsReportedAsARemoteWithoutTheDigitalCursor)
{
    PutHomeButtonFiles(m_disc);
    ASSERT_TRUE(H::Initialize());
    eConfigWii config(nullptr);
    eConfigBase::s_pInstance = &config;
    H::s_uiCallback = UICallback;
    for (bool bDigital : {false, true}) {
        config.m_bDigitalHomeCursor = bDigital;
        Hold(0, WPAD_DEV_CLASSIC);
        Frame();
        // PressHome would connect the default device type and hold nothing but Home. Right has to
        // stay held while the menu runs, and one digital step of about 0.035 is enough to pass the
        // 0.03 checked below.
        Hold(WPAD_BUTTON_HOME | WPAD_BUTTON_RIGHT, WPAD_DEV_CLASSIC);
        Frame(2);
        // Read after the menu has closed: these are the controllers last handed to the menu
        // library.
        HBMController const& entry = HBMHostGetState().m_lastControllers.m_wiiCon[0];
        ASSERT_NE(entry.m_pStatus, nullptr);
        // With the digital cursor the device type is passed on as classic; without it the entry
        // carries type 0.
        EXPECT_EQ(entry.m_nUseDevType, bDigital ? int32_t(WPAD_DEV_CLASSIC) : 0);
        // The pad held right through the menu steps the cursor each frame.
        EXPECT_EQ(entry.m_fX > 0.03f, bDigital) << entry.m_fX;
        EXPECT_EQ(HBMHostGetState().m_lastControllers.m_wiiCon[1].m_pStatus, nullptr) << "no controller";
        // Home is released and the release read, so the next pass sees a new press.
        Hold(0, WPAD_DEV_CLASSIC);
        Frame();
    }
    eConfigBase::s_pInstance = nullptr;
}

} // namespace
