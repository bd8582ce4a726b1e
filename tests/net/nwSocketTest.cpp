// The game socket's connection table and handles, and a connection's
// queueing of messages: what resolves and what a stale handle gives, the
// drops (not connected, masked, cancelled by the message), the block
// framing, and the error of a message too large for a block. Then the
// handshake against raw connect blocks, the routing of received packets,
// and a socket destroyed from inside its own update or receive.
#include "tests/fixtures/net/SocketFixture.h"

#include "core/cMemAllocator.h"
#include "core/cMemPool.h"
#include "net/nwNetwork.h"
#include "net/nwUdpTransport.h"
#include "sdk/udp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Two slots are enough to fill the table with two connections. The count has to be set before the
// base SetUp, which makes the socket from it.
class SocketTest : public SocketFixture {
protected:
    void SetUp() override
    {
        m_nMaxConnections = 2;
        SocketFixture::SetUp();
    }
};

TEST_F(SocketTest, HandlesResolveOnlyToTheObjectInTheirPlace)
{
    // The test shares the wire with the transport, so it can still look at the wire once the
    // transport is destroyed.
    auto pOther = std::make_shared<FakeWire>();
    EXPECT_EQ(nwSocket::Create(new FakeTransport(pOther), 1, 2, 0x1000), 0u) << "the table's one entry is taken";
    EXPECT_TRUE(pOther->m_bDestroyed) << "the transport of a socket not made goes at once";
    EXPECT_EQ(nwSocket::GetSocket(0), nullptr);
    // Flipping bit 16 leaves the low half, which holds the place, as it was, so the upper half
    // must be compared too.
    EXPECT_EQ(nwSocket::GetSocket(m_hSocket ^ 0x10000), nullptr);

    nwConnectionHandle const hFirst = m_pSocket->CreateConnection(nwAddress{}, nullptr);
    nwConnectionHandle const hSecond = m_pSocket->CreateConnection(nwAddress{}, nullptr);
    EXPECT_EQ(hFirst & 0xFFFFu, 0u);
    EXPECT_EQ(hSecond & 0xFFFFu, 1u);
    EXPECT_EQ(m_pSocket->CreateConnection(nwAddress{}, nullptr), 0u) << "the table is full";
    EXPECT_EQ(m_pSocket->GetConnection(1), hSecond);
    EXPECT_EQ(m_pSocket->GetConnection(2), 0u);
    EXPECT_EQ(m_pSocket->GetConnection(-1), 0u);
    // The bad handles are zero, the first handle with a bit set above its slot byte, and one with
    // the right upper half but slot 5 in a table of 2.
    for (nwConnectionHandle const hBad : {0u, hFirst | 0x100u, (hFirst & 0xFFFF0000u) | 5u})
        EXPECT_EQ(nwSocket::GetConnection(hBad), nullptr) << std::hex << hBad;

    m_pSocket->DestroyConnection(hFirst);
    EXPECT_EQ(nwSocket::GetConnection(hFirst), nullptr);
    // The freed slot 0 is used again. The check after it allows for the new handle being equal to
    // the old one; if they differ, the old one must give null.
    nwConnectionHandle const hReused = m_pSocket->CreateConnection(nwAddress{}, nullptr);
    EXPECT_EQ(hReused & 0xFFu, 0u);
    EXPECT_EQ(nwSocket::GetConnection(hFirst) != nullptr, hReused == hFirst) << "a stale handle resolves to nothing";

    // hSecond was never destroyed by itself, but it must die with its socket.
    m_pSocket->Destroy();
    EXPECT_EQ(nwSocket::GetSocket(m_hSocket), nullptr);
    EXPECT_EQ(nwSocket::GetConnection(hSecond), nullptr);
}

// This test has no fixture, because the fixture's socket would take the table's one entry and
// Create would then return 0 whatever its arguments.
TEST(SocketCreate, RefusesAConnectionCountOrBufferSizeOutOfRange)
{
    auto const create = [](int nMax, int nBufferSize) {
        return nwSocket::Create(new FakeTransport(std::make_shared<FakeWire>()), 1, nMax, nBufferSize);
    };
    // The slot is a handle's low byte, so 256 connections is the most.
    for (int const nMax : {-1, 257, 1 << 30})
        EXPECT_EQ(create(nMax, 0x1000), 0u) << nMax;
    for (int const nBufferSize : {-1, nwSocket::s_nMaxBufferSize + 1})
        EXPECT_EQ(create(2, nBufferSize), 0u) << nBufferSize;
    // Both ends of the range are accepted, including a socket with no connections at all.
    for (int const nMax : {0, 256}) {
        nwSocketHandle const hSocket = create(nMax, 0x1000);
        ASSERT_NE(nwSocket::GetSocket(hSocket), nullptr) << nMax;
        EXPECT_EQ(nwSocket::GetSocket(hSocket)->GetMaxConnections(), nMax);
        // Frees the table's one entry for the next count.
        nwSocket::GetSocket(hSocket)->Destroy();
    }
}

