/*
 * Keeps a fixed table of non-blocking IPv4 UDP sockets and passes outgoing datagrams through a
 * per-socket fault model before the system sees them. A socket's number is its slot in the table:
 * UDPOpen fills a slot, and the other socket calls look it up through Find, which turns away free
 * slots. UDPSend draws the faults and then sends, holds or drops the datagram, while UDPReceive
 * reads straight from the system with no faults applied. Faults must be set after opening, since
 * UDPOpen resets the whole slot.
 */
#include "sdk/udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The fault model's generator (splitmix64): the test face's own, so that a
// seeded run loses the same datagrams whatever the game's random sources do.
struct FaultRand {
    uint64_t m_nState = 1;
    double Next()
    {
        uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits scaled by 2^-53 give a value from 0 up to but not including 1, so with
        // UDPSend's "<" a rate of 0 never fires and a rate of 1 always does.
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }
};

struct Socket {
    // -1 marks the slot as free; the other fields then hold leftovers until UDPOpen resets them.
    int m_nFd = -1;
    uint16_t m_nPort = 0;
    UDPHostFaults m_faults;
    FaultRand m_rand;
    UDPHostCounts m_counts;
    // The datagram held back for reordering.
    bool m_bHeld = false;
    UDPAddress m_heldTo;
    int32_t m_nHeldBytes = 0;
    uint8_t m_held[UDP_MAX_DATAGRAM];
};

Socket s_sockets[UDP_MAX_SOCKETS];
// -1 until the environment was read.
int s_nOpen = -1;
bool s_bNameLookup = true;

bool IsOpen()
{
    if (s_nOpen < 0) {
        char const* pValue = std::getenv("ENGINE_UDP_OPEN");
        // An unset variable also settles the answer, as 0, so the environment is read at most
        // once, and not at all if UDPHostSetOpen came first.
        s_nOpen = pValue && std::strcmp(pValue, "1") == 0;
    }
    return s_nOpen == 1;
}

Socket* Find(int32_t nSocket)
{
    if (nSocket < 0 || nSocket >= UDP_MAX_SOCKETS || s_sockets[nSocket].m_nFd < 0)
        return nullptr;
    return &s_sockets[nSocket];
}

sockaddr_in ToSockAddr(UDPAddress const& address)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(address.m_nHost);
    addr.sin_port = htons(address.m_nPort);
    return addr;
}

bool RawSend(Socket& socket, UDPAddress const& to, void const* pData, int32_t nBytes)
{
    sockaddr_in const addr = ToSockAddr(to);
    ssize_t const nSent = sendto(socket.m_nFd, pData, static_cast<size_t>(nBytes), 0,
                                 reinterpret_cast<sockaddr const*>(&addr), sizeof addr);
    // A failed sendto returns -1, which can't equal nBytes because UDPSend admits only 0 and up.
    if (nSent != nBytes)
        return false;
    ++socket.m_counts.m_nSent;
    socket.m_counts.m_nBytesSent += static_cast<uint32_t>(nBytes);
    return true;
}

} // namespace

