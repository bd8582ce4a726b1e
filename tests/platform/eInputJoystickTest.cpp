#include "platform/eInputJoystick.h"

#include "platform/eConfigBase.h"
#include "platform/eHomeButton.h"
#include "platform/eInput.h"
#include "platform/eVideo.h"
#include "sdk/kpad.h"
#include "sdk/wpad.h"
#include "tests/platform/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using J = eInputJoystick;

constexpr int kFrame = 20;

// The input service over the host's controllers, with four remotes allowed
// unless a test says otherwise.
class JoystickTest : public testing::Test {
protected:
    void SetUp() override
    {
        WPADHostReset();
        eHomeButton::s_bHomeMenuShown = false;
        J::s_bControllerStateChanged = false;
        m_config.emplace(nullptr);
        m_config->m_nMaxRemotes = 4;
        eInput::s_curTime = 0;
        // Each test starts from the program's first start-up: what the
        // service keeps across a reset (the controllers' records and the
        // console layer's tables) starts as the statics do.
        for (J::eInputState& s : J::s_state)
            s = J::eInputState();
        for (int i = 0; i < J::s_nNumControllers; ++i) {
            s_pKPadStatus[i] = KPADStatus();
            s_Wiimote_last_ext[i] = 0;
            s_Wiimote_present[i] = false;
            s_Wiimote_speaker_active[i] = false;
            s_Wiimote_gravity[i] = s_Wiimote_last_acc[i] = s_Wiimote_calc_vel[i] = mVec4();
            s_Wiimote_last_vel[i] = s_Wiimote_calc_pos[i] = mVec4();
            s_Nunchuk_gravity[i] = s_Nunchuk_last_acc[i] = s_Nunchuk_calc_vel[i] = mVec4();
            s_Nunchuk_last_vel[i] = s_Nunchuk_calc_pos[i] = mVec4();
        }
        ASSERT_TRUE(eInput::Initialize());
    }
    void TearDown() override
    {
        eInput::Uninitialize();
        eHomeButton::s_bHomeMenuShown = false;
        m_config.reset();
        WPADHostReset();
        eInput::s_curTime = 0;
    }

    static void Script(std::string const& text)
    {
        uint32_t nLine = 0;
        ASSERT_TRUE(WPADHostLoadScriptText(text.data(), text.size(), &nLine)) << "line " << nLine;
    }
    static void Frame(int nFrames = 1)
    {
        for (int i = 0; i < nFrames; ++i)
            eInput::Update(kFrame, true, true);
    }
    static WPADHostPad Pad(int i) { return *WPADHostGetPad(i); }
    static void SetPad(int i, WPADHostPad const& pad) { ASSERT_TRUE(WPADHostSetPad(i, pad)); }
    static eInput::eButtonState const& Button(int i, int b) { return J::s_state[i].m_buttons[b]; }

    std::optional<eConfigWii> m_config;
};

