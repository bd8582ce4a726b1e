#include "net/messages/gcMsgUpdatePlayerState.h"

#include "net/messages/gcMsgReceive.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"

GC_MSG_REGISTER(gcMsgUpdatePlayerState, 0)

void gcMsgUpdatePlayerState::Write(cOutStream& stream, nwSocketHandle, nwAddress const&,
                                   nwConnectionHandle hConnection) const
{
    stream.Write(m_bForced ? 1u : 0u, 1, false);
    stream.Write(m_nPlayer, 4, true);
    gcPlayer* const pPlayer = gcPlayer::Get(static_cast<int>(m_nPlayer));
    if (!pPlayer) {
        stream.m_bSend = false;
        return;
    }
    // The visitor clears the send flag; a group that goes out sets it.
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
    visitor.SetNetStream(&stream, hConnection, m_bForced, true);
    pPlayer->Replicate(&visitor);
}

void gcMsgUpdatePlayerState::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcNetGame::IsMapReady())
        return;
    unsigned int nForced = 0;
    stream.Read(nForced, 1, false);
    m_bForced = nForced != 0;
    stream.Read(m_nPlayer, 4, true);
    gcPlayer* const pPlayer = gcPlayer::Get(static_cast<int>(m_nPlayer));
    if (!pPlayer)
        return;
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_UPDATE_READ);
    visitor.SetNetStream(&stream, hConnection, m_bForced, true);
    pPlayer->Replicate(&visitor);
}
