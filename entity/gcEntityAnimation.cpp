// The glue between an entity and the animation configurations and voices
// it owns: the events of a playing configuration, the change from one
// configuration to the next, and the sound slots.
#include "entity/gcEntity.h"

#include "core/cRand.h"
#include "entity/controllers/gcPartialEntityController.h"
#include "entity/controllers/gcPartialEntityControllerTemplate.h"
#include "entity/gcEntityAnimationConfig.h"
#include "entity/gcEntityAttackState.h"
#include "models/eModelAnimationState.h"
#include "platform/eSound.h"
#include "script/gcStateInfo.h"

#include <algorithm>

namespace {

// The most configurations one UpdateAnimationState call moves through:
// "OnStarted" handlers that keep queueing another stop there.
constexpr int kMaxConfigChanges = 64;

// Runs an event of the entity's animation (events off or no actions:
// nothing) with the entity as Initiator.
void RunEvent(gcEvent const& event, gcEntity* pEntity)
{
    // The parameters and the stack data are made anew for this run, so values a handler leaves in
    // them do not reach the next event.
    gcEventParams params;
    params.m_pInitiator = pEntity;
    gcEventStackData stackData;
    event.Run(&params, stackData);
}

// Sends one system message to the first nMachines machines in array order. With a count of 0 the
// array is not touched.
void SendToMachines(gcStateInfo* pMachines, int nMachines, gcEntity* pEntity, int nMessage)
{
    gcEventParams params;
    params.m_pInitiator = pEntity;
    params.m_bHandled = true;
    gcEventStackData const stackData;
    gcEnumerationKey const key = gcStateInfo::GetSystemMessage(nMessage);
    for (int i = 0; i < nMachines; ++i)
        pMachines[i].Send(key, params, stackData);
}

// The sound slot a configuration names: its value with the entity as
// Initiator, truncated; 0 without one.
int SoundSlot(gcEntityAnimationConfig const& config, gcEntity* pEntity)
{
    // A result of 0 is a real slot, so a configuration without a channel plays on the first one.
    // The value is evaluated while the scope is pushed, because the scope is what supplies the
    // Initiator. A value of 2.9 gives slot 2; a negative slot is turned away later by PlaySound.
    gcValue const* const pValue = config.m_pSoundChannel.Get();
    if (!pValue)
        return 0;
    gcEventParams params;
    params.m_pInitiator = pEntity;
    gcEventStackData stackData;
    gcEvent::gcScope const scope(nullptr, &params, &stackData);
    return scope.IsPushed() ? static_cast<int>(pValue->Evaluate()) : 0;
}

} // namespace

// Expects the state's time from before the step: it adds dt to get the end. UpdateAnimationState,
// in contrast, subtracts dt from the time it reads, so it expects the state after the step.
void gcEntity::ApplyAnimationUpdateEvents(gcEntityAnimationConfig const* pConfig, eModelAnimationState const* pState,
                                          cTimeValue dt)
{
    if (!pConfig)
        return;
    // OnUpdated runs on each call with a configuration, even when there is no animation state to
    // time the other events by.
    if (gcAnimationEvents const* const pEvents = pConfig->m_pEvents.Get())
        RunEvent(pEvents->m_onUpdated, this);
    if (!pState || pConfig->m_timedEvents.GetSize() == 0)
        return;
    int const t0 = pState->GetTime();
    int const t1 = t0 + dt.m_nTicks;
    // A looping animation that wraps in this step also runs the events of
    // the part of the step after the wrap.
    eAnimation const* const pAnimation = pConfig->m_animation.Get();
    // With length 100, a step of 20 from time 90 ends at 110 and wraps, leaving 10 ticks after the
    // wrap. Events at 95 and at 5 both run; one at 10 waits for the next step.
    bool const bWraps = pAnimation && pAnimation->m_bLooping && pAnimation->m_nLength <= t1;
    int const nAfterWrap = bWraps ? t1 - pAnimation->m_nLength : 0;
    // Events run in array order, not in order of time, so one from after the wrap may run before
    // one from ahead of it.
    for (int i = 0; i < pConfig->m_timedEvents.GetSize(); ++i) {
        gcAnimationEvent const* const pEvent = pConfig->m_timedEvents[i];
        if (!pEvent)
            continue;
        int const s = pEvent->m_nTime;
        // The start counts and the end does not, so an event on the border of two steps runs in
        // the later one. Joining both ranges with "or" runs an event at most once per call.
        if ((t0 <= s && s < t1) || (bWraps && 0 <= s && s < nAfterWrap))
            RunEvent(pEvent->m_event, this);
    }
}

