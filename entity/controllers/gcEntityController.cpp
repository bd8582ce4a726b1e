/*
 * Drives an entity's primary controller: its two state machines, animation, turning, movement,
 * path following and replication. Reset prepares the machines and the common state from the
 * template; per frame, Update steps machines and fades, HandleNextAnimation picks the animation,
 * UpdateLocalToWorld turns its motion into a new frame, and ApplyMovement places the model and
 * derives the velocity. That velocity feeds the next frame's steering and the path follower.
 * Desired angles, velocity, path and navigation data live in the entity's common state, which its
 * controllers share, so a controller that takes over must set the desired angles afresh.
 */
#include "entity/controllers/gcEntityController.h"

#include "core/cInStream.h"
#include "core/cMemPool.h"
#include "core/cObject.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcEntityControllerTemplate.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityAttack.h"
#include "entity/gcEntityAttackState.h"
#include "entity/gcEntityCustomAnimation.h"
#include "entity/gcEntityTemplate.h"
#include "math/mQuat.h"
#include "models/eAnimation.h"
#include "models/eDynamicModel.h"
#include "models/eModelAnimationState.h"
#include "net/gcReplicationVisitor.h"
#include "render/eNestedBlock.h"
#include "script/gcStateMachine.h"

#include <algorithm>
#include <cmath>

C_TYPE_DEFINE(gcEntityController, cNamed, .m_nTypeId = 153);

namespace {

constexpr unsigned int kVersion = 1;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;

// A heading or roll difference taken the short way: one 360-degree step
// when it is beyond 180 either way (exactly 180 stays).
float ShortWay(float d)
{
    // A difference of 340 becomes -20 and one of -270 becomes 90. A single turn is taken off, so
    // the result lies within 180 just for inputs within 540 either way.
    if (std::fabs(d) > 180.0f)
        return d > 0.0f ? d - 360.0f : d + 360.0f;
    return d;
}

mVec3 HPROf(mBasis const& basis)
{
    mVec3 hpr;
    basis.GetHPR(&hpr.x, &hpr.y, &hpr.z);
    return hpr;
}

// Takes heading, pitch and roll in degrees. The pointer is used untested, so callers check for a
// common state first.
void SetDesired(gcEntityControllerCommonState* pCommon, mVec3 const& hpr)
{
    pCommon->m_desiredHPR[0] = hpr.x;
    pCommon->m_desiredHPR[1] = hpr.y;
    pCommon->m_desiredHPR[2] = hpr.z;
}

} // namespace

// The attack state is the one thing deleted here; the template and the animation configurations
// are borrowed pointers.
gcEntityController::~gcEntityController() { delete m_pAttackState; }

gcEntityController& gcEntityController::operator=(gcEntityController const& source)
{
    // Without this test CopyOwned would be given the controller's own attack state as both target
    // and source.
    if (&source == this)
        return *this;
    cNamed::operator=(source);
    m_pControllerTemplate = source.m_pControllerTemplate;
    m_nPhysicsFlags = source.m_nPhysicsFlags;
    m_nAnimationCounter = source.m_nAnimationCounter;
    for (int i = 0; i < 2; ++i)
        gcCopyStateInfo(m_stateInfos[i], source.m_stateInfos[i]);
    m_pAnimationConfig = source.m_pAnimationConfig;
    m_pQueuedAnimationConfig = source.m_pQueuedAnimationConfig;
    m_queuedAnimationTime = source.m_queuedAnimationTime;
    // The attack state is owned: sharing the source's would free it twice.
    gcEntityAttackState::CopyOwned(&m_pAttackState, source.m_pAttackState, this);
    m_replicationGroup = source.m_replicationGroup;
    m_fSpeedFactor = source.m_fSpeedFactor;
    m_nNavSearchTime = source.m_nNavSearchTime;
    m_fOpacity = source.m_fOpacity;
    m_fTargetOpacity = source.m_fTargetOpacity;
    m_fOpacityStep = source.m_fOpacityStep;
    return *this;
}

void gcEntityController::Write(cFile& file) const
{
    // The block holds the parent's data and nothing else: machines, animation, attack and opacity
    // are run-time state and are not saved.
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { cNamed::Write(file); });
}

bool gcEntityController::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock&) { return cNamed::Read(file, pPool); });
}

// Gives null when the owner is not an entity, which is why the methods here test the result before
// using it.
gcEntity* gcEntityController::GetEntity() const { return dcast<gcEntity*>(GetOwner()); }

gcEntityControllerCommonState* gcEntityController::GetCommonState() const
{
    // A common state that is not null therefore implies an entity. KeepOnNavMesh, FollowPath,
    // HandleFollowPath and ValidateNavMeshPos rely on this: they test the common state and then
    // use the entity unchecked.
    gcEntity* const pEntity = GetEntity();
    return pEntity ? pEntity->GetCommonControllerState() : nullptr;
}

