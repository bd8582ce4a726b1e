#include "core/cFormatW.h"

#include "core/cStr.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace {

// Collects output, storing what fits before the terminator's slot.
class cSink {
public:
    cSink(char16_t* pDest, int nSize) : m_pDest(pDest), m_nSize(nSize) {}

    void Put(char16_t c)
    {
        if (m_nStored < m_nSize - 1)
            m_pDest[m_nStored++] = c;
        else
            m_bCut = true;
    }
    void Cut() { m_bCut = true; }
    void Pad(int nCount, char16_t c)
    {
        for (; nCount > 0 && !m_bCut; --nCount)
            Put(c);
    }
    int Finish()
    {
        if (m_nSize <= 0)
            return -1;
        m_pDest[m_nStored] = 0;
        return m_bCut ? -1 : m_nStored;
    }

private:
    char16_t* m_pDest;
    int m_nSize;
    int m_nStored = 0;
    bool m_bCut = false;
};

enum class cLengthModifier { kNone, kChar, kShort, kLong, kLongLong, kMax, kSize, kPtrDiff, kLongDouble };

// One conversion as its text gives it: the flags other than '-' (passed on to
// the C library), width, precision, length modifier and conversion character.
struct cConversion {
    char m_sFlags[6] = {};
    int m_nFlags = 0;
    bool m_bLeft = false;
    int m_nWidth = 0;
    int m_nPrecision = -1; // negative: none
    cLengthModifier m_cLengthModifier = cLengthModifier::kNone;
    char16_t m_cConversion = 0;
};

// The largest width or precision taken from the format or an argument; the
// output of one numeric conversion is far shorter anyway, and the digit loop
// cannot overflow.
constexpr int kMaxField = 100000;

