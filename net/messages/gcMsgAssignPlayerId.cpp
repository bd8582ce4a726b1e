/*
 * Gives a client its player by sending the controller, number, entity and name together. Read
 * takes in the whole message first and touches the player record only after the checks pass, so a
 * rejected message leaves that record as it was.
 */
#include "net/messages/gcMsgAssignPlayerId.h"

#include "net/messages/gcMsgReceive.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "net/gcNetText.h"

#include <cstring>

GC_MSG_REGISTER(gcMsgAssignPlayerId, 0)

void gcMsgAssignPlayerId::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    stream.Write(m_nControllerId, 5, true);
    stream.Write(m_nPlayer, 5, true);
    m_entity.Write(stream);
    gcWriteNetText(stream, m_sName);
}

void gcMsgAssignPlayerId::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServer(hConnection) || !gcMsgReceive::IsGateOpen()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    stream.Read(m_nControllerId, 5, true);
    stream.Read(m_nPlayer, 5, true);
    m_entity.Read(stream);
    gcReadNetText(stream, m_sName);
    // A number naming none of the eight records, or a controller id naming
    // no controller, is ignored.
    gcPlayer* const pPlayer = gcPlayer::Get(m_nPlayer);
    if (stream.m_bOverflow || !pPlayer || !gcMsgReceive::IsControllerId(m_nControllerId))
        return;
    // The name and entity are set before the controller is assigned, because the assignment fires
    // events whose handlers may look at the player.
    std::memcpy(pPlayer->m_sName, m_sName, sizeof m_sName);
    pPlayer->SetEntity(m_entity);
    pPlayer->AssignController(m_nControllerId, true);
}
