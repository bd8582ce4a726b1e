#include "platform/eTPL.h"

#include "core/cFileSystem.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestTPL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

class TPLTest : public testing::Test {
protected:
    // Both readers' view of a file: the header read from memory and from the
    // disc must agree.
    bool ReadBoth(std::vector<uint8_t> const& bytes, eTPL::eImage* pImage)
    {
        m_disc.PutFile("t.tpl", bytes);
        eTPL::eImage fromMemory{}, fromDisc{};
        bool const bMemory = eTPL::ReadHeader(bytes.data(), bytes.size(), &fromMemory);
        cFileHandle* pHandle = cFileSystem::Open("t.tpl");
        EXPECT_NE(pHandle, nullptr);
        bool const bDisc = eTPL::ReadHeader(pHandle, &fromDisc);
        cFileSystem::Close(pHandle);
        EXPECT_EQ(bMemory, bDisc);
        if (bMemory && bDisc) {
            EXPECT_EQ(fromMemory.m_nWidth, fromDisc.m_nWidth);
            EXPECT_EQ(fromMemory.m_nHeight, fromDisc.m_nHeight);
            EXPECT_EQ(fromMemory.m_nDataOffset, fromDisc.m_nDataOffset);
            EXPECT_EQ(fromMemory.m_nDataSize, fromDisc.m_nDataSize);
        }
        *pImage = fromMemory;
        return bMemory;
    }

    TestDisc m_disc;
};

// Headers at offsets of their own, not where the test writer puts them, and
// bytes after the pixels: the reader follows the offsets and takes exactly
// width x height x 2 bytes.
TEST_F(TPLTest, FollowsTheOffsetsAndReadsExactlyThePixels)
{
    BigEndianBytes file;
    file.U32(0xDEADBEEF).U32(1).U32(20);  // first word, one image, the table at 20
    file.U32(0).U32(0);                   // 12: unused
    file.U32(40).U32(0);                  // 20: the table, the image header at 40
    file.U32(0).U32(0).U32(0);            // 28: unused
    file.U16(2).U16(3).U32(5).U32(60);    // 40: height 2, width 3, RGB5A3, the pixels at 60
    file.U32(0xEEEEEEEE).U32(0xEEEEEEEE); // 52: the rest of the image header
    for (uint8_t i = 1; i <= 12; ++i)     // 60: the pixels
        file.U8(i);
    file.Bytes({0xAA, 0xBB, 0xCC}); // after the pixels
    std::vector<uint8_t> const bytes = file.Get();

    eTPL::eImage image{};
    ASSERT_TRUE(ReadBoth(bytes, &image));
    EXPECT_EQ(image.m_nWidth, 3u);
    EXPECT_EQ(image.m_nHeight, 2u);
    EXPECT_EQ(image.m_nDataOffset, 60u);
    EXPECT_EQ(image.m_nDataSize, 12u);

    uint8_t buffer[16];
    std::memset(buffer, 0x55, sizeof buffer);
    ASSERT_TRUE(eTPL::ReadFile("t.tpl", 3, 2, buffer, sizeof buffer));
    for (uint8_t i = 0; i < 12; ++i)
        EXPECT_EQ(buffer[i], i + 1);
    EXPECT_EQ(buffer[12], 0x55) << "read past the pixels";
}

TEST_F(TPLTest, TheTestWriterMakesAFileTheReaderTakes)
{
    std::vector<uint8_t> const bytes = MakeTestTPL(48, 48);
    EXPECT_EQ(bytes.size(), kTestTPLDataOffset + 48 * 48 * 2);
    eTPL::eImage image{};
    ASSERT_TRUE(ReadBoth(bytes, &image));
    EXPECT_EQ(image.m_nDataOffset, kTestTPLDataOffset);
    std::vector<uint8_t> pixels(48 * 48 * 2);
    ASSERT_TRUE(eTPL::ReadFile("t.tpl", 48, 48, pixels.data(), pixels.size()));
    EXPECT_EQ(0, std::memcmp(pixels.data(), bytes.data() + kTestTPLDataOffset, pixels.size()));
}

void PutU16(std::vector<uint8_t>& bytes, size_t nAt, uint16_t n)
{
    bytes[nAt] = static_cast<uint8_t>(n >> 8);
    bytes[nAt + 1] = static_cast<uint8_t>(n);
}

void PutU32(std::vector<uint8_t>& bytes, size_t nAt, uint32_t n)
{
    PutU16(bytes, nAt, static_cast<uint16_t>(n >> 16));
    PutU16(bytes, nAt + 2, static_cast<uint16_t>(n));
}

