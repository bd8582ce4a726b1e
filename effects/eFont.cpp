/*
 * Loads, saves and copies a font's pages, metrics and glyphs, finds glyphs by code and parses the
 * brace tags in text. A read fills the stored fields and then calls Reset, which derives the page
 * infos from the page textures; a copy takes the infos as they are. Glyph lookup leans on the
 * table being sorted by code and on a table of index hints, which is cleared whenever a read or
 * copy replaces the glyphs. Tag parsing is static and uses no font state.
 */
#include "effects/eFont.h"

#include "core/cParser.h"
#include "core/cReadBlock.h"
#include "core/cStr.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "render/eMaterial.h"
#include "render/eTexture.h"

#include <cmath>
#include <string>

namespace {

constexpr unsigned int kVersion = 8;
// The oldest version read: one page handle and no glyph table.
constexpr unsigned int kOldestVersion = 5;
// The fewest bytes a handle record takes (type id and version).
constexpr unsigned int kMinHandleBytes = 4;
// Three 16-bit fields and seven single bytes: 3 x 2 + 7 = 13. It must match what
// eFontCharKern::Write puts out, since the glyph count is checked against it.
constexpr unsigned int kGlyphRecordBytes = 13;

int8_t ReadS8(cReadBlock& block)
{
    unsigned char n = 0;
    block.Read(n);
    return static_cast<int8_t>(n);
}

uint8_t ReadU8(cReadBlock& block)
{
    unsigned char n = 0;
    block.Read(n);
    return n;
}

uint16_t ReadU16(cReadBlock& block)
{
    unsigned short n = 0;
    block.Read(n);
    return n;
}

// A stored count: negative reads as none; false when the rest of the block
// cannot hold that many records of nBytes.
bool ReadCount(cReadBlock& block, unsigned int nBytes, int& nCount)
{
    int n = 0;
    block.Read(n);
    if (n < 0)
        n = 0;
    unsigned int const nPos = block.GetFile().GetCurrentPos();
    // A position at or past the block's end counts as nothing left; the plain unsigned subtraction
    // would wrap to a huge size.
    unsigned int const nLeft = block.GetEndOffset() > nPos ? block.GetEndOffset() - nPos : 0;
    // Dividing the space avoids the overflow that n * nBytes could have. With 30 bytes left and
    // 13-byte records, 30 / 13 = 2, so a count of 2 passes and 3 is refused.
    if (static_cast<unsigned int>(n) > nLeft / nBytes)
        return false;
    nCount = n;
    return true;
}

} // namespace

C_TYPE_DEFINE(eFont, cObject, .m_nTypeId = 64, .m_pDataDir = "Fonts", .m_pFileExt = "fnt", .m_nFlags = 5);

// ---------------------------------------------------------------------------
// Glyphs

void eFontCharKern::Read(cReadBlock& block, unsigned int nVersion)
{
    if (nVersion >= 7) {
        if (nVersion >= 8)
            m_nCode = static_cast<char16_t>(ReadU16(block));
        // The field is 12 bits wide, so the top four bits of the stored word are dropped: 0x1234
        // becomes 0x234.
        m_nX = ReadU16(block) & 0xFFF;
        m_nY = ReadU16(block) & 0xFFF;
        m_nWidth = ReadU8(block);
        m_nHeight = ReadU8(block);
        m_nYOffset = ReadS8(block);
        m_nPreKern = ReadS8(block);
        m_nAdvance = ReadU8(block);
        m_nPostKern = ReadS8(block);
        if (nVersion >= 8)
            m_nPage = ReadU8(block);
        return;
    }
    int8_t values[4];
    if (nVersion == 6) {
        // Floats truncated toward zero; the integer's low byte is kept.
        for (int8_t& n : values) {
            float f = 0.0f;
            block.Read(f);
            double const t = std::trunc(static_cast<double>(f));
            // Converting a NaN, an infinity or a value outside the 64-bit range to an integer is
            // undefined, so those become 0. Otherwise -3.7 truncates to -3 and keeps the byte
            // 0xFD, which is -3 again, while 300.5 gives 300 = 0x12C and keeps 0x2C, that is 44.
            int64_t const i = std::isfinite(t) && std::fabs(t) < 9.0e18 ? static_cast<int64_t>(t) : 0;
            n = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint64_t>(i) & 0xFF));
        }
    } else {
        for (int8_t& n : values)
            n = ReadS8(block);
    }
    // Both older layouts hold the same four values in this order. The advance is unsigned, so a
    // byte read as -56 becomes 200 again.
    m_nYOffset = values[0];
    m_nPreKern = values[1];
    m_nAdvance = static_cast<uint8_t>(values[2]);
    m_nPostKern = values[3];
}

