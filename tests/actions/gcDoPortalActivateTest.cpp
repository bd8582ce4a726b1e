// The portal, physics and decal actions: their stored forms through the
// family checks, the portal opened and closed by handle, the physics
// settings (counts truncated and raised to 1, gravity on the map and as a
// magnitude, the value read once and only for the four ops) and the decal
// stamped on the running event's frame only.
#include "actions/gcDoPortalActivate.h"

#include "effects/eDecalSystem.h"
#include "math/mOCS.h"
#include "physics/dynamics/ePhysics.h"
#include "render/eParticleSystemMtl.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionMap.h"
#include "world/ePortal.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

using Portal = gcDoPortalActivate;
using Physics = gcDoPhysicsOp;
using Decal = gcDoDecalSpawn;

} // namespace

TEST_F(ActionFamilyTest, WorldActions)
{
    CheckFamily({
        {"gcDoPortalActivate", 0, 11, "ActivatePortal( <none> )",
         [](cBase& base, ActionFamilyTest&) {
             auto& a = static_cast<Portal&>(base);
             a.m_bActivate = false;
             a.m_portal.m_nPrimary = gcDesiredObjectHelper::PrimaryIterator;
         },
         "DeactivatePortal( ?\?\? )", 0},
        {"gcDoPhysicsOp", 0, 11, "Physics.?\?\?( 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Physics&>(base);
             a.m_nOp = Physics::SetGravity;
             // This fixture's Literal takes the value first and the owner second; the map fixture
             // used further down takes them the other way round.
             a.m_value.Set(test.Literal(2.0f, a));
         },
         "Physics.?\?\?( 2.000 )", 1},
        {"gcDoDecalSpawn", 0, 11, "DecalSpawn( <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Decal&>(base);
             a.m_fSize = 0.75f;
             a.m_bRandomSpin = false;
             // Size, spin and angle don't appear in the decal's text, so both texts in this row
             // are the same. Only the material shows, which TheDecalTextNamesALiveMaterial covers.
             a.m_angle.Set(test.Literal(45.0f, a));
         },
         "DecalSpawn( <none> )", 1},
    });
}

namespace {

// A game with a map and the physics world; the map's gravity and the
// physics settings are what each test sees first.
class WorldActionTest : public ActionMapTest {
protected:
    void SetUp() override
    {
        ActionMapTest::SetUp();
        // A fatal failure here makes the test framework skip the test body, which matters because
        // World() dereferences the physics pointer unchecked.
        ASSERT_TRUE(ePhysics::Initialize());
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp, so the physics world goes while the game and
        // map still exist.
        ePhysics::Uninitialize();
        ActionMapTest::TearDown();
    }

    // Runs op on a value (unset without one); the value's evaluations.
    int RunPhysics(int32_t nOp, std::optional<float> fValue)
    {
        Owned<Physics> const pAction = New<Physics>();
        pAction->m_nOp = nOp;
        // Stays null when no value is given, so the action runs with an unset value and the method
        // returns 0 evaluations.
        gcTestLiteral* pLiteral = nullptr;
        if (fValue) {
            pLiteral = Literal(*pAction, *fValue);
            pAction->m_value.Set(pLiteral);
        }
        // Holds for unknown ops too: the result doesn't tell whether anything was set, so callers
        // look at the world, the map and the evaluation count.
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
        // The count is read while pAction is still in scope, before its Owned releases it.
        return pLiteral ? pLiteral->m_nEvaluations : 0;
    }
    static ePhysics& World() { return *ePhysics::Get(); }
};

} // namespace

