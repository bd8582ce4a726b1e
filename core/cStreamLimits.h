#pragma once
// Limits shared by the two bit streams.
#include "core/cAssert.h"

#include <cstdint>
#include <limits>

// Bit positions are 32-bit; a stream that keeps counting past its end (an
// overflowed writer, a reader of a damaged length) stops at the largest
// position rather than wrapping.
inline int32_t cStreamSatPos(int64_t nPos)
{
    return nPos > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(nPos);
}

// Integer widths are 0 to 32 bits; anything else is a caller's mistake.
inline int cStreamWidth(int nBitCount)
{
    cAssert(nBitCount >= 0 && nBitCount <= 32);
    return nBitCount < 0 ? 0 : nBitCount > 32 ? 32 : nBitCount;
}

// Fraction widths of fixed-point values are 0 to 30 bits.
inline int cStreamFracWidth(int nIntBits, int nFracBits)
{
    cAssert(nIntBits >= 0 && nFracBits >= 0 && nFracBits < 31 && nIntBits + nFracBits <= 32);
    return nFracBits < 0 ? 0 : nFracBits > 30 ? 30 : nFracBits;
}
