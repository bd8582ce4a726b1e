#pragma once
// The fixed path text through which objects name the raw companion files
// they depend on (sound data, texture maps, height files).
class cFilename {
public:
    static constexpr int s_nSize = 256;

    // Formats printf-style into the text, cut at 255 characters and always
    // terminated; a null format (the default) gives the empty text.
    [[gnu::format(printf, 2, 3)]] explicit cFilename(char const* pFormat = nullptr, ...);

    char const* Get() const { return m_sText; }

    char m_sText[s_nSize];
};
