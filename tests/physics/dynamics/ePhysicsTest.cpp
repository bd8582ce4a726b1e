#include "physics/dynamics/ePhysics.h"

#include "core/cMemAllocator.h"
#include "physics/collision/eSphereShape.h"
#include "physics/dynamics/eCollisionPair.h"
#include "physics/dynamics/eConstraintSolver.h"
#include "physics/dynamics/eSimulatedController.h"
#include "platform/eConfigBase.h"
#include "tests/fixtures/AssertCatcher.h"
#include "tests/fixtures/physics/PhysicsWorld.h"
#include "tests/fixtures/physics/TestBodyController.h"
#include "tests/fixtures/physics/TestSimulatedController.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <string>
#include <cmath>
#include <vector>

namespace {

using RB = eRigidBodyState;

// Installs a configuration with the given counts for the test's scope.
class ConfiguredCounts {
public:
    ConfiguredCounts(int nTreeNodes, int nPairs, int nConstraints) : m_config(nullptr)
    {
        m_config.m_nMaxRigidBodies = nTreeNodes;
        m_config.m_nMaxCollisionPairs = nPairs;
        m_config.m_nMaxConstraints = nConstraints;
        eConfigBase::s_pInstance = &m_config;
    }
    ~ConfiguredCounts() { eConfigBase::s_pInstance = nullptr; }
    ConfiguredCounts(ConfiguredCounts const&) = delete;
    ConfiguredCounts& operator=(ConfiguredCounts const&) = delete;

private:
    eConfigWii m_config;
};

template <class T>
std::vector<T*> Walk(T* pHead)
{
    std::vector<T*> members;
    if (T* p = pHead) {
        do {
            members.push_back(p);
            p = p->m_pUpdateNext;
        } while (p != pHead && members.size() < 100);
    }
    return members;
}

// A motor that notes the stamp of every step it is applied in.
class StampMotor : public eSimulatedMotor {
public:
    StampMotor() : eSimulatedMotor(nullptr) {}
    void AssignCopy(cBase const*) override {}
    void Apply(float fStep) override
    {
        m_stamps.push_back(ePhysics::s_nPhysicsFrame);
        m_steps.push_back(fStep);
    }
    std::vector<unsigned> m_stamps;
    std::vector<float> m_steps;
};

// Two resting bodies whose pair holds a contact record, so that they form
// one island.
void Touch(eCollisionPair* pPair)
{
    eCollisionConstraint* pRecord = eCollisionConstraint::Allocate();
    ASSERT_NE(pRecord, nullptr);
    pRecord->m_pNext = pPair->m_pConstraints;
    pPair->m_pConstraints = pRecord;
    ++pPair->m_nContactCount;
}

} // namespace

// ---------------------------------------------------------------------------
// Start-up

TEST(PhysicsPool, TheConsoleFigureAndTheHostFigure)
{
    // 80 x 500 + 96 x 1,000 + 16 x 1,000 + 4,700.
    EXPECT_EQ(ePhysics::GetPhysicsMemPoolSize(), 156700);
    {
        ConfiguredCounts counts(10, 20, 30);
        EXPECT_EQ(ePhysics::GetPhysicsMemPoolSize(), 80 * 10 + 96 * 20 + 16 * 30 + 4700);
    }
    {
        // Past an int the console figure has no value.
        ConfiguredCounts counts(INT_MAX, INT_MAX, INT_MAX);
        EXPECT_EQ(ePhysics::GetPhysicsMemPoolSize(), -1);
    }

    // The host pool is sized by this host's records and holds the world.
    ePhysics::Counts const defaults;
    int64_t const nHost = ePhysics::GetHostPhysicsMemPoolSize(defaults);
    testing::Test::RecordProperty("host_pool_bytes", std::to_string(nHost));
    EXPECT_EQ(nHost % 256, 0);
    EXPECT_GE(nHost,
              int64_t{sizeof(ePhysics)} + 500 * int64_t{sizeof(eDynamicAABBTreeNode<RB>)} +
                  1000 * int64_t{sizeof(eBroadphase::PairNode)} + 1000 * int64_t{sizeof(eCollisionConstraint)});
    ASSERT_TRUE(ePhysics::Initialize());
    cMemAllocator const* pAllocator = ePhysics::s_physicsPool.GetAllocator();
    EXPECT_STREQ(ePhysics::s_physicsPool.GetName(), "Physics Pool");
    EXPECT_NE(pAllocator->GetFlags() & cMemAllocator::FLAG_MEM1, 0u);
    EXPECT_EQ(int64_t{pAllocator->GetCapacity()}, nHost);
    EXPECT_LE(pAllocator->GetUsedSize(), pAllocator->GetCapacity());
    EXPECT_EQ(ePhysics::Get()->GetBroadphase().GetTreeAllocator()->GetNodeCount(), 500);
    // A second world is refused; the first stays.
    ePhysics* pWorld = ePhysics::Get();
    EXPECT_FALSE(ePhysics::Initialize());
    EXPECT_EQ(ePhysics::Get(), pWorld);
    ePhysics::Uninitialize();
    EXPECT_EQ(ePhysics::Get(), nullptr);
    EXPECT_EQ(pAllocator->GetCapacity(), 0u);
}

