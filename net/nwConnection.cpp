/*
 * Runs one peer connection over packets, with numbered blocks and three ways of sending. Send
 * packs messages into a pending block per method; Flush numbers the block, adds due acks, pings
 * and resends, and sends the packet. Reliable blocks are also copied into the resend buffer until
 * an ack covers them, and Receive delivers them in number order, holding early ones back in a
 * second buffer. Update moves the clock that the delays are measured on, so it has to run
 * regularly. Connect or Accept comes first, as Send ignores messages until the state is
 * s_nConnected.
 */
#include "net/nwConnection.h"

#include "core/cInStream.h"
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "core/cRand.h"
#include "net/nwMsg.h"
#include "net/nwMsgBuffer.h"
#include "net/nwMsgConnectionAccepted.h"
#include "net/nwMsgVoice.h"
#include "net/nwMsgVoiceUpdateStatus.h"
#include "net/nwNetwork.h"
#include "net/nwPacket.h"
#include "net/nwSocket.h"

#include <algorithm>
#include <cstring>

// These are in ticks: an ack goes at most every 1/15 s, a ping about twice a second, a reliable
// block again after 0.4 s, and 10 s without receipt is a timeout. Multiplying before dividing
// keeps the integer result within a tick.
int32_t nwConnection::s_ackDelay = cTimeValue::TICKS_PER_SECOND * 2 / 30;
int32_t nwConnection::s_pingDelay = cTimeValue::TICKS_PER_SECOND / 2;
int32_t nwConnection::s_resendDelay = cTimeValue::TICKS_PER_SECOND * 4 / 10;
int32_t nwConnection::s_timeoutDelay = cTimeValue::TICKS_PER_SECOND * 10;

namespace {

// The network layer's own messages are registered before the first packet
// arrives, in the order 3, 4, 1; this unit always links where messages are
// received.
[[maybe_unused]] bool const s_bTypesRegistered =
    (nwMsgVoice::Type(), nwMsgVoiceUpdateStatus::Type(), nwMsgConnectionAccepted::Type(), true);

// Header sizes of the two reliable buffers' entries, in bytes.
constexpr int s_nResendHeader = 12;
constexpr int s_nEarlyHeader = 8;
// A data block's header in a packet: kind, number and length, 24 bits.
constexpr int s_nBlockHeader = 3;

// The reliable buffers hold their entries' headers in host order: they
// never leave this console.
struct ResendHeader {
    uint32_t m_nNumber;
    uint16_t m_nLength;
    uint16_t m_nResendCount;
    int32_t m_nLastSend;
};
// The buffer walks step by the constant while memcpy copies sizeof the struct, so the two must
// agree.
static_assert(sizeof(ResendHeader) == s_nResendHeader);

struct EarlyHeader {
    uint32_t m_nNumber;
    uint16_t m_nLength;
    uint16_t m_nUnused;
};
static_assert(sizeof(EarlyHeader) == s_nEarlyHeader);

// Rounds up so that the next entry's header starts at a multiple of 4: 5 gives 8, and 8 stays 8.
int PadTo4(int nBytes) { return (nBytes + 3) & ~3; }

template <class T>
T LoadHeader(uint8_t const* p)
{
    T header;
    std::memcpy(&header, p, sizeof header);
    return header;
}

template <class T>
void StoreHeader(uint8_t* p, T const& header)
{
    std::memcpy(p, &header, sizeof header);
}

// Aligns the stream and takes its next nLength bytes: their offset, or -1
// when they run past the stream's end, which then ends the stream's reading
// (at its end, overflowed), so that nothing past it is read.
int TakeBytes(cInStream& stream, unsigned nLength)
{
    // Rounds up to a whole byte: bit 17 becomes 24, so the bytes start at offset 3.
    stream.m_nBitPos = (stream.m_nBitPos + 7) & ~7;
    int const nStart = stream.m_nBitPos / 8;
    if (stream.m_bOverflow || nStart + static_cast<int>(nLength) > stream.m_nSize) {
        stream.m_nBitPos = stream.m_nSize * 8;
        stream.m_bOverflow = true;
        return -1;
    }
    stream.m_nBitPos += static_cast<int>(nLength) * 8;
    return nStart;
}

// The block number n steps ahead of last, modulo 1,024.
unsigned Ahead(unsigned nNumber, unsigned nLast) { return (nNumber - nLast) & nwConnection::s_nNumberMask; }

} // namespace

