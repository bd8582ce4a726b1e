// A multi-sphere (radius 0.3, half length 0.45: a row of four spheres)
// against one triangle list of 127 triangles (a wavy floor of 8 x 8 cells,
// one triangle short), 256 seeded placements each tilted at random and
// resting on the floor: our multi-sphere pair test (each sphere through the
// sphere's mesh driver) against Bullet's btMultiSphereShape with the same
// four spheres through its convex-concave algorithm and contact manifold
// on the same triangles. Items are pairs (the shape against the whole
// list) per second; speed_vs_bullet is Bullet's time over ours, the
// fastest of alternating passes. Bullet is a baseline only, linked into
// this benchmark binary and nowhere else.
#include "physics/collision/eCollision.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eMultiSphereShape.h"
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
constexpr float kRadius = 0.3f;
constexpr float kHalfLength = 0.45f;

float Wave(float x, float y) { return 0.2f * std::cos(1.1f * x) * std::sin(0.7f * y); }

// Both sides' scene: our mesh and multi-sphere, Bullet's mesh and
// multi-sphere as a pair, and the placements.
struct Scene {
    eMeshShape mesh{nullptr};
    eMultiSphereShape row{nullptr};
    std::vector<mOCS> frames;

    btTriangleMesh btTriangles;
    std::unique_ptr<btBvhTriangleMeshShape> btMesh;
    std::unique_ptr<btMultiSphereShape> btRow;
    std::unique_ptr<BulletPair> bullet;

    Scene()
    {
        std::vector<MeshTri> tris = FloorGrid(8, 8, 1.0f);
        for (MeshTri& t : tris)
            for (mVec3& v : t)
                v.z = Wave(v.x, v.y);
        tris.resize(kTriangles);
        BuildMesh(mesh, tris);
        row.Set(kRadius, kHalfLength);

        for (MeshTri const& t : tris)
            btTriangles.addTriangle(btVector3(t[0].x, t[0].y, t[0].z), btVector3(t[1].x, t[1].y, t[1].z),
                                    btVector3(t[2].x, t[2].y, t[2].z));
        btMesh = std::make_unique<btBvhTriangleMeshShape>(&btTriangles, true);
        btMesh->setMargin(0);
        // The same spheres as ours.
        btVector3 centres[eMultiSphereShape::kMaxSpheres];
        btScalar radii[eMultiSphereShape::kMaxSpheres];
        for (int i = 0; i < row.GetSphereCount(); ++i) {
            mVec3 const& c = row.GetSphere(i).GetCenter();
            centres[i] = btVector3(c.x, c.y, c.z);
            radii[i] = row.GetSphere(i).GetRadius();
        }
        btRow = std::make_unique<btMultiSphereShape>(centres, radii, row.GetSphereCount());
        bullet = std::make_unique<BulletPair>(btRow.get(), btMesh.get());

        // Tilted at random, its lowest point sunk a little into the floor
        // below its centre, anywhere over the floor's middle.
        std::mt19937 rng(2468);
        std::uniform_real_distribution<float> spot(-2.5f, 2.5f), sink(0.0f, 0.1f);
        for (int i = 0; i < kPlacements; ++i) {
            mOCS f = RandomFrame(rng, 0.0f);
            float const x = spot(rng), y = spot(rng);
            float const reach = kRadius + kHalfLength * std::fabs(f.up.z);
            f.position = mVec3(x, y, Wave(x, y) + reach - sink(rng));
            frames.push_back(f);
        }
    }
};

Scene& TheScene()
{
    static Scene s_scene;
    return s_scene;
}

// Our pair test over every placement; the number of contacts.
int Ours()
{
    Scene const& s = TheScene();
    return OurContacts(s.frames, [&](mOCS const& f, eCollisionContactInfo* pInfo) {
        eCollision::MultiSphereMesh(&s.row, &s.mesh, 0, f, mOCS::Identity(), pInfo);
    });
}

// Bullet's convex-concave algorithm over every placement; the number of
// contacts.
int Bullet()
{
    Scene& s = TheScene();
    return s.bullet->Contacts(s.frames);
}

void BM_OursMultiSphereMesh(benchmark::State& state)
{
    TheScene();
    TimeAgainstBullet(state, kPlacements, Ours, Bullet, kRatioPasses);
}

void BM_BulletMultiSphereMesh(benchmark::State& state)
{
    TheScene();
    TimeBullet(state, kPlacements, Bullet);
}

} // namespace

BENCHMARK(BM_OursMultiSphereMesh)->Apply(MinOfRuns);
BENCHMARK(BM_BulletMultiSphereMesh)->Apply(MinOfRuns);
