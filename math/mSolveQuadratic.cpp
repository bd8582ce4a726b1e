/*
 * Solves quadratics through the discriminant, with a linear fallback for a near zero; the
 * single-root overload picks the earliest usable time from the other one's two roots.
 */
#include "math/mSolveQuadratic.h"

#include <cmath>

#include "math/mMath.h"

bool mSolveQuadratic(float a, float b, float c, float* r1, float* r2)
{
    if (std::fabs(a) <= mTOLERANCE) {
        if (std::fabs(b) <= mTOLERANCE) {
            *r1 = *r2 = 0.0f;
            return false;
        }
        *r1 = *r2 = -c / b;
        return true;
    }
    float const disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) {
        *r1 = *r2 = 0.0f;
        return false;
    }
    float const root = mSqrt(disc);
    // k takes the sign of a, so for a negative a r1 is the smaller root: the roots come in no
    // fixed order.
    float const k = 1.0f / (2.0f * a);
    *r1 = (-b + root) * k;
    *r2 = (-b - root) * k;
    return true;
}

bool mSolveQuadratic(float a, float b, float c, float* t)
{
    float r1, r2;
    if (!mSolveQuadratic(a, b, c, &r1, &r2) || (r1 < 0.0f && r2 < 0.0f)) {
        *t = 0.0f;
        return false;
    }
    if (r1 >= 0.0f && r2 >= 0.0f)
        *t = r1 < r2 ? r1 : r2;
    else
        *t = r1 >= 0.0f ? r1 : r2;
    return true;
}
