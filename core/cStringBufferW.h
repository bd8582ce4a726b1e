#pragma once
// Builds wide text into a caller's buffer without overrunning it: at most
// size - 1 characters are kept, the rest dropped, and the text is terminated
// after every append. Nothing is written before the first append.

class cStringBufferW {
public:
    char16_t* m_pPos; // where the next character goes
    char16_t* m_pEnd; // one past the buffer's last character

    // A builder over nSize (at least 1) characters at pBuffer.
    cStringBufferW(char16_t* pBuffer, int nSize);

    // Appends a text; a null text does nothing at all.
    cStringBufferW& operator<<(char16_t const* pText);
    // Appends one character.
    cStringBufferW& operator<<(char16_t c);
    // Moves the position past text that other code wrote into the buffer (at
    // most to the last slot) and terminates there.
    void SkipToEnd();
};
