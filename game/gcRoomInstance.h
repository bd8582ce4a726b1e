#pragma once
// The game-side companion of one room of the scene world ("RoomInstances"/
// "rmi", stored in its owner's file): it gives the room its own room
// environment, links itself to the room (eRoom::m_pRoomInstance) and carries
// two unnamed script events.
//
// Block, version 1 (the only one read): the cObject block, the room handle,
// the environment handle, then the first and the second event's blocks.
// Reading ends with Reset, so the instance takes effect on its room at once.
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "core/cTypedGroup.h"
#include "script/gcEvent.h"

class eRoom;
class eRoomEnvironment;

class gcRoomInstance : public cObject {
public:
    // Type id 544 under cObject, "RoomInstances"/"rmi", flags 2.
    C_TYPE(gcRoomInstance)

    static constexpr unsigned int s_nVersion = 1;

    // No room, no environment, two empty events.
    explicit gcRoomInstance(cBase* pOwner);
    // Unlinks itself from its room when the room resolves and points at it
    // (the room keeps the environment it was given); the events' actions go
    // after, the second event's first.
    ~gcRoomInstance() override;

    void Write(cFile& file) const override;
    // Another version, or an object or event block that does not read:
    // false, at the block's end.
    bool Read(cFile& file, cMemPool* pPool) override;
    // When the room resolves: the room takes the instance's environment as
    // its own and points at this instance. Nothing otherwise.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The object part, both handles, copies of both events' actions made in
    // this instance's pool and their names; from another room instance
    // only. The copy does not link itself to the room until its Reset.
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, the room, the environment and both events' actions.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    cHandleT<eRoom> m_room;
    // Used by the room instead of its room set's default environment.
    cHandleT<eRoomEnvironment> m_environment;
    gcEvent m_firstEvent;
    gcEvent m_secondEvent;
};