// The counts come from a file: bad ones fail Initialize cleanly, and a good
// configuration initialises afterwards.
TEST(PhysicsPool, BadCountsFailInitialize)
{
    struct Case {
        char const* name;
        int nTreeNodes;
        int nPairs;
        int nConstraints;
    };
    Case const cases[] = {
        {"negative tree nodes", -1, 1000, 1000},
        {"no tree node", 0, 1000, 1000},
        {"negative pairs", 500, -5, 1000},
        {"negative constraints", 500, 1000, -1},
        {"no pair storage", 500, 0, 1000},
        {"a pool past 32 bits", INT_MAX, INT_MAX, INT_MAX},
        {"a pool the heap cannot give", 500, 20000000, 1000},
    };
    for (Case const& c : cases) {
        {
            ConfiguredCounts counts(c.nTreeNodes, c.nPairs, c.nConstraints);
            EXPECT_FALSE(ePhysics::Initialize()) << c.name;
            EXPECT_EQ(ePhysics::Get(), nullptr) << c.name;
            EXPECT_EQ(ePhysics::s_physicsPool.GetAllocator()->GetCapacity(), 0u) << c.name;
            EXPECT_EQ(eCollisionConstraint::s_pFirstFree, nullptr) << c.name;
        }
        ASSERT_TRUE(ePhysics::Initialize()) << c.name;
        ePhysics::Uninitialize();
    }
    // No collision constraint at all is a world without contact rows.
    ConfiguredCounts counts(1, 1, 0);
    ASSERT_TRUE(ePhysics::Initialize());
    EXPECT_EQ(eCollisionConstraint::Allocate(), nullptr);
    ePhysics::Uninitialize();
}

// The collision constraint pool's free list: each record names the one
// before it, and the last record is the head.
TEST(PhysicsPool, TheConstraintFreeListRunsBackwards)
{
    ConfiguredCounts counts(4, 4, 3);
    ASSERT_TRUE(ePhysics::Initialize());
    eCollisionConstraint* pRecords = eCollisionConstraint::s_pConstraint;
    ASSERT_NE(pRecords, nullptr);
    EXPECT_EQ(eCollisionConstraint::s_pFirstFree, &pRecords[2]);
    EXPECT_EQ(pRecords[2].m_pNext, &pRecords[1]);
    EXPECT_EQ(pRecords[1].m_pNext, &pRecords[0]);
    EXPECT_EQ(pRecords[0].m_pNext, nullptr);
    EXPECT_TRUE(ePhysics::s_physicsPool.GetAllocator()->Contains(pRecords));
    ePhysics::Uninitialize();
    EXPECT_EQ(eCollisionConstraint::s_pConstraint, nullptr);
    EXPECT_EQ(eCollisionConstraint::s_pFirstFree, nullptr);
}

TEST(PhysicsWorldSettings, DefaultsAndTheScriptsLimits)
{
    PhysicsWorld fixture;
    ASSERT_TRUE(fixture.IsInitialized());
    ePhysics& world = fixture.World();
    EXPECT_EQ(world.GetSubstepCount(), 2);
    EXPECT_EQ(world.GetIterationLimit(), 10);
    EXPECT_FLOAT_EQ(world.GetGravity(), 9.8f);
    EXPECT_FALSE(world.IsStepping());
    EXPECT_EQ(world.GetCurrentSolver(), nullptr);
    world.SetSubstepCount(0);
    world.SetIterationLimit(-3);
    EXPECT_EQ(world.GetSubstepCount(), 1);
    EXPECT_EQ(world.GetIterationLimit(), 1);
    world.SetGravity(-4.0f);
    EXPECT_FLOAT_EQ(world.GetGravity(), 4.0f);
}

