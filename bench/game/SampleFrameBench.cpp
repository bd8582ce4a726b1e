// One frame of the sample game's map (gcMap::Update, then gcMap::Draw) as
// the program runs it, loaded from the sample disc with both regions in the
// world, against the engine work of that frame timed alone on the same map:
// the audio, weather and decal updates and the draw queue's Draw. Each is
// reported beside its time as a share of the 1/30 s frame ("frame_percent").
#include "bench/BenchHelpers.h"
#include "bench/BenchVideo.h"
#include "core/cMemPool.h"
#include "effects/eDecalSystem.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "platform/eVideoPlatform.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/game/SampleGame.h"
#include "tests/fixtures/game/StartUpDisc.h"
#include "world/eWeatherSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace {

// The game as the game run makes it on the sample disc, its map loaded with
// the start region set and started.
class SampleScene {
public:
    SampleScene()
    {
        BenchPrepareVideo();
        if (!WriteStartUpDisc(m_disc.Path()))
            std::abort();
        m_engine.emplace(nullptr);
        m_config.emplace(nullptr);
        gcGame::s_gamePool.GetAllocator()->AllocPoolMemory(m_config->m_nGamePoolSize, nullptr);
        m_pGame = static_cast<gcGame*>(gcGame::New(&gcGame::s_gamePool, nullptr));
        m_pMap = m_pGame ? m_pGame->LoadMap(sample_game::kMap, true) : nullptr;
        if (!m_pMap)
            std::abort();
        m_pMap->ClearStateBits(gcMap::STATE_NOT_HANDED_OVER);
        m_pMap->SetStateBits(gcMap::STATE_RUNNING);
        m_pMap->OnMapStarted();
    }
    ~SampleScene()
    {
        m_pGame->DeleteMap();
        delete m_pGame;
        gcGame::s_gamePool.GetAllocator()->FreePoolMemory();
        m_config.reset();
        m_engine.reset();
    }
    SampleScene(SampleScene const&) = delete;
    SampleScene& operator=(SampleScene const&) = delete;

    gcMap& Map() { return *m_pMap; }

private:
    TestDisc m_disc;
    std::optional<eConfigWii> m_engine;
    std::optional<gcConfig> m_config;
    gcGame* m_pGame = nullptr;
    gcMap* m_pMap = nullptr;
};

// Times the work on the sample map; "frame_percent" is the wall time of
// one iteration in percent of the 1/30 s frame.
template <class Work>
void TimeOnTheSampleMap(benchmark::State& state, Work work)
{
    SampleScene scene;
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
