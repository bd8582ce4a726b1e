#include "physics/dynamics/eSphereCast.h"

#include "physics/collision/eContactCollector.h"
#include "physics/dynamics/eSphereCollisionIterator.h"
#include "physics/dynamics/eSphereCullCollisionIterator.h"
#include "physics/eCollisionHandler.h"
#include "world/eSurface.h"

bool eSphereCast::Intersect(eWorld const* pWorld, eRoom const* pStartRoom)
{
    if (m_fSweepLength == 0.0f || m_fRadius == 0.0f)
        return false;
    // A sphere cast never stops at its first hit.
    uint32_t const nFlags = GetSurfaceFlags();
    if (m_nSlides == 0) {
        mRay const path{m_sweepStart, m_sweepDir, m_fSweepLength};
        eSphereCollisionIterator walk(pWorld, pStartRoom, m_nCollisionMask, nFlags, path, m_fRadius, &m_hit);
        CopyIgnores(&walk.m_ignore);
        walk.PreTraverse();
        walk.TraverseWorld();
        return walk.m_bHitFound;
    }

    // Slide mode: everything the whole sweep may touch, then the sliding
    // handler over those candidates (the cull applied the ignores).
    eCollisionCullBins bins;
    eSphereCullCollisionIterator cull(pWorld, pStartRoom, m_nCollisionMask, nFlags, &bins,
                                      mSphere(m_sweepStart, m_fRadius + m_fSweepLength));
    CopyIgnores(&cull.m_ignore);
    cull.PreTraverse();
    cull.TraverseWorld();

    eSweptSphereCollisionHandler handler;
    handler.m_nFlags = eCollisionHandler::FLAG_SLIDE;
    handler.m_pCandidates = &bins;
    handler.m_worldSweep = {m_sweepStart, m_sweepEnd, m_sweepDir, m_fSweepLength};
    handler.m_savedDir = m_sweepDir;
    handler.m_worldSphere = mSphere(m_sweepStart, m_fRadius);
    handler.m_localSphere = handler.m_worldSphere;
    handler.m_pCallback = eSphereCastContactCallback;
    handler.m_pUserData = &m_hit;
    handler.m_bResult = false;
    handler.Run();
    m_hit.m_point = handler.m_worldSweep.start;
    return handler.m_bResult;
}

void eSphereCastContactCallback(eContactCollector*, void* pUserData, eContact* pContacts, int nCount)
{
    if (nCount <= 0)
        return;
    auto* pHit = static_cast<eRayHit*>(pUserData);
    eContact const& c = pContacts[0];
    pHit->m_point = c.position;
    pHit->m_normal = c.normal;
    pHit->m_fDistance = c.distance;
    pHit->m_nElement = 0;
    pHit->m_nSubObject = c.subIndex;
    if (c.surface)
        pHit->m_surface = cHandleT<eSurface>(c.surface);
    // The geometry touched, not its owner: the field is a geometry, as the
    // plain casts leave it.
    pHit->m_pGeom = c.geom;
}