nwConnection::nwConnection(nwSocket* pSocket, nwConnectionHandle hConnection, int nBufferSize, nwAddress const& address,
                           void (*pErrorCallback)(nwConnectionHandle, nwConnectionError))
    : m_pSocket(pSocket), m_hConnection(hConnection), m_address(address), m_pErrorCallback(pErrorCallback),
      m_nBufferSize(nBufferSize)
{
}

nwConnection::~nwConnection()
{
    cMemPool::FreeToOwner(m_pEarlyBuffer);
    cMemPool::FreeToOwner(m_pResendBuffer);
}

float nwConnection::GetQuality() const
{
    // Full quality up to 0.25 s, none from 0.6 s on, linear between: 0.425 s gives 1 - 0.175 /
    // 0.35 = 0.5.
    return 1.0f - std::min(1.0f, std::max(0.0f, m_fSmoothedRoundTrip - 0.25f) / 0.35f);
}

bool nwConnection::AllocateBuffers()
{
    // A size of 0 or less succeeds without buffers; the first reliable block flushed then fails
    // the connection in BufferOutBlock. Buffers made by an earlier call are kept.
    if (m_nBufferSize <= 0 || m_pEarlyBuffer)
        return true;
    cMemAllocator* const pAllocator = nwNetwork::GetMemPool()->GetAllocator();
    auto const nSize = static_cast<unsigned>(m_nBufferSize);
    m_pEarlyBuffer = static_cast<uint8_t*>(pAllocator->Malloc(nSize, 4, __FILE__, __LINE__));
    m_pResendBuffer = static_cast<uint8_t*>(pAllocator->Malloc(nSize, 4, __FILE__, __LINE__));
    if (m_pEarlyBuffer && m_pResendBuffer)
        return true;
    cMemPool::FreeToOwner(m_pEarlyBuffer);
    cMemPool::FreeToOwner(m_pResendBuffer);
    m_pEarlyBuffer = m_pResendBuffer = nullptr;
    SetError(nwConnectionError_NoBufferMemory);
    return false;
}

bool nwConnection::Connect(char const* pPassword, bool bLobby)
{
    if (!AllocateBuffers())
        return false;
    // The copy stops one byte short of the cleared field, so a longer password is cut and still
    // terminated.
    std::memset(m_sPassword, 0, sizeof m_sPassword);
    if (pPassword)
        std::strncpy(m_sPassword, pPassword, sizeof m_sPassword - 1);
    // Without a lobby the request falls through to a direct connection.
    if (nwLobby* const pLobby = bLobby ? nwNetwork::GetLobby() : nullptr) {
        m_nState = s_nLobbyConnecting;
        // The low bit keeps the request number from being 0.
        m_nLobbyRequest = cIRand() | 1u;
        return pLobby->Connect(m_hConnection);
    }
    StartConnection();
    return true;
}

void nwConnection::StartConnection()
{
    m_nState = s_nConnecting;
    m_pSocket->SendConnect(m_address, m_sPassword);
}

bool nwConnection::Accept()
{
    if (!AllocateBuffers())
        return false;
    // Set before Send, which ignores messages in any other state. The accepted message waits in
    // the pending block until a flush.
    m_nState = s_nConnected;
    Send(nwSendMethod_Reliable, nwMsgConnectionAccepted{}, 0, nullptr);
    m_nLastPongReceived = m_nNow;
    return true;
}

void nwConnection::Close()
{
    if (m_nState == s_nClosed)
        return;
    if (m_nState == s_nLobbyConnecting) {
        if (nwLobby* const pLobby = nwNetwork::GetLobby())
            pLobby->CancelConnect(m_hConnection);
    } else {
        // The notice is sent once, outside the reliable path, and messages still pending are left
        // behind; a peer that misses it ends by its own timeout.
        nwOutPacket packet;
        m_pSocket->GetTransport()->BeginPacket(packet);
        packet.Write(unsigned{nwBlockKind_Disconnect}, 4, false);
        TransportSend(m_address, packet);
    }
    m_nState = s_nClosed;
}

