// The character's movement step, in the three-room world with walls,
// floors and ramps as static mesh models and platforms as animated models.
#include "math/mMath.h"
#include "physics/dynamics/eBipedController.h"
#include "physics/dynamics/eBipedControllerTemplate.h"
#include "physics/dynamics/eKeyframedController.h"
#include "physics/dynamics/ePhysics.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/physics/BipedRig.h"
#include "tests/fixtures/physics/TestSimulatedController.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float kGravity = 9.8f;
// One frame at 60 Hz.
constexpr int kFrame = 10;

// A ramp across x0..x1 rising along +y from (y0, z0) at the angle
// (degrees) over the run, facing up and back.
std::vector<MeshTri> Ramp(float x0, float x1, float y0, float z0, float fRun, float fAngle)
{
    float const fRise = fRun * std::tan(fAngle * mDEG_TO_RAD);
    mVec3 const a(x0, y0, z0), b(x1, y0, z0), c(x1, y0 + fRun, z0 + fRise), d(x0, y0 + fRun, z0 + fRise);
    return {MeshTri{a, b, c}, MeshTri{a, c, d}};
}

// The scene and one character: a sphere of radius 0.5 as the collider of an
// animated model, driven by a biped controller made and reset as a model
// reset makes it.
class BipedMovementTest : public testing::Test {
protected:
    BipedMovementTest()
    {
        auto* pConfig = new (&m_scene.m_pool) eBipedControllerConfig(&m_template);
        pConfig->m_name.Set("body");
        m_template.m_controllerConfigs.Add(pConfig);
    }
    ~BipedMovementTest() override
    {
        for (eBipedController* pBiped : m_bipeds)
            delete pBiped;
    }

    eStaticModel* Static(mVec3 const& p, std::vector<MeshTri> const& tris, float fRadius)
    {
        eMeshShape shape(nullptr);
        BuildMesh(shape, Around(tris, p));
        return m_scene.AddStaticModel(p, m_scene.ReadStaticMesh(shape), fRadius);
    }
    // The room's floor at z = 0.
    void AddFloor() { Static({5, 5, 0}, Floor(0, 0, 10, 10, 0), 8.0f); }

    // A character standing (its centre) at p, placed and registered.
    eBipedController* AddCharacter(mVec3 const& p)
    {
        eSphereShape* pBody = m_scene.NewSphere(0.5f);
        pBody->m_name.Set("body");
        eDynamicModel* pModel = m_scene.AddDynamicModel(p, {pBody}, 1.0f);
        auto* pBiped = new (&m_scene.m_pool) eBipedController(pModel);
        m_bipeds.push_back(pBiped);
        pBiped->m_pTemplate = &m_template;
        pBiped->m_pModel = pModel;
        pBiped->Reset(&m_scene.m_pool, true);
        eRigidBodyState& collider = pModel->m_colliders[0];
        collider.m_nFlags = eRigidBodyState::FLAG_REGISTERED | eRigidBodyState::FLAG_CHARACTER;
        collider.m_pController = pBiped;
        collider.m_localToWorld = mOCS::Identity();
        collider.m_localToWorld.position = p;
        return pBiped;
    }
    static eRigidBodyState& Collider(eBipedController* pBiped) { return *pBiped->m_states[0].m_pCollider; }
    static mVec3 const& Position(eBipedController* pBiped) { return Collider(pBiped).m_localToWorld.position; }
    static void Frames(eBipedController* pBiped, int nCount, int nTicks = kFrame)
    {
        for (int i = 0; i < nCount; ++i)
            pBiped->Update(cTimeValue(nTicks), kGravity);
    }

    CollisionWalkScene m_scene;
    eBipedControllerTemplate m_template{nullptr};
    std::vector<eBipedController*> m_bipeds;
};

// Standing still on flat ground: each frame's fall sweep (9.8 / 60^2, about
// 0.0027) meets the floor at once, the fall speed goes back to about 0, and
// only the rotation is written.
TEST_F(BipedMovementTest, StandingOnFlatGroundOnlyWritesTheRotation)
{
    AddFloor();
    eBipedController* pBiped = AddCharacter({5, 5, 0.5f});
    Collider(pBiped).m_linearVelocity.Set(7, 7, 7);
    pBiped->m_desiredOrientation.SetH(30.0f);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        pBiped->Update(cTimeValue(kFrame), kGravity);
        EXPECT_EQ(Position(pBiped).x, 5.0f);
        EXPECT_EQ(Position(pBiped).y, 5.0f);
        EXPECT_EQ(Position(pBiped).z, 0.5f);
        EXPECT_LT(pBiped->m_fFallSpeed, 0.01f);
        EXPECT_TRUE(pBiped->IsOnGround());
        EXPECT_FALSE(pBiped->IsFalling());
    }
    EXPECT_TRUE(VecNear(Collider(pBiped).m_linearVelocity, {7, 7, 7}, 0.0f));
    EXPECT_TRUE(VecNear(Collider(pBiped).m_localToWorld.forward, pBiped->m_desiredOrientation.forward, 0.0f));
    ASSERT_GE(pBiped->m_contacts.m_nCount, 1);
    EXPECT_NEAR(pBiped->m_contacts.m_entries[0].normal.z, 1.0f, 1e-4f);
}

