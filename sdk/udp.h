#pragma once
// The kit's datagram sockets on this host: non-blocking IPv4 UDP sockets.
// A socket binds 127.0.0.1, so only programs on this machine reach it,
// unless the environment's ENGINE_UDP_OPEN is "1" (or UDPHostSetOpen(true)
// was called before the socket was opened): it then binds every interface.
// Datagrams carry at most UDP_MAX_DATAGRAM bytes: a larger one is refused on
// sending and dropped on receipt, never cut short.
//
// Addresses are plain numbers: an IPv4 address in host byte order
// (127.0.0.1 is 0x7F000001) and a port.
//
// Functions named UDPHost... exist only on this host: the open setting and
// the test face. The test face gives each socket a fault model with a
// seeded generator of its own, applied to what the socket sends: a datagram
// may be lost, held back and sent after the socket's next datagram
// (reordered), or sent twice (duplicated); the socket counts what it did.
// A held datagram still waiting when the socket closes is lost.
//
// Main thread only: the sockets' table takes no lock.
#include <cstdint>

constexpr int32_t UDP_MAX_DATAGRAM = 1200;
// The socket table's size; UDPOpen fails when it is full.
constexpr int32_t UDP_MAX_SOCKETS = 16;

struct UDPAddress {
    uint32_t m_nHost = 0;
    uint16_t m_nPort = 0;
    bool operator==(UDPAddress const&) const = default;
};

// 127.0.0.1.
constexpr uint32_t UDP_HOST_LOOPBACK = 0x7F000001;

// Opens a socket bound to nPort (0: a free port the system picks, see
// UDPGetPort). Returns its number (0 or more), or -1 when the port is taken
// or no socket can be made.
int32_t UDPOpen(uint16_t nPort);
// Closes the socket; nothing for a number that names none.
void UDPClose(int32_t nSocket);
// The local port the socket is bound to; 0 for a number that names none.
uint16_t UDPGetPort(int32_t nSocket);
// Sends nBytes (0 to UDP_MAX_DATAGRAM) to the address. True when the
// datagram was handed to the network (a datagram the fault model loses
// counts as handed over); false for a bad socket, a size out of range or a
// send the system refuses.
bool UDPSend(int32_t nSocket, UDPAddress const& to, void const* pData, int32_t nBytes);
// Takes the next waiting datagram into pData (room for nCapacity bytes,
// which must hold UDP_MAX_DATAGRAM) and its sender into pFrom. Returns its
// length, or -1 when none waits. Oversized datagrams are skipped.
int32_t UDPReceive(int32_t nSocket, UDPAddress* pFrom, void* pData, int32_t nCapacity);
// The IPv4 address of dotted numbers ("127.0.0.1") or of a host name
// ("localhost", through the system's resolver); false when it names none.
bool UDPResolve(char const* pHost, uint32_t* pAddress);

// Host: whether sockets opened from now on bind every interface.
void UDPHostSetOpen(bool bOpen);
// Host: whether UDPResolve asks the system's resolver about names (the
// default); off, only dotted numbers resolve, so that a fuzzer's texts
// never wait on a name server.
void UDPHostSetNameLookup(bool bLookUp);

// Host: the fault model of one socket's sends; rates from 0 (never) to 1
// (always), drawn per datagram from the generator seeded with m_nSeed.
struct UDPHostFaults {
    double m_fLoss = 0;
    double m_fReorder = 0;
    double m_fDuplicate = 0;
    uint64_t m_nSeed = 1;
};
// What a socket did since it was opened.
struct UDPHostCounts {
    uint32_t m_nSent = 0;       // datagrams that left the socket (duplicates included)
    uint32_t m_nBytesSent = 0;  // their bytes
    uint32_t m_nLost = 0;       // datagrams the fault model dropped
    uint32_t m_nReordered = 0;  // datagrams held back behind the next one
    uint32_t m_nDuplicated = 0; // datagrams sent a second time
    uint32_t m_nReceived = 0;   // datagrams taken by UDPReceive
    uint32_t m_nOversized = 0;  // datagrams dropped on receipt for their size
};
// Sets the socket's fault model and reseeds its generator; false for a
// number that names no socket.
bool UDPHostSetFaults(int32_t nSocket, UDPHostFaults const& faults);
// The socket's counts; all zero for a number that names none.
UDPHostCounts UDPHostGetCounts(int32_t nSocket);
