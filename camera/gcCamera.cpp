/*
 * Drives a camera from a small stack of view states, each with a mode, an eye, an orientation and
 * the damped motions that steer them. Requests such as Follow go through NewState, which picks a
 * slot and fills in defaults, and then set the start values of their mode. UpdateMotion advances
 * the states from the bottom up through the s_Update table, blends each onto the result of those
 * below, and drops the states a finished blend has covered. The result becomes the camera's eye
 * and orientation, from which new states start, and is passed to the render camera. A saved record
 * holds the top state alone.
 */
#include "camera/gcCamera.h"

#include "camera/gcCameraModes.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "game/gcStateMessages.h"
#include "math/mMath.h"
#include "math/mOCS.h"
#include "platform/eConfigBase.h"
#include "script/gcEvent.h"

#include <algorithm>
#include <cmath>

// Indexed by gcMode, so the entries have to stay in the order of the enum. Index 0 is ModeNone and
// has no update; callers check the range and for null before the call.
gcCamera::gcUpdateFn const gcCamera::s_Update[ModeCount] = {
    nullptr,
    gcCameraModes::UpdateLookFromPoint,
    gcCameraModes::UpdateLookFromPointAtEntity,
    gcCameraModes::UpdateLookFromEntityNode,
    gcCameraModes::UpdateFollowFixedDirection,
    gcCameraModes::UpdateFollow,
    gcCameraModes::UpdateFollowWithAvoidance,
};
// Same index as s_Update. Just the last two follow modes react when their entity is snapped to a
// new place.
gcCamera::gcSnappedFn const gcCamera::s_EntitySnapped[ModeCount] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    gcCameraModes::OnEntitySnappedFollow,
    gcCameraModes::OnEntitySnappedFollowWithAvoidance,
};
gcCamera* gcCamera::s_pCurCamera = nullptr;
bool gcCamera::s_bPauseModeEnabled = false;

namespace gcCameraMath {

// Corrects by one turn at most, so the input has to lie within [-540, 540]: 190 becomes -170. Both
// 180 and -180 are left as they are.
float Wrap(float fAngle)
{
    if (fAngle > 180.0f)
        return fAngle - 360.0f;
    if (fAngle < -180.0f)
        return fAngle + 360.0f;
    return fAngle;
}

float ClampPitch(float fPitch) { return std::clamp(fPitch, -gcCamera::s_fMaxPitch, gcCamera::s_fMaxPitch); }

// Heading 0 looks along +y, heading 90 along -x, and a positive pitch looks up. The result has
// length 1.
mVec3 Forward(float fHeading, float fPitch)
{
    float const h = fHeading * mDEG_TO_RAD;
    float const p = fPitch * mDEG_TO_RAD;
    return mVec3(-mSin(h) * mCos(p), mCos(h) * mCos(p), mSin(p));
}

// The inverse of Forward. The direction has to be normalised, because its z is taken as the sine
// of the pitch; the clamp keeps a z that rounding pushed just past 1 from giving NaN.
void GetHP(mVec3 const& dir, float* pfHeading, float* pfPitch)
{
    float h = static_cast<float>(std::atan2(-dir.x, dir.y)) * mRAD_TO_DEG;
    // Moves -180 to 180, so that a heading straight back has one value.
    if (h <= -180.0f)
        h += 360.0f;
    *pfHeading = h;
    *pfPitch = static_cast<float>(std::asin(std::clamp(dir.z, -1.0f, 1.0f))) * mRAD_TO_DEG;
}

mOCS MakeFrame(mVec3 const& position, mVec3 const& hpr)
{
    mOCS frame;
    frame.SetHPR(hpr.x, hpr.y, hpr.z);
    frame.position = position;
    return frame;
}

} // namespace gcCameraMath

using namespace gcCameraMath;