// Needs m_pControllerTemplate to be set beforehand, as gcCreateAndResetInstance does; without a
// template or an entity nothing is changed.
void gcEntityController::Reset(cMemPool* pPool, bool)
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity || !m_pControllerTemplate)
        return;
    // The controller the entity starts with: the slot of that index holds
    // this controller exactly when it was made from the template listed
    // there (the slot itself is filled once this reset returns).
    gcEntityTemplate const* const pEntityTemplate = pEntity->GetTemplate().Get();
    int const nInitial = pEntity->GetStartPrimaryController();
    // The index is checked against both the template's list and the entity's own count before it
    // is used, so a start index of -1 or one past the end simply means this is not the initial
    // controller.
    bool const bInitial = pEntityTemplate && nInitial >= 0 && nInitial < pEntityTemplate->m_controllers.GetSize() &&
        nInitial < pEntity->GetNumPrimaryControllers() &&
        pEntityTemplate->m_controllers[nInitial] == m_pControllerTemplate;
    for (int i = 0; i < 2; ++i) {
        gcStateInfo& info = m_stateInfos[i];
        info.m_pMachine = dcast<gcStateMachine*>(m_pControllerTemplate->m_stateMachines[i].Get());
        info.m_nFlags = 0;
        info.m_nDepth = 0;
        info.m_stateTimer = -1;
        info.m_pendingTimer = -1;
        // Both states are emptied and at most the pending one is filled below, so a machine begins
        // with a change pending and enters its first state through the normal change.
        info.m_currentState = gcStatePair();
        info.m_pendingState = gcStatePair();
        gcStatePair const& stored = pEntity->m_stateMachineOverrides[i];
        gcStateMachine const* const pStoredMachine = stored.Get();
        // The entity's override wins over the machine's initial state just for the initial
        // controller, and when the machine it names accepts its sub-handle. With neither an
        // override nor a machine the pending state stays empty.
        if (bInitial && pStoredMachine && pStoredMachine->IsValid(stored.m_subHandle, 0))
            info.m_pendingState = stored;
        else if (info.m_pMachine)
            info.m_pendingState = info.m_pMachine->m_initialState;
    }
    if (gcEntityControllerCommonState* const pCommon = pEntity->GetCommonControllerState()) {
        // Starting from the present orientation gives HandleHPRChange a difference of zero, so a
        // reset does not make the entity turn.
        SetDesired(pCommon, HPROf(pEntity->GetModel().GetLocalToWorld()));
        // The common state gets its own copy, which can change without touching the template.
        // While the values stay equal, WriteGroup spends one bit on each.
        std::copy(std::begin(m_pControllerTemplate->m_turnDamping), std::end(m_pControllerTemplate->m_turnDamping),
                  pCommon->m_turnDamping);
    }
    // An attack state is asked for exactly when the template lists attack sets; the rest of the
    // class treats a null one as having no attacks.
    gcEntityAttackState::Match(&m_pAttackState, m_pControllerTemplate->m_attackSets.GetSize() != 0, pPool);
}

void gcEntityController::OnMemPoolReset(cMemPool const* pPool, unsigned int nMask)
{
    cNamed::OnMemPoolReset(pPool, nMask);
    // The borrowed configuration pointers must be dropped around the pool reset, or the next
    // animation step would follow them into deleted memory.
    gcForgetDeletedConfigs(m_pAnimationConfig, m_pQueuedAnimationConfig, pPool, nMask);
    if (!m_pAttackState)
        return;
    for (gcEntityAttack const* pAttack : {m_pAttackState->m_pCurrent, m_pAttackState->m_pPending,
                                          m_pAttackState->m_pChained[0], m_pAttackState->m_pChained[1]}) {
        // One doomed attack among the four is enough to clear the whole state, since the current,
        // pending and chained attacks belong together; after that there is nothing left to check.
        if (pAttack && cObject::WillBeDeleted(pAttack, pPool, nMask)) {
            m_pAttackState->Clear();
            return;
        }
    }
}

void gcEntityController::Update(cTimeValue s)
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity || !m_pControllerTemplate)
        return;
    if (gcEntityControllerCommonState const* const pCommon = pEntity->GetCommonControllerState()) {
        float const k = m_pControllerTemplate->m_fSpeedSmoothing;
        float const fScale = pCommon->m_fMoveSpeedScale;
        // Moves the factor towards the commanded scale by the share 1 - k per call, whatever the
        // length of the step. With k = 0.9, a factor of 0 and a scale of 1, successive updates
        // give 0.1, 0.19 and 0.271.
        m_fSpeedFactor = k * m_fSpeedFactor + (1.0f - k) * fScale;
        // The blend alone would just creep closer, so the last thousandth is closed in one go.
        if (std::fabs(m_fSpeedFactor - fScale) <= 0.001f)
            m_fSpeedFactor = fScale;
    }
    // The machines are stepped only where the entity is locally controlled, and the second one
    // runs before the first. Elsewhere their state arrives through ReadGroup in a forced update.
    if (pEntity->IsLocallyControlled()) {
        gcStepMachine(m_stateInfos[1], pEntity, s);
        gcStepMachine(m_stateInfos[0], pEntity, s);
    }
    gcStepFade(m_fOpacity, m_fTargetOpacity, m_fOpacityStep);
    // Written on each update that gets this far, so an opacity scale set directly on the model
    // does not last; fades have to go through this controller's fields.
    pEntity->GetModel().m_fOpacityScale = m_fOpacity;
    // Counts ticks since the last full navigation search. ValidateNavMeshPos compares it with 1200
    // and sets it back to 0.
    m_nNavSearchTime += s.m_nTicks;
}

void gcEntityController::PostPhysicsMove(cTimeValue) {}

void gcEntityController::Replicate(gcReplicationVisitor* pVisitor)
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity || !m_pControllerTemplate)
        return;
    if (pVisitor->GetMode() & gcReplicationVisitor::MODE_WRITE)
        WriteGroup(*pVisitor, *pEntity);
    else if (pVisitor->GetMode() & gcReplicationVisitor::MODE_READ)
        ReadGroup(*pVisitor, *pEntity);
}

