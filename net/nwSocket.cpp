/*
 * Keeps the program's one game socket, its table of connections and the tagged handles that stand
 * for both. UpdateAll drives a frame: it advances the clock, drains waiting packets through
 * ReceivePackets and ReadPacket, then updates each connection and removes the closed ones.
 * ReadPacket offers a block to the sender's connection first; connect, reject and connectionless
 * blocks left over are handled here, and a connect passes through ReceiveConnect's checks before a
 * connection exists. Callbacks may destroy the socket in the middle of this, so m_nBusy counts the
 * running calls and the outermost one does the deletion.
 */
#include "net/nwSocket.h"

#include "core/cMemPool.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cRand.h"
#include "net/nwConfigBase.h"
#include "net/nwNetwork.h"
#include "net/nwPacket.h"

#include <cstring>

#include <new>

nwSocket* nwSocket::s_pSocket = nullptr;

namespace {

// A handle's tag: the low 16 bits of a random draw with bit 0 set.
uint32_t DrawTag() { return ((cIRand() & 0xFFFFu) | 1u) << 16; }

} // namespace

cMemPool* nwNetwork::GetMemPool()
{
    // Sized once, by the configuration current at the first call: room for
    // the two reliable buffers and the object of every connection a game
    // socket takes, plus 0x13000 bytes for the socket, its table and the
    // blocks' headers. The configured size is outside data: it is taken
    // within 0 to 16 MiB so that the sum cannot overflow.
    static cDynamicMemPool* s_pPool = nullptr;
    // A configuration installed or changed after the first call does not resize the pool.
    if (!s_pPool) {
        int64_t nBufferSize = nwConfigBase::s_pInstance ? nwConfigBase::s_pInstance->m_nReliableBufferSize : 0x4000;
        nBufferSize = nBufferSize < 0                  ? 0
            : nBufferSize > nwSocket::s_nMaxBufferSize ? nwSocket::s_nMaxBufferSize
                                                       : nBufferSize;
        // Kept until the program ends, like the pools of the other layers.
        alignas(cDynamicMemPool) static unsigned char s_storage[sizeof(cDynamicMemPool)];
        // With the default 0x4000 this gives 7 x 2 x 16,384 = 229,376 bytes of buffers, plus seven
        // connection objects and 77,824 bytes. The sum is done in 64 bits, and even 16 MiB buffers
        // keep it within the unsigned size passed below.
        int64_t const nSize =
            nwNetwork::s_nMaxGameConnections * (2 * nBufferSize + static_cast<int64_t>(sizeof(nwConnection))) + 0x13000;
        s_pPool = new (s_storage) cDynamicMemPool("nwNetwork", static_cast<unsigned>(nSize), 0);
    }
    return s_pPool;
}

nwSocket::nwSocket(nwTransport* pTransport, nwSocketHandle hSocket, unsigned int nGameVersion, int nMaxConnections,
                   int nBufferSize)
    : m_pTransport(pTransport), m_nBufferSize(nBufferSize), m_nMaxConnections(nMaxConnections), m_hSocket(hSocket),
      m_nGameVersion(nGameVersion)
{
}

nwSocket::~nwSocket()
{
    // The table pointer is tested because a socket whose table allocation failed is deleted with a
    // non-zero maximum and no table.
    for (int i = 0; i < m_nMaxConnections && m_ppConnections; ++i) {
        if (nwConnection* const pConnection = m_ppConnections[i]) {
            pConnection->Close();
            // The slot is emptied before the delete, so a handle lookup cannot reach a connection
            // that is being destroyed.
            m_ppConnections[i] = nullptr;
            delete pConnection;
        }
    }
    cMemPool::FreeToOwner(m_ppConnections);
    // The transport goes after the connections, since closing a connected one still sends a
    // disconnect block through it.
    nwTransport::Destroy(m_pTransport);
    // After a deferred Destroy the entry is already null or may name a newer socket, which must
    // stay registered.
    if (s_pSocket == this)
        s_pSocket = nullptr;
}

