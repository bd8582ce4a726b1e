// The entity step of the frame: the passes over the listed entities (the
// update, the movement, the physics step and the final update), each
// entity's update and final update with its timers, delayed parts, sounds
// and rumble, and the rumble a configuration causes for one player.
#include "entity/gcEntity.h"

#include "camera/gcCamera.h"
#include "core/cSaturate.h"
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "entity/controllers/gcPartialEntityController.h"
#include "entity/controllers/gcSubGeomController.h"
#include "entity/gcEntitySoundConfig.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgUpdateEntityState.h"
#include "physics/dynamics/ePhysics.h"
#include "platform/eInputJoystick.h"
#include "platform/eSound.h"

#include <algorithm>

namespace {

// The current primary controller when it drives a physics controller.
gcEntityController* PhysicsController(gcEntity const& entity)
{
    // Null stands for no controller as well as for one that physics does not drive. UpdateAll uses
    // this to choose whether the final update runs before or after the physics step.
    gcEntityController* const pController = entity.GetCurrentController();
    return pController && pController->IsPhysicsDriven() ? pController : nullptr;
}

} // namespace

// Parented entities are left out of the update, movement and post-physics passes because their
// parent steps them through StepActiveChildren. A dt of 0 does nothing at all, the removal of
// inactive entities included.
void gcEntity::UpdateAll(cTimeValue dt)
{
    if (dt.m_nTicks == 0)
        return;
    s_bInUpdateAll = true;
    // Each pass rereads the count: an entity listed by an earlier one in
    // the same pass takes part at once.
    for (int i = 0; i < s_nActiveEntities; ++i) {
        gcEntity* const pEntity = s_pActiveEntities[i];
        if (pEntity->IsActive() && !pEntity->m_pParent)
            pEntity->Update(dt);
    }
    for (int i = 0; i < s_nActiveEntities; ++i) {
        gcEntity* const pEntity = s_pActiveEntities[i];
        // Update sets FLAG_IN_PLAY, so an entity listed after the first pass does not move before
        // it has had an update of its own.
        if (!(pEntity->m_nFlags & FLAG_IN_PLAY) || pEntity->m_pParent)
            continue;
        pEntity->Move(dt);
        // A physics-driven entity has its position for the frame only after the physics step, so
        // its final update, which places sounds and measures rumble distances, waits for the pass
        // below.
        if (!PhysicsController(*pEntity))
            pEntity->UpdateFinal(dt);
    }
    if (ePhysics* const pPhysics = ePhysics::Get())
        pPhysics->Update(dt);
    for (int i = 0; i < s_nActiveEntities; ++i) {
        gcEntity* const pEntity = s_pActiveEntities[i];
        if (!(pEntity->m_nFlags & FLAG_IN_PLAY) || pEntity->m_pParent)
            continue;
        if (gcEntityController* const pController = PhysicsController(*pEntity)) {
            pController->PostPhysicsMove(dt);
            pEntity->UpdateFinal(dt);
        }
    }
    // Entities whose final update did not run through a parent.
    for (int i = 0; i < s_nActiveEntities; ++i) {
        gcEntity* const pEntity = s_pActiveEntities[i];
        // UpdateFinal clears FLAG_FINAL_UPDATE_DUE, so entities already done are passed over. One
        // case caught here is an entity attached to a parent whose children had already been
        // stepped.
        uint32_t constexpr nDue = FLAG_IN_PLAY | FLAG_FINAL_UPDATE_DUE;
        if ((pEntity->m_nFlags & nDue) == nDue)
            pEntity->UpdateFinal(dt);
    }
    // Removal waits until the passes are over, since they walk s_pActiveEntities by index.
    RemoveAllInactive();
    s_bInUpdateAll = false;
}

cTimeValue gcEntity::ScaledStep(cTimeValue dt) const
{
    if (!m_pCommonState)
        return dt;
    // A step of 10 ticks at a time scale of 0.5 gives 5. The scaled step drives the controllers'
    // Update and the geometry; the age, timers, sounds and Move take the plain one. Children get
    // the plain step too, and each applies its own scale.
    return cFloatToInt(static_cast<float>(dt.m_nTicks) * m_pCommonState->m_fTimeScale);
}

