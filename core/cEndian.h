#pragma once
// Byte order of console data. Every data file, block, texture, sound bank,
// display list, movie and packet field that the console wrote is big-endian;
// this host is little-endian. Readers and writers of such data go through
// these helpers instead of shifting bytes by hand:
//
//     uint32_t nWord = cLoadBigEndian<uint32_t>(pBytes);   // 4 bytes at pBytes
//     cStoreBigEndian(pOut, uint16_t{nValue});               // 2 bytes at pOut
//
// T is any integer or character type but bool (signed ones as their two's
// complement pattern), float or double (the IEEE pattern); a stored bool is a
// byte that its reader interprets. The pointers need no alignment.
//
// cByteSwap reverses the bytes of an unsigned word, for formats that take a
// word's bytes in the other order inside a little-endian layout (the float of
// the bit streams); cLoadLittleEndian reads the little-endian words of such
// layouts.
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace cEndianDetail {

// The unsigned word of the same size as T.
template <class T>
using tWordOf = std::conditional_t<
    sizeof(T) == 1, uint8_t,
    std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;

template <class T>
inline constexpr bool kIsValue =
    (std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_same_v<T, float> || std::is_same_v<T, double>;

} // namespace cEndianDetail

// The bytes of n in reverse order.
template <class T>
constexpr T cByteSwap(T n)
{
    static_assert(std::is_unsigned_v<T>, "cByteSwap takes an unsigned word");
    if constexpr (sizeof(T) == 1)
        return n;
    else if constexpr (sizeof(T) == 2)
        return static_cast<T>(__builtin_bswap16(n));
    else if constexpr (sizeof(T) == 4)
        return static_cast<T>(__builtin_bswap32(n));
    else
        return static_cast<T>(__builtin_bswap64(n));
}

// The big-endian word of n: n itself on a big-endian processor, n with its
// bytes reversed on this one.
template <class T>
constexpr T cToBigEndian(T n)
{
    if constexpr (std::endian::native == std::endian::big)
        return n;
    else
        return cByteSwap(n);
}

// The value of the sizeof(T) bytes stored big-endian at p.
template <class T>
inline T cLoadBigEndian(void const* p)
{
    static_assert(cEndianDetail::kIsValue<T>, "cLoadBigEndian reads integers and floats");
    cEndianDetail::tWordOf<T> bits;
    std::memcpy(&bits, p, sizeof bits);
    return std::bit_cast<T>(cToBigEndian(bits));
}

// The value of the sizeof(T) bytes stored little-endian at p.
template <class T>
inline T cLoadLittleEndian(void const* p)
{
    static_assert(cEndianDetail::kIsValue<T>, "cLoadLittleEndian reads integers and floats");
    cEndianDetail::tWordOf<T> bits;
    std::memcpy(&bits, p, sizeof bits);
    if constexpr (std::endian::native == std::endian::big)
        bits = cByteSwap(bits);
    return std::bit_cast<T>(bits);
}

// Stores value big-endian in the sizeof(T) bytes at p.
template <class T>
inline void cStoreBigEndian(void* p, T value)
{
    static_assert(cEndianDetail::kIsValue<T>, "cStoreBigEndian writes integers and floats");
    auto const bits = cToBigEndian(std::bit_cast<cEndianDetail::tWordOf<T>>(value));
    std::memcpy(p, &bits, sizeof bits);
}
