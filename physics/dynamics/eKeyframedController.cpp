#include "physics/dynamics/eKeyframedController.h"

#include "core/cAssert.h"
#include "math/mMath.h"
#include "models/eDynamicModel.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/eBroadphase.h"
#include "physics/dynamics/eCollisionPair.h"
#include "physics/dynamics/eSimulatedController.h"
#include "render/eNestedBlock.h"

namespace {

constexpr unsigned int kKeyframedVersion = 1;

// Collider nBody of the array, or null (asserted: the model passes only
// indices of its own colliders) outside it or before the controller's Reset.
eRigidBodyState* GetCollider(cArrayBase<eRigidBodyState>* pColliders, int nBody)
{
    bool const bValid = pColliders && nBody >= 0 && nBody < pColliders->GetSize();
    cAssert(bValid);
    return bValid ? &(*pColliders)[nBody] : nullptr;
}

// Position and basis rows equal component by component: a collider whose
// animation did not move it.
bool IsSameFrame(mOCS const& a, mOCS const& b)
{
    mVec3 const* const rowsA[] = {&a.right, &a.forward, &a.up, &a.position};
    mVec3 const* const rowsB[] = {&b.right, &b.forward, &b.up, &b.position};
    for (int r = 0; r < 4; ++r)
        if (rowsA[r]->x != rowsB[r]->x || rowsA[r]->y != rowsB[r]->y || rowsA[r]->z != rowsB[r]->z)
            return false;
    return true;
}

// The most sleeping neighbours one move of a collider wakes.
constexpr int kMaxWokenNeighbours = 4096;

// Wakes the sleeping simulated bodies the collider's pairs hold. They are
// gathered first: waking one refiles pairs, which the walk must not see
// change under it.
void WakeNeighbours(eRigidBodyState* pCollider)
{
    eCollisionPair* const pHead = pCollider->m_pPairs;
    if (!pHead)
        return;
    eSimulatedState* woken[kMaxWokenNeighbours];
    int nCount = 0;
    eCollisionPair* pPair = pHead;
    do {
        eRigidBodyState* pOther = pPair->m_pBodyA == pCollider ? pPair->m_pBodyB : pPair->m_pBodyA;
        if (pOther && pOther->HasFlags(eRigidBodyState::FLAG_SIMULATED) &&
            pOther->HasFlags(eRigidBodyState::FLAG_ASLEEP)) {
            auto* pController = dcast<eSimulatedController*>(pOther->m_pController);
            if (pController && pOther->m_nIndex < pController->GetSubBodyCount()) {
                eSimulatedState& state = pController->GetState(pOther->m_nIndex);
                if (state.m_pBody == pOther)
                    woken[nCount++] = &state;
            }
        }
        pPair = eBroadphase::NextBodyPair(pPair, pCollider);
    } while (pPair != pHead && nCount < kMaxWokenNeighbours);
    // One woken body may have woken another already.
    for (int i = 0; i < nCount; ++i)
        if (woken[i]->m_pBody->HasFlags(eRigidBodyState::FLAG_ASLEEP))
            woken[i]->WakeUp();
}

} // namespace

C_TYPE_DEFINE(eKeyframedControllerConfig, ePhysicsControllerConfig, .m_nTypeId = 613);
C_TYPE_DEFINE(eKeyframedControllerTemplate, ePhysicsControllerTemplate, .m_nTypeId = 569, .m_nFlags = 2);
C_TYPE_DEFINE(eKeyframedController, ePhysicsController, .m_nTypeId = 570);

// --- eKeyframedControllerConfig ----------------------------------------------

eKeyframedControllerConfig::eKeyframedControllerConfig(cBase* pOwner) : ePhysicsControllerConfig(pOwner) {}

eKeyframedControllerConfig::~eKeyframedControllerConfig() = default;

void eKeyframedControllerConfig::Write(cFile& file) const
{
    eWriteNestedBlock(file, kKeyframedVersion, [&](cWriteBlock&) { ePhysicsControllerConfig::Write(file); });
}

bool eKeyframedControllerConfig::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kKeyframedVersion,
                            [&](cReadBlock&) { return ePhysicsControllerConfig::Read(file, pPool); });
}

void eKeyframedControllerConfig::AssignCopy(cBase const* pSource)
{
    auto const* pConfig = dcast<eKeyframedControllerConfig const*>(pSource);
    if (!pConfig || pConfig == this)
        return;
    ePhysicsControllerConfig::operator=(*pConfig);
}

