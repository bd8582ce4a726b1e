#pragma once
// A connection of the game socket to one peer, made and destroyed by its
// socket (net/nwSocket.h). Messages are queued on it by send method into a
// pending block of at most 1,023 bytes: per message a 6-bit type id and a
// 10-bit payload length (packed low bits first, so the first byte holds the
// id and the length's low 2 bits) and the payload. Flushing packs the
// pending blocks, acknowledgements and pings into packets of at most 1,200
// bytes for the socket's transport.
//
// A packet is a run of blocks, each starting with a 4-bit kind, every field
// low bits first and unaligned except where noted:
//   0 connect       random word, check word (32 bits compact), password
//                   length (16 bits compact), its 8-bit characters
//   1 reject        error code (signed 32 bits compact)
//   2 connectionless random word, check word (compact), aligned, one message
//   3 ping          sender's clock / 10, 12 bits
//   4 pong          the 12-bit value of the ping answered
//   5 disconnect
//   6 acknowledgement  last reliable block taken in order, 10 bits
//   7, 8, 9 data of methods 0, 1, 2: block number (10 bits), payload length
//                   n (10 bits), aligned, n bytes of messages
// The socket handles kinds 0 to 2, the connection kinds 3 to 9; a higher
// kind ends the reading of its packet.
//
// Method 2 delivers every block once and in order: sent blocks stay in the
// resend buffer until acknowledged and are resent every 0.4 s; blocks that
// arrive ahead of order wait in the early-block buffer. Methods 0 and 1
// drop blocks that arrive late or twice. The connection keeps its own clock,
// the sum of its update steps, for every timer.
#include "core/cPoolObject.h"
#include "core/cTimeValue.h"
#include "net/nwAddress.h"
#include "net/nwSocketHandles.h"

#include <cstdint>

class cInStream;
class cOutStream;
class nwInPacket;
class nwMsg;
class nwOutPacket;
class nwSocket;

class nwConnection : public cPoolObject {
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

    // The send channels: 0 and 1 unreliable and sequenced (1 packed last in
    // a packet), 2 reliable and ordered.
    enum nwSendMethod : int32_t {
        nwSendMethod_Unreliable = 0,
        nwSendMethod_UnreliableUnsequenced = 1,
        nwSendMethod_Reliable = 2,
        nwSendMethod_Count = 3,
    };

    // Block kinds of the packet format (see above).
    enum nwBlockKind : int32_t {
        nwBlockKind_Connect = 0,
        nwBlockKind_Reject = 1,
        nwBlockKind_Connectionless = 2,
        nwBlockKind_Ping = 3,
        nwBlockKind_Pong = 4,
        nwBlockKind_Disconnect = 5,
        nwBlockKind_Ack = 6,
        nwBlockKind_Data = 7, // + the send method
    };
    // The block kind of a send method's data.
    static constexpr int DataKind(nwSendMethod nMethod) { return int{nwBlockKind_Data} + int{nMethod}; }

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
    // The room of a packet and of a message's serialisation, in bytes.
    static constexpr int s_nPacketCapacity = 1200;
    // Block numbers count modulo 1,024; a block is new when 1 to 255 ahead
    // of the last one taken.
    static constexpr unsigned s_nNumberMask = 0x3FF;
    static constexpr unsigned s_nWindow = 255;

    // The timers, in ticks, computed from cTimeValue::TICKS_PER_SECOND at
    // start-up: acknowledgement 1/15 s, ping 0.5 s, resend and connect
    // repeat 0.4 s, timeout 10 s.
    static int32_t s_ackDelay;
    static int32_t s_pingDelay;
    static int32_t s_resendDelay;
    static int32_t s_timeoutDelay;

    // Owned by pSocket, under hConnection, peer at address, with reliable
    // buffers of nBufferSize bytes each (allocated later); closed, no
    // error, send mask 0.
    nwConnection(nwSocket* pSocket, nwConnectionHandle hConnection, int nBufferSize, nwAddress const& address,
                 void (*pErrorCallback)(nwConnectionHandle, nwConnectionError));
    // Frees the two reliable buffers.
    ~nwConnection();
    nwConnection(nwConnection const&) = delete;
    nwConnection& operator=(nwConnection const&) = delete;

    nwConnectionHandle GetHandle() const { return m_hConnection; }
    // Whether the peer has joined the game (send mask bit 0).
    bool IsReady() const { return (m_nSendMask & s_nSendMaskReady) != 0; }
    // The connection's clock: the sum of its update steps, in ticks.
    int32_t GetNow() const { return m_nNow; }
    // Link quality from 1 (smoothed round trip up to 0.25 s) to 0 (0.6 s
    // and more), linear between.
    float GetQuality() const;

    // Allocates the early-block and resend buffers from the network pool;
    // false, with error 3 and neither kept, when one fails.
    bool AllocateBuffers();
    // Client side: buffers, the password (7 characters kept), then connects
    // through the lobby when bLobby and there is one, else StartConnection.
    bool Connect(char const* pPassword, bool bLobby);
    // Connecting: sends the first connect packet.
    void StartConnection();
    // Server side, after the socket accepted the peer: buffers, connected,
    // and the accepted message as the first reliable block.
    bool Accept();
    // Closes without an error: a connecting or connected peer gets one
    // disconnect packet; nothing pending is flushed.
    void Close();
    // Records the first error (later ones are ignored), flushes what is
    // pending while connected, and closes.
    void SetError(nwConnectionError nError);

