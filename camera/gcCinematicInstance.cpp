/*
 * Plays timelines: an instance steps a clock along the cinematic that owns it, fires the events
 * that fall due and raises started, ending and ended notices. Play links it into two circular
 * lists, UpdateActive walks the global one and calls Update, and Stop unlinks it, then hands it to
 * the queued successor or deletes it. Scripts run in the middle of these steps, so two stacks of
 * local objects, update guards and active walks, are corrected when an instance leaves or
 * restarts. Under a streamed cinematic the notices also change map state and send messages.
 * MemCardReplicate saves and rebuilds the instances that belong to no package.
 */
#include "camera/gcCinematicInstance.h"

#include "camera/gcCamera.h"
#include "camera/gcCinematic.h"
#include "camera/gcDesiredCamera.h"
#include "camera/gcStreamedCinematic.h"
#include "camera/gcViewport.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "net/messages/gcMsgCinematicEnded.h"
#include "net/messages/gcMsgLoadedState.h"
#include "platform/eInput.h"
#include "render/eNestedBlock.h"
#include "script/gcEvent.h"
#include "ui/gcUI.h"

#include <algorithm>
#include <limits>

constinit gcCinematicInstance* gcCinematicInstance::s_pFirstActive = nullptr;

C_TYPE_DEFINE(gcCinematicInstance, cBase, .m_nTypeId = 361);

namespace {

constexpr unsigned int kVersion = 1;
// The ending notice fires this long before the later of the last event and
// the line end.
constexpr int kEndingLead = cTimeValue::TICKS_PER_SECOND / 2;
// Players whose entities a full-screen streamed cinematic deactivates
// (player 0 keeps his).
constexpr int kFirstDeactivatedPlayer = 1;
constexpr int kLastDeactivatedPlayer = 7;
// The cinematic messages go reliably to every joined peer.
constexpr nwConnection::nwSendMethod kSendMethod = nwConnection::nwSendMethod_Reliable;
constexpr uint32_t kSendFlags = 1;

// The streamed cinematic whose cinematic pCinematic is, or null.
gcStreamedCinematic* PackageOf(cBase const* pCinematic)
{
    // The package is found as the owner of the cinematic, so callers pass the cinematic (an
    // instance's owner), not the instance itself.
    return pCinematic ? dcast<gcStreamedCinematic*>(pCinematic->GetOwner()) : nullptr;
}

gcMap* CurrentMap() { return gcMap::s_pMap.load(std::memory_order_acquire); }

bool StreamedChained()
{
    gcMap const* const pMap = CurrentMap();
    return pMap && pMap->IsStreamedCinematicChained();
}

gcEvent const* GameEvent(gcGame::gcGameEvent nEvent)
{
    gcGame const* const pGame = gcGame::s_pGame;
    return pGame ? &pGame->m_events[nEvent] : nullptr;
}

// The walks over the global list running now, innermost first: each the
// instance it visits next and the one at which it ends, the last at its
// start, so that an instance rejoining the list at the tail (gone on to its
// successor) is not visited twice. An instance leaving the list moves them
// on (Unlink).
struct cActiveWalk {
    // Null once the current visit is the last one.
    gcCinematicInstance* m_pNext = nullptr;
    gcCinematicInstance* m_pLast = nullptr;
    cActiveWalk* m_pOuter = nullptr;
    static cActiveWalk* s_pInnermost;
};
constinit cActiveWalk* cActiveWalk::s_pInnermost = nullptr;

} // namespace

constinit gcCinematicInstance::cUpdateGuard* gcCinematicInstance::cUpdateGuard::s_pInnermost = nullptr;

gcCinematicInstance::cUpdateGuard::cUpdateGuard(gcCinematicInstance* pInstance)
    : m_pInstance(pInstance), m_pOuter(s_pInnermost)
{
    // Guards are locals, so they nest like the calls that hold them; the destructor relies on this
    // when it puts the outer guard back.
    s_pInnermost = this;
}

gcCinematicInstance::cUpdateGuard::~cUpdateGuard() { s_pInnermost = m_pOuter; }