// Returns true when the configuration stays and false when at least one change was made. pCurrent
// and pNext refer to the caller's variables, so a handler that reaches those variables can queue a
// change while this runs.
bool gcEntity::UpdateAnimationState(cTimeValue dt, gcEntityAnimationConfig const*& pCurrent,
                                    gcEntityAnimationConfig const*& pNext, eModelAnimationState const* pState,
                                    gcEntityAttackState* pAttack, gcStateInfo* pMachines, int nMachines)
{
    eAnimation const* const pAnimation = pCurrent ? pCurrent->m_animation.Get() : nullptr;
    if (pAnimation && pAnimation->m_bLooping) {
        // Asking for the loop that already plays does not restart it. A configuration that does
        // not loop gets no such check and starts over when queued again.
        if (pNext == pCurrent)
            return true;
    } else if (pAnimation && pState && dt.m_nTicks >= 1) {
        // The end point: the length less the ease-out, which the
        // configuration may waive; a time between ticks (odd) is passed
        // over.
        int const nEaseOut = (pCurrent->m_nAnimationFlags & gcEntityAnimationConfig::ANIMATION_COMPLETE_AT_END)
            ? 0
            : eAnimation::easeOutTime.m_nTicks;
        // With a length of 300 and an ease-out of 100 the end is 200, so a step of 50 that arrives
        // at 230 covers 180 to 230 and completes. An animation shorter than the ease-out gets its
        // end at 0 instead of a negative time.
        int const nEnd = std::max(pAnimation->m_nLength - nEaseOut, 0);
        int const t = pState->GetTime();
        if (!(pState->m_nTimeWord & 1u) && t - dt.m_nTicks <= nEnd && nEnd <= t) {
            if (gcAnimationEvents const* const pEvents = pCurrent->m_pEvents.Get())
                RunEvent(pEvents->m_onCompleted, this);
            // Asked once, after OnCompleted, so both messages below follow the same answer.
            bool const bLocal = IsLocallyControlled();
            if (bLocal)
                SendToMachines(pMachines, nMachines, this, gcStateMessages::gcSystemMessage_AnimationState);
            if (pAttack && pAttack->m_pCurrent) {
                // The result replaces whatever pNext held, even when it is null. The second
                // message tells the machines that no attack follows, and pNext is tested after it,
                // so a configuration queued in response still starts in this call.
                pNext = pAttack->HandleNextChainedAttack(this);
                if (bLocal && !pNext)
                    SendToMachines(pMachines, nMachines, this, gcStateMessages::gcSystemMessage_AnimationState2);
            }
        }
    }
    if (!pNext)
        return true;
    // A configuration still queued when the limit is reached stays in pNext for the next call.
    for (int nChanges = 0; pNext && nChanges < kMaxConfigChanges; ++nChanges) {
        // OnStopped runs while pCurrent still names the old configuration.
        if (pCurrent)
            if (gcAnimationEvents const* const pEvents = pCurrent->m_pEvents.Get())
                RunEvent(pEvents->m_onStopped, this);
        pCurrent = pNext;
        // Cleared before OnStarted runs, so that a value found here by the loop test is a new
        // request from this pass.
        pNext = nullptr;
        if (pAttack) {
            // The pending attack becomes current together with its configuration. On a further
            // pass with nothing pending the current attack becomes null, which ends the chaining
            // above.
            pAttack->m_pCurrent = pAttack->m_pPending;
            pAttack->m_pPending = nullptr;
        }
        int const nSounds = pCurrent->m_sounds.GetSize();
        if (m_sounds.GetSize() > 0 && nSounds > 0) {
            // The factor is about 2 to the power of -32, so a random 2147483648 gives 0.5 and,
            // with three sounds, index 1. Rounding to float can bring r up to 1.0, which would
            // give index 3; the minimum holds it at 2.
            float const r = static_cast<float>(cRand()) * 2.3283064e-10f;
            int const nPick = std::min(nSounds - 1, static_cast<int>(r * static_cast<float>(nSounds)));
            // The sound starts before OnStarted, so a handler that plays on the same slot has the
            // last word.
            PlaySound(SoundSlot(*pCurrent, this), pCurrent->m_sounds[nPick], 1.0f, 1.0f, 0, false, -1);
        }
        if (gcAnimationEvents const* const pEvents = pCurrent->m_pEvents.Get())
            RunEvent(pEvents->m_onStarted, this);
    }
    return false;
}

