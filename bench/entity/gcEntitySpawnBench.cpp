// Spawning and freeing dynamic instances: 100 spawns of a template, then
// their destruction and the removal pass that frees them, with an instance
// size that holds each entity in one block of the "Dynamic Instances" pool
// against the baseline of an instance size of 0 (every part an ordinary
// chunk, freed one by one), in the same binary.
#include "bench/BenchHelpers.h"
#include "bench/game/BenchMap.h"
#include "core/cMemAllocator.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSpawns = 100;

class SpawnWorld {
public:
    SpawnWorld() : m_map(gcConfig::gcMapRegionPreset_Small)
    {
        m_pTemplate = static_cast<gcEntityTemplate*>(
            m_map.Map().CreateObject(gcEntityTemplate::Type(), cGUID{0x5E, 1}, false, 0, true));
        m_pTemplate->SetLoadResult(true);
        // The bytes one spawn takes without a block, and some room to spare.
        cMemAllocator const* const pAllocator = m_map.Game().m_dynamicInstancesPool.GetAllocator();
        unsigned int const nBefore = pAllocator->GetUsedSize();
        gcEntity* const pEntity = m_pTemplate->CreateDynamicInstance(cGUID(), -1, -1);
        m_nHoldingSize = pAllocator->GetUsedSize() - nBefore + 256;
        gcEntityTemplate::FreeDynamicInstance(pEntity);
    }

    // kSpawns spawns with instance size nSize, all destroyed and freed.
    void SpawnAndFree(unsigned int nSize)
    {
        m_pTemplate->m_nInstanceSize = nSize;
        for (int i = 0; i < kSpawns; ++i)
            benchmark::DoNotOptimize(m_pTemplate->CreateDynamicInstance(cGUID(), -1, -1));
        gcEntity::DestroyAllDynamic();
    }

    unsigned int m_nHoldingSize = 0;

private:
    BenchMap m_map;
    gcEntityTemplate* m_pTemplate = nullptr;
};

void BM_SpawnAndFree(benchmark::State& state)
{
    SpawnWorld world;
    unsigned int const nSize = state.range(0) ? world.m_nHoldingSize : 0;
    for (auto _ : state)
        world.SpawnAndFree(nSize);
    // How many times faster than spawns that take ordinary chunks.
    state.counters["x_unblocked"] =
        BenchSpeedVsReference([&] { world.SpawnAndFree(nSize); }, [&] { world.SpawnAndFree(0); }, 5);
}
BENCHMARK(BM_SpawnAndFree)->ArgName("holding")->Arg(1)->Arg(0)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
