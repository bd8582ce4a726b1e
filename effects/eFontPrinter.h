#pragma once
// The text printer: measures and draws one block of UTF-16 text with a bitmap
// font in a frame. Lines break at spaces to fit a width, an overlong text is
// cut with an ellipsis, every line is aligned inside the block by a nine-way
// origin and the block is anchored in a rectangle. Glyphs go into one batch
// of quads per font page, drawn once more, moved, for a drop shadow.
//
// A caller measures once (the measure-only flag fills the request's text
// info) and hands that info back on every draw. Inside the printer lengths
// are font units (texels of the pages); the request's sizes are caller units,
// divided by its scale. Text lies in the frame's x-z plane, lines going down.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "effects/eFont.h"
#include "effects/eSprite.h"
#include "math/mOCS.h"
#include "math/mVec3.h"
#include "platform/eColor.h"
#include "platform/eDynamicVertChunk.h"

#include <cstdint>

class eCamera;

// The block size (caller units) and the glyph quads per font page.
struct eFontTextInfo {
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    uint16_t m_nQuads[eFont::s_nMaxPages] = {0, 0, 0, 0};
};

// One print request; the defaults are the user interface's.
struct eFontDraw {
    // Wrap lines at the wrap width.
    static constexpr uint32_t s_nWrap = 0x1;
    // The text holds markup (callers set it from eFont::HasTags); unread.
    static constexpr uint32_t s_nHasTags = 0x2;
    static constexpr uint32_t s_nShadow = 0x4;
    // Cut the text with three dots where it passes the wrap width.
    static constexpr uint32_t s_nEllipsis = 0x8;
    // Fill in the text info and draw nothing.
    static constexpr uint32_t s_nMeasure = 0x10;
    // The mask character for every character, markup uninterpreted.
    static constexpr uint32_t s_nPassword = 0x20;

    uint32_t m_nFlags = 0;
    char16_t const* m_pText = nullptr;
    // The block's place in the rectangle and the line alignment: 2, 5, 8
    // centre every line, 3, 6, 9 right-align it.
    eSprite::eOrigin m_nOrigin = eSprite::ORIGIN_BOTTOM_LEFT;
    eColor m_colour{eColor::s_nWhite};
    // Handed to the materials in the shadow pass.
    eColor m_shadowColour{0xFF000000u};
    float m_fWrapWidth = 2048.0f;
    cArray<float> const* m_pNumbers = nullptr;
    // Each element's storage is a zero-terminated text.
    cArray<cArray<char16_t>> const* m_pStrings = nullptr;
    cArray<cHandleT<eSprite>> const* m_pPictures = nullptr;
    // The character position the cursor sprite is drawn before; -1 none.
    int32_t m_nCursorIndex = -1;
    cHandleT<eSprite> m_cursor;
    eRect m_rect{0.0f, 0.0f, 0.0f, 0.0f};
    eFontTextInfo m_info;
    mOCS m_transform = mOCS::Identity();
    float m_fAlpha = 1.0f;
    // Caller units per font unit.
    mVec2 m_scale{1.0f, 1.0f};
    // Right and down, in font units.
    float m_fShadowOffset = 1.0f;
    char16_t m_nMaskChar = u'*';
};

// The working state of one Print call, made by the caller and discarded
// after it; every array is fixed, nothing is allocated.
class eFont::ePrinter {
public:
    static constexpr int s_nMaxLines = 128;
    static constexpr int s_nMaxBreaks = 1024;
    static constexpr int s_nMaxInline = 128;

    // Measures (measure-only flag) or draws the request.
    void Print(eCamera const& camera, eFont const& font, eFontDraw& request);
    // Measures the text into the lines, the breaks and the request's counts.
    void CalcRect(eFont const& font, eFontDraw& request);

    bool CalcRectAddString(char16_t const* pText);
    bool CalcRectAddNewline();
    bool CalcRectAddChar(char16_t nCode, int nPreKern, int nAdvance, int nPostKern, int nPage, float fHeight);