// The fields carry no tags: ReadGroup must take them in exactly this order, with the same widths
// and the same conditions. A change on one side needs the matching change on the other.
void gcEntityController::WriteGroup(gcReplicationVisitor& visitor, gcEntity& entity)
{
    cOutStream* const pStream = visitor.BeginWrite(&m_replicationGroup, 1);
    if (!pStream)
        return;
    cOutStream& stream = *pStream;
    bool const bFull = visitor.IsForced();
    // A controller that is not the current one costs a single 0 bit, unless the update is forced.
    // The group still has to be closed with EndWrite on that path.
    bool const bInUse = bFull || entity.GetCurrentController() == this;
    stream.Write(bInUse ? 1u : 0u, 1, false);
    if (!bInUse) {
        visitor.EndWrite();
        return;
    }
    // No bit tells which machines are present, so reader and writer must have machines in the same
    // slots, which holds when both use the same template.
    if (bFull)
        for (gcStateInfo const& info : m_stateInfos)
            if (info.m_pMachine)
                info.Write(stream);
    // The attack record goes ahead of the animation because the animation may be named as that of
    // the current attack, which the reader must know by then.
    stream.Write(m_pAttackState ? 1u : 0u, 1, false);
    if (m_pAttackState)
        m_pAttackState->Write(stream, m_pControllerTemplate->m_attackSets, bFull);
    stream.Write(m_pAnimationConfig ? 1u : 0u, 1, false);
    if (m_pAnimationConfig) {
        // Three bits are sent, so a counter of 9 goes as 1. The reader looks for a change, so
        // exactly eight starts between two updates would look like none.
        stream.Write(static_cast<unsigned>(m_nAnimationCounter & 7), 3, true);
        eModelAnimationState const* const pState = entity.GetModel().GetAnimationState();
        // Peers whose only difference is the animation time hold the same
        // group.
        gcWriteOutsideCRC(stream, static_cast<unsigned>(pState ? pState->GetTime() : 0) & 0xFFFFu, 16, true);
        WriteAnimation(stream, m_pAnimationConfig, m_pControllerTemplate->m_animationConfigSets, m_pAttackState);
    }
    if (bFull) {
        stream.Write(m_pQueuedAnimationConfig ? 1u : 0u, 1, false);
        if (m_pQueuedAnimationConfig) {
            stream.Write(static_cast<unsigned>(m_queuedAnimationTime.m_nTicks) & 0xFFFFu, 16, true);
            WriteAnimation(stream, m_pQueuedAnimationConfig, m_pControllerTemplate->m_animationConfigSets,
                           m_pAttackState);
        }
    }
    gcEntityControllerCommonState const* const pCommon = entity.GetCommonControllerState();
    gcWriteClampedFixed(stream, pCommon ? pCommon->m_fTimeScale : 1.0f, 3, 8, true);
    for (int i = 0; i < 3; ++i) {
        // Without a common state the template's damping holds.
        bool const bTemplate = !pCommon || pCommon->m_turnDamping[i] == m_pControllerTemplate->m_turnDamping[i];
        stream.Write(bTemplate ? 1u : 0u, 1, false);
        if (!bTemplate)
            gcWriteClampedFixed(stream, pCommon->m_turnDamping[i], 2, 8, true);
    }
    stream.Write(m_fOpacity, true);
    stream.Write(m_fTargetOpacity, true);
    stream.Write(m_fOpacityStep, true);
    visitor.EndWrite();
}

void gcEntityController::ReadGroup(gcReplicationVisitor& visitor, gcEntity& entity)
{
    cInStream* const pStream = visitor.BeginRead(&m_replicationGroup);
    if (!pStream)
        return;
    cInStream& stream = *pStream;
    bool const bFull = visitor.IsForced();
    // Only the current controller may touch the model's animation. Another one still reads every
    // field, to keep its place in the stream, and updates just its own members.
    bool const bCurrent = entity.GetCurrentController() == this;
    eDynamicModel& model = entity.GetModel();
    unsigned int nBit = 0;
    stream.Read(nBit, 1, false);
    // The sender's controller was idle: nothing follows the bit and the receiver's state stays as
    // it is.
    if (!nBit) {
        visitor.EndRead();
        return;
    }
    if (bFull)
        for (gcStateInfo& info : m_stateInfos)
            if (info.m_pMachine)
                info.Read(stream);
    stream.Read(nBit, 1, false);
    if (nBit) {
        // A record for a controller without an attack state is read and
        // dropped.
        gcEntityAttackState::ReadRecord(stream, m_pControllerTemplate->m_attackSets, bFull, m_pAttackState);
    }
    cBaseArrayT<gcEntityAnimationConfigSet*> const& animationSets = m_pControllerTemplate->m_animationConfigSets;
    stream.Read(nBit, 1, false);
    if (nBit) {
        auto const [nCounter, nTime, pConfig] = ReadPlayingAnimation(stream, animationSets, m_pAttackState);
        cTimeValue const t = static_cast<int>(nTime);
        // A forced update starts the animation at once at the sender's time instead of queuing it.
        // A configuration that cannot be resolved here leaves the model reset with nothing
        // playing.
        if (bCurrent && bFull) {
            model.ResetAnimationState();
            if (pConfig)
                model.PlayAnimation(pConfig->m_animation, t);
            m_pAnimationConfig = pConfig;
        } else if (bCurrent) {
            if (m_pAnimationConfig && !pConfig) {
                model.ResetAnimationState();
                m_pAnimationConfig = nullptr;
            }
            // A new animation is queued for the next animation step, never
            // started here.
            if (pConfig && (nCounter != m_nAnimationCounter || pConfig != m_pAnimationConfig)) {
                // This comes before the queue test, so a new start ends the attack in progress
                // even when its configuration is already queued.
                if (m_pAttackState)
                    m_pAttackState->Clear();
                // A configuration already waiting keeps the start time it was queued with; a
                // repeated update does not push it on.
                if (pConfig != m_pQueuedAnimationConfig) {
                    m_pQueuedAnimationConfig = pConfig;
                    m_queuedAnimationTime = t;
                }
            }
        }
        // Stored after the comparison above; storing it earlier would hide each restart.
        m_nAnimationCounter = static_cast<uint8_t>(nCounter);
    } else {
        m_pAnimationConfig = nullptr;
        if (bCurrent)
            model.ResetAnimationState();
    }
    if (bFull) {
        stream.Read(nBit, 1, false);
        if (nBit) {
            unsigned int nTime = 0;
            stream.Read(nTime, 16, true);
            m_queuedAnimationTime = static_cast<int>(nTime);
            m_pQueuedAnimationConfig = ReadAnimation(stream, animationSets, m_pAttackState);
        } else {
            // A forced update describes the complete state, so the absence of a queued animation
            // clears one left here.
            m_queuedAnimationTime = 0;
            m_pQueuedAnimationConfig = nullptr;
        }
    }
    gcEntityControllerCommonState* const pCommon = entity.GetCommonControllerState();
    // The time scale and dampings are read even without a common state, as the opacity fields
    // behind them must be found at the right bit.
    float fTimeScale = 1.0f;
    stream.Read(fTimeScale, 3, 8, true);
    if (pCommon)
        pCommon->m_fTimeScale = fTimeScale;
    for (int i = 0; i < 3; ++i) {
        stream.Read(nBit, 1, false);
        if (nBit)
            continue;
        float fDamping = 0.0f;
        stream.Read(fDamping, 2, 8, true);
        if (pCommon)
            pCommon->m_turnDamping[i] = fDamping;
    }
    stream.Read(m_fOpacity, true);
    stream.Read(m_fTargetOpacity, true);
    stream.Read(m_fOpacityStep, true);
    visitor.EndRead();
}