TEST_F(JoystickTest, HoldBitsReachTheirSlotsAndTheDerivedButtons)
{
    struct Case {
        uint32_t m_nHold;
        std::vector<int> m_slots;
        int m_nLastPressed;
    };
    Case const cases[] = {
        {WPAD_BUTTON_A, {14, 30, 40, 41}, 41},
        {WPAD_BUTTON_B, {15, 31, 41}, 41},
        {WPAD_BUTTON_PLUS, {20, 32, 33, 40, 41}, 41},
        {WPAD_BUTTON_MINUS, {21, 41}, 41},
        {WPAD_BUTTON_1, {18, 34, 41}, 41},
        {WPAD_BUTTON_2, {19, 35, 41}, 41},
        {WPAD_BUTTON_C, {16, 41}, 41},
        {WPAD_BUTTON_Z, {17, 41}, 41},
        {WPAD_BUTTON_UP, {6, 38}, 38},
        {WPAD_BUTTON_DOWN, {7, 39}, 39},
        {WPAD_BUTTON_LEFT, {8, 36}, 36},
        {WPAD_BUTTON_RIGHT, {9, 37}, 37},
        {WPAD_BUTTON_HOME, {86}, 86},
    };
    WPADHostPad pad;
    pad.m_bConnected = true;
    SetPad(0, pad);
    Frame();
    for (Case const& c : cases) {
        pad.m_nHold = c.m_nHold;
        SetPad(0, pad);
        Frame();
        for (int b = 4; b < 87; ++b) {
            bool const bDigital = b <= 25 || (b >= 30 && b <= 41) || b == 86;
            if (!bDigital)
                continue;
            bool const bExpected = std::find(c.m_slots.begin(), c.m_slots.end(), b) != c.m_slots.end();
            EXPECT_EQ(Button(0, b).m_fValue, bExpected ? 1.0f : 0.0f)
                << std::hex << c.m_nHold << " slot " << std::dec << b;
            EXPECT_EQ(Button(0, b).m_bPressed, bExpected) << std::hex << c.m_nHold << " slot " << std::dec << b;
        }
        // The button dead zone is taken off the stored raw.
        EXPECT_EQ(Button(0, c.m_slots[0]).m_nRaw, 245);
        EXPECT_EQ(J::s_state[0].m_lastPressedButton, c.m_nLastPressed) << std::hex << c.m_nHold;
        pad.m_nHold = 0;
        SetPad(0, pad);
        Frame();
    }
}

TEST_F(JoystickTest, TheCopiesOfOneAndTwoRepeatOnTheDirectionsSchedule)
{
    // A copy takes the source's raw only: were it to take the whole record,
    // its repeat time would go back to the press every frame and it would
    // repeat on every frame past the delay.
    WPADHostPad pad;
    pad.m_bConnected = true;
    SetPad(0, pad);
    eInput::Update(10, true, true);
    pad.m_nHold = WPAD_BUTTON_1 | WPAD_BUTTON_LEFT;
    SetPad(0, pad);
    std::vector<int> copyRepeats, leftRepeats;
    for (int f = 0; f < 50; ++f) {
        eInput::Update(10, true, true);
        if (Button(0, J::BUTTON_COPY_1).m_bRepeat)
            copyRepeats.push_back(f);
        if (Button(0, J::BUTTON_MENU_LEFT).m_bRepeat)
            leftRepeats.push_back(f);
        EXPECT_FALSE(Button(0, J::BUTTON_1).m_bRepeat) << "1 itself does not repeat";
    }
    std::vector<int> const expected = {31, 35, 39, 43, 47};
    EXPECT_EQ(copyRepeats, expected);
    EXPECT_EQ(leftRepeats, expected);
}

