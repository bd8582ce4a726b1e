/*
 * Encodes voice status changes and applies them on arrival. Write sends just the fields of the
 * message's kind and Read takes them in the same order, so the two switches must change together.
 * For targets and availability, a status about a numbered talker goes to the lobby, if there is
 * one, while a request with talker -1 is handled under the sender's number, taken from the
 * connection handle and not from the payload. Channel and permission changes go straight to
 * nwHeadset, whatever the talker.
 */
#include "net/nwMsgVoiceUpdateStatus.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "net/nwHeadset.h"
#include "net/nwMsgBuffer.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"

nwMsgType const& nwMsgVoiceUpdateStatus::Type()
{
    return nwMsgRegisteredType<nwMsgVoiceUpdateStatus>("nwMsgVoiceUpdateStatus");
}

void nwMsgVoiceUpdateStatus::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    stream.Write(int{m_nTalker}, 4, true);
    stream.Write(unsigned{m_nKind}, 2, false);
    switch (m_nKind) {
    case 0:
        stream.Write(int{m_nTarget}, 4, true);
        stream.Write(unsigned{m_bFlag}, 1, false);
        break;
    case 1:
        stream.Write(unsigned{m_bFlags[0]}, 1, false);
        stream.Write(unsigned{m_bFlags[1]}, 1, false);
        break;
    case 2: stream.Write(int{m_nChannel}, 4, true); break;
    default: stream.Write(unsigned{m_bAllow}, 1, false); break;
    }
}

namespace {

bool ReadBit(cInStream& stream)
{
    unsigned nBit = 0;
    stream.Read(nBit, 1, false);
    return nBit != 0;
}

// Four signed bits hold -8 to 7, so narrowing the value to int8_t loses nothing.
int8_t ReadSmall(cInStream& stream)
{
    int nValue = 0;
    stream.Read(nValue, 4, true);
    return static_cast<int8_t>(nValue);
}

} // namespace

void nwMsgVoiceUpdateStatus::Read(cInStream& stream, nwSocketHandle hSocket, nwAddress const&,
                                  nwConnectionHandle hConnection)
{
    nwSocket* const pSocket = nwSocket::GetSocket(hSocket);
    if (!pSocket || !nwSocket::GetConnection(hConnection))
        return;
    m_nTalker = ReadSmall(stream);
    unsigned nKind = 0;
    stream.Read(nKind, 2, false);
    m_nKind = static_cast<uint8_t>(nKind);
    // One above the low byte of the handle: a low byte of 2 gives talker 3, and 0 stays free for
    // the console's own talker.
    int const nSender = static_cast<int>(hConnection & 0xFFu) + 1;
    nwLobby* const pLobby = nwNetwork::GetLobby();
    switch (m_nKind) {
    case 0:
        m_nTarget = ReadSmall(stream);
        m_bFlag = ReadBit(stream);
        if (m_nTalker >= 0) {
            if (pLobby)
                pLobby->UpdateVoiceTarget(m_nTalker, m_bFlag);
        } else if (m_nTalker == -1) {
            // Target 0 is the reading console itself; target n is the peer in slot n - 1, so
            // target 3 looks up slot 2.
            if (m_nTarget == 0) {
                if (pLobby)
                    pLobby->UpdateVoiceTarget(nSender, m_bFlag);
            } else if (nwConnection* const pTarget = nwSocket::GetConnection(pSocket->GetConnection(m_nTarget - 1))) {
                // The target is outside data: only a slot of the table that
                // holds a connection is sent to.
                nwMsgVoiceUpdateStatus relay;
                // The relay's kind stays at its default 0, which makes it a target change too.
                relay.m_nTalker = static_cast<int8_t>(nSender);
                relay.m_nTarget = m_nTarget;
                relay.m_bFlag = m_bFlag;
                pTarget->Send(nwConnection::nwSendMethod_Reliable, relay, 0, nullptr);
            }
        }
        break;
    case 1:
        m_bFlags[0] = ReadBit(stream);
        m_bFlags[1] = ReadBit(stream);
        if (m_nTalker >= 0) {
            if (pLobby)
                pLobby->UpdateVoiceAvailable(m_nTalker, m_bFlags[0], m_bFlags[1]);
        } else {
            // The sender's number replaces the -1, so a receiver takes the relay as a status about
            // that talker and does not relay it again.
            nwMsgVoiceUpdateStatus relay;
            relay.m_nTalker = static_cast<int8_t>(nSender);
            relay.m_nKind = 1;
            relay.m_bFlags[0] = m_bFlags[0];
            relay.m_bFlags[1] = m_bFlags[1];
            pSocket->SendToAll(nwConnection::nwSendMethod_Reliable, relay, 0, hConnection);
            if (pLobby)
                pLobby->UpdateVoiceAvailable(nSender, m_bFlags[0], m_bFlags[1]);
            // Either flag is enough to count the sender's voice as available.
            nwHeadset::SetVoiceAvailableIndex(nSender, m_bFlags[0] || m_bFlags[1]);
        }
        break;
    case 2:
        m_nChannel = ReadSmall(stream);
        nwHeadset::SetChannelIndex(nSender, m_nChannel);
        break;
    // Two bits give 0 to 3, so this is kind 3.
    default:
        m_bAllow = ReadBit(stream);
        nwHeadset::AllowVoice(m_bAllow);
        break;
    }
}
