/*
 * Sends a dynamic entity's template and object key, from which the client finds or makes its own
 * copy through gcMsgReceive::CreateDynamic.
 */
#include "net/messages/gcMsgEntitySpawn.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgEntitySpawn, 1)

void gcMsgEntitySpawn::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    gcEntity const* const pEntity = m_entity.Get();
    if (!pEntity) {
        // The entity can be gone by the time the message is written; clearing the flag cancels the
        // send, so no empty payload goes out.
        stream.m_bSend = false;
        return;
    }
    pEntity->GetTemplate().Write(stream);
    cObjectKey(pEntity->GetGUID()).Write(stream);
}

void gcMsgEntitySpawn::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    // Only a server spawns its entities on its clients.
    if (!gcMsgReceive::FromServer(hConnection) || !gcMsgReceive::IsMapRunning()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    cHandle templateHandle;
    templateHandle.Read(stream);
    cObjectKey key;
    key.Read(stream);
    // An unknown template makes nothing, not even a lookup.
    if (stream.m_bOverflow || !templateHandle.Get())
        return;
    // An entity that already has this key is returned as it is, so a repeated spawn makes no
    // second one.
    m_entity = cHandleT<gcEntity>(gcMsgReceive::CreateDynamic(templateHandle, key, hConnection));
}
