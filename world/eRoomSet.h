#pragma once
// The stored unit of level geometry that enters and leaves a world as a
// whole (the map and each streamed region hold one): a room tree over its
// top-level rooms and the list of the portals its rooms use, each once.
// Adding it to a world adds its rooms (and their child rooms) and lets every
// object that was outside all rooms look again; removing it hands the
// objects linked to its rooms back to the world.
//
// Block, version 2: the cObject block; the room tree; the portal count
// (int) and each portal handle. Version 1 has no portal list: the reader
// gathers it from the rooms, in tree order, each portal once, at most
// s_nMaxGatheredPortals of them (further portals are left out of the set's
// list; the rooms still hold and connect them).
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypedGroup.h"
#include "world/eRoomAABBTree.h"

class ePortal;
class eRoomEnvironment;
class eWorld;

class eRoomSet : public cObject {
    // Type id 546, parent cObject, "RoomSets", "rst", flags 3.
    C_TYPE(eRoomSet)

public:
    // The most portals a version-1 set's list gathers.
    static constexpr int s_nMaxGatheredPortals = 1024;

    // An empty tree and portal list, in no world.
    explicit eRoomSet(cBase* pOwner);
    ~eRoomSet() override;

    void Write(cFile& file) const override;
    // Versions 1 and 2. False, at the block's end, for another version, an
    // object block or room tree that fails, or a portal list that does not
    // read.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part, the room tree, the portals and the environment (as
    // the same handles); the copy is in no world's ring. The source is of
    // this class (asserted).
    void AssignCopy(cBase const* pSource) override;
    // The object part, then the rooms of the tree, then the portals.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Joins the world's ring, adds every room, then lets the world's
    // unlocated objects find the new rooms.
    void AddToWorld(eWorld* pWorld);
    // Removes every room (their objects go back to the world's rings), then
    // leaves the world's ring.
    void RemoveFromWorld(eWorld* pWorld);

    eRoomAABBTree m_roomTree;
    cArray<cHandleT<ePortal>> m_portals;
    // Links of the world's room-set ring.
    eRoomSet* m_pNext = nullptr;
    eRoomSet* m_pPrev = nullptr;
    // Used by the set's rooms that have none; not stored (the map or region
    // holding the set sets it).
    cHandleT<eRoomEnvironment> m_environment;

private:
    // The version-1 list: every portal of the tree's rooms, in order, once.
    void GatherPortals();
};

// The group of room sets in a factory.
using eRoomSetGroup = cTypedGroup<547>;
