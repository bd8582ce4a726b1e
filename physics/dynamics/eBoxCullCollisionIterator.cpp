/*
 * Compiles the box cull's world walk once, for users of the extern declaration, and classifies
 * boxes for its containment tests.
 */
#include "physics/dynamics/eBoxCullCollisionIterator.h"

template class eCollisionIterator<eBoxCullCollisionIterator, false>;

mVec3 eBoxCullCollisionIterator::GetReferencePoint() const
{
    return mVec3((m_worldBox.min.x + m_worldBox.max.x) * 0.5f, (m_worldBox.min.y + m_worldBox.max.y) * 0.5f,
                 (m_worldBox.min.z + m_worldBox.max.z) * 0.5f);
}

mVolume::mContainment eBoxCullCollisionIterator::Contains(mBox const& q, mBox const& b)
{
    // Must come first: an empty b (min +mFLOAT_MAX, max -mFLOAT_MAX) passes here as inside, but
    // the separation test would call it outside.
    if (q.min.x <= b.min.x && q.min.y <= b.min.y && q.min.z <= b.min.z && q.max.x >= b.max.x && q.max.y >= b.max.y &&
        q.max.z >= b.max.z)
        return mVolume::kInside;
    for (int i = 0; i < 3; ++i)
        if (q.min[i] > b.max[i] || b.min[i] > q.max[i])
            return mVolume::kOutside;
    return mVolume::kOverlapping;
}
