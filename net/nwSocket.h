#pragma once
// The game socket: one packet transport, a fixed table of connections and
// the handles by which the rest of the system reaches sockets and
// connections, so that a stale handle never reaches a destroyed object. The
// socket table has one entry. The socket reads every packet its transport
// delivers and routes its blocks: a known peer's go to its connection, the
// connect, reject and connectionless blocks the socket handles itself. A
// hosting socket checks each connect request (check word, password, the
// game's consent, room) and accepts the peer or answers with a reject.
//
// Everything lives in the network pool (nwNetwork::GetMemPool).
#include "core/cPoolObject.h"
#include "core/cTimeValue.h"
#include "net/nwConnection.h"
#include "net/nwMsg.h"
#include "net/nwTransport.h"

#include <cstdint>

class nwSocket : public cPoolObject {
public:
    // The fixed 32-bit constant mixed into every connect check word; the
    // same in every build that must talk together.
    static constexpr uint32_t s_nHandshakeConstant = 0x6E774B31;
    // The most connections a socket takes: a connection's slot is its
    // handle's low byte.
    static constexpr int s_nMaxConnectionLimit = 256;
    // The largest reliable buffer size a socket takes, in bytes.
    static constexpr int s_nMaxBufferSize = 0x1000000;
    // The most datagrams one update reads: a frame's work from the network
    // is bounded whatever the peers send (at most 64 x 1,200 bytes, some 16
    // times what a frame of a full game brings); the rest wait in the
    // transport for the next frame.
    static constexpr int s_nMaxPacketsPerUpdate = 64;
    // The most rejects one update sends: peers without a connection are
    // answered at a bounded rate. A refused peer repeats its connect every
    // 0.4 s and is answered then.
    static constexpr int s_nMaxRejectsPerUpdate = 8;
    // Failed joins: an address whose connect carried a wrong password is
    // not heard again for 0.4 s, doubling with each failure up to 256 x
    // 0.4 s (about 100 s); a join with the right password forgets them. A
    // peer that knows the password is never held: its first connect joins.
    static constexpr int s_nNumFailedJoins = 32;
    static constexpr int s_nMaxFailedJoinDoublings = 8;

    // A socket on the transport of nType at nPort with the game version,
    // room for nMaxConnections (0 to 256) connections and reliable buffers
    // of nBufferSize bytes (0 to 16 MiB); its handle, or 0 when the table's
    // entry is taken, an argument is out of range, the type has no
    // transport or an allocation fails.
    static nwSocketHandle Create(nwTransportType nType, unsigned short nPort, unsigned int nGameVersion,
                                 int nMaxConnections, int nBufferSize);
    // The same on a transport made by the caller, which the socket owns
    // from here on (destroyed at once when the socket is not made).
    static nwSocketHandle Create(nwTransport* pTransport, unsigned int nGameVersion, int nMaxConnections,
                                 int nBufferSize);
    // Closes every connection (a connected peer gets a disconnect block),
    // then deletes them, the transport and the socket. Called from inside
    // the socket's own UpdateAll or ReceivePackets (by a callback or a
    // message), the handles stop resolving at once and the object goes
    // when that call returns.
    void Destroy();

    // The socket the handle names, or null.
    static nwSocket* GetSocket(nwSocketHandle hSocket);
    // The connection the handle names, or null (handle 0, another socket
    // index, a slot past the table, a slot reused).
    static nwConnection* GetConnection(nwConnectionHandle hConnection);
    // Per frame: advances the socket's clock by step, ReceivePackets, then
    // every connection's Update in slot order; a connection closed after
    // its update is destroyed at once.
    static void UpdateAll(cTimeValue step);

    nwSocketHandle GetHandle() const { return m_hSocket; }
    int GetMaxConnections() const { return m_nMaxConnections; }
    unsigned int GetGameVersion() const { return m_nGameVersion; }
    nwTransport* GetTransport() const { return m_pTransport; }
    bool IsHosting() const { return m_bHosting; }
    // The handle of the connection in slot nIndex, 0 for none.
    nwConnectionHandle GetConnection(int nIndex) const;

    // Accepting connect requests: the password a peer must send (7
    // characters kept; null for none), the callback asked before accepting
    // (null accepts), the one told after, and the error callback every
    // accepted connection gets.
    void SetHosting(bool bHosting) { m_bHosting = bHosting; }
    void SetPassword(char const* pPassword);
    void SetCallbacks(bool (*pAccept)(), void (*pConnected)(nwConnectionHandle),
                      void (*pError)(nwConnectionHandle, nwConnection::nwConnectionError));

