#include "platform/eHomeButton.h"

#include "tests/platform/VideoFixture.h"

namespace {

class HomeButtonTest : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        eHomeButton::s_nHomeButtonDisableCounter = 0;
        eHomeButton::s_bShowNotAvailIcon = true;
        eHomeButton::s_state = eHomeButton::STATE_HIDDEN;
        eHomeButton::s_fadeAlpha = 255;
        eHomeButton::s_totalFrame = eHomeButton::s_fadeFrame = 0;
    }
};

TEST_F(HomeButtonTest, DisableCounterNestsAndNeverGoesNegative)
{
    eHomeButton::EnableHomeButton(false, true);
    eHomeButton::EnableHomeButton(false, true);
    EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 2);
    eHomeButton::EnableHomeButton(true, true);
    EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 1) << "two disables need two enables";
    eHomeButton::EnableHomeButton(true, true);
    eHomeButton::EnableHomeButton(true, true);
    EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 0);
    EXPECT_EQ(eHomeButton::s_fadeAlpha, 0);
    EXPECT_EQ(eHomeButton::s_state, eHomeButton::STATE_HIDDEN);

    // A disable without the icon suppresses it until the counter is 0 again.
    eHomeButton::EnableHomeButton(false, false);
    eHomeButton::EnableHomeButton(false, true);
    EXPECT_FALSE(eHomeButton::s_bShowNotAvailIcon);
    eHomeButton::EnableHomeButton(true, true);
    eHomeButton::EnableHomeButton(true, true);
    EXPECT_TRUE(eHomeButton::s_bShowNotAvailIcon);
}

TEST_F(HomeButtonTest, IconFadesInStaysAndFadesOutOverNinetyFrames)
{
    eHomeButton::s_state = eHomeButton::STATE_FADE_IN;
    int nFrames = 0;
    while (eHomeButton::IsHomeBtnNotAvailIconShown() && nFrames < 1000) {
        eHomeButton::Update();
        ++nFrames;
        if (nFrames == 1) {
            EXPECT_EQ(eHomeButton::s_fadeAlpha, 238) << "255 x 14 / 15";
        } else if (nFrames == 15) {
            EXPECT_EQ(eHomeButton::s_fadeAlpha, 0);
        } else if (nFrames == 50) {
            EXPECT_EQ(eHomeButton::s_state, eHomeButton::STATE_SHOWN);
        }
    }
    // 15 frames in, shown until frame 75 (the change to fading out takes
    // that frame's update), 15 out.
    EXPECT_EQ(nFrames, 91);
    EXPECT_EQ(eHomeButton::s_fadeAlpha, 255);
    // While hidden nothing moves; without the menu a Home check does nothing.
    eHomeButton::Update();
    eHomeButton::CheckHomeButtonPressed();
    EXPECT_EQ(eHomeButton::s_state, eHomeButton::STATE_HIDDEN);
}

} // namespace
