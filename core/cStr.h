#pragma once
// The core's text layer over fixed buffers; nothing here allocates.
//
// Text is zero-terminated: narrow 8-bit (char) or wide 16-bit (char16_t, the
// system's wide character on every host). A bound n given to a function is
// the destination's size in characters including the terminator; bounded
// functions cut silently and always terminate. Case folding is plain ASCII.
//
// The unbounded forms rely on the caller's buffer being large enough; code
// that copies outside data (files, packets, the command line) uses the
// bounded overloads.

// Narrowing keeps a wide character's low 8 bits.
constexpr char cNarrow(char16_t c) { return static_cast<char>(c & 0xFFu); }
// Widening sign-extends: bytes 0x80 to 0xFF become 0xFF80 to 0xFFFF. Stored
// text depends on this, so it is kept although it is not Latin-1.
constexpr char16_t cWiden(char c) { return static_cast<char16_t>(static_cast<signed char>(c)); }
// Plain ASCII folding: only 'A' to 'Z' change, by adding 32.
constexpr unsigned cFoldCase(unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32u : c; }

class cReadBlock;
class cWriteBlock;

// A value of 256 narrow characters, filled printf-style; index 255 is zero
// after every formatting operation, so it holds at most 255 characters.
class cStr {
public:
    static constexpr int s_nSize = 256;

    char m_sText[s_nSize];

    // The empty text; constant, so that static texts need no initialiser.
    constexpr cStr() : m_sText{} {}
    // The formatted text; empty when pFormat is null.
    [[gnu::format(printf, 2, 3)]] explicit cStr(char const* pFormat, ...);

    // Replaces the text with the formatted one (cut at 255 characters).
    [[gnu::format(printf, 2, 3)]] cStr& Set(char const* pFormat, ...);
    // Appends formatted text, cut at 255 characters in all; a null format
    // changes nothing.
    [[gnu::format(printf, 2, 3)]] cStr& Append(char const* pFormat, ...);

    char const* Get() const { return m_sText; }
    char* Get() { return m_sText; }

    // The file form: all 256 bytes of the buffer, the text and its terminator
    // followed by whatever the buffer held. Read terminates the text at the
    // last byte whatever the file says.
    void Write(cWriteBlock& block) const;
    void Read(cReadBlock& block);
};

// Characters before the terminator; 0 for null.
int cStrLength(char const* pText);
int cStrLength(char16_t const* pText);

// Copies the whole source with its terminator, narrowing or widening each
// character; a null source gives an empty destination. No bound. A narrowing
// copy ends at the first character whose low 8 bits are zero.
void cStrCopy(char* pDest, char const* pSource);
void cStrCopy(char* pDest, char16_t const* pSource);
void cStrCopy(char16_t* pDest, char16_t const* pSource);
void cStrCopy(char16_t* pDest, char const* pSource);

// Copies at most nSize - 1 characters and a terminator, writing nothing past
// the first nSize characters; nSize <= 1 or a null source gives an empty
// destination. The caller passes nSize >= 1.
void cStrCopy(char* pDest, char const* pSource, int nSize);
void cStrCopy(char* pDest, char16_t const* pSource, int nSize);
void cStrCopy(char16_t* pDest, char16_t const* pSource, int nSize);
void cStrCopy(char16_t* pDest, char const* pSource, int nSize);

// Appends the source at the destination's terminator; a null source changes
// nothing. No bound.
void cStrCat(char* pDest, char const* pSource);
void cStrCat(char16_t* pDest, char16_t const* pSource);
// The same into a destination of nSize characters: appends what fits before
// the last slot and terminates.
void cStrCat(char* pDest, char const* pSource, int nSize);
void cStrCat(char16_t* pDest, char16_t const* pSource, int nSize);

// Formats printf-style (vsprintf) at the destination's terminator and
// returns the destination. No bound.
[[gnu::format(printf, 2, 3)]] char* cStrAppend(char* pDest, char const* pFormat, ...);
// The same into a destination of nSize characters, cut to fit.
[[gnu::format(printf, 3, 4)]] char* cStrAppend(char* pDest, int nSize, char const* pFormat, ...);

// Formats printf-style (vsprintf) into the destination and returns the
// number of characters written. No bound.
[[gnu::format(printf, 2, 3)]] int cStrFormat(char* pDest, char const* pFormat, ...);
// The same into a destination of nSize characters, cut to fit; returns what
// vsnprintf returns (the length the whole text would have).
[[gnu::format(printf, 3, 4)]] int cStrFormat(char* pDest, int nSize, char const* pFormat, ...);
// Formats wide text (see cFormatW) with a limit of 4,096 characters; returns
// the number of characters stored, or -1 when the text was cut.
int cStrFormat(char16_t* pDest, char16_t const* pFormat, ...);
// The same into a destination of nSize characters.
int cStrFormat(char16_t* pDest, int nSize, char16_t const* pFormat, ...);

// Ordering of two texts: 0 when both are null or empty, else a null a is -1
// and a null b is 1. Respecting case the result is -1, 0 or 1 (characters
// compared as unsigned values); ignoring case it is the difference of the
// last folded characters compared.
int cStrCompare(char const* a, char const* b, bool bIgnoreCase);
int cStrCompare(char16_t const* a, char16_t const* b, bool bIgnoreCase);
// The same over at most nCount characters (no limit when nCount <= 0),
// returning the difference of the last characters compared.
int cStrNCompare(char const* a, char const* b, int nCount, bool bIgnoreCase);
// Case-ignoring ordering without the null rules: the difference of the last
// folded characters.
int stricmp(char const* a, char const* b);

// Strict decimal: an optional leading '-' and digits only, anything else
// (blanks, '+', a decimal point) gives 0; the sum wraps at 32 bits.
int cAtoI(char const* pText);
int cAtoI(char16_t const* pText);
// Narrows at most 254 characters and converts them with atof, rounded to
// single precision.
float cAtoF(char16_t const* pText);
// Writes the decimal text of nValue (any 32-bit value) with its terminator
// and returns the number of characters without the terminator.
int cItoA(int nValue, char16_t* pDest);
