/*
 * Measures, copies, joins, formats, compares and converts zero-terminated text in the caller's
 * buffers. The work sits in templates over the character type, and most public overloads pass
 * straight to them; formatting goes to the C library for narrow text and to cFormatW for wide.
 * Bounded joins and appends first settle where the existing text ends inside the bound, then write
 * only into the space left.
 */
#include "core/cStr.h"

#include "core/cFormatW.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// Character conversions of the copies: the same width passes unchanged.
char Convert(char c, char) { return c; }
// The second parameter is only a tag: the copies pass To{} so that the destination type selects
// the overload. 0x0141 narrows to 0x41, 'A', while 0x0100 narrows to 0 and so ends a copy early.
char Convert(char16_t c, char) { return cNarrow(c); }
char16_t Convert(char16_t c, char16_t) { return c; }
char16_t Convert(char c, char16_t) { return cWiden(c); }

// Characters compare as unsigned values: 0 to 255, or 0 to 65535.
unsigned Code(char c) { return static_cast<unsigned char>(c); }
unsigned Code(char16_t c) { return c; }

template <typename Char>
int Length(Char const* p)
{
    int n = 0;
    if (p)
        while (p[n])
            ++n;
    return n;
}

template <typename To, typename From>
void Copy(To* pDest, From const* pSource)
{
    if (!pSource) {
        *pDest = 0;
        return;
    }
    // Narrowing stops where the converted character is zero.
    while ((*pDest++ = Convert(*pSource++, To{})) != 0) {}
}

template <typename To, typename From>
void CopyBounded(To* pDest, From const* pSource, int nSize)
{
    // A zero size keeps the loop from reading the null source; the terminator is still written, so
    // pDest needs one slot whatever nSize says.
    if (!pSource)
        nSize = 0;
    // Runs while more than one slot is left, keeping the last for the terminator: with nSize 4,
    // "abcdef" gives "abc".
    for (; nSize > 1; --nSize) {
        To const c = Convert(*pSource++, To{});
        if (c == 0)
            break;
        *pDest++ = c;
    }
    *pDest = 0;
}

// Length of the text in a destination of nSize characters; a text with no
// terminator inside the bound is cut at the last slot. -1 when nSize <= 0.
template <typename Char>
int LengthInBound(Char* pDest, int nSize)
{
    if (nSize <= 0)
        return -1;
    int n = 0;
    while (n < nSize - 1 && pDest[n])
        ++n;
    // Changes nothing where a terminator was found. With nSize 8 and no zero in the first 7
    // characters, slot 7 becomes the terminator and 7 is returned.
    pDest[n] = 0;
    return n;
}

template <typename Char>
void CatBounded(Char* pDest, Char const* pSource, int nSize)
{
    // n is at most nSize - 1, so CopyBounded has a slot for its terminator. With nSize 8 and
    // "abcde" in place, two more characters fit.
    int const n = LengthInBound(pDest, nSize);
    if (n >= 0 && pSource)
        CopyBounded(pDest + n, pSource, nSize - n);
}

// The null and empty rules shared by the comparisons; true when they decide.
template <typename Char>
bool NullRules(Char const* a, Char const* b, int& nResult)
{
    bool const aNone = !a || !*a;
    bool const bNone = !b || !*b;
    if (aNone && bNone) {
        nResult = 0;
        return true;
    }
    // At most one of the two is null here. An empty but non-null text against a non-empty one is
    // left to the character loops, where its 0 sorts first.
    if (!a || !b) {
        nResult = !a ? -1 : 1;
        return true;
    }
    return false;
}

// The case-ignoring loop: until a's folded character ends or the two differ;
// the difference of the last folded characters.
template <typename Char>
int FoldedDifference(Char const* a, Char const* b)
{
    for (;; ++a, ++b) {
        unsigned const ca = cFoldCase(Code(*a));
        unsigned const cb = cFoldCase(Code(*b));
        // Testing ca alone is enough: if b ends first, cb is 0 and differs from ca. "Abc" against
        // "abD" stops at 'c' and 'd' and gives 99 - 100 = -1.
        if (ca == 0 || ca != cb)
            return static_cast<int>(ca) - static_cast<int>(cb);
    }
}

