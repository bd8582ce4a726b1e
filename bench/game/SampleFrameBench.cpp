// One frame of the sample game's map in its busiest stretch, split as the
// program's loop runs it: the update (gcMap::Update: input, the game, timers
// and scripts, the entities with their controllers and the physics step,
// the viewports, audio) and the draw (gcMap::Draw: the draw queue through
// the software graphics pipeline, which rasterises while it is timed). The
// map is loaded from the sample disc with its start regions and played from
// its start with the sample's input script, one frame after the other; the
// busiest stretch is the second of frames whose update and draw cost the
// most over the map's first 30 s, measured once for the binary. Each figure
// has its baseline: the update against the engine work of the same frames
// timed alone (the physics step, the entities' animation, audio, weather and
// decals), so that the framework's own share shows; the draw against an
// empty frame through the same pipeline (begin, clear, end). Each reports
// its time as a share of the console's 1/30 s frame ("frame_percent") and
// the stretch's first frame ("stretch_frame"). Beside them, the heaviest
// frame of the map's play over the run's length at one drawing thread
// (BM_SampleHeaviestFrame), named by its number.
#include "bench/BenchHelpers.h"
#include "bench/BenchVideo.h"
#include "bench/game/BenchMap.h"
#include "camera/gcViewport.h"
#include "effects/eDecalSystem.h"
#include "entity/gcEntity.h"
#include "game/gcConfig.h"
#include "game/gcMap.h"
#include "physics/dynamics/ePhysics.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "platform/eVideo.h"
#include "sdk/gx.h"
#include "sdk/wpad.h"
#include "sample/SampleGame.h"
#include "sample/StartUpDisc.h"
#include "world/eWeatherSystem.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The frames scanned for the busiest stretch (30 s at 30 frames a second),
// the stretch's length (one second), the scan's passes (each frame's cost is
// its fastest) and the stretches each timed run plays.
constexpr int kScanFrames = 900;
constexpr int kStretchFrames = 30;
constexpr int kScanPasses = 3;
constexpr int kStretchesTimed = 4;

using Clock = std::chrono::steady_clock;