// ---------------------------------------------------------------------------
// Rings

// Members join right after the head (A, B, C walk A, C, B); removing the
// head makes its predecessor the head; the last member leaving empties the
// ring; a member in no ring is left alone.
TEST(PhysicsRings, InsertAfterTheHeadRemoveToThePredecessor)
{
    struct Member {
        Member* m_pUpdateNext = nullptr;
        Member* m_pUpdatePrev = nullptr;
    };
    Member a, b, c, loose;
    Member* pHead = nullptr;
    for (Member* p : {&a, &b, &c})
        ePhysics::RingInsert(pHead, p);
    EXPECT_EQ(Walk(pHead), (std::vector<Member*>{&a, &c, &b}));
    ePhysics::RingRemove(pHead, &loose);
    EXPECT_EQ(Walk(pHead), (std::vector<Member*>{&a, &c, &b}));
    ePhysics::RingRemove(pHead, &a);
    EXPECT_EQ(pHead, &b);
    EXPECT_EQ(Walk(pHead), (std::vector<Member*>{&b, &c}));
    EXPECT_EQ(a.m_pUpdateNext, nullptr);
    EXPECT_EQ(a.m_pUpdatePrev, nullptr);
    ePhysics::RingRemove(pHead, &c);
    ePhysics::RingRemove(pHead, &b);
    EXPECT_EQ(pHead, nullptr);
    ePhysics::RingRemove(pHead, &b);
    EXPECT_EQ(pHead, nullptr);
}

// The controller and motor rings keep that order; a controller joins the
// ring its sleep state names and moves when the state changes.
TEST(PhysicsRings, ControllersAndMotors)
{
    PhysicsWorld fixture;
    ASSERT_TRUE(fixture.IsInitialized());
    ePhysics& world = fixture.World();
    TestSimulatedController* pControllers[3];
    for (TestSimulatedController*& pController : pControllers) {
        pController = fixture.AddController();
        pController->Attach(fixture.AddSphere({0, 0, 0}), 0);
        world.AddToUpdateList(pController);
    }
    EXPECT_EQ(Walk(world.GetAwakeControllers()),
              (std::vector<eSimulatedController*>{pControllers[0], pControllers[2], pControllers[1]}));
    EXPECT_EQ(world.GetSleepingControllers(), nullptr);

    // All bodies asleep: the controller moves to the sleeping ring.
    pControllers[0]->GetState(0).m_pBody->m_nFlags |= RB::FLAG_ASLEEP;
    world.UpdateController(pControllers[0]);
    EXPECT_TRUE(pControllers[0]->m_bListedAsSleeping);
    EXPECT_EQ(Walk(world.GetSleepingControllers()), (std::vector<eSimulatedController*>{pControllers[0]}));
    EXPECT_EQ(Walk(world.GetAwakeControllers()),
              (std::vector<eSimulatedController*>{pControllers[1], pControllers[2]}));
    // Unchanged state: nothing moves.
    world.UpdateController(pControllers[1]);
    EXPECT_EQ(world.GetAwakeControllers(), pControllers[1]);
    world.RemoveFromUpdateList(pControllers[0]);
    world.RemoveFromUpdateList(pControllers[0]);
    world.RemoveFromUpdateList(static_cast<eSimulatedController*>(nullptr));
    EXPECT_EQ(world.GetSleepingControllers(), nullptr);

    TestMotor motors[3];
    for (TestMotor& motor : motors)
        world.AddMotor(&motor);
    EXPECT_EQ(Walk(world.GetMotors()), (std::vector<eSimulatedMotor*>{&motors[0], &motors[2], &motors[1]}));
    world.RemoveMotor(&motors[0]);
    EXPECT_EQ(world.GetMotors(), &motors[1]);
    world.RemoveMotor(&motors[1]);
    world.RemoveMotor(&motors[2]);
    EXPECT_EQ(world.GetMotors(), nullptr);
}

// ---------------------------------------------------------------------------
// The frame

TEST(PhysicsFrame, TheStampWrapsPastZeroToOne)
{
    PhysicsWorld fixture;
    ASSERT_TRUE(fixture.IsInitialized());
    StampMotor motor;
    fixture.World().AddMotor(&motor);
    ePhysics::s_nPhysicsFrame = 65534;
    fixture.World().Update(cTimeValue(20));
    EXPECT_EQ(motor.m_stamps, (std::vector<unsigned>{65535, 1}));
    fixture.World().RemoveMotor(&motor);
}

