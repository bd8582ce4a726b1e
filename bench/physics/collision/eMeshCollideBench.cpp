// A sphere and a box against one triangle list of 127 triangles (a rolling
// floor of 8 x 8 cells, one triangle short), 256 seeded placements each
// resting on the floor at a random height, turn and spot: our mesh drivers
// (list box, triangle boxes and plane sides, the triangle tests and their
// contacts) against Bullet's triangle-mesh collision (btBvhTriangleMeshShape
// with its convex-concave algorithm and its contact manifold) on the same
// triangles. Items are tests (one shape against the whole list) per
// second; speed_vs_bullet is Bullet's time over ours, the fastest of
// alternating passes. Bullet is a baseline only, linked into this
// benchmark binary and nowhere else.
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eSphereShape.h"
#include "tests/physics/collision/ConvexFixtures.h"
#include "tests/physics/collision/MeshFixtures.h"

#include "bench/physics/collision/BulletPair.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kPlacements = 256;
constexpr int kRatioPasses = 30;
constexpr int kTriangles = 127;

enum Workload { kSphere, kBox };

// The floor: 8 x 8 cells of 1, heights rolling by up to 0.3.
std::vector<MeshTri> RollingFloor()
{
    std::vector<MeshTri> tris = FloorGrid(8, 8, 1.0f);
    for (MeshTri& t : tris)
        for (mVec3& v : t)
            v.z = 0.15f * std::sin(1.3f * v.x) * std::cos(0.9f * v.y);
    tris.resize(kTriangles);
    return tris;
}

// Both sides' scene: our mesh and shapes, Bullet's mesh and shapes with a
// pair of each shape and the mesh, and the placements.
struct Scene {
    eMeshShape mesh{nullptr};
    eSphereShape sphere{nullptr};
    eBoxShape box{nullptr};
    std::vector<mOCS> frames[2];

    btTriangleMesh btTriangles;
    std::unique_ptr<btBvhTriangleMeshShape> btMesh;
    btSphereShape btSphere{0.5f};
    btBoxShape btBox{btVector3(0.4f, 0.3f, 0.25f)};
    std::unique_ptr<BulletPair> bullet[2];

    Scene()
    {
        std::vector<MeshTri> const tris = RollingFloor();
        BuildMesh(mesh, tris);
        sphere.SetRadius(0.5f);
        box.SetHalfExtents(mVec3(0.4f, 0.3f, 0.25f));

        for (MeshTri const& t : tris)
            btTriangles.addTriangle(btVector3(t[0].x, t[0].y, t[0].z), btVector3(t[1].x, t[1].y, t[1].z),
                                    btVector3(t[2].x, t[2].y, t[2].z));
        btMesh = std::make_unique<btBvhTriangleMeshShape>(&btTriangles, true);
        btMesh->setMargin(0);
        btBox.setMargin(0);
        bullet[kSphere] = std::make_unique<BulletPair>(&btSphere, btMesh.get());
        bullet[kBox] = std::make_unique<BulletPair>(&btBox, btMesh.get());

        // Resting on the floor, sunk a little, anywhere over its middle.
        std::mt19937 rng(4321);
        std::uniform_real_distribution<float> spot(-2.5f, 2.5f), sink(0.0f, 0.15f);
        for (int w = 0; w < 2; ++w) {
            for (int i = 0; i < kPlacements; ++i) {
                mOCS f = RandomFrame(rng, 0.0f);
                if (w == kSphere)
                    f = mOCS::Identity();
                float const x = spot(rng), y = spot(rng);
                float const reach = w == kSphere ? 0.5f : 0.45f;
                f.position = mVec3(x, y, 0.15f * std::sin(1.3f * x) * std::cos(0.9f * y) + reach - sink(rng));
                frames[w].push_back(f);
            }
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
    Scene const& s = TheScene();
    return OurContacts(s.frames[w], [&](mOCS const& f, eCollisionContactInfo* pInfo) {
        if (w == kSphere)
            eCollision::SphereMesh(&s.sphere, &s.mesh, 0, f, mOCS::Identity(), pInfo);
        else
            eCollision::BoxMesh(&s.box, &s.mesh, 0, f, mOCS::Identity(), pInfo);
    });
}

// Bullet's convex-concave algorithm over every placement; the number of
// contacts.
int Bullet(Workload w)
{
    Scene& s = TheScene();
    return s.bullet[w]->Contacts(s.frames[w]);
}

void BM_OursMesh(benchmark::State& state)
{
    Workload const w = static_cast<Workload>(state.range(0));
    TheScene();
    TimeAgainstBullet(
        state, kPlacements, [w] { return Ours(w); }, [w] { return Bullet(w); }, kRatioPasses);
}

void BM_BulletMesh(benchmark::State& state)
{
    Workload const w = static_cast<Workload>(state.range(0));
    TheScene();
    TimeBullet(state, kPlacements, [w] { return Bullet(w); });
}

// Arguments: 0 sphere, 1 box.
void BothShapes(benchmark::internal::Benchmark* b) { b->ArgName("shape")->DenseRange(0, 1)->Apply(MinOfRuns); }

} // namespace

BENCHMARK(BM_OursMesh)->Apply(BothShapes);
BENCHMARK(BM_BulletMesh)->Apply(BothShapes);
