// The video interface's window, under SDL2's offscreen driver: frames
// presented are shown one pixel for one, the window follows the mode's size,
// a black screen shows black, the close box presses the power button, a
// window that cannot open leaves the run going, and the window's keyboard
// and game controllers drive the remotes.
#include "sdk/vi_window.h"

#include "sdk/gx.h"
#include "sdk/gx/DisplayCopy.h"
#include "sdk/os.h"
#include "sdk/vi.h"
#include "sdk/wpad.h"

#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/WindowEvents.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

class VIWindowTest : public testing::Test {
protected:
    static constexpr uint16_t kWidth = 24, kLines = 8;

    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        VIHostReset();
        VIHostSetVirtualRetrace(true);
        mode.fbWidth = kWidth;
        mode.efbHeight = mode.xfbHeight = mode.viHeight = kLines;
        VIInit();
        VIConfigure(&mode);
        VISetBlack(false);
        // Left half white, right half a red pair, as the display copy
        // writes them.
        for (auto& buffer : buffers) {
            buffer.assign(GXHostGetXfbStride(kWidth) * kLines, 0);
            for (uint32_t y = 0; y < kLines; ++y)
                for (uint32_t x = 0; x < kWidth; x += 2) {
                    GXColor const c = x < kWidth / 2 ? GXColor{255, 255, 255, 255} : GXColor{255, 0, 0, 255};
                    GXHostRgbToYuv422(c, c, &buffer[y * GXHostGetXfbStride(kWidth) + 2 * x]);
                }
        }
    }
    void TearDown() override
    {
        VIHostReset();
        VIHostSetVirtualRetrace(false);
        OSSetPowerCallback(nullptr);
        unsetenv("SDL_VIDEODRIVER");
    }

    void Present()
    {
        VISetNextFrameBuffer(buffers[++nNext % 2].data());
        VIFlush();
    }
    static std::array<int, 3> WindowPixel(uint32_t x, uint32_t y)
    {
        uint8_t rgb[3] = {};
        EXPECT_TRUE(VIHostGetWindowPixel(x, y, rgb)) << x << ", " << y;
        return {rgb[0], rgb[1], rgb[2]};
    }

    GXRenderModeObj mode{};
    std::vector<uint8_t> buffers[2];
    int nNext = 0;
};

// The remotes driven from the window's events: keys pushed as events and
// virtual game controllers each reach their remote and button; controllers
// take remotes 0 to 3 as they come and free them as they go; a given input
// script overrides the window.
class VIWindowInputTest : public VIWindowTest {
protected:
    void SetUp() override
    {
        VIWindowTest::SetUp();
        WPADHostReset();
        VIHostSetWindow(true);
        testing::internal::CaptureStderr();
        NextFrame();
        m_windowErrors = testing::internal::GetCapturedStderr();
    }
    void TearDown() override
    {
#if defined(ENGINE_HAVE_SDL2)
        for (SDL_Joystick* pJoystick : m_joysticks)
            SDL_JoystickClose(pJoystick);
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
#endif
        WPADHostReset();
        VIWindowTest::TearDown();
    }

    // A frame shown (the window's events read), then an input frame.
    void NextFrame()
    {
        Present();
        WPADHostBeginFrame();
    }
    static uint32_t Hold(int32_t nChannel) { return WPADHostGetPad(nChannel)->m_nHold; }
    static bool Connected(int32_t nChannel) { return WPADHostGetPad(nChannel)->m_bConnected; }

#if defined(ENGINE_HAVE_SDL2)
    static void PushKey(SDL_Keycode key, bool bDown) { ASSERT_TRUE(PushWindowKey(key, bDown)); }
    // A virtual game controller; it comes with the next frame.
    SDL_Joystick* AttachController()
    {
        SDL_Joystick* pJoystick = AttachWindowController();
        EXPECT_NE(pJoystick, nullptr) << SDL_GetError();
        m_joysticks.push_back(pJoystick);
        return pJoystick;
    }
    void DetachController(SDL_Joystick* pJoystick)
    {
        std::erase(m_joysticks, pJoystick);
        DetachWindowController(pJoystick);
    }
    std::vector<SDL_Joystick*> m_joysticks;
#endif
    std::string m_windowErrors;
};

