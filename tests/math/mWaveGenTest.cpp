#include "math/mWaveGen.h"

#include <cmath>

#include <gtest/gtest.h>

TEST(mWaveGen, WaveTypeTable)
{
    struct Case {
        int type;
        float phase, frequency, time, expected;
    } const cases[] = {
        // Types 0 and 1 ignore time, phase and frequency, even when they are
        // not finite.
        {0, 0.3f, 7.0f, 123.4f, 10.0f},
        {0, 0.0f, INFINITY, 1.0f, 10.0f},
        {1, 0.3f, 7.0f, 123.4f, 12.0f},
        {1, NAN, 1.0f, 1.0f, 12.0f},
        // Unknown types give base.
        {9, 0.0f, 1.0f, 0.25f, 10.0f},
        {-1, 0.0f, 1.0f, 0.25f, 10.0f},
        // Sine: a quarter cycle is the peak.
        {2, 0.0f, 1.0f, 0.25f, 12.0f},
        {2, 0.0f, 1.0f, 0.75f, 8.0f},
        // Triangle: -1 at f = 0, 1 at f = 0.5 exactly.
        {3, 0.0f, 1.0f, 0.0f, 8.0f},
        {3, 0.0f, 1.0f, 0.25f, 10.0f},
        {3, 0.0f, 1.0f, 0.5f, 12.0f},
        {3, 0.0f, 1.0f, 0.75f, 10.0f},
        // Square: f = 0.5 exactly is already the low half.
        {4, 0.0f, 1.0f, 0.25f, 12.0f},
        {4, 0.0f, 1.0f, 0.5f, 8.0f},
        // Ramps.
        {5, 0.0f, 1.0f, 0.75f, 11.5f},
        {6, 0.0f, 1.0f, 0.75f, 10.5f},
        {7, 0.0f, 1.0f, 0.75f, 11.5f},
        // Phase is added before the frequency scales: (0 + 0.125) * 2 = 0.25.
        {5, 0.125f, 2.0f, 0.0f, 10.5f},
        // Only the fraction of the cycle counts.
        {5, 0.0f, 1.0f, 3.25f, 10.5f},
        // Negative x: f in (-1, 0], shapes leave their ranges.
        {5, 0.0f, 1.0f, -0.25f, 9.5f},
        {3, 0.0f, 1.0f, -0.25f, 6.0f},
        {4, 0.0f, 1.0f, -0.75f, 12.0f},
    };
    for (Case const& c : cases) {
        mWaveGen const w = {10.0f, 2.0f, c.phase, c.frequency, c.type};
        EXPECT_NEAR(w.Calculate(c.time), c.expected, 1e-5f)
            << "type " << c.type << " phase " << c.phase << " frequency " << c.frequency << " time " << c.time;
    }
}

TEST(mWaveGen, TruncationSaturatesOutsideTheIntegerRange)
{
    // x = 3e9 truncates to the largest int (which becomes 2^31 as a float),
    // as the console's conversion does, instead of being undefined.
    mWaveGen const w = {0.0f, 1.0f, 0.0f, 1.0f, mWaveGen::kRampUp};
    EXPECT_EQ(w.Calculate(3.0e9f), 3.0e9f - 2147483648.0f);
    mWaveGen const n = {0.0f, 1.0f, 0.0f, 1.0f, mWaveGen::kSine};
    EXPECT_TRUE(std::isnan(n.Calculate(NAN)));
}
