// The game camera's motions, its stack of states (pushing, waiting,
// merging, blending, dropping), the messages of a mode switch and of the
// motion update, and its saved-game record.
#include "camera/gcCamera.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcStateMessages.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/camera/CameraProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kStep = 10; // ticks of one 60 Hz frame

using Message = CameraProbeEntity::Message;

TEST(CameraMotionTest, ScalarVelocityChangesAreLimitedExceptWhenSlowing)
{
    // Limit 10, share 0.1: one step may change the velocity by 1 unit per
    // second, unless the motion slows in the same direction.
    struct Case {
        float fVelocity;
        float fDesired;
        float fExpected;
    } const kCases[] = {
        {10.0f, 2.0f, 2.0f},   // slowing: at once
        {10.0f, -10.0f, 9.0f}, // reversing: at most 1
        {0.0f, 5.0f, 1.0f},    // speeding up from rest (0 counts as positive)
        {-3.0f, 0.0f, -2.0f},  // a negative velocity toward 0 changes sign class: limited
        {-3.0f, -1.0f, -1.0f}, // slowing while negative: at once
    };
    for (Case const& c : kCases) {
        gcCamera::gcScalarMotion m;
        m.m_fSpeedLimit = 10.0f;
        m.m_fAcceleration = 0.1f;
        m.m_fVelocity = c.fVelocity;
        // Gain 1: the desired velocity is the distance over one step.
        m.m_fTarget = c.fDesired * kDt;
        m.Update(kDt, 1.0f / kDt);
        EXPECT_NEAR(m.m_fVelocity, c.fExpected, 1e-3f) << c.fVelocity << " -> " << c.fDesired;
        EXPECT_NEAR(m.m_fValue, m.m_fVelocity * kDt, 1e-5f);
    }
}

TEST(CameraMotionTest, AnglesTakeTheShorterWayWrapAndClampPitch)
{
    gcCamera::gcHPRMotion m;
    m.m_value.Set(170.0f, 80.0f, -175.0f);
    m.m_target.Set(-170.0f, 120.0f, 175.0f);
    m.Update(kDt, 1.0f / kDt);
    // Heading 170 -> -170 goes +20 through 180; roll -175 -> 175 goes -10.
    EXPECT_NEAR(m.m_value.x, -170.0f, 1e-3f);
    EXPECT_NEAR(m.m_velocity.x, 20.0f / kDt, 1e-1f);
    EXPECT_NEAR(m.m_value.z, 175.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m.m_value.y, gcCamera::s_fMaxPitch);
}

TEST(CameraMotionTest, AVectorMovesAsAWholeAtItsSpeedLimit)
{
    gcCamera::gcXYZMotion m;
    m.m_target.Set(3.0f, 4.0f, 0.0f);
    m.m_fSpeedLimit = 6.0f; // units per second along the vector
    m.Update(0.5f, 2.0f);
    EXPECT_TRUE(VecNear(m.m_velocity, mVec3(3.6f, 4.8f, 0.0f), 1e-4f)) << m.m_velocity;
    EXPECT_TRUE(VecNear(m.m_value, mVec3(1.8f, 2.4f, 0.0f), 1e-4f)) << m.m_value;
}

TEST(CameraStateTest, ABlendFrom170ToMinus170TurnsThrough180AndKeepsItsWay)
{
    gcCamera::gcState a;
    gcCamera::gcState b;
    a.m_resultOrientation.Set(170.0f, 0.0f, 0.0f);
    b.m_resultOrientation.Set(-170.0f, 10.0f, 0.0f);
    b.m_blendTime = 600;
    b.m_elapsed = 300;
    gcCamera::gcState result;
    result.Blend(a, b, 0.0f);
    EXPECT_NEAR(std::fabs(result.m_resultOrientation.x), 180.0f, 1e-3f);
    EXPECT_NEAR(result.m_resultOrientation.y, 5.0f, 1e-4f);
    EXPECT_EQ(result.m_nMode, gcCamera::ModeLookFromPoint);

    // b's end crosses on to -100 meanwhile: the blend keeps turning the
    // positive way (90 degrees), not back through 0.
    b.m_resultOrientation.x = -100.0f;
    b.m_elapsed = 600;
    result.Blend(a, b, 0.0f);
    EXPECT_NEAR(b.m_orientationAcc.x, 90.0f, 1e-3f);
    EXPECT_NEAR(result.m_resultOrientation.x, -100.0f, 1e-3f);
}