// At rest in the air: a 10-tick frame's fall step (0.0027) is swept and the
// character starts to fall; a 6-tick frame's (0.00098) is too short to
// sweep, so it never starts.
TEST_F(BipedMovementTest, AFallStartsOnlyWhenItsFirstStepIsSwept)
{
    eBipedController* pTen = AddCharacter({3, 3, 5});
    eBipedController* pSix = AddCharacter({7, 7, 5});
    pTen->Update(cTimeValue(10), kGravity);
    pSix->Update(cTimeValue(6), kGravity);
    EXPECT_NEAR(Position(pTen).z, 5.0f - kGravity / 3600.0f, 1e-5f);
    EXPECT_NEAR(pTen->m_fFallSpeed, kGravity / 60.0f, 1e-3f);
    EXPECT_TRUE(pTen->IsFalling());
    EXPECT_NEAR(Collider(pTen).m_linearVelocity.z, -kGravity / 60.0f, 1e-3f);
    EXPECT_EQ(Position(pSix).z, 5.0f);
    EXPECT_EQ(pSix->m_fFallSpeed, 0.0f);
    Frames(pSix, 10, 6);
    EXPECT_EQ(Position(pSix).z, 5.0f);
    Frames(pTen, 10);
    EXPECT_NEAR(pTen->m_fFallSpeed, 11.0f * kGravity / 60.0f, 0.01f);
}

// A frame of no time used to divide by zero and leave NaN in the fall
// speed and position for good: now it moves nothing, and the next frame
// goes on as before.
TEST_F(BipedMovementTest, AFrameOfNoTimeMovesNothing)
{
    AddFloor();
    eBipedController* pBiped = AddCharacter({5, 5, 3});
    Frames(pBiped, 5);
    pBiped->m_desiredVelocity.Set(1, 0, 0);
    pBiped->m_desiredOrientation.SetH(45.0f);
    mVec3 const before = Position(pBiped);
    float const fFallSpeed = pBiped->m_fFallSpeed;
    for (int nTicks : {0, -10}) {
        SCOPED_TRACE(nTicks);
        pBiped->Update(cTimeValue(nTicks), kGravity);
        EXPECT_TRUE(VecNear(Position(pBiped), before, 0.0f));
        EXPECT_EQ(pBiped->m_fFallSpeed, fFallSpeed);
        EXPECT_TRUE(VecNear(Collider(pBiped).m_localToWorld.forward, pBiped->m_desiredOrientation.forward, 0.0f));
    }
    pBiped->Update(cTimeValue(kFrame), kGravity);
    EXPECT_TRUE(std::isfinite(pBiped->m_fFallSpeed));
    EXPECT_TRUE(std::isfinite(Position(pBiped).z));
    EXPECT_LT(Position(pBiped).z, before.z);
    EXPECT_GT(Position(pBiped).x, before.x);
}

// Without collision the character goes straight to its target, through a
// wall, and does not fall.
TEST_F(BipedMovementTest, NoCollisionMovesThroughWalls)
{
    Static({4, 5, 5}, WallX(4, 0, 10, 0, 10, false), 8.0f);
    eBipedController* pBiped = AddCharacter({3, 5, 5});
    pBiped->m_desiredVelocity.Set(60, 0, 0);
    pBiped->m_bNoGravity = true;
    // With collision the walk stops at the wall.
    Frames(pBiped, 3);
    EXPECT_NEAR(Position(pBiped).x, 3.5f, 1e-2f);
    EXPECT_NEAR(Position(pBiped).z, 5.0f, 1e-5f);
    EXPECT_EQ(pBiped->m_fFallSpeed, 0.0f);

    pBiped->m_bNoGravity = false;
    pBiped->m_bNoCollision = true;
    pBiped->m_fFallSpeed = 3.0f;
    mVec3 const start = Position(pBiped);
    pBiped->Update(cTimeValue(kFrame), kGravity);
    EXPECT_TRUE(VecNear(Position(pBiped), {start.x + 1.0f, 5, 5}, 1e-5f));
    pBiped->Update(cTimeValue(kFrame), kGravity);
    EXPECT_TRUE(VecNear(Position(pBiped), {start.x + 2.0f, 5, 5}, 1e-5f));
    EXPECT_EQ(pBiped->m_fFallSpeed, 0.0f);
    EXPECT_EQ(pBiped->m_pGroundGeom, nullptr);
}