TEST_F(JoystickTest, SticksDirectionsAndTheirCancellation)
{
    WPADHostPad pad;
    pad.m_bConnected = true;
    pad.m_fStick[0] = 0.5f;
    pad.m_fStick[1] = -1.0f;
    SetPad(0, pad);
    Frame();
    // trunc(0.5 * 127) + 127 = 190 and -127 + 127 = 0, read against 128 with
    // the stick dead zone 25.
    EXPECT_EQ(Button(0, J::BUTTON_STICK0_X).m_nRaw, 190);
    EXPECT_EQ(Button(0, J::BUTTON_STICK0_Y).m_nRaw, 0);
    EXPECT_FLOAT_EQ(Button(0, J::BUTTON_STICK0_X).m_fValue, 37.0f / 102.0f);
    EXPECT_FLOAT_EQ(Button(0, J::BUTTON_STICK0_Y).m_fValue, -1.0f);
    EXPECT_FLOAT_EQ(Button(0, J::BUTTON_STICK0_MAGNITUDE).m_fValue, 1.0f);
    float const fAngle = std::atan2(-37.0f / 102.0f, -1.0f) * 180.0f / 3.14159265f;
    EXPECT_NEAR(Button(0, J::BUTTON_STICK0_ANGLE).m_fValue, fAngle, 1e-3f);
    // Stick 1 sits at 127, inside the dead zone.
    EXPECT_EQ(Button(0, J::BUTTON_STICK1_X).m_fValue, 0.0f);
    EXPECT_TRUE(Button(0, J::BUTTON_MENU_DOWN).m_bPressed);
    EXPECT_TRUE(Button(0, J::BUTTON_MENU_RIGHT).m_bPressed);

    // Straight down: angle 180, not -180.
    pad.m_fStick[0] = 0.0f;
    SetPad(0, pad);
    Frame();
    EXPECT_FLOAT_EQ(Button(0, J::BUTTON_STICK0_ANGLE).m_fValue, 180.0f);

    // The pad left with the stick right, and the pad up with the stick down,
    // give no direction at all.
    pad.m_fStick[0] = 1.0f;
    pad.m_fStick[1] = -1.0f;
    pad.m_nHold = WPAD_BUTTON_LEFT | WPAD_BUTTON_UP;
    SetPad(0, pad);
    Frame();
    for (int b : {J::BUTTON_MENU_LEFT, J::BUTTON_MENU_RIGHT, J::BUTTON_MENU_UP, J::BUTTON_MENU_DOWN})
        EXPECT_EQ(Button(0, b).m_fValue, 0.0f) << b;
    EXPECT_EQ(Button(0, J::BUTTON_PAD_LEFT).m_fValue, 1.0f);
}

TEST_F(JoystickTest, ThreeQuartersOfATurnCounterClockwiseFiresTheSpinButton)
{
    WPADHostPad pad;
    pad.m_bConnected = true;
    std::vector<int> fired;
    for (int step = 0; step <= 24; ++step) {
        float const a = static_cast<float>(step) * 15.0f * 3.14159265f / 180.0f;
        // Counter-clockwise from straight up.
        pad.m_fStick[0] = -std::sin(a);
        pad.m_fStick[1] = std::cos(a);
        SetPad(0, pad);
        Frame();
        EXPECT_FALSE(Button(0, J::BUTTON_STICK0_CW).m_bPressed) << step;
        if (Button(0, J::BUTTON_STICK0_CCW).m_bPressed)
            fired.push_back(step);
    }
    // Eighteen steps of 15 degrees make 270; quantisation may need one more.
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_GE(fired[0], 18);
    EXPECT_LE(fired[0], 19);
    EXPECT_LT(J::s_state[0].m_fThumbSpin[0], 100.0f) << "the count restarts";

    // Turning back clockwise restarts the count with the opposite sign.
    ASSERT_GT(J::s_state[0].m_fThumbSpin[0], 0.0f);
    pad.m_fStick[0] = std::sin(15.0f * 3.14159265f / 180.0f);
    pad.m_fStick[1] = std::cos(15.0f * 3.14159265f / 180.0f);
    SetPad(0, pad);
    Frame();
    EXPECT_LT(J::s_state[0].m_fThumbSpin[0], 0.0f);
    // The stick let go: the spin is 0.
    pad.m_fStick[0] = pad.m_fStick[1] = 0.0f;
    SetPad(0, pad);
    Frame();
    EXPECT_EQ(J::s_state[0].m_fThumbSpin[0], 0.0f);
}

TEST_F(JoystickTest, IdleTimeGrowsUntilAChannelChanges)
{
    WPADHostPad pad;
    pad.m_bConnected = true;
    SetPad(0, pad);
    // The motion values settle on the third frame at rest.
    Frame(3);
    cTimeValue const idle = J::GetIdleTime(0);
    Frame(3);
    EXPECT_EQ(J::GetIdleTime(0), idle + 3 * kFrame);
    eInput::Update(kFrame, true, false);
    EXPECT_EQ(J::GetIdleTime(0), idle + 3 * kFrame) << "not counted";
    pad.m_nHold = WPAD_BUTTON_B;
    SetPad(0, pad);
    Frame();
    EXPECT_EQ(J::GetIdleTime(0), 0);

    J::s_state[0].m_idleTime = 500;
    J::s_state[1].m_idleTime = 40;
    J::s_state[2].m_idleTime = 900;
    J::s_state[3].m_idleTime = 70;
    EXPECT_EQ(J::GetIdleTime(-1), 40);
    J::ResetIdleTime(2);
    EXPECT_EQ(J::GetIdleTime(-1), 0);
    eInput::ResetIdleTime();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(J::GetIdleTime(i), 0);
}