// 20 ticks at the default two substeps: two steps of 1/60 s; a falling body
// gains 9.8/60 each step and moves by each step's new velocity.
TEST(PhysicsFrame, ATwentyTickFrameRunsTwoStepsOfASixtieth)
{
    PhysicsWorld fixture;
    ASSERT_TRUE(fixture.IsInitialized());
    StampMotor motor;
    fixture.World().AddMotor(&motor);
    RB* pBody = fixture.AddSphere({0, 0, 10});
    fixture.Place(pBody);
    fixture.Simulate(pBody);
    // A frame takes nothing from the physics pool.
    unsigned int const nUsed = ePhysics::s_physicsPool.GetAllocator()->GetUsedSize();
    fixture.World().Update(cTimeValue(20));
    EXPECT_EQ(ePhysics::s_physicsPool.GetAllocator()->GetUsedSize(), nUsed);
    ASSERT_EQ(motor.m_steps.size(), 2u);
    EXPECT_FLOAT_EQ(motor.m_steps[0], 1.0f / 60.0f);
    float const h = (20.0f * (1.0f / 600.0f)) / 2.0f;
    EXPECT_EQ(motor.m_steps[1], h);
    EXPECT_NEAR(pBody->m_linearVelocity.z, -2.0f * 9.8f * h, 1e-6f);
    EXPECT_NEAR(pBody->m_localToWorld.position.z, 10.0f - 9.8f * h * h - 2.0f * 9.8f * h * h, 1e-5f);
    EXPECT_FALSE(fixture.World().IsStepping());
    EXPECT_EQ(fixture.World().GetCurrentSolver(), nullptr);
    fixture.World().RemoveMotor(&motor);
}

// An awake pair alone makes the frame step: both steps collide it.
TEST(PhysicsFrame, AnAwakePairAloneStepsTheFrame)
{
    PhysicsWorld fixture;
    ASSERT_TRUE(fixture.IsInitialized());
    RB* pA = fixture.AddSphere({0, 0, 0});
    RB* pB = fixture.AddSphere({0.9f, 0, 0});
    // Driven, but by controllers in no ring.
    fixture.AddController()->Attach(pA, 0);
    fixture.AddController()->Attach(pB, 0);
    fixture.Place(pA);
    fixture.Place(pB);
    eCollisionPair* pPair = fixture.Broadphase().GetAwakePairs();
    ASSERT_NE(pPair, nullptr);
    ePhysics::s_nPhysicsFrame = 100;
    fixture.World().Update(cTimeValue(20));
    EXPECT_EQ(ePhysics::s_nPhysicsFrame, 102);
    EXPECT_EQ(pPair->m_nLastStamp, 102);
}

// Nothing awake: no step, the stamp stays, the contact reports of the last
// frame stay readable and no sleeping body's box is reduced.
TEST(PhysicsFrame, NothingAwakeReturnsEarly)
{
    PhysicsWorld fixture;
    ASSERT_TRUE(fixture.IsInitialized());
    RB* pBody = fixture.AddSphere({0, 0, 0});
    fixture.Place(pBody);
    TestSimulatedController* pController = fixture.Simulate(pBody);
    pController->AddContact({0, 0, 0}, {0, 0, 1}, nullptr, cHandleT<eSurface>(), 0, 1.0f, 1.0f);
    // Asleep with a fat box.
    pBody->m_nFlags |= RB::FLAG_ASLEEP;
    fixture.World().UpdateController(pController);
    ASSERT_EQ(fixture.World().GetAwakeControllers(), nullptr);
    ASSERT_FALSE(pBody->HasFlags(RB::FLAG_BOX_EXACT));
    mBox const fatBox = pBody->m_box;
    ePhysics::s_nPhysicsFrame = 7;
    fixture.World().Update(cTimeValue(20));
    EXPECT_EQ(ePhysics::s_nPhysicsFrame, 7);
    EXPECT_EQ(pController->GetContactCount(), 1);
    EXPECT_FALSE(pBody->HasFlags(RB::FLAG_BOX_EXACT));
    EXPECT_EQ(pBody->m_box.max.x, fatBox.max.x);
}

