#include "sdk/ax_convert.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The converter's step as the 64-bit product gives it.
int32_t WideInterpolate(int32_t nPrevious, int32_t nDifference, uint32_t nFraction)
{
    return nPrevious + static_cast<int32_t>((static_cast<int64_t>(nDifference) * nFraction) >> 16);
}

TEST(AXConvert, SplitProductGivesTheWideProductsStep)
{
    // Every difference two 16-bit samples make, at the fractions where the
    // split between the bytes carries or rounds towards minus infinity.
    uint32_t const fractions[] = {0, 1, 0xFF, 0x100, 0x101, 0x7FFF, 0x8000, 0x80FF, 0xFF00, 0xFFFE, 0xFFFF};
    for (int32_t nDifference = -65535; nDifference <= 65535; ++nDifference)
        for (uint32_t nFraction : fractions)
            ASSERT_EQ(ax::InterpolateSample(-32768, nDifference, nFraction),
                      WideInterpolate(-32768, nDifference, nFraction))
                << nDifference << " at " << nFraction;
    // Every fraction for the differences at and near the extremes.
    int32_t const differences[] = {-65535, -65534, -257, -256, -255, -1, 1, 255, 256, 257, 65534, 65535};
    for (int32_t nDifference : differences)
        for (uint32_t nFraction = 0; nFraction <= 0xFFFF; ++nFraction)
            ASSERT_EQ(ax::InterpolateSample(32767, nDifference, nFraction),
                      WideInterpolate(32767, nDifference, nFraction))
                << nDifference << " at " << nFraction;
}

} // namespace
