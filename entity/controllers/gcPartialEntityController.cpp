/*
 * Runs a state machine of its own for one part of an entity and keeps its on or off state in step
 * across the network. Reset leaves the controller off with the machine's initial state pending;
 * Activate then switches it, sending messages and calling the hooks, and Update steps the machine.
 * Replicate passes a received active bit through Activate, so remote copies run the same hooks.
 */
#include "entity/controllers/gcPartialEntityController.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/controllers/gcPartialEntityControllerTemplate.h"
#include "entity/gcEntity.h"
#include "game/gcStateMessages.h"
#include "net/gcReplicationVisitor.h"
#include "render/eNestedBlock.h"
#include "script/gcStateMachine.h"

C_TYPE_DEFINE(gcPartialEntityController, cBase, .m_nTypeId = 261);

namespace {
constexpr unsigned int kVersion = 1;
} // namespace

void gcPartialEntityController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [](cWriteBlock&) {});
}

bool gcPartialEntityController::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kVersion, [](cReadBlock&) { return true; });
}

gcEntity* gcPartialEntityController::GetEntity() const { return dcast<gcEntity*>(GetOwner()); }

void gcPartialEntityController::Reset(cMemPool*, bool)
{
    // The bits are set directly and not through Activate, so a reset sends no message and calls no
    // hook.
    m_nPartialFlags |= PARTIAL_INACTIVE | PARTIAL_NOT_ACTIVATED;
    gcStateInfo& info = m_stateInfo;
    info.m_pMachine = m_pPartialTemplate ? dcast<gcStateMachine*>(m_pPartialTemplate->m_stateMachine.Get()) : nullptr;
    info.m_nFlags = 0;
    info.m_nDepth = 0;
    info.m_stateTimer = -1;
    info.m_pendingTimer = -1;
    info.m_currentState = gcStatePair();
    // The initial state is left pending, with the current pair empty; nothing here enters it.
    // Without a machine both are empty.
    info.m_pendingState = info.m_pMachine ? info.m_pMachine->m_initialState : gcStatePair();
}

void gcPartialEntityController::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcPartialEntityController const*>(pSource);
    if (!pOther || pOther == this)
        return;
    m_pPartialTemplate = pOther->m_pPartialTemplate;
    gcCopyStateInfo(m_stateInfo, pOther->m_stateInfo);
    // Copied as plain bits: the copy becomes active or inactive without messages or hooks.
    m_nPartialFlags = pOther->m_nPartialFlags;
    m_replicationGroup = pOther->m_replicationGroup;
}

void gcPartialEntityController::Update(cTimeValue s)
{
    gcEntity* const pEntity = GetEntity();
    if (pEntity && pEntity->IsLocallyControlled())
        gcStepMachine(m_stateInfo, pEntity, s);
}

void gcPartialEntityController::SendIfLocal(int nMessage)
{
    gcEntity* const pEntity = GetEntity();
    if (pEntity && pEntity->IsLocallyControlled() && m_stateInfo.m_pMachine)
        gcSendToMachine(m_stateInfo, pEntity, nMessage);
}

void gcPartialEntityController::Activate(bool bOn)
{
    // Replicate calls Activate on each read, so an unchanged bit must end here, or messages and
    // hooks would repeat.
    if (bOn == IsActive())
        return;
    if (bOn) {
        // Cleared before the messages and the hook, which therefore see the controller as active.
        m_nPartialFlags &= ~PARTIAL_INACTIVE;
        // After a reset the flags are 0x3. Switching on gives 0x2, then 0x0, and sends both
        // messages; off gives 0x1; on again sends only the activated message.
        if (m_nPartialFlags & PARTIAL_NOT_ACTIVATED) {
            m_nPartialFlags &= ~PARTIAL_NOT_ACTIVATED;
            SendIfLocal(gcStateMessages::gcSystemMessage_Start);
        }
        SendIfLocal(gcStateMessages::gcSystemMessage_ControllerActivated);
        OnActivated();
    } else {
        // The reverse order of switching on: the hook and the message still find the controller
        // active, and the bit is set last.
        OnDeactivated();
        SendIfLocal(gcStateMessages::gcSystemMessage_ControllerDeactivated);
        m_nPartialFlags |= PARTIAL_INACTIVE;
    }
}

void gcPartialEntityController::Replicate(gcReplicationVisitor* pVisitor)
{
    uint32_t const nMode = pVisitor->GetMode();
    if (nMode & gcReplicationVisitor::MODE_WRITE) {
        cOutStream* const pStream = pVisitor->BeginWrite(&m_replicationGroup, 1);
        if (!pStream)
            return;
        pStream->Write(IsActive() ? 1u : 0u, 1, false);
        pStream->Write((m_nPartialFlags & PARTIAL_NOT_ACTIVATED) ? 1u : 0u, 1, false);
        // No bit tells the reader whether this record follows, so both ends must agree on the full
        // pass and on having a machine.
        if (pVisitor->IsForced() && m_stateInfo.m_pMachine)
            m_stateInfo.Write(*pStream);
        pVisitor->EndWrite();
    } else if (nMode & gcReplicationVisitor::MODE_READ) {
        cInStream* const pStream = pVisitor->BeginRead(&m_replicationGroup);
        if (!pStream)
            return;
        unsigned int nActive = 0;
        unsigned int nNotActivated = 0;
        pStream->Read(nActive, 1, false);
        pStream->Read(nNotActivated, 1, false);
        // Taken over before Activate, which reads this bit to decide on the start message.
        if (nNotActivated)
            m_nPartialFlags |= PARTIAL_NOT_ACTIVATED;
        else
            m_nPartialFlags &= ~PARTIAL_NOT_ACTIVATED;
        Activate(nActive != 0);
        // Read after Activate, so that messages sent by the activation cannot change the received
        // state.
        if (pVisitor->IsForced() && m_stateInfo.m_pMachine)
            m_stateInfo.Read(*pStream);
        pVisitor->EndRead();
    }
}