namespace {

// One component of the scalar rule: the new velocity for the desired one.
// Slowing down (same sign, 0 counting as positive, and no faster than now)
// is never limited.
float StepVelocity(float fVelocity, float fDesired, float fLimit, float fAcceleration, float dt, float invDt)
{
    // The limit on the change of velocity works out at fLimit * fAcceleration per step, whatever
    // dt is. With velocity 0, desired 5, limit 5, acceleration 0.5 and dt 0.1, dv is 50, fMax is
    // 25, and the new velocity is 2.5.
    float dv = invDt * (fDesired - fVelocity);
    float const fMax = invDt * fLimit * fAcceleration;
    bool const bSameSign = (fVelocity < 0.0f) == (fDesired < 0.0f);
    bool const bSlowing = bSameSign && std::fabs(fDesired) <= std::fabs(fVelocity);
    if (std::fabs(dv) > fMax && !bSlowing)
        dv = std::clamp(dv, -fMax, fMax);
    return fVelocity + dv * dt;
}

// The gain is the share of the remaining distance to cover in one step, as the result is
// multiplied by dt later. Distance 2, gain 0.25 and dt 0.1 give a velocity of 5, which moves the
// value by 0.5. fLimit caps it in units per second.
float DesiredVelocity(float fDistance, float fGain, float fLimit, float invDt)
{
    return std::clamp(fGain * invDt * fDistance, -fLimit, fLimit);
}

// The shortest turn from a to b, in [-180, 180].
float AngleDiff(float a, float b)
{
    // From 170 to -170 the plain difference is -340, which becomes 20. One correction is enough
    // when both angles lie in [-180, 180].
    float d = b - a;
    if (std::fabs(d) > 180.0f)
        d += d > 0.0f ? -360.0f : 360.0f;
    return d;
}

// Interpolates heading, pitch, roll from a to b by w; acc keeps the turn
// so far, so the blend goes on the same way round while its ends move.
mVec3 BlendHPR(mVec3 const& a, mVec3 const& b, float w, mVec3* pAcc)
{
    mVec3 result;
    // Heading and roll go round the circle; pitch, index 1, has end stops and is blended straight
    // and clamped below.
    for (int k : {0, 2}) {
        float acc = Wrap((*pAcc)[k]);
        acc += Wrap(AngleDiff(a[k], b[k]) - acc);
        (*pAcc)[k] = acc;
        result[k] = Wrap(a[k] + w * acc);
    }
    (*pAcc)[1] = b[1] - a[1];
    result[1] = ClampPitch(a[1] + w * (*pAcc)[1]);
    return result;
}

float Lerp(float a, float b, float w) { return a + w * (b - a); }

// Base orientation plus offset: heading and roll wrapped, pitch clamped.
mVec3 AddOffset(mVec3 const& base, mVec3 const& offset)
{
    return mVec3(Wrap(base.x + offset.x), ClampPitch(base.y + offset.y), Wrap(base.z + offset.z));
}

float NearDistance(eCamera const& camera) { return camera.m_localFrustum.planes[mFrustum::kNear].dist; }
// The far plane stores its distance negated. Read has to negate it again when it puts the plane
// back.
float FarDistance(eCamera const& camera) { return -camera.m_localFrustum.planes[mFrustum::kFar].dist; }

// Messages 45 and 46 with the handled flag and Param1 as given.
void SendCameraMessage(gcEntity* pEntity, gcStateMessages::gcSystemMessage nMessage, float fParam1)
{
    gcEventParams params;
    params.m_pInitiator = pEntity;
    params.m_bHandled = true;
    gcEventStackData stack;
    stack.m_fParams[0] = fParam1;
    pEntity->Send(true, gcEntity::DesiredStateMachineFirst, nMessage, params, stack);
}

// Keeps s_pCurCamera set to a camera for a scope and restores the one
// before.
class CurrentCamera {
public:
    // The previous camera is kept in the object, so scopes may nest, for example when a message
    // sent during an update starts a new state.
    explicit CurrentCamera(gcCamera* pCamera) : m_pPrevious(gcCamera::s_pCurCamera)
    {
        gcCamera::s_pCurCamera = pCamera;
    }
    ~CurrentCamera() { gcCamera::s_pCurCamera = m_pPrevious; }
    // A copy would restore the previous camera a second time from its own destructor.
    CurrentCamera(CurrentCamera const&) = delete;
    CurrentCamera& operator=(CurrentCamera const&) = delete;

private:
    gcCamera* m_pPrevious;
};

// The record's fields, one overload pair per kind: the same transfer
// template writes a record (a const object to a cOutStream) and reads it
// back (into an object from a cInStream). Floats take the 0/1 shortcut,
// integers none, flags one bit.
void Io(cOutStream& s, float const& f) { s.Write(f, true); }
void Io(cInStream& s, float& f) { s.Read(f, true); }
void Io(cOutStream& s, bool const& b) { s.Write(b ? 1u : 0u, 1, false); }
void Io(cInStream& s, bool& b)
{
    unsigned int n = 0;
    s.Read(n, 1, false);
    b = n != 0;
}
void Io(cOutStream& s, uint32_t const& n) { s.Write(static_cast<unsigned int>(n), 32, false); }
void Io(cInStream& s, uint32_t& n)
{
    unsigned int v = 0;
    s.Read(v, 32, false);
    n = v;
}
void Io(cOutStream& s, int32_t const& n) { s.Write(static_cast<int>(n), 32, false); }
void Io(cInStream& s, int32_t& n)
{
    int v = 0;
    s.Read(v, 32, false);
    n = v;
}
void Io(cOutStream& s, gcCamera::gcMode const& n) { Io(s, static_cast<int32_t const&>(n)); }
// The number from the stream is cast without a check, so the result may lie outside the enum;
// gcCamera::Read tests the range before the mode is used.
void Io(cInStream& s, gcCamera::gcMode& n)
{
    int32_t v = 0;
    Io(s, v);
    n = static_cast<gcCamera::gcMode>(v);
}
void Io(cOutStream& s, cHandle const& h) { h.Write(s); }
void Io(cInStream& s, cHandle& h) { h.Read(s); }
void Io(cOutStream& s, cTimeValue const& t) { t.Write(s); }
void Io(cInStream& s, cTimeValue& t) { t.Read(s); }
template <class Stream, class Vec>
void IoVec(Stream& s, Vec& v)
{
    Io(s, v.x);
    Io(s, v.y);
    Io(s, v.z);
}
template <class Stream, class Motion>
void IoScalar(Stream& s, Motion& m)
{
    // The order of this list is the layout of the record, for writing and reading alike. Changing
    // it makes existing records unreadable.
    for (auto* p : {&m.m_fValue, &m.m_fTarget, &m.m_fVelocity, &m.m_fAcceleration, &m.m_fGain, &m.m_fSpeedLimit})
        Io(s, *p);
}
// The vector motions: value, target, velocity, share, gain, limit.
template <class Stream, class Motion>
void IoVecMotion(Stream& s, Motion& m)
{
    IoVec(s, m.m_value);
    IoVec(s, m.m_target);
    IoVec(s, m.m_velocity);
    for (auto* p : {&m.m_fAcceleration, &m.m_fGain, &m.m_fSpeedLimit})
        Io(s, *p);
}
// The fixed-heading flag is stored twice; a reader keeps the second.
template <class Stream, class Follow>
void IoFollow(Stream& s, Follow& f)
{
    Io(s, f.m_entity);
    Io(s, f.m_nNode);
    Io(s, f.m_bFixedHeading);
    IoScalar(s, f.m_heightOffset);
    IoScalar(s, f.m_lookHeight);
    Io(s, f.m_fDesiredDistance);
    IoScalar(s, f.m_distance);
    Io(s, f.m_fColliderRadius);
    for (auto* p : {&f.m_look, &f.m_avoidance, &f.m_turn, &f.m_orbitOffset})
        IoVecMotion(s, *p);
    IoVec(s, f.m_lookPoint);
    Io(s, f.m_bHeldDirection);
    Io(s, f.m_bRiseCheck);
    Io(s, f.m_bFixedHeading);
}
template <class Stream, class State>
void IoState(Stream& s, State& state)
{
    Io(s, state.m_nMode);
    Io(s, state.m_bFollowBlend);
    Io(s, state.m_bNearPullBack);
    for (auto* p : {&state.m_position, &state.m_orientation, &state.m_resultEye, &state.m_resultOrientation})
        IoVec(s, *p);
    Io(s, state.m_elapsed);
    Io(s, state.m_blendTime);
    IoVecMotion(s, state.m_offsetMotion);
    IoFollow(s, state.m_follow);
}
// The masks, the shake and the camera-level motions.
template <class Stream, class Camera>
void IoMotions(Stream& s, Camera& c)
{
    Io(s, c.m_nCollisionMask);
    Io(s, c.m_nAvoidanceMask);
    Io(s, c.m_fShakeAmount);
    for (auto* p : {&c.m_fovMotion, &c.m_zoomMotion, &c.m_fogStartMotion, &c.m_fogEndMotion})
        IoScalar(s, *p);
    IoVecMotion(s, c.m_fogColorMotion);
    IoScalar(s, c.m_weatherScaleMotion);
    IoVecMotion(s, c.m_ambientColorMotion);
}

// Sets the rates alone; value, target and velocity stay as they are. Acceleration and gain are
// shares per step, the limit is in units per second.
void SetMotion(gcCamera::gcScalarMotion& m, float fAcceleration, float fGain, float fLimit)
{
    m.m_fAcceleration = fAcceleration;
    m.m_fGain = fGain;
    m.m_fSpeedLimit = fLimit;
}
template <class Motion>
void SetVecMotion(Motion& m, float fAcceleration, float fGain, float fLimit)
{
    m.m_fAcceleration = fAcceleration;
    m.m_fGain = fGain;
    m.m_fSpeedLimit = fLimit;
}

} // namespace

