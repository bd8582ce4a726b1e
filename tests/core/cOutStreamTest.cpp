#include "core/cCRC.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

int Bit(std::vector<uint8_t> const& buf, int p) { return (buf[p / 8] >> (p % 8)) & 1; }

// The first bits of buf, as 0/1 values in stream order.
std::vector<int> Bits(std::vector<uint8_t> const& buf, int count)
{
    std::vector<int> out;
    for (int p = 0; p < count; ++p)
        out.push_back(Bit(buf, p));
    return out;
}

} // namespace

TEST(cOutStream, StartsEmpty)
{
    uint8_t buf[4];
    cOutStream s(buf, 4);
    EXPECT_EQ(s.m_pBuffer, buf);
    EXPECT_EQ(s.m_nCapacity, 4);
    EXPECT_EQ(s.m_nBitPos, 0);
    EXPECT_EQ(s.m_nCRC, 0u);
    EXPECT_EQ(s.m_nCRCBitPos, 0);
    EXPECT_FALSE(s.m_bCRCEnabled || s.m_bSend || s.m_bOverflow);
}

TEST(cOutStream, IntegersAreLaidOutLeastSignificantBitFirst)
{
    std::vector<uint8_t> buf(4, 0);
    cOutStream s(buf.data(), 4);
    s.Write(723u, 10, false);
    EXPECT_EQ(s.m_nBitPos, 10);
    EXPECT_EQ(buf, (std::vector<uint8_t>{0xD3, 0x02, 0x00, 0x00}));

    std::vector<uint8_t> small(1, 0);
    cOutStream t(small.data(), 1);
    t.Write(5u, 3, false);
    t.Write(1u, 1, false);
    EXPECT_EQ(small[0], 0x0D);

    // At a byte boundary a 32-bit integer is its little-endian image;
    // bits above the width are dropped.
    std::vector<uint8_t> word(5, 0);
    cOutStream u(word.data(), 5);
    u.Write(0x12345678, 32, false);
    u.Write(0x1FFu, 4, false);
    EXPECT_EQ(word, (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0x0F}));
}

TEST(cOutStream, FullFloatIsItsBigEndianBytes)
{
    std::vector<uint8_t> buf(8, 0);
    cOutStream s(buf.data(), 8);
    s.Write(1.0f, false);
    s.Write(-2.5f, false); // 0xC0200000
    EXPECT_EQ(s.m_nBitPos, 64);
    EXPECT_EQ(buf, (std::vector<uint8_t>{0x3F, 0x80, 0x00, 0x00, 0xC0, 0x20, 0x00, 0x00}));
}

