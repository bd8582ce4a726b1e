#include "math/mSphere.h"

mVolume::mContainment mSphere::Contains(mSphere const& other) const
{
    float const r = m_radius;
    float const o = other.m_radius;
    if (o <= 0.0f)
        return mVolume::kOutside;
    mVec3 w;
    w.Sub(other.m_center, m_center);
    float const d2 = w.Dot(w);
    if (d2 > (r + o) * (r + o))
        return mVolume::kOutside;
    // A sphere no larger than the other can only overlap it.
    if (r - o <= 0.0f)
        return mVolume::kOverlapping;
    return d2 <= (r - o) * (r - o) ? mVolume::kInside : mVolume::kOverlapping;
}
