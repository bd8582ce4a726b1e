/*
 * Checks that the bit reader undoes what the bit writer does, for integers, floats, fixed-point
 * numbers and raw bytes, and what it returns when the data runs out. Both streams advance
 * m_nBitPos through a byte buffer, lowest bit of each byte first, so reads must repeat the writes
 * in the same order, with the same widths and shortcut settings. m_bOverflow records that some
 * read went past the end.
 */
#include "core/cInStream.h"
#include "core/cOutStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

TEST(cInStream, IntegersExtendFromTheirWidth)
{
    struct Case {
        uint32_t bits;
        int width;
        int asSigned;
        unsigned asUnsigned;
    };
    // The top bit of the field decides the sign: 0x2D3 is 723, and with bit 9 set in a 10-bit
    // field the signed value is 723 - 1024 = -301.
    Case const cases[] = {
        {0xD, 4, -3, 13},
        {0x80, 8, -128, 128},
        {0x7F, 8, 127, 127},
        {0x2D3, 10, -301, 723},
        {0xFFFFFFFF, 32, -1, 0xFFFFFFFFu},
        {0x1, 1, -1, 1},
    };
    for (Case const& c : cases) {
        // Five bytes hold the widest case: 3 + 32 = 35 of 40 bits.
        std::vector<uint8_t> buf(5, 0);
        cOutStream out(buf.data(), 5);
        out.m_nBitPos = 3; // off a byte boundary
        out.Write(c.bits, c.width, false);

        cInStream in(buf.data(), 5);
        in.m_nBitPos = 3;
        int s = 0;
        in.Read(s, c.width, false);
        in.m_nBitPos = 3;
        unsigned u = 0;
        in.Read(u, c.width, false);
        EXPECT_EQ(s, c.asSigned) << c.bits;
        EXPECT_EQ(u, c.asUnsigned) << c.bits;
        EXPECT_EQ(in.m_nBitPos, 3 + c.width);
    }

    uint8_t const one = 0xFF;
    cInStream in(&one, 1);
    int v = 5;
    // A width of 0 uses no bits, not even a shortcut bit, and still overwrites the old 5 with 0.
    in.Read(v, 0, true);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(in.m_nBitPos, 0);
}

TEST(cInStream, FixedPointReadsBackInStepsOfTheFraction)
{
    // The low 12 bits are 3789, which is 3789 - 4096 = -307 as a signed number; divided by 2^10
    // that gives -0.2998046875.
    uint8_t const buf[2] = {0xCD, 0x0E}; // 0xECD in 12 bits
    cInStream in(buf, 2);
    float f = 0;
    in.Read(f, 2, 10, false);
    EXPECT_EQ(f, -0.2998046875f);
    EXPECT_EQ(in.m_nBitPos, 12);

    // Shortcut bits: 1 then 1 is 0.0, 1 then 0 is 1.0 (the opposite of the
    // full float's sense, which is also checked here).
    uint8_t const sc = 0x07; // bits 1,1, 1,0, 0...
    cInStream a(&sc, 1);
    float x0 = -1, x1 = -1, f1 = -1;
    a.Read(x0, 2, 10, true);
    a.Read(x1, 2, 10, true);
    EXPECT_EQ(x0, 0.0f);
    EXPECT_EQ(x1, 1.0f);
    cInStream b(&sc, 1);
    b.Read(f1, true);
    EXPECT_EQ(f1, 1.0f);
}

