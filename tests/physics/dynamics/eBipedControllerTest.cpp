/*
 * Exercises a character controller without stepping its movement: set-up from configurations,
 * activation in the physics world, the operations on the current collider, the state queries and
 * the contact callbacks. The tests reach into the controller's fields directly, planting a ground,
 * a fall speed or a flag by hand and then reading back what one call made of it. Two fixtures
 * share the same rig; the second adds builders for contacts and a way to wipe what the callbacks
 * gather. In the rig, states 0 to 2 have a collider, state 3 has none and 4 is the first index
 * past the end, so those two serve as the invalid states throughout. Expected values are exact
 * wherever the result is a plain copy.
 */
#include "physics/dynamics/eBipedController.h"

#include "math/mMath.h"
#include "physics/collision/eContactCollector.h"
#include "physics/dynamics/eBipedControllerTemplate.h"
#include "tests/fixtures/BroadphaseBodies.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/physics/BipedRig.h"
#include "tests/fixtures/physics/TestSimulatedController.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Gives the class a type identity of its own below eDynamicModel. That lets the ground test tell a
// geometry that is exactly the model type from one that only derives from it.
C_TYPE_DEFINE(DerivedGroundModel, eDynamicModel, .m_nTypeId = DerivedGroundModel::s_nTypeId);

namespace {

// Base of all the tests here. GoogleTest builds a new fixture, and so a new rig, for each test;
// within one test, planted fields carry over from one loop case to the next unless they are set
// again.
class BipedControllerTest : public testing::Test {
protected:
    eBipedController& Biped() { return m_rig.Biped(); }
    eRigidBodyState& Collider(int i) { return m_rig.Collider(i); }

