#pragma once
// The packet transport under a socket: one local port, datagrams of up to
// 1,200 bytes, peers named by an nwAddress. The socket and its connections
// call the operations below; a transport implements the pure ones and may
// override the two packet hooks, which do nothing by default.
#include "net/nwAddress.h"

#include <cstdint>

class nwInPacket;
class nwOutPacket;

// The kind of transport asked of nwTransport::Create.
enum nwTransportType : int32_t {
    nwTransportType_Game = 0,
};

class nwTransport {
public:
    // The transport of a type on a local port (0: any free port); null when
    // the type has none.
    static nwTransport* Create(nwTransportType nType, unsigned short nPort);
    // Deletes pTransport through its destructor; nothing for null.
    static void Destroy(nwTransport* pTransport);

    // True at once for a packet of 0 bytes; otherwise the transport's send.
    bool Send(nwAddress const& address, nwOutPacket const& packet);
    // Clears the address and the length, puts the packet at bit 0 and asks
    // the transport for the next packet; false when none waits. On true the
    // packet's stream is bounded by the delivered length.
    bool Receive(nwInPacket* pPacket, nwAddress* pAddress, int* pnLength);

    // The virtual operations, in this order.
    // Not called by the network layer.
    virtual void Reserved0() {}
    // Fills *pAddress and returns true when the text names a peer.
    virtual bool ParseAddress(char const* pText, nwAddress* pAddress) = 0;
    // Not called by the network layer.
    virtual void Reserved1() {}
    // Sends the packet's bytes to the peer; false when the send failed.
    virtual bool SendPacket(nwAddress const& address, nwOutPacket const& packet) = 0;
    // Fills the packet's bytes (at most 1,200), the sender and the byte
    // length, leaving the packet's bit position where the blocks start;
    // false when no packet waits.
    virtual bool ReceivePacket(nwInPacket* pPacket, nwAddress* pAddress, int* pnLength) = 0;
    // Runs on every new, empty outgoing packet before anything is written;
    // may write a header of the transport's own.
    virtual void BeginPacket(nwOutPacket&) {}
    // Runs inside a connection's flush after the reliable block and the
    // block of method 0, before the block of method 1.
    virtual void PacketHook(nwOutPacket&) {}
    virtual ~nwTransport() = default;
};
