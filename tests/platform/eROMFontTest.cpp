#include "platform/eROMFont.h"

#include "tests/platform/VideoFixture.h"

#include <memory>
#include <string>

namespace {

using P = eVideoPlatform;

// The state cache after ResetState, recording, and an auxiliary buffer of
// the test's own (deliberately not 32-byte aligned, as the font rounds up).
class ROMFontTest : public StateCacheTest {
protected:
    void SetUp() override
    {
        StateCacheTest::SetUp();
        m_pSaved = P::s_pBufferCopy;
        m_pAux = std::make_unique<uint8_t[]>(P::s_nAuxiliarySize + 64);
        P::s_pBufferCopy = m_pAux.get() + 8;
    }
    void TearDown() override
    {
        P::s_pBufferCopy = m_pSaved;
        eROMFont::s_pFontData = nullptr;
        StateCacheTest::TearDown();
    }

    // The glyph quads drawn since the record was cleared.
    static std::vector<GXHostDraw const*> Glyphs()
    {
        std::vector<GXHostDraw const*> quads;
        for (GXHostDraw const& d : GXHostGetDraws())
            if (d.vtxFmt == GX_VTXFMT4)
                quads.push_back(&d);
        return quads;
    }
    static int Width(char const* pText)
    {
        int n = 0;
        for (; *pText; ++pText) {
            int32_t w = 0;
            OSGetFontWidth(pText, &w);
            n += w;
        }
        return n;
    }
    static size_t Calls(char const* pName)
    {
        size_t n = 0;
        for (GXHostCall const& c : GXHostGetCalls())
            n += std::string(c.pName) == pName;
        return n;
    }

    void* m_pSaved = nullptr;
    std::unique_ptr<uint8_t[]> m_pAux;
};

TEST_F(ROMFontTest, ThreeLinesAreCentredOneCellWidthApart)
{
    eROMFont::Print("%s\n%s\n%d", "Disc", "cannot be read", 42);
    ASSERT_NE(eROMFont::s_pFontData, nullptr);
    OSFontHeader const& font = *eROMFont::s_pFontData;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(eROMFont::s_pFontData) % 32, 0u);
    uintptr_t const nAux = reinterpret_cast<uintptr_t>(P::s_pBufferCopy);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(eROMFont::s_pFontData), (nAux + 31) / 32 * 32);
    int const nCell = font.cellWidth;
    EXPECT_EQ(eROMFont::s_nFontSize, nCell * 16);

    std::vector<GXHostDraw const*> const glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 4u + 14u + 2u);
    // Positions in pixels (the format's 4 fraction bits). Line i starts at
    // x = -(width / 2) and y = 3 x cell / 2 - i x cell; a glyph's quad runs
    // from y - ascent (first vertex) up to y + descent.
    char const* const lines[3] = {"Disc", "cannot be read", "42"};
    size_t const first[3] = {0, 4, 18};
    for (int i = 0; i < 3; ++i) {
        GXHostVertex const& v = glyphs[first[i]]->vertices[0];
        int const y = 3 * nCell / 2 - i * nCell;
        EXPECT_EQ(v.pos[0], float(-(Width(lines[i]) / 2))) << lines[i];
        EXPECT_EQ(v.pos[1], 0.0f);
        EXPECT_EQ(v.pos[2], float(y - font.ascent)) << lines[i];
        EXPECT_EQ(glyphs[first[i]]->vertices[2].pos[2], float(y + font.descent)) << lines[i];
        EXPECT_EQ(glyphs[first[i]]->vertices[1].pos[0] - v.pos[0], float(nCell)) << "square cells";
    }
    // The second glyph of a line follows at the first one's advance.
    int32_t nAdvance = 0;
    OSGetFontWidth("D", &nAdvance);
    EXPECT_EQ(glyphs[1]->vertices[0].pos[0] - glyphs[0]->vertices[0].pos[0], float(nAdvance));
    // Texture coordinates are the cell's texels on the sheet, bottom first.
    void* pSheet = nullptr;
    int32_t nX = 0, nY = 0, nW = 0;
    OSGetFontTexture("D", &pSheet, &nX, &nY, &nW);
    EXPECT_EQ(glyphs[0]->vertices[0].tex[0], float(nX));
    EXPECT_EQ(glyphs[0]->vertices[0].tex[1], float(nY + font.cellHeight));
    EXPECT_EQ(glyphs[0]->vertices[2].tex[0], float(nX + font.cellWidth));
    EXPECT_EQ(glyphs[0]->vertices[2].tex[1], float(nY));
    // The sheet's texture matrix scales texels to 0..1.
    GXHostState const& s = *glyphs[0]->pState;
    EXPECT_FLOAT_EQ(s.texMtx[0][0][0], 1.0f / font.sheetWidth);
    EXPECT_FLOAT_EQ(s.texMtx[0][1][1], 1.0f / font.sheetHeight);
    EXPECT_EQ(GXGetTexObjFmt(&s.texMaps[0]), GX_TF_I8);
    EXPECT_EQ(GXGetTexObjData(&s.texMaps[0]), pSheet);
}

