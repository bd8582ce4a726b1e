// A sphere and a box against one heightmap tile (32 triangles of a gently
// rolling 5 x 5 tile), at 64 placements that all press into the terrain:
// our drivers (eCollision::SphereHeightmap and BoxHeightmap, each triangle
// rejected by box and plane side before its separating-axis test) against
// Bullet's btHeightfieldTerrainShape on the same triangles (the same quad
// diagonal, placed where its recentring puts them), through Bullet's
// convex-concave algorithm (its manifold keeps at most 4 contacts a test). Bullet is a
// baseline only, linked into this benchmark binary.
//
// Reported: tests per second; speed_vs_bullet is Bullet's time over ours.
#include "bench/BenchHelpers.h"
#include "core/cMemPool.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eHeightmapShape.h"
#include "physics/collision/eSphereShape.h"
#include "tests/fixtures/HeightmapTerrain.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kPlacements = 64;
constexpr int kRatioPasses = 7;
// The tile under test: the centre tile of a 3 x 3 grid of spacing 1.
constexpr int kTiles = 3;
constexpr int kTile = 4;
constexpr float kSpacing = 1.0f;

float Height(float x, float y) { return 0.3f * std::sin(1.1f * x) + 0.2f * std::cos(1.3f * y) + 0.05f * x; }

enum Workload { kSphere = 0, kBox = 1 };

struct Scene {
    cDynamicMemPool pool{"Heightmap bench", 256 * 1024, 0};
    HeightmapTerrain terrain{&pool, kTiles, kSpacing, Height};
    eSphereShape sphere{nullptr};
    eBoxShape box{nullptr};
    std::vector<mOCS> frames;

    // Bullet's view of the same tile.
    std::vector<float> heights;
    std::unique_ptr<btHeightfieldTerrainShape> btTerrain;
    btSphereShape btSphere{0.6f};
    btBoxShape btBox{btVector3(0.5f, 0.35f, 0.25f)};
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btCollisionObject terrainObject;
    btCollisionObject movingObject;
    btDispatcherInfo dispatchInfo;

    Scene()
    {
        sphere.SetRadius(0.6f);
        box.SetHalfExtents(mVec3(0.5f, 0.35f, 0.25f));
        mVec3 verts[25];
        terrain.Shape().GetTileVerts(verts, kTile % kTiles, kTile / kTiles);
        float lo = verts[0].z, hi = verts[0].z;
        for (mVec3 const& v : verts) {
            heights.push_back(v.z);
            lo = std::min(lo, v.z);
            hi = std::max(hi, v.z);
        }
        // The diagonal from sample (j, k) to (j + 1, k + 1), as ours.
        btTerrain = std::make_unique<btHeightfieldTerrainShape>(5, 5, heights.data(), lo, hi, 2, true);
        btTerrain->setLocalScaling(btVector3(kSpacing, kSpacing, 1.0f));
        terrainObject.setCollisionShape(btTerrain.get());
        terrainObject.setWorldTransform(
            btTransform(btMatrix3x3::getIdentity(),
                        btVector3(verts[0].x + 2.0f * kSpacing, verts[0].y + 2.0f * kSpacing, 0.5f * (lo + hi))));

        // Placements over the tile, turned about Z and tipped, each centre
        // a little below the surface so that every test makes contact.
        for (int i = 0; i < kPlacements; ++i) {
            float const u = 0.3f + 3.4f * float(i % 8) / 7.0f;
            float const v = 0.3f + 3.4f * float(i / 8) / 7.0f;
            float const x = verts[0].x + u, y = verts[0].y + v;
            float const a = 0.37f * float(i), tip = 0.2f * std::sin(float(i));
            mOCS f = mOCS::Identity();
            f.right.Set(std::cos(a), std::sin(a), 0.0f);
            f.forward.Set(-std::sin(a) * std::cos(tip), std::cos(a) * std::cos(tip), std::sin(tip));
            f.up.Cross(f.right, f.forward);
            f.position.Set(x, y, Height(x, y) + 0.2f);
            frames.push_back(f);
        }
        movingObject.setCollisionShape(&btSphere);
    }

