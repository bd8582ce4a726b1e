// ROM font text: the font loaded into the auxiliary buffer, the printing
// state, and the glyph quads.
#include "platform/eROMFont.h"

#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "sdk/gx.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The formatted text's bytes, terminator included.
constexpr int kTextBytes = 1036;

} // namespace

// Null unless the last BeginPrint succeeded. It points into the shared auxiliary buffer, so the
// font is lost once something else uses that memory.
OSFontHeader* eROMFont::s_pFontData = nullptr;
// The sheet now in GX_TEXMAP0, kept only for comparison so that glyphs on one sheet share a load.
void* eROMFont::s_pLastSheet = nullptr;
// Cell width in 12.4 fixed point: a cell 24 pixels wide gives 384.
int16_t eROMFont::s_nFontSize = 0;

// Success shows only in s_pFontData: an early return leaves it null and the pipeline state
// untouched.
void eROMFont::BeginPrint()
{
    using P = eVideoPlatform;
    s_pFontData = nullptr;
    if (!P::s_pBufferCopy)
        return;
    uint32_t const nSize = OSGetFontEncode() == OS_FONT_ENCODE_SJIS ? OS_FONT_SIZE_SJIS : OS_FONT_SIZE_ANSI;
    // The font must start on a 32-byte boundary. A buffer address ending in 0x08 moves up to 0x20,
    // and the 24 bytes skipped count against the buffer's size below.
    auto* pFont =
        reinterpret_cast<OSFontHeader*>((reinterpret_cast<uintptr_t>(P::s_pBufferCopy) + 31) & ~uintptr_t(31));
    uintptr_t const nSkipped = reinterpret_cast<uintptr_t>(pFont) - reinterpret_cast<uintptr_t>(P::s_pBufferCopy);
    if (nSkipped + nSize > P::GetAuxiliaryMemorySize())
        return;
    std::memset(pFont, 0, nSize);
    if (!OSInitFont(pFont))
        return;
    s_pFontData = pFont;
    s_nFontSize = int16_t(pFont->cellWidth * 16);

    P::SaveState();
    P::SetCullMode(GX_CULL_NONE, false);
    P::SetZMode(false, false, GX_ALWAYS);
    P::EnableLighting(false);
    GXSetNumTevStages(1);
    GXSetNumTexGens(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    // Only input d is used, so the texel's colour and alpha pass through unchanged.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    // Glyph coordinates are in texels; PrintString loads the matrix that scales them to 0..1 for
    // each sheet.
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    P::SetVertexFormat(P::VERTEX_FORMAT_FONT);

    eVideo::SetViewport(nullptr);
    int nWidth = 0, nHeight = 0;
    eVideo::GetMaxWidthHeight(nWidth, nHeight);
    // One unit is one pixel, with the origin at the screen's centre.
    P::SetOrtho(-float(nHeight) / 2.0f, float(nHeight) / 2.0f, -float(nWidth) / 2.0f, float(nWidth) / 2.0f);
}

// Sets up the font anew on each call and centres each line by its own width. Text beyond the
// buffer is cut off.
void eROMFont::Print(char const* pFormat, ...)
{
    char text[kTextBytes];
    va_list args;
    va_start(args, pFormat);
    std::vsnprintf(text, sizeof text, pFormat, args);
    va_end(args);
    BeginPrint();
    if (!s_pFontData)
        return;

    int nLines = 1;
    for (char const* p = text; *p; ++p)
        nLines += *p == '\n';
    // Three lines with a cell of 24 start at y 36, 12 and -12.
    int const nCell = s_pFontData->cellWidth;
    // The block is centred vertically: its top half the lines' height up.
    int y = nLines * nCell / 2;
    char* pLine = text;
    for (int i = 0; i < nLines; ++i) {
        char* pEnd = std::strchr(pLine, '\n');
        // Ending the line here keeps the measuring loop and PrintString within it.
        if (pEnd)
            *pEnd = '\0';
        int nWidth = 0;
        for (char const* p = pLine; *p;) {
            int32_t nAdvance = 0;
            // Steps by character, not by byte, since an SJIS character can take two.
            p = OSGetFontWidth(p, &nAdvance);
            nWidth += nAdvance;
        }
        PrintString(short(-(nWidth / 2)), short(y), pLine);
        y -= nCell;
        if (!pEnd)
            break;
        pLine = pEnd + 1;
    }
}

// Takes pixels from the screen's centre and returns the advance in pixels, summed over all lines
// if the text has newlines.
int eROMFont::PrintString(short x, short y, char const* pText)
{
    if (!s_pFontData || !pText)
        return 0;
    OSFontHeader const& font = *s_pFontData;
    // 12.4 fixed point from the low 12 bits: -2048 to 2047 pixels.
    int const nStartX = int16_t(uint16_t(uint16_t(x) << 4));
    int nX = nStartX;
    int nY = int16_t(uint16_t(uint16_t(y) << 4));
    // Forces the first glyph to load its texture and matrix, whatever was drawn since the last
    // call.
    s_pLastSheet = nullptr;
    int nAdvance = 0;
    for (char const* p = pText; *p;) {
        if (*p == '\n') {
            // The factor s_nFontSize / cellWidth is 16, so this is the leading in 12.4.
            nY -= font.leading * s_nFontSize / font.cellWidth;
            nX = nStartX;
            ++p;
            continue;
        }
        void* pSheet = nullptr;
        int32_t nSheetX = 0, nSheetY = 0, nWidth = 0;
        p = OSGetFontTexture(p, &pSheet, &nSheetX, &nSheetY, &nWidth);
        if (pSheet != s_pLastSheet) {
            GXTexObj sheet;
            GXInitTexObj(&sheet, pSheet, font.sheetWidth, font.sheetHeight, GXTexFmt(font.sheetFormat), GX_CLAMP,
                         GX_CLAMP, GX_FALSE);
            GXInitTexObjLOD(&sheet, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
            GXLoadTexObj(&sheet, GX_TEXMAP0);
            float const scale[2][4] = {{1.0f / font.sheetWidth, 0.0f, 0.0f, 0.0f},
                                       {0.0f, 1.0f / font.sheetHeight, 0.0f, 0.0f}};
            GXLoadTexMtxImm(scale, GX_TEXMTX0, GX_MTX2x4);
            s_pLastSheet = pSheet;
        }
        DrawFontChar(nX, nY, nSheetX, nSheetY);
        // Advances by the glyph's own width, though its quad spans the whole cell.
        nX += nWidth * 16;
        nAdvance += nWidth * 16;
    }
    return (nAdvance + 15) / 16;
}

// Needs a loaded font and the glyph's sheet already in GX_TEXMAP0; it checks neither. x and y are
// 12.4, the sheet position whole texels.
void eROMFont::DrawFontChar(int x, int y, int nSheetX, int nSheetY)
{
    OSFontHeader const& font = *s_pFontData;
    int const k = s_nFontSize / font.cellWidth;
    int16_t const nLeft = int16_t(x), nRight = int16_t(x + s_nFontSize);
    int16_t const nBottom = int16_t(y - font.ascent * k), nTop = int16_t(y + font.descent * k);
    int16_t const nS0 = int16_t(nSheetX), nS1 = int16_t(nSheetX + font.cellWidth);
    int16_t const nT0 = int16_t(nSheetY), nT1 = int16_t(nSheetY + font.cellHeight);
    // Exactly four vertices must follow, each a position and then its texture coordinate.
    GXBegin(GX_QUADS, GX_VTXFMT4, 4);
    GXPosition3s16(nLeft, 0, nBottom);
    GXTexCoord2s16(nS0, nT1);
    GXPosition3s16(nRight, 0, nBottom);
    GXTexCoord2s16(nS1, nT1);
    GXPosition3s16(nRight, 0, nTop);
    GXTexCoord2s16(nS1, nT0);
    GXPosition3s16(nLeft, 0, nTop);
    GXTexCoord2s16(nS0, nT0);
    GXEnd();
}
