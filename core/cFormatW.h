#pragma once
// Printf-style formatting of 16-bit wide text. The host's wide characters are
// 32-bit, so the C library's wide formatting cannot be used; this formatter
// keeps its meaning for our char16_t text.
#include <cstdarg>

// Formats pFormat with args into pDest, a wide text of nSize characters
// including the terminator, as the C library's vswprintf does: at most
// nSize - 1 characters are stored and the text is always terminated (when
// nSize > 0). Returns the number of characters stored, or -1 when the text
// was cut (or nSize is 0).
//
// Conversions: flags "-+ #0", width and precision (digits or '*'), the
// length modifiers hh h l ll j z t L, and d i u o x X e E f F g G a A c s p %.
// "%s" takes narrow text (widened as cStrCopy widens, a null text printing
// "(null)"), "%ls" takes char16_t text; "%c" a narrow and "%lc" a 16-bit
// character. "%n" stores nothing (its argument is passed over). An unknown
// conversion is printed as written. One numeric conversion yields at most
// 4,095 characters.
int cFormatW(char16_t* pDest, int nSize, char16_t const* pFormat, va_list args);
