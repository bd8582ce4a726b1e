// Text markup: the tag parser and the expansion of numbers, strings,
// pictures, non-breaking spaces and colours while measuring and drawing.
#include "effects/eFontPrinter.h"

#include "platform/eVideoPlatform.h"
#include "sdk/gx.h"
#include "tests/effects/ResourceFixture.h"
#include "tests/fixtures/GoldenFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one call of the parser should return. The kinds in the table are 1 number, 2 string, 3
// sprite, 4 non-breaking space, 5 colour and 0 for no tag. nValue is the index given in the tag;
// for a colour it is 1 when three components were read and 0 when not.
struct ParseCase {
    char16_t const* pText;
    int nKind;
    int nValue;
    uint32_t nColour;
    std::u16string format;
    // Characters from the start to the returned position.
    int nEnd;
};

TEST(FontMarkupParseTest, ParsesTheFirstBraceGroup)
{
    uint32_t const red = eColor::FromRGBA(255, 0, 0, 255).GetValue();
    // The returned position lies behind the closing brace: 2 + 12 = 14 for ab{number:3:2}. A group
    // that is no tag is passed in the same way, so {foo} ends at 5 and the {nbsp} after it is left
    // for another call. A colour component keeps its low byte: 300 - 256 = 44.
    std::vector<ParseCase> const cases = {
        {u"{color:rgb(255,0,0)}x", 5, 1, red, u"", 20},
        // Blanks before a field are skipped, names and words ignore case.
        {u"{COLOR:RGB( 255, 0, 0)}", 5, 1, red, u"", 23},
        // A blank after a number makes it no number: red 0.
        {u"{color:rgb(255 ,0,0)}", 5, 1, eColor::FromRGBA(0, 0, 0, 255).GetValue(), u"", 21},
        // A blank after the name makes the group no tag.
        {u"{color :rgb(255,0,0)}", 0, 0, 0, u"", 21},
        {u"{color:rgb(300,0,0)}", 5, 1, eColor::FromRGBA(44, 0, 0, 255).GetValue(), u"", 20},
        {u"{color:rgb(1,2)}", 5, 0, 0, u"", 16},
        {u"{color}", 5, 0, 0, u"", 7},
        {u"ab{number:3:2}", 1, 3, 0, u"2", 14},
        {u"{number:x}", 1, 0, 0, u"", 10},
        {u"{number}", 1, 0, 0, u"", 8},
        {u"{ string: 12}", 2, 12, 0, u"", 13},
        {u"{ string : 12 }", 0, 0, 0, u"", 15},
        {u"{sprite:-1}", 3, -1, 0, u"", 11},
        {u"{nbsp}", 4, 0, 0, u"", 6},
        {u"{foo} {nbsp}", 0, 0, 0, u"", 5},
        {u"no tags", 0, 0, 0, u"", 7},
        // No closing brace: the cursor ends at the terminator.
        {u"{number:1", 1, 1, 0, u"", 9},
    };
    for (ParseCase const& c : cases) {
        // Narrowed character by character for the failure messages, which works because the texts
        // are ASCII.
        std::string const name(c.pText, c.pText + std::char_traits<char16_t>::length(c.pText));
        eFont::eTag tag;
        char16_t const* pEnd = eFont::ParseNextTag(c.pText, tag);
        ASSERT_NE(pEnd, nullptr) << name;
        EXPECT_EQ(pEnd - c.pText, c.nEnd) << name;
        EXPECT_EQ(tag.m_nKind, c.nKind) << name;
        EXPECT_EQ(tag.m_nValue, c.nValue) << name;
        EXPECT_EQ(tag.m_colour.GetValue(), c.nColour) << name;
        EXPECT_EQ(std::u16string(tag.m_sFormat), c.format) << name;
    }
    eFont::eTag tag;
    // Null and empty text both give null. Text without a tag gives its terminator instead, so a
    // loop over the tags reaches null one call later.
    EXPECT_EQ(eFont::ParseNextTag(nullptr, tag), nullptr);
    EXPECT_EQ(eFont::ParseNextTag(u"", tag), nullptr);
}

TEST(FontMarkupParseTest, HasTagsReadsOnlyTheFirstGroup)
{
    EXPECT_TRUE(eFont::HasTags(u"a {nbsp} b"));
    // An unknown group hides a valid tag behind it, so false does not prove that the text is free
    // of tags.
    EXPECT_FALSE(eFont::HasTags(u"{foo} {nbsp}"));
    EXPECT_FALSE(eFont::HasTags(u"plain"));
    EXPECT_FALSE(eFont::HasTags(nullptr));
}

