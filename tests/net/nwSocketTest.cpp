// The game socket's connection table and handles, and a connection's
// queueing of messages: what resolves and what a stale handle gives, the
// drops (not connected, masked, cancelled by the message), the block
// framing, and the error of a message too large for a block.
#include "net/nwSocket.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A message of a given payload size; cancels itself when asked.
class TestMessage : public nwMsg {
public:
    explicit TestMessage(int nBytes, bool bCancel = false) : m_nBytes(nBytes), m_bCancel(bCancel) {}
    nwMsgType const& GetType() const override { return s_type; }
    void Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const override
    {
        for (int i = 0; i < m_nBytes; ++i)
            stream.Write(static_cast<unsigned>(i & 0xFF), 8, false);
        if (m_bCancel)
            stream.m_bSend = false;
    }
    void Read(cInStream&, nwSocketHandle, nwAddress const&, nwConnectionHandle) override {}

    static inline nwMsgType const s_type{42, 0, "TestMessage"};
    int m_nBytes;
    bool m_bCancel;
};

class SocketTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_hSocket = nwSocket::Create(1, 2, 0x1000);
        m_pSocket = nwSocket::GetSocket(m_hSocket);
        ASSERT_NE(m_pSocket, nullptr);
    }
    void TearDown() override
    {
        if (nwSocket::GetSocket(m_hSocket))
            m_pSocket->Destroy();
    }
    nwConnection& Connected()
    {
        nwConnection* const pConnection = nwSocket::GetConnection(m_pSocket->CreateConnection(nwAddress{}, nullptr));
        EXPECT_NE(pConnection, nullptr);
        pConnection->m_nState = nwConnection::s_nConnected;
        return *pConnection;
    }

    nwSocketHandle m_hSocket = 0;
    nwSocket* m_pSocket = nullptr;
};

TEST_F(SocketTest, HandlesResolveOnlyToTheObjectInTheirPlace)
{
    EXPECT_EQ(nwSocket::Create(1, 2, 0x1000), 0u) << "the table's one entry is taken";
    EXPECT_EQ(nwSocket::GetSocket(0), nullptr);
    EXPECT_EQ(nwSocket::GetSocket(m_hSocket ^ 0x10000), nullptr);

    nwConnectionHandle const hFirst = m_pSocket->CreateConnection(nwAddress{}, nullptr);
    nwConnectionHandle const hSecond = m_pSocket->CreateConnection(nwAddress{}, nullptr);
    EXPECT_EQ(hFirst & 0xFFFFu, 0u);
    EXPECT_EQ(hSecond & 0xFFFFu, 1u);
    EXPECT_EQ(m_pSocket->CreateConnection(nwAddress{}, nullptr), 0u) << "the table is full";
    EXPECT_EQ(m_pSocket->GetConnection(1), hSecond);
    EXPECT_EQ(m_pSocket->GetConnection(2), 0u);
    EXPECT_EQ(m_pSocket->GetConnection(-1), 0u);
    for (nwConnectionHandle const hBad : {0u, hFirst | 0x100u, (hFirst & 0xFFFF0000u) | 5u})
        EXPECT_EQ(nwSocket::GetConnection(hBad), nullptr) << std::hex << hBad;

    m_pSocket->DestroyConnection(hFirst);
    EXPECT_EQ(nwSocket::GetConnection(hFirst), nullptr);
    nwConnectionHandle const hReused = m_pSocket->CreateConnection(nwAddress{}, nullptr);
    EXPECT_EQ(hReused & 0xFFu, 0u);
    EXPECT_EQ(nwSocket::GetConnection(hFirst) != nullptr, hReused == hFirst) << "a stale handle resolves to nothing";

    m_pSocket->Destroy();
    EXPECT_EQ(nwSocket::GetSocket(m_hSocket), nullptr);
    EXPECT_EQ(nwSocket::GetConnection(hSecond), nullptr);
}

