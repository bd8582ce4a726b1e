// The controller test the game code calls directly: one controller's states
// from its record, and a negative index adding the four (the least idle time
// instead for IdleTime).
#include "values/gcValControllerState.h"

#include "platform/eConfigBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using V = gcValControllerState;
using J = eInputJoystick;

class ControllerStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::copy(std::begin(J::s_state), std::end(J::s_state), m_saved.begin());
        for (J::eInputState& state : J::s_state)
            state.Reset();
    }
    void TearDown() override { std::copy(m_saved.begin(), m_saved.end(), J::s_state); }

    std::array<J::eInputState, J::s_nNumControllers> m_saved;
};

TEST_F(ControllerStateTest, ANegativeIndexAddsTheFourControllers)
{
    J::s_state[1].m_buttons[J::BUTTON_ACCEPT].m_bPressed = true;
    J::s_state[3].m_buttons[J::BUTTON_ACCEPT].m_bPressed = true;
    J::s_state[2].m_bChanged = true;
    EXPECT_EQ(V::Evaluate(V::Pressed, J::BUTTON_ACCEPT, -1), 2.0f);
    EXPECT_EQ(V::Evaluate(V::Pressed, J::BUTTON_ACCEPT, 1), 1.0f);
    EXPECT_EQ(V::Evaluate(V::Pressed, J::BUTTON_ACCEPT, 0), 0.0f);
    EXPECT_EQ(V::Evaluate(V::Pressed, J::BUTTON_A, -1), 0.0f);
    EXPECT_EQ(V::Evaluate(V::PresenceChanged, J::BUTTON_A, -1), 1.0f);
    // No special case for the controller index or the custom calculation.
    EXPECT_EQ(V::Evaluate(V::ControllerId, J::BUTTON_A, -1), 6.0f);
    EXPECT_EQ(V::Evaluate(V::ControllerId, J::BUTTON_A, 2), 2.0f);
    EXPECT_EQ(V::Evaluate(V::Custom, J::BUTTON_A, -1), 0.0f);
    // Every controller is present after a reset.
    EXPECT_EQ(V::Evaluate(V::IsPresent, J::BUTTON_A, -7), 4.0f);
}

TEST_F(ControllerStateTest, AllFourGiveTheLeastIdleTimeNotTheirSum)
{
    int const kIdle[] = {600, 90, 1200, 300};
    for (int i = 0; i < J::s_nNumControllers; ++i)
        J::s_state[i].m_idleTime = kIdle[i];
    EXPECT_FLOAT_EQ(V::Evaluate(V::IdleTime, J::BUTTON_A, -1), 0.15f);
    EXPECT_FLOAT_EQ(V::Evaluate(V::IdleTime, J::BUTTON_A, 2), 2.0f);
}

TEST_F(ControllerStateTest, OneControllersRecord)
{
    J::eInputState& pad = J::s_state[0];
    eInput::eButtonState& b = pad.m_buttons[J::BUTTON_B];
    b.m_fValue = 1.0f;
    b.m_bReleased = true;
    b.m_bDoubleTap = true;
    b.m_heldTime = 90;
    pad.m_lastPressedButton = J::BUTTON_B;
    pad.m_bBatteryLow = true;
    struct Case {
        V::gcState state;
        J::eButton button;
        float fExpected;
    };
    Case const kCases[] = {
        {V::Down, J::BUTTON_B, 1.0f},
        {V::AnalogValue, J::BUTTON_B, 1.0f},
        {V::Released, J::BUTTON_B, 1.0f},
        {V::DoubleTapped, J::BUTTON_B, 1.0f},
        {V::LastPressed, J::BUTTON_B, 1.0f},
        {V::LastPressed, J::BUTTON_A, 0.0f},
        {V::HeldTime, J::BUTTON_B, 0.15f},
        {V::IsBatteryLow, J::BUTTON_A, 1.0f},
        {V::ButtonBinding, J::BUTTON_B, 15.0f},
        // Outside the table and outside the records.
        {static_cast<V::gcState>(17), J::BUTTON_B, 0.0f},
        {static_cast<V::gcState>(-1), J::BUTTON_B, 0.0f},
        {V::Down, static_cast<J::eButton>(87), 0.0f},
        {V::Pressed, static_cast<J::eButton>(-1), 0.0f},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " button " << c.button);
        EXPECT_FLOAT_EQ(V::EvaluateController(0, c.state, c.button), c.fExpected);
    }
    EXPECT_EQ(V::EvaluateController(4, V::IsPresent, J::BUTTON_A), 0.0f);
}

TEST_F(ControllerStateTest, TheRumblePulseRestartsOnEveryController)
{
    EXPECT_EQ(V::Evaluate(V::RumblePulse, J::BUTTON_A, -1), 0.0f);
    for (J::eInputState const& state : J::s_state)
        EXPECT_EQ(int(state.m_rumblePulseTime), 200);
}

// The reminder is true on the one frame the input layer arms the countdown
// with the interval; no interval, no reminder.
TEST_F(ControllerStateTest, TheBatteryReminderIsTrueWhenItsCountdownStarts)
{
    eConfigBase* const pSaved = eConfigBase::s_pInstance;
    eConfigBase::s_pInstance = nullptr;
    J::s_state[1].m_batteryWarningTime = 300 * 600;
    EXPECT_EQ(V::Evaluate(V::BatteryLowWarning, J::BUTTON_A, -1), 1.0f);
    J::s_state[1].m_batteryWarningTime = 300 * 600 - 20;
    EXPECT_EQ(V::Evaluate(V::BatteryLowWarning, J::BUTTON_A, -1), 0.0f);

    eConfigBase config(nullptr);
    eConfigBase::s_pInstance = &config;
    config.m_fBatteryCheckInterval = 2.5f;
    J::s_state[1].m_batteryWarningTime = 1500;
    EXPECT_EQ(V::Evaluate(V::BatteryLowWarning, J::BUTTON_A, 1), 1.0f);
    config.m_fBatteryCheckInterval = 0.0f;
    J::s_state[1].m_batteryWarningTime = 0;
    EXPECT_EQ(V::Evaluate(V::BatteryLowWarning, J::BUTTON_A, 1), 0.0f);
    eConfigBase::s_pInstance = pSaved;
}

} // namespace