void gcEntity::Update(cTimeValue dt)
{
    // Taken before the controller change, so a time scale altered by the switch first counts in
    // UpdateFinal, which scales the step anew.
    cTimeValue const scaled = ScaledStep(dt);
    ApplyPrimaryControllerChange();
    if (!IsActive())
        return;
    UpdateOwnership();
    if (m_nFlags & FLAG_FIRST_UPDATE_DUE) {
        SendSystem(gcStateMessages::gcSystemMessage_EntityUpdate, true, DesiredStateMachineFirstThenSecond);
        m_nFlags &= ~FLAG_FIRST_UPDATE_DUE;
        if (!IsActive())
            return;
    }
    gcEntityTemplate const* const pTemplate = m_template.Get();
    if (!(m_nFlags & FLAG_IN_PLAY)) {
        m_nFlags |= FLAG_IN_PLAY;
        m_model.SetGeomFlagsOnOff(3, 0);
        // Switches on sounds whose start is already past, as with an age restored from a save: at
        // age 50 a start of 20 can no longer fall in the window tested below.
        for (int i = 0; i < m_sounds.GetSize(); ++i)
            if (m_sounds[i] && pTemplate && i < pTemplate->m_soundConfigs.GetSize() && pTemplate->m_soundConfigs[i] &&
                pTemplate->m_soundConfigs[i]->m_nStartTime <= m_age.m_nTicks)
                m_sounds[i]->SetSoundFlagsOnOff(eSound::FLAG_ON, 0);
    }
    m_nFlags |= FLAG_FINAL_UPDATE_DUE;
    // With an old age of 30 and a step of 10, starts from 30 to 39 fall in this update and 40 in
    // the next, so no start is met twice while the age advances.
    int const nOldAge = m_age.m_nTicks;
    m_age += dt;
    for (int i = 0; i < m_timers.GetSize(); ++i)
        for (int j = 0; j < m_timers[i].GetSize(); ++j)
            m_timers[i][j] += dt;
    // Parts whose start time falls in [old age, new age) start now.
    auto const startsNow = [&](int32_t nStart) { return nOldAge <= nStart && nStart < m_age.m_nTicks; };
    if (pTemplate) {
        for (int i = 0; i < m_subGeoms.GetSize() && i < pTemplate->m_geomConfigs.GetSize(); ++i)
            if (m_subGeoms[i] && pTemplate->m_geomConfigs[i] && startsNow(pTemplate->m_geomConfigs[i]->m_nStartTime))
                AttachSubGeom(i);
        for (int i = 0; i < m_sounds.GetSize() && i < pTemplate->m_soundConfigs.GetSize(); ++i)
            if (m_sounds[i] && pTemplate->m_soundConfigs[i] && startsNow(pTemplate->m_soundConfigs[i]->m_nStartTime))
                m_sounds[i]->SetSoundFlagsOnOff(eSound::FLAG_ON, 0);
    }
    if (gcEntityController* const pController = GetCurrentController())
        pController->Update(scaled);
    for (int i = 0; i < m_partialControllers.GetSize(); ++i)
        if (gcPartialEntityController* const pPartial = m_partialControllers[i]; pPartial && pPartial->IsActive())
            pPartial->Update(scaled);
    StepActiveChildren(&gcEntity::Update, dt);
    UpdateFading(dt);
}

// The step passed in calls this again for the child's own children, so each pass runs down the
// tree, parents first.
void gcEntity::StepActiveChildren(void (gcEntity::*pStep)(cTimeValue), cTimeValue dt)
{
    // Collected first: a step may change the tree; a child that left it
    // meanwhile is passed over.
    gcEntity* pChildren[s_nMaxChildren];
    int const nChildren = CollectChildren(pChildren);
    for (int i = 0; i < nChildren; ++i) {
        gcEntity* const pChild = pChildren[i];
        if (pChild->m_pParent == this && pChild->IsActive())
            (pChild->*pStep)(dt);
    }
}