template <typename Char>
int Compare(Char const* a, Char const* b, bool bIgnoreCase)
{
    int nResult;
    if (NullRules(a, b, nResult))
        return nResult;
    if (bIgnoreCase)
        return FoldedDifference(a, b);
    while (*a == *b && *b) {
        ++a;
        ++b;
    }
    unsigned const ca = Code(*a), cb = Code(*b);
    return ca < cb ? -1 : ca > cb ? 1 : 0;
}

template <typename Char>
int AtoI(Char const* pText)
{
    if (!pText || !*pText)
        return 0;
    int nSign = 1;
    if (*pText == '-') {
        nSign = -1;
        ++pText;
    }
    // From the last digit to the first, in wrapping 32-bit arithmetic.
    unsigned nSum = 0, nPlace = 1;
    // "-120" adds 0 * 1, 2 * 10 and 1 * 100, and the sign is applied at the end. A lone '-' has no
    // digits to visit and gives 0.
    for (int i = Length(pText) - 1; i >= 0; --i) {
        Char const c = pText[i];
        if (c < '0' || c > '9')
            return 0;
        nSum += static_cast<unsigned>(c - '0') * nPlace;
        nPlace *= 10u;
    }
    // Negating as unsigned lets "-2147483648" come out exact, since 0 - 2147483648 wraps to the
    // same bit pattern.
    return static_cast<int>(nSign < 0 ? 0u - nSum : nSum);
}

} // namespace

cStr::cStr(char const* pFormat, ...) : m_sText{}
{
    if (!pFormat)
        return;
    va_list args;
    va_start(args, pFormat);
    std::vsnprintf(m_sText, s_nSize, pFormat, args);
    va_end(args);
    m_sText[s_nSize - 1] = 0;
}

cStr& cStr::Set(char const* pFormat, ...)
{
    // Cleared first, so a null format leaves the empty text. No argument may point into m_sText,
    // whose old text is gone before formatting.
    m_sText[0] = 0;
    if (pFormat) {
        va_list args;
        va_start(args, pFormat);
        std::vsnprintf(m_sText, s_nSize, pFormat, args);
        va_end(args);
    }
    m_sText[s_nSize - 1] = 0;
    return *this;
}

cStr& cStr::Append(char const* pFormat, ...)
{
    if (!pFormat)
        return *this;
    // The buffer can be written directly through Get, so a terminator is forced before measuring;
    // n is then at most 255 and at least one byte remains for vsnprintf.
    m_sText[s_nSize - 1] = 0;
    int const n = Length(m_sText);
    va_list args;
    va_start(args, pFormat);
    std::vsnprintf(m_sText + n, static_cast<size_t>(s_nSize - n), pFormat, args);
    va_end(args);
    m_sText[s_nSize - 1] = 0;
    return *this;
}

int cStrLength(char const* pText) { return Length(pText); }
int cStrLength(char16_t const* pText) { return Length(pText); }

void cStrCopy(char* pDest, char const* pSource) { Copy(pDest, pSource); }
void cStrCopy(char* pDest, char16_t const* pSource) { Copy(pDest, pSource); }
void cStrCopy(char16_t* pDest, char16_t const* pSource) { Copy(pDest, pSource); }
void cStrCopy(char16_t* pDest, char const* pSource) { Copy(pDest, pSource); }

void cStrCopy(char* pDest, char const* pSource, int nSize) { CopyBounded(pDest, pSource, nSize); }
void cStrCopy(char* pDest, char16_t const* pSource, int nSize) { CopyBounded(pDest, pSource, nSize); }
void cStrCopy(char16_t* pDest, char16_t const* pSource, int nSize) { CopyBounded(pDest, pSource, nSize); }
void cStrCopy(char16_t* pDest, char const* pSource, int nSize) { CopyBounded(pDest, pSource, nSize); }

void cStrCat(char* pDest, char const* pSource)
{
    if (pSource)
        Copy(pDest + Length(pDest), pSource);
}

void cStrCat(char16_t* pDest, char16_t const* pSource)
{
    if (pSource)
        Copy(pDest + Length(pDest), pSource);
}

