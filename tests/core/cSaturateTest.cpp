/*
 * Out-of-range, infinite and NaN floats go through the float-to-integer conversions, because a
 * plain C++ cast of such values is undefined.
 */
#include "core/cSaturate.h"

#include <gtest/gtest.h>

#include <limits>

TEST(cSaturate, TruncatesTowardZeroAndSaturates)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        int expected;
    };
    // The lowest int is written as -2147483647 - 1, as 2147483648 alone does not fit an int.
    Case const cases[] = {
        {0.0f, 0},
        {2.9f, 2},
        {-2.9f, -2},
        {3e9f, 2147483647},
        {-3e9f, -2147483647 - 1},
        {inf, 2147483647},
        {-inf, -2147483647 - 1},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {2147483520.0f, 2147483520}, // the largest float below 2^31 fits
    };
    for (Case const& c : cases) {
        EXPECT_EQ(cFloatToInt(c.x), c.expected) << c.x;
        // The second form differs in NaN alone.
        EXPECT_EQ(cTruncSatNaNMin<int>(c.x), c.x != c.x ? -2147483647 - 1 : c.expected) << c.x;
    }
}

TEST(cSaturate, UnsignedClampsNegativesToZero)
{
    EXPECT_EQ(cFloatToUInt(-1.0f), 0u);
    EXPECT_EQ(cFloatToUInt(5e9f), 4294967295u);
    // 4294967040 is 2^32 - 256, the largest float below 2^32, so it passes unclamped.
    EXPECT_EQ(cFloatToUInt(4294967040.0f), 4294967040u);
}
