// The network layer's own messages as a peer's packets bring them: the
// accepted message only for a live connection, the voice status relays of
// a hosting socket (never back to the sender, only to slots of the table)
// and voice data longer than a message holds.
#include "tests/fixtures/net/SocketFixture.h"

#include "net/nwMsgConnectionAccepted.h"
#include "net/nwMsgVoice.h"
#include "net/nwMsgVoiceUpdateStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr auto kReliable = nwConnection::nwSendMethod_Reliable;

class MessageTest : public SocketFixture {
protected:
    void SetUp() override
    {
        m_nBufferSize = 0x400;
        SocketFixture::SetUp();
        m_pSocket->SetHosting(true);
        for (uint32_t nPeer = 1; nPeer <= 4; ++nPeer)
            Connected(nPeer);
    }
    nwConnection& Slot(int nSlot) { return *nwSocket::GetConnection(m_pSocket->GetConnection(nSlot)); }
    // A reliable block 1 holding one message as written by its own Write,
    // from the peer in slot nSlot.
    void DeliverMessage(int nSlot, nwMsg const& msg)
    {
        uint8_t buffer[nwConnection::s_nPacketCapacity] = {};
        cOutStream stream(buffer, sizeof buffer);
        msg.Write(stream, 0, nwAddress{}, 0);
        Bytes const payload(buffer, buffer + (stream.m_nBitPos + 7) / 8);
        Deliver(static_cast<uint32_t>(nSlot + 1),
                PacketBuilder().Data(kReliable, 1, MessageBytes(msg.GetType().GetId(), payload)).Bytes());
    }
    // The voice status messages queued reliably on slot nSlot: their talker
    // and target, read back from the payload.
    std::vector<std::pair<int, int>> QueuedStatus(int nSlot)
    {
        std::vector<std::pair<int, int>> found;
        nwConnection& connection = Slot(nSlot);
        cInStream block(connection.m_pendingBlocks[kReliable], connection.m_nPendingBytes[kReliable]);
        while ((block.m_nBitPos + 7) / 8 < block.m_nSize) {
            unsigned nId = 0, nLength = 0;
            block.Read(nId, 6, false);
            block.Read(nLength, 10, false);
            int const nEnd = block.m_nBitPos + static_cast<int>(nLength) * 8;
            EXPECT_EQ(nId, nwMsgVoiceUpdateStatus::s_nTypeId);
            int nTalker = 0, nTarget = 0;
            unsigned nKind = 0;
            block.Read(nTalker, 4, true);
            block.Read(nKind, 2, false);
            if (nKind == 0)
                block.Read(nTarget, 4, true);
            found.emplace_back(nTalker, nTarget);
            block.m_nBitPos = nEnd;
        }
        return found;
    }
};

TEST_F(MessageTest, TheAcceptedMessageConnectsOnlyALiveConnection)
{
    nwConnection& connection = Slot(0);
    connection.m_nState = nwConnection::s_nConnecting;
    connection.Update(50);
    nwMsgConnectionAccepted accepted;
    cInStream empty(nullptr, 0);
    accepted.Read(empty, m_hSocket, nwAddress{}, connection.GetHandle() ^ 0x10000u);
    EXPECT_EQ(connection.m_nState, nwConnection::s_nConnecting) << "a stale handle changes nothing";
    DeliverMessage(0, accepted);
    EXPECT_EQ(connection.m_nState, nwConnection::s_nConnected);
    EXPECT_EQ(connection.m_nLastPongReceived, 50);
}

TEST_F(MessageTest, AClientsAvailabilityIsRelayedToEveryOtherConnection)
{
    nwMsgVoiceUpdateStatus status;
    status.m_nTalker = -1;
    status.m_nKind = 1;
    status.m_bFlags[1] = true;
    DeliverMessage(1, status);
    EXPECT_TRUE(QueuedStatus(1).empty()) << "not back to the sender";
    for (int const nSlot : {0, 2, 3})
        EXPECT_EQ(QueuedStatus(nSlot), (std::vector<std::pair<int, int>>{{2, 0}})) << nSlot;
}

TEST_F(MessageTest, ATargetReachesOnlyASlotOfTheTable)
{
    struct Case {
        int m_nTarget;
        int m_nSlot; // -1: none
    };
    // The target is 4 bits signed: -8 to 7; slots are target - 1.
    for (Case const c : {Case{3, 2}, Case{1, 0}, Case{4, 3}, Case{5, -1}, Case{7, -1}, Case{-1, -1}, Case{-8, -1}}) {
        for (int nSlot = 0; nSlot < 4; ++nSlot)
            Slot(nSlot).m_nPendingBytes[kReliable] = 0;
        for (int nSlot = 0; nSlot < 4; ++nSlot)
            Slot(nSlot).m_nLastTaken[kReliable] = 0;
        nwMsgVoiceUpdateStatus status;
        status.m_nTalker = -1;
        status.m_nTarget = static_cast<int8_t>(c.m_nTarget);
        status.m_bFlag = true;
        DeliverMessage(1, status);
        for (int nSlot = 0; nSlot < 4; ++nSlot) {
            std::vector<std::pair<int, int>> const expected = nSlot == c.m_nSlot
                ? std::vector<std::pair<int, int>>{{2, c.m_nTarget}}
                : std::vector<std::pair<int, int>>{};
            EXPECT_EQ(QueuedStatus(nSlot), expected) << "target " << c.m_nTarget << " slot " << nSlot;
        }
    }
}

TEST_F(MessageTest, VoiceDataLongerThanAMessageHoldsIsDroppedAndTheBlockReadOn)
{
    // A voice message claiming 600 bytes (it carries them), then a test
    // message in the same block.
    PacketBuilder voice;
    voice.Signed(1, 4, true).Bits(600, 10, true).Align();
    for (int i = 0; i < 600; ++i)
        voice.Bits(0xAB, 8);
    Bytes block = MessageBytes(nwMsgVoice::s_nTypeId, voice.Bytes());
    Bytes const after = MessageBytes(TestMessage::s_nTypeId, {9});
    block.insert(block.end(), after.begin(), after.end());
    Deliver(1, PacketBuilder().Data(kReliable, 1, block).Bytes());
    EXPECT_EQ(ReceivedFirstBytes(), (std::vector<int>{9}));
}

} // namespace
