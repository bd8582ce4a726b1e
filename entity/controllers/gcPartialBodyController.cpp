/*
 * Drives one partial animation layer of an entity's model from configurations listed in a
 * template, and replicates what plays there. In a frame, Update lets the base step the state
 * machine, HandleNextAnimation then settles the playing configuration and starts it on the layer,
 * and the controller's weight is passed to the layer last; PostUpdateFinal later runs the attack's
 * hit query. Network reads and scripts act on the same two configuration pointers, which point at
 * configurations the controller does not own, whereas the attack state is owned. The template must
 * be set before Reset, since it decides whether an attack state exists.
 */
#include "entity/controllers/gcPartialBodyController.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cReferenceWalk.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/controllers/gcEntityController.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityAttackState.h"
#include "entity/gcEntityTemplate.h"
#include "models/eDynamicModelTemplate.h"
#include "net/gcReplicationVisitor.h"
#include "render/eNestedBlock.h"
#include "script/gcEvent.h"

C_TYPE_DEFINE(gcPartialBodyControllerTemplate, gcPartialEntityControllerTemplate, .m_nTypeId = 262);
C_TYPE_DEFINE(gcPartialBodyController, gcPartialEntityController, .m_nTypeId = 263);

namespace {
// Write and Read share this number, so a change to the fields or their order inside the block
// needs a new one.
constexpr unsigned int kTemplateVersion = 3;
constexpr unsigned int kControllerVersion = 1;
} // namespace

void gcPartialBodyControllerTemplate::Write(cFile& file) const
{
    // The base's block is nested inside this one and comes first. Read has to take the same four
    // parts in the same order.
    eWriteNestedBlock(file, kTemplateVersion, [&](cWriteBlock& block) {
        gcPartialEntityControllerTemplate::Write(file);
        m_animationConfigSets.Write(block);
        block.Write(m_nPartialAnimationIndex);
        m_attackSets.Write(block);
    });
}

bool gcPartialBodyControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kTemplateVersion, [&](cReadBlock& block) {
        if (!gcPartialEntityControllerTemplate::Read(file, pPool))
            return false;
        // The results of the three reads are not looked at one by one. A count that has grown
        // since this point, say from 2 to 3, makes the whole read fail.
        uint32_t const nFailures = file.GetFailureCount();
        m_animationConfigSets.Read(block);
        block.Read(m_nPartialAnimationIndex);
        m_attackSets.Read(block);
        return file.GetFailureCount() == nFailures;
    });
}

void gcPartialBodyControllerTemplate::Reset(cMemPool* pPool, bool)
{
    m_animationConfigSets.Reset(pPool);
    m_attackSets.Reset(pPool);
}

void gcPartialBodyControllerTemplate::VisitReferences(unsigned int nMask, cBase* pFrom,
                                                      void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                                      unsigned int nFlags)
{
    gcPartialEntityControllerTemplate::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_animationConfigSets.GetSize(); ++i)
        cVisitReference(nMask, this, m_animationConfigSets[i], pVisitor, pData, nFlags);
    for (int i = 0; i < m_attackSets.GetSize(); ++i)
        cVisitReference(nMask, this, m_attackSets[i], pVisitor, pData, nFlags);
}

// The base declares AssignCopy pure, so its key and state machine are copied here as well; a field
// added to the base must be added here too. A null source, another class or the object itself
// leaves everything as it was.
void gcPartialBodyControllerTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcPartialBodyControllerTemplate const*>(pSource);
    if (!pOther || pOther == this)
        return;
    m_key = pOther->m_key;
    m_stateMachine = pOther->m_stateMachine;
    m_animationConfigSets = pOther->m_animationConfigSets;
    m_nPartialAnimationIndex = pOther->m_nPartialAnimationIndex;
    m_attackSets = pOther->m_attackSets;
}

cType const* gcPartialBodyControllerTemplate::GetInstanceType() const { return gcPartialBodyController::Type(); }

// The header only forward declares gcEntityAttackState, so the delete has to stand here, where the
// type is complete. Without an attack state the pointer is null and the delete does nothing.
gcPartialBodyController::~gcPartialBodyController() { delete m_pAttackState; }

void gcPartialBodyController::Write(cFile& file) const
{
    // Only the base's block goes inside. The playing and queued configurations, the counter and
    // the weight are run-time state and are not stored.
    eWriteNestedBlock(file, kControllerVersion, [&](cWriteBlock&) { gcPartialEntityController::Write(file); });
}

bool gcPartialBodyController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kControllerVersion,
                            [&](cReadBlock&) { return gcPartialEntityController::Read(file, pPool); });
}

