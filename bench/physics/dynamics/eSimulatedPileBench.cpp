// A pile of 50 to 500 unit boxes resting on a floor, stepped frame by frame
// (a 60th of a second in two substeps): our world's Update (broadphase,
// contacts, solve and integration together), its integration share alone
// (the controllers' forces and both integrations, as the world calls them),
// and Bullet's btDiscreteDynamicsWorld (a baseline linked into this binary
// only) on the same scene. The boxes never sleep, so every frame does the
// whole work of a settled pile; each scene settles for two seconds before
// it is timed.
#include "bench/BenchHelpers.h"

#include "core/cTimeValue.h"
#include "physics/collision/eBoxShape.h"
#include "physics/dynamics/ePhysics.h"
#include "platform/eConfigBase.h"
#include "tests/fixtures/physics/PhysicsWorld.h"
#include "tests/fixtures/physics/TestSimulatedController.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kLevels = 5;
constexpr float kSpacing = 1.5f;
constexpr int kSettleFrames = 120;
// Frames per timed call.
constexpr int kFrames = 10;
constexpr float kFrameSeconds = 1.0f / 60.0f;

// Where box i of n stands: columns of five on a square grid.
mVec3 BoxPosition(int i, int nBoxes)
{
    int const nColumns = (nBoxes + kLevels - 1) / kLevels;
    int const nSide = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(nColumns))));
    int const nColumn = i / kLevels;
    int const nLevel = i % kLevels;
    return mVec3(static_cast<float>(nColumn % nSide) * kSpacing, static_cast<float>(nColumn / nSide) * kSpacing,
                 0.5f + 1.02f * static_cast<float>(nLevel));
}

// Room for the pile in the world's pools.
class PileCounts {
public:
    explicit PileCounts(int nBoxes) : m_config(nullptr)
    {
        m_config.m_nMaxRigidBodies = nBoxes + 16;
        m_config.m_nMaxCollisionPairs = nBoxes * 8 + 64;
        m_config.m_nMaxConstraints = nBoxes * 32 + 64;
        eConfigBase::s_pInstance = &m_config;
    }
    ~PileCounts() { eConfigBase::s_pInstance = nullptr; }
    PileCounts(PileCounts const&) = delete;
    PileCounts& operator=(PileCounts const&) = delete;

private:
    eConfigWii m_config;
};

struct OurPile {
    explicit OurPile(int nBoxes) : counts(nBoxes), world(std::make_unique<PhysicsWorld>())
    {
        floor.SetHalfExtents(mVec3(100.0f, 100.0f, 0.5f));
        floor.ComputeMinAxis();
        cube.SetHalfExtents(mVec3(0.5f, 0.5f, 0.5f));
        cube.ComputeMinAxis();
        eRigidBodyState* pFloor = world->AddSphere({0, 0, -0.5f});
        pFloor->m_pShape = &floor;
        world->Place(pFloor);
        TestSimulatedController* pFloorController = world->AddController();
        pFloorController->Attach(pFloor, 0, 0.0f, {0, 0, 0});
        pFloorController->Activate(nullptr);
        for (int i = 0; i < nBoxes; ++i) {
            eRigidBodyState* pBox = world->AddSphere(BoxPosition(i, nBoxes));
            pBox->m_pShape = &cube;
            world->Place(pBox);
            TestSimulatedController* pController = world->AddController();
            pController->Attach(pBox, 0, 1.0f, {6.0f, 6.0f, 6.0f});
            pBox->m_nFlags |= eRigidBodyState::FLAG_NEVER_SLEEPS;
            pController->Activate(nullptr);
            controllers.push_back(pController);
        }
        for (int f = 0; f < kSettleFrames; ++f)
            world->World().Update(cTimeValue(10));
    }
    ~OurPile() { world.reset(); }

    PileCounts counts;
    std::unique_ptr<PhysicsWorld> world;
    eBoxShape floor{nullptr};
    eBoxShape cube{nullptr};
    std::vector<TestSimulatedController*> controllers;
};

struct BulletPile {
    explicit BulletPile(int nBoxes)
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration),
          floorShape(btVector3(100.0f, 100.0f, 0.5f)), cubeShape(btVector3(0.5f, 0.5f, 0.5f))
    {
        world.setGravity(btVector3(0, 0, -9.8f));
        btTransform floorFrame;
        floorFrame.setIdentity();
        floorFrame.setOrigin(btVector3(0, 0, -0.5f));
        floorMotion = std::make_unique<btDefaultMotionState>(floorFrame);
        floorBody = std::make_unique<btRigidBody>(0.0f, floorMotion.get(), &floorShape);
        world.addRigidBody(floorBody.get());
        btVector3 inertia;
        cubeShape.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < nBoxes; ++i) {
            mVec3 const p = BoxPosition(i, nBoxes);
            btTransform frame;
            frame.setIdentity();
            frame.setOrigin(btVector3(p.x, p.y, p.z));
            motions.push_back(std::make_unique<btDefaultMotionState>(frame));
            bodies.push_back(std::make_unique<btRigidBody>(1.0f, motions.back().get(), &cubeShape, inertia));
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(bodies.back().get());
        }
        for (int f = 0; f < kSettleFrames; ++f)
            Frame();
    }
    ~BulletPile()
    {
        for (auto& pBody : bodies)
            world.removeRigidBody(pBody.get());
        world.removeRigidBody(floorBody.get());
    }
    // One frame in two substeps, as our world takes it.
    void Frame() { world.stepSimulation(kFrameSeconds, 2, kFrameSeconds / 2.0f); }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape floorShape;
    btBoxShape cubeShape;
    std::unique_ptr<btDefaultMotionState> floorMotion;
    std::unique_ptr<btRigidBody> floorBody;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

void BM_OurPileUpdate(benchmark::State& state)
{
    OurPile pile(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (int f = 0; f < kFrames; ++f)
            pile.world->World().Update(cTimeValue(10));
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The integration share of the same frames: forces, velocities, then the
// frames from the velocities, for both substeps.
void BM_OurPileIntegrate(benchmark::State& state)
{
    OurPile pile(static_cast<int>(state.range(0)));
    ePhysics& world = pile.world->World();
    float const h = kFrameSeconds / static_cast<float>(world.GetSubstepCount());
    for (auto _ : state)
        for (int f = 0; f < kFrames * world.GetSubstepCount(); ++f) {
            world.ApplyExternalForcesAndIntegrateVelocity(h);
            world.ClearExternalForcesAndIntegrateLocalToWorld(h);
        }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_BulletPileStep(benchmark::State& state)
{
    BulletPile pile(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (int f = 0; f < kFrames; ++f)
            pile.Frame();
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

BENCHMARK(BM_OurPileUpdate)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurPileIntegrate)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletPileStep)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
