/*
 * Carries packets over one datagram socket and converts between nwAddress words and the kit's
 * UDPAddress. Open binds the socket before it creates the object, which then owns the socket until
 * its destructor closes it. Sending and receiving work directly on the packet's bytes, and a
 * refused address or a failed call comes back as false.
 */
#include "net/nwUdpTransport.h"

#include "net/nwPacket.h"
#include "sdk/udp.h"

#include <cstdlib>
#include <cstring>

namespace {

// The longest host text "host:port" may carry.
constexpr size_t kMaxHostText = 255;

bool ToUdpAddress(nwAddress const& address, UDPAddress* pUdp)
{
    // Refused before the cast below could cut a port above 65535 short.
    if (address.m_nWords[1] == 0 || address.m_nWords[1] > 0xFFFF || address.m_nWords[2] || address.m_nWords[3] ||
        address.m_nWords[4])
        return false;
    pUdp->m_nHost = address.m_nWords[0];
    pUdp->m_nPort = static_cast<uint16_t>(address.m_nWords[1]);
    return true;
}

nwAddress FromUdpAddress(UDPAddress const& udp) { return nwAddress{{udp.m_nHost, udp.m_nPort, 0, 0, 0}}; }

} // namespace

nwUdpTransport* nwUdpTransport::Open(nwTransportType nType, unsigned short nPort)
{
    if (nType != nwTransportType_Game && nType != nwTransportType_Host)
        return nullptr;
    int32_t nSocket = UDPOpen(nPort);
    // Port 0 is not retried, as that would only repeat the same request.
    if (nSocket < 0 && nPort != 0 && nType == nwTransportType_Game)
        nSocket = UDPOpen(0);
    if (nSocket < 0)
        return nullptr;
    return new nwUdpTransport(nSocket);
}

nwUdpTransport::~nwUdpTransport() { UDPClose(m_nSocket); }

unsigned short nwUdpTransport::GetPort() const { return UDPGetPort(m_nSocket); }

bool nwUdpTransport::ParseAddress(char const* pText, nwAddress* pAddress)
{
    if (!pText || !pAddress)
        return false;
    // The last colon splits the text; one at the very start leaves no host.
    char const* const pColon = std::strrchr(pText, ':');
    if (!pColon || pColon == pText || static_cast<size_t>(pColon - pText) > kMaxHostText)
        return false;
    // The port: decimal digits only, 1 to 65535.
    char const* pPort = pColon + 1;
    // Five digits at most keep strtol in range; 70000 passes here and fails the range test below.
    if (!*pPort || std::strlen(pPort) > 5 || std::strspn(pPort, "0123456789") != std::strlen(pPort))
        return false;
    long const nPort = std::strtol(pPort, nullptr, 10);
    if (nPort < 1 || nPort > 0xFFFF)
        return false;
    char host[kMaxHostText + 1];
    std::memcpy(host, pText, static_cast<size_t>(pColon - pText));
    host[pColon - pText] = '\0';
    uint32_t nHost = 0;
    if (!UDPResolve(host, &nHost))
        return false;
    *pAddress = FromUdpAddress({nHost, static_cast<uint16_t>(nPort)});
    return true;
}

bool nwUdpTransport::SendPacket(nwAddress const& address, nwOutPacket const& packet)
{
    UDPAddress to;
    return ToUdpAddress(address, &to) && UDPSend(m_nSocket, to, packet.m_data, packet.GetByteLength());
}

bool nwUdpTransport::ReceivePacket(nwInPacket* pPacket, nwAddress* pAddress, int* pnLength)
{
    UDPAddress from;
    int32_t const nBytes = UDPReceive(m_nSocket, &from, pPacket->m_data, s_nPacketBytes);
    // An empty datagram of 0 bytes still counts as received; only a negative count means no
    // packet.
    if (nBytes < 0)
        return false;
    *pAddress = FromUdpAddress(from);
    *pnLength = nBytes;
    return true;
}
