#pragma once
// The common base of the map and of the regions that stream into it: a
// factory whose typed groups hold the placed content of one piece of a
// level, the scene world it goes into, the room set that carries its rooms
// and portals with that room set's default room environment, and the
// streamed cinematics it offers.
//
// Not built yet (they come with their classes): the static instances,
// navigation meshes, entities and triggers of AddToWorld and
// RemoveFromWorld, the stored region state replayed on entering the world,
// the file block, the streamed-cinematic configurations and their loading,
// and the replicated lists of Replicate.
#include "core/cBaseArray.h"
#include "core/cFactory.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class eRoomEnvironment;
class eRoomSet;
class eWorld;
class gcEvent;
class gcReplicationGroup;
class gcReplicationVisitor;

class gcRegionBase : public cFactory {
public:
    // Type id 179 under cFactory, abstract, no folder, no extension, flags 0.
    C_ABSTRACT_TYPE(gcRegionBase)

    // World flags bit 0: the content is in the world.
    static constexpr uint32_t s_nInWorldFlag = 0x1;

    // Owned by pOwner, out of the world, without a world, room set or room
    // environment, no cinematic configurations; becomes the owner of the
    // pool it lives in.
    explicit gcRegionBase(cBase* pOwner);
    // Deletes the cinematic configurations; the object part ends after.
    ~gcRegionBase() override;

    // Slot 23: puts the content into the world: false, doing nothing, when
    // it is in already. The room set enters the world.
    virtual bool AddToWorld();
    // Slot 24: takes the content out of the world: false, doing nothing,
    // when it is not in. The timers that live in this object's pool stop and
    // the room set leaves the world.
    virtual bool RemoveFromWorld();
    // Slot 25: the network and saved-game state of the region.
    virtual void Replicate(gcReplicationVisitor* pVisitor);
    // Slot 26: the saved-game state: Replicate through the slot.
    virtual void MemCardReplicate(gcReplicationVisitor& visitor);

    // Runs the event with empty parameters and a zeroed frame: nothing when
    // it has no statements or events are off.
    static void FireEvent(gcEvent const& event);

    // The factory's walk, then the cinematic configurations, the room set and
    // the room environment.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    bool IsInWorld() const { return (m_nWorldFlags & s_nInWorldFlag) != 0; }
    eWorld* GetWorld() const { return m_pWorld; }
    void SetWorld(eWorld* pWorld) { m_pWorld = pWorld; }

protected:
    // Bit 0: s_nInWorldFlag; no other bit is used.
    uint32_t m_nWorldFlags = 0;
    // The scene world AddToWorld fills; not owned. The map makes its own, a
    // region is given the map's.
    eWorld* m_pWorld = nullptr;

public:
    cHandleT<eRoomSet> m_roomSet;
    // The room environment the room set uses by default.
    cHandleT<eRoomEnvironment> m_roomEnvironment;
    // The streamed-cinematic configuration groups this region offers, owned.
    cBaseArray m_cinematicConfigs;
    // The replication visitor's bookkeeping of the trigger, portal and timer
    // lists, in that order; none until a network game makes them.
    gcReplicationGroup* m_pReplicationGroups[3] = {};
};
