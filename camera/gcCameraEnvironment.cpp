// The game camera's per-frame services that do not depend on its mode: the
// room environment (fog, weather scale, ambient colour), shake and the
// paused free look.
#include "camera/gcCamera.h"
#include "camera/gcStreamedCinematic.h"
#include "core/cRand.h"
#include "core/cSaturate.h"
#include "entity/gcEntity.h"
#include "game/gcPlayer.h"
#include "math/mMath.h"
#include "math/mOCS.h"
#include "platform/eInputJoystick.h"
#include "values/gcValControllerState.h"
#include "world/eRoom.h"
#include "world/eRoomEnvironment.h"

#include <algorithm>
#include <cmath>

using namespace gcCameraMath;

namespace {

// The fog counts as off while it starts at (or past) the far distance.
constexpr float kFogOffMargin = 0.001f;

// The far plane's dist is stored negative in the local frustum, so it is negated to give a
// positive distance.
float FarDistance(eCamera const& camera) { return -camera.m_localFrustum.planes[mFrustum::kFar].dist; }

eRoomEnvironment const* CurrentEnvironment(eCamera const& camera)
{
    return camera.m_pRoom ? camera.m_pRoom->GetEnvironment(true) : nullptr;
}

// A blend time below 0 (the record is data) counts as 0: a negative speed
// limit would clamp with crossed bounds.
int BlendTicks(eRoomEnvironment const& env) { return std::max(0, static_cast<int>(env.m_transitionTime)); }

// Value and target become equal and the velocity 0, so the next Update has no distance left to
// cover. The speed limit is left as it was.
void Jump(gcCamera::gcScalarMotion& m, float x)
{
    m.m_fValue = m.m_fTarget = x;
    m.m_fVelocity = 0.0f;
}

// Sends m to x over nTicks: its speed limit is the distance over the time.
void Retarget(gcCamera::gcScalarMotion& m, float x, int nTicks)
{
    // The current value and velocity are kept when nTicks is above 0, so a room change in the
    // middle of a blend carries on from where the motion stands.
    m.m_fTarget = x;
    if (nTicks == 0) {
        m.m_fValue = x;
        m.m_fVelocity = 0.0f;
    } else {
        // Ticks run at 600 to the second. Going from 100 to 40 in 300 ticks gives 60 / 0.5 = 120
        // units per second. With nTicks at 0 this would divide by zero, hence the branch above.
        m.m_fSpeedLimit = std::fabs(x - m.m_fValue) / (static_cast<float>(nTicks) / 600.0f);
    }
}
void Retarget(gcCamera::gcXYZMotion& m, mVec3 const& x, int nTicks)
{
    m.m_target = x;
    if (nTicks == 0) {
        m.m_value = x;
        m.m_velocity.Set(0.0f, 0.0f, 0.0f);
    } else {
        m.m_fSpeedLimit = x.Distance(m.m_value) / (static_cast<float>(nTicks) / 600.0f);
    }
}

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; higher bits are ignored.
// 0xFF8000 becomes about (1, 0.502, 0).
mVec3 ColorBytes(uint32_t nColor)
{
    return mVec3(static_cast<float>((nColor >> 16) & 0xFF) / 255.0f, static_cast<float>((nColor >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(nColor & 0xFF) / 255.0f);
}

// A component times 255, saturated, then its low byte: a motion may
// overshoot 0..1.
uint32_t ColorByte(float f) { return static_cast<uint32_t>(cTruncSat<int>(f * 255.0f)) & 0xFFu; }

// With both ends at the far distance, the flag test in UpdateEnvironment finds the start inside
// the margin and clears FLAG_FOG. The colour motion is not touched.
void NoFog(gcCamera& camera, float fFar)
{
    Jump(camera.m_fogStartMotion, fFar);
    Jump(camera.m_fogEndMotion, fFar);
}

} // namespace

// Puts the fog and weather motions straight onto the current room's values, without a blend. No
// room or no environment means no fog and a weather scale of 0. The ambient colour motion is not
// part of this.
void gcCamera::SnapEnvironment()
{
    float const fFar = FarDistance(m_renderCamera);
    eRoomEnvironment const* const pEnv = CurrentEnvironment(m_renderCamera);
    if (!pEnv) {
        NoFog(*this, fFar);
        Jump(m_weatherScaleMotion, 0.0f);
        return;
    }
    if (pEnv->m_bFogEnabled) {
        Jump(m_fogStartMotion, pEnv->m_fFogStart);
        Jump(m_fogEndMotion, pEnv->m_fFogEnd);
        m_fogColorMotion.m_value = m_fogColorMotion.m_target = ColorBytes(pEnv->m_nFogColor);
        m_fogColorMotion.m_velocity.Set(0.0f, 0.0f, 0.0f);
    } else {
        NoFog(*this, fFar);
    }
    Jump(m_weatherScaleMotion, pEnv->m_bWeatherShown ? 1.0f : 0.0f);
}

// Aims the motions at the room's values, advances them by the step and copies the results into
// m_renderCamera. The step must be above 0, because invDt divides by it.
void gcCamera::UpdateEnvironment(cTimeValue step, bool bRoomChanged)
{
    float const fFar = FarDistance(m_renderCamera);
    if (m_bSnap)
        SnapEnvironment();
    // When a snap and a room change fall together, the snap has already put the values on their
    // targets, so the blend set up here has no distance to cover.
    if (bRoomChanged) {
        eRoomEnvironment const* const pEnv = CurrentEnvironment(m_renderCamera);
        if (!pEnv) {
            NoFog(*this, fFar);
            Jump(m_weatherScaleMotion, 0.0f);
        } else {
            int const nTicks = BlendTicks(*pEnv);
            if (pEnv->m_bFogEnabled) {
                // Coming out of no fog the colour is not seen gliding: it
                // takes the room's colour at once.
                bool const bFogWasOff = m_fogStartMotion.m_fValue >= fFar - kFogOffMargin;
                // bFogWasOff has to be worked out before this call: with 0 ticks the call
                // overwrites the start value that the test reads.
                Retarget(m_fogStartMotion, pEnv->m_fFogStart, nTicks);
                Retarget(m_fogEndMotion, pEnv->m_fFogEnd, nTicks);
                Retarget(m_fogColorMotion, ColorBytes(pEnv->m_nFogColor), bFogWasOff ? 0 : nTicks);
            } else {
                // Fog fades out by sliding both ends to the far distance. The colour keeps its
                // target meanwhile, since the fog still shows until the start arrives there.
                Retarget(m_fogStartMotion, fFar, nTicks);
                Retarget(m_fogEndMotion, fFar, nTicks);
            }
            Retarget(m_weatherScaleMotion, pEnv->m_bWeatherShown ? 1.0f : 0.0f, nTicks);
        }
    }

    float const dt = step.GetSeconds();
    float const invDt = 1.0f / dt;
    m_fogStartMotion.Update(dt, invDt);
    m_fogEndMotion.Update(dt, invDt);
    m_fogColorMotion.Update(dt, invDt);
    m_weatherScaleMotion.Update(dt, invDt);
    m_ambientColorMotion.Update(dt, invDt);

    // The test uses the moving value and not the room's setting, so fog stays on during a fade-out
    // and goes off once its start is within 0.001 of the far distance.
    if (m_fogStartMotion.m_fValue < fFar - kFogOffMargin)
        m_renderCamera.m_nFlags |= eCamera::FLAG_FOG;
    else
        m_renderCamera.m_nFlags &= ~eCamera::FLAG_FOG;
    m_renderCamera.m_fFogStart = m_fogStartMotion.m_fValue;
    m_renderCamera.m_fFogEnd = m_fogEndMotion.m_fValue;
    mVec3 const& fog = m_fogColorMotion.m_value;
    m_renderCamera.m_fogColor = eColor((ColorByte(fog.x) << 16) | (ColorByte(fog.y) << 8) | ColorByte(fog.z));
    m_renderCamera.m_fWeatherScale = m_weatherScaleMotion.m_fValue;
    mVec3 const& ambient = m_ambientColorMotion.m_value;
    // The ambient colour is cut to whole 255ths, like the fog colour: 0.5 gives 127.5, then 127,
    // then about 0.498.
    for (int k = 0; k < 3; ++k)
        m_renderCamera.m_ambientAdd[k] = static_cast<float>(ColorByte(ambient[k])) / 255.0f;
}

// Adds a random turn to the heading, pitch and roll in pHPR, scaled by m_fShakeAmount. The amount
// is used up by the call, so a lasting shake needs it set again before the next one.
void gcCamera::UpdateShake(mVec3* pHPR)
{
    float const s = m_fShakeAmount;
    if (s == 0.0f)
        return;
    mVec3 v;
    v.IRandDir(180.0f);
    float const u = static_cast<float>(static_cast<double>(cIRand()) / 4294967296.0);
    // As u goes from 0 towards 1, k goes from 4s down towards -4s. With s = 0.5 and u = 0.25 it is
    // 4 * 0.5 * 0.5 = 1 degree along v.
    float const k = 4.0f * s * (1.0f - 2.0f * u);
    pHPR->x = Wrap(pHPR->x + k * v.x);
    // Pitch is clamped where heading and roll wrap, so a shake cannot tip the view over the
    // vertical.
    pHPR->y = ClampPitch(pHPR->y + k * v.y);
    pHPR->z = Wrap(pHPR->z + k * v.z);
    m_fShakeAmount = 0.0f;
}

// Runs the paused free look on m_renderCamera. True means the free look has placed the camera in
// this call; false means it has not, either because it is off or because the real camera is being
// shown.
bool gcCamera::HandlePausedState()
{
    // Shows the real camera instead of the free one; kept from one free
    // look to the next.
    static bool s_bPauseLookThroughRealCamera = false;
    if (!s_bPauseModeEnabled)
        return false;

    // Movement starts from the render camera's present frame, so successive calls add up. There is
    // no time step here: all speeds below are amounts per call.
    mOCS const& frame = m_renderCamera.m_cameraToWorld;
    mVec3 hpr;
    frame.GetHPR(&hpr.x, &hpr.y, &hpr.z);

    gcPlayer const* const pPlayer = gcPlayer::GetPlayerForCamera(this);
    // Without a player for this camera, or with a negative controller number, controller 0 steers.
    int const nController = pPlayer && pPlayer->m_nController >= 0 ? pPlayer->m_nController : 0;
    auto const pressed = [nController](int nButton) {
        return gcValControllerState::Evaluate(gcValControllerState::Pressed,
                                              static_cast<eInputJoystick::eButton>(nButton), nController) != 0.0f;
    };
    auto const held = [nController](int nButton) {
        return gcValControllerState::Evaluate(gcValControllerState::Down, static_cast<eInputJoystick::eButton>(nButton),
                                              nController) != 0.0f;
    };
    auto const analog = [nController](int nButton) {
        return gcValControllerState::Evaluate(gcValControllerState::AnalogValue,
                                              static_cast<eInputJoystick::eButton>(nButton), nController);
    };

    if (pressed(21) || pressed(18)) {
        // Entering free look during a fullscreen cinematic keeps the real camera on screen; button
        // 10 then switches to the free one.
        if (!m_bFreeLook && gcStreamedCinematic::IsFullscreenPlaying())
            s_bPauseLookThroughRealCamera = true;
        m_bFreeLook = !m_bFreeLook;
    }
    if (!m_bFreeLook)
        return false;

    float x = 0.1f * analog(0);
    float y = 0.1f * analog(2);
    float z = y;
    // Button 14 turns the forward axis into the vertical one.
    if (!held(14))
        z = 0.0f;
    else
        y = 0.0f;
    // Turns are in degrees per call: an analog value of 1 gives -2 in heading and -1 in pitch,
    // doubled while button 11 is held. The same button makes movement ten times faster, from 0.1
    // to 1 unit.
    float dh = -2.0f * analog(1);
    float dp = -1.0f * analog(3);
    if (held(11)) {
        x *= 10.0f;
        y *= 10.0f;
        z *= 10.0f;
        dh *= 2.0f;
        dp *= 2.0f;
    }
    mVec3 position = frame.position;
    position.AddScaled(frame.right, x);
    position.AddScaled(frame.forward, y);
    position.AddScaled(frame.up, z);
    hpr.Set(hpr.x + dh, ClampPitch(hpr.y + dp), hpr.z);

    if (pressed(10))
        s_bPauseLookThroughRealCamera = !s_bPauseLookThroughRealCamera;
    // The toggle counts in the same call. While the real camera is shown, the position and angles
    // worked out above are dropped.
    if (s_bPauseLookThroughRealCamera)
        return false;

    mOCS const moved = MakeFrame(position, hpr);
    m_renderCamera.SetCameraToWorld(moved, true);

    if (pressed(8)) {
        if (gcEntity* pRoot = gcPlayer::s_players[0].GetEntity().Get()) {
            // The topmost parent is moved, so whatever carries the entity comes along with it.
            while (pRoot->GetParent())
                pRoot = pRoot->GetParent();
            mOCS target;
            // The target takes just the camera's heading, so looking up or down does not tilt the
            // entity.
            target.SetH(moved.forward.GetH());
            target.position = position;
            // Free look ends here, yet the call still returns true because the camera was already
            // placed above.
            m_bFreeLook = false;
            pRoot->SnapTo(target, true);
            if (pRoot->m_nFlags & 0x4u)
                pRoot->GetModel().UpdateLocalToWorld();
        }
    }
    return true;
}
