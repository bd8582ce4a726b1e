#pragma once
// Float-to-integer truncation as the console's conversion instructions do it:
// toward zero, saturating at the target type's limits, NaN giving 0 (or,
// in the second form, the minimum). A plain
// C++ cast of an out-of-range or NaN value is undefined behaviour, so every
// "truncated" conversion of a value that may be out of range goes through here.

#include <cmath>
#include <concepts>
#include <limits>

// The truncation of both forms below; nNaN is what NaN gives.
template <std::integral Int, std::floating_point Float>
constexpr Int cTruncSatOr(Float x, Int nNaN)
{
    if (x != x)
        return nNaN;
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

// NaN gives 0: what the engine's conversions rely on.
template <std::integral Int, std::floating_point Float>
constexpr Int cTruncSat(Float x)
{
    return cTruncSatOr<Int>(x, Int{0});
}

// NaN gives the minimum, as the conversion instruction itself answers for
// an invalid operand: what the script values rely on (a NaN index or
// selector reads as the most negative integer).
template <std::integral Int, std::floating_point Float>
constexpr Int cTruncSatNaNMin(Float x)
{
    return cTruncSatOr<Int>(x, std::numeric_limits<Int>::min());
}

// The common cases by name.
constexpr int cFloatToInt(float x) { return cTruncSat<int>(x); }
constexpr unsigned int cFloatToUInt(float x) { return cTruncSat<unsigned int>(x); }