// --- eKeyframedControllerTemplate --------------------------------------------

eKeyframedControllerTemplate::eKeyframedControllerTemplate(cBase* pOwner) : ePhysicsControllerTemplate(pOwner) {}

eKeyframedControllerTemplate::~eKeyframedControllerTemplate() = default;

void eKeyframedControllerTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kKeyframedVersion, [&](cWriteBlock&) { ePhysicsControllerTemplate::Write(file); });
}

bool eKeyframedControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kKeyframedVersion,
                            [&](cReadBlock&) { return ePhysicsControllerTemplate::Read(file, pPool); });
}

void eKeyframedControllerTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pTemplate = dcast<eKeyframedControllerTemplate const*>(pSource);
    if (!pTemplate || pTemplate == this)
        return;
    ePhysicsControllerTemplate::operator=(*pTemplate);
}

void eKeyframedControllerTemplate::SetMesh(cHandleT<eMesh>) {}

cType const* eKeyframedControllerTemplate::GetInstanceType() const { return eKeyframedController::Type(); }

// --- eKeyframedController ----------------------------------------------------

eKeyframedController::eKeyframedController(cBase* pOwner) : ePhysicsController(pOwner) {}

eKeyframedController::~eKeyframedController() = default;

void eKeyframedController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kKeyframedVersion, [&](cWriteBlock&) { ePhysicsController::Write(file); });
}

bool eKeyframedController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kKeyframedVersion,
                            [&](cReadBlock&) { return ePhysicsController::Read(file, pPool); });
}

void eKeyframedController::Reset(cMemPool*, bool)
{
    // The model's own field, not its elements: the controller follows the
    // array when the model reallocates it.
    m_pColliders = m_pModel ? &m_pModel->m_colliders : nullptr;
}

void eKeyframedController::AssignCopy(cBase const* pSource)
{
    auto const* pController = dcast<eKeyframedController const*>(pSource);
    if (!pController || pController == this)
        return;
    ePhysicsController::operator=(*pController);
    m_pColliders = pController->m_pColliders;
    m_nConfigIndex = pController->m_nConfigIndex;
}

void eKeyframedController::Activate(eDynamicModel*) {}

void eKeyframedController::Deactivate(eDynamicModel*) {}

void eKeyframedController::PostUpdate(mOCS*, eDynamicModel*) const {}

float eKeyframedController::GetColliderHeight() const
{
    if (!m_pTemplate || !m_pModel)
        return 0.0f;
    cBaseArrayT<ePhysicsControllerConfig*> const& configs = m_pTemplate->m_controllerConfigs;
    if (m_nConfigIndex < 0 || m_nConfigIndex >= configs.GetSize() || !configs[m_nConfigIndex])
        return 0.0f;
    eRigidBodyState* pCollider = nullptr;
    m_pModel->GetCollisionInfoFromName(configs[m_nConfigIndex]->m_name, &pCollider);
    if (!pCollider || !pCollider->m_pShape)
        return 0.0f;
    eShape const& shape = *pCollider->m_pShape;
    // Shapes without bounds of their own (terrain) write nothing: they reach
    // nowhere below their origin.
    float fMin = 0.0f;
    float fMax = 0.0f;
    shape.GetProjectedMinMax(mVec3(0.0f, 0.0f, 1.0f), shape.m_localFrame, &fMin, &fMax);
    return -fMin;
}

void eKeyframedController::GetVelocity(int nBody, mVec3 const& point, mVec3* pVelocity) const
{
    eRigidBodyState const* pCollider = GetCollider(m_pColliders, nBody);
    if (!pCollider) {
        pVelocity->Set(0.0f, 0.0f, 0.0f);
        return;
    }
    mVec3 angular;
    angular.XformVec(pCollider->m_angularVelocity, pCollider->m_localToWorld);
    mVec3 offset;
    offset.Sub(point, pCollider->m_localToWorld.position);
    mVec3 turning;
    turning.Cross(angular, offset);
    pVelocity->AddScaled(pCollider->m_linearVelocity, turning, 1.0f);
}

