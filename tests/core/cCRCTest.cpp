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

TEST(cCRC, TablePathKeepsTheCheckValue)
{
    char const abc[] = "abc";
    EXPECT_EQ(cCRC::CalcByTable(abc, 0, 24, 0), 0x79E648B3u);
    EXPECT_EQ(cCRC::CalcByTable(abc, 8, 8, 0x12345678u), 0x12345678u);
}

// The fast path (where the processor has it) against the table path: every
// start and end bit offset within a byte, lengths from 0 to several KiB
// around the fold strides, each range at the very end of an exact-size buffer
// so that a read past it shows under the sanitizers.
TEST(cCRC, FastPathEqualsTablePathAtEveryBitOffset)
{
    if (!cCRC::HasCarrylessMultiply())
        GTEST_LOG_(INFO) << "no carry-less multiply here: Calc is the table path";
    std::mt19937 rng(23);
    std::vector<int> lengths;
    for (int n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (int n : {511, 512, 513, 1023, 1024, 1040, 2047, 4096, 4111, 8191, 8192 + 77})
        lengths.push_back(n);
    for (int round = 0; round < 40; ++round)
        lengths.push_back(static_cast<int>(rng() % 6000));
    for (int nBytes : lengths) {
        for (int startOffset = 0; startOffset < 8; ++startOffset) {
            for (int endOffset = 0; endOffset < 8; ++endOffset) {
                int const nBits = nBytes * 8 + endOffset - startOffset;
                if (nBits < 0)
                    continue;
                int const nStart = startOffset;
                int const nEnd = nStart + nBits;
                std::vector<uint8_t> data(static_cast<size_t>((nEnd + 7) / 8));
                for (uint8_t& b : data)
                    b = static_cast<uint8_t>(rng());
                unsigned int const reg = rng();
                ASSERT_EQ(cCRC::Calc(data.data(), nStart, nEnd, reg), cCRC::CalcByTable(data.data(), nStart, nEnd, reg))
                    << "bytes " << nBytes << " bits " << nStart << ".." << nEnd;
            }
        }
    }
}

TEST(cCRC, LongRangesMatchZlib)
{
    std::mt19937 rng(5);
    std::vector<uint8_t> data(5000);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(rng());
    for (int start : {0, 3, 8 * 7 + 5}) {
        int const end = static_cast<int>(data.size()) * 8 - 1;
        ASSERT_EQ(cCRC::Calc(data.data(), start, end, 0xFFFFFFFFu),
                  ZlibFrom(0xFFFFFFFFu, FoldedBytes(data, start, end)))
            << start;
    }
}
