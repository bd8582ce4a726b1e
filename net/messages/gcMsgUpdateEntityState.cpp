#include "net/messages/gcMsgUpdateEntityState.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgUpdateEntityState, 1)
GC_MSG_REGISTER(gcMsgUpdateEntityStateSimulated, 1)

void gcMsgUpdateEntityState::Write(cOutStream& stream, nwSocketHandle, nwAddress const&,
                                   nwConnectionHandle hConnection) const
{
    gcEntity* const pEntity = m_entity.Get();
    if (!pEntity || pEntity->GetNetClientId() < 0) {
        stream.m_bSend = false;
        return;
    }
    stream.Write(m_bForced ? 1u : 0u, 1, false);
    cObjectKey(pEntity->GetGUID()).Write(stream);
    gcMsgReceive::WriteTemplate(stream, *pEntity);
    gcMsgReceive::WriteUpdate(stream, hConnection, m_bForced, *pEntity);
}

void gcMsgUpdateEntityState::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    ReadState(stream, hConnection);
}

void gcMsgUpdateEntityState::ReadState(cInStream& stream, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServerOrClient(hConnection) || !gcMsgReceive::IsMapRunning()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_bForced = gcMsgReceive::ReadBit(stream);
    cObjectKey key;
    key.Read(stream);
    bool bDynamic = false;
    cHandle const templateHandle = gcMsgReceive::ReadTemplate(stream, &bDynamic);
    if (stream.m_bOverflow)
        return;
    gcEntity* pEntity = gcMsgReceive::FindEntity(key);
    // An entity that is loaded but not in a world counts as missing; it is
    // not made a second time under the same key either.
    bool const bSkip = (pEntity && !gcMsgReceive::IsInWorld(*pEntity)) ||
        // This console owns the state of a network mode 0 entity it controls.
        (pEntity && (pEntity->m_nFlags & gcEntity::FLAG_NET_OWNED) && pEntity->IsLocallyControlled()) ||
        (pEntity && bDynamic && !gcMsgReceive::IsOfTemplate(*pEntity, templateHandle)) ||
        // A client's state is its word about an entity it owns; the host's
        // own entities and those of other clients are not its to write.
        (pEntity && !gcMsgReceive::IsOwnedBySender(*pEntity, hConnection));
    if (bSkip) {
        gcMsgReceive::Skip(stream);
        return;
    }
    if (!pEntity && bDynamic && templateHandle.Get())
        pEntity = gcMsgReceive::CreateDynamic(templateHandle, key, hConnection);
    m_entity = cHandleT<gcEntity>(pEntity);
    // Creation fails at the entity limit or when the pool is full.
    if (!pEntity || !gcMsgReceive::IsInWorld(*pEntity)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    gcMsgReceive::ReadUpdate(stream, hConnection, m_bForced, *pEntity);
    if (m_bForced && !stream.m_bOverflow)
        pEntity->m_nFlags |= gcEntity::FLAG_STATE_CONFIRMED;
}

void gcMsgUpdateEntityStateSimulated::Read(cInStream& stream, nwSocketHandle, nwAddress const&,
                                           nwConnectionHandle hConnection)
{
    ReadState(stream, hConnection);
    // Relayed from the host's own copy, written once for all connections:
    // it carries every group, not a per-connection delta.
    if (gcNetGame::IsHostSide() && m_entity.Get())
        gcNetGame::SendToAll(nwConnection::nwSendMethod_Unreliable, gcMsgUpdateEntityStateSimulated(m_entity), 1,
                             hConnection);
}
