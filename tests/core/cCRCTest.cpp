#include "core/cCRC.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The bytes Calc folds for the bits [startBit, endBit) of data: every whole
// group of 8 stream bits, then the tail zero-padded (a zero byte when empty).
std::vector<uint8_t> FoldedBytes(std::vector<uint8_t> const& data, int startBit, int endBit)
{
    int const nBits = endBit - startBit;
    std::vector<uint8_t> out(static_cast<size_t>(nBits / 8 + 1), 0);
    for (int i = 0; i < nBits; ++i) {
        int const p = startBit + i;
        if ((data[p / 8] >> (p % 8)) & 1)
            out[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
    return out;
}

// zlib complements the register on entry and on exit; Calc only on exit.
unsigned int ZlibFrom(unsigned int reg, std::vector<uint8_t> const& bytes)
{
    return static_cast<unsigned int>(crc32(~reg & 0xFFFFFFFFu, bytes.data(), static_cast<uInt>(bytes.size())));
}

} // namespace

TEST(cCRC, TableIsTheIeeeTable)
{
    z_crc_t const* zlibTable = get_crc_table();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(cCRC::s_nCRCTable[i], zlibTable[i]) << i;
}

TEST(cCRC, CheckValueAndEqualBounds)
{
    char const abc[] = "abc";
    EXPECT_EQ(cCRC::Calc(abc, 0, 24, 0), 0x79E648B3u);
    EXPECT_EQ(cCRC::Calc(abc, 8, 8, 0x12345678u), 0x12345678u);
    EXPECT_EQ(cCRC::Calc(abc, 0, 0, 0), 0u);
}

TEST(cCRC, WholeBytesFromAllOnesAreZlibCrcWithOneZeroByte)
{
    std::mt19937 rng(7);
    // Lengths around the eight-byte stride and one long run; exact-size
    // buffers so that an over-read shows under the sanitizers.
    for (int len : {1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1000}) {
        std::vector<uint8_t> data(static_cast<size_t>(len));
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> withZero = data;
        withZero.push_back(0);
        uLong const expected = crc32(0, withZero.data(), static_cast<uInt>(withZero.size()));
        EXPECT_EQ(cCRC::Calc(data.data(), 0, len * 8, 0xFFFFFFFFu), expected) << len;
    }
}

TEST(cCRC, AnyBitRangeMatchesZlibOverTheFoldedBytes)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        int const len = 1 + static_cast<int>(rng() % 80);
        std::vector<uint8_t> data(static_cast<size_t>(len));
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(rng());
        int const a = static_cast<int>(rng() % (len * 8 + 1));
        int const b = static_cast<int>(rng() % (len * 8 + 1));
        int const start = a < b ? a : b, end = a < b ? b : a;
        if (start == end)
            continue;
        unsigned int const reg = rng();
        ASSERT_EQ(cCRC::Calc(data.data(), start, end, reg), ZlibFrom(reg, FoldedBytes(data, start, end)))
            << "len " << len << " bits " << start << ".." << end;
    }
}

TEST(cCRC, ChainedCallsDependOnTheSplit)
{
    std::vector<uint8_t> const data = {1, 2, 3, 4};
    unsigned int const whole = cCRC::Calc(data.data(), 0, 32, 0);
    unsigned int const first = cCRC::Calc(data.data(), 0, 16, 0);
    unsigned int const chained = cCRC::Calc(data.data(), 16, 32, first);
    EXPECT_NE(whole, chained);
    // The chain folded {1, 2, 0} and then {3, 4, 0}.
    EXPECT_EQ(chained, ZlibFrom(ZlibFrom(0, {1, 2, 0}), {3, 4, 0}));
}