// Takes one step towards the target; invDt has to be 1 / dt. From 0 to 10 with gain 0.85,
// acceleration 0.5, limit 5 and dt 0.1, the desired velocity is capped at 5, the velocity becomes
// 2.5 and the value 0.25. The next step reaches velocity 5 and value 0.75.
void gcCamera::gcScalarMotion::Update(float dt, float invDt)
{
    float const fDesired = DesiredVelocity(m_fTarget - m_fValue, m_fGain, m_fSpeedLimit, invDt);
    m_fVelocity = StepVelocity(m_fVelocity, fDesired, m_fSpeedLimit, m_fAcceleration, dt, invDt);
    m_fValue += m_fVelocity * dt;
}

void gcCamera::gcHPRMotion::Update(float dt, float invDt)
{
    for (int k = 0; k < 3; ++k) {
        // Each angle follows its shortest turn, so a heading of 170 with target -170 moves 20
        // degrees through 180 instead of 340 the other way.
        float const fDesired = DesiredVelocity(AngleDiff(m_value[k], m_target[k]), m_fGain, m_fSpeedLimit, invDt);
        m_velocity[k] = StepVelocity(m_velocity[k], fDesired, m_fSpeedLimit, m_fAcceleration, dt, invDt);
        m_value[k] = Wrap(m_value[k] + m_velocity[k] * dt);
    }
    m_value.y = ClampPitch(m_value.y);
}

