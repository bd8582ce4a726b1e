// Sphere culls through a level of 64 rooms (an 8 x 8 grid joined by
// portals) holding 600 animated models of one sphere collider each, from
// spheres of radius 3 placed over the level, against the naive reference
// of testing every model's bounding sphere and collecting the colliders of
// those it meets.
#include "bench/BenchHelpers.h"

#include "physics/dynamics/eSphereCullCollisionIterator.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

constexpr int kGrid = 8;
constexpr float kCell = 10.0f;
constexpr unsigned int kScenePoolSize = 4u << 20;
constexpr int kModels = 600;
constexpr int kQueries = 256;
constexpr float kQueryRadius = 3.0f;

struct Scene {
    Scene() : grid(kGrid, kGrid, kCell)
    {
        grid.AddToWorld();
        // Its pool and the grid's stay for the whole run next to the other
        // walk benchmarks' scenes in the one main arena: what this scene
        // builds takes under 1 MB.
        geoms = std::make_unique<CollisionGeomBuilder>(grid.m_world, kScenePoolSize);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> along(0.5f, kGrid * kCell - 0.5f);
        std::uniform_real_distribution<float> up(0.5f, kCell - 0.5f);
        std::uniform_real_distribution<float> radius(0.2f, 0.8f);
        for (int i = 0; i < kModels; ++i) {
            mVec3 const p(along(rng), along(rng), up(rng));
            float const r = radius(rng);
            eDynamicModel* pModel = geoms->AddDynamicModel(p, {geoms->NewSphere(r)}, r);
            // Located again from the room that holds it, as a region's
            // MoveIntoRooms would start it (the grid has no room set).
            pModel->SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
            pModel->m_pRoom = RoomAt(p);
            pModel->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
            models.push_back(pModel);
        }
        for (int i = 0; i < kQueries; ++i) {
            queries.emplace_back(mVec3(along(rng), along(rng), up(rng)), kQueryRadius);
            starts.push_back(RoomAt(queries.back().GetCenter()));
        }
    }
    eRoom* RoomAt(mVec3 const& p) const
    {
        int const i = std::clamp(static_cast<int>(p.x / kCell), 0, kGrid - 1);
        int const j = std::clamp(static_cast<int>(p.y / kCell), 0, kGrid - 1);
        return grid.Room(i, j);
    }
    ~Scene()
    {
        geoms.reset();
        grid.RemoveFromWorld();
    }

    RoomGrid grid;
    std::unique_ptr<CollisionGeomBuilder> geoms;
    std::vector<eDynamicModel*> models;
    std::vector<mSphere> queries;
    // The room a query starts from (a caller's last known room).
    std::vector<eRoom const*> starts;
};

Scene& GetScene()
{
    BenchDisc();
    static Scene s_scene;
    return s_scene;
}

long Cull(Scene& scene)
{
    long nFound = 0;
    eCollisionCullBins bins;
    for (size_t i = 0; i < scene.queries.size(); ++i) {
        bins.Clear();
        eSphereCullCollisionIterator cull(&scene.grid.m_world, scene.starts[i], 1, 0, &bins, scene.queries[i]);
        cull.PreTraverse();
        cull.TraverseWorld();
        nFound += bins.m_nDynamicCount;
    }
    return nFound;
}

long NaiveCull(Scene& scene)
{
    long nFound = 0;
    eCollisionCullBins bins;
    for (mSphere const& sphere : scene.queries) {
        bins.Clear();
        for (eDynamicModel const* pModel : scene.models) {
            if (sphere.Contains(mSphere(pModel->m_localToWorld.position, pModel->GetRadius())) == mVolume::kOutside)
                continue;
            for (int i = 0; i < pModel->m_colliders.GetSize(); ++i)
                bins.Add(pModel, pModel->m_colliders[i].m_pShape, 0, 0, static_cast<unsigned short>(i), false);
        }
        nFound += bins.m_nDynamicCount;
    }
    return nFound;
}

void BM_eSphereCullCollisionIterator(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(Cull(scene));
    state.counters["found_per_query"] = static_cast<double>(Cull(scene)) / kQueries;
    state.counters["naive_found_per_query"] = static_cast<double>(NaiveCull(scene)) / kQueries;
    state.counters["naive_sphere_ratio"] = BenchSpeedVsReference(
        [&] { benchmark::DoNotOptimize(Cull(scene)); }, [&] { benchmark::DoNotOptimize(NaiveCull(scene)); }, 5);
    state.counters["us_per_query"] = BenchFastestSeconds([&] { Cull(scene); }) * 1e6 / kQueries;
}

void BM_NaiveSphereCollisionCull(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(NaiveCull(scene));
    state.counters["us_per_query"] = BenchFastestSeconds([&] { NaiveCull(scene); }) * 1e6 / kQueries;
}

} // namespace

BENCHMARK(BM_eSphereCullCollisionIterator)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NaiveSphereCollisionCull)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
