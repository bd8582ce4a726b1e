// A font read from its file in the pool of a factory holding two page
// materials, one with a texture and one without (fuzz/font/FuzzFonts.h).
//
// A font that read has at most four pages' glyphs, a page info per page and
// finds every glyph of a sorted table; it is reset again, copied, and written
// and read back with the same glyphs and metrics. With the font that read, a
// fixed text is measured and drawn with that measurement to the kit's
// recorder, once on one line and once wrapped, cut with an ellipsis and
// shadowed: drawing enters no unmeasured line and writes no more quads than
// were measured (twice that with the shadow). Everything is deleted: the
// pool must be as it was.
#include "fuzz/font/FuzzFonts.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "effects/eFontPrinter.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "sdk/gx.h"

#include <cstddef>
#include <cstring>

C_TYPE_DEFINE(FuzzFontTexture, eTexture, .m_nTypeId = 963);

namespace {

constexpr char const* kInputPath = "Fonts/fuzz.fnt";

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

void PrepareVideo()
{
    static bool const s_bPrepared = [] {
        GXHostSetRecording(true);
        eVideoPlatform::ConfigureVertexFormats();
        eVideoPlatform::ResetState();
        return eDisplayList::Initialize();
    }();
    FuzzCheck(s_bPrepared, "the display list cannot be made");
}

// Measures the text, then draws it with that measurement to a cleared
// recorder; the draw stays inside what was measured (a font without pages
// measures and draws nothing).
void MeasureAndDraw(eFont const& font, char16_t const* pText, uint32_t nFlags, float fWrapWidth)
{
    eCamera camera;
    eFontDraw request;
    request.m_pText = pText;
    request.m_nFlags = nFlags | eFontDraw::s_nMeasure;
    request.m_fWrapWidth = fWrapWidth;
    request.m_nOrigin = eSprite::ORIGIN_CENTRE;
    request.m_rect = eRect(-320.0f, -240.0f, 640.0f, 480.0f);
    request.m_fShadowOffset = 2.0f;

    auto* pMeasure = new eFont::ePrinter;
    pMeasure->Print(camera, font, request);
    FuzzCheck(pMeasure->m_nLineCount <= eFont::ePrinter::s_nMaxLines, "too many lines");
    FuzzCheck(pMeasure->m_nBreakCount <= eFont::ePrinter::s_nMaxBreaks, "too many breaks");
    delete pMeasure;
    request.m_nFlags &= ~eFontDraw::s_nMeasure;
    size_t nMeasured = 0;
    for (uint16_t n : request.m_info.m_nQuads)
        nMeasured += n;
    if (nFlags & eFontDraw::s_nShadow)
        nMeasured *= 2;

    GXHostClearRecord();
    auto* pDraw = new eFont::ePrinter;
    pDraw->Print(camera, font, request);
    // A font without pages prints nothing and records no line.
    FuzzCheck(font.m_pages.GetSize() == 0 ? nMeasured == 0 : pDraw->m_nCurLine < pDraw->m_nLineCount,
              "drawing entered an unmeasured line");
    delete pDraw;
    size_t nDrawn = 0;
    for (GXHostDraw const& draw : GXHostGetDraws())
        nDrawn += draw.vertices.size() / 4;
    FuzzCheck(nDrawn <= nMeasured, "the draw wrote more quads than were measured");

    eDisplayList::Flip();
    eMaterial::Flip();
    GXHostClearRecord();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    PrepareVideo();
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

            auto* pBack = static_cast<eFont*>(eFont::New(&pool, nullptr));
            FuzzCheck(FuzzDisc::ReadBack(*pFont, *pBack, &pool), "a font that read does not read back");
            FuzzCheck(SameFont(*pBack, *pFont), "a font read back holds other fields");
            delete pBack;

            MeasureAndDraw(*pFont, u"Hello, World. Ab ba \u00e9 \uffff ~", 0, 2048.0f);
            MeasureAndDraw(*pFont, u"a b. AB ab ba BA a.b.A.B aaaa bbbb \u00e9\u00e9 . . .",
                           eFontDraw::s_nWrap | eFontDraw::s_nEllipsis | eFontDraw::s_nShadow, 40.0f);
        }
        delete pFont;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