TEST_F(JoystickTest, RumbleStrengthModulatesTheMotor)
{
    WPADHostPad pad;
    pad.m_bConnected = true;
    SetPad(0, pad);
    Frame();
    struct Case {
        float m_fStrength;
        int m_nPeriod;
    };
    for (Case const c : {Case{0.5f, 2}, Case{0.2f, 5}, Case{1.0f, 1}}) {
        J::StopRumble(0);
        s_rumbleController[0].m_fAccumulator = 0.0f;
        uint32_t const nCommands = WPADHostGetRecord(0)->m_nMotorCommands;
        uint32_t nChanges = 0;
        uint32_t nLast = WPAD_MOTOR_STOP;
        std::string pattern;
        for (int f = 0; f < 20; ++f) {
            J::s_state[0].m_fRumble += c.m_fStrength;
            Frame();
            EXPECT_EQ(J::s_state[0].m_fRumble, 0.0f) << "consumed";
            uint32_t const nState = WPADHostGetRecord(0)->m_nMotorState;
            pattern += nState == WPAD_MOTOR_RUMBLE ? '1' : '0';
            nChanges += nState != nLast;
            nLast = nState;
        }
        int nOn = 0;
        for (size_t f = 0; f < pattern.size(); ++f) {
            if (pattern[f] == '1') {
                ++nOn;
                // Frame f + 1 of the run is a multiple of the period.
                EXPECT_EQ((f + 1) % c.m_nPeriod, 0u) << c.m_fStrength << " " << pattern;
            }
        }
        EXPECT_EQ(nOn, 20 / c.m_nPeriod) << c.m_fStrength << " " << pattern;
        // Only changes of the motor's state are sent.
        EXPECT_EQ(WPADHostGetRecord(0)->m_nMotorCommands - nCommands, nChanges) << c.m_fStrength;
    }

    // With rumble disabled the requests stay and add up.
    J::s_state[0].m_bRumbleEnabled = false;
    for (int f = 0; f < 3; ++f) {
        J::s_state[0].m_fRumble += 0.25f;
        Frame();
    }
    EXPECT_FLOAT_EQ(J::s_state[0].m_fRumble, 0.75f);
    J::s_state[0].m_bRumbleEnabled = true;
    J::s_bMasterRumbleEnabled = false;
    Frame();
    EXPECT_FLOAT_EQ(J::s_state[0].m_fRumble, 0.75f);
    J::s_bMasterRumbleEnabled = true;

    // A pulse adds a full request each frame while it lasts.
    J::s_state[0].m_fRumble = 0.0f;
    J::s_state[0].m_rumblePulseTime = 2 * kFrame;
    J::s_state[0].m_bRumbleEnabled = false;
    Frame(3);
    EXPECT_FLOAT_EQ(J::s_state[0].m_fRumble, 2.0f);
    EXPECT_EQ(J::s_state[0].m_rumblePulseTime, 0);
}

