/*
 * Spreads the end of an entity by its object key, with the host side deciding whether a client's
 * request counts. An accepted request is relayed first and then applied locally; a refused one
 * returns before either step.
 */
#include "net/messages/gcMsgEntityDestroy.h"

#include "core/cInStream.h"
#include "entity/gcEntity.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgEntityDestroy, 0)

void gcMsgEntityDestroy::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    m_key.Write(stream);
}

void gcMsgEntityDestroy::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServerOrClient(hConnection) || !gcMsgReceive::IsMapRunning()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_key.Read(stream);
    if (stream.m_bOverflow)
        return;
    gcEntity* const pEntity = gcMsgReceive::FindEntity(m_key);
    if (gcNetGame::IsHostSide()) {
        // Nor is an entity the client does not own: only its owner ends
        // it.
        if (pEntity && (pEntity->GetPlayerIndex() >= 0 || !gcMsgReceive::IsOwnedBySender(*pEntity, hConnection)))
            return;
        // The relay does not depend on finding the entity here, since other peers may still hold
        // it.
        gcNetGame::SendToAll(nwConnection::nwSendMethod_Reliable, *this, 1, hConnection);
    }
    // An entity controlled here is not destroyed on a peer's word, and the destroying flag keeps a
    // repeated message from calling Destroy again.
    if (pEntity && (pEntity->GetFlags() & cObject::FLAG_LOADED) && gcMsgReceive::IsInWorld(*pEntity) &&
        !pEntity->IsLocallyControlled() && !(pEntity->m_nFlags & gcEntity::FLAG_DESTROYING))
        pEntity->Destroy(0);
}
