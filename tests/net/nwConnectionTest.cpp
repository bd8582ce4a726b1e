// A connection's packets and timers over a fake transport: the bytes of
// the blocks it sends, the windows of the unreliable and reliable methods,
// acknowledgements and resends, pings and the round trip, the quality, the
// timeout and the first-error rule.
#include "tests/fixtures/net/SocketFixture.h"

#include "net/nwMsgConnectionAccepted.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// The method number decides the kind of a data block on the wire, 7 plus the method: kind 7 is
// unreliable, 8 unsequenced and 9 reliable.
constexpr auto kReliable = nwConnection::nwSendMethod_Reliable;
constexpr auto kUnreliable = nwConnection::nwSendMethod_Unreliable;

// Plays the remote peer by hand. Packets built bit by bit go in through Deliver, and whatever the
// connection sends is picked up from the fake wire and split into blocks again. Time moves only
// when a test calls Update, so each limit can be hit to the exact tick.
class ConnectionTest : public SocketFixture {
protected:
    // A data block of one test message whose payload is the single byte
    // nTag, from peer 1.
    void DeliverData(int nMethod, unsigned nNumber, uint8_t nTag)
    {
        Deliver(1, PacketBuilder().Data(nMethod, nNumber, MessageBytes(TestMessage::s_nTypeId, {nTag})).Bytes());
    }
    // The data blocks of method 2 in the packets sent since the last call:
    // their numbers.
    std::vector<unsigned> SentReliableNumbers()
    {
        // TakeSent empties the wire, so blocks of other kinds in these packets are dropped as well
        // and cannot be checked afterwards.
        std::vector<unsigned> numbers;
        for (FakePacket const& packet : m_pWire->TakeSent())
            for (SentBlock const& block : ReadBlocks(packet.m_bytes))
                if (block.m_nKind == 9)
                    numbers.push_back(block.m_nValue);
        return numbers;
    }
    // Queues a reliable message of nBytes and sends it in a packet of its own.
    void SendReliable(nwConnection& connection, int nBytes)
    {
        connection.Send(kReliable, TestMessage(nBytes), 0, nullptr);
        // Without this flush, messages queued one after another could share a block, and the tests
        // could not count on one block number per message.
        connection.Flush(kReliable);
    }
};

TEST_F(ConnectionTest, PacketsHoldTheBlocksInTheirExactBytes)
{
    // The server's accept: reliable block 1 holding the accepted message
    // (id 1, no payload).
    nwConnection* const pServer = nwSocket::GetConnection(m_pSocket->CreateConnection(FakeAddress(1), nullptr));
    ASSERT_TRUE(pServer->Accept());
    pServer->FlushAll();
    // A disconnect on Close.
    pServer->Close();
    std::vector<FakePacket> const sent = m_pWire->TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    // Fields run from the low bit up: 4 bits of kind, 10 of number, 10 of length. 0x19 holds kind
    // 9 and number 1, the top two bits of 0x80 give length 2, and the payload 0x01 0x00 is message
    // id 1 with length 0.
    EXPECT_EQ(sent[0].m_bytes, (Bytes{0x19, 0x80, 0x00, 0x01, 0x00}));
    // A disconnect is kind 5 alone, with neither number nor length, padded to one byte.
    EXPECT_EQ(sent[1].m_bytes, (Bytes{0x05}));
    EXPECT_EQ(sent[0].m_address, FakeAddress(1));

    pServer->Close();
    EXPECT_TRUE(m_pWire->m_sent.empty()) << "a closed connection sends nothing";
}

