/*
 * Appends wide text at a moving position that rests on the terminator, so the next append
 * overwrites it and the text stays joined.
 */
#include "core/cStringBufferW.h"

#include "core/cAssert.h"

cStringBufferW::cStringBufferW(char16_t* pBuffer, int nSize) : m_pPos(pBuffer), m_pEnd(pBuffer + nSize)
{
    cAssert(nSize >= 1);
}

cStringBufferW& cStringBufferW::operator<<(char16_t const* pText)
{
    if (!pText)
        return *this;
    while (*pText && m_pPos < m_pEnd - 1)
        *m_pPos++ = *pText++;
    if (m_pPos < m_pEnd)
        *m_pPos = 0;
    return *this;
}

cStringBufferW& cStringBufferW::operator<<(char16_t c)
{
    if (m_pPos < m_pEnd - 1)
        *m_pPos++ = c;
    if (m_pPos < m_pEnd)
        *m_pPos = 0;
    return *this;
}

void cStringBufferW::SkipToEnd()
{
    // Scans from the current position, not the buffer's start, so the other code must have written
    // its text there.
    while (m_pPos < m_pEnd - 1 && *m_pPos)
        ++m_pPos;
    if (m_pPos < m_pEnd)
        *m_pPos = 0;
}