TEST(FontMarkupParseTest, FieldsAreCutToTheirLengths)
{
    // A 300-character precision keeps 255 characters.
    std::u16string text = u"{number:0:" + std::u16string(300, u'7') + u"}";
    eFont::eTag tag;
    char16_t const* pEnd = eFont::ParseNextTag(text.c_str(), tag);
    // The characters that were cut are still consumed: the cursor ends behind the brace and not
    // where the field was full.
    EXPECT_EQ(pEnd, text.c_str() + text.size());
    EXPECT_EQ(std::u16string(tag.m_sFormat).size(), 255u);
}

// Prints marked-up text once to measure and once to draw, and keeps both printers for the tests to
// inspect. SetUp attaches one number and two picture slots to the request. Strings are attached by
// SetString, so before that call a string tag has nothing to refer to.
class FontMarkupTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        ASSERT_TRUE(m_font.m_pages.SetSize(1, cHandleT<eMaterial>(m_pMaterial)));
        // Every printable character: 8 x 16, advance 8 (10 for letters when
        // asked).
        ASSERT_TRUE(m_font.m_glyphs.SetSize(95, eFontCharKern()));
        // Codes 32 to 126 in ascending order, placed 8 texels apart. Shown relies on this spacing
        // to turn a texture position back into a character.
        for (int i = 0; i < 95; ++i) {
            eFontCharKern& glyph = m_font.m_glyphs[i];
            glyph.m_nCode = static_cast<char16_t>(32 + i);
            glyph.m_nX = static_cast<uint16_t>(8 * i);
            glyph.m_nWidth = 8;
            glyph.m_nHeight = 16;
            glyph.m_nAdvance = 8;
        }
        m_font.Reset(nullptr, false);
        ASSERT_TRUE(m_numbers.SetSize(1, 3.14159f));
        m_pPicture = Create<eSprite>(4);
        ASSERT_NE(m_pPicture, nullptr);
        m_pPicture->m_material = cHandleT<eSpriteMtl>(m_pMaterial);
        m_pPicture->m_size = mVec2(12.0f, 16.0f);
        // The second slot keeps its default handle, which the picture test prints through
        // {sprite:1}.
        ASSERT_TRUE(m_pictures.SetSize(2, cHandleT<eSprite>()));
        m_pictures[0] = cHandleT<eSprite>(m_pPicture);
        m_request.m_pNumbers = &m_numbers;
        m_request.m_pPictures = &m_pictures;
    }
    void TearDown() override
    {
        // The picture handles are released before the base class tears down, so the array refers
        // to no sprite by then.
        m_pictures.RemoveAll();
        m_strings.RemoveAll();
        ResourceTest::TearDown();
    }

    void SetString(int n, std::u16string const& text)
    {
        if (m_strings.GetSize() <= n) {
            ASSERT_TRUE(m_strings.SetSize(n + 1, cArray<char16_t>()));
        }
        // One element more than the text, left at 0 as the terminator: the 11 characters of
        // x{string:0} take 12 elements.
        ASSERT_TRUE(m_strings[n].SetSize(static_cast<int>(text.size()) + 1, char16_t(0)));
        for (size_t i = 0; i < text.size(); ++i)
            m_strings[n][static_cast<int>(i)] = text[i];
        m_request.m_pStrings = &m_strings;
    }

    // Measures and draws the text; the quads drawn, in order.
    std::vector<GXHostVertex> Print(char16_t const* pText)
    {
        m_request.m_pText = pText;
        // The measuring pass comes first. Its flag is set and removed without touching the others,
        // so wrapping, shadow or password mode applies to both passes.
        m_request.m_nFlags |= eFontDraw::s_nMeasure;
        m_measured.Print(m_camera, m_font, m_request);
        m_request.m_nFlags &= ~eFontDraw::s_nMeasure;
        // Cleared between the passes, so that the record holds what the drawing pass emits.
        GXHostClearRecord();
        m_drawn.Print(m_camera, m_font, m_request);
        std::vector<GXHostVertex> corners;
        auto const& draws = GXHostGetDraws();
        // Reads the first draw, four vertices to a quad, and keeps the first corner of each. If
        // nothing was drawn the result is empty. Spaces get no quad, so they are absent from the
        // result.
        if (!draws.empty())
            for (size_t i = 0; i < draws[0].vertices.size(); i += 4)
                corners.push_back(draws[0].vertices[i]);
        return corners;
    }
    // The printable character a quad shows.
    static char Shown(GXHostVertex const& v)
    {
        // The texture coordinate times 32 is the texel, and 8 texels make one glyph; the 0.5
        // rounds to the nearest. For 'A', glyph 33 starts at texel 264, so the coordinate is 8.25,
        // and 8.25 x 32 / 8 = 33 leads back to code 65.
        return static_cast<char>(32 + static_cast<int>(v.tex[0] * 32.0f / 8.0f + 0.5f));
    }
    static std::string Shown(std::vector<GXHostVertex> const& quads)
    {
        std::string text;
        for (GXHostVertex const& v : quads)
            text += Shown(v);
        return text;
    }

    eFont m_font{nullptr};
    cArray<float> m_numbers;
    cArray<cArray<char16_t>> m_strings;
    cArray<cHandleT<eSprite>> m_pictures;
    eSprite* m_pPicture = nullptr;
    eFontDraw m_request;
    // Apart from m_drawn, so that the lines and breaks found while measuring are still there after
    // drawing.
    eFont::ePrinter m_measured;
    eFont::ePrinter m_drawn;
};