TEST_F(SocketTest, AConnectionQueuesFramedMessagesAndDropsWhatItMust)
{
    nwConnection& connection = Connected();
    auto const pending = [&] { return connection.m_nPendingBytes[nwConnection::nwSendMethod_Reliable]; };
    // A message whose mask shares no bit with the connection's is dropped: 0x1 against 0x2 here.
    // 0x2 passes, and so does a mask of 0, as the 1,020-byte message below shows.
    connection.m_nSendMask = 0x2;
    connection.Send(nwConnection::nwSendMethod_Reliable, TestMessage(3), 0x1, nullptr);
    EXPECT_EQ(pending(), 0) << "masked";
    connection.Send(nwConnection::nwSendMethod_Reliable, TestMessage(3, true), 0, nullptr);
    EXPECT_EQ(pending(), 0) << "cancelled by its Write";
    connection.Send(nwConnection::nwSendMethod_Reliable, TestMessage(3), 0x2, nullptr);
    // Two bytes of header and three of payload.
    ASSERT_EQ(pending(), 5);
    // Low bits first: the 6-bit id 42 and the length's low 2 bits (3) in the
    // first byte, the length's upper 8 bits in the second, then the payload.
    uint8_t const* const pBlock = connection.m_pendingBlocks[nwConnection::nwSendMethod_Reliable];
    // The first byte is 42 + 3 * 64 = 234 = 0xEA. The length's upper bits are 0, and the payload
    // counts up from 0.
    EXPECT_EQ(std::vector<uint8_t>(pBlock, pBlock + 5), (std::vector<uint8_t>{0xEA, 0x00, 0x00, 0x01, 0x02}));

    // A message that fills the block sends the pending one first.
    connection.Send(nwConnection::nwSendMethod_Reliable, TestMessage(1020), 0, nullptr);
    // 1,020 bytes and a 2-byte header make 1,022. Together with the 5 pending they would come to
    // 1,027, more than the 1,023 a block takes, so the 5 go out and the new message stands alone.
    EXPECT_EQ(pending(), 1022);
    EXPECT_EQ(connection.m_nError, nwConnection::nwConnectionError_None);

    // Too large for a block: error 8, closed, nothing queued.
    connection.Send(nwConnection::nwSendMethod_Unreliable, TestMessage(1022), 0, nullptr);
    EXPECT_EQ(connection.m_nError, nwConnection::nwConnectionError_MessageTooLarge);
    // The error closes the whole connection, not just the method the message was sent by.
    EXPECT_EQ(connection.m_nState, nwConnection::s_nClosed);
    EXPECT_EQ(connection.m_nPendingBytes[nwConnection::nwSendMethod_Unreliable], 0);
    connection.Send(nwConnection::nwSendMethod_Reliable, TestMessage(1), 0, nullptr);
    // 1,022 bytes were pending here before the error, so 0 means that they are gone as well as
    // that the new message was dropped.
    EXPECT_EQ(pending(), 0) << "closed: dropped";
}

// A message whose Write ran past the 1,200-byte serialisation: the stream
// holds only what fitted before the failed write.
class OverflowingMessage : public TestMessage {
public:
    // The base class supplies the message's type; its payload size of 0 is not used, since Write
    // is overridden.
    OverflowingMessage() : TestMessage(0) {}
    void Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const override
    {
        static uint8_t const s_large[1300] = {};
        // This byte fits and the 1,300 after it do not, so the stream ends up looking like a valid
        // message of one byte. Its length alone would let it through; the stream's overflow has to
        // be checked as well.
        stream.Write(7u, 8, false);
        stream.WriteRaw(sizeof s_large, s_large);
    }
};

TEST_F(SocketTest, TheLargestPayloadQueuesAndAnythingLargerOrOverflowedIsRefused)
{
    struct Case {
        char const* m_pName;
        int m_nPayload; // -1: an overflowed serialisation
        bool m_bQueued;
    };
    // The limit from both sides: 1,021 bytes of payload and 2 of header make 1,023, which is
    // queued, while 1,022 would make 1,024 and is refused.
    for (Case const c :
         {Case{"1,021 bytes", 1021, true}, Case{"1,022 bytes", 1022, false}, Case{"overflowed write", -1, false}}) {
        // Each case needs a connection of its own, since an error closes the one it happens on.
        nwConnection& connection = Connected();
        auto const nMethod = nwConnection::nwSendMethod_Unreliable;
        if (c.m_nPayload < 0)
            connection.Send(nMethod, OverflowingMessage(), 0, nullptr);
        else
            connection.Send(nMethod, TestMessage(c.m_nPayload), 0, nullptr);
        EXPECT_EQ(connection.m_nPendingBytes[nMethod], c.m_bQueued ? c.m_nPayload + 2 : 0) << c.m_pName;
        EXPECT_EQ(connection.m_nError,
                  c.m_bQueued ? nwConnection::nwConnectionError_None : nwConnection::nwConnectionError_MessageTooLarge)
            << c.m_pName;
        // The table has two slots for three cases, so the slot is given back. The reference must
        // not be used after this.
        m_pSocket->DestroyConnection(connection.GetHandle());
    }
}

