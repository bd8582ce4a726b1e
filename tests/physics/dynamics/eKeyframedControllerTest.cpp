#include "physics/dynamics/eKeyframedController.h"

#include "core/cGUID.h"
#include "core/cMemPool.h"
#include "math/mMath.h"
#include "models/eDynamicMesh.h"
#include "models/eDynamicModel.h"
#include "models/eDynamicModelTemplate.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eSphereShape.h"
#include "tests/fixtures/AssertCatcher.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A model with two sphere colliders driven by its keyframed controller,
// made as a model reset makes it. The model's own reset is not needed: the
// colliders are set up here as it sets them up.
class KeyframedControllerTest : public testing::Test {
protected:
    KeyframedControllerTest() : m_pModel(new (&m_pool) eDynamicModel(nullptr))
    {
        m_sphere.SetRadius(0.5f);
        EXPECT_TRUE(m_pModel->m_colliders.SetSize(2, eRigidBodyState()));
        for (int i = 0; i < 2; ++i) {
            eRigidBodyState& collider = m_pModel->m_colliders[i];
            collider.m_pGeom = m_pModel;
            collider.m_pShape = &m_sphere;
            collider.m_nFlags |= eRigidBodyState::FLAG_UNPLACED;
        }
        ePhysicsControllerTemplate::CreateAndResetInstance(&m_pool, m_pModel, &m_template, &m_pSlot);
        m_pController = dcast<eKeyframedController*>(m_pSlot);
        for (int i = 0; i < 2; ++i)
            m_pModel->m_colliders[i].m_pController = m_pController;
    }
    ~KeyframedControllerTest() override
    {
        ePhysicsControllerTemplate::CreateAndResetInstance(&m_pool, m_pModel, nullptr, &m_pSlot);
        delete m_pModel;
    }

    eRigidBodyState& Collider(int i) { return m_pModel->m_colliders[i]; }
    // A collider the model has placed: registered and awake at start.
    eRigidBodyState& Placed(int i, mOCS const& frame)
    {
        eRigidBodyState& collider = Collider(i);
        collider.m_localToWorld = frame;
        collider.m_nFlags = eRigidBodyState::FLAG_REGISTERED;
        return collider;
    }
    static mOCS At(float x, float y, float z)
    {
        mOCS frame = mOCS::Identity();
        frame.position.Set(x, y, z);
        return frame;
    }

    cDynamicMemPool m_pool{"KeyframedControllerTest", 256 * 1024, 0};
    eKeyframedControllerTemplate m_template{nullptr};
    eSphereShape m_sphere{nullptr};
    eDynamicModel* m_pModel;
    ePhysicsController* m_pSlot = nullptr;
    eKeyframedController* m_pController = nullptr;
};

