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
#include "bench/BenchHelpers.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eSphereShape.h"
#include "tests/physics/collision/ConvexFixtures.h"
#include "tests/physics/collision/MeshFixtures.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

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

btTransform BulletFrame(mOCS const& f)
{
    // Our rows are the local axes in the world: Bullet's basis columns.
    btMatrix3x3 const m(f.right.x, f.forward.x, f.up.x, f.right.y, f.forward.y, f.up.y, f.right.z, f.forward.z, f.up.z);
    return btTransform(m, btVector3(f.position.x, f.position.y, f.position.z));
}

// Both sides' scene: our mesh and shapes, Bullet's mesh and shapes with
// their collision objects, the algorithm of each pair, and the placements.
struct Scene {
    eMeshShape mesh{nullptr};
    eSphereShape sphere{nullptr};
    eBoxShape box{nullptr};
    std::vector<mOCS> frames[2];

    btTriangleMesh btTriangles;
    std::unique_ptr<btBvhTriangleMeshShape> btMesh;
    btSphereShape btSphere{0.5f};
    btBoxShape btBox{btVector3(0.4f, 0.3f, 0.25f)};
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btCollisionObject meshObject, shapeObject[2];
    btCollisionAlgorithm* algorithm[2] = {nullptr, nullptr};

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
        meshObject.setCollisionShape(btMesh.get());
        btCollisionShape* const shapes[2] = {&btSphere, &btBox};
        btCollisionObjectWrapper const meshWrap(nullptr, btMesh.get(), &meshObject, meshObject.getWorldTransform(), -1,
                                                -1);
        for (int w = 0; w < 2; ++w) {
            shapeObject[w].setCollisionShape(shapes[w]);
            btCollisionObjectWrapper const shapeWrap(nullptr, shapes[w], &shapeObject[w],
                                                     shapeObject[w].getWorldTransform(), -1, -1);
            algorithm[w] = dispatcher.findAlgorithm(&shapeWrap, &meshWrap, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        }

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
    ~Scene()
    {
        for (btCollisionAlgorithm* p : algorithm) {
            if (p) {
                p->~btCollisionAlgorithm();
                dispatcher.freeCollisionAlgorithm(p);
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
    int n = 0;
    for (mOCS const& f : s.frames[w]) {
        eCollisionContactInfo info;
        info.count = 0;
        info.separated = false;
        if (w == kSphere)
            eCollision::SphereMesh(&s.sphere, &s.mesh, 0, f, mOCS::Identity(), &info);
        else
            eCollision::BoxMesh(&s.box, &s.mesh, 0, f, mOCS::Identity(), &info);
        n += info.count;
    }
    return n;
}

// Bullet's algorithm over every placement, its manifold emptied before
// each; the number of contacts.
int Bullet(Workload w)
{
    Scene& s = TheScene();
    btDispatcherInfo dispatchInfo;
    btManifoldArray manifolds;
    // The wrappers read the objects' transforms through references.
    btCollisionObjectWrapper const meshWrap(nullptr, s.btMesh.get(), &s.meshObject, s.meshObject.getWorldTransform(),
                                            -1, -1);
    btCollisionObjectWrapper const shapeWrap(nullptr, s.shapeObject[w].getCollisionShape(), &s.shapeObject[w],
                                             s.shapeObject[w].getWorldTransform(), -1, -1);
    int n = 0;
    for (mOCS const& f : s.frames[w]) {
        s.shapeObject[w].setWorldTransform(BulletFrame(f));
        btManifoldResult result(&shapeWrap, &meshWrap);
        s.algorithm[w]->processCollision(&shapeWrap, &meshWrap, dispatchInfo, &result);
        manifolds.resize(0);
        s.algorithm[w]->getAllContactManifolds(manifolds);
        for (int m = 0; m < manifolds.size(); ++m) {
            n += manifolds[m]->getNumContacts();
            manifolds[m]->clearManifold();
        }
    }
    return n;
}

void BM_OursMesh(benchmark::State& state)
{
    Workload const w = static_cast<Workload>(state.range(0));
    TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(Ours(w));
    state.SetItemsProcessed(state.iterations() * kPlacements);
    state.counters["contacts"] = Ours(w);
    state.counters["bullet_contacts"] = Bullet(w);
    state.counters["speed_vs_bullet"] = BenchSpeedVsReference(
        [&] { benchmark::DoNotOptimize(Ours(w)); }, [&] { benchmark::DoNotOptimize(Bullet(w)); }, kRatioPasses);
}

void BM_BulletMesh(benchmark::State& state)
{
    Workload const w = static_cast<Workload>(state.range(0));
    TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(Bullet(w));
    state.SetItemsProcessed(state.iterations() * kPlacements);
}

// Arguments: 0 sphere, 1 box.
void BothShapes(benchmark::internal::Benchmark* b) { b->ArgName("shape")->DenseRange(0, 1)->Apply(MinOfRuns); }

} // namespace

BENCHMARK(BM_OursMesh)->Apply(BothShapes);
BENCHMARK(BM_BulletMesh)->Apply(BothShapes);
