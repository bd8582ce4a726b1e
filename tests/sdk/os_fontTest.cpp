/*
 * Builds the Latin-1 font into a buffer and checks its header, glyph lookup and texels. The
 * fixture fills the buffer with 0xA5 before OSInitFont, so bytes left unwritten can be told apart,
 * also in the guard band behind the font. Tests then read the header at the front of the buffer
 * and follow its offsets to the width table and the sheets. The failure test stands outside the
 * fixture because it needs a buffer that holds no font yet.
 */
#include "sdk/gx.h"
#include "sdk/os.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A font buffer with a guard band after the 131,360 bytes.
struct alignas(32) FontBuffer {
    uint8_t bytes[OS_FONT_SIZE_ANSI + 256];
};

// I8 texels lie in tiles 8 wide and 4 high, 32 bytes each, row by row; nWidth must be a multiple
// of 8. With a width of 16, texel (9, 5) is in tile 1 * 2 + 1 = 3, at byte 3 * 32 + 1 * 8 + 1 =
// 105.
uint8_t TiledTexel(uint8_t const* pSheet, uint32_t nWidth, uint32_t x, uint32_t y)
{
    return pSheet[((y / 4) * (nWidth / 8) + x / 8) * 32 + (y % 4) * 8 + x % 8];
}

class OSFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(m_pBuffer->bytes, 0xA5, sizeof m_pBuffer->bytes);
        ASSERT_TRUE(OSInitFont(Header()));
    }
    // Null selects the default font again, so a path set by one test does not reach the next.
    void TearDown() override { OSHostSetFontFile(nullptr); }
    OSFontHeader* Header() { return reinterpret_cast<OSFontHeader*>(m_pBuffer->bytes); }

    std::unique_ptr<FontBuffer> m_pBuffer = std::make_unique<FontBuffer>();
};

TEST_F(OSFontTest, TheLatin1FontFillsExactly131360BytesWithSquareI8Cells)
{
    EXPECT_EQ(OSGetFontEncode(), OS_FONT_ENCODE_ANSI);
    EXPECT_EQ(OS_FONT_SIZE_ANSI, 131360u);
    for (size_t i = OS_FONT_SIZE_ANSI; i < sizeof m_pBuffer->bytes; ++i)
        ASSERT_EQ(m_pBuffer->bytes[i], 0xA5) << "written past the font at " << i;
    EXPECT_NE(m_pBuffer->bytes[OS_FONT_SIZE_ANSI - 1], 0xA5) << "the tail is cleared";
    OSFontHeader const& h = *Header();
    EXPECT_EQ(h.fontType, OS_FONT_ENCODE_ANSI);
    EXPECT_EQ(h.firstChar, 0x20);
    EXPECT_EQ(h.lastChar, 0xFF);
    EXPECT_EQ(h.cellWidth, h.cellHeight);
    EXPECT_EQ(h.sheetFormat, GX_TF_I8);
    EXPECT_GT(h.ascent, 0);
    EXPECT_LE(h.ascent + h.descent, h.cellHeight);
    EXPECT_LE(h.width, h.cellWidth);
    // An offset suffices here because the buffer itself is aligned to 32 bytes, as GX texture data
    // must be.
    EXPECT_EQ(h.sheetImage % 32, 0u);
    // Each sheet is exactly the texture the sampler reads in its format.
    EXPECT_EQ(h.sheetSize, GXGetTexBufferSize(h.sheetWidth, h.sheetHeight, GX_TF_I8, GX_FALSE, 0));
    EXPECT_EQ(h.sheetColumn * h.cellWidth, h.sheetWidth);
    EXPECT_EQ(h.sheetRow * h.cellHeight, h.sheetHeight);
    // 0x20 to 0xFF makes 224 glyphs; the last sheet may have cells to spare.
    EXPECT_GE(uint32_t(h.sheetNum) * h.sheetColumn * h.sheetRow, uint32_t(h.lastChar - h.firstChar + 1));
    EXPECT_LE(h.sheetImage + uint32_t(h.sheetNum) * h.sheetSize, OS_FONT_SIZE_ANSI);
}

