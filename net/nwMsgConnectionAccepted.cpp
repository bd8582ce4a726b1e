/*
 * Turns an empty message into a state change on the connection it arrived on; a handle without a
 * connection is ignored.
 */
#include "net/nwMsgConnectionAccepted.h"

#include "net/nwMsgBuffer.h"
#include "net/nwSocket.h"

nwMsgType const& nwMsgConnectionAccepted::Type()
{
    return nwMsgRegisteredType<nwMsgConnectionAccepted>("nwMsgConnectionAccepted");
}

void nwMsgConnectionAccepted::Write(cOutStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle) const {}

void nwMsgConnectionAccepted::Read(cInStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (nwConnection* const pConnection = nwSocket::GetConnection(hConnection)) {
        pConnection->m_nState = nwConnection::s_nConnected;
        // The last pong starts at the connection's current time, not at an older value.
        pConnection->m_nLastPongReceived = pConnection->m_nNow;
    }
}
