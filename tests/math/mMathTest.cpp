#include "math/mMath.h"

#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(mRound, HalvesAwayFromZeroAfterFloatAddition)
{
    struct Case {
        float x;
        int expected;
    } const cases[] = {
        {2.5f, 3},
        {-2.5f, -3},
        {-0.4f, 0},
        {0.4f, 0},
        {1.49f, 1},
        {-1.5f, -2},
        // 0.49999997 + 0.5 rounds to 1.0f before the truncation.
        {0.49999997f, 1},
        {-0.49999997f, -1},
        // Out of range and NaN saturate instead of being undefined.
        {3.0e9f, INT_MAX},
        {-3.0e9f, INT_MIN},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (Case const& c : cases)
        EXPECT_EQ(mRound(c.x), c.expected) << "x = " << c.x;
}

TEST(mAdjustHeading, OneCorrectionOnly)
{
    struct Case {
        float h, expected;
    } const cases[] = {
        {190.0f, -170.0f}, {-190.0f, 170.0f}, {180.0f, 180.0f},   {-180.0f, -180.0f},
        {540.0f, 180.0f},  {600.0f, 240.0f},  {-600.0f, -240.0f}, {0.0f, 0.0f},
    };
    for (Case const& c : cases)
        EXPECT_EQ(mAdjustHeading(c.h), c.expected) << "h = " << c.h;
}

TEST(mClamp, LowerBoundTestedFirst)
{
    struct Case {
        float x, lo, hi, expected;
    } const cases[] = {
        {5.0f, 0.0f, 1.0f, 1.0f},
        {0.0f, 0.0f, 1.0f, 0.0f},
        {0.5f, 0.0f, 1.0f, 0.5f},
        {-3.0f, 0.0f, 1.0f, 0.0f},
        // lo > hi: lo for x <= lo, hi for everything above.
        {0.5f, 2.0f, 1.0f, 2.0f},
        {3.0f, 2.0f, 1.0f, 1.0f},
    };
    for (Case const& c : cases)
        EXPECT_EQ(mClamp<float>(c.x, c.lo, c.hi), c.expected) << c.x << " in [" << c.lo << ", " << c.hi << "]";
}

TEST(mApproxZero, ToleranceIsInclusive)
{
    EXPECT_TRUE(mApproxZero(-0.00001f, 0.00001f));
    EXPECT_TRUE(mApproxZero(0.00001f, 0.00001f));
    EXPECT_TRUE(mApproxZero(0.0f, 0.0f));
    EXPECT_FALSE(mApproxZero(0.0000101f, 0.00001f));
    EXPECT_FALSE(mApproxZero(-1.0f, 0.5f));
}

TEST(mTrig, DoubleEvaluationRoundedToFloat)
{
    // The wrappers must not lose precision to a float evaluation: the value
    // of the double function rounded once.
    float const xs[] = {0.5f, 1.5707964f, 3.1415927f, 100.0f, -2.25f};
    for (float x : xs) {
        EXPECT_EQ(mSin(x), static_cast<float>(std::sin(static_cast<double>(x))));
        EXPECT_EQ(mCos(x), static_cast<float>(std::cos(static_cast<double>(x))));
    }
    // cos of pi/2 rounded to float is the float nearest -4.371139e-08, not 0.
    EXPECT_FLOAT_EQ(mCos(90.0f * mDEG_TO_RAD), -4.371139e-08f);
    EXPECT_EQ(mAtan2(-0.0f, -1.0f), -3.1415927f);
    EXPECT_EQ(mSqrt(2.0f), 1.4142135f);
}
