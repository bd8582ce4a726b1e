/*
 * Ties the colliders of a model to the mass data of a template and changes their motion through
 * impulses, forces and sleep. Reset binds the states first, then builds the constraints and motors
 * that refer to them. An impulse changes a body's velocity at once, while a force gathers in the
 * state until the velocities are integrated; either one wakes a sleeping body. Sleeping and waking
 * change the body's flag, refile its pairs and have the world relist the controller. Activate and
 * Deactivate enter and leave the world's rings, with the motors following their controller.
 */
#include "physics/dynamics/eSimulatedController.h"

#include "math/mMath.h"
#include "math/mQuat.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/eBroadphase.h"
#include "physics/dynamics/eCollisionPair.h"
#include "physics/dynamics/ePhysics.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "physics/dynamics/eSimulatedConstraint.h"
#include "physics/dynamics/eSimulatedControllerTemplate.h"
#include "physics/dynamics/eSimulatedMotor.h"
#include "models/eDynamicModel.h"
#include "render/eNestedBlock.h"
#include "world/eGeom.h"

#include <cfloat>

C_TYPE_DEFINE(eSimulatedController, ePhysicsController, .m_nTypeId = 563);

namespace {

using RB = eRigidBodyState;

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
    // The asleep flag has to be changed before this call, because the controller's sleep state is
    // worked out from the flags of its bodies.
    if (ePhysics* pWorld = ePhysics::Get(); pWorld && pController)
        pWorld->UpdateController(pController);
}

// The smallest impulse or force the positioned forms act on.
constexpr float kMinPositionedLength = 0.00001f;

constexpr unsigned int kControllerVersion = 1;

// A world vector in the body's frame: its dot products with the rows.
mVec3 ToBody(mVec3 const& v, mOCS const& frame)
{
    // With an orthonormal frame this undoes the rotation: for right (0, 1, 0), forward (-1, 0, 0)
    // and up (0, 0, 1), the world vector (0, 2, 0) becomes (2, 0, 0).
    return mVec3(v.Dot(frame.right), v.Dot(frame.forward), v.Dot(frame.up));
}

// A new object of the class in pPool, owned by pOwner, when it is a T;
// null otherwise (a class without a creation function gives none).
template <class T>
T* CreateOf(cType const* pType, cMemPool* pPool, cBase* pOwner)
{
    cNewFunc pNew = pType ? pType->GetNewFunc() : nullptr;
    cBase* pObject = pNew ? pNew(pPool, pOwner) : nullptr;
    T* pT = dcast<T*>(pObject);
    // An object of the wrong class has no other holder yet, so it is deleted here; if none was
    // created, the pointer is null and the delete does nothing.
    if (!pT)
        delete pObject;
    return pT;
}

} // namespace

// ---------------------------------------------------------------------------
// Sleeping and waking

void eSimulatedState::Sleep()
{
    RB* const pBody = m_pBody;
    if (!pBody)
        return;
    // The flag is set before the pairs are refiled and the controller relisted, since both depend
    // on whether the body sleeps.
    pBody->m_nFlags |= RB::FLAG_ASLEEP;
    if (eBroadphase* pBroadphase = WorldBroadphase())
        pBroadphase->RefilePairs(pBody);
    pBody->m_linearVelocity.Set(0.0f, 0.0f, 0.0f);
    pBody->m_angularVelocity.Set(0.0f, 0.0f, 0.0f);
    if (eSimulatedController* const pController = ControllerOf(pBody)) {
        // Reports are held per controller, so one body falling asleep also drops those made for
        // sub-bodies that stay awake.
        pController->RemoveContacts();
        UpdateListing(pController);
    }
}

