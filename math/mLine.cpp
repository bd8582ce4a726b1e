/*
 * Both searches project p onto the unit direction from a; only the segment one stops at the ends.
 */
#include "math/mLine.h"

bool mLine::FindClosestPointOnSegment(mVec3 const& a, mVec3 const& b, mVec3 const& p, mVec3* out)
{
    mVec3 u, w;
    u.Sub(b, a);
    float const length = u.Normalize();
    w.Sub(p, a);
    // A distance along u: a = (0, 0, 0), b = (4, 0, 0), p = (1, 3, 0) gives s = 1.
    float const s = w.Dot(u);
    if (s <= 0.0f) {
        *out = a;
        return false;
    }
    if (s >= length) {
        *out = b;
        return false;
    }
    out->AddScaled(a, u, s);
    return true;
}

void mLine::FindClosestPointOnLine(mVec3 const& a, mVec3 const& b, mVec3 const& p, mVec3* out)
{
    mVec3 u, w;
    u.Sub(b, a);
    u.Normalize();
    w.Sub(p, a);
    out->AddScaled(a, u, w.Dot(u));
}
