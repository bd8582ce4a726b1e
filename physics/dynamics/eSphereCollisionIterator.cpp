/*
 * Compiles the swept-sphere walk once for the program and passes its candidates to the shared
 * CastCandidate.
 */
#include "physics/dynamics/eSphereCollisionIterator.h"

template class eCollisionIterator<eSphereCollisionIterator, true>;

void eSphereCollisionIterator::ProcessCollisionInfo(eGeom const* pGeom, eShape const* pShape, unsigned short nSurface,
                                                    unsigned short nElement, unsigned short nSubObject, bool)
{
    eCastWalk::CastCandidate(*this, {pGeom, pShape, nElement, nSubObject, nSurface},
                             [this](eCollisionInfo const& info, mCollideHit* pHit) {
                                 // m_localRay must already be in this candidate's frame, so
                                 // SetLocalToWorld has to run before the cast.
                                 return info.m_pGeom->CastSphere(info, m_localRay, m_fRadius, pHit);
                             });
}
