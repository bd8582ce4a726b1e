/*
 * Checks the exact bytes that cWriteBlock stores. All tests but the last write t.bin through the
 * fixture, close it and compare the stored bytes with an image built by hand. The layout is a
 * 12-byte block header, the fields without gaps, zeros up to a multiple of four and a 4-byte end
 * mark. The header holds the file position of that end mark, so expected positions include the 8
 * bytes of the file header.
 */
#include "core/cWriteBlock.h"

#include "core/cFile.h"
#include "core/cFileSystem.h"
#include "core/cGUID.h"
#include "tests/fixtures/SpreadRecords.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Block end positions count from the start of the file, BigEndianBytes from the start of the
// content. The difference is the 8 header bytes, a multiple of four, so padding worked out in the
// content also holds in the file.
class WriteBlockTest : public testing::Test {
protected:
    // The bytes of a file written by body, header and trailer included.
    std::vector<uint8_t> Written(std::function<void(cFile&)> const& body)
    {
        cFile file;
        // A function that returns a value cannot use gtest's ASSERT macros, so a failed Create is
        // recorded and the body still runs.
        EXPECT_TRUE(file.Create("t.bin"));
        body(file);
        file.Close(false);
        return m_disc.GetFile("t.bin");
    }

    // A file: header, the given bytes, trailer.
    static std::vector<uint8_t> FileOf(BigEndianBytes const& content)
    {
        BigEndianBytes file;
        file.FileHeader();
        std::vector<uint8_t> bytes = file.Get();
        bytes.insert(bytes.end(), content.Get().begin(), content.Get().end());
        BigEndianBytes trailer;
        trailer.FileTrailer();
        bytes.insert(bytes.end(), trailer.Get().begin(), trailer.Get().end());
        return bytes;
    }

    TestDisc m_disc;
};

TEST_F(WriteBlockTest, EmptyBlockAtEightIsSixteenBytes)
{
    // The destructor ends the block when the lambda returns. The header takes bytes 8 to 19, so
    // the end mark is at 20.
    std::vector<uint8_t> bytes = Written([](cFile& file) { cWriteBlock block(file, 1); });
    EXPECT_EQ(bytes, FileOf(BigEndianBytes().BlockBegin(20, 1).BlockEnd()));
}

TEST_F(WriteBlockTest, OneBoolIsPaddedToTwentyBytes)
{
    std::vector<uint8_t> bytes = Written([](cFile& file) {
        cWriteBlock block(file, 3);
        block.Write(true);
    });
    EXPECT_EQ(bytes, FileOf(BigEndianBytes().BlockBegin(24, 3).Bytes({1, 0, 0, 0}).BlockEnd()));
}

TEST_F(WriteBlockTest, BlockStartsAtTheNextMultipleOfFour)
{
    std::vector<uint8_t> bytes = Written([](cFile& file) {
        // Written straight through the file handle: 8 header bytes and 5 letters lead to position
        // 13. The block itself adds the three zeros up to 16, and 16 + 12 gives the end position
        // 28.
        cFileSystem::Write(file.GetHandle(), "abcde", 5);
        ASSERT_EQ(file.GetCurrentPos(), 13u);
        cWriteBlock block(file, 1);
    });
    EXPECT_EQ(bytes, FileOf(BigEndianBytes().Bytes({'a', 'b', 'c', 'd', 'e', 0, 0, 0}).BlockBegin(28, 1).BlockEnd()));
}

TEST_F(WriteBlockTest, NestedBlocksEndAtStartPlus28And32)
{
    std::vector<uint8_t> bytes = Written([](cFile& file) {
        cWriteBlock outer(file, 1);
        {
            cWriteBlock inner(file, 1);
            inner.Write(0x01020304u);
        }
        // inner has ended, outer has not: outer header 8 to 19, inner header 20 to 31, value 32 to
        // 35, inner end mark 36 to 39.
        EXPECT_EQ(file.GetCurrentPos(), 8u + 32u);
    });
    EXPECT_EQ(
        bytes,
        FileOf(BigEndianBytes().BlockBegin(8 + 32, 1).BlockBegin(8 + 28, 1).U32(0x01020304).BlockEnd().BlockEnd()));
}

