/*
 * Tells a peer which state of an entity is held here, and checks such reports from peers against
 * the replication history. Write and Read both run the entity's own Replicate with a visitor, so
 * the groups pass in the same order on each side. Everything before the groups must be read in
 * exactly the order it was written, because the stream carries no field markers.
 */
#include "net/messages/gcMsgAckEntityState.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cRand.h"
#include "entity/gcEntity.h"
#include "net/gcReplicationVisitor.h"
#include "net/messages/gcMsgEntityDestroy.h"
#include "net/messages/gcMsgReceive.h"
#include "net/nwSocket.h"

GC_MSG_REGISTER(gcMsgAckEntityState, 1)

void gcMsgAckEntityState::Write(cOutStream& stream, nwSocketHandle, nwAddress const&,
                                nwConnectionHandle hConnection) const
{
    gcEntity* const pEntity = m_entity.Get();
    if (!pEntity) {
        stream.m_bSend = false;
        return;
    }
    cObjectKey(pEntity->GetGUID()).Write(stream);
    // Either byte of the CRC, chosen anew for each message, so that over
    // time both halves are compared.
    bool const bCRCLow = (cIRand() & 1u) != 0;
    stream.Write(bCRCLow ? 1u : 0u, 1, false);
    gcMsgReceive::WriteTemplate(stream, *pEntity);
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_ACK_WRITE);
    // This clears the send flag, and EndWrite sets it again for a group it acknowledges; with no
    // group due, the visit leaves it cleared.
    visitor.SetNetStream(&stream, hConnection, false, bCRCLow);
    pEntity->Replicate(&visitor);
}

void gcMsgAckEntityState::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServerOrClient(hConnection) || !gcMsgReceive::IsMapRunning()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    cObjectKey key;
    key.Read(stream);
    unsigned int nCRCLow = 0;
    stream.Read(nCRCLow, 1, false);
    bool bDynamic = false;
    cHandle const templateHandle = gcMsgReceive::ReadTemplate(stream, &bDynamic);
    // Past the end of the stream the key and template cannot be relied on, so no entity is looked
    // up and no destroy message is sent.
    if (stream.m_bOverflow)
        return;
    gcEntity* const pEntity = gcMsgReceive::FindEntity(key);
    if (!pEntity) {
        // The peer holds an entity this console no longer has.
        if (nwConnection* const pConnection = nwSocket::GetConnection(hConnection))
            pConnection->Send(nwConnection::nwSendMethod_Reliable, gcMsgEntityDestroy(key), 1, nullptr);
        gcMsgReceive::Skip(stream);
        return;
    }
    // The groups carry no identifiers, so a dynamic entity of another template could read the
    // bytes against the wrong groups.
    if (gcMsgReceive::IsInWorld(*pEntity) && (!bDynamic || gcMsgReceive::IsOfTemplate(*pEntity, templateHandle))) {
        gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_ACK_READ);
        visitor.SetNetStream(&stream, hConnection, false, nCRCLow != 0);
        pEntity->Replicate(&visitor);
    } else {
        gcMsgReceive::Skip(stream);
    }
    // The entity is recorded even when its groups were skipped.
    m_entity = cHandleT<gcEntity>(pEntity);
}