TEST_F(SocketTest, SendToAllQueuesNothingOfAnOverflowedSerialisation)
{
    nwConnection& first = Connected();
    nwConnection& second = Connected();
    // The last argument of 0 leaves no connection out, so both must get the error and neither a
    // partial message.
    m_pSocket->SendToAll(nwConnection::nwSendMethod_Reliable, OverflowingMessage(), 0, 0);
    for (nwConnection const* pConnection : {&first, &second}) {
        EXPECT_EQ(pConnection->m_nPendingBytes[nwConnection::nwSendMethod_Reliable], 0);
        EXPECT_EQ(pConnection->m_nError, nwConnection::nwConnectionError_MessageTooLarge);
    }
}

TEST_F(SocketTest, SendToAllLeavesOutTheConnectionGiven)
{
    nwConnection& first = Connected();
    nwConnection& second = Connected();
    m_pSocket->SendToAll(nwConnection::nwSendMethod_Reliable, TestMessage(2), 0, first.GetHandle());
    EXPECT_EQ(first.m_nPendingBytes[nwConnection::nwSendMethod_Reliable], 0);
    // Two bytes of payload and two of header; the connection left out above has nothing.
    EXPECT_EQ(second.m_nPendingBytes[nwConnection::nwSendMethod_Reliable], 4);
}

// A raw connect block as a peer's kit would send it: random word, check
// word for the given version (and handshake constant), password.
Bytes ConnectBlock(unsigned nVersion, std::string const& password, uint32_t nConstant = nwSocket::s_nHandshakeConstant)
{
    // The random word may have any value, because the receiver works out the check word from the
    // one it is sent. It is fixed here to make the block the same in each run.
    uint32_t const nRandom = 0x12345678;
    PacketBuilder builder;
    // The block begins with its kind, 0, in 4 bits. Version and constant are both folded into the
    // check word, so a difference in either shows there: 102 in place of 101 changes its two
    // lowest bits.
    builder.Bits(0, 4).Bits(nRandom, 32, true).Bits(~nRandom ^ nConstant ^ nVersion, 32, true);
    // The password goes as a 16-bit count and then its characters, with no terminator.
    builder.Bits(static_cast<unsigned>(password.size()), 16, true);
    for (char const c : password)
        builder.Bits(static_cast<uint8_t>(c), 8);
    return builder.Bytes();
}

// A hosting socket with two slots and a password. The callbacks are lambdas without captures and
// cannot reach the fixture's members, so what they read and record is static, and SetUp has to
// reset it for each test.
class HostTest : public SocketFixture {
protected:
    void SetUp() override
    {
        m_nMaxConnections = 2;
        m_nBufferSize = 0x400;
        SocketFixture::SetUp();
        m_pSocket->SetHosting(true);
        m_pSocket->SetPassword("letmein");
        s_bAccept = true;
        s_connected.clear();
        s_errors.clear();
        m_pSocket->SetCallbacks([] { return s_bAccept; }, [](nwConnectionHandle h) { s_connected.push_back(h); },
                                [](nwConnectionHandle, nwConnection::nwConnectionError e) { s_errors.push_back(e); });
    }
    // The one packet sent, which must be a single reject: its code.
    int RejectCode()
    {
        // Taking the packets also empties the wire, so a second call sees only what was sent since
        // the first.
        std::vector<FakePacket> const sent = m_pWire->TakeSent();
        // No packet gives -100, three give -103, and one packet that is not a single reject gives
        // -99. These values lie apart from the reject codes the host tests expect, so a failed
        // check shows which of them happened.
        if (sent.size() != 1)
            return -100 - static_cast<int>(sent.size());
        std::vector<SentBlock> const blocks = ReadBlocks(sent[0].m_bytes);
        return blocks.size() == 1 && blocks[0].m_nKind == 1 ? static_cast<int>(blocks[0].m_nValue) : -99;
    }

    static inline bool s_bAccept = true;
    static inline std::vector<nwConnectionHandle> s_connected;
    static inline std::vector<int> s_errors;
};