TEST(cOutStream, ShortcutForms)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        char const* name;
        std::function<void(cOutStream&)> write;
        int bits;
        std::vector<int> first; // the leading bits
    };
    Case const cases[] = {
        {"u0/32", [](cOutStream& s) { s.Write(0u, 32, true); }, 2, {1, 0}},
        {"u1/32", [](cOutStream& s) { s.Write(1u, 32, true); }, 2, {1, 1}},
        {"u2/32", [](cOutStream& s) { s.Write(2u, 32, true); }, 33, {0, 0, 1, 0}},
        {"u5/3", [](cOutStream& s) { s.Write(5u, 3, true); }, 4, {0, 1, 0, 1}},
        {"u1/2 has no flag", [](cOutStream& s) { s.Write(1u, 2, true); }, 2, {1, 0}},
        {"u0/1 has no flag", [](cOutStream& s) { s.Write(0u, 1, true); }, 1, {0}},
        {"u/0 writes nothing", [](cOutStream& s) { s.Write(7u, 0, true); }, 0, {}},
        {"s1/8", [](cOutStream& s) { s.Write(1, 8, true); }, 2, {1, 1}},
        {"s-1/8", [](cOutStream& s) { s.Write(-1, 8, true); }, 9, {0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"s0/8 without", [](cOutStream& s) { s.Write(0, 8, false); }, 8, {0, 0}},
        {"f0.0", [](cOutStream& s) { s.Write(0.0f, true); }, 2, {1, 0}},
        {"f-0.0", [](cOutStream& s) { s.Write(-0.0f, true); }, 2, {1, 0}},
        {"f1.0", [](cOutStream& s) { s.Write(1.0f, true); }, 2, {1, 1}},
        {"f2.0", [](cOutStream& s) { s.Write(2.0f, true); }, 33, {0}},
        {"fNaN", [nan](cOutStream& s) { s.Write(nan, true); }, 33, {0}},
        {"f1.0 without", [](cOutStream& s) { s.Write(1.0f, false); }, 32, {1, 1, 1, 1, 1, 1, 0, 0}},
        // The fixed-point form marks 0.0 with a 1 bit, the opposite sense.
        {"x1.0", [](cOutStream& s) { s.Write(1.0f, 2, 10, true); }, 2, {1, 0}},
        {"x0.0", [](cOutStream& s) { s.Write(0.0f, 2, 10, true); }, 2, {1, 1}},
        {"x0.0004", [](cOutStream& s) { s.Write(0.0004f, 2, 10, true); }, 2, {1, 1}},
        {"x-0.0004", [](cOutStream& s) { s.Write(-0.0004f, 2, 10, true); }, 2, {1, 1}},
        {"x0.5", [](cOutStream& s) { s.Write(0.5f, 2, 10, true); }, 13, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
    };
    for (Case const& c : cases) {
        std::vector<uint8_t> buf(8, 0);
        cOutStream s(buf.data(), 8);
        c.write(s);
        EXPECT_EQ(s.m_nBitPos, c.bits) << c.name;
        EXPECT_EQ(Bits(buf, static_cast<int>(c.first.size())), c.first) << c.name;
    }
}

TEST(cOutStream, FixedPointRoundsHalfAwayFromZeroAndWraps)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        unsigned code;
    };
    // 2 integer and 10 fraction bits: a 12-bit two's complement code.
    Case const cases[] = {
        {0.5f, 0x200}, {-0.3f, 0xECD},          {1.9990234375f, 0x7FF},   {-2.0f, 0x800},
        {2.0f, 0x800}, {0.00048828125f, 0x001}, {-0.00048828125f, 0xFFF}, {0.000488f, 0x000},
        {nan, 0x000},  {1e12f, 0xFFF},          {-1e12f, 0x000}, // saturate, then wrap
    };
    for (Case const& c : cases) {
        std::vector<uint8_t> buf(2, 0);
        cOutStream s(buf.data(), 2);
        s.Write(c.value, 2, 10, false);
        EXPECT_EQ(s.m_nBitPos, 12);
        EXPECT_EQ(buf[0] | (buf[1] << 8), static_cast<int>(c.code)) << c.value;
    }
}

// The rounding is one single-precision multiply-add, as peers compute it:
// from 2^23 on, where floats are whole numbers, adding one half is a tie
// that rounds to even, so an odd integer moves one step away from zero and
// 2^24 - 1 becomes 2^24, which wraps in 25 bits. Kept as it is: every
// console writes these codes.
TEST(cOutStream, FixedPointRoundingOfLargeMagnitudesIsTheSingleRoundedSum)
{
    struct Case {
        float value;
        uint32_t code; // 25 bits, no fraction
        float readBack;
    };
    Case const cases[] = {
        {8388608.0f, 0x0800000, 8388608.0f},    // 2^23, even: stays
        {8388609.0f, 0x0800002, 8388610.0f},    // odd: one step up
        {8388610.0f, 0x0800002, 8388610.0f},    // even: stays
        {-8388609.0f, 0x17FFFFE, -8388610.0f},  // odd: one step down
        {16777215.0f, 0x1000000, -16777216.0f}, // 2^24 - 1 becomes 2^24 and wraps
        {8388607.0f, 0x07FFFFF, 8388607.0f},    // below 2^23 the half is exact
    };
    for (Case const& c : cases) {
        uint8_t buf[4] = {};
        cOutStream s(buf, 4);
        s.Write(c.value, 25, 0, false);
        uint32_t const code = buf[0] | buf[1] << 8 | buf[2] << 16 | uint32_t{buf[3]} << 24;
        EXPECT_EQ(code, c.code) << c.value;
        cInStream in(buf, 4);
        float f = 0.0f;
        in.Read(f, 25, 0, false);
        EXPECT_EQ(f, c.readBack) << c.value;
    }
}

