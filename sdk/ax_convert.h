// The linear converter's step between two input samples, in 32-bit
// arithmetic so that a frame's outputs compute in vector lanes.
#pragma once

#include <cstdint>

namespace ax {

// nPrevious + floor(nDifference * nFraction / 2^16), nDifference the later
// sample less the earlier (-65535 to 65535), nFraction 0 to 65535. The
// product needs 33 bits, so the fraction is split into its high and low
// bytes: floor((a * 2^8 + b) / 2^16) = floor((a + floor(b / 2^8)) / 2^8),
// where a = nDifference * high and b = nDifference * low each fit 25 bits.
// The same value as the 64-bit product shifted.
inline int32_t InterpolateSample(int32_t nPrevious, int32_t nDifference, uint32_t nFraction)
{
    int32_t const nHigh = nDifference * static_cast<int32_t>(nFraction >> 8);
    int32_t const nLow = nDifference * static_cast<int32_t>(nFraction & 0xFFu);
    return nPrevious + ((nHigh + (nLow >> 8)) >> 8);
}

} // namespace ax
