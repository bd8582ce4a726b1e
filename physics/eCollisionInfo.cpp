/*
 * Forwards ray, sphere and contact queries to the shape a piece names, with the piece itself as an
 * argument, so its element index goes along. The casts split the hit record into separate outputs;
 * the contact queries turn the shape's yes or no into 1 or 0.
 */
#include "physics/eCollisionInfo.h"

#include "math/mCollideInfo.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/collision/eShape.h"

bool eCollisionInfo::CastRay(mRay const& ray, mCollideHit* pHit) const
{
    if (!m_pShape)
        return false;
    return m_pShape->CastRay(ray, *this, &pHit->position, &pHit->normal, &pHit->t);
}

bool eCollisionInfo::CastSphere(mRay const& ray, float fRadius, mCollideHit* pHit) const
{
    if (!m_pShape)
        return false;
    mSphere const sphere(ray.origin, fRadius);
    mCollideInfo move;
    move.start = ray.origin;
    move.end = ray.origin;
    // The sweep carries its end point as well: origin (0, 0, 0), direction (1, 0, 0) and length 5
    // give the end (5, 0, 0).
    move.end.AddScaled(ray.dir, ray.length);
    move.dir = ray.dir;
    move.length = ray.length;
    return m_pShape->CastSphere(sphere, move, *this, &pHit->position, &pHit->normal, &pHit->t);
}

int eCollisionInfo::GetSweptContacts(int nSpheres, mSphere const* pSpheres, mCollideInfo const* pMoves,
                                     eContactCollector* pCollector) const
{
    if (!m_pShape)
        return 0;
    return m_pShape->GetSweptContacts(nSpheres, pSpheres, pMoves, *this, pCollector) ? 1 : 0;
}

int eCollisionInfo::GetEmbedContacts(int nSpheres, mSphere const* pSpheres, eContactCollector* pCollector) const
{
    if (!m_pShape)
        return 0;
    return m_pShape->GetEmbedContacts(nSpheres, pSpheres, *this, pCollector) ? 1 : 0;
}