void eFontCharKern::Write(cWriteBlock& block) const
{
    block.Write(static_cast<unsigned short>(m_nCode));
    block.Write(static_cast<unsigned short>(m_nX));
    block.Write(static_cast<unsigned short>(m_nY));
    block.Write(static_cast<unsigned char>(m_nWidth));
    block.Write(static_cast<unsigned char>(m_nHeight));
    // Signed fields are written as their raw byte; ReadS8 turns the byte back into the same signed
    // value.
    block.Write(static_cast<unsigned char>(m_nYOffset));
    block.Write(static_cast<unsigned char>(m_nPreKern));
    block.Write(static_cast<unsigned char>(m_nAdvance));
    block.Write(static_cast<unsigned char>(m_nPostKern));
    block.Write(static_cast<unsigned char>(m_nPage));
}

// ---------------------------------------------------------------------------
// The font

eFont::~eFont()
{
    m_pageInfos.RemoveAll();
    m_glyphs.RemoveAll();
    m_pages.RemoveAll();
}

void eFont::Write(cFile& file) const
{
    cWriteBlock block(file, kVersion);
    cObject::Write(file);
    // The order from here on is the version 8 layout and has to stay in step with Read. The page
    // infos are left out because Reset rebuilds them.
    block.Write(m_pages.GetSize());
    for (int i = 0; i < m_pages.GetSize(); ++i)
        m_pages[i].Write(block);
    block.Write(m_fScale);
    block.Write(m_fNominalSize);
    block.Write(m_fLineHeight);
    block.Write(static_cast<unsigned int>(m_nFontWord));
    block.Write(m_fBaselineOffset);
    block.Write(m_glyphs.GetSize());
    for (int i = 0; i < m_glyphs.GetSize(); ++i)
        m_glyphs[i].Write(block);
    block.End();
}