    bool PrintString(char16_t const* pText);
    bool PrintNewLine();
    bool PrintChar(char16_t nCode, eSprite const* pSprite);
    bool PrintChar(eFontCharKern const& glyph, bool bDraw);
    void PrintSprite(eSprite const& sprite, bool bAdvance);
    void PrintChunk(mVec2 const& offset, eColor colour, float fAlpha);

    // A "{" outside password mode: a tag is expanded (the cursor moves to
    // its last character and the index counts its expansion); anything else
    // is measured and drawn as an ordinary character. Markup nests two deep.
    bool CalcRectAddCode(char16_t nBrace, char16_t const*& pCursor);
    bool PrintCode(char16_t nBrace, char16_t const*& pCursor);

    struct eLine {
        float m_fWidth;
        float m_fHeight;
    };

    eCamera const* m_pCamera = nullptr;
    eFont const* m_pFont = nullptr;
    eFontDraw* m_pRequest = nullptr;
    mOCS m_frame;
    bool m_bCentre = false;
    bool m_bRight = false;
    int32_t m_nCharIndex = 0;
    int32_t m_nLineStart = 0;
    float m_fWrapWidth = 0.0f;
    float m_fLineCentring = 0.0f;
    mVec2 m_blockSize{0.0f, 0.0f};
    int32_t m_nMarkupDepth = 0;
    eLine m_lines[s_nMaxLines];
    int32_t m_nCurLine = 0;
    int32_t m_nLineCount = 0;
    int32_t m_breaks[s_nMaxBreaks];
    bool m_bWrap = false;
    int32_t m_nLastSpace = -1;
    float m_fWidthSinceSpace = 0.0f;
    float m_fHeightSinceSpace = 0.0f;
    int32_t m_nPrevPostKern = 0;
    int32_t m_nNextBreak = 0;
    int32_t m_nBreakCount = 0;
    eLine m_penAtSpace{0.0f, 0.0f};
    bool m_bEllipsis = false;
    eFontCharKern const* m_pEllipsisGlyph = nullptr;
    float m_fEllipsisWidth = 0.0f;
    int32_t m_nEllipsisIndex = -1;
    mVec2 m_anchor{0.0f, 0.0f};
    mVec2 m_pen{0.0f, 0.0f};
    eColor m_colour{eColor::s_nWhite};
    bool m_bBatchBegun[s_nMaxPages] = {false, false, false, false};
    eDynamicVertChunk m_batches[s_nMaxPages];
    // Quads still allowed in each begun batch: never more than were counted.
    int32_t m_nQuadsLeft[s_nMaxPages] = {0, 0, 0, 0};
    int32_t m_nInlineCount = 0;
    eSprite const* m_inlineSprites[s_nMaxInline];
    mVec2 m_inlinePositions[s_nMaxInline];

private:
    // Codes below this are looked up once a call and kept in m_glyphCache.
    static constexpr int s_nCachedCodes = 128;

    // The font's glyph of the code (FindGlyph's answer), or null.
    eFontCharKern const* Glyph(char16_t nCode);
    // Sets the font and forgets the glyphs kept from the last one (the
    // font's glyphs may have been replaced since).
    void UseFont(eFont const& font);
    // Places the pen at the start of line nLine: alignment and centring.
    void EnterLine(int nLine);
    // Expands the tag at the cursor, measuring or drawing.
    bool ExpandCode(char16_t const*& pCursor, bool bDraw);
    // The font's glyph of "{" measured or drawn as a plain character.
    bool CalcRectAddBrace();
    bool PrintBrace();
    // Records a line size; false when the table is full.
    bool RecordLine(float fWidth, float fHeight);

    // Per code below s_nCachedCodes, its glyph in this call: null before it
    // is looked up, s_noGlyph for a code the font lacks.
    eFontCharKern const* m_glyphCache[s_nCachedCodes] = {};
    static eFontCharKern const s_noGlyph;
};