void gcCamera::gcXYZMotion::Update(float dt, float invDt)
{
    // Limits the length of the velocity as a whole and not each axis, so a motion that starts at
    // rest heads straight for its target.
    mVec3 u;
    u.Sub(m_target, m_value);
    // Normalize returns the old length, so u becomes the direction and d the distance left.
    float const d = u.Normalize();
    float const s = m_fGain * invDt * d;
    mVec3 desired = u;
    desired.Scale(std::min(s, m_fSpeedLimit));
    mVec3 n;
    n.Sub(desired, m_velocity);
    float a = invDt * n.Normalize();
    float const fMax = invDt * m_fSpeedLimit * m_fAcceleration;
    // The vector form of the slowing rule: the desired velocity does not point against the present
    // one and is no faster. Normalize works on a copy here, as it would otherwise change
    // m_velocity.
    bool const bSlowing = desired.Dot(m_velocity) >= 0.0f && s <= mVec3(m_velocity).Normalize();
    if (a > fMax && !bSlowing)
        a = fMax;
    m_velocity.AddScaled(n, a * dt);
    m_value.AddScaled(m_velocity, dt);
}

// Callers pass the object itself as a, so the result is built in a local state and assigned at the
// end. b is not const because its accumulators remember the turn between calls.
void gcCamera::gcState::Blend(gcState const& a, gcState& b, float fNear)
{
    // The blend time of b has to be above 0. That holds for slots from 1 up, since NewState puts a
    // state without a blend time into slot 0, which is not passed as b.
    float const t = std::min(static_cast<int>(b.m_elapsed), static_cast<int>(b.m_blendTime)) /
        static_cast<float>(static_cast<int>(b.m_blendTime));
    // The weight eases in and out: 150 elapsed of 600 gives t = 0.25 and w = 0.0625 * 2.5 =
    // 0.15625. A state that is still waiting has a negative t and keeps w = 0.
    float w = 0.0f;
    if (t >= 1.0f)
        w = 1.0f;
    else if (t >= 0.0f)
        w = t * t * (3.0f - 2.0f * t);

    gcState result;
    // Blends distance, heights and look angles and works the eye out from them, so the camera
    // swings around the entity instead of cutting straight across. If the entity is gone, the
    // branch below blends the finished views.
    if (b.m_bFollowBlend && b.m_follow.m_entity.Get()) {
        result.m_nMode = ModeFollowFixedDirection;
        result.m_follow = b.m_follow;
        result.m_bFollowBlend = true;
        result.m_bNearPullBack = b.m_bNearPullBack;
        gcEntityFollowState& f = result.m_follow;
        f.m_distance.m_fValue = Lerp(a.m_follow.m_distance.m_fValue, b.m_follow.m_distance.m_fValue, w);
        f.m_heightOffset.m_fValue = Lerp(a.m_follow.m_heightOffset.m_fValue, b.m_follow.m_heightOffset.m_fValue, w);
        f.m_lookHeight.m_fValue = Lerp(a.m_follow.m_lookHeight.m_fValue, b.m_follow.m_lookHeight.m_fValue, w);
        f.m_look.m_value = BlendHPR(a.m_follow.m_look.m_value, b.m_follow.m_look.m_value, w, &b.m_lookAcc);
        f.Calculate(&result.m_position, &result.m_orientation, nullptr, mVec3(0.0f, 0.0f, 0.0f));
        result.m_offsetMotion.m_value = BlendHPR(a.m_offsetMotion.m_value, b.m_offsetMotion.m_value, w, &b.m_offsetAcc);
        result.m_resultOrientation = AddOffset(result.m_orientation, result.m_offsetMotion.m_value);
        // A state without the pull-back counts as 0, so the pull-back fades in or out with the
        // weight instead of jumping.
        float const fPullBack = Lerp(a.m_bNearPullBack ? fNear : 0.0f, b.m_bNearPullBack ? fNear : 0.0f, w);
        result.m_resultEye = result.m_position;
        result.m_resultEye.AddScaled(Forward(result.m_resultOrientation.x, result.m_resultOrientation.y), -fPullBack);
    } else {
        // Here just the result eye and orientation are filled in; m_position and m_orientation
        // keep their defaults. NewState copies them over when it keeps such a state.
        result.m_nMode = ModeLookFromPoint;
        result.m_resultEye.Set(Lerp(a.m_resultEye.x, b.m_resultEye.x, w), Lerp(a.m_resultEye.y, b.m_resultEye.y, w),
                               Lerp(a.m_resultEye.z, b.m_resultEye.z, w));
        result.m_resultOrientation = BlendHPR(a.m_resultOrientation, b.m_resultOrientation, w, &b.m_orientationAcc);
    }
    *this = result;
}