TEST_F(WorldActionTest, ThePortalOpensAndClosesByHandle)
{
    Owned<ePortal> const pPortal(new (&m_pool) ePortal(nullptr));
    pPortal->SetGUID(cGUID(0x9027A1u, 3));
    // The portal has its GUID before it is added, and the handle below is made only once the
    // manager knows the portal.
    ASSERT_TRUE(cManager::Add(pPortal.get()));
    Owned<Portal> const pAction = New<Portal>();
    pAction->m_portal.m_handle = cHandleT<ePortal>(pPortal.get());
    // Closing comes first, so the open state checked at the end of this step can only come from
    // the second Evaluate.
    pAction->m_bActivate = false;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_FALSE(pPortal->IsActive());
    pAction->m_bActivate = true;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_TRUE(pPortal->IsActive());

    // A handle to an object of another class, and none, leave the portal.
    pAction->m_bActivate = false;
    // The raw handle value is copied because a typed portal handle would not take an object of
    // another class. The target is live, so this tests the class check and not a failed lookup.
    pAction->m_portal.m_handle.m_nHandle = cHandle(m_pTemplate).m_nHandle;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    pAction->m_portal.m_handle = cHandleT<ePortal>();
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    // The flag still asks for closing, so an open portal shows that neither run reached it.
    EXPECT_TRUE(pPortal->IsActive());
    // Removed by hand before Owned releases the portal, so the manager keeps no entry for a dead
    // object.
    cManager::Remove(pPortal.get());
}

TEST_F(WorldActionTest, CountsAreTruncatedAndRaisedToOne)
{
    struct Case {
        std::optional<float> fValue;
        int nCount;
    };
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    // The fraction is dropped before the lower limit applies: 0.9 becomes 0 and then 1, 3.99
    // becomes 3, and -5 is raised to 1. NaN and an unset value also give 1. 1e30 must stop at the
    // largest int, since a plain cast of it would be undefined behavior.
    for (int32_t nOp : {Physics::SetSubsteps, Physics::SetSolverIterations, Physics::SetIterationCount})
        for (Case const c : {Case{0.9f, 1}, Case{3.99f, 3}, Case{-5.0f, 1}, Case{25.5f, 25}, Case{std::nullopt, 1},
                             Case{fNaN, 1}, Case{1e30f, std::numeric_limits<int>::max()}}) {
            SCOPED_TRACE(testing::Message() << nOp << " " << c.fValue.value_or(-1.0f));
            // A set value is read exactly once, so a script value with side effects runs once per
            // action; an unset one has nothing to count.
            EXPECT_EQ(RunPhysics(nOp, c.fValue), c.fValue ? 1 : 0);
            int const nCount = nOp == Physics::SetSubsteps ? World().GetSubstepCount()
                : nOp == Physics::SetSolverIterations      ? World().GetIterationLimit()
                                                           : World().GetSpareCount();
            EXPECT_EQ(nCount, c.nCount);
        }
}

TEST_F(WorldActionTest, GravityGoesOnTheMapAndAsAMagnitude)
{
    struct Case {
        std::optional<float> fValue;
        float fMapZ;
        float fMagnitude;
    };
    for (Case const c : {Case{-9.8f, -9.8f, 9.8f}, Case{9.8f, 9.8f, 9.8f}, Case{std::nullopt, 0.0f, 0.0f}}) {
        // Reset before each case to nonzero x and y, so the zeros expected below must have been
        // written by the op. For -9.8 the map gets z = -9.8 with its sign, while the physics world
        // gets 9.8.
        m_pMap->m_gravity = mVec3{1.0f, 2.0f, 3.0f};
        RunPhysics(Physics::SetGravity, c.fValue);
        EXPECT_EQ(m_pMap->m_gravity.x, 0.0f);
        EXPECT_EQ(m_pMap->m_gravity.y, 0.0f);
        EXPECT_EQ(m_pMap->m_gravity.z, c.fMapZ);
        EXPECT_EQ(World().GetGravity(), c.fMagnitude);
    }
}

TEST_F(WorldActionTest, OtherOpsReadNothingAndChangeNothing)
{
    m_pMap->m_gravity = mVec3{0.0f, 0.0f, -4.0f};
    // The value 7 is present but must stay unread: an unknown op is rejected before its value is
    // evaluated.
    for (int32_t nOp : {-1, 4, 99})
        EXPECT_EQ(RunPhysics(nOp, 7.0f), 0);
    // These are the settings the world has after SetUp, so a change to its initial values has to
    // be made here as well.
    EXPECT_EQ(World().GetSubstepCount(), 2);
    EXPECT_EQ(World().GetIterationLimit(), 10);
    EXPECT_EQ(World().GetSpareCount(), 10);
    EXPECT_EQ(World().GetGravity(), 9.8f);
    EXPECT_EQ(m_pMap->m_gravity.z, -4.0f);
}

