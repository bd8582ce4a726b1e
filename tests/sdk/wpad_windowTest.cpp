// The remotes driven from the window, under SDL2's offscreen driver: keys
// pushed as events and a virtual game controller each reach their remote and
// button; controllers take remotes 0 to 3 as they come and free them as they
// go; a given input script overrides the window.
#include "sdk/wpad.h"

#include "sdk/gx.h"
#include "sdk/gx/DisplayCopy.h"
#include "sdk/vi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(ENGINE_HAVE_SDL2)
#include <SDL.h>
#endif

namespace {

class WPADWindowTest : public testing::Test {
protected:
    static constexpr uint16_t kWidth = 16, kLines = 4;

    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WPADHostReset();
        VIHostReset();
        VIHostSetVirtualRetrace(true);
        mode.fbWidth = kWidth;
        mode.efbHeight = mode.xfbHeight = mode.viHeight = kLines;
        VIInit();
        VIConfigure(&mode);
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
        VIHostReset();
        VIHostSetVirtualRetrace(false);
        WPADHostReset();
        unsetenv("SDL_VIDEODRIVER");
    }

    // A frame shown (the window's events read), then an input frame.
    void NextFrame()
    {
        VISetNextFrameBuffer(m_buffers[++m_nNext % 2].data());
        VIFlush();
        WPADHostBeginFrame();
    }
    static uint32_t Hold(int32_t nChannel) { return WPADHostGetPad(nChannel)->m_nHold; }
    static bool Connected(int32_t nChannel) { return WPADHostGetPad(nChannel)->m_bConnected; }

#if defined(ENGINE_HAVE_SDL2)
    static void PushKey(SDL_Keycode key, bool bDown)
    {
        SDL_Event event{};
        event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // Attaches a virtual game controller (every standard button and axis);
    // it comes with the next frame.
    SDL_Joystick* AttachController()
    {
        int const nIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                     SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(nIndex, 0) << SDL_GetError();
        SDL_Joystick* pJoystick = SDL_JoystickOpen(nIndex);
        EXPECT_NE(pJoystick, nullptr) << SDL_GetError();
        m_joysticks.push_back(pJoystick);
        return pJoystick;
    }
    void DetachController(SDL_Joystick* pJoystick)
    {
        SDL_JoystickID const id = SDL_JoystickInstanceID(pJoystick);
        SDL_JoystickClose(pJoystick);
        std::erase(m_joysticks, pJoystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                SDL_JoystickDetachVirtual(i);
    }
    std::vector<SDL_Joystick*> m_joysticks;
#endif

    GXRenderModeObj mode{};
    std::vector<uint8_t> m_buffers[2] = {std::vector<uint8_t>(GXHostGetXfbStride(kWidth) * kLines),
                                         std::vector<uint8_t>(GXHostGetXfbStride(kWidth) * kLines)};
    int m_nNext = 0;
    std::string m_windowErrors;
};

#if defined(ENGINE_HAVE_SDL2)

// Each key of the table holds its button on remote 0 while it is down; the
// remote is connected, a remote alone, and the others are not.
TEST_F(WPADWindowTest, TheKeyboardDrivesRemoteZero)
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

// A controller's buttons and left stick reach the remote it took; the first
// shares remote 0 with the keyboard, the next ones take 1 to 3 with a
// nunchuk, a fifth none; one that goes frees its remote for the next.
TEST_F(WPADWindowTest, GameControllersTakeTheRemotesAsTheyCome)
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
TEST_F(WPADWindowTest, AGivenInputScriptOverridesTheWindow)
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

#else

// Without SDL2 no window opens and no remote is driven from it.
TEST_F(WPADWindowTest, WithoutSdl2NoRemoteIsDriven)
{
    EXPECT_FALSE(VIHostIsWindowOpen());
    for (int32_t i = 0; i < WPAD_MAX_CONTROLLERS; ++i)
        EXPECT_FALSE(Connected(i)) << i;
}

#endif

} // namespace