nwSocketHandle nwSocket::Create(nwTransportType nType, unsigned short nPort, unsigned int nGameVersion,
                                int nMaxConnections, int nBufferSize)
{
    // Tested before the transport is made, so a taken entry does not cost a transport on the port.
    if (s_pSocket)
        return 0;
    return Create(nwTransport::Create(nType, nPort), nGameVersion, nMaxConnections, nBufferSize);
}

nwSocketHandle nwSocket::Create(nwTransport* pTransport, unsigned int nGameVersion, int nMaxConnections,
                                int nBufferSize)
{
    // The slot is a handle's low byte and the maximum may come from the
    // command line: a table past 256 slots would hand out handles that
    // name other slots.
    if (!pTransport || s_pSocket || nMaxConnections < 0 || nMaxConnections > s_nMaxConnectionLimit || nBufferSize < 0 ||
        nBufferSize > s_nMaxBufferSize) {
        // Ownership of the transport passes on entry, so each failure has to release it: here and
        // below by hand, later through the socket's destructor.
        nwTransport::Destroy(pTransport);
        return 0;
    }
    nwSocket* const pSocket =
        new (nwNetwork::GetMemPool()) nwSocket(pTransport, DrawTag(), nGameVersion, nMaxConnections, nBufferSize);
    if (!pSocket) {
        nwTransport::Destroy(pTransport);
        return 0;
    }
    s_pSocket = pSocket;
    // A socket without its table is of no use: it goes at once, so that
    // the table's entry is free for the next attempt.
    if (!pSocket->Create()) {
        // The destructor also destroys the transport and clears s_pSocket.
        delete pSocket;
        return 0;
    }
    return pSocket->m_hSocket;
}

bool nwSocket::Create()
{
    // With no connections the table stays null. Loops and lookups are bounded by
    // m_nMaxConnections, so they do not touch it.
    if (m_nMaxConnections == 0)
        return true;
    auto const nBytes = static_cast<unsigned>(sizeof(nwConnection*) * static_cast<size_t>(m_nMaxConnections));
    void* const pTable =
        nwNetwork::GetMemPool()->GetAllocator()->Malloc(nBytes, alignof(nwConnection*), __FILE__, __LINE__);
    if (!pTable)
        return false;
    // A null slot means free, and the first search for a slot reads the table before anything is
    // stored in it.
    std::memset(pTable, 0, nBytes);
    m_ppConnections = static_cast<nwConnection**>(pTable);
    return true;
}

void nwSocket::Destroy()
{
    // Nothing is running on the socket, so it goes now; the caller must not use the pointer
    // afterwards.
    if (m_nBusy == 0) {
        delete this;
        return;
    }
    // Inside this socket's own update or receive: the callers up the stack
    // still walk its table, so only the handles die now.
    if (m_bDestroyPending)
        return;
    // Set before the closing loop, so a second Destroy arriving meanwhile returns at the test
    // above. UpdateAll, ReceivePackets and ReadPacket all stop on this flag.
    m_bDestroyPending = true;
    for (int i = 0; i < m_nMaxConnections; ++i)
        if (m_ppConnections[i])
            m_ppConnections[i]->Close();
    // With the entry null both static lookups fail at once, and a new socket can be created while
    // this object still waits for its deletion.
    if (s_pSocket == this)
        s_pSocket = nullptr;
}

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
    // The whole handle is compared, tag included: a reused slot has a freshly drawn tag, so an old
    // handle matches only if the same tag comes up again.
    return pConnection && pConnection->m_hConnection == hConnection ? pConnection : nullptr;
}

nwConnectionHandle nwSocket::GetConnection(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_nMaxConnections || !m_ppConnections[nIndex])
        return 0;
    return m_ppConnections[nIndex]->m_hConnection;
}

