#pragma once
// Unpacks what cOutStream packed, with the same bit layout. A reader must be
// called with the same widths and shortcut settings as the writer: nothing in
// the stream says what was written.
//
// The bytes come from outside (network messages, snapshots), so every read
// is bounded by m_nSize: bits past the end read as zero, nothing outside the
// buffer is touched, and m_bOverflow records that the stream ran out.
#include <cstdint>

class cInStream {
public:
    uint8_t const* m_pBuffer; // the caller's buffer, read only, not owned
    int32_t m_nSize;          // number of readable bytes
    int32_t m_nBitPos;        // next bit to read, from the buffer's start
    bool m_bOverflow;         // sticky: set by the first read that passes the m_nSize bytes

    // A stream over the nSize bytes at pBuffer, at bit 0.
    cInStream(void const* pBuffer, int nSize);

    // Signed integer of nBitCount bits (0 to 32), sign-extended.
    void Read(int& nValue, int nBitCount, bool bShortcut);
    // Unsigned integer of nBitCount bits (0 to 32), zero-extended.
    void Read(unsigned int& nValue, int nBitCount, bool bShortcut);
    // A float in 32 bits (see cOutStream::Write(float, bool)).
    void Read(float& fValue, bool bShortcut);
    // A signed fixed-point float of nIntBits + nFracBits bits.
    void Read(float& fValue, int nIntBits, int nFracBits, bool bShortcut);
    // Aligns to a byte and copies nByteCount bytes to pDestination; bytes
    // past the end are given as zero.
    void ReadRaw(int nByteCount, void* pDestination);

private:
    // Reads nBitCount (0 to 32) bits as the low bits of a zeroed word.
    uint32_t Take(int nBitCount);
};