void gcEntity::PlaySound(int nSlot, cHandleT<eSoundData> data, float fVolume, float fPitch, cTimeValue position,
                         bool bRestricted, short nGroup)
{
    if (nSlot < 0 || nSlot >= m_sounds.GetSize())
        return;
    // The cast turns negative groups into large numbers, so -1 becomes 65535 and is refused; 0 to
    // 3 pass.
    if (bRestricted && static_cast<uint16_t>(nGroup) > 3)
        return;
    eSound* const pSound = m_sounds[nSlot];
    if (!pSound)
        return;
    // The same looping sound goes on playing untouched.
    eSoundData const* const pPlaying = pSound->m_soundData.Get();
    // When the voice is left alone, the new volume, pitch, position and group are dropped too. A
    // sound that does not loop starts again from the given position.
    if (!(pPlaying && pPlaying->m_bLooping && pSound->m_soundData == data))
        PrepareVoice(*pSound, data, fVolume, fPitch, position, nGroup);
    // Outside play the voice is prepared but not switched on.
    if (m_nFlags & FLAG_IN_PLAY) {
        // The world is set before the flag goes on, and a voice that is already on keeps the one
        // it has.
        if (!(pSound->m_nFlags & eSound::FLAG_ON))
            pSound->m_pWorld = m_model.m_pWorld;
        pSound->SetSoundFlagsOnOff(eSound::FLAG_ON, 0);
    }
}

void gcEntity::StopSound(int nSlot)
{
    if (!IsActive() || nSlot < 0 || nSlot >= m_sounds.GetSize())
        return;
    eSound* const pSound = m_sounds[nSlot];
    if (!pSound)
        return;
    pSound->SetSoundFlagsOnOff(0, eSound::FLAG_ON);
    // The empty handle replaces the old sound, so a later PlaySound of the same loop starts it
    // afresh instead of taking it as still playing.
    PrepareVoice(*pSound, cHandleT<eSoundData>(), 1.0f, 1.0f, 0, -1);
}

void gcEntity::PrepareVoice(eSound& sound, cHandleT<eSoundData> data, float fVolume, float fPitch, cTimeValue position,
                            short nGroup)
{
    // The voice is stopped before its fields change, so the old sound does not run on with the new
    // data. FLAG_ON is left to the callers.
    sound.Stop();
    sound.m_playTime = position;
    sound.m_soundData = data;
    sound.m_fVolume = fVolume;
    sound.m_fPitch = fPitch;
    sound.m_fVolumeOffset = 1.0f;
    sound.m_fFrequencyOffset = 0.0f;
    sound.m_nRemote = nGroup;
    sound.m_nFlags |= eSound::FLAG_JUST_STARTED;
}

// Finds the first controller after pAfter that fits the key and the type. Passing the last result
// back as pAfter walks through the matches one by one. A null pType accepts any class, and the
// unnamed last argument is ignored.
gcPartialEntityController* gcEntity::GetPartialController(gcEnumerationKey const& key,
                                                          gcPartialEntityController* pAfter, cType const* pType,
                                                          bool) const
{
    if (key.m_handle.m_nHandle == 0 && key.m_subHandle.m_nSubHandle == 0)
        return nullptr;
    bool bSkipping = pAfter != nullptr;
    for (int i = 0; i < m_partialControllers.GetSize(); ++i) {
        gcPartialEntityController* const pController = m_partialControllers[i];
        if (!pController)
            continue;
        if (bSkipping) {
            // pAfter itself is skipped as well. If it is not in the array, skipping does not end
            // and the result is null.
            bSkipping = pController != pAfter;
            continue;
        }
        gcPartialEntityControllerTemplate const* const pTemplate = pController->m_pPartialTemplate;
        if (!pTemplate)
            continue;
        // An entry word of 0 matches every entry of the enumeration.
        bool const bMatch =
            pTemplate->m_key == key || (key.m_subHandle.m_nSubHandle == 0 && pTemplate->m_key.m_handle == key.m_handle);
        if (bMatch && (!pType || pController->GetType()->IsDerivedFrom(pType)))
            return pController;
    }
    return nullptr;
}