#if defined(ENGINE_HAVE_SDL2)

std::atomic<int> s_nPowerPresses{0};
void OnPower() { ++s_nPowerPresses; }

TEST_F(VIWindowTest, PresentedFramesAreShownInAWindowOfTheModesSize)
{
    char const* argv[] = {"game", "--vi-window"};
    ASSERT_TRUE(VIHostLoad(2, argv));
    EXPECT_FALSE(VIHostIsWindowOpen()) << "it opens with the first frame";
    Present();
    ASSERT_TRUE(VIHostIsWindowOpen());
    EXPECT_EQ(VIHostGetWindowFrameCount(), 1u);
    // White and the red pair's round trip (255, 1, 0).
    EXPECT_EQ(WindowPixel(0, 0), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(WindowPixel(kWidth - 1, kLines - 1), (std::array<int, 3>{255, 1, 0}));
    uint8_t rgb[3];
    EXPECT_FALSE(VIHostGetWindowPixel(kWidth, 0, rgb)) << "the window is the frame's size";

    VISetBlack(true);
    Present();
    EXPECT_EQ(VIHostGetWindowFrameCount(), 2u);
    EXPECT_EQ(WindowPixel(0, 0), (std::array<int, 3>{0, 0, 0})) << "a black screen shows black";

    // A flush that shows no new buffer shows nothing new.
    VIFlush();
    EXPECT_EQ(VIHostGetWindowFrameCount(), 2u);

    // A mode of another size resizes the window.
    GXRenderModeObj wide = mode;
    wide.fbWidth = 32;
    wide.xfbHeight = 4;
    std::vector<uint8_t> buffer(GXHostGetXfbStride(32) * 4);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = (i & 1) ? 128 : 235; // white
    VIConfigure(&wide);
    VISetBlack(false);
    VISetNextFrameBuffer(buffer.data());
    VIFlush();
    EXPECT_EQ(WindowPixel(31, 3), (std::array<int, 3>{255, 255, 255}));
    EXPECT_FALSE(VIHostGetWindowPixel(0, 4, rgb));

    VIHostSetWindow(false);
    EXPECT_FALSE(VIHostIsWindowOpen());
}

TEST_F(VIWindowTest, TheCloseBoxPressesThePowerButton)
{
    OSSetPowerCallback(&OnPower);
    s_nPowerPresses = 0;
    VIHostSetWindow(true);
    Present();
    ASSERT_TRUE(VIHostIsWindowOpen());
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    Present();
    EXPECT_EQ(s_nPowerPresses.load(), 1);
    Present();
    EXPECT_EQ(s_nPowerPresses.load(), 1) << "once a close";
}

TEST_F(VIWindowTest, AWindowThatCannotOpenLeavesTheRunGoing)
{
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    VIHostSetWindow(true);
    testing::internal::CaptureStderr();
    Present();
    Present();
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(VIHostIsWindowOpen());
    EXPECT_EQ(VIHostGetFrameCount(), 2u) << "frames are still presented";
    size_t const nAt = err.find(": no window (");
    EXPECT_NE(nAt, std::string::npos) << err;
    EXPECT_EQ(err.find(": no window (", nAt + 1), std::string::npos) << "said once";
}

// Each key of the table holds its button on remote 0 while it is down; the
// remote is connected, a remote alone, and the others are not.
TEST_F(VIWindowInputTest, TheKeyboardDrivesRemoteZero)
{
    ASSERT_TRUE(VIHostIsWindowOpen()) << m_windowErrors;
    EXPECT_TRUE(Connected(0));
    EXPECT_EQ(WPADHostGetPad(0)->m_nDeviceType, WPAD_DEV_CORE);
    for (int32_t i = 1; i < WPAD_MAX_CONTROLLERS; ++i)
        EXPECT_FALSE(Connected(i)) << i;
    struct Key {
        SDL_Keycode key;
        uint32_t nButton;
    } const keys[] = {
        {SDLK_LEFT, WPAD_BUTTON_LEFT},   {SDLK_RIGHT, WPAD_BUTTON_RIGHT},
        {SDLK_UP, WPAD_BUTTON_UP},       {SDLK_DOWN, WPAD_BUTTON_DOWN},
        {SDLK_x, WPAD_BUTTON_A},         {SDLK_z, WPAD_BUTTON_B},
        {SDLK_1, WPAD_BUTTON_1},         {SDLK_2, WPAD_BUTTON_2},
        {SDLK_RETURN, WPAD_BUTTON_PLUS}, {SDLK_BACKSPACE, WPAD_BUTTON_MINUS},
        {SDLK_HOME, WPAD_BUTTON_HOME},
    };
    for (Key const& key : keys) {
        SCOPED_TRACE(SDL_GetKeyName(key.key));
        PushKey(key.key, true);
        NextFrame();
        EXPECT_EQ(Hold(0), key.nButton);
        PushKey(key.key, false);
        NextFrame();
        EXPECT_EQ(Hold(0), 0u);
    }
    // Two at once; a key of no button holds nothing.
    PushKey(SDLK_x, true);
    PushKey(SDLK_LEFT, true);
    PushKey(SDLK_q, true);
    NextFrame();
    EXPECT_EQ(Hold(0), WPAD_BUTTON_A | WPAD_BUTTON_LEFT);
    // Keys let go while the window has no focus are not reported: losing it
    // lets every key go.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    NextFrame();
    EXPECT_EQ(Hold(0), 0u);
}

// The W, A, S and D keys push remote 0's stick (up, left, down, right): a
// diagonal as far as a straight push, opposite keys cancelling, and added to
// a controller's stick on the same remote within -1 to 1. They hold no
// button, and losing the focus lets them go.
TEST_F(VIWindowInputTest, TheStickKeysPushRemoteZerosStick)
{
    ASSERT_TRUE(VIHostIsWindowOpen()) << m_windowErrors;
    float const d = 1.0f / std::sqrt(2.0f);
    struct Case {
        std::vector<SDL_Keycode> keys;
        float x, y;
    } const kCases[] = {
        {{SDLK_w}, 0.0f, 1.0f},         {{SDLK_s}, 0.0f, -1.0f},
        {{SDLK_a}, -1.0f, 0.0f},        {{SDLK_d}, 1.0f, 0.0f},
        {{SDLK_w, SDLK_d}, d, d},       {{SDLK_s, SDLK_a}, -d, -d},
        {{SDLK_w, SDLK_s}, 0.0f, 0.0f}, {{SDLK_w, SDLK_s, SDLK_d}, 1.0f, 0.0f},
    };
    auto const stick = [] { return std::pair(WPADHostGetPad(0)->m_fStick[0], WPADHostGetPad(0)->m_fStick[1]); };
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << "keys " << c.keys.size() << ": " << c.x << ", " << c.y);
        for (SDL_Keycode key : c.keys)
            PushKey(key, true);
        NextFrame();
        EXPECT_EQ(stick(), std::pair(c.x, c.y));
        EXPECT_EQ(Hold(0), 0u);
        EXPECT_EQ(WPADHostGetPad(0)->m_nDeviceType, WPAD_DEV_CORE) << "still a remote alone";
        for (SDL_Keycode key : c.keys)
            PushKey(key, false);
        NextFrame();
        EXPECT_EQ(stick(), std::pair(0.0f, 0.0f));
    }
    // With a controller's stick on remote 0 the keys add to it, clamped.
    SDL_Joystick* pController = AttachController();
    NextFrame();
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pController, SDL_CONTROLLER_AXIS_LEFTX, 32767), 0);
    PushKey(SDLK_d, true);
    PushKey(SDLK_w, true);
    NextFrame();
    EXPECT_FLOAT_EQ(stick().first, 1.0f);
    EXPECT_FLOAT_EQ(stick().second, d);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    NextFrame();
    EXPECT_FLOAT_EQ(stick().first, 1.0f) << "the controller's push stays";
    EXPECT_FLOAT_EQ(stick().second, 0.0f) << "the keys are let go";
}

