/*
 * Lays out and draws text in two passes that walk the same characters. The measuring pass
 * (CalcRect and the CalcRectAdd functions) records line sizes, wrap positions, the ellipsis
 * position and quad counts; the drawing pass (PrintString and PrintChar) reads them back to place
 * the pen and write quads. The passes are tied together by m_nCharIndex: both must advance it
 * alike, or breaks and ellipsis land on the wrong characters. While measuring, m_pen is the size
 * of the current line; while drawing, it is a position in the frame. A false result from a walking
 * function stops the walk.
 */
#include "effects/eFontPrinter.h"

#include "core/cSaturate.h"
#include "core/cStrW.h"
#include "render/eCamera.h"
#include "render/eMaterial.h"
#include "render/eStandardSpriteMtl.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t kLineFeed = 10;
constexpr char16_t kReturn = 13;
constexpr char16_t kSpace = 32;
constexpr char16_t kTab = 9;
constexpr char16_t kDot = 46;
constexpr char16_t kBrace = u'{';

// Both passes ask this. Measuring may end a line at such a code and counts no quad for it; drawing
// skips the one that ends a wrapped line and writes no quad for the others.
bool IsBreakOpportunity(char16_t nCode) { return nCode == kSpace || nCode == kTab; }

// The sprite material of a font page, or null.
eSpriteMtl const* PageMaterial(eFont const& font, int nPage)
{
    if (nPage < 0 || nPage >= font.m_pages.GetSize())
        return nullptr;
    return dcast<eSpriteMtl const*>(font.m_pages[nPage].Get());
}

