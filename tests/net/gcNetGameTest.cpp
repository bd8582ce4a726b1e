// The network game's command-line keys, and the entry points of the frame
// loops on a console that plays offline.
#include "net/gcNetGame.h"

#include "core/cCommandLine.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "game/gcPlayer.h"
#include "net/messages/gcMsgLoadMap.h"
#include "net/messages/gcMsgLoadedState.h"
#include "net/messages/gcMsgRequestLoadedState.h"
#include "net/nwNetwork.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/RecordingEntity.h"
#include "tests/fixtures/game/TestGame.h"
#include "tests/fixtures/game/TwoPeers.h"
#include "tests/fixtures/net/GameMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class NetGameTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pGame = m_game.Get();
        ASSERT_NE(m_pGame, nullptr);
        m_pGame->m_mapRequest.m_nStamp = 4;
        m_pGame->m_mapRequest.m_map = cGUIDT<gcMap>(cGUID{7, 8});
        m_pGame->m_mapRequest.m_loadingScreen = cGUIDT<gcLoadingScreen>(cGUID{9, 10});
        gcPlayer::s_nDefaultController = -1;
    }
    void TearDown() override
    {
        gcNetGame::Stop();
        nwNetwork::SetGameMode(nwNetwork::nwGameMode_None);
        s_sCommandLine = nullptr;
        gcNetGame::s_nMaxConnections = 1;
        gcNetGame::s_nFlags = 0;
        gcPlayer::s_nDefaultController = -1;
    }

    TestGame m_game;
    gcGame* m_pGame = nullptr;
};

TEST_F(NetGameTest, ConnectClearsTheMapRequestForTheServerAndSetsTheDefaultController)
{
    gcMap::s_initialRegionsToLoad[1] = cGUIDT<gcRegion>(3, 4);
    s_sCommandLine = "game /connect=10.0.0.2 /max_connections=3";
    gcNetGame::HandleCommandLine();
    EXPECT_TRUE(gcMap::s_initialRegionsToLoad[1].IsNull());
    EXPECT_EQ(gcNetGame::s_nMaxConnections, 3);
    EXPECT_GE(gcPlayer::s_nDefaultController, 0);
    EXPECT_TRUE(m_pGame->m_mapRequest.m_map.IsNull());
    EXPECT_TRUE(m_pGame->m_mapRequest.m_loadingScreen.IsNull());
    EXPECT_EQ(m_pGame->m_mapRequest.m_nStamp & 1, 1u);
    // The client starts, connecting; its server has not joined it yet.
    EXPECT_EQ(gcNetGame::s_nFlags, gcNetGame::s_nRunning | gcNetGame::s_nClient);
    EXPECT_FALSE(gcNetGame::IsServerReady());
}

TEST_F(NetGameTest, WithServerOrWithoutConnectTheRequestStays)
{
    for (char const* pLine : {"game /server /connect=10.0.0.2", "game /map=harbour", "game"}) {
        SCOPED_TRACE(pLine);
        gcMap::s_initialRegionsToLoad[0] = cGUIDT<gcRegion>(3, 4);
        s_sCommandLine = pLine;
        gcNetGame::HandleCommandLine();
        EXPECT_EQ(gcNetGame::s_nMaxConnections, 1);
        EXPECT_EQ(gcPlayer::s_nDefaultController, -1);
        EXPECT_EQ(m_pGame->m_mapRequest.m_nStamp, 4u);
        EXPECT_EQ(m_pGame->m_mapRequest.m_map, cGUIDT<gcMap>(cGUID{7, 8}));
        EXPECT_EQ(gcMap::s_initialRegionsToLoad[0], cGUIDT<gcRegion>(3, 4));
    }
    gcMap::s_initialRegionsToLoad[0] = {};
}

TEST_F(NetGameTest, StopEndsOnlyARunningGame)
{
    gcNetGame::s_nFlags = gcNetGame::s_nStartState;
    gcNetGame::s_nServerClientId = 5;
    gcNetGame::Stop();
    EXPECT_EQ(gcNetGame::s_nServerClientId, 5);
    EXPECT_EQ(gcNetGame::s_nFlags, gcNetGame::s_nStartState);

    gcNetGame::s_nFlags = 0x1F;
    gcNetGame::Stop();
    EXPECT_EQ(gcNetGame::s_nServerClientId, 0);
    EXPECT_EQ(gcNetGame::s_nFlags, gcNetGame::s_nStartState) << "the start-state flag is the configuration's";
}

// The send masks of the client's connection and of the socket's: clearing
// wins over setting; without a socket nothing happens.
TEST(NetGameConnections, SendMasksAreSetThenClearedOnEveryConnection)
{
    gcNetGame::SetAllSendMaskOnOff(0x1, 0);
    TwoPeers peers;
    peers.A().m_nSendMask = 0x5;
    peers.B().m_nSendMask = 0x3;
    gcNetGame::SetAllSendMaskOnOff(0x8 | 0x2, 0x2 | 0x1);
    EXPECT_EQ(peers.A().m_nSendMask, 0xCu);
    EXPECT_EQ(peers.B().m_nSendMask, 0x8u);
}