gcPartialBodyControllerTemplate const* gcPartialBodyController::GetBodyTemplate() const
{
    // Gives null when no template is set or when it is of another class, so callers test the
    // result before use.
    return dcast<gcPartialBodyControllerTemplate const*>(m_pPartialTemplate);
}

// Follows entity, entity template and model template, and gives -1 as soon as one of them is
// absent. With a layer count of 2, index 1 is returned as it is, while 2 and -3 both give -1.
int gcPartialBodyController::GetLayerIndex() const
{
    gcPartialBodyControllerTemplate const* const pTemplate = GetBodyTemplate();
    gcEntity const* const pEntity = GetEntity();
    gcEntityTemplate const* const pEntityTemplate = pEntity ? pEntity->GetTemplate().Get() : nullptr;
    auto const* const pModelTemplate =
        pEntityTemplate ? dcast<eDynamicModelTemplate const*>(pEntityTemplate->m_model.Get()) : nullptr;
    if (!pTemplate || !pModelTemplate)
        return -1;
    int const nIndex = pTemplate->m_nPartialAnimationIndex;
    return nIndex >= 0 && nIndex < pModelTemplate->m_nPartialControllerCount ? nIndex : -1;
}

void gcPartialBodyController::Reset(cMemPool* pPool, bool bFlag)
{
    // Without the flag the base is skipped, so the active bits and the state machine carry on
    // where they were.
    if (bFlag)
        gcPartialEntityController::Reset(pPool, bFlag);
    gcPartialBodyControllerTemplate const* const pTemplate = GetBodyTemplate();
    // Takes the pointer's address because the attack state may have to be made or removed to fit
    // the template. With no body template the condition is false.
    gcEntityAttackState::Match(&m_pAttackState, pTemplate && pTemplate->m_attackSets.GetSize() != 0, pPool);
}

void gcPartialBodyController::OnMemPoolReset(cMemPool const* pPool, unsigned int nMask)
{
    gcPartialEntityController::OnMemPoolReset(pPool, nMask);
    // Both pointers refer to objects held elsewhere, so they must be dropped when the pool behind
    // them is cleared, or the next update would follow a dangling pointer.
    gcForgetDeletedConfigs(m_pAnimationConfig, m_pQueuedAnimationConfig, pPool, nMask);
}

void gcPartialBodyController::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcPartialBodyController const*>(pSource);
    if (!pOther || pOther == this)
        return;
    gcPartialEntityController::AssignCopy(pOther);
    // The configurations are not owned, so copying the pointers is enough here, unlike for the
    // attack state below.
    m_pAnimationConfig = pOther->m_pAnimationConfig;
    m_pQueuedAnimationConfig = pOther->m_pQueuedAnimationConfig;
    // Owned: sharing the source's would free it twice.
    gcEntityAttackState::CopyOwned(&m_pAttackState, pOther->m_pAttackState, this);
    m_nAnimationCounter = pOther->m_nAnimationCounter;
    m_fWeight = pOther->m_fWeight;
    m_bodyReplicationGroup = pOther->m_bodyReplicationGroup;
}

void gcPartialBodyController::HandleNextAnimation(cTimeValue s)
{
    gcEntity* const pEntity = GetEntity();
    int const nLayer = GetLayerIndex();
    if (!pEntity || nLayer < 0)
        return;
    eDynamicModel& model = pEntity->GetModel();
    // A true result lets the running animation go on; false makes the block below start
    // m_pAnimationConfig on the layer.
    bool const bKeep =
        pEntity->UpdateAnimationState(s, m_pAnimationConfig, m_pQueuedAnimationConfig,
                                      model.GetPartialAnimationState(nLayer), m_pAttackState, &m_stateInfo, 1);
    // The active bit is tested again although Update tested it on entry, because the machine step
    // and the state update have run in between. A layer that has been switched off must not be
    // started again.
    if (!m_pAnimationConfig || !IsActive())
        return;
    if (!bKeep) {
        bool const bReset =
            (m_pAnimationConfig->m_nAnimationFlags & gcEntityAnimationConfig::ANIMATION_RESET_STATE) != 0;
        // The reset has to come before the play call, which then starts on an empty layer.
        if (bReset)
            model.ResetPartialAnimationController(nLayer);
        model.PlayPartialAnimation(m_pAnimationConfig->m_animation, nLayer, 0);
        // A reset layer shows the new animation at once.
        if (eModelAnimationState* const pState = model.GetPartialAnimationState(nLayer); bReset && pState)
            pState->m_fWeight = 1.0f;
    }
    // Runs in every update that has a configuration, whether it was just started or kept. The
    // layer's state is fetched anew because the play call above may have changed it.
    pEntity->ApplyAnimationUpdateEvents(m_pAnimationConfig, model.GetPartialAnimationState(nLayer), s);
}

