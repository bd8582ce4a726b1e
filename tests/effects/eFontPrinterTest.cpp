// The text printer: measuring (line sizes, breaks, the ellipsis, quad
// counts) and drawing (placement, alignment, cursor, password mode, the
// shadow pass and the limits that keep drawing inside the measurement).
#include "effects/eFontPrinter.h"

#include "platform/eVideoPlatform.h"
#include "tests/effects/ResourceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs a font printer over small requests and checks both what it measures and the geometry it
// hands to GX. The fixture builds a one-page font whose glyphs have known positions and advances,
// so that expected coordinates can be worked out by hand. A request is measured first by one
// printer, which leaves its sizes and quad counts in the request's m_info, and is then drawn by a
// second printer that is held to those counts. The recorded vertices are turned back into quads
// for comparison. Drawing without a measurement first would leave those counts unset.
struct Quad {
    float x0, z0, x1, z1;
    float u0, v0, u1, v1;
    uint32_t nColour;
};

class FontPrinterTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        ASSERT_TRUE(m_font.m_pages.SetSize(1, cHandleT<eMaterial>(m_pMaterial)));
        SetGlyphs(u" *.abcdefxyzHlo", 8);
        m_font.m_fLineHeight = 16.0f;
        // Reset has to follow the page setup, since it builds the page infos from the pages'
        // textures, and those turn texel positions into texture coordinates.
        m_font.Reset(nullptr, false);
        m_pCursor = Create<eSprite>(3);
        ASSERT_NE(m_pCursor, nullptr);
        m_pCursor->m_material = cHandleT<eSpriteMtl>(m_pMaterial);
        // Half this size, 2 by 8, shows up in the expected cursor positions below, because the
        // printer places the sprite by its centre.
        m_pCursor->m_size = mVec2(4.0f, 16.0f);
    }

    // Glyphs 8 x 16 of the advance, sorted by code, at x = 8 x position.
    void SetGlyphs(std::u16string codes, uint8_t nAdvance, uint8_t nDotAdvance = 8)
    {
        // The font looks glyphs up by binary search, so the table must be in code order, whatever
        // order the caller wrote. For the set-up string the order is space, "*", ".", "H" and then
        // the small letters, which puts "H" at index 3 and x = 24.
        std::sort(codes.begin(), codes.end());
        ASSERT_TRUE(m_font.m_glyphs.SetSize(static_cast<int>(codes.size()), eFontCharKern()));
        for (size_t i = 0; i < codes.size(); ++i) {
            eFontCharKern& glyph = m_font.m_glyphs[static_cast<int>(i)];
            glyph.m_nCode = codes[i];
            glyph.m_nX = static_cast<uint16_t>(8 * i);
            glyph.m_nWidth = 8;
            glyph.m_nHeight = 16;
            // The dot has its own advance so that the wrap cases can tell the width of an ellipsis
            // from that of letters.
            glyph.m_nAdvance = codes[i] == u'.' ? nDotAdvance : nAdvance;
        }
    }

    // Measures the request, then draws it with that measurement.
    void MeasureAndDraw(eFontDraw& request)
    {
        Measure(request);
        Draw(request);
    }
    void Measure(eFontDraw& request)
    {
        // The flag is set for this one call and cleared afterwards, so the same request can go
        // straight on to Draw with its m_info filled in.
        request.m_nFlags |= eFontDraw::s_nMeasure;
        // Measuring has a printer of its own, so its lines, breaks and ellipsis index can still be
        // checked after the drawing pass.
        m_measured.Print(m_camera, m_font, request);
        request.m_nFlags &= ~eFontDraw::s_nMeasure;
    }
    void Draw(eFontDraw& request)
    {
        // Clearing the record first makes draw 0 the first draw of this call and not one left by
        // an earlier request.
        GXHostClearRecord();
        m_drawn.Print(m_camera, m_font, request);
    }

    // The glyph quads of the recorded draw n.
    static std::vector<Quad> Quads(size_t n = 0)
    {
        std::vector<Quad> quads;
        auto const& draws = GXHostGetDraws();
        // A draw that was never recorded gives an empty list, so a size check fails cleanly where
        // an index would run past the end.
        if (n >= draws.size())
            return quads;
        auto const& v = draws[n].vertices;
        // Four vertices make one quad; the bound i + 3 leaves out an incomplete group at the end.
        for (size_t i = 0; i + 3 < v.size(); i += 4) {
            uint32_t const nColour = (uint32_t{v[i].clr[0]} << 24) | (uint32_t{v[i].clr[1]} << 16) |
                (uint32_t{v[i].clr[2]} << 8) | v[i].clr[3];
            // Vertices 0 and 2 are opposite corners, so they give the whole rectangle. Text lies
            // in the x-z plane, which is why pos[1] is not kept.
            quads.push_back({v[i].pos[0], v[i].pos[2], v[i + 2].pos[0], v[i + 2].pos[2], v[i].tex[0], v[i].tex[1],
                             v[i + 2].tex[0], v[i + 2].tex[1], nColour});
        }
        return quads;
    }

    eFont m_font{nullptr};
    eSprite* m_pCursor = nullptr;
    eFont::ePrinter m_measured;
    eFont::ePrinter m_drawn;
};