TEST_F(JoystickTest, TwoFramesAtRestRecalibrateGravity)
{
    WPADHostPad pad;
    pad.m_bConnected = true;
    // Tilted 30 degrees and swinging: |a| = 1.3 g is no rest.
    pad.m_fAcc[0] = 0.65f;
    pad.m_fAcc[1] = -1.1258f;
    SetPad(0, pad);
    Frame(3);
    EXPECT_NE(s_Wiimote_calc_vel[0].x, 0.0f);
    // At rest, tilted 30 degrees about the pointing axis: 1 g.
    pad.m_fAcc[0] = 0.5f;
    pad.m_fAcc[1] = -0.8660254f;
    SetPad(0, pad);
    Frame();
    EXPECT_NE(s_Wiimote_gravity[0].x, 4.9f) << "one frame at rest is not enough";
    Frame();
    // a = (x, -z, -y) x 9.8
    EXPECT_FLOAT_EQ(s_Wiimote_gravity[0].x, 4.9f);
    EXPECT_FLOAT_EQ(s_Wiimote_gravity[0].y, 0.0f);
    EXPECT_FLOAT_EQ(s_Wiimote_gravity[0].z, 0.8660254f * 9.8f);
    EXPECT_EQ(s_Wiimote_calc_vel[0].x, 0.0f);
    // Zeroing keeps the previous frame's velocity, which moves the position
    // once more; the next frame at rest zeroes it for good.
    Frame();
    EXPECT_EQ(s_Wiimote_calc_vel[0].x, 0.0f);
    EXPECT_EQ(s_Wiimote_calc_pos[0].x, 0.0f);
    EXPECT_FLOAT_EQ(Button(0, J::BUTTON_REMOTE_ACC_X).m_fValue, 4.9f);
    EXPECT_NEAR(Button(0, J::BUTTON_REMOTE_ACC_X + 3).m_fValue, 9.8f, 1e-4f);
    EXPECT_NEAR(Button(0, J::BUTTON_REMOTE_ROLL).m_fValue, -30.0f, 1e-3f);
    EXPECT_NEAR(Button(0, J::BUTTON_REMOTE_PITCH).m_fValue, 0.0f, 1e-4f);
    EXPECT_EQ(Button(0, 50).m_fValue, 0.0f);

    // Free fall (|a| near 0) is no rest: gravity stays.
    mVec4 const gravity = s_Wiimote_gravity[0];
    pad.m_fAcc[0] = pad.m_fAcc[1] = pad.m_fAcc[2] = 0.0f;
    SetPad(0, pad);
    Frame(3);
    EXPECT_EQ(s_Wiimote_gravity[0].x, gravity.x);
    EXPECT_EQ(s_Wiimote_gravity[0].z, gravity.z);
    // Falling: linear acceleration is minus gravity, velocity grows.
    EXPECT_FLOAT_EQ(Button(0, J::BUTTON_REMOTE_LINEAR_X + 2).m_fValue, -gravity.z);
    EXPECT_LT(s_Wiimote_calc_vel[0].z, 0.0f);
    // The nunchuk has tables of its own.
    EXPECT_FLOAT_EQ(s_Nunchuk_gravity[0].z, 9.8f);
    EXPECT_FLOAT_EQ(Button(0, J::BUTTON_NUNCHUK_ACC_X + 2).m_fValue, 9.8f);
}

TEST_F(JoystickTest, RemotesBeyondTheLimitAreDisconnectedUnlessTheMenuIsShown)
{
    m_config->m_nMaxRemotes = 1;
    Script("0 0 connect core\n0 1 connect core\n0 2 connect core\n0 1 hold a\n");
    Frame(2);
    EXPECT_TRUE(J::s_state[0].m_bPresent);
    EXPECT_FALSE(J::s_state[1].m_bPresent);
    EXPECT_GE(WPADHostGetRecord(1)->m_nDisconnects, 1u);
    // Only the first index at the limit is disconnected; the later ones are
    // not even read.
    EXPECT_EQ(WPADHostGetRecord(2)->m_nDisconnects, 0u);
    EXPECT_EQ(Button(2, J::BUTTON_A).m_fValue, 0.0f);
    EXPECT_EQ(J::GetFirstPresentController(), 0);

    // With the menu shown all four are read, connections count as changes
    // and no speaker is switched on.
    eHomeButton::s_bHomeMenuShown = true;
    WPADHostPad pad = Pad(1);
    pad.m_bConnected = true;
    pad.m_nHold = WPAD_BUTTON_A;
    SetPad(1, pad);
    uint32_t const nSpeaker = WPADHostGetRecord(1)->m_nSpeakerCommands;
    Frame();
    EXPECT_TRUE(J::s_state[1].m_bPresent);
    EXPECT_TRUE(J::s_state[1].m_bChanged);
    EXPECT_TRUE(J::s_bControllerStateChanged);
    EXPECT_EQ(Button(1, J::BUTTON_A).m_fValue, 1.0f);
    EXPECT_EQ(Button(2, J::BUTTON_A).m_fValue, 0.0f);
    EXPECT_EQ(WPADHostGetRecord(1)->m_nSpeakerCommands, nSpeaker);
    EXPECT_TRUE(J::s_state[2].m_bPresent);
}

