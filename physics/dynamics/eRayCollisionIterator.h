#pragma once
// The ray kind of the world walk: every candidate the ray reaches is cast
// at once through its geometry's own cast, and each hit shortens the ray,
// so that later rooms, portals, geometries and boxes are tested only up to
// the nearest hit so far and the record left is the nearest hit. With the
// stop-at-first-hit flag the first hit ends the walk.
#include "math/mCollideInfo.h"
#include "math/mRay.h"
#include "physics/dynamics/eCollisionIterator.h"
#include "physics/dynamics/eSweptTest.h"
#include "physics/eCollisionInfo.h"
#include "world/eSurface.h"

// What the ray and the swept sphere kinds share.
namespace eCastWalk {
// The ray carried into the frame: the origin and direction by the frame's
// inverse, the direction renormalised (unless it is zero), the length kept.
mRay ToLocal(mRay const& world, mOCS const& frame);
// The box grown by r on every side.
mBox Grown(mBox const& box, float r);
// 1 when the ray reaches the box, else 0; nothing is reached any more once
// a hit at distance 0 was recorded (a ray test takes length 0 as unbounded).
mVolume::mContainment ReachesBox(mRay const& ray, mBox const& box, bool bHitFound);

// Takes a geometry's cast hit (in the kind's frame) as the new nearest hit
// when it is no farther than the ray: shortens both rays to it and fills
// the record from it, the geometry and its surface.
template <class K>
void RecordHit(K& kind, eCollisionInfo const& info, mCollideHit const& hit)
{
    if (kind.m_bHitFound && !(hit.t <= kind.m_worldRay.length))
        return;
    kind.m_worldRay.length = hit.t;
    kind.m_localRay.length = hit.t;
    kind.m_bHitFound = true;
    eRayHit& record = *kind.m_pHit;
    record.m_fDistance = hit.t;
    record.m_normal.XformVec(hit.normal, kind.m_frame);
    record.m_point.Xform(hit.position, kind.m_frame);
    record.m_nElement = info.m_nElement;
    record.m_nSubObject = info.m_nSubObject;
    record.m_pGeom = info.m_pGeom;
    record.m_surface = cHandleT<eSurface>(info.m_pGeom->GetSurface(info.m_nSurface));
    if (kind.m_nFlags & K::FLAG_STOP_AT_FIRST_HIT)
        kind.m_nFlags |= K::FLAG_HIT_RECORDED;
}

// One candidate of a cast kind: cast(info, &hit) asks its geometry, and a
// hit is recorded.
template <class K, class Cast>
void CastCandidate(K& kind, eCollisionInfo const& info, Cast const& cast)
{
    // Nothing lies nearer than a hit at distance 0.
    if (kind.m_bHitFound && kind.m_worldRay.length <= 0.0f)
        return;
    mCollideHit hit{};
    if (cast(info, &hit))
        RecordHit(kind, info, hit);
}
} // namespace eCastWalk

class eRayCollisionIterator : public eCollisionIterator<eRayCollisionIterator, true> {
public:
    // The ignore list starts empty; the cast appends its geometries.
    eRayCollisionIterator(eWorld const* pWorld, eRoom const* pStartRoom, uint32_t nCollisionMask, uint32_t nFlags,
                          mRay const& ray, eRayHit* pHit)
        : eCollisionIterator(pWorld, pStartRoom, nCollisionMask, nFlags), m_pHit(pHit), m_worldRay(ray),
          m_localRay(ray), m_frame(mOCS::Identity())
    {
    }

    // The ray's origin.
    mVec3 const& GetReferencePoint() const { return m_worldRay.origin; }
    void PreTraverse() {}
    void SetLocalToWorld(mOCS const& frame)
    {
        m_localRay = eCastWalk::ToLocal(m_worldRay, frame);
        m_frame = frame;
    }
    mVolume::mContainment ContainsWorldBox(mBox const& box) const
    {
        return eCastWalk::ReachesBox(m_worldRay, box, m_bHitFound);
    }
    mVolume::mContainment ContainsLocalBox(mBox const& box) const
    {
        return eCastWalk::ReachesBox(m_localRay, box, m_bHitFound);
    }
    mVolume::mContainment ContainsWorldSphere(mSphere const& sphere) const
    {
        return m_worldRay.Intersect(sphere) ? mVolume::kOverlapping : mVolume::kOutside;
    }
    // The ray through the opening's two triangles, wound for the side.
    bool ContainsPortal(ePortal const& portal, bool bReversed) const
    {
        return portal.RayIntersects(m_worldRay, 0.0f, bReversed);
    }
    // Casts the local ray at the candidate through its geometry.
    void ProcessCollisionInfo(eGeom const* pGeom, eShape const* pShape, unsigned short nSurface,
                              unsigned short nElement, unsigned short nSubObject, bool bStatic);

    bool m_bHitFound = false;
    eRayHit* m_pHit;
    // Its length shrinks to each hit's distance.
    mRay m_worldRay;
    mRay m_localRay;
    // The frame of the candidates being cast, to bring hits to the world.
    mOCS m_frame;
};

extern template class eCollisionIterator<eRayCollisionIterator, true>;