bool eFont::Read(cFile& file, cMemPool* pPool)
{
    // Done before anything can fail, since the glyph table may be replaced below and the hints
    // describe the old one.
    ForgetDirectIndexes();
    // Failures are judged against this starting count, so errors the file had before this font do
    // not make its read fail.
    uint32_t const nFailures = file.GetFailureCount();
    cReadBlock block(file, kVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion < kOldestVersion || nVersion > kVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    if (nVersion >= 8) {
        int nPages = 0;
        // The pages are sized before their records are read: a count the
        // block cannot hold is damage, not an allocation to attempt.
        if (!ReadCount(block, kMinHandleBytes, nPages) || !m_pages.SetSize(nPages, cHandleT<eMaterial>())) {
            block.Skip();
            return false;
        }
        for (int i = 0; i < nPages; ++i)
            m_pages[i].Read(block, pPool);
    } else {
        // The older layouts have a single page handle with no count before it, so the page array
        // is set to one entry by hand.
        if (!m_pages.SetSize(1, cHandleT<eMaterial>())) {
            block.Skip();
            return false;
        }
        m_pages[0].Read(block, pPool);
    }
    block.Read(m_fScale);
    block.Read(m_fNominalSize);
    block.Read(m_fLineHeight);
    unsigned int nWord = 0;
    block.Read(nWord);
    m_nFontWord = nWord;
    block.Read(m_fBaselineOffset);
    if (nVersion >= 8) {
        int nGlyphs = 0;
        if (!ReadCount(block, kGlyphRecordBytes, nGlyphs) || !m_glyphs.SetSize(nGlyphs, eFontCharKern())) {
            block.Skip();
            return false;
        }
        for (int i = 0; i < nGlyphs; ++i) {
            m_glyphs[i].Read(block, nVersion);
            // The printer keeps quad counts and batches for four pages.
            if (m_glyphs[i].m_nPage >= s_nMaxPages) {
                // Fields and glyphs read so far stay in the font; only the rest of the block is
                // passed over, so that the file stands at its end for the next reader.
                block.Skip();
                return false;
            }
        }
    } else {
        ReadKerningTableOld(block);
        // Whatever follows the metrics in an older block is passed over here, because the call
        // above consumes nothing.
        block.Skip();
    }
    // A block cut short or damaged inside is no font.
    if (file.GetFailureCount() != nFailures)
        return false;
    // Has to follow the page reads, since it looks through the page handles to their textures.
    Reset(pPool, false);
    return true;
}

void eFont::ReadKerningTableOld(cReadBlock&) {}

void eFont::Reset(cMemPool*, bool)
{
    // One info per page, so a page number indexes both arrays. When the storage is refused, no
    // info is computed.
    if (!m_pageInfos.SetSize(m_pages.GetSize(), ePageInfo()))
        return;
    for (int i = 0; i < m_pages.GetSize(); ++i) {
        eMaterial const* pMaterial = m_pages[i].Get();
        eTexture const* pTexture = pMaterial ? pMaterial->m_textures[0].Get() : nullptr;
        ePageInfo& info = m_pageInfos[i];
        if (pTexture) {
            // Multiplying a texel position by this gives a texture coordinate: on a page 256
            // texels wide, column 64 becomes 64 / 256 = 0.25.
            info.m_fInvWidth = 1.0f / static_cast<float>(pTexture->m_nWidth);
            info.m_fInvHeight = 1.0f / static_cast<float>(pTexture->m_nHeight);
        } else {
            // Puts the entry back to (0, 0), as a repeated Reset may find values from a texture
            // that the page no longer has.
            info = ePageInfo();
        }
    }
}

void eFont::AssignCopy(cBase const* pSource)
{
    auto const* pFont = dcast<eFont const*>(pSource);
    if (!pFont || pFont == this)
        return;
    cObject::operator=(*pFont);
    m_nFontWord = pFont->m_nFontWord;
    m_pages = pFont->m_pages;
    m_fScale = pFont->m_fScale;
    m_fNominalSize = pFont->m_fNominalSize;
    m_fLineHeight = pFont->m_fLineHeight;
    m_fBaselineOffset = pFont->m_fBaselineOffset;
    m_glyphs = pFont->m_glyphs;
    // The hints are not copied from the source. They start at -1 and fill again as this font's own
    // glyphs are searched for.
    ForgetDirectIndexes();
    m_pageInfos = pFont->m_pageInfos;
}

void eFont::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                            unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_pages.GetSize(); ++i)
        cVisitReference(nMask, this, const_cast<eMaterial*>(m_pages[i].Get()), pVisitor, pData, nFlags);
}

void eFont::ForgetDirectIndexes()
{
    // Relaxed order is enough because each hint stands alone and FindGlyph checks it against the
    // table before using it. The constructor relies on this loop for the first values too.
    for (std::atomic<int16_t>& index : m_directIndex)
        index.store(-1, std::memory_order_relaxed);
}

