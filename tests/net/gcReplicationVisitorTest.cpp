// The replication visitor: saved-game groups whole behind a 1 bit, the
// delta updates towards one connection slot with their resends, the
// acknowledgements that make a slot receive a group again, and the reset.
#include "net/gcReplicationVisitor.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "net/gcReplicationGroup.h"
#include "net/nwNetwork.h"
#include "tests/fixtures/game/TwoPeers.h"

#include <gtest/gtest.h>

namespace {

using V = gcReplicationVisitor;

// One visit's stream over a small buffer.
struct Stream {
    // The bytes are declared ahead of the stream because members initialise in declaration order
    // and m_out is built over them. Tests read m_bytes back directly after writing through m_out.
    uint8_t m_bytes[16] = {};
    cOutStream m_out{m_bytes, sizeof m_bytes};
};

// Keeps one group for the length of a test, so successive visits build up that group's history per
// slot. Time is gcReplicationGroup::s_nUpdateCount, which a test must advance itself; Update
// leaves it alone.
class ReplicationVisitorTest : public testing::Test {
protected:
    // The count is static, so every test has to start it from the same value. 100 leaves room to
    // look back 31 counts without going below zero.
    void SetUp() override { gcReplicationGroup::s_nUpdateCount = 100; }
    void TearDown() override { gcReplicationGroup::s_nUpdateCount = 0; }