void eSimulatedState::WakeUp()
{
    RB* const pBody = m_pBody;
    if (!pBody)
        return;
    // Clearing the flag before the walk over the pairs is what ends the recursion. If A wakes B
    // and B looks back at A, it finds A awake and goes no further that way.
    pBody->m_nFlags = static_cast<uint16_t>(pBody->m_nFlags & ~RB::FLAG_ASLEEP);
    if (eBroadphase* pBroadphase = WorldBroadphase())
        pBroadphase->RefilePairs(pBody);
    UpdateListing(ControllerOf(pBody));
    // The count of still steps starts over, rather than going on from the value the body had when
    // it fell asleep.
    m_nStillCount = 0;

    eCollisionPair* const pHead = pBody->m_pPairs;
    if (!pHead)
        return;
    ePhysics* const pWorld = ePhysics::Get();
    eCollisionPair* pPair = pHead;
    // The pairs of a body form a ring, so the walk stops on coming back to the head. Nothing
    // called inside may take the head out of the ring, or that end is not reached.
    do {
        // Colliding first lets the test below see the pair as this call leaves it. Outside a step,
        // the records the pair already holds decide whether the neighbour wakes.
        if (pWorld && pWorld->IsStepping() && pWorld->GetCurrentSolver())
            pPair->Collide(ePhysics::s_nPhysicsFrame, pWorld->GetCurrentSolver());
        if (pPair->m_pConstraints) {
            RB* const pOther = pPair->m_pBodyA == pBody ? pPair->m_pBodyB : pPair->m_pBodyA;
            if (pOther && pOther->HasFlags(RB::FLAG_SIMULATED) && pOther->HasFlags(RB::FLAG_ASLEEP)) {
                if (auto* pOtherController = dcast<eSimulatedController*>(pOther->m_pController);
                    pOtherController && pOther->m_nIndex < pOtherController->GetSubBodyCount()) {
                    eSimulatedState& other = pOtherController->GetState(pOther->m_nIndex);
                    // The index comes from the body, the state from the controller's list. Only
                    // when the state points back to the same body do the two belong together.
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
    // The floats and the pointer of a report have no initial values of their own, so each slot is
    // filled here; m_nContactCount alone tells which slots are in use.
    for (Contact& contact : m_contacts)
        contact = {mVec3(0.0f, 0.0f, 0.0f), mVec3(0.0f, 0.0f, 0.0f), nullptr, cHandleT<eSurface>(), 0, 0.0f, 0.0f};
}

eSimulatedController::~eSimulatedController()
{
    if (ePhysics* pWorld = ePhysics::Get())
        pWorld->RemoveFromUpdateList(this);
    // The motors leave the world's ring before they are deleted, or the ring would keep links to
    // freed objects. Constraints and motors go before the states because they can hold pointers
    // into them.
    UnlinkMotors();
    m_constraints.RemoveAll();
    m_motors.RemoveAll();
    m_states.RemoveAll();
}

void eSimulatedController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kControllerVersion, [&](cWriteBlock&) { ePhysicsController::Write(file); });
}

bool eSimulatedController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kControllerVersion,
                            [&](cReadBlock&) { return ePhysicsController::Read(file, pPool); });
}

eSimulatedControllerTemplate const* eSimulatedController::GetSimulatedTemplate() const
{
    return dcast<eSimulatedControllerTemplate const*>(m_pTemplate);
}

float eSimulatedController::GetGravityFactor() const
{
    eSimulatedControllerTemplate const* pTemplate = GetSimulatedTemplate();
    return pTemplate ? pTemplate->m_fGravityFactor : 1.0f;
}

