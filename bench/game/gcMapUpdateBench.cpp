// One frame of the map's update over a map whose world holds two rooms, 50
// running timers and 50 enabled triggers, against the engine updates that
// frame calls, each timed alone on the same map: the weather, the decals and
// audio.
#include "bench/BenchHelpers.h"
#include "bench/game/BenchMap.h"
#include "core/cMemPool.h"
#include "effects/eDecalSystem.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "script/gcTimer.h"
#include "script/gcTrigger.h"
#include "world/eRoom.h"
#include "world/eWeatherSystem.h"
#include "world/eWorld.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kTimers = 50;
constexpr int kTriggers = 50;
constexpr int kRooms = 2;

// The game with a small map, filled.
class MapScene {
public:
    MapScene()
    {
        gcMap* const pMap = &m_base.Map();
        cMemPool* const pPool = &m_base.Game().m_mapPool;
        m_savedScaled = gcConfig::s_updateTimeScaled;
        gcConfig::s_updateTimeScaled = eConfigBase::s_updateTime;
        for (int i = 0; i < kRooms; ++i) {
            auto* pRoom = new (pPool) eRoom(pMap);
            pMap->GetWorld()->AddRoom(pRoom);
            m_rooms.push_back(pRoom);
        }
        for (int i = 0; i < kTimers; ++i) {
            auto* pTimer = new (pPool) gcTimer(pMap);
            pTimer->m_duration = 600 + i;
            pTimer->m_nFlags = gcTimer::FLAG_REPEAT;
            pTimer->Activate(true, true);
            m_timers.push_back(pTimer);
        }
        for (int i = 0; i < kTriggers; ++i) {
            auto* pTrigger = new (pPool) gcTrigger(pMap);
            pTrigger->Activate(true);
            m_triggers.push_back(pTrigger);
        }
    }
    ~MapScene()
    {
        for (gcTrigger* pTrigger : m_triggers)
            delete pTrigger;
        gcTimer::DeactivateAll(&m_base.Game().m_mapPool);
        for (gcTimer* pTimer : m_timers)
            delete pTimer;
        for (eRoom* pRoom : m_rooms) {
            m_base.Map().GetWorld()->RemoveRoom(pRoom);
            delete pRoom;
        }
        gcConfig::s_updateTimeScaled = m_savedScaled;
    }

    gcMap& Map() { return m_base.Map(); }

private:
    BenchMap m_base{gcConfig::gcMapRegionPreset_Small};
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