void gcPartialBodyController::Update(cTimeValue s)
{
    if (!IsActive())
        return;
    // The machine goes first, so a configuration queued by one of its scripts is picked up by
    // HandleNextAnimation in the same update. On a remote entity the machine stands still, but the
    // call below still takes up configurations queued by ReadGroup.
    gcPartialEntityController::Update(s);
    HandleNextAnimation(s);
    gcEntity* const pEntity = GetEntity();
    gcPartialBodyControllerTemplate const* const pTemplate = GetBodyTemplate();
    if (!pEntity || !pTemplate)
        return;
    if (m_pAttackState)
        m_pAttackState->StoreHelperPositions(*pEntity);
    // m_fInfluence carries the controller's weight and is separate from the state's own m_fWeight,
    // which HandleNextAnimation sets after a reset. Writing it in each active update is what makes
    // a weight received by ReadGroup take effect.
    if (eModelAnimationState* const pState =
            pEntity->GetModel().GetPartialAnimationState(pTemplate->m_nPartialAnimationIndex))
        pState->m_fInfluence = m_fWeight;
}

void gcPartialBodyController::PostUpdateFinal()
{
    gcEntity* const pEntity = GetEntity();
    gcPartialBodyControllerTemplate const* const pTemplate = GetBodyTemplate();
    if (!IsActive() || !pEntity || !pTemplate || !m_pAttackState || !m_pAttackState->m_pCurrent)
        return;
    // The query uses the time of this layer, not that of the primary animation, because the attack
    // belongs to the configuration playing here.
    if (eModelAnimationState const* const pState =
            pEntity->GetModel().GetPartialAnimationState(pTemplate->m_nPartialAnimationIndex))
        m_pAttackState->QueryCollisions(pEntity, pState->GetTime());
}

// Activate calls this before it sets the inactive bit, so IsActive() is still true while the
// stopped event runs.
void gcPartialBodyController::OnDeactivated()
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    if (gcPartialBodyControllerTemplate const* const pTemplate = GetBodyTemplate())
        pEntity->GetModel().ClearPartialAnimationController(pTemplate->m_nPartialAnimationIndex);
    // The events are reached through the playing configuration, so they must run before the
    // pointers are cleared below.
    if (gcAnimationEvents const* const pEvents = m_pAnimationConfig ? m_pAnimationConfig->m_pEvents.Get() : nullptr) {
        gcEventParams params;
        params.m_pInitiator = pEntity;
        params.m_bHandled = true;
        gcEventStackData stackData;
        pEvents->m_onStopped.Run(&params, stackData);
    }
    // With both pointers cleared, a later activation does not resume the old animation. The
    // counter, the weight and the attack state are kept.
    m_pAnimationConfig = nullptr;
    m_pQueuedAnimationConfig = nullptr;
}

void gcPartialBodyController::Replicate(gcReplicationVisitor* pVisitor)
{
    // The base's group must go first. Reading it may call Activate, and with it OnDeactivated, so
    // the IsActive() tests in ReadGroup already see the received bit.
    gcPartialEntityController::Replicate(pVisitor);
    gcPartialBodyControllerTemplate const* const pTemplate = GetBodyTemplate();
    // WriteGroup and ReadGroup use the entity without a test of their own and rely on this one.
    if (!pTemplate || !GetEntity())
        return;
    uint32_t const nMode = pVisitor->GetMode();
    if (nMode & gcReplicationVisitor::MODE_WRITE)
        WriteGroup(*pVisitor, *pTemplate);
    else if (nMode & gcReplicationVisitor::MODE_READ)
        ReadGroup(*pVisitor, *pTemplate);
}

