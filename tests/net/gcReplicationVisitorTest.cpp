// The replication visitor: saved-game groups whole behind a 1 bit, the
// delta updates towards one connection slot with their resends, the
// acknowledgements that make a slot receive a group again, and the reset.
#include "net/gcReplicationVisitor.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "net/gcReplicationGroup.h"

#include <gtest/gtest.h>

namespace {

using V = gcReplicationVisitor;

// One visit's stream over a small buffer.
struct Stream {
    uint8_t m_bytes[16] = {};
    cOutStream m_out{m_bytes, sizeof m_bytes};
};

class ReplicationVisitorTest : public testing::Test {
protected:
    void SetUp() override { gcReplicationGroup::s_nUpdateCount = 100; }
    void TearDown() override { gcReplicationGroup::s_nUpdateCount = 0; }

    // One unforced update visit towards slot 0 writing the group's 8-bit
    // value; true when the group's data was kept.
    bool Update(uint8_t nValue, int nInterval = 1)
    {
        Stream stream;
        V visitor(V::MODE_NET_UPDATE_WRITE);
        visitor.SetNetStream(&stream.m_out, 0, false, true);
        visitor.SetNetConnection(0);
        if (cOutStream* pOut = visitor.BeginWrite(&m_group, nInterval)) {
            pOut->Write(unsigned{nValue}, 8, false);
            visitor.EndWrite();
        }
        // An absent group is a single 0 bit, and the message is not sent.
        bool const bKept = stream.m_out.m_nBitPos == 9;
        EXPECT_EQ(stream.m_out.m_bSend, bKept);
        if (!bKept) {
            EXPECT_EQ(stream.m_out.m_nBitPos, 1);
        }
        EXPECT_EQ(stream.m_bytes[0] & 1, bKept ? 1 : 0);
        return bKept;
    }

