/*
 * The narrow and wide cursors move forward through a zero-terminated text and share the templates
 * that skip and copy characters. ValueAny leaves its terminator unread, so a caller passes it with
 * Next, NextAny or the next call's pSkip; otherwise the following ValueAny yields an empty value.
 */
#include "core/cParser.h"

#include "core/cStr.h"

namespace {

template <typename Char>
bool InSet(Char c, Char const* pSet)
{
    if (pSet)
        for (; *pSet; ++pSet)
            if (*pSet == c)
                return true;
    return false;
}

template <typename Char>
Char const* Skip(Char const* p, Char const* pSkip)
{
    while (*p && InSet(*p, pSkip))
        ++p;
    return p;
}

template <typename Char>
Char ValueAnyIn(Char const*& rPos, Char* pBuffer, int nSize, Char const* pTerminators, Char const* pSkip)
{
    Char const* p = Skip(rPos, pSkip);
    int n = 0;
    // A full buffer does not end the loop: with nSize 4, "abcdef," stores "abc" and the cursor
    // still reaches the comma.
    for (; *p && !InSet(*p, pTerminators); ++p)
        if (n < nSize - 1)
            pBuffer[n++] = *p;
    // With nSize 0 nothing is written, so pBuffer is not touched.
    if (nSize > 0)
        pBuffer[n] = 0;
    rPos = p;
    return *p;
}

constexpr char kEmpty[] = "";
constexpr char16_t kEmptyW[] = u"";

} // namespace

cParser::cParser(char const* pText, bool bIgnoreCase) : m_bIgnoreCase(bIgnoreCase), m_pPos(pText ? pText : kEmpty) {}

bool cParser::Next(char const* pText, char const* pSkip, bool bAnchored)
{
    m_pPos = Skip(m_pPos, pSkip);
    if (!pText)
        pText = kEmpty;
    auto fold = [this](char c) {
        // Without this cast, a signed char above 0x7F would widen to a huge value.
        unsigned const u = static_cast<unsigned char>(c);
        return m_bIgnoreCase ? cFoldCase(u) : u;
    };
    // Every starting position is tried, so an occurrence that overlaps a
    // failed partial match is still found.
    for (char const* pStart = m_pPos;; ++pStart) {
        char const* p = pStart;
        char const* t = pText;
        while (*t && *p && fold(*p) == fold(*t)) {
            ++p;
            ++t;
        }
        // Tested before the end of the text, so a match may finish there and an empty pText
        // matches at once.
        if (!*t) {
            m_pPos = p;
            return true;
        }
        // Once the text runs out inside an attempt, later starts have even fewer characters left
        // and cannot match.
        if (bAnchored || !*p)
            return false;
    }
}

char cParser::ValueAny(char* pBuffer, int nSize, char const* pTerminators, char const* pSkip)
{
    return ValueAnyIn(m_pPos, pBuffer, nSize, pTerminators, pSkip);
}

cParserW::cParserW(char16_t const* pText, bool bIgnoreCase)
    : m_bIgnoreCase(bIgnoreCase), m_pPos(pText ? pText : kEmptyW)
{
}

char16_t cParserW::NextAny(char16_t const* pStops, char16_t const* pSkip)
{
    m_pPos = Skip(m_pPos, pSkip);
    for (char16_t const* p = m_pPos; *p; ++p) {
        if (InSet(*p, pStops)) {
            m_pPos = p + 1;
            return *p;
        }
    }
    return 0;
}

char16_t cParserW::ValueAny(char16_t* pBuffer, int nSize, char16_t const* pTerminators, char16_t const* pSkip)
{
    return ValueAnyIn(m_pPos, pBuffer, nSize, pTerminators, pSkip);
}
