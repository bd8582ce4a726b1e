/*
 * Checks the tick-to-second conversion, addition, assignment and bit streaming of cTimeValue. The
 * streaming tests write through cOutStream, check the bit position, then read the same buffer back
 * through cInStream, so writer and reader must agree on the layout.
 */
#include "core/cTimeValue.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>

namespace {

TEST(cTimeValue, ConstantsAndSeconds)
{
    EXPECT_EQ(cTimeValue::TICKS_PER_SECOND, 600);
    // Comparing the bit pattern demands 1/600 rounded to the nearest float, with no tolerance.
    EXPECT_EQ(std::bit_cast<uint32_t>(cTimeValue::SECONDS_PER_TICK), 0x3ADA740Eu);

    struct Case {
        int nTicks;
        float fSeconds;
    };
    Case const cases[] = {{0, 0.0f}, {600, 1.0f}, {-300, -0.5f}, {20, 1.0f / 30.0f}, {36000, 60.0f}};
    for (Case const& c : cases) {
        EXPECT_FLOAT_EQ(cTimeValue(c.nTicks).GetSeconds(), c.fSeconds) << c.nTicks;
    }
}

TEST(cTimeValue, AddsWithThe32BitWrap)
{
    cTimeValue t(INT_MAX);
    t += cTimeValue(1);
    EXPECT_EQ(static_cast<int>(t), INT_MIN);
    t += cTimeValue(-1);
    EXPECT_EQ(static_cast<int>(t), INT_MAX);
    cTimeValue u(5);
    u = t;
    EXPECT_EQ(static_cast<int>(u), INT_MAX);
}

// 0 and 1 take the shortcut's two bits (flag 1, then the value); any other
// value the flag 0 and 32 bits, least significant first.
TEST(cTimeValue, StreamsWithTheTwoValueShortcut)
{
    uint8_t buffer[8];
    std::memset(buffer, 0, sizeof(buffer));
    cOutStream out(buffer, sizeof(buffer));
    cTimeValue(0).Write(out);
    EXPECT_EQ(out.m_nBitPos, 2);
    cTimeValue(1).Write(out);
    EXPECT_EQ(out.m_nBitPos, 4);
    cTimeValue(-1).Write(out);
    EXPECT_EQ(out.m_nBitPos, 37);
    // Bits fill a byte from the lowest up: 1,0 for zero, 1,1 for one, then flag 0 and the first
    // three ones of -1 give 0xED. The last five ones give 0x1F, and byte 5 stays untouched.
    uint8_t const expected[] = {0xED, 0xFF, 0xFF, 0xFF, 0x1F, 0x00};
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof(expected)), 0);

    cInStream in(buffer, 5);
    int const readBack[] = {0, 1, -1};
    for (int nExpected : readBack) {
        // 12345 is none of the expected values, so a Read that stores nothing fails.
        cTimeValue t(12345);
        t.Read(in);
        EXPECT_EQ(static_cast<int>(t), nExpected);
    }
    EXPECT_FALSE(in.m_bOverflow);
}

TEST(cTimeValue, ExtremesRoundTrip)
{
    // 2 is the first value above the shortcut.
    int const values[] = {2, 600, -600, INT_MAX, INT_MIN};
    for (int nValue : values) {
        uint8_t buffer[5] = {};
        cOutStream out(buffer, sizeof(buffer));
        cTimeValue(nValue).Write(out);
        EXPECT_EQ(out.m_nBitPos, 33);
        cInStream in(buffer, sizeof(buffer));
        cTimeValue t(0);
        t.Read(in);
        EXPECT_EQ(static_cast<int>(t), nValue);
    }
}

} // namespace