    // The transport's address parser.
    bool AddressFromString(char const* pText, nwAddress* pAddress) const;
    // Client side: a connection to address, connecting with the password;
    // its handle, or 0 (table full, no memory), leaving nothing behind.
    nwConnectionHandle Connect(nwAddress const& address, char const* pPassword, bool bLobby,
                               void (*pErrorCallback)(nwConnectionHandle, nwConnection::nwConnectionError));
    // A connection in the first free slot (closed until it connects); its
    // handle, or 0 when the table is full or the allocation failed.
    nwConnectionHandle CreateConnection(nwAddress const& address,
                                        void (*pErrorCallback)(nwConnectionHandle, nwConnection::nwConnectionError));
    // Deletes the connection the handle names and frees its slot.
    void DestroyConnection(nwConnectionHandle hConnection);
    // Serialises msg once and queues it on every connection but hExcept;
    // nothing when the message cancels the send.
    void SendToAll(nwConnection::nwSendMethod nMethod, nwMsg const& msg, unsigned int nMask,
                   nwConnectionHandle hExcept);
    // Every connection's FlushAll, in slot order.
    void FlushAll();

    // One packet holding a connect block; the transport's send result.
    bool SendConnect(nwAddress const& address, char const* pPassword);
    // One packet holding a reject block with nError; the send result.
    bool SendReject(nwAddress const& address, nwConnection::nwConnectionError nError);
    // Handles one connect block from address; hConnection is the
    // connection already known there, or 0.
    void ReceiveConnect(nwInPacket& packet, nwAddress const& address, nwConnectionHandle hConnection);
    // Reads and routes the waiting packets, at most s_nMaxPacketsPerUpdate,
    // answering at most s_nMaxRejectsPerUpdate of them with a reject.
    void ReceivePackets();
    // The socket's clock: the sum of its update steps, in ticks.
    int32_t GetNow() const { return m_nNow; }

    // Whether the check word c is right for the random word r.
    bool IsGenuine(uint32_t nRandom, uint32_t nCheck) const;
    // The check word for r with this socket's game version.
    uint32_t CheckWord(uint32_t nRandom) const;

private:
    nwSocket(nwTransport* pTransport, nwSocketHandle hSocket, unsigned int nGameVersion, int nMaxConnections,
             int nBufferSize);
    ~nwSocket();
    // Allocates and clears the connection table; false when that failed.
    bool Create();
    // The first slot whose connection has address; its handle, or 0.
    nwConnectionHandle FindConnection(nwAddress const& address) const;
    // The blocks of one received packet.
    void ReadPacket(nwInPacket& packet, nwAddress const& address);
    // A reject while this update's budget lasts; else none (see
    // s_nMaxRejectsPerUpdate).
    void Refuse(nwAddress const& address, nwConnection::nwConnectionError nError);
    // Whether the address failed a join and waits still.
    bool IsWaitingAfterFailedJoin(nwAddress const& address) const;
    // Records a failed join of the address (its wait grows) or, with
    // bFailed false, forgets the address's failures.
    void NoteJoin(nwAddress const& address, bool bFailed);

    // An address that failed to join: how often, and the clock time from
    // which it is heard again.
    struct FailedJoin {
        nwAddress m_address;
        int32_t m_nFailures = 0;
        int32_t m_nHeardFrom = 0;
    };

    nwTransport* m_pTransport;
    int32_t m_nBufferSize;
    int32_t m_nMaxConnections;
    nwConnection** m_ppConnections = nullptr;
    nwSocketHandle m_hSocket;
    unsigned int m_nGameVersion;
    char m_sPassword[8] = {};
    bool m_bHosting = false;
    bool (*m_pAcceptCallback)() = nullptr;
    void (*m_pConnectedCallback)(nwConnectionHandle) = nullptr;
    void (*m_pErrorCallback)(nwConnectionHandle, nwConnection::nwConnectionError) = nullptr;
    // Depth of UpdateAll and ReceivePackets calls running on this socket,
    // and whether Destroy came while one ran.
    int32_t m_nBusy = 0;
    bool m_bDestroyPending = false;
    int32_t m_nNow = 0;
    // Rejects this update may still send.
    int32_t m_nRejectsLeft = s_nMaxRejectsPerUpdate;
    FailedJoin m_failedJoins[s_nNumFailedJoins];

    static nwSocket* s_pSocket;
};