// A walk into a wall at a shallow angle slides along it.
TEST_F(BipedMovementTest, AWalkIntoAWallSlidesAlongIt)
{
    AddFloor();
    Static({2, 5, 5}, WallX(2, 0, 10, 0, 10), 8.0f);
    eBipedController* pBiped = AddCharacter({2.6f, 2, 0.5f});
    pBiped->m_desiredVelocity.Set(-1, 4, 0);
    Frames(pBiped, 30);
    EXPECT_NEAR(Position(pBiped).x, 2.5f, 1e-2f);
    EXPECT_GT(Position(pBiped).y, 3.5f);
    EXPECT_NEAR(Position(pBiped).z, 0.5f, 1e-2f);
}

// With wall walking on, landing on a wall turns gravity to the wall's
// inverted normal; switching it off restores (0, 0, -1).
TEST_F(BipedMovementTest, WallWalkingTurnsGravityToTheWall)
{
    Static({2, 5, 5}, WallX(2, 0, 10, 0, 10), 8.0f);
    eBipedController* pBiped = AddCharacter({2.8f, 5, 5});
    pBiped->EnableWallWalk(true);
    pBiped->m_desiredVelocity.Set(-30, 0, 0);
    Frames(pBiped, 3);
    EXPECT_TRUE(VecNear(pBiped->m_gravityDir, {-1, 0, 0}, 1e-4f));
    EXPECT_NEAR(Position(pBiped).x, 2.5f, 1e-2f);
    // Falling toward the wall now keeps the character on it.
    pBiped->m_desiredVelocity.Set(0, 0, 0);
    Frames(pBiped, 10);
    EXPECT_NEAR(Position(pBiped).x, 2.5f, 1e-2f);
    pBiped->EnableWallWalk(false);
    EXPECT_TRUE(VecNear(pBiped->m_gravityDir, {0, 0, -1}, 0.0f));
}

// At slope limit 50 a 45-degree ramp is climbed; a 60-degree slope stops
// the walk as a wall does.
TEST_F(BipedMovementTest, WalkableRampsAreClimbedAndSteepOnesBlock)
{
    AddFloor();
    Static({3, 5, 2}, Ramp(1, 5, 3, 0, 4, 45.0f), 6.0f);
    Static({7, 5, 2}, Ramp(5, 9, 3, 0, 1.5f, 60.0f), 6.0f);
    eBipedController* pClimber = AddCharacter({3, 1, 0.5f});
    eBipedController* pBlocked = AddCharacter({7, 1, 0.5f});
    for (eBipedController* pBiped : {pClimber, pBlocked})
        pBiped->m_desiredVelocity.Set(0, 3, 0);
    Frames(pClimber, 150);
    Frames(pBlocked, 60);
    // Up the ramp, on its surface: the centre 0.5 off the 45-degree face.
    EXPECT_GT(Position(pClimber).y, 5.0f);
    EXPECT_NEAR(Position(pClimber).z, Position(pClimber).y - 3.0f + 0.5f * std::sqrt(2.0f), 0.02f);
    EXPECT_FALSE(pClimber->IsFalling());
    EXPECT_LT(Position(pBlocked).y, 3.2f);
    EXPECT_LT(Position(pBlocked).z, 0.8f);

    // Standing on the 45-degree ramp, the character does not slide back.
    pClimber->m_desiredVelocity.Set(0, 0, 0);
    Frames(pClimber, 5);
    mVec3 const rest = Position(pClimber);
    Frames(pClimber, 30);
    EXPECT_TRUE(VecNear(Position(pClimber), rest, 0.01f));
}

// With the slide-surface flag set the walk is not swept at all.
TEST_F(BipedMovementTest, ASlideSurfaceStopsTheWalk)
{
    eBipedController* pBiped = AddCharacter({5, 5, 5});
    pBiped->m_bNoGravity = true;
    pBiped->m_bSlideSurface = true;
    pBiped->m_desiredVelocity.Set(6, 0, 0);
    pBiped->Update(cTimeValue(kFrame), kGravity);
    EXPECT_TRUE(VecNear(Position(pBiped), {5, 5, 5}, 0.0f));
    EXPECT_FALSE(pBiped->m_bSlideSurface);
    pBiped->Update(cTimeValue(kFrame), kGravity);
    EXPECT_NEAR(Position(pBiped).x, 5.1f, 1e-5f);
}

