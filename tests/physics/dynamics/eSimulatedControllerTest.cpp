#include "physics/dynamics/eSimulatedController.h"

#include "math/mMath.h"
#include "physics/dynamics/eCollisionPair.h"
#include "physics/dynamics/ePhysics.h"
#include "tests/fixtures/physics/PhysicsWorld.h"
#include "tests/fixtures/physics/TestSimulatedController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using RB = eRigidBodyState;

class SimulatedControllerTest : public testing::Test {
protected:
    SimulatedControllerTest() { EXPECT_TRUE(m_world.IsInitialized()); }

    // A placed sphere at p driven by a new active controller.
    TestSimulatedController* Simulated(mVec3 const& p, RB** ppBody)
    {
        RB* pBody = m_world.AddSphere(p);
        m_world.Place(pBody);
        *ppBody = pBody;
        return m_world.Simulate(pBody);
    }
    static void Touch(eCollisionPair* pPair)
    {
        eCollisionConstraint* pRecord = eCollisionConstraint::Allocate();
        ASSERT_NE(pRecord, nullptr);
        pRecord->m_pNext = pPair->m_pConstraints;
        pPair->m_pConstraints = pRecord;
        ++pPair->m_nContactCount;
    }
    static bool Asleep(RB const* pBody) { return pBody->HasFlags(RB::FLAG_ASLEEP); }

    PhysicsWorld m_world;
};

// A motor that wakes a state when the step applies it.
class WakingMotor : public eSimulatedMotor {
public:
    explicit WakingMotor(eSimulatedState* pState) : eSimulatedMotor(nullptr), m_pState(pState) {}
    void AssignCopy(cBase const*) override {}
    void Apply(float) override
    {
        if (m_pState) {
            m_pState->WakeUp();
            m_pState = nullptr;
        }
    }
    eSimulatedState* m_pState;
};

cName Name(char const* pText)
{
    cName name;
    name.Set("%s", pText);
    return name;
}

} // namespace

TEST_F(SimulatedControllerTest, IsSleepingPassesOverSubBodiesWithoutABody)
{
    TestSimulatedController* pController = m_world.AddController();
    EXPECT_TRUE(pController->IsSleeping());
    RB* pA = m_world.AddSphere({0, 0, 0});
    RB* pB = m_world.AddSphere({5, 0, 0});
    pController->Attach(pA, 0);
    pController->Attach(pB, 2);
    ASSERT_EQ(pController->GetSubBodyCount(), 3);
    EXPECT_FALSE(pController->IsSleeping());
    pA->m_nFlags |= RB::FLAG_ASLEEP;
    EXPECT_FALSE(pController->IsSleeping());
    pB->m_nFlags |= RB::FLAG_ASLEEP;
    EXPECT_TRUE(pController->IsSleeping());
    // Growing keeps the states that were there.
    pController->GetState(0).m_nStillCount = 3;
    ASSERT_TRUE(pController->SetSubBodyCount(5));
    EXPECT_EQ(pController->GetState(0).m_nStillCount, 3);
    EXPECT_EQ(pController->GetState(2).m_pBody, pB);
    EXPECT_EQ(pController->GetState(4).m_pBody, nullptr);
}