// Damaged and hostile files, each a change to a good 4 x 4 file (header at
// 0, table at 12, image header at 20: height 20, width 22, format 24, pixels
// offset 28).
struct BrokenCase {
    char const* pName;
    std::function<void(std::vector<uint8_t>&)> change;
};

TEST_F(TPLTest, RefusesDamagedAndHostileFiles)
{
    BrokenCase const cases[] = {
        {"no image", [](auto& b) { PutU32(b, 4, 0); }},
        {"two images", [](auto& b) { PutU32(b, 4, 2); }},
        {"table entry across the end", [](auto& b) { PutU32(b, 8, static_cast<uint32_t>(b.size() - 3)); }},
        {"table offset wrapping round", [](auto& b) { PutU32(b, 8, 0xFFFFFFFE); }},
        {"image header across the end", [](auto& b) { PutU32(b, 12, static_cast<uint32_t>(b.size() - 11)); }},
        {"image header offset wrapping round", [](auto& b) { PutU32(b, 12, 0xFFFFFFF8); }},
        {"another format", [](auto& b) { PutU32(b, 24, 4); }},
        {"no width", [](auto& b) { PutU16(b, 22, 0); }},
        {"no height", [](auto& b) { PutU16(b, 20, 0); }},
        {"pixels one byte short", [](auto& b) { b.pop_back(); }},
        {"pixels past the end", [](auto& b) { PutU32(b, 28, static_cast<uint32_t>(b.size() - 31)); }},
        {"pixel offset wrapping round", [](auto& b) { PutU32(b, 28, 0xFFFFFFFF); }},
        // 65,535 x 65,535 x 2 bytes overflow 32 bits, and offset plus size
        // wraps round to 2: only a 64-bit count sees the pixels cannot be there.
        {"size overflowing 32 bits",
         [](auto& b) {
             PutU16(b, 20, 0xFFFF);
             PutU16(b, 22, 0xFFFF);
             PutU32(b, 28, 0x40000);
         }},
        {"header only", [](auto& b) { b.resize(12); }},
        {"short header", [](auto& b) { b.resize(11); }},
        {"empty", [](auto& b) { b.clear(); }},
    };
    for (BrokenCase const& c : cases) {
        SCOPED_TRACE(c.pName);
        std::vector<uint8_t> bytes = MakeTestTPL(4, 4);
        c.change(bytes);
        eTPL::eImage image{};
        EXPECT_FALSE(ReadBoth(bytes, &image));
        uint8_t buffer[32];
        std::memset(buffer, 0x55, sizeof buffer);
        EXPECT_FALSE(eTPL::ReadFile("t.tpl", 4, 4, buffer, sizeof buffer));
        for (uint8_t b : buffer)
            ASSERT_EQ(b, 0) << "a failed read leaves the buffer zeroed";
    }
}

// Files that do not give the caller the picture it asks for.
TEST_F(TPLTest, RefusesAnotherSizeASmallBufferAndAMissingFile)
{
    m_disc.PutFile("t.tpl", MakeTestTPL(48, 47));
    std::vector<uint8_t> buffer(48 * 48 * 2, 0x55);
    EXPECT_FALSE(eTPL::ReadFile("t.tpl", 48, 48, buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0));
    EXPECT_FALSE(eTPL::ReadFile("t.tpl", 47, 48, buffer.data(), buffer.size())) << "width and height swapped";
    EXPECT_TRUE(eTPL::ReadFile("t.tpl", 48, 47, buffer.data(), 48 * 47 * 2));
    EXPECT_FALSE(eTPL::ReadFile("t.tpl", 48, 47, buffer.data(), 48 * 47 * 2 - 1)) << "a buffer one byte short";
    EXPECT_FALSE(eTPL::ReadFile("missing.tpl", 48, 47, buffer.data(), buffer.size()));

    cFileHandle* pHandle = cFileSystem::Open("t.tpl");
    ASSERT_NE(pHandle, nullptr);
    eTPL::eImage image{};
    ASSERT_TRUE(eTPL::ReadHeader(pHandle, &image));
    EXPECT_FALSE(eTPL::ReadPixels(pHandle, image, buffer.data(), image.m_nDataSize - 1));
    EXPECT_TRUE(eTPL::ReadPixels(pHandle, image, buffer.data(), image.m_nDataSize));
    cFileSystem::Close(pHandle);
}

} // namespace
