/*
 * Copies one player record's replicated groups from the host side to a client, found on both ends
 * by the same player number.
 */
#include "net/messages/gcMsgUpdatePlayerState.h"

#include "net/messages/gcMsgReceive.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"

GC_MSG_REGISTER(gcMsgUpdatePlayerState, 0)

void gcMsgUpdatePlayerState::Write(cOutStream& stream, nwSocketHandle, nwAddress const&,
                                   nwConnectionHandle hConnection) const
{
    stream.Write(m_bForced ? 1u : 0u, 1, false);
    stream.Write(m_nPlayer, 4, true);
    // The bits already written do not matter when the player is missing: BuildMessage sees m_bSend
    // cleared and Send drops the whole message.
    gcPlayer* const pPlayer = gcPlayer::Get(static_cast<int>(m_nPlayer));
    if (!pPlayer) {
        stream.m_bSend = false;
        return;
    }
    gcMsgReceive::WriteUpdate(stream, hConnection, m_bForced, *pPlayer);
}

void gcMsgUpdatePlayerState::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServer(hConnection) || !gcMsgReceive::IsGateOpen()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_bForced = gcMsgReceive::ReadBit(stream);
    stream.Read(m_nPlayer, 4, true);
    // An overflow is turned into a null player, so a number cut short is never looked up.
    gcPlayer* const pPlayer = stream.m_bOverflow ? nullptr : gcPlayer::Get(static_cast<int>(m_nPlayer));
    if (!pPlayer)
        return;
    gcMsgReceive::ReadUpdate(stream, hConnection, m_bForced, *pPlayer);
}
