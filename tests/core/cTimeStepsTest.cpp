#include "core/cTimeSteps.h"

#include <gtest/gtest.h>

// Compile-time values: a static initialiser of any file may read them.
static_assert(cTimeSteps::s_nUpdateTime == 20);
static_assert(cTimeSteps::s_fEaseRate == 0.01f);

TEST(cTimeSteps, StartValuesAtSixHundredTicksASecond)
{
    struct Case {
        char const* pWhat;
        int nTicks;
        int nExpected;
    };
    Case const cases[] = {
        {"frame step", cTimeSteps::s_nUpdateTime, 20},
        {"double tap", cTimeSteps::s_nDoubleTapTime, 150},
        {"repeat, truncated from 37.5", cTimeSteps::s_nRepeatTime, 37},
        {"repeat delay", cTimeSteps::s_nRepeatDelayTime, 300},
        {"ticks per animation frame", cTimeSteps::s_nTicksPerFrame, 20},
        {"ease time, four frames", cTimeSteps::s_nEaseTime, 80},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.nTicks, c.nExpected) << c.pWhat;
    // Single precision: 1/100 as a float, not as a double rounded later.
    EXPECT_EQ(cTimeSteps::s_fEaseRate, 1.0f / 100.0f);
}