int32_t UDPOpen(uint16_t nPort)
{
    // The lowest free slot is taken, so numbers are reused: with 0, 1 and 2 open, closing 1 makes
    // the next open return 1, and an old copy of that number then reaches the new socket.
    int32_t nSlot = 0;
    while (nSlot < UDP_MAX_SOCKETS && s_sockets[nSlot].m_nFd >= 0)
        ++nSlot;
    if (nSlot == UDP_MAX_SOCKETS)
        return -1;
    int const nFd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (nFd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(IsOpen() ? INADDR_ANY : UDP_HOST_LOOPBACK);
    addr.sin_port = htons(nPort);
    socklen_t nLength = sizeof addr;
    // getsockname overwrites addr with the bound address, which is how a request for port 0 learns
    // the port the system picked.
    if (bind(nFd, reinterpret_cast<sockaddr const*>(&addr), sizeof addr) != 0 ||
        getsockname(nFd, reinterpret_cast<sockaddr*>(&addr), &nLength) != 0) {
        close(nFd);
        return -1;
    }
    Socket& socket = s_sockets[nSlot];
    // Clears the previous user's faults, counts and held datagram, which UDPClose leaves in place.
    socket = Socket{};
    socket.m_nFd = nFd;
    socket.m_nPort = ntohs(addr.sin_port);
    return nSlot;
}

void UDPClose(int32_t nSocket)
{
    if (Socket* pSocket = Find(nSocket)) {
        close(pSocket->m_nFd);
        pSocket->m_nFd = -1;
    }
}

uint16_t UDPGetPort(int32_t nSocket)
{
    Socket const* pSocket = Find(nSocket);
    return pSocket ? pSocket->m_nPort : 0;
}

bool UDPSend(int32_t nSocket, UDPAddress const& to, void const* pData, int32_t nBytes)
{
    Socket* const pSocket = Find(nSocket);
    if (!pSocket || nBytes < 0 || nBytes > UDP_MAX_DATAGRAM || (nBytes > 0 && !pData))
        return false;
    Socket& socket = *pSocket;
    // Three draws for every datagram, whatever the rates, so that a seed
    // gives the same faults however the rates are set.
    bool const bLose = socket.m_rand.Next() < socket.m_faults.m_fLoss;
    bool const bHold = socket.m_rand.Next() < socket.m_faults.m_fReorder;
    bool const bDuplicate = socket.m_rand.Next() < socket.m_faults.m_fDuplicate;
    bool const bWasHeld = socket.m_bHeld;
    bool bSent = true;
    if (bLose) {
        ++socket.m_counts.m_nLost;
    } else if (bHold && !bWasHeld) {
        // Only one datagram waits at a time. With a reorder rate of 1 and no loss, A is held, B
        // goes out followed by A, then C is held, so A B C D arrive on the wire as B A D C. The
        // duplicate draw is ignored for a held datagram.
        ++socket.m_counts.m_nReordered;
        socket.m_bHeld = true;
        socket.m_heldTo = to;
        socket.m_nHeldBytes = nBytes;
        if (nBytes > 0)
            std::memcpy(socket.m_held, pData, static_cast<size_t>(nBytes));
        return true;
    } else {
        bSent = RawSend(socket, to, pData, nBytes);
        if (bSent && bDuplicate && RawSend(socket, to, pData, nBytes))
            ++socket.m_counts.m_nDuplicated;
    }
    // Runs even when the current datagram was lost, so the held one waits for just one further
    // accepted send. Its own result is dropped: bSent speaks for the current datagram only.
    if (bWasHeld) {
        socket.m_bHeld = false;
        RawSend(socket, socket.m_heldTo, socket.m_held, socket.m_nHeldBytes);
    }
    return bSent;
}

int32_t UDPReceive(int32_t nSocket, UDPAddress* pFrom, void* pData, int32_t nCapacity)
{
    Socket* const pSocket = Find(nSocket);
    // The capacity check is what lets recvfrom below write up to UDP_MAX_DATAGRAM bytes.
    if (!pSocket || !pData || nCapacity < UDP_MAX_DATAGRAM)
        return -1;
    for (;;) {
        // Set afresh on each pass because recvfrom overwrites the length.
        sockaddr_in addr{};
        socklen_t nLength = sizeof addr;
        // MSG_TRUNC gives the datagram's whole length, so an oversized one
        // is seen for what it is and dropped rather than taken cut short.
        ssize_t const nBytes = recvfrom(pSocket->m_nFd, pData, static_cast<size_t>(UDP_MAX_DATAGRAM), MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&addr), &nLength);
        if (nBytes < 0) {
            // A refused earlier send (no one listening on a local port)
            // reports here; it is not a datagram.
            if (errno == ECONNREFUSED || errno == EINTR)
                continue;
            // An empty queue ends here too, since the non-blocking socket reports it as an error.
            return -1;
        }
        if (nBytes > UDP_MAX_DATAGRAM) {
            ++pSocket->m_counts.m_nOversized;
            continue;
        }
        ++pSocket->m_counts.m_nReceived;
        if (pFrom) {
            pFrom->m_nHost = ntohl(addr.sin_addr.s_addr);
            pFrom->m_nPort = ntohs(addr.sin_port);
        }
        // An empty datagram returns 0, so callers must test for a negative result to know that
        // none waits.
        return static_cast<int32_t>(nBytes);
    }
}

bool UDPResolve(char const* pHost, uint32_t* pAddress)
{
    if (!pHost || !*pHost || !pAddress)
        return false;
    in_addr numeric{};
    if (inet_pton(AF_INET, pHost, &numeric) == 1) {
        *pAddress = ntohl(numeric.s_addr);
        return true;
    }
    // Dotted numbers were settled above without the resolver, whose lookup may block.
    if (!s_bNameLookup)
        return false;
    // Restricting the family to IPv4 is what makes the sockaddr_in cast below valid; the first
    // result is used.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* pResult = nullptr;
    if (getaddrinfo(pHost, nullptr, &hints, &pResult) != 0 || !pResult)
        return false;
    *pAddress = ntohl(reinterpret_cast<sockaddr_in const*>(pResult->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(pResult);
    return true;
}

void UDPHostSetOpen(bool bOpen) { s_nOpen = bOpen ? 1 : 0; }

void UDPHostSetNameLookup(bool bLookUp) { s_bNameLookup = bLookUp; }

bool UDPHostSetFaults(int32_t nSocket, UDPHostFaults const& faults)
{
    Socket* const pSocket = Find(nSocket);
    if (!pSocket)
        return false;
    pSocket->m_faults = faults;
    // Setting the same faults again restarts the same sequence of draws; counts and a held
    // datagram are kept.
    pSocket->m_rand.m_nState = faults.m_nSeed;
    return true;
}

UDPHostCounts UDPHostGetCounts(int32_t nSocket)
{
    Socket const* pSocket = Find(nSocket);
    return pSocket ? pSocket->m_counts : UDPHostCounts{};
}
