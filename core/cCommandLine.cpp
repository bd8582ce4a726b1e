#include "core/cCommandLine.h"

#include "core/cStr.h"

#include <cstring>

char const* s_sCommandLine = nullptr;

namespace {

// The working texts of the search: the line and the key, cut to 255
// characters and folded to lower case.
constexpr int kWorkSize = 256;

void FoldToLowerCase(char* pText)
{
    for (; *pText != '\0'; ++pText) {
        *pText = static_cast<char>(cFoldCase(static_cast<unsigned char>(*pText)));
    }
}

// The value after a counting match; pAfterKey is the character after the key.
void ReadValue(char const* pAfterKey, char (&sValue)[kWorkSize])
{
    int nLength = 0;
    char const* p = pAfterKey;
    if (*p != '\0') {
        ++p; // the one separator
        while (*p == ' ') {
            ++p;
        }
        char const cEnd = *p == '"' ? '"' : ' ';
        p += cEnd == '"' ? 1 : 0;
        // The value lies inside the working line, so it always fits.
        while (*p != '\0' && *p != cEnd) {
            sValue[nLength++] = *p++;
        }
    }
    sValue[nLength] = '\0';
}

} // namespace

bool cGetCommandLineValue(char const* sKey, cStr* pValue)
{
    if (s_sCommandLine == nullptr) {
        return false;
    }
    char sLine[kWorkSize] = {};
    char sKeyText[kWorkSize] = {};
    cStrCopy(sLine, s_sCommandLine, kWorkSize);
    cStrCopy(sKeyText, sKey, kWorkSize);
    FoldToLowerCase(sLine);
    FoldToLowerCase(sKeyText);
    if (pValue != nullptr) {
        *pValue = cStr();
    }

    size_t const nKeyLength = std::strlen(sKeyText);
    // A match that does not count drops the line up to and including its
    // first character; the search goes on in the rest, whose start is then
    // the start of the line.
    char const* pLine = sLine;
    for (;;) {
        char const* const pMatch = std::strstr(pLine, sKeyText);
        if (pMatch == nullptr) {
            return false;
        }
        char const cAfter = pMatch[nKeyLength];
        if (pMatch != pLine && pMatch[-1] == '/' && (cAfter == '\0' || cAfter == ' ' || cAfter == '=')) {
            if (pValue != nullptr) {
                char sValue[kWorkSize];
                ReadValue(pMatch + nKeyLength, sValue);
                pValue->Set("%s", sValue);
            }
            return true;
        }
        if (*pMatch == '\0') {
            return false; // an empty key, at the end of the line
        }
        pLine = pMatch + 1;
    }
}