TEST_F(ConnectionTest, ReadingTheAcceptedBlockConnectsTheClient)
{
    nwConnectionHandle const hClient = m_pSocket->Connect(FakeAddress(1), "", false, nullptr);
    nwConnection* const pClient = nwSocket::GetConnection(hClient);
    ASSERT_NE(pClient, nullptr);
    EXPECT_EQ(pClient->m_nState, nwConnection::s_nConnecting);
    pClient->Send(kReliable, TestMessage(1), 0, nullptr);
    EXPECT_EQ(pClient->m_nPendingBytes[kReliable], 0) << "dropped while connecting";
    // Moving the clock off 0 first lets the check below tell a pong time set by the accept from
    // one that was never set.
    pClient->Update(100);
    Deliver(1, {0x19, 0x80, 0x00, 0x01, 0x00});
    EXPECT_EQ(pClient->m_nState, nwConnection::s_nConnected);
    EXPECT_EQ(pClient->m_nLastPongReceived, 100);
    // The accept travels as an ordinary reliable block, so it uses up number 1 and the next one
    // expected is 2.
    EXPECT_EQ(pClient->m_nLastTaken[kReliable], 1u);
}

TEST_F(ConnectionTest, UnreliableBlocksAreTakenOneTo255Ahead)
{
    struct Case {
        unsigned m_nLast;
        unsigned m_nNumber;
        bool m_bTaken;
    };
    // A block is taken when its distance from the last one, modulo 1,024, is 1 to 255. From 1000,
    // number 231 is 255 ahead and 232 is 256 ahead. From 5, number 4 counts as 1,023 ahead, so an
    // old block is refused by the same rule.
    for (Case const c : {Case{0, 255, true}, Case{0, 0, false}, Case{0, 256, false}, Case{1000, 231, true},
                         Case{1000, 232, false}, Case{5, 4, false}}) {
        nwConnection& connection = Connected();
        connection.m_nLastTaken[kUnreliable] = c.m_nLast;
        // The list of received messages is static and would otherwise carry over from the case
        // before.
        TestMessage::s_received.clear();
        DeliverData(kUnreliable, c.m_nNumber, 7);
        EXPECT_EQ(TestMessage::s_received.size(), c.m_bTaken ? 1u : 0u) << c.m_nLast << " " << c.m_nNumber;
        // A refused block must leave the last number alone, or it would shift the window for the
        // blocks that follow.
        EXPECT_EQ(connection.m_nLastTaken[kUnreliable], c.m_bTaken ? c.m_nNumber : c.m_nLast);
        m_pSocket->DestroyConnection(connection.GetHandle());
    }
}

TEST_F(ConnectionTest, ReliableBlocksAreDeliveredOnceInOrderAcrossTheWrap)
{
    nwConnection& connection = Connected();
    // Blocks 3 and 2 are held back until 1 arrives and releases all three. The second 2 is then
    // behind the last number taken and is dropped.
    for (unsigned const nNumber : {3u, 2u, 1u, 2u})
        DeliverData(kReliable, nNumber, static_cast<uint8_t>(nNumber));
    EXPECT_EQ(ReceivedFirstBytes(), (std::vector<int>{1, 2, 3}));

    // Blocks 1,023, 0 and 1 wait behind 1,022 (stored as 0, 1, 1,023).
    TestMessage::s_received.clear();
    connection.m_nLastTaken[kReliable] = 1021;
    for (unsigned const nNumber : {1023u, 0u, 1u})
        DeliverData(kReliable, nNumber, static_cast<uint8_t>(nNumber & 0xFF));
    // Nothing may be delivered while 1,022 is missing, even though its three successors are
    // already stored.
    EXPECT_TRUE(TestMessage::s_received.empty());
    DeliverData(kReliable, 1022, 1022 & 0xFF);
    EXPECT_EQ(ReceivedFirstBytes(), (std::vector<int>{1022 & 0xFF, 1023 & 0xFF, 0, 1}));
    EXPECT_EQ(connection.m_nLastTaken[kReliable], 1u);
    // Delivering the held blocks must also free their space in the buffer for early ones.
    EXPECT_EQ(connection.m_nEarlyUsed, 0);
}

