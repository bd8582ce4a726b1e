// Characters walking up a ramp scene: 1 to 50 spheres of radius 0.4 in a
// floored room with a 45-degree ramp, standing on the ramp in rows of ten
// and each walking +y (up the ramp) at 2 units per second for one second of
// 60 frames, then put back. The characters' surfaces are outside the
// characters' collision mask, so that, as on the baseline's side, they meet
// the triangles only (idle ones do not block the way of the others). Ours:
// eBipedController::Update per character per frame (the sweeps, the ground
// probe); pool_bytes_taken is what a walk takes from the scene's pool (0:
// updates allocate nothing).
// The baseline: Bullet's kinematic character controller
// (btKinematicCharacterController, linked into this binary only) on the
// same triangles, slope limit and sphere, stepped by its dynamics world
// with no rigid bodies. Reported in microseconds per character per frame.
#include "bench/BenchHelpers.h"
#include "bench/physics/dynamics/BipedRampScene.h"

#include "core/cMemAllocator.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace biped_ramp;

struct BulletScene {
    BulletScene() : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration)
    {
        for (MeshTri const& t : SceneTriangles())
            mesh.addTriangle(btVector3(t[0].x, t[0].y, t[0].z), btVector3(t[1].x, t[1].y, t[1].z),
                             btVector3(t[2].x, t[2].y, t[2].z));
        // Built once the triangles are in: the shape builds its tree from
        // the mesh as it is made.
        ground = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
        world.setGravity(btVector3(0, 0, -kGravity));
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostCallback);
        groundObject.setCollisionShape(ground.get());
        world.addCollisionObject(&groundObject, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        for (int i = 0; i < kMaxCharacters; ++i) {
            auto& ghost = ghosts.emplace_back(std::make_unique<btPairCachingGhostObject>());
            btTransform start;
            start.setIdentity();
            mVec3 const p = Start(i);
            start.setOrigin(btVector3(p.x, p.y, p.z));
            ghost->setWorldTransform(start);
            ghost->setCollisionShape(&sphere);
            ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
            auto& controller = controllers.emplace_back(
                std::make_unique<btKinematicCharacterController>(ghost.get(), &sphere, 0.0f, btVector3(0, 0, 1)));
            controller->setGravity(btVector3(0, 0, -kGravity));
            controller->setMaxSlope(btRadians(kSlopeLimit));
        }
    }
    ~BulletScene()
    {
        SetActive(0);
        world.removeCollisionObject(&groundObject);
    }
    // Only the first n characters are in the world.
    void SetActive(int n)
    {
        for (int i = 0; i < kMaxCharacters; ++i) {
            bool const bWanted = i < n;
            if (bWanted == active[static_cast<size_t>(i)])
                continue;
            if (bWanted) {
                world.addCollisionObject(ghosts[static_cast<size_t>(i)].get(), btBroadphaseProxy::CharacterFilter,
                                         btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
                world.addAction(controllers[static_cast<size_t>(i)].get());
            } else {
                world.removeAction(controllers[static_cast<size_t>(i)].get());
                world.removeCollisionObject(ghosts[static_cast<size_t>(i)].get());
            }
            active[static_cast<size_t>(i)] = bWanted;
        }
    }
    void Walk(int n)
    {
        SetActive(n);
        for (int i = 0; i < n; ++i) {
            mVec3 const p = Start(i);
            btKinematicCharacterController& controller = *controllers[static_cast<size_t>(i)];
            controller.reset(&world);
            controller.warp(btVector3(p.x, p.y, p.z));
            controller.setWalkDirection(btVector3(0, kSpeed * kFrameSeconds, 0));
        }
        for (int frame = 0; frame < kFrames; ++frame)
            world.stepSimulation(kFrameSeconds, 0);
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btGhostPairCallback ghostCallback;
    btTriangleMesh mesh;
    std::unique_ptr<btBvhTriangleMeshShape> ground;
    btCollisionObject groundObject;
    btSphereShape sphere{kRadius};
    std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;
    std::vector<std::unique_ptr<btKinematicCharacterController>> controllers;
    std::vector<bool> active = std::vector<bool>(kMaxCharacters, false);
};

OurScene& Ours()
{
    BenchDisc();
    static OurScene s_scene;
    return s_scene;
}

BulletScene& Bullet()
{
    static BulletScene s_scene;
    return s_scene;
}

double PerCharacterFrame(int n) { return 1e6 / (static_cast<double>(n) * kFrames); }

void BM_eBipedControllerUpdate(benchmark::State& state)
{
    int const n = static_cast<int>(state.range(0));
    OurScene& ours = Ours();
    BulletScene& bullet = Bullet();
    for (auto _ : state)
        ours.Walk(n);
    state.counters["us_per_character_frame"] = BenchFastestSeconds([&] { ours.Walk(n); }) * PerCharacterFrame(n);
    state.counters["bullet_us_per_character_frame"] =
        BenchFastestSeconds([&] { bullet.Walk(n); }) * PerCharacterFrame(n);
    state.counters["bullet_ratio"] = BenchSpeedVsReference([&] { ours.Walk(n); }, [&] { bullet.Walk(n); }, 3);
    unsigned int const nUsed = ours.geoms->m_pool.GetAllocator()->GetUsedSize();
    ours.Walk(n);
    state.counters["pool_bytes_taken"] =
        static_cast<double>(ours.geoms->m_pool.GetAllocator()->GetUsedSize()) - static_cast<double>(nUsed);
    // Where the walk ends: the first character, up the ramp from about 1.07.
    state.counters["front_z"] = ours.characters[0]->m_states[0].m_pCollider->m_localToWorld.position.z;
}

void BM_BulletKinematicCharacter(benchmark::State& state)
{
    int const n = static_cast<int>(state.range(0));
    BulletScene& bullet = Bullet();
    for (auto _ : state)
        bullet.Walk(n);
    state.counters["us_per_character_frame"] = BenchFastestSeconds([&] { bullet.Walk(n); }) * PerCharacterFrame(n);
    state.counters["front_z"] = bullet.ghosts[0]->getWorldTransform().getOrigin().z();
}

} // namespace

BENCHMARK(BM_eBipedControllerUpdate)
    ->Arg(1)
    ->Arg(10)
    ->Arg(25)
    ->Arg(50)
    ->Apply(MinOfRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletKinematicCharacter)
    ->Arg(1)
    ->Arg(10)
    ->Arg(25)
    ->Arg(50)
    ->Apply(MinOfRuns)
    ->Unit(benchmark::kMillisecond);
