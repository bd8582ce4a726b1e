/*
 * Wraps the virtual packet operations in shared handling: creation, empty sends, and the resetting
 * and bounding of a received packet.
 */
#include "net/nwTransport.h"

#include "net/nwPacket.h"
#include "net/nwUdpTransport.h"

void nwInPacket::SetLength(int nLength)
{
    // A negative length becomes 0, and one past the buffer becomes s_nPacketBytes.
    m_nLength = nLength < 0 ? 0 : nLength > s_nPacketBytes ? s_nPacketBytes : nLength;
    m_nSize = m_nLength;
    m_bOverflow = false;
}

nwTransport* nwTransport::Create(nwTransportType nType, unsigned short nPort)
{
    return nwUdpTransport::Open(nType, nPort);
}

void nwTransport::Destroy(nwTransport* pTransport) { delete pTransport; }

bool nwTransport::Send(nwAddress const& address, nwOutPacket const& packet)
{
    return packet.GetByteLength() == 0 || SendPacket(address, packet);
}

bool nwTransport::Receive(nwInPacket* pPacket, nwAddress* pAddress, int* pnLength)
{
    *pAddress = nwAddress{};
    *pnLength = 0;
    pPacket->m_nBitPos = 0;
    // The whole buffer is opened first, since the delivered length is unknown until ReceivePacket
    // returns.
    pPacket->SetLength(s_nPacketBytes);
    if (!ReceivePacket(pPacket, pAddress, pnLength))
        return false;
    // The delivered length bounds every read of the packet's blocks.
    pPacket->SetLength(*pnLength);
    *pnLength = pPacket->m_nLength;
    return true;
}