// The slide-surface flag is cleared before the fall, whose landing on a
// slide surface sets it again: on such a floor the character walks on its
// first frame only, and then moves only as gravity takes it.
TEST_F(BipedMovementTest, OnASlideFloorTheCharacterDoesNotWalk)
{
    // Two floors side by side, the far one a slide surface.
    for (uint32_t nFlags : {0x00u, 0x02u}) {
        float const y0 = nFlags ? 6.0f : 0.0f;
        eMeshShape shape(nullptr);
        BuildMesh(shape, Around(Floor(0, y0, 10, y0 + 4.0f, 0), {5, y0 + 2.0f, 0}));
        m_scene.AddStaticModel({5, y0 + 2.0f, 0}, m_scene.ReadStaticMesh(shape), 6.0f,
                               m_scene.AddSurfaceSet({m_scene.AddSurface(1, nFlags)}));
    }
    for (uint32_t nFlags : {0x00u, 0x02u}) {
        SCOPED_TRACE(nFlags);
        eBipedController* pBiped = AddCharacter({3, nFlags ? 8.0f : 2.0f, 0.5f});
        pBiped->m_desiredVelocity.Set(3, 0, 0);
        Frames(pBiped, 30);
        EXPECT_EQ(pBiped->m_bSlideSurface, nFlags != 0);
        EXPECT_NEAR(Position(pBiped).x, nFlags ? 3.05f : 4.5f, 1e-3f);
        EXPECT_NEAR(Position(pBiped).z, 0.5f, 1e-3f);
    }
}

// On a slide surface gravity is scaled by its first parameter, and the
// fall speed is at least its second times the frame time.
TEST_F(BipedMovementTest, ASlideSurfaceScalesGravityAndSetsAMinimumFall)
{
    WalkSurface slide(1, 0x02);
    slide.m_fSlideGravity = 0.5f;
    struct Case {
        char const* pWhat;
        float fMinFall;
        bool bSurface;
        float fFallSpeed;
    };
    Case const cases[] = {{"scaled", 0.0f, true, 0.5f * kGravity / 60.0f},
                          {"minimum", 12.0f, true, 12.0f / 60.0f},
                          {"no surface kept", 12.0f, false, kGravity / 60.0f}};
    float x = 1.0f;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        x += 2.0f;
        slide.m_fSlideMinFall = c.fMinFall;
        eBipedController* pBiped = AddCharacter({x, 5, 5});
        pBiped->m_bSlideSurface = true;
        pBiped->m_pSlideSurface = c.bSurface ? &slide : nullptr;
        pBiped->Update(cTimeValue(kFrame), kGravity);
        EXPECT_NEAR(pBiped->m_fFallSpeed, c.fFallSpeed, 1e-3f);
        EXPECT_NEAR(Position(pBiped).z, 5.0f - c.fFallSpeed / 60.0f, 1e-5f);
        // Nothing slid on this frame: the next one falls as usual.
        EXPECT_FALSE(pBiped->m_bSlideSurface);
        EXPECT_EQ(pBiped->m_pSlideSurface, nullptr);
    }
}

// A character that moves is written back upright, with the heading of the
// desired orientation and the velocity of the walk and the fall; walking on
// walls it keeps the whole orientation.
TEST_F(BipedMovementTest, AMovingCharacterKeepsOnlyItsHeading)
{
    for (bool bWallWalk : {false, true}) {
        SCOPED_TRACE(bWallWalk);
        eBipedController* pBiped = AddCharacter({bWallWalk ? 7.0f : 3.0f, 5, 5});
        pBiped->EnableWallWalk(bWallWalk);
        pBiped->m_desiredVelocity.Set(1, 0, 0);
        pBiped->m_desiredOrientation.SetHPR(30.0f, 20.0f, 10.0f);
        pBiped->Update(cTimeValue(kFrame), kGravity);
        eRigidBodyState const& collider = Collider(pBiped);
        EXPECT_NEAR(Position(pBiped).x, (bWallWalk ? 7.0f : 3.0f) + 1.0f / 60.0f, 1e-5f);
        EXPECT_TRUE(VecNear(collider.m_linearVelocity, {1, 0, -kGravity / 60.0f}, 1e-3f));
        mBasis expected = pBiped->m_desiredOrientation;
        if (!bWallWalk)
            expected.SetH(30.0f);
        EXPECT_TRUE(BasisNear(collider.m_localToWorld, expected, 1e-5f));
    }
}

