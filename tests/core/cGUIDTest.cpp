/*
 * Checks how a cGUID is generated, printed and stored, and how a cObjectKey is derived from it.
 * The stored forms are a bit stream, where small words take a shortcut, and a file block of two
 * big-endian words. Generation draws from a shared random source driven by a counter, so those
 * tests fix seed and counter through IRandAt. The key is the exclusive or of the two words and 0
 * means no object, which is why generated words must differ.
 */
#include "core/cGUID.h"

#include "core/cFile.h"
#include "core/cInStream.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"
#include "core/cRand.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/IRandAt.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(cGUID, TextIsSixteenUpperCaseHexDigits)
{
    struct Case {
        cGUID guid;
        char const* pText;
    };
    Case const cases[] = {
        {{0x1A, 0x2B}, "0000001A0000002B"},
        {{0, 0}, "0000000000000000"},
        {{0xDEADBEEF, 0xFFFFFFFF}, "DEADBEEFFFFFFFFF"},
    };
    for (Case const& c : cases) {
        char text[32];
        // Filled with 'x' so that a missing terminator would show: the text needs 17 of the 32
        // bytes.
        std::memset(text, 'x', sizeof text);
        c.guid.GetText(text);
        EXPECT_STREQ(text, c.pText);
    }
}

TEST(cGUID, GenerateTakesTwoDrawsOfTheSharedSource)
{
    IRandAt at(12345, 77);
    uint32_t const nFirst = cIRand();
    uint32_t const nSecond = cIRand();
    // The two reference draws moved the counter to 79; setting it back to 77 lets Generate repeat
    // them.
    nIRandCounter = 77;

    cGUID const guid = cGUID::Generate();
    EXPECT_EQ(guid.m_nFirst, nFirst);
    EXPECT_EQ(guid.m_nSecond, nSecond);
    EXPECT_EQ(nIRandCounter.load(), 79u);
}

TEST(cGUID, GenerateNeverGivesTwoEqualWords)
{
    // With seed 1, draws 295,066,912 and 295,066,913 are both 401,963,328: a
    // GUID made of them would have key 0.
    IRandAt at(1, 295066912);
    cGUID const guid = cGUID::Generate();
    EXPECT_EQ(guid.m_nFirst, 401963328u);
    EXPECT_NE(guid.m_nSecond, guid.m_nFirst);
    EXPECT_NE(cObjectKey(guid).m_nKey, 0u);
    // Three draws, not two: the second equalled the first and was replaced by another, so the
    // counter ends at 295,066,912 + 3.
    EXPECT_EQ(nIRandCounter.load(), 295066915u);
}

TEST(cGUID, StreamFormUsesTheShortcutPerWord)
{
    struct Case {
        cGUID guid;
        int nBits;
    };
    // A shortcut word, 0 or 1, costs two bits; another word costs a flag bit and 32 value bits. So
    // {0x1A, 0} takes 33 + 2 = 35.
    Case const cases[] = {
        {{0, 1}, 4}, // two shortcut words
        {{0x1A, 0}, 33 + 2},
        {{0x812D2B72, 0xB1E8A1F9}, 66},
    };
    for (Case const& c : cases) {
        uint8_t buffer[16] = {};
        cOutStream out(buffer, sizeof buffer);
        c.guid.Write(out);
        EXPECT_EQ(out.m_nBitPos, c.nBits);

        cInStream in(buffer, sizeof buffer);
        // Starts with values that no case uses, so Read has to replace both words.
        cGUID back(7, 7);
        back.Read(in);
        EXPECT_EQ(back, c.guid);
        // The reader must stop at the bit where the writer stopped, or whatever follows in a
        // stream would be misread.
        EXPECT_EQ(in.m_nBitPos, c.nBits);
    }
}

TEST(cGUID, StreamFormBitsAsWritten)
{
    // 0x1A without the shortcut flag: a 0 flag bit, then 32 bits least
    // significant first; then 0x2B the same way.
    uint8_t buffer[16] = {};
    cOutStream out(buffer, sizeof buffer);
    cGUID(0x1A, 0x2B).Write(out);
    // Bits fill each byte from the lowest up. The flag at bit 0 shifts 0x1A by one, giving 0x34.
    // The second flag is bit 33, so 0x2B starts at bit 34, two bits into byte 4: 0x2B << 2 = 0xAC.
    uint8_t const expected[9] = {0x34, 0x00, 0x00, 0x00, 0xAC, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(out.m_nBitPos, 66);
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);
}

TEST(cGUID, BlockFormIsTwoBigEndianWords)
{
    TestDisc disc;
    {
        cFile out;
        ASSERT_TRUE(out.Create("guid.bin"));
        cWriteBlock block(out, 1);
        cGUID(0x1A, 0x812D2B72).Write(block);
        // Ended by hand, because the block's scope lasts beyond the Close below.
        block.End();
        out.Close(false);
    }
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(28, 1).U32(0x1A).U32(0x812D2B72).BlockEnd();
    std::vector<uint8_t> const written = disc.GetFile("guid.bin");
    ASSERT_GE(written.size(), expected.Size());
    // Only the front is compared, since closing a created file adds the trailer behind the block.
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + expected.Size()), expected.Get());

    cFile in;
    ASSERT_TRUE(in.Open("guid.bin"));
    cGUID back;
    {
        cReadBlock block(in, 1, true);
        back.Read(block);
    }
    EXPECT_EQ(back, cGUID(0x1A, 0x812D2B72));
    // The header takes 8 bytes and the whole block 24, of which the two words are 8.
    EXPECT_EQ(in.GetCurrentPos(), 32u);
    in.Close(false);
}

TEST(cObjectKey, IsTheExclusiveOrOfTheWords)
{
    EXPECT_EQ(cObjectKey(cGUID(0x1A, 0x2B)).m_nKey, 0x1Au ^ 0x2Bu);
    EXPECT_EQ(cObjectKey(cGUID(0x55AA55AA, 0x55AA55AA)).m_nKey, 0u); // equal words: the key of no object
    EXPECT_EQ(cObjectKey().m_nKey, 0u);
}

TEST(cObjectKey, MissingObjectCostsTwoBits)
{
    uint8_t buffer[8] = {};
    cOutStream out(buffer, sizeof buffer);
    cObjectKey().Write(out);
    EXPECT_EQ(out.m_nBitPos, 2);
    cObjectKey(cGUID(3, 0x100)).Write(out);
    // The words 3 and 0x100 give key 0x103, too large for the shortcut, so it costs the full 33
    // bits.
    EXPECT_EQ(out.m_nBitPos, 2 + 33);

    cInStream in(buffer, sizeof buffer);
    cObjectKey a, b;
    // A value other than 0, so that reading the missing object has something to clear.
    a.m_nKey = 99;
    a.Read(in);
    b.Read(in);
    EXPECT_EQ(a.m_nKey, 0u);
    EXPECT_EQ(b.m_nKey, 0x103u);
}