    BipedRig m_rig;
};

// --- Set-up ------------------------------------------------------------------

// One state per configuration, each with the collider its name finds; the
// template gives the mask (to the colliders found too) and the slope limit.
TEST_F(BipedControllerTest, ResetFindsEachConfigurationsCollider)
{
    // Four states for three colliders: the configuration without a match still takes its slot, so
    // state indices stay equal to configuration indices.
    ASSERT_EQ(Biped().m_states.GetSize(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Biped().m_states[i].m_pCollider, &Collider(i)) << i;
        EXPECT_EQ(Biped().m_states[i].m_pConfig, &m_rig.Config(i)) << i;
        EXPECT_EQ(Collider(i).m_nCollisionMask, 6u) << i;
    }
    EXPECT_EQ(Biped().m_states[BipedRig::kTail].m_pCollider, nullptr);
    EXPECT_FALSE(Biped().m_states[BipedRig::kTail].IsValid());
    EXPECT_EQ(Biped().GetCollisionMask(), 6u);
    EXPECT_EQ(Biped().m_fSlopeLimit, 50.0f);

    // A second reset follows the template's changes.
    m_rig.m_template.m_fSlopeLimit = 35.0f;
    // Reset has to write the mask again, since the colliders still hold 6 from the first one; the
    // crouch collider, not the current shape, shows that it reaches more than the current state.
    m_rig.m_template.m_nCollisionMask = 3;
    m_rig.Reset();
    EXPECT_EQ(Biped().m_fSlopeLimit, 35.0f);
    EXPECT_EQ(Collider(BipedRig::kCrouch).m_nCollisionMask, 3u);

    // Without a model there is nothing to drive.
    Biped().m_pModel = nullptr;
    Biped().Reset(nullptr, true);
    EXPECT_EQ(Biped().m_states.GetSize(), 0);
    Biped().m_pModel = m_rig.m_pModel;
}

TEST_F(BipedControllerTest, ActivationTakesTheColliderAndJoinsTheBipedRing)
{
    // The ring of bipeds belongs to the physics world, so without one the checks below would have
    // nothing to look at.
    ASSERT_TRUE(m_rig.HasPhysics());
    Biped().Activate(m_rig.m_pModel);
    eRigidBodyState& collider = Collider(BipedRig::kStand);
    EXPECT_EQ(collider.m_pController, &Biped());
    EXPECT_TRUE(collider.HasFlags(eRigidBodyState::FLAG_CHARACTER));
    EXPECT_FALSE(collider.HasFlags(eRigidBodyState::FLAG_ASLEEP));
    EXPECT_EQ(m_rig.World().GetBipeds(), &Biped());
    // A second activation does not link the biped twice.
    Biped().Activate(m_rig.m_pModel);
    // The ring is circular: a lone biped is its own successor. Linking it a second time is what a
    // repeated Activate must avoid.
    EXPECT_EQ(Biped().m_pUpdateNext, &Biped());

    // A ground is planted by hand so that Deactivate has something to forget; a ground kept past
    // this point could outlive the geometry it points to.
    Biped().m_pGroundGeom = m_rig.m_pModel;
    Biped().m_nGroundSubObject = 2;
    Biped().Deactivate(m_rig.m_pModel);
    EXPECT_EQ(Biped().m_pGroundGeom, nullptr);
    EXPECT_EQ(Biped().m_nGroundSubObject, 0);
    // Asks only that the biped has let go of the collider, not that the controller pointer is
    // null.
    EXPECT_NE(collider.m_pController, &Biped());
    EXPECT_FALSE(collider.HasFlags(eRigidBodyState::FLAG_CHARACTER));
    EXPECT_EQ(m_rig.World().GetBipeds(), nullptr);
}

// Activation refuses what it cannot drive: no template, a state outside the
// states or without a collider, a shape on another node.
TEST_F(BipedControllerTest, ActivationRefusesWhatItCannotDrive)
{
    struct Case {
        char const* pWhat;
        int nState;
        bool bTemplate;
    };
    // All four cases run on the same rig, so a case that wrongly activated would also show up in
    // the ones after it. The ragdoll state does have a collider, and is refused for its shape's
    // node alone.
    for (Case c : {Case{"no template", BipedRig::kStand, false}, Case{"outside", 4, true},
                   Case{"no collider", BipedRig::kTail, true}, Case{"other node", BipedRig::kRagdoll, true}}) {
        SCOPED_TRACE(c.pWhat);
        Biped().m_nCurrentState = c.nState;
        // Saved and put back straight after the call, so that the later cases are refused for
        // their own reason and not for a missing template.
        ePhysicsControllerTemplate const* pTemplate = Biped().m_pTemplate;
        if (!c.bTemplate)
            Biped().m_pTemplate = nullptr;
        Biped().Activate(m_rig.m_pModel);
        Biped().m_pTemplate = pTemplate;
        EXPECT_EQ(m_rig.World().GetBipeds(), nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(Collider(i).HasFlags(eRigidBodyState::FLAG_CHARACTER)) << i;
    }
}

TEST_F(BipedControllerTest, ChangeShapeMovesTheNewColliderByTheOffsetOnly)
{
    Biped().Activate(m_rig.m_pModel);
    // A marker that differs from the template's 6. If the shape change wrote the mask again, the
    // check for 99 further down would fail.
    Collider(BipedRig::kCrouch).m_nCollisionMask = 99;
    // Refused: past the states, a state without a collider.
    for (int nState : {4, BipedRig::kTail, -1}) {
        // A refused change must be complete: the current state stays, and the standing collider is
        // still driven afterwards. The index -1 checks the lower bound as well as the upper one.
        EXPECT_FALSE(Biped().ChangeShape(nState, mVec3(0, 0, 1))) << nState;
        EXPECT_EQ(Biped().m_nCurrentState, BipedRig::kStand);
    }
    EXPECT_EQ(Collider(BipedRig::kStand).m_pController, &Biped());

    ASSERT_TRUE(Biped().ChangeShape(BipedRig::kCrouch, mVec3(0, 0, -0.2f)));
    EXPECT_EQ(Biped().m_nCurrentState, BipedRig::kCrouch);
    EXPECT_NE(Collider(BipedRig::kStand).m_pController, &Biped());
    EXPECT_FALSE(Collider(BipedRig::kStand).HasFlags(eRigidBodyState::FLAG_CHARACTER));
    eRigidBodyState& crouch = Collider(BipedRig::kCrouch);
    EXPECT_EQ(crouch.m_pController, &Biped());
    EXPECT_TRUE(crouch.HasFlags(eRigidBodyState::FLAG_CHARACTER));
    // The crouch collider was at (1, 0, 1), and the offset (0, 0, -0.2) takes it to 0.8. It moves
    // from its own place; the caller supplies any difference between the two shapes through the
    // offset.
    EXPECT_TRUE(VecNear(crouch.m_localToWorld.position, {1.0f, 0.0f, 0.8f}));
    EXPECT_EQ(crouch.m_nCollisionMask, 99u);
    EXPECT_EQ(m_rig.World().GetBipeds(), &Biped());

    // From a shape a character does not drive, nothing changes.
    Biped().m_nCurrentState = BipedRig::kRagdoll;
    EXPECT_FALSE(Biped().ChangeShape(BipedRig::kStand, mVec3(0, 0, 0)));
    EXPECT_EQ(Biped().m_nCurrentState, BipedRig::kRagdoll);
    // The ragdoll index was only planted, while the crouch collider is the one being driven, so
    // the index is set back before Deactivate.
    Biped().m_nCurrentState = BipedRig::kCrouch;
    Biped().Deactivate(m_rig.m_pModel);
}

TEST_F(BipedControllerTest, SetCollisionMaskRecomputesEveryCollidersBox)
{
    for (int i = 0; i < 3; ++i) {
        // A box far larger than the shape: if either bound were left as it is, a check below would
        // fail, since 100 is not less than i + 1 and -100 is not above 0.
        Collider(i).m_box.min.Set(-100, -100, -100);
        Collider(i).m_box.max.Set(100, 100, 100);
    }
    Biped().SetCollisionMask(0x30);
    EXPECT_EQ(Biped().GetCollisionMask(), 0x30u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Collider(i).m_nCollisionMask, 0x30u);
        // The stale box gave way to one around the collider.
        EXPECT_LT(Collider(i).m_box.max.x, static_cast<float>(i) + 1.0f);
        EXPECT_GT(Collider(i).m_box.min.z, 0.0f);
    }
}

// The model follows its shape on the collider, except while the collider
// waits to be placed.
TEST_F(BipedControllerTest, PostUpdatePutsTheModelsShapeOnTheCollider)
{
    Biped().m_nCurrentState = BipedRig::kCrouch;
    eRigidBodyState& collider = Collider(BipedRig::kCrouch);
    collider.m_localToWorld.SetH(90.0f);
    collider.m_localToWorld.position.Set(1, 2, 3);
    mOCS out = mOCS::Identity();
    // Works back from the collider to the model: the shape's own offset is taken off the
    // collider's frame. With the shape at -0.2 and the collider at z = 3, the model's origin comes
    // out at 3 + 0.2 = 3.2.
    Biped().PostUpdate(&out, m_rig.m_pModel);
    // The shape sits 0.2 below the model's origin.
    EXPECT_TRUE(VecNear(out.position, {1, 2, 3.2f}));
    EXPECT_TRUE(VecNear(out.forward, collider.m_localToWorld.forward));

    mOCS modelFrame = mOCS::Identity();
    modelFrame.position.Set(7, 8, 9);
    m_rig.m_pModel->ApplyLocalToWorld(modelFrame);
    // With this flag the model's current frame is the answer, not the collider's. The output still
    // holds (1, 2, 3.2) from the call before, so (7, 8, 9) shows that it was written anew.
    collider.m_nFlags |= eRigidBodyState::FLAG_UNPLACED;
    Biped().PostUpdate(&out, m_rig.m_pModel);
    EXPECT_TRUE(VecNear(out.position, {7, 8, 9}));
    EXPECT_TRUE(VecNear(out.forward, {0, 1, 0}));

    // A shape the character does not drive writes nothing.
    Biped().m_nCurrentState = BipedRig::kRagdoll;
    // A marker compared with zero tolerance, so any write at all is caught.
    out.position.Set(-1, -1, -1);
    Biped().PostUpdate(&out, m_rig.m_pModel);
    EXPECT_TRUE(VecNear(out.position, {-1, -1, -1}, 0.0f));
}

TEST_F(BipedControllerTest, TheColliderHeightIsHowFarTheShapeReachesBelow)
{
    struct Case {
        int nState;
        float fHeight;
    };
    // State 3 has no collider and 9 is past the four states; both answer 0 instead of reading
    // through a missing entry.
    for (Case c :
         {Case{BipedRig::kStand, 0.5f}, Case{BipedRig::kCrouch, 0.5f}, Case{BipedRig::kTail, 0.0f}, Case{9, 0.0f}}) {
        Biped().m_nCurrentState = c.nState;
        EXPECT_FLOAT_EQ(Biped().GetColliderHeight(), c.fHeight) << c.nState;
    }
}

// --- Controller operations -----------------------------------------------------

TEST_F(BipedControllerTest, TheControllerOperationsActOnTheCurrentCollider)
{
    eRigidBodyState& collider = Collider(BipedRig::kStand);
    collider.m_linearVelocity.Set(1, 2, 3);
    mVec3 velocity, linear, angular;
    // The index 5 and the point (9, 9, 9) make no difference: the character is treated as not
    // spinning, so each point of it has the collider's linear velocity.
    Biped().GetVelocity(5, mVec3(9, 9, 9), &velocity);
    EXPECT_TRUE(VecNear(velocity, {1, 2, 3}, 0.0f));
    Biped().GetVelocity(5, &linear, &angular);
    EXPECT_TRUE(VecNear(linear, {1, 2, 3}, 0.0f));
    EXPECT_TRUE(VecNear(angular, {0, 0, 0}, 0.0f));
    // Velocity x goes from 1 to 2. The impulse takes effect at once, with no update in between.
    Biped().ApplyImpulse(0, mVec3(1, 0, 0), mVec3(5, 5, 5));
    EXPECT_TRUE(VecNear(collider.m_linearVelocity, {2, 2, 3}, 0.0f));
    // Forces and positioned impulses are ignored by a character. The values of 100 are large
    // enough that an effect could not hide in a comparison with zero tolerance.
    Biped().ApplyForce(0, mVec3(100, 0, 0), mVec3(1, 1, 1));
    Biped().ApplyPositionedImpulse(0, mVec3(0, 0, 0), mVec3(100, 0, 0));
    EXPECT_TRUE(VecNear(collider.m_linearVelocity, {2, 2, 3}, 0.0f));
    Biped().SetPosition(0, mVec3(4, 5, 6));
    mVec3 position;
    Biped().GetPosition(0, &position);
    EXPECT_TRUE(VecNear(position, {4, 5, 6}, 0.0f));
    mOCS frame;
    Biped().GetLocalToWorld(0, &frame);
    EXPECT_TRUE(VecNear(frame.position, {4, 5, 6}, 0.0f));

    // An invalid state answers zeros and an identity frame.
    Biped().m_nCurrentState = BipedRig::kTail;
    // Both outputs still hold values from the earlier calls, and so does the frame below, at (4,
    // 5, 6); an invalid state has to overwrite them, not merely return.
    Biped().GetVelocity(0, &linear, &angular);
    EXPECT_TRUE(VecNear(linear, {0, 0, 0}, 0.0f));
    Biped().GetLocalToWorld(0, &frame);
    EXPECT_TRUE(VecNear(frame.position, {0, 0, 0}, 0.0f));
    // The standing collider is no longer the current one, so its velocity must stay at (2, 2, 3).
    Biped().ApplyImpulse(0, mVec3(1, 0, 0), mVec3(0, 0, 0));
    EXPECT_TRUE(VecNear(collider.m_linearVelocity, {2, 2, 3}, 0.0f));
}

// A mass from data that is not a positive number is immovable, never an
// infinite or negative inverse mass.
TEST_F(BipedControllerTest, TheInverseMassIsZeroForAMassThatIsNotPositive)
{
    struct Case {
        float fMass;
        float fInvMass;
    };
    float const kInf = std::numeric_limits<float>::infinity();
    for (Case c : {Case{2.0f, 0.5f}, Case{1.0f, 1.0f}, Case{0.0f, 0.0f}, Case{-3.0f, 0.0f}, Case{kInf, 0.0f},
                   Case{std::nanf(""), 0.0f}}) {
        // The configuration is changed after the reset and the next call already follows it: the
        // mass is read at each call, not kept. A mass of 2 gives 1 / 2 = 0.5. NaN fails every
        // ordered comparison, so a guard written as "mass <= 0" would let it through, whereas
        // "mass > 0" does not.
        m_rig.Config(BipedRig::kStand).m_fMass = c.fMass;
        // Starts at a value no case expects, so an output left unwritten fails the check.
        float fInvMass = -1.0f;
        // The inverse inertia must come back as zero for each mass, the valid ones included: no
        // impulse can turn a character.
        mVec3 invInertia(1, 1, 1);
        Biped().GetInvMass(3, &fInvMass, &invInertia);
        EXPECT_EQ(fInvMass, c.fInvMass) << c.fMass;
        EXPECT_TRUE(VecNear(invInertia, {0, 0, 0}, 0.0f));
    }
    Biped().m_nCurrentState = BipedRig::kTail;
    float fInvMass = -1.0f;
    mVec3 invInertia;
    Biped().GetInvMass(0, &fInvMass, &invInertia);
    EXPECT_EQ(fInvMass, 0.0f);
}

TEST_F(BipedControllerTest, SnapsAndWallWalkingResetWhatTheyMust)
{
    Biped().m_pGroundGeom = m_rig.m_pModel;
    Biped().m_nGroundSubObject = 1;
    Biped().m_fFallSpeed = 4.0f;
    // One contact in the list, so that the count of 0 after the snap means it was emptied.
    Biped().m_contacts.Add(mVec3(0, 0, 0), mVec3(0, 0, 1), nullptr, nullptr);
    Biped().OnSnappedTo();
    EXPECT_EQ(Biped().m_pGroundGeom, nullptr);
    EXPECT_EQ(Biped().m_nGroundSubObject, 0);
    EXPECT_EQ(Biped().m_fFallSpeed, 0.0f);
    EXPECT_EQ(Biped().m_contacts.m_nCount, 0);

    Biped().EnableWallWalk(true);
    // Stands for gravity already turned to a wall. Enabling again must not turn it back to (0, 0,
    // -1); only switching off does that.
    Biped().m_gravityDir.Set(1, 0, 0);
    Biped().EnableWallWalk(true);
    EXPECT_TRUE(VecNear(Biped().m_gravityDir, {1, 0, 0}, 0.0f));
    Biped().EnableWallWalk(false);
    EXPECT_FALSE(Biped().m_bWallWalk);
    EXPECT_TRUE(VecNear(Biped().m_gravityDir, {0, 0, -1}, 0.0f));
}

TEST_F(BipedControllerTest, ACopyTakesEveryField)
{
    Biped().m_nCurrentState = 1;
    Biped().m_gravityDir.Set(0, 1, 0);
    Biped().m_fFallSpeed = 3.0f;
    Biped().m_desiredVelocity.Set(1, 2, 0);
    Biped().m_bWallWalk = true;
    Biped().m_contacts.Add(mVec3(1, 0, 0), mVec3(0, 0, 1), m_rig.m_pModel, nullptr);
    eBipedController copy(nullptr);
    // The copy is built without a model and takes the source's here, along with the states.
    copy.AssignCopy(&Biped());
    EXPECT_EQ(copy.m_nCurrentState, 1);
    EXPECT_EQ(copy.m_states.GetSize(), 4);
    // The states are copied with their pointers, so the copy refers to the same colliders as the
    // source and has none of its own.
    EXPECT_EQ(copy.m_states[2].m_pCollider, &Collider(2));
    EXPECT_TRUE(VecNear(copy.m_gravityDir, {0, 1, 0}, 0.0f));
    EXPECT_EQ(copy.m_fFallSpeed, 3.0f);
    EXPECT_TRUE(VecNear(copy.m_desiredVelocity, {1, 2, 0}, 0.0f));
    EXPECT_TRUE(copy.m_bWallWalk);
    EXPECT_EQ(copy.m_fSlopeLimit, 50.0f);
    EXPECT_EQ(copy.GetCollisionMask(), 6u);
    ASSERT_EQ(copy.m_contacts.m_nCount, 1);
    EXPECT_EQ(copy.m_contacts.m_entries[0].pOwner, m_rig.m_pModel);
    EXPECT_EQ(copy.m_pModel, m_rig.m_pModel);
    EXPECT_EQ(copy.m_pUpdateNext, nullptr);
}

// --- Queries -----------------------------------------------------------------

TEST_F(BipedControllerTest, GroundFallAndSlideQueries)
{
    BodyGeom floor;
    struct Case {
        char const* pWhat;
        bool bGround;
        float fDistance;
        float fFallSpeed;
        bool bSteep;
        bool bSlide;
        bool bOnGround;
        bool bFalling;
        bool bSliding;
    };
    // The table covers three rules. On ground: a ground is set and the gap is within 0.001.
    // Falling: the fall speed is positive, no ground lies within 0.002 and the slope is not steep.
    // Sliding: there is no ground, and the slope is steep or the surface slides. Between the two
    // distances, as at 0.0015, the character neither stands nor falls, which keeps a tiny gap from
    // flickering between the two states. On a slide surface in the air it both falls and slides.
    Case const cases[] = {
        {"standing", true, 0.0f, 0.0f, false, false, true, false, false},
        {"hovering within 0.001", true, 0.0009f, 1.0f, false, false, true, false, false},
        {"hovering within 0.002", true, 0.0015f, 1.0f, false, false, false, false, false},
        {"hovering higher", true, 0.003f, 1.0f, false, false, false, true, false},
        {"in the air", false, 0.0f, 1.0f, false, false, false, true, false},
        {"rising", false, 0.0f, -1.0f, false, false, false, false, false},
        {"down a steep slope", false, 0.0f, 1.0f, true, false, false, false, true},
        {"down a slide surface", false, 0.0f, 1.0f, false, true, false, true, true},
        {"on a slide surface", true, 0.0f, 1.0f, false, true, true, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Biped().m_pGroundGeom = c.bGround ? &floor : nullptr;
        Biped().m_fGroundDistance = c.fDistance;
        Biped().m_fFallSpeed = c.fFallSpeed;
        Biped().m_bSteepSlope = c.bSteep;
        Biped().m_bSlideSurface = c.bSlide;
        EXPECT_EQ(Biped().IsOnGround(), c.bOnGround);
        EXPECT_EQ(Biped().IsFalling(), c.bFalling);
        EXPECT_EQ(Biped().IsSliding(), c.bSliding);
    }
    // The floor is a local and ends with this test body, before the fixture's rig is torn down, so
    // the pointer to it must not stay behind.
    Biped().m_pGroundGeom = nullptr;
}

// Standing on another character: the ground is set, but it is not ground;
// the character does not fall while within 0.002 of it.
TEST_F(BipedControllerTest, AnotherCharacterIsNotGround)
{
    eDynamicModel other(nullptr);
    auto* pOtherBiped = new (&m_rig.m_pool) eBipedController(&other);
    ASSERT_TRUE(other.m_physicsControllers.Add(pOtherBiped));
    // The index selects which of the model's controllers is in charge; only now does the model
    // count as a character.
    other.m_nCurrentController = 0;
    Biped().m_pGroundGeom = &other;
    Biped().m_fGroundDistance = 0.0005f;
    Biped().m_fFallSpeed = 2.0f;
    EXPECT_FALSE(Biped().IsOnGround());
    EXPECT_FALSE(Biped().IsFalling());
    // A model with no character on it is ground.
    other.m_nCurrentController = -1;
    // The other biped is still in the model's list; with the index at -1 it is not current, and
    // that alone decides. The gap of 0.0005 is within 0.001, so the model is stood on.
    EXPECT_TRUE(Biped().IsOnGround());
    Biped().m_pGroundGeom = nullptr;
}

// --- Contact callbacks ---------------------------------------------------------

class BipedContactTest : public BipedControllerTest {
protected:
    // A contact with a normal of elevation fElevation (degrees) heading +y.
    eContact Contact(float fElevation, eGeom const* pGeom, eSurface const* pSurface = nullptr, int nSub = 0)
    {
        // Elevation is the angle of the normal above the horizontal, not the slope's own angle: 90
        // gives about (0, 0, 1), a flat floor, and 0 gives (0, -1, 0), a wall. A slope of 50
        // degrees therefore has an elevation of 40. The normal leans toward -y, so the surface
        // rises along +y.
        float const a = fElevation * mDEG_TO_RAD;
        return ContactWithNormal(mVec3(0.0f, -std::cos(a), std::sin(a)), pGeom, pSurface, nSub);
    }
    static eContact ContactWithNormal(mVec3 const& normal, eGeom const* pGeom, eSurface const* pSurface = nullptr,
                                      int nSub = 0)
    {
        // Braces zero the fields that are not set below, so no contact carries leftover values
        // into a callback.
        eContact contact{};
        contact.normal = normal;
        contact.position.Set(0.0f, 0.0f, 0.0f);
        contact.geom = pGeom;
        contact.owner = pGeom;
        contact.surface = pSurface;
        contact.subIndex = nSub;
        return contact;
    }
    // The callbacks add to these fields and do not reset them first, so each case starts from
    // here. Called at the end of a test it also drops pointers to local bodies before they go out
    // of scope. The conveyor velocity, the ground frame and the wall walking flag are not touched.
    void Clear()
    {
        Biped().m_pGroundGeom = nullptr;
        Biped().m_nGroundSubObject = 0;
        Biped().m_bSteepSlope = false;
        Biped().m_bSlideSurface = false;
        Biped().m_pSlideSurface = nullptr;
        Biped().m_contacts.Clear();
    }

    BodyGeom m_floor;
};

// At slope limit 50: ground from elevation 40 (inclusive) up, steep below
// it unless within 5 degrees of a wall, overhangs steep too.
TEST_F(BipedContactTest, TheElevationSortsGroundFromSteepSlopes)
{
    // The smallest vertical component whose elevation the test computes as
    // at least 40, and the float just below it.
    float fBoundary = std::sin(40.0f * mDEG_TO_RAD);
    // Rounding can put the arcsine of sin(40) on either side of 40. This loop climbs one float at
    // a time until the computed elevation reaches 40, and the next one steps down while the lower
    // neighbour still does, which leaves the smallest float that passes.
    while (mAsin(fBoundary) * mRAD_TO_DEG < 40.0f)
        fBoundary = std::nextafter(fBoundary, 1.0f);
    while (mAsin(std::nextafter(fBoundary, 0.0f)) * mRAD_TO_DEG >= 40.0f)
        fBoundary = std::nextafter(fBoundary, 0.0f);
    // One float lower, the computed elevation is under 40, so the two cases built from this pair
    // differ by the least possible amount and pin the limit as inclusive.
    float const fBelow = std::nextafter(fBoundary, 0.0f);
    // Builds the normal from its vertical part and not from an angle, so the exact float found
    // above reaches the callback; the horizontal part only brings the length to 1.
    auto normal = [](float z) { return mVec3(0.0f, std::sqrt(1.0f - z * z), z); };

    struct Case {
        char const* pWhat;
        mVec3 normal;
        bool bGround;
        bool bSteep;
    };
    auto elevation = [](float e) {
        float const a = e * mDEG_TO_RAD;
        return mVec3(0.0f, -std::cos(a), std::sin(a));
    };
    // With limit 50 the ground starts at 90 - 50 = 40. From there down to 5 the slope is steep,
    // and within 5 degrees of horizontal the normal belongs to a wall, which sets neither. Below
    // that band an overhang is steep again.
    Case const cases[] = {
        {"flat", mVec3(0, 0, 1), true, false},          {"45", elevation(45.0f), true, false},
        {"40 exactly", normal(fBoundary), true, false}, {"just below 40", normal(fBelow), false, true},
        {"30", elevation(30.0f), false, true},          {"5", elevation(5.0f), false, true},
        {"4.9", elevation(4.9f), false, false},         {"-4.9", elevation(-4.9f), false, false},
        {"-30", elevation(-30.0f), false, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Clear();
        eContact contact = ContactWithNormal(c.normal, &m_floor);
        // A null collector is accepted: there are then no swept contacts to re-tilt, and the
        // sorting is the same.
        eBipedController::ProcessContactCallBack(nullptr, &Biped(), &contact, 1);
        EXPECT_EQ(Biped().m_pGroundGeom, c.bGround ? &m_floor : nullptr);
        EXPECT_EQ(Biped().m_bSteepSlope, c.bSteep);
        if (c.bGround) {
            // The floor is not a dynamic model, so no collider index is kept even though the
            // contact carries sub-index 0.
            EXPECT_EQ(Biped().m_nGroundSubObject, -1);
        }
        // The probe's callback takes ground alone.
        Clear();
        eBipedController::ProcessGroundOnlyContactCallBack(nullptr, &Biped(), &contact, 1);
        EXPECT_EQ(Biped().m_pGroundGeom, c.bGround ? &m_floor : nullptr);
        EXPECT_FALSE(Biped().m_bSteepSlope);
        EXPECT_EQ(Biped().m_contacts.m_nCount, 0);
    }
}

// Ground that is exactly a dynamic model keeps its collider and frame, for
// the next update's ride.
TEST_F(BipedContactTest, AModelGroundKeepsItsColliderAndFrame)
{
    eDynamicModel platform(nullptr);
    ASSERT_TRUE(platform.m_colliders.SetSize(2, eRigidBodyState()));
    platform.m_colliders[1].m_localToWorld.position.Set(3, 4, 5);
    // Sub-index 1 selects the second of the two colliders, the only one placed at (3, 4, 5), so
    // reading the wrong one would show.
    eContact contact = Contact(90.0f, &platform, nullptr, 1);
    eBipedController::ProcessContactCallBack(nullptr, &Biped(), &contact, 1);
    EXPECT_EQ(Biped().m_pGroundGeom, &platform);
    EXPECT_EQ(Biped().m_nGroundSubObject, 1);
    EXPECT_TRUE(VecNear(Biped().m_groundFrame.position, {3, 4, 5}, 0.0f));

    // A class derived from the model is ground without a collider or frame.
    DerivedGroundModel derived(nullptr);
    ASSERT_TRUE(derived.m_colliders.SetSize(2, eRigidBodyState()));
    derived.m_colliders[1].m_localToWorld.position.Set(6, 7, 8);
    contact.geom = &derived;
    // Nothing is cleared in between: the later ground contact replaces the earlier ground.
    eBipedController::ProcessContactCallBack(nullptr, &Biped(), &contact, 1);
    EXPECT_EQ(Biped().m_pGroundGeom, &derived);
    // The contact still has sub-index 1, so the -1 comes from the geometry's type and not from the
    // contact.
    EXPECT_EQ(Biped().m_nGroundSubObject, -1);
    // The frame is left over from the platform. It is meaningless without a collider index, so
    // code that reads it must check the index first.
    EXPECT_TRUE(VecNear(Biped().m_groundFrame.position, {3, 4, 5}, 0.0f));
    Clear();
}

TEST_F(BipedContactTest, SurfaceFlagsPassThroughSlideAndConvey)
{
    WalkSurface passThrough(1, 0x01);
    WalkSurface slide(1, 0x02);
    Clear();
    // Without the flag the first of these would be ground and the second a steep slope, so both
    // outcomes are shown to be suppressed. They share owner and surface and therefore fill one
    // entry in the contact list.
    eContact contacts[] = {Contact(90.0f, &m_floor, &passThrough), Contact(30.0f, &m_floor, &passThrough)};
    eBipedController::ProcessContactCallBack(nullptr, &Biped(), contacts, 2);
    EXPECT_EQ(Biped().m_pGroundGeom, nullptr);
    EXPECT_FALSE(Biped().m_bSteepSlope);
    // Still recorded for the game's surface events.
    EXPECT_EQ(Biped().m_contacts.m_nCount, 1);

    eContact onSlide = Contact(60.0f, &m_floor, &slide);
    // The probe's callback does take a slide surface as ground, but leaves the slide flag to the
    // full callback called next.
    eBipedController::ProcessGroundOnlyContactCallBack(nullptr, &Biped(), &onSlide, 1);
    EXPECT_EQ(Biped().m_pGroundGeom, &m_floor);
    EXPECT_FALSE(Biped().m_bSlideSurface);
    eBipedController::ProcessContactCallBack(nullptr, &Biped(), &onSlide, 1);
    EXPECT_TRUE(Biped().m_bSlideSurface);
    EXPECT_EQ(Biped().m_pSlideSurface, &slide);

    // A conveyor of heading 90 and speed 2 runs along -x; on a geometry
    // turned by heading 90 as well (flag 0x20) it runs along -y. The last
    // conveyor wins, in either callback.
    WalkSurface conveyor(1, 0x08);
    // Heading 0 points along +y and a positive heading turns toward -x, so 90 at speed 2 gives
    // (-2, 0, 0). Where the geometry's heading is added, 90 + 90 = 180 gives (0, -2, 0).
    conveyor.m_fConveyorHeading = 90.0f;
    conveyor.m_fConveyorSpeed = 2.0f;
    WalkSurface turning(1, 0x08 | 0x20);
    turning.m_fConveyorHeading = 90.0f;
    turning.m_fConveyorSpeed = 2.0f;
    BodyGeom turned;
    mOCS frame = mOCS::Identity();
    frame.SetH(90.0f);
    turned.ApplyLocalToWorld(frame);
    eContact belts[] = {Contact(90.0f, &turned, &turning), Contact(90.0f, &m_floor, &conveyor)};
    // A count of 1 passes the turning belt alone; the call after it passes both, and the plain
    // one, being last, overwrites the velocity.
    eBipedController::ProcessContactCallBack(nullptr, &Biped(), belts, 1);
    EXPECT_TRUE(VecNear(Biped().m_conveyorVelocity, {0, -2, 0}, 1e-5f));
    eBipedController::ProcessGroundOnlyContactCallBack(nullptr, &Biped(), belts, 2);
    EXPECT_TRUE(VecNear(Biped().m_conveyorVelocity, {-2, 0, 0}, 1e-5f));
    eGeom::CleanNeedsUpdateList();
    Clear();
}

TEST_F(BipedContactTest, WallWalkingSumsTheNormalsAndDoesNotReTilt)
{
    WalkSurface noWallWalk(1, 0x10);
    Biped().m_bWallWalk = true;
    Biped().m_wallNormalSum.Set(0, 0, 0);
    // The third normal is on a surface with flag 0x10 and must be left out. The other two add up
    // to (1, 1, 0), which at unit length is (0.707, 0.707, 0); with the third included, z would
    // not be 0.
    eContact contacts[] = {ContactWithNormal(mVec3(1, 0, 0), &m_floor), ContactWithNormal(mVec3(0, 1, 0), &m_floor),
                           ContactWithNormal(mVec3(0, 0, 1), &m_floor, &noWallWalk)};
    eContactCollector collector{};
    collector.Clear();
    // A 45-degree contact would be given a flat copy in ordinary walking, so a count that stays at
    // 1 shows that wall walking skips that step.
    collector.contacts[eContactCollector::kSwept][0] = Contact(45.0f, &m_floor);
    collector.count[eContactCollector::kSwept] = 1;
    eBipedController::ProcessContactCallBack(&collector, &Biped(), contacts, 3);
    float const h = std::sqrt(0.5f);
    EXPECT_TRUE(VecNear(Biped().m_wallNormalSum, {h, h, 0}));
    EXPECT_EQ(collector.count[eContactCollector::kSwept], 1);
    // Clear does not reset this flag, so it is switched off here.
    Biped().m_bWallWalk = false;
    Clear();
}

// Walkable slopes get flat copies and too-steep ones vertical copies, so
// the slide neither runs down the first nor climbs the second; not on a
// slide surface.
TEST_F(BipedContactTest, SweptContactsAreReTiltedByTheSlopeLimit)
{
    struct Case {
        float fElevation;
        WalkSurface* pSurface;
        float fCopyZ;
    };
    WalkSurface slide(1, 0x02);
    // The copy's expected normal z is 1 for a flat copy and 0 for a vertical one; -1 marks the
    // case that gets none. Elevation 45 is above the limit of 40 and 30 is below it.
    for (Case c : {Case{45.0f, nullptr, 1.0f}, Case{30.0f, nullptr, 0.0f}, Case{45.0f, &slide, -1.0f}}) {
        SCOPED_TRACE(c.fElevation);
        Clear();
        eContactCollector collector{};
        collector.Clear();
        eContact slope = Contact(c.fElevation, &m_floor, c.pSurface);
        collector.contacts[eContactCollector::kSwept][0] = slope;
        collector.count[eContactCollector::kSwept] = 1;
        // The same slope goes in twice: as the contact to sort, and in the collector's swept list,
        // where the copies are appended.
        eBipedController::ProcessContactCallBack(&collector, &Biped(), &slope, 1);
        if (c.fCopyZ < 0.0f) {
            EXPECT_EQ(collector.count[eContactCollector::kSwept], 1);
            continue;
        }
        ASSERT_EQ(collector.count[eContactCollector::kSwept], 2);
        // The copy goes after the original, which stays at index 0, so the slide has to respect
        // both planes.
        EXPECT_NEAR(collector.contacts[eContactCollector::kSwept][1].normal.z, c.fCopyZ, 1e-5f);
    }
    Clear();
}

// The contact list keeps 8 distinct owner-and-surface pairs; a simulated
// body touched gets an external contact with the character's collider.
TEST_F(BipedContactTest, CollectingRecordsContactsAndPushesSimulatedBodies)
{
    ASSERT_TRUE(m_rig.HasPhysics());
    // Ten surfaces on one floor make ten distinct pairs. The list takes the first eight and drops
    // the last two; it does not push out older entries.
    WalkSurface surfaces[10];
    eContact contacts[12];
    for (int i = 0; i < 10; ++i)
        contacts[i] = Contact(90.0f, &m_floor, &surfaces[i]);
    // Repeats the pair of entry 1 at another point. That entry must keep its first point, (0, 0,
    // 0), and not move to (5, 5, 5).
    contacts[10] = contacts[1];
    contacts[10].position.Set(5, 5, 5);
    eDynamicModel crate(nullptr);
    ASSERT_TRUE(crate.m_colliders.SetSize(2, eRigidBodyState()));
    TestSimulatedController simulated;
    crate.m_colliders[1].m_pController = &simulated;
    // Last in the array, when the list is already full: the push must not depend on the contact
    // having been recorded.
    contacts[11] = Contact(0.0f, &crate, nullptr, 1);
    contacts[11].position.Set(0.5f, 0, 1);
    Clear();
    eBipedController::CollectContactCallBack(nullptr, &Biped(), contacts, 12);
    ASSERT_EQ(Biped().m_contacts.m_nCount, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Biped().m_contacts.m_entries[i].pSurface, &surfaces[i]) << i;
    EXPECT_TRUE(VecNear(Biped().m_contacts.m_entries[1].point, {0, 0, 0}, 0.0f));
    EXPECT_EQ(m_rig.World().GetExternalContactCount(), 1);
    // Collecting alone takes no ground.
    EXPECT_EQ(Biped().m_pGroundGeom, nullptr);

    // A model's collider of no simulated controller is not pushed, and a
    // null user data does nothing.
    crate.m_colliders[1].m_pController = nullptr;
    // The total stays at 1 from before, so neither this call nor the one with null user data adds
    // an external contact.
    eBipedController::CollectContactCallBack(nullptr, &Biped(), &contacts[11], 1);
    eBipedController::ProcessContactCallBack(nullptr, nullptr, &contacts[11], 1);
    EXPECT_EQ(m_rig.World().GetExternalContactCount(), 1);
    Clear();
}

} // namespace
