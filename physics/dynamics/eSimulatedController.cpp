#include "physics/dynamics/eSimulatedController.h"

#include "math/mMath.h"
#include "math/mQuat.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/eBroadphase.h"
#include "physics/dynamics/eCollisionPair.h"
#include "physics/dynamics/ePhysics.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "world/eGeom.h"

C_TYPE_DEFINE(eSimulatedController, ePhysicsController, .m_nTypeId = 563);

namespace {

using RB = eRigidBodyState;

// The still thresholds of IntegrateLocalToWorld.
constexpr float kStillLinearSpeed = 0.05f;
constexpr float kStillAngularSpeed = 0.02f;
// Angular speed limit per substep of the world.
constexpr float kSpinLimitPerSubstep = 7.5f;

float Length(mVec3 const& v) { return mSqrt(v.Dot(v)); }

// A local vector of the body in world coordinates.
mVec3 ToWorld(mVec3 const& v, mOCS const& frame)
{
    mVec3 w;
    w.XformVec(v, frame);
    return w;
}

// The simulated controller driving the body; null once another kind of
// controller has taken the body over.
eSimulatedController* ControllerOf(RB const* pBody) { return dcast<eSimulatedController*>(pBody->m_pController); }

eBroadphase* WorldBroadphase()
{
    ePhysics* pWorld = ePhysics::Get();
    return pWorld ? &pWorld->GetBroadphase() : nullptr;
}

void UpdateListing(eSimulatedController* pController)
{
    if (ePhysics* pWorld = ePhysics::Get(); pWorld && pController)
        pWorld->UpdateController(pController);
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

// The body of a sub-body that the integration moves: it has a body that
// takes part in the broadphase and is awake; null otherwise.
RB* MovingBody(eSimulatedState const& state)
{
    RB* const pBody = state.m_pBody;
    if (!pBody || !pBody->HasFlags(RB::FLAG_REGISTERED) || pBody->HasFlags(RB::FLAG_ASLEEP))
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

} // namespace

// ---------------------------------------------------------------------------
// Sleeping and waking

void eSimulatedState::Sleep()
{
    RB* const pBody = m_pBody;
    if (!pBody)
        return;
    pBody->m_nFlags |= RB::FLAG_ASLEEP;
    if (eBroadphase* pBroadphase = WorldBroadphase())
        pBroadphase->RefilePairs(pBody);
    pBody->m_linearVelocity.Set(0.0f, 0.0f, 0.0f);
    pBody->m_angularVelocity.Set(0.0f, 0.0f, 0.0f);
    if (eSimulatedController* const pController = ControllerOf(pBody)) {
        pController->RemoveContacts();
        UpdateListing(pController);
    }
}

void eSimulatedState::WakeUp()
{
    RB* const pBody = m_pBody;
    if (!pBody)
        return;
    pBody->m_nFlags = static_cast<uint16_t>(pBody->m_nFlags & ~RB::FLAG_ASLEEP);
    if (eBroadphase* pBroadphase = WorldBroadphase())
        pBroadphase->RefilePairs(pBody);
    UpdateListing(ControllerOf(pBody));
    m_nStillCount = 0;

    eCollisionPair* const pHead = pBody->m_pPairs;
    if (!pHead)
        return;
    ePhysics* const pWorld = ePhysics::Get();
    eCollisionPair* pPair = pHead;
    do {
        if (pWorld && pWorld->IsStepping() && pWorld->GetCurrentSolver())
            pPair->Collide(ePhysics::s_nPhysicsFrame, pWorld->GetCurrentSolver());
        if (pPair->m_pConstraints) {
            RB* const pOther = pPair->m_pBodyA == pBody ? pPair->m_pBodyB : pPair->m_pBodyA;
            if (pOther && pOther->HasFlags(RB::FLAG_SIMULATED) && pOther->HasFlags(RB::FLAG_ASLEEP)) {
                if (auto* pOtherController = dcast<eSimulatedController*>(pOther->m_pController);
                    pOtherController && pOther->m_nIndex < pOtherController->GetSubBodyCount()) {
                    eSimulatedState& other = pOtherController->GetState(pOther->m_nIndex);
                    if (other.m_pBody == pOther)
                        other.WakeUp();
                }
            }
        }
        pPair = eBroadphase::NextBodyPair(pPair, pBody);
    } while (pPair != pHead);
}

// ---------------------------------------------------------------------------
// The controller

eSimulatedController::eSimulatedController(cBase* pOwner) : ePhysicsController(pOwner)
{
    for (Contact& contact : m_contacts)
        contact = {mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f), nullptr, cHandleT<eSurface>(), 0, 0.0f, 0.0f};
}

eSimulatedController::~eSimulatedController()
{
    if (ePhysics* pWorld = ePhysics::Get())
        pWorld->RemoveFromUpdateList(this);
    m_states.RemoveAll();
}

bool eSimulatedController::SetSubBodyCount(int nCount) { return m_states.SetSize(nCount, eSimulatedState()); }

eSimulatedState* eSimulatedController::UsableState(int nBody)
{
    if (nBody < 0 || nBody >= m_states.GetSize() || !m_states[nBody].m_pBody)
        return nullptr;
    return &m_states[nBody];
}

eSimulatedState const* eSimulatedController::UsableState(int nBody) const
{
    return const_cast<eSimulatedController*>(this)->UsableState(nBody);
}

bool eSimulatedController::IsSleeping() const
{
    for (int i = 0; i < m_states.GetSize(); ++i) {
        RB const* pBody = m_states[i].m_pBody;
        if (pBody && !pBody->HasFlags(RB::FLAG_ASLEEP))
            return false;
    }
    return true;
}

void eSimulatedController::GetVelocity(int nBody, mVec3 const& point, mVec3* pVelocity) const
{
    eSimulatedState const* pState = UsableState(nBody);
    if (!pState) {
        pVelocity->Set(0.0f, 0.0f, 0.0f);
        return;
    }
    RB const& body = *pState->m_pBody;
    mVec3 arm;
    arm.Sub(point, body.m_localToWorld.position);
    mVec3 spin;
    spin.Cross(ToWorld(body.m_angularVelocity, body.m_localToWorld), arm);
    pVelocity->Set(body.m_linearVelocity.x + spin.x, body.m_linearVelocity.y + spin.y,
                   body.m_linearVelocity.z + spin.z);
}

void eSimulatedController::GetVelocity(int nBody, mVec3* pLinear, mVec3* pAngular) const
{
    eSimulatedState const* pState = UsableState(nBody);
    if (!pState) {
        pLinear->Set(0.0f, 0.0f, 0.0f);
        pAngular->Set(0.0f, 0.0f, 0.0f);
        return;
    }
    *pLinear = pState->m_pBody->m_linearVelocity;
    *pAngular = pState->m_pBody->m_angularVelocity;
}

void eSimulatedController::GetInvMass(int nBody, float* pInvMass, mVec3* pInvInertia) const
{
    eSimulatedState const* pState = UsableState(nBody);
    *pInvMass = pState ? pState->m_fInvMass : 0.0f;
    *pInvInertia = pState ? pState->m_invInertia : mVec3(0.0f, 0.0f, 0.0f);
}

void eSimulatedController::ApplyImpulse(int nBody, mVec3 const& linear, mVec3 const& angular)
{
    eSimulatedState* pState = UsableState(nBody);
    if (!pState || (linear.Dot(linear) == 0.0f && angular.Dot(angular) == 0.0f))
        return;
    RB& body = *pState->m_pBody;
    body.m_linearVelocity.AddScaled(linear, 1.0f);
    body.m_angularVelocity.AddScaled(angular, 1.0f);
    if (body.HasFlags(RB::FLAG_ASLEEP))
        pState->WakeUp();
}

void eSimulatedController::ApplyUnembedImpulse(int nBody, mVec3 const& velocity)
{
    eSimulatedState* pState = UsableState(nBody);
    if (!pState || velocity.Dot(velocity) == 0.0f)
        return;
    pState->m_pBody->m_unembedVelocity.AddScaled(velocity, 1.0f);
    if (pState->m_pBody->HasFlags(RB::FLAG_ASLEEP))
        pState->WakeUp();
}

void eSimulatedController::AddContact(mVec3 const& point, mVec3 const& normal, cBase* pOther,
                                      cHandleT<eSurface> const& surface, int nOtherIndex, float fSpeed,
                                      float fNormalFactor)
{
    if (m_nContactCount >= s_nMaxContacts)
        return;
    for (int i = 0; i < m_nContactCount; ++i)
        if (m_contacts[i].pOther == pOther && m_contacts[i].surface == surface)
            return;
    m_contacts[m_nContactCount++] = {point, normal, pOther, surface, nOtherIndex, fSpeed, fNormalFactor};
}

// ---------------------------------------------------------------------------
// Forces and integration

void eSimulatedController::AddExternalForces(float, float fGravity)
{
    mVec3 g = m_gravityDirection;
    g.Scale(fGravity * m_fGravityScale);
    for (int i = 0; i < m_states.GetSize(); ++i) {
        eSimulatedState& state = m_states[i];
        RB* const pBody = state.m_pBody;
        if (!pBody || pBody->HasFlags(RB::FLAG_ASLEEP) || state.m_fInvMass == 0.0f)
            continue;
        if (!m_bGravityDisabled)
            state.m_force.AddScaled(g, m_fGravityFactor * (1.0f / state.m_fInvMass));
        pBody->m_nFlags = static_cast<uint16_t>(pBody->m_nFlags & ~RB::FLAG_IN_FLUID);
    }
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
        bool const bInFluid = pBody->HasFlags(RB::FLAG_IN_FLUID);
        float const fLinearScale = bInFluid ? state.m_fLinearScaleInFluid : state.m_fLinearScale;
        float const fAngularScale = bInFluid ? state.m_fAngularScaleInFluid : state.m_fAngularScale;
        pBody->m_linearVelocity.AddScaled(pBody->m_linearVelocity, fLinearScale, state.m_force,
                                          state.m_fInvMass * fStep);
        pBody->m_angularVelocity.AddScaled(pBody->m_angularVelocity, fAngularScale,
                                           Diagonal(state.m_invInertia, state.m_torque), fStep);
    }
}