void gcEntity::UpdateOwnership()
{
    // Past this test the network game is running and out of its start state, and this peer is the
    // entity's network owner.
    if (!(gcNetGame::s_nFlags & gcNetGame::s_nRunning) || (gcNetGame::s_nFlags & gcNetGame::s_nStartState) ||
        (m_nFlags & FLAG_CINEMATIC_SPAWN) || m_nNetClientId != gcNetGame::s_nServerClientId)
        return;
    gcEntityTemplate const* const pTemplate = m_template.Get();
    // An owner id above 0 gives the entity up to client 0 when it has no player and no parent and
    // its template does not keep owners. The simulation message sits in the else branch, so it is
    // not sent in the update that hands the entity over.
    if (m_nNetClientId > 0 && (m_nFlags & FLAG_NET_OWNED) && m_nPlayerIndex < 0 && !m_pParent && pTemplate &&
        !(pTemplate->m_nNetworkFlags & gcEntityTemplate::NETWORK_KEEP_OWNER)) {
        SetNetClientId(0, gcNetGame::s_hClientConnection);
    } else if ((m_nFlags & FLAG_NET_SIMULATED) && !(m_nFlags & FLAG_SIMULATED_SENT)) {
        // The peers learn of the simulation once.
        m_nFlags |= FLAG_SIMULATED_SENT;
        SendToPeers(gcMsgUpdateEntityStateSimulated(cHandleT<gcEntity>(this)), 0, SimulatedSendMethod());
    }
}

void gcEntity::Move(cTimeValue dt)
{
    // Cleared before the controller runs, so a mark set during this move outlasts it.
    m_nFlags &= ~FLAG_SNAPPED;
    if (gcEntityController* const pController = GetCurrentController())
        pController->Move(dt);
    StepActiveChildren(&gcEntity::Move, dt);
}

void gcEntity::UpdateFinal(cTimeValue dt)
{
    gcEntityTemplate const* const pTemplate = m_template.Get();
    if (!pTemplate || !(m_nFlags & FLAG_IN_PLAY))
        return;
    m_nFlags &= ~FLAG_FINAL_UPDATE_DUE;
    gcEntityController* const pController = GetCurrentController();
    if (m_pParent && pController && pController->IsPhysicsDriven()) {
        // The parent carried the entity: its physics controller follows.
        m_model.UpdateLocalToWorld();
        pController->OnSnappedTo(m_model.GetLocalToWorld(), true);
    }
    cTimeValue const scaled = ScaledStep(dt);
    float fFade = 1.0f;
    if ((m_nFlags & (FLAG_FADING_IN | FLAG_FADING_OUT)) && m_fadeDuration.m_nTicks != 0) {
        // A level of 30 ticks in a duration of 120 gives 0.25. Without a running fade fFade stays
        // 1: the model's opacity is then left alone, while the sub-geometries below are set to 1.
        fFade = (static_cast<float>(m_fadeLevel.m_nTicks) * cTimeValue::SECONDS_PER_TICK) /
            (static_cast<float>(m_fadeDuration.m_nTicks) * cTimeValue::SECONDS_PER_TICK);
        m_model.m_fOpacityScale = fFade;
    }
    m_model.Update(scaled);
    for (int i = 0; i < m_subGeoms.GetSize() && i < pTemplate->m_geomConfigs.GetSize(); ++i) {
        eDynamicGeom* const pGeom = m_subGeoms[i];
        gcEntityGeomConfig const* const pConfig = pTemplate->m_geomConfigs[i];
        // The age already includes this step, so a start equal to it belongs to the next one, the
        // same boundary as the window in Update.
        if (!pGeom || !pConfig || pConfig->m_nStartTime >= m_age.m_nTicks)
            continue;
        pGeom->m_fOpacityScale = fFade;
        // A controller updates its geometry; without one the geometry
        // updates itself.
        gcSubGeomController* const pController = i < m_subGeomControllers.GetSize() ? m_subGeomControllers[i] : nullptr;
        if (pController)
            pController->Update(scaled);
        else
            pGeom->Update(scaled);
    }
    for (int i = 0; i < m_sounds.GetSize(); ++i) {
        eSound* const pSound = m_sounds[i];
        if (!pSound)
            continue;
        mOCS node;
        // Needs the model update above: the sound takes the position its node has after it.
        m_model.GetSubObjectToWorld(pSound->m_nAttachment, &node);
        pSound->m_position[0] = node.position.x;
        pSound->m_position[1] = node.position.y;
        pSound->m_position[2] = node.position.z;
        pSound->Update(dt);
    }
    // The age wraps as a 32-bit count (it comes from saves and peers too).
    cTimeValue ageAfterStep = m_age;
    ageAfterStep += dt;
    for (int i = 0; i < pTemplate->m_rumbleConfigs.GetSize(); ++i) {
        gcEntityRumbleConfig const* const pRumble = pTemplate->m_rumbleConfigs[i];
        // For a positive step the second test matters when the age wraps: 2147483640 plus 10
        // becomes -2147483646, and an effect with start 100 is skipped.
        if (!pRumble || pRumble->m_nRumbleStart > m_age.m_nTicks || pRumble->m_nRumbleStart >= ageAfterStep.m_nTicks)
            continue;
        for (int nPlayer = 0; nPlayer < gcPlayer::s_nNumPlayers; ++nPlayer)
            if (gcPlayer::s_players[nPlayer].GetEntity().Get())
                CalcRumble(pRumble, &gcPlayer::s_players[nPlayer]);
    }
    if (m_pCommonState && (m_pCommonState->m_nFlags & gcEntityControllerCommonState::FLAG_FOLLOWING_PATH) &&
        pController)
        pController->HandleFollowPath(dt);
    StepActiveChildren(&gcEntity::UpdateFinal, dt);
    // The children's updates may have switched the controller.
    if (gcEntityController* const pCurrent = GetCurrentController())
        pCurrent->PostUpdateFinal();
    for (int i = 0; i < m_partialControllers.GetSize(); ++i)
        if (gcPartialEntityController* const pPartial = m_partialControllers[i]; pPartial && pPartial->IsActive())
            pPartial->PostUpdateFinal();
}