void gcCinematicInstance::cUpdateGuard::OnDeleted(gcCinematicInstance const* pInstance)
{
    // The whole stack is searched, because nested operations may hold guards for the same
    // instance.
    for (cUpdateGuard* p = s_pInnermost; p; p = p->m_pOuter)
        if (p->m_pInstance == pInstance)
            p->m_pInstance = nullptr;
}

void gcCinematicInstance::cUpdateGuard::OnRestarted(gcCinematicInstance const* pInstance)
{
    // Called from Play, so an Update already running on this instance learns that its clock, event
    // index and perhaps its cinematic are no longer those it began with.
    for (cUpdateGuard* p = s_pInnermost; p; p = p->m_pOuter)
        if (p->m_pInstance == pInstance)
            p->m_bRestarted = true;
}

void gcCinematicInstance::cRecord::Write(cOutStream& out) const
{
    // Read takes the fields in this same order and with the same widths; a change to one side must
    // be made on the other, or whatever follows in the stream is misread.
    m_initiator.Write(out);
    out.Write(m_fParameter, true);
    m_elapsed.Write(out);
    m_lineEnd.Write(out);
    out.Write(m_nNextEvent, 32, true);
    m_nextCinematic.Write(out);
    m_nextInitiator.Write(out);
    out.Write(m_fNextParameter, true);
}

void gcCinematicInstance::cRecord::Read(cInStream& in)
{
    m_initiator.Read(in);
    in.Read(m_fParameter, true);
    m_elapsed.Read(in);
    m_lineEnd.Read(in);
    in.Read(m_nNextEvent, 32, true);
    m_nextCinematic.Read(in);
    m_nextInitiator.Read(in);
    in.Read(m_fNextParameter, true);
}

void gcCinematicInstance::WriteRecord(cOutStream& out) const
{
    // The initialisers are positional, so they must follow the order in which cRecord declares its
    // members.
    cRecord const record{m_initiator,  m_fParameter,    m_elapsed,       m_lineEnd,
                         m_nNextEvent, m_nextCinematic, m_nextInitiator, m_fNextParameter};
    record.Write(out);
}

void gcCinematicInstance::Restore(cRecord const& record)
{
    // Needs an instance already started by Play, which links it and zeroes the very fields set
    // here; calling them the other way round would lose the record.
    gcCinematic const* const pCinematic = GetCinematic();
    m_initiator = record.m_initiator;
    m_fParameter = record.m_fParameter;
    m_elapsed = record.m_elapsed;
    m_lineEnd = record.m_lineEnd;
    // A stored index outside the timeline is held to it.
    m_nNextEvent = std::clamp(record.m_nNextEvent, 0, pCinematic ? pCinematic->GetNumEvents() : 0);
    // A streamed cinematic's instance never has a successor: one would take
    // the instance away from its package, which would keep pointing at it.
    bool const bSuccessor = dcast<gcCinematic*>(record.m_nextCinematic.Get()) && !PackageOf(GetOwner());
    m_nextCinematic = bSuccessor ? record.m_nextCinematic : cHandle();
    m_nextInitiator = record.m_nextInitiator;
    m_fNextParameter = record.m_fNextParameter;
    // The index names the next event, so the last one fired is one before it: 3 speaks the line of
    // event 2 again. The lower bound keeps an index of 0 from becoming -1.
    PlayVoiceOver(std::max(m_nNextEvent - 1, 0));
}

gcCinematicInstance::gcCinematicInstance(cBase* pCinematic) : cBase(pCinematic)
{
    // Only the package is told here; the instance joins the lists later, in Play.
    if (gcStreamedCinematic* pPackage = PackageOf(pCinematic))
        pPackage->m_pInstance = this;
}

gcCinematicInstance::~gcCinematicInstance()
{
    // The voice-over is stopped while the instance is still linked and its guards still hold.
    // OnDeleted comes after that, so an Update further up the call stack finds its guard empty and
    // returns without using the instance.
    StopVoiceOver();
    CloseVoiceOverDialog();
    Unlink();
    cUpdateGuard::OnDeleted(this);
    // The comparison leaves a package alone when it already points at another instance.
    if (gcStreamedCinematic* pPackage = PackageOf(GetOwner()); pPackage && pPackage->m_pInstance == this) {
        pPackage->m_pInstance = nullptr;
        pPackage->NeedsDelete();
    }
}

