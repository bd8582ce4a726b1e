// One frame of the map's update over a map whose world holds two rooms, 50
// running timers and 50 enabled triggers, against the engine updates that
// frame calls, each timed alone on the same map: the weather, the decals and
// audio.
#include "bench/BenchHelpers.h"
#include "core/cMemPool.h"
#include "effects/eDecalSystem.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "script/gcTimer.h"
#include "script/gcTrigger.h"
#include "tests/fixtures/TestDisc.h"
#include "world/eRoom.h"
#include "world/eWeatherSystem.h"
#include "world/eWorld.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

namespace {

constexpr int kTimers = 50;
constexpr int kTriggers = 50;
constexpr int kRooms = 2;

// The game as the game run makes it, with a small map built in its "Map"
// pool and filled.
class MapScene {
public:
    MapScene()
    {
        m_engine.emplace(nullptr);
        m_config.emplace(nullptr);
        gcGame::s_gamePool.GetAllocator()->AllocPoolMemory(m_config->m_nGamePoolSize, nullptr);
        m_pGame = static_cast<gcGame*>(gcGame::New(&gcGame::s_gamePool, nullptr));
        gcConfig::gcMapRegionPreset const nPreset = gcConfig::gcMapRegionPreset_Small;
        m_pGame->m_mapPool.GetAllocator()->AllocPoolMemory(m_config->m_nMapPoolSize[nPreset], nullptr);
        cMemPool* const pPool = &m_pGame->m_mapPool;
        m_pMap = cNewAligned<gcMap>(pPool, m_pGame, nPreset);
        m_pMap->ClearStateBits(gcMap::STATE_NOT_HANDED_OVER);
        m_savedScaled = gcConfig::s_updateTimeScaled;
        gcConfig::s_updateTimeScaled = eConfigBase::s_updateTime;
        for (int i = 0; i < kRooms; ++i) {
            auto* pRoom = new (pPool) eRoom(m_pMap);
            m_pMap->GetWorld()->AddRoom(pRoom);
            m_rooms.push_back(pRoom);
        }
        for (int i = 0; i < kTimers; ++i) {
            auto* pTimer = new (pPool) gcTimer(m_pMap);
            pTimer->m_duration = 600 + i;
            pTimer->m_nFlags = gcTimer::FLAG_REPEAT;
            pTimer->Activate(true, true);
            m_timers.push_back(pTimer);
        }
        for (int i = 0; i < kTriggers; ++i) {
            auto* pTrigger = new (pPool) gcTrigger(m_pMap);
            pTrigger->Activate(true);
            m_triggers.push_back(pTrigger);
        }
    }
    ~MapScene()
    {
        for (gcTrigger* pTrigger : m_triggers)
            delete pTrigger;
        gcTimer::DeactivateAll(&m_pGame->m_mapPool);
        for (gcTimer* pTimer : m_timers)
            delete pTimer;
        for (eRoom* pRoom : m_rooms) {
            m_pMap->GetWorld()->RemoveRoom(pRoom);
            delete pRoom;
        }
        gcConfig::s_updateTimeScaled = m_savedScaled;
        m_pGame->DeleteMap();
        delete m_pGame;
        gcGame::s_gamePool.GetAllocator()->FreePoolMemory();
        m_config.reset();
        m_engine.reset();
    }

    gcMap& Map() { return *m_pMap; }

private:
    TestDisc m_disc;
    std::optional<eConfigWii> m_engine;
    std::optional<gcConfig> m_config;
    gcGame* m_pGame = nullptr;
    gcMap* m_pMap = nullptr;
    cTimeValue m_savedScaled = 0;
    std::vector<eRoom*> m_rooms;
    std::vector<gcTimer*> m_timers;
    std::vector<gcTrigger*> m_triggers;
};

void BM_MapUpdate(benchmark::State& state)
{
    MapScene scene;
    cTimeValue const step = eConfigBase::s_updateTime;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Map().Update(step));
}
BENCHMARK(BM_MapUpdate)->Apply(MinOfRuns);

// One engine update of the frame on the same scene, timed alone.
template <class Update>
void TimeAlone(benchmark::State& state, Update update)
{
    MapScene scene;
    for (auto _ : state) {
        update(scene.Map());
        benchmark::ClobberMemory();
    }
}

void BM_WeatherUpdateAlone(benchmark::State& state)
{
    TimeAlone(state, [](gcMap& map) { map.m_pWeatherSystem->Update(eConfigBase::s_updateTime); });
}
BENCHMARK(BM_WeatherUpdateAlone)->Apply(MinOfRuns);

void BM_DecalUpdateAlone(benchmark::State& state)
{
    TimeAlone(state, [](gcMap& map) { map.m_pDecalSystem->Update(eConfigBase::s_updateTime); });
}
BENCHMARK(BM_DecalUpdateAlone)->Apply(MinOfRuns);

void BM_AudioUpdateAlone(benchmark::State& state)
{
    TimeAlone(state, [](gcMap& map) { eAudio::Update(eConfigBase::s_updateTime, 0, nullptr, map.GetWorld()); });
}
BENCHMARK(BM_AudioUpdateAlone)->Apply(MinOfRuns);

} // namespace
