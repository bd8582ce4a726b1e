/*
 * A fixed wide text of 256 slots is formatted, then read from bit streams. One test builds its
 * messages with cOutStream, with lengths on both sides of the 255-character limit; the other
 * supplies a damaged message by hand.
 */
#include "core/cStrW.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(cStrW, FormatsIntoAFixedText)
{
    EXPECT_EQ(std::u16string(cStrW().Get()), u"");
    EXPECT_EQ(std::u16string(cStrW(nullptr).Get()), u"");
    EXPECT_EQ(std::u16string(cStrW(u"%d %ls", 42, u"x").Get()), u"42 x");

    std::u16string const long300(300, u'q');
    cStrW s(u"%ls", long300.c_str());
    EXPECT_EQ(std::u16string(s.Get()), long300.substr(0, 255));
    EXPECT_EQ(s.m_sText[255], 0);
}

// The stored count is consumed whole, so the field after the text reads
// right whatever the length; the text keeps at most 255 characters.
TEST(cStrW, ReadKeeps255CharactersAndConsumesTheStoredCount)
{
    for (unsigned length : {0u, 1u, 2u, 255u, 256u, 300u}) {
        std::vector<uint8_t> buf(1024, 0);
        cOutStream out(buf.data(), static_cast<int>(buf.size()));
        out.Write(length, 16, true);
        // No character is zero, which would end the text early in the size check below.
        for (unsigned i = 0; i < length; ++i)
            out.Write(0x0100u + i, 16, false);
        out.Write(0xBEEFu, 16, false);

        // Rounding up keeps the bits of a last partial byte: 17 bits need 3 bytes.
        cInStream in(buf.data(), (out.m_nBitPos + 7) / 8);
        // The old text must vanish even when the stored length is 0.
        cStrW text(u"previous text");
        text.Read(in);
        unsigned after = 0;
        in.Read(after, 16, false);
        EXPECT_EQ(after, 0xBEEFu) << length;
        EXPECT_FALSE(in.m_bOverflow);

        unsigned const kept = length < 255 ? length : 255;
        ASSERT_EQ(static_cast<unsigned>(std::u16string(text.Get()).size()), kept) << length;
        for (unsigned i = 0; i < kept; ++i)
            ASSERT_EQ(text.m_sText[i], 0x0100u + i);
    }
}

TEST(cStrW, ReadOfADamagedLengthStaysInsideTheMessage)
{
    // Flag 0 then a length of 65535, and nothing behind it.
    std::vector<uint8_t> const buf = {0xFE, 0xFF, 0x01};
    // Of the 24 bits, 17 go to the flag and the length; the 7 left cannot hold one 16-bit
    // character.
    cInStream in(buf.data(), 3);
    cStrW text;
    text.Read(in);
    EXPECT_TRUE(in.m_bOverflow);
    EXPECT_EQ(text.m_sText[255], 0);
}
