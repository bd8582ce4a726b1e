// Seeds of the font target: fonts written by their own writer (the
// defaults; two pages of the factory with a sorted glyph table on pages 0
// to 3; an unsorted table), and a version 6 block with its single page.
#include "fuzz/font/FuzzFonts.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"

namespace {

// One font is built up in stages and written out after each, so every seed keeps whatever the
// earlier stages set and the order of the stages decides what a seed holds. SetGlyphs replaces the
// glyph table between stages with values computed from the index. The page handles refer to
// materials in the factory, so the font lives in an inner scope that ends before the factory is
// cleaned and deleted.
void SetGlyphs(eFont& font, char16_t const* pCodes, int n)
{
    if (!font.m_glyphs.SetSize(n, eFontCharKern()))
        return;
    for (int i = 0; i < n; ++i) {
        eFontCharKern& g = font.m_glyphs[i];
        g.m_nCode = pCodes[i];
        // Index 5 gives position (40, 20), offset 4 and page 1. Eight glyphs reach 64 across and
        // 44 down, inside the 128 x 64 texture.
        g.m_nX = static_cast<uint16_t>(8 * i);
        g.m_nY = static_cast<uint16_t>(4 * i);
        g.m_nWidth = 8;
        g.m_nHeight = 16;
        g.m_nYOffset = static_cast<int8_t>(i - 1);
        g.m_nPreKern = -1;
        g.m_nAdvance = 9;
        g.m_nPostKern = 1;
        // Glyphs land on pages 0 to 3 while the font has two pages, so some name a page it lacks.
        g.m_nPage = static_cast<uint8_t>(i % 4);
    }
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz font seeds", 1u << 20, 0);
    TestFactory* pFactory = FuzzFontFactory(&pool);
    {
        eFont font(nullptr);
        seeds.Add("defaults", FuzzSeeds::WriteFile([&](cFile& file) { font.Write(file); }));

        if (font.m_pages.SetSize(2, cHandleT<eMaterial>()))
            for (int i = 0; i < 2; ++i)
                font.m_pages[i] = cHandleT<eMaterial>(static_cast<eMaterial const*>(
                    pFactory->FindObject(eStandardSpriteMtl::Type(), FuzzFontPageGuid(i), false)));
        font.m_fScale = 0.5f;
        font.m_fLineHeight = 18.0f;
        font.m_fBaselineOffset = 2.0f;
        font.m_nFontWord = 0xF0F0u;
        // Codes must rise strictly, since the target expects to find each glyph only in such a
        // table.
        char16_t const sorted[] = {u' ', u'.', u'A', u'B', u'a', u'b', 0x00E9, 0xFFFF};
        SetGlyphs(font, sorted, 8);
        seeds.Add("pages_glyphs", FuzzSeeds::WriteFile([&](cFile& file) { font.Write(file); }));

        char16_t const unsorted[] = {u'z', u'a', u'm'};
        SetGlyphs(font, unsorted, 3);
        seeds.Add("unsorted", FuzzSeeds::WriteFile([&](cFile& file) { font.Write(file); }));

        // The glyphs set above are not written here.
        seeds.Add("version6", FuzzSeeds::WriteFile([&](cFile& file) {
                      cWriteBlock block(file, 6);
                      font.cObject::Write(file);
                      font.m_pages[0].Write(block);
                      block.Write(font.m_fScale);
                      block.Write(font.m_fNominalSize);
                      block.Write(font.m_fLineHeight);
                      block.Write(static_cast<unsigned int>(font.m_nFontWord));
                      block.Write(font.m_fBaselineOffset);
                      block.Write(1.0f);
                      block.End();
                  }));
    }
    pFactory->Clean(false);
    delete pFactory;
}
