#pragma once
// The box cull: a world walk with a fixed axis-aligned box that collects
// every piece of collision data the box may touch into cull bins (the
// broadphase's static pairs of a rigid body). The box is carried into each
// visited frame once, so every box test there is axis-aligned. It never
// stops early.
#include "math/mBox.h"
#include "physics/dynamics/eCollisionCullBins.h"
#include "physics/dynamics/eCollisionIterator.h"

class eBoxCullCollisionIterator : public eCollisionIterator<eBoxCullCollisionIterator, false> {
public:
    // The ignore list starts empty; the caller appends its entries.
    eBoxCullCollisionIterator(eWorld const* pWorld, eRoom const* pStartRoom, uint32_t nCollisionMask, uint32_t nFlags,
                              eCollisionCullBins* pBins, mBox const& box)
        : eCollisionIterator(pWorld, pStartRoom, nCollisionMask, nFlags), m_pBins(pBins), m_worldBox(box),
          m_localBox(box)
    {
    }

    // The box's centre.
    mVec3 GetReferencePoint() const;
    void PreTraverse() {}
    // The bounds of the box's corners carried into the frame (an empty box
    // stays empty).
    void SetLocalToWorld(mOCS const& frame) { m_localBox.XformInv(m_worldBox, frame); }
    mVolume::mContainment ContainsWorldBox(mBox const& box) const { return Contains(m_worldBox, box); }
    mVolume::mContainment ContainsLocalBox(mBox const& box) const { return Contains(m_localBox, box); }
    // As mBox::Contains: 2 whenever the sphere's centre is in the box, even
    // when the sphere reaches out of it.
    mVolume::mContainment ContainsWorldSphere(mSphere const& sphere) const { return m_worldBox.Contains(sphere); }
    // The box meets the bounds of the portal's corners; the side is not
    // looked at.
    bool ContainsPortal(ePortal const& portal, bool) const { return portal.Clip(m_worldBox); }
    // Appends the candidate to the static or dynamic bin.
    void ProcessCollisionInfo(eGeom const* pGeom, eShape const* pShape, unsigned short nSurface,
                              unsigned short nElement, unsigned short nSubObject, bool bStatic)
    {
        m_pBins->Add(pGeom, pShape, nSurface, nElement, nSubObject, bStatic);
    }

    // Query box q against box b: 2 when q holds b, 0 when some axis keeps
    // them apart (touching faces meet), else 1.
    static mVolume::mContainment Contains(mBox const& q, mBox const& b);

    eCollisionCullBins* m_pBins;
    mBox m_worldBox;
    mBox m_localBox;
};

extern template class eCollisionIterator<eBoxCullCollisionIterator, false>;
