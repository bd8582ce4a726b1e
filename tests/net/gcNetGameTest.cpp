// The network game without a transport: the command line's keys, and the
// entry points of the frame loops on a console that plays offline.
#include "net/gcNetGame.h"

#include "core/cCommandLine.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "game/gcPlayer.h"
#include "tests/fixtures/game/TestGame.h"

#include <gtest/gtest.h>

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
    // No transport: the client cannot start.
    EXPECT_EQ(gcNetGame::s_nFlags, 0u);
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

} // namespace