TEST_F(OSFontTest, GlyphsAreFoundByUnsignedLatin1Bytes)
{
    OSFontHeader const& h = *Header();
    uint8_t const* pFont = m_pBuffer->bytes;
    uint32_t const nPerSheet = h.sheetColumn * h.sheetRow;
    struct Case {
        char c;
        uint32_t nGlyph; // index from firstChar
    };
    // 'A' is glyph 33; 0xE9 (e acute) glyph 201, on the fourth sheet; a
    // control and a C1 control show '?' (glyph 31).
    for (Case c : {Case{'A', 33}, Case{char(0xE9), 201}, Case{'\x01', 31}, Case{char(0x85), 31}, Case{'?', 31}}) {
        // The 'x' marks where the returned pointer must land: one byte on, even for 0xE9, which is
        // no lead byte here.
        char const text[2] = {c.c, 'x'};
        void* pImage = nullptr;
        int32_t x = -1, y = -1, nWidth = -1;
        EXPECT_EQ(OSGetFontTexture(text, &pImage, &x, &y, &nWidth), text + 1);
        EXPECT_EQ(pImage, pFont + h.sheetImage + c.nGlyph / nPerSheet * h.sheetSize) << int(c.c);
        // The index needs no reduction to its sheet first, since a sheet holds whole rows. The row
        // below does: index / columns counts rows over all sheets, and the modulo brings it back
        // into one.
        EXPECT_EQ(x, int32_t(c.nGlyph % h.sheetColumn * h.cellWidth)) << int(c.c);
        EXPECT_EQ(y, int32_t(c.nGlyph / h.sheetColumn % h.sheetRow * h.cellHeight)) << int(c.c);
        int32_t nAdvance = -1;
        EXPECT_EQ(OSGetFontWidth(text, &nAdvance), text + 1);
        EXPECT_EQ(nAdvance, nWidth);
        // widthTable is a byte offset from the header, with one byte per glyph.
        EXPECT_EQ(nAdvance, pFont[h.widthTable + c.nGlyph]);
        EXPECT_GT(nAdvance, 0);
    }
    int32_t nI = 0, nW = 0;
    OSGetFontWidth("i", &nI);
    OSGetFontWidth("W", &nW);
    EXPECT_LT(nI, nW) << "proportional advances";
}

TEST_F(OSFontTest, SheetsHoldTheGlyphsDrawnInTiles)
{
    OSFontHeader const& h = *Header();
    // Counts the texels brighter than half in the character's whole cell, not just within its
    // advance.
    auto const lit = [&](char c) {
        void* pImage = nullptr;
        int32_t x = 0, y = 0, nWidth = 0;
        OSGetFontTexture(&c, &pImage, &x, &y, &nWidth);
        uint32_t nSum = 0;
        for (uint32_t ty = 0; ty < h.cellHeight; ++ty)
            for (uint32_t tx = 0; tx < h.cellWidth; ++tx)
                nSum += TiledTexel(static_cast<uint8_t*>(pImage), h.sheetWidth, x + tx, y + ty) > 128;
        return nSum;
    };
    // Blank, then '.', then 'M' must rise strictly, which neither an empty sheet nor an evenly
    // filled one can do.
    EXPECT_EQ(lit(' '), 0u);
    EXPECT_GT(lit('M'), lit('.'));
    EXPECT_GT(lit('.'), 0u);
    // The bar of '|' stands in its cell's left half, above the baseline.
    void* pImage = nullptr;
    int32_t x = 0, y = 0, nWidth = 0;
    OSGetFontTexture("|", &pImage, &x, &y, &nWidth);
    bool bBar = false;
    for (int32_t tx = 0; tx < nWidth; ++tx)
        bBar |= TiledTexel(static_cast<uint8_t*>(pImage), h.sheetWidth, x + tx, y + h.ascent - 2) > 200;
    EXPECT_TRUE(bBar);
}

TEST(OSFontFailureTest, AMissingFontFileOrABadBufferWritesNothing)
{
    auto pBuffer = std::make_unique<FontBuffer>();
    std::memset(pBuffer->bytes, 0xA5, sizeof pBuffer->bytes);
    EXPECT_FALSE(OSInitFont(nullptr));
    // Four bytes on, the pointer is no longer aligned to 32 and must be refused.
    EXPECT_FALSE(OSInitFont(reinterpret_cast<OSFontHeader*>(pBuffer->bytes + 4)));
    OSHostSetFontFile("/nonexistent/font.ttf");
    EXPECT_FALSE(OSInitFont(reinterpret_cast<OSFontHeader*>(pBuffer->bytes)));
    // Put back before the loop, because a failing ASSERT leaves the test at once.
    OSHostSetFontFile(nullptr);
    for (uint8_t b : pBuffer->bytes)
        ASSERT_EQ(b, 0xA5);
    // The same buffer now succeeds, so the refusal before came from the font file.
    EXPECT_TRUE(OSInitFont(reinterpret_cast<OSFontHeader*>(pBuffer->bytes)));
}

} // namespace
