// The character's movement step: eBipedController::Update and the sweeps
// and ground tracking it is made of.
#include "math/mMath.h"
#include "math/mSphere.h"
#include "models/eDynamicModel.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/eBipedController.h"
#include "physics/dynamics/eBipedControllerTemplate.h"
#include "physics/dynamics/eCollisionCullBins.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "physics/dynamics/eSimulatedController.h"
#include "physics/dynamics/eSphereCullCollisionIterator.h"
#include "physics/eCollisionHandler.h"
#include "world/eSurface.h"

#include <algorithm>
#include <cmath>

namespace {

// Displacements this short are not swept.
constexpr float kMinSweep = 0.001f;
// Squared lengths below which a push-out or a move counts as none.
constexpr float kMinMoveSquared = 0.000001f;

float LengthSquared(mVec3 const& v) { return v.Dot(v); }

// An exact test, meant for sums that start at zero and stay there when nothing is added; a tiny
// but real sum still counts as a direction.
bool IsZero(mVec3 const& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The top of the geometry's attachment chain.
eDynamicGeom const* TopOfChain(eDynamicGeom const* pGeom)
{
    while (pGeom && pGeom->GetParent())
        pGeom = pGeom->GetParent();
    return pGeom;
}

// The shape's bounding radius; shapes without one reach nowhere.
float BoundingRadius(eShape const& shape) { return std::max(shape.GetRadius(), 0.0f); }

} // namespace

// Moves the shape from start along the displacement and writes the position it reached to pEnd.
// Callers pass the same vector as start and pEnd, which works because end is computed before pEnd
// is written, and pEnd first receives start itself. That first write is also the result when the
// displacement is too short or the shape gives no handler: the character stays where it was.
void eBipedController::SweepShape(eShape const* pShape, eDynamicGeom const* pIgnore, eDynamicGeom const* pIgnoreSub,
                                  int nIgnoreSub, eCollisionCullBins* pCandidates, mVec3 const& start,
                                  mVec3 const& displacement, mVec3* pEnd, unsigned int nFlags,
                                  void (*pCallback)(eContactCollector*, void*, eContact*, int))
{
    mVec3 end;
    end.AddScaled(start, displacement, 1.0f);
    mVec3 dir;
    dir.Sub(end, start);
    float const fLength = dir.Normalize();
    *pEnd = start;
    if (fLength <= kMinSweep)
        return;
    mCollideInfo const sweep{start, end, dir, fLength};
    eSweptVolumeCollisionHandler* pHandler = pShape->GetCollisionHandler(sweep);
    if (!pHandler)
        return;
    pHandler->m_pCandidates = pCandidates;
    pHandler->m_nFlags = nFlags;
    pHandler->m_worldSweep = sweep;
    pHandler->m_savedDir = dir;
    pHandler->m_pCallback = pCallback;
    // The callback is a plain function, so the controller travels as user data for it to find its
    // way back.
    pHandler->m_pUserData = this;
    // The result and the count start afresh for each sweep, before the ignored geoms are added and
    // the handler runs.
    pHandler->m_bResult = false;
    pHandler->m_nCount = 0;
    if (pIgnore)
        pHandler->Add(pIgnore, -1, true);
    if (pIgnoreSub)
        pHandler->Add(pIgnoreSub, nIgnoreSub, true);
    pHandler->Run();
    *pEnd = pHandler->m_worldSweep.start;
}

// Works out how far the ground has carried the character since m_groundFrame was stored, by fixing
// the collider to the old frame and reading it back through the current one. A platform that went
// from height 0 to 2 without turning gives a move of (0, 0, 2); one that turned also moves a
// character standing off its centre sideways.
void eBipedController::GetGroundMovement(eRigidBodyState const* pCollider, mVec3* pMove, mBasis* pTurn) const
{
    // No move and no turn are the answer for every early return below, so the caller can use both
    // outputs without a test.
    pMove->Set(0.0f, 0.0f, 0.0f);
    *pTurn = mBasis::Identity();
    if (!m_pGroundGeom || m_pGroundGeom->GetType() != eDynamicModel::Type() || m_gravityDir.z > 0.0f)
        return;
    auto const* pGround = static_cast<eDynamicModel const*>(m_pGroundGeom);
    ePhysicsController const* pController = pGround->GetCurrentPhysicsController();
    // Bodies the world simulates or another character carry no one: the
    // character stands on them through its own sweeps.
    if (dcast<eSimulatedController const*>(pController) || dcast<eBipedController const*>(pController))
        return;
    // The index was stored with the ground earlier, so it is checked against the model's present
    // collider list before it is used.
    if (m_nGroundSubObject < 0 || m_nGroundSubObject >= pGround->m_colliders.GetSize())
        return;
    // Both frames lose their scale here, so a scaled platform adds no stretch to the move or the
    // turn.
    mOCS stored = m_groundFrame;
    stored.Orthonormalize();
    mOCS current;
    pGround->GetColliderToWorld(m_nGroundSubObject, &current);
    current.Orthonormalize();
    // Where the ground's motion took the collider's position.
    mVec3 const& position = pCollider->m_localToWorld.position;
    mVec3 onGround;
    onGround.XformInv(position, stored);
    mVec3 carried;
    carried.Xform(onGround, current);
    pMove->Sub(carried, position);
    // The ground's turn, expressed for an orientation like the collider's.
    mBasis const& rotation = pCollider->m_localToWorld;
    mBasis unturned;
    unturned.XformInv(rotation, stored);
    // The collider's rotation is first taken relative to the old ground frame, then carried to the
    // new one. Dividing the old rotation out again leaves a factor that Update puts in front of
    // the desired orientation; ground that did not turn gives the identity.
    mBasis turned;
    turned.Xform(unturned, current);
    pTurn->XformInv(turned, rotation);
    pTurn->Orthonormalize();
}

// Runs one frame in a fixed order: ride the ground, push out of overlaps, walk, fall, probe for
// ground, write back. Each sweep starts at the p the one before it reached, and the collider
// itself is moved only at the end. Ground, slide and conveyor state left by the previous frame
// steers the early stages and is then cleared, so that the later sweeps can set it for the next
// frame.
void eBipedController::Update(cTimeValue dt, float fGravity)
{
    eBipedState const* pState = GetValidState();
    if (!pState || !pState->m_pCollider->m_pShape || !pState->m_pCollider->m_pShape->CanSweep() || !m_pModel)
        return;
    eRigidBodyState& collider = *pState->m_pCollider;
    eShape const& shape = *collider.m_pShape;
    eDynamicModel* const pModel = m_pModel;
    if (pModel->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
        pModel->UpdateLocalToWorld();
    eWorld const* const pWorld = pModel->m_pWorld;
    eRoom const* const pRoom = pModel->m_pRoom;
    eBroadphase* const pBroadphase = pModel->GetBroadphase();
    // Emptied before the test below, so a collider that is not registered or not placed does not
    // keep the contacts of an earlier frame.
    m_contacts.Clear();
    if (!collider.HasFlags(eRigidBodyState::FLAG_REGISTERED) || collider.HasFlags(eRigidBodyState::FLAG_UNPLACED))
        return;

    // A second has 600 ticks: a step of 10 ticks is 1/60 s, about 0.0167.
    float const fDt = static_cast<float>(dt.m_nTicks) / 600.0f;
    mVec3 const start = collider.m_localToWorld.position;
    mVec3 p = start;
    mVec3 fall(0.0f, 0.0f, 0.0f);
    mBasis turn = mBasis::Identity();
    // A frame of no time (or less) moves nothing: the steps below divide by
    // its length.
    if (fDt > 0.0f) {
        mVec3 velocity;
        // The conveyor part was left by an earlier step; it is cleared only before the fall, after
        // this use.
        velocity.AddScaled(m_desiredVelocity, m_conveyorVelocity, 1.0f);
        mVec3 target;
        target.AddScaled(start, velocity, fDt);
        // Without collision the target is taken as it is, with no sweeps. Fall speed and ground
        // are dropped, so neither lives on when collision returns.
        if (m_bNoCollision) {
            m_fFallSpeed = 0.0f;
            collider.m_localToWorld.position = target;
            collider.Update(pBroadphase);
            static_cast<mBasis&>(collider.m_localToWorld) = m_desiredOrientation;
            collider.Update(pBroadphase);
            m_pGroundGeom = nullptr;
            return;
        }

        mVec3 move;
        GetGroundMovement(&collider, &move, &turn);
        mVec3 walk;
        walk.Sub(target, start);
        // Ground the probe found below: a rising platform lifts the
        // character by what it rose beyond the gap, through the walk.
        if (m_bProbeGround) {
            if (move.z > 0.0f && walk.z > 0.0f) {
                float const fRise = std::max(0.0f, move.z - m_fGroundDistance);
                walk.z = std::max(0.0f, walk.z - fRise);
                m_bProbeGround = false;
                move.z = 0.0f;
            } else {
                // Ground that was only hovered over does not carry the character along; the turn
                // from GetGroundMovement stays in force.
                move.Set(0.0f, 0.0f, 0.0f);
            }
        }

        // One gathering for every sweep of the frame: the walk plus a
        // generous fall.
        mVec3 estimate;
        // The full gravity is added to the fall speed here, not gravity times the step. From rest
        // with gravity 9.81 and a step of 1/60 s this allows a fall of 0.16, where the real one is
        // about 0.003.
        estimate.AddScaled(walk, m_gravityDir, (m_fFallSpeed + fGravity) * fDt);
        eCollisionCullBins candidates;
        candidates.Clear();
        {
            mVec3 centre;
            centre.AddScaled(start, estimate, 1.0f);
            // The sphere sits at the estimated end, one estimate length away from the start. Twice
            // that length plus the shape's radius therefore covers the shape at both ends, with
            // one length to spare behind the start.
            float const fRadius = 2.0f * std::sqrt(LengthSquared(estimate)) + BoundingRadius(shape);
            eSphereCullCollisionIterator cull(pWorld, pRoom, m_nCollisionMask, 0, &candidates,
                                              mSphere(centre, fRadius));
            cull.m_ignore.Add(pModel, -1, true);
            // Without a world nothing is gathered and the sweeps work on empty candidates.
            if (pWorld) {
                cull.PreTraverse();
                cull.TraverseWorld();
            }
        }

        // Ride: the ground's own collider does not block its ride.
        if (LengthSquared(move) > 0.0f) {
            // Stays null when the ground is not a dynamic model, and SweepShape then adds no
            // second geom to ignore.
            eDynamicGeom const* pPlatform = nullptr;
            if (m_pGroundGeom && m_pGroundGeom->GetType() == eDynamicModel::Type())
                pPlatform = TopOfChain(static_cast<eDynamicModel const*>(m_pGroundGeom));
            SweepShape(&shape, pModel, pPlatform, m_nGroundSubObject, &candidates, p, move, &p,
                       eCollisionHandler::FLAG_SLIDE, ProcessContactCallBack);
        }

        // Push out of bodies that moved into the character.
        if (eEmbedVolumeCollisionHandler* pEmbed = shape.GetCollisionHandler(p)) {
            pEmbed->m_pCandidates = &candidates;
            pEmbed->m_nFlags = eCollisionHandler::FLAG_NO_STATIC;
            pEmbed->m_pCallback = CollectContactCallBack;
            pEmbed->m_pUserData = this;
            pEmbed->m_bResult = false;
            pEmbed->m_nCount = 0;
            pEmbed->Add(pModel, -1, true);
            if (pEmbed->Run()) {
                // The push is swept like any other move instead of being added to p, so it cannot
                // carry the character through a wall. Pushes of 0.001 or less, the root of the
                // squared limit, are dropped.
                mVec3 resolve;
                pEmbed->GetResolveVector(&resolve);
                if (LengthSquared(resolve) > kMinMoveSquared)
                    SweepShape(&shape, pModel, nullptr, 0, &candidates, p, resolve, &p, eCollisionHandler::FLAG_SLIDE,
                               ProcessContactCallBack);
            }
        }

        // The ride needed the old ground up to here. From now on it must be null, because the
        // probe below takes null to mean that neither the walk nor the fall met ground.
        m_pGroundGeom = nullptr;
        mVec3 wallSum(0.0f, 0.0f, 0.0f);
        if (m_bWallWalk)
            m_wallNormalSum.Set(0.0f, 0.0f, 0.0f);

        // Walk, unless the last frame left the character on a slide.
        if (!m_bSlideSurface)
            SweepShape(&shape, pModel, nullptr, 0, &candidates, p, walk, &p, eCollisionHandler::FLAG_SLIDE,
                       ProcessContactCallBack);
        if (m_bWallWalk)
            wallSum.AddScaled(m_wallNormalSum, 1.0f);

        // Gravity, steered by a slide surface.
        if (m_bNoGravity) {
            m_fFallSpeed = 0.0f;
        } else {
            // Must be read before the slide state is cleared below; it still holds what the
            // earlier sweeps left.
            bool const bSliding = m_bSlideSurface && m_pSlideSurface;
            float const fG = bSliding ? fGravity * m_pSlideSurface->m_fSlideGravity : fGravity;
            auto const* pTemplate = dcast<eBipedControllerTemplate const*>(m_pTemplate);
            float const fScale = pTemplate ? pTemplate->m_fGravityScale : 1.0f;
            // With gravity 9.81, scale 1 and a step of 1/60 s the speed grows by about 0.16 per
            // frame.
            m_fFallSpeed += fG * fScale * fDt;
            if (bSliding)
                m_fFallSpeed = std::max(m_fFallSpeed, m_pSlideSurface->m_fSlideMinFall * fDt);
        }
        // Cleared between the walk and the fall, so whatever these members hold when the step ends
        // was set by the fall or the ground probe.
        m_bSteepSlope = false;
        m_pSlideSurface = nullptr;
        m_bSlideSurface = false;
        m_conveyorVelocity.Set(0.0f, 0.0f, 0.0f);

        // Fall.
        fall = m_gravityDir;
        fall.Scale(m_fFallSpeed * fDt);
        mVec3 const beforeFall = p;
        // Reset again so that the walk's normals, already added to wallSum, are not counted twice.
        if (m_bWallWalk)
            m_wallNormalSum.Set(0.0f, 0.0f, 0.0f);
        SweepShape(&shape, pModel, nullptr, 0, &candidates, p, fall, &p, eCollisionHandler::FLAG_SLIDE,
                   ProcessContactCallBack);
        if (m_bWallWalk) {
            wallSum.AddScaled(m_wallNormalSum, 1.0f);
            // Gravity turns to point against the combined normals: a floor (0, 0, 1) and a wall
            // (1, 0, 0) give about (-0.71, 0, -0.71). With no normals, or ones that cancel out,
            // the old direction stays and a zero vector is never normalized.
            if (!IsZero(wallSum)) {
                wallSum.Normalize();
                m_gravityDir = wallSum;
                m_gravityDir.Scale(-1.0f);
            }
        }
        // The speed actually reached along the gravity direction: landing
        // stops the fall.
        if (!m_bNoGravity) {
            mVec3 fallen;
            fallen.Sub(p, beforeFall);
            // A speed of 3 asks for a fall of 0.05 in 1/60 s; if the sweep stops after 0.02, the
            // speed becomes 1.2, and 0 if it could not move at all. When wall walking has just
            // turned gravity, the new direction is the one measured along.
            m_fFallSpeed = std::fabs(m_gravityDir.Dot(fallen)) * std::sqrt(LengthSquared(m_gravityDir)) / fDt;
        }

        m_bProbeGround = false;
        m_fGroundDistance = 0.0f;
        // No sweep met ground: look for ground the character hovers above,
        // along the gravity direction.
        if (!m_pGroundGeom) {
            mVec3 probe = m_gravityDir;
            probe.Scale(BoundingRadius(shape));
            // The probe ends in its own vector, so p stays put: it only looks, one bounding radius
            // far, and does not pull the character down.
            mVec3 end;
            SweepShape(&shape, pModel, nullptr, 0, &candidates, p, probe, &end, 0, ProcessGroundOnlyContactCallBack);
            if (m_pGroundGeom) {
                mVec3 gap;
                gap.Sub(end, p);
                // Positive along gravity: with gravity (0, 0, -1) and an end 0.1 below p the
                // distance is 0.1. The next frame compares it with the platform's rise.
                m_fGroundDistance = gap.Dot(m_gravityDir);
                m_bProbeGround = true;
            }
        }
    }

    // Write back.
    mVec3 moved;
    // Points backwards, from p to start, which does not matter as only its squared length is used.
    moved.Sub(start, p);
    if (fDt > 0.0f && LengthSquared(moved) > kMinMoveSquared) {
        // Built from the wanted velocity and the fall that was asked for, so ride, push-out and
        // conveyor are not part of it.
        collider.m_linearVelocity.AddScaled(m_desiredVelocity, fall, 1.0f / fDt);
        collider.m_localToWorld.position = p;
        collider.Update(pBroadphase);
        mBasis rotation;
        rotation.Xform(turn, m_desiredOrientation);
        if (!m_bWallWalk) {
            // Characters stay upright: only the heading is kept.
            float fHeading = mAtan2(-rotation.forward.x, rotation.forward.y) * mRAD_TO_DEG;
            // Keeps the heading above -180 and up to 180, so that straight back has one value:
            // -180 becomes 180.
            if (fHeading <= -180.0f)
                fHeading += 360.0f;
            rotation.SetH(fHeading);
        }
        static_cast<mBasis&>(collider.m_localToWorld) = rotation;
        collider.Update(pBroadphase);
    } else {
        // Also reached when no time passed or the move was 0.001 or less. The position then stays
        // exactly at the start, which avoids creeping, but the character can still turn on the
        // spot.
        static_cast<mBasis&>(collider.m_localToWorld) = m_desiredOrientation;
        collider.Update(pBroadphase);
    }
}
