/*
 * Turns a peer's notice, which has no payload, into a reset of its own connection slot; notices
 * from other connections do nothing.
 */
#include "net/messages/gcMsgCinematicEnded.h"

#include "net/gcNetGame.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgCinematicEnded, 0)

void gcMsgCinematicEnded::Write(cOutStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle) const {}

void gcMsgCinematicEnded::Read(cInStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (gcMsgReceive::FromPeer(hConnection))
        gcNetGame::ResetNetworkConnection(gcMsgReceive::Slot(hConnection));
}