TEST_F(FontPrinterTest, MeasuresAndPlacesAWord)
{
    eFontDraw request;
    request.m_pText = u"Hello";
    request.m_nOrigin = eSprite::ORIGIN_CENTRE;
    request.m_rect = eRect(-100.0f, -50.0f, 200.0f, 100.0f);
    // The rectangle runs from -100 to 100 and from -50 to 50, so its centre is (0, 0). Five
    // advances of 8 give a block 40 wide and 16 high, whose lower left corner is therefore (-20,
    // -8).
    MeasureAndDraw(request);
    EXPECT_FLOAT_EQ(request.m_info.m_fWidth, 40.0f);
    EXPECT_FLOAT_EQ(request.m_info.m_fHeight, 16.0f);
    EXPECT_EQ(request.m_info.m_nQuads[0], 5);
    EXPECT_EQ(request.m_info.m_nQuads[1], 0);
    EXPECT_FLOAT_EQ(m_drawn.m_anchor.x, -20.0f);
    EXPECT_FLOAT_EQ(m_drawn.m_anchor.y, -8.0f);
    std::vector<Quad> const quads = Quads();
    ASSERT_EQ(quads.size(), 5u);
    EXPECT_FLOAT_EQ(quads[0].x0, -20.0f);
    EXPECT_FLOAT_EQ(quads[0].z0, -8.0f);
    EXPECT_FLOAT_EQ(quads[0].x1, -12.0f);
    EXPECT_FLOAT_EQ(quads[0].z1, 8.0f);
    // "H" is the glyph at texel 24 of the 32-texel page: v runs down.
    EXPECT_FLOAT_EQ(quads[0].u0, 24.0f / 32.0f);
    EXPECT_FLOAT_EQ(quads[0].v0, 16.0f / 32.0f);
    EXPECT_FLOAT_EQ(quads[0].u1, 1.0f);
    EXPECT_FLOAT_EQ(quads[0].v1, 0.0f);
    EXPECT_EQ(quads[0].nColour, 0xFFFFFFFFu);
    // The fifth letter starts four advances after the first: -20 + 4 x 8 = 12.
    EXPECT_FLOAT_EQ(quads[4].x0, 12.0f);
}

struct WrapCase {
    char const* pName;
    char16_t const* pText;
    uint32_t nFlags;
    float fWrapWidth;
    // Width and height of each expected line, in that order.
    std::vector<std::pair<float, float>> lines;
    // Text indexes where a line ends: the index of the space for a break at a space, or of the
    // first letter of the next line for a break inside a word.
    std::vector<int> breaks;
    int nQuads;
    int nDrawn;
    // The index of the first character the dots replace, or -1 when the text is not cut.
    int nEllipsisIndex;
};