TEST_F(FontMarkupTest, ExpandsNumbersAndPrintsBadTagsLiterally)
{
    struct Case {
        char16_t const* pText;
        char const* pShown;
    };
    // Number 0 is 3.14159. An index or a precision that is no number counts as 0, so {number:x}
    // and {number:0:z} both show 3. Index 1 is beyond the single number, and no strings are
    // attached, so those tags stay as text. So does a tag without its closing brace, although the
    // parser reports a kind for it.
    for (Case const& c :
         {Case{u"{number:0:2}", "3.14"}, Case{u"{number:0}", "3"}, Case{u"{number:x}", "3"}, Case{u"{number:0:z}", "3"},
          Case{u"{number:1}", "{number:1}"}, Case{u"{foo}", "{foo}"}, Case{u"{string:0}", "{string:0}"},
          Case{u"a{nbsp", "a{nbsp"}, Case{u"{number:0:2", "{number:0:2"}}) {
        std::vector<GXHostVertex> const quads = Print(c.pText);
        EXPECT_EQ(Shown(quads), c.pShown);
        EXPECT_EQ(m_request.m_info.m_nQuads[0], quads.size()) << c.pShown;
        EXPECT_FLOAT_EQ(m_request.m_info.m_fWidth, 8.0f * quads.size()) << c.pShown;
    }
}

TEST_F(FontMarkupTest, ColourTagsColourTheFollowingGlyphs)
{
    // Green is the colour that a bare {color} returns to, as the d shows.
    m_request.m_colour = eColor(0xFF00FF00u);
    std::vector<GXHostVertex> const quads = Print(u"{color:rgb(255,0,0)}abc{color}d{color:rgb(300,0,0)}e");
    ASSERT_EQ(quads.size(), 5u);
    EXPECT_EQ(Shown(quads), "abcde");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(quads[i].clr[0], 255) << i;
        EXPECT_EQ(quads[i].clr[1], 0) << i;
        EXPECT_EQ(quads[i].clr[3], 255) << i;
    }
    EXPECT_EQ(quads[3].clr[0], 0);
    EXPECT_EQ(quads[3].clr[1], 255);
    EXPECT_EQ(quads[4].clr[0], 44);
    // Colour tags take no character position.
    EXPECT_EQ(m_drawn.m_nCharIndex, 5);
    // The three glyphs before the d take 8 each, so the tags add no width either.
    EXPECT_FLOAT_EQ(quads[3].pos[0], 24.0f);
}

TEST_F(FontMarkupTest, NonBreakingSpaceNeverBreaks)
{
    m_request.m_nFlags = eFontDraw::s_nWrap;
    m_request.m_fWrapWidth = 40.0f;
    // "aa b b" is 48 wide: the wrap falls at the plain space.
    std::vector<GXHostVertex> const quads = Print(u"aa b{nbsp}b");
    // The tag stands at position 4, and the text before it, 32 wide, would fit into 40. A break
    // there would therefore be possible if the tag counted as a plain space.
    ASSERT_EQ(m_measured.m_nBreakCount, 1);
    EXPECT_EQ(m_measured.m_breaks[0], 2);
    ASSERT_EQ(m_measured.m_nLineCount, 2);
    EXPECT_FLOAT_EQ(m_measured.m_lines[1].m_fWidth, 24.0f);
    ASSERT_EQ(quads.size(), 4u);
    // The second line starts again at 0, and the last b follows a letter and the non-breaking
    // space, 8 + 8.
    EXPECT_FLOAT_EQ(quads[3].pos[0], 16.0f);
    EXPECT_EQ(m_request.m_info.m_nQuads[0], 4);
}