void gcEntityController::WriteMovement(cOutStream& stream, bool) const
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    gcWriteFrame(stream, pEntity->GetModel().GetLocalToWorld());
    gcEntityControllerCommonState const* const pCommon = GetCommonState();
    // Each component goes as 12 integer bits with the sign and 10 of fraction, so speeds are
    // clamped to between -2048 and just under 2048. Without a common state the entity is sent as
    // standing still.
    mVec3 const velocity = pCommon ? pCommon->m_velocity : mVec3{0.0f, 0.0f, 0.0f};
    for (float const fSpeed : {velocity.x, velocity.y, velocity.z})
        gcWriteClampedFixed(stream, fSpeed, 12, 10, true);
}

// Reads the frame and velocity in WriteMovement's order and takes the complete record before
// looking for an entity, so the stream stays aligned when there is none.
void gcEntityController::ReadMovement(cInStream& stream, bool)
{
    mOCS const frame = gcReadFrame(stream);
    mVec3 velocity;
    stream.Read(velocity.x, 12, 10, true);
    stream.Read(velocity.y, 12, 10, true);
    stream.Read(velocity.z, 12, 10, true);
    if (gcEntityControllerCommonState* const pCommon = GetCommonState())
        pCommon->m_velocity = velocity;
    if (gcEntity* const pEntity = GetEntity())
        pEntity->SnapTo(frame, false);
}

gcEntityController::PlayingAnimation
gcEntityController::ReadPlayingAnimation(cInStream& stream, cBaseArrayT<gcEntityAnimationConfigSet*> const& sets,
                                         gcEntityAttackState const* pAttackState)
{
    PlayingAnimation playing;
    // Counter, time and configuration must be read in the order WriteGroup writes them.
    stream.Read(playing.nCounter, 3, true);
    stream.Read(playing.nTime, 16, true);
    playing.pConfig = ReadAnimation(stream, sets, pAttackState);
    return playing;
}

// Names a configuration in one of three forms. A 1 bit is followed by the handle of a custom
// animation. Bits 0 and 1 are followed by a set index in 5 bits and an entry index in 6, so entry
// 7 of set 2 goes as 0, 1, 2, 7. Bits 0 and 0 are followed by a bit that is set for the current
// attack's animation; if that is 0 as well, the reader gets null.
void gcEntityController::WriteAnimation(cOutStream& stream, gcEntityAnimationConfig const* pConfig,
                                        cBaseArrayT<gcEntityAnimationConfigSet*> const& sets,
                                        gcEntityAttackState const* pAttackState)
{
    cBase const* const pOwner = pConfig ? pConfig->GetOwner() : nullptr;
    // The exact type test is what makes the static cast below valid.
    if (pOwner && pOwner->IsExactlyA(gcEntityCustomAnimation::Type())) {
        stream.Write(1u, 1, false);
        cHandle(static_cast<gcEntityCustomAnimation const*>(pOwner)).Write(stream);
        return;
    }
    stream.Write(0u, 1, false);
    // Only the slots the record can name: a configuration further on,
    // written by the low bits of its indices, would name another.
    int const nSets = pConfig ? std::min(sets.GetSize(), s_nMaxAnimationSets) : 0;
    for (int i = 0; i < nSets; ++i) {
        gcEntityAnimationConfigSet const* const pSet = sets[i];
        int const nEntries = pSet ? std::min(pSet->m_configs.GetSize(), s_nMaxAnimationEntries) : 0;
        for (int j = 0; j < nEntries; ++j) {
            if (pSet->m_configs[j] != pConfig)
                continue;
            stream.Write(1u, 1, false);
            stream.Write(static_cast<unsigned>(i), 5, true);
            stream.Write(static_cast<unsigned>(j), 6, true);
            return;
        }
    }
    stream.Write(0u, 1, false);
    // The attack holds its configuration as a member, so comparing addresses is enough to
    // recognise it.
    bool const bAttack =
        pConfig && pAttackState && pAttackState->m_pCurrent && &pAttackState->m_pCurrent->m_animationConfig == pConfig;
    stream.Write(bAttack ? 1u : 0u, 1, false);
}

gcEntityAnimationConfig const* gcEntityController::ReadAnimation(cInStream& stream,
                                                                 cBaseArrayT<gcEntityAnimationConfigSet*> const& sets,
                                                                 gcEntityAttackState const* pAttackState)
{
    unsigned int nBit = 0;
    stream.Read(nBit, 1, false);
    if (nBit) {
        // The key may name any object: only a custom animation counts.
        cHandleT<gcEntityCustomAnimation> custom;
        // The handle's bits are consumed whether or not it resolves; when it does not, the result
        // is null and the stream is still in step.
        custom.Read(stream);
        gcEntityCustomAnimation const* const pCustom = custom.Get();
        return pCustom ? pCustom->m_pConfig.Get() : nullptr;
    }
    stream.Read(nBit, 1, false);
    if (nBit) {
        unsigned int nSet = 0;
        unsigned int nEntry = 0;
        stream.Read(nSet, 5, true);
        stream.Read(nEntry, 6, true);
        // Indices beyond the receiver's sets name nothing.
        if (nSet >= static_cast<unsigned>(sets.GetSize()) || !sets[static_cast<int>(nSet)])
            return nullptr;
        gcEntityAnimationConfigSet const& set = *sets[static_cast<int>(nSet)];
        return nEntry < static_cast<unsigned>(set.m_configs.GetSize()) ? set.m_configs[static_cast<int>(nEntry)]
                                                                       : nullptr;
    }
    stream.Read(nBit, 1, false);
    // This means the receiver's own current attack, so the attack record has to be read before the
    // animation.
    if (nBit && pAttackState && pAttackState->m_pCurrent)
        return &pAttackState->m_pCurrent->m_animationConfig;
    return nullptr;
}

