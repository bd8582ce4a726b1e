// Any UTF-16 text through the markup parser and the text printer: the tag
// parse and HasTags over it, then a measurement and a draw with that
// measurement, to the kit's recorder, in a fixed font of two pages (one
// without a texture) with numbers, strings (one naming itself) and pictures
// (one stale). The parse stays inside the text; measuring and drawing stay
// inside their tables; everything is deleted: the pool must be as it was.
#include "fuzz/font/FuzzFonts.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzVideo.h"
#include "fuzz/text_markup/TextMarkupFuzz.h"

#include "core/cMemPool.h"
#include "effects/eFontPrinter.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "sdk/gx.h"
#include "tests/fixtures/effects/PrintableGlyphs.h"

// Each run decodes its bytes into flags, a wrap width, a cursor index and a text, and first walks
// that text's tags with no pool involved. It then builds a font, a picture and three tables, and
// prints the text twice from one request: once to measure, once to draw, each with a new printer.
// The scopes are nested so that the tables and the font end before the factory is deleted, and the
// factory before the pool check ends.
C_TYPE_DEFINE(FuzzFontTexture, eTexture, .m_nTypeId = 963);

namespace {

cMemPool& Pool()
{
    // Made on the first call and kept for later runs, so each run's check starts from the same
    // pool.
    static cDynamicMemPool s_pool("Fuzz text markup", 1u << 20, 0);
    return s_pool;
}

// Printable characters on two pages, kerned, the dot narrow.
void MakeFont(eFont& font, TestFactory& factory)
{
    FuzzCheck(font.m_pages.SetSize(2, cHandleT<eMaterial>()), "no pages");
    // The pages are looked up in the factory by their GUIDs, so it must already hold them when
    // this runs.
    for (int i = 0; i < 2; ++i)
        font.m_pages[i] = cHandleT<eMaterial>(
            static_cast<eMaterial const*>(factory.FindObject(eStandardSpriteMtl::Type(), FuzzFontPageGuid(i), false)));
    FuzzCheck(SetPrintableGlyphs(font), "no glyphs");
}

void SetText(cArray<char16_t>& out, std::u16string const& text)
{
    // One element more than the text, all zero at first: the loop never writes the last one, which
    // stays as the terminator. "abc" gives four elements, an empty text a single zero.
    FuzzCheck(out.SetSize(static_cast<int>(text.size()) + 1, char16_t(0)), "no string");
    for (size_t i = 0; i < text.size(); ++i)
        out[static_cast<int>(i)] = text[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzPrepareVideo();
    TextMarkupInput const input = TextMarkupDecode(pData, nSize);
    char16_t const* const pText = input.m_text.c_str();
    char16_t const* const pEnd = pText + input.m_text.size();

    // Every tag of the text in turn: each parse ends inside it.
    for (char16_t const* p = pText; p && p < pEnd;) {
        eFont::eTag tag;
        char16_t const* pNext = eFont::ParseNextTag(p, tag);
        // A null result ends the walk. Any other must lie past p and no further than the
        // terminator, so the loop moves forward each round and cannot hang: from offset 0 of
        // "Hello", offsets 1 to 5 pass.
        FuzzCheck(pNext == nullptr || (pNext > p && pNext <= pEnd) || (pNext == p && p == pEnd),
                  "a parse left the text");
        FuzzCheck(tag.m_nKind >= 0 && tag.m_nKind <= 5, "a tag of no kind");
        p = pNext;
    }
    bool const bTags = eFont::HasTags(pText);

    cMemPool& pool = Pool();
    {
        FuzzPoolCheck check(pool);
        eSprite* pPicture = nullptr;
        TestFactory* pFactory = FuzzFontFactory(&pool, 1024, &pPicture);
        FuzzCheck(pFactory != nullptr, "the factory cannot be made");
        FuzzCheck(pPicture != nullptr, "no picture");
        {
            eFont font(nullptr);
            MakeFont(font, *pFactory);
            eSprite& picture = *pPicture;
            // The picture shares the first page's material; the cast relies on MakeFont having
            // looked that page up as a standard sprite material.
            picture.m_material = cHandleT<eSpriteMtl>(static_cast<eSpriteMtl const*>(font.m_pages[0].Get()));
            picture.m_size = mVec2(12.0f, 20.0f);
            picture.m_centreOffset = mVec2(0.0f, -3.0f);
            cArray<cHandleT<eSprite>> pictures;
            FuzzCheck(pictures.SetSize(2, cHandleT<eSprite>()), "no pictures");
            // Entry 1 keeps its empty handle, so a tag can name a picture that is inside the table
            // but not there.
            pictures[0] = cHandleT<eSprite>(pPicture);
            cArray<float> numbers;
            FuzzCheck(numbers.SetSize(2, 3.14159f), "no numbers");
            // Written out in full this has 31 digits before the point, which makes for a very long
            // number beside the ordinary 3.14159.
            numbers[1] = -1.0e30f;
            cArray<cArray<char16_t>> strings;
            FuzzCheck(strings.SetSize(2, cArray<char16_t>()), "no strings");
            // Entry 0 names itself and entry 1 is the input, which may name itself too, so
            // expanding them ends only if the printer limits its depth.
            SetText(strings[0], u"s{string:0}{nbsp}{number:0:3}");
            SetText(strings[1], input.m_text);

            eFontDraw request;
            // The tag bit is added when HasTags found something, but not cleared otherwise: a bit
            // that came from the input stays.
            request.m_nFlags = input.m_nFlags | (bTags ? eFontDraw::s_nHasTags : 0u);
            request.m_pText = pText;
            request.m_fWrapWidth = input.m_fWrapWidth;
            request.m_pNumbers = &numbers;
            request.m_pStrings = &strings;
            request.m_pPictures = &pictures;
            request.m_nCursorIndex = input.m_nCursorIndex;
            request.m_cursor = cHandleT<eSprite>(pPicture);
            request.m_nOrigin = eSprite::ORIGIN_CENTRE;
            request.m_rect = eRect(-320.0f, -240.0f, 640.0f, 480.0f);
            request.m_fShadowOffset = 2.0f;

            eCamera camera;
            auto* pMeasure = new eFont::ePrinter;
            // Both prints use the same request; this bit is set for the first and cleared again
            // before the second, which would otherwise draw nothing.
            request.m_nFlags |= eFontDraw::s_nMeasure;
            pMeasure->Print(camera, font, request);
            request.m_nFlags &= ~eFontDraw::s_nMeasure;
            FuzzCheck(pMeasure->m_nLineCount <= eFont::ePrinter::s_nMaxLines, "too many lines");
            FuzzCheck(pMeasure->m_nBreakCount <= eFont::ePrinter::s_nMaxBreaks, "too many breaks");
            FuzzCheck(pMeasure->m_nMarkupDepth == 0, "the markup depth is not restored");
            delete pMeasure;

            auto* pDraw = new eFont::ePrinter;
            pDraw->Print(camera, font, request);
            // The comparison is strict, so even an empty text must leave a line count of at least
            // one.
            FuzzCheck(pDraw->m_nCurLine < pDraw->m_nLineCount, "drawing entered an unmeasured line");
            FuzzCheck(pDraw->m_nInlineCount <= eFont::ePrinter::s_nMaxInline, "too many inline sprites");
            delete pDraw;

            eDisplayList::Flip();
            eMaterial::Flip();
            GXHostClearRecord();
            // The request points at these tables, so they are emptied only after both prints; the
            // inner strings go first, while they can still be reached.
            for (int i = 0; i < strings.GetSize(); ++i)
                strings[i].RemoveAll();
            strings.RemoveAll();
            pictures.RemoveAll();
            numbers.RemoveAll();
        }
        // The font and its page handles went with the scope above, so nothing there still refers
        // to the factory's materials.
        pFactory->Clean(false);
        delete pFactory;
    }
    return 0;
}
