#include "core/cCRC.h"

#include "core/cAssert.h"
#include "core/cEndian.h"

#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#define C_CRC_CARRYLESS 1
#include <immintrin.h>
#else
#define C_CRC_CARRYLESS 0
#endif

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

// Folds nGroups stream bytes starting at p, taken from bit `shift` of each
// byte on, into the register. With a shift the byte after each group is read
// too; it still lies inside the range because the group's last bit is in it.
uint32_t FoldByTable(uint8_t const* p, unsigned shift, size_t nGroups, uint32_t r)
{
    while (nGroups > 8) {
        uint64_t w = cLoadLittleEndian<uint64_t>(p);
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
    return r;
}

#if C_CRC_CARRYLESS

#define C_CRC_TARGET __attribute__((target("pclmul,sse4.1")))

// The folding constants of the reflected polynomial, each the bit-reflected
// remainder of a power of x shifted left by one: x^(512+32) and x^(512-32)
// fold four lanes 512 bits ahead, x^(128+32) and x^(128-32) one lane 128
// bits ahead, x^64 takes 64 bits to 32; then the Barrett reduction with the
// polynomial and floor(x^64 / P).
constexpr uint64_t kFold512[2] = {0x154442BD4u, 0x1C6E41596u};
constexpr uint64_t kFold128[2] = {0x1751997D0u, 0x0CCAA009Eu};
constexpr uint64_t kFold64 = 0x163CD6124u;
constexpr uint64_t kBarrett[2] = {0x1DB710641u, 0x1F7011641u};

// Stream bytes folded with the carry-less multiply: 64 at a time in four
// lanes, then 16 at a time.
constexpr size_t kMinCarrylessBytes = 64;

// 16 stream bytes at p: the bytes themselves, or with kShifted each taken from
// bit `shift` on (the 128 stream bits that start there), which reads the 8
// bytes after them as well.
template <bool kShifted>
C_CRC_TARGET inline __m128i Load16(uint8_t const* p, __m128i shiftRight, __m128i shiftLeft)
{
    __m128i const v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
    if constexpr (!kShifted)
        return v;
    __m128i const next = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p + 8));
    return _mm_or_si128(_mm_srl_epi64(v, shiftRight), _mm_sll_epi64(next, shiftLeft));
}

// One lane folded 128 (or, with the four-lane constants, 512) bits ahead onto
// the data that lies there.
C_CRC_TARGET inline __m128i FoldOnto(__m128i lane, __m128i k, __m128i data)
{
    __m128i const low = _mm_clmulepi64_si128(lane, k, 0x00);
    __m128i const high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), data);
}

// The register after the nBytes stream bytes at p (a multiple of 16, at
// least 64), continuing from r.
template <bool kShifted>
C_CRC_TARGET uint32_t FoldByCarryless(uint8_t const* p, unsigned shift, size_t nBytes, uint32_t r)
{
    __m128i const sr = _mm_cvtsi32_si128(static_cast<int>(shift));
    __m128i const sl = _mm_cvtsi32_si128(static_cast<int>(64 - shift));

    __m128i x1 = _mm_xor_si128(Load16<kShifted>(p, sr, sl), _mm_cvtsi32_si128(static_cast<int>(r)));
    __m128i x2 = Load16<kShifted>(p + 16, sr, sl);
    __m128i x3 = Load16<kShifted>(p + 32, sr, sl);
    __m128i x4 = Load16<kShifted>(p + 48, sr, sl);
    size_t nAt = 64;

    __m128i k = _mm_set_epi64x(static_cast<long long>(kFold512[1]), static_cast<long long>(kFold512[0]));
    for (; nBytes - nAt >= 64; nAt += 64) {
        x1 = FoldOnto(x1, k, Load16<kShifted>(p + nAt, sr, sl));
        x2 = FoldOnto(x2, k, Load16<kShifted>(p + nAt + 16, sr, sl));
        x3 = FoldOnto(x3, k, Load16<kShifted>(p + nAt + 32, sr, sl));
        x4 = FoldOnto(x4, k, Load16<kShifted>(p + nAt + 48, sr, sl));
    }

    k = _mm_set_epi64x(static_cast<long long>(kFold128[1]), static_cast<long long>(kFold128[0]));
    x1 = FoldOnto(x1, k, x2);
    x1 = FoldOnto(x1, k, x3);
    x1 = FoldOnto(x1, k, x4);
    for (; nBytes - nAt >= 16; nAt += 16)
        x1 = FoldOnto(x1, k, Load16<kShifted>(p + nAt, sr, sl));

    // 128 bits to 64.
    __m128i const low32 = _mm_setr_epi32(-1, 0, -1, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
    __m128i const k64 = _mm_set_epi64x(0, static_cast<long long>(kFold64));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k64, 0x00));

    // Barrett reduction to 32 bits.
    __m128i const poly = _mm_set_epi64x(static_cast<long long>(kBarrett[1]), static_cast<long long>(kBarrett[0]));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool DetectCarryless()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

#endif // C_CRC_CARRYLESS

// Calc, with the whole bytes folded by the carry-less multiply when bCarryless.
unsigned int CalcWith(void const* pData, int nStartBit, int nEndBit, unsigned int nCRC, bool bCarryless)
{
    cAssert(nStartBit >= 0 && nEndBit >= nStartBit);
    if (nEndBit <= nStartBit)
        return nCRC;

    uint8_t const* p = static_cast<uint8_t const*>(pData) + (nStartBit >> 3);
    unsigned const shift = static_cast<unsigned>(nStartBit & 7);
    int const nBits = nEndBit - nStartBit;
    size_t nGroups = static_cast<size_t>(nBits >> 3);
    uint32_t r = nCRC;

#if C_CRC_CARRYLESS
    // A shifted load reads 8 bytes past its 16; the last byte that may be
    // read is the one holding the last group's high bits (index nGroups).
    size_t const nReach = shift ? (nGroups > 7 ? nGroups - 7 : 0) : nGroups;
    size_t const nBulk = nReach & ~size_t{15};
    if (bCarryless && nBulk >= kMinCarrylessBytes) {
        r = shift ? FoldByCarryless<true>(p, shift, nBulk, r) : FoldByCarryless<false>(p, shift, nBulk, r);
        p += nBulk;
        nGroups -= nBulk;
    }
#else
    (void)bCarryless;
#endif
    r = FoldByTable(p, shift, nGroups, r);
    p += nGroups;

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

} // namespace

constinit const std::array<uint32_t, 256> cCRC::s_nCRCTable = kSlices[0];

bool cCRC::HasCarrylessMultiply()
{
#if C_CRC_CARRYLESS
    static bool const s_bHas = DetectCarryless();
    return s_bHas;
#else
    return false;
#endif
}

unsigned int cCRC::Calc(void const* pData, int nStartBit, int nEndBit, unsigned int nCRC)
{
    return CalcWith(pData, nStartBit, nEndBit, nCRC, HasCarrylessMultiply());
}

unsigned int cCRC::CalcByTable(void const* pData, int nStartBit, int nEndBit, unsigned int nCRC)
{
    return CalcWith(pData, nStartBit, nEndBit, nCRC, false);
}