void gcEntityController::PostUpdateFinal()
{
    gcEntity* const pEntity = GetEntity();
    // Collisions are queried at the animation's present time and just while an attack is current.
    if (!m_pAttackState || !m_pAttackState->m_pCurrent || !pEntity)
        return;
    // The state keeps twice the time; GetTime gives the time itself.
    if (eModelAnimationState const* const pState = pEntity->GetModel().GetAnimationState())
        m_pAttackState->QueryCollisions(pEntity, pState->GetTime());
}

void gcEntityController::OnActivated()
{
    if (gcEntity* const pEntity = GetEntity())
        pEntity->SendSystem(gcStateMessages::gcSystemMessage_ControllerActivated, true,
                            gcEntity::DesiredStateMachineFirstThenSecond);
}

void gcEntityController::OnDeactivated()
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    // The machines hear of the deactivation in the reverse of the order used on activation:
    // second, then first.
    pEntity->SendSystem(gcStateMessages::gcSystemMessage_ControllerDeactivated, true,
                        gcEntity::DesiredStateMachineSecondThenFirst);
    // Done after the message, so handlers still see the flag as it was; the next controller must
    // establish the position for itself.
    ClearCurrentNavMeshPosition();
}

void gcEntityController::OnSelected()
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    // The configuration kept from the last time this controller was selected is started again from
    // its beginning.
    if (m_pAnimationConfig)
        pEntity->GetModel().PlayAnimation(m_pAnimationConfig->m_animation, 0);
    // The common state may hold angles the previous controller was turning towards. Replacing them
    // keeps the entity facing as it does now.
    if (gcEntityControllerCommonState* const pCommon = pEntity->GetCommonControllerState())
        SetDesired(pCommon, HPROf(pEntity->GetModel().GetLocalToWorld()));
    // Sent last, so that a state handling the start finds the animation and desired angles in
    // place and can override them.
    pEntity->SendSystem(gcStateMessages::gcSystemMessage_Start, false, gcEntity::DesiredStateMachineFirstThenSecond);
}

void gcEntityController::OnDeselected()
{
    if (gcEntity* const pEntity = GetEntity())
        pEntity->SendSystem(gcStateMessages::gcSystemMessage_ControllerDeselected, false,
                            gcEntity::DesiredStateMachineFirstThenSecond);
}

void gcEntityController::OnSnappedTo(mOCS const& frame, bool bPhysics)
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    eDynamicModel& model = pEntity->GetModel();
    gcEntityControllerCommonState* const pCommon = pEntity->GetCommonControllerState();
    // The angles come from the model, not from the frame argument, so the model must already have
    // been placed when this is called; ApplyMovement does so.
    if (pCommon)
        SetDesired(pCommon, HPROf(model.GetLocalToWorld()));
    // Taken after the move, so the stored helper positions belong to the new place.
    UpdateAttackHelpers();
    if (pCommon) {
        // The navigation position still describes the place left behind. Its flag and mesh are
        // dropped before KeepOnNavMesh looks for the mesh at the new one.
        pCommon->m_nFlags &= ~gcEntityControllerCommonState::FLAG_NAV_POSITION_KNOWN;
        pCommon->m_navPosition.m_mesh = cHandleT<eNavMesh>();
        KeepOnNavMesh();
        pCommon->m_snapPosition[0] = frame.position.x;
        pCommon->m_snapPosition[1] = frame.position.y;
        pCommon->m_snapPosition[2] = frame.position.z;
    }
    model.SnapControllerTo(frame, bPhysics);
}

void gcEntityController::SetPhysicsController(cType const* pType)
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    // Cleared first, so the flag ends up set just when the model has a template and accepts a type
    // that is not null.
    m_nPhysicsFlags &= ~PHYSICS_DRIVEN;
    eDynamicModel& model = pEntity->GetModel();
    // The type is tested after the call, so a null type still reaches the model while the flag
    // stays clear.
    if (model.GetTemplate() && model.SetPhysicsController(pType) && pType)
        m_nPhysicsFlags |= PHYSICS_DRIVEN;
}

void gcEntityController::UpdateAttackHelpers()
{
    gcEntity* const pEntity = GetEntity();
    if (pEntity && m_pAttackState)
        m_pAttackState->StoreHelperPositions(*pEntity);
}

void gcEntityController::HandleNextAnimation(cTimeValue s)
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    eDynamicModel& model = pEntity->GetModel();
    // An animation state whose clip no longer resolves is not playing anything, so the
    // configuration is forgotten before the next one is chosen.
    if (eModelAnimationState const* const pState = model.GetAnimationState(); pState && !pState->m_clip.Get())
        m_pAnimationConfig = nullptr;
    cTimeValue const t = pEntity->ScaledStep(s);
    // The result tells whether the running animation goes on; when it is false, the configuration
    // now held is started below.
    bool const bKeep = pEntity->UpdateAnimationState(t, m_pAnimationConfig, m_pQueuedAnimationConfig,
                                                     model.GetAnimationState(), m_pAttackState, m_stateInfos, 2);
    UpdateAttackHelpers();
    if (!m_pAnimationConfig)
        return;
    if (!bKeep) {
        if (m_pAnimationConfig->m_nAnimationFlags & gcEntityAnimationConfig::ANIMATION_RESET_STATE)
            model.ResetAnimationState();
        // The start time is the queued one, so an animation queued by ReadGroup begins where the
        // sender's was, not at 0.
        model.PlayAnimation(m_pAnimationConfig->m_animation, m_queuedAnimationTime);
        eAnimation const* const pAnimation = m_pAnimationConfig->m_animation.Get();
        // Only one-shots are counted, and only on the controlling side. Other peers take the
        // counter from the stream and recognise a repeated play by it.
        if (pAnimation && !pAnimation->m_bLooping && pEntity->IsLocallyControlled())
            ++m_nAnimationCounter;
    }
    // Runs after a possible start, so the events are those of the animation that is now playing.
    pEntity->ApplyAnimationUpdateEvents(m_pAnimationConfig, model.GetAnimationState(), t);
}