TEST_F(JoystickTest, AScriptDrivesAControllerThroughConnectPressesAndDisconnect)
{
    Script("0 0 connect nunchuk\n"
           "2 0 hold a\n"
           "4 0 hold none\n"
           "5 0 hold b\n"
           "7 0 disconnect\n");
    Frame();
    EXPECT_TRUE(J::s_state[0].m_bPresent);
    EXPECT_TRUE(J::s_state[0].m_bPresent);
    EXPECT_TRUE(J::s_state[0].m_bChanged) << "the extension type is new";
    EXPECT_EQ(J::GetControllerExtension(0), 1.0f);
    // Connected: format, extension callback and speaker set up.
    EXPECT_EQ(WPADHostGetRecord(0)->m_nDataFormat, WPAD_FMT_ACC);
    uint32_t nCommand = 0;
    ASSERT_TRUE(WPADHostGetSpeakerCommand(0, 0, &nCommand));
    EXPECT_EQ(nCommand, WPAD_SPEAKER_ON);
    Frame();
    // The on-command completed: play, then (a frame on) mute.
    EXPECT_TRUE(J::IsControllerSpeakerEnabled(0));
    Frame(); // frame 2
    ASSERT_TRUE(WPADHostGetSpeakerCommand(0, 0, &nCommand));
    EXPECT_EQ(nCommand, WPAD_SPEAKER_MUTE);
    EXPECT_TRUE(Button(0, J::BUTTON_A).m_bPressed);
    Frame(); // 3
    EXPECT_FALSE(Button(0, J::BUTTON_A).m_bPressed);
    EXPECT_EQ(Button(0, J::BUTTON_A).m_heldTime, kFrame);
    Frame(); // 4
    EXPECT_TRUE(Button(0, J::BUTTON_A).m_bReleased);
    Frame(); // 5
    EXPECT_TRUE(Button(0, J::BUTTON_B).m_bPressed);
    Frame(); // 6
    Frame(); // 7: gone
    EXPECT_FALSE(J::s_state[0].m_bPresent);
    EXPECT_TRUE(J::s_state[0].m_bChanged);
    // The last good status is not filled again: nothing stays held.
    EXPECT_TRUE(Button(0, J::BUTTON_B).m_bReleased);
    EXPECT_EQ(Button(0, J::BUTTON_B).m_fValue, 0.0f);
    EXPECT_EQ(Button(0, J::BUTTON_ANY).m_fValue, 0.0f);
    EXPECT_EQ(Button(0, J::BUTTON_STICK0_X).m_nRaw, 128);
    Frame();
    EXPECT_FALSE(J::s_state[0].m_bChanged);
    EXPECT_EQ(Button(0, J::BUTTON_B).m_fValue, 0.0f);
    EXPECT_EQ(J::GetFirstPresentController(), -1);
}