void gcPartialBodyController::WriteGroup(gcReplicationVisitor& visitor, gcPartialBodyControllerTemplate const& t)
{
    cOutStream* const pStream = visitor.BeginWrite(&m_bodyReplicationGroup, 1);
    if (!pStream)
        return;
    cOutStream& stream = *pStream;
    bool const bFull = visitor.IsForced();
    // A full state carries the body even for an inactive controller, because the reader expects
    // the queued part whenever its pass is full. Otherwise an inactive controller sends a single 0
    // bit.
    bool const bBody = bFull || IsActive();
    stream.Write(bBody ? 1u : 0u, 1, false);
    if (bBody) {
        stream.Write(m_pAttackState ? 1u : 0u, 1, false);
        if (m_pAttackState)
            m_pAttackState->Write(stream, t.m_attackSets, bFull);
        stream.Write(m_pAnimationConfig ? 1u : 0u, 1, false);
        if (m_pAnimationConfig) {
            // Three bits are sent, so the counter wraps: 7 goes as 7, 8 as 0 and 9 as 1.
            stream.Write(static_cast<unsigned>(m_nAnimationCounter & 7), 3, true);
            eModelAnimationState const* const pState =
                GetEntity()->GetModel().GetPartialAnimationState(t.m_nPartialAnimationIndex);
            // Only the low 16 bits of the time are sent, so 70000 arrives as 4464. Being outside
            // the CRC, the advancing time does not alter it.
            gcWriteOutsideCRC(stream, static_cast<unsigned>(pState ? pState->GetTime() : 0) & 0xFFFFu, 16, true);
            gcEntityController::WriteAnimation(stream, m_pAnimationConfig, t.m_animationConfigSets, m_pAttackState);
            // 1.0 and above go as the shortcut's exact 1.0, the top of the
            // field's range.
            if (m_fWeight >= 1.0f)
                stream.Write(1.0f, 1, 10, true);
            else
                gcWriteClampedFixed(stream, m_fWeight, 1, 10, true);
        }
        if (bFull) {
            stream.Write(m_pQueuedAnimationConfig ? 1u : 0u, 1, false);
            if (m_pQueuedAnimationConfig)
                gcEntityController::WriteAnimation(stream, m_pQueuedAnimationConfig, t.m_animationConfigSets,
                                                   m_pAttackState);
        }
    }
    visitor.EndWrite();
}

void gcPartialBodyController::ReadGroup(gcReplicationVisitor& visitor, gcPartialBodyControllerTemplate const& t)
{
    cInStream* const pStream = visitor.BeginRead(&m_bodyReplicationGroup);
    if (!pStream)
        return;
    cInStream& stream = *pStream;
    bool const bFull = visitor.IsForced();
    eDynamicModel& model = GetEntity()->GetModel();
    int const nLayer = t.m_nPartialAnimationIndex;
    unsigned int nBit = 0;
    stream.Read(nBit, 1, false);
    // No body means nothing is changed, but the group was begun and still has to be ended.
    if (!nBit) {
        visitor.EndRead();
        return;
    }
    stream.Read(nBit, 1, false);
    // A record for a controller without an attack state is read and
    // dropped.
    if (nBit)
        gcEntityAttackState::ReadRecord(stream, t.m_attackSets, bFull, m_pAttackState);
    stream.Read(nBit, 1, false);
    if (nBit) {
        // Decoded even when the controller is inactive and the result goes unused, since the
        // fields behind it can only be found by reading past these.
        auto const [nCounter, nTime, pConfig] =
            gcEntityController::ReadPlayingAnimation(stream, t.m_animationConfigSets, m_pAttackState);
        if (IsActive() && bFull) {
            model.ResetPartialAnimationController(nLayer);
            if (pConfig)
                model.PlayPartialAnimation(pConfig->m_animation, nLayer, static_cast<int>(nTime));
            // In a full state the received configuration replaces the playing one directly, even
            // with null, and starts at the received time, so no queueing is needed.
            m_pAnimationConfig = pConfig;
        } else if (IsActive()) {
            if (m_pAnimationConfig && !pConfig) {
                model.ResetPartialAnimationController(nLayer);
                m_pAnimationConfig = nullptr;
            }
            // A new configuration is queued for the next update, never
            // started here.
            if (pConfig && (nCounter != m_nAnimationCounter || pConfig != m_pAnimationConfig)) {
                // Reached for another configuration or a changed counter. With 2 stored, receiving
                // 3 queues even the same configuration again, so a repeated animation is replayed;
                // receiving 2 leaves it running.
                if (m_pAttackState)
                    m_pAttackState->Clear();
                if (pConfig != m_pQueuedAnimationConfig)
                    m_pQueuedAnimationConfig = pConfig;
            }
        }
        stream.Read(m_fWeight, 1, 10, true);
        // Stored only after the comparison above; set earlier, it would hide a repeat of the same
        // configuration.
        m_nAnimationCounter = static_cast<uint8_t>(nCounter);
    } else {
        if (IsActive())
            model.ResetPartialAnimationController(nLayer);
        m_pAnimationConfig = nullptr;
    }
    // The queued bit is there only when the writer's pass was full, so both ends must agree on it.
    // A 0 bit empties the queue, whereas other passes leave the queue alone.
    if (bFull) {
        stream.Read(nBit, 1, false);
        m_pQueuedAnimationConfig =
            nBit ? gcEntityController::ReadAnimation(stream, t.m_animationConfigSets, m_pAttackState) : nullptr;
    }
    visitor.EndRead();
}