// Gives the orientation for this frame in *pOut without changing the model or the desired angles;
// without an entity *pOut is left untouched.
void gcEntityController::HandleHPRChange(mVec3* pOut, cTimeValue)
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity)
        return;
    mVec3 const current = HPROf(pEntity->GetModel().GetLocalToWorld());
    gcEntityControllerCommonState const* const pCommon = pEntity->GetCommonControllerState();
    if (!pCommon) {
        *pOut = current;
        return;
    }
    // With no controller current there is nothing to damp, and the desired angles are taken at
    // once.
    if (!pEntity->GetCurrentController()) {
        pOut->Set(pCommon->m_desiredHPR[0], pCommon->m_desiredHPR[1], pCommon->m_desiredHPR[2]);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        float const fDesired = pCommon->m_desiredHPR[i];
        // From 170 to -170 the raw difference of -340 becomes 20, so the turn crosses 180. With a
        // damping of 0.75 this frame's heading is 170 + 0.25 * 20 = 175. A damping of 0 turns at
        // once and one of 1 holds the angle; the share is per call and does not depend on the
        // step.
        float const d = ShortWay(fDesired - current[i]);
        (*pOut)[i] = std::fabs(d) <= 0.00001f ? fDesired : current[i] + (1.0f - pCommon->m_turnDamping[i]) * d;
    }
}

// Builds the next frame in *pFrame from the animation's own motion but does not move the model;
// that is left to ApplyMovement. pOrientation may be null.
void gcEntityController::UpdateLocalToWorld(cTimeValue s, mOCS* pFrame, mVec3* pOrientation)
{
    gcEntity* const pEntity = GetEntity();
    if (!pEntity || !m_pControllerTemplate)
        return;
    eDynamicModel& model = pEntity->GetModel();
    *pFrame = model.GetLocalToWorld();
    gcEntityControllerCommonState* const pCommon = pEntity->GetCommonControllerState();
    cTimeValue const t = pEntity->ScaledStep(s);
    mVec3 d{0.0f, 0.0f, 0.0f};
    mQuat q{0.0f, 0.0f, 0.0f, 1.0f};
    // The entity moves as far as the animation carries it in the scaled step: d is the
    // displacement and q the turn.
    model.CalcNodeDelta(t, 0, &d, &q);
    uint32_t const nAnimationFlags = m_pAnimationConfig ? m_pAnimationConfig->m_nAnimationFlags : 0;

    // Tiny displacements are dropped, so a standing animation does not make the entity drift or
    // steer.
    if (d.Dot(d) > s_fStillSquared) {
        if (nAnimationFlags & gcEntityAnimationConfig::ANIMATION_KEEP_HEADING) {
            // The motion follows the model's own axes, unsteered and
            // unscaled.
            mVec3 local = d;
            d.AddScaled(pFrame->right, local.x, pFrame->forward, local.y);
            d.AddScaled(pFrame->up, local.z);
        } else {
            if (pCommon) {
                // Steering starts from the direction the entity last moved in, or from where it
                // faces when it is as good as standing, since a near-zero velocity has no usable
                // direction.
                mVec3 direction = pFrame->forward;
                if (pCommon->m_velocity.Dot(pCommon->m_velocity) > 0.00001f) {
                    direction = pCommon->m_velocity;
                    direction.Normalize();
                }
                // Heading 0 points along +y and 90 along -x: a direction of (-1, 0) gives atan2(1,
                // 0), which is 90.
                float hr = std::atan2(-direction.x, direction.y) * kDegreesPerRadian;
                // Moving straight along -y makes the first argument negative zero and atan2
                // returns -180; it is turned into 180 to keep one value for that direction.
                if (hr <= -180.0f)
                    hr += 360.0f;
                // Rounding can leave a normalised z slightly beyond 1, for which asin gives no
                // number, hence the clamp.
                float const pr = std::asin(std::clamp(direction.z, -1.0f, 1.0f)) * kDegreesPerRadian;
                float const dh = ShortWay(pCommon->m_fDesiredMoveHeading - hr);
                float const dp = pCommon->m_fDesiredMovePitch - pr;
                // Moves the heading by the undamped share of the difference: from 0 towards 90
                // with a damping of 0.5 gives 45. The pitch is treated the same way but needs no
                // wrapping.
                float const h = (hr + (1.0f - m_pControllerTemplate->m_moveTurnDamping[0]) * dh) * kRadiansPerDegree;
                float const p = (pr + (1.0f - m_pControllerTemplate->m_moveTurnDamping[1]) * dp) * kRadiansPerDegree;
                // The animation decides how far to go and the steering just the direction, so the
                // length is kept and laid along the new angles. Heading 90 with pitch 0 gives
                // (-length, 0, 0), the inverse of the atan2 above.
                float const fLength = std::sqrt(d.Dot(d));
                d.Set(-std::cos(p) * std::sin(h) * fLength, std::cos(p) * std::cos(h) * fLength, std::sin(p) * fLength);
            }
            // The smoothed factor from Update scales the distance, also without a common state;
            // motion that keeps its heading is left unscaled.
            d.Scale(m_fSpeedFactor);
        }
        pFrame->position.AddScaled(d, 1.0f);
    }

    if (!(nAnimationFlags & gcEntityAnimationConfig::ANIMATION_SKIP_ORIENTATION)) {
        mVec3 r;
        // The usual case: the common state's desired angles turn the entity and the animation's
        // rotation q is ignored.
        HandleHPRChange(&r, s);
        pFrame->SetHPR(r.x, r.y, r.z);
        if (pOrientation)
            *pOrientation = r;
        return;
    }
    // The animation turns the entity.
    mVec3 const current = HPROf(*pFrame);
    if (pOrientation)
        *pOrientation = current;
    // An exact identity means no turn from the animation, and the desired angles stay as they
    // were.
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f)
        return;
    mVec3 turn;
    q.GetHPR(&turn);
    mVec3 next = pOrientation ? *pOrientation : current;
    next.AddScaled(turn, 1.0f);
    // Heading and roll are brought back within 180: a heading of 175 plus a turn of 10 is 185 and
    // becomes -175. Pitch is not wrapped.
    for (float* pAngle : {&next.x, &next.z}) {
        if (*pAngle > 180.0f)
            *pAngle -= 360.0f;
        else if (*pAngle < -180.0f)
            *pAngle += 360.0f;
    }
    pFrame->SetHPR(next.x, next.y, next.z);
    // The desired angles follow the animation's turn; otherwise the entity would swing back once
    // HandleHPRChange takes over again.
    if (pCommon)
        SetDesired(pCommon, next);
    if (pOrientation)
        *pOrientation = next;
}

