#include "core/cName.h"

#include "core/cFile.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The raw 20 bytes of a name's text field.
std::string TextBytes(cName const& name) { return std::string(name.Get(), 20); }

cName Named(char const* pText)
{
    cName name;
    name.Set("%s", pText);
    return name;
}

} // namespace

TEST(cName, HashWeighsEvenPositionsSevenAndOddThree)
{
    struct Case {
        char const* pText;
        int nLength;
        unsigned int nHash;
    };
    Case const cases[] = {
        {"abc", 3, 1666}, {"ab", 2, 973}, {"ba", 2, 977}, {"\xE9", 1, 65375}, // a byte above 127 counts negatively
        {"", 0, 0},
    };
    for (Case const& c : cases) {
        cName const name = Named(c.pText);
        EXPECT_EQ(name.GetLength(), c.nLength) << c.pText;
        EXPECT_EQ(name.GetHash(), c.nHash) << c.pText;
        EXPECT_STREQ(name.Get(), c.pText);
    }
}

TEST(cName, SetFormatsAndCutsToNineteenCharacters)
{
    cName name;
    name.Set("%s%i", "Bone_", 12);
    EXPECT_STREQ(name.Get(), "Bone_12");

    name.Set("%s", "ABCDEFGHIJKLMNOPQRSTUVWXY"); // 25 characters
    EXPECT_EQ(name.GetLength(), 19);
    EXPECT_EQ(TextBytes(name), std::string("ABCDEFGHIJKLMNOPQRS") + '\0');
    EXPECT_EQ(name.GetHash(), Named("ABCDEFGHIJKLMNOPQRS").GetHash());

    // A shorter name after a longer one leaves zeros behind its characters.
    name.Set("xy");
    EXPECT_EQ(TextBytes(name), std::string("xy") + std::string(18, '\0'));

    // A null format is the empty name (the format attribute's check is for
    // literal text; this call is the null case itself).
    char const* pNoFormat = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    name.Set(pNoFormat);
#pragma GCC diagnostic pop
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(name.GetHash(), 0u);
    EXPECT_EQ(TextBytes(name), std::string(20, '\0'));
}

TEST(cName, EqualityChecksLengthHashThenWords)
{
    EXPECT_TRUE(Named("ab") == Named("ab"));
    EXPECT_FALSE(Named("ab") == Named("ba")); // same length, hashes 973 and 977
    EXPECT_FALSE(Named("ab") == Named("abc"));
    // "da" and "ah" have length 2 and hash 100 x 7 + 97 x 3 = 97 x 7 + 104 x 3
    // = 991: only the text tells them apart.
    ASSERT_EQ(Named("da").GetHash(), Named("ah").GetHash());
    EXPECT_FALSE(Named("da") == Named("ah"));
    // Past the fourth character the comparison still covers every word.
    EXPECT_FALSE(Named("abcdefgh1") == Named("abcdefgh2"));
    EXPECT_TRUE(cName() == Named(""));
}

TEST(cName, StreamFormIsCountThenBytes)
{
    uint8_t buffer[32] = {};
    cOutStream out(buffer, sizeof buffer);
    Named("").Write(out);
    EXPECT_EQ(out.m_nBitPos, 2); // the shortcut for a count of 0
    Named("ab").Write(out);
    // 2 bits (1, 0), then flag 0 and count 2 in 16 bits, then 'a' and 'b'.
    EXPECT_EQ(out.m_nBitPos, 2 + 17 + 16);
    uint8_t const expected[5] = {0x11, 0x00, 0x08, 0x13, 0x03};
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);

    cInStream in(buffer, sizeof buffer);
    cName empty = Named("junk");
    cName ab;
    empty.Read(in);
    ab.Read(in);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(ab == Named("ab"));
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
}

TEST(cName, StreamReadKeepsNineteenOfALongerNameAndConsumesAll)
{
    // A peer sends 30 characters and then a marker byte.
    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof buffer);
    out.Write(30u, 16, true);
    for (int i = 0; i < 30; ++i)
        out.Write(i == 3 ? '%' : 'a' + i % 26, 8, false);
    out.Write(0x5A, 8, false);

    cInStream in(buffer, sizeof buffer);
    cName name;
    name.Read(in);
    int nMarker = 0;
    in.Read(nMarker, 8, false);
    EXPECT_EQ(nMarker, 0x5A);
    EXPECT_EQ(name.GetLength(), 19);
    EXPECT_STREQ(name.Get(), "abc%efghijklmnopqrs"); // taken as text, not as a format
    EXPECT_EQ(name.GetHash(), Named("abc%efghijklmnopqrs").GetHash());
}

