// Region streaming on a map of preset 1 and a region file of 200 timers:
// - the main thread's worst frame while a single request streams the region
//   into slot 0 (the load itself on the loader thread), against the worst of
//   as many frames of the same map without a request;
// - releasing the region: DeleteRegion (one reset of the slot's pool)
//   against freeing its objects one by one before it.
#include "bench/BenchHelpers.h"
#include "bench/game/BenchMap.h"
#include "core/cGroup.h"
#include "core/cMemPool.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "game/gcRegionSet.h"
#include "platform/eConfigBase.h"
#include "script/gcTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kObjects = 200;
constexpr cGUIDT<gcRegion> kRegion{0x52, 1};
// The region that stays in slot 1 while slot 0 streams, so that the request
// has one region to load.
constexpr cGUIDT<gcRegion> kStaying{0x52, 2};

// Saves a region with the GUID and nObjects timers.
void SaveRegion(cGUIDT<gcRegion> const& guid, int nObjects)
{
    cStaticMemPool pool("Saved region", 0x100000, 0);
    gcRegion* pRegion = new (&pool) gcRegion(nullptr);
    pRegion->SetGUID(guid);
    for (int i = 0; i < nObjects; ++i)
        pRegion->CreateObject(gcTimer::Type(), cGUID{0x54, uint32_t(i + 1)}, false, 0, true);
    pRegion->Save();
    delete pRegion;
}

// The game with a running map of preset 1 handed over, whose one region set
// is (the region, the staying region); the two region files on the disc.
class RegionScene {
public:
    RegionScene()
    {
        SaveRegion(kRegion, kObjects);
        SaveRegion(kStaying, 0);
        gcMap& map = Map();
        auto* pGroup = static_cast<gcRegionSetGroup*>(gcRegionSetGroup::New(&m_base.Game().m_mapPool, &map));
        auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(&m_base.Game().m_mapPool, pGroup));
        pSet->m_regions[0] = kRegion;
        pSet->m_regions[1] = kStaying;
        pGroup->m_sets.Add(pSet);
        map.m_regionSetGroups.Add(pGroup);
        map.ResetRegionStates();
        map.SetStateBits(gcMap::STATE_RUNNING);
    }
    ~RegionScene()
    {
        gcBackgroundLoader::Get()->cThread::WaitForFinish();
        gcBackgroundLoader::Get()->PreLoad();
        Map().ClearStateBits(gcMap::STATE_RUNNING);
    }
    RegionScene(RegionScene const&) = delete;
    RegionScene& operator=(RegionScene const&) = delete;

    gcMap& Map() { return m_base.Map(); }
    // The staying region into slot 1 and the world; false when it does not
    // load.
    bool PutStayingRegion()
    {
        gcRegion* const pStaying = Map().LoadRegion(kStaying, 1, true);
        if (pStaying)
            pStaying->AddToWorld();
        return pStaying != nullptr;
    }

private:
    BenchMap m_base{gcConfig::gcMapRegionPreset_RegionPools};
};

// One frame of the map; its seconds.
double TimedFrame(gcMap& map)
{
    auto const t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(map.Update(eConfigBase::s_updateTime));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The baseline's frames per iteration: about as many as a request takes.
constexpr int kBaselineFrames = 150;

// Each iteration: a single request for the region into the empty slot 0
// while slot 1 keeps the staying region, the map's frames run until it
// completes; the iteration's time is its worst frame. The region is then
// deleted again outside the time.
void BM_WorstFrameStreamingRegion(benchmark::State& state)
{
    RegionScene scene;
    gcMap& map = scene.Map();
    if (!scene.PutStayingRegion()) {
        state.SkipWithError("the staying region does not load");
        return;
    }
    cGUIDT<gcRegion> const request[gcMap::s_nNumRegionSlots] = {kRegion, kStaying};
    int64_t nFrames = 0;
    for (auto _ : state) {
        if (!map.LoadRegionsBackground(request, nullptr, nullptr, false, false)) {
            state.SkipWithError("the request has nothing to do");
            break;
        }
        double worst = 0;
        while (map.m_nRegionsToLoad > 0) {
            worst = std::max(worst, TimedFrame(map));
            ++nFrames;
        }
        state.SetIterationTime(worst);
        if (!map.GetRegion(0)) {
            state.SkipWithError("the region does not stream in");
            break;
        }
        map.DeleteRegion(0);
    }
    state.counters["frames"] = benchmark::Counter(double(nFrames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WorstFrameStreamingRegion)->UseManualTime()->Apply(MinOfRuns);

// The baseline: the same map with the staying region, no request; the
// iteration's time is the worst of kBaselineFrames frames.
void BM_WorstFrameWithoutRequest(benchmark::State& state)
{
    RegionScene scene;
    gcMap& map = scene.Map();
    if (!scene.PutStayingRegion()) {
        state.SkipWithError("the staying region does not load");
        return;
    }
    for (auto _ : state) {
        double worst = 0;
        for (int i = 0; i < kBaselineFrames; ++i)
            worst = std::max(worst, TimedFrame(map));
        state.SetIterationTime(worst);
    }
}
BENCHMARK(BM_WorstFrameWithoutRequest)->UseManualTime()->Apply(MinOfRuns);

template <class Release>
void TimeRelease(benchmark::State& state, Release release)
{
    RegionScene scene;
    for (auto _ : state) {
        state.PauseTiming();
        gcRegion* pRegion = scene.Map().LoadRegion(kRegion, 0, true);
        if (!pRegion) {
            state.SkipWithError("the region does not load");
            break;
        }
        state.ResumeTiming();
        release(scene.Map(), pRegion);
        benchmark::ClobberMemory();
    }
}

void BM_DeleteRegion(benchmark::State& state)
{
    TimeRelease(state, [](gcMap& map, gcRegion*) { map.DeleteRegion(0); });
}
BENCHMARK(BM_DeleteRegion)->Apply(MinOfRuns);

// The baseline: each object freed alone first, then the same deletion of
// the region, which then finds its groups empty.
void BM_FreeRegionObjectsOneByOne(benchmark::State& state)
{
    TimeRelease(state, [](gcMap& map, gcRegion* pRegion) {
        int nGroups = 0;
        cGroup** const ppGroups = pRegion->GetGroups(&nGroups);
        for (int i = 0; i < nGroups; ++i)
            if (cGroup* const pGroup = ppGroups[i])
                while (cObject* const pObject = pGroup->GetMembers())
                    delete pObject;
        map.DeleteRegion(0);
    });
}
BENCHMARK(BM_FreeRegionObjectsOneByOne)->Apply(MinOfRuns);

} // namespace