void cStrCat(char* pDest, char const* pSource, int nSize) { CatBounded(pDest, pSource, nSize); }
void cStrCat(char16_t* pDest, char16_t const* pSource, int nSize) { CatBounded(pDest, pSource, nSize); }

char* cStrAppend(char* pDest, char const* pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    std::vsprintf(pDest + Length(pDest), pFormat, args);
    va_end(args);
    return pDest;
}

char* cStrAppend(char* pDest, int nSize, char const* pFormat, ...)
{
    int const n = LengthInBound(pDest, nSize);
    if (n < 0)
        return pDest;
    va_list args;
    va_start(args, pFormat);
    std::vsnprintf(pDest + n, static_cast<size_t>(nSize - n), pFormat, args);
    va_end(args);
    return pDest;
}

int cStrFormat(char* pDest, char const* pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    int const n = std::vsprintf(pDest, pFormat, args);
    va_end(args);
    return n;
}

int cStrFormat(char* pDest, int nSize, char const* pFormat, ...)
{
    // A negative size would turn into a huge bound once cast to size_t, so it returns before
    // formatting.
    if (nSize <= 0)
        return 0;
    va_list args;
    va_start(args, pFormat);
    int const n = std::vsnprintf(pDest, static_cast<size_t>(nSize), pFormat, args);
    va_end(args);
    return n;
}

int cStrFormat(char16_t* pDest, char16_t const* pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    int const n = cFormatW(pDest, 4096, pFormat, args);
    va_end(args);
    return n;
}

int cStrFormat(char16_t* pDest, int nSize, char16_t const* pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    int const n = cFormatW(pDest, nSize, pFormat, args);
    va_end(args);
    return n;
}

int cStrCompare(char const* a, char const* b, bool bIgnoreCase) { return Compare(a, b, bIgnoreCase); }
int cStrCompare(char16_t const* a, char16_t const* b, bool bIgnoreCase) { return Compare(a, b, bIgnoreCase); }

int cStrNCompare(char const* a, char const* b, int nCount, bool bIgnoreCase)
{
    int nResult;
    if (NullRules(a, b, nResult))
        return nResult;
    // i counts the pair being compared, from 1, so the limit is tested after the comparison: with
    // nCount 2, "abcd" and "abxy" match at the second pair and give 0.
    for (int i = 1;; ++i, ++a, ++b) {
        unsigned ca = Code(*a), cb = Code(*b);
        if (bIgnoreCase) {
            ca = cFoldCase(ca);
            cb = cFoldCase(cb);
        }
        if (ca == 0 || ca != cb || (nCount > 0 && i >= nCount))
            return static_cast<int>(ca) - static_cast<int>(cb);
    }
}

int stricmp(char const* a, char const* b) { return FoldedDifference(a, b); }

int cAtoI(char const* pText) { return AtoI(pText); }
int cAtoI(char16_t const* pText) { return AtoI(pText); }

float cAtoF(char16_t const* pText)
{
    char narrow[256];
    cStrCopy(narrow, pText, 255);
    return static_cast<float>(std::atof(narrow));
}

int cItoA(int nValue, char16_t* pDest)
{
    char16_t* p = pDest;
    // Negated as unsigned, so the most negative value has its digits too.
    unsigned n = static_cast<unsigned>(nValue);
    if (nValue < 0) {
        *p++ = u'-';
        n = 0u - n;
    }
    char16_t* const pDigits = p;
    // Takes digits from the lowest up, and runs once even for 0. -120 is stored as "-021" until
    // the swap below, and 4 is returned. The longest result, "-2147483648", needs 12 characters
    // with its terminator.
    do {
        *p++ = static_cast<char16_t>(u'0' + n % 10u);
        n /= 10u;
    } while (n);
    for (char16_t *lo = pDigits, *hi = p - 1; lo < hi; ++lo, --hi) {
        char16_t const t = *lo;
        *lo = *hi;
        *hi = t;
    }
    *p = 0;
    return static_cast<int>(p - pDest);
}

void cStr::Write(cWriteBlock& block) const { block.Write(s_nSize, m_sText); }

void cStr::Read(cReadBlock& block)
{
    block.Read(s_nSize, m_sText);
    m_sText[s_nSize - 1] = 0;
}