TEST_F(JoystickTest, AReconnectedRemoteIsConfiguredAgain)
{
    Script("0 0 connect core\n3 0 disconnect\n6 0 connect classic\n");
    Frame(3);
    uint32_t const nFormats = WPADHostGetRecord(0)->m_nFormatCommands;
    uint32_t const nSpeaker = WPADHostGetRecord(0)->m_nSpeakerCommands;
    EXPECT_EQ(nFormats, 1u);
    Frame(3);
    EXPECT_FALSE(J::s_state[0].m_bPresent);
    Frame(2);
    EXPECT_TRUE(J::s_state[0].m_bPresent);
    EXPECT_EQ(WPADHostGetRecord(0)->m_nFormatCommands, nFormats + 1);
    EXPECT_GT(WPADHostGetRecord(0)->m_nSpeakerCommands, nSpeaker);
    EXPECT_EQ(J::GetControllerExtension(0), 2.0f);
}

TEST_F(JoystickTest, AnExtensionChangeReachesTheRecord)
{
    Script("0 0 connect core\n2 0 connect nunchuk\n");
    Frame(2);
    EXPECT_FALSE(J::s_state[0].m_bChanged);
    Frame();
    EXPECT_EQ(s_Wiimote_ext[0], 1);
    EXPECT_TRUE(J::s_state[0].m_bChanged);
    EXPECT_EQ(WPADHostGetRecord(0)->m_nFormatCommands, 2u) << "the callback set the format again";
    Frame();
    EXPECT_FALSE(J::s_state[0].m_bChanged);
}

TEST_F(JoystickTest, AFailedReadKeepsTheLastStatusWhilePresent)
{
    Script("0 0 connect core\n1 0 hold a\n2 0 error -3\n2 0 hold none\n4 0 error 0\n");
    Frame(2);
    EXPECT_EQ(Button(0, J::BUTTON_A).m_fValue, 1.0f);
    Frame(2); // reads fail: the previous status is processed again
    EXPECT_TRUE(J::s_state[0].m_bPresent);
    EXPECT_EQ(Button(0, J::BUTTON_A).m_fValue, 1.0f);
    Frame();
    EXPECT_EQ(Button(0, J::BUTTON_A).m_fValue, 0.0f);

    // The menu's connect callback marks the status; the fill skips it.
    Script("0 0 hold b\n");
    Frame();
    EXPECT_EQ(Button(0, J::BUTTON_B).m_fValue, 1.0f);
    eInputJoystickConnectCallback(0, 1);
    KPADStatus* pStatus = nullptr;
    eInputJoystickGetKPADStatus(0, &pStatus);
    ASSERT_NE(pStatus, nullptr);
    EXPECT_EQ(pStatus->m_nError, -1);
    // The callback's mark stays until a read succeeds, which replaces it.
    eInput::Update(kFrame, true, true);
    EXPECT_EQ(Button(0, J::BUTTON_B).m_fValue, 1.0f);
    eInputJoystickConnectCallback(0, 0);
    EXPECT_EQ(pStatus->m_nError, 0);
}

TEST_F(JoystickTest, AnUpdateWithoutReadingKeepsHeldButtonsWithoutEdges)
{
    WPADHostPad pad;
    pad.m_bConnected = true;
    pad.m_nHold = WPAD_BUTTON_A;
    pad.m_fStick[0] = 1.0f;
    SetPad(0, pad);
    Frame(3);
    ASSERT_EQ(Button(0, J::BUTTON_A).m_nRaw, 245);
    eInput::Update(0, false, true);
    eInput::eButtonState const& a = Button(0, J::BUTTON_A);
    EXPECT_GT(a.m_fValue, 0.0f);
    EXPECT_FALSE(a.m_bPressed);
    EXPECT_FALSE(a.m_bReleased);
    EXPECT_FALSE(a.m_bRepeat);
    EXPECT_EQ(a.m_heldTime, 0);
    // The kept raw loses the dead zone once more.
    EXPECT_EQ(a.m_nRaw, 235);
    EXPECT_EQ(Button(0, J::BUTTON_STICK0_X).m_fValue, 0.0f) << "sticks centred";
}

