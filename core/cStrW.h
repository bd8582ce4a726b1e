#pragma once
// A value of 256 wide (16-bit) characters, filled printf-style; index 255 is
// zero after every formatting operation, so it holds at most 255 characters.
class cInStream;

class cStrW {
public:
    static constexpr int s_nSize = 256;

    char16_t m_sText[s_nSize];

    // The empty text.
    cStrW();
    // The formatted text (see cFormatW), cut at 255 characters; empty when
    // pFormat is null.
    explicit cStrW(char16_t const* pFormat, ...);

    // Reads the bit-stream form: the length as 16 unsigned bits with the
    // shortcut, then that many characters of 16 bits without it. The first
    // 255 are kept; the rest are read and dropped.
    void Read(cInStream& stream);

    char16_t const* Get() const { return m_sText; }
    char16_t* Get() { return m_sText; }
};
