#pragma once
// A short name (at most 19 characters) that carries its length and a 16-bit
// hash, so that names of objects, nodes, bones and sub-objects compare
// quickly. Invariant: every byte of the text from the length on is zero,
// which makes the word-wise comparison exact.
#include <cstdint>

class cWriteBlock;
class cReadBlock;
class cOutStream;
class cInStream;

class cName {
public:
    // Characters a name holds, without the terminator.
    static constexpr int s_nMaxLength = 19;

    // The empty name: length 0, hash 0, all bytes zero.
    constexpr cName() = default;

    // Sets the name from printf-style text cut to 19 characters; a null
    // format gives the empty name.
    [[gnu::format(printf, 2, 3)]] void Set(char const* pFormat, ...);

    // The text, always terminated.
    char const* Get() const { return m_szText; }
    bool IsEmpty() const { return m_nLength == 0; }
    int GetLength() const { return m_nLength; }
    uint16_t GetHash() const { return m_nHash; }

    // Equal when both are empty, or when length, hash and text match.
    bool operator==(cName const& other) const;

    // Block form, 28 bytes inside the enclosing block (no block of its own):
    // u32 20, the 20 text bytes, the length (s16), the hash (u16). A stored
    // length outside 0 to 19 is clamped and the hash recomputed.
    void Write(cWriteBlock& block) const;
    void Read(cReadBlock& block);

    // Stream form: the character count (16 bits with the 0/1 shortcut), then
    // each character in 8 bits. A longer received name keeps 19 characters.
    void Write(cOutStream& stream) const;
    void Read(cInStream& stream);

private:
    // Sets the name from plain text (no formatting) cut to 19 characters.
    void SetText(char const* pText);
    // Zeroes the text from the length on.
    void ZeroTail();

    char m_szText[20] = {};
    int16_t m_nLength = 0;
    uint16_t m_nHash = 0;
};
