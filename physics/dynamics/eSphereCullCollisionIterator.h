#pragma once
// The sphere cull: a world walk with a fixed sphere that collects every
// piece of collision data the sphere may touch into cull bins, for exact
// tests after the walk (the character controller's swept shapes, the
// sliding sphere cast). It never stops early.
#include "math/mSphere.h"
#include "physics/dynamics/eCollisionCullBins.h"
#include "physics/dynamics/eCollisionIterator.h"

class eSphereCullCollisionIterator : public eCollisionIterator<eSphereCullCollisionIterator, false> {
public:
    // The ignore list starts empty; the caller appends its entries.
    eSphereCullCollisionIterator(eWorld const* pWorld, eRoom const* pStartRoom, uint32_t nCollisionMask,
                                 uint32_t nFlags, eCollisionCullBins* pBins, mSphere const& sphere)
        : eCollisionIterator(pWorld, pStartRoom, nCollisionMask, nFlags), m_pBins(pBins), m_worldSphere(sphere),
          m_localSphere(sphere)
    {
    }

    // The sphere's centre.
    mVec3 const& GetReferencePoint() const { return m_worldSphere.GetCenter(); }
    void PreTraverse() {}
    // The centre carried into the frame; the radius kept.
    void SetLocalToWorld(mOCS const& frame);
    mVolume::mContainment ContainsWorldBox(mBox const& box) const { return Contains(m_worldSphere, box); }
    mVolume::mContainment ContainsLocalBox(mBox const& box) const { return Contains(m_localSphere, box); }
    // As mSphere::Contains: 0 for a sphere of radius <= 0.
    mVolume::mContainment ContainsWorldSphere(mSphere const& sphere) const { return m_worldSphere.Contains(sphere); }
    // The sphere reaches the opening; the side is not looked at.
    bool ContainsPortal(ePortal const& portal, bool) const { return portal.Clip(m_worldSphere); }
    // Appends the candidate to the static or dynamic bin.
    void ProcessCollisionInfo(eGeom const* pGeom, eShape const* pShape, unsigned short nSurface,
                              unsigned short nElement, unsigned short nSubObject, bool bStatic)
    {
        m_pBins->Add(pGeom, pShape, nSurface, nElement, nSubObject, bStatic);
    }

    // A sphere against a box, axis by axis: 0 as soon as one axis keeps them
    // apart (so a box that misses the sphere only near a corner of their
    // slabs still counts as met), 2 when the box's farthest corner lies
    // within the radius, else 1.
    static mVolume::mContainment Contains(mSphere const& sphere, mBox const& box);

    eCollisionCullBins* m_pBins;
    mSphere m_worldSphere;
    mSphere m_localSphere;
};

extern template class eCollisionIterator<eSphereCullCollisionIterator, false>;