void gcCinematicInstance::Write(cFile& file) const
{
    // Playback state is not part of the block; saved games carry it through WriteRecord instead.
    eWriteNestedBlock(file, kVersion, [](cWriteBlock&) {});
}

bool gcCinematicInstance::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kVersion, [](cReadBlock&) { return true; });
}

int32_t gcCinematicInstance::SaturatedTicks(int64_t nTicks)
{
    // Clamped before the cast, so a sum such as 2147483647 + 10 stays at 2147483647 instead of
    // wrapping to a negative time.
    return static_cast<int32_t>(
        std::clamp<int64_t>(nTicks, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The owner is the only link to the timeline, so changing the owner changes what is played; null
// when the owner is not a cinematic.
gcCinematic* gcCinematicInstance::GetCinematic() const { return dcast<gcCinematic*>(GetOwner()); }

bool gcCinematicInstance::Play(cHandle const& initiator, float fParameter, bool bNotify)
{
    // Does nothing if the instance is already linked; after Stop has unlinked it, this puts it
    // back at the tail of both lists.
    Link();
    m_initiator = initiator;
    m_fParameter = fParameter;
    m_elapsed = 0;
    m_lineEnd = 0;
    m_nNextEvent = 0;
    m_nextCinematic = {};
    m_nextInitiator = {};
    // Marks the guards before any notice runs, so an Update that led here returns instead of
    // advancing the index just set to 0.
    cUpdateGuard::OnRestarted(this);

    gcCinematic const* const pCinematic = GetCinematic();
    gcEntity* const pEntity = dcast<gcEntity*>(initiator.Get());
    m_pUI = &gcUI::s_fullscreenUI;
    if (pCinematic && !pCinematic->m_bFullscreenSubtitles && pEntity && !gcViewport::s_bFullscreen)
        if (gcCamera* const pCamera = gcDesiredCamera::GetFromEntity(pEntity, false))
            m_pUI = &pCamera->GetUI();

    // The successor was cleared above, so Stop deletes the instance here. When Play was itself
    // called from Stop, the inner Stop returns false at once, the instance stays linked, and its
    // next nonzero step ends it, since event index 0 and time 0 already meet the end test.
    if (!pCinematic || pCinematic->GetNumEvents() == 0)
        return Stop(bNotify);
    if (bNotify)
        OnCinematicEvent(gcCinematicEventType_Started);
    return true;
}

bool gcCinematicInstance::Stop(bool bNotify)
{
    // The calls below may run scripts that stop this same instance again; the flag turns such a
    // nested call away before it could delete the instance a second time.
    if (m_bStopping)
        return false;
    m_bStopping = true;
    // Must come before SetOwner: Unlink reaches the cinematic's own list through the current
    // owner.
    Unlink();
    StopVoiceOver();
    CloseVoiceOverDialog();
    m_lineEnd = 0;
    // The successor is still set at this point, which is how OnCinematicEvent knows to hold back
    // the ended notice of a cinematic that is not streamed.
    if (bNotify)
        OnCinematicEvent(gcCinematicEventType_Ended);
    // Looked up after the notice, so a successor queued by one of its scripts is played too.
    if (gcCinematic* const pNext = dcast<gcCinematic*>(m_nextCinematic.Get())) {
        // The new owner must be in place before Play, whose Link adds the instance to the list of
        // the cinematic it finds there.
        SetOwner(pNext);
        Play(m_nextInitiator, m_fNextParameter, true);
        m_bStopping = false;
        return true;
    }
    delete this;
    return false;
}

bool gcCinematicInstance::Update(cTimeValue step)
{
    // A zero step changes nothing, so even an instance that is ready to end stays for a later
    // step.
    if (step.m_nTicks == 0)
        return true;
    gcCinematic const* pCinematic = GetCinematic();
    int const nEvents = pCinematic ? pCinematic->GetNumEvents() : 0;
    // Tested before the clock moves, so the end comes in the step after the one that passed the
    // last event and the line end. With the last event at 100 and a line end of 250, a step from
    // 240 to 260 clears the text and the next one stops.
    if (m_nNextEvent >= nEvents && m_elapsed.m_nTicks >= m_lineEnd.m_nTicks)
        return Stop(true);

    // The scripts below may stop or delete this instance: after each one
    // the guard tells whether it is still the one being stepped.
    cUpdateGuard guard(this);
    // Clocks restored from a saved game may lie anywhere: the sums are
    // taken wide and the clock stops at its limits.
    int64_t const nStepEnd = int64_t{m_elapsed.m_nTicks} + step.m_nTicks;
    // True in the one step that leaves the line end behind: with a line end of 250, a step from
    // 230 to 250 keeps the line, and the following one from 250 clears it.
    if (m_elapsed.m_nTicks <= m_lineEnd.m_nTicks && m_lineEnd.m_nTicks < nStepEnd) {
        // The text goes first, because stopping the voice raises an event whose script may delete
        // this instance.
        UpdateText(nullptr, nullptr);
        StopVoiceOver();
        if (!guard.Holds())
            return guard.Alive();
    }
    m_elapsed.m_nTicks = SaturatedTicks(nStepEnd);
    // Relies on the events being in order of time: the loop stops at the first one not yet due,
    // and one long step fires several. A negative index or an empty slot also stops it.
    while (m_nNextEvent >= 0 && m_nNextEvent < nEvents && pCinematic->GetEvent(m_nNextEvent) &&
           pCinematic->GetEvent(m_nNextEvent)->m_time.m_nTicks <= m_elapsed.m_nTicks) {
        gcCinematicEvent const* const pEvent = pCinematic->GetEvent(m_nNextEvent);
        PlayVoiceOver(m_nNextEvent);
        // The voice-over event may already have ended or restarted the instance, so the guard is
        // asked between the line and the event's script as well as after it.
        if (guard.Holds())
            RunScript(pEvent->m_onCinematicEvent);
        if (!guard.Holds())
            return guard.Alive();
        // Advanced only after the guard check: if the instance went on to its successor, Play has
        // set the index to 0, and adding one would skip the successor's first event.
        ++m_nNextEvent;
    }
    if (nEvents > 0 && pCinematic->GetEvent(nEvents - 1)) {
        // Raised in the step that crosses the lead point. If the last event is at 4 s and the line
        // ends at 6 s, the point is 5.5 s, and a step from 5.4 to 5.6 raises it. When the later of
        // the two is at half a second or less, the point is not after time 0, so no step from the
        // start crosses it.
        int64_t const nLast = std::max(pCinematic->GetEvent(nEvents - 1)->m_time.m_nTicks, m_lineEnd.m_nTicks);
        int64_t const nEnding = nLast - kEndingLead;
        if (m_elapsed.m_nTicks >= nEnding && int64_t{m_elapsed.m_nTicks} - step.m_nTicks < nEnding)
            OnCinematicEvent(gcCinematicEventType_Ending);
    }
    return true;
}

void gcCinematicInstance::RunScript(gcEvent const& event) const
{
    // Scripts run only while the counter is exactly 1; an event without actions is skipped before
    // any parameters are built.
    if (gcEvent::s_nEnableEvents != 1 || !event.GetActions().GetFirst())
        return;
    gcEventParams params;
    params.m_pInitiator = m_initiator.Get();
    params.m_bHandled = true;
    gcEventStackData stackData;
    stackData.m_fParams[0] = m_fParameter;
    // Kept as the last statement: the parameters are locals, and nothing of the instance is read
    // after the script, which may delete it.
    event.Run(&params, stackData);
}

void gcCinematicInstance::OnCinematicEvent(gcCinematicEventType nType)
{
    gcCinematic* const pCinematic = GetCinematic();
    if (!pCinematic)
        return;
    // A notice's scripts may delete the instance: what the later steps need
    // is taken first, and only the cinematic (data) is used after a script.
    bool const bStreamed = PackageOf(pCinematic) != nullptr;
    bool const bSuccessor = m_nextCinematic.Get() != nullptr;
    auto RunGame = [this](gcGame::gcGameEvent nEvent) {
        if (gcEvent const* pEvent = GameEvent(nEvent))
            RunScript(*pEvent);
    };
    if (!bStreamed) {
        switch (nType) {
        case gcCinematicEventType_Started: RunGame(gcGame::EVENT_CINEMATIC_STARTED); break;
        case gcCinematicEventType_Ending:
            // In a chain of queued cinematics, the ending and ended notices are left to the last
            // one, while started is still raised for a successor that has events.
            if (!bSuccessor)
                RunGame(gcGame::EVENT_CINEMATIC_ENDING);
            break;
        case gcCinematicEventType_Ended:
            if (!bSuccessor) {
                RunGame(gcGame::EVENT_CINEMATIC_ENDED);
                RunScript(pCinematic->m_onEnded);
            }
            break;
        }
        return;
    }
    gcMap* const pMap = CurrentMap();
    switch (nType) {
    case gcCinematicEventType_Started:
        // A chained start skips the full-screen setup below and raises its own notice in place of
        // the started one.
        if (StreamedChained()) {
            m_bChained = true;
            RunGame(gcGame::EVENT_STREAMED_CINEMATIC_CHAINED);
            break;
        }
        if (pMap && (pMap->GetState() & gcMap::STATE_CINEMATIC_FULLSCREEN)) {
            // Set at the start despite its name, and cleared again in the ended case below.
            pMap->SetStateBits(gcMap::STATE_CINEMATIC_ENDING);
            for (int i = kFirstDeactivatedPlayer; i <= kLastDeactivatedPlayer; ++i)
                if (gcPlayer* const pPlayer = gcPlayer::Get(i))
                    if (gcEntity* const pEntity = pPlayer->GetEntity().Get())
                        pEntity->Activate(false);
        }
        RunGame(gcGame::EVENT_STREAMED_CINEMATIC_STARTED);
        break;
    case gcCinematicEventType_Ending:
        if (!StreamedChained())
            RunGame(gcGame::EVENT_STREAMED_CINEMATIC_ENDING);
        break;
    case gcCinematicEventType_Ended: {
        // With another streamed cinematic chained, no ended script runs, the map keeps its
        // cinematic state bits and no message is sent.
        if (StreamedChained())
            break;
        // Taken before the scripts run, since they may change the map's state or the map itself;
        // for the same reason the map is fetched again afterwards.
        bool const bFullscreen = pMap && (pMap->GetState() & gcMap::STATE_CINEMATIC_FULLSCREEN);
        RunGame(gcGame::EVENT_STREAMED_CINEMATIC_ENDED);
        RunScript(pCinematic->m_onEnded);
        if (gcMap* const pNow = CurrentMap())
            pNow->ClearStateBits(gcMap::STATE_CINEMATIC_ENDING | gcMap::STATE_CINEMATIC_LOAD_STARTED |
                                 gcMap::STATE_CINEMATIC_ACTIVE);
        if (bFullscreen) {
            gcNetGame::SendToAll(kSendMethod, gcMsgCinematicEnded(), kSendFlags, 0);
            // Built after the state bits were cleared, and sent behind the message that the
            // cinematic has ended.
            gcNetGame::SendToAll(kSendMethod, gcMsgLoadedState::CurrentState(true), kSendFlags, 0);
            gcEntity::OnFullscreenCinematicEnded();
        }
        eInput::ResetIdleTime();
        break;
    }
    }
}

void gcCinematicInstance::WalkActive(void (*pVisit)(gcCinematicInstance*, void*), void* pData)
{
    gcCinematicInstance* pCurrent = s_pFirstActive;
    if (!pCurrent)
        return;
    cActiveWalk walk;
    // On a circular list the one before the first is the tail. With A, B, C the walk ends at C, so
    // an A that restarts and rejoins behind C, or an instance added during the walk, is not
    // visited by it.
    walk.m_pLast = pCurrent->m_pPrevActive;
    walk.m_pOuter = cActiveWalk::s_pInnermost;
    cActiveWalk::s_pInnermost = &walk;
    while (pCurrent) {
        // Chosen before the visit, because the visited instance may be gone afterwards. If A's
        // script deletes B, Unlink moves this on to C.
        walk.m_pNext = pCurrent == walk.m_pLast ? nullptr : pCurrent->m_pNextActive;
        pVisit(pCurrent, pData);
        pCurrent = walk.m_pNext;
    }
    cActiveWalk::s_pInnermost = walk.m_pOuter;
}

void gcCinematicInstance::UpdateActive(cTimeValue step)
{
    // The result of Update is ignored, as the walk does not touch an instance after its visit. The
    // step is passed by address, which holds because the walk finishes before this function
    // returns.
    WalkActive([](gcCinematicInstance* pInstance, void* pStep) { pInstance->Update(*static_cast<cTimeValue*>(pStep)); },
               &step);
}

void gcCinematicInstance::MemCardReplicate(gcReplicationVisitor& visitor)
{
    if (visitor.GetMode() & gcReplicationVisitor::MODE_WRITE) {
        cOutStream* pOut = visitor.GetOutStream();
        if (!pOut)
            return;
        // Streamed instances are saved with their packages.
        if (gcCinematicInstance* const pFirst = s_pFirstActive) {
            gcCinematicInstance* pInstance = pFirst;
            do {
                // A set bit goes before each saved instance, so no count is needed: two saved
                // instances give 1, record, 1, record, 0.
                if (!PackageOf(pInstance->GetOwner())) {
                    pOut->Write(1u, 1, false);
                    cHandle(dcast<cObject*>(pInstance->GetOwner())).Write(*pOut);
                    pInstance->WriteRecord(*pOut);
                }
                pInstance = pInstance->m_pNextActive;
            } while (pInstance != pFirst);
        }
        // Written even when nothing plays, because the reader looks for a bit before every record.
        pOut->Write(0u, 1, false);
        return;
    }
    if (!(visitor.GetMode() & gcReplicationVisitor::MODE_READ))
        return;
    cInStream* pIn = visitor.GetInStream();
    if (!pIn)
        return;
    // Each playing non-streamed instance once, without notices; one that
    // goes on to its successor rejoins the list behind the walk.
    WalkActive(
        [](gcCinematicInstance* pInstance, void*) {
            if (!PackageOf(pInstance->GetOwner()))
                pInstance->Stop(false);
        },
        nullptr);
    for (;;) {
        unsigned int nPresent = 0;
        pIn->Read(nPresent, 1, false);
        // On a stream that ran out, the bit just read means nothing, so the overflow flag ends the
        // loop as the clear bit does.
        if (!nPresent || pIn->m_bOverflow)
            return;
        // The record is read whole before anything is made of it, so that
        // the rest stays in step whatever becomes of the instance.
        cHandle cinematic;
        cinematic.Read(*pIn);
        cRecord record;
        record.Read(*pIn);
        if (pIn->m_bOverflow)
            return;
        gcGame* const pGame = gcGame::s_pGame;
        gcCinematic* const pCinematic = dcast<gcCinematic*>(cinematic.Get());
        // Only this record is dropped; it has been read in full, so the loop carries on at the
        // next bit.
        if (!pGame || !pCinematic)
            continue;
        cMemPool* const pPool = &pGame->m_dynamicInstancesPool;
        auto* pRestored = new (pPool) gcCinematicInstance(pCinematic);
        if (!pRestored)
            continue;
        pRestored->Reset(pPool, true);
        // A cinematic without events ends the instance in Play.
        if (pRestored->Play(cHandle(), 0.0f, false))
            pRestored->Restore(record);
    }
}

void gcCinematicInstance::AssignCopy(cBase const* pSource)
{
    // Null, another class or the instance itself leaves this one unchanged. The owner is not
    // assigned here, so the copied clock and index apply to whatever cinematic this instance
    // already has.
    auto const* pOther = dcast<gcCinematicInstance const*>(pSource);
    if (!pOther || pOther == this)
        return;
    m_initiator = pOther->m_initiator;
    m_fParameter = pOther->m_fParameter;
    m_elapsed = pOther->m_elapsed;
    m_lineEnd = pOther->m_lineEnd;
    m_nNextEvent = pOther->m_nNextEvent;
    m_pUI = pOther->m_pUI;
    m_speaker = pOther->m_speaker;
    m_bVoicePlaying = pOther->m_bVoicePlaying;
    m_nVoiceChannel = pOther->m_nVoiceChannel;
    m_nVoiceSlot = pOther->m_nVoiceSlot;
    m_subtitleControl = pOther->m_subtitleControl;
    m_speakerNameControl = pOther->m_speakerNameControl;
    m_bStopping = pOther->m_bStopping;
    m_bChained = pOther->m_bChained;
    m_nextCinematic = pOther->m_nextCinematic;
    m_nextInitiator = pOther->m_nextInitiator;
    m_fNextParameter = pOther->m_fNextParameter;
}

void gcCinematicInstance::Link()
{
    // The link doubles as the linked flag: even a lone instance points at itself, so null means it
    // is on no global list.
    if (m_pNextActive)
        return;
    if (!s_pFirstActive) {
        s_pFirstActive = m_pNextActive = m_pPrevActive = this;
    } else {
        // Inserting before the first is appending at the tail: with A, B, C, the new one goes
        // between C and A while A stays first.
        m_pNextActive = s_pFirstActive;
        m_pPrevActive = s_pFirstActive->m_pPrevActive;
        m_pPrevActive->m_pNextActive = this;
        s_pFirstActive->m_pPrevActive = this;
    }
    gcCinematic* const pCinematic = GetCinematic();
    // Without a cinematic the instance is on the global list only.
    if (!pCinematic)
        return;
    if (!pCinematic->m_pFirstInstance) {
        pCinematic->m_pFirstInstance = m_pNextInCinematic = m_pPrevInCinematic = this;
    } else {
        gcCinematicInstance* const pFirst = pCinematic->m_pFirstInstance;
        m_pNextInCinematic = pFirst;
        m_pPrevInCinematic = pFirst->m_pPrevInCinematic;
        m_pPrevInCinematic->m_pNextInCinematic = this;
        pFirst->m_pPrevInCinematic = this;
    }
}

void gcCinematicInstance::Unlink()
{
    // Each list is left only if its link is set, so the destructor can call this again after Stop
    // has done so.
    if (m_pNextInCinematic) {
        gcCinematic* const pCinematic = GetCinematic();
        if (m_pNextInCinematic == this) {
            if (pCinematic)
                pCinematic->m_pFirstInstance = nullptr;
        } else {
            m_pPrevInCinematic->m_pNextInCinematic = m_pNextInCinematic;
            m_pNextInCinematic->m_pPrevInCinematic = m_pPrevInCinematic;
            if (pCinematic && pCinematic->m_pFirstInstance == this)
                pCinematic->m_pFirstInstance = m_pNextInCinematic;
        }
        m_pNextInCinematic = m_pPrevInCinematic = nullptr;
    }
    if (!m_pNextActive)
        return;
    // Null when this is the only instance, so walks and the list head end up empty instead of
    // pointing back at it.
    gcCinematicInstance* const pNext = m_pNextActive == this ? nullptr : m_pNextActive;
    // Nested walks are all corrected, and before the links are cleared below, because the new
    // positions are read from them.
    for (cActiveWalk* pWalk = cActiveWalk::s_pInnermost; pWalk; pWalk = pWalk->m_pOuter) {
        if (pWalk->m_pNext == this)
            pWalk->m_pNext = this == pWalk->m_pLast ? nullptr : pNext;
        // The end of the walk moves back to the instance before: with A, B, C and C leaving, the
        // walk ends at B.
        if (pWalk->m_pLast == this)
            pWalk->m_pLast = pNext ? m_pPrevActive : nullptr;
    }
    if (!pNext) {
        s_pFirstActive = nullptr;
    } else {
        m_pPrevActive->m_pNextActive = m_pNextActive;
        m_pNextActive->m_pPrevActive = m_pPrevActive;
        if (s_pFirstActive == this)
            s_pFirstActive = m_pNextActive;
    }
    // Null again marks the instance as unlinked, which lets a later Link add it.
    m_pNextActive = m_pPrevActive = nullptr;
}
