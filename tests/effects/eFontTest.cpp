// Bitmap fonts: registration, the file block and its damaged forms, the old
// versions, the glyph look-up, page infos, copies and the reference walk.
#include "effects/eFont.h"

#include "core/cReferenceWalk.h"
#include "tests/effects/ResourceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Checks a bitmap font from its stored bytes to its look-ups. The fixture writes a bare font to
// obtain the nested object block, then builds font blocks of a chosen version around hand-spelled
// fields. Reading those blocks shows which fields each version carries and how bad counts, pages
// and versions are refused. Further tests fill the glyph and page arrays directly and check the
// binary search, the page infos that Reset derives from textures, copying, and the references the
// font reports. Glyph order is left to the caller, because the search depends on a sorted table.
class FontTest : public ResourceTest {
protected:
    // The other fields keep their defaults, which the stored form of such a glyph shows to be
    // zero.
    static eFontCharKern Glyph(char16_t nCode, uint8_t nPage = 0)
    {
        eFontCharKern glyph;
        glyph.m_nCode = nCode;
        glyph.m_nPage = nPage;
        return glyph;
    }
    static void SetGlyphs(eFont& font, std::vector<eFontCharKern> const& glyphs)
    {
        // The glyphs go in as given, without sorting, since some tests need an unsorted table or a
        // code that occurs twice.
        ASSERT_TRUE(font.m_glyphs.SetSize(static_cast<int>(glyphs.size()), eFontCharKern()));
        for (size_t i = 0; i < glyphs.size(); ++i)
            font.m_glyphs[static_cast<int>(i)] = glyphs[i];
    }
    // The object block of a bare font as its writer lays it out: the font's
    // fields are spelled out around it.
    std::vector<uint8_t> ObjectPart()
    {
        // A new font has no pages or glyphs, so the seven words after its object part are the page
        // count, scale, nominal size, line height, font word, baseline offset and glyph count. If
        // the font's own fields change in number, the 32 bytes cut from the end must change as
        // well.
        eFont bare(nullptr);
        std::vector<uint8_t> const all = Write(bare);
        // File header and font block header (20 bytes) before it; seven
        // words and the end marker after it.
        return std::vector<uint8_t>(all.begin() + 20, all.end() - 32);
    }
    // A font block of nVersion: the object part, then the fields given.
    std::vector<uint8_t> Block(uint32_t nVersion, BigEndianBytes const& fields)
    {
        std::vector<uint8_t> const object = ObjectPart();
        // Rounds up to whole words, because the stored size must include the padding written
        // below. Two pages and two glyphs take 36 + 26 = 62 bytes, which become 64.
        size_t const nFields = (fields.Size() + 3) / 4 * 4;
        BigEndianBytes b;
        // The size counts 20 bytes besides the payload, as for the glyph blocks spelled out
        // further down.
        b.FileHeader().BlockBegin(static_cast<uint32_t>(20 + object.size() + nFields), nVersion);
        for (uint8_t n : object)
            b.U8(n);
        for (uint8_t n : fields.Get())
            b.U8(n);
        b.Pad4().BlockEnd();
        return b.Get();
    }
};

} // namespace

TEST_F(FontTest, RegistersTypeAndGroup)
{
    EXPECT_EQ(eFont::Type()->GetTypeId(), 64u);
    EXPECT_EQ(eFont::Type()->GetParentType(), cObject::Type());
    EXPECT_NE(eFont::Type()->GetNewFunc(), nullptr);
    EXPECT_STREQ(eFont::Type()->GetDataDir(), "Fonts");
    EXPECT_STREQ(eFont::Type()->GetFileExt(), "fnt");
    EXPECT_EQ(eFont::Type()->GetFlags(), 5u);
    eFontGroup group(nullptr);
    EXPECT_EQ(group.GetType()->GetTypeId(), 65u);
    EXPECT_EQ(group.GetManagedType(), eFont::Type());

    eFont font(nullptr);
    EXPECT_EQ(font.m_fScale, 1.0f);
    EXPECT_EQ(font.m_fNominalSize, 16.0f);
    EXPECT_EQ(font.m_fLineHeight, 16.0f);
    EXPECT_EQ(font.m_fBaselineOffset, 0.0f);
    // A new font cannot print yet: with no page, the printer leaves a request as it is.
    EXPECT_EQ(font.m_pages.GetSize(), 0);
}

