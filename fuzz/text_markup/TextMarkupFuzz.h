#pragma once
// What the markup target and its seeds share: how an input is cut into the
// request's flags, wrap width and UTF-16 text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Byte 0 the request flags (the measure-only bit is the target's), byte 1
// the wrap width in units of 4, byte 2 the cursor index; the rest is the
// text, two bytes (low first) a character.
struct TextMarkupInput {
    uint32_t m_nFlags = 0;
    float m_fWrapWidth = 0.0f;
    int m_nCursorIndex = -1;
    std::u16string m_text;
};

inline TextMarkupInput TextMarkupDecode(uint8_t const* pData, size_t nSize)
{
    TextMarkupInput input;
    if (nSize < 3)
        return input;
    input.m_nFlags = pData[0] & 0x2Fu;
    input.m_fWrapWidth = 4.0f * pData[1];
    input.m_nCursorIndex = pData[2] == 0xFF ? -1 : pData[2];
    for (size_t i = 3; i + 1 < nSize; i += 2) {
        char16_t const c = static_cast<char16_t>(pData[i] | (pData[i + 1] << 8));
        // The text is zero-terminated: a zero ends it.
        if (c == 0)
            break;
        input.m_text += c;
    }
    return input;
}

inline std::vector<uint8_t> TextMarkupEncode(uint8_t nFlags, uint8_t nWrap, uint8_t nCursor, std::u16string const& text)
{
    std::vector<uint8_t> bytes{nFlags, nWrap, nCursor};
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}
