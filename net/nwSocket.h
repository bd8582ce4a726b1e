#pragma once
// The game socket: a fixed table of connections and the handles by which
// the rest of the system reaches sockets and connections, so that a stale
// handle never reaches a destroyed object. The socket table has one entry.
// This build has no packet transport, so no socket exists unless one is
// made with Create on the transport-less path the tests use.
#include "net/nwConnection.h"
#include "net/nwMsg.h"

#include <cstdint>

class nwSocket {
public:
    // A socket with room for nMaxConnections connections, entered in the
    // socket table; its handle, or 0 when the entry is taken or the table
    // cannot be allocated.
    static nwSocketHandle Create(unsigned int nGameVersion, int nMaxConnections, int nBufferSize);
    // Deletes the socket: every connection closed and deleted, the table
    // entry cleared.
    void Destroy();

    // The socket the handle names, or null.
    static nwSocket* GetSocket(nwSocketHandle hSocket);
    // The connection the handle names, or null (handle 0, another socket
    // index, a slot past the table, a slot reused).
    static nwConnection* GetConnection(nwConnectionHandle hConnection);

    nwSocketHandle GetHandle() const { return m_hSocket; }
    int GetMaxConnections() const { return m_nMaxConnections; }
    // The handle of the connection in slot nIndex, 0 for none.
    nwConnectionHandle GetConnection(int nIndex) const;
    // A connection in the first free slot (closed until it connects); its
    // handle, or 0 when the table is full.
    nwConnectionHandle CreateConnection(nwAddress const& address,
                                        void (*pErrorCallback)(nwConnectionHandle, nwConnection::nwConnectionError));
    // Deletes the connection the handle names and frees its slot.
    void DestroyConnection(nwConnectionHandle hConnection);
    // Serialises msg once and queues it on every connection but hExcept.
    void SendToAll(nwConnection::nwSendMethod nMethod, nwMsg const& msg, unsigned int nMask,
                   nwConnectionHandle hExcept);

private:
    nwSocket(nwSocketHandle hSocket, unsigned int nGameVersion, int nMaxConnections, int nBufferSize);
    ~nwSocket();

    nwSocketHandle m_hSocket;
    unsigned int m_nGameVersion;
    int m_nMaxConnections;
    int m_nBufferSize;
    nwConnection** m_ppConnections = nullptr;

    static nwSocket* s_pSocket;
};
