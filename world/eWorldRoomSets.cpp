// What the world and rooms ask of the room sets in the world's ring.
#include "world/eRoom.h"
#include "world/eRoomEnvironment.h"
#include "world/eRoomSet.h"
#include "world/eWorld.h"
#include "world/eWorldRing.h"

// The set must be non-null and not already in a ring, because the append overwrites both its links
// without checking them.
void eWorld::AddRoomSet(eRoomSet* pRoomSet)
{
    eWorldRingAppend<eRoomSet, &eRoomSet::m_pPrev, &eRoomSet::m_pNext>(m_pRoomSetRing, pRoomSet);
}

// A null or unlinked set is left alone, so removing the same set twice does nothing the second
// time.
void eWorld::RemoveRoomSet(eRoomSet* pRoomSet)
{
    eWorldRingRemove<eRoomSet, &eRoomSet::m_pPrev, &eRoomSet::m_pNext>(m_pRoomSetRing, pRoomSet);
}

// Where sets overlap, the first in ring order wins: with A added before B and both containing the
// point, A's room is returned.
eRoom* eWorld::GetRoomFromRoomSets(mVec3 const& point) const
{
    eRoomSet* pRoomSet = m_pRoomSetRing;
    if (!pRoomSet)
        return nullptr;
    // Walked by hand because eWorldRingForEach has no way to stop at the first hit.
    do {
        if (eRoom* pRoom = pRoomSet->m_roomTree.Contains(point).Get())
            return pRoom;
        pRoomSet = pRoomSet->m_pNext;
    } while (pRoomSet && pRoomSet != m_pRoomSetRing);
    return nullptr;
}

void eWorld::CullRoomSets(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
                          int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    eWorldRingForEach<eRoomSet, &eRoomSet::m_pNext>(m_pRoomSetRing, [&](eRoomSet* pRoomSet) {
        pRoomSet->m_roomTree.Cull(nCullId, camera, frustum, pBins, nNumOverrides, pOverrides, fOpacity);
    });
}

void eWorld::QueryRoomSets(unsigned int nQueryId, eVolumeQuery* pQuery, cBase const* pQuerier) const
{
    eWorldRingForEach<eRoomSet, &eRoomSet::m_pNext>(
        m_pRoomSetRing, [&](eRoomSet* pRoomSet) { pRoomSet->m_roomTree.QueryVolumes(nQueryId, pQuery, pQuerier); });
}

// Gives null for a room that belongs to no set, so callers must check the result.
eRoomEnvironment* eRoom::GetRoomSetEnvironment() const
{
    return m_pRoomSet ? m_pRoomSet->m_environment.Get() : nullptr;
}
