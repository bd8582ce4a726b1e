/*
 * Take does the bit work for the typed reads: it gathers bytes lowest first, shifts out the bits
 * already consumed and moves m_nBitPos. ReadRaw goes round it to copy whole bytes. Short data does
 * not stop a read, and no read returns a status, so callers learn of it from m_bOverflow.
 */
#include "core/cInStream.h"

#include "core/cAssert.h"
#include "core/cEndian.h"
#include "core/cStreamLimits.h"

#include <bit>
#include <cstring>

cInStream::cInStream(void const* pBuffer, int nSize)
    : m_pBuffer(static_cast<uint8_t const*>(pBuffer)), m_nSize(nSize), m_nBitPos(0), m_bOverflow(false)
{
}

uint32_t cInStream::Take(int nBitCount)
{
    // A zero width neither moves the position nor sets the overflow flag, even at the end of the
    // buffer.
    if (nBitCount == 0)
        return 0;
    int64_t const nPos = m_nBitPos;
    int64_t const nEnd = nPos + nBitCount;
    int64_t const nSizeBits = int64_t{m_nSize > 0 ? m_nSize : 0} * 8;
    if (nPos < 0 || nEnd > nSizeBits)
        m_bOverflow = true;
    m_nBitPos = cStreamSatPos(nEnd);

    // Gather the (at most five) bytes that hold the bits; bytes outside the
    // readable ones count as zero.
    int64_t const nFirst = nPos >> 3;
    int64_t const nLast = (nEnd - 1) >> 3;
    uint64_t word = 0;
    for (int64_t i = nFirst; i <= nLast; ++i) {
        uint64_t const byte = (i >= 0 && i < m_nSize) ? m_pBuffer[i] : 0u;
        word |= byte << (8 * (i - nFirst));
    }
    // Four bits from position 6 span bytes 0 and 1: the shift drops six bits and the mask keeps
    // four. 32 bits from position 7 need 39, hence the 64-bit word.
    word >>= (nPos & 7);
    return static_cast<uint32_t>(word & ((uint64_t{1} << nBitCount) - 1u));
}

void cInStream::Read(unsigned int& nValue, int nBitCount, bool bShortcut)
{
    nBitCount = cStreamWidth(nBitCount);
    // A set flag bit means that one more bit holds the value, 0 or 1. Widths of 2 or less carry no
    // flag.
    if (bShortcut && nBitCount > 2 && Take(1)) {
        nValue = Take(1);
        return;
    }
    nValue = Take(nBitCount);
}

// Negative values get every bit above the width set: four bits 1010 become 0xFFFFFFFA, which is
// -6. Width 32 is left out because shifting by 32 is undefined.
void cInStream::Read(int& nValue, int nBitCount, bool bShortcut)
{
    nBitCount = cStreamWidth(nBitCount);
    unsigned int nBits;
    Read(nBits, nBitCount, bShortcut);
    // The shortcut's 0 and 1 have bit n - 1 clear (n > 2), so extending the
    // shortcut result too changes nothing.
    if (nBitCount > 0 && nBitCount < 32 && ((nBits >> (nBitCount - 1)) & 1u))
        nBits |= ~0u << nBitCount;
    nValue = static_cast<int>(nBits);
}

void cInStream::Read(float& fValue, bool bShortcut)
{
    if (bShortcut && Take(1)) {
        fValue = Take(1) ? 1.0f : 0.0f;
        return;
    }
    // The first byte taken ends up as the float's top byte: 3F 80 00 00 in stream order gives 1.0.
    fValue = std::bit_cast<float>(cByteSwap(Take(32)));
}

void cInStream::Read(float& fValue, int nIntBits, int nFracBits, bool bShortcut)
{
    nFracBits = cStreamFracWidth(nIntBits, nFracBits);
    float const fScale = static_cast<float>(1u << nFracBits);
    if (bShortcut && Take(1)) {
        // Opposite sense to the full float: 1 means 0.0 here.
        fValue = Take(1) ? 0.0f : 1.0f;
        return;
    }
    int nFixed;
    Read(nFixed, nIntBits + nFracBits, false);
    // With 8 fraction bits the scale is 256, so a stored -384 gives -1.5.
    fValue = static_cast<float>(nFixed) / fScale;
}

void cInStream::ReadRaw(int nByteCount, void* pDestination)
{
    // A negative count can only come from a damaged length field.
    if (nByteCount < 0) {
        m_bOverflow = true;
        return;
    }
    // Rounds up to a whole byte: bit 13 starts the copy at byte 2, and so does bit 16.
    int64_t const nStart = (int64_t{m_nBitPos} + 7) >> 3;
    int64_t const nSize = m_nSize > 0 ? m_nSize : 0;
    int64_t nAvail = 0;
    if (nStart >= 0 && nStart < nSize)
        nAvail = nSize - nStart < nByteCount ? nSize - nStart : nByteCount;
    if (nAvail < nByteCount || nStart < 0)
        m_bOverflow = true;
    uint8_t* pDest = static_cast<uint8_t*>(pDestination);
    if (nAvail > 0)
        std::memcpy(pDest, m_pBuffer + nStart, static_cast<size_t>(nAvail));
    if (nByteCount > nAvail)
        std::memset(pDest + nAvail, 0, static_cast<size_t>(nByteCount - nAvail));
    m_nBitPos = cStreamSatPos((nStart + nByteCount) * 8);
}