TEST_F(HostTest, ConnectRequestsAreAcceptedOrRejectedInOrder)
{
    struct Case {
        char const* m_pName;
        Bytes m_block;
        bool m_bAccept;
        int m_nReject; // 0: accepted
    };
    uint32_t nPeer = 6;
    // Rows with two faults fix the order of the checks: version before password, and password
    // before the game's own refusal. The accepted row has to come last, since the rejected ones
    // expect slot 0 to be empty.
    for (Case const& c : {
             Case{"another version", ConnectBlock(102, "letmein"), true, 1},
             Case{"another handshake constant", ConnectBlock(101, "letmein", 0x1234), true, 1},
             Case{"another version and password", ConnectBlock(102, "nope"), true, 1},
             Case{"another password", ConnectBlock(101, "letmeIn"), true, 2},
             Case{"no password", ConnectBlock(101, ""), true, 2},
             Case{"refused by the game, bad password", ConnectBlock(101, "x"), false, 2},
             Case{"refused by the game", ConnectBlock(101, "letmein"), false, 5},
             Case{"8 characters, the first 7 right", ConnectBlock(101, "letmein!"), true, 0},
         }) {
        s_bAccept = c.m_bAccept;
        // Each from an address of its own: a failed join holds its address
        // back for a while.
        ++nPeer;
        Deliver(nPeer, c.m_block);
        if (c.m_nReject != 0) {
            EXPECT_EQ(RejectCode(), c.m_nReject) << c.m_pName;
            EXPECT_EQ(m_pSocket->GetConnection(0), 0u) << c.m_pName;
            continue;
        }
        std::vector<FakePacket> const sent = m_pWire->TakeSent();
        EXPECT_TRUE(sent.empty()) << "the accept goes out with the next flush";
        nwConnection* const pConnection = nwSocket::GetConnection(m_pSocket->GetConnection(0));
        ASSERT_NE(pConnection, nullptr) << c.m_pName;
        // The host's side is connected as soon as the request is read, before the peer has been
        // told.
        EXPECT_EQ(pConnection->m_nState, nwConnection::s_nConnected);
        EXPECT_EQ(pConnection->m_address, FakeAddress(nPeer));
        // The list is not cleared between rows, so a single entry also shows that no rejected
        // request reached the callback.
        EXPECT_EQ(s_connected, std::vector<nwConnectionHandle>{pConnection->GetHandle()});
    }
}

TEST_F(HostTest, ARepeatIsIgnoredAndAFullTableRejectsWith4)
{
    Deliver(1, ConnectBlock(101, "letmein"));
    // The same address again while its connection stands: it must take no second slot and get no
    // reject.
    Deliver(1, ConnectBlock(101, "letmein"));
    EXPECT_TRUE(m_pWire->TakeSent().empty()) << "a repeat gets no answer";
    EXPECT_EQ(m_pSocket->GetConnection(1), 0u);
    Deliver(2, ConnectBlock(101, "letmein"));
    EXPECT_NE(m_pSocket->GetConnection(1), 0u);
    Deliver(3, ConnectBlock(101, "letmein"));
    // The password is right, so the full table is the one reason left to refuse.
    EXPECT_EQ(RejectCode(), 4);
    EXPECT_EQ(m_pWire->m_sent.size(), 0u);
}

TEST_F(HostTest, ANonHostingSocketAnswersNothing)
{
    m_pSocket->SetHosting(false);
    // This block would be rejected by a hosting socket and the next one accepted; here neither has
    // any effect.
    Deliver(1, ConnectBlock(102, "bad"));
    Deliver(1, ConnectBlock(101, "letmein"));
    EXPECT_TRUE(m_pWire->m_sent.empty());
    EXPECT_EQ(m_pSocket->GetConnection(0), 0u);
}

