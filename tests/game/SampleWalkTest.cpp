// The sample character's walk in process: the map loaded from the sample
// disc and updated frame by frame as the program updates it, remote 0's
// nunchuk stick set through the host's controllers; the character walks at
// its clip's speed the way the stick points, stands while it rests, is
// stopped by the walls and walks through the portal's opening into South.
#include "camera/gcCamera.h"
#include "camera/gcViewport.h"
#include "effects/eDecalSystem.h"
#include "entity/gcEntity.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcConfig.h"
#include "game/gcGameGlobals.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "game/gcRegion.h"
#include "models/eAnimation.h"
#include "models/eModelAnimationState.h"
#include "physics/dynamics/ePhysics.h"
#include "platform/eConfigBase.h"
#include "platform/eInput.h"
#include "platform/eInputJoystick.h"
#include "sdk/wpad.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "sample/SampleEffects.h"
#include "sample/SampleGame.h"
#include "sample/SampleNetwork.h"
#include "sample/SampleSplitScreen.h"
#include "sample/SampleWalk.h"
#include "sample/StartUpDisc.h"
#include "world/eRoom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace sample_game;

class SampleWalkTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteStartUpDisc(m_disc.Path()));
        GameWithMaps::SetUp();
        // The system messages that drive the character's state machine: the
        // game globals, which own the game as in the program's run.
        ASSERT_NE(gcGameGlobals::New(&m_globalsPool, nullptr), nullptr);
        Game().SetOwner(gcGameGlobals::s_pInstance);
        // The world's step and the physics world, as the program's start-up
        // sets them; remote 0 with a nunchuk, the default controller.
        gcConfig::SetUpdateTimeScale(1.0f);
        ASSERT_TRUE(ePhysics::Initialize());
        WPADHostReset();
        ASSERT_TRUE(eInput::Initialize());
        gcPlayer::s_nDefaultController = 0;
        m_pad.m_bConnected = true;
        m_pad.m_nDeviceType = WPAD_DEV_NUNCHUK;
        ASSERT_TRUE(WPADHostSetPad(0, m_pad));
        ASSERT_TRUE(gcViewport::Initialize());
    }
    void TearDown() override
    {
        TearDownCharacter();
        eInput::Uninitialize();
        WPADHostReset();
        gcPlayer::s_nDefaultController = -1;
        GameWithMaps::TearDown();
        ePhysics::Uninitialize();
        gcConfig::SetUpdateTimeScale(0.0f);
        delete gcGameGlobals::s_pInstance;
    }

    // Loads and starts the map: North's arrival gives player 0 the
    // character, standing at its start.
    void SetUpCharacter()
    {
        m_pMap = StartMap(kMap);
        ASSERT_NE(m_pMap, nullptr);
        gcRegion* const pNorth = m_pMap->FindLoadedRegion(kNorth);
        ASSERT_NE(pNorth, nullptr);
        m_pCharacter = static_cast<gcEntity*>(pNorth->FindObject(gcEntity::Type(), kCharacter, false));
        ASSERT_NE(m_pCharacter, nullptr);
    }
    void TearDownCharacter()
    {
        m_pLoader->cThread::WaitForFinish();
        m_pLoader->PreLoad();
        m_pLoader->m_bRegionRequest = false;
        Game().DeleteMap();
        m_pMap = nullptr;
        m_pCharacter = nullptr;
    }

    // Runs nFrames frames of the map with remote 0's stick held at (x, y).
    void Hold(float x, float y, int nFrames)
    {
        ASSERT_NE(m_pMap, nullptr);
        m_pad.m_fStick[0] = x;
        m_pad.m_fStick[1] = y;
        ASSERT_TRUE(WPADHostSetPad(0, m_pad));
        for (int i = 0; i < nFrames; ++i)
            m_pMap->Update(eConfigBase::s_updateTime);
    }
    mVec3 Position() const { return m_pCharacter->GetModel().GetLocalToWorld().position; }
    // The clip the character's model plays now.
    eAnimation const* Playing() const
    {
        eModelAnimationState const* const pState = m_pCharacter->GetModel().GetAnimationState();
        return pState ? pState->m_clip.Get() : nullptr;
    }
    eAnimation const* Clip(cGUID const& guid) const
    {
        return static_cast<eAnimation const*>(m_pMap->FindObject(eAnimation::Type(), guid, false));
    }

    cDynamicMemPool m_globalsPool{"SampleWalkGlobals", 64 * 1024, 0};
    gcBackgroundLoader* const m_pLoader = gcBackgroundLoader::Get();
    gcMap* m_pMap = nullptr;
    gcEntity* m_pCharacter = nullptr;
    WPADHostPad m_pad;
};