// A frame that steps drops the previous frame's reports first, and makes at
// most two sleeping boxes exact.
TEST(PhysicsFrame, ASteppingFrameClearsReportsAndReducesTwoBoxes)
{
    PhysicsWorld fixture;
    ASSERT_TRUE(fixture.IsInitialized());
    RB* pAwake = fixture.AddSphere({0, 0, 0});
    fixture.Place(pAwake);
    TestSimulatedController* pAwakeController = fixture.Simulate(pAwake);
    pAwakeController->m_bGravityDisabled = true;
    pAwakeController->AddContact({0, 0, 0}, {0, 0, 1}, nullptr, cHandleT<eSurface>(), 0, 1.0f, 1.0f);
    RB* pSleepers[3];
    for (int i = 0; i < 3; ++i) {
        pSleepers[i] = fixture.AddSphere({10.0f * static_cast<float>(i + 1), 0, 0});
        fixture.Place(pSleepers[i]);
        TestSimulatedController* pController = fixture.Simulate(pSleepers[i]);
        pSleepers[i]->m_nFlags |= RB::FLAG_ASLEEP;
        fixture.World().UpdateController(pController);
    }
    fixture.World().Update(cTimeValue(20));
    EXPECT_EQ(pAwakeController->GetContactCount(), 0);
    int nExact = 0;
    for (RB* pBody : pSleepers)
        nExact += pBody->HasFlags(RB::FLAG_BOX_EXACT) ? 1 : 0;
    EXPECT_EQ(nExact, 2);
    fixture.World().Update(cTimeValue(20));
    for (RB* pBody : pSleepers)
        EXPECT_TRUE(pBody->HasFlags(RB::FLAG_BOX_EXACT));
}

// ---------------------------------------------------------------------------
// External contacts

// Points within 0.00001 on every axis are one contact, whatever the bodies;
// the table keeps 64.
TEST(PhysicsExternalContacts, CloseContactsKeepTheFirstAndTheTableHoldsSixtyFour)
{
    PhysicsWorld fixture;
    ASSERT_TRUE(fixture.IsInitialized());
    ePhysics& world = fixture.World();
    RB* pA = fixture.AddSphere({0, 0, 0});
    RB* pB = fixture.AddSphere({1, 0, 0});
    RB* pC = fixture.AddSphere({2, 0, 0});
    world.AddExternalContact(pA, pB, {1, 2, 3}, {0, 0, 1});
    world.AddExternalContact(pC, pB, {1.000009f, 1.999991f, 3.000009f}, {1, 0, 0});
    ASSERT_EQ(world.GetExternalContactCount(), 1);
    EXPECT_EQ(world.GetExternalContact(0).pBodyA, pA);
    EXPECT_EQ(world.GetExternalContact(0).normal.z, 1.0f);
    world.AddExternalContact(pC, pB, {1.0001f, 2, 3}, {1, 0, 0});
    EXPECT_EQ(world.GetExternalContactCount(), 2);
    for (int i = 0; i < 100; ++i)
        world.AddExternalContact(pA, pB, {static_cast<float>(i), 50, 0}, {0, 0, 1});
    EXPECT_EQ(world.GetExternalContactCount(), ePhysics::s_nMaxExternalContacts);
}