void nwConnection::SetError(nwConnectionError nError)
{
    if (m_nError != nwConnectionError_None)
        return;
    // Recorded before FlushAll, whose sends can fail and call back into here: the test above then
    // ends the recursion and the first error stands. The state follows last because FlushAll sends
    // only while connected.
    m_nError = nError;
    FlushAll();
    m_nState = s_nClosed;
}

bool nwConnection::BuildMessage(nwMsg const& msg, cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address,
                                nwConnectionHandle hConnection)
{
    // Set afresh each time, as a message's Write clears it to cancel the send.
    stream.m_bSend = true;
    msg.Write(stream, hSocket, address, hConnection);
    return stream.m_bSend;
}

void nwConnection::Send(nwSendMethod nMethod, nwMsg const& msg, unsigned int nMask, cOutStream* pPrebuilt)
{
    if (m_nState != s_nConnected || nMethod < 0 || nMethod >= nwSendMethod_Count)
        return;
    // A mask of 0 reaches every connection; otherwise one shared bit is enough: 6 against a send
    // mask of 4 passes, 2 does not.
    if (nMask != 0 && (nMask & m_nSendMask) == 0)
        return;
    uint8_t buffer[s_nPacketCapacity] = {};
    cOutStream own(buffer, sizeof buffer);
    cOutStream* pStream = pPrebuilt;
    if (!pStream) {
        if (!BuildMessage(msg, own, m_pSocket->GetHandle(), m_address, m_hConnection))
            return;
        pStream = &own;
    }
    // An overflowed serialisation is short of what its Write meant to say:
    // it is refused like a message too large, never sent cut off.
    int const nBytes = (pStream->m_nBitPos + 7) / 8;
    // The 2 bytes are the message header, 6 bits of type id and 10 of length.
    if (pStream->m_bOverflow || nBytes + 2 >= s_nBlockCapacity) {
        SetError(nwConnectionError_MessageTooLarge);
        return;
    }
    if (m_nPendingBytes[nMethod] + nBytes + 2 >= s_nBlockCapacity)
        Flush(nMethod);
    // The flush may have failed the connection (a send, a full resend
    // buffer): then nothing more is queued.
    if (m_nState != s_nConnected)
        return;
    cOutStream block(m_pendingBlocks[nMethod], s_nBlockCapacity);
    // Appends after what is pending: with 10 bytes there, a 5-byte payload takes the count to 10 +
    // 2 + 5 = 17.
    block.m_nBitPos = m_nPendingBytes[nMethod] * 8;
    block.Write(unsigned{msg.GetType().GetId()} & 0x3Fu, 6, false);
    int const nLengthPos = block.m_nBitPos;
    block.Write(0u, 10, false);
    block.WriteRaw(nBytes, pStream->m_pBuffer);
    int const nEnd = block.m_nBitPos;
    block.m_nBitPos = nLengthPos;
    block.Write(static_cast<unsigned>(nBytes), 10, false);
    m_nPendingBytes[nMethod] = nEnd / 8;
}

void nwConnection::WriteBlock(nwSendMethod nMethod, nwOutPacket& packet, unsigned int nNumber, unsigned int nLength,
                              unsigned char* pBytes)
{
    packet.Write(static_cast<unsigned>(DataKind(nMethod)), 4, false);
    packet.Write(nNumber, 10, false);
    packet.Write(nLength, 10, false);
    packet.WriteRaw(static_cast<int>(nLength), pBytes);
}

void nwConnection::SendAckAndPing(nwOutPacket& packet)
{
    // The ack names the last reliable block taken in order and so covers those before it; a lost
    // one is made good by the next.
    if (m_nNow - m_nLastAckSent >= s_ackDelay) {
        packet.Write(unsigned{nwBlockKind_Ack}, 4, false);
        packet.Write(m_nLastTaken[nwSendMethod_Reliable], 10, false);
        m_nLastAckSent = m_nNow;
    }
    if (m_nNow - m_nLastPingSent > s_pingDelay) {
        packet.Write(unsigned{nwBlockKind_Ping}, 4, false);
        // The time goes in units of 10 ticks, modulo 4,096; the peer returns it unchanged in its
        // pong.
        packet.Write(static_cast<unsigned>(m_nNow / 10) & 0xFFFu, 12, false);
        m_nLastPingSent = m_nNow;
    }
    if (m_nPongDue >= 0) {
        packet.Write(unsigned{nwBlockKind_Pong}, 4, false);
        packet.Write(static_cast<unsigned>(m_nPongDue / 10) & 0xFFFu, 12, false);
        m_nPongDue = -1;
    }
}