TEST_F(FontMarkupTest, PictureTakesOneCharacterAndItsWidth)
{
    eSprite* pCursor = Create<eSprite>(5);
    pCursor->m_material = cHandleT<eSpriteMtl>(m_pMaterial);
    m_request.m_cursor = cHandleT<eSprite>(pCursor);
    m_request.m_nCursorIndex = 2;
    std::vector<GXHostVertex> const quads = Print(u"a{sprite:0}b");
    // Two letters of 8 and the picture's 12. The second letter starts at 8 + 12 = 20.
    EXPECT_FLOAT_EQ(m_request.m_info.m_fWidth, 28.0f);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[1].pos[0], 20.0f);
    ASSERT_EQ(m_drawn.m_nInlineCount, 2);
    EXPECT_EQ(m_drawn.m_inlineSprites[0], m_pPicture);
    // The picture is placed by its centre: 8 for the letter before it plus half of 12.
    EXPECT_FLOAT_EQ(m_drawn.m_inlinePositions[0].x, 14.0f);
    // The cursor before the third character sits after the picture.
    EXPECT_EQ(m_drawn.m_inlineSprites[1], pCursor);
    // The 20 is where the b starts; the 16 comes from the cursor sprite, whose size this test
    // leaves at its default.
    EXPECT_FLOAT_EQ(m_drawn.m_inlinePositions[1].x, 20.0f + 16.0f);
    EXPECT_EQ(m_drawn.m_nCharIndex, 3);

    // A stale handle draws nothing but still takes its position.
    Print(u"a{sprite:1}b");
    // What remains is the cursor, which needs no picture.
    EXPECT_EQ(m_drawn.m_nInlineCount, 1);
    EXPECT_EQ(m_drawn.m_nCharIndex, 3);
}

TEST_F(FontMarkupTest, StringsNestTwoDeep)
{
    // The string names itself, so without a limit the expansion would not end. The tag in the text
    // and the one inside the string are expanded, each giving an x; the third is printed as it
    // stands.
    SetString(0, u"x{string:0}");
    std::vector<GXHostVertex> const quads = Print(u"{string:0}");
    EXPECT_EQ(Shown(quads), "xx{string:0}");
    EXPECT_EQ(m_request.m_info.m_nQuads[0], quads.size());
    // Back at the top level, so the depth does not carry over into what is printed next.
    EXPECT_EQ(m_drawn.m_nMarkupDepth, 0);
}

TEST_F(FontMarkupTest, PasswordModeLeavesMarkupUninterpreted)
{
    m_request.m_nFlags = eFontDraw::s_nPassword;
    std::vector<GXHostVertex> const quads = Print(u"{nbsp}");
    // One asterisk for each of the six characters of {nbsp}, braces included.
    EXPECT_EQ(Shown(quads), "******");
}

} // namespace

namespace {

// Marked-up, shadowed text with an inline picture, in screen pixels over a
// blue background: a red word, a white one after the colour returns, the
// shadow pass offset right and down under both.
TEST_F(FontMarkupTest, DrawsMarkedUpShadowedTextAsAGoldenFrame)
{
    Mtx44 projection;
    // Top 0 and bottom 456 make y run down the screen, one unit to a pixel.
    C_MTXOrtho(projection, 0.0f, 456.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    GXSetViewport(0.0f, 0.0f, 640.0f, 456.0f, 0.0f, 1.0f);
    GXSetScissor(0, 0, 640, 456);
    // Frame x along the rows, frame z up the screen.
    eVideoPlatform::s_rstate.viewMatrix = mMatrix4{{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}};
    ClearFrameBuffer(GXColor{40, 80, 160, 255});

    m_request.m_nFlags = eFontDraw::s_nShadow;
    m_request.m_fShadowOffset = 2.0f;
    m_request.m_scale = mVec2(3.0f, 3.0f);
    m_request.m_nOrigin = eSprite::ORIGIN_CENTRE;
    // The middle of the screen: 320 is half of 640, and the view matrix turns z into -y, so -228
    // becomes row 228, half of 456.
    m_request.m_transform.position = mVec3(320.0f, 0.0f, -228.0f);
    std::vector<GXHostVertex> const quads = Print(u"{color:rgb(255,64,0)}Red{color} {sprite:0} ok");
    // Five letters and not ten, although the shadow is on, because Print looks at one draw.
    EXPECT_EQ(Shown(quads), "Redok");
    eMaterial::Flip();
    // A pixel near the corner, well away from the centred text, which is about 204 wide at three
    // times its size. It shows that the cleared background reached the frame before the whole
    // picture is compared.
    GXColor const background = GXHostGetFrameBufferPixel(20, 20);
    EXPECT_NEAR(background.b, 160, 4);
    EXPECT_GOLDEN_FRAME("marked_up_text");
}

} // namespace
