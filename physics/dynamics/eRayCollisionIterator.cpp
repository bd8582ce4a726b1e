/*
 * Holds the ray's frame change and box tests, and the step that casts each candidate the walk
 * delivers. A hit shortens the ray, which the later tests then read.
 */
#include "physics/dynamics/eRayCollisionIterator.h"

#include "math/mMath.h"

template class eCollisionIterator<eRayCollisionIterator, true>;

namespace eCastWalk {

mRay ToLocal(mRay const& world, mOCS const& frame)
{
    mRay local;
    local.origin.XformInv(world.origin, frame);
    // Dot products with the axes undo the frame's rotation; the position plays no part for a
    // direction.
    local.dir.Set(world.dir.Dot(frame.right), world.dir.Dot(frame.forward), world.dir.Dot(frame.up));
    // A scaled frame would stretch the direction.
    if (local.dir.Dot(local.dir) != 0.0f)
        local.dir.Normalize();
    // The length stays in world units because RecordHit stores one hit distance in both the local
    // and the world ray.
    local.length = world.length;
    return local;
}

mBox Grown(mBox const& box, float r)
{
    mBox grown = box;
    for (int i = 0; i < 3; ++i) {
        grown.min[i] -= r;
        grown.max[i] += r;
    }
    return grown;
}

mVolume::mContainment ReachesBox(mRay const& ray, mBox const& box, bool bHitFound)
{
    if (bHitFound && ray.length <= 0.0f)
        return mVolume::kOutside;
    return ray.Intersect(box) ? mVolume::kOverlapping : mVolume::kOutside;
}

} // namespace eCastWalk

void eRayCollisionIterator::ProcessCollisionInfo(eGeom const* pGeom, eShape const* pShape, unsigned short nSurface,
                                                 unsigned short nElement, unsigned short nSubObject, bool)
{
    eCastWalk::CastCandidate(*this, {pGeom, pShape, nElement, nSubObject, nSurface},
                             [this](eCollisionInfo const& info, mCollideHit* pHit) {
                                 return info.m_pGeom->CastRay(info, m_localRay, pHit);
                             });
}