void nwSocket::UpdateAll(cTimeValue step)
{
    // The local pointer is needed because Destroy, called from a callback, clears s_pSocket while
    // this function still works on the object.
    nwSocket* const pSocket = s_pSocket;
    if (!pSocket)
        return;
    ++pSocket->m_nBusy;
    // The clock moves before packets are read, so waits after failed joins are judged by this
    // frame's time.
    pSocket->m_nNow += step.m_nTicks;
    pSocket->ReceivePackets();
    for (int i = 0; i < pSocket->m_nMaxConnections && !pSocket->m_bDestroyPending; ++i) {
        nwConnection* const pConnection = pSocket->m_ppConnections[i];
        if (!pConnection)
            continue;
        pConnection->Update(step);
        // The error callback may have destroyed the socket: its
        // connections then go with it, below.
        if (pSocket->m_bDestroyPending)
            break;
        // Connections closed elsewhere since the last frame are also collected here, after one
        // more Update.
        if (pConnection->m_nState == nwConnection::s_nClosed)
            pSocket->DestroyConnection(pConnection->m_hConnection);
    }
    if (--pSocket->m_nBusy == 0 && pSocket->m_bDestroyPending)
        delete pSocket;
}

void nwSocket::SetPassword(char const* pPassword)
{
    // Clearing all 8 bytes and copying at most 7 keeps the terminator. ReceiveConnect cuts the
    // offered password to 7 characters too, so a longer password still matches itself.
    std::memset(m_sPassword, 0, sizeof m_sPassword);
    if (pPassword)
        std::strncpy(m_sPassword, pPassword, sizeof m_sPassword - 1);
}

void nwSocket::SetCallbacks(bool (*pAccept)(), void (*pConnected)(nwConnectionHandle),
                            void (*pError)(nwConnectionHandle, nwConnection::nwConnectionError))
{
    m_pAcceptCallback = pAccept;
    m_pConnectedCallback = pConnected;
    m_pErrorCallback = pError;
}

bool nwSocket::AddressFromString(char const* pText, nwAddress* pAddress) const
{
    return m_pTransport->ParseAddress(pText, pAddress);
}

nwConnectionHandle nwSocket::Connect(nwAddress const& address, char const* pPassword, bool bLobby,
                                     void (*pErrorCallback)(nwConnectionHandle, nwConnection::nwConnectionError))
{
    nwNetwork::s_lastError = 0;
    nwConnectionHandle const hConnection = CreateConnection(address, pErrorCallback);
    nwConnection* const pConnection = GetConnection(hConnection);
    if (!pConnection)
        return 0;
    // A connection that cannot start connecting is removed again, so that its slot does not stay
    // taken.
    if (!pConnection->Connect(pPassword, bLobby)) {
        DestroyConnection(hConnection);
        return 0;
    }
    return hConnection;
}

nwConnectionHandle nwSocket::CreateConnection(nwAddress const& address,
                                              void (*pErrorCallback)(nwConnectionHandle,
                                                                     nwConnection::nwConnectionError))
{
    for (int i = 0; i < m_nMaxConnections; ++i) {
        if (m_ppConnections[i])
            continue;
        // A draw of 0x1234 becomes the tag 0x12350000, and slot 3 then gives 0x12350003. The bit
        // set in the tag keeps the handle of slot 0 from being 0, which means none.
        nwConnectionHandle const hConnection = DrawTag() | static_cast<uint32_t>(i);
        nwConnection* const pConnection =
            new (nwNetwork::GetMemPool()) nwConnection(this, hConnection, m_nBufferSize, address, pErrorCallback);
        if (!pConnection)
            return 0;
        m_ppConnections[i] = pConnection;
        return hConnection;
    }
    return 0;
}

