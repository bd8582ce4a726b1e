#include "core/cOutStream.h"

#include "core/cAssert.h"
#include "core/cCRC.h"
#include "core/cEndian.h"
#include "core/cSaturate.h"
#include "core/cStreamLimits.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Merges the low nBitCount (1 to 32) bits of nValue into pBuffer at bit nPos;
// every other bit keeps its value. At most five bytes are touched.
void MergeBits(uint8_t* pBuffer, int32_t nPos, uint32_t nValue, int nBitCount)
{
    unsigned const shift = static_cast<unsigned>(nPos & 7);
    uint64_t const mask = ((uint64_t{1} << nBitCount) - 1u) << shift;
    uint64_t const bits = (static_cast<uint64_t>(nValue) << shift) & mask;
    uint8_t* p = pBuffer + (nPos >> 3);
    int const nBytes = static_cast<int>((shift + static_cast<unsigned>(nBitCount) + 7u) >> 3);
    for (int i = 0; i < nBytes; ++i) {
        uint8_t const m = static_cast<uint8_t>(mask >> (8 * i));
        p[i] = static_cast<uint8_t>((p[i] & ~m) | static_cast<uint8_t>(bits >> (8 * i)));
    }
}

} // namespace

cOutStream::cOutStream(void* pBuffer, int nCapacity)
    : m_pBuffer(static_cast<uint8_t*>(pBuffer)), m_nCapacity(nCapacity), m_nBitPos(0), m_nCRC(0), m_bCRCEnabled(false),
      m_bSend(false), m_bOverflow(false), m_nCRCBitPos(0)
{
}

bool cOutStream::Advance(int64_t nBits)
{
    m_nBitPos = cStreamSatPos(int64_t{m_nBitPos} + nBits);
    if (!m_bOverflow && (int64_t{m_nBitPos} + 7) / 8 > m_nCapacity)
        m_bOverflow = true;
    return !m_bOverflow;
}

void cOutStream::Put(uint32_t nValue, int nBitCount)
{
    if (nBitCount == 0)
        return;
    int32_t const nPos = m_nBitPos;
    cAssert(nPos >= 0);
    if (Advance(nBitCount))
        MergeBits(m_pBuffer, nPos, nValue, nBitCount);
}

void cOutStream::WriteBits(void const* pSource, int nBitCount)
{
    cAssert(nBitCount >= 0);
    if (nBitCount <= 0)
        return;
    int32_t nPos = m_nBitPos;
    cAssert(nPos >= 0);
    if (!Advance(nBitCount))
        return;
    // Source bytes go in 32-bit pieces; the last piece reads only the source
    // bytes that hold bits of the range.
    uint8_t const* src = static_cast<uint8_t const*>(pSource);
    for (int nLeft = nBitCount; nLeft > 0;) {
        int const n = nLeft < 32 ? nLeft : 32;
        uint32_t piece = 0;
        for (int i = 0; i < (n + 7) / 8; ++i)
            piece |= static_cast<uint32_t>(src[i]) << (8 * i);
        MergeBits(m_pBuffer, nPos, piece, n);
        src += 4;
        nPos += n;
        nLeft -= n;
    }
}

void cOutStream::Write(unsigned int nValue, int nBitCount, bool bShortcut)
{
    nBitCount = cStreamWidth(nBitCount);
    if (bShortcut && nBitCount > 2) {
        bool const bSmall = nValue <= 1u;
        Put(bSmall ? 1u : 0u, 1);
        if (bSmall) {
            Put(nValue, 1);
            return;
        }
    }
    Put(nValue, nBitCount);
}

void cOutStream::Write(int nValue, int nBitCount, bool bShortcut)
{
    // Two's complement: the low bits and the 0/1 test are those of the
    // unsigned image.
    Write(static_cast<unsigned int>(nValue), nBitCount, bShortcut);
}

void cOutStream::Write(float fValue, bool bShortcut)
{
    if (bShortcut) {
        // -0.0 compares equal to 0.0 and takes the shortcut; NaN never does.
        bool const bSmall = fValue == 0.0f || fValue == 1.0f;
        Put(bSmall ? 1u : 0u, 1);
        if (bSmall) {
            Put(fValue == 1.0f ? 1u : 0u, 1);
            return;
        }
    }
    // The float's bytes go in big-endian order whatever the processor.
    Put(cByteSwap(std::bit_cast<uint32_t>(fValue)), 32);
}

void cOutStream::Write(float fValue, int nIntBits, int nFracBits, bool bShortcut)
{
    nFracBits = cStreamFracWidth(nIntBits, nFracBits);
    int const nTotal = cStreamWidth(nIntBits + nFracBits);
    float const fScale = static_cast<float>(1u << nFracBits);
    // Round half away from zero with one rounding of the multiply-add; a
    // value beyond the 32-bit range saturates before it wraps to the width.
    // The single rounding is the stream's arithmetic, which peers share: from
    // 2^23 on the sum is a tie that rounds to even, so an odd integer moves
    // one step away from zero (2^24 - 1 becomes 2^24, which wraps in 25 bits).
    float const fRounded = fValue * fScale < 0.0f ? std::fma(fValue, fScale, -0.5f) : std::fma(fValue, fScale, 0.5f);
    int const nFixed = cFloatToInt(fRounded);
    if (bShortcut) {
        bool const bSmall = nFixed == 0 || nFixed == (1 << nFracBits);
        Put(bSmall ? 1u : 0u, 1);
        if (bSmall) {
            // Opposite sense to the full float: 1 means 0.0 here.
            Put(nFixed == 0 ? 1u : 0u, 1);
            return;
        }
    }
    Put(static_cast<uint32_t>(nFixed), nTotal);
}

void cOutStream::WriteRaw(int nByteCount, void const* pSource)
{
    cAssert(nByteCount >= 0);
    if (nByteCount < 0)
        return;
    cAssert(m_nBitPos >= 0);
    m_nBitPos = cStreamSatPos((int64_t{m_nBitPos} + 7) & ~int64_t{7});
    if (!Advance(0))
        return;
    int32_t const nStart = m_nBitPos >> 3;
    if (Advance(int64_t{nByteCount} * 8) && nByteCount > 0)
        std::memcpy(m_pBuffer + nStart, pSource, static_cast<size_t>(nByteCount));
}

unsigned int cOutStream::GetCRC() const
{
    if (m_bCRCEnabled && m_nCRCBitPos != m_nBitPos) {
        // An overflowed stream counts bits that were never written: the CRC
        // stops at the buffer's end.
        int64_t const nLimit = int64_t{m_nCapacity > 0 ? m_nCapacity : 0} * 8;
        int32_t const nStart = static_cast<int32_t>(m_nCRCBitPos < nLimit ? m_nCRCBitPos : nLimit);
        int32_t const nEnd = static_cast<int32_t>(m_nBitPos < nLimit ? m_nBitPos : nLimit);
        if (nStart != nEnd)
            m_nCRC = cCRC::Calc(m_pBuffer, nStart, nEnd, m_nCRC);
        m_nCRCBitPos = m_nBitPos;
    }
    return m_nCRC;
}
