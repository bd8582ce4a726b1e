// The camera's room environment (fog, colour, weather, ambient colour as
// the render camera receives them), shake and the paused free look.
#include "camera/gcCamera.h"

#include "core/cManager.h"
#include "core/cMemPool.h"
#include "game/gcPlayer.h"
#include "platform/eInputJoystick.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/camera/CameraProbe.h"
#include "world/eRoom.h"
#include "world/eRoomEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Ticks per update. 600 ticks make a second, so this is one 60 Hz frame, and a blend time of 600
// lasts about 60 updates.
constexpr int kStep = 10;

// Tests hand the render camera a room through Enter, step UpdateEnvironment, and then read either
// the motions or the values copied into the render camera. The environments belong to the fixture,
// while the rooms are locals of each test.
class CameraEnvironmentTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pCamera = std::make_unique<gcCamera>();
        // The plane's distance is stored negated. The positive value is where the fog distances
        // rest when no environment supplies them.
        m_fFar = -m_pCamera->m_renderCamera.m_localFrustum.planes[mFrustum::kFar].dist;
        m_pCamera->SnapEnvironment();
    }
    // A registered environment given to room.
    eRoomEnvironment& Foggy(eRoom& room, uint32_t nId, uint32_t nColor, int nBlend)
    {
        // The reference stays valid when m_envs grows, because the object lives in the pool and
        // only its owner moves.
        auto& env = *m_envs.emplace_back(Own(new (&m_pool) eRoomEnvironment(nullptr)));
        // The second word is shared, so nId alone must tell apart the environments of one test.
        env.SetGUID(cGUID(nId, 0x454E5600u));
        EXPECT_TRUE(cManager::Add(&env));
        env.m_bFogEnabled = true;
        env.m_fFogStart = 10.0f;
        env.m_fFogEnd = 50.0f;
        env.m_nFogColor = nColor;
        env.m_transitionTime = nBlend;
        env.m_bWeatherShown = true;
        room.m_environment = cHandleT<eRoomEnvironment>(&env);
        return env;
    }
    // Runs a single update, so a test reads the state one step after the room change, not the
    // settled one.
    void Enter(eRoom* pRoom)
    {
        m_pCamera->m_renderCamera.m_pRoom = pRoom;
        m_pCamera->UpdateEnvironment(kStep, true);
    }

    // Must stay declared before m_envs: members are destroyed in reverse order, and the
    // environments have to go before the memory they live in.
    cDynamicMemPool m_pool{"CameraEnvironment", 64 * 1024, 0};
    std::vector<Owned<eRoomEnvironment>> m_envs;
    std::unique_ptr<gcCamera> m_pCamera;
    float m_fFar = 0.0f;
};

TEST_F(CameraEnvironmentTest, EnteringFogTheDistancesGlideButTheColourJumps)
{
    eRoom room(nullptr);
    Foggy(room, 1, 0xFFFF8000u, 600);
    eCamera const& render = m_pCamera->m_renderCamera;
    ASSERT_FALSE(render.m_nFlags & eCamera::FLAG_FOG);
    Enter(&room);
    // The fog was off: its colour is the room's at once, as the word
    // 0x00RRGGBB.
    EXPECT_EQ(render.m_fogColor.GetValue(), 0x00FF8000u);
    EXPECT_TRUE(render.m_nFlags & eCamera::FLAG_FOG);
    EXPECT_LT(render.m_fFogStart, m_fFar);
    // Less than half the way is covered after one step. With a far distance of 110, say, the start
    // would still have to lie above 60.
    EXPECT_GT(render.m_fFogStart, 10.0f + 0.5f * (m_fFar - 10.0f));
    // The speed limit is the distance over the blend time: about a second.
    for (int i = 1; i < 66; ++i)
        m_pCamera->UpdateEnvironment(kStep, false);
    // Enter ran one update and the loop 65 more, 660 ticks against a blend of 600. The motions
    // approach their targets gradually, hence the tolerances.
    EXPECT_NEAR(render.m_fFogStart, 10.0f, 1.0f);
    EXPECT_NEAR(render.m_fFogEnd, 50.0f, 1.0f);
    EXPECT_NEAR(render.m_fWeatherScale, 1.0f, 0.02f);
}