class FontPrinterWrapTest : public FontPrinterTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(FontPrinterWrapTest, BreaksLinesAndCutsText)
{
    WrapCase const& c = GetParam();
    // Letters advance by 10 and dots by 3, so each width in the table shows how many of either
    // were counted.
    SetGlyphs(u" *.abcdefxyzHlo", 10, 3);
    eFontDraw request;
    request.m_pText = c.pText;
    request.m_nFlags = c.nFlags;
    request.m_fWrapWidth = c.fWrapWidth;
    MeasureAndDraw(request);
    // The counts are asserted before the loops, since the loops index the printer's arrays by the
    // sizes of the expected lists.
    ASSERT_EQ(m_measured.m_nLineCount, static_cast<int>(c.lines.size()));
    for (size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_FLOAT_EQ(m_measured.m_lines[i].m_fWidth, c.lines[i].first) << i;
        EXPECT_FLOAT_EQ(m_measured.m_lines[i].m_fHeight, c.lines[i].second) << i;
    }
    ASSERT_EQ(m_measured.m_nBreakCount, static_cast<int>(c.breaks.size()));
    for (size_t i = 0; i < c.breaks.size(); ++i)
        EXPECT_EQ(m_measured.m_breaks[i], c.breaks[i]) << i;
    EXPECT_EQ(m_measured.m_nEllipsisIndex, c.nEllipsisIndex);
    EXPECT_EQ(request.m_info.m_nQuads[0], c.nQuads);
    EXPECT_EQ(Quads().size(), static_cast<size_t>(c.nDrawn));
}

// In "aa bb" at width 30 the second word does not fit, and the space at index 2 belongs to neither
// line: two widths of 20 and four quads. "abcdef" has no space; three letters fill exactly 30,
// which still fits, so "d" opens the next line. With the ellipsis, a fourth letter would need 4 x
// 10 + 3 x 3 = 49 of 40, so the cut is at index 3. In the last case a glyph of 10 stays on a line
// of 4, as a line takes at least one glyph.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontPrinterWrapTest,
    ::testing::Values(
        WrapCase{"SpaceBreakDropsTheSpace", u"aa bb", eFontDraw::s_nWrap, 30.0f, {{20, 16}, {20, 16}}, {2}, 4, 4, -1},
        WrapCase{"WordTooLongBreaksBeforeALetter",
                 u"abcdef",
                 eFontDraw::s_nWrap,
                 30.0f,
                 {{30, 16}, {30, 16}},
                 {3},
                 6,
                 6,
                 -1},
        // Three letters and three dots of advance 3 fill 39 of 40.
        WrapCase{"EllipsisCutsAndCountsDots", u"abcdef", eFontDraw::s_nEllipsis, 40.0f, {{39, 16}}, {}, 6, 6, 3},
        // With both, the ellipsis takes the first letter that fits without
        // room for the dots: the text stays on one line.
        WrapCase{"EllipsisWinsOverWrap",
                 u"abcdef",
                 eFontDraw::s_nWrap | eFontDraw::s_nEllipsis,
                 40.0f,
                 {{39, 16}},
                 {},
                 6,
                 6,
                 3},
        WrapCase{"LongEmptyLineKeepsItsGlyph", u"a", eFontDraw::s_nWrap, 4.0f, {{10, 16}}, {}, 1, 1, -1}),
    [](auto const& info) { return std::string(info.param.pName); });

TEST_F(FontPrinterTest, EmptyLineMeasuresAFontLineButDrawsNoHeight)
{
    eFontDraw request;
    request.m_pText = u"a\n\nb";
    request.m_nFlags = eFontDraw::s_nWrap;
    MeasureAndDraw(request);
    // Three lines of 16, the empty one included.
    EXPECT_FLOAT_EQ(request.m_info.m_fHeight, 48.0f);
    EXPECT_EQ(m_measured.m_nLineCount, 3);
    std::vector<Quad> const quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    // z grows upwards, so the first line has the larger z. The difference is one line height, not
    // two: the empty line takes no room when drawn.
    EXPECT_FLOAT_EQ(quads[0].z0 - quads[1].z0, 16.0f);
    EXPECT_FLOAT_EQ(quads[1].x0, quads[0].x0);
}

TEST_F(FontPrinterTest, CarriageReturnCountsButIsNotDrawn)
{
    eFontDraw request;
    request.m_pText = u"a\rb";
    // Index 2 is "b": the carriage return takes up index 1 although it has no width and no quad.
    request.m_nCursorIndex = 2;
    request.m_cursor = cHandleT<eSprite>(m_pCursor);
    MeasureAndDraw(request);
    EXPECT_FLOAT_EQ(request.m_info.m_fWidth, 16.0f);
    ASSERT_EQ(m_drawn.m_nInlineCount, 1);
    // The left edge of "b", 8, plus half the cursor's width of 4.
    EXPECT_FLOAT_EQ(m_drawn.m_inlinePositions[0].x, 8.0f + 2.0f);
    ASSERT_EQ(Quads().size(), 2u);
    EXPECT_FLOAT_EQ(Quads()[1].x0, 8.0f);
}