TEST(SocketCreate, RefusesAConnectionCountOutsideZeroTo256)
{
    // The slot is a handle's low byte, so 256 connections is the most.
    for (int const nMax : {-1, 257, 1 << 30})
        EXPECT_EQ(nwSocket::Create(1, nMax, 0x1000), 0u) << nMax;
    for (int const nMax : {0, 256}) {
        nwSocketHandle const hSocket = nwSocket::Create(1, nMax, 0x1000);
        ASSERT_NE(nwSocket::GetSocket(hSocket), nullptr) << nMax;
        EXPECT_EQ(nwSocket::GetSocket(hSocket)->GetMaxConnections(), nMax);
        nwSocket::GetSocket(hSocket)->Destroy();
    }
}

TEST_F(SocketTest, AConnectionQueuesFramedMessagesAndDropsWhatItMust)
{
    nwConnection& connection = Connected();
    auto const pending = [&] { return connection.m_nPendingBytes[nwConnection::nwSendMethod_Reliable]; };
    connection.m_nSendMask = 0x2;
    connection.Send(nwConnection::nwSendMethod_Reliable, TestMessage(3), 0x1, nullptr);
    EXPECT_EQ(pending(), 0) << "masked";
    connection.Send(nwConnection::nwSendMethod_Reliable, TestMessage(3, true), 0, nullptr);
    EXPECT_EQ(pending(), 0) << "cancelled by its Write";
    connection.Send(nwConnection::nwSendMethod_Reliable, TestMessage(3), 0x2, nullptr);
    ASSERT_EQ(pending(), 5);
    // Low bits first: the 6-bit id 42 and the length's low 2 bits (3) in the
    // first byte, the length's upper 8 bits in the second, then the payload.
    uint8_t const* const pBlock = connection.m_pendingBlocks[nwConnection::nwSendMethod_Reliable];
    EXPECT_EQ(std::vector<uint8_t>(pBlock, pBlock + 5), (std::vector<uint8_t>{0xEA, 0x00, 0x00, 0x01, 0x02}));

    // A message that fills the block sends the pending one first.
    connection.Send(nwConnection::nwSendMethod_Reliable, TestMessage(1020), 0, nullptr);
    EXPECT_EQ(pending(), 1022);
    EXPECT_EQ(connection.m_nError, nwConnection::nwConnectionError_None);

    // Too large for a block: error 8, closed, nothing queued.
    connection.Send(nwConnection::nwSendMethod_Unreliable, TestMessage(1022), 0, nullptr);
    EXPECT_EQ(connection.m_nError, nwConnection::nwConnectionError_MessageTooLarge);
    EXPECT_EQ(connection.m_nState, nwConnection::s_nClosed);
    EXPECT_EQ(connection.m_nPendingBytes[nwConnection::nwSendMethod_Unreliable], 0);
    connection.Send(nwConnection::nwSendMethod_Reliable, TestMessage(1), 0, nullptr);
    EXPECT_EQ(pending(), 0) << "closed: dropped";
}

// A message whose Write ran past the 1,200-byte serialisation: the stream
// holds only what fitted before the failed write.
class OverflowingMessage : public TestMessage {
public:
    OverflowingMessage() : TestMessage(0) {}
    void Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const override
    {
        static uint8_t const s_large[1300] = {};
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
    for (Case const c :
         {Case{"1,021 bytes", 1021, true}, Case{"1,022 bytes", 1022, false}, Case{"overflowed write", -1, false}}) {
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
        m_pSocket->DestroyConnection(connection.GetHandle());
    }
}

TEST_F(SocketTest, SendToAllQueuesNothingOfAnOverflowedSerialisation)
{
    nwConnection& first = Connected();
    nwConnection& second = Connected();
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
    EXPECT_EQ(second.m_nPendingBytes[nwConnection::nwSendMethod_Reliable], 4);
}

} // namespace
