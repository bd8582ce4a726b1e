#include "platform/eInput.h"

#include <gtest/gtest.h>

namespace {

using Button = eInput::eButtonState;

// Each test runs its own clock from 0.
class ButtonRuleTest : public testing::Test {
protected:
    void SetUp() override { eInput::s_curTime = 0; }
    void TearDown() override { eInput::s_curTime = 0; }

    // One frame of a channel at time nNow with the given raw.
    static void Step(Button& b, int nNow, uint8_t nRaw, bool bRepeat = false, bool bCentred = false,
                     uint8_t nDeadZone = 0)
    {
        eInput::s_curTime = nNow;
        Button const prev = b;
        b.m_nRaw = nRaw;
        b.Update(prev, bRepeat, bCentred, nDeadZone);
    }
};

TEST_F(ButtonRuleTest, ValuesOfCentredAndOneSidedChannels)
{
    struct Case {
        uint8_t m_nRaw;
        bool m_bCentred;
        uint8_t m_nDeadZone;
        float m_fValue;
        uint8_t m_nStoredRaw;
    };
    Case const cases[] = {
        {140, true, 25, 0.0f, 140},           // inside the dead zone
        {255, true, 25, 1.0f, 255},           // (127 - 25) / 102
        {0, true, 25, -1.0f, 0},              // -103 / 102, clamped
        {128, true, 0, 0.0f, 128},            // the centre
        {192, true, 25, 39.0f / 102.0f, 192}, // 64 - 25 over the range
        {127, true, 0, -1.0f / 127.0f, 127},  // the console's stick centre reads just left
        {0xFF, false, 10, 1.0f, 245},         // one-sided: the raw keeps the dead zone off
        {100, false, 10, 90.0f / 245.0f, 90},
        {5, false, 10, 0.0f, 0},     // below the dead zone: released
        {255, true, 127, 0.0f, 255}, // no range left: no value rather than 0/0
        {0, true, 127, 0.0f, 0},
        {0, true, 200, 0.0f, 0},
        {0xFF, false, 255, 0.0f, 0},
    };
    for (Case const& c : cases) {
        Button b;
        Step(b, 0, c.m_nRaw, false, c.m_bCentred, c.m_nDeadZone);
        EXPECT_FLOAT_EQ(b.m_fValue, c.m_fValue) << int(c.m_nRaw) << " dz " << int(c.m_nDeadZone);
        EXPECT_EQ(b.m_nRaw, c.m_nStoredRaw) << int(c.m_nRaw) << " dz " << int(c.m_nDeadZone);
    }
}

TEST_F(ButtonRuleTest, EdgesAndHeldTime)
{
    Button b;
    Step(b, 10, 0xFF);
    EXPECT_TRUE(b.m_bPressed);
    EXPECT_FALSE(b.m_bReleased);
    EXPECT_EQ(b.m_pressTime, 10);
    EXPECT_EQ(b.m_heldTime, 0);
    Step(b, 30, 0xFF);
    EXPECT_FALSE(b.m_bPressed);
    EXPECT_EQ(b.m_heldTime, 20);
    Step(b, 50, 0);
    EXPECT_TRUE(b.m_bReleased);
    EXPECT_FALSE(b.m_bPressed);
    EXPECT_EQ(b.m_heldTime, 0);
    Step(b, 70, 0);
    EXPECT_FALSE(b.m_bReleased);
}

TEST_F(ButtonRuleTest, DoubleTapWithinTheTimeOfThePreviousPress)
{
    struct Case {
        int m_nGap;
        bool m_bDoubleTap;
    };
    for (Case const c : {Case{100, true}, Case{149, true}, Case{150, false}, Case{200, false}}) {
        Button b;
        Step(b, 1000, 0xFF);
        Step(b, 1010, 0);
        Step(b, 1000 + c.m_nGap, 0xFF);
        EXPECT_TRUE(b.m_bPressed);
        EXPECT_EQ(b.m_bDoubleTap, c.m_bDoubleTap) << c.m_nGap;
        Step(b, 1010 + c.m_nGap, 0xFF);
        EXPECT_FALSE(b.m_bDoubleTap) << "it lasts one frame";
    }
}

TEST_F(ButtonRuleTest, AFirstPressAfterTheResetIsNoDoubleTap)
{
    // The reset leaves the press time at 0: a first press early in the run
    // has no earlier press to follow.
    Button b;
    Step(b, 40, 0xFF);
    EXPECT_TRUE(b.m_bPressed);
    EXPECT_FALSE(b.m_bDoubleTap);
    EXPECT_EQ(b.m_pressTime, 40);
    Step(b, 50, 0);
    Step(b, 100, 0xFF);
    EXPECT_TRUE(b.m_bDoubleTap);
}

TEST_F(ButtonRuleTest, AutoRepeatScheduleAtTenTickFrames)
{
    Button b;
    std::vector<int> repeats;
    for (int t = 0; t <= 500; t += 10) {
        Step(b, t, 0xFF, true);
        if (b.m_bRepeat) {
            EXPECT_TRUE(b.m_bPressed) << t;
            repeats.push_back(t);
        }
    }
    // First when the held time passes 300; then each time more than 37 ticks
    // have passed since the last.
    std::vector<int> const expected = {310, 350, 390, 430, 470};
    EXPECT_EQ(repeats, expected);

    Button plain;
    for (int t = 0; t <= 500; t += 10) {
        Step(plain, t, 0xFF, false);
        EXPECT_FALSE(plain.m_bRepeat);
    }
}

TEST(InputStatics, StartValues)
{
    EXPECT_EQ(eInput::s_doubleTapTime, 150);
    EXPECT_EQ(eInput::s_repeatTime, 37);
    EXPECT_EQ(eInput::s_repeatDelayTime, 300);
    EXPECT_EQ(eInput::s_savedCurTime, 0);
}

} // namespace
