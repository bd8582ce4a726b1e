#pragma once
// The common base of the map and of the regions that stream into it: a
// factory whose typed groups hold the placed content of one piece of a
// level, the scene world it goes into, the room set that carries its rooms
// and portals with that room set's default room environment, and the
// streamed cinematics it offers.
//
// File block, version 6 (versions 3 to 6 are read):
//   the factory record (cFactory::Write)
//   the groups section (cFactory::WriteGroups)
//   handle: the room set (from version 4)
//   handle: the room environment (from version 5)
//   the streamed-cinematic configuration groups as a base array (from
//     version 6; older blocks hold one group's entries, read as "Main")
// Version 3 holds, after the groups, a count of obsolete polymorphic
// members, which are skipped.
//
// Replicated state, three lists, each a group of the visitor (priority 30):
//   triggers  one bit per trigger of the trigger group: enabled
//   portals   the room set's portal count, 8 bits signed with the shortcut
//             (at most 127 are carried), then one bit per portal: active
//   timers    per timer of the timer group: the running bit, the duration
//             and the elapsed time (kept out of the list's CRC, so that
//             time passing is not a change)
// No count is carried for triggers and timers: writer and reader hold the
// same objects in the same group order.
//
// Leaving the world stores the region's state in the map's region-state
// store; entering it again replays that state instead of the default
// activation (triggers at activeAtStart, the timers that start with their
// region).
//
// Outside the network forms the entities of the entity group replicate
// first, each by its own record; in the network forms they travel by their
// own messages.
#include "core/cBaseArray.h"
#include "core/cFactory.h"
#include "core/cGroup.h"
#include "core/cLock.h"
#include "core/cGUID.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "net/gcReplicationGroup.h"

#include <cstdint>

class eRoomEnvironment;
class eRoomSet;
class eWorld;
class gcEvent;
class gcStreamedCinematic;
class gcStreamedCinematicConfig;
class gcStreamedCinematicConfigGroup;
class gcReplicationVisitor;

// Calls fn on every member of the factory's group of T, in group order
// (from the group's first member along its ring), under the group lock.
template <class T, class Fn>
void ForEachMember(cFactory& factory, Fn fn)
{
    cGroup* pGroup = factory.FindGroup(T::Type());
    if (!pGroup)
        return;
    cLockRef lock(factory.GetGroupLock(), true);
    cObject* const pFirst = pGroup->GetMembers();
    for (cObject* pObject = pFirst; pObject;) {
        cObject* const pNext = pObject->GetGroupLinks().m_pNext;
        if (T* pMember = dcast<T*>(pObject))
            fn(*pMember);
        pObject = pNext == pFirst ? nullptr : pNext;
    }
}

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
    // Destroys the streamed cinematics it owns and deletes the cinematic
    // configurations; the object part ends after.
    ~gcRegionBase() override;

    // Slot 23: puts the content into the world: false, doing nothing, when
    // it is in already. The room set enters the world, static instances and
    // navigation meshes are activated; then a state the map stored for this
    // region is replayed, or else the entities enter the world, triggers are
    // set to their activeAtStart and the timers that start with their region
    // started afresh.
    virtual bool AddToWorld();
    // Slot 24: takes the content out of the world: false, doing nothing,
    // when it is not in. The map stores the region's state first; then the
    // entities that live in this object's pool are destroyed and its
    // timers stop, navigation meshes,
    // triggers and static instances are switched off and the room set
    // leaves the world.
    virtual bool RemoveFromWorld();
    // Slot 25: writes (visitor mode 0x1) or reads (0x2) the replicated lists
    // above.
    virtual void Replicate(gcReplicationVisitor* pVisitor);
    // Slot 26: the saved-game state: Replicate through the slot.
    virtual void MemCardReplicate(gcReplicationVisitor& visitor);

    static constexpr unsigned int s_nVersion = 6;

    void Write(cFile& file) const override;
    // Another version, or a factory record that does not read, leaves the
    // file at the block's end: false. Destroys the streamed cinematics this
    // region owns before it reads the groups.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Drops the streamed cinematics whose owner goes with this release: the
    // current map forgets its pointers into their pools, then they are
    // destroyed.
    void OnMemPoolReset(cMemPool const* pPool, unsigned int nFlags) override;

    // This region's configuration of the streamed cinematic: the first found
    // in the configuration groups in array order; null when none.
    gcStreamedCinematicConfig* FindStreamedCinematic(cGUIDT<gcStreamedCinematic> const& guid) const;
    // The map or loaded region (the map first, then slot 0, then slot 1)
    // that offers the streamed cinematic; null without a map or when none
    // does.
    static gcRegionBase* FindStreamedCinematicOwner(cGUIDT<gcStreamedCinematic> const& guid);
    // Loader thread: the current streamed cinematic when it has the GUID;
    // else creates one for its owner and loads it: a chainable one in the
    // cinematic pools of the slot that is not current (the loading pools
    // retired from lookups, and a loading screen or a current single package
    // cleared first), any other in "Loading/Cinematic" after the loading and
    // cinematic pools are reset. Null for the zero GUID, a GUID nobody
    // offers, or a file that does not load (nothing is left).
    static gcStreamedCinematic* LoadStreamedCinematic(cGUIDT<gcStreamedCinematic> const& guid);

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
    // The one group an older block's entries are read into: the array
    // emptied, then a new group of the array's class owned by this region
    // in pPool, named "Main" (its name-changed hook run), as its only
    // element; null when it cannot be made.
    template <class Group>
    Group* AddMainGroup(cBaseArrayT<Group*>& groups, cMemPool* pPool)
    {
        groups.RemoveAll();
        auto* pMain = new (pPool) Group(this);
        if (!pMain || !groups.Add(pMain)) {
            delete pMain;
            return nullptr;
        }
        NameMain(*pMain);
        return pMain;
    }
    static void NameMain(cNamed& group);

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
    cBaseArrayT<gcStreamedCinematicConfigGroup*> m_cinematicConfigs;
    // The replication visitor's bookkeeping of the trigger, portal and timer
    // lists, in that order.
    gcReplicationGroup m_replicationGroups[3];
};
