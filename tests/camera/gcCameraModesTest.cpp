// The camera's mode updates against walls of the three-room world: the
// look height and its rise check, the follow eye held out of a wall, the
// avoidance follow's turning and its jump back onto its orbit, and states
// whose entity is gone.
#include "camera/gcCameraModes.h"

#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/camera/CameraProbe.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kStep = 10;
constexpr float kDt = kStep / 600.0f;

class CameraModesTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pScene = std::make_unique<CollisionWalkScene>();
        m_pCamera = std::make_unique<gcCamera>();
        m_pCamera->m_renderCamera.m_pWorld = &m_pScene->World();
        m_pCamera->UpdateMotion(kStep);
    }
    void TearDown() override { m_pScene.reset(); }

    // A wall of mesh triangles placed in the world.
    void AddWall(std::vector<MeshTri> const& tris, mVec3 const& p)
    {
        ASSERT_NE(m_pScene->AddStaticModel(p, Around(tris, p), 20.0f), nullptr);
    }
    float Radius() const { return m_pCamera->GetColliderRadius(0.0f); }

    std::unique_ptr<CollisionWalkScene> m_pScene;
    std::unique_ptr<gcCamera> m_pCamera;
    CameraProbeEntity m_entity{1, mVec3(5.0f, 5.0f, 1.0f)};
};

TEST_F(CameraModesTest, TheLookHeightSpeedLimitIs6Point5TimesTheGapUpTo15)
{
    struct Case {
        float fRise;
        float fLimit;
    } const kCases[] = {{2.0f, 13.0f}, {15.0f, 97.5f}, {100.0f, 97.5f}};
    for (Case const& c : kCases) {
        gcCamera::gcEntityFollowState f;
        f.m_entity = m_entity.Handle();
        f.m_lookHeight.m_fValue = f.m_lookHeight.m_fTarget = 1.0f;
        m_entity.MoveTo(mVec3(5.0f, 5.0f, 1.0f + c.fRise));
        mVec3 look;
        EXPECT_FALSE(f.UpdateZ(*m_pCamera, kDt, 1.0f / kDt, &look));
        EXPECT_FLOAT_EQ(f.m_lookHeight.m_fTarget, 1.0f + c.fRise);
        EXPECT_FLOAT_EQ(f.m_lookHeight.m_fSpeedLimit, c.fLimit) << c.fRise;
        EXPECT_FLOAT_EQ(look.z, f.m_lookHeight.m_fValue);
    }
}

TEST_F(CameraModesTest, ARiseIsFollowedOnlyOntoSomething)
{
    // A jump from z 1 to 6: over open space the look height stays; over a
    // platform at z 3 it aims halfway between the look point and the
    // contact.
    for (bool bPlatform : {false, true}) {
        if (bPlatform)
            AddWall(Floor(3.0f, 3.0f, 7.0f, 7.0f, 3.0f), mVec3(5.0f, 5.0f, 3.0f));
        gcCamera::gcEntityFollowState f;
        f.m_entity = m_entity.Handle();
        f.m_bRiseCheck = true;
        f.m_fColliderRadius = 0.5f;
        f.m_lookHeight.m_fValue = f.m_lookHeight.m_fTarget = 1.0f;
        m_entity.MoveTo(mVec3(5.0f, 5.0f, 6.0f));
        mVec3 look;
        bool const bBlocked = f.UpdateZ(*m_pCamera, kDt, 1.0f / kDt, &look);
        EXPECT_EQ(bBlocked, bPlatform);
        float const fExpected = bPlatform ? 0.5f * (6.0f + 3.5f) : 1.0f;
        EXPECT_NEAR(f.m_lookHeight.m_fTarget, fExpected, 0.01f) << bPlatform;
    }
}

