#pragma once
// An axis-aligned box: min corner then max corner. The box is empty only
// when min exceeds max on all three axes; one or two inverted axes still
// count as a box. The canonical empty box is min = +3.4028235e38 and
// max = -3.4028235e38 on every axis, so that growing it by a first point
// makes the box that point.

#include "math/mVec3.h"
#include "math/mVolume.h"

struct mOCS;
class mSphere;

struct mBox {
    mVec3 min;
    mVec3 max;

    // Operations that write this from operands may be given this as one.

    // Grows the box to hold count points, the first at points and each next
    // one stride bytes further on; count <= 0 does nothing. No emptiness test:
    // a first point grows the canonical empty box to that point.
    void Extend(int count, mVec3 const* points, int stride);
    // Grows the box to hold other; an empty other changes nothing and an
    // empty this becomes a copy of other.
    void Extend(mBox const& other);
    // The eight corners: index bit 2 takes max x, bit 1 max y, bit 0 max z.
    void GetCorners(mVec3* corners) const;
    // this = bounds of b's corners carried into f's local frame (f
    // orthonormal); an empty b gives the canonical empty box.
    void XformInv(mBox const& b, mOCS const& f);
    // kInside when the sphere's centre lies in or on the box (the sphere may
    // still reach outside), kOverlapping when the sphere reaches the box,
    // kOutside otherwise or when the box is empty.
    mVolume::mContainment Contains(mSphere const& s) const;
};