TEST_F(FontPrinterTest, CursorSitsBeforeItsCharacterWithoutMovingIt)
{
    struct Case {
        char16_t const* pText;
        int nIndex;
        int nInline;
        float fX;
    };
    // A cursor before "c" stands at 2 x 8 plus half its width. Index 3 is past the end of "abc"
    // and places no cursor, while index 0 in an empty text does place one.
    for (Case const& c : {Case{u"abc", 2, 1, 16.0f + 2.0f}, Case{u"abc", 3, 0, 0.0f}, Case{u"", 0, 1, 2.0f}}) {
        eFontDraw request;
        request.m_pText = c.pText;
        request.m_nCursorIndex = c.nIndex;
        request.m_cursor = cHandleT<eSprite>(m_pCursor);
        MeasureAndDraw(request);
        ASSERT_EQ(m_drawn.m_nInlineCount, c.nInline) << c.nIndex;
        if (c.nInline) {
            EXPECT_FLOAT_EQ(m_drawn.m_inlinePositions[0].x, c.fX) << c.nIndex;
            EXPECT_FLOAT_EQ(m_drawn.m_inlinePositions[0].y, 8.0f) << c.nIndex;
        }
        std::vector<Quad> const quads = Quads();
        // Both "abc" cases come here: "c" starts at 16 whether the cursor stands before it or is
        // absent, so the cursor adds no advance. The empty text has no third quad to check.
        if (quads.size() == 3) {
            EXPECT_FLOAT_EQ(quads[2].x0, 16.0f);
        }
    }
}

TEST_F(FontPrinterTest, PasswordPrintsMaskForEveryCharacter)
{
    eFontDraw request;
    request.m_pText = u"x{y}z";
    request.m_nFlags = eFontDraw::s_nPassword;
    MeasureAndDraw(request);
    // The table has no glyphs for the braces, yet they count like the letters: five masks of 8.
    EXPECT_FLOAT_EQ(request.m_info.m_fWidth, 40.0f);
    EXPECT_EQ(request.m_info.m_nQuads[0], 5);
    std::vector<Quad> const quads = Quads();
    ASSERT_EQ(quads.size(), 5u);
    // "*" is the second glyph of the sorted table: texels 8 to 16.
    for (Quad const& q : quads)
        EXPECT_FLOAT_EQ(q.u0, 8.0f / 32.0f);

    // Without a glyph for the mask nothing is measured or drawn.
    request.m_nMaskChar = u'#';
    // The request still holds the width of 40 from before, so the 0 expected below must come from
    // this new measurement.
    MeasureAndDraw(request);
    EXPECT_FLOAT_EQ(request.m_info.m_fWidth, 0.0f);
    EXPECT_TRUE(GXHostGetDraws().empty());
}

TEST_F(FontPrinterTest, AlignsEveryLineByTheOrigin)
{
    struct Case {
        eSprite::eOrigin nOrigin;
        float fSecondLineX;
    };
    // The block is 40 wide in a rectangle of 100 from 0; its second line is
    // 16 wide.
    for (Case const& c : {Case{eSprite::ORIGIN_TOP_RIGHT, 84.0f}, Case{eSprite::ORIGIN_TOP_CENTRE, 42.0f},
                          Case{eSprite::ORIGIN_TOP_LEFT, 0.0f}}) {
        eFontDraw request;
        request.m_pText = u"abcde\nab";
        request.m_nFlags = eFontDraw::s_nWrap;
        request.m_nOrigin = c.nOrigin;
        request.m_rect = eRect(0.0f, 0.0f, 100.0f, 100.0f);
        MeasureAndDraw(request);
        std::vector<Quad> const quads = Quads();
        // Five letters and two more; the line feed makes no quad, so quad 5 is the first of the
        // second line.
        ASSERT_EQ(quads.size(), 7u);
        // The second line is placed by its own width: 100 - 16 = 84 at the right, (100 - 16) / 2 =
        // 42 in the centre.
        EXPECT_FLOAT_EQ(quads[5].x0, c.fSecondLineX) << c.nOrigin;
        EXPECT_FLOAT_EQ(quads[5].z0, 100.0f - 32.0f) << c.nOrigin;
    }
}

