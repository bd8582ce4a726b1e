/*
 * Saves, loads and copies a set of rooms, and moves it into and out of a world. Read restores the
 * object part and the room tree first; the portal list then comes from the block or, for a version
 * 1 block, from GatherPortals, which needs the tree already loaded. Success is judged from the
 * returned results together with the file's failure count. AddToWorld and RemoveFromWorld mirror
 * each other, so the set is in the world's ring for as long as its rooms are being added or
 * removed.
 */
#include "world/eRoomSet.h"

#include "core/cAssert.h"
#include "core/cReferenceWalk.h"
#include "render/eNestedBlock.h"
#include "world/ePortal.h"
#include "world/eRoom.h"
#include "world/eRoomEnvironment.h"
#include "world/eWorld.h"

namespace {
constexpr unsigned int kRoomSetVersion = 2;
} // namespace

C_TYPE_DEFINE(eRoomSet, cObject, .m_nTypeId = 546, .m_pDataDir = "RoomSets", .m_pFileExt = "rst", .m_nFlags = 3);

eRoomSet::eRoomSet(cBase* pOwner) : cObject(pOwner) {}

eRoomSet::~eRoomSet() = default;

void eRoomSet::Write(cFile& file) const
{
    eWriteNestedBlock(file, kRoomSetVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_roomTree.Write(block);
        m_portals.Write(block);
    });
}

bool eRoomSet::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kRoomSetVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // Taken before the first field, so the comparison below covers the object part, the tree and
    // the portal list.
    uint32_t const nFailures = file.GetFailureCount();
    bool bRead = (nVersion == 1 || nVersion == 2) && cObject::Read(file, pPool) && m_roomTree.Read(block);
    // The result of this call is not used; a portal list that does not read shows up in the
    // failure count.
    if (bRead && nVersion == 2)
        m_portals.Read(block);
    bRead = bRead && file.GetFailureCount() == nFailures;
    if (!bRead) {
        // Moves to the block's end, so the caller can go on with whatever follows the set.
        block.Skip();
        return false;
    }
    if (nVersion == 1)
        GatherPortals();
    return true;
}

void eRoomSet::GatherPortals()
{
    // Gathered in a table of fixed size, then copied into the list.
    cHandleT<ePortal> table[s_nMaxGatheredPortals];
    int nCount = 0;
    // Both loops test the limit, which keeps the write to table[nCount++] in bounds. Rooms holding
    // portals A, B and then B, C give the list A, B, C.
    for (int i = 0; i < m_roomTree.GetNumRooms() && nCount < s_nMaxGatheredPortals; ++i) {
        eRoom const* pRoom = m_roomTree.GetRoom(i).Get();
        if (!pRoom)
            continue;
        for (int j = 0; j < pRoom->m_portals.GetSize() && nCount < s_nMaxGatheredPortals; ++j) {
            cHandleT<ePortal> const& portal = pRoom->m_portals[j];
            bool bSeen = false;
            // A linear search over what is gathered so far, since a portal can be listed by more
            // than one room.
            for (int k = 0; k < nCount && !bSeen; ++k)
                bSeen = table[k] == portal;
            if (!bSeen)
                table[nCount++] = portal;
        }
    }
    m_portals.RemoveAll();
    // If the list cannot be sized, no element is written.
    if (nCount > 0 && m_portals.SetSize(nCount, cHandleT<ePortal>()))
        for (int k = 0; k < nCount; ++k)
            m_portals[k] = table[k];
}

void eRoomSet::AssignCopy(cBase const* pSource)
{
    eRoomSet const* pRoomSet = dcast<eRoomSet const*>(pSource);
    cAssert(pRoomSet);
    if (!pRoomSet)
        return;
    cObject::operator=(*pRoomSet);
    m_roomTree = pRoomSet->m_roomTree;
    m_portals = pRoomSet->m_portals;
    m_environment = pRoomSet->m_environment;
}

void eRoomSet::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                               unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_roomTree.GetNumRooms(); ++i)
        cVisitReference(nMask, this, m_roomTree.GetRoom(i).Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_portals.GetSize(); ++i)
        cVisitReference(nMask, this, m_portals[i].Get(), pVisitor, pData, nFlags);
}

void eRoomSet::AddToWorld(eWorld* pWorld)
{
    // The set joins first and its rooms second; MoveIntoRooms comes last because the world's
    // objects can only be placed in rooms that are already there.
    pWorld->AddRoomSet(this);
    m_roomTree.AddToWorld(pWorld, this);
    pWorld->MoveIntoRooms();
}

void eRoomSet::RemoveFromWorld(eWorld* pWorld)
{
    // The rooms leave while the set is still in the world's ring, the reverse of AddToWorld.
    m_roomTree.RemoveFromWorld(pWorld);
    pWorld->RemoveRoomSet(this);
}