void nwSocket::DestroyConnection(nwConnectionHandle hConnection)
{
    // The lookup goes through s_pSocket, which may be another socket once this one awaits
    // deletion, hence the owner test. Connections of a waiting socket are left to its destructor.
    nwConnection* const pConnection = GetConnection(hConnection);
    if (!pConnection || pConnection->m_pSocket != this)
        return;
    m_ppConnections[hConnection & 0xFFu] = nullptr;
    delete pConnection;
}

void nwSocket::SendToAll(nwConnection::nwSendMethod nMethod, nwMsg const& msg, unsigned int nMask,
                         nwConnectionHandle hExcept)
{
    // One serialised copy serves all receivers, so the build gets a blank address and connection
    // handle 0.
    uint8_t buffer[nwConnection::s_nPacketCapacity] = {};
    cOutStream stream(buffer, sizeof buffer);
    // An overflowed serialisation goes on, so that every connection
    // refuses it as too large.
    if (!nwConnection::BuildMessage(msg, stream, m_hSocket, nwAddress{}, 0))
        return;
    // Connection handles are never 0, so hExcept 0 leaves nobody out.
    for (int i = 0; i < m_nMaxConnections; ++i)
        if (m_ppConnections[i] && m_ppConnections[i]->m_hConnection != hExcept)
            m_ppConnections[i]->Send(nMethod, msg, nMask, &stream);
}

void nwSocket::FlushAll()
{
    for (int i = 0; i < m_nMaxConnections; ++i)
        if (m_ppConnections[i])
            m_ppConnections[i]->FlushAll();
}

// For random word 0 and version 101 the result is 0xFFFFFFFF ^ 0x6E774B31 ^ 0x65 = 0x9188B4AB. A
// peer with another game version computes another word, so its connect is refused.
uint32_t nwSocket::CheckWord(uint32_t nRandom) const { return ~nRandom ^ s_nHandshakeConstant ^ m_nGameVersion; }

bool nwSocket::IsGenuine(uint32_t nRandom, uint32_t nCheck) const { return nCheck == CheckWord(nRandom); }

bool nwSocket::SendConnect(nwAddress const& address, char const* pPassword)
{
    nwOutPacket packet;
    m_pTransport->BeginPacket(packet);
    uint32_t const nRandom = cIRand();
    size_t const nLength = std::strlen(pPassword);
    // ReceiveConnect reads the fields in this order and with these widths, so both must change
    // together. A 7-character password makes 4 + 32 + 32 + 16 + 56 = 140 bits, besides anything
    // BeginPacket writes.
    packet.Write(unsigned{nwConnection::nwBlockKind_Connect}, 4, false);
    packet.Write(nRandom, 32, true);
    packet.Write(CheckWord(nRandom), 32, true);
    packet.Write(static_cast<unsigned>(nLength & 0xFFFFu), 16, true);
    for (size_t i = 0; i < nLength; ++i)
        packet.Write(unsigned{static_cast<uint8_t>(pPassword[i])}, 8, false);
    return m_pTransport->Send(address, packet);
}

bool nwSocket::SendReject(nwAddress const& address, nwConnection::nwConnectionError nError)
{
    nwOutPacket packet;
    m_pTransport->BeginPacket(packet);
    packet.Write(unsigned{nwConnection::nwBlockKind_Reject}, 4, false);
    packet.Write(int{nError}, 32, true);
    return m_pTransport->Send(address, packet);
}