// A line feed starts a new line even without the wrap flag, and each line then needs a width of
// its own to be aligned: 100 - 40 = 60 for the first and 100 - 16 = 84 for the second.
TEST_F(FontPrinterTest, LinesAfterALineFeedWithoutWrapAreMeasured)
{
    eFontDraw request;
    request.m_pText = u"abcde\nab";
    request.m_nOrigin = eSprite::ORIGIN_TOP_RIGHT;
    request.m_rect = eRect(0.0f, 0.0f, 100.0f, 100.0f);
    MeasureAndDraw(request);
    std::vector<Quad> const quads = Quads();
    ASSERT_EQ(quads.size(), 7u);
    EXPECT_FLOAT_EQ(quads[0].x0, 60.0f);
    EXPECT_FLOAT_EQ(quads[5].x0, 84.0f);
    EXPECT_FLOAT_EQ(quads[5].z0, 68.0f);
}

TEST_F(FontPrinterTest, ShadowDrawsTheBatchTwiceAndSpritesOnceAfter)
{
    eFontDraw request;
    request.m_pText = u"ab";
    request.m_nFlags = eFontDraw::s_nShadow;
    request.m_fShadowOffset = 2.0f;
    request.m_nCursorIndex = 1;
    // With an identity view matrix, the translations in the recorded position matrices can be
    // compared directly in text units.
    eVideoPlatform::s_rstate.viewMatrix = mMatrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    request.m_cursor = cHandleT<eSprite>(m_pCursor);
    MeasureAndDraw(request);
    // Two advances of 8 plus the shadow offset of 2; the height grows by 2 in the same way, and
    // the cursor adds nothing.
    EXPECT_FLOAT_EQ(request.m_info.m_fWidth, 18.0f);
    EXPECT_FLOAT_EQ(request.m_info.m_fHeight, 18.0f);
    auto const& draws = GXHostGetDraws();
    // In order: the shadow, the text and the cursor sprite.
    ASSERT_EQ(draws.size(), 3u);
    ASSERT_EQ(draws[0].vertices.size(), 8u);
    ASSERT_EQ(draws[1].vertices.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        // Both passes send the same vertices, so the offset has to come from the position matrix.
        EXPECT_EQ(draws[0].vertices[i].pos[0], draws[1].vertices[i].pos[0]);
        EXPECT_EQ(draws[0].vertices[i].pos[2], draws[1].vertices[i].pos[2]);
    }
    // The shadow pass's frame is moved 2 right and 2 down.
    ASSERT_TRUE(draws[0].pState && draws[1].pState);
    auto const& m0 = draws[0].pState->posMtx[0];
    auto const& m1 = draws[1].pState->posMtx[0];
    EXPECT_FLOAT_EQ(m0[0][3] - m1[0][3], 2.0f);
    EXPECT_FLOAT_EQ(m0[1][3] - m1[1][3], 0.0f);
    // Column 3 holds the translation; down is -z, hence the sign.
    EXPECT_FLOAT_EQ(m0[2][3] - m1[2][3], -2.0f);
    EXPECT_EQ(draws[2].vertices.size(), 4u);
}

TEST_F(FontPrinterTest, DrawingStaysInsideTheMeasurement)
{
    // 129 lines: measured and drawn up to the 128th.
    std::u16string text;
    for (int i = 0; i < 128; ++i)
        text += u"a\n";
    text += u"b";
    eFontDraw request;
    // The request holds a pointer into the string, so the string must stay unchanged until the
    // drawing is done.
    request.m_pText = text.c_str();
    request.m_nFlags = eFontDraw::s_nWrap;
    MeasureAndDraw(request);
    EXPECT_EQ(m_measured.m_nLineCount, 128);
    EXPECT_FLOAT_EQ(request.m_info.m_fHeight, 128.0f * 16.0f);
    EXPECT_EQ(request.m_info.m_nQuads[0], 128);
    EXPECT_EQ(Quads().size(), 128u);

    // A stale, smaller count: no more quads than it allows.
    eFontDraw hello;
    hello.m_pText = u"Hello";
    Measure(hello);
    // Changing the count between measuring and drawing imitates a measurement made for another
    // text.
    hello.m_info.m_nQuads[0] = 2;
    Draw(hello);
    EXPECT_EQ(Quads().size(), 2u);

    // A larger one: the quads beyond the text are empty, not list garbage.
    hello.m_info.m_nQuads[0] = 7;
    Draw(hello);
    std::vector<Quad> const quads = Quads();
    ASSERT_EQ(quads.size(), 7u);
    // Five quads hold letters and the last two are padding with zero width and zero colour, so
    // they cover no pixels.
    EXPECT_EQ(quads[6].x0, quads[6].x1);
    EXPECT_EQ(quads[6].nColour, 0u);
}

