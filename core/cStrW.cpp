/*
 * Fills a fixed wide-character buffer, either by formatting through cFormatW or from a
 * length-prefixed bit stream, and terminates it within bounds.
 */
#include "core/cStrW.h"

#include "core/cFormatW.h"
#include "core/cInStream.h"

#include <cstdarg>

cStrW::cStrW() : m_sText{} {}

cStrW::cStrW(char16_t const* pFormat, ...) : m_sText{}
{
    if (!pFormat)
        return;
    va_list args;
    va_start(args, pFormat);
    cFormatW(m_sText, s_nSize, pFormat, args);
    va_end(args);
    m_sText[s_nSize - 1] = 0;
}

void cStrW::Read(cInStream& stream)
{
    unsigned int nLength = 0;
    stream.Read(nLength, 16, true);
    // The whole stored count is consumed so that what follows stays in step.
    for (unsigned int i = 0; i < nLength; ++i) {
        unsigned int c = 0;
        stream.Read(c, 16, false);
        // With a stored length of 300, characters 0 to 254 are kept, 45 are dropped and the
        // terminator goes to index 255.
        if (i < s_nSize - 1)
            m_sText[i] = static_cast<char16_t>(c);
    }
    m_sText[nLength < s_nSize - 1 ? nLength : s_nSize - 1] = 0;
}