TEST_F(CameraModesTest, AFollowEyeStopsAtAWallAndItsDistanceGrowsBack)
{
    // The entity looks along +Y; the eye 5 behind would be at y 0, a wall at
    // y 2.5 is in between.
    AddWall(WallY(2.5f, 0.0f, 10.0f, 0.0f, 5.0f), mVec3(5.0f, 2.5f, 2.5f));
    gcCamera& camera = *m_pCamera;
    camera.Follow(0, m_entity.Handle());
    camera.UpdateMotion(kStep);
    gcCamera::gcState const& state = camera.m_states[0];
    EXPECT_NEAR(state.m_position.y, 2.5f + Radius(), 0.01f) << state.m_position;
    float const fAtWall = state.m_follow.m_distance.m_fValue;
    EXPECT_NEAR(fAtWall, 5.0f - 2.5f - Radius(), 0.01f);

    // The wall out of the way (no collision): the distance grows back at its
    // own pace, not at once.
    camera.m_nCollisionMask = 0;
    camera.UpdateMotion(kStep);
    float const fNext = state.m_follow.m_distance.m_fValue;
    EXPECT_GT(fNext, fAtWall);
    EXPECT_LT(fNext, 5.0f);
}

TEST_F(CameraModesTest, AnAvoidanceTurnOf2AddsTwoDegreesAnUpdate)
{
    gcCamera& camera = *m_pCamera;
    camera.FollowWithAvoidance(0, m_entity.Handle());
    gcCamera::gcEntityFollowState& f = camera.m_states[0].m_follow;
    camera.UpdateMotion(kStep);
    f.m_turn.m_value.x = f.m_turn.m_target.x = 2.0f;
    for (int i = 0; i < 3; ++i) {
        float const fBefore = f.m_look.m_value.x;
        camera.UpdateMotion(kStep);
        EXPECT_NEAR(f.m_look.m_value.x - fBefore, 2.0f, 0.05f) << i;
    }
}

TEST_F(CameraModesTest, AStuckAvoidanceCameraFarOutJumpsBackOntoItsOrbit)
{
    // The eye right behind the look point swings 30 degrees round it in one
    // update; a wall at x 5.5 stops the swing soon after it starts.
    AddWall(WallX(5.5f, -6.0f, 2.0f, 0.0f, 3.0f, false), mVec3(5.5f, -2.0f, 1.5f));
    struct Case {
        float fDistance;
        bool bJumps;
    } const kCases[] = {{10.0f, true}, {6.0f, false}};
    for (Case const& c : kCases) {
        gcCamera& camera = *m_pCamera;
        camera.FollowWithAvoidance(0, m_entity.Handle());
        gcCamera::gcState& state = camera.m_states[0];
        gcCamera::gcEntityFollowState& f = state.m_follow;
        f.m_look.m_value.Set(0.0f, 0.0f, 0.0f);
        f.m_look.m_target = f.m_look.m_value;
        f.m_turn.m_value.x = f.m_turn.m_target.x = 30.0f;
        f.m_distance.m_fValue = f.m_distance.m_fTarget = c.fDistance;
        state.m_position.Set(5.0f, 5.0f - c.fDistance, 1.0f);
        f.m_lookPoint.Set(5.0f, 5.0f, 1.0f);
        gcCameraModes::UpdateFollowWithAvoidance(camera, state, kStep);
        // Put back on the orbit past the wall, or held at the wall.
        if (c.bJumps) {
            EXPECT_GT(state.m_position.x, 9.0f) << state.m_position;
        } else {
            EXPECT_NEAR(state.m_position.x, 5.5f - Radius(), 0.02f) << state.m_position;
        }
        EXPECT_NEAR(f.m_distance.m_fValue, state.m_position.Distance(mVec3(5.0f, 5.0f, 1.0f)), 1e-4f);
    }
}

TEST_F(CameraModesTest, TheColliderRadiusIsTheNearWindowsHalfDiagonalOrMore)
{
    float n, f, l, r, t, b;
    m_pCamera->m_renderCamera.m_localFrustum.GetPerspective(&n, &f, &l, &r, &t, &b);
    float const fCorner = std::sqrt(std::max(l * l, r * r) + std::max(b * b, t * t));
    EXPECT_FLOAT_EQ(m_pCamera->GetColliderRadius(0.0f), std::max(n, fCorner));
    EXPECT_FLOAT_EQ(m_pCamera->GetColliderRadius(3.0f), 3.0f);
}

