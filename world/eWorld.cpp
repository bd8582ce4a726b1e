#include "world/eWorld.h"

#include "core/cAssert.h"
#include "math/mSphere.h"
#include "world/eGeom.h"
#include "world/eGeomRing.h"

constinit unsigned int eWorld::s_nNextCullId = 1;

namespace {
// The margin by which a located sphere exceeds the geometry's own, so that
// small moves inside a room cost one sphere test.
constexpr float kLocateMargin = 2.0f;
} // namespace

void eWorld::AppendGeom(eGeom*& rpHead, eGeom* pGeom)
{
    eGeomRingAppend<&eGeom::m_pPrev, &eGeom::m_pNext>(rpHead, pGeom);
}

void eWorld::RemoveGeom(eGeom*& rpHead, eGeom* pGeom)
{
    eGeomRingRemove<&eGeom::m_pPrev, &eGeom::m_pNext>(rpHead, pGeom);
}

void eWorld::AddGeom(eGeom* pGeom, mSphere const& sphere)
{
    if (m_nLockCount > 0 || !(pGeom->GetGeomFlags() & eGeom::FLAG_IN_WORLD) || sphere.GetRadius() < 0.0f)
        return;
    if (pGeom->GetGeomFlags() & eGeom::FLAG_BIN)
        AddBinGeom(pGeom, BIN_DECALS);
    else
        AppendGeom(m_pGeomRing, pGeom);
}

void eWorld::RemoveGeom(eGeom* pGeom) { RemoveGeom(m_pGeomRing, pGeom); }

void eWorld::AddBinGeom(eGeom* pGeom, eWorldGeomBin bin) { AppendGeom(m_pBinRings[bin], pGeom); }

void eWorld::RemoveBinGeom(eGeom* pGeom, eWorldGeomBin bin) { RemoveGeom(m_pBinRings[bin], pGeom); }

void eWorld::UpdateGeomLocation(eGeom* pGeom)
{
    if (m_nLockCount > 0)
        return;
    if (pGeom->GetGeomFlags() & eGeom::FLAG_BIN) {
        RemoveBinGeom(pGeom, BIN_DECALS);
        AddBinGeom(pGeom, BIN_DECALS);
        return;
    }
    if (pGeom->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
        pGeom->UpdateLocalToWorld();
    mVec3 const centre = pGeom->m_localToWorld.position;
    float const fRadius = pGeom->GetRadius();
    if (fRadius <= 0.0f)
        return;
    // Links to rooms are built only from rooms of the world, and this world
    // has none (see the header): a geometry is never located in a room.
    eRoom* pRoom = pGeom->m_pRoom;
    cAssert(!pRoom);

    mSphere const& located = pGeom->m_locatedSphere;
    float const fSlack = located.GetRadius() - fRadius;
    if (located.GetRadius() > 0.0f && fSlack > 0.0f) {
        mVec3 d;
        d.Sub(centre, located.GetCenter());
        if (d.Dot(d) <= fSlack * fSlack && !pRoom)
            return;
    }
    pGeom->m_locatedSphere = mSphere(centre, fRadius + kLocateMargin);

    RemoveGeom(m_pGeomRing, pGeom);
    eRoom* pNewRoom = GetRoomFromPos(pRoom, centre);
    cAssert(!pNewRoom);
    if (pGeom->GetGeomFlags() & eGeom::FLAG_IN_WORLD)
        AppendGeom(m_pGeomRing, pGeom);
}

eRoom* eWorld::GetRoomFromPos(eRoom const* pHint, mVec3 const&) const
{
    // A hint is a room of this world and the room-set ring is empty (see the
    // header): no room contains the point.
    cAssert(!pHint && !m_pRoomSetRing);
    return nullptr;
}

unsigned int eWorld::GetNextCullId() { return s_nNextCullId++; }