gcCamera::gcCamera() : m_ui(nullptr, 0) { Reset(); }

// Copies member by member, so a field added to the class has to be added here too. The state slots
// are copied in full, whatever the count.
gcCamera& gcCamera::operator=(gcCamera const& source)
{
    m_eyePosition = source.m_eyePosition;
    m_orientation = source.m_orientation;
    m_nStateCount = source.m_nStateCount;
    std::copy(std::begin(source.m_states), std::end(source.m_states), std::begin(m_states));
    m_nCollisionMask = source.m_nCollisionMask;
    m_nAvoidanceMask = source.m_nAvoidanceMask;
    m_fShakeAmount = source.m_fShakeAmount;
    m_fovMotion = source.m_fovMotion;
    m_zoomMotion = source.m_zoomMotion;
    m_fogStartMotion = source.m_fogStartMotion;
    m_fogEndMotion = source.m_fogEndMotion;
    m_fogColorMotion = source.m_fogColorMotion;
    m_weatherScaleMotion = source.m_weatherScaleMotion;
    m_ambientColorMotion = source.m_ambientColorMotion;
    m_bFreeLook = source.m_bFreeLook;
    m_bAlternateControl = source.m_bAlternateControl;
    m_bOrtho = source.m_bOrtho;
    m_bSnap = source.m_bSnap;
    m_renderCamera = source.m_renderCamera;
    m_overrideEntity = source.m_overrideEntity;
    m_ui = source.m_ui;
    return *this;
}

void gcCamera::Reset()
{
    m_eyePosition.Set(0.0f, 0.0f, 0.0f);
    m_orientation.Set(0.0f, 0.0f, 0.0f);
    m_nStateCount = 1;
    InitializeFixedState(&m_states[0], mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f));
    m_nCollisionMask = 0xFFFFFFFFu;
    m_nAvoidanceMask = 0xFFFFFFFFu;
    m_fShakeAmount = 0.0f;
    // The fog sits at the far distance the camera had before its reset.
    float const fFar = m_renderCamera.m_fProjectionFar;
    eConfigBase const* const pConfig = eConfigBase::s_pInstance;
    // Without a configuration the field of view falls back to 75 degrees.
    float const fFov = pConfig ? pConfig->m_fFieldOfView : 75.0f;
    for (gcScalarMotion* pMotion :
         {&m_fovMotion, &m_zoomMotion, &m_fogStartMotion, &m_fogEndMotion, &m_weatherScaleMotion}) {
        // Each motion gets its own speed limit back, so a reset leaves the limits alone.
        SetMotion(*pMotion, 0.5f, 0.85f, pMotion->m_fSpeedLimit);
        pMotion->m_fVelocity = 0.0f;
    }
    m_fovMotion.m_fValue = m_fovMotion.m_fTarget = fFov;
    m_zoomMotion.m_fValue = m_zoomMotion.m_fTarget = 1.0f;
    m_fogStartMotion.m_fValue = m_fogStartMotion.m_fTarget = fFar;
    m_fogEndMotion.m_fValue = m_fogEndMotion.m_fTarget = fFar;
    m_weatherScaleMotion.m_fValue = m_weatherScaleMotion.m_fTarget = 0.0f;
    SetVecMotion(m_fogColorMotion, 0.5f, 0.85f, m_fogColorMotion.m_fSpeedLimit);
    m_fogColorMotion.m_value.Set(0.0f, 0.0f, 0.0f);
    m_fogColorMotion.m_target.Set(0.0f, 0.0f, 0.0f);
    m_fogColorMotion.m_velocity.Set(0.0f, 0.0f, 0.0f);
    SetVecMotion(m_ambientColorMotion, 0.5f, 0.85f, m_ambientColorMotion.m_fSpeedLimit);
    m_bFreeLook = false;
    m_bAlternateControl = false;
    m_bOrtho = false;
    m_bSnap = false;
    m_renderCamera.Reset();
    m_ui.Reset();
}

// The two vectors must not lie inside *pState, which is wiped before they are read. Read passes
// the camera's own eye and orientation for that reason.
void gcCamera::InitializeFixedState(gcState* pState, mVec3 const& position, mVec3 const& orientation)
{
    *pState = gcState();
    pState->m_nMode = ModeLookFromPoint;
    pState->m_position = position;
    pState->m_orientation = orientation;
}