// Bodies that moved into the character push it out; static geometry does
// not, nor an overlap too small to sweep out of.
TEST_F(BipedMovementTest, OnlyModelsPushTheCharacterOut)
{
    AddFloor();
    eMeshShape* pDeck = m_scene.NewMeshShape(Floor(-1.5f, -1.5f, 1.5f, 1.5f, 0));
    m_scene.AddDynamicModel({7, 7, 2}, {pDeck}, 3.0f);
    struct Case {
        char const* pWhat;
        mVec3 start;
        float fEnd;
    };
    // Clear of the deck's diagonal edge, so it meets the deck's face only.
    Case const cases[] = {{"floor", {2, 2, 0.4f}, 0.4f},
                          {"deck", {7.6f, 6.4f, 2.4f}, 2.5f},
                          {"deck, a hair", {6.4f, 7.6f, 2.4995f}, 2.4995f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        eBipedController* pBiped = AddCharacter(c.start);
        pBiped->m_bNoGravity = true;
        pBiped->Update(cTimeValue(kFrame), kGravity);
        EXPECT_NEAR(Position(pBiped).z, c.fEnd, 1e-4f);
        EXPECT_NEAR(Position(pBiped).x, c.start.x, 1e-5f);
    }
}

// A conveyor touched in one frame moves the character in the next.
TEST_F(BipedMovementTest, AConveyorCarriesTheCharacterInTheNextFrame)
{
    WalkSurface* pBelt = m_scene.AddSurface(1, 0x08);
    pBelt->m_fConveyorHeading = 90.0f;
    pBelt->m_fConveyorSpeed = 2.0f;
    eSurfaceSet* pSet = m_scene.AddSurfaceSet({pBelt});
    eMeshShape shape(nullptr);
    BuildMesh(shape, Around(Floor(0, 0, 10, 10, 0), {5, 5, 0}));
    m_scene.AddStaticModel({5, 5, 0}, m_scene.ReadStaticMesh(shape), 8.0f, pSet);
    eBipedController* pBiped = AddCharacter({5, 5, 0.5f});
    pBiped->Update(cTimeValue(kFrame), kGravity);
    EXPECT_TRUE(VecNear(pBiped->m_conveyorVelocity, {-2, 0, 0}, 1e-5f));
    EXPECT_EQ(Position(pBiped).x, 5.0f);
    Frames(pBiped, 30);
    EXPECT_NEAR(Position(pBiped).x, 5.0f - 1.0f, 0.02f);
    EXPECT_NEAR(Position(pBiped).z, 0.5f, 1e-3f);
}

// Ground carried by its animation moves and turns the character with it;
// ground the world simulates, or another character, does not; nor ground
// that is not exactly an animated model.
TEST_F(BipedMovementTest, TheGroundMovementFollowsAnimatedGroundOnly)
{
    eDynamicModel platform(nullptr);
    ASSERT_TRUE(platform.m_colliders.SetSize(2, eRigidBodyState()));
    mOCS groundFrame = mOCS::Identity();
    groundFrame.position.Set(1, 0, 0);
    platform.m_colliders[1].m_localToWorld = groundFrame;
    eBipedController* pBiped = AddCharacter({2, 0, 1});
    pBiped->m_pGroundGeom = &platform;
    pBiped->m_nGroundSubObject = 1;
    pBiped->m_groundFrame = groundFrame;
    // The platform turned a quarter about its origin and rose by 0.5.
    mOCS now = groundFrame;
    now.SetH(90.0f);
    now.position.z = 0.5f;
    platform.m_colliders[1].m_localToWorld = now;

    mVec3 move;
    mBasis turn;
    pBiped->GetGroundMovement(&Collider(pBiped), &move, &turn);
    // (2, 0, 1) sat 1 along the platform's x: now 1 along its turned x.
    mVec3 expected;
    expected.Xform(mVec3(1, 0, 1), now);
    expected.Sub(expected, Position(pBiped));
    EXPECT_TRUE(VecNear(move, expected, 1e-5f));
    mBasis heading;
    heading.SetH(90.0f);
    EXPECT_TRUE(VecNear(turn.forward, heading.forward, 1e-5f));

    // The platform owns its controllers.
    auto* pSimulated = new (&m_scene.m_pool) TestSimulatedController();
    auto* pOther = new (&m_scene.m_pool) eBipedController(nullptr);
    ASSERT_TRUE(platform.m_physicsControllers.Add(pSimulated));
    ASSERT_TRUE(platform.m_physicsControllers.Add(pOther));
    struct Case {
        char const* pWhat;
        int nCurrent;
        mVec3 gravity;
    };
    for (Case c : {Case{"simulated", 0, {0, 0, -1}}, Case{"character", 1, {0, 0, -1}},
                   Case{"gravity up", -1, {0, 0.6f, 0.8f}}}) {
        SCOPED_TRACE(c.pWhat);
        platform.m_nCurrentController = c.nCurrent;
        pBiped->m_gravityDir = c.gravity;
        pBiped->GetGroundMovement(&Collider(pBiped), &move, &turn);
        EXPECT_TRUE(VecNear(move, {0, 0, 0}, 0.0f));
        EXPECT_TRUE(VecNear(turn.forward, {0, 1, 0}, 0.0f));
    }
    platform.m_nCurrentController = -1;
    pBiped->m_gravityDir.Set(0, 0, -1);

    // Ground of a class derived from the model, moved the same way.
    DerivedGroundModel derived(nullptr);
    ASSERT_TRUE(derived.m_colliders.SetSize(2, eRigidBodyState()));
    derived.m_colliders[1].m_localToWorld = now;
    pBiped->m_pGroundGeom = &derived;
    pBiped->GetGroundMovement(&Collider(pBiped), &move, &turn);
    EXPECT_TRUE(VecNear(move, {0, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(turn.forward, {0, 1, 0}, 0.0f));
    pBiped->m_pGroundGeom = nullptr;
}

// When no sweep meets ground, the probe looks along the gravity direction
// over the shape's bounding radius (0.5): ground that far below is found,
// with the gap as the ground distance, and within 0.001 it is standing on
// ground. Nothing beyond the radius is found.
TEST_F(BipedMovementTest, TheGroundProbeFindsTheGapBelow)
{
    AddFloor();
    struct Case {
        float fGap;
        int nTicks;
        bool bNoGravity;
        bool bFound;
        bool bOnGround;
    };
    // A 6-tick frame's first fall step (0.00098) is not swept, so only the
    // probe can find the floor 0.0005 below; without gravity nothing falls.
    Case const cases[] = {{0.2f, kFrame, true, true, false},
                          {0.0005f, 6, false, true, true},
                          {0.45f, kFrame, true, true, false},
                          {0.7f, kFrame, true, false, false}};
    float x = 1.0f;
    for (Case c : cases) {
        SCOPED_TRACE(c.fGap);
        // Apart, so that no character's sweeps meet another.
        x += 2.0f;
        eBipedController* pBiped = AddCharacter({x, 5, 0.5f + c.fGap});
        pBiped->m_bNoGravity = c.bNoGravity;
        pBiped->Update(cTimeValue(c.nTicks), kGravity);
        EXPECT_EQ(Position(pBiped).z, 0.5f + c.fGap);
        EXPECT_EQ(pBiped->m_bProbeGround, c.bFound);
        EXPECT_EQ(pBiped->m_pGroundGeom != nullptr, c.bFound);
        EXPECT_NEAR(pBiped->m_fGroundDistance, c.bFound ? c.fGap : 0.0f, 1e-4f);
        EXPECT_GE(pBiped->m_fGroundDistance, 0.0f);
        EXPECT_EQ(pBiped->IsOnGround(), c.bOnGround);
        EXPECT_FALSE(pBiped->IsFalling());
    }
}

// Ground found by the probe carries the character only by rising under a
// walk that rises too, and then only by what it rose beyond the gap: the
// push-out lifts the character by the rest.
TEST_F(BipedMovementTest, ProbedGroundLiftsOnlyARisingWalk)
{
    eMeshShape* pDeck = m_scene.NewMeshShape(Floor(-1.5f, -1.5f, 1.5f, 1.5f, 0));
    eDynamicModel* pPlatform = m_scene.AddDynamicModel({3, 5, 1}, {pDeck}, 3.0f);
    // Clear of the deck's diagonal edge, so it meets the deck's face only.
    eBipedController* pBiped = AddCharacter({3.6f, 4.6f, 1.7f});
    eBipedController& biped = *pBiped;
    eRigidBodyState& collider = Collider(pBiped);
    biped.m_bNoGravity = true;

    // The deck 0.2 below is found by the probe.
    biped.Update(cTimeValue(kFrame), kGravity);
    ASSERT_EQ(biped.m_pGroundGeom, pPlatform);
    ASSERT_TRUE(biped.m_bProbeGround);
    EXPECT_NEAR(biped.m_fGroundDistance, 0.2f, 1e-4f);

    // Sliding sideways it does not carry the hovering character.
    eRigidBodyState& deck = pPlatform->m_colliders[0];
    deck.m_localToWorld.position.x = 3.1f;
    biped.Update(cTimeValue(kFrame), kGravity);
    EXPECT_TRUE(VecNear(collider.m_localToWorld.position, {3.6f, 4.6f, 1.7f}, 0.0f));
    ASSERT_TRUE(biped.m_bProbeGround);

    // Rising 0.3 under a walk of 0.5 up: the walk loses the 0.1 the deck
    // rose beyond the gap, the push-out out of the deck gives it back; the
    // sideways part of the deck's move is ridden.
    deck.m_localToWorld.position.Set(3.2f, 5, 1.3f);
    biped.m_desiredVelocity.Set(0, 0, 30);
    biped.Update(cTimeValue(kFrame), kGravity);
    EXPECT_NEAR(collider.m_localToWorld.position.x, 3.7f, 1e-4f);
    EXPECT_NEAR(collider.m_localToWorld.position.y, 4.6f, 1e-4f);
    EXPECT_NEAR(collider.m_localToWorld.position.z, 2.2f, 2e-3f);
}

// The ride in an update: an animated platform moving along x carries the
// character standing on it and turns it; a simulated one does not.
TEST_F(BipedMovementTest, AnAnimatedPlatformCarriesAndTurnsTheCharacter)
{
    for (bool bSimulated : {false, true}) {
        SCOPED_TRACE(bSimulated);
        CollisionWalkScene scene;
        eMeshShape* pDeck = scene.NewMeshShape(Floor(-1.5f, -1.5f, 1.5f, 1.5f, 0));
        eDynamicModel* pPlatform = scene.AddDynamicModel({3, 5, 1}, {pDeck}, 3.0f);
        if (bSimulated) {
            ASSERT_TRUE(pPlatform->m_physicsControllers.Add(new (&scene.m_pool) TestSimulatedController()));
            pPlatform->m_nCurrentController = 0;
        }
        eSphereShape* pBody = scene.NewSphere(0.5f);
        pBody->m_name.Set("body");
        eDynamicModel* pModel = scene.AddDynamicModel({3, 5, 1.5f}, {pBody}, 1.0f);
        eBipedController biped(pModel);
        biped.m_pTemplate = &m_template;
        biped.m_pModel = pModel;
        biped.Reset(&scene.m_pool, true);
        eRigidBodyState& collider = pModel->m_colliders[0];
        collider.m_nFlags = eRigidBodyState::FLAG_REGISTERED | eRigidBodyState::FLAG_CHARACTER;
        collider.m_localToWorld = mOCS::Identity();
        collider.m_localToWorld.position.Set(3, 5, 1.5f);
        collider.m_pController = &biped;

        biped.Update(cTimeValue(kFrame), kGravity);
        ASSERT_EQ(biped.m_pGroundGeom, pPlatform);
        EXPECT_EQ(biped.m_nGroundSubObject, 0);
        // The platform slides 0.05 along x and turns 2 degrees a frame.
        eRigidBodyState& deck = pPlatform->m_colliders[0];
        for (int i = 1; i <= 20; ++i) {
            deck.m_localToWorld.SetH(2.0f * static_cast<float>(i));
            deck.m_localToWorld.position.x = 3.0f + 0.05f * static_cast<float>(i);
            // The game keeps the facing the character has.
            biped.m_desiredOrientation = collider.m_localToWorld;
            biped.Update(cTimeValue(kFrame), kGravity);
        }
        if (bSimulated) {
            EXPECT_NEAR(collider.m_localToWorld.position.x, 3.0f, 1e-3f);
            EXPECT_NEAR(collider.m_localToWorld.forward.x, 0.0f, 1e-5f);
        } else {
            EXPECT_NEAR(collider.m_localToWorld.position.x, 4.0f, 0.02f);
            mBasis heading;
            heading.SetH(40.0f);
            EXPECT_TRUE(VecNear(collider.m_localToWorld.forward, heading.forward, 0.01f));
        }
        EXPECT_NEAR(collider.m_localToWorld.position.z, 1.5f, 0.01f);
        pPlatform->m_nCurrentController = -1;
        collider.m_pController = nullptr;
    }
}

// The ramp scene, frame by frame, against its golden trace: a walled room
// with a 45-degree ramp (climbed), a 60-degree slope (blocking), a platform
// its animation moves and turns through its keyframed controller (which
// carries and turns the character on it) and one the world simulates
// (which does not). ENGINE_UPDATE_GOLDEN=1 rewrites the trace.
TEST_F(BipedMovementTest, TheRampSceneFollowsItsGoldenTrace)
{
    AddFloor();
    Static({0, 5, 5}, WallX(0, 0, 10, 0, 10), 8.0f);
    Static({10, 5, 5}, WallX(10, 0, 10, 0, 10, false), 8.0f);
    Static({5, 0, 5}, WallY(0, 0, 10, 0, 10, false), 8.0f);
    Static({5, 10, 5}, WallY(10, 0, 10, 0, 10), 8.0f);
    Static({2, 5, 2}, Ramp(1, 3, 3, 0, 3, 45.0f), 5.0f);
    Static({5, 5, 2}, Ramp(4, 6, 3, 0, 1.5f, 60.0f), 5.0f);

    // Two platforms of one deck each, hovering at z = 1.
    eDynamicModel* platforms[2];
    for (int i = 0; i < 2; ++i) {
        eMeshShape* pDeck = m_scene.NewMeshShape(Floor(-1, -1, 1, 1, 0));
        platforms[i] = m_scene.AddDynamicModel({8, 2.0f + 5.0f * static_cast<float>(i), 1}, {pDeck}, 2.0f);
        platforms[i]->m_colliders[0].m_nFlags = eRigidBodyState::FLAG_REGISTERED;
    }
    auto* pKeyframed = new (&m_scene.m_pool) eKeyframedController(platforms[0]);
    pKeyframed->m_pModel = platforms[0];
    pKeyframed->Reset(&m_scene.m_pool, true);
    platforms[0]->m_pDefaultController = pKeyframed;
    platforms[0]->m_colliders[0].m_pController = pKeyframed;
    ASSERT_TRUE(platforms[1]->m_physicsControllers.Add(new (&m_scene.m_pool) TestSimulatedController()));
    platforms[1]->m_nCurrentController = 0;

    eBipedController* const pClimber = AddCharacter({2, 1, 0.5f});
    eBipedController* const pBlocked = AddCharacter({5, 1, 0.5f});
    eBipedController* const pRider = AddCharacter({8.5f, 2, 1.5f});
    eBipedController* const pStander = AddCharacter({8, 7.5f, 1.5f});
    eBipedController* const bipeds[] = {pClimber, pBlocked, pRider, pStander};
    pClimber->m_desiredVelocity.Set(0, 3, 0);
    pBlocked->m_desiredVelocity.Set(0, 3, 0);

    std::ostringstream trace;
    char line[256];
    for (int frame = 0; frame < 120; ++frame) {
        // The platforms drift along +y and turn a degree a frame.
        float const f = static_cast<float>(frame);
        for (int i = 0; i < 2; ++i) {
            mOCS deck = mOCS::Identity();
            deck.SetH(f);
            deck.position.Set(8.0f, 2.0f + 5.0f * static_cast<float>(i) + 0.01f * f, 1.0f);
            if (i == 0)
                pKeyframed->SetLocalToWorld(0, deck, cTimeValue(kFrame));
            else
                platforms[i]->m_colliders[0].m_localToWorld = deck;
        }
        for (eBipedController* pBiped : bipeds) {
            pBiped->m_desiredOrientation = Collider(pBiped).m_localToWorld;
            pBiped->Update(cTimeValue(kFrame), kGravity);
        }
        int n = std::snprintf(line, sizeof line, "%3d", frame);
        for (eBipedController* pBiped : bipeds) {
            mVec3 const& p = Position(pBiped);
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " | %.3f %.3f %.3f h%.1f %c", p.x, p.y,
                               p.z, Collider(pBiped).m_localToWorld.forward.GetH() + 0.0f,
                               pBiped->m_pGroundGeom ? 'g' : '-');
        }
        trace << line << "\n";
    }

    // What the trace shows.
    EXPECT_GT(Position(pClimber).z, 2.0f) << "the 45-degree ramp is climbed";
    EXPECT_LT(Position(pBlocked).y, 3.2f) << "the 60-degree slope blocks";
    EXPECT_LT(Position(pBlocked).z, 0.8f);
    // The rider stood 0.5 along the deck's x: it is there still.
    mVec3 onDeck;
    onDeck.Xform(mVec3(0.5f, 0.0f, 0.5f), platforms[0]->m_colliders[0].m_localToWorld);
    EXPECT_TRUE(VecNear(Position(pRider), onDeck, 0.02f)) << "the animated platform carries";
    EXPECT_NEAR(Collider(pRider).m_localToWorld.forward.GetH(), 119.0f, 1.0f) << "and turns";
    EXPECT_NEAR(Position(pStander).y, 7.5f, 1e-3f) << "the simulated platform does not carry";

    std::filesystem::path const golden = TestsSourceDir() / "fixtures/physics/BipedRampScene.trace";
    char const* pUpdate = std::getenv("ENGINE_UPDATE_GOLDEN");
    if (pUpdate && std::string(pUpdate) == "1") {
        std::ofstream(golden) << trace.str();
        return;
    }
    std::ifstream in(golden);
    ASSERT_TRUE(in.good()) << golden << " is missing: run with ENGINE_UPDATE_GOLDEN=1 to make it";
    std::stringstream expected;
    expected << in.rdbuf();
    std::istringstream actualLines(trace.str());
    std::string expectedLine, actualLine;
    int nLine = 0;
    while (std::getline(expected, expectedLine)) {
        ASSERT_TRUE(std::getline(actualLines, actualLine)) << "the trace ends before line " << nLine;
        ASSERT_EQ(actualLine, expectedLine) << "first difference at line " << nLine;
        ++nLine;
    }
    EXPECT_FALSE(std::getline(actualLines, actualLine)) << "the trace is longer than the golden one";
}

// The physics world moves every biped of its ring at the start of its
// frame.
TEST_F(BipedMovementTest, ThePhysicsWorldMovesItsBipeds)
{
    ASSERT_TRUE(ePhysics::Initialize());
    eBipedController* pBiped = AddCharacter({5, 5, 5});
    pBiped->m_states[0].m_pCollider->m_pController = nullptr;
    pBiped->Activate(pBiped->m_pModel);
    ASSERT_EQ(ePhysics::Get()->GetBipeds(), pBiped);
    ePhysics::Get()->SetGravity(20.0f);
    ePhysics::Get()->Update(cTimeValue(kFrame));
    EXPECT_NEAR(Position(pBiped).z, 5.0f - 20.0f / 3600.0f, 1e-5f);
    pBiped->Deactivate(pBiped->m_pModel);
    ePhysics::Uninitialize();
}

} // namespace