eFontCharKern const* eFont::SearchGlyph(char16_t nCode) const
{
    // An empty table gives nHigh = -1, so the loop does not run and the result is null. With codes
    // 65 to 69 at indexes 0 to 4, a search for 68 probes index 2 (67), moves nLow to 3 and finds
    // it at index 3. The codes must be ascending, or glyphs that exist are missed.
    int nLow = 0, nHigh = m_glyphs.GetSize() - 1;
    while (nLow <= nHigh) {
        int const nMid = (nLow + nHigh) >> 1;
        eFontCharKern const& glyph = m_glyphs[nMid];
        if (nCode < glyph.m_nCode)
            nHigh = nMid - 1;
        else if (glyph.m_nCode < nCode)
            nLow = nMid + 1;
        else {
            // The hint is 16 bits wide, so a larger index is not kept; such a glyph is still
            // returned, just searched for each time.
            if (nCode < s_nDirectCodes && nMid <= INT16_MAX)
                m_directIndex[nCode].store(static_cast<int16_t>(nMid), std::memory_order_relaxed);
            return &glyph;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Markup

namespace {

// Skipped before every name, number and argument.
constexpr char16_t kBlanks[] = u" \t\r\n";
// A name or colour word keeps 15 characters, a number 7.
constexpr int kNameSize = 16;
constexpr int kNumberSize = 8;

} // namespace

char16_t const* eFont::ParseNextTag(char16_t const* pText, eTag& tag)
{
    // The position in this list is the tag kind, so the order must match the kinds of eTag. Entry
    // 0 stands for no tag and is not compared, which keeps an empty name from matching.
    static char16_t const* const s_sCodes[] = {u"", u"number", u"string", u"sprite", u"nbsp", u"color"};
    if (!pText || !*pText)
        return nullptr;
    cParserW parser(pText);
    if (!parser.NextAny(u"{", nullptr))
        return pText + std::char_traits<char16_t>::length(pText);
    char16_t name[kNameSize];
    // ValueAny copies up to a delimiter and leaves the position before it; the NextAny that
    // follows steps over it. The parser works through such pairs from here on.
    parser.ValueAny(name, kNameSize, u":}", kBlanks);
    for (int nKind = 1; nKind < 6; ++nKind)
        if (cStrCompare(name, s_sCodes[nKind], true) == 0) {
            tag.m_nKind = nKind;
            break;
        }
    // An unknown name still consumes its whole brace group, so the caller continues after it. This
    // test relies on the kind being 0 on entry: a tag reused without clearing would keep its old
    // kind.
    if (tag.m_nKind == 0) {
        parser.NextAny(u"}", kBlanks);
        return parser.m_pPos;
    }
    char16_t const c = parser.NextAny(u":}", kBlanks);
    // A tag without an argument ends here with its kind set and its other fields untouched:
    // "{color}" gives kind 5 and value 0. Text that ends inside the braces also stops here.
    if (c == u'}' || c == 0)
        return parser.m_pPos;
    char16_t number[kNumberSize];
    switch (tag.m_nKind) {
    case 1:
        parser.ValueAny(number, kNumberSize, u":}", kBlanks);
        tag.m_nValue = cAtoI(number);
        // The precision is optional. "{number:0:2}" gives value 0 and format "2", while
        // "{number:0}" ends at the brace and leaves the format empty.
        if (parser.NextAny(u":}", kBlanks) == u':') {
            parser.ValueAny(tag.m_sFormat, 256, u"}", kBlanks);
            parser.NextAny(u"}", kBlanks);
        }
        break;
    case 2:
    case 3:
        parser.ValueAny(number, kNumberSize, u"}", kBlanks);
        tag.m_nValue = cAtoI(number);
        parser.NextAny(u"}", kBlanks);
        break;
    case 4: parser.NextAny(u"}", kBlanks); break;
    default: {
        char16_t word[kNameSize];
        if (parser.ValueAny(word, kNameSize, u"(}", kBlanks) == u'(' && cStrCompare(word, u"rgb", true) == 0) {
            parser.NextAny(u"(", kBlanks);
            char16_t red[kNumberSize] = {}, green[kNumberSize] = {}, blue[kNumberSize] = {};
            // Only a whole triple sets a colour; anything less returns the
            // glyphs to the request's colour.
            bool bWhole = false;
            // Each number must be ended by a comma before the next is read. In "rgb(1,2)" the
            // second one stops at the closing bracket, so bWhole stays false and the value remains
            // 0.
            if (parser.ValueAny(red, kNumberSize, u",)}", kBlanks) == u',') {
                parser.NextAny(u",", kBlanks);
                if (parser.ValueAny(green, kNumberSize, u",)}", kBlanks) == u',') {
                    parser.NextAny(u",", kBlanks);
                    parser.ValueAny(blue, kNumberSize, u")}", kBlanks);
                    bWhole = true;
                }
            }
            if (bWhole) {
                tag.m_nValue = 1;
                // Alpha is fixed at 255, as the tag has no field for it. "{color:rgb(255,128,0)}"
                // gives value 1 and the colour 255, 128, 0, 255.
                tag.m_colour = eColor::FromRGBA(static_cast<unsigned>(cAtoI(red)), static_cast<unsigned>(cAtoI(green)),
                                                static_cast<unsigned>(cAtoI(blue)), 255);
            }
        }
        // Skips whatever is left of the group, such as the closing bracket or a word that is not
        // rgb, so all colour forms end past the brace.
        parser.NextAny(u"}", kBlanks);
        break;
    }
    }
    return parser.m_pPos;
}

bool eFont::HasTags(char16_t const* pText)
{
    // A fresh tag starts at kind 0, which the parser leaves alone for null, empty or brace-free
    // text and for unknown names; all of these therefore give false.
    eTag tag;
    ParseNextTag(pText, tag);
    return tag.m_nKind != 0;
}