// Whether a text outside password mode has a line feed or markup that may
// expand to one.
bool MayHoldLines(eFontDraw const& request)
{
    if (!request.m_pText || (request.m_nFlags & eFontDraw::s_nPassword))
        return false;
    for (char16_t const* p = request.m_pText; *p; ++p)
        if (*p == kLineFeed || *p == kBrace)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Glyphs

eFontCharKern const eFont::ePrinter::s_noGlyph{};

void eFont::ePrinter::UseFont(eFont const& font)
{
    m_pFont = &font;
    std::fill(std::begin(m_glyphCache), std::end(m_glyphCache), nullptr);
}

// Codes of 128 and above go to the font each time. Lower codes are remembered, including the ones
// the font lacks, so a missing glyph is also searched for just once per UseFont.
inline eFontCharKern const* eFont::ePrinter::Glyph(char16_t nCode)
{
    if (nCode >= s_nCachedCodes)
        return m_pFont->FindGlyph(nCode);
    eFontCharKern const*& pCached = m_glyphCache[nCode];
    if (!pCached) {
        eFontCharKern const* const pGlyph = m_pFont->FindGlyph(nCode);
        // Null already means "not looked up yet", so a failed lookup needs a marker of its own.
        pCached = pGlyph ? pGlyph : &s_noGlyph;
    }
    return pCached == &s_noGlyph ? nullptr : pCached;
}

// ---------------------------------------------------------------------------
// Printing a request

void eFont::ePrinter::Print(eCamera const& camera, eFont const& font, eFontDraw& request)
{
    // A font without pages leaves the request untouched, even in measure mode, so the caller keeps
    // whatever text info it had.
    if (font.m_pages.GetSize() == 0)
        return;
    m_pCamera = &camera;
    UseFont(font);
    m_pRequest = &request;
    m_bWrap = (request.m_nFlags & eFontDraw::s_nWrap) != 0;
    m_bEllipsis = (request.m_nFlags & eFontDraw::s_nEllipsis) != 0;
    int const nOrigin = request.m_nOrigin;
    m_bCentre = nOrigin == 2 || nOrigin == 5 || nOrigin == 8;
    m_bRight = nOrigin == 3 || nOrigin == 6 || nOrigin == 9;
    bool const bShadow = (request.m_nFlags & eFontDraw::s_nShadow) != 0;
    mVec2 const scale = request.m_scale;

    // CalcRect has already stored the quad counts in the request when this returns; only the size
    // is left to derive from the recorded lines, which are in font units and are scaled here to
    // caller units.
    if (request.m_nFlags & eFontDraw::s_nMeasure) {
        CalcRect(font, request);
        float fWidth = 0.0f, fHeight = 0.0f;
        for (int i = 0; i < m_nLineCount; ++i) {
            fWidth = std::max(fWidth, scale.x * m_lines[i].m_fWidth);
            // A blank line is recorded with height 0, so the font's line height is the least that
            // a line adds to the block.
            fHeight += std::max(scale.y * m_lines[i].m_fHeight, scale.y * font.m_fLineHeight);
        }
        if (bShadow) {
            fWidth += scale.x * request.m_fShadowOffset;
            fHeight += scale.y * request.m_fShadowOffset;
        }
        request.m_info.m_fWidth = fWidth;
        request.m_info.m_fHeight = fHeight;
        return;
    }

    // Break and ellipsis positions live in the printer and not in the request's text info, so they
    // are worked out again for each draw. This also replaces the quad counts handed in, while the
    // block's width and height stay as the caller gave them.
    if (m_bWrap || m_bEllipsis) {
        CalcRect(font, request);
    } else {
        // Without wrapping or an ellipsis the request's block is the single
        // line; a text that may hold line feeds (directly or through
        // markup) has its lines measured as CalcRect does, so each aligns
        // and steps down by its own size. The counts handed in are kept:
        // they size the batches.
        eFontTextInfo const info = request.m_info;
        m_nLineCount = 0;
        if (MayHoldLines(request))
            CalcRect(font, request);
        request.m_info = info;
        if (m_nLineCount <= 1) {
            m_nLineCount = 1;
            m_lines[0] = {info.m_fWidth / scale.x, info.m_fHeight / scale.y};
        }
    }
    // No text records no line: the cursor is placed as on a line of (0, 0).
    if (m_nLineCount == 0) {
        m_lines[0] = {0.0f, 0.0f};
        m_nLineCount = 1;
    }
    if (bShadow && (m_bWrap || m_bEllipsis))
        for (int i = 0; i < m_nLineCount; ++i)
            m_lines[i].m_fWidth += request.m_fShadowOffset * scale.x;

    mOCS scaling = mOCS::Identity();
    // The scale sits in the frame's axes, so pen, quads and sprite positions can all stay in font
    // units.
    scaling.right = mVec3(scale.x, 0.0f, 0.0f);
    scaling.up = mVec3(0.0f, 0.0f, scale.y);
    m_frame.Xform(scaling, request.m_transform);
    m_frame.position = request.m_transform.position;

    // Size and rectangle are divided by the scale first, which makes the anchor a position in font
    // units like the pen.
    m_blockSize = mVec2(request.m_info.m_fWidth / scale.x, request.m_info.m_fHeight / scale.y);
    eRect const rect(request.m_rect.x / scale.x, request.m_rect.y / scale.y, request.m_rect.width / scale.x,
                     request.m_rect.height / scale.y);
    eSprite::CalcAnchoredPos(request.m_nOrigin, m_blockSize, rect, m_anchor);

    m_nCurLine = 0;
    m_nCharIndex = 0;
    m_nLineStart = 0;
    m_nNextBreak = 0;
    m_nPrevPostKern = 0;
    m_nInlineCount = 0;
    m_nMarkupDepth = 0;
    m_colour = request.m_colour;
    m_pen = m_anchor;
    // The pen's y is the bottom of the current line. With an anchor at y 0, a block 30 high and
    // lines of 10, it starts at 20 and steps to 10 and then 0, the bottom of the block.
    m_pen.y += m_blockSize.y - m_lines[0].m_fHeight;
    EnterLine(0);

    float const fRadius = 0.5f * std::max(request.m_info.m_fWidth, request.m_info.m_fHeight);
    for (int nPage = 0; nPage < s_nMaxPages; ++nPage) {
        m_bBatchBegun[nPage] = false;
        m_nQuadsLeft[nPage] = 0;
        int const nQuads = request.m_info.m_nQuads[nPage];
        // A page without counted quads or without a sprite material gets no batch. Its glyphs
        // still advance the pen, since PrintChar tests m_bBatchBegun only for writing the quad.
        if (nQuads == 0 || !PageMaterial(font, nPage))
            continue;
        if (m_batches[nPage].BeginQuads(nQuads, fRadius, mVec3(0.0f, 0.0f, 0.0f))) {
            m_bBatchBegun[nPage] = true;
            m_nQuadsLeft[nPage] = nQuads;
        }
    }

    if (char16_t const* pText = request.m_pText) {
        if (request.m_nFlags & eFontDraw::s_nPassword) {
            // The text only sets how many masks are printed; its codes are never looked at, so
            // line feeds and braces count as one mask each.
            for (char16_t const* p = pText; *p; ++p, ++m_nCharIndex)
                if (!PrintChar(request.m_nMaskChar, nullptr))
                    break;
        } else {
            PrintString(pText);
        }
    }
    // PrintChar draws the cursor when its index comes up, which cannot happen for an empty text,
    // so that case is handled here.
    if (m_nCharIndex == 0 && request.m_nCursorIndex == 0)
        if (eSprite const* pCursor = request.m_cursor.Get())
            PrintSprite(*pCursor, false);

    for (int nPage = 0; nPage < s_nMaxPages; ++nPage) {
        if (!m_bBatchBegun[nPage])
            continue;
        // A count larger than the glyphs drawn leaves quads unwritten: they
        // are filled as empty ones rather than left as stale list memory.
        for (; m_nQuadsLeft[nPage] > 0; --m_nQuadsLeft[nPage])
            for (int v = 0; v < 4; ++v)
                m_batches[nPage].AddVertex(0.0f, 0.0f, 0.0f, eColor(0u), 0.0f, 0.0f);
        m_batches[nPage].End(nullptr);
    }

    // The shadow goes first so that the text covers it. Both passes draw the same finished batches
    // and differ only in frame and colour.
    if (bShadow)
        PrintChunk(mVec2(request.m_fShadowOffset, -request.m_fShadowOffset), request.m_shadowColour, request.m_fAlpha);
    PrintChunk(mVec2(0.0f, 0.0f), eColor(eColor::s_nWhite), request.m_fAlpha);

    // Pictures and the cursor were only queued while printing. They are drawn here, after the
    // glyphs, and take no part in the shadow pass.
    for (int i = 0; i < m_nInlineCount; ++i)
        m_inlineSprites[i]->Draw(camera, m_frame, &m_inlineSprites[i]->m_size, &m_inlinePositions[i], request.m_fAlpha);
}

// Adds to m_pen.x, so the caller must first set it to the block's left edge. In a block 100 wide,
// a line of 60 starts 20 further right when centred and 40 when right-aligned. A line made taller
// than the font by a picture lifts its glyphs by half the excess: 5 for a line of 30 and a font
// height of 20.
void eFont::ePrinter::EnterLine(int nLine)
{
    eLine const& line = m_lines[nLine];
    if (m_bCentre)
        m_pen.x += 0.5f * (m_blockSize.x - line.m_fWidth);
    else if (m_bRight)
        m_pen.x += m_blockSize.x - line.m_fWidth;
    float const fFontHeight = m_pFont->m_fLineHeight;
    m_fLineCentring = line.m_fHeight > fFontHeight ? 0.5f * (line.m_fHeight - fFontHeight) : 0.0f;
}

// ---------------------------------------------------------------------------
// Measuring

bool eFont::ePrinter::RecordLine(float fWidth, float fHeight)
{
    if (m_nLineCount < s_nMaxLines)
        m_lines[m_nLineCount++] = {fWidth, fHeight};
    // The line that fills the last slot is still stored; the false only tells the caller that
    // there is no room for another.
    return m_nLineCount < s_nMaxLines;
}

// Resets the measuring state, walks the text and then records the line still open at the end. An
// empty text records no line, which Print has to allow for. If the walk stopped because the table
// is full, the final line is dropped.
void eFont::ePrinter::CalcRect(eFont const& font, eFontDraw& request)
{
    UseFont(font);
    m_pRequest = &request;
    m_bWrap = (request.m_nFlags & eFontDraw::s_nWrap) != 0;
    m_bEllipsis = (request.m_nFlags & eFontDraw::s_nEllipsis) != 0;
    std::fill(std::begin(request.m_info.m_nQuads), std::end(request.m_info.m_nQuads), uint16_t{0});
    m_nLineCount = 0;
    char16_t const* pText = request.m_pText;
    if (!pText || !*pText)
        return;
    m_nLastSpace = -1;
    m_fWidthSinceSpace = m_fHeightSinceSpace = 0.0f;
    m_nPrevPostKern = 0;
    m_nBreakCount = 0;
    m_penAtSpace = {0.0f, 0.0f};
    m_nEllipsisIndex = -1;
    m_fWrapWidth = request.m_fWrapWidth / request.m_scale.x;
    m_nLineStart = 0;
    m_nCharIndex = 0;
    m_pen = mVec2(0.0f, 0.0f);
    m_nMarkupDepth = 0;
    m_pEllipsisGlyph = nullptr;
    m_fEllipsisWidth = 0.0f;
    if (m_bEllipsis) {
        m_pEllipsisGlyph = Glyph(kDot);
        // Three dots have two gaps between them, hence two post-kerns. With a pre-kern of 1, an
        // advance of 4 and a post-kern of 1 the width is 3 * 5 + 2 = 17.
        if (m_pEllipsisGlyph)
            m_fEllipsisWidth = 3.0f * (m_pEllipsisGlyph->m_nPreKern + m_pEllipsisGlyph->m_nAdvance) +
                2.0f * m_pEllipsisGlyph->m_nPostKern;
    }
    if (request.m_nFlags & eFontDraw::s_nPassword) {
        if (eFontCharKern const* pMask = Glyph(request.m_nMaskChar)) {
            for (char16_t const* p = pText; *p; ++p, ++m_nCharIndex)
                if (!CalcRectAddChar(request.m_nMaskChar, pMask->m_nPreKern, pMask->m_nAdvance, pMask->m_nPostKern,
                                     pMask->m_nPage, font.m_fLineHeight))
                    break;
        }
    } else {
        CalcRectAddString(pText);
    }
    if (m_nLineCount < s_nMaxLines)
        m_lines[m_nLineCount++] = {m_pen.x, m_pen.y};
}

bool eFont::ePrinter::CalcRectAddString(char16_t const* pText)
{
    // The index moves on for carriage returns and for codes without a glyph too, as it does in
    // PrintString, although neither adds width.
    for (char16_t const* p = pText; *p; ++p, ++m_nCharIndex) {
        char16_t const c = *p;
        if (c == kLineFeed) {
            if (!CalcRectAddNewline())
                return false;
        } else if (c == kReturn) {
        } else if (c == kBrace) {
            if (!CalcRectAddCode(c, p))
                return false;
        } else if (eFontCharKern const* pGlyph = Glyph(c)) {
            if (!CalcRectAddChar(c, pGlyph->m_nPreKern, pGlyph->m_nAdvance, pGlyph->m_nPostKern, pGlyph->m_nPage,
                                 m_pFont->m_fLineHeight))
                return false;
        }
    }
    return true;
}

// The next character becomes the line start, which drops its kerning, and the last space is
// forgotten so that a later overflow cannot break inside the line just closed.
bool eFont::ePrinter::CalcRectAddNewline()
{
    bool const bRoom = RecordLine(m_pen.x, m_pen.y);
    m_nLineStart = m_nCharIndex + 1;
    m_nLastSpace = -1;
    m_nPrevPostKern = 0;
    m_pen = mVec2(0.0f, 0.0f);
    return bRoom;
}

// Adds one character to the open line, or closes that line first. Besides the line's size it keeps
// the width and height gathered since the last space, so when a word overflows, its part already
// measured can move to the next line without being walked again.
bool eFont::ePrinter::CalcRectAddChar(char16_t nCode, int nPreKern, int nAdvance, int nPostKern, int nPage,
                                      float fHeight)
{
    int const i = m_nCharIndex;
    bool const bBreak = IsBreakOpportunity(nCode);
    if (bBreak) {
        m_nLastSpace = i;
        m_fWidthSinceSpace = m_fHeightSinceSpace = 0.0f;
        // The size is taken before the space is added, so a line broken here is recorded without
        // its trailing space.
        m_penAtSpace = {m_pen.x, m_pen.y};
    } else if (m_nLastSpace >= 0) {
        // The first character after the space would start the new line, where kerning is not
        // applied, so only its advance counts.
        m_fWidthSinceSpace +=
            static_cast<float>(i == m_nLastSpace + 1 ? nAdvance : m_nPrevPostKern + nPreKern + nAdvance);
        m_fHeightSinceSpace = std::max(m_fHeightSinceSpace, fHeight);
    }
    float const fStep = static_cast<float>(i == m_nLineStart ? nAdvance : m_nPrevPostKern + nPreKern + nAdvance);
    m_nPrevPostKern = nPostKern;

    // A space or tab never causes a break itself; it may run past the wrap width, and the next
    // visible character then wraps.
    if (m_bWrap && !bBreak && m_pen.x + fStep > m_fWrapWidth) {
        bool bBroke = true;
        // With width 50, advances of 10 and no kerning, "abc defg" breaks at the "e": the pen is
        // at 50 and would reach 60. The space at index 3 becomes the break, the first line is
        // recorded with width 30, and the pen restarts at 20 for "de". Without a space the break
        // is at the character itself, and a lone character wider than the limit stays where it is,
        // since moving it to a new line would gain nothing.
        if (m_nLastSpace >= 0) {
            m_nLineStart = m_nLastSpace + 1;
            m_pen = mVec2(m_fWidthSinceSpace, m_fHeightSinceSpace);
        } else if (m_pen.x > 0.0f) {
            m_nLastSpace = i;
            m_fWidthSinceSpace = m_fHeightSinceSpace = 0.0f;
            m_penAtSpace = {m_pen.x, m_pen.y};
            m_nLineStart = i;
            m_pen = mVec2(fStep, fHeight);
        } else {
            m_pen.x += fStep;
            m_pen.y = std::max(m_pen.y, fHeight);
            bBroke = false;
        }
        if (bBroke) {
            m_breaks[m_nBreakCount++] = m_nLastSpace;
            // The space belongs to the line just closed. Keeping it would make the next overflow
            // break at the same place again.
            m_nLastSpace = -1;
            if (m_nBreakCount == s_nMaxBreaks)
                return false;
            if (!RecordLine(m_penAtSpace.m_fWidth, m_penAtSpace.m_fHeight))
                return false;
        }
    } else if (m_bEllipsis && m_pen.x + fStep + m_fEllipsisWidth > m_fWrapWidth) {
        // Room for the dots is part of the test, so they fit where the text stops. With width 50,
        // advances of 10 and dots 12 wide, the fourth character would need 30 + 10 + 12 = 52:
        // index 3 is kept as the cut and the line ends at 42.
        m_nEllipsisIndex = i;
        m_pen.x += m_fEllipsisWidth;
        m_pen.y = std::max(m_pen.y, m_pFont->m_fLineHeight);
        if (m_pEllipsisGlyph) {
            uint16_t& nCount = m_pRequest->m_info.m_nQuads[m_pEllipsisGlyph->m_nPage];
            nCount = static_cast<uint16_t>(std::min(nCount + 3, 0xFFFF));
            // A dot that starts the line is drawn without its pre-kern, so the measured width
            // drops it as well.
            if (i == m_nLineStart)
                m_pen.x -= m_pEllipsisGlyph->m_nPreKern;
        }
        return false;
    } else {
        m_pen.x += fStep;
        m_pen.y = std::max(m_pen.y, fHeight);
    }
    // Spaces draw nothing, and page -1 marks pictures and markup spaces, so none of these reserves
    // a quad. The count stops at 0xFFFF instead of wrapping to 0.
    if (!bBreak && nPage >= 0 && nPage < s_nMaxPages) {
        uint16_t& nCount = m_pRequest->m_info.m_nQuads[nPage];
        if (nCount < 0xFFFF)
            ++nCount;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Drawing

bool eFont::ePrinter::PrintString(char16_t const* pText)
{
    for (char16_t const* p = pText; *p; ++p, ++m_nCharIndex) {
        char16_t const c = *p;
        if (c == kLineFeed) {
            if (!PrintNewLine())
                return false;
        } else if (c == kReturn) {
        } else if (c == kBrace) {
            if (!PrintCode(c, p))
                return false;
        } else if (!PrintChar(c, nullptr)) {
            return false;
        }
    }
    return true;
}

// Used for line feeds and for wrap breaks. After a wrap break PrintChar sets m_nLineStart again,
// because the line may start at the current character and not at the one after it.
bool eFont::ePrinter::PrintNewLine()
{
    // Never past the last measured line: its size is unknown.
    if (m_nCurLine + 1 >= m_nLineCount)
        return false;
    ++m_nCurLine;
    m_nLineStart = m_nCharIndex + 1;
    // The pen drops by the height of the line being entered, not of the one left, because it marks
    // a line's bottom edge.
    m_pen.y -= m_lines[m_nCurLine].m_fHeight;
    m_pen.x = m_anchor.x;
    EnterLine(m_nCurLine);
    m_nPrevPostKern = 0;
    return true;
}

// Handles what is tied to the current index before drawing: first the cursor, then a wrap break or
// the ellipsis, then the picture or glyph. The cursor comes first, so at a break it is placed at
// the end of the old line.
bool eFont::ePrinter::PrintChar(char16_t nCode, eSprite const* pSprite)
{
    int const i = m_nCharIndex;
    bool const bBreak = IsBreakOpportunity(nCode);
    if (i == m_pRequest->m_nCursorIndex)
        if (eSprite const* pCursor = m_pRequest->m_cursor.Get())
            PrintSprite(*pCursor, false);
    // Breaks were recorded in rising index order, so comparing with the next one is enough.
    if (m_bWrap && m_nNextBreak < m_nBreakCount && i == m_breaks[m_nNextBreak]) {
        ++m_nNextBreak;
        if (!PrintNewLine())
            return false;
        // A break inside a word starts the new line with this character, which is then drawn
        // below. A break at a space starts it one further on, and the space is swallowed.
        m_nLineStart = i;
        if (bBreak) {
            m_nLineStart += 1;
            return true;
        }
    } else if (m_bEllipsis && i == m_nEllipsisIndex) {
        if (eFontCharKern const* pDot = m_pEllipsisGlyph) {
            // The index moves with each dot so that the second and third are not taken for the
            // start of the line and get their kerning.
            for (int n = 0; n < 3; ++n, ++m_nCharIndex)
                PrintChar(*pDot, true);
        }
        return false;
    }
    if (pSprite) {
        PrintSprite(*pSprite, true);
        return true;
    }
    if (eFontCharKern const* pGlyph = Glyph(nCode))
        PrintChar(*pGlyph, !bBreak && nCode != 0);
    return true;
}

// Follows the same kerning rule as CalcRectAddChar: no kerning at the line start, otherwise the
// previous post-kern plus this pre-kern. The pen advances even if no quad is written.
bool eFont::ePrinter::PrintChar(eFontCharKern const& glyph, bool bDraw)
{
    float x = m_pen.x;
    if (m_nCharIndex != m_nLineStart)
        x += static_cast<float>(m_nPrevPostKern + glyph.m_nPreKern);
    m_nPrevPostKern = glyph.m_nPostKern;
    float const z = m_pen.y + glyph.m_nYOffset + m_pFont->m_fBaselineOffset + m_fLineCentring;
    int const nPage = glyph.m_nPage;
    if (bDraw && nPage < s_nMaxPages && m_bBatchBegun[nPage] && m_nQuadsLeft[nPage] > 0) {
        ePageInfo info;
        if (nPage < m_pFont->m_pageInfos.GetSize())
            info = m_pFont->m_pageInfos[nPage];
        float const gx = glyph.m_nX, gy = glyph.m_nY, w = glyph.m_nWidth, h = glyph.m_nHeight;
        // Glyph rectangles are in texels. A glyph at x 64 and 16 wide, with an inverse width of
        // 1/256, spans u from 0.25 to 0.3125.
        float const u0 = gx * info.m_fInvWidth, u1 = (gx + w) * info.m_fInvWidth;
        float const v0 = gy * info.m_fInvHeight, v1 = (gy + h) * info.m_fInvHeight;
        // v1 is passed before v0 because rows in the page count downwards while z goes up.
        m_batches[nPage].AddRectRGBA(x, z, x + w, z + h, 0.0f, m_colour.GetRGBA(), u0, v1, u1, v0);
        --m_nQuadsLeft[nPage];
    }
    m_pen.x = x + glyph.m_nAdvance;
    return true;
}

// Queues a picture or the cursor for Print to draw at the end, by pointer, so the sprite must
// outlive the printing. When the queue is full the sprite is not drawn, but a picture still takes
// its width. For the cursor bAdvance is false and its width is not added to the pen.
void eFont::ePrinter::PrintSprite(eSprite const& sprite, bool bAdvance)
{
    float x = m_pen.x;
    if (m_nCharIndex != m_nLineStart)
        x += static_cast<float>(m_nPrevPostKern);
    m_nPrevPostKern = 0;
    if (m_nInlineCount < s_nMaxInline) {
        float const fLineHeight = m_nCurLine < m_nLineCount ? m_lines[m_nCurLine].m_fHeight : 0.0f;
        m_inlineSprites[m_nInlineCount] = &sprite;
        m_inlinePositions[m_nInlineCount] =
            mVec2(x + 0.5f * sprite.m_size.x, m_pen.y + 0.5f * std::max(fLineHeight, sprite.m_size.y));
        ++m_nInlineCount;
    }
    if (bAdvance)
        m_pen.x = x + sprite.m_size.x;
}

void eFont::ePrinter::PrintChunk(mVec2 const& offset, eColor colour, float fAlpha)
{
    mOCS frame = m_frame;
    // The offset goes through the scaled frame, so it is in font units and follows the text's
    // rotation.
    if (offset.x != 0.0f || offset.y != 0.0f)
        frame.position.Xform(mVec3(offset.x, 0.0f, offset.y), m_frame);
    for (int nPage = 0; nPage < s_nMaxPages; ++nPage) {
        eSpriteMtl const* pMaterial = m_bBatchBegun[nPage] ? PageMaterial(*m_pFont, nPage) : nullptr;
        if (!pMaterial)
            continue;
        eMaterial::Select(pMaterial, m_pCamera, nullptr);
        pMaterial->ApplyDynamic(*m_pCamera, frame, colour, fAlpha);
        m_batches[nPage].Draw();
    }
}

// ---------------------------------------------------------------------------
// Markup

bool eFont::ePrinter::CalcRectAddBrace()
{
    eFontCharKern const* pGlyph = Glyph(kBrace);
    if (!pGlyph)
        return true;
    return CalcRectAddChar(kBrace, pGlyph->m_nPreKern, pGlyph->m_nAdvance, pGlyph->m_nPostKern, pGlyph->m_nPage,
                           m_pFont->m_fLineHeight);
}

bool eFont::ePrinter::PrintBrace() { return PrintChar(kBrace, nullptr); }

namespace {

// A precision of plain digits, else "0".
char16_t const* Precision(eFont::eTag const& tag)
{
    // The digits become part of a printf format in ExpandCode, so any other character falls back
    // to no decimals rather than changing the conversion.
    if (!tag.m_sFormat[0])
        return u"0";
    for (char16_t const* p = tag.m_sFormat; *p; ++p)
        if (*p < u'0' || *p > u'9')
            return u"0";
    return tag.m_sFormat;
}

} // namespace

// Serves both passes, so a tag expands to the same characters and the same index steps in each. A
// tag that cannot be expanded, such as one whose number or string index is out of range, yields
// just its brace, and the caller goes on with the text after it as plain characters.
bool eFont::ePrinter::ExpandCode(char16_t const*& pCursor, bool bDraw)
{
    auto const brace = [&] { return bDraw ? PrintBrace() : CalcRectAddBrace(); };
    auto const text = [&](char16_t const* pText) { return bDraw ? PrintString(pText) : CalcRectAddString(pText); };
    // A string argument may itself hold tags, even one naming the same string. Tags in the text
    // are depth 1 and tags in their strings depth 2; a brace below that is printed plainly, which
    // ends such recursion. Each way out lowers the depth again.
    if (++m_nMarkupDepth > 2) {
        bool const bResult = brace();
        --m_nMarkupDepth;
        return bResult;
    }
    eTag tag;
    char16_t const* const pEnd = ParseNextTag(pCursor, tag);
    eFontDraw const& request = *m_pRequest;
    int const i = tag.m_nValue;
    // A group the text ends inside is no tag: it prints as written.
    bool bExpanded = pEnd && tag.m_nKind != 0 && pEnd > pCursor && pEnd[-1] == u'}';
    bool bResult = true;
    if (bExpanded) {
        switch (tag.m_nKind) {
        case 1:
            bExpanded = request.m_pNumbers && i >= 0 && i < request.m_pNumbers->GetSize();
            if (bExpanded) {
                // A precision of "2" gives the format "%.2f", so 3.14159 is printed as "3.14".
                cStrW const format(u"%%.%lsf", Precision(tag));
                cStrW const number(format.Get(), static_cast<double>((*request.m_pNumbers)[i]));
                bResult = text(number.Get());
            }
            break;
        case 2:
            bExpanded = request.m_pStrings && i >= 0 && i < request.m_pStrings->GetSize();
            if (bExpanded && (*request.m_pStrings)[i].GetSize() > 0)
                bResult = text(&(*request.m_pStrings)[i][0]);
            break;
        case 3:
            bExpanded = request.m_pPictures && i >= 0 && i < request.m_pPictures->GetSize();
            if (bExpanded) {
                if (eSprite const* pSprite = (*request.m_pPictures)[i].Get()) {
                    if (bDraw)
                        bResult = PrintChar(0, pSprite);
                    else
                        bResult = CalcRectAddChar(0, 0, cTruncSat<int>(pSprite->m_size.x), 0, -1,
                                                  pSprite->m_size.y + std::fabs(pSprite->m_centreOffset.y));
                }
                // A picture counts as one character position, even when its handle is empty and
                // nothing is measured or drawn.
                if (bResult)
                    ++m_nCharIndex;
            }
            break;
        case 4:
            if (bDraw) {
                bResult = PrintChar(kSpace, nullptr);
            } else if (eFontCharKern const* pSpace = Glyph(kSpace)) {
                // Code 0: no break opportunity; page -1: no quad.
                bResult = CalcRectAddChar(0, pSpace->m_nPreKern, pSpace->m_nAdvance, pSpace->m_nPostKern, -1,
                                          m_pFont->m_fLineHeight);
            }
            if (bResult)
                ++m_nCharIndex;
            break;
        default:
            // Colour has no effect on size, so measuring ignores it. A value other than 1 returns
            // to the request's colour.
            if (bDraw)
                m_colour = tag.m_nValue == 1 ? tag.m_colour : request.m_colour;
            break;
        }
    }
    if (!bExpanded) {
        bResult = brace();
        --m_nMarkupDepth;
        return bResult;
    }
    --m_nMarkupDepth;
    if (!bResult)
        return false;
    // The caller's step lands just past the tag and restores the index.
    pCursor = pEnd - 1;
    // A tag at index 5 that expands to "3.14" leaves the index at 9; it becomes 8 here and 9 again
    // in the caller's loop, the index of the character after the tag. A colour tag goes from 5 to
    // 4 and back to 5, so it takes up no position.
    --m_nCharIndex;
    return true;
}

bool eFont::ePrinter::CalcRectAddCode(char16_t, char16_t const*& pCursor) { return ExpandCode(pCursor, false); }

bool eFont::ePrinter::PrintCode(char16_t, char16_t const*& pCursor) { return ExpandCode(pCursor, true); }