void eSimulatedController::Reset(cMemPool* pPool, bool)
{
    if (m_pTemplate)
        m_nCollisionMask = m_pTemplate->m_nCollisionMask;
    // An active controller's motors sit in the world's ring: those that go
    // leave it first, the new ones join it afterwards.
    bool const bActive = m_pUpdateNext != nullptr;
    if (bActive)
        UnlinkMotors();
    if (!m_pTemplate || !m_pModel) {
        m_states.RemoveAll();
        m_constraints.RemoveAll();
        m_motors.RemoveAll();
        return;
    }
    ePhysicsControllerTemplate const& base = *m_pTemplate;
    // Kept entries keep their accumulators and still counts. Without the
    // storage the old sub-bodies stay, each still given its configuration.
    m_states.SetSize(base.m_controllerConfigs.GetSize(), eSimulatedState());
    m_constraints.SetSize(base.m_constraintConfigs.GetSize());
    m_motors.SetSize(base.m_motorConfigs.GetSize());

    // The smaller count keeps both indexes in range. If growing from 3 to 5 sub-bodies fails, the
    // size stays 3 and only the first 3 configurations are bound.
    int const nStates = m_states.GetSize() < base.m_controllerConfigs.GetSize() ? m_states.GetSize()
                                                                                : base.m_controllerConfigs.GetSize();
    for (int i = 0; i < nStates; ++i) {
        eSimulatedState& state = m_states[i];
        ePhysicsControllerConfig* const pConfig = base.m_controllerConfigs[i];
        // Cleared first, so that a null configuration does not leave the collider of an earlier
        // reset in place.
        state.m_pBody = nullptr;
        if (pConfig)
            m_pModel->GetCollisionInfoFromName(pConfig->m_name, &state.m_pBody);
        // Only a simulated configuration has the mass data a sub-body needs.
        state.m_pConfig = dcast<eSimulatedControllerConfig*>(pConfig);
        if (state.m_pBody)
            state.m_pBody->m_nCollisionMask = m_nCollisionMask;
    }
    // By now the states have their final size and their bodies, which Initialize needs: it looks
    // its sub-body up by index and may keep the pointer.
    for (int j = 0; j < m_constraints.GetSize(); ++j) {
        ePhysicsConstraintConfig* const pConfig = base.m_constraintConfigs[j];
        if (!pConfig)
            continue;
        auto* pConstraint = CreateOf<eSimulatedConstraint>(pConfig->GetInstanceType(), pPool, this);
        m_constraints.Set(j, pConstraint);
        if (pConstraint)
            pConstraint->Initialize(pConfig, this);
    }
    for (int j = 0; j < m_motors.GetSize(); ++j) {
        ePhysicsMotorConfig* const pConfig = base.m_motorConfigs[j];
        if (!pConfig)
            continue;
        auto* pMotor = CreateOf<eSimulatedMotor>(pConfig->GetInstanceType(), pPool, this);
        m_motors.Set(j, pMotor);
        if (pMotor)
            pMotor->Initialize(pConfig, this);
    }
    if (bActive)
        LinkMotors();
}

void eSimulatedController::LinkMotors()
{
    ePhysics* const pWorld = ePhysics::Get();
    if (!pWorld)
        return;
    // A non-null next link marks a motor already in the ring. Skipping it lets Activate run twice
    // without adding the same motor again.
    for (int j = 0; j < m_motors.GetSize(); ++j)
        if (eSimulatedMotor* pMotor = m_motors[j]; pMotor && !pMotor->m_pUpdateNext)
            pWorld->AddMotor(pMotor);
}

void eSimulatedController::UnlinkMotors()
{
    ePhysics* const pWorld = ePhysics::Get();
    for (int j = 0; j < m_motors.GetSize(); ++j) {
        eSimulatedMotor* const pMotor = m_motors[j];
        if (!pMotor || !pMotor->m_pUpdateNext || !pMotor->m_pUpdatePrev)
            continue;
        if (pWorld)
            pWorld->RemoveMotor(pMotor);
        // The links are cleared even when there is no world, so that LinkMotors sees the motor as
        // free and can add it later.
        pMotor->m_pUpdateNext = nullptr;
        pMotor->m_pUpdatePrev = nullptr;
    }
}