// The velocity of a point: linear plus the world spin crossed with the arm;
// the angular velocity is in the body's frame. A sub-body without a body
// answers zeros.
TEST_F(SimulatedControllerTest, VelocitiesAndMassData)
{
    TestSimulatedController* pController = m_world.AddController();
    RB* pBody = m_world.AddSphere({1, 2, 3});
    pController->Attach(pBody, 0, 0.5f, {1, 2, 3});
    pController->SetSubBodyCount(2);
    // Body x axis along world y, y along -x.
    pBody->m_localToWorld.right.Set(0, 1, 0);
    pBody->m_localToWorld.forward.Set(-1, 0, 0);
    pBody->m_linearVelocity.Set(1, 0, 0);
    // Local spin about the local x axis: about world y.
    pBody->m_angularVelocity.Set(2, 0, 0);
    mVec3 v;
    pController->GetVelocity(0, mVec3(1, 2, 4), &v);
    // w = (0, 2, 0), arm (0, 0, 1): w x arm = (2, 0, 0).
    EXPECT_FLOAT_EQ(v.x, 3.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    mVec3 linear, angular;
    pController->GetVelocity(0, &linear, &angular);
    EXPECT_EQ(angular.x, 2.0f);
    float fInvMass = -1.0f;
    mVec3 invInertia;
    pController->GetInvMass(0, &fInvMass, &invInertia);
    EXPECT_EQ(fInvMass, 0.5f);
    EXPECT_EQ(invInertia.z, 3.0f);
    pController->GetInvMass(1, &fInvMass, &invInertia);
    pController->GetVelocity(1, mVec3(0, 0, 0), &v);
    EXPECT_EQ(fInvMass, 0.0f);
    EXPECT_EQ(invInertia.x, 0.0f);
    EXPECT_EQ(v.x, 0.0f);
    pController->ApplyImpulse(1, {1, 1, 1}, {1, 1, 1});
}

// A zero impulse changes nothing and wakes nothing; any other adds to the
// velocities and wakes the body, which moves its controller to the awake
// ring.
TEST_F(SimulatedControllerTest, ImpulsesWakeUnlessZero)
{
    RB* pBody = nullptr;
    TestSimulatedController* pController = Simulated({0, 0, 0}, &pBody);
    pController->GetState(0).Sleep();
    ASSERT_EQ(m_world.World().GetSleepingControllers(), pController);
    pController->ApplyImpulse(0, {0, 0, 0}, {0, 0, 0});
    pController->ApplyUnembedImpulse(0, {0, 0, 0});
    EXPECT_TRUE(Asleep(pBody));
    pController->ApplyImpulse(0, {0, 0, 0}, {0, 0, 0.5f});
    EXPECT_FALSE(Asleep(pBody));
    EXPECT_EQ(pBody->m_angularVelocity.z, 0.5f);
    EXPECT_EQ(m_world.World().GetAwakeControllers(), pController);
    EXPECT_FALSE(pController->m_bListedAsSleeping);
    pController->GetState(0).Sleep();
    pController->ApplyUnembedImpulse(0, {0, 1, 0});
    EXPECT_FALSE(Asleep(pBody));
    EXPECT_EQ(pBody->m_unembedVelocity.y, 1.0f);
    EXPECT_EQ(pBody->m_linearVelocity.y, 0.0f);
}

// Four reports a frame; one per other object and surface.
TEST_F(SimulatedControllerTest, ContactReports)
{
    TestSimulatedController* pController = m_world.AddController();
    cBase* const others[] = {pController, nullptr, m_world.Table(), pController + 0};
    BodySurface surface;
    cManager::Add(&surface);
    pController->AddContact({0, 0, 0}, {0, 0, 1}, others[0], cHandleT<eSurface>(), 1, 2.0f, 0.5f);
    // The same other and surface elsewhere: ignored.
    pController->AddContact({5, 0, 0}, {0, 0, 1}, others[0], cHandleT<eSurface>(), 1, 2.0f, 0.5f);
    EXPECT_EQ(pController->GetContactCount(), 1);
    pController->AddContact({1, 0, 0}, {0, 0, 1}, others[0], cHandleT<eSurface>(&surface), 1, 2.0f, 0.5f);
    pController->AddContact({2, 0, 0}, {0, 0, 1}, nullptr, cHandleT<eSurface>(), 0, 2.0f, 0.5f);
    pController->AddContact({3, 0, 0}, {0, 0, 1}, m_world.Table(), cHandleT<eSurface>(), 0, 2.0f, 0.5f);
    pController->AddContact({4, 0, 0}, {0, 0, 1}, nullptr, cHandleT<eSurface>(&surface), 0, 2.0f, 0.5f);
    ASSERT_EQ(pController->GetContactCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pController->GetContact(i).point.x, static_cast<float>(i)) << i;
    EXPECT_EQ(pController->GetContact(1).surface, cHandleT<eSurface>(&surface));
    pController->RemoveContacts();
    EXPECT_EQ(pController->GetContactCount(), 0);
    cManager::Remove(&surface);
}

// Sleep stops the body, clears the reports and files its pairs in the
// sleeping ring once both sides sleep; the controller moves when its last
// body sleeps.
TEST_F(SimulatedControllerTest, SleepRefilesPairsAndMovesTheControllerLast)
{
    TestSimulatedController* pController = m_world.AddController();
    RB* pA = m_world.AddSphere({0, 0, 0});
    RB* pB = m_world.AddSphere({0.9f, 0, 0});
    pController->Attach(pA, 0);
    pController->Attach(pB, 1);
    m_world.Place(pA);
    m_world.Place(pB);
    pController->Activate(nullptr);
    eCollisionPair* pPair = m_world.Broadphase().GetAwakePairs();
    ASSERT_NE(pPair, nullptr);
    pA->m_linearVelocity.Set(1, 2, 3);
    pA->m_angularVelocity.Set(1, 2, 3);
    pController->AddContact({0, 0, 0}, {0, 0, 1}, nullptr, cHandleT<eSurface>(), 0, 1.0f, 1.0f);

    pController->GetState(0).Sleep();
    EXPECT_TRUE(Asleep(pA));
    EXPECT_EQ(pA->m_linearVelocity.x, 0.0f);
    EXPECT_EQ(pA->m_angularVelocity.z, 0.0f);
    EXPECT_EQ(pController->GetContactCount(), 0);
    EXPECT_FALSE(pPair->HasFlags(eCollisionPair::FLAG_IN_SLEEPING_RING));
    EXPECT_EQ(m_world.World().GetAwakeControllers(), pController);

    pController->GetState(1).Sleep();
    EXPECT_TRUE(pPair->HasFlags(eCollisionPair::FLAG_IN_SLEEPING_RING));
    EXPECT_EQ(m_world.Broadphase().GetAwakePairs(), nullptr);
    EXPECT_EQ(m_world.World().GetSleepingControllers(), pController);
    EXPECT_TRUE(pController->m_bListedAsSleeping);
}

// Waking spreads through pairs holding contact records, depth first, and
// not through a pair without them.
TEST_F(SimulatedControllerTest, WakingSpreadsThroughTouchingPairs)
{
    RB* pA = nullptr;
    RB* pB = nullptr;
    RB* pC = nullptr;
    RB* pD = nullptr;
    TestSimulatedController* pControllers[] = {Simulated({0, 0, 0}, &pA), Simulated({0.9f, 0, 0}, &pB),
                                               Simulated({1.8f, 0, 0}, &pC), Simulated({-0.9f, 0, 0}, &pD)};
    Touch(m_world.Broadphase().AddDynamicPair(pA, pB));
    Touch(m_world.Broadphase().AddDynamicPair(pB, pC));
    ASSERT_NE(m_world.Broadphase().AddDynamicPair(pA, pD), nullptr);
    for (TestSimulatedController* pController : pControllers) {
        pController->GetState(0).m_nStillCount = 9;
        pController->GetState(0).Sleep();
    }
    ASSERT_EQ(m_world.World().GetAwakeControllers(), nullptr);
    pControllers[0]->GetState(0).WakeUp();
    EXPECT_FALSE(Asleep(pA));
    EXPECT_FALSE(Asleep(pB));
    EXPECT_FALSE(Asleep(pC));
    EXPECT_TRUE(Asleep(pD));
    EXPECT_EQ(pControllers[2]->GetState(0).m_nStillCount, 0);
    EXPECT_EQ(pControllers[3]->GetState(0).m_nStillCount, 9);
    EXPECT_EQ(m_world.World().GetSleepingControllers(), pControllers[3]);
}

// A body woken while the world steps has its pairs collided at once into
// the running step.
TEST_F(SimulatedControllerTest, WakingDuringAStepCollidesThePairs)
{
    RB* pA = nullptr;
    RB* pB = nullptr;
    TestSimulatedController* pSleeper = Simulated({0, 0, 0}, &pA);
    Simulated({0.9f, 0, 0}, &pB)->m_bGravityDisabled = true;
    pSleeper->m_bGravityDisabled = true;
    eCollisionPair* pPair = m_world.Broadphase().AddDynamicPair(pA, pB);
    ASSERT_NE(pPair, nullptr);
    pSleeper->GetState(0).Sleep();
    static_cast<eSimulatedController*>(pB->m_pController)->GetState(0).Sleep();
    ASSERT_EQ(m_world.Broadphase().GetAwakePairs(), nullptr);
    WakingMotor motor(&pSleeper->GetState(0));
    m_world.World().AddMotor(&motor);
    ePhysics::s_nPhysicsFrame = 40;
    m_world.World().Update(cTimeValue(20));
    // The first step's motor woke the body: the pair was collided at stamp
    // 41, inside that step, and again at 42.
    EXPECT_EQ(ePhysics::s_nPhysicsFrame, 42);
    EXPECT_EQ(pPair->m_nLastStamp, 42);
    EXPECT_FALSE(Asleep(pA));
    m_world.World().RemoveMotor(&motor);

    pSleeper->GetState(0).Sleep();
    pPair->m_nLastStamp = 0;
    pSleeper->GetState(0).WakeUp();
    // Outside a step nothing collides.
    EXPECT_EQ(pPair->m_nLastStamp, 0);
}

// ---------------------------------------------------------------------------
// Forces and integration

TEST_F(SimulatedControllerTest, GravityForceOnMovableAwakeBodies)
{
    TestSimulatedController* pController = m_world.AddController();
    RB* pBodies[4];
    for (RB*& pBody : pBodies)
        pBody = m_world.AddSphere({0, 0, 0});
    pController->Attach(pBodies[0], 0, 0.5f);
    pController->Attach(pBodies[1], 1, 0.0f);
    pController->Attach(pBodies[2], 2, 1.0f);
    pBodies[2]->m_nFlags |= RB::FLAG_ASLEEP;
    pBodies[0]->m_nFlags |= RB::FLAG_IN_FLUID;
    pBodies[1]->m_nFlags |= RB::FLAG_IN_FLUID;
    pController->m_fGravityScale = 0.5f;
    TestSimulatedTemplate simulatedTemplate;
    simulatedTemplate.m_fGravityFactor = 2.0f;
    pController->m_pTemplate = &simulatedTemplate;
    pController->m_gravityDirection.Set(1, 0, 0);
    pController->AddExternalForces(0.01f, 9.8f);
    // g = 9.8 x 0.5 along x; force = g x 2 x mass 2.
    EXPECT_FLOAT_EQ(pController->GetState(0).m_force.x, 9.8f * 0.5f * 2.0f * 2.0f);
    EXPECT_FALSE(pBodies[0]->HasFlags(RB::FLAG_IN_FLUID));
    // Immovable: no force, its in-fluid flag is left as it was.
    EXPECT_EQ(pController->GetState(1).m_force.x, 0.0f);
    EXPECT_TRUE(pBodies[1]->HasFlags(RB::FLAG_IN_FLUID));
    EXPECT_EQ(pController->GetState(2).m_force.x, 0.0f);

    pController->ClearExternalForces();
    pController->m_bGravityDisabled = true;
    pController->AddExternalForces(0.01f, 9.8f);
    EXPECT_EQ(pController->GetState(0).m_force.x, 0.0f);
    pController->m_pTemplate = nullptr;
}

// v' = v x scale + F x inverse mass x h, the fluid scales in a fluid; a body
// whose model is in no room is frozen.
TEST_F(SimulatedControllerTest, VelocityIntegration)
{
    TestSimulatedController* pController = m_world.AddController();
    RB* pBody = m_world.AddSphere({0, 0, 0});
    m_world.Place(pBody);
    pController->Attach(pBody, 0, 0.5f, {2, 2, 2});
    eSimulatedState& state = pController->GetState(0);
    pController->Config(0).m_fLinearScale = 0.5f;
    pController->Config(0).m_fAngularScale = 0.25f;
    pBody->m_linearVelocity.Set(4, 0, 0);
    pBody->m_angularVelocity.Set(0, 4, 0);
    state.m_force.Set(10, 0, 0);
    state.m_torque.Set(0, 10, 0);
    pController->IntegrateVelocity(0.1f);
    EXPECT_FLOAT_EQ(pBody->m_linearVelocity.x, 4.0f * 0.5f + 10.0f * 0.5f * 0.1f);
    EXPECT_FLOAT_EQ(pBody->m_angularVelocity.y, 4.0f * 0.25f + 2.0f * 10.0f * 0.1f);
    pBody->m_nFlags |= RB::FLAG_IN_FLUID;
    state.m_force.Set(0, 0, 0);
    pBody->m_linearVelocity.Set(1, 0, 0);
    pController->IntegrateVelocity(0.1f);
    EXPECT_FLOAT_EQ(pBody->m_linearVelocity.x, 0.98f);

    pBody->m_pGeom->m_pRoom = nullptr;
    pController->IntegrateVelocity(0.1f);
    EXPECT_EQ(pBody->m_linearVelocity.x, 0.0f);
    EXPECT_EQ(pBody->m_angularVelocity.y, 0.0f);
    pBody->m_linearVelocity.Set(1, 0, 0);
    mVec3 const before = pBody->m_localToWorld.position;
    pController->IntegrateLocalToWorld(0.1f);
    EXPECT_EQ(pBody->m_linearVelocity.x, 0.0f);
    EXPECT_EQ(pBody->m_localToWorld.position.x, before.x);
    EXPECT_EQ(state.m_nStillCount, 1);
}

// Linear motion is limited to 0.49 of the smallest extent per step, the
// spin to 7.5 x substeps; the unembed velocity is used once.
TEST_F(SimulatedControllerTest, SpeedLimits)
{
    TestSimulatedController* pController = m_world.AddController();
    RB* pBody = m_world.AddSphere({0, 0, 0});
    m_world.Place(pBody);
    pController->Attach(pBody, 0);
    // Sphere of radius 0.5: L = 0.49 / h.
    float const h = 0.01f;
    float const fLimit = 0.49f / h;
    pBody->m_linearVelocity.Set(30, 0, 0);
    pBody->m_unembedVelocity.Set(30, 0, 0);
    pBody->m_angularVelocity.Set(0, 0, 20);
    pController->IntegrateLocalToWorld(h);
    EXPECT_NEAR(pBody->m_localToWorld.position.x, fLimit * h, 1e-5f);
    EXPECT_EQ(pBody->m_unembedVelocity.x, 0.0f);
    EXPECT_FLOAT_EQ(pBody->m_linearVelocity.x, 30.0f);
    EXPECT_FLOAT_EQ(pBody->m_angularVelocity.z, 15.0f);
    pBody->m_linearVelocity.Set(80, 0, 0);
    pController->IntegrateLocalToWorld(h);
    EXPECT_FLOAT_EQ(pBody->m_linearVelocity.x, fLimit);
}

// A free body spinning at 1 rad/s about its z axis for 100 steps of 0.01 s
// turns by about 57.6 degrees (the scalar 1 of the spin quaternion makes it
// slightly more than a radian), its x axis toward +y.
TEST_F(SimulatedControllerTest, OrientationIntegration)
{
    TestSimulatedController* pController = m_world.AddController();
    RB* pBody = m_world.AddSphere({0, 0, 0});
    m_world.Place(pBody);
    pController->Attach(pBody, 0);
    for (int i = 0; i < 100; ++i) {
        pBody->m_angularVelocity.Set(0, 0, 1);
        pController->IntegrateLocalToWorld(0.01f);
    }
    mVec3 const& x = pBody->m_localToWorld.right;
    float const fDegrees = std::atan2(x.y, x.x) * 180.0f / 3.14159265f;
    EXPECT_NEAR(fDegrees, 57.6f, 0.2f);
    EXPECT_GT(x.y, 0.0f);
    EXPECT_NEAR(pBody->m_localToWorld.up.z, 1.0f, 1e-5f);
}

// Resting bodies count still steps; a never-sleeping one stays at 0.
TEST_F(SimulatedControllerTest, StillCounts)
{
    TestSimulatedController* pController = m_world.AddController();
    RB* pRest = m_world.AddSphere({0, 0, 0});
    RB* pRestless = m_world.AddSphere({5, 0, 0});
    RB* pSlow = m_world.AddSphere({10, 0, 0});
    for (RB* pBody : {pRest, pRestless, pSlow})
        m_world.Place(pBody);
    pController->Attach(pRest, 0);
    pController->Attach(pRestless, 1);
    pController->Attach(pSlow, 2);
    pRestless->m_nFlags |= RB::FLAG_NEVER_SLEEPS;
    for (int i = 0; i < 4; ++i) {
        pSlow->m_linearVelocity.Set(0.049f, 0, 0);
        pSlow->m_angularVelocity.Set(0, 0, 0.019f);
        pController->IntegrateLocalToWorld(0.01f);
    }
    EXPECT_EQ(pController->GetState(0).m_nStillCount, 4);
    EXPECT_EQ(pController->GetState(1).m_nStillCount, 0);
    EXPECT_EQ(pController->GetState(2).m_nStillCount, 4);
    pSlow->m_linearVelocity.Set(0.05f, 0, 0);
    pController->IntegrateLocalToWorld(0.01f);
    EXPECT_EQ(pController->GetState(2).m_nStillCount, 0);
}

// --- Reset, activation and the controller operations ----------------------

namespace {

// A motor the controller creates from its configuration; counts the
// motors alive so that a reset's replacements show.
class CountedMotor : public eSimulatedMotor {
public:
    static constexpr unsigned int s_nTypeId = 986;
    C_TYPE(CountedMotor)
    explicit CountedMotor(cBase* pOwner) : eSimulatedMotor(pOwner) { ++s_nAlive; }
    ~CountedMotor() override { --s_nAlive; }
    void AssignCopy(cBase const*) override {}
    void Apply(float) override {}
    void Initialize(ePhysicsMotorConfig* pConfig, eSimulatedController* pController) override
    {
        m_pConfig = pConfig;
        m_pController = pController;
    }
    ePhysicsMotorConfig* m_pConfig = nullptr;
    eSimulatedController* m_pController = nullptr;
    static inline int s_nAlive = 0;
};

class CountedMotorConfig : public ePhysicsMotorConfig {
public:
    static constexpr unsigned int s_nTypeId = 987;
    C_TYPE(CountedMotorConfig)
    explicit CountedMotorConfig(cBase* pOwner) : ePhysicsMotorConfig(pOwner) {}
    void AssignCopy(cBase const*) override {}
    cType const* GetInstanceType() const override { return CountedMotor::Type(); }
};

C_TYPE_DEFINE(CountedMotor, eSimulatedMotor, .m_nTypeId = CountedMotor::s_nTypeId);
C_TYPE_DEFINE(CountedMotorConfig, ePhysicsMotorConfig, .m_nTypeId = CountedMotorConfig::s_nTypeId);

// The world's motor ring as a list, from its head.
int MotorRingSize(eSimulatedMotor* pAny)
{
    if (!pAny || !pAny->m_pUpdateNext)
        return 0;
    int n = 0;
    eSimulatedMotor* p = pAny;
    do {
        ++n;
        p = p->m_pUpdateNext;
    } while (p != pAny);
    return n;
}

// A rigged model with colliders "a" and "b" and a template naming "a",
// "b" and "gone", with two motors.
class SimulatedResetTest : public testing::Test {
protected:
    SimulatedResetTest()
    {
        EXPECT_TRUE(m_world.IsInitialized());
        for (char const* pName : {"a", "b", "gone"}) {
            auto* pConfig = new (m_rig.Pool()) TestSimulatedConfig();
            pConfig->m_name.Set("%s", pName);
            m_template.m_controllerConfigs.Add(pConfig);
        }
        for (char const* pName : {"spin", "spin"}) {
            auto* pConfig = new (m_rig.Pool()) CountedMotorConfig(nullptr);
            pConfig->m_name.Set("%s", pName);
            m_template.m_motorConfigs.Add(pConfig);
        }
        m_template.m_nCollisionMask = 0x5;
        ePhysicsControllerTemplate::CreateAndResetInstance(m_rig.Pool(), m_rig.Model(), &m_template, &m_pSlot);
        m_pController = dcast<TestSimulatedController*>(m_pSlot);
    }
    ~SimulatedResetTest() override
    {
        if (m_pController)
            m_pController->Deactivate(nullptr);
        ePhysicsControllerTemplate::CreateAndResetInstance(m_rig.Pool(), m_rig.Model(), nullptr, &m_pSlot);
    }
    // Hands every found collider to the controller, awake and registered.
    void TakeOver()
    {
        for (int i = 0; i < m_pController->GetSubBodyCount(); ++i)
            if (RB* pBody = m_pController->GetState(i).m_pBody) {
                pBody->m_pController = m_pController;
                pBody->m_nIndex = static_cast<uint8_t>(i);
                pBody->m_nFlags = RB::FLAG_SIMULATED | RB::FLAG_REGISTERED;
            }
    }

    PhysicsWorld m_world;
    SimulatedModelRig m_rig{{"a", "b"}};
    TestSimulatedTemplate m_template;
    ePhysicsController* m_pSlot = nullptr;
    TestSimulatedController* m_pController = nullptr;
};

} // namespace

// A reset gives one sub-body per configuration with the model's collider of
// its name (none for a missing one), the template's mask on every body, and
// a motor per motor configuration bound to it.
TEST_F(SimulatedResetTest, ResetBuildsTheSubBodiesAndMotors)
{
    ASSERT_NE(m_pController, nullptr);
    EXPECT_EQ(m_pController->GetCollisionMask(), 0x5u);
    ASSERT_EQ(m_pController->GetSubBodyCount(), 3);
    EXPECT_EQ(m_pController->GetState(0).m_pBody, &m_rig.Collider(0));
    EXPECT_EQ(m_pController->GetState(1).m_pBody, &m_rig.Collider(1));
    EXPECT_EQ(m_pController->GetState(2).m_pBody, nullptr);
    EXPECT_EQ(m_pController->GetState(1).m_pConfig, m_template.m_controllerConfigs[1]);
    EXPECT_EQ(m_rig.Collider(1).m_nCollisionMask, 0x5u);
    ASSERT_EQ(m_pController->m_motors.GetSize(), 2);
    auto* pMotor = dcast<CountedMotor*>(m_pController->m_motors[1]);
    ASSERT_NE(pMotor, nullptr);
    EXPECT_EQ(pMotor->m_pConfig, m_template.m_motorConfigs[1]);
    EXPECT_EQ(pMotor->m_pController, m_pController);
    EXPECT_EQ(pMotor->GetOwner(), m_pController);
    // Names: the first of a repeated one; -1 for a name nothing has.
    EXPECT_EQ(m_pController->GetMotorIndex(Name("spin")), 0);
    EXPECT_EQ(m_pController->GetMotorIndex(Name("none")), -1);
    EXPECT_EQ(m_pController->GetSubObjectIndex(Name("b")), 1);
    EXPECT_EQ(m_pController->GetSubObjectIndex(Name("none")), -1);
    // The unusable third sub-body answers zeros and the identity.
    mOCS frame;
    m_pController->GetLocalToWorld(2, &frame);
    EXPECT_EQ(frame.right.x, 1.0f);
    float fInvMass = -1.0f;
    mVec3 invInertia;
    m_pController->GetInvMass(2, &fInvMass, &invInertia);
    EXPECT_EQ(fInvMass, 0.0f);
}

// A reset after the template gained a sub-body keeps the first sub-bodies'
// accumulators and still counts; the motors are created anew, and an
// active controller's ring holds the new ones only.
TEST_F(SimulatedResetTest, AResetKeepsAccumulatorsAndReplacesTheMotors)
{
    ASSERT_NE(m_pController, nullptr);
    TakeOver();
    m_pController->Activate(nullptr);
    eSimulatedMotor* pOld = m_pController->m_motors[0];
    EXPECT_EQ(MotorRingSize(pOld), 2);
    m_pController->GetState(0).m_force.Set(1, 2, 3);
    m_pController->GetState(1).m_nStillCount = 3;
    auto* pConfig = new (m_rig.Pool()) TestSimulatedConfig();
    pConfig->m_name.Set("b");
    m_template.m_controllerConfigs.Add(pConfig);
    int const nAlive = CountedMotor::s_nAlive;

    m_pController->Reset(m_rig.Pool(), true);
    ASSERT_EQ(m_pController->GetSubBodyCount(), 4);
    EXPECT_EQ(m_pController->GetState(0).m_force.y, 2.0f);
    EXPECT_EQ(m_pController->GetState(1).m_nStillCount, 3);
    EXPECT_EQ(m_pController->GetState(3).m_pBody, &m_rig.Collider(1));
    EXPECT_EQ(m_pController->GetState(3).m_nStillCount, 0);
    EXPECT_EQ(CountedMotor::s_nAlive, nAlive);
    eSimulatedMotor* pNew = m_pController->m_motors[0];
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(MotorRingSize(pNew), 2);
    EXPECT_TRUE(pNew->m_pUpdateNext == m_pController->m_motors[1] || pNew->m_pUpdateNext == pNew);

    // Deactivation empties the ring and the reports.
    m_pController->AddContact({0, 0, 0}, {0, 0, 1}, nullptr, cHandleT<eSurface>(), 0, 1.0f, 1.0f);
    m_pController->Deactivate(nullptr);
    EXPECT_EQ(m_pController->GetContactCount(), 0);
    EXPECT_EQ(pNew->m_pUpdateNext, nullptr);
    EXPECT_EQ(m_pController->m_pUpdateNext, nullptr);

    // Without a model nothing is left.
    m_pController->m_pModel = nullptr;
    m_pController->Reset(m_rig.Pool(), true);
    EXPECT_EQ(m_pController->GetSubBodyCount(), 0);
    EXPECT_EQ(m_pController->m_motors.GetSize(), 0);
    EXPECT_EQ(CountedMotor::s_nAlive, nAlive - 2);
    m_pController->m_pModel = m_rig.Model();
}

// ApplyForce wakes even with zero vectors and turns the torque into the
// body frame; the positioned forms ignore anything shorter than 0.00001.
TEST_F(SimulatedResetTest, ForcesAndPositionedImpulses)
{
    ASSERT_NE(m_pController, nullptr);
    TakeOver();
    m_pController->Activate(nullptr);
    RB& body = m_rig.Collider(0);
    auto* pConfig = static_cast<TestSimulatedConfig*>(m_template.m_controllerConfigs[0]);
    pConfig->m_fInvMass = 0.5f;
    pConfig->m_invInertia.Set(1, 2, 4);
    // Body x along world y, y along -x.
    body.m_localToWorld.right.Set(0, 1, 0);
    body.m_localToWorld.forward.Set(-1, 0, 0);
    body.m_localToWorld.position.Set(1, 1, 1);

    m_pController->ForceSleepState(true);
    EXPECT_TRUE(m_pController->IsSleeping());
    m_pController->ApplyForce(0, {0, 0, 0}, {0, 0, 0});
    EXPECT_FALSE(body.HasFlags(RB::FLAG_ASLEEP));
    m_pController->ApplyForce(0, {1, 0, 0}, {0, 3, 0});
    EXPECT_EQ(m_pController->GetState(0).m_force.x, 1.0f);
    // World y is the body's x.
    EXPECT_EQ(m_pController->GetState(0).m_torque.x, 3.0f);

    m_pController->ForceSleepState(true);
    m_pController->ApplyPositionedImpulse(0, {1, 1, 2}, {0.000005f, 0, 0});
    m_pController->ApplyPositionedForce(0, {1, 1, 2}, {0, 0.000005f, 0});
    EXPECT_TRUE(body.HasFlags(RB::FLAG_ASLEEP));
    EXPECT_EQ(body.m_linearVelocity.x, 0.0f);
    EXPECT_EQ(m_pController->GetState(0).m_force.y, 0.0f);

    // An impulse (0, 2, 0) one unit above the centre: linear 2 x 0.5 along
    // y; moment (0, 0, 1) x (0, 2, 0) = (-2, 0, 0), in the body frame
    // (0, 2, 0), times the inverse inertia 2.
    m_pController->ApplyPositionedImpulse(0, {1, 1, 2}, {0, 2, 0});
    EXPECT_FALSE(body.HasFlags(RB::FLAG_ASLEEP));
    EXPECT_FLOAT_EQ(body.m_linearVelocity.y, 1.0f);
    EXPECT_FLOAT_EQ(body.m_angularVelocity.y, 4.0f);
    m_pController->ClearExternalForces();
    m_pController->ApplyPositionedForce(0, {1, 1, 2}, {0, 2, 0});
    EXPECT_FLOAT_EQ(m_pController->GetState(0).m_force.y, 2.0f);
    EXPECT_FLOAT_EQ(m_pController->GetState(0).m_torque.y, 2.0f);

    m_pController->SetCollisionMask(0x9);
    EXPECT_EQ(body.m_nCollisionMask, 0x9u);
    EXPECT_EQ(m_rig.Collider(1).m_nCollisionMask, 0x9u);
    m_pController->SetPosition(0, {4, 5, 6});
    mVec3 position;
    m_pController->GetPosition(0, &position);
    EXPECT_EQ(position.y, 5.0f);
    EXPECT_FLOAT_EQ(body.m_linearVelocity.y, 1.0f);

    body.m_nFlags |= RB::FLAG_IN_FLUID;
    EXPECT_TRUE(m_pController->IsInFluid());
}

// The lowest point of the sub-bodies' shapes along +z, negated: the cubes
// reach 0.5 below their origin; nothing without sub-bodies.
TEST_F(SimulatedResetTest, ColliderHeight)
{
    ASSERT_NE(m_pController, nullptr);
    EXPECT_FLOAT_EQ(m_pController->GetColliderHeight(), 0.5f);
    TestSimulatedController empty;
    EXPECT_EQ(empty.GetColliderHeight(), -std::numeric_limits<float>::max());
}