// Whatever the writer writes, the mirrored reader gives back (up to the
// documented losses: truncation to the width, fixed-point rounding, -0.0).
TEST(cInStream, MixedRoundTrip)
{
    std::mt19937 rng(5);
    std::vector<uint8_t> buf(4096, 0);
    cOutStream out(buf.data(), static_cast<int>(buf.size()));
    struct Op {
        int kind;
        int width;
        int frac;
        bool shortcut;
        uint32_t bits;
        float f;
    };
    std::vector<Op> ops;
    // Stopping at 30000 of 32768 bits leaves ample room for the last operation, so the writer does
    // not run out of buffer.
    while (out.m_nBitPos < 30000) {
        Op op{static_cast<int>(rng() % 5),
              static_cast<int>(rng() % 33),
              0,
              (rng() & 1) != 0,
              static_cast<uint32_t>(rng()),
              0};
        if (rng() % 4 == 0)
            op.bits &= 1; // exercise the 0 and 1 shortcut
        switch (op.kind) {
        case 0: out.Write(op.bits, op.width, op.shortcut); break;
        case 1: out.Write(static_cast<int>(op.bits), op.width, op.shortcut); break;
        case 2:
            op.f = (rng() % 4 == 0) ? static_cast<float>(op.bits & 1) : std::bit_cast<float>(op.bits);
            // The check below compares bit patterns, and a NaN's pattern may change when it is
            // passed as a float.
            if (std::isnan(op.f))
                op.f = 3.0f;
            out.Write(op.f, op.shortcut);
            break;
        case 3:
            op.frac = static_cast<int>(rng() % 20);
            // Gives 1 to 12 integer bits, sign included, and a total of at most 19 + 12 = 31 bits.
            op.width = op.frac + 1 + static_cast<int>(rng() % 12);
            op.f = static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / 64.0f;
            out.Write(op.f, op.width - op.frac, op.frac, op.shortcut);
            break;
        default:
            op.width = static_cast<int>(rng() % 5);
            out.WriteRaw(op.width, &op.bits);
            break;
        }
        ops.push_back(op);
    }
    ASSERT_FALSE(out.m_bOverflow);

    cInStream in(buf.data(), (out.m_nBitPos + 7) / 8);
    for (Op const& op : ops) {
        // Shifting a 32-bit value by 32 is undefined, so the full width gets its own mask.
        uint32_t const mask = op.width == 32 ? 0xFFFFFFFFu : (1u << op.width) - 1u;
        switch (op.kind) {
        case 0: {
            unsigned u;
            in.Read(u, op.width, op.shortcut);
            ASSERT_EQ(u, op.bits & mask);
            break;
        }
        case 1: {
            int s;
            in.Read(s, op.width, op.shortcut);
            uint32_t expected = op.bits & mask;
            // Copies the sign upwards: 0xD in 4 bits has bit 3 set and becomes 0xFFFFFFFD, which
            // is -3.
            if (op.width > 0 && op.width < 32 && ((expected >> (op.width - 1)) & 1))
                expected |= ~mask;
            ASSERT_EQ(s, static_cast<int>(expected));
            break;
        }
        case 2: {
            float f;
            in.Read(f, op.shortcut);
            ASSERT_EQ(std::bit_cast<uint32_t>(f), std::bit_cast<uint32_t>(op.shortcut && op.f == 0 ? 0.0f : op.f));
            break;
        }
        case 3: {
            float f;
            in.Read(f, op.width - op.frac, op.frac, op.shortcut);
            float const step = 1.0f / static_cast<float>(1 << op.frac);
            float const range = std::ldexp(1.0f, op.width - op.frac - 1);
            // A value outside the field's range cannot come back, so it is read to keep the
            // position in step but not compared. With 2 integer and 10 fraction bits the range is
            // -2 up to 2 less one step of 1/1024.
            if (op.f >= -range && op.f < range - step) {
                ASSERT_NEAR(f, op.f, step / 2) << op.width << "/" << op.frac;
            }
            break;
        }
        default: {
            uint32_t raw = 0;
            in.ReadRaw(op.width, &raw);
            ASSERT_EQ(std::memcmp(&raw, &op.bits, static_cast<size_t>(op.width)), 0);
            break;
        }
        }
    }
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    EXPECT_FALSE(in.m_bOverflow);
}

