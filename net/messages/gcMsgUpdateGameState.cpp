/*
 * Copies the game's replicated groups from the server to a client, with the forced bit passed to
 * both the writing and the reading of them.
 */
#include "net/messages/gcMsgUpdateGameState.h"

#include "net/messages/gcMsgReceive.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcGame.h"

GC_MSG_REGISTER(gcMsgUpdateGameState, 0)

void gcMsgUpdateGameState::Write(cOutStream& stream, nwSocketHandle, nwAddress const&,
                                 nwConnectionHandle hConnection) const
{
    stream.Write(m_bForced ? 1u : 0u, 1, false);
    // Without a game the message still goes out, holding the forced bit alone.
    if (gcGame::s_pGame)
        gcMsgReceive::WriteUpdate(stream, hConnection, m_bForced, *gcGame::s_pGame);
}

void gcMsgUpdateGameState::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServer(hConnection)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_bForced = gcMsgReceive::ReadBit(stream);
    // With no game here the groups stay unread; nwConnection gives each message its own stream, so
    // the next one is unaffected.
    if (gcGame::s_pGame)
        gcMsgReceive::ReadUpdate(stream, hConnection, m_bForced, *gcGame::s_pGame);
}