// Picks the slot for a new state, fills in the defaults and tells the entity. The caller then sets
// the start values of its mode in the returned state, which stays inside m_states and may be moved
// by a later call.
gcCamera::gcState* gcCamera::NewState(gcMode nMode, cTimeValue blendTime, cHandleT<gcEntity> entity)
{
    gcState* pState = nullptr;
    if (blendTime <= 0) {
        // No blend time means a cut: the states below are dropped and the render camera is told to
        // snap.
        m_nStateCount = 1;
        m_bSnap = true;
        pState = &m_states[0];
    } else if (GetTopState().m_elapsed <= 0) {
        // The top state has not started to show yet, so the new one takes its slot and the stack
        // does not grow.
        pState = &GetTopState();
    } else if (m_nStateCount == s_nMaxStates) {
        // The stack is full. The two lowest states are merged into slot 0 at their present weight,
        // the others slide down one slot, and the last slot is free for the new state. The count
        // stays the same.
        gcState& merged = m_states[0];
        // The opposite of the test in Blend, so it tells which branch that call will take.
        bool const bPlain = !(m_states[1].m_bFollowBlend && m_states[1].m_follow.m_entity.Get());
        merged.Blend(m_states[0], m_states[1], NearDistance(m_renderCamera));
        if (bPlain) {
            // The merged state shows the view the two showed.
            merged.m_position = merged.m_resultEye;
            merged.m_orientation = merged.m_resultOrientation;
        }
        std::copy(&m_states[2], &m_states[s_nMaxStates], &m_states[1]);
        pState = &m_states[s_nMaxStates - 1];
    } else {
        pState = &m_states[m_nStateCount++];
    }

    *pState = gcState();
    pState->m_nMode = nMode;
    pState->m_blendTime = blendTime;
    // Starts from the view now on screen, so a mode that finds no entity still has an eye and an
    // orientation to show.
    pState->m_position = m_eyePosition;
    pState->m_orientation = m_orientation;
    pState->m_offsetMotion.m_fAcceleration = 0.7f;
    pState->m_offsetMotion.m_fGain = 0.7f;
    pState->m_offsetMotion.m_fSpeedLimit = 15.0f;
    gcEntityFollowState& f = pState->m_follow;
    f.m_entity = entity;
    SetMotion(f.m_heightOffset, 0.75f, 0.75f, 5.0f);
    SetMotion(f.m_lookHeight, 0.1f, 0.7f, 7.5f);
    f.m_distance.m_fValue = f.m_distance.m_fTarget = 5.0f;
    f.m_distance.m_fVelocity = 0.0f;
    SetMotion(f.m_distance, 0.25f, 0.25f, 5.0f);
    f.m_look.m_target.x = m_orientation.x;
    f.m_look.m_target.y = m_orientation.y;
    SetVecMotion(f.m_look, 0.1f, 0.1f, 30.0f);
    SetVecMotion(f.m_avoidance, 0.5f, 0.85f, 240.0f);
    SetVecMotion(f.m_turn, 0.925f, 0.925f, 10.0f);

    if (m_nStateCount >= 2) {
        // A new state waits until the one below has blended for half a
        // second.
        int const nBelow = m_states[pState - m_states - 1].m_elapsed;
        // With 100 elapsed below, the new state starts at -200 and waits for that long; with 300
        // or more it starts at 0. UpdateMotion passes over a state while its time is negative.
        pState->m_elapsed = std::min(0, nBelow - 300);
    }

    // An override entity gets the message in place of the followed one.
    gcEntity* pTarget = m_overrideEntity.Get();
    if (!pTarget)
        pTarget = entity.Get();
    if (pTarget) {
        // Lets the handler find this camera through s_pCurCamera. The message goes out before the
        // caller sets its start values, so targets changed by the handler are picked up there.
        CurrentCamera const current(this);
        SendCameraMessage(pTarget, gcStateMessages::gcSystemMessage_CameraNewState, blendTime == 0 ? 1.0f : 0.0f);
    }
    return pState;
}

// Tests the states below the top, so it has to be called after NewState. They all need a follow
// mode and the entity and node of slot 0. With a single state there is nothing to test and the
// answer is true. The mode test relies on the follow modes coming last in the enum.
bool gcCamera::CanFollowBlend() const
{
    gcEntityFollowState const& base = m_states[0].m_follow;
    for (int i = 0; i < m_nStateCount - 1; ++i) {
        gcState const& state = m_states[i];
        if (state.m_nMode < ModeFollowFixedDirection || !(state.m_follow.m_entity == base.m_entity) ||
            state.m_follow.m_nNode != base.m_nNode)
            return false;
    }
    return true;
}

void gcCamera::LookFromPointAtEntity(cTimeValue blendTime, mVec3 const& point, cHandleT<gcEntity> entity)
{
    gcState const& top = GetTopState();
    // The same request made again leaves the running blend alone instead of restarting it. A
    // shorter blend time than the present one does start a new state.
    if (top.m_nMode == ModeLookFromPointAtEntity && top.m_position.x == point.x && top.m_position.y == point.y &&
        top.m_position.z == point.z && top.m_follow.m_entity == entity && blendTime >= top.m_blendTime)
        return;
    gcState* const pState = NewState(ModeLookFromPointAtEntity, blendTime, entity);
    pState->m_position = point;
    gcEntityFollowState& f = pState->m_follow;
    f.m_heightOffset.m_fValue = f.m_heightOffset.m_fTarget;
    // An entity that is gone gives no look point: the state keeps the
    // camera's view.
    if (!entity.Get())
        return;
    mVec3 look;
    f.CalculateLookFrom(&look);
    f.m_lookHeight.m_fValue = f.m_lookHeight.m_fTarget = look.z;
    mVec3 dir;
    dir.Sub(look, point);
    // Used when the point lies on the look point itself, where no direction can be worked out.
    float h = m_orientation.x;
    float p = m_orientation.y;
    if (dir.Normalize() > 0.00001f)
        GetHP(dir, &h, &p);
    f.m_look.m_value.Set(h, p, m_orientation.z);
    f.m_look.m_target = f.m_look.m_value;
    // Replaces the much slower turning rates that NewState set.
    SetVecMotion(f.m_look, 0.5f, 0.5f, 180.0f);
}

