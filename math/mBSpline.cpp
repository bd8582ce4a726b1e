/*
 * Evaluates a curve point as a weighted sum of four control points: the overload taking t computes
 * the weights and hands them to the other, which picks and clamps the indices.
 */
#include "math/mBSpline.h"

#include <cstring>

#include "core/cAssert.h"
#include "math/mVec3.h"

void mBSpline::Interpolate(int segment, float t, mVec3 const* points, int count, int stride, mVec3* out)
{
    constexpr float kSixth = 0.16666667f;
    float const t2 = t * t;
    float const t3 = t2 * t;
    float const u = 1.0f - t;
    // The weights sum to 1, up to rounding, so moving all points moves the curve equally; at t = 0
    // they are 1/6, 4/6, 1/6 and 0.
    float const weights[4] = {
        u * u * u * kSixth,
        (3.0f * t3 - 6.0f * t2 + 4.0f) * kSixth,
        (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) * kSixth,
        t3 * kSixth,
    };
    Interpolate(segment, weights, points, count, stride, out);
}

void mBSpline::Interpolate(int segment, float const* weights, mVec3 const* points, int count, int stride, mVec3* out)
{
    cAssert(count > 0);
    if (count <= 0)
        return;
    char const* const base = reinterpret_cast<char const*>(points);
    mVec3 sum(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < 4; ++k) {
        // With five points, segment 4 asks for 2, 3, 4, 5 and reads 2, 3, 4, 4.
        int i = segment - 2 + k;
        if (i <= 0)
            i = 0;
        else if (i >= count - 1)
            i = count - 1;
        // The records around the points need not be mVec3s: copy the three
        // floats out rather than reading through a cast pointer.
        mVec3 p;
        std::memcpy(&p, base + static_cast<long>(i) * stride, sizeof p);
        sum.AddScaled(p, weights[k]);
    }
    *out = sum;
}