// The bytes of a received message are outside data: a read past m_nSize
// must stay inside the buffer (the vectors are sized exactly, so the
// sanitizer build sees any over-read), give zero bits, and say so.
TEST(cInStream, ReadsPastTheEndGiveZeroBitsAndFailSticky)
{
    std::vector<uint8_t> const buf = {0x11, 0x22, 0x33};
    cInStream in(buf.data(), 3);
    unsigned u = 0;
    in.Read(u, 24, false);
    EXPECT_EQ(u, 0x332211u);
    EXPECT_FALSE(in.m_bOverflow); // exactly to the end is fine

    in.m_nBitPos = 4;
    // 0x332211 shifted right by 4 is 0x33221; the position still moves by the full 32 bits.
    in.Read(u, 32, false);
    EXPECT_EQ(u, 0x00033221u); // bits 4..23 are data, the rest zero
    EXPECT_TRUE(in.m_bOverflow);
    EXPECT_EQ(in.m_nBitPos, 36);

    in.m_nBitPos = 0;
    in.Read(u, 8, false);
    EXPECT_EQ(u, 0x11u);
    EXPECT_TRUE(in.m_bOverflow); // sticky

    // Every form reads zero bits past the end.
    cInStream past(buf.data(), 3);
    // Bit 24 is the first one past the three bytes; the nonzero start values show that each read
    // stores its zero.
    past.m_nBitPos = 24;
    int s = 7;
    float f = 7, x = 7;
    past.Read(s, 16, true);
    past.Read(f, false);
    past.Read(x, 2, 10, false);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(x, 0.0f);
    EXPECT_TRUE(past.m_bOverflow);

    cInStream empty(nullptr, 0);
    empty.Read(u, 32, true);
    EXPECT_EQ(u, 0u);
    EXPECT_TRUE(empty.m_bOverflow);
}

TEST(cInStream, ReadRawPastTheEndCopiesWhatIsThereAndZeroes)
{
    std::vector<uint8_t> const buf = {1, 2, 3, 4, 5};
    cInStream in(buf.data(), 5);
    in.m_nBitPos = 3; // aligns to byte 1
    uint8_t dest[6];
    std::memset(dest, 0xEE, sizeof dest);
    // Bytes 1 to 4 are copied and two zeros fill the rest; the position ends at 8 + 48 = 56, as if
    // all six were there.
    in.ReadRaw(6, dest);
    EXPECT_EQ(std::vector<uint8_t>(dest, dest + 6), (std::vector<uint8_t>{2, 3, 4, 5, 0, 0}));
    EXPECT_TRUE(in.m_bOverflow);
    EXPECT_EQ(in.m_nBitPos, 56);

    // A negative count (a damaged length) reads nothing.
    cInStream neg(buf.data(), 5);
    std::memset(dest, 0xEE, sizeof dest);
    neg.ReadRaw(-4, dest);
    EXPECT_TRUE(neg.m_bOverflow);
    EXPECT_EQ(neg.m_nBitPos, 0);
    EXPECT_EQ(dest[0], 0xEE);

    cInStream exact(buf.data(), 5);
    exact.ReadRaw(5, dest);
    EXPECT_FALSE(exact.m_bOverflow);
}

TEST(cInStream, PositionsNearTheLimitSaturate)
{
    std::vector<uint8_t> const buf = {0xFF};
    cInStream in(buf.data(), 1);
    // Adding 32 to this position would overflow int32_t, so the stream has to stop at the maximum
    // instead.
    in.m_nBitPos = std::numeric_limits<int32_t>::max() - 3;
    unsigned u = 1;
    in.Read(u, 32, false);
    EXPECT_EQ(u, 0u);
    EXPECT_TRUE(in.m_bOverflow);
    EXPECT_EQ(in.m_nBitPos, std::numeric_limits<int32_t>::max());
    uint8_t dest[2] = {9, 9};
    in.ReadRaw(2, dest);
    EXPECT_EQ(dest[0], 0);
    EXPECT_EQ(in.m_nBitPos, std::numeric_limits<int32_t>::max());
}
