// A font read from its file in the pool of a factory holding two page
// materials, one with a texture and one without (fuzz/font/FuzzFonts.h).
//
// A font that read has at most four pages' glyphs, a page info per page and
// finds every glyph of a sorted table; it is reset again, copied, and written
// and read back with the same glyphs and metrics. Everything is deleted: the
// pool must be as it was.
#include "fuzz/font/FuzzFonts.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"

#include <cstring>

C_TYPE_DEFINE(FuzzFontTexture, eTexture, .m_nTypeId = 963);

namespace {

constexpr char const* kInputPath = "Fonts/fuzz.fnt";
constexpr char const* kWrittenPath = "Fonts/fuzz_written.fnt";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz fonts", 4u << 20, 0);
    return s_pool;
}

bool SameGlyph(eFontCharKern const& a, eFontCharKern const& b)
{
    return a.m_nCode == b.m_nCode && a.m_nX == b.m_nX && a.m_nY == b.m_nY && a.m_nWidth == b.m_nWidth &&
        a.m_nHeight == b.m_nHeight && a.m_nYOffset == b.m_nYOffset && a.m_nPreKern == b.m_nPreKern &&
        a.m_nAdvance == b.m_nAdvance && a.m_nPostKern == b.m_nPostKern && a.m_nPage == b.m_nPage;
}

bool SameFont(eFont const& a, eFont const& b)
{
    if (a.m_nFontWord != b.m_nFontWord || a.m_pages.GetSize() != b.m_pages.GetSize() ||
        a.m_glyphs.GetSize() != b.m_glyphs.GetSize() || std::memcmp(&a.m_fScale, &b.m_fScale, sizeof a.m_fScale) != 0 ||
        std::memcmp(&a.m_fNominalSize, &b.m_fNominalSize, sizeof a.m_fNominalSize) != 0 ||
        std::memcmp(&a.m_fLineHeight, &b.m_fLineHeight, sizeof a.m_fLineHeight) != 0 ||
        std::memcmp(&a.m_fBaselineOffset, &b.m_fBaselineOffset, sizeof a.m_fBaselineOffset) != 0)
        return false;
    for (int i = 0; i < a.m_pages.GetSize(); ++i)
        if (a.m_pages[i].Get() != b.m_pages[i].Get())
            return false;
    for (int i = 0; i < a.m_glyphs.GetSize(); ++i)
        if (!SameGlyph(a.m_glyphs[i], b.m_glyphs[i]))
            return false;
    return true;
}

void Check(eFont const& font)
{
    FuzzCheck(font.m_pageInfos.GetSize() == font.m_pages.GetSize(), "page infos do not follow the pages");
    bool bSorted = true;
    for (int i = 0; i < font.m_glyphs.GetSize(); ++i) {
        FuzzCheck(font.m_glyphs[i].m_nPage < eFont::s_nMaxPages, "a glyph past the fourth page");
        if (i > 0 && !(font.m_glyphs[i - 1].m_nCode < font.m_glyphs[i].m_nCode))
            bSorted = false;
    }
    for (int i = 0; i < font.m_glyphs.GetSize(); ++i) {
        eFontCharKern const* pFound = font.FindGlyph(font.m_glyphs[i].m_nCode);
        FuzzCheck(!bSorted || pFound == &font.m_glyphs[i], "a sorted table misses a glyph");
        FuzzCheck(!pFound ||
                      (pFound >= font.m_glyphs.GetData() && pFound < font.m_glyphs.GetData() + font.m_glyphs.GetSize()),
                  "a look-up outside the table");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        TestFactory* pFactory = FuzzFontFactory(&pool);
        FuzzCheck(pFactory != nullptr, "the factory cannot be made");
        auto* pFont = static_cast<eFont*>(eFont::New(&pool, nullptr));
        FuzzCheck(pFont != nullptr, "the font cannot be made");
        if (FuzzDisc::Read(kInputPath, *pFont, &pool)) {
            Check(*pFont);
            pFont->Reset(&pool, false);
            Check(*pFont);

            auto* pCopy = static_cast<eFont*>(eFont::New(&pool, nullptr));
            pCopy->AssignCopy(pFont);
            FuzzCheck(SameFont(*pCopy, *pFont), "a copy holds other fields");
            delete pCopy;

            FuzzDisc::Write(kWrittenPath, [&](cFile& file) { pFont->Write(file); });
            auto* pBack = static_cast<eFont*>(eFont::New(&pool, nullptr));
            FuzzCheck(FuzzDisc::Read(kWrittenPath, *pBack, &pool), "a font that read does not read back");
            FuzzCheck(SameFont(*pBack, *pFont), "a font read back holds other fields");
            delete pBack;
            FuzzDisc::Remove(kWrittenPath);
        }
        delete pFont;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
