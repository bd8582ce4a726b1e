// What the world and rooms ask of room sets. Room sets are the only way
// rooms enter a world from data; until their class is in the build, no room
// set can be added, the ring stays empty and these answer for an empty ring.
#include "core/cAssert.h"
#include "world/eRoom.h"
#include "world/eWorld.h"

void eWorld::AddRoomSet(eRoomSet*) { cAssert(false); }

void eWorld::RemoveRoomSet(eRoomSet*) { cAssert(false); }

eRoom* eWorld::GetRoomFromRoomSets(mVec3 const&) const
{
    cAssert(!m_pRoomSetRing);
    return nullptr;
}

void eWorld::CullRoomSets(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, int, cHandleT<eMaterial> const*,
                          float) const
{
    cAssert(!m_pRoomSetRing);
}

void eWorld::QueryRoomSets(unsigned int, eVolumeQuery*, cBase const*) const { cAssert(!m_pRoomSetRing); }

eRoomEnvironment* eRoom::GetRoomSetEnvironment() const
{
    cAssert(!m_pRoomSet);
    return nullptr;
}