void nwSocket::ReceiveConnect(nwInPacket& packet, nwAddress const& address, nwConnectionHandle hConnection)
{
    unsigned nRandom = 0;
    unsigned nCheck = 0;
    unsigned nLength = 0;
    packet.Read(nRandom, 32, true);
    packet.Read(nCheck, 32, true);
    packet.Read(nLength, 16, true);
    // Only 7 characters count; the rest are read and dropped.
    char sOffered[8] = {};
    // The length is the peer's claim and can be 65,535; stopping on overflow ends the loop where
    // the packet ends. Extra characters must still be read so the stream stands at the next block.
    for (unsigned i = 0; i < nLength && !packet.m_bOverflow; ++i) {
        unsigned nChar = 0;
        packet.Read(nChar, 8, false);
        if (i < sizeof sOffered - 1)
            sOffered[i] = static_cast<char>(nChar);
    }
    // A cut request is no request: it gets no answer; nor does an address
    // that waits after a failed join, whatever it offers now.
    if (packet.m_bOverflow || !m_bHosting || GetConnection(hConnection) || IsWaitingAfterFailedJoin(address))
        return;
    // Checked before the password, so a peer with another game version is not recorded as a failed
    // join.
    if (!IsGenuine(nRandom, nCheck)) {
        Refuse(address, nwConnection::nwConnectionError_BadCheckWord);
        return;
    }
    bool const bRightPassword = std::strcmp(sOffered, m_sPassword) == 0;
    // Noted before the answer, so the failure counts even when the reject budget is spent.
    NoteJoin(address, !bRightPassword);
    if (!bRightPassword) {
        Refuse(address, nwConnection::nwConnectionError_BadPassword);
        return;
    }
    if (m_pAcceptCallback && !m_pAcceptCallback()) {
        Refuse(address, nwConnection::nwConnectionError_Refused);
        return;
    }
    // A full table or failed allocation gives handle 0, which the lookup turns into null, so one
    // test covers both.
    nwConnectionHandle const hNew = CreateConnection(address, m_pErrorCallback);
    nwConnection* const pConnection = GetConnection(hNew);
    if (!pConnection) {
        Refuse(address, nwConnection::nwConnectionError_NoConnection);
        return;
    }
    if (!pConnection->Accept()) {
        Refuse(address, nwConnection::nwConnectionError_NoBufferMemory);
        DestroyConnection(hNew);
        return;
    }
    // Called last, when the connection has been accepted and its handle resolves.
    if (m_pConnectedCallback)
        m_pConnectedCallback(hNew);
}

void nwSocket::Refuse(nwAddress const& address, nwConnection::nwConnectionError nError)
{
    // Past the budget the request is dropped silently; ReceivePackets refills the budget at its
    // next call.
    if (m_nRejectsLeft <= 0)
        return;
    --m_nRejectsLeft;
    SendReject(address, nError);
}

bool nwSocket::IsWaitingAfterFailedJoin(nwAddress const& address) const
{
    // A record with 0 failures is free and its address means nothing. A record whose wait is over
    // stays, so the next wrong password continues the doubling.
    for (FailedJoin const& failed : m_failedJoins)
        if (failed.m_nFailures > 0 && failed.m_address == address)
            return m_nNow < failed.m_nHeardFrom;
    return false;
}

void nwSocket::NoteJoin(nwAddress const& address, bool bFailed)
{
    FailedJoin* pRecord = nullptr;
    for (FailedJoin& failed : m_failedJoins)
        if (failed.m_nFailures > 0 && failed.m_address == address)
            pRecord = &failed;
    if (!bFailed) {
        // Resetting the record sets its failures to 0, which frees it for another address.
        if (pRecord)
            *pRecord = FailedJoin{};
        return;
    }
    if (!pRecord) {
        // A free record, else the one heard from soonest (or longest ago).
        pRecord = &m_failedJoins[0];
        for (FailedJoin& failed : m_failedJoins) {
            if (failed.m_nFailures == 0) {
                pRecord = &failed;
                break;
            }
            if (failed.m_nHeardFrom < pRecord->m_nHeardFrom)
                pRecord = &failed;
        }
        *pRecord = FailedJoin{address, 0, 0};
    }
    // Uses the count before this failure: the first waits 0.4 s, the second 0.8 s, the third 1.6
    // s, and from the ninth on 256 x 0.4 = 102.4 s. The cap also bounds the shift below.
    int const nDoublings =
        pRecord->m_nFailures < s_nMaxFailedJoinDoublings ? pRecord->m_nFailures : s_nMaxFailedJoinDoublings;
    ++pRecord->m_nFailures;
    pRecord->m_nHeardFrom = m_nNow + (nwConnection::s_resendDelay << nDoublings);
}