void eSimulatedController::Activate(eDynamicModel*)
{
    ePhysics* const pWorld = ePhysics::Get();
    if (!pWorld)
        return;
    // The next link doubles as the sign that the controller is listed; Reset reads it the same way
    // to decide whether new motors join the ring.
    if (!m_pUpdateNext)
        pWorld->AddToUpdateList(this);
    LinkMotors();
}

void eSimulatedController::Deactivate(eDynamicModel*)
{
    RemoveContacts();
    if (ePhysics* pWorld = ePhysics::Get())
        pWorld->RemoveFromUpdateList(this);
    UnlinkMotors();
}

float eSimulatedController::GetColliderHeight() const
{
    float fLowest = FLT_MAX;
    for (int i = 0; i < m_states.GetSize(); ++i) {
        RB const* pBody = m_states[i].m_pBody;
        if (!pBody || !pBody->m_pShape)
            continue;
        float fMin = FLT_MAX, fMax = -FLT_MAX;
        // Each shape is measured in the identity frame, so the offsets between the bodies do not
        // count. Shapes reaching down to -0.5 and -1.5 give a lowest point of -1.5 and a height of
        // 1.5.
        pBody->m_pShape->GetProjectedMinMax(mVec3(0.0f, 0.0f, 1.0f), mOCS::Identity(), &fMin, &fMax);
        if (fMin < fLowest)
            fLowest = fMin;
    }
    return -fLowest;
}

bool eSimulatedController::SetSubBodyCount(int nCount) { return m_states.SetSize(nCount, eSimulatedState()); }

// The sub-body operations pass through this test, which is why they need no index or null checks
// of their own. The pointer is meant for use within the call, as resizing the states can move
// them.
eSimulatedState* eSimulatedController::UsableState(int nBody)
{
    if (nBody < 0 || nBody >= m_states.GetSize() || !m_states[nBody].IsUsable())
        return nullptr;
    return &m_states[nBody];
}

eSimulatedState const* eSimulatedController::UsableState(int nBody) const
{
    // The other overload changes nothing, so casting const away modifies no state and the test
    // stays in one place.
    return const_cast<eSimulatedController*>(this)->UsableState(nBody);
}

bool eSimulatedController::IsSleeping() const
{
    for (int i = 0; i < m_states.GetSize(); ++i) {
        RB const* pBody = m_states[i].m_pBody;
        // A body without a configuration still counts here, unlike in the operations that go
        // through UsableState.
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
    // The angular velocity is stored in the body's frame but the arm is in world coordinates, so
    // it is turned first. A world spin of (0, 0, 2) with an arm of (1, 0, 0) gives (0, 2, 0); a
    // linear velocity of (1, 0, 0) makes that (1, 2, 0).
    spin.Cross(ToWorld(body.m_angularVelocity, body.m_localToWorld), arm);
    pVelocity->Set(body.m_linearVelocity.x + spin.x, body.m_linearVelocity.y + spin.y,
                   body.m_linearVelocity.z + spin.z);
}

// The two results use different frames: the linear velocity is in world coordinates, the angular
// one in the body's frame, as stored.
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
    // The zeros given for an unusable sub-body act as infinite mass and inertia: an impulse
    // multiplied by them changes no velocity.
    eSimulatedState const* pState = UsableState(nBody);
    *pInvMass = pState ? pState->m_pConfig->m_fInvMass : 0.0f;
    *pInvInertia = pState ? pState->m_pConfig->m_invInertia : mVec3(0.0f, 0.0f, 0.0f);
}

void eSimulatedController::ApplyImpulse(int nBody, mVec3 const& linear, mVec3 const& angular)
{
    eSimulatedState* pState = UsableState(nBody);
    if (!pState || (linear.Dot(linear) == 0.0f && angular.Dot(angular) == 0.0f))
        return;
    RB& body = *pState->m_pBody;
    // Both vectors are added as velocity changes, with no mass or inertia applied, and the angular
    // one must already be in the body's frame. Callers holding a real impulse use
    // ApplyPositionedImpulse or scale it by GetInvMass first.
    body.m_linearVelocity.AddScaled(linear, 1.0f);
    body.m_angularVelocity.AddScaled(angular, 1.0f);
    // Waking comes after the change because, during a step, it collides the body's pairs, which
    // should meet the new velocities.
    if (body.HasFlags(RB::FLAG_ASLEEP))
        pState->WakeUp();
}