TEST(cOutStream, WriteChangesOnlyTheBitsItCovers)
{
    std::vector<uint8_t> buf(4, 0xAA);
    cOutStream s(buf.data(), 4);
    s.m_nBitPos = 5;
    s.Write(0u, 13, false); // bits 5 to 17
    EXPECT_EQ(buf, (std::vector<uint8_t>{0x0A, 0x00, 0xA8, 0xAA}));
}

// Mixed widths at every alignment against a bit-by-bit model of the layout,
// over a buffer that starts with noise that must survive where not written.
TEST(cOutStream, MixedWritesMatchABitModel)
{
    std::mt19937 rng(3);
    std::vector<uint8_t> buf(512);
    for (uint8_t& b : buf)
        b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> model = buf;
    auto put = [&model](int pos, uint64_t value, int n) {
        for (int i = 0; i < n; ++i) {
            uint8_t const m = static_cast<uint8_t>(1u << ((pos + i) % 8));
            model[(pos + i) / 8] =
                static_cast<uint8_t>(((value >> i) & 1) ? model[(pos + i) / 8] | m : model[(pos + i) / 8] & ~m);
        }
    };

    cOutStream s(buf.data(), static_cast<int>(buf.size()));
    while (s.m_nBitPos < 3600) {
        int const pos = s.m_nBitPos;
        int const n = static_cast<int>(rng() % 33);
        uint32_t const value = rng();
        switch (rng() % 3) {
        case 0:
            s.Write(value, n, false);
            put(pos, value, n);
            break;
        case 1: {
            s.Write(static_cast<int>(value), n, false);
            put(pos, value, n);
            break;
        }
        default: {
            // Bits copied from memory, up to several words at a time.
            std::vector<uint8_t> src(13);
            for (uint8_t& b : src)
                b = static_cast<uint8_t>(rng());
            int const count = static_cast<int>(rng() % 101);
            s.WriteBits(src.data(), count);
            for (int i = 0; i < count; ++i)
                put(pos + i, (src[i / 8] >> (i % 8)) & 1, 1);
            break;
        }
        }
        ASSERT_EQ(buf, model) << "after a write at bit " << pos;
    }
    EXPECT_FALSE(s.m_bOverflow);
}

TEST(cOutStream, OverflowIsStickyAndStillCountsBits)
{
    std::vector<uint8_t> buf(3, 0x5A); // capacity 1 plus two guard bytes
    cOutStream s(buf.data(), 1);
    s.Write(0xFFu, 8, false);
    EXPECT_FALSE(s.m_bOverflow);
    EXPECT_EQ(buf[0], 0xFF);

    s.Write(0u, 1, false);
    EXPECT_TRUE(s.m_bOverflow);
    EXPECT_EQ(s.m_nBitPos, 9);

    s.m_nBitPos = 0; // rewinding does not clear it
    s.Write(0u, 8, false);
    s.Write(5u, 32, true);
    s.WriteBits(buf.data(), 7);
    EXPECT_EQ(s.m_nBitPos, 8 + 33 + 7);
    EXPECT_EQ(buf, (std::vector<uint8_t>{0xFF, 0x5A, 0x5A}));
}

TEST(cOutStream, WriteThatWouldPassTheCapacityWritesNoneOfItsBits)
{
    std::vector<uint8_t> buf(3, 0);
    cOutStream s(buf.data(), 2);
    s.m_nBitPos = 10;
    s.Write(0xFFFFu, 16, false);
    EXPECT_TRUE(s.m_bOverflow);
    EXPECT_EQ(s.m_nBitPos, 26);
    EXPECT_EQ(buf, (std::vector<uint8_t>{0, 0, 0}));
}