nwConnectionHandle nwSocket::FindConnection(nwAddress const& address) const
{
    // A closed connection still matches its address until it is destroyed.
    for (int i = 0; i < m_nMaxConnections; ++i)
        if (m_ppConnections[i] && m_ppConnections[i]->m_address == address)
            return m_ppConnections[i]->m_hConnection;
    return 0;
}

void nwSocket::ReceivePackets()
{
    ++m_nBusy;
    m_nRejectsLeft = s_nMaxRejectsPerUpdate;
    nwInPacket packet;
    nwAddress address;
    int nLength = 0;
    // Receive is tested last, so no packet is taken from the transport once the limit is reached
    // or the socket is to be destroyed.
    for (int nPackets = 0;
         nPackets < s_nMaxPacketsPerUpdate && !m_bDestroyPending && m_pTransport->Receive(&packet, &address, &nLength);
         ++nPackets)
        ReadPacket(packet, address);
    // Under UpdateAll the count is still 1 here and the deletion is left to it. Called directly,
    // this may delete the socket, so the caller must not touch it before resolving its handle
    // again.
    if (--m_nBusy == 0 && m_bDestroyPending)
        delete this;
}

void nwSocket::ReadPacket(nwInPacket& packet, nwAddress const& address)
{
    // Looked up once per packet: when a connect block creates the connection, later blocks of the
    // same packet still see handle 0.
    nwConnectionHandle const hConnection = FindConnection(address);
    // A block cut off by the packet's end sets the stream's overflow: the
    // packet's reading ends there.
    while ((packet.m_nBitPos + 7) / 8 < packet.m_nLength && !packet.m_bOverflow && !m_bDestroyPending) {
        // The loop's test rounds the position up to whole bytes, so padding is not taken for a
        // block: at bit 140 of an 18-byte packet, 147 / 8 = 18 and reading ends.
        unsigned nKind = 0;
        packet.Read(nKind, 4, false);
        // Resolved again for each block, because handling the previous one may have destroyed the
        // connection or the socket.
        nwConnection* const pConnection = GetConnection(hConnection);
        // The connection has first claim on every block; false leaves the block to the switch
        // below.
        if (pConnection && pConnection->Receive(static_cast<int>(nKind), packet))
            continue;
        // A block that closed the connection ends the packet; the rest is dropped.
        if (pConnection && pConnection->m_nState == nwConnection::s_nClosed)
            return;
        switch (nKind) {
        case nwConnection::nwBlockKind_Connect: ReceiveConnect(packet, address, hConnection); break;
        case nwConnection::nwBlockKind_Reject: {
            int nError = 0;
            // Read even without a connection, so that the stream moves past the block.
            packet.Read(nError, 32, true);
            // The server's reason becomes the connection's error; a code of
            // 0 records none, so the connection just closes.
            if (pConnection && !packet.m_bOverflow)
                pConnection->SetError(static_cast<nwConnection::nwConnectionError>(nError));
            break;
        }
        case nwConnection::nwBlockKind_Connectionless: {
            unsigned nRandom = 0;
            unsigned nCheck = 0;
            packet.Read(nRandom, 32, true);
            packet.Read(nCheck, 32, true);
            if (packet.m_bOverflow || !IsGenuine(nRandom, nCheck))
                return;
            // The message starts on a byte boundary. For a block at bit 0 the position is 4 + 32 +
            // 32 = 68, and (68 + 7) & ~7 = 72.
            packet.m_nBitPos = (packet.m_nBitPos + 7) & ~7;
            nwConnection::DispatchMessage(packet, m_hSocket, address, hConnection, false);
            break;
        }
        // The length of an unknown block cannot be told, so there is no next block to find and the
        // rest is dropped.
        default: return;
        }
    }
}
