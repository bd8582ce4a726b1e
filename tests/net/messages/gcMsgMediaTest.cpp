// The player, media and cinematic messages: their bytes with the message
// header, the player number's bound, the cinematic's hooks and send-mask
// change, the reset of what a slot was sent, and the movie name's bound.
#include "camera/gcStreamedCinematicConfig.h"
#include "net/messages/gcMsgAckPlayerState.h"
#include "net/messages/gcMsgCinematicEnded.h"
#include "net/messages/gcMsgPlayCinematic.h"
#include "net/messages/gcMsgPlayMovie.h"
#include "net/messages/gcMsgUpdateEntityState.h"
#include "net/messages/gcMsgUpdatePlayerState.h"
#include "tests/fixtures/net/GameMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Passes game messages between the fixture's peers. A test writes a message to bytes and hands
// those bytes to Receive together with the connection they are said to come from. The effect is
// then read back from the map, the replication groups or the connection. A() is slot 0 and, after
// BeClient, the server; B() is another peer, whose cinematic start or movie must have no effect.
// Where the sender matters, the role is picked with BeClient or BeServer before anything is
// received.
class MediaMessagesTest : public GameMessages {
protected:
    // The bytes a message takes in its connection's reliable block: the
    // 6-bit type id and 10-bit length, then the payload.
    std::vector<uint8_t> Framed(nwMsg const& msg)
    {
        nwConnection& peer = m_pPeers->B();
        // The copy below takes the whole pending block, so bytes left from an earlier call would
        // stand in front of this message. Send leaves the bytes pending, which is why they can be
        // read here without a flush.
        TwoPeers::Clear(peer);
        peer.Send(nwConnection::nwSendMethod_Reliable, msg, 0, nullptr);
        uint8_t const* const pBlock = peer.m_pendingBlocks[nwConnection::nwSendMethod_Reliable];
        return std::vector<uint8_t>(pBlock, pBlock + peer.m_nPendingBytes[nwConnection::nwSendMethod_Reliable]);
    }
};

TEST_F(MediaMessagesTest, ACinematicAnnouncementIsOneBitAndAnEndedCinematicNone)
{
    gcMsgPlayCinematic announce;
    announce.m_nPhase = 0;
    // Fields are packed from the low bit up: 0x5D is 29 + (1 << 6), so id 29 with a length of 1
    // byte, the phase bit padded to a whole byte. 0x1E is id 30 with length 0, so no payload
    // follows.
    EXPECT_EQ(Framed(announce), (std::vector<uint8_t>{0x5D, 0x00, 0x00}));
    EXPECT_EQ(Framed(gcMsgCinematicEnded()), (std::vector<uint8_t>{0x1E, 0x00}));
}

TEST_F(MediaMessagesTest, OnlyPlayers0To7AreSent)
{
    // 7 is the last number accepted and 8 the first refused. A refused message shows as an empty
    // result from Write.
    for (uint32_t nPlayer : {7u, 8u, 15u}) {
        SCOPED_TRACE(nPlayer);
        gcMsgUpdatePlayerState update;
        update.m_nPlayer = nPlayer;
        update.m_bForced = true;
        gcMsgAckPlayerState ack;
        ack.m_nPlayer = nPlayer;
        EXPECT_EQ(Write(update, A()).empty(), nPlayer > 7);
        if (nPlayer > 7) {
            EXPECT_TRUE(Write(ack, A()).empty());
        }
    }
}