bool nwConnection::BufferOutBlock(unsigned int nNumber, int nLength, unsigned char* pBytes)
{
    // A 5-byte block takes 12 + 8 = 20 bytes. A full buffer has to fail the connection, since a
    // block sent without a copy could not be resent.
    int const nEntry = s_nResendHeader + PadTo4(nLength);
    if (!m_pResendBuffer || m_nResendUsed + nEntry > m_nBufferSize) {
        SetError(nwConnectionError_ResendBufferFull);
        return false;
    }
    uint8_t* const pEntry = m_pResendBuffer + m_nResendUsed;
    StoreHeader(pEntry, ResendHeader{nNumber, static_cast<uint16_t>(nLength), 0, m_nNow});
    std::memcpy(pEntry + s_nResendHeader, pBytes, static_cast<size_t>(nLength));
    m_nResendUsed += nEntry;
    return true;
}

void nwConnection::ResendReliable(nwOutPacket& packet, int nBudget)
{
    for (int nPos = 0; nPos < m_nResendUsed;) {
        uint8_t* const pEntry = m_pResendBuffer + nPos;
        ResendHeader header = LoadHeader<ResendHeader>(pEntry);
        nPos += s_nResendHeader + PadTo4(header.m_nLength);
        // An entry too large for the budget is passed over, not waited for, so smaller ones behind
        // it can still go; the receiver restores the order.
        if (m_nNow - header.m_nLastSend < s_resendDelay || header.m_nLength + s_nBlockHeader > nBudget)
            continue;
        WriteBlock(nwSendMethod_Reliable, packet, header.m_nNumber, header.m_nLength, pEntry + s_nResendHeader);
        header.m_nLastSend = m_nNow;
        ++header.m_nResendCount;
        StoreHeader(pEntry, header);
        nBudget -= header.m_nLength + s_nBlockHeader;
    }
}

void nwConnection::Flush(nwSendMethod nMethod, nwOutPacket& packet)
{
    int const nBytes = m_nPendingBytes[nMethod];
    if (nBytes <= 0)
        return;
    // Numbers run from 0 to 1,023 and wrap. The number is stored only once the copy is held, so a
    // failed copy leaves no gap.
    unsigned const nNumber = (m_nLastSent[nMethod] + 1) & s_nNumberMask;
    // A failed copy has failed the connection and flushed what it could:
    // the block is not sent.
    if (nMethod == nwSendMethod_Reliable && !BufferOutBlock(nNumber, nBytes, m_pendingBlocks[nMethod]))
        return;
    m_nLastSent[nMethod] = nNumber;
    WriteBlock(nMethod, packet, nNumber, static_cast<unsigned>(nBytes), m_pendingBlocks[nMethod]);
    m_nPendingBytes[nMethod] = 0;
}

void nwConnection::Flush(nwSendMethod nMethod)
{
    nwOutPacket packet;
    m_pSocket->GetTransport()->BeginPacket(packet);
    int const nStart = packet.m_nBitPos;
    SendAckAndPing(packet);
    auto const reserve = [&](nwSendMethod n) {
        // Room a block still needs, header included; 0 once it has been written, as Flush clears
        // its pending count.
        return m_nPendingBytes[n] > 0 ? m_nPendingBytes[n] + s_nBlockHeader : 0;
    };
    // The requested block's room is held back from the resends, as that block is added without a
    // further test.
    ResendReliable(packet, s_nPacketCapacity - packet.GetByteLength() - reserve(nMethod));
    // Reliable first, method 1 last; another method's block only when the
    // requested one still fits after it.
    auto const add = [&](nwSendMethod n) {
        if (n == nMethod || packet.GetByteLength() + reserve(nMethod) + reserve(n) <= s_nPacketCapacity)
            Flush(n, packet);
    };
    add(nwSendMethod_Reliable);
    add(nwSendMethod_Unreliable);
    m_pSocket->GetTransport()->PacketHook(packet);
    add(nwSendMethod_UnreliableUnsequenced);
    // Nothing past what BeginPacket wrote means nothing to send. The state is tested again because
    // a full resend buffer closes the connection inside add.
    if (!packet.m_bOverflow && packet.m_nBitPos > nStart && m_nState == s_nConnected)
        TransportSend(m_address, packet);
}

