#include "net/nwSocket.h"

#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "core/cRand.h"
#include "net/nwConfigBase.h"
#include "net/nwNetwork.h"

#include <new>

nwSocket* nwSocket::s_pSocket = nullptr;

namespace {

// The largest reliable buffer size a socket takes, in bytes.
constexpr int64_t s_nMaxBufferSize = 0x1000000;

// A handle's tag: the low 16 bits of a random draw with bit 0 set.
uint32_t DrawTag() { return ((cIRand() & 0xFFFFu) | 1u) << 16; }

} // namespace

cMemPool* nwNetwork::GetMemPool()
{
    // Sized once, by the configuration current at the first call: room for
    // one connection's two reliable buffers plus the socket, its table and
    // the connection objects. The configured size is outside data: it is
    // taken within 0 to 16 MiB so that the sum cannot overflow.
    static cDynamicMemPool* s_pPool = nullptr;
    if (!s_pPool) {
        int64_t nBufferSize = nwConfigBase::s_pInstance ? nwConfigBase::s_pInstance->m_nReliableBufferSize : 0x4000;
        nBufferSize = nBufferSize < 0 ? 0 : nBufferSize > s_nMaxBufferSize ? s_nMaxBufferSize : nBufferSize;
        // Kept until the program ends, like the pools of the other layers.
        alignas(cDynamicMemPool) static unsigned char s_storage[sizeof(cDynamicMemPool)];
        s_pPool = new (s_storage) cDynamicMemPool("nwNetwork", static_cast<unsigned>(2 * nBufferSize + 0x13000), 0);
    }
    return s_pPool;
}

nwSocket::nwSocket(nwSocketHandle hSocket, unsigned int nGameVersion, int nMaxConnections, int nBufferSize)
    : m_hSocket(hSocket), m_nGameVersion(nGameVersion), m_nMaxConnections(nMaxConnections), m_nBufferSize(nBufferSize)
{
}

nwSocket::~nwSocket()
{
    for (int i = 0; i < m_nMaxConnections; ++i) {
        if (m_ppConnections[i]) {
            m_ppConnections[i]->Close();
            delete m_ppConnections[i];
        }
    }
    delete[] m_ppConnections;
    if (s_pSocket == this)
        s_pSocket = nullptr;
}

nwSocketHandle nwSocket::Create(unsigned int nGameVersion, int nMaxConnections, int nBufferSize)
{
    if (s_pSocket || nMaxConnections < 0 || nMaxConnections > 256)
        return 0;
    auto* const pSocket = new nwSocket(DrawTag(), nGameVersion, nMaxConnections, nBufferSize);
    pSocket->m_ppConnections = new nwConnection*[static_cast<size_t>(nMaxConnections)]();
    s_pSocket = pSocket;
    return pSocket->m_hSocket;
}

void nwSocket::Destroy() { delete this; }

nwSocket* nwSocket::GetSocket(nwSocketHandle hSocket)
{
    return hSocket != 0 && s_pSocket && s_pSocket->m_hSocket == hSocket ? s_pSocket : nullptr;
}

nwConnection* nwSocket::GetConnection(nwConnectionHandle hConnection)
{
    // Bits 8 to 15 name the socket: the table's only entry is 0.
    if (hConnection == 0 || ((hConnection >> 8) & 0xFFu) != 0 || !s_pSocket)
        return nullptr;
    int const nSlot = static_cast<int>(hConnection & 0xFFu);
    if (nSlot >= s_pSocket->m_nMaxConnections)
        return nullptr;
    nwConnection* const pConnection = s_pSocket->m_ppConnections[nSlot];
    return pConnection && pConnection->m_hConnection == hConnection ? pConnection : nullptr;
}

nwConnectionHandle nwSocket::GetConnection(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_nMaxConnections || !m_ppConnections[nIndex])
        return 0;
    return m_ppConnections[nIndex]->m_hConnection;
}

nwConnectionHandle nwSocket::CreateConnection(nwAddress const& address,
                                              void (*pErrorCallback)(nwConnectionHandle,
                                                                     nwConnection::nwConnectionError))
{
    for (int i = 0; i < m_nMaxConnections; ++i) {
        if (m_ppConnections[i])
            continue;
        nwConnectionHandle const hConnection = DrawTag() | static_cast<uint32_t>(i);
        m_ppConnections[i] = new nwConnection(this, hConnection, m_nBufferSize, address, pErrorCallback);
        return hConnection;
    }
    return 0;
}

void nwSocket::DestroyConnection(nwConnectionHandle hConnection)
{
    nwConnection* const pConnection = GetConnection(hConnection);
    if (!pConnection || pConnection->m_pSocket != this)
        return;
    m_ppConnections[hConnection & 0xFFu] = nullptr;
    delete pConnection;
}

void nwSocket::SendToAll(nwConnection::nwSendMethod nMethod, nwMsg const& msg, unsigned int nMask,
                         nwConnectionHandle hExcept)
{
    uint8_t buffer[nwConnection::s_nPacketCapacity] = {};
    cOutStream stream(buffer, sizeof buffer);
    if (!nwConnection::BuildMessage(msg, stream, m_hSocket, nwAddress{}, 0))
        return;
    for (int i = 0; i < m_nMaxConnections; ++i)
        if (m_ppConnections[i] && m_ppConnections[i]->m_hConnection != hExcept)
            m_ppConnections[i]->Send(nMethod, msg, nMask, &stream);
}