template <class Work>
double Seconds(Work&& work)
{
    auto const start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The sample map played from its start as the program plays it: the
// sample's input script from the map's first frame, the gameplay step the
// engine's, and each frame its update, then its draw.
class SamplePlay {
public:
    SamplePlay() = default;
    SamplePlay(SamplePlay const&) = delete;
    SamplePlay& operator=(SamplePlay const&) = delete;

    gcMap& Map() { return m_scene.Map(); }
    int Frame() const { return m_nFrame; }

    // The frame's update; false once the map asks for its end.
    bool Update()
    {
        ++m_nFrame;
        return Map().Update(eConfigBase::s_updateTime);
    }
    // The frame's draw, rasterised.
    void Draw()
    {
        GXHostSetRasterizing(true);
        Map().Draw();
        GXHostSetRasterizing(false);
    }
    // Plays frames until the frame number reaches nFrame; false when the map
    // ended first.
    bool PlayTo(int nFrame)
    {
        while (m_nFrame < nFrame) {
            if (!Update())
                return false;
            Draw();
        }
        return true;
    }

private:
    // What the play runs on, set before the map loads and put back after it
    // goes.
    struct Setting {
        Setting()
        {
            BenchPrepareVideo();
            // The views and their cameras, as the game's run makes them
            // before its first map: without them the map draws nothing.
            gcViewport::Initialize();
            WPADHostReset();
            WPADHostLoadScriptText(sample_game::kInputScript, std::strlen(sample_game::kInputScript));
            gcConfig::s_updateTimeScaled = eConfigBase::s_updateTime;
        }
        ~Setting()
        {
            gcConfig::s_updateTimeScaled = m_savedScaled;
            gcViewport::ResetAll();
            WPADHostReset();
        }
        cTimeValue m_savedScaled = gcConfig::s_updateTimeScaled;
    };

    Setting m_setting;
    BenchMap m_scene{[](std::filesystem::path const& disc) { return WriteStartUpDisc(disc); }, sample_game::kMap};
    int m_nFrame = 0;
};

// The first frame of the busiest stretch: the window of kStretchFrames
// frames whose costs (update and draw, each frame's fastest of the passes)
// add up to the most, among the frames the map plays before it ends or the
// scan's end.
int BusiestStretch()
{
    static int const s_nStart = [] {
        std::vector<double> costs(kScanFrames, 1e9);
        int nFrames = kScanFrames;
        for (int nPass = 0; nPass < kScanPasses; ++nPass) {
            SamplePlay play;
            for (int i = 0; i < nFrames; ++i) {
                bool bGoesOn = true;
                double const fCost = Seconds([&] {
                    bGoesOn = play.Update();
                    play.Draw();
                });
                costs[i] = std::min(costs[i], fCost);
                if (!bGoesOn)
                    nFrames = i + 1;
            }
        }
        int nBest = 0;
        double fBest = -1.0, fWindow = 0.0;
        for (int i = 0; i < nFrames; ++i) {
            fWindow += costs[i] - (i >= kStretchFrames ? costs[i - kStretchFrames] : 0.0);
            if (i + 1 >= std::min(kStretchFrames, nFrames) && fWindow > fBest) {
                fBest = fWindow;
                nBest = std::max(0, i + 1 - kStretchFrames);
            }
        }
        return nBest;
    }();
    return s_nStart;
}

// Times one part of each frame of the busiest stretch (timed returns its
// seconds), each iteration a frame; the stretch is played again from the
// map's start (untimed) for each pass over it.
template <class Timed>
void TimeTheBusiestStretch(benchmark::State& state, Timed timed)
{
    int const nStart = BusiestStretch();
    std::unique_ptr<SamplePlay> play;
    double fTotal = 0.0;
    for (auto _ : state) {
        if (!play || play->Frame() >= nStart + kStretchFrames) {
            play.reset();
            play = std::make_unique<SamplePlay>();
            play->PlayTo(nStart);
        }
        double const fSeconds = timed(*play);
        fTotal += fSeconds;
        state.SetIterationTime(fSeconds);
    }
    if (state.iterations() > 0)
        state.counters["frame_percent"] = 100.0 * 30.0 * fTotal / static_cast<double>(state.iterations());
    state.counters["stretch_frame"] = nStart;
}

void Timing(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->UseManualTime()->Iterations(kStretchFrames * kStretchesTimed)->Apply(MinOfRuns);
}

void BM_SampleMapUpdate(benchmark::State& state)
{
    TimeTheBusiestStretch(state, [](SamplePlay& play) {
        double const fSeconds = Seconds([&] { benchmark::DoNotOptimize(play.Update()); });
        play.Draw();
        return fSeconds;
    });
}
BENCHMARK(BM_SampleMapUpdate)->Apply(Timing);

// The engine's work of the map's update, each piece as the update calls it,
// on the stretch's frames; the map's own update still moves the play on,
// untimed.
void BM_SampleEngineUpdateAlone(benchmark::State& state)
{
    TimeTheBusiestStretch(state, [](SamplePlay& play) {
        gcMap& map = play.Map();
        cTimeValue const step = eConfigBase::s_updateTime;
        double const fSeconds = Seconds([&] {
            if (ePhysics* const pPhysics = ePhysics::Get())
                pPhysics->Update(step);
            for (int i = 0; i < gcEntity::s_nActiveEntities; ++i)
                gcEntity::s_pActiveEntities[i]->GetModel().Update(step);
            map.m_pWeatherSystem->Update(step);
            map.m_pDecalSystem->Update(step);
            mOCS listeners[gcViewport::s_nNumViewports];
            int const nListeners = gcViewport::GetListeners(listeners);
            eAudio::Update(step, nListeners, listeners, map.GetWorld());
        });
        benchmark::DoNotOptimize(play.Update());
        play.Draw();
        return fSeconds;
    });
}
BENCHMARK(BM_SampleEngineUpdateAlone)->Apply(Timing);

// The draw at the benchmark's argument's thread count (GXHostSetRasterThreads),
// the count the program's --gx-threads sets.
void BM_SampleMapDraw(benchmark::State& state)
{
    GXHostSetRasterThreads(static_cast<uint32_t>(state.range(0)));
    TimeTheBusiestStretch(state, [](SamplePlay& play) {
        benchmark::DoNotOptimize(play.Update());
        return Seconds([&] { play.Draw(); });
    });
    GXHostSetRasterThreads(0);
}
BENCHMARK(BM_SampleMapDraw)->Apply(Timing)->Arg(1)->Arg(4);

// A frame that draws nothing through the same pipeline, at the same thread
// counts: its clear and copy.
void BM_SampleEmptyFrameDraw(benchmark::State& state)
{
    GXHostSetRasterThreads(static_cast<uint32_t>(state.range(0)));
    TimeTheBusiestStretch(state, [](SamplePlay& play) {
        benchmark::DoNotOptimize(play.Update());
        double const fSeconds = Seconds([] {
            GXHostSetRasterizing(true);
            eVideo::BeginFrame();
            eVideo::SetViewport(nullptr);
            eVideo::Clear(true, true, 0, 1.0f, nullptr);
            eVideo::EndFrame();
            GXHostSetRasterizing(false);
        });
        play.Draw();
        return fSeconds;
    });
    GXHostSetRasterThreads(0);
}
BENCHMARK(BM_SampleEmptyFrameDraw)->Apply(Timing)->Arg(1)->Arg(4);

// The CPU time of the calling thread: at one drawing thread the frame's
// update and draw run on it alone.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Every frame of the map's play from its start over the sample run's length
// (sample_game::kRunFrames frames, or until the map ends), its update and
// draw at --gx-threads=1, in the CPU time of the thread; each frame's cost
// is its least over the iterations, each of which plays the frames again.
// The time reported is the heaviest frame's; "heaviest_frame" names it (the
// map's frames count from 1), "heaviest_ms" and "mean_ms" give it and the
// mean of all, "frame_percent" the heaviest as a share of the console's
// 1/30 s frame, "frames" the count measured. Its baselines are the empty
// frame above, at the same thread count, and the same frames on the span
// loops' scalar path (argument vector:0; vector:1 is the CPU's best path,
// as the program runs).
void BM_SampleHeaviestFrame(benchmark::State& state)
{
    GXHostSetRasterThreads(1);
    GXHostRasterVector const nBest = GXHostGetRasterVector();
    GXHostSetRasterVector(state.range(0) ? nBest : GX_HOST_VECTOR_SCALAR);
    std::vector<double> costs(sample_game::kRunFrames, 1e9);
    size_t nFrames = costs.size();
    size_t nHeaviest = 0;
    for (auto _ : state) {
        SamplePlay play;
        for (size_t i = 0; i < nFrames; ++i) {
            double const fStart = ThreadCpuSeconds();
            bool const bGoesOn = play.Update();
            play.Draw();
            costs[i] = std::min(costs[i], ThreadCpuSeconds() - fStart);
            if (!bGoesOn)
                nFrames = i + 1;
        }
        nHeaviest = static_cast<size_t>(std::max_element(costs.begin(), costs.begin() + nFrames) - costs.begin());
        state.SetIterationTime(costs[nHeaviest]);
    }
    double fSum = 0.0;
    for (size_t i = 0; i < nFrames; ++i)
        fSum += costs[i];
    state.counters["heaviest_frame"] = static_cast<double>(nHeaviest + 1);
    state.counters["heaviest_ms"] = costs[nHeaviest] * 1000.0;
    state.counters["mean_ms"] = fSum / static_cast<double>(nFrames) * 1000.0;
    state.counters["frame_percent"] = 100.0 * 30.0 * costs[nHeaviest];
    state.counters["frames"] = static_cast<double>(nFrames);
    GXHostSetRasterVector(nBest);
    GXHostSetRasterThreads(0);
}
BENCHMARK(BM_SampleHeaviestFrame)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("vector")
    ->Arg(0)
    ->Arg(1);

} // namespace