// The frames of a second at the program's step.
constexpr int kFramesPerSecond = 30;
// The frames over which a newly played clip blends in fully (its weight
// gains 0.01 a tick): the walk reaches its speed within them.
constexpr int kBlendFrames = 5;

// Held at full deflection, the stick walks the character the way it points
// at the walk clip's root-motion speed, on the floor, turning it to face
// that way. The way is the stick's angle as the input layer reports it
// (its axes quantised to bytes and each narrowed by the dead zone, which
// bends a slanted stick by a degree or two). The speed is measured after
// the blend: the clip's keys move the root by exactly kWalkSpeed a second,
// the character controller carries out the asked velocity on open floor,
// and what is left is the float rounding of the frame steps, well under 1%.
TEST_F(SampleWalkTest, TheHeldStickWalksTheCharacterItsWayAtTheClipsSpeed)
{
    struct Case {
        float x, y;
        float fHeading;
    } const kCases[] = {{0.0f, -1.0f, 180.0f}, {1.0f, 0.0f, -90.0f}, {0.0f, 1.0f, 0.0f}, {-0.6f, 0.8f, 36.87f}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.x << ", " << c.y);
        SetUpCharacter();
        Hold(c.x, c.y, 2 * kBlendFrames);
        float const fStickAngle = eInputJoystick::s_state[0].m_buttons[eInputJoystick::BUTTON_STICK0_ANGLE].m_fValue;
        EXPECT_NEAR(std::remainder(fStickAngle - c.fHeading, 360.0f), 0.0f, 3.0f);
        mVec3 const from = Position();
        Hold(c.x, c.y, kFramesPerSecond / 2);
        mVec3 const to = Position();
        float const dx = to.x - from.x;
        float const dy = to.y - from.y;
        float const fDistance = kWalkSpeed / 2.0f;
        EXPECT_NEAR(std::hypot(dx, dy), fDistance, 0.01f * fDistance);
        float const fWay = std::atan2(-dx, dy) * 180.0f / static_cast<float>(M_PI);
        EXPECT_NEAR(std::remainder(fWay - fStickAngle, 360.0f), 0.0f, 0.5f) << "walking the stick's way";
        EXPECT_NEAR(to.z, 0.0f, 1e-3f) << "on the floor";
        EXPECT_EQ(Playing(), Clip(kWalkClip));
        float h = 0.0f, pitch = 0.0f, roll = 0.0f;
        m_pCharacter->GetModel().GetLocalToWorld().GetHPR(&h, &pitch, &roll);
        EXPECT_NEAR(std::remainder(h - fStickAngle, 360.0f), 0.0f, 5.0f) << "facing the way it walks";
        EXPECT_NEAR(pitch, 0.0f, 1e-3f);
        EXPECT_NEAR(roll, 0.0f, 1e-3f);
        TearDownCharacter();
    }
}

// The clip playing follows the stick: "Idle" at rest and within the
// threshold, "Walk" past it; the character stands still while "Idle" plays
// (once the walk has blended out).
TEST_F(SampleWalkTest, TheClipFollowsTheStickAndTheIdleClipHoldsTheCharacterStill)
{
    SetUpCharacter();
    struct Step {
        float x, y;
        bool bWalks;
    } const kSteps[] = {
        {0.0f, 0.0f, false},  {0.0f, -1.0f, true}, {0.0f, 0.0f, false},
        {0.15f, 0.0f, false}, {0.7f, 0.7f, true},  {0.0f, 0.0f, false},
    };
    for (Step const& step : kSteps) {
        SCOPED_TRACE(testing::Message() << "stick " << step.x << ", " << step.y);
        Hold(step.x, step.y, 2 * kBlendFrames);
        EXPECT_EQ(Playing(), Clip(step.bWalks ? kWalkClip : kIdleClip));
        mVec3 const from = Position();
        Hold(step.x, step.y, kFramesPerSecond);
        mVec3 const to = Position();
        float const fMoved = std::hypot(to.x - from.x, to.y - from.y);
        if (step.bWalks)
            EXPECT_NEAR(fMoved, kWalkSpeed, 0.01f * kWalkSpeed);
        else
            EXPECT_LT(fMoved, 1e-4f) << "the idle clip carries no root motion";
    }
}

