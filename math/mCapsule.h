#pragma once
// All points within radius of the segment from a to b. A plain record: the
// ray and swept-sphere tests read it, it has no operations of its own.

#include "math/mVec3.h"

struct mCapsule {
    mVec3 a;      // end point A
    mVec3 b;      // end point B
    float radius; // world units
};