// Without awake pairs CheckForCollision keeps the contacts for a later
// step; with them it uses and clears them, and the normal reaches the pair
// negated when the pair's body A reported it.
TEST(PhysicsExternalContacts, TheNormalsSignFollowsThePairsOrder)
{
    PhysicsWorld fixture;
    ASSERT_TRUE(fixture.IsInitialized());
    ePhysics& world = fixture.World();
    RB* pA = fixture.AddSphere({0, 0, 0});
    RB* pB = fixture.AddSphere({5, 0, 0});
    fixture.AddController()->Attach(pA, 0);
    fixture.AddController()->Attach(pB, 0);
    fixture.Place(pA);
    fixture.Place(pB);
    pA->m_nFlags |= RB::FLAG_ASLEEP;
    pB->m_nFlags |= RB::FLAG_ASLEEP;
    world.AddExternalContact(pA, pB, {1, 0, 0}, {0, 0, 1});
    {
        eConstraintSolver solver;
        EXPECT_FALSE(world.CheckForCollision(&solver));
        EXPECT_EQ(world.GetExternalContactCount(), 1);
    }
    pA->m_nFlags = static_cast<uint16_t>(pA->m_nFlags & ~RB::FLAG_ASLEEP);
    pB->m_nFlags = static_cast<uint16_t>(pB->m_nFlags & ~RB::FLAG_ASLEEP);
    eCollisionPair* pPair = world.GetBroadphase().AddDynamicPair(pA, pB);
    ASSERT_NE(pPair, nullptr);
    RB* pFirst = pPair->m_pBodyA;
    RB* pSecond = pPair->m_pBodyB;
    // Reported by the pair's body A, then by its body B at another point.
    world.AddExternalContact(pSecond, pFirst, {2, 0, 0}, {0, 0, 1});
    world.AddExternalContact(pFirst, pSecond, {3, 0, 0}, {0, 0, 1});
    ASSERT_EQ(world.GetExternalContactCount(), 3);
    eConstraintSolver solver;
    EXPECT_TRUE(world.CheckForCollision(&solver));
    EXPECT_EQ(world.GetExternalContactCount(), 0);
    // Three rows a contact (push, correction, and the friction trio): the
    // push rows carry the negation of what the pair was given.
    std::vector<float> pushes;
    for (int i = 0; i < solver.GetRowCount(); ++i) {
        eSolverRow const& row = solver.GetRow(i);
        if (!row.m_pNormalRows && row.m_pApplyFunc == &eSolverRow::ApplyImpulse)
            pushes.push_back(row.m_direction.z);
    }
    // The first two contacts were reported with pA first: pA is the pair's
    // body A or B, and the third contact the other way round.
    bool const bAFirst = pFirst == pA;
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[0], bAFirst ? 1.0f : -1.0f);
    EXPECT_EQ(pushes[1], -1.0f);
    EXPECT_EQ(pushes[2], 1.0f);
    EXPECT_EQ(pPair->m_nContactCount, 3);
}

// ---------------------------------------------------------------------------
// Sleeping

class PhysicsSleepTest : public testing::Test {
protected:
    PhysicsSleepTest() { EXPECT_TRUE(m_fixture.IsInitialized()); }

    // A resting simulated body at x, its still count given.
    RB* Body(float x, int nStill)
    {
        RB* pBody = m_fixture.AddSphere({x, 0, 0});
        m_fixture.Place(pBody);
        TestSimulatedController* pController = m_fixture.Simulate(pBody);
        pController->GetState(0).m_nStillCount = nStill;
        return pBody;
    }
    eCollisionPair* PairOf(RB* pX, RB* pY) { return m_fixture.Broadphase().AddDynamicPair(pX, pY); }
    static bool Asleep(RB const* pBody) { return pBody->HasFlags(RB::FLAG_ASLEEP); }

    PhysicsWorld m_fixture;
};

TEST_F(PhysicsSleepTest, TwoTouchingBodiesSleepOnlyWhenBothAreStill)
{
    RB* pA = Body(0, 4);
    RB* pB = Body(0.9f, 3);
    Touch(PairOf(pA, pB));
    m_fixture.World().CheckForSleeping();
    EXPECT_FALSE(Asleep(pA));
    EXPECT_FALSE(Asleep(pB));
    // Marks of the awake ring are cleared.
    EXPECT_FALSE(pA->HasFlags(RB::FLAG_ISLAND_MARK));
    EXPECT_FALSE(pB->HasFlags(RB::FLAG_ISLAND_MARK));

    static_cast<eSimulatedController*>(pB->m_pController)->GetState(0).m_nStillCount = 4;
    m_fixture.World().CheckForSleeping();
    EXPECT_TRUE(Asleep(pA));
    EXPECT_TRUE(Asleep(pB));
    EXPECT_EQ(m_fixture.World().GetAwakeControllers(), nullptr);
    // Only the awake ring's marks are cleared: these controllers left it.
    EXPECT_TRUE(pA->HasFlags(RB::FLAG_ISLAND_MARK));
    EXPECT_EQ(m_fixture.Broadphase().GetAwakePairs(), nullptr);
    EXPECT_NE(m_fixture.Broadphase().GetSleepingPairs(), nullptr);
}

