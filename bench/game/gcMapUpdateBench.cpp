// One frame of the map's update over a map whose world holds two rooms, 50
// running timers and 50 enabled triggers, against the engine updates that
// frame calls, each timed alone on the same map: the weather, the decals and
// audio.
#include "bench/BenchHelpers.h"
#include "bench/game/BenchMap.h"
#include "effects/eDecalSystem.h"
#include "game/gcConfig.h"
#include "game/gcMap.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "world/eWeatherSystem.h"
#include "world/eWorld.h"

#include <benchmark/benchmark.h>

namespace {

// The game with a small map holding two rooms, 50 running timers and 50
// enabled triggers.
class MapScene : public BenchFilledMap {
public:
    MapScene() : BenchFilledMap(gcConfig::gcMapRegionPreset_Small, 2, 50, 50) {}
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
