/*
 * Keeps a model's colliders in step with its animated nodes, hands them between physics
 * controllers, and enters or withdraws them from the world's broadphase. A snap moves nothing
 * itself: it marks the colliders unplaced, and the next UpdateColliders puts them at their nodes'
 * frames and then lets the current controller snap its constraints. After that, only colliders
 * without the simulated or character flag follow the animation, through the default controller
 * when it is a keyframed one. The collide flag decides whether the bodies belong in the
 * broadphase, so switching it goes through SetGeomFlagsOnOff, which adds or removes them.
 */
#include "models/eDynamicModel.h"

#include "math/mCollideInfo.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "models/eDynamicMesh.h"
#include "models/eDynamicModelTemplate.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/eBipedController.h"
#include "physics/dynamics/eBroadphase.h"
#include "physics/dynamics/eKeyframedController.h"
#include "physics/dynamics/ePhysics.h"
#include "physics/dynamics/ePhysicsController.h"
#include "physics/eCollisionInfo.h"

#include <algorithm>
#include <cfloat>

namespace {

// The collider flags of a controller other than the default one: the
// animation does not move such a collider.
constexpr uint16_t kDrivenElsewhere = eRigidBodyState::FLAG_SIMULATED | eRigidBodyState::FLAG_CHARACTER;
// Bit 0x01 as the model reads it: placed from the model at least once since
// the last snap.
constexpr uint16_t kPlaced = eRigidBodyState::FLAG_REGISTERED;

// Whether any of the twelve numbers of the two frames differ, compared
// exactly: only a collider that really moved is re-paired.
bool FrameDiffers(mOCS const& a, mOCS const& b)
{
    mVec3 const* const pA[4] = {&a.right, &a.forward, &a.up, &a.position};
    mVec3 const* const pB[4] = {&b.right, &b.forward, &b.up, &b.position};
    // A NaN compares unequal even to itself, so a frame holding one always counts as moved.
    for (int r = 0; r < 4; ++r)
        if (pA[r]->x != pB[r]->x || pA[r]->y != pB[r]->y || pA[r]->z != pB[r]->z)
            return true;
    return false;
}

// Turns the box inside out, with min above max on each axis, so the first point merged in sets
// both ends: merging x = 3 gives min 3 and max 3.
void EmptyBox(mBox* pBox)
{
    pBox->min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
    pBox->max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

} // namespace

void eDynamicModel::UpdateColliders(eDynamicMesh const* pMesh, cTimeValue dt)
{
    // Null when the default controller is of another kind; the loop then still places pending
    // colliders but moves no others.
    auto* pKeyframed = dcast<eKeyframedController*>(m_pDefaultController);
    eBroadphase* const pBroadphase = GetBroadphase();
    bool bPlaced = false;
    for (int i = 0; i < m_colliders.GetSize(); ++i) {
        eRigidBodyState& collider = m_colliders[i];
        // The mesh's shape i, fresher than the collider's link when the mesh
        // was read again since the last Reset.
        eShape const* pShape =
            pMesh ? (i < pMesh->m_shapes.GetSize() ? pMesh->m_shapes[i] : nullptr) : collider.m_pShape;
        bool const bPending = (collider.m_nFlags & eRigidBodyState::FLAG_UNPLACED) != 0;
        bool const bAnimated = !(collider.m_nFlags & kDrivenElsewhere);
        mOCS frame;
        // A pending collider gets a frame even when another controller drives it. A simulated body
        // thus starts from the animated pose once; on the next call it is neither pending nor
        // animated, and its frame is left alone.
        if (pShape && (bPending || bAnimated)) {
            mOCS node;
            GetSubObjectToWorld(pShape->m_nNodeIndex, &node);
            // The shape's frame within its node comes first, then the node's world frame; swapping
            // the two would turn the shape's offset about the wrong origin.
            frame.Xform(pShape->m_localFrame, node);
        }
        if (bPending) {
            if (pShape && FrameDiffers(frame, collider.m_localToWorld)) {
                collider.m_localToWorld = frame;
                collider.Update(pBroadphase);
            }
            // Done even without a shape or a changed frame, so a collider waits for one update at
            // most.
            collider.m_nFlags &= ~eRigidBodyState::FLAG_UNPLACED;
            collider.m_nFlags |= kPlaced;
            bPlaced = true;
        }
        collider.m_nFlags |= kPlaced;
        // A collider placed just above comes through here too when it is animated, with the same
        // frame as its target.
        if (pShape && bAnimated && pKeyframed)
            pKeyframed->SetLocalToWorld(i, frame, dt);
    }
    // Waits for the end of the loop, since a constraint may join two colliders and both must be
    // placed first.
    if (bPlaced) {
        if (ePhysicsController* pCurrent = GetCurrentPhysicsController())
            pCurrent->SnapConstraints();
    }
}

// The index is not checked and must lie within the colliders. After a snap this is still the old
// frame until UpdateColliders has run.
void eDynamicModel::GetColliderToWorld(int nIndex, mOCS* pFrame) const { *pFrame = m_colliders[nIndex].m_localToWorld; }

// How far the model's origin stands above the bottom of its colliders. The current controller's
// answer is final, even zero; the default controller's zero means no answer, and the shapes are
// measured instead.
float eDynamicModel::GetColliderHeight() const
{
    eDynamicMesh const* pMesh = GetMesh();
    if (!pMesh)
        return 0.0f;
    if (ePhysicsController const* pCurrent = GetCurrentPhysicsController())
        return pCurrent->GetColliderHeight();
    float const fDefault = m_pDefaultController ? m_pDefaultController->GetColliderHeight() : 0.0f;
    if (fDefault != 0.0f || pMesh->m_shapes.GetSize() == 0)
        return fDefault;
    float fLowest = FLT_MAX;
    bool bMeasured = false;
    for (int i = 0; i < m_colliders.GetSize(); ++i) {
        eRigidBodyState const& collider = m_colliders[i];
        if (!collider.m_pShape)
            continue;
        float fMin = 0.0f;
        float fMax = 0.0f;
        collider.m_pShape->GetProjectedMinMax(mVec3(0.0f, 0.0f, 1.0f), collider.m_localToWorld, &fMin, &fMax);
        fLowest = std::min(fLowest, fMin);
        bMeasured = true;
    }
    // Before the first Reset there is nothing to measure.
    if (!bMeasured)
        return fDefault;
    // With the origin at z = 10 and the lowest point at 9.25 the height is 0.75; colliders wholly
    // above the origin give a negative one.
    return GetLocalToWorld().position.z - fLowest;
}

void eDynamicModel::GetCollisionInfoFromName(cName const& name, eRigidBodyState** ppState)
{
    *ppState = nullptr;
    eDynamicMesh const* pMesh = GetMesh();
    if (!pMesh)
        return;
    int const nIndex = pMesh->GetCollisionShapeIndex(name);
    // The mesh may have more shapes than the model has colliders, so an index valid for the mesh
    // is checked again here.
    if (nIndex >= 0 && nIndex < m_colliders.GetSize())
        *ppState = &m_colliders[nIndex];
}

void eDynamicModel::SetShapeController(eRigidBodyState* pState, ePhysicsController* pController, unsigned int nFlags)
{
    // Null hands the collider back to the default controller and ignores nFlags. Otherwise the
    // flags are only added: bits set by an earlier controller stay until a null call clears the
    // two driving ones.
    if (!pController) {
        pState->m_pController = m_pDefaultController;
        pState->m_nFlags &= ~kDrivenElsewhere;
    } else {
        pState->m_pController = pController;
        pState->m_nFlags |= static_cast<uint16_t>(nFlags & 0xFFFF);
    }
    // In collision, an empty box makes the next update recompute it.
    if (GetGeomFlags() & FLAG_COLLIDE)
        EmptyBox(&pState->m_box);
}

// Only an exact type matches, not a derived one. On false the old controller is already
// deactivated and none is current.
bool eDynamicModel::SetPhysicsController(cType const* pType)
{
    ePhysicsController* pCurrent = GetCurrentPhysicsController();
    if (!pCurrent && !pType)
        return true;
    if (pCurrent && pCurrent->GetType() == pType)
        return true;
    if (pCurrent)
        pCurrent->Deactivate(this);
    // From here no controller is current: the one deactivated is never
    // deactivated again by the next switch.
    m_nCurrentController = -1;
    if (!pType)
        return true;
    for (int i = 0; i < m_physicsControllers.GetSize(); ++i) {
        ePhysicsController* pController = m_physicsControllers[i];
        if (pController && pController->GetType() == pType) {
            // Set before Activate, so code called from there already finds the new controller as
            // current.
            m_nCurrentController = i;
            pController->Activate(this);
            return true;
        }
    }
    return false;
}

ePhysicsController* eDynamicModel::GetCurrentPhysicsController()
{
    return m_nCurrentController >= 0 && m_nCurrentController < m_physicsControllers.GetSize()
        ? m_physicsControllers[m_nCurrentController]
        : nullptr;
}

ePhysicsController const* eDynamicModel::GetCurrentPhysicsController() const
{
    return const_cast<eDynamicModel*>(this)->GetCurrentPhysicsController();
}

// The frame argument is unused: the colliders take their place from the nodes at the next
// UpdateColliders.
void eDynamicModel::SnapControllerTo(mOCS const&, bool bZeroVelocity)
{
    SetDynamicGeomFlagsOnOff(DYN_NEEDS_UPDATE, 0);
    for (int i = 0; i < m_colliders.GetSize(); ++i) {
        eRigidBodyState& collider = m_colliders[i];
        collider.m_nFlags &= ~kPlaced;
        collider.m_nFlags |= eRigidBodyState::FLAG_UNPLACED;
        if (bZeroVelocity) {
            collider.m_linearVelocity.Set(0.0f, 0.0f, 0.0f);
            collider.m_angularVelocity.Set(0.0f, 0.0f, 0.0f);
        }
    }
    if (ePhysicsController* pCurrent = GetCurrentPhysicsController())
        pCurrent->OnSnappedTo();
}

// ---------------------------------------------------------------------------
// The broadphase

eBroadphase* eDynamicModel::GetBroadphase() const
{
    ePhysics* pWorld = ePhysics::Get();
    return pWorld && (GetGeomFlags() & FLAG_COLLIDE) ? &pWorld->GetBroadphase() : nullptr;
}

void eDynamicModel::SetGeomFlagsOnOff(unsigned int nOn, unsigned int nOff)
{
    bool const bWas = (GetGeomFlags() & FLAG_COLLIDE) != 0;
    // A bit in both masks ends up off, as nOff is applied last.
    bool const bNow = (((GetGeomFlags() | nOn) & ~nOff) & FLAG_COLLIDE) != 0;
    if (bWas != bNow && HasCollision()) {
        if (ePhysics* pWorld = ePhysics::Get()) {
            if (bWas)
                RemoveFromBroadphase();
            else
                AddToBroadphase(pWorld->GetBroadphase());
        }
    }
    eDynamicGeom::SetGeomFlagsOnOff(nOn, nOff);
}

void eDynamicModel::AddToBroadphase(eBroadphase& broadphase)
{
    for (int i = 0; i < m_colliders.GetSize(); ++i) {
        eRigidBodyState& collider = m_colliders[i];
        // Already in the tree: adding again would enter the body twice.
        if (collider.m_pTreeNode)
            continue;
        bool const bPending = collider.HasFlags(eRigidBodyState::FLAG_UNPLACED);
        if (!bPending && collider.m_pShape) {
            // A placed collider takes part at once, at its box of now: the
            // tree places it by that box.
            collider.m_nFlags |= kPlaced;
            collider.UpdateAABB();
        }
        // The tree makes its root first when it has none.
        if (!broadphase.GetTree().AddObject(&collider, true))
            continue;
        // A pending collider is paired when it is placed.
        if (!bPending)
            broadphase.UpdatePairs(&collider);
    }
}

void eDynamicModel::ForgetGround(ePhysics& world, eGeom const* pGround)
{
    eBipedController* const pHead = world.GetBipeds();
    if (!pHead)
        return;
    eBipedController* pBiped = pHead;
    do {
        if (pBiped->m_pGroundGeom == pGround) {
            pBiped->m_pGroundGeom = nullptr;
            pBiped->m_nGroundSubObject = 0;
        }
        // The list may be a ring or end in null; the walk stops at either.
        pBiped = pBiped->m_pUpdateNext;
    } while (pBiped && pBiped != pHead);
}

void eDynamicModel::RemoveFromBroadphase()
{
    ePhysics* pWorld = ePhysics::Get();
    if (!pWorld)
        return;
    eBroadphase& broadphase = pWorld->GetBroadphase();
    for (int i = 0; i < m_colliders.GetSize(); ++i)
        broadphase.RemoveRigidBody(&m_colliders[i]);
    // No biped keeps standing on bodies that are gone.
    ForgetGround(*pWorld, this);
    broadphase.RemoveGeomPairs(this);
}

// The world's queries name the collider's shape in the collision info and
// pass their queries in the shape's own coordinates.

bool eDynamicModel::CastRay(eCollisionInfo const& info, mRay const& ray, mCollideHit* pHit) const
{
    return info.CastRay(ray, pHit);
}

bool eDynamicModel::CastSphere(eCollisionInfo const& info, mRay const& ray, float fRadius, mCollideHit* pHit) const
{
    return info.CastSphere(ray, fRadius, pHit);
}

int eDynamicModel::GetSweptContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres,
                                    mCollideInfo const* pMoves, eContactCollector* pCollector) const
{
    return info.GetSweptContacts(nSpheres, pSpheres, pMoves, pCollector);
}

int eDynamicModel::GetEmbedContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres,
                                    eContactCollector* pCollector) const
{
    return info.GetEmbedContacts(nSpheres, pSpheres, pCollector);
}