TEST_F(WriteBlockTest, ValuesAreBigEndianFieldByField)
{
    std::vector<uint8_t> bytes = Written([](cFile& file) {
        cWriteBlock block(file, 2);
        // Three single bytes come first, so the shorts start at the odd position 23 without
        // padding.
        block.Write(false);
        block.Write(char(-2));
        block.Write(static_cast<unsigned char>(200));
        block.Write(short(-2));
        block.Write(static_cast<unsigned short>(0xBEEF));
        block.Write(u'\u00E9');
        block.Write(-2);
        block.Write(0xDEADBEEFu);
        block.Write(1.0f);
        block.Write(cGUID(0x1A, 0x2B));
        bool const flags[] = {true, false};
        short const shorts[] = {1, -1};
        char16_t const text[] = {u'H', u'\u20AC'};
        float const floats[] = {-0.5f};
        int const ints[] = {7, -7};
        // Arrays are stored as bare elements with no count in front, and a count of 0 adds
        // nothing.
        block.Write(2, flags);
        block.Write(2, shorts);
        block.Write(2, text);
        block.Write(1, floats);
        block.Write(2, ints);
        block.Write(0, ints);
    });
    BigEndianBytes content;
    content.BlockBegin(72, 2);
    content.Bytes({0, 0xFE, 200}).U16(0xFFFE).U16(0xBEEF).U16(0x00E9).U32(0xFFFFFFFE).U32(0xDEADBEEF);
    content.U32(0x3F800000).U32(0x1A).U32(0x2B);
    content.Bytes({1, 0}).U16(1).U16(0xFFFF).U16('H').U16(0x20AC).U32(0xBF000000).U32(7).U32(0xFFFFFFF9);
    content.Pad4().BlockEnd();
    // Guards the hand-made image: the fields fill the file up to 71 and one zero pads to 72;
    // content lacks the 8 file header bytes but has the 4-byte end mark.
    ASSERT_EQ(content.Size(), 72u - 8u + 4u);
    EXPECT_EQ(bytes, FileOf(content));
}

TEST_F(WriteBlockTest, LongArraysAreWrittenWhole)
{
    std::vector<int> values(1000);
    for (int i = 0; i < 1000; ++i)
        values[i] = i * 1000003;
    std::vector<uint8_t> bytes = Written([&](cFile& file) {
        cWriteBlock block(file, 1);
        block.Write(1000, values.data());
    });
    BigEndianBytes content;
    content.BlockBegin(20 + 4000, 1);
    for (int v : values)
        content.U32(static_cast<uint32_t>(v));
    content.BlockEnd();
    EXPECT_EQ(bytes, FileOf(content));
}

TEST_F(WriteBlockTest, PolymorphicMembersAreTypeIdThenBlock)
{
    TestRecord record;
    record.m_nValue = 0x55;
    std::vector<uint8_t> bytes = Written([&](cFile& file) {
        cWriteBlock block(file, 1);
        block.WriteBase(nullptr);
        block.WriteBase(&record);
    });
    // The null pointer is just an id at 20. The record has its type id at 24, its block header at
    // 28 and its value at 40, so the blocks end at 44 and 48.
    EXPECT_EQ(bytes,
              FileOf(BigEndianBytes()
                         .BlockBegin(48, 1)
                         .U32(0xFFFFFFFF)
                         .U32(TestRecord::s_nTypeId)
                         .BlockBegin(44, 1)
                         .U32(0x55)
                         .BlockEnd()
                         .BlockEnd()));
}

