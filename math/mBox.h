#pragma once
// An axis-aligned box: min corner then max corner. The box is empty only
// when min exceeds max on all three axes; one or two inverted axes still
// count as a box. The canonical empty box is min = +3.4028235e38 and
// max = -3.4028235e38 on every axis, so that growing it by a first point
// makes the box that point. The corner and containment tests that bounding
// hierarchies call per node are defined inline at the end of this file.

#include "math/mSphere.h"
#include "math/mVec3.h"
#include "math/mVolume.h"

struct mOCS;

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
    // Whether inner lies within this box on every axis, touching counting as
    // inside.
    bool Encloses(mBox const& inner) const;
};

namespace math_detail {

// Empty: min above max on all three axes.
inline bool IsEmpty(mBox const& b) { return b.min.x > b.max.x && b.min.y > b.max.y && b.min.z > b.max.z; }

} // namespace math_detail

inline bool mBox::Encloses(mBox const& inner) const
{
    for (int i = 0; i < 3; ++i)
        if (min[i] > inner.min[i] || max[i] < inner.max[i])
            return false;
    return true;
}

inline void mBox::GetCorners(mVec3* corners) const
{
    for (int i = 0; i < 8; ++i)
        corners[i].Set((i & 4) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 1) ? max.z : min.z);
}

inline mVolume::mContainment mBox::Contains(mSphere const& s) const
{
    if (math_detail::IsEmpty(*this))
        return mVolume::kOutside;
    mVec3 const& c = s.GetCenter();
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (c[i] < min[i]) {
            float const d = c[i] - min[i];
            d2 += d * d;
        } else if (c[i] > max[i]) {
            float const d = c[i] - max[i];
            d2 += d * d;
        }
    }
    if (d2 == 0.0f)
        return mVolume::kInside;
    return d2 <= s.GetRadiusSquared() ? mVolume::kOverlapping : mVolume::kOutside;
}