TEST_F(ConnectionTest, AcknowledgementsRemoveWhatTheyCoverAndResendsComeAfter240Ticks)
{
    nwConnection& connection = Connected();
    for (int i = 0; i < 3; ++i)
        SendReliable(connection, 10);
    EXPECT_EQ(SentReliableNumbers(), (std::vector<unsigned>{1, 2, 3}));

    // Blocks 1 to 3 were sent at the current time, so this stops one tick short of the resend.
    connection.Update(239);
    connection.FlushAll();
    EXPECT_TRUE(SentReliableNumbers().empty()) << "not due before 240 ticks";
    // Kind 6 is an acknowledgement with a 10-bit number. It covers every block up to that number,
    // so 1 frees the first block only, and the 3 sent further down frees both 2 and 3.
    Deliver(1, PacketBuilder().Bits(6, 4).Bits(1, 10).Bytes());
    connection.Update(1);
    connection.FlushAll();
    EXPECT_EQ(SentReliableNumbers(), (std::vector<unsigned>{2, 3})) << "block 1 acknowledged";

    // The same acknowledgement again removes nothing; the last block sent
    // empties the buffer.
    Deliver(1, PacketBuilder().Bits(6, 4).Bits(1, 10).Bytes());
    // A resend starts the wait anew, so another 240 ticks are needed before blocks 2 and 3 are due
    // again.
    connection.Update(240);
    connection.FlushAll();
    EXPECT_EQ(SentReliableNumbers(), (std::vector<unsigned>{2, 3}));
    Deliver(1, PacketBuilder().Bits(6, 4).Bits(3, 10).Bytes());
    connection.Update(240);
    connection.FlushAll();
    EXPECT_TRUE(SentReliableNumbers().empty());
    EXPECT_EQ(connection.m_nResendUsed, 0);
}

TEST_F(ConnectionTest, ResendsThatDoNotFitTogetherGoInTwoPackets)
{
    nwConnection& connection = Connected();
    // Each message grows by 2 header bytes and its block by 3, so the two blocks come to 1,410
    // bytes, more than one packet takes.
    SendReliable(connection, 700);
    SendReliable(connection, 700);
    // The first transmissions are thrown away so that only the resends are counted.
    m_pWire->TakeSent();
    connection.Update(240);
    connection.FlushAll();
    std::vector<FakePacket> const sent = m_pWire->TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Kinds(sent[0].m_bytes), (std::vector<unsigned>{6, 9})) << "the acknowledgement, then block 1";
    EXPECT_EQ(Kinds(sent[1].m_bytes), (std::vector<unsigned>{9}));
}

TEST_F(ConnectionTest, AFullBlockIsSentBeforeTheMessageThatWouldOverfillIt)
{
    nwConnection& connection = Connected();
    connection.Send(kUnreliable, TestMessage(600, false, 1), 0, nullptr);
    EXPECT_TRUE(m_pWire->m_sent.empty());
    // Two messages of 602 bytes would make 1,204, which the 10-bit length of a block cannot even
    // express. The waiting block is sent first and the new message starts the next one.
    connection.Send(kUnreliable, TestMessage(600, false, 2), 0, nullptr);
    std::vector<FakePacket> const sent = m_pWire->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    std::vector<SentBlock> const blocks = ReadBlocks(sent[0].m_bytes);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].m_nKind, 7u);
    EXPECT_EQ(blocks[0].m_payload.size(), 602u);
    // Bytes 0 and 1 are the message header, so index 2 is the first payload byte, the tag.
    EXPECT_EQ(blocks[0].m_payload[2], 1) << "the earlier message";
    EXPECT_EQ(connection.m_nPendingBytes[kUnreliable], 602);
}

TEST_F(ConnectionTest, AFlushPacksReliableThenMethod0ThenTheHookThenMethod1AsFarAsTheyFit)
{
    nwConnection& connection = Connected();
    constexpr auto kLast = nwConnection::nwSendMethod_UnreliableUnsequenced;
    // The messages are queued in the reverse of the order expected on the wire, which shows that
    // the flush decides the order and not the calls to Send.
    for (auto const nMethod : {kLast, kUnreliable, kReliable})
        connection.Send(nMethod, TestMessage(10), 0, nullptr);
    connection.Flush(kUnreliable);
    std::vector<FakePacket> sent = m_pWire->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Kinds(sent[0].m_bytes), (std::vector<unsigned>{9, 7, 8}));
    // Each block: 3 header bytes and 12 of message; the hook comes after
    // the second.
    EXPECT_EQ(m_pWire->m_nHookBitPos, 2 * 15 * 8);

    // The requested method always goes; another only when both fit.
    connection.Send(kUnreliable, TestMessage(900), 0, nullptr);
    connection.Send(kLast, TestMessage(600), 0, nullptr);
    // The blocks would take 905 and 605 bytes. Method 0 normally goes ahead of method 1, but here
    // it is left behind because method 1 was the one asked for; its 902 bytes stay pending for a
    // later flush.
    connection.Flush(kLast);
    sent = m_pWire->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Kinds(sent[0].m_bytes), (std::vector<unsigned>{8}));
    EXPECT_EQ(connection.m_nPendingBytes[kUnreliable], 902);
}

