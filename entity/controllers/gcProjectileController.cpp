/*
 * Flies an entity as a projectile, with the tuning held and saved by its template. Move takes the
 * velocity from the common state, adds gravity, casts the step through the world, reacts to a hit,
 * adds the attractor's pull, then hands the new frame to ApplyMovement and stores the velocity for
 * the next frame. From the cast on, direction (u) and speed (fSpeed) are carried apart and joined
 * again at the end, so a step that changes one must leave the other valid.
 */
#include "entity/controllers/gcProjectileController.h"

#include "core/cRand.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcMap.h"
#include "game/gcStateMessages.h"
#include "game/gcSurface.h"
#include "math/mMath.h"
#include "physics/dynamics/eRayCast.h"
#include "physics/dynamics/eSphereCast.h"
#include "render/eNestedBlock.h"
#include "script/gcEvent.h"
#include "world/eSurface.h"

C_TYPE_DEFINE(gcProjectileControllerTemplate, gcEntityControllerTemplate, .m_nTypeId = 241);
C_TYPE_DEFINE(gcProjectileController, gcEntityController, .m_nTypeId = 242);

namespace {

constexpr unsigned int kTemplateVersion = 12;
// The oldest version read, and the first that stores hitPassThrough and
// keeps its own collision mask.
constexpr unsigned int kOldestTemplateVersion = 10;
constexpr unsigned int kPassThroughVersion = 11;
constexpr unsigned int kOwnMaskVersion = 12;
constexpr unsigned int kControllerVersion = 1;
// Just below 2^-32: a 32-bit draw times this is in [0, 1).
constexpr float kUnitDraw = 2.3283060e-10f;

float Length(mVec3 const& v) { return mSqrt(v.Dot(v)); }

// What a cast reports of its hit.
struct Impact {
    bool bHit = false;
    eRayHit hit;
};

// Tests one step of flight. The ray is described by from, dir and fLength, the sphere by to as
// well, so dir must be the unit vector between the two points and fLength their distance. The
// projectile's own geometry and its originator's are ignored, or a shot could hit its shooter or
// itself as it starts.
Impact Cast(gcProjectileControllerTemplate const& t, eDynamicModel const& model, eDynamicGeom const* pOriginatorTop,
            mVec3 const& from, mVec3 const& to, mVec3 const& dir, float fLength)
{
    Impact impact;
    auto const prepare = [&](eSweptTest& cast) {
        cast.m_nCollisionMask = t.m_nCollisionMask;
        cast.AddIgnoreGeom(pOriginatorTop);
        cast.AddIgnoreGeom(gcTopGeom(&model));
        cast.m_bSkipMarkedSurfaces = !t.m_bHitPassThrough;
    };
    if (t.m_nProjectileFlags & gcProjectileControllerTemplate::FLAG_SPHERE_CAST) {
        eSphereCast cast;
        prepare(cast);
        cast.m_start = cast.m_sweepStart = from;
        cast.m_end = cast.m_sweepEnd = to;
        cast.m_fRadius = t.m_fCastRadius;
        cast.m_sweepDir = dir;
        cast.m_fSweepLength = fLength;
        impact.bHit = cast.Intersect(model.m_pWorld, model.m_pRoom);
        impact.hit = cast.m_hit;
    } else {
        eRayCast cast;
        prepare(cast);
        cast.m_ray.origin = from;
        cast.m_ray.dir = dir;
        cast.m_ray.length = fLength;
        impact.bHit = cast.Intersect(model.m_pWorld, model.m_pRoom);
        impact.hit = cast.m_hit;
    }
    return impact;
}

} // namespace

void gcProjectileControllerTemplate::Write(cFile& file) const
{
    // Read takes the fields in this same order. The newest one stands last, so that Read can stop
    // before it in a version 10 block.
    cWriteBlock block(file, kTemplateVersion);
    gcEntityControllerTemplate::Write(file);
    block.Write(m_nCollisionMask);
    block.Write(m_nProjectileFlags);
    block.Write(m_fGravityScale);
    block.Write(m_fBounceFactor);
    block.Write(m_fAttractionRate);
    block.Write(m_fAttractionStrength);
    block.Write(m_fCastRadius);
    block.Write(m_bHitPassThrough);
    block.End();
}

bool gcProjectileControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTemplateVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion < kOldestTemplateVersion || nVersion > kTemplateVersion ||
        !gcEntityControllerTemplate::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Versions 10 and 11 hold a mask here too, which has to be read to reach the fields after it.
    // The owner's value then replaces it, but only if the owner is a gcEntityTemplate.
    block.Read(m_nCollisionMask);
    block.Read(m_nProjectileFlags);
    block.Read(m_fGravityScale);
    block.Read(m_fBounceFactor);
    block.Read(m_fAttractionRate);
    block.Read(m_fAttractionStrength);
    block.Read(m_fCastRadius);
    // A version 10 block ends before this field, which then keeps the value it had, false in a new
    // template.
    if (nVersion >= kPassThroughVersion)
        block.Read(m_bHitPassThrough);
    // Older templates kept the projectile's mask in their entity template.
    if (nVersion < kOwnMaskVersion)
        if (auto const* pOwner = dcast<gcEntityTemplate const*>(GetOwner()))
            m_nCollisionMask = pOwner->m_nSpareValue;
    return true;
}

void gcProjectileControllerTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcProjectileControllerTemplate const*>(pSource);
    if (!pOther || pOther == this)
        return;
    CopyTemplate(*pOther);
    m_nProjectileFlags = pOther->m_nProjectileFlags;
    m_fGravityScale = pOther->m_fGravityScale;
    m_fBounceFactor = pOther->m_fBounceFactor;
    m_fAttractionRate = pOther->m_fAttractionRate;
    m_fAttractionStrength = pOther->m_fAttractionStrength;
    m_fCastRadius = pOther->m_fCastRadius;
    m_nCollisionMask = pOther->m_nCollisionMask;
    m_bHitPassThrough = pOther->m_bHitPassThrough;
}

cType const* gcProjectileControllerTemplate::GetInstanceType() const { return gcProjectileController::Type(); }

void gcProjectileController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kControllerVersion, [&](cWriteBlock&) { gcEntityController::Write(file); });
}

bool gcProjectileController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kControllerVersion,
                            [&](cReadBlock&) { return gcEntityController::Read(file, pPool); });
}

void gcProjectileController::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcProjectileController const*>(pSource))
        gcEntityController::operator=(*pOther);
}

void gcProjectileController::Move(cTimeValue s)
{
    using T = gcProjectileControllerTemplate;
    // Runs before the tests below, so an attached or resting projectile still animates.
    HandleNextAnimation(s);
    gcEntity* const pEntity = GetEntity();
    gcEntityControllerCommonState* const pCommon = GetCommonState();
    auto const* const pTemplate = dcast<T const*>(m_pControllerTemplate);
    // A step of no time would measure no travel and lose the velocity.
    if (!pEntity || pEntity->GetParent() || !pCommon || !pTemplate || s.m_nTicks <= 0)
        return;
    T const& t = *pTemplate;
    mVec3 v = pCommon->m_velocity;
    // At rest neither gravity nor the attractor is applied, so the projectile stays until
    // something else gives it speed.
    if (Length(v) <= s_fRest)
        return;
    eDynamicModel& model = pEntity->GetModel();
    float const dt = static_cast<float>(s.m_nTicks) * cTimeValue::SECONDS_PER_TICK;
    if (t.m_nProjectileFlags & T::FLAG_FLY_ALONG_FACING) {
        gcBringFrameUpToDate(model);
        float const fSpeed = Length(v);
        v = model.GetLocalToWorld().forward;
        v.Scale(fSpeed);
    }
    gcMap const* const pMap = gcMap::Get();
    mVec3 const gravity = pMap ? pMap->m_gravity : mVec3(0.0f, 0.0f, -9.8f);
    // Gravity is added before the step is measured, so the step uses the velocity at the end of
    // the frame: from level flight, with scale 1, 9.8 down and dt 0.1, v.z becomes -0.98 and the
    // drop is 0.098.
    v.AddScaled(gravity, t.m_fGravityScale * dt);
    float fSpeed = Length(v);
    gcEntity const* pOriginator = pEntity->GetOriginator();
    if (!pOriginator)
        pOriginator = pEntity;

    gcBringFrameUpToDate(model);
    mOCS frame = model.GetLocalToWorld();
    mVec3 const p0 = frame.position;
    mVec3 p1 = p0;
    p1.AddScaled(v, dt);
    mVec3 u;
    u.Sub(p1, p0);
    // u becomes the unit direction of travel. A step of length 0 cannot be divided by, so u is
    // then zero, and so is the stored velocity unless an attractor gives a new one.
    float const fStep = Length(u);
    if (fStep > 0.0f)
        u.Scale(1.0f / fStep);
    else
        u.Set(0.0f, 0.0f, 0.0f);
    mVec3 position = p0;

    // A step this short is not cast and leaves the position alone, but the velocity is still
    // stored and can grow under gravity: 0.2 units per second over 0.02 s is a step of 0.004.
    if (fStep > s_fRest) {
        Impact const impact = Cast(t, model, gcTopGeom(&pOriginator->GetModel()), p0, p1, u, fStep);
        if ((t.m_nProjectileFlags & T::FLAG_IGNORE_COLLISIONS) || !impact.bHit) {
            position = p1;
        } else {
            eRayHit const& hit = impact.hit;
            // A sphere cast reports its centre at contact, where the
            // projectile rests; the surface point is one radius further.
            bool const bSphere = (t.m_nProjectileFlags & T::FLAG_SPHERE_CAST) != 0;
            // With a floor at height 0 and radius 0.5, a sphere gives a surface point at 0 and a
            // contact at 0.5; a ray gives 0 and 0.0005.
            mVec3 surfacePoint = hit.m_point;
            mVec3 contact = hit.m_point;
            if (bSphere)
                surfacePoint.AddScaled(hit.m_normal, -t.m_fCastRadius);
            else
                contact.AddScaled(hit.m_normal, s_fRayStandOff);
            mOCS location;
            location.SetDir(hit.m_normal);
            location.position = surfacePoint;
            gcEventParams params;
            params.m_pInitiator = pEntity;
            params.m_pParticipants[0] = hit.m_pGeom ? hit.m_pGeom->GetOwner() : nullptr;
            params.m_pLocation = &location;
            params.m_bHandled = true;
            eSurface const* const pSurface = hit.m_surface.Get();
            // The surface's script runs only where the entity is locally controlled; the entity's
            // own message below is sent in either case.
            if (auto const* const pGameSurface = dcast<gcSurface const*>(pSurface);
                pGameSurface && pEntity->IsLocallyControlled()) {
                gcEventStackData stackData;
                pGameSurface->m_onTouchedProjectile.Run(&params, stackData);
            }
            gcEventStackData impactData;
            // u still points along the flight here, so this must come before the reflection: -1 is
            // a head-on hit, near 0 a grazing one.
            impactData.m_fParams[0] = u.Dot(hit.m_normal);
            pEntity->Send(true, gcEntity::DesiredStateMachineFirstThenSecond,
                          gcStateMessages::gcSystemMessage_ProjectileMove, params, impactData);
            if (pSurface && (pSurface->m_nFlags & eSurface::FLAG_PASS_THROUGH)) {
                position = p1;
            } else {
                // The rest of the step is not flown: the projectile waits at
                // the contact until the next frame.
                position = contact;
                fSpeed *= t.m_fBounceFactor;
                if (std::fabs(fSpeed) <= s_fRest)
                    fSpeed = 0.0f;
                // Tested after the events, so a destruction that a handler began is seen here.
                // Otherwise u is mirrored at the surface and keeps length 1: (0.6, 0, -0.8)
                // against a normal of (0, 0, 1) has a dot of -0.8 and becomes (0.6, 0, 0.8).
                if (pEntity->m_nFlags & gcEntity::FLAG_DESTROYING)
                    fSpeed = 0.0f;
                else
                    u.AddScaled(hit.m_normal, -2.0f * u.Dot(hit.m_normal));
            }
        }
    }

    if (gcEntity* const pAttractor = dcast<gcEntity*>(pCommon->m_attractorTarget.Get())) {
        mOCS node;
        pAttractor->GetModel().GetSubObjectToWorld(pCommon->m_nAttractorNode, &node);
        mVec3 d;
        d.Sub(position, node.position);
        // The offset from the node in the node's own axes. It is then cut to length 1, so the pull
        // does not depend on the distance.
        mVec3 l(d.Dot(node.right), d.Dot(node.forward), d.Dot(node.up));
        if (float const fLength = Length(l); fLength > 0.0f)
            l.Scale(1.0f / fLength);
        float const r = static_cast<float>(cIRand()) * kUnitDraw;
        // The minus sign turns the offset into a pull toward the node, and the up axis counts 1.5
        // times. For strength 10 and r 0.5, k is -7.5; straight above the node a is -11.25 along
        // up, and with rate 2 and dt 0.1 the velocity changes by -2.25.
        float const k = -0.5f * t.m_fAttractionStrength * (1.0f + r);
        mVec3 a(0.0f, 0.0f, 0.0f);
        a.AddScaled(node.right, l.x * k);
        a.AddScaled(node.forward, l.y * k);
        a.AddScaled(node.up, 1.5f * l.z * k);
        // The pull acts on the velocity before any bounce.
        mVec3 pulled = v;
        pulled.AddScaled(a, t.m_fAttractionRate * dt);
        fSpeed = Length(pulled);
        if (fSpeed > 0.0f) {
            u = pulled;
            u.Scale(1.0f / fSpeed);
        } else {
            u.Set(0.0f, 0.0f, 0.0f);
        }
    }

    if (t.m_nProjectileFlags & T::FLAG_FACE_TRAVEL) {
        // Without a direction the model keeps its facing.
        if (u.Dot(u) > 0.0f)
            frame.SetDir(u);
    } else {
        mVec3 hpr;
        HandleHPRChange(&hpr, s);
        frame.SetHPR(hpr.x, hpr.y, hpr.z);
    }
    mVec3 moved;
    moved.Sub(position, p0);
    // A move this small is dropped, but the turn is not: frame already holds the new orientation.
    if (Length(moved) < s_fRest)
        position = p0;
    frame.position = position;
    ApplyMovement(s, &frame);
    pCommon->m_velocity = u;
    pCommon->m_velocity.Scale(fSpeed);
}