TEST_F(WorldActionTest, ADecalNeedsTheEventsFrame)
{
    eDecalSystem& decals = *m_pMap->m_pDecalSystem;
    Owned<Decal> const pAction = New<Decal>();
    gcTestLiteral* const pAngle = Literal(*pAction, 30.0f);
    pAction->m_angle.Set(pAngle);
    // The frame is checked first: without one the result is 0.0, the angle is not evaluated and no
    // decal is added.
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "no frame in the event";
    EXPECT_EQ(pAngle->m_nEvaluations, 0);
    EXPECT_EQ(decals.GetLiveCount(), 0);

    mOCS frame = mOCS::Identity();
    frame.position = mVec3{4.0f, 5.0f, 6.0f};
    // Points at a local variable, so it is set back to null at the end of the test, before the
    // fixture's frame can outlive it.
    m_frame.m_params.m_pLocation = &frame;
    for (bool bRandom : {true, false}) {
        pAction->m_bRandomSpin = bRandom;
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
    }
    // Two runs, two evaluations: the angle is read even when random spin is on.
    EXPECT_EQ(pAngle->m_nEvaluations, 2);
    EXPECT_EQ(decals.GetLiveCount(), 2);
    m_frame.m_params.m_pLocation = nullptr;
}

TEST_F(WorldActionTest, TheDecalTextNamesALiveMaterial)
{
    Owned<eStandardParticleSystemMtl> const pMaterial(new (&m_pool) eStandardParticleSystemMtl(nullptr));
    pMaterial->SetGUID(cGUID(0xDECA1u, 5));
    cName name;
    name.Set("Scorch");
    pMaterial->SetName(name);
    ASSERT_TRUE(cManager::Add(pMaterial.get()));
    Owned<Decal> const pAction = New<Decal>();
    pAction->m_material = cHandleT<eMaterial>(pMaterial.get());
    EXPECT_EQ(ExpressionText(*pAction), "DecalSpawn( Scorch )");
    // The material object still exists here, but the text is looked up through the handle each
    // time, so leaving the manager is enough to lose the name.
    cManager::Remove(pMaterial.get());
    EXPECT_EQ(ExpressionText(*pAction), "DecalSpawn( <none> )") << "a handle to nothing live";
}

// Without a map a frame still gives 1.0; only the physics world's gravity
// changes.
TEST_F(ActionFamilyTest, WithoutAMapOnlyThePhysicsWorldChanges)
{
    // The whole test depends on this: with a map present, gravity would also be written there and
    // the decal would evaluate its angle.
    ASSERT_EQ(gcMap::Get(), nullptr);
    ASSERT_TRUE(ePhysics::Initialize());
    Owned<Physics> const pPhysics(static_cast<Physics*>(Physics::New(&m_pool, nullptr)));
    pPhysics->m_nOp = Physics::SetGravity;
    pPhysics->m_value.Set(Literal(-3.0f, *pPhysics));
    EXPECT_EQ(pPhysics->Evaluate(), 1.0f);
    EXPECT_EQ(ePhysics::Get()->GetGravity(), 3.0f);
    // This fixture does not manage the physics world, so the test shuts down what it started.
    ePhysics::Uninitialize();

    TestFrame frame;
    mOCS location = mOCS::Identity();
    frame.m_params.m_pLocation = &location;
    Owned<Decal> const pDecal(static_cast<Decal*>(Decal::New(&m_pool, nullptr)));
    auto* const pAngle = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, pDecal.get()));
    pDecal->m_angle.Set(pAngle);
    // The frame alone decides between 0.0 and 1.0. The missing map is noticed before the angle is
    // read, so the action reports success without evaluating anything.
    EXPECT_EQ(pDecal->Evaluate(), 1.0f);
    EXPECT_EQ(pAngle->m_nEvaluations, 0);
}
