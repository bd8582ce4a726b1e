/*
 * Moves an entity's frame step by step onto a lerp target, either a node of another entity's model
 * or a stored frame, and stores its navigation positions. The flags choose the target kind and
 * whether orientation takes part; the target is looked up again each step, so a moving entity is
 * tracked.
 */
#include "entity/controllers/gcEntityControllerCommonState.h"

#include "entity/gcEntity.h"

#include <cmath>

namespace {

// A null pTarget selects the stored frame, so the caller must first rule out an entity target that
// is gone.
void TargetFrame(gcEntityControllerCommonState const& state, gcEntity const* pTarget, mOCS* pFrame)
{
    if (pTarget) {
        pTarget->GetModel().GetSubObjectToWorld(state.m_nLerpNode, pFrame);
        return;
    }
    static_cast<mBasis&>(*pFrame) = state.m_lerpBasis;
    pFrame->position = state.m_lerpPosition;
}

} // namespace

void gcEntityControllerCommonState::CancelLerp()
{
    m_nFlags &= ~LERP_CANCEL_MASK;
    m_nLerpNode = -1;
    m_lerpTarget = cHandle();
    m_nLerpTimeLeft = 0;
}

void gcEntityControllerCommonState::HandleLerpTo(cTimeValue s, mOCS* pFrame)
{
    m_nLerpTimeLeft -= s.m_nTicks;
    bool const bToEntity = (m_nFlags & FLAG_LERP_TO_ENTITY) != 0;
    gcEntity const* const pTarget = bToEntity ? dcast<gcEntity*>(m_lerpTarget.Get()) : nullptr;
    bool const bPositionOnly = (m_nFlags & FLAG_LERP_POSITION_ONLY) != 0;
    if (m_nLerpTimeLeft < s.m_nTicks || (bToEntity && !pTarget)) {
        // The last step puts the entity exactly on the target; a target
        // that went away leaves it where the last step put it.
        if (!bToEntity || pTarget) {
            mOCS target;
            TargetFrame(*this, pTarget, &target);
            if (bPositionOnly)
                pFrame->position = target.position;
            else
                *pFrame = target;
        }
        // Unlike CancelLerp, this leaves the node, target handle and time left as they are.
        m_nFlags &= ~LERP_CANCEL_MASK;
        return;
    }
    // The time left is already reduced: with 100 ticks left and steps of 25, the fractions are
    // 1/3, 1/2 and 1.
    float const f = static_cast<float>(s.m_nTicks) / static_cast<float>(m_nLerpTimeLeft);
    mOCS target;
    TargetFrame(*this, pTarget, &target);
    mVec3& position = pFrame->position;
    position.Set(position.x + (target.position.x - position.x) * f, position.y + (target.position.y - position.y) * f,
                 position.z + (target.position.z - position.z) * f);
    if (bPositionOnly)
        return;
    float h0, p0, r0, h1, p1, r1;
    pFrame->GetHPR(&h0, &p0, &r0);
    target.GetHPR(&h1, &p1, &r1);
    m_desiredHPR[0] = h1;
    m_desiredHPR[1] = p1;
    m_desiredHPR[2] = r1;
    // Takes the short way round: from 350 to 10 degrees, -340 becomes +20.
    float dh = h1 - h0;
    if (std::fabs(dh) > 180.0f)
        dh = dh > 0.0f ? dh - 360.0f : dh + 360.0f;
    // Only the heading turns on the way; pitch and roll follow on arrival.
    pFrame->SetHPR(h0 + dh * f, p0, r0);
}

void gcEntityControllerCommonState::SetNavMeshPos(eNavMeshPos const* pPos, bool bAsCurrent)
{
    if (!bAsCurrent) {
        // Storing a destination leaves FLAG_NAV_DESTINATION unchanged.
        m_navDestination = *pPos;
        return;
    }
    if (!(m_nFlags & FLAG_NAV_CONSTRAINED))
        return;
    m_navPosition = *pPos;
    m_nFlags |= FLAG_NAV_POSITION_KNOWN;
}
