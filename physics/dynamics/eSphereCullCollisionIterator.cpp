/*
 * Carries the fixed cull sphere into a candidate's frame and classifies boxes against it, so the
 * walk can skip, test or accept what they enclose.
 */
#include "physics/dynamics/eSphereCullCollisionIterator.h"

template class eCollisionIterator<eSphereCullCollisionIterator, false>;

void eSphereCullCollisionIterator::SetLocalToWorld(mOCS const& frame)
{
    mVec3 centre;
    centre.XformInv(m_worldSphere.GetCenter(), frame);
    m_localSphere = mSphere(centre, m_worldSphere.GetRadius());
}

mVolume::mContainment eSphereCullCollisionIterator::Contains(mSphere const& sphere, mBox const& box)
{
    mVec3 const& c = sphere.GetCenter();
    float const r2 = sphere.GetRadiusSquared();
    // The squared distance to the box's farthest corner.
    float fFar = 0.0f;
    // For a centre at the origin and a box from 1 to 2 on each axis, fFar becomes 4 + 4 + 4 = 12:
    // radius 3 (r2 = 9) overlaps, radius 4 (r2 = 16) holds the box whole.
    for (int i = 0; i < 3; ++i) {
        float const dMin = box.min[i] - c[i];
        float const dMax = c[i] - box.max[i];
        if (c[i] < box.min[i]) {
            if (dMin * dMin > r2)
                return mVolume::kOutside;
            fFar += dMax * dMax;
        } else if (c[i] > box.max[i]) {
            if (dMax * dMax > r2)
                return mVolume::kOutside;
            fFar += dMin * dMin;
        } else {
            fFar += dMin * dMin > dMax * dMax ? dMin * dMin : dMax * dMax;
        }
    }
    return fFar <= r2 ? mVolume::kInside : mVolume::kOverlapping;
}
