#include "net/messages/gcMsgUpdateGameState.h"

#include "net/messages/gcMsgReceive.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcGame.h"
#include "net/gcReplicationVisitor.h"

GC_MSG_REGISTER(gcMsgUpdateGameState, 0)

void gcMsgUpdateGameState::Write(cOutStream& stream, nwSocketHandle, nwAddress const&,
                                 nwConnectionHandle hConnection) const
{
    stream.Write(m_bForced ? 1u : 0u, 1, false);
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
    visitor.SetNetStream(&stream, hConnection, m_bForced, true);
    if (gcGame::s_pGame)
        gcGame::s_pGame->Replicate(&visitor);
}

void gcMsgUpdateGameState::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServer(hConnection)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    unsigned int nForced = 0;
    stream.Read(nForced, 1, false);
    m_bForced = nForced != 0;
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_UPDATE_READ);
    visitor.SetNetStream(&stream, hConnection, m_bForced, true);
    if (gcGame::s_pGame)
        gcGame::s_pGame->Replicate(&visitor);
}