// A controller's buttons and left stick reach the remote it took; the first
// shares remote 0 with the keyboard, the next ones take 1 to 3 with a
// nunchuk, a fifth none; one that goes frees its remote for the next.
TEST_F(VIWindowInputTest, GameControllersTakeTheRemotesAsTheyCome)
{
    ASSERT_TRUE(VIHostIsWindowOpen()) << m_windowErrors;
    SDL_Joystick* pFirst = AttachController();
    NextFrame();
    ASSERT_TRUE(Connected(0));
    EXPECT_EQ(WPADHostGetPad(0)->m_nDeviceType, WPAD_DEV_NUNCHUK);
    struct Button {
        SDL_GameControllerButton button;
        uint32_t nRemote;
    } const buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, WPAD_BUTTON_A},
        {SDL_CONTROLLER_BUTTON_B, WPAD_BUTTON_B},
        {SDL_CONTROLLER_BUTTON_X, WPAD_BUTTON_1},
        {SDL_CONTROLLER_BUTTON_Y, WPAD_BUTTON_2},
        {SDL_CONTROLLER_BUTTON_START, WPAD_BUTTON_PLUS},
        {SDL_CONTROLLER_BUTTON_BACK, WPAD_BUTTON_MINUS},
        {SDL_CONTROLLER_BUTTON_GUIDE, WPAD_BUTTON_HOME},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, WPAD_BUTTON_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WPAD_BUTTON_RIGHT},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, WPAD_BUTTON_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, WPAD_BUTTON_DOWN},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0},
    };
    for (Button const& button : buttons) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(button.button));
        ASSERT_EQ(SDL_JoystickSetVirtualButton(pFirst, button.button, 1), 0);
        NextFrame();
        EXPECT_EQ(Hold(0), button.nRemote);
        SDL_JoystickSetVirtualButton(pFirst, button.button, 0);
        NextFrame();
        EXPECT_EQ(Hold(0), 0u);
    }
    // The keyboard and the controller together on remote 0.
    PushKey(SDLK_z, true);
    SDL_JoystickSetVirtualButton(pFirst, SDL_CONTROLLER_BUTTON_A, 1);
    NextFrame();
    EXPECT_EQ(Hold(0), WPAD_BUTTON_A | WPAD_BUTTON_B);
    SDL_JoystickSetVirtualButton(pFirst, SDL_CONTROLLER_BUTTON_A, 0);
    PushKey(SDLK_z, false);
    // The left stick: right and up are positive; the extremes read 1 and -1.
    SDL_JoystickSetVirtualAxis(pFirst, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(pFirst, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    NextFrame();
    EXPECT_FLOAT_EQ(WPADHostGetPad(0)->m_fStick[0], 1.0f);
    EXPECT_FLOAT_EQ(WPADHostGetPad(0)->m_fStick[1], 1.0f);
    SDL_JoystickSetVirtualAxis(pFirst, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(pFirst, SDL_CONTROLLER_AXIS_LEFTY, 16384);
    NextFrame();
    EXPECT_FLOAT_EQ(WPADHostGetPad(0)->m_fStick[0], -1.0f);
    EXPECT_NEAR(WPADHostGetPad(0)->m_fStick[1], -0.5f, 0.001f);

    // Three more take remotes 1 to 3; a fifth takes none.
    SDL_Joystick* pOthers[4];
    for (SDL_Joystick*& pOther : pOthers)
        pOther = AttachController();
    NextFrame();
    for (int32_t i = 1; i < WPAD_MAX_CONTROLLERS; ++i) {
        EXPECT_TRUE(Connected(i)) << i;
        EXPECT_EQ(WPADHostGetPad(i)->m_nDeviceType, WPAD_DEV_NUNCHUK) << i;
    }
    SDL_JoystickSetVirtualButton(pOthers[1], SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickSetVirtualButton(pOthers[3], SDL_CONTROLLER_BUTTON_A, 1); // the fifth
    NextFrame();
    EXPECT_EQ(Hold(2), WPAD_BUTTON_B);
    EXPECT_EQ(Hold(0) | Hold(1) | Hold(3), 0u) << "the fifth drives nothing";

    // The one on remote 1 goes: remote 1 is disconnected, the others stay.
    DetachController(pOthers[0]);
    NextFrame();
    EXPECT_FALSE(Connected(1));
    EXPECT_TRUE(Connected(2));
    EXPECT_EQ(Hold(2), WPAD_BUTTON_B);
    // The first one goes: remote 0 stays, the keyboard's, a remote alone.
    DetachController(pFirst);
    NextFrame();
    EXPECT_TRUE(Connected(0));
    EXPECT_EQ(WPADHostGetPad(0)->m_nDeviceType, WPAD_DEV_CORE);
    // The next one to come takes the first free remote, 0.
    SDL_Joystick* pLate = AttachController();
    SDL_JoystickSetVirtualButton(pLate, SDL_CONTROLLER_BUTTON_Y, 1);
    NextFrame();
    NextFrame();
    EXPECT_EQ(WPADHostGetPad(0)->m_nDeviceType, WPAD_DEV_NUNCHUK);
    EXPECT_EQ(Hold(0), WPAD_BUTTON_2);
}

// With a script given, the script alone drives the remotes: keys and
// controllers change nothing, a remote the script leaves away stays away.
TEST_F(VIWindowInputTest, AGivenInputScriptOverridesTheWindow)
{
    ASSERT_TRUE(VIHostIsWindowOpen()) << m_windowErrors;
    char const kScript[] = "0 0 connect core\n0 0 hold b\n";
    ASSERT_TRUE(WPADHostLoadScriptText(kScript, std::strlen(kScript)));
    SDL_Joystick* pFirst = AttachController();
    SDL_Joystick* pSecond = AttachController();
    PushKey(SDLK_x, true);
    SDL_JoystickSetVirtualButton(pFirst, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(pSecond, SDL_CONTROLLER_BUTTON_A, 1);
    NextFrame();
    NextFrame();
    EXPECT_EQ(Hold(0), WPAD_BUTTON_B);
    EXPECT_EQ(WPADHostGetPad(0)->m_nDeviceType, WPAD_DEV_CORE);
    EXPECT_FALSE(Connected(1));
}

// A session in the window recorded as a script, then the script replayed
// with no window: every remote has the same connection, device type,
// buttons and stick (bit for bit) at every input frame, and the extension
// callbacks come at the same frames with the same types.
class VIWindowRecordingTest : public VIWindowInputTest {
protected:
    void SetUp() override
    {
        VIWindowInputTest::SetUp();
        s_extensions.clear();
    }

    static void OnExtension(int32_t nChannel, int32_t nType) { s_extensions << " ext" << nChannel << "=" << nType; }
    static void WatchExtensions()
    {
        for (int32_t i = 0; i < WPAD_MAX_CONTROLLERS; ++i)
            WPADSetExtensionCallback(i, &OnExtension);
    }
    // The remotes as a frame left them, floats by their bits, and the
    // extension callbacks of the frame.
    static std::string Remotes()
    {
        std::ostringstream text;
        for (int32_t i = 0; i < WPAD_MAX_CONTROLLERS; ++i) {
            WPADHostPad const& pad = *WPADHostGetPad(i);
            uint32_t nStick[2];
            std::memcpy(nStick, pad.m_fStick, sizeof nStick);
            text << i << ":" << pad.m_bConnected << "/" << pad.m_nDeviceType << "/" << std::hex << pad.m_nHold << "/"
                 << nStick[0] << "," << nStick[1] << std::dec << " ";
        }
        text << s_extensions.str();
        s_extensions.str("");
        return text.str();
    }

    static inline std::ostringstream s_extensions;
    TempDir m_temp;
};

TEST_F(VIWindowRecordingTest, ARecordedSessionReplaysTheSameRemotesFrameByFrame)
{
    ASSERT_TRUE(VIHostIsWindowOpen()) << m_windowErrors;
    std::string const path = (m_temp.Path() / "session.txt").string();
    // The run starts afresh with the recording, as the program starts it.
    WPADHostReset();
    ASSERT_TRUE(WPADHostRecordScript(path.c_str()));
    WatchExtensions();

    std::vector<std::string> window;
    auto const frame = [&]() {
        NextFrame();
        window.push_back(Remotes());
    };
    frame(); // remote 0 connects, a remote alone
    PushKey(SDLK_x, true);
    frame();
    PushKey(SDLK_LEFT, true);
    frame();
    PushKey(SDLK_x, false);
    frame();
    // A controller comes: remote 0 changes to a nunchuk (its callback) and
    // its stick moves to values of no short decimal form.
    SDL_Joystick* pFirst = AttachController();
    frame();
    SDL_JoystickSetVirtualAxis(pFirst, SDL_CONTROLLER_AXIS_LEFTX, 16384);
    SDL_JoystickSetVirtualAxis(pFirst, SDL_CONTROLLER_AXIS_LEFTY, -12345);
    SDL_JoystickSetVirtualButton(pFirst, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1); // no remote button
    frame();
    SDL_JoystickSetVirtualAxis(pFirst, SDL_CONTROLLER_AXIS_LEFTX, -1);
    frame();
    // A second one takes remote 1 and holds B; then it goes with B held.
    SDL_Joystick* pSecond = AttachController();
    frame();
    SDL_JoystickSetVirtualButton(pSecond, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickSetVirtualAxis(pSecond, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    frame();
    DetachController(pSecond);
    frame();
    // The first goes: remote 0 is the keyboard's remote alone again.
    DetachController(pFirst);
    frame();
    PushKey(SDLK_LEFT, false);
    frame();
    frame();
    WPADHostStopRecording();
    ASSERT_NE(window[4].find(" ext0=1"), std::string::npos) << "the session changed an extension: " << window[4];

    // The replay, with no window: the script alone drives the remotes.
    VIHostSetWindow(false);
    WPADHostReset();
    uint32_t nLine = 0;
    ASSERT_TRUE(WPADHostLoadScriptFile(path.c_str(), &nLine)) << "line " << nLine;
    WatchExtensions();
    for (size_t i = 0; i < window.size(); ++i) {
        WPADHostBeginFrame();
        EXPECT_EQ(Remotes(), window[i]) << "input frame " << i;
    }
}

TEST_F(VIWindowRecordingTest, ARecordingThatCannotBeMadeIsRefused)
{
    std::string const path = (m_temp.Path() / "no-such-folder" / "session.txt").string();
    EXPECT_FALSE(WPADHostRecordScript(path.c_str()));
    NextFrame();
    EXPECT_TRUE(Connected(0)) << "the window still drives the remotes";
}

#else

TEST_F(VIWindowTest, WithoutSdl2NoWindowOpensAndTheRunGoesOn)
{
    VIHostSetWindow(true);
    testing::internal::CaptureStderr();
    Present();
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(VIHostIsWindowOpen());
    EXPECT_EQ(VIHostGetFrameCount(), 1u);
    EXPECT_NE(err.find("no SDL2"), std::string::npos) << err;
}

// Without SDL2 no window opens and no remote is driven from it.
TEST_F(VIWindowInputTest, WithoutSdl2NoRemoteIsDriven)
{
    EXPECT_FALSE(VIHostIsWindowOpen());
    for (int32_t i = 0; i < WPAD_MAX_CONTROLLERS; ++i)
        EXPECT_FALSE(Connected(i)) << i;
}

#endif

} // namespace
