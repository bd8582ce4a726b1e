#pragma once
// A triangle with its plane and the feature mask that says which of its
// edges and vertices may be collided with (the face always may).

#include "math/mPlane.h"
#include "math/mVec3.h"

struct mTriangle {
    // The part of a triangle a query ended on. Shifting the feature mask left
    // by one and setting bit 0 gives the parts that may be collided with.
    enum mTriColPos {
        kFace = 1,
        kEdge01 = 2, // edge v0-v1
        kEdge12 = 4, // edge v1-v2
        kEdge20 = 8, // edge v2-v0
        kVertex0 = 16,
        kVertex1 = 32,
        kVertex2 = 64,
        kDegenerate = 255, // no weights exist: no result
    };

    mVec3 v[3];   // v0, v1, v2, counter-clockwise seen from the normal's side
    mPlane plane; // the triangle's plane
    // Feature mask: bits 0, 1, 2 make edges v0-v1, v1-v2, v2-v0 collidable,
    // bits 3, 4, 5 vertices v0, v1, v2.
    unsigned int mask;

    // Weights w0, w1, w2 of v0, v1, v2 for the point p (in the plane or not:
    // p is projected). False, with all three 0, for a zero-area triangle.
    bool GetBarycentricCoordinate(mVec3 const& p, float* w0, float* w1, float* w2) const;

    // Closest point of the triangle, written to closest: q (normally p
    // projected onto the plane) chooses the region, and in an edge region p is
    // projected onto that edge. Returns the part it lies on; kDegenerate, with
    // *degenerate set and closest unchanged, when the triangle has no area.
    mTriColPos FindClosestPoint(mVec3 const& p, mVec3 const& q, mVec3* closest, bool* degenerate) const;
};
