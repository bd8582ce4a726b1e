#include "core/cName.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "core/cStr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Each character counts as a signed byte, times 7 at even positions and 3 at
// odd ones, modulo 65,536: "abc" is 97 x 7 + 98 x 3 + 99 x 7 = 1,666.
uint16_t Hash(char const* pText, int nLength)
{
    unsigned int nHash = 0;
    for (int i = 0; i < nLength; ++i)
        nHash += static_cast<unsigned int>(static_cast<signed char>(pText[i]) * (i % 2 == 0 ? 7 : 3));
    return static_cast<uint16_t>(nHash);
}

} // namespace

void cName::Set(char const* pFormat, ...)
{
    // Formatted into twice the name's size, then cut to 19 characters.
    char buffer[40] = {};
    if (pFormat) {
        va_list args;
        va_start(args, pFormat);
        std::vsnprintf(buffer, sizeof buffer, pFormat, args);
        va_end(args);
    }
    SetText(buffer);
}

void cName::SetText(char const* pText)
{
    cStrCopy(m_szText, pText, sizeof m_szText);
    int const nLength = cStrLength(pText);
    m_nLength = static_cast<int16_t>(nLength < s_nMaxLength ? nLength : s_nMaxLength);
    ZeroTail();
    m_nHash = Hash(m_szText, m_nLength);
}

void cName::ZeroTail() { std::memset(m_szText + m_nLength, 0, sizeof m_szText - m_nLength); }

bool cName::operator==(cName const& other) const
{
    if (m_nLength == 0 && other.m_nLength == 0)
        return true;
    if (m_nLength != other.m_nLength || m_nHash != other.m_nHash)
        return false;
    // The zero bytes behind the characters make a comparison over the length
    // rounded up to whole 32-bit words exact.
    return std::memcmp(m_szText, other.m_szText, (m_nLength + 3) & ~3) == 0;
}

void cName::Write(cWriteBlock& block) const
{
    block.Write(static_cast<unsigned int>(sizeof m_szText));
    block.Write(static_cast<int>(sizeof m_szText), m_szText);
    block.Write(static_cast<short>(m_nLength));
    block.Write(static_cast<unsigned short>(m_nHash));
}

void cName::Read(cReadBlock& block)
{
    // The size word is not looked at: the text is always 20 bytes.
    unsigned int nTextSize = 0;
    short nLength = 0;
    unsigned short nHash = 0;
    block.Read(nTextSize);
    block.Read(static_cast<int>(sizeof m_szText), m_szText);
    block.Read(nLength);
    block.Read(nHash);
    // A data file is outside input: a length outside 0 to 19 would run past
    // the text, so it is clamped and the hash made to match the text again.
    // Within range the stored hash stands, as written.
    if (nLength < 0 || nLength > s_nMaxLength) {
        m_nLength = static_cast<int16_t>(nLength < 0 ? 0 : s_nMaxLength);
        m_nHash = Hash(m_szText, m_nLength);
    } else {
        m_nLength = nLength;
        m_nHash = nHash;
    }
    // Bytes behind the characters are zero in every sound file; zeroing them
    // keeps the text terminated whatever the file holds.
    ZeroTail();
}

void cName::Write(cOutStream& stream) const
{
    stream.Write(static_cast<unsigned int>(m_nLength), 16, true);
    for (int i = 0; i < m_nLength; ++i)
        stream.Write(static_cast<int>(m_szText[i]), 8, false);
}

void cName::Read(cInStream& stream)
{
    unsigned int nCount = 0;
    stream.Read(nCount, 16, true);
    char kept[s_nMaxLength + 1] = {};
    // Every received character is consumed, so that what follows the name in
    // the stream stays in place; a stream that ran out has nothing more.
    for (unsigned int i = 0; i < nCount && !stream.m_bOverflow; ++i) {
        int nChar = 0;
        stream.Read(nChar, 8, false);
        if (i < static_cast<unsigned int>(s_nMaxLength))
            kept[i] = static_cast<char>(nChar);
    }
    // Plain text, not a format: a '%' stays a '%'.
    SetText(kept);
}
