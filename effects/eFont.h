#pragma once
// The bitmap font resource every text of the user interface is drawn with:
// texture pages (a material each, its first texture holding the glyph
// images), a glyph table sorted by character code, and the metrics. The font
// holds data only: the text printer lays out and draws with it.
//
// File block, version 8 (versions 5 to 7 are read too): the cObject block,
// page count (s32), the page handles, scale, nominal size, line height (f32
// each), font word (u32), baseline offset (f32), glyph count (s32), then
// 13-byte glyph records: code (u16), x and y (u16 each, the 12-bit value),
// width, height (u8), y offset, pre-kern (s8), advance (u8), post-kern (s8),
// page (u8). Versions 5 to 7 store one page handle in place of the count and
// the handles, and no glyph table.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypedGroup.h"
#include "platform/eColor.h"

#include <atomic>
#include <cstdint>

class cReadBlock;
class cWriteBlock;
class eMaterial;

// One glyph: where its image lies on its page and how it is spaced.
struct eFontCharKern {
    // The block layout of this block version (see eFont.cpp); fields the
    // layout lacks keep their values.
    void Read(cReadBlock& block, unsigned int nVersion);
    // The version 8 record.
    void Write(cWriteBlock& block) const;

    char16_t m_nCode = 0;
    // Texel column and row of the image's top-left corner on its page.
    uint16_t m_nX : 12 = 0;
    uint16_t m_nY : 12 = 0;
    uint8_t m_nWidth = 0;
    uint8_t m_nHeight = 0;
    int8_t m_nYOffset = 0;
    // Space before the glyph, except as the first of a line.
    int8_t m_nPreKern = 0;
    // Pen movement from the glyph's left edge.
    uint8_t m_nAdvance = 0;
    // Space before the next glyph of the line.
    int8_t m_nPostKern = 0;
    uint8_t m_nPage = 0;
};

class eFont : public cObject {
    // Type id 64, parent cObject, "Fonts", "fnt", flags 5.
    C_TYPE(eFont)

public:
    // The printer keeps a batch per page for this many pages.
    static constexpr int s_nMaxPages = 4;

    // The text printer's state for one call (effects/eFontPrinter.h).
    class ePrinter;

    // One parsed markup tag; cleared by the caller before parsing.
    struct eTag {
        // 0 none, 1 number, 2 string, 3 sprite, 4 nbsp, 5 color.
        int32_t m_nKind = 0;
        // The index of a number, string or sprite; 1 for a colour given.
        int32_t m_nValue = 0;
        // A number's precision text.
        char16_t m_sFormat[256] = {};
        eColor m_colour{0u};
    };

    // Parses the brace group the first "{" of the text opens: the position
    // just past its closing brace, the terminator's without a "{", null for
    // no or an empty text. Names ignore letter case; blanks are skipped
    // before a field only.
    static char16_t const* ParseNextTag(char16_t const* pText, eTag& tag);
    // Whether the text's first brace group is a tag.
    static bool HasTags(char16_t const* pText);

    // Per page: the reciprocal texture size in texels, (0, 0) without a
    // material or texture.
    struct ePageInfo {
        float m_fInvWidth = 0.0f;
        float m_fInvHeight = 0.0f;
    };

    explicit eFont(cBase* pOwner) : cObject(pOwner) { ForgetDirectIndexes(); }
    ~eFont() override;

    void Write(cFile& file) const override;
    // Versions 5 to 8, then Reset. False, at the block's end, for another
    // version, a failing object block, a page or glyph count larger than the
    // block holds, or a glyph on a page past the fourth. A negative count
    // reads as none.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Rebuilds the page infos from the pages' first textures.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The object part, the word, pages, metrics, glyphs and page infos.
    void AssignCopy(cBase const* pSource) override;
    // The object part's references, then every page's material.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The glyph of the code (a binary search of the sorted table), or null.
    // A code below s_nDirectCodes is looked up first at the index its last
    // search gave, which counts while the glyph there has that code and its
    // neighbours another (the one glyph any search finds).
    eFontCharKern const* FindGlyph(char16_t nCode) const
    {
        if (nCode < s_nDirectCodes) {
            int const nSize = m_glyphs.GetSize();
            int const nHint = m_directIndex[nCode].load(std::memory_order_relaxed);
            if (nHint >= 0 && nHint < nSize && m_glyphs[nHint].m_nCode == nCode &&
                (nHint == 0 || m_glyphs[nHint - 1].m_nCode != nCode) &&
                (nHint + 1 == nSize || m_glyphs[nHint + 1].m_nCode != nCode))
                return &m_glyphs[nHint];
        }
        return SearchGlyph(nCode);
    }
    static constexpr int s_nDirectCodes = 256;

    // The old kerning-table reader of versions 5 to 7: it reads nothing.
    static void ReadKerningTableOld(cReadBlock& block);

    uint32_t m_nFontWord = 0;
    cArray<cHandleT<eMaterial>> m_pages;
    float m_fScale = 1.0f;
    float m_fNominalSize = 16.0f;
    // Height of one line, in texels; every glyph measures this high.
    float m_fLineHeight = 16.0f;
    // Added to every glyph quad's vertical position.
    float m_fBaselineOffset = 0.0f;
    cArray<eFontCharKern> m_glyphs;
    cArray<ePageInfo> m_pageInfos;

private:
    // The binary search, which keeps its finding as a code's hint.
    eFontCharKern const* SearchGlyph(char16_t nCode) const;
    // Every code's index to -1, when the glyphs are replaced.
    void ForgetDirectIndexes();

    // Per code below s_nDirectCodes, the glyph index its last search of
    // these glyphs found (-1 before one); a hint checked at every use, so
    // that glyphs set in place cannot mislead it. Atomic: text may be measured on the loader thread too.
    mutable std::atomic<int16_t> m_directIndex[s_nDirectCodes];
};

using eFontGroup = cTypedGroup<65>;