TEST_F(CameraEnvironmentTest, BetweenFoggyRoomsTheColourGlidesAndANegativeBlendJumps)
{
    eRoom red(nullptr);
    eRoom blue(nullptr);
    eRoom sudden(nullptr);
    // A blend of 0 puts the colour exactly on red, so the next glide has a known start.
    Foggy(red, 1, 0x00FF0000u, 0);
    Foggy(blue, 2, 0x000000FFu, 600);
    Foggy(sudden, 3, 0x0000FF00u, -600);
    Enter(&red);
    ASSERT_EQ(m_pCamera->m_renderCamera.m_fogColor.GetValue(), 0x00FF0000u);
    Enter(&blue);
    uint32_t const nGliding = m_pCamera->m_renderCamera.m_fogColor.GetValue();
    EXPECT_NE(nGliding, 0x000000FFu);
    // The top byte is 0, so the shift leaves red alone. After 10 of 600 ticks it has barely
    // dropped from 0xFF.
    EXPECT_GT(nGliding >> 16, 0xF0u);
    // A negative blend time is taken as 0: everything jumps.
    Enter(&sudden);
    EXPECT_EQ(m_pCamera->m_renderCamera.m_fogColor.GetValue(), 0x0000FF00u);
    EXPECT_EQ(m_pCamera->m_fogStartMotion.m_fValue, 10.0f);
    EXPECT_EQ(m_pCamera->m_weatherScaleMotion.m_fValue, 1.0f);
}

TEST_F(CameraEnvironmentTest, LeavingForARoomWithoutEnvironmentClearsFogAndWeather)
{
    eRoom foggy(nullptr);
    eRoom plain(nullptr);
    Foggy(foggy, 1, 0x00FFFFFFu, 0);
    Enter(&foggy);
    Enter(&plain);
    // An exact match after one update: without an environment there is no glide, although the fog
    // was fully on.
    EXPECT_EQ(m_pCamera->m_fogStartMotion.m_fValue, m_fFar);
    EXPECT_EQ(m_pCamera->m_weatherScaleMotion.m_fValue, 0.0f);
    EXPECT_FALSE(m_pCamera->m_renderCamera.m_nFlags & eCamera::FLAG_FOG);
}