TEST(NetGameConnections, ToAllLeavesOutTheConnectionGivenAndToTheServerGoesToTheClientsConnection)
{
    gcMsgRequestLoadedState const message;
    gcNetGame::SendToAll(nwConnection::nwSendMethod_Reliable, message, 0, 0);
    gcNetGame::SendToServer(nwConnection::nwSendMethod_Reliable, message, 0);
    TwoPeers peers;
    gcNetGame::SendToAll(nwConnection::nwSendMethod_Reliable, message, 0, peers.B().GetHandle());
    gcNetGame::SendToServer(nwConnection::nwSendMethod_Unreliable, message, 0);
    EXPECT_EQ(TwoPeers::Summaries(peers.A()), (std::vector<std::string>{"0:31", "2:31"}));
    EXPECT_TRUE(TwoPeers::Summaries(peers.B()).empty());
    // A client whose server connection is gone sends it nothing.
    gcNetGame::s_hClientConnection = 0;
    TwoPeers::Clear(peers.A());
    gcNetGame::SendToServer(nwConnection::nwSendMethod_Reliable, message, 0);
    EXPECT_TRUE(TwoPeers::Summaries(peers.A()).empty());
}

// A game with a current map, for the messages about the map and the reset
// of what was replicated to connection slot 0.
class NetGameMapTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        m_pMap = &BuildMap(gcConfig::gcMapRegionPreset_RegionPools);
        m_pMap->SetGUID(kMap);
        SaveRegion(kA);
        ASSERT_NE(m_pMap->LoadRegion(kA, 0, true), nullptr);
        Game().m_mapRequest = {0x77, kMap, cGUIDT<gcLoadingScreen>(0x3AB, 9)};
    }
    void TearDown() override
    {
        m_pMap->UnloadAllRegions();
        GameWithMaps::TearDown();
    }
    static constexpr cGUIDT<gcMap> kMap{0x3A9, 7};
    static constexpr cGUIDT<gcRegion> kA{0x52, 1};
    gcMap* m_pMap = nullptr;
};

// Until the map has been loaded nothing of it is reported; then the map,
// and its regions while it runs.
TEST_F(NetGameMapTest, TheLoadedStateNamesTheMapOnceLoadedAndItsRegionsWhileItRuns)
{
    gcMsgLoadedState state = gcMsgLoadedState::CurrentState(true);
    EXPECT_TRUE(state.m_bReplyRequested);
    EXPECT_EQ(state.m_map, cGUIDT<gcMap>());
    EXPECT_FALSE(state.m_bRunning);

    m_pMap->SetFlags(m_pMap->GetFlags() | cObject::FLAG_LOADED);
    state = gcMsgLoadedState::CurrentState(false);
    EXPECT_FALSE(state.m_bReplyRequested);
    EXPECT_EQ(state.m_map, kMap);
    EXPECT_EQ(state.m_nLoadId, m_pMap->GetLoadRequestId());
    EXPECT_EQ(state.m_regions[0], cGUIDT<gcRegion>());

    m_pMap->SetStateBits(gcMap::STATE_RUNNING);
    state = gcMsgLoadedState::CurrentState(false);
    EXPECT_TRUE(state.m_bRunning);
    EXPECT_EQ(state.m_regions[0], kA);
    EXPECT_EQ(state.m_regions[1], cGUIDT<gcRegion>());
    m_pMap->ClearStateBits(gcMap::STATE_RUNNING);
}

// The load-map message names the game's next map; the regions only of the
// loaded map it names, before that map runs.
TEST_F(NetGameMapTest, TheLoadMapMessageCarriesTheRegionsOnlyOfTheNamedMapBeforeItRuns)
{
    struct Case {
        bool bLoaded;
        cGUIDT<gcMap> next;
        bool bRunning;
        bool bRegions;
    } const kCases[] = {
        {true, kMap, false, true},
        {false, kMap, false, false},
        {true, cGUIDT<gcMap>(0x3AA, 8), false, false},
        {true, kMap, true, false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bLoaded << c.bRunning << c.next.m_nFirst);
        uint16_t const nFlags = m_pMap->GetFlags() & ~cObject::FLAG_LOADED;
        m_pMap->SetFlags(c.bLoaded ? nFlags | cObject::FLAG_LOADED : nFlags);
        m_pMap->ClearStateBits(gcMap::STATE_RUNNING);
        if (c.bRunning)
            m_pMap->SetStateBits(gcMap::STATE_RUNNING);
        Game().m_mapRequest.m_map = c.next;
        gcMsgLoadMap const message = gcMsgLoadMap::Current();
        EXPECT_EQ(message.m_map, c.next);
        EXPECT_EQ(message.m_nLoadId, 0x77u);
        EXPECT_EQ(message.m_loadingScreen, cGUIDT<gcLoadingScreen>(0x3AB, 9));
        EXPECT_EQ(message.m_regions[0], c.bRegions ? kA : cGUIDT<gcRegion>());
        EXPECT_EQ(message.m_regions[1], cGUIDT<gcRegion>());
    }
    m_pMap->ClearStateBits(gcMap::STATE_RUNNING);
}

