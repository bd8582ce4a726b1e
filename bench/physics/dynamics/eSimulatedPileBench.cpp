// A pile of 50 to 500 unit boxes resting on a floor, stepped frame by frame
// (a 60th of a second in two substeps): our world's Update as the program
// calls it; the same frames phase by phase (contacts into the solver, the
// solver's warm start and passes, the forces and both integrations, the
// sleep test), each phase timed on its own; the broadphase's tree and pair
// refresh of every box; and Bullet's btDiscreteDynamicsWorld (a baseline
// linked into this binary only) on the same scene. The boxes never sleep,
// so every frame does the whole work of a settled pile; each scene settles
// for two seconds before it is timed.
#include "bench/BenchHelpers.h"

#include "core/cTimeValue.h"
#include "math/mBox.h"
#include "physics/collision/eBoxShape.h"
#include "physics/dynamics/eConstraintSolver.h"
#include "physics/dynamics/ePhysics.h"
#include "platform/eConfigBase.h"
#include "tests/fixtures/physics/PhysicsWorld.h"
#include "tests/fixtures/physics/TestSimulatedController.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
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
            boxes.push_back(pBox);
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
    std::vector<eRigidBodyState*> boxes;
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

// The counter is the fastest box's speed after the timed frames: near 0
// for a pile at rest.
void BM_OurPileUpdate(benchmark::State& state)
{
    OurPile pile(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (int f = 0; f < kFrames; ++f)
            pile.world->World().Update(cTimeValue(10));
    float fFastest = 0.0f;
    for (eRigidBodyState const* pBox : pile.boxes)
        fFastest = std::max(fFastest, std::sqrt(pBox->m_linearVelocity.Dot(pBox->m_linearVelocity)));
    state.counters["fastest"] = fFastest;
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Seconds spent in each phase of the frames timed, and the solver rows of
// the last substep.
struct PhaseTimes {
    double contacts = 0.0;
    double solve = 0.0;
    double integrate = 0.0;
    double sleep = 0.0;
    int nRows = 0;
};

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// One frame the way ePhysics::Update and Step run it for this scene (no
// characters, no external contacts, nothing asleep), through the world's
// own phase calls, each phase timed. The solve phase is the solver's warm
// start and its passes up to the world's iteration limit.
void PhasedFrame(ePhysics& world, PhaseTimes* pTimes)
{
    using Clock = std::chrono::steady_clock;
    int const nSubsteps = world.GetSubstepCount();
    float const h = kFrameSeconds / static_cast<float>(nSubsteps);
    world.RemoveSavedContacts();
    for (int s = 0; s < nSubsteps; ++s) {
        if (++ePhysics::s_nPhysicsFrame == 0)
            ePhysics::s_nPhysicsFrame = 1;
        eConstraintSolver solver(nSubsteps, world.GetGravity());
        Clock::time_point const t0 = Clock::now();
        world.CheckForCollision(&solver);
        Clock::time_point const t1 = Clock::now();
        world.ApplyExternalForcesAndIntegrateVelocity(h);
        Clock::time_point const t2 = Clock::now();
        solver.WarmStart();
        solver.Solve(world.GetIterationLimit());
        Clock::time_point const t3 = Clock::now();
        world.ClearExternalForcesAndIntegrateLocalToWorld(h);
        Clock::time_point const t4 = Clock::now();
        world.CheckForSleeping();
        Clock::time_point const t5 = Clock::now();
        pTimes->contacts += Seconds(t0, t1);
        pTimes->integrate += Seconds(t1, t2) + Seconds(t3, t4);
        pTimes->solve += Seconds(t2, t3);
        pTimes->sleep += Seconds(t4, t5);
        pTimes->nRows = solver.GetRowCount();
    }
    world.ReduceSleepingCullVolumes();
}

// The same frames as BM_OurPileUpdate, phase by phase: the counters are
// each phase's milliseconds per frame (integrate: gravity, both
// integrations and the bodies' box checks, with the tree and pair updates
// of boxes that left their fattened boxes) and the solver's rows per
// substep (the solver holds at most eConstraintSolver::s_nMaxRows).
void BM_OurPilePhases(benchmark::State& state)
{
    OurPile pile(static_cast<int>(state.range(0)));
    ePhysics& world = pile.world->World();
    PhaseTimes times;
    for (auto _ : state)
        for (int f = 0; f < kFrames; ++f)
            PhasedFrame(world, &times);
    double const fFrames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["contacts_ms"] = times.contacts * 1000.0 / fFrames;
    state.counters["solve_ms"] = times.solve * 1000.0 / fFrames;
    state.counters["integrate_ms"] = times.integrate * 1000.0 / fFrames;
    state.counters["sleep_ms"] = times.sleep * 1000.0 / fFrames;
    state.counters["rows"] = times.nRows;
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The broadphase of a frame's two substeps at its dearest: every box leaves
// its fattened box and is refiled in the tree with its pairs updated (in
// the step a box does so only when it moves out of it).
void BM_OurPileBroadphase(benchmark::State& state)
{
    OurPile pile(static_cast<int>(state.range(0)));
    ePhysics& world = pile.world->World();
    eBroadphase* const pBroadphase = &world.GetBroadphase();
    for (auto _ : state)
        for (int f = 0; f < kFrames * world.GetSubstepCount(); ++f)
            for (eRigidBodyState* pBox : pile.boxes) {
                pBox->m_box.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
                pBox->m_box.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
                pBox->Update(pBroadphase);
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
BENCHMARK(BM_OurPilePhases)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurPileBroadphase)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletPileStep)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