TEST_F(ConnectionTest, APongGivesTheRoundTripInTensOfTicksAcrossTheWrap)
{
    // The ping carries the clock in whole tens, modulo 4,096.
    for (int const nPingAt : {1000, 1009, 40955, 40963}) {
        nwConnection& connection = Connected();
        // The clock jumps by up to 40,963 ticks in one step. Without a matching time of last
        // receipt the connection would count as silent for more than 6,000 ticks and time out.
        connection.m_nLastReceive = nPingAt;
        connection.Update(nPingAt);
        m_pWire->TakeSent();
        connection.FlushAll();
        std::vector<FakePacket> const sent = m_pWire->TakeSent();
        ASSERT_EQ(sent.size(), 1u);
        // This value does not fit in 12 bits, so a packet without a ping fails the check below
        // instead of matching by chance.
        unsigned nPing = ~0u;
        for (SentBlock const& block : ReadBlocks(sent[0].m_bytes))
            if (block.m_nKind == 3)
                nPing = block.m_nValue;
        ASSERT_EQ(nPing, static_cast<unsigned>(nPingAt / 10) & 0xFFFu) << nPingAt;

        connection.Update(125);
        Deliver(1, PacketBuilder().Bits(4, 4).Bits(nPing, 12).Bytes());
        // The ping drops the last digit of the clock, and that digit comes back as extra round
        // trip. Sent at 1009 it carries 100; the pong at 1134 is measured against 1000 and gives
        // 134. Sent at 40963 it carries 4096 modulo 4,096, which is 0, and the result is still
        // 128.
        EXPECT_EQ(connection.m_nRoundTrip, 125 + nPingAt % 10) << nPingAt;
        EXPECT_EQ(connection.m_nLastPongReceived, nPingAt + 125);
        m_pSocket->DestroyConnection(connection.GetHandle());
    }
}

TEST_F(ConnectionTest, APingIsAnsweredByAPongOfItsValue)
{
    Connected();
    // Kind 3 is a ping and kind 4 a pong, each followed by the same 12-bit value. It goes back
    // unchanged, because the sender works out its round trip from it.
    Deliver(1, PacketBuilder().Bits(3, 4).Bits(0xABC, 12).Bytes());
    nwSocket::GetConnection(m_pSocket->GetConnection(0))->FlushAll();
    std::vector<FakePacket> const sent = m_pWire->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    std::vector<SentBlock> const blocks = ReadBlocks(sent[0].m_bytes);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].m_nKind, 4u);
    EXPECT_EQ(blocks[0].m_nValue, 0xABCu);
}

TEST_F(ConnectionTest, QualityFallsFromOneAtAQuarterSecondToZeroAt0_6)
{
    nwConnection& connection = Connected();
    struct Case {
        float m_fRoundTrip;
        float m_fQuality;
    };
    // Between the two ends the quality falls in a straight line, (0.6 - t) / 0.35, so 0.425 gives
    // 0.175 / 0.35 = 0.5. Outside them it is held at 1 and 0.
    for (Case const c : {Case{0.1f, 1.0f}, Case{0.25f, 1.0f}, Case{0.425f, 0.5f}, Case{0.6f, 0.0f}, Case{2.0f, 0.0f}}) {
        connection.m_fSmoothedRoundTrip = c.m_fRoundTrip;
        EXPECT_NEAR(connection.GetQuality(), c.m_fQuality, 1e-5f) << c.m_fRoundTrip;
    }
}

