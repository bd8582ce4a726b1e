// Play time on the game's start map while the loader works: it counts only
// while the loader is busy with a map, held here inside a run-time object
// load so that its state can be looked at from the main thread.
#include "core/cThread.h"
#include "entity/gcEntity.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcPlayer.h"
#include "tests/fixtures/game/FrameRecorder.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/MapObjects.h"

#include <gtest/gtest.h>

namespace {

class PlayerLoaderTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        StartTestVideo();
        m_pLoader->PreLoad();
        ClearObjectQueue();
        gcTestLoadedMachine::s_bHold = false;
        gcTestLoadedMachine::s_nReadsOnLoaderInThreadSafePool = 0;
    }
    void TearDown() override
    {
        gcTestLoadedMachine::s_bHold = false;
        m_pLoader->cThread::WaitForFinish();
        m_pLoader->PreLoad();
        ClearObjectQueue();
        StopTestVideo();
        GameWithMaps::TearDown();
    }

    FrameRecorder m_frames;
    gcBackgroundLoader* const m_pLoader = gcBackgroundLoader::Get();
};

TEST_F(PlayerLoaderTest, OnTheStartMapPlayTimeCountsOnlyWhileAMapLoads)
{
    cGUID const machine{0x80000007, 1};
    ASSERT_TRUE(gcTestLoadedMachine::SaveFile(machine));
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Regions);
    map.SetGUID(cGUID{0x4D, 2});
    map.SetFlags(map.GetFlags() | cObject::FLAG_LOADED);
    map.SetStateBits(gcMap::STATE_RUNNING);
    Game().m_startMap = cGUIDT<gcMap>(map.GetGUID());
    auto* const pEntity = static_cast<gcEntity*>(map.CreateObject(gcEntity::Type(), cGUID{0x52, 1}, false, 0, true));
    ASSERT_NE(pEntity, nullptr);
    gcPlayer& player = gcPlayer::s_players[0];
    player.SetEntity(cHandleT<gcEntity>(pEntity));
    player.m_nPlayTime = 0;

    gcPlayer::UpdateAll(10);
    EXPECT_EQ(player.m_nPlayTime, 0u) << "the loader is idle";

    // The loader held inside an object's read: busy, though not with a map.
    map.BeginObjectLoad(pEntity);
    gcMap::LoadObjectBackgroundAdd(0, gcTestLoadedMachine::Type(), machine);
    gcTestLoadedMachine::s_bHold = true;
    map.HandleObjectLoading();
    ASSERT_TRUE(m_pLoader->IsRunning());
    while (gcTestLoadedMachine::s_nReadsOnLoaderInThreadSafePool.load() == 0)
        cThread::Yield();
    gcPlayer::UpdateAll(10);
    EXPECT_EQ(player.m_nPlayTime, 0u) << "an object load is no map load";

    // The same busy loader with a map job: the time counts.
    m_pLoader->m_mapJob = cGUIDT<gcMap>(0x4D, 3);
    gcPlayer::UpdateAll(10);
    EXPECT_EQ(player.m_nPlayTime, 10u);
    m_pLoader->m_mapJob = cGUIDT<gcMap>();

    gcTestLoadedMachine::s_bHold = false;
    m_pLoader->cThread::WaitForFinish();
    map.HandleObjectLoading();
    player.SetEntity({});
}

} // namespace
