/*
 * Acknowledges one player record, and on receipt checks the CRC bytes against the history kept for
 * the sender's slot. The player number and byte choice come first because Read needs both before
 * it can visit the groups.
 */
#include "net/messages/gcMsgAckPlayerState.h"

#include "net/messages/gcMsgReceive.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cRand.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"

GC_MSG_REGISTER(gcMsgAckPlayerState, 1)

void gcMsgAckPlayerState::Write(cOutStream& stream, nwSocketHandle, nwAddress const&,
                                nwConnectionHandle hConnection) const
{
    stream.Write(m_nPlayer, 4, true);
    bool const bCRCLow = (cIRand() & 1u) != 0;
    stream.Write(bCRCLow ? 1u : 0u, 1, false);
    gcPlayer* const pPlayer = gcPlayer::Get(static_cast<int>(m_nPlayer));
    if (!pPlayer) {
        // The number and choice bit are already in the stream by now; clearing the send flag is
        // what cancels the message.
        stream.m_bSend = false;
        return;
    }
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_ACK_WRITE);
    // The record's groups decide whether the message goes: the send flag is cleared here and set
    // again by EndWrite for an acknowledged group.
    visitor.SetNetStream(&stream, hConnection, false, bCRCLow);
    pPlayer->Replicate(&visitor);
}

void gcMsgAckPlayerState::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromPeer(hConnection) || !gcMsgReceive::IsGateOpen()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    stream.Read(m_nPlayer, 4, true);
    unsigned int nCRCLow = 0;
    stream.Read(nCRCLow, 1, false);
    // An overflow is treated like an unknown player, so a truncated number selects no record.
    gcPlayer* const pPlayer = stream.m_bOverflow ? nullptr : gcPlayer::Get(static_cast<int>(m_nPlayer));
    if (!pPlayer)
        return;
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_ACK_READ);
    visitor.SetNetStream(&stream, hConnection, false, nCRCLow != 0);
    pPlayer->Replicate(&visitor);
}
