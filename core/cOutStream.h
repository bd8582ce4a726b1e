#pragma once
// Packs values into a caller's byte buffer at arbitrary bit positions: the
// wire and snapshot format of network messages, replication and the entity
// message queues. Bit position p is bit p % 8 of byte p / 8 (bit 0 the least
// significant); an n-bit value written at p puts its bit i at p + i. A write
// changes only the bits it covers. Nothing is allocated.
//
// The fields are the stream's interface: callers read m_nBitPos to measure
// what was written (bytes used = (m_nBitPos + 7) / 8), set it to rewind and
// patch a field, and run CRC sections through the CRC fields.
#include <cstdint>

class cOutStream {
public:
    uint8_t* m_pBuffer;           // the caller's buffer, not owned
    int32_t m_nCapacity;          // size of the buffer in bytes
    int32_t m_nBitPos;            // next bit to write, from the buffer's start
    mutable uint32_t m_nCRC;      // the CRC register (GetCRC brings it up to date)
    bool m_bCRCEnabled;           // GetCRC folds new bits into m_nCRC only while set
    bool m_bSend;                 // for the stream's users; no stream operation touches it
    bool m_bOverflow;             // sticky: set by the first write that would pass the capacity
    mutable int32_t m_nCRCBitPos; // bit position up to which m_nCRC has been computed

    // A stream over nCapacity bytes at pBuffer; every other field zero or false.
    cOutStream(void* pBuffer, int nCapacity);

    // Copies nBitCount bits from pSource (bit 0 of its first byte first).
    void WriteBits(void const* pSource, int nBitCount);
    // Signed integer in nBitCount bits (0 to 32), its low bits; with the
    // shortcut and more than 2 bits, 0 and 1 take two bits, others one more.
    void Write(int nValue, int nBitCount, bool bShortcut);
    // Unsigned integer in nBitCount bits (0 to 32); shortcut as above.
    void Write(unsigned int nValue, int nBitCount, bool bShortcut);
    // A float in 32 bits (its IEEE bytes in big-endian order, each least
    // significant bit first); with the shortcut, 0.0 and 1.0 take two bits.
    void Write(float fValue, bool bShortcut);
    // A float as signed fixed point, rounded half away from zero: nIntBits of
    // integer part with the sign, nFracBits of fraction (total 0 to 32,
    // fraction below 31); values outside the range wrap. With the shortcut,
    // a rounded 0.0 or 1.0 takes two bits.
    void Write(float fValue, int nIntBits, int nFracBits, bool bShortcut);
    // Aligns to a byte (the skipped bits keep their values) and copies
    // nByteCount bytes.
    void WriteRaw(int nByteCount, void const* pSource);

    // Brings m_nCRC up to m_nBitPos while m_bCRCEnabled is set, and returns
    // it (when disabled, the last value computed). Bits past the capacity
    // (an overflowed stream) are not folded in.
    unsigned int GetCRC() const;

private:
    // Moves the position by nBits and applies the overflow test; true when
    // the bits may be written.
    bool Advance(int64_t nBits);
    // Writes the low nBitCount bits (0 to 32) of nValue at the position.
    void Put(uint32_t nValue, int nBitCount);
};
