/*
 * Turns a followed entity's position into the eye position and orientation of a camera state, with
 * one update function per mode. The following modes first let UpdateZ smooth the height of the
 * look point, then advance the distance and angle motions as their mode needs, and then set the
 * eye back from the look point along the view direction. Calculate reads the height that UpdateZ
 * stored, so UpdateZ has to run first. The motions live in the state's m_follow and carry over
 * from one update to the next. CollideSphere is the shared obstacle test, and it shortens the path
 * to an eye position that is blocked.
 */
#include "camera/gcCameraModes.h"

#include "entity/gcEntity.h"
#include "math/mMath.h"
#include "math/mOCS.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "physics/dynamics/eSphereCast.h"

#include <algorithm>
#include <cmath>

using namespace gcCameraMath;

namespace {

struct StepTimes {
    float dt;
    float invDt;
};
// The step must not be 0, since invDt is its inverse; the follow modes return early on a step of 0
// or less.
StepTimes Seconds(cTimeValue step)
{
    float const dt = step.GetSeconds();
    return {dt, 1.0f / dt};
}

// Where the ray from origin toward target (over length) meets the plane
// through point with normal: false when it does not.
bool MeetPlane(mVec3 const& origin, mVec3 const& toward, float fLength, mVec3 const& point, mVec3 const& normal,
               mRayVolHit* pHit)
{
    mRay ray;
    ray.origin = origin;
    ray.dir.Sub(toward, origin);
    // With a direction of length 1, fLength and the hit's t are both plain distances from origin.
    ray.dir.Normalize();
    ray.length = fLength;
    mPlane plane;
    plane.normal = normal;
    // A plane here holds the points whose dot product with the normal equals dist, so any point on
    // it gives dist.
    plane.dist = normal.Dot(point);
    return ray.Intersect(plane, pHit, false, false);
}

// Height is z, so it is left out.
float HorizontalDistance(mVec3 const& a, mVec3 const& b)
{
    return mSqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

} // namespace

// Gives the unsmoothed look point: the node's world position raised by the height offset. The
// entity must exist, as it is not tested here.
void gcCamera::gcEntityFollowState::CalculateLookFrom(mVec3* pLookPoint) const
{
    mOCS frame;
    m_entity.Get()->GetModel().GetSubObjectToWorld(m_nNode, &frame);
    *pLookPoint = frame.position;
    pLookPoint->z += m_heightOffset.m_fValue;
}

// Gives the look point with x and y straight from the node and z from a smoothed height. Returns
// true when a rise was cut short by something between the smoothed height and the entity. Drops
// are followed at once as a target, while rises go through the test below if m_bRiseCheck is set.
bool gcCamera::gcEntityFollowState::UpdateZ(gcCamera const& camera, float dt, float invDt, mVec3* pLookPoint)
{
    m_heightOffset.Update(dt, invDt);
    mVec3 look;
    CalculateLookFrom(&look);
    bool bBlocked = false;
    if (m_bRiseCheck && look.z >= m_lookHeight.m_fTarget) {
        float const r = m_fColliderRadius;
        // The sphere is swept from the entity's real height down to the smoothed one, to find what
        // lies between them.
        mVec3 below(look.x, look.y, m_lookHeight.m_fValue);
        // A rise is followed only onto something: a jump into open space
        // leaves the look height where it was.
        if (look.z - m_lookHeight.m_fValue > 0.5f * r &&
            camera.CollideSphere(m_entity.Get(), camera.m_nCollisionMask, look, &below, r, 0, nullptr)) {
            bBlocked = true;
            // The target goes halfway between the real height and the contact. With r = 0.4, a
            // smoothed height of 1.5 and a real one of 2.0, the gap of 0.5 is over 0.2; a contact
            // at 1.6 gives a target of 1.8.
            m_lookHeight.m_fTarget = 0.5f * (look.z + below.z);
        }
    }
    if (!m_bRiseCheck || look.z < m_lookHeight.m_fTarget)
        m_lookHeight.m_fTarget = look.z;
    // The limit grows with the gap, so large gaps close faster: a gap of 2 allows 13 units per
    // second, and from 15 upwards it stays at 97.5.
    m_lookHeight.m_fSpeedLimit = 6.5f * std::min(std::fabs(m_lookHeight.m_fTarget - m_lookHeight.m_fValue), 15.0f);
    m_lookHeight.Update(dt, invDt);
    *pLookPoint = look;
    pLookPoint->z = m_lookHeight.m_fValue;
    return bBlocked;
}

// Places the eye at the current distance behind the look point. The orbit offset moves the eye but
// not the orientation, so with an offset the view no longer points exactly at the look point.
void gcCamera::gcEntityFollowState::Calculate(mVec3* pEye, mVec3* pOrientation, mVec3* pLookPoint,
                                              mVec3 const& orbitOffset) const
{
    mOCS frame;
    m_entity.Get()->GetModel().GetSubObjectToWorld(m_nNode, &frame);
    mVec3 const look(frame.position.x, frame.position.y, m_lookHeight.m_fValue);
    *pOrientation = m_look.m_value;
    pOrientation->y = ClampPitch(pOrientation->y);
    float const h = pOrientation->x * mDEG_TO_RAD;
    float const p = (pOrientation->y - orbitOffset.y) * mDEG_TO_RAD;
    float const s = orbitOffset.x * mDEG_TO_RAD;
    // With all angles 0 this is (0, 1, 0), so a distance of 5 puts the eye 5 units towards
    // negative y. A sideways offset of 90 alone gives (-1, 0, 0), which puts the eye on the
    // positive x side.
    mVec3 const dir(-mSin(h) * mCos(p) * mCos(s) - mSin(s) * mCos(h), mCos(h) * mCos(p) * mCos(s) - mSin(s) * mSin(h),
                    mSin(p));
    *pEye = look;
    pEye->AddScaled(dir, -m_distance.m_fValue);
    if (pLookPoint)
        *pLookPoint = look;
}

// Gives a sphere radius that reaches the farthest corner of the view window and is no less than
// the near distance or fMin. Edges of 0.4 and 0.3 to either side give a corner distance of 0.5.
float gcCamera::GetColliderRadius(float fMin) const
{
    float n, f, l, r, t, b;
    m_renderCamera.m_localFrustum.GetPerspective(&n, &f, &l, &r, &t, &b);
    float const fCorner = mSqrt(std::max(l * l, r * r) + std::max(b * b, t * t));
    return std::max({n, fCorner, fMin});
}

// Sweeps a sphere from start to *pEnd. On a hit *pEnd becomes the hit point and the normal is
// filled in if asked for; on a miss both stay as they were, which callers rely on when they go on
// using their planned eye position. A mask of 0 turns the test off.
bool gcCamera::CollideSphere(gcEntity* pEntity, unsigned int nMask, mVec3 const& start, mVec3* pEnd, float fRadius,
                             int nMode, mVec3* pNormal) const
{
    // Without a world (no map loaded) there is nothing to hit.
    if (nMask == 0 || !m_renderCamera.m_pWorld)
        return false;
    eSphereCast cast;
    cast.m_nSlides = nMode;
    cast.m_start = cast.m_sweepStart = start;
    cast.m_end = cast.m_sweepEnd = *pEnd;
    cast.m_fRadius = fRadius;
    cast.m_startSphere = mSphere{start, fRadius};
    mVec3 dir;
    dir.Sub(*pEnd, start);
    // Normalize returns the length from before scaling, so this one call yields both the sweep
    // length and the unit direction.
    cast.m_fSweepLength = dir.Normalize();
    cast.m_sweepDir = dir;
    cast.m_nCollisionMask = nMask;
    // The followed entity and what carries it are passed through, not hit.
    for (gcEntity const* p = pEntity; p; p = p->GetParent())
        cast.AddIgnoreGeom(&p->GetModel());
    if (!cast.Intersect(m_renderCamera.m_pWorld, m_renderCamera.m_pRoom))
        return false;
    *pEnd = cast.m_hit.m_point;
    if (pNormal)
        *pNormal = cast.m_hit.m_normal;
    return true;
}

void gcCameraModes::UpdateLookFromPoint(gcCamera&, gcCamera::gcState&, cTimeValue) {}

// The state's position is read but not changed; the angles to the look point become the target and
// the look motion turns towards them.
void gcCameraModes::UpdateLookFromPointAtEntity(gcCamera& camera, gcCamera::gcState& state, cTimeValue step)
{
    gcCamera::gcEntityFollowState& f = state.m_follow;
    if (!f.m_entity.Get())
        return;
    StepTimes const t = Seconds(step);
    mVec3 look;
    f.UpdateZ(camera, t.dt, t.invDt, &look);
    mVec3 dir;
    dir.Sub(look, state.m_position);
    // When the look point lies exactly on the camera there is no direction, so the last target
    // stays.
    if (dir.Normalize() > 0.0f)
        GetHP(dir, &f.m_look.m_target.x, &f.m_look.m_target.y);
    f.m_look.Update(t.dt, t.invDt);
    state.m_orientation = f.m_look.m_value;
}

void gcCameraModes::UpdateLookFromEntityNode(gcCamera&, gcCamera::gcState& state, cTimeValue)
{
    gcEntity* const pEntity = state.m_follow.m_entity.Get();
    if (!pEntity)
        return;
    mOCS frame;
    pEntity->GetModel().GetSubObjectToWorld(state.m_follow.m_nNode, &frame);
    state.m_position = frame.position;
    frame.GetHPR(&state.m_orientation.x, &state.m_orientation.y, &state.m_orientation.z);
}

// The look motion is not advanced here, and that is what keeps the direction fixed. The eye is not
// tested against walls in this mode.
void gcCameraModes::UpdateFollowFixedDirection(gcCamera& camera, gcCamera::gcState& state, cTimeValue step)
{
    gcCamera::gcEntityFollowState& f = state.m_follow;
    if (step <= 0 || !f.m_entity.Get())
        return;
    StepTimes const t = Seconds(step);
    mVec3 look;
    f.UpdateZ(camera, t.dt, t.invDt, &look);
    f.m_distance.Update(t.dt, t.invDt);
    f.Calculate(&state.m_position, &state.m_orientation, nullptr, mVec3(0.0f, 0.0f, 0.0f));
}

// Advances distance, angles and orbit offset, places the eye, then pulls it in if a wall is in the
// way. The pull-in leaves the orientation alone.
void gcCameraModes::UpdateFollow(gcCamera& camera, gcCamera::gcState& state, cTimeValue step)
{
    gcCamera::gcEntityFollowState& f = state.m_follow;
    gcEntity* const pEntity = f.m_entity.Get();
    if (step <= 0 || !pEntity)
        return;
    StepTimes const t = Seconds(step);
    mVec3 look;
    f.UpdateZ(camera, t.dt, t.invDt, &look);
    // Set again in each update, so a distance shortened by a wall heads back to the desired one.
    f.m_distance.m_fTarget = f.m_fDesiredDistance;
    f.m_distance.Update(t.dt, t.invDt);
    f.m_look.Update(t.dt, t.invDt);
    f.m_orbitOffset.Update(t.dt, t.invDt);
    f.Calculate(&state.m_position, &state.m_orientation, nullptr, f.m_orbitOffset.m_value);
    // The distance restarts from the wall, so it grows back smoothly once
    // the obstacle is gone.
    if (camera.CollideSphere(pEntity, camera.m_nCollisionMask, look, &state.m_position,
                             camera.GetColliderRadius(f.m_fColliderRadius), 0, nullptr))
        f.m_distance.m_fValue = state.m_position.Distance(look);
}

// Steers in stages: angles from the old eye to the new look point, then the look and turn motions,
// then a test of the wanted orbit, and last a sweep from the old eye to the new one. Later stages
// can undo earlier ones, so their order matters.
void gcCameraModes::UpdateFollowWithAvoidance(gcCamera& camera, gcCamera::gcState& state, cTimeValue step)
{
    gcCamera::gcEntityFollowState& f = state.m_follow;
    gcEntity* const pEntity = f.m_entity.Get();
    if (step <= 0 || !pEntity)
        return;
    StepTimes const t = Seconds(step);
    mVec3 const eye0 = state.m_position;
    mVec3 look;
    bool const bBlocked = f.UpdateZ(camera, t.dt, t.invDt, &look);
    float const r = camera.GetColliderRadius(f.m_fColliderRadius);
    mVec3 p = eye0;
    mVec3 normal(0.0f, 0.0f, 0.0f);

    // Pull in: an obstacle between the look point and the eye moves the
    // point the avoidance steers from onto the obstacle's plane.
    if (!bBlocked && look.Distance(p) > f.m_distance.m_fValue + 0.00001f) {
        mVec3 contact = p;
        if (camera.CollideSphere(pEntity, camera.m_nAvoidanceMask, look, &contact, r, 0, &normal)) {
            mRayVolHit hit;
            // The ray runs between the look point and eye of the previous update, because
            // m_lookPoint is not renewed until further down. If it misses the obstacle's plane,
            // the contact itself is used.
            p = MeetPlane(f.m_lookPoint, eye0, f.m_lookPoint.Distance(eye0), contact, normal, &hit) ? hit.point
                                                                                                    : contact;
        }
    }
    f.m_distance.Update(t.dt, t.invDt);

    mVec3 u;
    // The direction is taken from the old eye, so an entity moving sideways swings the heading
    // after it instead of dragging the camera along.
    u.Sub(look, p);
    u.Normalize();
    GetHP(u, &f.m_avoidance.m_target.x, &f.m_avoidance.m_target.y);
    // Horizontal movement of the entity hardly changes the pitch; vertical
    // movement does.
    float const h = HorizontalDistance(look, f.m_lookPoint);
    float const v = std::fabs(look.z - f.m_lookPoint.z);
    // This weighs the pitch change by the share of vertical movement. With h and v both 0.1 it is
    // 0.1 / 1.1, about 9 percent; a purely vertical move gives all of it.
    if (10.0f * h + v > 0.00001f)
        f.m_avoidance.m_target.y =
            f.m_look.m_value.y + (v / (10.0f * h + v)) * (f.m_avoidance.m_target.y - f.m_look.m_value.y);
    f.m_lookPoint = look;

    // The avoidance starts each update from the present look angles, so what it keeps from the
    // last update is its velocity and not its angles.
    f.m_avoidance.m_value = f.m_look.m_value;
    f.m_avoidance.Update(t.dt, t.invDt);
    f.m_turn.Update(t.dt, t.invDt);
    f.m_look.m_value = f.m_avoidance.m_value;

    // Making the target heading equal to the current one stops the look motion from turning it. A
    // fixed heading without a held direction keeps its target and is turned back to it.
    if (!(f.m_bFixedHeading && !f.m_bHeldDirection))
        f.m_look.m_target.x = f.m_look.m_value.x;
    float const fTargetPitch = f.m_look.m_target.y;
    // A held direction freezes the pitch for this one Update; the real target is put back right
    // after.
    if (f.m_bHeldDirection)
        f.m_look.m_target.y = f.m_look.m_value.y;
    f.m_look.Update(t.dt, t.invDt);
    f.m_look.m_target.y = fTargetPitch;

    // The turn motion's values are increments per update; they keep the
    // look pitch between -85 and 60.
    f.m_look.m_value.x = Wrap(f.m_look.m_value.x + f.m_turn.m_value.x);
    float const fPitch = f.m_look.m_value.y;
    // The bounds are what is left of the range. At pitch 55 an increment of 8 is cut to 5. At 70
    // the upper bound is 0, so the pitch does not jump but can only move back down.
    f.m_turn.m_value.y =
        std::clamp(f.m_turn.m_value.y, std::min(-85.0f - fPitch, 0.0f), std::max(60.0f - fPitch, 0.0f));
    f.m_look.m_value.y = ClampPitch(fPitch + f.m_turn.m_value.y);

    mVec3 forward = Forward(f.m_look.m_value.x, f.m_look.m_value.y);
    mVec3 desired = look;
    desired.AddScaled(forward, -f.m_fDesiredDistance);
    if (camera.CollideSphere(pEntity, camera.m_nAvoidanceMask, look, &desired, r, 0, &normal)) {
        float d = look.Distance(desired);
        mVec3 q = look;
        // q is where the eye would be at the present distance if only the avoidance had acted,
        // without this update's look and turn motions.
        q.AddScaled(Forward(f.m_avoidance.m_value.x, f.m_avoidance.m_value.y), -f.m_distance.m_fValue);
        float const fRayLength = q.Distance(look) - 0.5f * r;
        mRayVolHit hit;
        if (d < f.m_fMinDistance) {
            d = f.m_fMinDistance;
            // Falling back to the avoidance angles undoes what the look and turn motions added, as
            // those would lead into the obstacle.
            f.m_look.m_value = f.m_avoidance.m_value;
        } else if (fRayLength > 0.0f && MeetPlane(look, q, fRayLength, desired, normal, &hit)) {
            d = std::max(f.m_fMinDistance, hit.t);
            f.m_look.m_value = f.m_avoidance.m_value;
        }
        // Without a turn, the obstacle may lengthen the target distance but not shorten it here;
        // shortening is left to the sweep at the end.
        if (std::fabs(f.m_turn.m_value.x) > 0.00001f || std::fabs(f.m_turn.m_value.y) > 0.00001f ||
            d > f.m_distance.m_fTarget)
            f.m_distance.m_fTarget = d;
        // The look angles may just have been replaced, and the eye is placed with this vector
        // below.
        forward = Forward(f.m_look.m_value.x, f.m_look.m_value.y);
    } else {
        f.m_distance.m_fTarget = f.m_fDesiredDistance;
    }
    state.m_position = look;
    // The distance was advanced before its target changed, so the new target takes effect from the
    // next update.
    state.m_position.AddScaled(forward, -f.m_distance.m_fValue);

    // Sweep from the previous eye so the camera never passes through walls.
    mVec3 planned;
    planned.Sub(state.m_position, eye0);
    float const m = planned.Normalize();
    if (m < 0.001f) {
        state.m_position = eye0;
    } else if (camera.CollideSphere(pEntity, camera.m_nCollisionMask, eye0, &state.m_position, r, 3, nullptr)) {
        if (state.m_position.Distance(eye0) < 0.001f)
            state.m_position = eye0;
        mVec3 achieved;
        achieved.Sub(state.m_position, eye0);
        // Far too far away and stuck: put it back on its orbit.
        if (f.m_distance.m_fValue > 1.5f * f.m_fDesiredDistance && achieved.Dot(planned) < 0.25f * m) {
            // Stuck means less than a quarter of the planned way was made. With a desired distance
            // of 4, this applies beyond 6: of a planned move of 2, progress under 0.5 puts the eye
            // back, even through the obstacle.
            state.m_position = look;
            state.m_position.AddScaled(forward, -f.m_distance.m_fValue);
        }
        mVec3 toLook;
        toLook.Sub(look, state.m_position);
        // Distance and angles are taken from where the eye really ended up, so it still faces the
        // look point and the next update starts from there. The target may only shrink, or the
        // motion would press against the wall again.
        f.m_distance.m_fValue = toLook.Normalize();
        f.m_distance.m_fTarget = std::min(f.m_distance.m_fTarget, f.m_distance.m_fValue);
        GetHP(toLook, &f.m_look.m_value.x, &f.m_look.m_value.y);
    }
    state.m_orientation = f.m_look.m_value;
}

void gcCameraModes::OnEntitySnappedFollow(gcCamera& camera, gcCamera::gcState& state)
{
    camera.Follow(0, state.m_follow.m_entity);
}

void gcCameraModes::OnEntitySnappedFollowWithAvoidance(gcCamera& camera, gcCamera::gcState& state)
{
    camera.FollowWithAvoidance(0, state.m_follow.m_entity);
}