// Leaves the entity unchanged and adds its result to the joystick state and the player's camera.
// The caller must have checked that the effect has started, since only the end is tested here.
void gcEntity::CalcRumble(gcEntityRumbleConfig const* pConfig, gcPlayer const* pPlayer) const
{
    int const nAge = m_age.m_nTicks;
    if (pConfig->m_nEndTime != 0 && nAge > pConfig->m_nEndTime)
        return;
    float fRumble = pConfig->m_fRumbleStrength;
    float fShake = pConfig->m_fShakeStrength;
    if (pConfig->m_nEndTime != 0) {
        // With start 20, end 100 and age 60, t is 40 / 100 = 0.4 and 0.6 of the strength remains.
        // The divisor is the end age, not the span from start to end, so at age 100 t is 0.8.
        float const t = std::clamp(
            static_cast<float>(nAge - pConfig->m_nRumbleStart) / static_cast<float>(pConfig->m_nEndTime), 0.0f, 1.0f);
        fRumble *= 1.0f - t;
        fShake *= 1.0f - t;
    }
    gcEntity const* const pBound = pPlayer->GetEntity().Get();
    gcCamera* const pCamera = pPlayer->GetCamera();
    mVec3 const position = m_model.GetLocalToWorld().position;
    // Measured from the camera if there is one, else from the player's active entity. With neither
    // it stays 0, which means full strength for any positive radius.
    float fDistance = 0.0f;
    if (pCamera) {
        // A listener handle that resolves to nothing restricts nobody.
        if (gcEntity const* const pListener = pConfig->m_listener.Get(); pListener && pListener != pBound)
            return;
        fDistance = pCamera->m_renderCamera.m_cameraToWorld.position.Distance(position);
    } else if (pBound && pBound->IsActive()) {
        fDistance = pBound->m_model.GetLocalToWorld().position.Distance(position);
    }
    // At the radius or beyond nothing is felt; a radius of 0 reaches no
    // distance, 0 included.
    if (!(fDistance < pConfig->m_fRadius))
        return;
    // The radius is above 0 here, because the distance is not negative and lies below it. Distance
    // 4 in a radius of 10 gives 0.4 and keeps 0.6; after a time fade that also left 0.6, 0.36 of
    // the strength remains.
    float const f = std::clamp(fDistance / pConfig->m_fRadius, 0.0f, 1.0f);
    fRumble *= 1.0f - f;
    fShake *= 1.0f - f;
    // Effects add up here without a cap. A player whose controller index is out of range gets no
    // rumble but can still get the camera shake.
    if (pPlayer->m_nController >= 0 && pPlayer->m_nController < eInputJoystick::s_nNumControllers)
        eInputJoystick::s_state[pPlayer->m_nController].m_fRumble += fRumble;
    // Shake adds up as well but stops at 1: 0.8 plus 0.5 gives 1.
    if (pCamera)
        pCamera->m_fShakeAmount = std::min(1.0f, pCamera->m_fShakeAmount + fShake);
}
