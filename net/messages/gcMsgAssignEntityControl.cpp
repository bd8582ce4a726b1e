/*
 * Carries an entity's owner from the server to a client. The owner's id is taken from the entity
 * when the message is written, not when it is constructed, so a change in between is what the
 * client receives.
 */
#include "net/messages/gcMsgAssignEntityControl.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgAssignEntityControl, 0)

void gcMsgAssignEntityControl::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    gcEntity const* const pEntity = m_entity.Get();
    if (!pEntity) {
        stream.m_bSend = false;
        return;
    }
    m_entity.Write(stream);
    stream.Write(pEntity->GetNetClientId(), 8, true);
}

void gcMsgAssignEntityControl::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    // Only the server decides who controls an entity.
    if (!gcMsgReceive::FromServer(hConnection) || !gcMsgReceive::IsMapRunning()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_entity.Read(stream);
    int nClientId = 0;
    stream.Read(nClientId, 8, true);
    // Both fields must have arrived whole before the owner changes; a handle that finds no entity
    // here is then ignored.
    if (stream.m_bOverflow)
        return;
    if (gcEntity* const pEntity = m_entity.Get())
        pEntity->SetNetClientId(nClientId, 0);
}