TEST_F(FontTest, BlockHoldsThirteenByteGlyphRecords)
{
    eFont font(nullptr);
    font.m_nFontWord = 0x12345678u;
    ASSERT_TRUE(font.m_pages.SetSize(1, cHandleT<eMaterial>()));
    font.m_fScale = 2.0f;
    font.m_fNominalSize = 24.0f;
    font.m_fLineHeight = 20.0f;
    font.m_fBaselineOffset = -1.0f;
    eFontCharKern a = Glyph(u'A', 3);
    // This value uses all of the low 12 bits, with a different digit in each group of four, so a
    // swapped or lost byte would show.
    a.m_nX = 0xABC;
    a.m_nY = 0x123;
    a.m_nWidth = 9;
    a.m_nHeight = 200;
    // A negative offset is stored as one signed byte: -2 is 0xFE in the record below, and the
    // pre-kern of -1 is 0xFF.
    a.m_nYOffset = -2;
    a.m_nPreKern = -1;
    // The advance is unsigned; 250 would come back as -6 if it were read as a signed byte.
    a.m_nAdvance = 250;
    a.m_nPostKern = 3;
    SetGlyphs(font, {Glyph(u' '), a});

    BigEndianBytes fields;
    // After the page count and the handle come the floats 2, 24 and 20 (scale, nominal size, line
    // height), the font word, the float -1 for the baseline offset and the glyph count. A glyph
    // record is big-endian: code, x and y in two bytes each, then width, height, y offset,
    // pre-kern, advance, post-kern and page in one byte each, 13 in all.
    fields.U32(1)
        .U32(0xFFFFFFFFu) // the empty page handle
        .U32(0x40000000u)
        .U32(0x41C00000u)
        .U32(0x41A00000u)
        .U32(0x12345678u)
        .U32(0xBF800000u)
        .U32(2)
        .Bytes({0x00, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        .Bytes({0x00, 0x41, 0x0A, 0xBC, 0x01, 0x23, 9, 200, 0xFE, 0xFF, 250, 3, 3});
    std::vector<uint8_t> const bytes = Write(font);
    // The writer is checked against bytes spelled by hand, so an error made alike in writing and
    // reading cannot cancel itself out.
    EXPECT_EQ(bytes, Block(8, fields));

    eFont back(nullptr);
    ASSERT_TRUE(Read(bytes, back));
    EXPECT_EQ(back.m_nFontWord, 0x12345678u);
    EXPECT_EQ(back.m_pages.GetSize(), 1);
    EXPECT_EQ(back.m_fScale, 2.0f);
    EXPECT_EQ(back.m_fNominalSize, 24.0f);
    EXPECT_EQ(back.m_fLineHeight, 20.0f);
    EXPECT_EQ(back.m_fBaselineOffset, -1.0f);
    ASSERT_EQ(back.m_glyphs.GetSize(), 2);
    // The second record is the one checked: its fields come out right only if the reader steps
    // exactly 13 bytes past the first.
    eFontCharKern const& g = back.m_glyphs[1];
    EXPECT_EQ(g.m_nCode, u'A');
    EXPECT_EQ(g.m_nX, 0xABC);
    EXPECT_EQ(g.m_nY, 0x123);
    EXPECT_EQ(g.m_nWidth, 9);
    EXPECT_EQ(g.m_nHeight, 200);
    EXPECT_EQ(g.m_nYOffset, -2);
    EXPECT_EQ(g.m_nPreKern, -1);
    EXPECT_EQ(g.m_nAdvance, 250);
    EXPECT_EQ(g.m_nPostKern, 3);
    EXPECT_EQ(g.m_nPage, 3);
    // Read resets: one page, no material, so (0, 0).
    ASSERT_EQ(back.m_pageInfos.GetSize(), 1);
    EXPECT_EQ(back.m_pageInfos[0].m_fInvWidth, 0.0f);

    // The x and y fields keep their low 12 bits of a stored 16.
    BigEndianBytes wide = fields;
    std::vector<uint8_t> widened = Block(8, fields);
    size_t const nX = widened.size() - 4 - 3 - 13 + 2; // the second record's x, before the padding
    widened[nX] = 0xFA;
    eFont masked(nullptr);
    ASSERT_TRUE(Read(widened, masked));
    EXPECT_EQ(masked.m_glyphs[1].m_nX, 0xABC);
}

TEST_F(FontTest, DamagedCountsAndPagesFailCleanly)
{
    auto fields = [](uint32_t nPages, uint32_t nGlyphs, uint8_t nPage) {
        BigEndianBytes b;
        b.U32(nPages);
        // The count is stored as given, but at most two handles follow it, so a huge count claims
        // far more than the block holds. A count with its top bit set is negative as a signed
        // number and gets no handles.
        for (uint32_t i = 0; i < nPages && i < 2 && nPages < 0x80000000u; ++i)
            b.U32(0xFFFFFFFFu);
        b.U32(0x3F800000u).U32(0x41800000u).U32(0x41800000u).U32(0).U32(0).U32(nGlyphs);
        // Glyph records follow the same rule: at most two, with the codes "A" and "B", whatever
        // the count says.
        for (uint32_t i = 0; i < nGlyphs && i < 2 && nGlyphs < 0x80000000u; ++i)
            b.Bytes({0x00, static_cast<uint8_t>(0x41 + i), 0, 0, 0, 0, 4, 4, 0, 0, 4, 0, nPage});
        return b;
    };
    struct Case {
        char const* pName;
        uint32_t nPages, nGlyphs;
        uint8_t nPage;
        bool bRead;
        int nPagesRead, nGlyphsRead;
    };
    // A count that passes the end of the block fails the read and leaves its array empty; pages
    // read before a bad glyph count stay. Page numbers are judged after the glyphs are in: page 3
    // passes, page 4 fails, and both glyphs remain in the font. A negative count is taken as none,
    // and the read succeeds.
    Case const cases[] = {
        {"sound", 2, 2, 3, true, 2, 2},
        {"pages past the block", 0x40000000u, 2, 0, false, 0, 0},
        {"pages one past the block", 13, 0, 0, false, 0, 0},
        {"glyphs past the block", 2, 0x7FFFFFFFu, 0, false, 2, 0},
        {"glyphs one past the block", 2, 3, 0, false, 2, 0},
        {"glyph on page 4", 2, 2, 4, false, 2, 2},
        {"negative pages", 0xFFFFFFFFu, 0, 0, true, 0, 0},
        {"negative glyphs", 0, 0x80000000u, 0, true, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        // The negative counts are followed by the fields as if none.
        BigEndianBytes b;
        if (c.nPages == 0xFFFFFFFFu) {
            b.U32(c.nPages).U32(0x3F800000u).U32(0x41800000u).U32(0x41800000u).U32(0).U32(0).U32(0);
        } else {
            b = fields(c.nPages, c.nGlyphs, c.nPage);
        }
        // Each case starts from a new font, so the array sizes checked below come from this read
        // alone.
        eFont font(nullptr);
        EXPECT_EQ(Read(Block(8, b), font), c.bRead);
        EXPECT_EQ(font.m_pages.GetSize(), c.nPagesRead);
        EXPECT_EQ(font.m_glyphs.GetSize(), c.nGlyphsRead);
    }
}

TEST_F(FontTest, OldVersionsKeepOnePageAndNoGlyphs)
{
    for (uint32_t nVersion : {5u, 6u, 7u}) {
        SCOPED_TRACE(nVersion);
        BigEndianBytes fields;
        // These versions store one page handle with no count before it. The floats are 3 for the
        // scale, 16 for the nominal size and 24 for the line height; the font word 7 and a
        // baseline offset of 2 follow.
        fields
            .U32(0xFFFFFFFFu) // the one page handle
            .U32(0x40400000u)
            .U32(0x41800000u)
            .U32(0x41C00000u)
            .U32(7)
            .U32(0x40000000u)
            .U32(3) // whatever the old kerning table held is skipped
            .U32(0xDEADBEEFu);
        eFont font(nullptr);
        ASSERT_TRUE(Read(Block(nVersion, fields), font));
        EXPECT_EQ(font.m_pages.GetSize(), 1);
        EXPECT_EQ(font.m_fScale, 3.0f);
        EXPECT_EQ(font.m_fLineHeight, 24.0f);
        EXPECT_EQ(font.m_nFontWord, 7u);
        EXPECT_EQ(font.m_fBaselineOffset, 2.0f);
        EXPECT_EQ(font.m_glyphs.GetSize(), 0);

        // A font that had glyphs keeps them.
        eFont kept(nullptr);
        // The kept glyph shows that an old block leaves the glyph array alone instead of emptying
        // it.
        SetGlyphs(kept, {Glyph(u'x')});
        ASSERT_TRUE(Read(Block(nVersion, fields), kept));
        EXPECT_EQ(kept.m_glyphs.GetSize(), 1);
    }
    // Versions outside 5 to 8 are refused.
    for (uint32_t nVersion : {4u, 9u}) {
        eFont font(nullptr);
        // One zero word stands in for the fields, since the version alone must cause the refusal.
        EXPECT_FALSE(Read(Block(nVersion, BigEndianBytes().U32(0)), font)) << nVersion;
    }
}

TEST_F(FontTest, OldGlyphLayoutsByBlockVersion)
{
    // None of these layouts holds a code or a page, so both stay as they were. Version 7 stores
    // the other fields in ten bytes: 0x01, 0x02 gives x = 0x102, and 0xFD gives a post-kern of -3.
    // Version 6 has four floats, cut towards zero: -2.5 becomes -2, 3.5 becomes 3 and 0.5 becomes
    // 0, while an advance of 260 keeps its low 8 bits, 4. Version 5 has four bytes, where 200
    // stays an unsigned advance and 0x80 is a post-kern of -128.
    struct Case {
        unsigned int nVersion;
        BigEndianBytes bytes;
        eFontCharKern expected;
    };
    auto glyph = [](char16_t nCode, uint16_t x, uint16_t y, uint8_t w, uint8_t h, int8_t yo, int8_t pre, uint8_t adv,
                    int8_t post, uint8_t page) {
        eFontCharKern g;
        g.m_nCode = nCode, g.m_nX = x, g.m_nY = y, g.m_nWidth = w, g.m_nHeight = h;
        g.m_nYOffset = yo, g.m_nPreKern = pre, g.m_nAdvance = adv, g.m_nPostKern = post, g.m_nPage = page;
        return g;
    };
    // The glyph starts as code 'q' on page 2 with x, y 1 and size 1 x 1.
    Case const cases[] = {
        {7, BigEndianBytes().Bytes({0x01, 0x02, 0x00, 0x30, 5, 6, 0xFF, 2, 9, 0xFD}),
         glyph(u'q', 0x102, 0x30, 5, 6, -1, 2, 9, -3, 2)},
        {6, BigEndianBytes().U32(0xC0200000u).U32(0x40600000u).U32(0x43820000u).U32(0x3F000000u),
         glyph(u'q', 1, 1, 1, 1, -2, 3, 4, 0, 2)},
        {5, BigEndianBytes().Bytes({0xFE, 3, 200, 0x80}), glyph(u'q', 1, 1, 1, 1, -2, 3, 200, -128, 2)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nVersion);
        BigEndianBytes file;
        // The ten bytes of version 7 round up to 12; the 16 and 4 bytes of the other two are whole
        // words already.
        uint32_t const nSize = static_cast<uint32_t>((c.bytes.Size() + 3) / 4 * 4);
        file.FileHeader().BlockBegin(20 + nSize, c.nVersion);
        for (uint8_t n : c.bytes.Get())
            file.U8(n);
        file.Pad4().BlockEnd().FileTrailer();
        m_disc.PutFile(s_pFile, file);
        cFile f;
        ASSERT_TRUE(f.Open(s_pFile));
        // Starting from non-zero values makes it visible which fields a layout leaves untouched.
        eFontCharKern g = glyph(u'q', 1, 1, 1, 1, 0, 0, 0, 0, 2);
        {
            // The block has a scope of its own, so it is gone before the file's state is checked
            // and the file is closed.
            cReadBlock block(f, c.nVersion, true);
            g.Read(block, block.GetVersion());
            // Passes over what the glyph did not read, such as the two padding bytes of version 7.
            block.Skip();
        }
        EXPECT_FALSE(f.HasFailed());
        f.Close(false);
        EXPECT_EQ(g.m_nCode, c.expected.m_nCode);
        EXPECT_EQ(g.m_nX, c.expected.m_nX);
        EXPECT_EQ(g.m_nY, c.expected.m_nY);
        EXPECT_EQ(g.m_nWidth, c.expected.m_nWidth);
        EXPECT_EQ(g.m_nHeight, c.expected.m_nHeight);
        EXPECT_EQ(g.m_nYOffset, c.expected.m_nYOffset);
        EXPECT_EQ(g.m_nPreKern, c.expected.m_nPreKern);
        EXPECT_EQ(g.m_nAdvance, c.expected.m_nAdvance);
        EXPECT_EQ(g.m_nPostKern, c.expected.m_nPostKern);
        EXPECT_EQ(g.m_nPage, c.expected.m_nPage);
    }
}

TEST_F(FontTest, FindsGlyphsByBinarySearch)
{
    eFont font(nullptr);
    // An empty table gives null rather than a read of its first entry.
    EXPECT_EQ(font.FindGlyph(u'a'), nullptr);
    SetGlyphs(font, {Glyph(32), Glyph(46), Glyph(65)});
    // The result points into the font's own array, so it should not be kept once the glyphs are
    // resized.
    EXPECT_EQ(font.FindGlyph(46), &font.m_glyphs[1]);
    EXPECT_EQ(font.FindGlyph(32), &font.m_glyphs[0]);
    EXPECT_EQ(font.FindGlyph(65), &font.m_glyphs[2]);
    // One code below the first, one between two entries, one just above the last and the largest
    // possible.
    for (char16_t nMissing : {char16_t(0), char16_t(47), char16_t(66), char16_t(0xFFFF)})
        EXPECT_EQ(font.FindGlyph(nMissing), nullptr) << int(nMissing);
    // Codes compare unsigned: 0xFFFF sorts last.
    SetGlyphs(font, {Glyph(1), Glyph(0x8000), Glyph(0xFFFF)});
    EXPECT_EQ(font.FindGlyph(0xFFFF), &font.m_glyphs[2]);
    // An unsorted table only misses look-ups.
    SetGlyphs(font, {Glyph(65), Glyph(46), Glyph(32)});
    // The middle entry is the first one looked at, so 46 is found in any order. For 65 the search
    // goes on to the upper half, where only 32 is left, and misses it.
    EXPECT_EQ(font.FindGlyph(46), &font.m_glyphs[1]);
    EXPECT_EQ(font.FindGlyph(65), nullptr);
}

TEST_F(FontTest, ResetBuildsPageInfosFromTheTextures)
{
    m_pTexture->m_nWidth = 256;
    m_pTexture->m_nHeight = 128;
    // A sprite material to which no texture is given.
    auto* pBare = Create<eStandardSpriteMtl>(3);
    eFont font(nullptr);
    ASSERT_TRUE(font.m_pages.SetSize(3, cHandleT<eMaterial>()));
    font.m_pages[0] = cHandleT<eMaterial>(m_pMaterial);
    // Page 2 keeps its empty handle, so the three pages cover a texture, a material without one
    // and no material at all.
    font.m_pages[1] = cHandleT<eMaterial>(pBare);
    font.Reset(&m_pool, false);
    ASSERT_EQ(font.m_pageInfos.GetSize(), 3);
    EXPECT_EQ(font.m_pageInfos[0].m_fInvWidth, 1.0f / 256.0f);
    EXPECT_EQ(font.m_pageInfos[0].m_fInvHeight, 1.0f / 128.0f);
    // Without a texture there is no size to divide by, and the inverse is set to 0.
    EXPECT_EQ(font.m_pageInfos[1].m_fInvWidth, 0.0f);
    EXPECT_EQ(font.m_pageInfos[1].m_fInvHeight, 0.0f);
    EXPECT_EQ(font.m_pageInfos[2].m_fInvWidth, 0.0f);
    // Page infos follow the page count and the textures of the last Reset.
    m_pTexture->m_nWidth = 64;
    ASSERT_TRUE(font.m_pages.SetSize(1, cHandleT<eMaterial>()));
    // The new width counts only from this call on; resizing the pages or changing a texture does
    // not update the page infos by itself.
    font.Reset(&m_pool, false);
    ASSERT_EQ(font.m_pageInfos.GetSize(), 1);
    EXPECT_EQ(font.m_pageInfos[0].m_fInvWidth, 1.0f / 64.0f);
}

TEST_F(FontTest, CopiesEverythingAndVisitsItsPages)
{
    auto* pFont = Create<eFont>(4);
    ASSERT_TRUE(pFont->m_pages.SetSize(2, cHandleT<eMaterial>()));
    // Page 0 stays without a material, so the copy has to keep the empty handle in its place as
    // well.
    pFont->m_pages[1] = cHandleT<eMaterial>(m_pMaterial);
    pFont->m_nFontWord = 9;
    pFont->m_fLineHeight = 30.0f;
    SetGlyphs(*pFont, {Glyph(u'a'), Glyph(u'b', 1)});
    pFont->Reset(&m_pool, false);

    auto* pCopy = Create<eFont>(5);
    pCopy->AssignCopy(pFont);
    EXPECT_EQ(pCopy->m_nFontWord, 9u);
    EXPECT_EQ(pCopy->m_fLineHeight, 30.0f);
    ASSERT_EQ(pCopy->m_pages.GetSize(), 2);
    EXPECT_EQ(pCopy->m_pages[1].Get(), m_pMaterial);
    ASSERT_EQ(pCopy->m_glyphs.GetSize(), 2);
    EXPECT_EQ(pCopy->m_glyphs[1].m_nPage, 1);
    ASSERT_EQ(pCopy->m_pageInfos.GetSize(), 2);
    // The page infos are copied too: Reset was called on the source but not on the copy. The
    // fixture's texture is 32 wide, hence 1 / 32.
    EXPECT_EQ(pCopy->m_pageInfos[1].m_fInvWidth, 1.0f / 32.0f);
    // The arrays are separate, so changing the glyphs of one font does not alter the other.
    EXPECT_NE(pCopy->m_glyphs.GetData(), pFont->m_glyphs.GetData());

    std::vector<cBase*> visited;
    // The callback has no captures and gets the list through its data pointer, adding the target
    // of each reference it is told about.
    pFont->VisitReferences(
        0xFFFFFFFFu, nullptr,
        [](cBase*, cBase* pTo, void* pData) { static_cast<std::vector<cBase*>*>(pData)->push_back(pTo); }, &visited, 0);
    // The check asks for the material somewhere in the list, so other references may be reported
    // as well.
    EXPECT_NE(std::find(visited.begin(), visited.end(), m_pMaterial), visited.end());
}

TEST_F(FontTest, LookUpsByCodeGiveWhatAFreshSearchGivesAfterTheGlyphsChange)
{
    // The index of each code's glyph in a font that never looked it up (its
    // first look-up is the search), -1 for none.
    auto searched = [](std::vector<eFontCharKern> const& glyphs) {
        eFont fresh(nullptr);
        SetGlyphs(fresh, glyphs);
        std::vector<int> indexes;
        // The codes up to 0x17F take in the highest one used in the tables, 0x141, and leave
        // missing codes on both sides of it.
        for (int c = 0; c < 0x180; ++c) {
            eFontCharKern const* p = fresh.FindGlyph(static_cast<char16_t>(c));
            // Indexes are compared instead of pointers, because the fresh font holds its glyphs in
            // an array of its own.
            indexes.push_back(p ? static_cast<int>(p - &fresh.m_glyphs[0]) : -1);
        }
        return indexes;
    };
    // Sorted, then changed in place: codes moved, a code doubled, unsorted.
    std::vector<std::vector<eFontCharKern>> const tables = {
        {Glyph(u' '), Glyph(u'A'), Glyph(u'B'), Glyph(u'z'), Glyph(0xE9), Glyph(0x141)},
        {Glyph(u'A'), Glyph(u'B'), Glyph(u'C'), Glyph(u'z'), Glyph(0xE9), Glyph(0x141)},
        {Glyph(u'A'), Glyph(u'B'), Glyph(u'B'), Glyph(u'B'), Glyph(0xE9), Glyph(0x141)},
        {Glyph(u'z'), Glyph(u'B'), Glyph(u'A'), Glyph(u' '), Glyph(0xE9), Glyph(u'B')},
    };
    // One font serves all the tables, so whatever a look-up may have kept from an earlier table
    // would show as a wrong index.
    eFont font(nullptr);
    for (size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE(t);
        // Every table has six glyphs, so a font could not notice the change from the glyph count.
        SetGlyphs(font, tables[t]);
        // For a doubled code or an unsorted table the right answer is whatever the search arrives
        // at, so it is taken from a fresh font rather than written by hand.
        std::vector<int> const expected = searched(tables[t]);
        // The second pass repeats the same codes on unchanged glyphs: a repeated look-up must give
        // the same index as the first one.
        for (int nPass = 0; nPass < 2; ++nPass)
            for (int c = 0; c < 0x180; ++c) {
                eFontCharKern const* p = font.FindGlyph(static_cast<char16_t>(c));
                EXPECT_EQ(p ? static_cast<int>(p - &font.m_glyphs[0]) : -1, expected[c]) << c;
            }
    }
}