void gcEntityController::ApplyMovement(cTimeValue s, mOCS* pFrame)
{
    gcEntity* const pEntity = GetEntity();
    // A snapped entity has already been placed, so this frame's movement is not applied over it.
    if (!pEntity || !m_pControllerTemplate || (pEntity->m_nFlags & gcEntity::FLAG_SNAPPED))
        return;
    eDynamicModel& model = pEntity->GetModel();
    // Kept as a copy, because placing the model below changes the frame it comes from. Triggers
    // and velocity both need the position before the move.
    mVec3 const oldPosition = model.GetLocalToWorld().position;
    gcEntityControllerCommonState* const pCommon = pEntity->GetCommonControllerState();
    uint32_t constexpr nLerping =
        gcEntityControllerCommonState::FLAG_LERP_TO_ENTITY | gcEntityControllerCommonState::FLAG_LERP_TO_FRAME;
    if (pCommon && (pCommon->m_nFlags & nLerping)) {
        pCommon->HandleLerpTo(s, pFrame);
        // The model is placed before OnSnappedTo is called, since that reads the orientation back
        // from the model.
        model.PlaceAt(*pFrame);
        // A lerp places the entity but keeps where it means to turn.
        float desired[4];
        std::copy(std::begin(pCommon->m_desiredHPR), std::end(pCommon->m_desiredHPR), desired);
        OnSnappedTo(*pFrame, true);
        std::copy(std::begin(desired), std::end(desired), pCommon->m_desiredHPR);
    } else {
        model.PlaceAt(*pFrame);
    }
    // Read back from the model, so triggers and velocity use the place it really ended up at.
    mVec3 const newPosition = model.GetLocalToWorld().position;
    if (m_pControllerTemplate->m_nControllerFlags & gcEntityControllerTemplate::CONTROLLER_QUERY_TRIGGERS)
        pEntity->QueryTriggers(oldPosition, newPosition, gcEntity::TriggerQueryMove, nullptr);
    if (!pCommon)
        return;
    mVec3 d;
    d.Sub(oldPosition, newPosition);
    // A step of zero ticks would divide by zero below. The early return also spares an entity that
    // stands still the navigation check.
    if (d.Dot(d) <= s_fStillSquared || s.m_nTicks == 0) {
        pCommon->m_velocity.Set(0.0f, 0.0f, 0.0f);
        return;
    }
    float const fSeconds = static_cast<float>(s.m_nTicks) * cTimeValue::SECONDS_PER_TICK;
    // The velocity is the distance actually covered, not the one asked for: 0.1 units in 20 ticks,
    // a thirtieth of a second, makes 3 units a second.
    pCommon->m_velocity.Set((newPosition.x - oldPosition.x) / fSeconds, (newPosition.y - oldPosition.y) / fSeconds,
                            (newPosition.z - oldPosition.z) / fSeconds);
    // The flag spoke of the old position, so it is cleared on each real move before the new one is
    // checked.
    ClearCurrentNavMeshPosition();
    KeepOnNavMesh();
}

void gcEntityController::KeepOnNavMesh()
{
    gcEntity* const pEntity = GetEntity();
    gcEntityControllerCommonState* const pCommon = GetCommonState();
    if (!pCommon)
        return;
    using cs = gcEntityControllerCommonState;
    // A path follower without a destination on a mesh may leave the mesh.
    if (!(pCommon->m_nFlags & cs::FLAG_NAV_CONSTRAINED) ||
        ((pCommon->m_nFlags & cs::FLAG_FOLLOWING_PATH) && !(pCommon->m_nFlags & cs::FLAG_NAV_DESTINATION)))
        return;
    // As long as a mesh position is found nothing else happens; the model itself is not moved onto
    // the mesh here.
    if (ValidateNavMeshPos())
        return;
    pCommon->m_navPosition.m_mesh = cHandleT<eNavMesh>();
    pCommon->m_navPosition.m_nTriangle = eNavMesh::s_nNone;
    // Dropping the constraint together with the position means that the next call returns early,
    // so the message below is sent once for leaving the mesh and not on every frame.
    pCommon->m_nFlags &= ~(cs::FLAG_NAV_CONSTRAINED | cs::FLAG_NAV_POSITION_KNOWN);
    pEntity->SendSystem(gcStateMessages::gcSystemMessage_OffNavMesh, true, gcEntity::DesiredStateMachineSecond);
}

void gcEntityController::FollowPath(ePath const* pPath, float fStart, float fEnd, bool bClosest, bool bSnap,
                                    bool bPathHeight, bool bDestination, bool bEndless, gcEvent const* pEndEvent)
{
    gcEntity* const pEntity = GetEntity();
    gcEntityControllerCommonState* const pCommon = GetCommonState();
    // Checked before anything is changed: a null or empty path leaves the path followed so far
    // running.
    if (!pCommon || !pPath || pPath->GetNumPoints() == 0)
        return;
    using cs = gcEntityControllerCommonState;
    eDynamicModel& model = pEntity->GetModel();
    ePathController& follower = pCommon->m_pathFollower;
    // The follower works out its starting progress from the entity's position and the given range;
    // m_fCurrent is used below to find the place to join the path.
    follower.Reset(cHandleT<ePath>(pPath), model.GetLocalToWorld().position, fStart, fEnd, bClosest, false);
    auto setFlag = [&](uint32_t nFlag, bool bOn) {
        pCommon->m_nFlags = bOn ? (pCommon->m_nFlags | nFlag) : (pCommon->m_nFlags & ~nFlag);
    };
    setFlag(cs::FLAG_PATH_HEIGHT, bPathHeight);
    setFlag(cs::FLAG_FOLLOWING_PATH, true);
    setFlag(cs::FLAG_ENDLESS_PATH, bEndless);
    // An event without actions is stored as null. The assignment also replaces the end event of an
    // earlier path, which will then not run.
    pCommon->m_pPathEndEvent = pEndEvent && pEndEvent->GetActions().GetFirst() ? pEndEvent : nullptr;

    mOCS start;
    // The basis is reversed when the path is followed backwards, for example from 1 down to 0, so
    // that it faces the way of travel.
    pPath->GetBasisAt(follower.m_fCurrent, &start, follower.m_fEnd < follower.m_fCurrent);
    pPath->GetPosAt(follower.m_fCurrent, &start.position);
    if (bPathHeight)
        start.position.z += model.GetColliderHeight();
    if (bSnap) {
        // A snap cancels the path followed: the one just started goes on
        // from the start it placed the entity at.
        pEntity->SnapTo(start, true);
        setFlag(cs::FLAG_FOLLOWING_PATH, true);
        return;
    }
    if ((pCommon->m_nFlags & cs::FLAG_NAV_CONSTRAINED) && bDestination) {
        // The destination is the point where the path is joined, not its end. The flag is set only
        // when that point lies on a mesh, and cleared when the search fails.
        pCommon->m_navDestination.m_position = start.position;
        setFlag(cs::FLAG_NAV_DESTINATION, eNavMesh::FindNavMeshFromPoint(&pCommon->m_navDestination));
    }
}