    // Queues msg by nMethod: dropped unless connected, when nMask shares no
    // bit with the send mask (a mask of 0 always sends), or when the
    // message's Write cancels it. A message that does not fit a block, or
    // whose serialisation overflowed, sets error 8. pPrebuilt is the
    // message already serialised, or null.
    void Send(nwSendMethod nMethod, nwMsg const& msg, unsigned int nMask, cOutStream* pPrebuilt);
    // Serialises msg into stream with the send flag set; the flag after
    // (a message's Write clears it to cancel the send).
    static bool BuildMessage(nwMsg const& msg, cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address,
                             nwConnectionHandle hConnection);
    // Sends one packet carrying the method's pending block, with the due
    // control blocks, resends and whatever other pending blocks fit.
    void Flush(nwSendMethod nMethod);
    // Moves the method's pending block (when there is one) into packet.
    void Flush(nwSendMethod nMethod, nwOutPacket& packet);
    // Connected only: every pending block, then every due resend.
    void FlushAll();

    // One block of kinds 3 to 9 whose kind the socket has read; false for
    // another kind and, skipping the packet's rest, when closed.
    bool Receive(int nKind, nwInPacket& packet);
    // Advances the clock by step and runs the timers; then reports the
    // error, when there is one, to the error callback.
    void Update(cTimeValue step);

    // Decodes the messages of a block's nBytes bytes and hands each to its
    // class's Read. bReliable tells the block's method; it does not change
    // the decoding.
    static void DispatchMessages(unsigned char* pBytes, int nBytes, nwSocketHandle hSocket, nwAddress const& address,
                                 nwConnectionHandle hConnection, bool bReliable);
    // Decodes one message of stream. A message of an unregistered type, or
    // whose length runs past the stream, is skipped.
    static void DispatchMessage(cInStream& stream, nwSocketHandle hSocket, nwAddress const& address,
                                nwConnectionHandle hConnection, bool bReliable);

    // Writes one data block: kind 7 + method, number, length, aligned bytes.
    void WriteBlock(nwSendMethod nMethod, nwOutPacket& packet, unsigned int nNumber, unsigned int nLength,
                    unsigned char* pBytes);
    // The due acknowledgement, ping and pong blocks.
    void SendAckAndPing(nwOutPacket& packet);
    // Keeps a sent reliable block for resending; false, with error 9, when
    // the resend buffer has no room.
    bool BufferOutBlock(unsigned int nNumber, int nLength, unsigned char* pBytes);
    // Writes the reliable blocks due for resending that fit nBudget bytes,
    // in the order sent.
    void ResendReliable(nwOutPacket& packet, int nBudget);
    // Keeps a reliable block that arrived ahead of order; dropped when it
    // is stored already or does not fit (the peer resends it).
    void BufferInBlock(unsigned int nNumber, unsigned char* pBytes, int nLength);
    // Delivers a reliable block in order, with the early blocks it frees.
    void ReceiveReliable(unsigned int nNumber, unsigned char* pBytes, int nLength);
    // Sends packet to address; a failed send sets error 6.
    bool TransportSend(nwAddress const& address, nwOutPacket const& packet);

    nwSocket* m_pSocket;
    nwConnectionHandle m_hConnection;
    // The peer's transport address.
    nwAddress m_address;
    nwConnectionError m_nError = nwConnectionError_None;
    uint32_t m_nState = s_nClosed;
    // Drawn when connecting through the lobby (bit 0 set); 0 otherwise.
    uint32_t m_nLobbyRequest = 0;
    uint32_t m_nSendMask = 0;
    // Ticks of the connection's own clock.
    int32_t m_nNow = 0;
    int32_t m_nLastConnectSent = 0;
    int32_t m_nLastReceive = 0;
    int32_t m_nLastAckSent = 0;
    int32_t m_nLastPingSent = 0;
    int32_t m_nLastPongReceived = 0;
    // The peer's ping time to echo (ticks, a multiple of 10); -1 for none.
    int32_t m_nPongDue = -1;
    // The last measured round trip, ticks modulo 4,096.
    int32_t m_nRoundTrip = 0;
    // Seconds.
    float m_fSmoothedRoundTrip = 0.0f;
    // Sent in the connect packet: at most 7 characters.
    char m_sPassword[8] = {};
    void (*m_pErrorCallback)(nwConnectionHandle, nwConnectionError);
    // Per send method: the pending block and its length in bytes, the
    // number of the last block sent and of the last one taken from the peer.
    uint8_t m_pendingBlocks[nwSendMethod_Count][s_nBlockCapacity] = {};
    int32_t m_nPendingBytes[nwSendMethod_Count] = {};
    uint32_t m_nLastSent[nwSendMethod_Count] = {};
    uint32_t m_nLastTaken[nwSendMethod_Count] = {};
    // Bytes of each reliable buffer.
    int32_t m_nBufferSize;
    // Early reliable blocks: entries of an 8-byte header (number, length)
    // and the payload padded to 4 bytes, in ascending number order.
    uint8_t* m_pEarlyBuffer = nullptr;
    int32_t m_nEarlyUsed = 0;
    // Sent reliable blocks not yet acknowledged: entries of a 12-byte
    // header (number, length, resend count, time of last send) and the
    // payload padded to 4 bytes, in the order sent.
    uint8_t* m_pResendBuffer = nullptr;
    int32_t m_nResendUsed = 0;
};