TEST(CameraStateTest, TheWeightIsASmoothstepOfTheElapsedShare)
{
    struct Case {
        int nElapsed;
        float fWeight;
    } const kCases[] = {{-50, 0.0f}, {0, 0.0f}, {150, 0.15625f}, {300, 0.5f}, {600, 1.0f}, {900, 1.0f}};
    for (Case const& c : kCases) {
        gcCamera::gcState a;
        gcCamera::gcState b;
        b.m_resultEye.Set(10.0f, 0.0f, 0.0f);
        b.m_blendTime = 600;
        b.m_elapsed = c.nElapsed;
        gcCamera::gcState result;
        result.Blend(a, b, 0.0f);
        EXPECT_NEAR(result.m_resultEye.x, 10.0f * c.fWeight, 1e-4f) << c.nElapsed;
    }
}

class CameraStackTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pCamera = std::make_unique<gcCamera>();
        // Reset's fixed state has not started (elapsed 0): a push would
        // replace it. One frame starts it.
        m_pCamera->UpdateMotion(kStep);
    }
    // A state pushed and blended for nTicks.
    void PushAndRun(cTimeValue blendTime, int nTicks)
    {
        m_pCamera->NewState(gcCamera::ModeLookFromPoint, blendTime, cHandleT<gcEntity>());
        m_pCamera->UpdateMotion(nTicks);
    }

    std::unique_ptr<gcCamera> m_pCamera;
    CameraProbeEntity m_entity{1};
    CameraProbeEntity* const m_pEntity = &m_entity;
};

TEST_F(CameraStackTest, AZeroBlendCollapsesTheStackSnapsAndSays1)
{
    for (int i = 0; i < 3; ++i)
        PushAndRun(6000, 400);
    ASSERT_EQ(m_pCamera->m_nStateCount, 4);
    gcCamera::gcState* const pState = m_pCamera->NewState(gcCamera::ModeFollow, 0, m_pEntity->Handle());
    EXPECT_EQ(pState, &m_pCamera->m_states[0]);
    EXPECT_EQ(m_pCamera->m_nStateCount, 1);
    EXPECT_TRUE(m_pCamera->m_bSnap);
    EXPECT_EQ(m_pEntity->m_messages,
              (std::vector<Message>{{gcStateMessages::gcSystemMessage_CameraNewState, 1.0f, m_pCamera.get()}}));
    EXPECT_EQ(gcCamera::s_pCurCamera, nullptr);

    // A negative blend collapses too but says 0.
    m_pEntity->m_messages.clear();
    m_pCamera->NewState(gcCamera::ModeFollow, -5, m_pEntity->Handle());
    ASSERT_EQ(m_pEntity->m_messages.size(), 1u);
    EXPECT_EQ(m_pEntity->m_messages[0].fParam1, 0.0f);
}

TEST_F(CameraStackTest, ASecondStateInTheSameFrameReplacesTheFirst)
{
    PushAndRun(600, 400);
    gcCamera::gcState* const pFirst = m_pCamera->NewState(gcCamera::ModeLookFromPoint, 600, cHandleT<gcEntity>());
    gcCamera::gcState* const pSecond = m_pCamera->NewState(gcCamera::ModeFollow, 600, cHandleT<gcEntity>());
    EXPECT_EQ(pFirst, pSecond);
    EXPECT_EQ(m_pCamera->m_nStateCount, 3);
    EXPECT_EQ(pSecond->m_nMode, gcCamera::ModeFollow);
}

