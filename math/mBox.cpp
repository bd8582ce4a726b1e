/*
 * Grows boxes by points or other boxes and bounds a box anew in another frame, starting there from
 * the canonical empty box.
 */
#include "math/mBox.h"

#include "math/mMath.h"
#include "math/mOCS.h"

namespace {

void SetCanonicalEmpty(mBox* b)
{
    b->min.Set(mFLOAT_MAX, mFLOAT_MAX, mFLOAT_MAX);
    b->max.Set(-mFLOAT_MAX, -mFLOAT_MAX, -mFLOAT_MAX);
}

void Grow(mBox* b, mVec3 const& p)
{
    for (int i = 0; i < 3; ++i) {
        if (p[i] < b->min[i])
            b->min[i] = p[i];
        // Not an else: the first point put into the canonical empty box has to set both min and
        // max.
        if (p[i] > b->max[i])
            b->max[i] = p[i];
    }
}

} // namespace

void mBox::Extend(int count, mVec3 const* points, int stride)
{
    // The stride lets the points sit inside larger records.
    unsigned char const* p = reinterpret_cast<unsigned char const*>(points);
    for (int i = 0; i < count; ++i, p += stride)
        Grow(this, *reinterpret_cast<mVec3 const*>(p));
}

void mBox::Extend(mBox const& other)
{
    if (math_detail::IsEmpty(other))
        return;
    // Merging axis by axis would keep stale bounds: an empty box from 5 to 3 joined with 0 to 1
    // would become 0 to 3.
    if (math_detail::IsEmpty(*this)) {
        *this = other;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (other.min[i] < min[i])
            min[i] = other.min[i];
        if (other.max[i] > max[i])
            max[i] = other.max[i];
    }
}

void mBox::XformInv(mBox const& b, mOCS const& f)
{
    if (math_detail::IsEmpty(b)) {
        SetCanonicalEmpty(this);
        return;
    }
    // The corners are taken before this is written: b may be this box.
    mVec3 corners[8];
    b.GetCorners(corners);
    SetCanonicalEmpty(this);
    // Turning can enlarge the bounds: a unit cube at 45 degrees about z spans 1.41 in x and y.
    for (mVec3& c : corners) {
        c.XformInv(c, f);
        Grow(this, c);
    }
}
