/*
 * Answers the server's empty request by sending this console's current loaded state back,
 * reliably, on the connection the request came in on.
 */
#include "net/messages/gcMsgRequestLoadedState.h"

#include "camera/gcStreamedCinematic.h"
#include "game/gcMap.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgLoadedState.h"
#include "net/messages/gcMsgReceive.h"
#include "net/nwSocket.h"

GC_MSG_REGISTER(gcMsgRequestLoadedState, 0)

void gcMsgRequestLoadedState::Write(cOutStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle) const {}

void gcMsgRequestLoadedState::Read(cInStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    // With no payload there is nothing to skip on the way out. A load request id of 0 gets no
    // answer.
    if (!gcMsgReceive::FromServer(hConnection) || gcStreamedCinematic::IsFullscreenPlaying() ||
        !gcMsgReceive::IsGateOpen() || gcMap::Get()->GetLoadRequestId() == 0)
        return;
    bool const bClient = (gcNetGame::s_nFlags & gcNetGame::s_nClient) != 0;
    nwSocket::GetConnection(hConnection)
        ->Send(nwConnection::nwSendMethod_Reliable, gcMsgLoadedState::CurrentState(bClient), 0, nullptr);
}