TEST_F(MediaMessagesTest, AFullScreenCinematicStartMakesTheServerNotReadyEvenWithoutAMap)
{
    BeClient();
    gcMsgPlayCinematic start;
    start.m_bFullscreen = true;
    start.m_bStreamed = true;
    start.m_streamedCinematic = cGUIDT<gcStreamedCinematic>(0x5D, 3);
    std::vector<uint8_t> const payload = Write(start);
    auto* pGroup = new (&Game().m_mapPool) gcStreamedCinematicConfigGroup(nullptr);
    auto* pConfig = new (&Game().m_mapPool) gcStreamedCinematicConfig(nullptr);
    pConfig->m_cinematic = start.m_streamedCinematic;
    pConfig->m_bFullscreen = true;
    ASSERT_TRUE(pGroup->m_entries.Add(pConfig));
    ASSERT_TRUE(m_pMap->m_cinematicConfigs.Add(pGroup));
    // The unloaded pass has to come first: the test does not clear STATE_CINEMATIC_SELECTED
    // between passes, so a bit set by the loaded pass could spoil the check that expects none.
    for (bool bLoaded : {false, true}) {
        SCOPED_TRACE(bLoaded);
        uint16_t const nFlags = m_pMap->GetFlags() & ~cObject::FLAG_LOADED;
        m_pMap->SetFlags(bLoaded ? nFlags | cObject::FLAG_LOADED : nFlags);
        // The low five bits and one high bit are set. The start clears the low five and keeps
        // 0x20000, with the map loaded or not.
        m_pPeers->A().m_nSendMask = 0x2001F;
        Receive<gcMsgPlayCinematic>(payload, A());
        EXPECT_EQ(m_pPeers->A().m_nSendMask, 0x20000u);
        EXPECT_EQ((m_pMap->GetState() & gcMap::STATE_CINEMATIC_SELECTED) != 0, bLoaded)
            << "queued only through the open gate";
    }
    // Not from the server: nothing.
    m_pPeers->B().m_nSendMask = 0x1F;
    Receive<gcMsgPlayCinematic>(payload, B());
    EXPECT_EQ(m_pPeers->B().m_nSendMask, 0x1Fu);
}

TEST_F(MediaMessagesTest, AnEndedCinematicFromSlot0MakesTheNextUpdatesThereCarryEveryGroup)
{
    GroupEntity entity(cGUID{0x40, 0x2}, m_pMap->GetWorld());
    entity.m_nValue = 4;
    gcMsgUpdateEntityState const update(cHandleT<gcEntity>(&entity), false);
    // Three writes, each under its own update count, bring the entity to the point where a fourth
    // has nothing left to send to A().
    for (int i = 0; i < 3; ++i, ++gcReplicationGroup::s_nUpdateCount)
        Write(update, A());
    ASSERT_TRUE(Write(update, A()).empty()) << "delivered: no longer sent";
    for (gcReplicationGroup* pGroup : {&Game().m_replicationGroups[0], &m_pMap->m_mapReplicationGroups[0]}) {
        // The values only have to differ from the 0 that the reset leaves, in one group of the
        // game and one of the map.
        pGroup->m_nStamp[0] = 5;
        pGroup->m_nAckCRC[0] = 0x1234;
    }
    Receive<gcMsgCinematicEnded>({}, A());
    EXPECT_FALSE(Write(update, A()).empty());
    for (gcReplicationGroup* pGroup : {&Game().m_replicationGroups[0], &m_pMap->m_mapReplicationGroups[0]}) {
        EXPECT_EQ(pGroup->m_nStamp[0], 0);
        EXPECT_EQ(pGroup->m_nAckCRC[0], 0);
    }
}

TEST_F(MediaMessagesTest, OnlyAPlainMovieNameFromTheServerIsPlayed)
{
    struct Case {
        char const* pName;
        bool bPlain;
    } const kCases[] = {
        {"Intro", true}, {"../x", false}, {"a/b", false}, {"a\\b", false}, {"..", false}, {"d:x", false}, {"", false},
    };
    for (Case const& c : kCases)
        EXPECT_EQ(gcMsgPlayMovie::IsPlainName(c.pName), c.bPlain) << c.pName;
    // A client's movie at the host is skipped whole.
    BeServer();
    gcMsgPlayMovie movie;
    movie.m_name.Set("Intro");
    std::vector<uint8_t> const payload = Write(movie);
    // The name stays empty although the payload holds "Intro", and the bit count shows that the
    // reader still consumed the payload to its end.
    EXPECT_EQ(Receive<gcMsgPlayMovie>(payload, B()).m_name.GetLength(), 0);
    EXPECT_EQ(m_nBitsRead, static_cast<int>(payload.size()) * 8);
}

} // namespace
