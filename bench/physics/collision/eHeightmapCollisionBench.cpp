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
#include "core/cMemPool.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eHeightmapShape.h"
#include "physics/collision/eSphereShape.h"
#include "tests/fixtures/HeightmapTerrain.h"

#include "bench/physics/collision/BulletPair.h"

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
    // Each shape and the tile as a pair.
    std::unique_ptr<BulletPair> bullet[2];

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
        btTransform const tileAt(
            btMatrix3x3::getIdentity(),
            btVector3(verts[0].x + 2.0f * kSpacing, verts[0].y + 2.0f * kSpacing, 0.5f * (lo + hi)));
        bullet[kSphere] = std::make_unique<BulletPair>(&btSphere, btTerrain.get(), tileAt);
        bullet[kBox] = std::make_unique<BulletPair>(&btBox, btTerrain.get(), tileAt);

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
    }
};

Scene& TheScene()
{
    static Scene s_scene;
    return s_scene;
}

// Our driver over every placement; the number of contacts.
int Ours(Workload w)
{
    Scene& s = TheScene();
    return OurContacts(s.frames, [&](mOCS const& f, eCollisionContactInfo* pInfo) {
        if (w == kSphere)
            eCollision::SphereHeightmap(&s.sphere, &s.terrain.Shape(), kTile, f, mOCS::Identity(), pInfo);
        else
            eCollision::BoxHeightmap(&s.box, &s.terrain.Shape(), kTile, f, mOCS::Identity(), pInfo);
    });
}

// Bullet's convex-concave algorithm over every placement (its manifold
// keeps at most 4 contacts a test); the number of contacts.
int Bullet(Workload w)
{
    Scene& s = TheScene();
    return s.bullet[w]->Contacts(s.frames);
}

void BM_HeightmapOurs(benchmark::State& state)
{
    Workload const w = static_cast<Workload>(state.range(0));
    TimeAgainstBullet(
        state, kPlacements, [w] { return Ours(w); }, [w] { return Bullet(w); }, kRatioPasses);
}

void BM_HeightmapBullet(benchmark::State& state)
{
    Workload const w = static_cast<Workload>(state.range(0));
    TimeBullet(state, kPlacements, [w] { return Bullet(w); });
    state.counters["contacts"] = Bullet(w);
}

// Argument: 0 sphere, 1 box.
void Workloads(benchmark::internal::Benchmark* b) { b->ArgName("shape")->DenseRange(0, 1)->Apply(MinOfRuns); }

} // namespace

BENCHMARK(BM_HeightmapOurs)->Apply(Workloads);
BENCHMARK(BM_HeightmapBullet)->Apply(Workloads);
