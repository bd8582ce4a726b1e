#include "core/cWriteBlock.h"

#include "core/cFile.h"
#include "core/cFileSystem.h"
#include "core/cGUID.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class WriteBlockTest : public testing::Test {
protected:
    // The bytes of a file written by body, header and trailer included.
    std::vector<uint8_t> Written(std::function<void(cFile&)> const& body)
    {
        cFile file;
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
        cWriteBlock block(file, 1);
        block.Write(5);
        block.WriteBase(nullptr);
    }
    file.Close(false);
    EXPECT_FALSE(std::filesystem::exists(m_disc.Path() / "t.bin"));
}

} // namespace
