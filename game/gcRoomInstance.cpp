/*
 * Binds a room to an environment and two events, and keeps a back pointer in the room. Read fills
 * the members and then calls Reset, which pushes the environment and the pointer into the room.
 * Reset replaces whatever link the room has, so of several instances for one room the last one
 * reset holds it, and the destructor has to check whose link it is.
 */
#include "game/gcRoomInstance.h"

#include "core/cAssert.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "world/eRoom.h"
#include "world/eRoomEnvironment.h"

C_TYPE_DEFINE(gcRoomInstance, cObject, .m_nTypeId = 544, .m_pDataDir = "RoomInstances", .m_pFileExt = "rmi",
              .m_nFlags = 2);

gcRoomInstance::gcRoomInstance(cBase* pOwner) : cObject(pOwner), m_firstEvent(this), m_secondEvent(this) {}

gcRoomInstance::~gcRoomInstance()
{
    // Another instance of the same room (a copy) may hold the link: only
    // this instance's own link is cleared.
    if (eRoom* pRoom = m_room.Get(); pRoom && pRoom->m_pRoomInstance == this)
        pRoom->m_pRoomInstance = nullptr;
}

void gcRoomInstance::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    cObject::Write(file);
    m_room.Write(block);
    m_environment.Write(block);
    m_firstEvent.Write(file);
    m_secondEvent.Write(file);
    block.End();
}

bool gcRoomInstance::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead = cReadVersionedBlock(file, s_nVersion, s_nVersion, [&](cReadBlock& block, unsigned int) {
        if (!cObject::Read(file, pPool))
            return false;
        // Both handles are emptied before they are read, so that an instance read again doesn't
        // bring its former room or environment into the read.
        m_room = cHandleT<eRoom>();
        m_room.Read(block, pPool);
        m_environment = cHandleT<eRoomEnvironment>();
        m_environment.Read(block, pPool);
        bool const bFirst = m_firstEvent.Read(file, pPool);
        // The read stands left of the && so that the second event is read even when the first one
        // failed.
        return m_secondEvent.Read(file, pPool) && bFirst;
    });
    if (!bRead)
        return false;
    Reset(pPool, false);
    return true;
}

void gcRoomInstance::Reset(cMemPool*, bool)
{
    eRoom* const pRoom = m_room.Get();
    if (!pRoom)
        return;
    // An empty handle is copied too: an instance without an environment still replaces the one the
    // room had.
    pRoom->m_environment = m_environment;
    pRoom->m_pRoomInstance = this;
}

void gcRoomInstance::AssignCopy(cBase const* pSource)
{
    auto const* pInstance = dcast<gcRoomInstance const*>(pSource);
    cAssert(pInstance);
    if (!pInstance)
        return;
    cObject::operator=(*pInstance);
    m_room = pInstance->m_room;
    m_environment = pInstance->m_environment;
    m_firstEvent = pInstance->m_firstEvent;
    m_secondEvent = pInstance->m_secondEvent;
}

void gcRoomInstance::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // From here on the instance itself, not pFrom, is passed as the holder of the reference.
    cVisitReference(nMask, this, m_room.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_environment.Get(), pVisitor, pData, nFlags);
    m_firstEvent.GetActions().VisitReferences(nMask, this, pVisitor, pData, nFlags);
    m_secondEvent.GetActions().VisitReferences(nMask, this, pVisitor, pData, nFlags);
}