TEST_F(CameraModesTest, AFollowOverFollowsBlendsItsParametersOverOtherStatesItsView)
{
    gcCamera& camera = *m_pCamera;
    // Over a fixed view an avoidance follow blends by views.
    camera.FollowWithAvoidance(600, m_entity.Handle());
    ASSERT_EQ(camera.m_nStateCount, 2);
    EXPECT_FALSE(camera.GetTopState().m_bFollowBlend);
    // Over a follow of the same entity and node, by parameters.
    camera.FollowWithAvoidance(0, m_entity.Handle());
    camera.UpdateMotion(kStep);
    camera.FollowWithAvoidance(600, m_entity.Handle());
    ASSERT_EQ(camera.m_nStateCount, 2);
    EXPECT_TRUE(camera.GetTopState().m_bFollowBlend);

    gcCamera::gcState a = camera.m_states[0];
    gcCamera::gcState b = camera.m_states[1];
    b.m_elapsed = 300;
    gcCamera::gcState result;
    result.Blend(a, b, 0.05f);
    EXPECT_EQ(result.m_nMode, gcCamera::ModeFollowFixedDirection);
    EXPECT_TRUE(result.m_bFollowBlend);
    EXPECT_EQ(result.m_follow.m_entity.Get(), &m_entity);
    b.m_bFollowBlend = false;
    result.Blend(a, b, 0.05f);
    EXPECT_EQ(result.m_nMode, gcCamera::ModeLookFromPoint);
}

TEST_F(CameraModesTest, FollowingAnEntityThatIsGoneKeepsTheView)
{
    gcCamera& camera = *m_pCamera;
    cHandleT<gcEntity> gone;
    {
        CameraProbeEntity brief(2, mVec3(1.0f, 1.0f, 1.0f));
        gone = brief.Handle();
    }
    camera.m_eyePosition.Set(3.0f, 4.0f, 5.0f);
    camera.m_orientation.Set(20.0f, 0.0f, 0.0f);
    // Each new state starts from the camera's view; the follows' pull-back
    // moves the eye from one state to the next.
    for (gcCamera::gcMode nMode :
         {gcCamera::ModeLookFromPointAtEntity, gcCamera::ModeFollow, gcCamera::ModeFollowWithAvoidance}) {
        if (nMode == gcCamera::ModeLookFromPointAtEntity)
            camera.LookFromPointAtEntity(0, mVec3(3.0f, 4.0f, 5.0f), gone);
        else if (nMode == gcCamera::ModeFollow)
            camera.Follow(0, gone);
        else
            camera.FollowWithAvoidance(0, gone);
        gcCamera::gcState const& state = camera.m_states[0];
        EXPECT_EQ(state.m_nMode, nMode);
        mVec3 const position = state.m_position;
        mVec3 const orientation = state.m_orientation;
        camera.UpdateMotion(kStep);
        EXPECT_TRUE(BitEqual(state.m_position, position)) << nMode;
        EXPECT_TRUE(BitEqual(state.m_orientation, orientation)) << nMode;
    }
}

TEST_F(CameraModesTest, ACameraRidingANodeTakesItsFrameAndASnapRebuildsTheFollow)
{
    gcCamera& camera = *m_pCamera;
    camera.NewState(gcCamera::ModeLookFromEntityNode, 0, m_entity.Handle());
    mOCS frame;
    frame.SetHPR(30.0f, 10.0f, 0.0f);
    frame.position.Set(2.0f, 3.0f, 4.0f);
    m_entity.GetModel().PlaceAt(frame);
    camera.UpdateMotion(kStep);
    EXPECT_TRUE(VecNear(camera.m_eyePosition, mVec3(2.0f, 3.0f, 4.0f), 1e-4f));
    EXPECT_TRUE(VecNear(camera.m_orientation, mVec3(30.0f, 10.0f, 0.0f), 1e-3f)) << camera.m_orientation;

    // A follow blending in over it, then the entity teleported: one state,
    // rebuilt at once behind the entity's new place.
    camera.Follow(600, m_entity.Handle());
    camera.UpdateMotion(100);
    ASSERT_EQ(camera.m_nStateCount, 2);
    m_entity.MoveTo(mVec3(5.0f, 8.0f, 1.0f));
    camera.OnEntitySnapped();
    EXPECT_EQ(camera.m_nStateCount, 1);
    EXPECT_EQ(camera.m_states[0].m_nMode, gcCamera::ModeFollow);
    EXPECT_TRUE(camera.m_bSnap);
    EXPECT_NEAR(camera.m_states[0].m_follow.m_lookPoint.y, 8.0f, 1e-4f);
}

} // namespace