void gcCamera::Follow(cTimeValue blendTime, cHandleT<gcEntity> entity)
{
    gcState* const pState = NewState(ModeFollow, blendTime, entity);
    pState->m_bNearPullBack = true;
    // Blends as a finished view, eye and orientation, even when the states below follow the same
    // entity.
    pState->m_bFollowBlend = false;
    gcEntityFollowState& f = pState->m_follow;
    // Values are put on their targets so that these motions start at rest and the view does not
    // drift at the start.
    f.m_distance.m_fValue = f.m_distance.m_fTarget = f.m_fDesiredDistance;
    f.m_heightOffset.m_fValue = f.m_heightOffset.m_fTarget;
    f.m_orbitOffset.m_value = f.m_orbitOffset.m_target;
    f.m_look.m_value = f.m_look.m_target;
    pState->m_offsetMotion.m_value = pState->m_offsetMotion.m_target;
    gcEntity* const pEntity = entity.Get();
    if (!pEntity)
        return;
    f.CalculateLookFrom(&f.m_lookPoint);
    f.m_lookHeight.m_fValue = f.m_lookHeight.m_fTarget = f.m_lookPoint.z;
    f.Calculate(&pState->m_position, &pState->m_orientation, nullptr, f.m_orbitOffset.m_value);
    // The eye is passed by address, so that a hit between look point and eye can move it. This
    // comes after Calculate, which would overwrite the corrected eye.
    CollideSphere(pEntity, m_nCollisionMask, f.m_lookPoint, &pState->m_position, GetColliderRadius(f.m_fColliderRadius),
                  0, nullptr);
}

void gcCamera::FollowWithAvoidance(cTimeValue blendTime, cHandleT<gcEntity> entity)
{
    gcState* const pState = NewState(ModeFollowWithAvoidance, blendTime, entity);
    pState->m_bNearPullBack = true;
    // NewState has already put the new state on top, as CanFollowBlend expects.
    pState->m_bFollowBlend = CanFollowBlend();
    gcEntityFollowState& f = pState->m_follow;
    f.m_distance.m_fValue = f.m_distance.m_fTarget = f.m_fDesiredDistance;
    f.m_heightOffset.m_fValue = f.m_heightOffset.m_fTarget;
    pState->m_offsetMotion.m_value = pState->m_offsetMotion.m_target;
    gcEntity* const pEntity = entity.Get();
    if (!pEntity)
        return;
    f.CalculateLookFrom(&f.m_lookPoint);
    f.m_lookHeight.m_fValue = f.m_lookHeight.m_fTarget = f.m_lookPoint.z;
    float fHeading = f.m_look.m_target.x;
    mVec3 toLook;
    toLook.Sub(f.m_lookPoint, m_eyePosition);
    // On a blend the heading comes from the present eye, so the camera stays on its own side of
    // the entity: an eye 10 units along +x from the look point gives heading 90. A cut or a fixed
    // heading keeps the target heading. Normalize in the last test also prepares toLook for GetHP.
    if (blendTime > 0 && !f.m_bFixedHeading && toLook.Normalize() > 0.00001f) {
        float fPitch = 0.0f;
        GetHP(toLook, &fHeading, &fPitch);
    }
    f.m_look.m_value.x = fHeading;
    // The pitch found by GetHP is not used; the target pitch applies in either case.
    f.m_look.m_value.y = f.m_look.m_target.y;
    f.Calculate(&pState->m_position, &pState->m_orientation, nullptr, mVec3(0.0f, 0.0f, 0.0f));
    CollideSphere(pEntity, m_nCollisionMask, f.m_lookPoint, &pState->m_position, GetColliderRadius(f.m_fColliderRadius),
                  0, nullptr);
}

void gcCamera::OnEntitySnapped()
{
    if (m_nStateCount > 1) {
        // Running blends are given up: the top state moves to slot 0 and becomes the whole view.
        m_states[0] = GetTopState();
        m_nStateCount = 1;
    }
    gcState& state = m_states[0];
    if (state.m_nMode > ModeNone && state.m_nMode < ModeCount && s_EntitySnapped[state.m_nMode])
        s_EntitySnapped[state.m_nMode](*this, state);
}

