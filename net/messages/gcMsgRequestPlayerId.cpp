/*
 * Asks the host for a player for one local controller, and on the host turns that request into an
 * assignment; Read must take the four fields in the order and widths Write gave them.
 */
#include "net/messages/gcMsgRequestPlayerId.h"

#include "net/messages/gcMsgReceive.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "net/gcNetText.h"
#include "net/nwSocket.h"

GC_MSG_REGISTER(gcMsgRequestPlayerId, 0)

void gcMsgRequestPlayerId::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    stream.Write(m_nControllerId, 5, true);
    gcWriteNetText(stream, m_sName);
    stream.Write(m_fJoinParam, true);
    stream.Write(m_nLoadId, 32, true);
}

void gcMsgRequestPlayerId::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    // Only a host hands out players.
    if (!gcMsgReceive::FromClient(hConnection) || !gcMsgReceive::IsGateOpen()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    stream.Read(m_nControllerId, 5, true);
    gcReadNetText(stream, m_sName);
    stream.Read(m_fJoinParam, true);
    stream.Read(m_nLoadId, 32, true);
    // All four reads come first, so one overflow test covers them. A request that belongs to
    // another map load is dropped unanswered, with the connection left open.
    if (stream.m_bOverflow || !gcMsgReceive::IsControllerId(m_nControllerId) ||
        m_nLoadId != gcMap::Get()->GetLoadRequestId())
        return;
    if (!gcPlayer::AssignClientPlayerId(hConnection, m_nControllerId, m_sName, m_fJoinParam))
        if (nwConnection* const pConnection = nwSocket::GetConnection(hConnection))
            pConnection->Close();
}