TEST_F(CameraStackTest, ANewStateWaitsUntilTheOneBelowHasBlendedHalfASecond)
{
    struct Case {
        int nBelow;
        int nExpected;
    } const kCases[] = {{120, -180}, {400, 0}};
    for (Case const& c : kCases) {
        m_pCamera->m_nStateCount = 1;
        m_pCamera->m_states[0].m_elapsed = c.nBelow;
        gcCamera::gcState* const pState = m_pCamera->NewState(gcCamera::ModeLookFromPoint, 600, cHandleT<gcEntity>());
        EXPECT_EQ(static_cast<int>(pState->m_elapsed), c.nExpected) << c.nBelow;
    }
}

TEST_F(CameraStackTest, TheSeventhStateMergesTheTwoOldest)
{
    m_pCamera->m_states[0].m_position.Set(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 5; ++i) {
        PushAndRun(6000, 400);
        m_pCamera->GetTopState().m_position.Set(float(i + 1), 0.0f, 0.0f);
    }
    ASSERT_EQ(m_pCamera->m_nStateCount, 6);
    gcCamera::gcState const second = m_pCamera->m_states[2];
    m_pCamera->NewState(gcCamera::ModeLookFromPoint, 600, cHandleT<gcEntity>());
    EXPECT_EQ(m_pCamera->m_nStateCount, 6);
    // State 1 moved down; the merged state 0 shows the view the two showed.
    EXPECT_TRUE(BitEqual(m_pCamera->m_states[1].m_position, second.m_position));
    EXPECT_EQ(m_pCamera->m_states[0].m_nMode, gcCamera::ModeLookFromPoint);
    EXPECT_TRUE(BitEqual(m_pCamera->m_states[0].m_position, m_pCamera->m_states[0].m_resultEye));
}

TEST_F(CameraStackTest, TheOverrideEntityHearsTheModeSwitchInsteadOfTheStatesEntity)
{
    CameraProbeEntity override(2);
    m_pCamera->m_overrideEntity = override.Handle();
    m_pCamera->NewState(gcCamera::ModeFollow, 600, m_pEntity->Handle());
    EXPECT_TRUE(m_pEntity->m_messages.empty());
    ASSERT_EQ(override.m_messages.size(), 1u);
    EXPECT_EQ(override.m_messages[0].nMessage, gcStateMessages::gcSystemMessage_CameraNewState);
}