TEST_F(HostTest, TheRejectBytesCarryTheCode)
{
    Deliver(1, ConnectBlock(101, "wrong"));
    std::vector<FakePacket> const sent = m_pWire->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // The kind, 1, fills the low 4 bits and the code for a wrong password, 2, stands from bit 5
    // up: 1 + 2 * 32 = 65 = 0x41.
    EXPECT_EQ(sent[0].m_bytes, (Bytes{0x41, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(sent[0].m_address, FakeAddress(1));
}

TEST_F(SocketTest, AClientEndsWithTheServersReasonOrQuietlyOnCode0)
{
    static std::vector<int> s_errors;
    // A lambda without captures can be passed as the callback, which is why the list it fills is
    // static.
    auto const onError = [](nwConnectionHandle, nwConnection::nwConnectionError e) { s_errors.push_back(e); };
    struct Case {
        int m_nCode;
        std::vector<int> m_reported;
    };
    // Code 2 is handed to the callback, code 0 closes the connection without a report, and -5
    // shows that a negative code arrives with its sign.
    for (Case const& c : {Case{2, {2}}, Case{0, {}}, Case{-5, {-5}}}) {
        s_errors.clear();
        nwConnectionHandle const hClient = m_pSocket->Connect(FakeAddress(9), "pw", false, onError);
        ASSERT_NE(hClient, 0u);
        // The reject has to come from the address the client connected to, as that is how it finds
        // its connection.
        Deliver(9, PacketBuilder().Bits(1, 4).Signed(c.m_nCode, 32, true).Bytes());
        ASSERT_NE(nwSocket::GetConnection(hClient), nullptr);
        // Reading the reject only closes the connection. The handle still resolves until the next
        // update, which reports the error and then destroys the connection.
        EXPECT_EQ(nwSocket::GetConnection(hClient)->m_nState, nwConnection::s_nClosed);
        nwSocket::UpdateAll(1);
        EXPECT_EQ(nwSocket::GetConnection(hClient), nullptr) << "destroyed after the update that reports it";
        EXPECT_EQ(s_errors, c.m_reported) << c.m_nCode;
    }
}

TEST_F(SocketTest, TheConnectPacketCarriesAGenuineCheckWordAndThePassword)
{
    m_pSocket->Connect(FakeAddress(3), "abc", false, nullptr);
    // The connect packet is already on the wire when Connect returns; no update is needed.
    std::vector<FakePacket> const sent = m_pWire->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    cInStream stream(sent[0].m_bytes.data(), static_cast<int>(sent[0].m_bytes.size()));
    // The kind starts at 9, so the 0 checked below must have been read from the packet.
    unsigned nKind = 9, nRandom = 0, nCheck = 0, nLength = 0;
    stream.Read(nKind, 4, false);
    stream.Read(nRandom, 32, true);
    stream.Read(nCheck, 32, true);
    stream.Read(nLength, 16, true);
    EXPECT_EQ(nKind, 0u);
    // The random word is the sender's choice, so the check word is worked out again from the one
    // received instead of being compared with a fixed value.
    EXPECT_EQ(nCheck, ~nRandom ^ nwSocket::s_nHandshakeConstant ^ s_nVersion);
    ASSERT_EQ(nLength, 3u);
    std::string password;
    for (unsigned i = 0; i < nLength; ++i) {
        unsigned nChar = 0;
        stream.Read(nChar, 8, false);
        password += static_cast<char>(nChar);
    }
    EXPECT_EQ(password, "abc");
    EXPECT_FALSE(stream.m_bOverflow);
    // The position, rounded up to whole bytes, is the packet's size, so nothing follows the
    // password.
    EXPECT_EQ((stream.m_nBitPos + 7) / 8, static_cast<int>(sent[0].m_bytes.size()));
}

TEST_F(SocketTest, PacketsFromUnknownPeersReachOnlyTheSocketsOwnBlocks)
{
    // A ping from a peer without a connection ends the packet's reading,
    // so the connectionless message after it is never read.
    auto const connectionless = [](PacketBuilder& builder, uint32_t nCheckXor) {
        uint32_t const nRandom = 77;
        // A check XOR of 0 leaves the check word right, and 1 flips its lowest bit. The message
        // after it starts on a byte boundary, hence the Align.
        builder.Bits(2, 4)
            .Bits(nRandom, 32, true)
            .Bits((~nRandom ^ nwSocket::s_nHandshakeConstant ^ s_nVersion) ^ nCheckXor, 32, true);
        builder.Align();
        for (uint8_t const b : MessageBytes(TestMessage::s_nTypeId, {4}))
            builder.Bits(b, 8);
    };
    PacketBuilder pingFirst;
    pingFirst.Bits(3, 4).Bits(5, 12);
    connectionless(pingFirst, 0);
    Deliver(5, pingFirst.Bytes());
    EXPECT_TRUE(TestMessage::s_received.empty());

    PacketBuilder wrongThenRight;
    // The second block is right by itself, so an empty list means that the wrong one before it
    // stopped the reading.
    connectionless(wrongThenRight, 1);
    connectionless(wrongThenRight, 0);
    Deliver(5, wrongThenRight.Bytes());
    EXPECT_TRUE(TestMessage::s_received.empty()) << "a wrong check word ends the packet";

    PacketBuilder twice;
    // Two right blocks in one packet are both read, which shows that it was the ping and the wrong
    // check word that ended the packets above.
    connectionless(twice, 0);
    connectionless(twice, 0);
    Deliver(5, twice.Bytes());
    ASSERT_EQ(TestMessage::s_received.size(), 2u);
    // The sender has no connection, so the message is read with a handle of 0.
    EXPECT_EQ(TestMessage::s_received[0].m_hConnection, 0u);
    // Covers all three packets: not even the ping from the unknown peer was answered.
    EXPECT_TRUE(m_pWire->m_sent.empty());
}

TEST_F(SocketTest, DestroyingTheSocketDisconnectsEveryConnectedPeer)
{
    Connected(1);
    Connected(2);
    m_pSocket->Destroy();
    std::vector<FakePacket> const sent = m_pWire->TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    // The disconnect is kind 5 in 4 bits, filled up to one byte.
    for (FakePacket const& packet : sent)
        EXPECT_EQ(packet.m_bytes, Bytes{0x05});
    EXPECT_EQ(sent[0].m_address, FakeAddress(1));
    EXPECT_EQ(sent[1].m_address, FakeAddress(2));
    EXPECT_TRUE(m_pWire->m_bDestroyed);
}

TEST_F(SocketTest, TheSocketCanBeDestroyedFromInsideItsOwnReceiveAndUpdate)
{
    // From a message's Read, in the middle of a packet: the later blocks
    // and packets are not read and the handles die at once.
    static nwSocketHandle s_hSocket;
    // Written inside the callback, right after Destroy, while the update is still running; by the
    // time the test itself could look, the update would have returned.
    static bool s_bResolvedAfter;
    s_hSocket = m_hSocket;
    TestMessage::s_onRead = [] {
        nwSocket::GetSocket(s_hSocket)->Destroy();
        s_bResolvedAfter = nwSocket::GetSocket(s_hSocket) != nullptr;
    };
    nwConnection& connection = Connected();
    nwConnectionHandle const hConnection = connection.GetHandle();
    Bytes const message = MessageBytes(TestMessage::s_nTypeId, {1});
    // Two messages in this packet and a third in the next: one received message means that neither
    // the rest of the packet nor the packet behind it was read.
    m_pWire->Inject(FakeAddress(1), PacketBuilder().Data(0, 1, message).Data(0, 2, message).Bytes());
    m_pWire->Inject(FakeAddress(1), PacketBuilder().Data(0, 3, message).Bytes());
    nwSocket::UpdateAll(1);
    EXPECT_EQ(TestMessage::s_received.size(), 1u);
    EXPECT_FALSE(s_bResolvedAfter);
    EXPECT_EQ(nwSocket::GetConnection(hConnection), nullptr);
    EXPECT_TRUE(m_pWire->m_bDestroyed) << "gone once the update returned";

    // From an error callback during the update.
    TestMessage::s_onRead = nullptr;
    // The first socket and its wire are finished, so SetUp is called by hand to make a new socket
    // on a new wire. The static handle has to be taken again, or the callback would look up the
    // old one.
    m_pWire = std::make_shared<FakeWire>();
    SetUp();
    s_hSocket = m_hSocket;
    nwConnection& failing = Connected();
    failing.m_pErrorCallback = [](nwConnectionHandle, nwConnection::nwConnectionError) {
        nwSocket::GetSocket(s_hSocket)->Destroy();
    };
    // A second connection behind the failing one, so that the update still has one to visit when
    // the callback destroys the socket under it.
    Connected(2);
    failing.SetError(nwConnection::nwConnectionError_Refused);
    nwSocket::UpdateAll(1);
    EXPECT_EQ(nwSocket::GetSocket(m_hSocket), nullptr);
    EXPECT_TRUE(m_pWire->m_bDestroyed);
}

// The host's door: a frame reads a bounded number of datagrams and answers
// a bounded number of peers without a connection, whatever they send.
TEST_F(HostTest, OneUpdateReadsAndAnswersABoundedNumberOfPackets)
{
    int const nFlood = nwSocket::s_nMaxPacketsPerUpdate + 44;
    // Each request comes from an address of its own, so no address is held back for an earlier
    // failure, and each has the wrong version, so each could earn a reject.
    for (int n = 0; n < nFlood; ++n)
        m_pWire->Inject(FakeAddress(1000 + static_cast<uint32_t>(n)), ConnectBlock(102, "letmein"));
    m_pSocket->ReceivePackets();
    EXPECT_EQ(m_pWire->m_incoming.size(), 44u) << "the rest wait for the next frame";
    // More packets were read than answered: those past the limit on rejects are dropped without a
    // reply.
    EXPECT_EQ(m_pWire->TakeSent().size(), static_cast<size_t>(nwSocket::s_nMaxRejectsPerUpdate));
    // A peer that knows the password joins behind the flood.
    m_pWire->Inject(FakeAddress(7), ConnectBlock(101, "letmein"));
    m_pSocket->ReceivePackets();
    EXPECT_TRUE(m_pWire->m_incoming.empty());
    // The count of rejects starts again with each call, so the 44 left over use it up once more.
    // The player's packet is read after them and still joins: the limit holds back rejects, not
    // accepted requests.
    EXPECT_EQ(m_pWire->TakeSent().size(), static_cast<size_t>(nwSocket::s_nMaxRejectsPerUpdate));
    ASSERT_NE(nwSocket::GetConnection(m_pSocket->GetConnection(0)), nullptr);
    EXPECT_EQ(nwSocket::GetConnection(m_pSocket->GetConnection(0))->m_address, FakeAddress(7));
}

TEST_F(HostTest, AWrongPasswordHoldsItsAddressBackLongerEachTimeButNoPeerThatKnowsIt)
{
    // An accepted request also gives -100, because its answer waits for a flush. A join therefore
    // has to be told from silence by looking at the table.
    auto const answer = [&](uint32_t nPeer, char const* pPassword) {
        Deliver(nPeer, ConnectBlock(101, pPassword));
        return RejectCode();
    };
    auto const step = [](int nTicks) { nwSocket::UpdateAll(cTimeValue(nTicks)); };
    constexpr int kNoAnswer = -100;
    EXPECT_EQ(answer(1, "guess"), 2);
    EXPECT_EQ(answer(1, "guess"), kNoAnswer);
    EXPECT_EQ(answer(1, "letmein"), kNoAnswer) << "not heard while it waits, whatever it offers";
    EXPECT_EQ(m_pSocket->GetConnection(0), 0u);
    // Another address that knows the password joins at once.
    EXPECT_EQ(answer(2, "letmein"), kNoAnswer);
    EXPECT_NE(m_pSocket->GetConnection(0), 0u);
    // Waits of 0.4 s, then 0.8 s, then 1.6 s.
    int nWait = nwConnection::s_resendDelay;
    // One tick before the wait ends a guess is not heard; one tick later it is answered with 2,
    // and the next wait is twice as long. The unheard guess must not start the wait again, or the
    // answer after the last tick would not come.
    for (int i = 0; i < 3; ++i, nWait *= 2) {
        SCOPED_TRACE(nWait);
        step(nWait - 1);
        EXPECT_EQ(answer(1, "guess"), kNoAnswer);
        step(1);
        EXPECT_EQ(answer(1, "guess"), 2);
    }
    // Once its wait is over, the right password joins.
    step(nWait);
    EXPECT_EQ(answer(1, "letmein"), kNoAnswer);
    // Slot 1, since the peer from address 2 has held slot 0 since its own join.
    ASSERT_NE(nwSocket::GetConnection(m_pSocket->GetConnection(1)), nullptr);
    EXPECT_EQ(nwSocket::GetConnection(m_pSocket->GetConnection(1))->m_address, FakeAddress(1));
}

// The same over the kit's UDP on 127.0.0.1: raw datagrams from peers that
// flood and guess, and the frames the host runs, each reading and answering
// a bounded number.
TEST(HostOverUdp, EachFrameReadsAndAnswersABoundedNumberAndGuessesWait)
{
    // Port 0 lets the system choose a free port, which is read back below to address the host.
    nwSocketHandle const hSocket = nwSocket::Create(nwUdpTransport::Open(nwTransportType_Game, 0), 101, 2, 0x400);
    nwSocket* const pSocket = nwSocket::GetSocket(hSocket);
    ASSERT_NE(pSocket, nullptr);
    pSocket->SetHosting(true);
    pSocket->SetPassword("letmein");
    int32_t const nHostKit = static_cast<nwUdpTransport*>(pSocket->GetTransport())->GetKitSocket();
    UDPAddress const host{UDP_HOST_LOOPBACK, UDPGetPort(nHostKit)};
    // The three peers share the loopback address and differ only in port. The player can join
    // while the guesser waits, so a peer is held back by address and port together.
    int32_t const nFlooder = UDPOpen(0);
    int32_t const nGuesser = UDPOpen(0);
    int32_t const nPlayer = UDPOpen(0);
    ASSERT_TRUE(nFlooder >= 0 && nGuesser >= 0 && nPlayer >= 0);
    auto const send = [&](int32_t nFrom, Bytes const& bytes) {
        EXPECT_TRUE(UDPSend(nFrom, host, bytes.data(), static_cast<int32_t>(bytes.size())));
    };
    // Frames until the host has read nTotal datagrams (at most 100): the
    // most it read and sent in one.
    auto const runUntilRead = [&](uint32_t nTotal) {
        uint32_t nMostRead = 0, nMostSent = 0;
        // The counts run from the opening of the host's socket, so nTotal includes the datagrams
        // of earlier calls. The limit of 100 frames ends the loop if a datagram is lost, and the
        // check after it then fails instead of the test hanging.
        for (int nFrame = 0; nFrame < 100 && UDPHostGetCounts(nHostKit).m_nReceived < nTotal; ++nFrame) {
            UDPHostCounts const before = UDPHostGetCounts(nHostKit);
            // No time passes in these frames, so a wait begun by a wrong password cannot run out
            // between them.
            nwSocket::UpdateAll(cTimeValue(0));
            UDPHostCounts const after = UDPHostGetCounts(nHostKit);
            nMostRead = std::max(nMostRead, after.m_nReceived - before.m_nReceived);
            nMostSent = std::max(nMostSent, after.m_nSent - before.m_nSent);
        }
        EXPECT_EQ(UDPHostGetCounts(nHostKit).m_nReceived, nTotal);
        return std::pair{nMostRead, nMostSent};
    };

    // Fewer than the host system's socket buffer holds, more than a frame
    // reads.
    int const nFlood = 150;
    // With a flood that fits in one frame, the bound on reading would hold without being tested.
    static_assert(nFlood > nwSocket::s_nMaxPacketsPerUpdate);
    for (int n = 0; n < nFlood; ++n)
        send(nFlooder, ConnectBlock(102, "letmein"));
    auto const [nMostRead, nMostSent] = runUntilRead(nFlood);
    // An upper bound and not an exact number, since how many datagrams have arrived by a given
    // frame depends on the system.
    EXPECT_LE(nMostRead, static_cast<uint32_t>(nwSocket::s_nMaxPacketsPerUpdate));
    EXPECT_LE(nMostSent, static_cast<uint32_t>(nwSocket::s_nMaxRejectsPerUpdate));

    // Twenty guesses in one frame's time: one answer, the rest unheard.
    uint32_t const nSentBefore = UDPHostGetCounts(nHostKit).m_nSent;
    for (int n = 0; n < 20; ++n)
        send(nGuesser, ConnectBlock(101, "guess" + std::to_string(n)));
    runUntilRead(nFlood + 20);
    // The first guess is answered and starts the wait; the other 19 are read, as the total shows,
    // but not answered.
    EXPECT_EQ(UDPHostGetCounts(nHostKit).m_nSent - nSentBefore, 1u);
    // A peer that knows the password joins in the next frames.
    send(nPlayer, ConnectBlock(101, "letmein"));
    runUntilRead(nFlood + 21);
    EXPECT_NE(pSocket->GetConnection(0), 0u);

    // The test opened these three itself and has to close them; the host's own socket belongs to
    // the transport.
    for (int32_t nKit : {nFlooder, nGuesser, nPlayer})
        UDPClose(nKit);
    pSocket->Destroy();
}

TEST(NetworkPool, HoldsTheReliableBuffersAndObjectsOfEveryConnectionAHostTakes)
{
    cMemPool* const pPool = nwNetwork::GetMemPool();
    EXPECT_STREQ(pPool->GetName(), "nwNetwork");
    // The allocator keeps its size in whole 256-byte steps.
    size_t const nAsked = nwNetwork::s_nMaxGameConnections * (2 * 0x4000u + sizeof(nwConnection)) + 0x13000u;
    // Each connection is counted with two buffers of 0x4000 bytes, the default size, and its
    // object, with 0x13000 bytes on top for the whole pool. The mask rounds down: 0x12345 would
    // become 0x12300.
    EXPECT_EQ(pPool->GetAllocator()->GetNominalSize(), nAsked & ~size_t{0xFF});

    // A host of that many connections with the configured buffers accepts
    // every peer it has a slot for: none is refused for memory.
    auto pWire = std::make_shared<FakeWire>();
    // Sets no password, which is why the empty one in the requests below is accepted.
    nwSocket* const pSocket = nwSocket::GetSocket(nwSocket::Create(
        new FakeTransport(pWire), 101, nwNetwork::s_nMaxGameConnections, nwNetwork::GetConfiguredBufferSize()));
    ASSERT_NE(pSocket, nullptr);
    pSocket->SetHosting(true);
    for (uint32_t nPeer = 1; nPeer <= static_cast<uint32_t>(nwNetwork::s_nMaxGameConnections); ++nPeer) {
        pWire->Inject(FakeAddress(nPeer), ConnectBlock(101, ""));
        // Reading after every request keeps the limit on packets in one update out of the test, so
        // only the table and the memory can stop a peer.
        pSocket->ReceivePackets();
        EXPECT_NE(pSocket->GetConnection(static_cast<int>(nPeer) - 1), 0u) << nPeer;
    }
    // The accepts are still waiting for a flush, so a packet here could only be a refusal.
    EXPECT_TRUE(pWire->m_sent.empty()) << "no reject";
    pSocket->Destroy();
}

} // namespace
