/*
 * Runs one ray cast as a world walk that writes hits straight into m_hit.
 */
#include "physics/dynamics/eRayCast.h"

#include "physics/dynamics/eRayCollisionIterator.h"

bool eRayCast::Intersect(eWorld const* pWorld, eRoom const* pStartRoom)
{
    if (m_ray.length == 0.0f)
        return false;
    uint32_t nFlags = GetSurfaceFlags();
    if (m_bStopAtFirstHit)
        nFlags |= eRayCollisionIterator::FLAG_STOP_AT_FIRST_HIT;
    eRayCollisionIterator walk(pWorld, pStartRoom, m_nCollisionMask, nFlags, m_ray, &m_hit);
    // The ignore list must be filled before TraverseWorld casts its first candidate.
    CopyIgnores(&walk.m_ignore);
    walk.PreTraverse();
    walk.TraverseWorld();
    return walk.m_bHitFound;
}