// The digit loop of widths and precisions: stops growing past kMaxField.
int AddDigit(int n, char16_t c)
{
    int const d = c - u'0';
    return n > kMaxField ? n : n * 10 + d;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// ---------------------------------------------------------------------------
// Parsing: each stage reads its part of a conversion at p and leaves p after
// it. Widths and precisions given as '*' are taken from the arguments.

void ParseFlags(char16_t const*& p, cConversion& fmt)
{
    for (;; ++p) {
        char16_t const c = *p;
        if (c != u'-' && c != u'+' && c != u' ' && c != u'#' && c != u'0')
            return;
        if (c == u'-')
            fmt.m_bLeft = true;
        else if (fmt.m_nFlags < 5)
            fmt.m_sFlags[fmt.m_nFlags++] = static_cast<char>(c);
    }
}

// A negative '*' width means the '-' flag and its magnitude.
void ParseWidth(char16_t const*& p, va_list* pArgs, cConversion& fmt)
{
    if (*p == u'*') {
        int const w = va_arg(*pArgs, int);
        fmt.m_bLeft = fmt.m_bLeft || w < 0;
        fmt.m_nWidth = w < -kMaxField || w > kMaxField ? kMaxField : (w < 0 ? -w : w);
        ++p;
        return;
    }
    for (; IsDigit(*p); ++p)
        fmt.m_nWidth = AddDigit(fmt.m_nWidth, *p);
}

// A '.' alone is precision 0; a negative '*' precision is none.
void ParsePrecision(char16_t const*& p, va_list* pArgs, cConversion& fmt)
{
    if (*p != u'.')
        return;
    ++p;
    if (*p == u'*') {
        int const prec = va_arg(*pArgs, int);
        fmt.m_nPrecision = prec < 0 ? -1 : (prec > kMaxField ? kMaxField : prec);
        ++p;
        return;
    }
    fmt.m_nPrecision = 0;
    for (; IsDigit(*p); ++p)
        fmt.m_nPrecision = AddDigit(fmt.m_nPrecision, *p);
}

void ParseLengthModifier(char16_t const*& p, cConversion& fmt)
{
    cLengthModifier& length = fmt.m_cLengthModifier;
    switch (*p) {
    case u'h': length = p[1] == u'h' ? (++p, cLengthModifier::kChar) : cLengthModifier::kShort; break;
    case u'l': length = p[1] == u'l' ? (++p, cLengthModifier::kLongLong) : cLengthModifier::kLong; break;
    case u'j': length = cLengthModifier::kMax; break;
    case u'z': length = cLengthModifier::kSize; break;
    case u't': length = cLengthModifier::kPtrDiff; break;
    case u'L': length = cLengthModifier::kLongDouble; break;
    default: return;
    }
    ++p;
}

// The conversion whose '%' is at p[-1]; p is left at its conversion
// character (the terminator when the format ends inside the conversion).
cConversion ParseConversion(char16_t const*& p, va_list* pArgs)
{
    cConversion fmt;
    ParseFlags(p, fmt);
    ParseWidth(p, pArgs, fmt);
    ParsePrecision(p, pArgs, fmt);
    ParseLengthModifier(p, fmt);
    fmt.m_cConversion = *p;
    return fmt;
}

// ---------------------------------------------------------------------------
// Emitting: each stage takes its argument as the length modifier says and
// prints it.

// Prints text of nLength characters taken by get(i), padded to the width.
template <typename Get>
void PutPadded(cSink& sink, cConversion const& fmt, int nLength, Get get)
{
    if (!fmt.m_bLeft)
        sink.Pad(fmt.m_nWidth - nLength, u' ');
    for (int i = 0; i < nLength; ++i)
        sink.Put(get(i));
    if (fmt.m_bLeft)
        sink.Pad(fmt.m_nWidth - nLength, u' ');
}

// Numbers go through the C library's narrow formatting with the same
// conversion, its own length modifier given by pLength; its output is plain
// ASCII.
template <typename T>
void PutNumber(cSink& sink, cConversion const& fmt, char const* pLength, T value)
{
    char format[24];
    int n = 0;
    format[n++] = '%';
    for (int i = 0; i < fmt.m_nFlags; ++i)
        format[n++] = fmt.m_sFlags[i];
    format[n++] = '*';
    format[n++] = '.';
    format[n++] = '*';
    for (char const* p = pLength; *p; ++p)
        format[n++] = *p;
    format[n++] = static_cast<char>(fmt.m_cConversion);
    format[n] = 0;

    char text[4096];
    int const nWidth = fmt.m_bLeft ? -fmt.m_nWidth : fmt.m_nWidth;
    int nLength = std::snprintf(text, sizeof text, format, nWidth, fmt.m_nPrecision, value);
    if (nLength < 0)
        return;
    bool const bCut = nLength >= static_cast<int>(sizeof text);
    if (bCut)
        nLength = static_cast<int>(sizeof text) - 1;
    for (int i = 0; i < nLength; ++i)
        sink.Put(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    if (bCut)
        sink.Cut();
}

// Characters of s before its terminator, at most nMax when nMax >= 0.
template <typename Char>
int LengthUpTo(Char const* s, int nMax)
{
    int n = 0;
    while (s[n] && (nMax < 0 || n < nMax))
        ++n;
    return n;
}

// "(null)" for a null text, as the C library on this host prints it.
constexpr char kNull[] = "(null)";

// d i: the argument as its length modifier says, printed as a long long.
void PutSigned(cSink& sink, cConversion const& fmt, va_list* pArgs)
{
    long long v;
    switch (fmt.m_cLengthModifier) {
    case cLengthModifier::kChar: v = static_cast<signed char>(va_arg(*pArgs, int)); break;
    case cLengthModifier::kShort: v = static_cast<short>(va_arg(*pArgs, int)); break;
    case cLengthModifier::kLong: v = va_arg(*pArgs, long); break;
    case cLengthModifier::kLongLong: v = va_arg(*pArgs, long long); break;
    case cLengthModifier::kMax: v = va_arg(*pArgs, intmax_t); break;
    case cLengthModifier::kSize: v = va_arg(*pArgs, std::make_signed_t<size_t>); break;
    case cLengthModifier::kPtrDiff: v = va_arg(*pArgs, ptrdiff_t); break;
    default: v = va_arg(*pArgs, int); break;
    }
    // The C library prints i as d.
    PutNumber(sink, fmt, "ll", v);
}

// u o x X: the argument as its length modifier says, printed as an unsigned
// long long.
void PutUnsigned(cSink& sink, cConversion const& fmt, va_list* pArgs)
{
    unsigned long long v;
    switch (fmt.m_cLengthModifier) {
    case cLengthModifier::kChar: v = static_cast<unsigned char>(va_arg(*pArgs, unsigned)); break;
    case cLengthModifier::kShort: v = static_cast<unsigned short>(va_arg(*pArgs, unsigned)); break;
    case cLengthModifier::kLong: v = va_arg(*pArgs, unsigned long); break;
    case cLengthModifier::kLongLong: v = va_arg(*pArgs, unsigned long long); break;
    case cLengthModifier::kMax: v = va_arg(*pArgs, uintmax_t); break;
    case cLengthModifier::kSize: v = va_arg(*pArgs, size_t); break;
    case cLengthModifier::kPtrDiff: v = static_cast<unsigned long long>(va_arg(*pArgs, ptrdiff_t)); break;
    default: v = va_arg(*pArgs, unsigned); break;
    }
    PutNumber(sink, fmt, "ll", v);
}

// e E f F g G a A: a double, or a long double with L.
void PutFloat(cSink& sink, cConversion const& fmt, va_list* pArgs)
{
    if (fmt.m_cLengthModifier == cLengthModifier::kLongDouble)
        PutNumber(sink, fmt, "L", va_arg(*pArgs, long double));
    else
        PutNumber(sink, fmt, "", va_arg(*pArgs, double));
}

// c: a narrow character, widened; lc a 16-bit one.
void PutChar(cSink& sink, cConversion const& fmt, va_list* pArgs)
{
    int const v = va_arg(*pArgs, int);
    char16_t const c =
        fmt.m_cLengthModifier == cLengthModifier::kLong ? static_cast<char16_t>(v) : cWiden(static_cast<char>(v));
    PutPadded(sink, fmt, 1, [c](int) { return c; });
}

// s: narrow text, widened; ls char16_t text. Null prints "(null)".
void PutText(cSink& sink, cConversion const& fmt, va_list* pArgs)
{
    char const* narrow;
    if (fmt.m_cLengthModifier == cLengthModifier::kLong) {
        char16_t const* wide = va_arg(*pArgs, char16_t const*);
        if (wide) {
            PutPadded(sink, fmt, LengthUpTo(wide, fmt.m_nPrecision), [wide](int i) { return wide[i]; });
            return;
        }
        narrow = kNull;
    } else {
        narrow = va_arg(*pArgs, char const*);
        if (!narrow)
            narrow = kNull;
    }
    PutPadded(sink, fmt, LengthUpTo(narrow, fmt.m_nPrecision), [narrow](int i) { return cWiden(narrow[i]); });
}

// Prints one conversion with its argument; false for a conversion
// character that is not known, which takes no argument.
bool PutConversion(cSink& sink, cConversion const& fmt, va_list* pArgs)
{
    switch (fmt.m_cConversion) {
    case u'd':
    case u'i': PutSigned(sink, fmt, pArgs); return true;
    case u'u':
    case u'o':
    case u'x':
    case u'X': PutUnsigned(sink, fmt, pArgs); return true;
    case u'e':
    case u'E':
    case u'f':
    case u'F':
    case u'g':
    case u'G':
    case u'a':
    case u'A': PutFloat(sink, fmt, pArgs); return true;
    case u'p': PutNumber(sink, fmt, "", va_arg(*pArgs, void*)); return true;
    case u'c': PutChar(sink, fmt, pArgs); return true;
    case u's': PutText(sink, fmt, pArgs); return true;
    case u'n': (void)va_arg(*pArgs, void*); return true;
    case u'%': sink.Put(u'%'); return true;
    default: return false;
    }
}

} // namespace

int cFormatW(char16_t* pDest, int nSize, char16_t const* pFormat, va_list args)
{
    cSink sink(pDest, nSize);
    if (!pFormat)
        return sink.Finish();

    // The stages take their arguments through one copy of the list.
    va_list ap;
    va_copy(ap, args);
    for (char16_t const* p = pFormat; *p; ++p) {
        if (*p != u'%') {
            sink.Put(*p);
            continue;
        }
        char16_t const* const pStart = p++;
        cConversion const fmt = ParseConversion(p, &ap);
        if (PutConversion(sink, fmt, &ap))
            continue;
        // Unknown: print the conversion as written; a format ending inside
        // a conversion ends the text.
        for (char16_t const* q = pStart; q < p; ++q)
            sink.Put(*q);
        if (!*p)
            break;
        sink.Put(*p);
    }
    va_end(ap);
    return sink.Finish();
}
