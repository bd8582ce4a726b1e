// One frame of the sample game's map (gcMap::Update, then gcMap::Draw) as
// the program runs it, loaded from the sample disc with both regions in the
// world, against the engine work of that frame timed alone on the same map:
// the audio, weather and decal updates and the draw queue's Draw. Each is
// reported beside its time as a share of the 1/30 s frame ("frame_percent").
#include "bench/BenchHelpers.h"
#include "bench/BenchVideo.h"
#include "bench/game/BenchMap.h"
#include "effects/eDecalSystem.h"
#include "game/gcMap.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/game/SampleGame.h"
#include "tests/fixtures/game/StartUpDisc.h"
#include "world/eWeatherSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Times the work on the sample map; "frame_percent" is the wall time of
// one iteration in percent of the 1/30 s frame.
template <class Work>
void TimeOnTheSampleMap(benchmark::State& state, Work work)
{
    BenchPrepareVideo();
    // The game on the sample disc, its map loaded with the start region set
    // and started.
    BenchMap scene(WriteStartUpDisc, sample_game::kMap);
    auto const start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        work(scene.Map());
        benchmark::ClobberMemory();
    }
    double const fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
        state.counters["frame_percent"] = 100.0 * 30.0 * fSeconds / static_cast<double>(state.iterations());
}

void BM_SampleMapFrame(benchmark::State& state)
{
    TimeOnTheSampleMap(state, [](gcMap& map) {
        benchmark::DoNotOptimize(map.Update(eConfigBase::s_updateTime));
        map.Draw();
    });
}
BENCHMARK(BM_SampleMapFrame)->Apply(MinOfRuns);

// The engine's part of the frame, each piece as the frame calls it.
void BM_SampleEngineWorkAlone(benchmark::State& state)
{
    TimeOnTheSampleMap(state, [](gcMap& map) {
        cTimeValue const step = eConfigBase::s_updateTime;
        eAudio::Update(step, 0, nullptr, map.GetWorld());
        map.m_pWeatherSystem->Update(step);
        map.m_pDecalSystem->Update(step);
        eCameraBins bins(0x81, map.GetWorld());
        bins.Draw(true);
    });
}
BENCHMARK(BM_SampleEngineWorkAlone)->Apply(MinOfRuns);

} // namespace
