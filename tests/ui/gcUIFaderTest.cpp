#include "ui/gcUIFader.h"

#include "platform/eConfigBase.h"
#include "render/eMaterial.h"
#include "ui/gcUI.h"

#include <gtest/gtest.h>

namespace {

// The ramp is the duration less two frames, so that the cover is whole (or
// gone) a little before the fade's time is up.
TEST(gcUIFader, RampsOverTheDurationLessTwoFrames)
{
    int const nFrame = eConfigBase::s_updateTime;
    int const nDuration = 12 * nFrame;
    float const fStep = 1.0f / 10.0f;
    struct Case {
        char const* pName;
        bool bRising;
        float fFirst;  // alpha after the first update
        float fSecond; // after the second
        bool bActiveAtEnd;
        float fEnd;
    } const kCases[] = {
        {"rising", true, fStep, 2 * fStep, true, 1.0f},
        // A falling fade keeps its alpha for its first frame.
        {"falling", false, 1.0f, 1.0f - fStep, false, 0.0f},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        gcUIFader fader;
        fader.Fade(c.bRising, true, cHandleT<eMaterial>(), 0.0f, nDuration, nullptr, cHandle(), 0.0f);
        EXPECT_TRUE(fader.IsActive());
        fader.Update(nFrame);
        EXPECT_FLOAT_EQ(fader.GetAlpha(), c.fFirst);
        fader.Update(nFrame);
        EXPECT_FLOAT_EQ(fader.GetAlpha(), c.fSecond);
        for (int i = 0; i < 12; ++i)
            fader.Update(nFrame);
        EXPECT_EQ(fader.IsActive(), c.bActiveAtEnd);
        EXPECT_FLOAT_EQ(fader.GetAlpha(), c.fEnd);
    }
}

TEST(gcUIFader, AZeroDurationEndsAtTheFirstUpdateAndResetKeepsTheLook)
{
    gcUIFader fader;
    fader.Fade(true, false, cHandleT<eMaterial>(), 24.0f, 0, nullptr, cHandle(), 0.0f);
    fader.Update(1);
    EXPECT_FLOAT_EQ(fader.GetAlpha(), 1.0f);
    EXPECT_TRUE(fader.IsActive()) << "a risen cover stays until the next fade or reset";
    // Falling without reset starts from the alpha reached.
    fader.Fade(false, false, cHandleT<eMaterial>(), 24.0f, 0, nullptr, cHandle(), 0.0f);
    fader.Update(1);
    EXPECT_FLOAT_EQ(fader.GetAlpha(), 1.0f);
    fader.Update(1);
    EXPECT_FALSE(fader.IsActive());
    fader.Fade(true, true, cHandleT<eMaterial>(), 24.0f, 600, nullptr, cHandle(), 0.0f);
    fader.Reset();
    EXPECT_EQ(fader.GetFlags(), 0u);
    EXPECT_FLOAT_EQ(fader.GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(fader.GetBarHeight(), 24.0f);
    // Inactive: an update changes nothing.
    fader.Update(600);
    EXPECT_FLOAT_EQ(fader.GetAlpha(), 0.0f);
}

TEST(gcUIFader, TheLayerUpdatesAndResetsBothFadersAndCopiesThem)
{
    gcUI ui(nullptr, gcUI::s_nWorldLayer);
    ui.GetLetterboxFader().Fade(true, true, cHandleT<eMaterial>(), 0.0f, 0, nullptr, cHandle(), 0.0f);
    ui.GetScreenFader().Fade(true, true, cHandleT<eMaterial>(), 0.0f, 0, nullptr, cHandle(), 0.0f);
    ui.Update(1);
    EXPECT_FLOAT_EQ(ui.GetLetterboxFader().GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(ui.GetScreenFader().GetAlpha(), 1.0f);
    gcUI copy(nullptr, 0);
    copy = ui;
    EXPECT_TRUE(copy.GetScreenFader().IsActive());
    ui.Reset();
    EXPECT_FALSE(ui.GetLetterboxFader().IsActive());
    EXPECT_FALSE(ui.GetScreenFader().IsActive());
}

} // namespace