TEST_F(CameraStackTest, AWaitingStateStopsTheUpdateAndACompletedOneDropsThoseBelow)
{
    gcCamera& camera = *m_pCamera;
    // The second waits 290 ticks, then blends for 100.
    camera.NewState(gcCamera::ModeLookFromPoint, 600, m_pEntity->Handle())->m_position.Set(10.0f, 0.0f, 0.0f);
    camera.UpdateMotion(390);
    // The third waits 200 ticks for the second (100 - 300).
    camera.NewState(gcCamera::ModeLookFromPoint, 600, cHandleT<gcEntity>())->m_position.Set(0.0f, 20.0f, 0.0f);
    ASSERT_EQ(camera.m_nStateCount, 3);
    m_pEntity->m_messages.clear();
    camera.UpdateMotion(100);
    EXPECT_EQ(static_cast<int>(camera.m_states[2].m_elapsed), -100);
    // Only the top state's entity hears the motion; the waiting top stopped
    // the loop, so its entity-less state sends nothing and the second,
    // not the top, sends nothing either.
    EXPECT_TRUE(m_pEntity->m_messages.empty());
    // The eye is the blend of states 0 and 1 only: 200 of 600 ticks.
    float const w = (1.0f / 3.0f) * (1.0f / 3.0f) * (3.0f - 2.0f / 3.0f);
    EXPECT_NEAR(camera.m_eyePosition.x, 10.0f * w, 1e-4f);
    EXPECT_NEAR(camera.m_eyePosition.y, 0.0f, 1e-6f);

    // The second completes at 600 ticks: state 0 goes.
    camera.UpdateMotion(400);
    EXPECT_EQ(camera.m_nStateCount, 2);
    EXPECT_TRUE(VecNear(camera.m_states[0].m_position, mVec3(10.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(VecNear(camera.m_renderCamera.m_cameraToWorld.position, camera.m_eyePosition));
}

TEST_F(CameraStackTest, TheTopStatesEntityHearsTheMotionEveryFrameUnlessAlternateControl)
{
    gcCamera& camera = *m_pCamera;
    camera.NewState(gcCamera::ModeLookFromPoint, 0, m_pEntity->Handle());
    m_pEntity->m_messages.clear();
    camera.UpdateMotion(kStep);
    camera.UpdateMotion(kStep);
    EXPECT_EQ(m_pEntity->m_messages,
              (std::vector<Message>{{gcStateMessages::gcSystemMessage_CameraMotion, 0.0f, &camera},
                                    {gcStateMessages::gcSystemMessage_CameraMotion, 0.0f, &camera}}));
    camera.m_bAlternateControl = true;
    camera.UpdateMotion(kStep);
    EXPECT_EQ(m_pEntity->m_messages.size(), 2u);
}

TEST_F(CameraStackTest, ResetRestoresTheDefaultsButKeepsAmbientAndOverride)
{
    gcCamera& camera = *m_pCamera;
    camera.m_renderCamera.m_fProjectionFar = 321.0f;
    camera.m_ambientColorMotion.m_value.Set(0.5f, 0.25f, 0.0f);
    camera.m_ambientColorMotion.m_velocity.Set(1.0f, 0.0f, 0.0f);
    camera.m_overrideEntity = m_pEntity->Handle();
    camera.m_fogStartMotion.m_fVelocity = 3.0f;
    camera.m_nCollisionMask = 0;
    PushAndRun(600, kStep);
    camera.Reset();
    EXPECT_EQ(camera.m_nStateCount, 1);
    EXPECT_EQ(camera.m_states[0].m_nMode, gcCamera::ModeLookFromPoint);
    EXPECT_EQ(camera.m_nCollisionMask, 0xFFFFFFFFu);
    // The fog sits at the far distance from before the render camera's reset.
    EXPECT_EQ(camera.m_fogStartMotion.m_fValue, 321.0f);
    EXPECT_EQ(camera.m_fogEndMotion.m_fTarget, 321.0f);
    EXPECT_EQ(camera.m_fogStartMotion.m_fVelocity, 0.0f);
    for (float f : {camera.m_fovMotion.m_fAcceleration, camera.m_fogColorMotion.m_fAcceleration,
                    camera.m_ambientColorMotion.m_fAcceleration})
        EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(camera.m_zoomMotion.m_fGain, 0.85f);
    EXPECT_EQ(camera.m_fovMotion.m_fValue, 75.0f);
    EXPECT_TRUE(BitEqual(camera.m_ambientColorMotion.m_value, mVec3(0.5f, 0.25f, 0.0f)));
    EXPECT_TRUE(BitEqual(camera.m_ambientColorMotion.m_velocity, mVec3(1.0f, 0.0f, 0.0f)));
    EXPECT_EQ(camera.m_overrideEntity.Get(), m_pEntity);
}

// Reads n bits from bit p of the buffer, as the stream lays them out.
uint32_t Bits(std::vector<uint8_t> const& buffer, int p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= static_cast<uint32_t>((buffer[(p + i) / 8] >> ((p + i) % 8)) & 1u) << i;
    return v;
}

TEST_F(CameraStackTest, ARecordKeepsTheTopStateOnly)
{
    gcCamera& camera = *m_pCamera;
    camera.m_nCollisionMask = 0x12345678u;
    camera.m_nAvoidanceMask = 0x0000FFFFu;
    camera.m_states[0].m_position.Set(1.0f, 2.0f, 3.0f);
    gcCamera::gcState* const pTop = camera.NewState(gcCamera::ModeFollowWithAvoidance, 600, m_pEntity->Handle());
    pTop->m_follow.m_nNode = 3;
    pTop->m_follow.m_bFixedHeading = true;
    pTop->m_follow.m_fMinDistance = 2.5f;
    pTop->m_resultEye.Set(4.0f, 5.0f, 6.0f);
    pTop->m_resultOrientation.Set(30.0f, -10.0f, 0.0f);
    ASSERT_EQ(camera.m_nStateCount, 2);

    std::vector<uint8_t> buffer(4096);
    cOutStream out(buffer.data(), static_cast<int>(buffer.size()));
    camera.Write(out);
    ASSERT_FALSE(out.m_bOverflow);
    // The masks, then the shake amount 0 in its two-bit form (1, 0).
    EXPECT_EQ(Bits(buffer, 0, 32), 0x12345678u);
    EXPECT_EQ(Bits(buffer, 32, 32), 0x0000FFFFu);
    EXPECT_EQ(Bits(buffer, 64, 2), 0x1u);

    gcCamera restored;
    restored.m_states[0].m_follow.m_fMinDistance = 7.0f;
    cInStream in(buffer.data(), (out.m_nBitPos + 7) / 8);
    restored.Read(in);
    EXPECT_FALSE(in.m_bOverflow);
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    EXPECT_EQ(restored.m_nStateCount, 1);
    EXPECT_TRUE(restored.m_bSnap);
    gcCamera::gcState const& state = restored.m_states[0];
    EXPECT_EQ(state.m_nMode, gcCamera::ModeFollowWithAvoidance);
    EXPECT_EQ(state.m_follow.m_entity.Get(), m_pEntity);
    EXPECT_EQ(state.m_follow.m_nNode, 3);
    EXPECT_TRUE(state.m_follow.m_bFixedHeading);
    // The minimum distance is not saved: slot 0 keeps its own.
    EXPECT_EQ(state.m_follow.m_fMinDistance, 7.0f);
    EXPECT_EQ(restored.m_nCollisionMask, 0x12345678u);
    EXPECT_TRUE(BitEqual(restored.m_eyePosition, mVec3(4.0f, 5.0f, 6.0f)));
    EXPECT_TRUE(VecNear(restored.m_renderCamera.m_cameraToWorld.position, mVec3(4.0f, 5.0f, 6.0f)));
}

TEST_F(CameraStackTest, ARecordWithAnUnknownModeRestoresAFixedStateAndTheNextRecordReadsRight)
{
    gcCamera first;
    gcCamera::gcState* const pState = first.NewState(gcCamera::ModeFollow, 0, cHandleT<gcEntity>());
    pState->m_resultEye.Set(1.0f, 2.0f, 3.0f);
    pState->m_resultOrientation.Set(45.0f, 5.0f, 0.0f);
    // A damaged save: a mode that has no update.
    pState->m_nMode = static_cast<gcCamera::gcMode>(9);
    gcCamera second;
    second.m_nAvoidanceMask = 0xABCDu;

    std::vector<uint8_t> buffer(8192);
    cOutStream out(buffer.data(), static_cast<int>(buffer.size()));
    first.Write(out);
    int const nSecondStart = out.m_nBitPos;
    second.Write(out);
    cInStream in(buffer.data(), static_cast<int>(buffer.size()));
    gcCamera a;
    gcCamera b;
    a.Read(in);
    EXPECT_EQ(in.m_nBitPos, nSecondStart);
    b.Read(in);
    EXPECT_EQ(a.m_states[0].m_nMode, gcCamera::ModeLookFromPoint);
    EXPECT_TRUE(BitEqual(a.m_states[0].m_position, mVec3(1.0f, 2.0f, 3.0f)));
    EXPECT_TRUE(BitEqual(a.m_states[0].m_orientation, mVec3(45.0f, 5.0f, 0.0f)));
    EXPECT_EQ(b.m_nAvoidanceMask, 0xABCDu);
    // The fixed state updates without trouble.
    a.UpdateMotion(kStep);
    EXPECT_TRUE(VecNear(a.m_eyePosition, mVec3(1.0f, 2.0f, 3.0f)));
}

} // namespace
