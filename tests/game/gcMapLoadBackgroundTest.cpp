// The main thread's side of loading a map: the loader builds it behind the
// loading screen, the caller takes it over with its request's stamp, and a
// zero GUID starts nothing.
#include "game/gcBackgroundLoader.h"
#include "game/gcLoadingScreen.h"
#include "tests/fixtures/game/FrameRecorder.h"
#include "tests/fixtures/game/GameWithMaps.h"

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

} // namespace
