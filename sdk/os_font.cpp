// The ROM font: its sheets drawn once with FreeType, copied into the
// caller's buffer by OSInitFont, and the glyph look-ups that read it.
#include "sdk/gx.h"
#include "sdk/os.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr char kDefaultFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kFirst = 0x20, kLast = 0xFF, kCount = kLast - kFirst + 1;
constexpr uint32_t kCell = 24;
constexpr uint32_t kColumns = 8, kRows = 7;
constexpr uint32_t kSheetWidth = kCell * kColumns, kSheetHeight = kCell * kRows;
constexpr uint32_t kSheetBytes = kSheetWidth * kSheetHeight;
// Rounds up so a part-filled last sheet still counts: 224 characters at 8 x 7 = 56 a sheet give
// (224 + 55) / 56 = 4 sheets.
constexpr uint32_t kSheets = (kCount + kColumns * kRows - 1) / (kColumns * kRows);
constexpr uint32_t kWidthTable = 64;
// Where the first sheet starts, in bytes from the header: the width table's end rounded up to 32,
// here 64 + 224 = 288, which is a multiple already. With the 32-byte aligned buffer OSInitFont
// asks for, the sheets are aligned too.
constexpr uint32_t kSheetImage = (kWidthTable + kCount + 31) / 32 * 32;
// Pixel size the glyphs are drawn at: DejaVu's ascent and descent then fill
// a 24-texel cell.
constexpr uint32_t kPixelSize = 20;
constexpr char kInvalid = '?';
static_assert(sizeof(OSFontHeader) <= kWidthTable);
static_assert(kSheetImage + kSheets * kSheetBytes <= OS_FONT_SIZE_ANSI);
static_assert(kSheetWidth % 8 == 0 && kSheetHeight % 4 == 0, "I8 sheets are whole 8 x 4 tiles");

// Guards the font path, the drawn image and the path it was drawn for, which OSInitFont and
// OSHostSetFontFile share.
std::mutex s_mutex;
std::string s_fontPath = kDefaultFont;
// The font as drawn for s_drawnPath (empty until drawn, or when it failed).
std::vector<uint8_t> s_image;
std::string s_drawnPath;
// The buffer of the last successful OSInitFont.
OSFontHeader const* s_pFont = nullptr;

// Whether a character has a glyph of its own; the others show the invalid
// one.
bool HasGlyph(uint32_t c) { return c >= kFirst && c <= kLast && !(c >= 0x80 && c <= 0x9F); }

// Writes a plain sheet of kSheetWidth x kSheetHeight into I8 tiles.
void TileSheet(uint8_t const* pPlain, uint8_t* pDst)
{
    // A tile is 8 x 4 texels of one byte, so 32 bytes stored together; a sheet of 192 x 168
    // becomes 42 rows of 24 tiles.
    for (uint32_t ty = 0; ty < kSheetHeight; ty += 4)
        for (uint32_t tx = 0; tx < kSheetWidth; tx += 8)
            for (uint32_t y = 0; y < 4; ++y) {
                std::memcpy(pDst, pPlain + (ty + y) * kSheetWidth + tx, 8);
                pDst += 8;
            }
}