TEST_F(JoystickTest, TheBatteryIsCheckedAndWarnsOncePerPeriod)
{
    Script("0 0 connect core\n0 0 battery low\n");
    m_config->m_fBatteryCheckInterval = 1.0f;
    Frame();
    EXPECT_TRUE(J::s_state[0].m_bBatteryLow);
    EXPECT_EQ(J::s_state[0].m_batteryWarningTime, cTimeValue::TICKS_PER_SECOND);
    EXPECT_EQ(J::s_state[0].m_batteryCheckTime, 120 * cTimeValue::TICKS_PER_SECOND);
    int nWarnings = 1;
    for (int f = 0; f < 60; ++f) {
        Frame();
        nWarnings += J::s_state[0].m_batteryWarningTime == cTimeValue::TICKS_PER_SECOND;
    }
    EXPECT_EQ(nWarnings, 3) << "at once, then each 600 ticks over 1,220";

    // A period from a damaged configuration saturates instead of wrapping.
    J::Reset();
    m_config->m_fBatteryCheckInterval = 1e30f;
    Frame();
    EXPECT_EQ(J::s_state[0].m_batteryWarningTime, INT32_MAX);
    J::Reset();
    m_config->m_fBatteryCheckInterval = 0.0f;
    Frame();
    EXPECT_FALSE(J::s_state[0].m_bBatteryLow) << "no checks without a period";
}

TEST_F(JoystickTest, PointerValuesAndScreenPosition)
{
    WPADHostPad pad;
    pad.m_bConnected = true;
    pad.m_bPointerValid = true;
    pad.m_fPointer[0] = 0.5f;
    pad.m_fPointer[1] = 0.25f;
    pad.m_fDistance = 2.0f;
    SetPad(0, pad);
    Frame();
    EXPECT_FLOAT_EQ(Button(0, J::BUTTON_POINTER_X).m_fValue, 0.5f);
    EXPECT_FLOAT_EQ(Button(0, J::BUTTON_POINTER_Y).m_fValue, -0.25f) << "y up positive";
    EXPECT_FLOAT_EQ(Button(0, J::BUTTON_POINTER_DIST).m_fValue, 2.0f);
    EXPECT_EQ(Button(0, J::BUTTON_POINTER_VALID).m_fValue, 1.0f);
    int nWidth = 0, nHeight = 0;
    eVideo::GetVirtualWidthHeight(nWidth, nHeight);
    EXPECT_FLOAT_EQ(Button(0, J::BUTTON_POINTER_SCREEN_X).m_fValue, 0.5f * static_cast<float>(nWidth / 2));
    EXPECT_FLOAT_EQ(Button(0, J::BUTTON_POINTER_SCREEN_Y).m_fValue, -0.25f * static_cast<float>(nHeight / 2));
    EXPECT_TRUE(J::s_state[0].m_bPointerMoved);
    Frame();
    EXPECT_FALSE(J::s_state[0].m_bPointerMoved);

    J::EnablePointer(0, true);
    EXPECT_TRUE(J::s_state[0].m_bPointerEnabled);
    EXPECT_TRUE(KPADHostGetParams(0)->m_bPointerOn);
    eInputJoystickSetDataFormat(0, WPAD_DEV_CORE);
    EXPECT_EQ(WPADHostGetRecord(0)->m_nDataFormat, WPAD_FMT_ACC_POINTER);
}

TEST_F(JoystickTest, ARunOfFramesAllocatesNothing)
{
    Script("0 0 connect nunchuk\n1 0 hold a+b\n1 0 stick 0.3 0.9\n2 1 connect core\n3 0 acc 0.2 -1 0.1\n"
           "4 0 hold none\n5 1 disconnect\n");
    Frame();
    long const nBefore = AllocationCount();
    Frame(10);
    EXPECT_EQ(AllocationCount(), nBefore);
}

} // namespace
