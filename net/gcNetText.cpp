/*
 * Writes and reads a short text as a length and its characters; bit widths and shortcut flags must
 * stay the same on both sides.
 */
#include "net/gcNetText.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"

#include <cstring>

void gcWriteNetText(cOutStream& stream, char const* pText)
{
    auto const nLength = static_cast<unsigned>(strnlen(pText, 20));
    stream.Write(nLength, 16, true);
    for (unsigned i = 0; i < nLength; ++i)
        stream.Write(static_cast<unsigned>(static_cast<unsigned char>(pText[i])), 8, false);
}

void gcReadNetText(cInStream& stream, char (&text)[20])
{
    unsigned int nLength = 0;
    stream.Read(nLength, 16, true);
    for (unsigned i = 0; i < nLength; ++i) {
        unsigned int nChar = 0;
        stream.Read(nChar, 8, false);
        if (i < sizeof text)
            text[i] = static_cast<char>(nChar);
    }
    // A length of 5 ends the text at index 5; 19 or more ends it at index 19, over a twentieth
    // character if one was stored.
    text[nLength < sizeof text - 1 ? nLength : sizeof text - 1] = '\0';
}
