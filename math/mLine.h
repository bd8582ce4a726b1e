#pragma once
// Closest points on segments and lines.

#include "math/mVec3.h"

struct mLine {
    // Closest point to p of the segment a-b, written to out; true when it
    // lies strictly between a and b, false when it is an end (a when a == b).
    static bool FindClosestPointOnSegment(mVec3 const& a, mVec3 const& b, mVec3 const& p, mVec3* out);
    // Closest point to p of the infinite line through a and b (a when a == b).
    static void FindClosestPointOnLine(mVec3 const& a, mVec3 const& b, mVec3 const& p, mVec3* out);
};