// Walked into the walls, the character stops at them (its capsule's radius
// short of each) and slides along them into the corners; it never leaves
// North.
TEST_F(SampleWalkTest, TheWallsStopTheCharacterInsideNorth)
{
    float const r = 0.3f;
    struct Case {
        float x, y;
        mVec3 stop;
    } const kCases[] = {
        {1.0f, 0.0f, {10.0f - r, 6.0f, 0.0f}},
        {-1.0f, 0.0f, {r, 6.0f, 0.0f}},
        {-0.7f, 0.7f, {r, 10.0f - r, 0.0f}},
        {0.7f, -0.7f, {10.0f - r, r, 0.0f}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.x << ", " << c.y);
        SetUpCharacter();
        Hold(c.x, c.y, 8 * kFramesPerSecond);
        mVec3 const stop = Position();
        EXPECT_NEAR(stop.x, c.stop.x, 0.02f);
        EXPECT_NEAR(stop.y, c.stop.y, 0.02f);
        EXPECT_NEAR(stop.z, 0.0f, 1e-3f);
        ASSERT_NE(m_pCharacter->GetModel().m_pRoom, nullptr);
        EXPECT_STREQ(m_pCharacter->GetModel().m_pRoom->GetName(), "North");
        TearDownCharacter();
    }
}

// Walked south from its start, the character passes the portal's opening
// into South: its model is in South's room and the camera still follows it.
TEST_F(SampleWalkTest, WalkedThroughTheOpeningTheCharacterIsInSouth)
{
    SetUpCharacter();
    Hold(0.0f, -1.0f, 4 * kFramesPerSecond);
    mVec3 const at = Position();
    EXPECT_LT(at.y, -1.0f);
    EXPECT_NEAR(at.x, 5.0f, 1e-3f);
    EXPECT_NEAR(at.z, 0.0f, 1e-3f);
    ASSERT_NE(m_pCharacter->GetModel().m_pRoom, nullptr);
    EXPECT_STREQ(m_pCharacter->GetModel().m_pRoom->GetName(), "South");
    gcCamera::gcState const& top = gcViewport::Get(0)->m_camera.GetTopState();
    EXPECT_EQ(top.m_nMode, gcCamera::ModeFollow);
    EXPECT_EQ(top.m_follow.m_entity.Get(), m_pCharacter);
}

