/*
 * Pins the byte-order helpers against hand-written byte arrays, so a wrong order, width or sign
 * shows up on a host of either endianness; each test builds its own buffers and shares no state.
 */
#include "core/cEndian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

TEST(cEndian, LoadsBigEndianWordsOfEveryWidth)
{
    uint8_t const bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11};
    EXPECT_EQ(cLoadBigEndian<uint8_t>(bytes), 0x12u);
    EXPECT_EQ(cLoadBigEndian<uint16_t>(bytes), 0x1234u);
    EXPECT_EQ(cLoadBigEndian<uint32_t>(bytes), 0x12345678u);
    EXPECT_EQ(cLoadBigEndian<uint64_t>(bytes), 0x123456789ABCDEF0u);
    // Unaligned, and signed values as their two's complement pattern.
    EXPECT_EQ(cLoadBigEndian<uint32_t>(bytes + 1), 0x3456789Au);
    // Bytes 9A BC give 0x9ABC, which is 39612; less 65536 that is -25924, or -0x6544.
    EXPECT_EQ(cLoadBigEndian<int16_t>(bytes + 4), int16_t(-0x6544));
    EXPECT_EQ(cLoadBigEndian<int32_t>(bytes + 4), int32_t(0x9ABCDEF0u));
    EXPECT_EQ(cLoadBigEndian<char16_t>(bytes + 2), char16_t{0x5678});
}

TEST(cEndian, FloatsAreTheirIeeePatternBigEndian)
{
    uint8_t const one[] = {0x3F, 0x80, 0x00, 0x00};
    EXPECT_EQ(cLoadBigEndian<float>(one), 1.0f);
    std::array<uint8_t, 4> out{};
    cStoreBigEndian(out.data(), -2.5f);
    // -2.5 is -1.25 * 2^1: sign bit set, biased exponent 128 and fraction 0x200000 make
    // 0xC0200000.
    EXPECT_EQ(out, (std::array<uint8_t, 4>{0xC0, 0x20, 0x00, 0x00}));
}

TEST(cEndian, StoresBigEndianAndRoundTrips)
{
    std::array<uint8_t, 9> out{};
    // Starting at the odd offset 1 makes both stores unaligned.
    cStoreBigEndian(out.data() + 1, uint32_t{0xFBBFFBBF});
    cStoreBigEndian(out.data() + 5, int16_t{-2});
    // The zeros at indices 0, 7 and 8 prove that neither store wrote outside its own bytes.
    EXPECT_EQ(out, (std::array<uint8_t, 9>{0, 0xFB, 0xBF, 0xFB, 0xBF, 0xFF, 0xFE, 0, 0}));
    cStoreBigEndian(out.data(), uint64_t{0x0102030405060708});
    EXPECT_EQ(out, (std::array<uint8_t, 9>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
    EXPECT_EQ(cLoadBigEndian<uint64_t>(out.data()), 0x0102030405060708u);
}

TEST(cEndian, ByteSwapAndLittleEndianLoads)
{
    // Checked at compile time, so cByteSwap has to stay usable in constant expressions.
    static_assert(cByteSwap(uint16_t{0x1234}) == 0x3412);
    static_assert(cByteSwap(uint32_t{0x11223344}) == 0x44332211u);
    static_assert(cByteSwap(uint64_t{0x0102030405060708}) == 0x0807060504030201u);
    // The final 0x80 reaches only the 64-bit load, as its top byte.
    uint8_t const bytes[] = {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0x80};
    EXPECT_EQ(cLoadLittleEndian<uint32_t>(bytes), 0x12345678u);
    EXPECT_EQ(cLoadLittleEndian<uint64_t>(bytes), 0x8000000012345678u);
}
