// Releasing a region of 200 timers: DeleteRegion (one reset of the slot's
// pool) against freeing the region's objects one by one before it, on the
// same map and region file.
#include "bench/BenchHelpers.h"
#include "bench/game/BenchMap.h"
#include "core/cGroup.h"
#include "core/cMemPool.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "platform/eConfigBase.h"
#include "script/gcTimer.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kObjects = 200;
constexpr cGUIDT<gcRegion> kRegion{0x52, 1};

// The game with a map of preset 1 handed over, and a region file of
// kObjects timers on the disc.
class RegionScene {
public:
    RegionScene()
    {
        cStaticMemPool pool("Saved region", 0x100000, 0);
        gcRegion* pRegion = new (&pool) gcRegion(nullptr);
        pRegion->SetGUID(kRegion);
        for (int i = 0; i < kObjects; ++i)
            pRegion->CreateObject(gcTimer::Type(), cGUID{0x54, uint32_t(i + 1)}, false, 0, true);
        pRegion->Save();
        delete pRegion;
    }

    gcMap& Map() { return m_base.Map(); }

private:
    BenchMap m_base{gcConfig::gcMapRegionPreset_RegionPools};
};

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