void eSimulatedController::ApplyUnembedImpulse(int nBody, mVec3 const& velocity)
{
    eSimulatedState* pState = UsableState(nBody);
    if (!pState || velocity.Dot(velocity) == 0.0f)
        return;
    // This goes into a velocity of its own, leaving the linear velocity as it was.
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
    // The first report wins, even if a later one is faster. Static geometry has a null owner, so
    // two static pieces with the same surface share one report, while a different surface gets its
    // own.
    for (int i = 0; i < m_nContactCount; ++i)
        if (m_contacts[i].pOther == pOther && m_contacts[i].surface == surface)
            return;
    m_contacts[m_nContactCount++] = {point, normal, pOther, surface, nOtherIndex, fSpeed, fNormalFactor};
}

void eSimulatedController::GetLocalToWorld(int nBody, mOCS* pFrame) const
{
    eSimulatedState const* pState = UsableState(nBody);
    *pFrame = pState ? pState->m_pBody->m_localToWorld : mOCS::Identity();
}

void eSimulatedController::GetPosition(int nBody, mVec3* pPosition) const
{
    eSimulatedState const* pState = UsableState(nBody);
    *pPosition = pState ? pState->m_pBody->m_localToWorld.position : mVec3(0.0f, 0.0f, 0.0f);
}

void eSimulatedController::SetPosition(int nBody, mVec3 const& position)
{
    eSimulatedState* pState = UsableState(nBody);
    if (!pState)
        return;
    pState->m_pBody->m_localToWorld.position = position;
    // The body is updated even without a world, then with a null broadphase. Constraints are not
    // re-anchored here; that is left to SnapConstraints.
    pState->m_pBody->Update(WorldBroadphase());
}

void eSimulatedController::ApplyForce(int nBody, mVec3 const& force, mVec3 const& torque)
{
    eSimulatedState* pState = UsableState(nBody);
    if (!pState)
        return;
    RB& body = *pState->m_pBody;
    pState->m_force.AddScaled(force, 1.0f);
    // The accumulator is in the body's frame, so the torque is turned with the frame the body has
    // now, while the force stays in world coordinates.
    pState->m_torque.AddScaled(ToBody(torque, body.m_localToWorld), 1.0f);
    if (body.HasFlags(RB::FLAG_ASLEEP))
        pState->WakeUp();
}

void eSimulatedController::ApplyPositionedImpulse(int nBody, mVec3 const& point, mVec3 const& impulse)
{
    eSimulatedState* pState = UsableState(nBody);
    if (!pState || Length(impulse) < kMinPositionedLength)
        return;
    RB& body = *pState->m_pBody;
    eSimulatedControllerConfig const& config = *pState->m_pConfig;
    // With an inverse mass of 0.5, the impulse (0, 4, 0) adds (0, 2, 0). Applied at an arm of (1,
    // 0, 0) it has the moment (0, 0, 4), which in an unrotated frame with an inverse inertia of
    // 0.25 about z adds a spin of 1.
    body.m_linearVelocity.AddScaled(impulse, config.m_fInvMass);
    mVec3 arm;
    arm.Sub(point, body.m_localToWorld.position);
    mVec3 moment;
    moment.Cross(arm, impulse);
    mVec3 const local = ToBody(moment, body.m_localToWorld);
    // The inverse inertia holds one value per body axis, so multiplying by component is right only
    // after the moment has been turned into the body's frame.
    body.m_angularVelocity.AddScaled(
        mVec3(local.x * config.m_invInertia.x, local.y * config.m_invInertia.y, local.z * config.m_invInertia.z), 1.0f);
    if (body.HasFlags(RB::FLAG_ASLEEP))
        pState->WakeUp();
}

