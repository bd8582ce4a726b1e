#pragma once
// The game's packet transport on this host: one datagram socket of the
// kit's UDP stand-in (sdk/udp.h), so consoles on one machine (or on a
// network, when the kit's open setting binds every interface) play
// together. Packets go out as they are built, with no header of the
// transport's own; the two packet hooks do nothing.
//
// Address words: word 0 is the peer's IPv4 address in host byte order
// (127.0.0.1 is 0x7F000001), word 1 its port; words 2 to 4 are 0. Text
// addresses are "host:port", the host a name or dotted numbers and the port
// a decimal number from 1 to 65535.
//
// Ports: nwTransportType_Game binds the asked port or, when another socket
// on this machine holds it, a free one, so that a client started beside its
// host still runs (its host learns the port from its packets);
// nwTransportType_Host binds the asked port or fails, since peers must find
// a host where they look for it. Port 0 asks for a free port.
#include "net/nwTransport.h"

// The host's transport type: the asked port or nothing.
inline constexpr nwTransportType nwTransportType_Host = static_cast<nwTransportType>(1);

class nwUdpTransport : public nwTransport {
public:
    // A transport bound as the type says; null when no port can be bound.
    static nwUdpTransport* Open(nwTransportType nType, unsigned short nPort);
    ~nwUdpTransport() override;

    bool ParseAddress(char const* pText, nwAddress* pAddress) override;
    bool SendPacket(nwAddress const& address, nwOutPacket const& packet) override;
    bool ReceivePacket(nwInPacket* pPacket, nwAddress* pAddress, int* pnLength) override;

    // The kit's socket under the transport (for its test face).
    int32_t GetKitSocket() const { return m_nSocket; }
    // The local port bound.
    unsigned short GetPort() const;

private:
    explicit nwUdpTransport(int32_t nSocket) : m_nSocket(nSocket) {}

    int32_t m_nSocket;
};