// The printer keeps each code's glyph for one call only: printers kept from
// call to call measure and draw as fresh ones do after the glyphs change,
// for codes below and above the kept range and codes the font lacks.
TEST_F(FontPrinterTest, KeptPrintersFollowTheFontsGlyphsFromCallToCall)
{
    // Floats are compared exactly: both pairs of printers should do the same arithmetic on the
    // same input, so a tolerance could hide a difference.
    auto const same = [](std::vector<Quad> const& a, std::vector<Quad> const& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Quad const& p, Quad const& q) {
                   return p.x0 == q.x0 && p.z0 == q.z0 && p.x1 == q.x1 && p.z1 == q.z1 && p.u0 == q.u0 &&
                       p.v0 == q.v0 && p.u1 == q.u1 && p.v1 == q.v1 && p.nColour == q.nColour;
               });
    };
    struct Glyphs {
        char16_t const* pCodes;
        uint8_t nAdvance;
    } const fonts[] = {{u" Hleo\u00E9\u03A9", 8}, {u" Hxo\u03A9", 11}, {u" Hleoq\u00E9", 6}};
    // The first font lacks "q", the second lacks "e", "l", "q" and U+00E9, and the third lacks
    // U+03A9, so some codes gain or lose their glyph from one turn to the next.
    char16_t const* const pText = u"Hello \u00E9\u03A9q lo";
    for (Glyphs const& glyphs : fonts) {
        SetGlyphs(glyphs.pCodes, glyphs.nAdvance);
        m_font.Reset(nullptr, false);
        eFontDraw kept;
        kept.m_pText = pText;
        // This uses the fixture's two printers, which live through all three turns and so have
        // seen the glyphs of the earlier fonts.
        MeasureAndDraw(kept);
        std::vector<Quad> const keptQuads = Quads();

        // One new printer measures and the other draws, the same division as in the fixture's
        // helpers.
        eFont::ePrinter fresh[2];
        eFontDraw request;
        request.m_pText = pText;
        request.m_nFlags = eFontDraw::s_nMeasure;
        fresh[0].Print(m_camera, m_font, request);
        request.m_nFlags = 0;
        GXHostClearRecord();
        fresh[1].Print(m_camera, m_font, request);
        EXPECT_EQ(kept.m_info.m_fWidth, request.m_info.m_fWidth) << glyphs.nAdvance;
        EXPECT_EQ(kept.m_info.m_nQuads[0], request.m_info.m_nQuads[0]) << glyphs.nAdvance;
        EXPECT_TRUE(same(keptQuads, Quads())) << glyphs.nAdvance;
        // Two empty lists would also compare equal, so this makes sure that something was drawn.
        EXPECT_FALSE(keptQuads.empty());
    }
}

TEST_F(FontPrinterTest, AFontWithoutPagesDoesNothing)
{
    m_font.m_pages.RemoveAll();
    eFontDraw request;
    request.m_pText = u"Hello";
    // Marker values: they must survive, which shows that a font without pages leaves m_info alone
    // rather than setting it to zero.
    request.m_info.m_fWidth = 7.0f;
    request.m_info.m_nQuads[0] = 9;
    MeasureAndDraw(request);
    EXPECT_FLOAT_EQ(request.m_info.m_fWidth, 7.0f);
    EXPECT_EQ(request.m_info.m_nQuads[0], 9);
    EXPECT_TRUE(GXHostGetDraws().empty());
}

} // namespace