TEST(cName, StreamReadStopsWhereTheStreamEnds)
{
    // A count of 65,535 with two characters behind it.
    uint8_t buffer[5] = {};
    cOutStream out(buffer, sizeof buffer);
    out.Write(0xFFFFu, 16, true);
    out.Write('h', 8, false);
    out.Write('i', 8, false);

    cInStream in(buffer, sizeof buffer);
    cName name;
    name.Read(in);
    EXPECT_TRUE(in.m_bOverflow);
    EXPECT_STREQ(name.Get(), "hi");
    EXPECT_EQ(name.GetLength(), 2);
}

namespace {

// A data file holding one version-1 block at offset 8 whose content is the
// given bytes.
std::vector<uint8_t> FileWithBlock(std::vector<uint8_t> const& content)
{
    BigEndianBytes bytes;
    bytes.FileHeader().BlockBegin(static_cast<uint32_t>(20 + content.size()), 1);
    std::vector<uint8_t> all = bytes.Get();
    all.insert(all.end(), content.begin(), content.end());
    BigEndianBytes tail;
    tail.BlockEnd();
    all.insert(all.end(), tail.Get().begin(), tail.Get().end());
    return all;
}

// The 28-byte block form of a name, spelled out.
std::vector<uint8_t> NameBytes(std::string const& text, int16_t nLength, uint16_t nHash)
{
    BigEndianBytes bytes;
    bytes.U32(20);
    for (size_t i = 0; i < 20; ++i)
        bytes.U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    bytes.U16(static_cast<uint16_t>(nLength)).U16(nHash);
    return bytes.Get();
}

// Reads one name from the block of a file.
cName ReadName(TestDisc const& disc, std::vector<uint8_t> const& file, bool* pFailed = nullptr)
{
    disc.PutFile("name.bin", file);
    cFile in;
    EXPECT_TRUE(in.Open("name.bin"));
    cName name;
    {
        cReadBlock block(in, 1, true);
        name.Read(block);
    }
    if (pFailed)
        *pFailed = in.HasFailed();
    in.Close(false);
    return name;
}

} // namespace

TEST(cNameBlock, IsTwentyEightBytesAsSpelledOut)
{
    TestDisc disc;
    {
        cFile out;
        ASSERT_TRUE(out.Create("name.bin"));
        cWriteBlock block(out, 1);
        Named("abc").Write(block);
        block.End();
        out.Close(false);
    }
    std::vector<uint8_t> const expected = FileWithBlock(NameBytes("abc", 3, 1666));
    std::vector<uint8_t> const written = disc.GetFile("name.bin");
    ASSERT_GE(written.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + expected.size()), expected);
    EXPECT_EQ(expected.size(), 8u + 12u + 28u + 4u);

    cName const back = ReadName(disc, expected);
    EXPECT_TRUE(back == Named("abc"));
    EXPECT_EQ(back.GetHash(), 1666u);
}

TEST(cNameBlock, StoredFieldsAreTakenAsTheyStand)
{
    // The size word is not looked at and a stored hash is not recomputed.
    TestDisc disc;
    std::vector<uint8_t> bytes = NameBytes("ab", 2, 0x1234);
    bytes[3] = 99;
    cName const name = ReadName(disc, FileWithBlock(bytes));
    EXPECT_STREQ(name.Get(), "ab");
    EXPECT_EQ(name.GetLength(), 2);
    EXPECT_EQ(name.GetHash(), 0x1234u);
}

TEST(cNameBlock, DamagedLengthIsClampedAndTheTextTerminated)
{
    TestDisc disc;
    std::string const full(20, 'Z'); // no zero byte anywhere in the text
    // bRecomputed: the hash is made to match the text; otherwise the stored
    // one stands, since the stored length is sound.
    struct Case {
        char const* pWhat;
        std::string text;
        int16_t nLength;
        char const* pExpected;
        bool bRecomputed;
    };
    Case const cases[] = {
        {"length past the text", full, 25, "ZZZZZZZZZZZZZZZZZZZ", true},
        {"length 20", full, 20, "ZZZZZZZZZZZZZZZZZZZ", true},
        {"negative length", full, -3, "", true},
        {"lowest length", full, -32768, "", true},
        {"garbage behind the characters", full, 4, "ZZZZ", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        bool bFailed = true;
        cName const name = ReadName(disc, FileWithBlock(NameBytes(c.text, c.nLength, 0xBEEF)), &bFailed);
        EXPECT_FALSE(bFailed); // the block itself is sound
        EXPECT_STREQ(name.Get(), c.pExpected);
        EXPECT_EQ(name.GetLength(), static_cast<int>(std::strlen(c.pExpected)));
        EXPECT_EQ(TextBytes(name).substr(name.GetLength()), std::string(20 - name.GetLength(), '\0'));
        EXPECT_EQ(name.GetHash(), c.bRecomputed ? Named(c.pExpected).GetHash() : 0xBEEF);
    }
}