// A second remote joins in a split screen and leaves it again: remote 1
// connects and presses A, and player 1 gets a character of its own, the
// visitor at "VisitorStart"; the views split top and bottom, viewport 1's
// camera following the visitor. Remote 1's stick walks the visitor and not
// the character, remote 0's the character and not the visitor. Remote 1
// going away takes the visitor and its player's remote with it and gives
// the one view back.
TEST_F(SampleWalkTest, ASecondRemoteJoinsWithItsOwnCharacterInASplitScreenAndLeavesIt)
{
    m_engine->m_nMaxRemotes = kMaxRemotes;
    SetUpCharacter();
    Hold(0.0f, 0.0f, 2);
    ASSERT_EQ(gcViewport::s_curConfig, gcViewport::ConfigFull);
    ASSERT_EQ(gcPlayer::s_players[kSecondPlayer].GetEntity().Get(), nullptr);

    WPADHostPad second;
    second.m_bConnected = true;
    second.m_nDeviceType = WPAD_DEV_NUNCHUK;
    auto const setSecond = [&](uint32_t nHold, float x, int nFrames) {
        second.m_nHold = nHold;
        second.m_fStick[0] = x;
        ASSERT_TRUE(WPADHostSetPad(kSecondRemote, second));
        Hold(0.0f, 0.0f, nFrames);
    };
    setSecond(0, 0.0f, 3);
    EXPECT_EQ(gcViewport::s_curConfig, gcViewport::ConfigFull) << "connecting alone joins nobody";
    setSecond(WPAD_BUTTON_A, 0.0f, 1);
    setSecond(0, 0.0f, 2);
    gcEntity* const pVisitor = gcPlayer::s_players[kSecondPlayer].GetEntity().Get();
    ASSERT_NE(pVisitor, nullptr);
    EXPECT_NE(pVisitor, m_pCharacter);
    EXPECT_EQ(gcPlayer::s_players[0].GetEntity().Get(), m_pCharacter);
    EXPECT_EQ(gcPlayer::s_nLocalControllerId[kSecondPlayer], kSecondRemote);
    mVec3 const start = pVisitor->GetModel().GetLocalToWorld().position;
    EXPECT_NEAR(start.x, kVisitorPoint.x, 0.01f);
    EXPECT_NEAR(start.y, kVisitorPoint.y, 0.01f);
    EXPECT_EQ(gcViewport::s_curConfig, gcViewport::ConfigTopBottom);
    EXPECT_TRUE(gcViewport::Get(0)->m_bActive);
    EXPECT_TRUE(gcViewport::Get(1)->m_bActive);
    // The follow starts a moment after the join.
    Hold(0.0f, 0.0f, 5);
    gcCamera::gcState const& top = gcViewport::Get(1)->m_camera.GetTopState();
    EXPECT_EQ(top.m_nMode, gcCamera::ModeFollow);
    EXPECT_EQ(top.m_follow.m_entity.Get(), pVisitor);

    // Remote 1's stick east for a second: the visitor walks east, the
    // character stands.
    mVec3 const characterAt = Position();
    setSecond(0, 1.0f, kFramesPerSecond);
    mVec3 const walked = pVisitor->GetModel().GetLocalToWorld().position;
    EXPECT_GT(walked.x - start.x, 1.0f) << "the visitor walks east";
    EXPECT_NEAR(walked.y, start.y, 0.05f);
    EXPECT_LT(Position().Distance(characterAt), 1e-4f) << "the character stands";
    // Remote 0's stick south: the character walks, the visitor stands.
    setSecond(0, 0.0f, 2 * kBlendFrames);
    mVec3 const visitorAt = pVisitor->GetModel().GetLocalToWorld().position;
    Hold(0.0f, -1.0f, kFramesPerSecond / 2);
    EXPECT_GT(characterAt.y - Position().y, 0.5f) << "the character walks south";
    EXPECT_LT(pVisitor->GetModel().GetLocalToWorld().position.Distance(visitorAt), 1e-4f) << "the visitor stands";

    // Remote 1 goes away.
    second.m_bConnected = false;
    ASSERT_TRUE(WPADHostSetPad(kSecondRemote, second));
    Hold(0.0f, 0.0f, 3);
    EXPECT_EQ(gcViewport::s_curConfig, gcViewport::ConfigFull);
    EXPECT_TRUE(gcViewport::Get(0)->m_bActive);
    EXPECT_FALSE(gcViewport::Get(1)->m_bActive);
    EXPECT_EQ(gcPlayer::s_players[kSecondPlayer].GetEntity().Get(), nullptr) << "the visitor is gone";
    EXPECT_EQ(gcPlayer::s_nLocalControllerId[kSecondPlayer], -1);
    EXPECT_EQ(gcPlayer::s_players[0].GetEntity().Get(), m_pCharacter);
}

// South's floor takes the character's footprints and North's does not:
// walking in North leaves no decal; walked on into South, it leaves decals
// of kFootprintSize lying on South's floor, each a square lifted off it.
TEST_F(SampleWalkTest, TheCharacterLeavesFootprintsOnSouthsFloorOnly)
{
    SetUpCharacter();
    eDecalSystem const& decals = *m_pMap->m_pDecalSystem;
    Hold(0.0f, -1.0f, 2 * kFramesPerSecond);
    EXPECT_EQ(decals.GetLiveCount(), 0) << "North's floor";
    Hold(0.0f, -1.0f, 2 * kFramesPerSecond);
    ASSERT_STREQ(m_pCharacter->GetModel().m_pRoom->GetName(), "South");
    int const nLive = decals.GetLiveCount();
    ASSERT_GT(nLive, 0);
    for (int i = 0; i < nLive; ++i) {
        eDecalParticle const& decal = decals.m_decals[(decals.GetRingStart() + i) % eDecalSystem::kPoolSize];
        SCOPED_TRACE(i);
        for (mVec3 const& corner : decal.corners)
            EXPECT_NEAR(corner.z, eDecalSystem::kLift, 1e-3f);
        // Corners 0 and 3 are opposite.
        EXPECT_LT(decal.corners[0].y + decal.corners[3].y, 0.0f) << "its middle in South";
        EXPECT_NEAR(decal.corners[0].Distance(decal.corners[3]), kFootprintSize * std::sqrt(2.0f), 1e-3f);
    }
}

} // namespace