void gcEntityController::HandleFollowPath(cTimeValue s)
{
    gcEntity* const pEntity = GetEntity();
    gcEntityControllerCommonState* const pCommon = GetCommonState();
    if (!pCommon)
        return;
    using cs = gcEntityControllerCommonState;
    mVec3 const position = pEntity->GetModel().GetLocalToWorld().position;
    float const fSpeed = std::sqrt(pCommon->m_velocity.Dot(pCommon->m_velocity));
    // Progress comes from the speed the entity really had in its last move, so a blocked entity
    // does not run ahead along the path.
    bool bEnded = pCommon->m_pathFollower.Update(s, fSpeed * pCommon->m_fPathSpeedScale, position, false, 0.01f);
    // The follower's report of an end is ignored for an endless path, so neither the message nor
    // the end event is sent.
    if (pCommon->m_nFlags & cs::FLAG_ENDLESS_PATH)
        bEnded = false;
    if (!bEnded && s.m_nTicks > 0 && (pCommon->m_nFlags & cs::FLAG_NAV_DESTINATION)) {
        // The destination counts as reached within 1 unit horizontally,
        // whatever the height.
        eNavMeshPos& destination = pCommon->m_navDestination;
        float const dx = destination.m_position.x - position.x;
        float const dy = destination.m_position.y - position.y;
        // An offset of 0.6 by 0.8 gives exactly 1 and counts as reached. A destination that has
        // become invalid is dropped in the same way, and the path itself goes on.
        if (!destination.IsValid() || dx * dx + dy * dy <= 1.0f) {
            pCommon->m_nFlags &= ~(cs::FLAG_NAV_DESTINATION | cs::FLAG_NAV_POSITION_KNOWN);
            destination.m_mesh = cHandleT<eNavMesh>();
            destination.m_nTriangle = eNavMesh::s_nNone;
        }
    }
    if (!bEnded) {
        pCommon->m_nFlags |= cs::FLAG_FOLLOWING_PATH;
        return;
    }
    pCommon->m_nFlags &= ~(cs::FLAG_FOLLOWING_PATH | cs::FLAG_NAV_DESTINATION);
    // The event is taken and the slot cleared before any handler runs: the message or the event
    // may start a new path with FollowPath, and clearing afterwards would wipe out that path's
    // event.
    gcEvent const* const pEndEvent = pCommon->m_pPathEndEvent;
    pCommon->m_pPathEndEvent = nullptr;
    pEntity->SendSystem(gcStateMessages::gcSystemMessage_FollowPath, true,
                        gcEntity::DesiredStateMachineSecondThenFirst);
    if (pEndEvent) {
        gcEventParams params;
        params.m_pInitiator = pEntity;
        gcEventStackData stackData;
        pEndEvent->Run(&params, stackData);
    }
    // The flags are read again here because the handlers above may have changed them. The position
    // is then looked up afresh.
    if (pCommon->m_nFlags & cs::FLAG_NAV_CONSTRAINED) {
        pCommon->m_navPosition.m_mesh = cHandleT<eNavMesh>();
        pCommon->m_navPosition.m_nTriangle = eNavMesh::s_nNone;
        pCommon->m_nFlags &= ~cs::FLAG_NAV_POSITION_KNOWN;
        // The handlers may also have switched controllers, so the check goes to the one that is
        // current now and not to this one.
        if (gcEntityController* const pCurrent = pEntity->GetCurrentController())
            pCurrent->ValidateNavMeshPos();
    }
}

void gcEntityController::ClearCurrentNavMeshPosition()
{
    // Mesh and triangle are kept, so that the next ValidateNavMeshPos can clamp from there instead
    // of searching.
    if (gcEntityControllerCommonState* const pCommon = GetCommonState())
        pCommon->m_nFlags &= ~gcEntityControllerCommonState::FLAG_NAV_POSITION_KNOWN;
}

bool gcEntityController::ValidateNavMeshPos()
{
    gcEntity* const pEntity = GetEntity();
    gcEntityControllerCommonState* const pCommon = GetCommonState();
    if (!pCommon)
        return false;
    eNavMeshPos& position = pCommon->m_navPosition;
    // Set ahead of both branches, since the full search and the clamp each start from the position
    // stored here.
    position.m_position = pEntity->GetModel().GetLocalToWorld().position;
    // A full search at most every two seconds while the position holds.
    if (!position.IsValid() || m_nNavSearchTime > 2 * 600) {
        // Restarted even when the search then fails, so the interval runs between attempts and not
        // between successes.
        m_nNavSearchTime = 0;
        return eNavMesh::FindNavMeshFromPoint(&position);
    }
    // The cheap path: the point is followed from the mesh position already known. A failure is
    // reported to the caller, and KeepOnNavMesh then treats the entity as off the mesh.
    if (!position.m_mesh.Get()->ClampPoint(&position, false, nullptr))
        return false;
    // The horizontal position stays as clamped, but the height is put back to the model's own, so
    // clamping does not alter it.
    position.m_position.z = pEntity->GetModel().GetLocalToWorld().position.z;
    return true;
}
