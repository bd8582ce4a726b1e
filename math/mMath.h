#pragma once
// Scalar functions, constants and tolerances shared by the whole math library.
//
// Conventions of every math type and function: right-handed space with X
// right, Y forward and Z up; angles at every interface in degrees; heading 0
// faces +Y and a positive heading turns toward -X; all arithmetic in single
// precision. The C library's transcendental functions are evaluated in double
// precision and rounded to single precision (the m* wrappers below), because
// results computed that way are what stored data and later code depend on.

#include <cmath>

#include "core/cSaturate.h"

// Degree/radian factors: pi/180 and 180/pi rounded to single precision.
inline constexpr float mDEG_TO_RAD = 0.017453292f;
inline constexpr float mRAD_TO_DEG = 57.29578f;

// Near-zero determinants, the zero-angle test of axis-angle, the straight-up
// test of heading/pitch/roll, near-parallel slabs, degenerate quadratics,
// contact slack of swept spheres.
inline constexpr float mTOLERANCE = 0.00001f;
// Quaternion interpolation's fall-back to linear; sphere approach tests.
inline constexpr float mTOLERANCE_APPROACH = 0.0001f;
// Pole test when a basis is built from a direction.
inline constexpr float mTOLERANCE_POLE = 0.001f;
// Search length that ray tests give a ray whose length is negative.
inline constexpr float mRAY_UNBOUNDED = 1000000.0f;
// Largest finite float: the canonical empty box and open slab bounds.
inline constexpr float mFLOAT_MAX = 3.4028235e38f;

// sin, cos, atan2, asin, acos and sqrt in double, rounded to single; radians.
inline float mSin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float mCos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float mAtan2(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float mAsin(float x) { return static_cast<float>(std::asin(static_cast<double>(x))); }
inline float mAcos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
inline float mSqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

// lo if x <= lo, else hi if x >= hi, else x. The lower bound is tested first,
// so with lo > hi every x above lo gives hi.
template <class T>
constexpr T mClamp(T x, T lo, T hi)
{
    if (x <= lo)
        return lo;
    if (x >= hi)
        return hi;
    return x;
}

// Nearest integer, halves away from zero: x + 0.5 (or x - 0.5 below zero)
// truncated, with the sum rounded to float first, so mRound(0.49999997f) is 1.
inline int mRound(float x) { return cFloatToInt(x < 0.0f ? x - 0.5f : x + 0.5f); }

// True when |x| <= tolerance.
inline bool mApproxZero(float x, float tolerance) { return std::fabs(x) <= tolerance; }

// Heading h (degrees) moved by one turn at most toward (-180, 180]: inputs in
// [-540, 540] end in [-180, 180]; inputs further out stay outside.
inline float mAdjustHeading(float h)
{
    if (h > 180.0f)
        return h - 360.0f;
    if (h < -180.0f)
        return h + 360.0f;
    return h;
}
