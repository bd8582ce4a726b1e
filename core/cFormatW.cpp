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

struct cConversion {
    char m_sFlags[6] = {};
    int m_nFlags = 0;
    bool m_bLeft = false;
    int m_nWidth = 0;
    int m_nPrecision = -1; // negative: none
    cLengthModifier m_cLengthModifier = cLengthModifier::kNone;
};

// Widths and precisions beyond any bound we format to are cut here so that
// the digit loop cannot overflow.
int AddDigit(int n, char16_t c)
{
    int const d = c - u'0';
    return n > 100000 ? n : n * 10 + d;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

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

// Numbers go through the C library's narrow formatting with the same conversion;
// its output is plain ASCII.
template <typename T>
void PutNumber(cSink& sink, cConversion const& fmt, char const* pLength, char cConv, T value)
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
    format[n++] = cConv;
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

} // namespace

int cFormatW(char16_t* pDest, int nSize, char16_t const* pFormat, va_list args)
{
    cSink sink(pDest, nSize);
    if (!pFormat)
        return sink.Finish();

    for (char16_t const* p = pFormat; *p; ++p) {
        if (*p != u'%') {
            sink.Put(*p);
            continue;
        }
        char16_t const* const pStart = p++;
        cConversion fmt;
        for (;; ++p) {
            char16_t const c = *p;
            if (c != u'-' && c != u'+' && c != u' ' && c != u'#' && c != u'0')
                break;
            if (c == u'-')
                fmt.m_bLeft = true;
            else if (fmt.m_nFlags < 5)
                fmt.m_sFlags[fmt.m_nFlags++] = static_cast<char>(c);
        }
        if (*p == u'*') {
            int const w = va_arg(args, int);
            fmt.m_bLeft = fmt.m_bLeft || w < 0;
            fmt.m_nWidth = w < 0 ? (w < -100000 ? 100000 : -w) : (w > 100000 ? 100000 : w);
            ++p;
        } else {
            for (; IsDigit(*p); ++p)
                fmt.m_nWidth = AddDigit(fmt.m_nWidth, *p);
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                int const prec = va_arg(args, int);
                fmt.m_nPrecision = prec < 0 ? -1 : (prec > 100000 ? 100000 : prec);
                ++p;
            } else {
                fmt.m_nPrecision = 0;
                for (; IsDigit(*p); ++p)
                    fmt.m_nPrecision = AddDigit(fmt.m_nPrecision, *p);
            }
        }
        switch (*p) {
        case u'h':
            fmt.m_cLengthModifier = p[1] == u'h' ? (++p, cLengthModifier::kChar) : cLengthModifier::kShort;
            ++p;
            break;
        case u'l':
            fmt.m_cLengthModifier = p[1] == u'l' ? (++p, cLengthModifier::kLongLong) : cLengthModifier::kLong;
            ++p;
            break;
        case u'j':
            fmt.m_cLengthModifier = cLengthModifier::kMax;
            ++p;
            break;
        case u'z':
            fmt.m_cLengthModifier = cLengthModifier::kSize;
            ++p;
            break;
        case u't':
            fmt.m_cLengthModifier = cLengthModifier::kPtrDiff;
            ++p;
            break;
        case u'L':
            fmt.m_cLengthModifier = cLengthModifier::kLongDouble;
            ++p;
            break;
        default: break;
        }

        char16_t const conv = *p;
        switch (conv) {
        case u'd':
        case u'i': {
            long long v;
            switch (fmt.m_cLengthModifier) {
            case cLengthModifier::kChar: v = static_cast<signed char>(va_arg(args, int)); break;
            case cLengthModifier::kShort: v = static_cast<short>(va_arg(args, int)); break;
            case cLengthModifier::kLong: v = va_arg(args, long); break;
            case cLengthModifier::kLongLong: v = va_arg(args, long long); break;
            case cLengthModifier::kMax: v = va_arg(args, intmax_t); break;
            case cLengthModifier::kSize: v = va_arg(args, std::make_signed_t<size_t>); break;
            case cLengthModifier::kPtrDiff: v = va_arg(args, ptrdiff_t); break;
            default: v = va_arg(args, int); break;
            }
            PutNumber(sink, fmt, "ll", 'd', v);
            break;
        }
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            unsigned long long v;
            switch (fmt.m_cLengthModifier) {
            case cLengthModifier::kChar: v = static_cast<unsigned char>(va_arg(args, unsigned)); break;
            case cLengthModifier::kShort: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
            case cLengthModifier::kLong: v = va_arg(args, unsigned long); break;
            case cLengthModifier::kLongLong: v = va_arg(args, unsigned long long); break;
            case cLengthModifier::kMax: v = va_arg(args, uintmax_t); break;
            case cLengthModifier::kSize: v = va_arg(args, size_t); break;
            case cLengthModifier::kPtrDiff: v = static_cast<unsigned long long>(va_arg(args, ptrdiff_t)); break;
            default: v = va_arg(args, unsigned); break;
            }
            PutNumber(sink, fmt, "ll", static_cast<char>(conv), v);
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            if (fmt.m_cLengthModifier == cLengthModifier::kLongDouble)
                PutNumber(sink, fmt, "L", static_cast<char>(conv), va_arg(args, long double));
            else
                PutNumber(sink, fmt, "", static_cast<char>(conv), va_arg(args, double));
            break;
        case u'p': PutNumber(sink, fmt, "", 'p', va_arg(args, void*)); break;
        case u'c': {
            int const v = va_arg(args, int);
            char16_t const c = fmt.m_cLengthModifier == cLengthModifier::kLong ? static_cast<char16_t>(v)
                                                                               : cWiden(static_cast<char>(v));
            PutPadded(sink, fmt, 1, [c](int) { return c; });
            break;
        }
        case u's': {
            char const* narrow;
            if (fmt.m_cLengthModifier == cLengthModifier::kLong) {
                char16_t const* wide = va_arg(args, char16_t const*);
                if (wide) {
                    PutPadded(sink, fmt, LengthUpTo(wide, fmt.m_nPrecision), [wide](int i) { return wide[i]; });
                    break;
                }
                narrow = kNull;
            } else {
                narrow = va_arg(args, char const*);
                if (!narrow)
                    narrow = kNull;
            }
            PutPadded(sink, fmt, LengthUpTo(narrow, fmt.m_nPrecision), [narrow](int i) { return cWiden(narrow[i]); });
            break;
        }
        case u'n': (void)va_arg(args, void*); break;
        case u'%': sink.Put(u'%'); break;
        default:
            // Unknown: print the fmt as written; a format ending inside a
            // fmt ends the text.
            for (char16_t const* q = pStart; q < p; ++q)
                sink.Put(*q);
            if (!*p)
                return sink.Finish();
            sink.Put(*p);
            break;
        }
    }
    return sink.Finish();
}