void nwConnection::FlushAll()
{
    if (m_nState != s_nConnected)
        return;
    Flush(nwSendMethod_Unreliable);
    Flush(nwSendMethod_UnreliableUnsequenced);
    Flush(nwSendMethod_Reliable);
    // Every entry resent goes out of date for this pass, so this ends once
    // every due entry went.
    while (m_nState == s_nConnected) {
        nwOutPacket packet;
        m_pSocket->GetTransport()->BeginPacket(packet);
        int const nStart = packet.m_nBitPos;
        ResendReliable(packet, s_nPacketCapacity - packet.GetByteLength());
        if (packet.m_bOverflow || packet.m_nBitPos <= nStart)
            break;
        TransportSend(m_address, packet);
    }
}

bool nwConnection::TransportSend(nwAddress const& address, nwOutPacket const& packet)
{
    if (m_pSocket->GetTransport()->Send(address, packet))
        return true;
    SetError(nwConnectionError_Disconnected);
    return false;
}

bool nwConnection::Receive(int nKind, nwInPacket& packet)
{
    if (m_nState == s_nClosed) {
        packet.m_nBitPos = packet.m_nLength * 8;
        return false;
    }
    switch (nKind) {
    case DataKind(nwSendMethod_Unreliable):
    case DataKind(nwSendMethod_UnreliableUnsequenced):
    case DataKind(nwSendMethod_Reliable): {
        unsigned nNumber = 0;
        unsigned nLength = 0;
        packet.Read(nNumber, 10, false);
        packet.Read(nLength, 10, false);
        // A block cut off by the packet's end is dropped with the rest of
        // the packet.
        int const nStart = TakeBytes(packet, nLength);
        if (nStart < 0)
            return true;
        unsigned char* const pBytes = packet.m_data + nStart;
        // The block's messages may fail or close this connection, or
        // destroy the socket (deferred while it reads): the clock's update
        // goes first.
        m_nLastReceive = m_nNow;
        if (nKind == DataKind(nwSendMethod_Reliable)) {
            ReceiveReliable(nNumber, pBytes, static_cast<int>(nLength));
        } else {
            unsigned& nLast = m_nLastTaken[nKind - nwBlockKind_Data];
            unsigned const nAhead = Ahead(nNumber, nLast);
            // Both unreliable methods take only blocks newer than the last: a repeat is 0 ahead
            // and is dropped, and number 1 after 1,022 is 3 ahead. Skipped numbers are not waited
            // for.
            if (nAhead >= 1 && nAhead <= s_nWindow) {
                nLast = nNumber;
                DispatchMessages(pBytes, static_cast<int>(nLength), m_pSocket->GetHandle(), m_address, m_hConnection,
                                 false);
            }
        }
        return true;
    }
    case nwBlockKind_Ping: {
        unsigned nValue = 0;
        packet.Read(nValue, 12, false);
        // Held until the next flush writes the pong; a second ping before then replaces the first.
        m_nPongDue = static_cast<int32_t>(nValue) * 10;
        break;
    }
    case nwBlockKind_Pong: {
        unsigned nValue = 0;
        packet.Read(nValue, 12, false);
        m_nLastPongReceived = m_nNow;
        // Works across the wrap because 4,096 units of 10 ticks are a multiple of 4,096 ticks. A
        // ping sent at 41,000 carries 4,100 modulo 4,096 = 4; its pong at 41,200 gives (41,200 -
        // 40) modulo 4,096 = 200.
        m_nRoundTrip = static_cast<int32_t>((static_cast<uint32_t>(m_nNow) - nValue * 10) & 0xFFFu);
        break;
    }
    case nwBlockKind_Ack: {
        unsigned nAck = 0;
        packet.Read(nAck, 10, false);
        // Entries numbered L + 1 .. a (cyclically) are acknowledged: those
        // kept are numbered after a, up to the last sent L, in sent order.
        unsigned const nLast = m_nLastSent[nwSendMethod_Reliable];
        // With L = 5, entries 3, 4, 5 and an ack of 4, the distances from 6 are 1,021, 1,022 and
        // 1,023 against 1,022: 3 and 4 go, and 5 moves to the front.
        int nKeep = 0;
        for (int nPos = 0; nPos < m_nResendUsed;) {
            ResendHeader const header = LoadHeader<ResendHeader>(m_pResendBuffer + nPos);
            int const nEntry = s_nResendHeader + PadTo4(header.m_nLength);
            // Counted from L + 1, so that a = L covers the whole cycle.
            bool const bAcked = Ahead(header.m_nNumber, nLast + 1) <= Ahead(nAck, nLast + 1);
            if (!bAcked) {
                std::memmove(m_pResendBuffer + nKeep, m_pResendBuffer + nPos, static_cast<size_t>(nEntry));
                nKeep += nEntry;
            }
            nPos += nEntry;
        }
        m_nResendUsed = nKeep;
        break;
    }
    // The peer's close becomes an error here, which is how Update's callback comes to report it.
    case nwBlockKind_Disconnect: SetError(nwConnectionError_Disconnected); break;
    default: return false;
    }
    m_nLastReceive = m_nNow;
    return true;
}

