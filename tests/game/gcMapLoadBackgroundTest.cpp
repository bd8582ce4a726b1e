// The main thread's side of loading a map: the loader builds it behind the
// loading screen, the caller takes it over with its request's stamp, and a
// zero GUID starts nothing.
#include "game/gcBackgroundLoader.h"
#include "game/gcLoadingScreen.h"
#include "game/gcRegion.h"
#include "net/messages/gcMsgLoadMap.h"
#include "tests/fixtures/game/FrameRecorder.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/TwoPeers.h"
#include "tests/fixtures/net/SocketFixture.h"

#include <gtest/gtest.h>

namespace {

class MapLoadBackgroundTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        StartTestVideo();
        m_pLoader->PreLoad();
    }
    void TearDown() override
    {
        m_pLoader->WaitForFinish();
        m_pLoader->PreLoad();
        StopTestVideo();
        GameWithMaps::TearDown();
    }

    FrameRecorder m_frames;
    gcBackgroundLoader* const m_pLoader = gcBackgroundLoader::Get();
};

TEST_F(MapLoadBackgroundTest, TheLoadedMapIsHandedOverWithTheRequestsStamp)
{
    cGUIDT<gcMap> const guid{7, 1};
    SaveMap(guid, gcConfig::gcMapRegionPreset_Small);
    gcMap* pMap = gcMap::LoadBackground(guid, cGUIDT<gcLoadingScreen>{}, 0x1235);
    ASSERT_NE(pMap, nullptr);
    EXPECT_EQ(gcMap::Get(), pMap);
    EXPECT_EQ(pMap->GetGUID(), guid);
    EXPECT_EQ(pMap->GetLoadRequestId(), 0x1235u);
    EXPECT_FALSE(pMap->GetState() & gcMap::STATE_NOT_HANDED_OVER);
    // Taken from the loader, which no longer holds it.
    EXPECT_EQ(m_pLoader->m_pLoadedMap, nullptr);
    EXPECT_EQ(m_pLoader->m_nPollCount, 0);
    m_pLoader->OnExit();
    EXPECT_EQ(gcMap::Get(), pMap);
}

TEST_F(MapLoadBackgroundTest, NoMapResultsForTheZeroGuidOrAMissingFile)
{
    int const nFrames = m_frames.Frames();
    EXPECT_EQ(gcMap::LoadBackground(cGUIDT<gcMap>{}, cGUIDT<gcLoadingScreen>{}, 3), nullptr);
    EXPECT_EQ(m_frames.Frames(), nFrames) << "the loader was started";
    EXPECT_EQ(gcMap::LoadBackground(cGUIDT<gcMap>{7, 9}, cGUIDT<gcLoadingScreen>{}, 3), nullptr);
    EXPECT_TRUE(m_pLoader->m_bFailed);
    EXPECT_EQ(gcMap::Get(), nullptr);
}

// The loading screen's frames read the network while the loader thread
// builds the map: a load-map message from the server names the next load's
// regions, and the map being built keeps those its own load asked for.
TEST_F(MapLoadBackgroundTest, ALoadMapMessageReadWhileAMapLoadsNamesTheNextLoadsRegions)
{
    cGUIDT<gcMap> const first{7, 1};
    cGUIDT<gcMap> const next{7, 2};
    cGUIDT<gcRegion> const firstRegions[2] = {{0x52, 1}, {0x52, 2}};
    cGUIDT<gcRegion> const nextRegions[2] = {{0x53, 1}, {0x53, 2}};
    SaveMap(first, gcConfig::gcMapRegionPreset_RegionPools);
    for (cGUIDT<gcRegion> const& region : firstRegions)
        SaveRegion(region);
    // A client; its server's connection (A) brings the message as its
    // first reliable block.
    TwoPeers peers;
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    nwNetwork::s_gameMode = nwNetwork::nwGameMode_LAN;
    gcMsgLoadMap message;
    message.m_map = next;
    message.m_nLoadId = 0x2223;
    message.m_regions[0] = nextRegions[0];
    message.m_regions[1] = nextRegions[1];
    uint8_t bytes[64] = {};
    cOutStream out(bytes, sizeof bytes);
    message.Write(out, 0, nwAddress{}, peers.A().GetHandle());
    TwoPeers::Inject(peers.A(), PacketBuilder().Data(2, 1, MessageBytes(12, TwoPeers::Bytes(out))).Bytes());
    std::copy(std::begin(firstRegions), std::end(firstRegions), gcMap::s_initialRegionsToLoad);

    gcMap* const pMap = gcMap::LoadBackground(first, cGUIDT<gcLoadingScreen>{}, 0x1111);
    gcNetGame::s_nFlags = 0;
    nwNetwork::s_gameMode = nwNetwork::nwGameMode_None;
    ASSERT_NE(pMap, nullptr);
    EXPECT_EQ(Game().m_mapRequest.m_map, next) << "the message was read while the map loaded";
    for (int i = 0; i < gcMap::s_nNumRegionSlots; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(pMap->GetRegion(i), nullptr);
        EXPECT_EQ(pMap->GetRegion(i)->GetGUID(), firstRegions[i]);
        EXPECT_EQ(gcMap::s_initialRegionsToLoad[i], nextRegions[i]) << "kept for the next load";
        gcMap::s_initialRegionsToLoad[i] = {};
    }
}

} // namespace
