#pragma once
// The records that tie one geometry or volume to one room, and the two
// fixed pools they come from. A link is on two rings at once: the room's
// ring of geometry links (or volume links) and the object's ring of room
// links. Links are never allocated while the game runs: each manager takes
// its whole array from a static pool of its own when first used and threads
// every link onto its free ring (through the room links) in index order.
//
// The pools are sized for the links they hold on this host (1,000 geometry
// links, 200 volume links), not for the console's 24-byte records.
#include "core/cMemPool.h"
#include "world/eWorldRing.h"

class cBase;
class eRoom;

struct eRoomLink {
    // The geometry (eGeom) or volume (eVolume).
    cBase* m_pObject;
    eRoom* m_pRoom;
    // The room's ring; also the free ring of the pool.
    eRoomLink* m_pRoomPrev;
    eRoomLink* m_pRoomNext;
    // The object's ring.
    eRoomLink* m_pObjectPrev;
    eRoomLink* m_pObjectNext;
};

// The two rings of a link (the ring rules of world/eWorldRing.h): the
// room's ring (also the free ring) and the object's ring.
inline void eRoomRingAppend(eRoomLink*& rpHead, eRoomLink* pLink)
{
    eWorldRingAppend<eRoomLink, &eRoomLink::m_pRoomPrev, &eRoomLink::m_pRoomNext>(rpHead, pLink);
}
inline void eRoomRingRemove(eRoomLink*& rpHead, eRoomLink* pLink)
{
    eWorldRingRemove<eRoomLink, &eRoomLink::m_pRoomPrev, &eRoomLink::m_pRoomNext>(rpHead, pLink);
}
inline void eObjectRingAppend(eRoomLink*& rpHead, eRoomLink* pLink)
{
    eWorldRingAppend<eRoomLink, &eRoomLink::m_pObjectPrev, &eRoomLink::m_pObjectNext>(rpHead, pLink);
}
inline void eObjectRingRemove(eRoomLink*& rpHead, eRoomLink* pLink)
{
    eWorldRingRemove<eRoomLink, &eRoomLink::m_pObjectPrev, &eRoomLink::m_pObjectNext>(rpHead, pLink);
}

// One pool of links: the array and the head of its free ring.
class eRoomLinkMgr {
public:
    eRoomLinkMgr(cMemPool& pool, int nLinks);
    // Returns the array to its pool.
    ~eRoomLinkMgr();
    eRoomLinkMgr(eRoomLinkMgr const&) = delete;
    eRoomLinkMgr& operator=(eRoomLinkMgr const&) = delete;

    // The head of the free ring, taken off it; null when the pool is empty.
    eRoomLink* Take();
    // Clears all six fields and appends the link to the free ring.
    void Return(eRoomLink* pLink);
    int GetNumLinks() const { return m_nLinks; }
    // The links on the free ring (a walk: for tests and checks).
    int CountFree() const;

private:
    cMemPool* m_pPool;
    eRoomLink* m_pLinks;
    int m_nLinks;
    eRoomLink* m_pFree;
};

// The links of geometry: 1,000, from the pool "GeomLinkManager".
class eRoomGeomLinkMgr : public eRoomLinkMgr {
public:
    static constexpr int s_nNumLinks = 1000;
    // The manager, made on first use.
    static eRoomGeomLinkMgr& Get();
    static eRoomGeomLinkMgr* s_pLinkMgr;

private:
    eRoomGeomLinkMgr();
};

// The links of volumes: 200, from the pool "VolumeLinkManager".
class eRoomVolumeLinkMgr : public eRoomLinkMgr {
public:
    static constexpr int s_nNumLinks = 200;
    static eRoomVolumeLinkMgr& Get();
    static eRoomVolumeLinkMgr* s_pLinkMgr;

private:
    eRoomVolumeLinkMgr();
};
