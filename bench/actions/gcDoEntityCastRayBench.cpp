// One cast of the cast action (an entity's facing, pitched down at a floor
// of the three-room world, "OnCollide" empty) against the same ray cast
// through eRayCast directly: the ratio is the share of the action's own
// work (references, angles, the hit frame). Neither allocates: the map's
// and the game's pools hold the same bytes after the timed loops as
// before.
#include "actions/gcDoEntityCastRay.h"

#include "bench/BenchHelpers.h"
#include "bench/game/BenchMap.h"
#include "core/cMemAllocator.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "math/mOCS.h"
#include "physics/dynamics/eRayCast.h"
#include "script/values/gcValue.h"
#include "tests/fixtures/script/ScriptFixtures.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kCasts = 1000;

class CastWorld {
public:
    CastWorld() : m_map(gcConfig::gcMapRegionPreset_Small), m_pool("gcDoEntityCastRayBench", 64 * 1024, 0)
    {
        m_map.Map().SetWorld(&m_scene.World());
        mVec3 const p(5.0f, 5.0f, 1.0f);
        m_scene.AddStaticModel(p, Around(Floor(0.0f, 0.0f, 10.0f, 10.0f, 1.0f), p), 8.0f);
        auto* const pTemplate = static_cast<gcEntityTemplate*>(
            m_map.Map().CreateObject(gcEntityTemplate::Type(), cGUID{0xCA, 1}, false, 0, true));
        pTemplate->SetLoadResult(true);
        m_pCaster = pTemplate->CreateDynamicInstance(cGUID(), -1, -1);
        if (!m_pCaster)
            std::abort();
        mOCS frame = mOCS::Identity();
        frame.position.Set(5.0f, 5.0f, 5.0f);
        m_pCaster->SnapTo(frame, true);
        m_pCaster->Activate(true);
        m_frame.m_params.m_pInitiator = m_pCaster;

        m_pAction = static_cast<gcDoEntityCastRay*>(gcDoEntityCastRay::New(&m_pool, nullptr));
        Set(m_pAction->m_maxDistance, 10.0f);
        Set(m_pAction->m_pitchOffset, -90.0f);
        m_ray.m_nCollisionMask = 0xFFFFFFFFu;
        m_ray.m_bSkipMarkedSurfaces = true;
        m_ray.m_ray = {{5.0f, 5.0f, 5.0f}, {0.0f, 0.0f, -1.0f}, 10.0f};
        if (m_pAction->Evaluate() <= 0.0f || !Direct())
            std::abort();
    }
    ~CastWorld()
    {
        delete m_pAction;
        gcEntity::DestroyAllDynamic();
        m_map.Map().SetWorld(nullptr);
    }

    float Actions() const
    {
        float fSum = 0.0f;
        for (int i = 0; i < kCasts; ++i)
            fSum += m_pAction->Evaluate();
        return fSum;
    }
    float Rays()
    {
        float fSum = 0.0f;
        for (int i = 0; i < kCasts; ++i)
            fSum += Direct() ? m_hit.m_fDistance : 0.0f;
        return fSum;
    }
    // The bytes the game's and the map's pools hold.
    unsigned int Used()
    {
        return m_map.Game().m_dynamicInstancesPool.GetAllocator()->GetUsedSize() +
            gcGame::s_gamePool.GetAllocator()->GetUsedSize() + m_pool.GetAllocator()->GetUsedSize();
    }

private:
    void Set(gcDesiredValue& value, float fValue)
    {
        auto* const pNumber = static_cast<gcValNumber*>(gcValNumber::New(&m_pool, m_pAction));
        pNumber->SetValue(fValue);
        value.Set(pNumber);
    }
    bool Direct()
    {
        eRayCast cast = m_ray;
        bool const bHit = cast.Intersect(&m_scene.World(), nullptr);
        m_hit = cast.m_hit;
        return bHit;
    }

    BenchMap m_map;
    CollisionWalkScene m_scene;
    cDynamicMemPool m_pool;
    TestFrame m_frame;
    gcEntity* m_pCaster = nullptr;
    gcDoEntityCastRay* m_pAction = nullptr;
    eRayCast m_ray;
    eRayHit m_hit;
};

void BM_CastRayAction(benchmark::State& state)
{
    CastWorld world;
    unsigned int const nBefore = world.Used();
    for (auto _ : state)
        benchmark::DoNotOptimize(world.Actions());
    // How many times the action's cast takes the direct cast's time.
    state.counters["x_direct_ray"] = 1.0 / BenchSpeedVsReference([&] { world.Actions(); }, [&] { world.Rays(); }, 5);
    state.counters["bytes_allocated"] = static_cast<double>(world.Used() - nBefore);
}
BENCHMARK(BM_CastRayAction)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_CastRayDirect(benchmark::State& state)
{
    CastWorld world;
    for (auto _ : state)
        benchmark::DoNotOptimize(world.Rays());
}
BENCHMARK(BM_CastRayDirect)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
