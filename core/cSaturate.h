#pragma once
// Float-to-integer truncation as the console's conversion instructions do it:
// toward zero, saturating at the target type's limits, NaN giving 0. A plain
// C++ cast of an out-of-range or NaN value is undefined behaviour, so every
// "truncated" conversion of a value that may be out of range goes through here.

#include <cmath>
#include <concepts>
#include <limits>

template <std::integral Int, std::floating_point Float>
constexpr Int cTruncSat(Float x)
{
    if (x != x)
        return 0;
    // The limits as floats: the upper one is rounded up to a power of two,
    // so "x >= hi" catches every value that does not fit.
    constexpr Float lo = static_cast<Float>(std::numeric_limits<Int>::min());
    constexpr Float hi = static_cast<Float>(std::numeric_limits<Int>::max());
    if (x <= lo)
        return std::numeric_limits<Int>::min();
    if (x >= hi)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(x);
}

// The common cases by name.
constexpr int cFloatToInt(float x) { return cTruncSat<int>(x); }
constexpr unsigned int cFloatToUInt(float x) { return cTruncSat<unsigned int>(x); }