// A collider given the frame it has stops and falls asleep; the next change
// wakes it again.
TEST_F(KeyframedControllerTest, TheSameFrameTwiceStopsTheColliderAndPutsItToSleep)
{
    ASSERT_NE(m_pController, nullptr);
    eRigidBodyState& collider = Placed(0, At(1, 2, 3));
    m_pController->SetLocalToWorld(0, At(1.5f, 2, 3), cTimeValue(10));
    EXPECT_GT(collider.m_linearVelocity.x, 0.0f);
    EXPECT_FALSE(collider.HasFlags(eRigidBodyState::FLAG_ASLEEP));

    collider.m_angularVelocity.Set(1, 1, 1);
    m_pController->SetLocalToWorld(0, At(1.5f, 2, 3), cTimeValue(10));
    EXPECT_TRUE(VecNear(collider.m_linearVelocity, {0, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(collider.m_angularVelocity, {0, 0, 0}, 0.0f));
    EXPECT_TRUE(collider.HasFlags(eRigidBodyState::FLAG_ASLEEP));
    EXPECT_TRUE(VecNear(collider.m_localToWorld.position, {1.5f, 2, 3}, 0.0f));

    m_pController->SetLocalToWorld(0, At(1.5f, 2.5f, 3), cTimeValue(10));
    EXPECT_FALSE(collider.HasFlags(eRigidBodyState::FLAG_ASLEEP));
    EXPECT_TRUE(collider.HasFlags(eRigidBodyState::FLAG_REGISTERED));
}

// Stillness is exact equality: a frame one float step off the collider's in
// any one of its position or basis components is a move, which wakes the
// collider, and a still collider keeps the frame it was given.
TEST_F(KeyframedControllerTest, AnyComponentOneStepOffIsAMove)
{
    mOCS start = At(1, 2, 3);
    start.SetAxisAngle(mVec3(0.3f, 0.4f, 0.5f), 25.0f);
    for (int nComponent = 0; nComponent < 12; ++nComponent) {
        SCOPED_TRACE(nComponent);
        eRigidBodyState& collider = Placed(0, start);
        collider.m_nFlags |= eRigidBodyState::FLAG_ASLEEP;
        mOCS next = start;
        mVec3* const rows[] = {&next.right, &next.forward, &next.up, &next.position};
        mVec3& row = *rows[nComponent / 3];
        float& value = nComponent % 3 == 0 ? row.x : nComponent % 3 == 1 ? row.y : row.z;
        value = std::nextafter(value, 10.0f);
        m_pController->SetLocalToWorld(0, next, cTimeValue(10));
        EXPECT_FALSE(collider.HasFlags(eRigidBodyState::FLAG_ASLEEP));
        EXPECT_EQ(collider.m_localToWorld.position.x, next.position.x);
        EXPECT_TRUE(BasisNear(collider.m_localToWorld, next, 0.0f));
        // The same frame again is still.
        m_pController->SetLocalToWorld(0, next, cTimeValue(10));
        EXPECT_TRUE(collider.HasFlags(eRigidBodyState::FLAG_ASLEEP));
    }
}

// The linear velocity is the move over the step; the angular velocity is
// the turn's axis (in the collider's frame) times its angle in radians over
// the step, whichever sign pair GetAxisAngle reads the turn as.
TEST_F(KeyframedControllerTest, AMoveGivesTheVelocitiesOfTheChange)
{
    eRigidBodyState& collider = Placed(0, At(1, 2, 3));
    m_pController->SetLocalToWorld(0, At(1.5f, 2, 3), cTimeValue(10));
    EXPECT_FLOAT_EQ(collider.m_linearVelocity.x, 30.0f);
    EXPECT_EQ(collider.m_linearVelocity.y, 0.0f);
    EXPECT_EQ(collider.m_linearVelocity.z, 0.0f);
    EXPECT_TRUE(VecNear(collider.m_angularVelocity, {0, 0, 0}, 0.0f));

    // A quarter turn about +z in 1/60 s: pi/2 x 60 rad/s about +z, though
    // GetAxisAngle reads it as -90 about -z.
    mOCS turned = At(1.5f, 2, 3);
    turned.SetAxisAngle(mVec3(0, 0, 1), 90.0f);
    m_pController->SetLocalToWorld(0, turned, cTimeValue(10));
    EXPECT_TRUE(VecNear(collider.m_linearVelocity, {0, 0, 0}));
    EXPECT_TRUE(VecNear(collider.m_angularVelocity, {0, 0, 94.24778f}, 1e-3f));

    // Starting from a collider lying on its side, a turn about its own up
    // axis is stored about local +z, not about the world axis it lies along.
    mOCS lying = At(0, 0, 0);
    lying.SetAxisAngle(mVec3(1, 0, 0), 90.0f);
    eRigidBodyState& other = Placed(1, lying);
    mBasis turn;
    turn.SetAxisAngle(mVec3(0, 0, 1), 40.0f);
    mOCS next = lying;
    static_cast<mBasis&>(next).Xform(turn, lying);
    m_pController->SetLocalToWorld(1, next, cTimeValue(20));
    EXPECT_TRUE(VecNear(other.m_angularVelocity, {0, 0, 40.0f * mDEG_TO_RAD * 30.0f}, 1e-4f));
}

// Contacts read the spin through GetVelocity: a point on the rim of a
// turning platform moves as its velocity says, at any frame length (half
// the spin at 10-tick frames was the fault this guards against). The
// platform is tilted so that its own axes are not the world's.
TEST_F(KeyframedControllerTest, ARimPointMovesAsGetVelocitySays)
{
    mOCS tilted = At(2, -1, 0.5f);
    tilted.SetAxisAngle(mVec3(1, 0, 0), 30.0f);
    mVec3 const rimLocal(1.5f, 0.0f, 0.25f);
    for (int nTicks : {10, 20}) {
        SCOPED_TRACE(nTicks);
        eRigidBodyState& platform = Placed(0, tilted);
        float const fDt = cTimeValue(nTicks).GetSeconds();
        // 1.5 degrees a frame about the platform's up axis, and a drift.
        mBasis step;
        step.SetAxisAngle(mVec3(0, 0, 1), 1.5f);
        mOCS previous = tilted;
        for (int frame = 1; frame <= 3; ++frame) {
            mOCS next = previous;
            static_cast<mBasis&>(next).Xform(step, previous);
            next.position.x += 0.01f;
            m_pController->SetLocalToWorld(0, next, cTimeValue(nTicks));
            mVec3 before, after;
            before.Xform(rimLocal, previous);
            after.Xform(rimLocal, next);
            // The velocity halfway through the turn matches the chord: the
            // point midway along it, seen from the platform's new origin.
            mVec3 mid;
            mid.AddScaled(before, after, 1.0f);
            mid.AddScaled(next.position, 1.0f);
            mid.AddScaled(previous.position, -1.0f);
            mid.Scale(0.5f);
            mVec3 velocity;
            m_pController->GetVelocity(0, mid, &velocity);
            mVec3 chord;
            chord.Sub(after, before);
            chord.Scale(1.0f / fDt);
            EXPECT_TRUE(VecNear(velocity, chord, 0.001f * std::sqrt(chord.Dot(chord)) + 1e-3f)) << frame;
            previous = next;
        }
        EXPECT_EQ(platform.m_localToWorld.position.x, previous.position.x);
    }
}

// No time: the collider still moves, without a linear velocity.
TEST_F(KeyframedControllerTest, AStepOfNoTimeGivesNoLinearVelocity)
{
    for (int nTicks : {0, -5}) {
        SCOPED_TRACE(nTicks);
        eRigidBodyState& collider = Placed(0, At(1, 2, 3));
        collider.m_linearVelocity.Set(9, 9, 9);
        m_pController->SetLocalToWorld(0, At(4, 2, 3), cTimeValue(nTicks));
        EXPECT_TRUE(VecNear(collider.m_linearVelocity, {0, 0, 0}, 0.0f));
        EXPECT_EQ(collider.m_localToWorld.position.x, 4.0f);
    }
}

// A collider that is not registered (a fresh model, or one snapped to a
// new pose) jumps: it takes the frame and the registered flag, and keeps
// the velocities it had.
TEST_F(KeyframedControllerTest, AnUnregisteredColliderJumpsWithoutVelocity)
{
    eRigidBodyState& collider = Collider(0);
    collider.m_nFlags = eRigidBodyState::FLAG_ASLEEP | eRigidBodyState::FLAG_UNPLACED;
    collider.m_linearVelocity.Set(1, 2, 3);
    collider.m_angularVelocity.Set(4, 5, 6);
    mOCS target = At(10, 0, 0);
    target.SetAxisAngle(mVec3(0, 0, 1), 30.0f);
    m_pController->SetLocalToWorld(0, target, cTimeValue(10));
    EXPECT_TRUE(VecNear(collider.m_linearVelocity, {1, 2, 3}, 0.0f));
    EXPECT_TRUE(VecNear(collider.m_angularVelocity, {4, 5, 6}, 0.0f));
    EXPECT_TRUE(VecNear(collider.m_localToWorld.position, {10, 0, 0}, 0.0f));
    EXPECT_TRUE(BasisNear(collider.m_localToWorld, target, 0.0f));
    EXPECT_EQ(collider.m_nFlags, eRigidBodyState::FLAG_REGISTERED | eRigidBodyState::FLAG_UNPLACED);
}

// In a world a still collider updates its place too (which registers it);
// out of the tree its box is left alone.
TEST_F(KeyframedControllerTest, AStillColliderInAWorldIsRegisteredByItsUpdate)
{
    m_pModel->m_nGeomFlags |= eGeom::FLAG_IN_WORLD;
    eRigidBodyState& collider = Collider(0);
    collider.m_nFlags = 0;
    m_pController->SetLocalToWorld(0, collider.m_localToWorld, cTimeValue(10));
    EXPECT_EQ(collider.m_nFlags, eRigidBodyState::FLAG_ASLEEP | eRigidBodyState::FLAG_REGISTERED);
    EXPECT_TRUE(math_detail::IsEmpty(collider.m_box));
    m_pModel->m_nGeomFlags &= static_cast<uint8_t>(~eGeom::FLAG_IN_WORLD);
}

TEST_F(KeyframedControllerTest, ThePointVelocityTurnsTheAngularVelocityIntoTheWorld)
{
    // Lying on its side: local z is world -y.
    mOCS lying = At(1, 1, 1);
    lying.SetAxisAngle(mVec3(1, 0, 0), 90.0f);
    eRigidBodyState& collider = Placed(1, lying);
    collider.m_linearVelocity.Set(1, 0, 0);
    collider.m_angularVelocity.Set(0, 0, 2);
    mVec3 velocity;
    m_pController->GetVelocity(1, mVec3(2, 1, 1), &velocity);
    // (1, 0, 0) + (0, -2, 0) x (1, 0, 0).
    EXPECT_TRUE(VecNear(velocity, {1, 0, 2}));
    mVec3 linear, angular;
    m_pController->GetVelocity(1, &linear, &angular);
    EXPECT_TRUE(VecNear(linear, {1, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(angular, {0, 0, 2}, 0.0f));
}

// To the solver the collider is immovable, and nothing moves it but the
// animation.
TEST_F(KeyframedControllerTest, TheControllerIsAnImmovableBody)
{
    eRigidBodyState& collider = Placed(0, At(1, 2, 3));
    float fInvMass = 5.0f;
    mVec3 invInertia(5, 5, 5);
    m_pController->GetInvMass(0, &fInvMass, &invInertia);
    EXPECT_EQ(fInvMass, 0.0f);
    EXPECT_TRUE(VecNear(invInertia, {0, 0, 0}, 0.0f));
    mOCS frame = At(7, 7, 7);
    m_pController->GetLocalToWorld(0, &frame);
    EXPECT_TRUE(BasisNear(frame, mBasis::Identity(), 0.0f));
    EXPECT_TRUE(VecNear(frame.position, {0, 0, 0}, 0.0f));
    mVec3 position(7, 7, 7);
    m_pController->GetPosition(0, &position);
    EXPECT_TRUE(VecNear(position, {0, 0, 0}, 0.0f));

    m_pController->SetPosition(0, mVec3(9, 9, 9));
    m_pController->ApplyImpulse(0, mVec3(9, 9, 9), mVec3(9, 9, 9));
    m_pController->ApplyForce(0, mVec3(9, 9, 9), mVec3(9, 9, 9));
    m_pController->ApplyPositionedImpulse(0, mVec3(9, 9, 9), mVec3(9, 9, 9));
    m_pController->ApplyPositionedForce(0, mVec3(9, 9, 9), mVec3(9, 9, 9));
    EXPECT_TRUE(VecNear(collider.m_localToWorld.position, {1, 2, 3}, 0.0f));
    EXPECT_TRUE(VecNear(collider.m_linearVelocity, {0, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(collider.m_angularVelocity, {0, 0, 0}, 0.0f));
}

// Without a configuration, or with the index past them, there is no height.
TEST_F(KeyframedControllerTest, NoConfigurationGivesNoColliderHeight)
{
    EXPECT_EQ(m_pController->GetColliderHeight(), 0.0f);
    ASSERT_TRUE(m_template.m_controllerConfigs.Add(new (&m_pool) eKeyframedControllerConfig(nullptr)));
    for (int nIndex : {1, -1}) {
        m_pController->m_nConfigIndex = nIndex;
        EXPECT_EQ(m_pController->GetColliderHeight(), 0.0f) << nIndex;
    }
}

// A copy drives the same colliders with the same configuration.
TEST_F(KeyframedControllerTest, ACopyTakesTheCollidersAndTheConfiguration)
{
    m_pController->m_nConfigIndex = 3;
    Owned<cBase> pCopy(m_pController->Copy(&m_pool, nullptr));
    auto* pKeyframed = dcast<eKeyframedController*>(pCopy.get());
    ASSERT_NE(pKeyframed, nullptr);
    EXPECT_EQ(pKeyframed->m_pColliders, &m_pModel->m_colliders);
    EXPECT_EQ(pKeyframed->m_nConfigIndex, 3);
    EXPECT_EQ(pKeyframed->GetTemplate(), &m_template);
    EXPECT_EQ(pKeyframed->GetModel(), m_pModel);
}

// The height is measured on the collider the configuration names, in its
// shape's own frame in the model: how far the shape reaches below it.
TEST(KeyframedColliderHeight, TheNamedShapeIsMeasuredInItsOwnFrame)
{
    cDynamicMemPool pool("KeyframedColliderHeight", 512 * 1024, 0);
    // Meshes and geometry templates, so that the template's mesh handle
    // resolves.
    Owned<TestFactory> pFactory(TestFactory::Create(&pool, {15, 31}));
    auto* pMesh =
        static_cast<eDynamicMesh*>(pFactory->CreateObject(eDynamicMesh::Type(), cGUID(0x4B460001, 1), false, 0, true));
    auto* pModelTemplate = static_cast<eDynamicModelTemplate*>(
        pFactory->CreateObject(eDynamicModelTemplate::Type(), cGUID(0x4B460002, 1), false, 0, true));
    ASSERT_NE(pMesh, nullptr);
    ASSERT_NE(pModelTemplate, nullptr);
    // A foot: a sphere of radius 0.25 one unit below its node; a fist: a box
    // of half extent 0.1 half a unit above.
    auto* pFoot = new (&pool) eSphereShape(pMesh);
    pFoot->m_name.Set("foot");
    pFoot->SetRadius(0.25f);
    pFoot->m_localFrame.position.Set(0, 0, -1);
    auto* pFist = new (&pool) eBoxShape(pMesh);
    pFist->m_name.Set("fist");
    pFist->SetHalfExtents(mVec3(0.1f, 0.1f, 0.1f));
    pFist->m_localFrame.position.Set(0.2f, 0, 0.5f);
    ASSERT_TRUE(pMesh->m_shapes.Add(pFoot));
    ASSERT_TRUE(pMesh->m_shapes.Add(pFist));
    pModelTemplate->m_mesh = cHandleT<eDynamicMesh>(pMesh);

    // The model as its reset leaves it, without running it.
    auto* pModel = new (&pool) eDynamicModel(nullptr);
    pModel->m_pTemplate = pModelTemplate;
    ASSERT_TRUE(pModel->m_colliders.SetSize(2, eRigidBodyState()));
    pModel->m_colliders[0].m_pShape = pFoot;
    pModel->m_colliders[1].m_pShape = pFist;
    // Placed elsewhere in the world: the collider's own frame does not count.
    pModel->m_colliders[0].m_localToWorld.position.Set(0, 0, 10);

    eKeyframedControllerTemplate controllerTemplate(nullptr);
    for (char const* pName : {"foot", "fist", "tail"}) {
        auto* pConfig = new (&pool) eKeyframedControllerConfig(nullptr);
        pConfig->m_name.Set("%s", pName);
        ASSERT_TRUE(controllerTemplate.m_controllerConfigs.Add(pConfig));
    }
    ePhysicsController* pSlot = nullptr;
    ePhysicsControllerTemplate::CreateAndResetInstance(&pool, pModel, &controllerTemplate, &pSlot);
    auto* pController = dcast<eKeyframedController*>(pSlot);
    ASSERT_NE(pController, nullptr);

    struct Case {
        int m_nConfig;
        float m_fHeight;
    };
    // A shape wholly above its origin answers a negative height; a name no
    // shape has, none.
    for (Case c : {Case{0, 1.25f}, Case{1, -0.4f}, Case{2, 0.0f}}) {
        pController->m_nConfigIndex = c.m_nConfig;
        EXPECT_FLOAT_EQ(pController->GetColliderHeight(), c.m_fHeight) << c.m_nConfig;
    }

    ePhysicsControllerTemplate::CreateAndResetInstance(&pool, pModel, nullptr, &pSlot);
    pModel->m_pTemplate = nullptr;
    delete pModel;
}

#if ENGINE_DEBUG
// The model passes indices of its own colliders; any other is a programmer
// error, asserted, and nothing outside the array is touched.
TEST_F(KeyframedControllerTest, AColliderIndexOutsideTheArrayAsserts)
{
    AssertCatcher asserts;
    m_pController->SetLocalToWorld(2, At(1, 1, 1), cTimeValue(10));
    m_pController->SetLocalToWorld(-1, At(1, 1, 1), cTimeValue(10));
    mVec3 velocity(7, 7, 7);
    m_pController->GetVelocity(2, mVec3(0, 0, 0), &velocity);
    EXPECT_TRUE(VecNear(velocity, {0, 0, 0}, 0.0f));
    EXPECT_EQ(asserts.Count(), 3);
    // Before its reset a controller has no colliders at all.
    eKeyframedController unreset(nullptr);
    unreset.SetLocalToWorld(0, At(1, 1, 1), cTimeValue(10));
    EXPECT_EQ(asserts.Count(), 4);
}
#endif

// The model in collision in a physics world, its collider 0 placed at the
// origin, beside simulated spheres: one touching it (0.9 above), one far
// away. The collider meets the spheres' surface.
class KeyframedPairTest : public KeyframedControllerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_world.IsInitialized());
        m_pTouching = m_world.AddSphere(mVec3(0, 0, 0.9f));
        m_pFar = m_world.AddSphere(mVec3(20, 0, 0));
        for (eRigidBodyState* pBody : {m_pTouching, m_pFar}) {
            m_world.Simulate(pBody);
            m_world.Place(pBody);
        }
        m_pModel->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD | eGeom::FLAG_COLLIDE, 0);
        ASSERT_EQ(m_pModel->GetBroadphase(), &m_world.Broadphase());
        Collider(0).m_surface = m_pTouching->m_surface;
        Collider(1).m_surface = m_pTouching->m_surface;
        Placed(0, At(0, 0, 0));
        // Its first move pairs it with what it touches.
        m_pController->SetLocalToWorld(0, At(0, 0, 0.01f), cTimeValue(10));
        ASSERT_EQ(BroadphaseBodies::PairsOf(&Collider(0)).size(), 1u);
        m_pPair = BroadphaseBodies::PairsOf(&Collider(0))[0];
    }
    void TearDown() override { m_pModel->SetGeomFlagsOnOff(0, eGeom::FLAG_COLLIDE); }

    static eSimulatedState& StateOf(eRigidBodyState* pBody)
    {
        return static_cast<eSimulatedController*>(pBody->m_pController)->GetState(pBody->m_nIndex);
    }
    bool InRing(eCollisionPair* pHead) const
    {
        auto const ring = BroadphaseBodies::Ring(pHead);
        return std::find(ring.begin(), ring.end(), m_pPair) != ring.end();
    }
    bool Asleep(eRigidBodyState const* pBody) const { return pBody->HasFlags(eRigidBodyState::FLAG_ASLEEP); }

    PhysicsWorld m_world;
    eRigidBodyState* m_pTouching = nullptr;
    eRigidBodyState* m_pFar = nullptr;
    eCollisionPair* m_pPair = nullptr;
};

// A still collider's pairs go to the sleeping ring only with the other side
// asleep too; its next move brings them back to the awake ring and wakes
// the sleeping simulated body it touches, and only that one.
TEST_F(KeyframedPairTest, SleepAndMotionMoveThePairsAndWakeWhatTouches)
{
    eBroadphase& broadphase = m_world.Broadphase();
    StateOf(m_pTouching).Sleep();
    StateOf(m_pFar).Sleep();
    // The collider moves: its pair is awake whatever the sphere does.
    ASSERT_FALSE(Asleep(&Collider(0)));
    EXPECT_TRUE(InRing(broadphase.GetAwakePairs()));

    // Still, the collider sleeps and files its pair with the sleeping ones.
    m_pController->SetLocalToWorld(0, At(0, 0, 0.01f), cTimeValue(10));
    ASSERT_TRUE(Asleep(&Collider(0)));
    EXPECT_TRUE(m_pPair->HasFlags(eCollisionPair::FLAG_IN_SLEEPING_RING));
    EXPECT_TRUE(InRing(broadphase.GetSleepingPairs()));
    EXPECT_EQ(m_world.World().GetAwakeControllers(), nullptr);

    // The platform moves: what lies on it wakes, what is far keeps sleeping.
    m_pController->SetLocalToWorld(0, At(0, 0, 0.02f), cTimeValue(10));
    EXPECT_FALSE(Asleep(&Collider(0)));
    EXPECT_FALSE(Asleep(m_pTouching));
    EXPECT_TRUE(Asleep(m_pFar));
    EXPECT_FALSE(m_pPair->HasFlags(eCollisionPair::FLAG_IN_SLEEPING_RING));
    EXPECT_TRUE(InRing(broadphase.GetAwakePairs()));
    EXPECT_NE(m_world.World().GetAwakeControllers(), nullptr);

    // With the sphere awake a still collider's pair stays awake.
    m_pController->SetLocalToWorld(0, At(0, 0, 0.02f), cTimeValue(10));
    ASSERT_TRUE(Asleep(&Collider(0)));
    EXPECT_TRUE(InRing(broadphase.GetAwakePairs()));
#if ENGINE_DEBUG
    EXPECT_TRUE(broadphase.Validate());
#endif
}

// In collision the collider's moves go through the world's broadphase:
// moving off drops the pair; a still collider's box becomes exact there.
TEST_F(KeyframedPairTest, MovesRePairInTheWorldsBroadphase)
{
    m_pController->SetLocalToWorld(0, At(0, 0, 0.01f), cTimeValue(10));
    EXPECT_TRUE(Collider(0).HasFlags(eRigidBodyState::FLAG_BOX_EXACT));
    EXPECT_FLOAT_EQ(Collider(0).m_box.max.z, 0.51f);
    m_pController->SetLocalToWorld(0, At(5, 0, 0), cTimeValue(10));
    EXPECT_TRUE(BroadphaseBodies::PairsOf(&Collider(0)).empty());
    EXPECT_TRUE(BroadphaseBodies::PairsOf(m_pTouching).empty());
    EXPECT_GT(Collider(0).m_box.min.x, 4.0f);
}

} // namespace