TEST_F(ConnectionTest, APeerThatStopsAnsweringLosesQualityThenTimesOut)
{
    nwConnection& connection = Connected();
    // The callback below captures nothing, so the list it fills has to be static, and it is
    // cleared in case the test runs more than once in a process.
    static std::vector<int> s_errors;
    s_errors.clear();
    connection.m_pErrorCallback = [](nwConnectionHandle, nwConnection::nwConnectionError nError) {
        s_errors.push_back(nError);
    };
    for (int i = 0; i < 600; ++i)
        connection.Update(10);
    EXPECT_EQ(connection.m_nNow, 6000);
    EXPECT_LT(connection.GetQuality(), 0.05f);
    EXPECT_TRUE(s_errors.empty()) << "6,000 silent ticks are not yet a timeout";
    // The limit is exceeded only by tick 6,001; exactly 6,000 still passes.
    connection.Update(1);
    EXPECT_EQ(connection.m_nError, nwConnection::nwConnectionError_Timeout);
    EXPECT_EQ(connection.m_nState, nwConnection::s_nClosed);
    // A single entry shows that the callback ran once, with 7 as the code of the timeout.
    EXPECT_EQ(s_errors, (std::vector<int>{7}));
}

TEST_F(ConnectionTest, AConnectingClientRepeatsItsRequestEvery240TicksUntilItTimesOut)
{
    nwConnection* const pClient = nwSocket::GetConnection(m_pSocket->Connect(FakeAddress(1), "pw", false, nullptr));
    ASSERT_NE(pClient, nullptr);
    // Connect sends the first request at once, without waiting for an Update.
    EXPECT_EQ(m_pWire->TakeSent().size(), 1u);
    // The request repeats only after more than 240 ticks, unlike a reliable block, which is
    // already due at exactly 240.
    pClient->Update(240);
    EXPECT_TRUE(m_pWire->TakeSent().empty());
    pClient->Update(1);
    EXPECT_EQ(m_pWire->TakeSent().size(), 1u);
    // 241 ticks have passed, so 5,759 more reach 6,000. Repeats fall on multiples of 241, the last
    // at 24 * 241 = 5,784; the one at 241 was taken above, which leaves 23.
    for (int i = 0; i < 5759; ++i)
        pClient->Update(1);
    EXPECT_EQ(pClient->m_nNow, 6000);
    EXPECT_EQ(pClient->m_nError, nwConnection::nwConnectionError_None);
    EXPECT_EQ(m_pWire->TakeSent().size(), 23u) << "one every 241 ticks";
    pClient->Update(1);
    EXPECT_EQ(pClient->m_nError, nwConnection::nwConnectionError_Timeout);
}

TEST_F(ConnectionTest, AResendBufferWithoutAcknowledgementsFillsWithError9)
{
    // The fixture has already set up a socket with the usual buffer size, so it is destroyed and
    // SetUp is run again by hand with the smaller one.
    m_pSocket->Destroy();
    m_nBufferSize = 0x4000;
    SetUp();
    nwConnection& connection = Connected();
    // No acknowledgement arrives, so each block stays in the buffer. 16,384 bytes cannot hold more
    // than 16 messages of 1,002 bytes, and the limit of 40 merely ends the loop should the error
    // never come.
    for (int i = 0; i < 40 && connection.m_nError == nwConnection::nwConnectionError_None; ++i)
        SendReliable(connection, 1000);
    EXPECT_EQ(connection.m_nError, nwConnection::nwConnectionError_ResendBufferFull);
    EXPECT_EQ(connection.m_nState, nwConnection::s_nClosed);
    EXPECT_LE(connection.m_nResendUsed, 0x4000);
}

