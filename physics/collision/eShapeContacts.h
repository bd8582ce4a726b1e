#pragma once
// The swept and embedded contact loops of the shapes that meet a query
// sphere as one solid (sphere, box, capsule): each sphere is tested against
// the solid in shape space and every hit becomes a contact of the
// collector, through its frame.
#include "math/mCollideInfo.h"
#include "math/mSphere.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eShape.h"
#include "physics/eCollisionInfo.h"

// Sweeps sphere i along move i against the solid and adds a kind-0 contact
// per hit, or stops at the first hit with bFirstOnly. True when any was
// added.
template <class Solid>
bool eShape::AddSweptContacts(Solid const& solid, int count, mSphere const* pSpheres, mCollideInfo const* pMoves,
                              eCollisionInfo const& info, eContactCollector* pCollector, bool bFirstOnly)
{
    bool bAdded = false;
    for (int i = 0; i < count && !(bFirstOnly && bAdded); ++i) {
        mCollideHit hit;
        if (pSpheres[i].Collide(pMoves[i], solid, &hit)) {
            pCollector->AddContactPoint(eContactCollector::kSwept, hit.point, hit.normal, hit.t, info.m_pGeom,
                                        info.m_nSubObject, OwnerOf(info), SurfaceOf(info), false);
            bAdded = true;
        }
    }
    return bAdded;
}

// The same for spheres overlapping the solid: kind-1 contacts with the
// depth as their distance.
template <class Solid>
bool eShape::AddEmbedContacts(Solid const& solid, int count, mSphere const* pSpheres, eCollisionInfo const& info,
                              eContactCollector* pCollector, bool bFirstOnly)
{
    bool bAdded = false;
    for (int i = 0; i < count && !(bFirstOnly && bAdded); ++i) {
        mCollideHit hit;
        if (pSpheres[i].CalcEmbeddedContact(solid, &hit)) {
            pCollector->AddContactPoint(eContactCollector::kEmbedded, hit.point, hit.normal, hit.t, info.m_pGeom,
                                        info.m_nSubObject, OwnerOf(info), SurfaceOf(info), false);
            bAdded = true;
        }
    }
    return bAdded;
}