void eKeyframedController::GetVelocity(int nBody, mVec3* pLinear, mVec3* pAngular) const
{
    eRigidBodyState const* pCollider = GetCollider(m_pColliders, nBody);
    if (!pCollider) {
        pLinear->Set(0.0f, 0.0f, 0.0f);
        pAngular->Set(0.0f, 0.0f, 0.0f);
        return;
    }
    *pLinear = pCollider->m_linearVelocity;
    *pAngular = pCollider->m_angularVelocity;
}

void eKeyframedController::GetInvMass(int, float* pInvMass, mVec3* pInvInertia) const
{
    *pInvMass = 0.0f;
    pInvInertia->Set(0.0f, 0.0f, 0.0f);
}

void eKeyframedController::GetLocalToWorld(int, mOCS* pFrame) const { *pFrame = mOCS::Identity(); }

void eKeyframedController::GetPosition(int, mVec3* pPosition) const { pPosition->Set(0.0f, 0.0f, 0.0f); }

void eKeyframedController::SetPosition(int, mVec3 const&) {}

void eKeyframedController::ApplyImpulse(int, mVec3 const&, mVec3 const&) {}

void eKeyframedController::ApplyForce(int, mVec3 const&, mVec3 const&) {}

void eKeyframedController::ApplyPositionedImpulse(int, mVec3 const&, mVec3 const&) {}

void eKeyframedController::ApplyPositionedForce(int, mVec3 const&, mVec3 const&) {}

void eKeyframedController::SetLocalToWorld(int nBody, mOCS const& frame, cTimeValue dt)
{
    eRigidBodyState* pCollider = GetCollider(m_pColliders, nBody);
    if (!pCollider)
        return;
    eRigidBodyState& collider = *pCollider;
    // The world's broadphase while the model is in collision; null keeps
    // everything outside any broadphase.
    eBroadphase* const pBroadphase = m_pModel ? m_pModel->GetBroadphase() : nullptr;
    if (IsSameFrame(frame, collider.m_localToWorld)) {
        // A still collider sleeps with a tight box and skips the broadphase.
        collider.m_linearVelocity.Set(0.0f, 0.0f, 0.0f);
        collider.m_angularVelocity.Set(0.0f, 0.0f, 0.0f);
        collider.m_localToWorld = frame;
        if (!collider.HasFlags(eRigidBodyState::FLAG_ASLEEP)) {
            collider.m_nFlags |= eRigidBodyState::FLAG_ASLEEP;
            if (pBroadphase)
                pBroadphase->RefilePairs(&collider);
        }
        // The exact box, moved in the tree and re-paired.
        if (!collider.HasFlags(eRigidBodyState::FLAG_BOX_EXACT))
            collider.Update(pBroadphase);
        return;
    }
    // An unregistered collider (snapped to a new pose) jumps: a jump has no
    // velocity.
    if (collider.HasFlags(eRigidBodyState::FLAG_REGISTERED)) {
        float const fInvTime = dt.m_nTicks > 0 ? 1.0f / dt.GetSeconds() : 0.0f;
        collider.m_linearVelocity.Sub(frame.position, collider.m_localToWorld.position);
        collider.m_linearVelocity.Scale(fInvTime);
        mBasis turn;
        turn.XformInv(frame, collider.m_localToWorld);
        mVec3 axis;
        float fAngle = 0.0f;
        turn.GetAxisAngle(&axis, &fAngle);
        // Radians per second in the collider's frame, as the solver's rows
        // and GetVelocity read it: the turn's axis (in the old frame, which
        // the turn leaves fixed) times its angle over the step. The product
        // keeps the turn's sense whichever way GetAxisAngle signs the pair.
        collider.m_angularVelocity = axis;
        collider.m_angularVelocity.Scale(fAngle * mDEG_TO_RAD * fInvTime);
    }
    if (collider.HasFlags(eRigidBodyState::FLAG_ASLEEP)) {
        // Awake before its pairs are refiled: a moving collider's pairs
        // belong to the awake ring, and what sleeps against it wakes.
        collider.m_nFlags = static_cast<uint16_t>(collider.m_nFlags & ~eRigidBodyState::FLAG_ASLEEP);
        if (pBroadphase)
            pBroadphase->RefilePairs(&collider);
        WakeNeighbours(&collider);
    }
    collider.m_localToWorld = frame;
    collider.Update(pBroadphase);
    collider.m_nFlags =
        static_cast<uint16_t>((collider.m_nFlags & ~eRigidBodyState::FLAG_ASLEEP) | eRigidBodyState::FLAG_REGISTERED);
}
