#pragma once
// Text in the console's ROM font, without any game data: the disc-error
// display prints with it when the disc cannot be read. Every Print loads the
// font into the video layer's auxiliary buffer (shared with movies and the
// health-and-safety screen) and draws each glyph as a textured quad, the
// text block centred on the screen line by line. The state is left set when
// printing ends; the caller presents the frame.
//
// Coordinates are 12.4 fixed point (1/16 pixel) in 16-bit integers from the
// screen centre, y up; glyph texture coordinates are texels of the sheet,
// scaled to 0..1 by texture matrix 0.
#include "sdk/os.h"

#include <cstdint>

class eROMFont {
public:
    // Formats like printf into 1,036 bytes (longer text is cut) and prints
    // it centred on the screen, lines one cell width apart.
    [[gnu::format(printf, 1, 2)]] static void Print(char const* pFormat, ...);
    // Loads the font (null s_pFontData when it cannot) and sets the state
    // for printing.
    static void BeginPrint();
    // Draws one string from the pixel position (x, y) (their low 12 bits);
    // returns its advance in pixels, rounded up.
    static int PrintString(short x, short y, char const* pText);
    // Draws one glyph cell at a fixed-point position (x, y) from the sheet
    // texel position (nSheetX, nSheetY).
    static void DrawFontChar(int x, int y, int nSheetX, int nSheetY);

    // The font as the console delivers it, at the start of the auxiliary
    // buffer rounded up to 32 bytes; null when it is not loaded.
    static OSFontHeader* s_pFontData;
    // The glyph sheet loaded as texture (null: none yet in this string).
    static void* s_pLastSheet;
    // The glyph cell width in 1/16 pixel.
    static int16_t s_nFontSize;
};