void gcCamera::UpdateMotion(cTimeValue dt)
{
    CurrentCamera const current(this);
    float const fNear = NearDistance(m_renderCamera);
    float const dtSeconds = dt.GetSeconds();
    // dt has to be above 0, because the motions multiply by its inverse.
    float const invDt = 1.0f / dtSeconds;
    gcState blended;
    for (int i = 0; i < m_nStateCount; ++i) {
        gcState& state = m_states[i];
        state.m_elapsed += dt;
        // A state that is still waiting ends the loop, so it and the states above it do not affect
        // the view.
        if (state.m_elapsed < 0)
            break;
        // The message goes to the entity of the top state, before the mode's update, so changes
        // made by the handler count in this same step.
        if (i == m_nStateCount - 1 && !m_bAlternateControl) {
            if (gcEntity* const pFollowed = state.m_follow.m_entity.Get()) {
                gcEntity* const pOverride = m_overrideEntity.Get();
                SendCameraMessage(pOverride ? pOverride : pFollowed, gcStateMessages::gcSystemMessage_CameraMotion,
                                  0.0f);
            }
        }
        if (state.m_nMode > ModeNone && state.m_nMode < ModeCount && s_Update[state.m_nMode])
            s_Update[state.m_nMode](*this, state, dt);
        state.m_offsetMotion.Update(dtSeconds, invDt);
        // Built after the mode's update and the offset motion, so both show in this step's view.
        // The offset stays out of m_orientation, which belongs to the mode.
        state.m_resultOrientation = AddOffset(state.m_orientation, state.m_offsetMotion.m_value);
        state.m_resultEye = state.m_position;
        // Moves the eye back along the view by the near distance, which puts the near plane at
        // m_position.
        if (state.m_bNearPullBack)
            state.m_resultEye.AddScaled(Forward(state.m_resultOrientation.x, state.m_resultOrientation.y), -fNear);

        if (i == 0) {
            blended = state;
            continue;
        }
        blended.Blend(blended, state, fNear);
        if (state.m_elapsed >= state.m_blendTime) {
            // The blend is complete, so the states below no longer show and this one moves to slot
            // 0. With three states and i = 1, slots 1 and 2 become 0 and 1, the count drops to 2,
            // and i = 0 makes the loop go on with slot 1, the former slot 2.
            std::copy(&m_states[i], &m_states[m_nStateCount], &m_states[0]);
            m_nStateCount -= i;
            i = 0;
        }
    }
    // Applied after the blend, so the shake does not enter the states themselves.
    UpdateShake(&blended.m_resultOrientation);
    m_eyePosition = blended.m_resultEye;
    m_orientation = blended.m_resultOrientation;
    // m_bSnap is set by a cut in NewState and by Read.
    m_renderCamera.SetCameraToWorld(MakeFrame(m_eyePosition, m_orientation), m_bSnap);
}

void gcCamera::gcEntityFollowState::Write(cOutStream& s) const { IoFollow(s, *this); }

void gcCamera::gcEntityFollowState::Read(cInStream& s) { IoFollow(s, *this); }

// The order of the calls is the layout of the record and has to match Read. The lower states are
// not written, so a save made during a blend loads as the view of the top state.
void gcCamera::Write(cOutStream& s) const
{
    IoMotions(s, *this);
    Io(s, FarDistance(m_renderCamera));
    Io(s, m_bAlternateControl);
    Io(s, m_bOrtho);
    m_renderCamera.m_effectMgr.Write(s);
    IoState(s, GetTopState());
    Io(s, m_overrideEntity);
    m_ui.Write(s);
}

void gcCamera::Read(cInStream& s)
{
    IoMotions(s, *this);
    float fFar = 0.0f;
    Io(s, fFar);
    // The other planes are kept: the frustum is copied, its far plane changed with the sign
    // flipped, and the whole set again.
    mFrustum frustum = m_renderCamera.m_localFrustum;
    frustum.planes[mFrustum::kFar].dist = -fFar;
    m_renderCamera.SetFrustum(frustum);
    Io(s, m_bAlternateControl);
    Io(s, m_bOrtho);
    m_renderCamera.m_effectMgr.Read(s);

    m_bSnap = true;
    m_nStateCount = 1;
    // Read over slot 0: what the record does not hold (the minimum
    // distance, the blend accumulators) stays slot 0's own.
    gcState& state = m_states[0];
    IoState(s, state);
    // The eye and orientation come from the stored result, so the loaded view matches the saved
    // one before the first update. The check below also needs them for its fixed state.
    m_eyePosition = state.m_resultEye;
    m_orientation = state.m_resultOrientation;
    // A saved mode without an update (a damaged or hostile save) keeps the
    // view the record shows, as a fixed state.
    if (state.m_nMode < ModeLookFromPoint || state.m_nMode >= ModeCount)
        InitializeFixedState(&state, m_eyePosition, m_orientation);

    Io(s, m_overrideEntity);
    m_ui.Read(s);
    // Snaps straight to the loaded view.
    m_renderCamera.SetCameraToWorld(MakeFrame(m_eyePosition, m_orientation), true);
}