void nwConnection::ReceiveReliable(unsigned int nNumber, unsigned char* pBytes, int nLength)
{
    unsigned& nLast = m_nLastTaken[nwSendMethod_Reliable];
    // Anything but the next number is kept if it is ahead within the window and dropped otherwise,
    // as a resend of the block last taken would be.
    if (nNumber != ((nLast + 1) & s_nNumberMask)) {
        unsigned const nAhead = Ahead(nNumber, nLast);
        if (nAhead >= 1 && nAhead <= s_nWindow)
            BufferInBlock(nNumber, pBytes, nLength);
        return;
    }
    // Moved on before the messages run, so that a repeat arriving during their Read is seen as
    // already taken.
    nLast = nNumber;
    DispatchMessages(pBytes, nLength, m_pSocket->GetHandle(), m_address, m_hConnection, true);
    // Passes over lower numbers (as plain integers) let blocks 0, 1, ...
    // wait behind 1,022 and 1,023 across the wrap of the numbers.
    for (bool bDelivered = true; bDelivered && m_nState != s_nClosed;) {
        bDelivered = false;
        // Take 0, 1 and 1,023 waiting when 1,022 arrives in its turn. The first pass skips 0 and 1
        // and delivers 1,023; the second delivers 0 and then 1; the third finds nothing and ends
        // the loop.
        for (int nPos = 0; nPos < m_nEarlyUsed;) {
            EarlyHeader const header = LoadHeader<EarlyHeader>(m_pEarlyBuffer + nPos);
            int const nEntry = s_nEarlyHeader + PadTo4(header.m_nLength);
            unsigned const nNext = (nLast + 1) & s_nNumberMask;
            // Entries are sorted by number, so none further on can be next.
            if (header.m_nNumber > nNext)
                break;
            if (header.m_nNumber < nNext) {
                nPos += nEntry;
                continue;
            }
            // Delivered from a copy: its Read may receive more blocks into
            // the buffer it came from.
            uint8_t payload[s_nBlockCapacity];
            std::memcpy(payload, m_pEarlyBuffer + nPos + s_nEarlyHeader, header.m_nLength);
            std::memmove(m_pEarlyBuffer + nPos, m_pEarlyBuffer + nPos + nEntry,
                         static_cast<size_t>(m_nEarlyUsed - nPos - nEntry));
            m_nEarlyUsed -= nEntry;
            nLast = header.m_nNumber;
            bDelivered = true;
            DispatchMessages(payload, header.m_nLength, m_pSocket->GetHandle(), m_address, m_hConnection, true);
            if (m_nState == s_nClosed)
                break;
        }
    }
}