TEST_F(CameraEnvironmentTest, ColourBytesSaturateThenKeepTheirLow8BitsAndAmbientIsQuantised)
{
    gcCamera& camera = *m_pCamera;
    // A motion overshooting 0..1: 1.2 x 255 = 306 (0x132), -0.1 x 255 =
    // -25 (0x...E7), 0.5 x 255 = 127.
    camera.m_fogColorMotion.m_value = camera.m_fogColorMotion.m_target = mVec3(1.2f, -0.1f, 0.5f);
    // Value and target are equal, so the update has no distance to cover and only the conversion
    // is tested.
    camera.m_ambientColorMotion.m_value = camera.m_ambientColorMotion.m_target = mVec3(0.5f, 1.0f, 0.1f);
    camera.UpdateEnvironment(kStep, false);
    EXPECT_EQ(camera.m_renderCamera.m_fogColor.GetValue(), 0x0032E77Fu);
    // 0.5 x 255 = 127.5 is cut to 127 and 0.1 x 255 = 25.5 to 25, then divided by 255 again; 1.0
    // comes through unchanged.
    EXPECT_FLOAT_EQ(camera.m_renderCamera.m_ambientAdd.x, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(camera.m_renderCamera.m_ambientAdd.y, 1.0f);
    EXPECT_FLOAT_EQ(camera.m_renderCamera.m_ambientAdd.z, 25.0f / 255.0f);
}

TEST_F(CameraEnvironmentTest, AShakeOf1MovesTheViewAtMost4DegreesForOneFrame)
{
    gcCamera& camera = *m_pCamera;
    bool bMoved = false;
    for (int i = 0; i < 50; ++i) {
        mVec3 hpr(10.0f, 0.0f, 0.0f);
        // Set again on each pass, because UpdateShake uses the amount up.
        camera.m_fShakeAmount = 1.0f;
        camera.UpdateShake(&hpr);
        EXPECT_EQ(camera.m_fShakeAmount, 0.0f);
        EXPECT_LE(std::fabs(hpr.x - 10.0f), 4.0f);
        EXPECT_LE(std::fabs(hpr.y), 4.0f);
        EXPECT_LE(std::fabs(hpr.z), 4.0f);
        // One moved heading in fifty is enough, so a shake that happens to be zero does not fail
        // the test.
        bMoved |= hpr.x != 10.0f;
    }
    EXPECT_TRUE(bMoved);
    // Through the motion update: one frame shaken, the next not.
    camera.m_fShakeAmount = 1.0f;
    camera.UpdateMotion(kStep);
    camera.UpdateMotion(kStep);
    EXPECT_TRUE(VecNear(camera.m_orientation, mVec3(0.0f, 0.0f, 0.0f)));
}

class CameraFreeLookTest : public CameraEnvironmentTest {
protected:
    // The pause flag and the button states are static and would leak into later tests. This also
    // runs after a failed ASSERT.
    void TearDown() override
    {
        gcCamera::s_bPauseModeEnabled = false;
        for (eInputJoystick::eInputState& state : eInputJoystick::s_state)
            for (eInput::eButtonState& button : state.m_buttons)
                button = eInput::eButtonState();
    }
    static eInput::eButtonState& Button(int n) { return eInputJoystick::s_state[0].m_buttons[n]; }
};

TEST_F(CameraFreeLookTest, FreeLookTogglesMovesAndKeepsThePitchInRange)
{
    gcCamera& camera = *m_pCamera;
    EXPECT_FALSE(camera.HandlePausedState());
    gcCamera::s_bPauseModeEnabled = true;
    // Pause mode alone is not enough; button 21 has to start the free look.
    EXPECT_FALSE(camera.HandlePausedState());
    Button(21).m_bPressed = true;
    EXPECT_TRUE(camera.HandlePausedState());
    EXPECT_TRUE(camera.m_bFreeLook);
    Button(21).m_bPressed = false;

    // Stick forward with button 14 held moves up; a large pitch input stops
    // at the limit.
    Button(2).m_fValue = 1.0f;
    Button(14).m_fValue = 1.0f;
    // Negative input raises the pitch, so the limit reached is the positive one.
    Button(3).m_fValue = -200.0f;
    EXPECT_TRUE(camera.HandlePausedState());
    mOCS const& frame = camera.m_renderCamera.m_cameraToWorld;
    // Full stick gives 0.1 units per call, all of it along Z while button 14 is held.
    EXPECT_TRUE(VecNear(frame.position, mVec3(0.0f, 0.0f, 0.1f), 1e-5f)) << frame.position;
    float h, p, r;
    frame.GetHPR(&h, &p, &r);
    EXPECT_NEAR(p, gcCamera::s_fMaxPitch, 1e-3f);

    // Leaving by button 18 returns false in the same call.
    Button(18).m_bPressed = true;
    EXPECT_FALSE(camera.HandlePausedState());
    EXPECT_FALSE(camera.m_bFreeLook);
}

TEST_F(CameraFreeLookTest, TheTeleportPutsPlayerOnesEntityAtTheFreeCameraHeadingOnly)
{
    gcCamera& camera = *m_pCamera;
    gcCamera::s_bPauseModeEnabled = true;
    CameraProbeEntity entity(3, mVec3(0.0f, 0.0f, 0.0f));
    Button(21).m_bPressed = true;
    ASSERT_TRUE(camera.HandlePausedState());
    Button(21).m_bPressed = false;
    // Pressed without a player entity: nothing is snapped, the look stays.
    Button(8).m_bPressed = true;
    EXPECT_TRUE(camera.HandlePausedState());
    EXPECT_TRUE(camera.m_bFreeLook);

    mOCS frame;
    // Pitch and roll are non-zero so that the checks below can show them being dropped.
    frame.SetHPR(40.0f, 30.0f, 10.0f);
    frame.position.Set(1.0f, 2.0f, 3.0f);
    camera.m_renderCamera.SetCameraToWorld(frame, true);
    gcPlayer::s_players[0].m_entity = entity.Handle();
    // Button 8 is still pressed from before, and now there is an entity to place. This call ends
    // the free look yet still returns true, unlike leaving by button 18.
    EXPECT_TRUE(camera.HandlePausedState());
    // The player table is static and outlives the local entity, so the handle is cleared before
    // the checks.
    gcPlayer::s_players[0].m_entity = cHandleT<gcEntity>();
    EXPECT_FALSE(camera.m_bFreeLook);
    mOCS const& placed = entity.GetModel().GetLocalToWorld();
    EXPECT_TRUE(VecNear(placed.position, mVec3(1.0f, 2.0f, 3.0f), 1e-5f)) << placed.position;
    float h, p, r;
    placed.GetHPR(&h, &p, &r);
    EXPECT_NEAR(h, 40.0f, 1e-3f);
    EXPECT_NEAR(p, 0.0f, 1e-4f);
    EXPECT_NEAR(r, 0.0f, 1e-4f);
}

} // namespace