TEST_F(ConnectionTest, TheFirstErrorStaysAndADisconnectFromThePeerIsError6)
{
    nwConnection& connection = Connected();
    connection.Send(kUnreliable, TestMessage(3), 0, nullptr);
    Deliver(1, {0x05});
    EXPECT_EQ(connection.m_nError, nwConnection::nwConnectionError_Disconnected);
    EXPECT_EQ(connection.m_nState, nwConnection::s_nClosed);
    std::vector<FakePacket> const sent = m_pWire->TakeSent();
    ASSERT_EQ(sent.size(), 1u) << "what was pending is flushed before closing";
    // Kind 7 alone also shows that the peer's disconnect is not answered with a disconnect of our
    // own.
    EXPECT_EQ(Kinds(sent[0].m_bytes), (std::vector<unsigned>{7}));
    // The connection keeps its first error, so the cause of the close is not overwritten by what
    // happens later.
    connection.SetError(nwConnection::nwConnectionError_Timeout);
    EXPECT_EQ(connection.m_nError, nwConnection::nwConnectionError_Disconnected);
}

TEST_F(ConnectionTest, AFailedSendIsError6)
{
    nwConnection& connection = Connected();
    m_pWire->m_bSendWorks = false;
    // The failure appears while flushing, and it closes the connection with the same error as a
    // disconnect by the peer.
    SendReliable(connection, 4);
    EXPECT_EQ(connection.m_nError, nwConnection::nwConnectionError_Disconnected);
    EXPECT_EQ(connection.m_nState, nwConnection::s_nClosed);
}

TEST_F(ConnectionTest, MessagesOfUnknownTypesAreSkippedByTheirLength)
{
    Connected();
    // Unknown ids stand both at the start of the block and between two known messages. Each 10-bit
    // length leads to the next header, so a wrong skip would lose or garble tag 1 or 2.
    Bytes block = MessageBytes(0, {9, 9});
    for (Bytes const& message :
         {MessageBytes(TestMessage::s_nTypeId, {1}), MessageBytes(63, {8, 8, 8}), MessageBytes(42, {2})})
        block.insert(block.end(), message.begin(), message.end());
    Deliver(1, PacketBuilder().Data(kUnreliable, 1, block).Bytes());
    EXPECT_EQ(ReceivedFirstBytes(), (std::vector<int>{1, 2}));
}

TEST_F(ConnectionTest, MalformedBlocksAreDroppedWithoutReadingPastThem)
{
    struct Case {
        char const* m_pName;
        Bytes m_packet;
        std::vector<int> m_delivered;
    };
    Bytes const good = PacketBuilder().Data(kUnreliable, 1, MessageBytes(42, {5})).Bytes();
    // A message whose length (3) runs past its block of 4 bytes: the block
    // is read up to it.
    Bytes longMessage = MessageBytes(42, {1});
    longMessage.push_back(0xEA); // id 42, length 3: one byte short
    longMessage.push_back(0x00);
    // The good block is 3 header bytes and 3 of message. With the last byte gone its length no
    // longer fits the packet, and nothing of it is delivered.
    Bytes cut = good;
    cut.pop_back();
    // The header promises 50 bytes but only one follows.
    Bytes const tooLong = PacketBuilder().Bits(7, 4).Bits(1, 10).Bits(50, 10).Align().Bits(0x2A, 8).Bytes();
    // In each case the damage costs at most the rest of the packet: messages read before it stay
    // delivered, and the connection stays open without an error state.
    for (Case const& c : {
             Case{"a message past its block", PacketBuilder().Data(kUnreliable, 1, longMessage).Bytes(), {1}},
             Case{"a block cut by the packet's end", cut, {}},
             Case{"a block longer than its packet", tooLong, {}},
             Case{"a kind above 9 after a good block",
                  [&] {
                      PacketBuilder builder;
                      // A kind of unknown layout gives no way to find the next block, so reading
                      // ends there, after the good block has been delivered.
                      builder.Data(kUnreliable, 1, MessageBytes(42, {5})).Bits(12, 4).Bits(0xFFFF, 16);
                      return builder.Bytes();
                  }(),
                  {5}},
         }) {
        nwConnection& connection = Connected();
        TestMessage::s_received.clear();
        Deliver(1, c.m_packet);
        EXPECT_EQ(ReceivedFirstBytes(), c.m_delivered) << c.m_pName;
        EXPECT_EQ(connection.m_nState, nwConnection::s_nConnected) << c.m_pName;
        m_pSocket->DestroyConnection(connection.GetHandle());
    }
}

} // namespace