    static btTransform BulletFrame(mOCS const& f)
    {
        btMatrix3x3 const m(f.right.x, f.forward.x, f.up.x, f.right.y, f.forward.y, f.up.y, f.right.z, f.forward.z,
                            f.up.z);
        return btTransform(m, btVector3(f.position.x, f.position.y, f.position.z));
    }
};

Scene& TheScene()
{
    static Scene s_scene;
    return s_scene;
}

int Ours(Workload w)
{
    Scene& s = TheScene();
    eCollisionContactInfo info;
    int nContacts = 0;
    for (mOCS const& f : s.frames) {
        info.separated = false;
        info.count = 0;
        if (w == kSphere)
            eCollision::SphereHeightmap(&s.sphere, &s.terrain.Shape(), kTile, f, mOCS::Identity(), &info);
        else
            eCollision::BoxHeightmap(&s.box, &s.terrain.Shape(), kTile, f, mOCS::Identity(), &info);
        nContacts += info.count;
    }
    return nContacts;
}

int Bullet(Workload w)
{
    Scene& s = TheScene();
    btCollisionShape* pShape = w == kSphere ? static_cast<btCollisionShape*>(&s.btSphere) : &s.btBox;
    s.movingObject.setCollisionShape(pShape);
    btCollisionObjectWrapper terrainWrap(nullptr, s.btTerrain.get(), &s.terrainObject,
                                         s.terrainObject.getWorldTransform(), -1, -1);
    int nContacts = 0;
    btCollisionAlgorithm* pAlgorithm = nullptr;
    for (mOCS const& f : s.frames) {
        s.movingObject.setWorldTransform(Scene::BulletFrame(f));
        btCollisionObjectWrapper movingWrap(nullptr, pShape, &s.movingObject, s.movingObject.getWorldTransform(), -1,
                                            -1);
        if (!pAlgorithm)
            pAlgorithm = s.dispatcher.findAlgorithm(&movingWrap, &terrainWrap, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        // The convex-concave algorithm fills a manifold of its own; it is
        // emptied after each test, as ours starts each from no contacts.
        btManifoldResult result(&movingWrap, &terrainWrap);
        pAlgorithm->processCollision(&movingWrap, &terrainWrap, s.dispatchInfo, &result);
        if (btPersistentManifold* pManifold = result.getPersistentManifold()) {
            nContacts += pManifold->getNumContacts();
            pManifold->clearManifold();
        }
    }
    pAlgorithm->~btCollisionAlgorithm();
    s.dispatcher.freeCollisionAlgorithm(pAlgorithm);
    return nContacts;
}

void BM_HeightmapOurs(benchmark::State& state)
{
    Workload const w = static_cast<Workload>(state.range(0));
    int nContacts = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(nContacts = Ours(w));
    state.SetItemsProcessed(state.iterations() * kPlacements);
    state.counters["contacts"] = nContacts;
    state.counters["speed_vs_bullet"] = BenchSpeedVsReference(
        [&] { benchmark::DoNotOptimize(Ours(w)); }, [&] { benchmark::DoNotOptimize(Bullet(w)); }, kRatioPasses);
}

void BM_HeightmapBullet(benchmark::State& state)
{
    Workload const w = static_cast<Workload>(state.range(0));
    int nContacts = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(nContacts = Bullet(w));
    state.SetItemsProcessed(state.iterations() * kPlacements);
    state.counters["contacts"] = nContacts;
}

// Argument: 0 sphere, 1 box.
void Workloads(benchmark::internal::Benchmark* b) { b->ArgName("shape")->DenseRange(0, 1)->Apply(MinOfRuns); }

} // namespace

BENCHMARK(BM_HeightmapOurs)->Apply(Workloads);
BENCHMARK(BM_HeightmapBullet)->Apply(Workloads);