void nwConnection::BufferInBlock(unsigned int nNumber, unsigned char* pBytes, int nLength)
{
    int const nEntry = s_nEarlyHeader + PadTo4(nLength);
    // Dropping the block here does not lose it for good: it is not acknowledged, so the sender
    // keeps its copy and resends it.
    if (!m_pEarlyBuffer || m_nEarlyUsed + nEntry > m_nBufferSize)
        return;
    // Stays at the end unless a larger number is met: 7 goes before 9 in 5, 9. This order is what
    // lets ReceiveReliable stop early.
    int nInsert = m_nEarlyUsed;
    for (int nPos = 0; nPos < m_nEarlyUsed;) {
        EarlyHeader const header = LoadHeader<EarlyHeader>(m_pEarlyBuffer + nPos);
        if (header.m_nNumber == nNumber)
            return;
        if (header.m_nNumber > nNumber && nInsert == m_nEarlyUsed)
            nInsert = nPos;
        nPos += s_nEarlyHeader + PadTo4(header.m_nLength);
    }
    std::memmove(m_pEarlyBuffer + nInsert + nEntry, m_pEarlyBuffer + nInsert,
                 static_cast<size_t>(m_nEarlyUsed - nInsert));
    StoreHeader(m_pEarlyBuffer + nInsert, EarlyHeader{nNumber, static_cast<uint16_t>(nLength), 0});
    std::memcpy(m_pEarlyBuffer + nInsert + s_nEarlyHeader, pBytes, static_cast<size_t>(nLength));
    m_nEarlyUsed += nEntry;
}

void nwConnection::DispatchMessages(unsigned char* pBytes, int nBytes, nwSocketHandle hSocket, nwAddress const& address,
                                    nwConnectionHandle hConnection, bool bReliable)
{
    if (nBytes <= 0)
        return;
    cInStream stream(pBytes, nBytes);
    while ((stream.m_nBitPos + 7) / 8 < nBytes && !stream.m_bOverflow)
        DispatchMessage(stream, hSocket, address, hConnection, bReliable);
}

void nwConnection::DispatchMessage(cInStream& stream, nwSocketHandle hSocket, nwAddress const& address,
                                   nwConnectionHandle hConnection, bool)
{
    unsigned nId = 0;
    unsigned nLength = 0;
    stream.Read(nId, 6, false);
    stream.Read(nLength, 10, false);
    // A message whose length runs past its block ends the block.
    int const nStart = TakeBytes(stream, nLength);
    if (nStart < 0)
        return;
    // A type that is not receivable is skipped alone: its bytes are already taken, so the block's
    // next message is read as usual.
    nwMsgType const* const pType = nwMsgType::FindReceivable(nId);
    if (!pType)
        return;
    nwMsgBuffer buffer;
    nwMsg* const pMsg = pType->GetNewFunc()(buffer);
    if (!pMsg)
        return;
    // The stream holds exactly this message's bytes, so a Read that stops short or runs over
    // cannot shift the next message.
    cInStream payload(stream.m_pBuffer + nStart, static_cast<int>(nLength));
    pMsg->Read(payload, hSocket, address, hConnection);
}

void nwConnection::Update(cTimeValue step)
{
    m_nNow += step.m_nTicks;
    if (m_nState == s_nConnecting && m_nNow - m_nLastConnectSent > s_resendDelay) {
        m_pSocket->SendConnect(m_address, m_sPassword);
        m_nLastConnectSent = m_nNow;
    }
    if (m_nState == s_nConnected && step.m_nTicks > 0) {
        // Time past the point where a pong was due is added to the last round trip, so the
        // estimate worsens while pongs stay away.
        int const nLate = m_nNow - m_nLastPongReceived - s_pingDelay;
        int const nSample = std::min(m_nRoundTrip + std::max(nLate, 0), cTimeValue::TICKS_PER_SECOND);
        // A late pong weighs in three times as fast: 0.2 s with a sample of 1 s becomes 0.2 * 0.97
        // + 0.03 = 0.224 s.
        float const k = nLate > 0 ? 0.97f : 0.99f;
        m_fSmoothedRoundTrip = m_fSmoothedRoundTrip * k +
            (1.0f - k) * static_cast<float>(nSample) / static_cast<float>(cTimeValue::TICKS_PER_SECOND);
    }
    if (m_nNow - m_nLastReceive > s_timeoutDelay && m_nError == nwConnectionError_None)
        SetError(nwConnectionError_Timeout);
    // Called again on each Update while the error stands, and last, so nothing here uses the
    // connection after it returns.
    if (m_nError != nwConnectionError_None && m_pErrorCallback)
        m_pErrorCallback(m_hConnection, m_nError);
}
