/*
 * Carries one block of voice data between consoles. A client plays what it reads under the talker
 * number in the message. A host puts the sender's number in its place, plays the data if it may
 * hear that talker, and then passes the message on through nwHeadset.
 */
#include "net/nwMsgVoice.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "net/nwHeadset.h"
#include "net/nwMsgBuffer.h"
#include "net/nwSocket.h"

nwMsgType const& nwMsgVoice::Type() { return nwMsgRegisteredType<nwMsgVoice>("nwMsgVoice"); }

void nwMsgVoice::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    stream.Write(int{m_nTalker}, 4, true);
    stream.Write(unsigned{m_nLength}, 10, true);
    stream.WriteRaw(m_nLength, m_data);
}

void nwMsgVoice::Read(cInStream& stream, nwSocketHandle hSocket, nwAddress const&, nwConnectionHandle hConnection)
{
    nwSocket* const pSocket = nwSocket::GetSocket(hSocket);
    if (!pSocket || !nwSocket::GetConnection(hConnection))
        return;
    int nTalker = 0;
    unsigned nLength = 0;
    stream.Read(nTalker, 4, true);
    stream.Read(nLength, 10, true);
    // The 10-bit length can say more than the message holds: such data is
    // neither stored nor played.
    if (nLength > s_nMaxData)
        return;
    m_nTalker = static_cast<int8_t>(nTalker);
    m_nLength = static_cast<uint16_t>(nLength);
    stream.ReadRaw(m_nLength, m_data);
    if (!pSocket->IsHosting()) {
        nwHeadset::ReceiveVoiceData(m_nTalker, m_data, m_nLength);
        return;
    }
    // A host names every talker by its connection: whatever the peer said.
    m_nTalker = static_cast<int8_t>((hConnection & 0xFFu) + 1);
    // A peer that may not talk is neither heard nor relayed.
    if (!nwHeadset::IsTalkingOrCanTalk(m_nTalker))
        return;
    if (nwHeadset::IsVoiceAvailable(0) && nwHeadset::OnSameChannel(0, m_nTalker))
        nwHeadset::ReceiveVoiceData(m_nTalker, m_data, m_nLength);
    // Relaying does not depend on the host hearing the data. It must follow the renumbering, since
    // this very message is sent on.
    nwHeadset::SendVoiceData(*this, hSocket, hConnection);
}