// A third body with a count of 3 touching either keeps all three awake; a
// pair without contact records joins nothing.
TEST_F(PhysicsSleepTest, OneRestlessBodyKeepsItsIslandAwake)
{
    RB* pA = Body(0, 10);
    RB* pB = Body(0.9f, 10);
    RB* pC = Body(1.8f, 3);
    RB* pLoner = Body(-0.9f, 3);
    Touch(PairOf(pA, pB));
    Touch(PairOf(pB, pC));
    ASSERT_NE(PairOf(pA, pLoner), nullptr);
    m_fixture.World().CheckForSleeping();
    for (RB* pBody : {pA, pB, pC, pLoner})
        EXPECT_FALSE(Asleep(pBody));

    // The restless one without records to the others: A and B sleep.
    RB* pD = Body(5, 4);
    RB* pE = Body(5.9f, 4);
    Touch(PairOf(pD, pE));
    eCollisionPair* pBC = PairOf(pB, pC);
    eCollisionConstraint* pRecord = pBC->m_pConstraints;
    pBC->m_pConstraints = nullptr;
    pBC->m_nContactCount = 0;
    eCollisionConstraint::Free(pRecord);
    m_fixture.World().CheckForSleeping();
    EXPECT_TRUE(Asleep(pA));
    EXPECT_TRUE(Asleep(pB));
    EXPECT_FALSE(Asleep(pC));
    EXPECT_TRUE(Asleep(pD));
    EXPECT_TRUE(Asleep(pE));
}

// A body touching only static geometry (a body that is not simulated here)
// is an island of its own.
TEST_F(PhysicsSleepTest, ABodyOnUnsimulatedGroundIsAnIslandOfItsOwn)
{
    RB* pBody = Body(0, 4);
    RB* pGround = m_fixture.AddSphere({0, 0, -0.9f});
    m_fixture.Place(pGround);
    eCollisionPair* pPair = PairOf(pBody, pGround);
    ASSERT_NE(pPair, nullptr);
    Touch(pPair);
    m_fixture.World().CheckForSleeping();
    EXPECT_TRUE(Asleep(pBody));
    EXPECT_FALSE(Asleep(pGround));
}

// Bodies at rest on one another in full frames: after four still steps
// the island sleeps and the frame no longer steps.
TEST_F(PhysicsSleepTest, AStackAtRestFallsAsleepInFrames)
{
    RB* pA = Body(0, 0);
    RB* pB = Body(1.0f, 0);
    for (RB* pBody : {pA, pB})
        static_cast<eSimulatedController*>(pBody->m_pController)->m_bGravityDisabled = true;
    Touch(PairOf(pA, pB));
    for (int nFrame = 0; nFrame < 2; ++nFrame) {
        EXPECT_FALSE(Asleep(pA)) << nFrame;
        m_fixture.World().Update(cTimeValue(20));
    }
    EXPECT_TRUE(Asleep(pA));
    EXPECT_TRUE(Asleep(pB));
    unsigned const nStamp = ePhysics::s_nPhysicsFrame;
    m_fixture.World().Update(cTimeValue(20));
    EXPECT_EQ(ePhysics::s_nPhysicsFrame, nStamp);
}

// ---------------------------------------------------------------------------
// The step's solve