TEST_F(WriteBlockTest, EndActsOnce)
{
    std::vector<uint8_t> bytes = Written([](cFile& file) {
        cWriteBlock block(file, 1);
        block.End();
        block.End();
    });
    EXPECT_EQ(bytes, FileOf(BigEndianBytes().BlockBegin(20, 1).BlockEnd()));
}

TEST_F(WriteBlockTest, AFileThatCannotBeWrittenGetsNothing)
{
    DVDHostSetWritableRoot(nullptr);
    cFile file;
    EXPECT_FALSE(file.Create("t.bin"));
    {
        // Create has failed, yet the block must accept writes and end without making the file.
        cWriteBlock block(file, 1);
        block.Write(5);
        block.WriteBase(nullptr);
    }
    file.Close(false);
    EXPECT_FALSE(std::filesystem::exists(m_disc.Path() / "t.bin"));
}

} // namespace

namespace {

// Many records inside one outer block, so that the file spans several of the
// writer's buffers: blocks straddle every buffer end at shifting offsets (the
// records' char runs vary their length), the outer block's end offset is
// patched long after its header left the buffer, and one array is larger
// than a buffer.
TEST_F(WriteBlockTest, RecordsAcrossManyBuffersAreWrittenAsStored)
{
    using namespace SpreadRecords;
    std::vector<int> const longArray = LongArray();
    std::vector<uint8_t> bytes = Written([](cFile& file) { SpreadRecords::Write(file, [](uint32_t) { return 1u; }); });

    BigEndianBytes content;
    size_t const nAllAt = content.Size();
    // The end position is known only after all records, so 0 holds its place until it is patched
    // below.
    content.BlockBegin(0, 3);
    for (uint32_t i = 0; i < kRecords; ++i) {
        // Positions count from the file's start: 8 header bytes before.
        uint32_t const nRecordAt = static_cast<uint32_t>(8 + content.Size());
        BigEndianBytes record;
        record.U32(i);
        for (uint32_t k = 0; k < i % 7; ++k)
            record.U8(static_cast<uint8_t>(kChars[k]));
        if (i == kLongRecord)
            for (int v : longArray)
                record.U32(static_cast<uint32_t>(v));
        // The inner block must start at a multiple of four: for i = 1 the fields take 4 + 1 bytes
        // and three zeros follow.
        while ((nRecordAt + 12 + record.Size()) % 4 != 0)
            record.U8(0);
        uint32_t const nInnerAt = static_cast<uint32_t>(nRecordAt + 12 + record.Size());
        uint32_t const nInnerEnd = nInnerAt + 24; // 12 + 2 + 1 + 8, padded
        uint32_t const nRecordEnd = nInnerEnd + 4;
        content.BlockBegin(nRecordEnd, 1);
        for (uint8_t b : record.Get())
            content.U8(b);
        content.BlockBegin(nInnerEnd, 2).U16(static_cast<uint16_t>(-static_cast<int>(i))).U8(i & 1).U32(i).U32(~i);
        content.Pad4().BlockEnd().BlockEnd();
    }
    uint32_t const nAllEnd = static_cast<uint32_t>(8 + content.Size());
    content.BlockEnd();
    std::vector<uint8_t> expected = FileOf(content);
    // The end position lies 4 bytes into the block header, highest byte first: 0x00012345 becomes
    // 00, 01, 23, 45.
    for (int k = 0; k < 4; ++k)
        expected[8 + nAllAt + 4 + k] = static_cast<uint8_t>(nAllEnd >> (24 - 8 * k));
    ASSERT_GT(expected.size(), 6 * cBufferedFile::s_nBufferSize);
    ASSERT_EQ(bytes.size(), expected.size());
    // Compared as a bool so that a failure names one offset instead of printing two long vectors.
    // This form of std::mismatch relies on the equal sizes asserted above.
    EXPECT_TRUE(bytes == expected) << "first difference at "
                                   << std::mismatch(bytes.begin(), bytes.end(), expected.begin()).first - bytes.begin();
}

} // namespace
