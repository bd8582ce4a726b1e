// The entity's movement requests and node frames: teleports, lerps, the
// trigger queries of a movement and the world frame of a named node.
#include "entity/gcEntity.h"

#include "camera/gcViewport.h"
#include "core/cName.h"
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "script/gcEvent.h"
#include "script/gcTrigger.h"
#include "world/eVolume.h"
#include "world/eWorld.h"

#include <algorithm>

// Teleports in a fixed order: the old place is left while the model still stands there, the model
// moves, then the new place is entered. Both queries use one position as start and end, so volumes
// between the two places are not swept.
void gcEntity::SnapTo(mOCS const& frame, bool bResetVelocity)
{
    m_nFlags |= FLAG_SNAPPED;
    if (m_pCommonState)
        m_pCommonState->CancelLerp();
    if (IsActive()) {
        mVec3 const position = UpdatePosition();
        QueryTriggers(position, position, TriggerQueryDisappear, nullptr);
    }
    m_model.PlaceAt(frame);
    if (bResetVelocity && m_pCommonState)
        m_pCommonState->m_velocity.Set(0.0f, 0.0f, 0.0f);
    // Activity is asked again rather than remembered, since exit events have run in between.
    if (IsActive()) {
        mVec3 const position = UpdatePosition();
        QueryTriggers(position, position, TriggerQueryAppear, nullptr);
    }
    if (gcEntityController* const pController = GetCurrentController())
        pController->OnSnappedTo(frame, bResetVelocity);
    // The view that follows the entity jumps with it.
    if (gcViewport* const pViewport = gcViewport::Get(this))
        pViewport->m_camera.OnEntitySnapped();
}

void gcEntity::LerpTo(gcEntity const* pTarget, short nNode, cTimeValue time, bool bPositionOnly)
{
    if (!m_pCommonState)
        return;
    // Must come before the writes below, or it would cancel the lerp being requested.
    m_pCommonState->CancelLerp();
    // Without a target an empty handle is stored, and the lerp flag is still set.
    m_pCommonState->m_lerpTarget = pTarget ? cHandle(pTarget) : cHandle();
    m_pCommonState->m_nLerpNode = nNode;
    m_pCommonState->m_nLerpTimeLeft = time.m_nTicks;
    m_pCommonState->m_nFlags |= gcEntityControllerCommonState::FLAG_LERP_TO_ENTITY;
    if (bPositionOnly)
        m_pCommonState->m_nFlags |= gcEntityControllerCommonState::FLAG_LERP_POSITION_ONLY;
}

namespace {

// The volume class mask of trigger queries, and the bit added for an
// entity that embodies a player.
constexpr uint32_t kTriggerVolumes = 2;
constexpr uint32_t kPlayerVolumes = 4;

} // namespace

// Collects the trigger volumes met on the step from one position to the other, then runs their
// exit, enter and inside events in that order. The appear and disappear modes make volumes that
// already contain the entity count as entered or left, which is what SnapTo needs for a step of no
// length.
void gcEntity::QueryTriggers(mVec3 const& from, mVec3 const& to, unsigned int nMode, gcTrigger const* pOnly)
{
    if (!(m_nFlags & FLAG_TRIGGERS) || !IsLocallyControlled() || !m_model.m_pWorld)
        return;
    eVolumeQuery query;
    if (nMode == TriggerQueryAppear)
        query.m_nFlags = eVolumeQuery::FLAG_INSIDE_AS_ENTERED;
    else if (nMode == TriggerQueryDisappear)
        query.m_nFlags = eVolumeQuery::FLAG_INSIDE_AS_LEFT;
    // A player index of 0 or more gives the mask 2 | 4 = 6; a negative one leaves it at 2.
    query.m_nTypeMask = kTriggerVolumes | (m_nPlayerIndex >= 0 ? kPlayerVolumes : 0);
    query.SetStep(from, to);
    query.m_pSingle = pOnly ? const_cast<eVolume*>(&pOnly->GetVolume()) : nullptr;
    m_model.m_pWorld->QueryVolumes(&query, this);

    // The events may destroy triggers: a registered one is found again by
    // its handle before its event runs.
    auto const run = [&](eVolume* const* ppVolumes, int nVolumes, gcEvent gcTrigger::*pEvent, bool bEnabledOnly) {
        gcTrigger* pTriggers[eVolumeQuery::s_nMaxVolumes];
        cHandleT<gcTrigger> handles[eVolumeQuery::s_nMaxVolumes];
        int const nCount = std::min(nVolumes, static_cast<int>(eVolumeQuery::s_nMaxVolumes));
        for (int i = 0; i < nCount; ++i) {
            // Empty slots and volumes owned by something other than a trigger become null here and
            // are skipped in the second loop.
            pTriggers[i] = ppVolumes[i] ? dcast<gcTrigger*>(ppVolumes[i]->GetOwner()) : nullptr;
            handles[i] = cHandleT<gcTrigger>(pTriggers[i]);
        }
        for (int i = 0; i < nCount; ++i) {
            // Handle 0 means the trigger has none, so its raw pointer is used; a nonzero handle
            // that no longer resolves gives null and the event is skipped.
            gcTrigger* const pTrigger = handles[i].m_nHandle != 0 ? handles[i].Get() : pTriggers[i];
            if (!pTrigger || (bEnabledOnly && !pTrigger->IsEnabled()))
                continue;
            // A trigger without categories accepts any entity; otherwise one shared category is
            // enough.
            int const nCategories = pTrigger->m_categories.GetSize();
            if (nCategories > 0 && !HasAnyCategory(nCategories, pTrigger->m_categories.GetData()))
                continue;
            gcEventParams params;
            params.m_pInitiator = this;
            params.m_pParticipants[0] = pTrigger;
            gcEventStackData stackData;
            (pTrigger->*pEvent).Run(&params, stackData);
        }
    };
    // Exits ignore the enabled state, so a trigger disabled while the entity was inside still runs
    // its exit event.
    run(query.m_pLeft, query.m_nLeft, &gcTrigger::m_onExit, false);
    run(query.m_pEntered, query.m_nEntered, &gcTrigger::m_onEnter, true);
    run(query.m_pInside, query.m_nInside, &gcTrigger::m_onInside, true);
}

// Looks in this model first and then, if asked, depth first through the active children; the first
// match wins. The frame is written even when the result is false, so callers must check the result
// to know whether the node was found.
bool gcEntity::GetNodeToWorld(cName const& name, bool bSearchChildren, mOCS* pFrame) const
{
    if (name.IsEmpty()) {
        *pFrame = m_model.GetLocalToWorld();
        return true;
    }
    int const nNode = m_model.GetSubObjectIndex(name, 0);
    if (nNode < 0 && bSearchChildren) {
        gcEntity* pChildren[s_nMaxChildren];
        int const nChildren = CollectChildren(pChildren);
        for (int i = 0; i < nChildren; ++i)
            if (pChildren[i]->m_pParent == this && pChildren[i]->IsActive() &&
                pChildren[i]->GetNodeToWorld(name, bSearchChildren, pFrame))
                return true;
    }
    // Needed even when the node is missing: a child's failed search has left that child's frame in
    // pFrame, and this overwrites it with one from this entity's own model.
    m_model.GetSubObjectToWorld(nNode, pFrame);
    return nNode >= 0;
}