TEST_F(ROMFontTest, GlyphsOfOneSheetLoadItOnce)
{
    // 'A' and 'B' share the first sheet; 0xE9 is on the fourth.
    eROMFont::Print("AB");
    EXPECT_EQ(Calls("GXLoadTexObj"), 1u);
    EXPECT_EQ(Glyphs().size(), 2u);
    GXHostClearRecord();
    eROMFont::Print("A\xE9"
                    "B");
    EXPECT_EQ(Calls("GXLoadTexObj"), 3u);
    // Each Print loads the font again.
    std::memset(eROMFont::s_pFontData, 0, 64);
    GXHostClearRecord();
    eROMFont::Print("A");
    EXPECT_EQ(eROMFont::s_pFontData->cellWidth, eROMFont::s_nFontSize / 16);
    EXPECT_EQ(Glyphs().size(), 1u);
}

TEST_F(ROMFontTest, NothingIsDrawnForAnEmptyTextOrWithoutTheAuxiliaryBuffer)
{
    eROMFont::Print("%s", "");
    EXPECT_TRUE(Glyphs().empty());
    EXPECT_NE(eROMFont::s_pFontData, nullptr);
    P::s_pBufferCopy = nullptr;
    eROMFont::Print("text");
    EXPECT_TRUE(Glyphs().empty());
    EXPECT_EQ(eROMFont::s_pFontData, nullptr);
}

TEST_F(ROMFontTest, LongTextIsCutTo1035Characters)
{
    std::string const text(2000, 'i');
    eROMFont::Print("%s", text.c_str());
    EXPECT_EQ(Glyphs().size(), 1035u);
}

TEST_F(ROMFontTest, PrintStringTakesTheLowTwelveBitsAndALineFeedReturnsToItsStart)
{
    eROMFont::BeginPrint();
    ASSERT_NE(eROMFont::s_pFontData, nullptr);
    OSFontHeader const& font = *eROMFont::s_pFontData;
    GXHostClearRecord();
    // 4096 + 10 keeps its low 12 bits: 10.
    int const nWidth = eROMFont::PrintString(4106, -20, "a\nb");
    std::vector<GXHostDraw const*> const glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0]->vertices[0].pos[0], 10.0f);
    EXPECT_EQ(glyphs[1]->vertices[0].pos[0], 10.0f);
    EXPECT_EQ(glyphs[0]->vertices[0].pos[2], float(-20 - font.ascent));
    EXPECT_EQ(glyphs[1]->vertices[0].pos[2], float(-20 - font.leading - font.ascent));
    EXPECT_EQ(nWidth, Width("ab"));
}

TEST_F(ROMFontTest, GlyphsReachTheFrameBuffer)
{
    GXHostSetRecording(false);
    eVideo::Clear(true, true, 0xFF000000u, 1.0f, nullptr);
    GXSetDispCopySrc(0, 0, 640, 456);
    std::vector<uint8_t> xfb(640 * 456 * 2);
    GXCopyDisp(xfb.data(), GX_TRUE);
    eROMFont::Print("|");
    // A bright bar near the screen's centre column, nothing at the edges.
    int nLit = 0;
    for (int y = 200; y < 256; ++y)
        for (int x = 300; x < 340; ++x)
            nLit += GXHostGetFrameBufferPixel(uint32_t(x), uint32_t(y)).r > 128;
    EXPECT_GT(nLit, 10);
    EXPECT_LT(GXHostGetFrameBufferPixel(20, 20).r, 16);
}

} // namespace
