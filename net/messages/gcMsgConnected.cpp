/*
 * Passes a client its id and stores it in the shared s_nServerClientId, accepting it only from the
 * server.
 */
#include "net/messages/gcMsgConnected.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgConnected, 0)

void gcMsgConnected::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    stream.Write(int{m_nClientId}, 8, true);
}

void gcMsgConnected::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServer(hConnection)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    int nClientId = 0;
    stream.Read(nClientId, 8, true);
    m_nClientId = static_cast<int8_t>(nClientId);
    // The shared id is replaced only after a complete read, so a truncated message leaves the
    // previous one in force.
    if (!stream.m_bOverflow)
        gcNetGame::s_nServerClientId = m_nClientId;
}