    // One unforced update visit towards slot 0 writing the group's 8-bit
    // value; true when the group's data was kept.
    bool Update(uint8_t nValue, int nInterval = 1, int nSlot = 0)
    {
        Stream stream;
        V visitor(V::MODE_NET_UPDATE_WRITE);
        visitor.SetNetStream(&stream.m_out, 0, false, true);
        // This has to follow SetNetStream, which takes the slot from its connection handle; the
        // handle 0 given there resolves to no slot (-1) and would undo an earlier choice.
        visitor.SetNetConnection(nSlot);
        // A group can drop out in two places: BeginWrite refuses it with a null stream, or
        // EndWrite takes it back, since whether the data changed is known only after it is
        // written. Both must leave the same single 0 bit.
        if (cOutStream* pOut = visitor.BeginWrite(&m_group, nInterval)) {
            pOut->Write(unsigned{nValue}, 8, false);
            visitor.EndWrite();
        }
        // An absent group is a single 0 bit, and the message is not sent.
        bool const bKept = stream.m_out.m_nBitPos == 9;
        // A kept group takes 9 bits, its presence bit and 8 bits of data, and only then may the
        // message be flagged for sending.
        EXPECT_EQ(stream.m_out.m_bSend, bKept);
        if (!bKept) {
            EXPECT_EQ(stream.m_out.m_nBitPos, 1);
        }
        // Streams fill each byte from its lowest bit, so the first group's presence bit is bit 0
        // of byte 0.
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
    // 5 goes through groups[1] and 2 through groups[0], so the order in the stream is that of the
    // visits, not of the array.
    for (unsigned nValue : {5u, 2u}) {
        cOutStream* pOut = writer.BeginWrite(&groups[nValue & 1], 50);
        ASSERT_NE(pOut, nullptr);
        pOut->Write(nValue, 3, false);
        writer.EndWrite();
    }
    // 1, 101, 1, 010 from bit 0.
    EXPECT_EQ(stream.m_out.m_nBitPos, 8);
    // From the low end: presence 1, then 5 in bits 1 to 3, presence 1 in bit 4, then 2 in bits 5
    // to 7: 1 + 10 + 16 + 64 = 91.
    EXPECT_EQ(stream.m_bytes[0], 0b01011011);

    cInStream in(stream.m_bytes, 1);
    V reader(V::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    for (unsigned nExpected : {5u, 2u}) {
        // Both values are read through groups[0] although two groups wrote them: a saved game is
        // matched by stream position alone, so the reader must visit in the writer's order.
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
    // The visits run at counts 100 to 105. The first sends the new value, the next two are its
    // resends, and from 103 on the unchanged value is left out.
    bool kept[6];
    for (bool& bKept : kept) {
        bKept = Update(0x5A);
        ++gcReplicationGroup::s_nUpdateCount;
    }
    EXPECT_TRUE(kept[0] && kept[1] && kept[2]);
    EXPECT_FALSE(kept[3] || kept[4] || kept[5]);
    // One differing bit, 0x5A to 0x5B, is enough to make the group go out again.
    EXPECT_TRUE(Update(0x5B));
}

// Every connection a host takes has a history of its own: a peer in a
// later slot gets what changed for it, not every group at every visit.
TEST_F(ReplicationVisitorTest, EverySlotOfAHostKeepsItsOwnHistory)
{
    // All slots share m_group and the same value. Slot 1 is first visited when slot 0 already has
    // the value delivered, so a history shared between them would leave kept[0] false here.
    for (int nSlot = 0; nSlot < nwNetwork::s_nMaxGameConnections; ++nSlot) {
        SCOPED_TRACE(nSlot);
        bool kept[4];
        for (bool& bKept : kept) {
            bKept = Update(0x5A, 1, nSlot);
            ++gcReplicationGroup::s_nUpdateCount;
        }
        EXPECT_TRUE(kept[0] && kept[1] && kept[2]);
        EXPECT_FALSE(kept[3]);
    }
}

TEST_F(ReplicationVisitorTest, AGroupWaitsItsIntervalBetweenTwoTransmissionsToASlot)
{
    // Sent at count 100 with an interval of 25: at 124 only 24 counts have passed and even a
    // changed value is held back, while at 125 it goes.
    ASSERT_TRUE(Update(1, 25));
    gcReplicationGroup::s_nUpdateCount += 24;
    EXPECT_FALSE(Update(2, 25));
    ++gcReplicationGroup::s_nUpdateCount;
    EXPECT_TRUE(Update(2, 25));
}

TEST_F(ReplicationVisitorTest, AForcedUpdateWritesUnchangedDataAndOwesNoResend)
{
    // The count stands still through the four visits, so neither the interval nor the unchanged
    // value holds a forced group back.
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
    // With the count advanced, the interval of 1 has passed and cannot be what leaves the group
    // out. The forced visits therefore recorded the value's CRC, which needs the same 8-bit form
    // that Update writes.
    ++gcReplicationGroup::s_nUpdateCount;
    EXPECT_FALSE(Update(7));
}

TEST_F(ReplicationVisitorTest, AMismatchedAcknowledgementMakesTheNextUpdateWriteTheGroup)
{
    // Uses up the first transmission and both resends, so that later only the acknowledgement can
    // bring the group back.
    for (int i = 0; i < 3; ++i, ++gcReplicationGroup::s_nUpdateCount)
        ASSERT_TRUE(Update(0x33));
    ASSERT_FALSE(Update(0x33));
    uint16_t const nCRC = m_group.m_nAckCRC[0];
    // A stored CRC of 0 means that none is known for the slot, which would make the next update
    // write the group whatever the acknowledgement said.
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
        // Each case starts from the delivered CRC again, so the outcome of one does not carry over
        // into the next.
        m_group.m_nAckCRC[0] = nCRC;
        // Present, then the byte in 8 bits with the shortcut (full form: a
        // 0 bit first).
        uint8_t bytes[4] = {};
        cOutStream ack(bytes, sizeof bytes);
        ack.Write(1u, 1, false);
        ack.Write(unsigned{c.nByte}, 8, true);
        cInStream in(bytes, sizeof bytes);
        V reader(V::MODE_NET_ACK_READ);
        // The last argument picks the CRC byte that is compared: true is the low byte, as here,
        // and false the high one.
        reader.SetNetStream(&in, 0, false, true);
        reader.SetNetConnection(0);
        EXPECT_EQ(reader.BeginRead(&m_group), nullptr) << "an acknowledgement carries no data";
        // The reader must consume the whole acknowledgement although it returns null; otherwise
        // the next group's presence bit would be read from the wrong place.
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
        // Ages the slot's stamp instead of advancing the count: 100 - 30 = 70 is still too recent,
        // 100 - 31 = 69 is old enough. Stamps are one byte wide, hence the cast.
        m_group.m_nStamp[0] = static_cast<uint8_t>(gcReplicationGroup::s_nUpdateCount - c.nCountsLater);
        Stream stream;
        V visitor(V::MODE_NET_ACK_WRITE);
        visitor.SetNetStream(&stream.m_out, 0, false, false);
        visitor.SetNetConnection(0);
        if (cOutStream* pOut = visitor.BeginWrite(&m_group, 1)) {
            // The value is written as in an update, but only to compute its CRC: EndWrite puts one
            // CRC byte in the place of these 8 bits.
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
            // Sending an acknowledgement renews the stamp, so the next one has to wait more than
            // 30 counts again.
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
    // A reset needs only a slot and no stream, because it clears the group's history and has
    // nothing to write.
    V reset(V::MODE_NET_RESET);
    reset.SetNetConnection(0);
    EXPECT_EQ(reset.BeginWrite(&m_group, 1), nullptr);
    reset.EndWrite();
    // With the CRC back to 0 the peer's copy counts as unknown, so the same value 9 is written
    // again below.
    EXPECT_EQ(m_group.m_nAckCRC[0], 0);
    EXPECT_EQ(m_group.m_nStamp[0], 0);
    EXPECT_TRUE(Update(9));
}

TEST_F(ReplicationVisitorTest, AVisitWithoutAKnownSlotWritesEveryGroupAndKeepsNoHistory)
{
    // No connection resolves without a game socket; a slot past the
    // group's room is no better.
    for (int nConnection : {-1, nwNetwork::s_nMaxGameConnections, 200}) {
        SCOPED_TRACE(nConnection);
        // A copy of the history to compare with afterwards. The slot indexes the group's arrays,
        // so a number past their end must not reach them.
        gcReplicationGroup const before = m_group;
        for (int i = 0; i < 4; ++i) {
            Stream stream;
            V visitor(V::MODE_NET_UPDATE_WRITE);
            visitor.SetNetStream(&stream.m_out, 0x1234, false, true);
            // For -1 the slot stays as SetNetStream left it, which covers a handle that resolves
            // to no connection.
            if (nConnection >= 0)
                visitor.SetNetConnection(nConnection);
            cOutStream* pOut = visitor.BeginWrite(&m_group, 1);
            // Granted on all four visits within one count: without a slot there is no stamp or CRC
            // to hold the group back.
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

// Two groups and their values, visited towards slot 0 the way a
// replicated object visits its groups.
struct TwoGroups {
    struct Result {
        // The presence bits a reader finds.
        bool m_bPresent[2];
        bool m_bSend;
    };

    // One write visit; each group BeginWrite grants writes its value in
    // nBits bits.
    Result Write(uint32_t nMode, bool bForced, int nInterval = 1, int nBits = 8, bool bEndWrite = true)
    {
        // What BeginWrite granted is not the result: EndWrite may still withdraw a group, so the
        // finished stream is read back to see which groups remain.
        Stream stream;
        V visitor(nMode);
        visitor.SetNetStream(&stream.m_out, 0, bForced, true);
        visitor.SetNetConnection(0);
        for (int i = 0; i < 2; ++i) {
            if (cOutStream* pOut = visitor.BeginWrite(&m_groups[i], nInterval)) {
                pOut->Write(unsigned{m_values[i]}, nBits, false);
                if (bEndWrite)
                    visitor.EndWrite();
            }
        }
        Result result{};
        result.m_bSend = stream.m_out.m_bSend;
        // The bit count is rounded up to whole bytes: two kept 8-bit groups take 18 bits and so 3
        // bytes, two absent ones take 2 bits and 1 byte.
        cInStream in(stream.m_bytes, (stream.m_out.m_nBitPos + 7) / 8);
        // A present group's payload has to be skipped to reach the next presence bit. It is nBits
        // plain bits in an update, but one CRC byte in the shortcut form in an acknowledgement.
        for (bool& bPresent : result.m_bPresent) {
            unsigned nBit = 0, nData = 0;
            in.Read(nBit, 1, false);
            bPresent = nBit != 0;
            if (bPresent)
                in.Read(nData, nMode == V::MODE_NET_ACK_WRITE ? 8 : nBits, nMode == V::MODE_NET_ACK_WRITE);
        }
        EXPECT_EQ(in.m_nBitPos, stream.m_out.m_nBitPos) << "the stream holds exactly the groups";
        return result;
    }
    // Three unforced visits, one count apart: the groups are delivered and
    // owe no resend.
    void Deliver()
    {
        // Counting on after the last write as well leaves the next visit one count later, so an
        // interval of 1 has passed by then.
        for (int i = 0; i < 3; ++i, ++gcReplicationGroup::s_nUpdateCount)
            Write(V::MODE_NET_UPDATE_WRITE, false);
    }
    // Group 0 received in an update visit from slot 0.
    void ReceiveGroup0()
    {
        // Just the presence bit. No data is read, as the acknowledgement cases depend only on when
        // the group was received.
        uint8_t const bytes[1] = {1};
        cInStream in(bytes, 1);
        V reader(V::MODE_NET_UPDATE_READ);
        reader.SetNetStream(&in, 0, false, true);
        reader.SetNetConnection(0);
        EXPECT_NE(reader.BeginRead(&m_groups[0]), nullptr);
        reader.EndRead();
    }

    gcReplicationGroup m_groups[2];
    uint8_t m_values[2] = {0x21, 0x42};
};

TEST_F(ReplicationVisitorTest, WhichGroupsAVisitKeepsAndWhetherItsMessageIsSent)
{
    using T = TwoGroups;
    struct Case {
        char const* pName;
        // Brings a fresh pair of groups into the state the case names; visit then makes the one
        // write that is judged.
        void (*arrange)(T&);
        T::Result (*visit)(T&);
        bool bPresent0, bPresent1, bSend;
    };
    auto const update = [](T& t) { return t.Write(V::MODE_NET_UPDATE_WRITE, false); };
    // The CRC acknowledged is that of the data written in this visit: group 1, which no case
    // receives, is still acknowledged with 8 bits written, but not with 0 bits, whose CRC is 0.
    auto const ack = [](T& t) { return t.Write(V::MODE_NET_ACK_WRITE, false); };
    Case const cases[] = {
        {"a first update writes both groups (no CRC known)", [](T&) {}, update, true, true, true},
        {"delivered and unchanged: two 0 bits, nothing sent", [](T& t) { t.Deliver(); }, update, false, false, false},
        {"one group changed after delivery", [](T& t) { t.Deliver(), t.m_values[1] ^= 0x80; }, update, false, true,
         true},
        {"forced: both groups although delivered", [](T& t) { t.Deliver(); },
         [](T& t) { return t.Write(V::MODE_NET_UPDATE_WRITE, true); }, true, true, true},
        {"a reset forgets the slot: both groups again",
         [](T& t) {
             // Without the reset, the delivered groups would both be left out of the update that
             // follows.
             t.Deliver();
             V reset(V::MODE_NET_RESET);
             reset.SetNetConnection(0);
             for (gcReplicationGroup& group : t.m_groups)
                 EXPECT_EQ(reset.BeginWrite(&group, 1), nullptr);
         },
         update, true, true, true},
        {"written in this very count with nothing owed, interval 0: left out",
         [](T& t) { t.Deliver(), t.Write(V::MODE_NET_UPDATE_WRITE, false); },
         [](T& t) { return t.Write(V::MODE_NET_UPDATE_WRITE, false, 0); }, false, false, false},
        {"written in this very count still owing a resend, interval 0: kept",
         [](T& t) { t.Write(V::MODE_NET_UPDATE_WRITE, false, 0); },
         [](T& t) { return t.Write(V::MODE_NET_UPDATE_WRITE, false, 0); }, true, true, true},
        {"received now: not acknowledged", [](T& t) { t.ReceiveGroup0(); }, ack, false, true, true},
        {"received 30 counts ago: not yet acknowledged",
         [](T& t) { t.ReceiveGroup0(), gcReplicationGroup::s_nUpdateCount += 30; }, ack, false, true, true},
        {"received 31 counts ago: acknowledged",
         [](T& t) { t.ReceiveGroup0(), gcReplicationGroup::s_nUpdateCount += 31; }, ack, true, true, true},
        {"acknowledging CRCs of 0 leaves two 0 bits, nothing sent", [](T&) {},
         [](T& t) { return t.Write(V::MODE_NET_ACK_WRITE, false, 1, 0); }, false, false, false},
        {"only EndWrite sets the send flag", [](T&) {},
         [](T& t) { return t.Write(V::MODE_NET_UPDATE_WRITE, false, 1, 8, false); }, true, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        // Cases move the static count on, Deliver by 3 and the acknowledgement cases by 30 or 31,
        // so each one starts again from 100.
        gcReplicationGroup::s_nUpdateCount = 100;
        T t;
        c.arrange(t);
        T::Result const result = c.visit(t);
        EXPECT_EQ(result.m_bPresent[0], c.bPresent0);
        EXPECT_EQ(result.m_bPresent[1], c.bPresent1);
        EXPECT_EQ(result.m_bSend, c.bSend);
    }
}

TEST(ReplicationVisitorStream, ANetStreamTakesTheSlotOfALiveConnectionAndClearsTheSendFlag)
{
    // Declared outside the block so that the handle outlives the peers and can be tried once they
    // are destroyed.
    nwConnectionHandle hStale = 0;
    {
        TwoPeers peers;
        struct Case {
            nwConnectionHandle hConnection;
            int nSlot;
        };
        nwConnectionHandle const hB = peers.B().GetHandle();
        hStale = hB;
        // A's connection holds slot 0 and B's slot 1. Flipping one bit above the low 16 of B's
        // handle must make it resolve to nothing, so a handle that merely resembles a live one
        // gets no slot.
        for (Case const& c : {Case{peers.A().GetHandle(), 0}, Case{hB, 1}, Case{hB ^ 0x10000u, -1}, Case{0, -1}}) {
            SCOPED_TRACE(c.hConnection);
            Stream stream;
            // Set beforehand, so that finding it false below shows SetNetStream cleared it.
            stream.m_out.m_bSend = true;
            V writer(V::MODE_NET_UPDATE_WRITE);
            writer.SetNetStream(&stream.m_out, c.hConnection, false, true);
            EXPECT_EQ(writer.GetNetConnection(), c.nSlot);
            EXPECT_FALSE(stream.m_out.m_bSend);
            cInStream in(stream.m_bytes, 1);
            V reader(V::MODE_NET_ACK_READ);
            reader.SetNetStream(&in, c.hConnection, false, true);
            EXPECT_EQ(reader.GetNetConnection(), c.nSlot);
        }
    }
    // The socket gone, its handles name no slot.
    V writer(V::MODE_NET_UPDATE_WRITE);
    // The cast chooses between the overloads for writing and reading, which a bare nullptr would
    // leave ambiguous. The stream itself is not used, as only the slot is checked.
    writer.SetNetStream(static_cast<cOutStream*>(nullptr), hStale, false, true);
    EXPECT_EQ(writer.GetNetConnection(), -1);
}

} // namespace
