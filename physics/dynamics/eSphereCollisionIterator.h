#pragma once
// The swept-sphere kind of the world walk: the ray is the path of the
// sphere's centre, every test is the ray's against what the sphere's radius
// grows, and each candidate is cast at once through its geometry's own
// sphere cast, keeping the nearest hit as the ray kind does.
#include "physics/dynamics/eRayCollisionIterator.h"

class eSphereCollisionIterator : public eCollisionIterator<eSphereCollisionIterator, true> {
public:
    // The ignore list starts empty; the cast appends its geometries.
    eSphereCollisionIterator(eWorld const* pWorld, eRoom const* pStartRoom, uint32_t nCollisionMask, uint32_t nFlags,
                             mRay const& ray, float fRadius, eRayHit* pHit)
        : eCollisionIterator(pWorld, pStartRoom, nCollisionMask, nFlags), m_pHit(pHit), m_worldRay(ray),
          m_fRadius(fRadius), m_localRay(ray), m_frame(mOCS::Identity())
    {
    }

    // The sweep's start.
    mVec3 const& GetReferencePoint() const { return m_worldRay.origin; }
    void PreTraverse() {}
    void SetLocalToWorld(mOCS const& frame)
    {
        m_localRay = eCastWalk::ToLocal(m_worldRay, frame);
        m_frame = frame;
    }
    mVolume::mContainment ContainsWorldBox(mBox const& box) const
    {
        return eCastWalk::ReachesBox(m_worldRay, eCastWalk::Grown(box, m_fRadius), m_bHitFound);
    }
    mVolume::mContainment ContainsLocalBox(mBox const& box) const
    {
        return eCastWalk::ReachesBox(m_localRay, eCastWalk::Grown(box, m_fRadius), m_bHitFound);
    }
    mVolume::mContainment ContainsWorldSphere(mSphere const& sphere) const
    {
        mSphere const grown(sphere.GetCenter(), sphere.GetRadius() + m_fRadius);
        return m_worldRay.Intersect(grown) ? mVolume::kOverlapping : mVolume::kOutside;
    }
    // The path through the opening grown by the radius on every side.
    bool ContainsPortal(ePortal const& portal, bool bReversed) const
    {
        return portal.RayIntersects(m_worldRay, m_fRadius, bReversed);
    }
    // Casts the sphere along the local ray at the candidate.
    void ProcessCollisionInfo(eGeom const* pGeom, eShape const* pShape, unsigned short nSurface,
                              unsigned short nElement, unsigned short nSubObject, bool bStatic);

    bool m_bHitFound = false;
    eRayHit* m_pHit;
    mRay m_worldRay;
    float m_fRadius;
    mRay m_localRay;
    mOCS m_frame;
};

extern template class eCollisionIterator<eSphereCollisionIterator, true>;
