#pragma once
// A connection of the game socket to one peer, made and destroyed by its
// socket (net/nwSocket.h). Messages are queued on it by send method into a
// pending block of at most 1,023 bytes: per message a 6-bit type id and a
// 10-bit payload length (packed low bits first, so the first byte holds the
// id and the length's low 2 bits) and the payload. Sending the blocks is the packet
// transport's work; this build has no transport, so a flush sends nothing.
#include "net/nwAddress.h"
#include "net/nwSocketHandles.h"

#include <cstdint>

class cOutStream;
class nwMsg;
class nwSocket;

class nwConnection {
public:
    // The first error a connection met; 0 while there is none. The game
    // globals' "ConnectionErrors" enumeration has one entry per value.
    enum nwConnectionError : int32_t {
        nwConnectionError_None = 0,
        // The peer's connect check word is wrong (game version or handshake).
        nwConnectionError_BadCheckWord = 1,
        // The peer's connection password differs from the socket's.
        nwConnectionError_BadPassword = 2,
        // The two reliable buffers could not be allocated.
        nwConnectionError_NoBufferMemory = 3,
        // The connection table is full, or no connection object was allocated.
        nwConnectionError_NoConnection = 4,
        // The socket's accept callback refused the peer.
        nwConnectionError_Refused = 5,
        // The peer disconnected, or the transport failed to send.
        nwConnectionError_Disconnected = 6,
        // Nothing was received from the peer for too long.
        nwConnectionError_Timeout = 7,
        // A message was too large for a block.
        nwConnectionError_MessageTooLarge = 8,
        // The reliable resend buffer had no room for a block.
        nwConnectionError_ResendBufferFull = 9,
        nwConnectionError_Reserved = 10,
        nwConnectionError_Count = 11,
    };

    // The send channels: 0 unreliable and sequenced, 1 unreliable, 2
    // reliable and ordered.
    enum nwSendMethod : int32_t {
        nwSendMethod_Unreliable = 0,
        nwSendMethod_UnreliableUnsequenced = 1,
        nwSendMethod_Reliable = 2,
        nwSendMethod_Count = 3,
    };

    // Connection states.
    static constexpr uint32_t s_nClosed = 0;
    static constexpr uint32_t s_nConnecting = 1;
    static constexpr uint32_t s_nConnected = 2;
    static constexpr uint32_t s_nLobbyConnecting = 3;
    // Bit 0 of the send mask: the peer has joined the game and is ready for
    // game traffic.
    static constexpr uint32_t s_nSendMaskReady = 0x1;
    // The room of a pending block; a block holds at most 1,023 bytes.
    static constexpr int s_nBlockCapacity = 1024;
    // The room a message is serialised into.
    static constexpr int s_nPacketCapacity = 1200;

    // Owned by pSocket, under hConnection, peer at address; closed, no
    // error, send mask 0.
    nwConnection(nwSocket* pSocket, nwConnectionHandle hConnection, int nBufferSize, nwAddress const& address,
                 void (*pErrorCallback)(nwConnectionHandle, nwConnectionError));

    nwConnectionHandle GetHandle() const { return m_hConnection; }
    // Whether the peer has joined the game (send mask bit 0).
    bool IsReady() const { return (m_nSendMask & s_nSendMaskReady) != 0; }

    // Queues pMsg by nMethod: dropped unless connected, when nMask shares
    // no bit with the send mask (a mask of 0 always sends), or when the
    // message's Write cancels it. A message too large for a block sets
    // error 8. pPrebuilt is the message already serialised, or null.
    void Send(nwSendMethod nMethod, nwMsg const& msg, unsigned int nMask, cOutStream* pPrebuilt);
    // Closed: no more traffic; the socket destroys it at its next update.
    void Close();
    // Records the first error and closes.
    void SetError(nwConnectionError nError);
    // Sends the method's pending block and empties it.
    void Flush(nwSendMethod nMethod);
    // Serialises msg into stream with the send flag set; the flag after
    // (a message's Write clears it to cancel the send).
    static bool BuildMessage(nwMsg const& msg, cOutStream& stream, uint32_t hSocket, nwAddress const& address,
                             nwConnectionHandle hConnection);

    nwSocket* m_pSocket;
    nwConnectionHandle m_hConnection;
    // The peer's transport address.
    nwAddress m_address;
    int32_t m_nBufferSize;
    nwConnectionError m_nError = nwConnectionError_None;
    uint32_t m_nState = s_nClosed;
    uint32_t m_nSendMask = 0;
    void (*m_pErrorCallback)(nwConnectionHandle, nwConnectionError);
    // Per send method, the pending block and its length in bytes.
    uint8_t m_pendingBlocks[nwSendMethod_Count][s_nBlockCapacity] = {};
    int32_t m_nPendingBytes[nwSendMethod_Count] = {};
};
