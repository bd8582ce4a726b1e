/*
 * Formats path text straight into the object's own fixed array.
 */
#include "core/cFilename.h"

#include <cstdarg>
#include <cstdio>

cFilename::cFilename(char const* pFormat, ...)
{
    // Must precede the null-format return, which writes nothing else.
    m_sText[0] = '\0';
    if (!pFormat)
        return;
    va_list args;
    va_start(args, pFormat);
    std::vsnprintf(m_sText, sizeof m_sText, pFormat, args);
    va_end(args);
}
