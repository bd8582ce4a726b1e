#pragma once
// The records of swept-sphere collision: one movement of a sphere and the
// contact found. The sweeps themselves are mSphere::Collide and
// mSphere::CalcEmbeddedContact, defined in mCollideInfo.cpp.

#include "math/mVec3.h"

// One movement of a sphere, whose centre is expected to be start.
struct mCollideInfo {
    mVec3 start;  // centre at the start of the move
    mVec3 end;    // centre at the end
    mVec3 dir;    // unit length, from start to end
    float length; // distance from start to end
};

// A contact. Meaningful only when the query returned true.
struct mCollideHit {
    mVec3 position; // centre of the moving sphere at contact
    mVec3 point;    // contact point
    mVec3 normal;   // unit length, from the obstacle toward the centre
    // Sweeps: distance moved before contact (0 when touching at the start).
    // Overlap queries: penetration depth.
    float t;
    bool embedded; // the sphere overlapped the obstacle at the start
};