TEST(cOutStream, WriteRawAlignsToAByte)
{
    std::vector<uint8_t> buf(4, 0xFF);
    cOutStream s(buf.data(), 4);
    s.Write(0u, 3, false);
    uint8_t const raw[2] = {0x12, 0x34};
    s.WriteRaw(2, raw);
    EXPECT_EQ(s.m_nBitPos, 24);
    EXPECT_EQ(buf, (std::vector<uint8_t>{0xF8, 0x12, 0x34, 0xFF}));

    // Aligned to bit 8, three more bytes would need 4 of a capacity of 3.
    std::vector<uint8_t> small(4, 0);
    cOutStream t(small.data(), 3);
    t.m_nBitPos = 3;
    uint8_t const three[3] = {1, 2, 3};
    t.WriteRaw(3, three);
    EXPECT_TRUE(t.m_bOverflow);
    EXPECT_EQ(t.m_nBitPos, 32);
    EXPECT_EQ(small, (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(cOutStream, CrcSectionFollowsTheWrites)
{
    std::vector<uint8_t> buf(16, 0);
    cOutStream s(buf.data(), 16);
    s.Write(0x15u, 5, false); // before the section
    s.m_nCRC = 0;
    s.m_nCRCBitPos = s.m_nBitPos;
    s.m_bCRCEnabled = true;
    s.Write(723u, 10, false);
    s.Write(1.5f, false);
    unsigned int const mid = s.GetCRC();
    EXPECT_EQ(mid, cCRC::Calc(buf.data(), 5, 47, 0));
    EXPECT_EQ(s.GetCRC(), mid); // no write between: the same value
    EXPECT_EQ(s.m_nCRCBitPos, 47);

    // Each GetCRC continues from the register it left.
    s.Write(-7, 12, true);
    unsigned int const end = s.GetCRC();
    EXPECT_EQ(end, cCRC::Calc(buf.data(), 47, s.m_nBitPos, mid));

    // Disabled, the register stays as it was whatever is written.
    s.m_bCRCEnabled = false;
    s.Write(99u, 20, false);
    EXPECT_EQ(s.GetCRC(), end);
    EXPECT_EQ(s.m_nCRCBitPos, 60);
}

// An overflowed stream keeps counting bits past its buffer; its CRC covers
// the buffer and never reads beyond it.
TEST(cOutStream, CrcOfAnOverflowedStreamCoversTheCapacity)
{
    // The stream owns the first 16 bytes; the rest is other memory, which a
    // CRC past the capacity would fold in.
    std::vector<uint8_t> memory(160, 0xA5);
    cOutStream s(memory.data(), 16);
    s.m_bCRCEnabled = true;
    std::vector<uint8_t> const bytes(160, 0x3C);
    for (uint8_t b : bytes)
        s.Write(static_cast<unsigned int>(b), 8, false);
    EXPECT_TRUE(s.m_bOverflow);
    EXPECT_EQ(s.m_nBitPos, 160 * 8);
    unsigned int const crc = s.GetCRC();
    EXPECT_EQ(crc, cCRC::Calc(memory.data(), 0, 16 * 8, 0));
    EXPECT_EQ(s.m_nCRCBitPos, s.m_nBitPos);
    // Further writes past the end add nothing to the register.
    s.Write(1u, 8, false);
    EXPECT_EQ(s.GetCRC(), crc);

    // A buffer of exactly the capacity, so that a read past it is caught
    // by the sanitizer build; a section starting mid-buffer covers its rest.
    std::vector<uint8_t> exact(16, 0);
    cOutStream t(exact.data(), 16);
    t.Write(0x5u, 4, false);
    t.m_nCRCBitPos = t.m_nBitPos;
    t.m_bCRCEnabled = true;
    for (int i = 0; i < 160; ++i)
        t.Write(0x81u, 8, false);
    EXPECT_EQ(t.GetCRC(), cCRC::Calc(exact.data(), 4, 16 * 8, 0));
}