// Draws the whole font image (OS_FONT_SIZE_ANSI bytes); false when the font
// file cannot be read.
bool Draw(std::string const& path, std::vector<uint8_t>& image)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    // The && stops at the first failure; when the face cannot be opened it stays null and the
    // clean-up below skips it.
    bool bOk = FT_New_Face(library, path.c_str(), 0, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, kPixelSize) == 0;
    if (bOk) {
        image.assign(OS_FONT_SIZE_ANSI, 0);
        // Ascent and descent from the face, kept inside the cell.
        int32_t nAscent = std::clamp<int32_t>(int32_t((face->size->metrics.ascender + 63) >> 6), 1, kCell - 1);
        // FreeType's metrics are in 1/64 pixel and its descender is negative below the baseline,
        // hence the minus; adding 63 before the shift rounds up. An ascender of 1200 gives 19,
        // which leaves the descent at most 5 of the 24 rows.
        int32_t nDescent = std::clamp<int32_t>(int32_t((-face->size->metrics.descender + 63) >> 6), 0, kCell - nAscent);
        std::vector<uint8_t> plain(size_t(kSheets) * kSheetBytes, 0);
        uint8_t* pWidths = image.data() + kWidthTable;
        uint32_t nWidest = 0;
        for (uint32_t c = kFirst; c <= kLast; ++c) {
            uint32_t const i = c - kFirst;
            // A character skipped here keeps width 0 and a blank cell, as both buffers start
            // zeroed.
            if (!HasGlyph(c) || FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
                continue;
            FT_GlyphSlot g = face->glyph;
            // Rounds the advance to the nearest pixel: 700 / 64 gives (700 + 32) >> 6 = 11.
            uint32_t const nAdvance = std::min<uint32_t>(uint32_t((g->advance.x + 32) >> 6), kCell);
            pWidths[i] = uint8_t(nAdvance);
            nWidest = std::max(nWidest, nAdvance);
            uint8_t* pSheet = plain.data() + size_t(i / (kColumns * kRows)) * kSheetBytes;
            // The index runs along a row, then down the rows, then to the next sheet. 'A' (0x41)
            // has index 33: sheet 0, column 1, row 4, so its cell starts at x 24, y 96.
            // OSGetFontTexture repeats this arithmetic and must change with it.
            uint32_t const nCellX = i % kColumns * kCell, nCellY = i / kColumns % kRows * kCell;
            FT_Bitmap const& bm = g->bitmap;
            for (uint32_t y = 0; y < bm.rows; ++y) {
                // bitmap_top counts rows from the baseline up to the bitmap's top, and the
                // baseline lies nAscent rows into the cell. Pixels outside the cell are dropped,
                // so a large glyph cannot spill into its neighbours.
                int32_t const nY = nAscent - g->bitmap_top + int32_t(y);
                if (nY < 0 || nY >= int32_t(kCell))
                    continue;
                for (uint32_t x = 0; x < bm.width; ++x) {
                    int32_t const nX = g->bitmap_left + int32_t(x);
                    if (nX < 0 || nX >= int32_t(kCell))
                        continue;
                    pSheet[(nCellY + nY) * kSheetWidth + nCellX + nX] = bm.buffer[y * bm.pitch + x];
                }
            }
        }
        for (uint32_t s = 0; s < kSheets; ++s)
            TileSheet(plain.data() + s * kSheetBytes, image.data() + kSheetImage + s * kSheetBytes);
        OSFontHeader h{};
        h.fontType = OS_FONT_ENCODE_ANSI;
        h.firstChar = kFirst;
        h.lastChar = kLast;
        h.invalChar = uint16_t(kInvalid);
        h.ascent = uint16_t(nAscent);
        h.descent = uint16_t(nDescent);
        h.width = uint16_t(nWidest);
        h.leading = kCell;
        h.cellWidth = kCell;
        h.cellHeight = kCell;
        h.sheetFormat = GX_TF_I8;
        h.sheetColumn = kColumns;
        h.sheetRow = kRows;
        h.sheetWidth = kSheetWidth;
        h.sheetHeight = kSheetHeight;
        h.sheetNum = kSheets;
        h.sheetSize = kSheetBytes;
        h.widthTable = kWidthTable;
        h.sheetImage = kSheetImage;
        std::memcpy(image.data(), &h, sizeof h);
    }
    // The face belongs to the library, so it is released first.
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return bOk;
}

// The glyph index (from firstChar) of the byte at pString.
uint32_t GlyphOf(char const* pString)
{
    // Without the cast, bytes from 0x80 up would turn negative where char is signed. A byte with
    // no glyph gives '?', index 0x3F - 0x20 = 31.
    uint32_t const c = static_cast<unsigned char>(*pString);
    return (HasGlyph(c) ? c : uint32_t(kInvalid)) - kFirst;
}

} // namespace

uint16_t OSGetFontEncode() { return OS_FONT_ENCODE_ANSI; }

bool OSInitFont(OSFontHeader* pFontData)
{
    if (!pFontData || reinterpret_cast<uintptr_t>(pFontData) % 32 != 0)
        return false;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_image.empty() || s_drawnPath != s_fontPath) {
        s_drawnPath = s_fontPath;
        if (!Draw(s_fontPath, s_image)) {
            // A failed Draw leaves the earlier font's image in place while s_drawnPath already
            // names the new file. Clearing it keeps the old glyphs from passing for the new font,
            // and makes the next call try again.
            s_image.clear();
            return false;
        }
    }
    std::memcpy(pFontData, s_image.data(), OS_FONT_SIZE_ANSI);
    s_pFont = pFontData;
    return true;
}

char const* OSGetFontWidth(char const* pString, int32_t* pWidth)
{
    OSFontHeader const* pFont = s_pFont;
    // The table offset counts bytes from the header, so the header pointer is read as bytes.
    // Before a successful OSInitFont the width is 0.
    if (pWidth)
        *pWidth = pFont ? reinterpret_cast<uint8_t const*>(pFont)[pFont->widthTable + GlyphOf(pString)] : 0;
    return pString + 1;
}

char const* OSGetFontTexture(char const* pString, void** ppImage, int32_t* pX, int32_t* pY, int32_t* pWidth)
{
    OSFontHeader const* pFont = s_pFont;
    uint32_t const i = GlyphOf(pString);
    uint32_t const nPerSheet = kColumns * kRows;
    if (ppImage)
        *ppImage = pFont ? const_cast<uint8_t*>(reinterpret_cast<uint8_t const*>(pFont)) + pFont->sheetImage +
                size_t(i / nPerSheet) * pFont->sheetSize
                         : nullptr;
    if (pX)
        *pX = pFont ? int32_t(i % kColumns * kCell) : 0;
    if (pY)
        *pY = pFont ? int32_t(i / kColumns % kRows * kCell) : 0;
    return OSGetFontWidth(pString, pWidth);
}

void OSHostSetFontFile(char const* pHostPath)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // Takes effect at the next OSInitFont, which sees the changed path and draws again; buffers
    // filled earlier keep their glyphs. Null goes back to the default font.
    s_fontPath = pHostPath ? pHostPath : kDefaultFont;
}