void eSimulatedController::IntegrateLocalToWorld(float fStep)
{
    ePhysics* const pWorld = ePhysics::Get();
    int const nSubsteps = pWorld ? pWorld->GetSubstepCount() : 2;
    float const fSpinLimit = kSpinLimitPerSubstep * static_cast<float>(nSubsteps);
    for (int i = 0; i < m_states.GetSize(); ++i) {
        eSimulatedState& state = m_states[i];
        RB* const pBody = MovingBody(state);
        if (!pBody)
            continue;
        // A frozen body keeps its frame and counts as still.
        if (InRoomOrFrozen(pBody)) {
            mOCS& frame = pBody->m_localToWorld;
            // The step limit: no step moves the body past 0.49 of its
            // shape's smallest extent.
            float const fLimit = (pBody->m_pShape ? pBody->m_pShape->GetMinAxis() : 0.0f) / fStep;
            mVec3 w;
            w.AddScaled(pBody->m_linearVelocity, pBody->m_unembedVelocity, 1.0f);
            pBody->m_unembedVelocity.Set(0.0f, 0.0f, 0.0f);
            if (w.Dot(w) > fLimit * fLimit) {
                w.Normalize();
                w.Scale(fLimit);
            }
            if (pBody->m_linearVelocity.Dot(pBody->m_linearVelocity) > fLimit * fLimit) {
                pBody->m_linearVelocity.Normalize();
                pBody->m_linearVelocity.Scale(fLimit);
            }
            mVec3 position = frame.position;
            position.AddScaled(w, fStep);
            position.AddScaled(state.m_force, 0.5f * state.m_fInvMass * fStep * fStep);

            if (Length(pBody->m_angularVelocity) > fSpinLimit) {
                pBody->m_angularVelocity.Normalize();
                pBody->m_angularVelocity.Scale(fSpinLimit);
            }
            mQuat q;
            frame.GetQuat(&q);
            mVec3 const spin = ToWorld(pBody->m_angularVelocity, frame);
            mQuat q1 = Product(q, {spin.x, spin.y, spin.z, 1.0f});
            q1 = {-0.5f * q1.x, -0.5f * q1.y, -0.5f * q1.z, -0.5f * q1.w};
            float const fQ1 = q1.x * q1.x + q1.y * q1.y + q1.z * q1.z + q1.w * q1.w;
            mVec3 const alpha = Diagonal(state.m_invInertia, state.m_torque);
            mQuat q2 = Product(q, {alpha.x, alpha.y, alpha.z, -2.0f * fQ1});
            q2 = {-0.5f * q2.x, -0.5f * q2.y, -0.5f * q2.z, -0.5f * q2.w};
            float const fHalfStep2 = 0.5f * fStep * fStep;
            mQuat next = {q.x + q1.x * fStep + q2.x * fHalfStep2, q.y + q1.y * fStep + q2.y * fHalfStep2,
                          q.z + q1.z * fStep + q2.z * fHalfStep2, q.w + q1.w * fStep + q2.w * fHalfStep2};
            float const fLength = mSqrt(next.x * next.x + next.y * next.y + next.z * next.z + next.w * next.w);
            if (fLength != 0.0f)
                next = {next.x / fLength, next.y / fLength, next.z / fLength, next.w / fLength};
            frame.SetQuat(next);
            frame.position = position;
            pBody->Update(WorldBroadphase());
        }
        if (Length(pBody->m_linearVelocity) < kStillLinearSpeed &&
            Length(pBody->m_angularVelocity) < kStillAngularSpeed && !pBody->HasFlags(RB::FLAG_NEVER_SLEEPS))
            ++state.m_nStillCount;
        else
            state.m_nStillCount = 0;
    }
}