TEST_F(NetGameMapTest, AMapsEndForgetsWhatTheGameAndTheMapReplicatedToSlotZero)
{
    for (gcReplicationGroup* pGroup : {&Game().m_replicationGroups[0], &m_pMap->m_mapReplicationGroups[0]}) {
        pGroup->m_nStamp[0] = 5;
        pGroup->m_nAckCRC[0] = 0x1234;
    }
    RecordingEntity entity(nullptr);
    entity.AddToWorld(m_pMap->GetWorld());
    std::vector<std::string> events;
    entity.m_onEvent = [&](std::string const& sEvent) { events.push_back(sEvent); };
    gcNetGame::ResetAllNetworkConnections();
    for (gcReplicationGroup* pGroup : {&Game().m_replicationGroups[0], &m_pMap->m_mapReplicationGroups[0]}) {
        EXPECT_EQ(pGroup->m_nStamp[0], 0);
        EXPECT_EQ(pGroup->m_nAckCRC[0], 0);
    }
    // The entity in the world is visited in the reset form.
    EXPECT_EQ(events, (std::vector<std::string>{"replicated 1025"}));
    entity.m_onEvent = nullptr;
}

} // namespace

// The state pass of each frame's flush (gcNetGame::SendAllBufferedMessages)
// on a server with a running map and two peers, A joined and B not.
class NetGameStatePassTest : public GameMessages {
protected:
    // The entity in the map's world, made one of one owner (network mode 0)
    // with that owner, active or not.
    static void MakeOwned(GroupEntity& entity, int nClientId, bool bActive = true)
    {
        entity.m_nFlags |= gcEntity::FLAG_NET_OWNED | (bActive ? gcEntity::FLAG_ACTIVE : 0u);
        entity.SetNetClientId(nClientId, 0);
    }
    // The entity states (id 17) sent unreliably to the connection so far.
    static int StatesOn(nwConnection const& connection)
    {
        std::vector<std::string> const sent = TwoPeers::Summaries(connection);
        return static_cast<int>(std::count(sent.begin(), sent.end(), "0:17"));
    }
};

TEST_F(NetGameStatePassTest, AJoinedPeerGetsTheStateOfWhatThisConsoleControlsWhileItChanges)
{
    BeServer();
    m_pPeers->B().m_nSendMask = 0;
    GroupEntity mine(cGUID{0x51, 1}, m_pMap->GetWorld()), clients(cGUID{0x52, 1}, m_pMap->GetWorld()),
        resting(cGUID{0x53, 1}, m_pMap->GetWorld());
    MakeOwned(mine, 0);
    MakeOwned(clients, 1);
    MakeOwned(resting, 0, false);
    // Frames until the changed group has gone its resend count of times.
    auto const framesUntilQuiet = [this] {
        int nSent = StatesOn(m_pPeers->A());
        for (int nFrame = 0; nFrame < 20; ++nFrame) {
            gcNetGame::SendAllBufferedMessages();
            int const nNow = StatesOn(m_pPeers->A());
            if (nNow == nSent && nFrame > 0)
                return nSent;
            nSent = nNow;
        }
        return -1;
    };
    mine.m_nValue = 1;
    int const nFirst = framesUntilQuiet();
    EXPECT_GE(nFirst, 1) << "the server's own active entity";
    EXPECT_LT(nFirst, 20) << "and quiet once the peer has it";
    EXPECT_EQ(StatesOn(m_pPeers->B()), 0) << "a peer that has not joined";
    // Only the server's entity went: one state a frame at most.
    gcNetGame::SendAllBufferedMessages();
    EXPECT_EQ(StatesOn(m_pPeers->A()), nFirst);
    mine.m_nValue = 2;
    EXPECT_GT(framesUntilQuiet(), nFirst) << "a change goes again";
    // A map that does not run sends none.
    int const nBefore = StatesOn(m_pPeers->A());
    m_pMap->ClearStateBits(gcMap::STATE_RUNNING);
    mine.m_nValue = 3;
    gcNetGame::SendAllBufferedMessages();
    EXPECT_EQ(StatesOn(m_pPeers->A()), nBefore);
    for (GroupEntity* pEntity : {&mine, &clients, &resting})
        pEntity->m_nFlags &= ~(gcEntity::FLAG_NET_OWNED | gcEntity::FLAG_ACTIVE);
}