    gcReplicationGroup m_group;
};

TEST_F(ReplicationVisitorTest, ASavedGameStreamHasA1BitBeforeEveryGroupAndNoCRC)
{
    gcReplicationGroup groups[2];
    Stream stream;
    V writer(V::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&stream.m_out);
    for (unsigned nValue : {5u, 2u}) {
        cOutStream* pOut = writer.BeginWrite(&groups[nValue & 1], 50);
        ASSERT_NE(pOut, nullptr);
        pOut->Write(nValue, 3, false);
        writer.EndWrite();
    }
    // 1, 101, 1, 010 from bit 0.
    EXPECT_EQ(stream.m_out.m_nBitPos, 8);
    EXPECT_EQ(stream.m_bytes[0], 0b01011011);

    cInStream in(stream.m_bytes, 1);
    V reader(V::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    for (unsigned nExpected : {5u, 2u}) {
        cInStream* pIn = reader.BeginRead(&groups[0]);
        ASSERT_NE(pIn, nullptr);
        unsigned nValue = 0;
        pIn->Read(nValue, 3, false);
        EXPECT_EQ(nValue, nExpected);
        reader.EndRead();
    }
    // The groups' histories are the network's: a saved game keeps none.
    for (gcReplicationGroup const& group : groups)
        EXPECT_EQ(group.m_nAckCRC[0], 0);
}

TEST_F(ReplicationVisitorTest, AChangedGroupGoesOutOnThreeVisitsThenStaysOutUntilItChangesAgain)
{
    bool kept[6];
    for (bool& bKept : kept) {
        bKept = Update(0x5A);
        ++gcReplicationGroup::s_nUpdateCount;
    }
    EXPECT_TRUE(kept[0] && kept[1] && kept[2]);
    EXPECT_FALSE(kept[3] || kept[4] || kept[5]);
    EXPECT_TRUE(Update(0x5B));
}

TEST_F(ReplicationVisitorTest, AGroupWaitsItsIntervalBetweenTwoTransmissionsToASlot)
{
    ASSERT_TRUE(Update(1, 25));
    gcReplicationGroup::s_nUpdateCount += 24;
    EXPECT_FALSE(Update(2, 25));
    ++gcReplicationGroup::s_nUpdateCount;
    EXPECT_TRUE(Update(2, 25));
}

TEST_F(ReplicationVisitorTest, AForcedUpdateWritesUnchangedDataAndOwesNoResend)
{
    for (int i = 0; i < 4; ++i) {
        Stream stream;
        V visitor(V::MODE_NET_UPDATE_WRITE);
        visitor.SetNetStream(&stream.m_out, 0, true, true);
        visitor.SetNetConnection(0);
        cOutStream* pOut = visitor.BeginWrite(&m_group, 1);
        ASSERT_NE(pOut, nullptr);
        pOut->Write(7u, 8, false);
        visitor.EndWrite();
        EXPECT_EQ(stream.m_out.m_nBitPos, 9);
        EXPECT_EQ(m_group.m_nResendCount[0], 0);
    }
    ++gcReplicationGroup::s_nUpdateCount;
    EXPECT_FALSE(Update(7));
}

TEST_F(ReplicationVisitorTest, AMismatchedAcknowledgementMakesTheNextUpdateWriteTheGroup)
{
    for (int i = 0; i < 3; ++i, ++gcReplicationGroup::s_nUpdateCount)
        ASSERT_TRUE(Update(0x33));
    ASSERT_FALSE(Update(0x33));
    uint16_t const nCRC = m_group.m_nAckCRC[0];
    ASSERT_NE(nCRC, 0);

    struct Case {
        char const* pName;
        uint8_t nByte;
        bool bWritten;
    };
    Case const cases[] = {
        {"the low byte agrees", static_cast<uint8_t>(nCRC), false},
        {"the low byte differs", static_cast<uint8_t>(nCRC ^ 0x01), true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        m_group.m_nAckCRC[0] = nCRC;
        // Present, then the byte in 8 bits with the shortcut (full form: a
        // 0 bit first).
        uint8_t bytes[4] = {};
        cOutStream ack(bytes, sizeof bytes);
        ack.Write(1u, 1, false);
        ack.Write(unsigned{c.nByte}, 8, true);
        cInStream in(bytes, sizeof bytes);
        V reader(V::MODE_NET_ACK_READ);
        reader.SetNetStream(&in, 0, false, true);
        reader.SetNetConnection(0);
        EXPECT_EQ(reader.BeginRead(&m_group), nullptr) << "an acknowledgement carries no data";
        EXPECT_EQ(in.m_nBitPos, ack.m_nBitPos);
        ++gcReplicationGroup::s_nUpdateCount;
        EXPECT_EQ(Update(0x33), c.bWritten);
    }
}

TEST_F(ReplicationVisitorTest, AnAcknowledgementIsOneCRCByteAndGoesOutOnlyAfterThirtyCounts)
{
    ASSERT_TRUE(Update(0x44));
    uint16_t const nCRC = m_group.m_nAckCRC[0];
    struct Case {
        int nCountsLater;
        bool bPresent;
    };
    for (Case const& c : {Case{30, false}, Case{31, true}}) {
        SCOPED_TRACE(c.nCountsLater);
        m_group.m_nStamp[0] = static_cast<uint8_t>(gcReplicationGroup::s_nUpdateCount - c.nCountsLater);
        Stream stream;
        V visitor(V::MODE_NET_ACK_WRITE);
        visitor.SetNetStream(&stream.m_out, 0, false, false);
        visitor.SetNetConnection(0);
        if (cOutStream* pOut = visitor.BeginWrite(&m_group, 1)) {
            pOut->Write(0x44u, 8, false);
            visitor.EndWrite();
        }
        EXPECT_EQ(stream.m_out.m_bSend, c.bPresent);
        cInStream in(stream.m_bytes, sizeof stream.m_bytes);
        unsigned nPresent = 0, nByte = 0;
        in.Read(nPresent, 1, false);
        EXPECT_EQ(nPresent, c.bPresent ? 1u : 0u);
        if (c.bPresent) {
            // The high byte, as the flag asks, in place of the data.
            in.Read(nByte, 8, true);
            EXPECT_EQ(nByte, unsigned{nCRC} >> 8);
            EXPECT_EQ(stream.m_out.m_nBitPos, in.m_nBitPos);
            EXPECT_EQ(m_group.m_nStamp[0], static_cast<uint8_t>(gcReplicationGroup::s_nUpdateCount));
        }
    }
}

TEST_F(ReplicationVisitorTest, AResetWritesNothingAndTheNextUpdateWritesTheGroup)
{
    for (int i = 0; i < 3; ++i, ++gcReplicationGroup::s_nUpdateCount)
        ASSERT_TRUE(Update(9));
    ASSERT_FALSE(Update(9));

    Stream stream;
    V reset(V::MODE_NET_RESET);
    reset.SetNetConnection(0);
    EXPECT_EQ(reset.BeginWrite(&m_group, 1), nullptr);
    reset.EndWrite();
    EXPECT_EQ(m_group.m_nAckCRC[0], 0);
    EXPECT_EQ(m_group.m_nStamp[0], 0);
    EXPECT_TRUE(Update(9));
}

TEST_F(ReplicationVisitorTest, AVisitWithoutAKnownSlotWritesEveryGroupAndKeepsNoHistory)
{
    // No connection resolves without a game socket; a slot past the
    // group's room is no better.
    for (int nConnection : {-1, 1, 200}) {
        SCOPED_TRACE(nConnection);
        gcReplicationGroup const before = m_group;
        for (int i = 0; i < 4; ++i) {
            Stream stream;
            V visitor(V::MODE_NET_UPDATE_WRITE);
            visitor.SetNetStream(&stream.m_out, 0x1234, false, true);
            if (nConnection >= 0)
                visitor.SetNetConnection(nConnection);
            cOutStream* pOut = visitor.BeginWrite(&m_group, 1);
            ASSERT_NE(pOut, nullptr);
            pOut->Write(3u, 8, false);
            visitor.EndWrite();
            EXPECT_TRUE(stream.m_out.m_bSend);
        }
        EXPECT_EQ(m_group.m_nLastConnection, before.m_nLastConnection);
        EXPECT_EQ(m_group.m_nResendCount[0], before.m_nResendCount[0]);
        EXPECT_EQ(m_group.m_nStamp[0], before.m_nStamp[0]);
        EXPECT_EQ(m_group.m_nAckCRC[0], before.m_nAckCRC[0]);
    }
}

} // namespace
