#include "math/mBox.h"

#include "math/mMath.h"
#include "math/mOCS.h"
#include "math/mSphere.h"

namespace {

bool IsEmpty(mBox const& b) { return b.min.x > b.max.x && b.min.y > b.max.y && b.min.z > b.max.z; }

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
    if (IsEmpty(other))
        return;
    if (IsEmpty(*this)) {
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

void mBox::GetCorners(mVec3* corners) const
{
    for (int i = 0; i < 8; ++i)
        corners[i].Set((i & 4) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 1) ? max.z : min.z);
}

void mBox::XformInv(mBox const& b, mOCS const& f)
{
    if (IsEmpty(b)) {
        SetCanonicalEmpty(this);
        return;
    }
    // The corners are taken before this is written: b may be this box.
    mVec3 corners[8];
    b.GetCorners(corners);
    SetCanonicalEmpty(this);
    for (mVec3& c : corners) {
        c.XformInv(c, f);
        Grow(this, c);
    }
}

mVolume::mContainment mBox::Contains(mSphere const& s) const
{
    if (IsEmpty(*this))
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
