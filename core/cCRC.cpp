#include "core/cCRC.h"

#include "core/cAssert.h"

#include <bit>
#include <cstring>

namespace {

// Slicing tables: kSlices[k][i] is the register after byte i followed by k
// zero bytes, so eight bytes fold in with eight independent lookups.
using tSlices = std::array<std::array<uint32_t, 256>, 8>;

constexpr tSlices MakeSlices()
{
    tSlices t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int step = 0; step < 8; ++step)
            r = (r >> 1) ^ ((r & 1u) ? 0xEDB88320u : 0u);
        t[0][i] = r;
    }
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
    return t;
}

constexpr tSlices kSlices = MakeSlices();

inline uint32_t Step(uint32_t r, uint32_t byte) { return (r >> 8) ^ kSlices[0][(r ^ byte) & 0xFFu]; }

// Eight bytes at p as a little-endian word.
inline uint64_t LoadLE64(uint8_t const* p)
{
    uint64_t w;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, p, 8);
    } else {
        w = 0;
        for (int i = 7; i >= 0; --i)
            w = (w << 8) | p[i];
    }
    return w;
}

} // namespace

constinit const std::array<uint32_t, 256> cCRC::s_nCRCTable = kSlices[0];

unsigned int cCRC::Calc(void const* pData, int nStartBit, int nEndBit, unsigned int nCRC)
{
    cAssert(nStartBit >= 0 && nEndBit >= nStartBit);
    if (nEndBit <= nStartBit)
        return nCRC;

    uint8_t const* p = static_cast<uint8_t const*>(pData) + (nStartBit >> 3);
    unsigned const shift = static_cast<unsigned>(nStartBit & 7);
    int const nBits = nEndBit - nStartBit;
    int nGroups = nBits >> 3;
    uint32_t r = nCRC;

    // Stream bits are taken through a shift when the range does not start on
    // a byte; the byte after each group is read only then, and it still lies
    // inside the range because the group's last bit is in it.
    while (nGroups > 8) {
        uint64_t w = LoadLE64(p);
        if (shift)
            w = (w >> shift) | (static_cast<uint64_t>(p[8]) << (64 - shift));
        w ^= r;
        r = kSlices[7][w & 0xFF] ^ kSlices[6][(w >> 8) & 0xFF] ^ kSlices[5][(w >> 16) & 0xFF] ^
            kSlices[4][(w >> 24) & 0xFF] ^ kSlices[3][(w >> 32) & 0xFF] ^ kSlices[2][(w >> 40) & 0xFF] ^
            kSlices[1][(w >> 48) & 0xFF] ^ kSlices[0][w >> 56];
        p += 8;
        nGroups -= 8;
    }
    for (; nGroups > 0; --nGroups, ++p) {
        uint32_t byte = p[0];
        if (shift)
            byte = ((byte >> shift) | (static_cast<uint32_t>(p[1]) << (8 - shift))) & 0xFFu;
        r = Step(r, byte);
    }

    // The tail of 0 to 7 bits, zero-padded; a zero byte when there is none.
    unsigned const tail = static_cast<unsigned>(nBits & 7);
    uint32_t byte = 0;
    if (tail) {
        byte = p[0] >> shift;
        if (shift + tail > 8)
            byte |= static_cast<uint32_t>(p[1]) << (8 - shift);
        byte &= (1u << tail) - 1u;
    }
    r = Step(r, byte);
    return r ^ 0xFFFFFFFFu;
}
