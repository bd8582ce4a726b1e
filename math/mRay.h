#pragma once
// A ray: origin, direction (expected of unit length, so that every hit
// distance is in world units) and length. What a zero or negative length
// means differs per test and is said with each; the tests with a hit record
// search up to 1,000,000 for a negative length.

#include "math/mVec3.h"

struct mBox;
struct mCapsule;
struct mPlane;
struct mTriangle;
class mSphere;

// The hit of a ray on a volume. Callers read it only when the test is true.
struct mRayVolHit {
    mVec3 point;
    mVec3 normal; // unit length unless the test says otherwise
    float t;      // distance along the ray
};

// The hit of a ray on triangles: point = v0 + u (v1 - v0) + v (v2 - v0).
struct mRayTriHit {
    mVec3 point;
    mVec3 normal; // unit geometric normal (v1 - v0) x (v2 - v0), even on a back face
    float t;      // distance along the ray
    float u;      // weight of vertex 1
    float v;      // weight of vertex 2
    int index;    // which triangle: see the two triangle tests
};

struct mRay {
    mVec3 origin;
    mVec3 dir;
    float length;

    // Does the ray reach the sphere? An origin inside or on it counts; length
    // 0 never reaches, a negative length is unbounded.
    bool Intersect(mSphere const& s) const;
    // Entry hit on the sphere. An origin inside or on it sets *startInside and
    // gives false; length 0 gives false.
    bool Intersect(mSphere const& s, mRayVolHit* hit, bool* startInside) const;
    // Hit on either side of the plane; the hit normal is the plane's, written
    // only when setNormal. allowBehind accepts hits at t < 0. hit->t is written
    // even when the test fails; a hit beyond length fails, so a negative length
    // finds only hits behind the origin.
    bool Intersect(mPlane const& p, mRayVolHit* hit, bool setNormal, bool allowBehind) const;
    // Does the ray reach the box (bounds included)? An origin in the box
    // counts; a length of 0 or less is unbounded.
    bool Intersect(mBox const& b) const;
    // Entry hit on the box, with the outward normal of the face entered. An
    // origin in the box sets *startInside and gives false; length 0 gives false.
    bool Intersect(mBox const& b, mRayVolHit* hit, bool* startInside) const;
    // Entry hit on the capsule. An origin inside it sets *startInside and gives
    // false. *axisPoint receives the point of the axis nearest the origin, or
    // on a hit the axis point the normal points away from. sideOnly leaves out
    // the two end spheres.
    bool Intersect(mCapsule const& c, mRayVolHit* hit, bool* startInside, mVec3* axisPoint, bool sideOnly) const;
    // Nearest hit among count triangles of an array; back faces count when
    // twoSided. hit->index is the triangle's position in the array.
    bool Intersect(mTriangle const* tris, int count, bool twoSided, mRayTriHit* hit) const;
    // Nearest hit among count triangles given by 16-bit vertex indices, three
    // per triangle; hit->index is the position of the triangle's first index
    // (3k for triangle k).
    bool Intersect(mVec3 const* verts, unsigned short const* indices, unsigned int count, bool twoSided,
                   mRayTriHit* hit) const;
};