void eSimulatedController::ApplyPositionedForce(int nBody, mVec3 const& point, mVec3 const& force)
{
    eSimulatedState* pState = UsableState(nBody);
    if (!pState || Length(force) < kMinPositionedLength)
        return;
    RB& body = *pState->m_pBody;
    // No inverse mass or inertia is applied here, unlike in the impulse form: the accumulators
    // hold force and torque, not changes of velocity.
    pState->m_force.AddScaled(force, 1.0f);
    mVec3 arm;
    arm.Sub(point, body.m_localToWorld.position);
    mVec3 moment;
    moment.Cross(arm, force);
    pState->m_torque.AddScaled(ToBody(moment, body.m_localToWorld), 1.0f);
    if (body.HasFlags(RB::FLAG_ASLEEP))
        pState->WakeUp();
}

void eSimulatedController::SnapConstraints()
{
    for (int j = 0; j < m_constraints.GetSize(); ++j)
        if (eSimulatedConstraint* pConstraint = m_constraints[j])
            pConstraint->OnPositionChanged();
}

void eSimulatedController::SetCollisionMask(uint32_t nMask)
{
    // The value lasts until the next Reset with a template, which puts the template's mask back.
    m_nCollisionMask = nMask;
    eBroadphase* const pBroadphase = WorldBroadphase();
    for (int i = 0; i < m_states.GetSize(); ++i) {
        RB* const pBody = m_states[i].m_pBody;
        if (!pBody)
            continue;
        // The body gets the mask before its pairs are refiled, so that the refiling works with the
        // new one.
        pBody->m_nCollisionMask = nMask;
        if (pBroadphase)
            pBroadphase->RefilePairs(pBody);
    }
}

// A motor that could not be created is passed over even if its configuration has the name, so an
// index other than -1 leads to an existing motor.
int eSimulatedController::GetMotorIndex(cName const& name) const
{
    eSimulatedControllerTemplate const* pTemplate = GetSimulatedTemplate();
    if (!pTemplate)
        return -1;
    // The motor's configuration is the template's at the same index.
    for (int j = 0; j < m_motors.GetSize() && j < pTemplate->m_motorConfigs.GetSize(); ++j)
        if (m_motors[j] && pTemplate->m_motorConfigs[j] && pTemplate->m_motorConfigs[j]->m_name == name)
            return j;
    return -1;
}

// The names come from the bound configurations, so a sub-body without a collider can still be
// found; operations on that index then do nothing.
int eSimulatedController::GetSubObjectIndex(cName const& name) const
{
    for (int i = 0; i < m_states.GetSize(); ++i)
        if (m_states[i].m_pConfig && m_states[i].m_pConfig->m_name == name)
            return i;
    return -1;
}

bool eSimulatedController::IsInFluid() const
{
    for (int i = 0; i < m_states.GetSize(); ++i)
        if (RB const* pBody = m_states[i].m_pBody; pBody && pBody->HasFlags(RB::FLAG_IN_FLUID))
            return true;
    return false;
}

void eSimulatedController::ForceSleepState(bool bSleep)
{
    for (int i = 0; i < m_states.GetSize(); ++i) {
        eSimulatedState& state = m_states[i];
        if (!state.m_pBody)
            continue;
        if (bSleep) {
            // Each call relists the controller, but IsSleeping turns true only with the last body:
            // with three awake bodies, the first two calls still leave it false.
            state.Sleep();
        } else {
            state.m_pBody->m_nFlags = static_cast<uint16_t>(state.m_pBody->m_nFlags & ~RB::FLAG_ASLEEP);
            // Waking spreads through pairs that hold contact records, so bodies of other
            // controllers can wake as well.
            state.WakeUp();
        }
    }
}
