// The simulated controller's calls of each substep: gravity and fluid forces
// into the accumulators, the semi-implicit integration of velocities and
// then of frames (with the per-step speed limits), and the still counts the
// world's sleep test reads.
#include "math/mMath.h"
#include "models/eDynamicModel.h"
#include "math/mPlane.h"
#include "math/mQuat.h"
#include "physics/collision/eDragAreaUtil.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/eBroadphase.h"
#include "physics/dynamics/eDynamicFluid.h"
#include "physics/dynamics/eFluidVolume.h"
#include "physics/dynamics/ePhysics.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "physics/dynamics/eSimulatedController.h"
#include "physics/dynamics/eSimulatedControllerTemplate.h"
#include "world/eGeom.h"
#include "world/eRoom.h"
#include "world/eRoomLink.h"
#include "world/eWorld.h"

#include <cmath>

namespace {

using RB = eRigidBodyState;

// The still thresholds of IntegrateLocalToWorld.
constexpr float kStillLinearSpeed = 0.05f;
constexpr float kStillAngularSpeed = 0.02f;
// Angular speed limit per substep of the world.
constexpr float kSpinLimitPerSubstep = 7.5f;
// How far from level a fluid surface must be to make a flow.
constexpr float kLevelTolerance = 0.00001f;

float Length(mVec3 const& v) { return mSqrt(v.Dot(v)); }

mVec3 Scaled(mVec3 const& v, float s) { return mVec3(v.x * s, v.y * s, v.z * s); }

// v / |v|; a zero vector stays zero.
mVec3 Normalized(mVec3 const& v)
{
    float const f = Length(v);
    return f != 0.0f ? Scaled(v, 1.0f / f) : v;
}

// A local vector of the body in world coordinates.
mVec3 ToWorld(mVec3 const& v, mOCS const& frame)
{
    mVec3 w;
    w.XformVec(v, frame);
    return w;
}

// A quaternion as (vector, scalar) times another: (s b + t a + a x b,
// s t - a . b).
mQuat Product(mQuat const& p, mQuat const& q)
{
    mVec3 const a(p.x, p.y, p.z);
    mVec3 const b(q.x, q.y, q.z);
    mVec3 axb;
    axb.Cross(a, b);
    return {p.w * b.x + q.w * a.x + axb.x, p.w * b.y + q.w * a.y + axb.y, p.w * b.z + q.w * a.z + axb.z,
            p.w * q.w - a.Dot(b)};
}

mQuat Scaled(mQuat const& q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }

// The body of a sub-body that the integration moves: usable, taking part
// in the broadphase and awake; null otherwise.
RB* MovingBody(eSimulatedState const& state)
{
    RB* const pBody = state.m_pBody;
    if (!state.IsUsable() || !pBody->HasFlags(RB::FLAG_REGISTERED) || pBody->HasFlags(RB::FLAG_ASLEEP))
        return nullptr;
    return pBody;
}

// Brings the body's model up to date; a model in no room freezes the body
// (its velocities zero) and answers false.
bool InRoomOrFrozen(RB* pBody)
{
    eGeom* const pGeom = pBody->m_pGeom;
    if (pGeom && (pGeom->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE))
        pGeom->UpdateLocalToWorld();
    if (pGeom && pGeom->m_pRoom)
        return true;
    pBody->m_linearVelocity.Set(0.0f, 0.0f, 0.0f);
    pBody->m_angularVelocity.Set(0.0f, 0.0f, 0.0f);
    return false;
}

// The component-wise product: a diagonal inverse inertia times a torque.
mVec3 Diagonal(mVec3 const& diagonal, mVec3 const& v)
{
    return mVec3(diagonal.x * v.x, diagonal.y * v.y, diagonal.z * v.z);
}

// A fluid geometry (exactly an eDynamicFluid) with its frame brought up to
// date; null for any other geometry.
eDynamicFluid* FluidGeom(cBase* pObject)
{
    if (!pObject || !pObject->IsExactlyA(eDynamicFluid::Type()))
        return nullptr;
    auto* pFluid = static_cast<eDynamicFluid*>(pObject);
    if (pFluid->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
        pFluid->UpdateLocalToWorld();
    return pFluid;
}

} // namespace

void eSimulatedController::AddExternalForces(float, float fGravity)
{
    mVec3 const g = Scaled(m_gravityDirection, fGravity * m_fGravityScale);
    eSimulatedControllerTemplate const* const pTemplate = GetSimulatedTemplate();
    float const fGravityFactor = GetGravityFactor();
    for (int i = 0; i < m_states.GetSize(); ++i) {
        eSimulatedState& state = m_states[i];
        RB* const pBody = state.m_pBody;
        // Asleep and immovable bodies keep their in-fluid flag.
        if (!state.IsUsable() || pBody->HasFlags(RB::FLAG_ASLEEP) || state.m_pConfig->m_fInvMass == 0.0f)
            continue;
        eSimulatedControllerConfig const* const pConfig = state.m_pConfig;
        if (!m_bGravityDisabled)
            state.m_force.AddScaled(g, fGravityFactor * (1.0f / pConfig->m_fInvMass));
        pBody->m_nFlags = static_cast<uint16_t>(pBody->m_nFlags & ~RB::FLAG_IN_FLUID);
        eShape const* const pShape = pBody->m_pShape;
        if (!pShape)
            continue;
        mOCS const bodyFrame = pBody->m_localToWorld;
        auto inFluid = [&](mOCS const& fluidFrame, eFluidVolume const* pFluid) {
            if (!pFluid || !AddFluidForces(fluidFrame, pFluid, bodyFrame, g, pShape, pTemplate, pConfig, i))
                return false;
            pBody->m_nFlags |= RB::FLAG_IN_FLUID;
            return true;
        };
        // The fluids of the rooms the model overlaps, searched room by room:
        // the room's volumes, then the fluid geometries linked to it.
        eGeom* const pGeom = m_pModel ? static_cast<eGeom*>(m_pModel) : pBody->m_pGeom;
        bool bFound = false;
        if (eRoomLink* const pFirst = pGeom ? pGeom->m_pRoomLinks : nullptr) {
            eRoomLink* pLink = pFirst;
            do {
                if (eRoom const* pRoom = pLink->m_pRoom) {
                    for (int v = 0; v < pRoom->m_fluidVolumes.GetSize() && !bFound; ++v)
                        bFound = inFluid(mOCS::Identity(), pRoom->m_fluidVolumes[v]);
                    if (eRoomLink* const pGeomFirst = bFound ? nullptr : pRoom->GetGeomLinks()) {
                        eRoomLink* pGeomLink = pGeomFirst;
                        do {
                            if (eDynamicFluid* pFluid = FluidGeom(pGeomLink->m_pObject))
                                bFound = inFluid(pFluid->m_localToWorld, pFluid->m_pFluidVolume);
                            pGeomLink = pGeomLink->m_pRoomNext;
                        } while (!bFound && pGeomLink && pGeomLink != pGeomFirst);
                    }
                }
                pLink = pLink->m_pObjectNext;
            } while (!bFound && pLink && pLink != pFirst);
        }
        // The fluids the world holds in its own ring, outside the rooms.
        eWorld const* const pWorld = pGeom ? pGeom->m_pWorld : nullptr;
        if (eGeom* const pRingFirst = pWorld ? pWorld->GetGeomRing() : nullptr) {
            eGeom* pMember = pRingFirst;
            bool bRingFound = false;
            do {
                if (eDynamicFluid* pFluid = FluidGeom(pMember))
                    bRingFound = inFluid(pFluid->m_localToWorld, pFluid->m_pFluidVolume);
                pMember = pMember->m_pNext;
            } while (!bRingFound && pMember && pMember != pRingFirst);
        }
    }
}

bool eSimulatedController::AddFluidForces(mOCS const& fluidFrame, eFluidVolume const* pFluid, mOCS const& bodyFrame,
                                          mVec3 const& gravity, eShape const* pShape,
                                          eSimulatedControllerTemplate const* pTemplate,
                                          eSimulatedControllerConfig const* pConfig, int nBody)
{
    if (!pFluid || !pShape || !pConfig || pConfig->m_fInvMass == 0.0f)
        return false;
    mPlane surface{mVec3(0.0f, 0.0f, 1.0f), 0.0f};
    if (pFluid->Contains(fluidFrame, pShape, bodyFrame, &surface) == 0)
        return false;
    // The submerged faces go to a collector on the stack: nothing is
    // allocated during a step.
    eDragAreaUtil drag;
    drag.frame = bodyFrame;
    drag.extraArea = 0.0f;
    drag.triangleCount = 0;
    float fVolume = 0.0f;
    mVec3 centre(0.0f, 0.0f, 0.0f);
    pShape->GetVolumeUnderPlane(&drag, surface, bodyFrame, &fVolume, &centre);
    if (!(fVolume > 0.0f))
        return false;
    float const fTotal = pShape->GetVolume();
    if (!(fTotal > 0.0f))
        return false;
    drag.frame = bodyFrame;
    float const fMass = 1.0f / pConfig->m_fInvMass;
    float const k = pConfig->m_fBuoyancy * pFluid->m_fDensity * fMass / fTotal;

    mVec3 v;
    GetVelocity(nBody, centre, &v);
    float const s = Length(v);
    mVec3 const d = s != 0.0f ? Scaled(v, 1.0f / s) : v;
    bool const bSplit = pConfig->HasFlag(eSimulatedControllerConfig::FLAG_SPLIT_DRAG);
    float const fArea = drag.ComputeDrag(bSplit ? mVec3(d.x, d.y, 0.0f) : d);
    float const fVerticalArea = bSplit ? drag.ComputeDrag(mVec3(0.0f, 0.0f, d.z)) : 0.0f;

    // Buoyancy, against gravity.
    float const fGravityFactor = pTemplate ? pTemplate->m_fGravityFactor : 1.0f;
    float const b = -fVolume * k * fGravityFactor;
    mVec3 force = Scaled(gravity, b);
    // A sloping surface makes the fluid flow down the slope.
    mVec3 const gHat = Normalized(gravity);
    mVec3 const n = surface.normal;
    if (std::fabs(-n.Dot(gHat) - 1.0f) > kLevelTolerance) {
        mVec3 c1;
        c1.Cross(Scaled(gHat, -1.0f), n);
        c1 = Normalized(c1);
        mVec3 f;
        f.Cross(c1, Scaled(gHat, -1.0f));
        float const b2 = b * b;
        force.AddScaled(f, (1.0f + gHat.Dot(n)) * fArea * b2 * b2);
    }
    ApplyPositionedForce(nBody, centre, force);

    // Drag, against the motion, growing with the square of the speed.
    float const fDrag = -(pConfig->m_fDrag + pFluid->m_fAddedDrag) * k * s * s;
    if (bSplit) {
        ApplyPositionedForce(nBody, centre, Scaled(Normalized(mVec3(d.x, d.y, 0.0f)), fDrag * fArea));
        float const fVerticalDrag = -(pConfig->m_fVerticalDrag + pFluid->m_fAddedDrag) * k * s * s;
        ApplyPositionedForce(nBody, centre, Scaled(Normalized(mVec3(0.0f, 0.0f, d.z)), fVerticalDrag * fVerticalArea));
    } else {
        ApplyPositionedForce(nBody, centre, Scaled(d, fDrag * fArea));
    }
    return true;
}

void eSimulatedController::ClearExternalForces()
{
    for (int i = 0; i < m_states.GetSize(); ++i) {
        m_states[i].m_force.Set(0.0f, 0.0f, 0.0f);
        m_states[i].m_torque.Set(0.0f, 0.0f, 0.0f);
    }
}

void eSimulatedController::IntegrateVelocity(float fStep)
{
    for (int i = 0; i < m_states.GetSize(); ++i) {
        eSimulatedState& state = m_states[i];
        RB* const pBody = MovingBody(state);
        if (!pBody || !InRoomOrFrozen(pBody))
            continue;
        eSimulatedControllerConfig const& config = *state.m_pConfig;
        bool const bInFluid = pBody->HasFlags(RB::FLAG_IN_FLUID);
        float const fLinearScale = bInFluid ? config.m_fLinearScaleInFluid : config.m_fLinearScale;
        float const fAngularScale = bInFluid ? config.m_fAngularScaleInFluid : config.m_fAngularScale;
        pBody->m_linearVelocity.AddScaled(pBody->m_linearVelocity, fLinearScale, state.m_force,
                                          config.m_fInvMass * fStep);
        pBody->m_angularVelocity.AddScaled(pBody->m_angularVelocity, fAngularScale,
                                           Diagonal(config.m_invInertia, state.m_torque), fStep);
    }
}

void eSimulatedController::IntegrateLocalToWorld(float fStep)
{
    ePhysics* const pWorld = ePhysics::Get();
    eBroadphase* const pBroadphase = pWorld ? &pWorld->GetBroadphase() : nullptr;
    int const nSubsteps = pWorld ? pWorld->GetSubstepCount() : 2;
    float const fSpinLimit = kSpinLimitPerSubstep * static_cast<float>(nSubsteps);
    for (int i = 0; i < m_states.GetSize(); ++i) {
        eSimulatedState& state = m_states[i];
        RB* const pBody = MovingBody(state);
        if (!pBody)
            continue;
        eSimulatedControllerConfig const& config = *state.m_pConfig;
        // A frozen body keeps its frame and counts as still.
        if (InRoomOrFrozen(pBody)) {
            mOCS& frame = pBody->m_localToWorld;
            // The step limit: no step moves the body past 0.49 of its
            // shape's smallest extent.
            float const fLimit = (pBody->m_pShape ? pBody->m_pShape->GetMinAxis() : 0.0f) / fStep;
            mVec3 w;
            w.AddScaled(pBody->m_linearVelocity, pBody->m_unembedVelocity, 1.0f);
            pBody->m_unembedVelocity.Set(0.0f, 0.0f, 0.0f);
            if (w.Dot(w) > fLimit * fLimit)
                w = Scaled(Normalized(w), fLimit);
            if (pBody->m_linearVelocity.Dot(pBody->m_linearVelocity) > fLimit * fLimit)
                pBody->m_linearVelocity = Scaled(Normalized(pBody->m_linearVelocity), fLimit);
            mVec3 position = frame.position;
            position.AddScaled(w, fStep);
            position.AddScaled(state.m_force, 0.5f * config.m_fInvMass * fStep * fStep);

            if (Length(pBody->m_angularVelocity) > fSpinLimit)
                pBody->m_angularVelocity = Scaled(Normalized(pBody->m_angularVelocity), fSpinLimit);
            // q1 takes the spin with scalar part 1, q2 the angular
            // acceleration with scalar part -2 |q1|^2.
            mQuat q;
            frame.GetQuat(&q);
            mVec3 const spin = ToWorld(pBody->m_angularVelocity, frame);
            mQuat const q1 = Scaled(Product(q, {spin.x, spin.y, spin.z, 1.0f}), -0.5f);
            float const fQ1 = q1.x * q1.x + q1.y * q1.y + q1.z * q1.z + q1.w * q1.w;
            mVec3 const alpha = Diagonal(config.m_invInertia, state.m_torque);
            mQuat const q2 = Scaled(Product(q, {alpha.x, alpha.y, alpha.z, -2.0f * fQ1}), -0.5f);
            float const fHalfStep2 = 0.5f * fStep * fStep;
            mQuat next = {q.x + q1.x * fStep + q2.x * fHalfStep2, q.y + q1.y * fStep + q2.y * fHalfStep2,
                          q.z + q1.z * fStep + q2.z * fHalfStep2, q.w + q1.w * fStep + q2.w * fHalfStep2};
            float const fLength = mSqrt(next.x * next.x + next.y * next.y + next.z * next.z + next.w * next.w);
            if (fLength != 0.0f)
                next = Scaled(next, 1.0f / fLength);
            frame.SetQuat(next);
            frame.position = position;
            pBody->Update(pBroadphase);
        }
        if (Length(pBody->m_linearVelocity) < kStillLinearSpeed &&
            Length(pBody->m_angularVelocity) < kStillAngularSpeed && !pBody->HasFlags(RB::FLAG_NEVER_SLEEPS))
            ++state.m_nStillCount;
        else
            state.m_nStillCount = 0;
    }
}