// The second step starts every row but the unembed ones from the impulse
// it kept: the contact's stored normal impulse reaches body A first, before
// any solver pass, and no unembed impulse is handed out until the passes.
TEST(PhysicsStep, WarmStartHandsOutTheStoredImpulsesButNotTheUnembedOnes)
{
    PhysicsWorld fixture;
    ASSERT_TRUE(fixture.IsInitialized());
    RB* pA = fixture.AddSphere({0, 0, 0});
    RB* pB = fixture.AddSphere({0.95f, 0, 0});
    TestBodyController controller;
    controller.Attach(pA, 0, 1.0f, mVec3(1, 1, 1));
    controller.Attach(pB, 1, 1.0f, mVec3(1, 1, 1));
    fixture.Place(pA);
    fixture.Place(pB);
    eCollisionPair* pPair = fixture.Broadphase().GetAwakePairs();
    ASSERT_NE(pPair, nullptr);
    bool const bAFirst = pPair->m_pBodyA == pA;
    // Closing at 2 units/s.
    pA->m_linearVelocity.Set(1, 0, 0);
    pB->m_linearVelocity.Set(-1, 0, 0);
    // Steps outside a frame: the test stamps them.
    ePhysics::s_nPhysicsFrame = 10;
    fixture.World().Step(1.0f / 60.0f);
    ASSERT_NE(pPair->m_pConstraints, nullptr);
    float const fStored = pPair->m_pConstraints->m_normalImpulse;
    ASSERT_GT(fStored, 0.0f);

    controller.m_calls.clear();
    ePhysics::s_nPhysicsFrame = 11;
    fixture.World().Step(1.0f / 60.0f);
    ASSERT_GE(controller.m_calls.size(), 2u);
    TestBodyController::Call const& first = controller.m_calls[0];
    EXPECT_FALSE(first.bUnembed);
    EXPECT_EQ(first.nBody, bAFirst ? 0 : 1);
    // The push row of unit masses: A's linear vector is the push normal.
    EXPECT_NEAR(std::fabs(first.linear.x), fStored, 1e-6f);
    EXPECT_EQ(controller.m_calls[1].nBody, bAFirst ? 1 : 0);
    EXPECT_NEAR(controller.m_calls[1].linear.x, -first.linear.x, 1e-6f);
    // Push, then the friction trio, each to both bodies: no unembed call
    // among the warm start's eight.
    ASSERT_GE(controller.m_calls.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_FALSE(controller.m_calls[i].bUnembed) << i;
}

// An island of more states than the list holds stays awake that pass; one
// that fits sleeps whole.
TEST(PhysicsIslands, AnIslandPastTheListStaysAwake)
{
    int const nMax = ePhysics::s_nMaxIslandStates;
    ConfiguredCounts counts(8, nMax + 8, nMax + 8);
    PhysicsWorld fixture;
    ASSERT_TRUE(fixture.IsInitialized());
    cDynamicMemPool pool("PhysicsIslands", 8u << 20, 0);
    eSphereShape sphere(nullptr);
    sphere.SetRadius(0.5f);
    std::deque<RB> bodies;
    std::vector<BodyGeom*> geoms;
    std::vector<TestSimulatedController*> controllers;
    // A chain of nCount still bodies, each touching the next through a pair
    // holding a contact record; 200 bodies to a controller, the last body
    // under one of its own.
    auto chain = [&](int nCount) {
        std::vector<RB*> links;
        int nSub = 0;
        for (int i = 0; i < nCount; ++i) {
            if (i % 200 == 0 || i == nCount - 1) {
                controllers.push_back(fixture.AddController());
                nSub = 0;
            }
            RB& body = bodies.emplace_back();
            geoms.push_back(new (&pool) BodyGeom());
            body.m_pGeom = geoms.back();
            body.m_pShape = &sphere;
            body.m_nCollisionMask = 1;
            body.m_surface = cHandleT<eSurface>(fixture.Surface());
            controllers.back()->Attach(&body, nSub);
            controllers.back()->GetState(nSub++).m_nStillCount = 4;
            links.push_back(&body);
        }
        for (int i = 0; i + 1 < nCount; ++i) {
            eCollisionPair* pPair = fixture.Broadphase().AddDynamicPair(links[i], links[i + 1]);
            EXPECT_NE(pPair, nullptr);
            if (pPair)
                Touch(pPair);
        }
        for (TestSimulatedController* pController : controllers)
            pController->Activate(nullptr);
        return links;
    };

    std::vector<RB*> tooLarge = chain(nMax + 1);
    fixture.World().CheckForSleeping();
    for (RB* pBody : tooLarge)
        ASSERT_FALSE(pBody->HasFlags(RB::FLAG_ASLEEP));

    // Break the chain's last link: the rest fits and sleeps. The last body
    // is an island of its own, but its one pair is the chain's last, past
    // the first 4,096 awake pairs: no seed in this pass, it sleeps in the
    // next.
    eCollisionPair* pLast = fixture.Broadphase().AddDynamicPair(tooLarge[nMax - 1], tooLarge[nMax]);
    ASSERT_NE(pLast, nullptr);
    eCollisionConstraint* pRecord = pLast->m_pConstraints;
    pLast->m_pConstraints = nullptr;
    pLast->m_nContactCount = 0;
    eCollisionConstraint::Free(pRecord);
    fixture.World().CheckForSleeping();
    for (int i = 0; i < nMax; ++i)
        ASSERT_TRUE(tooLarge[i]->HasFlags(RB::FLAG_ASLEEP)) << i;
    EXPECT_FALSE(tooLarge[nMax]->HasFlags(RB::FLAG_ASLEEP));
    fixture.World().CheckForSleeping();
    EXPECT_TRUE(tooLarge[nMax]->HasFlags(RB::FLAG_ASLEEP));

    for (RB& body : bodies)
        fixture.Broadphase().RemovePairs(&body);
    for (BodyGeom* pGeom : geoms)
        delete pGeom;
}
