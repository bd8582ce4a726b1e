/*
 * Counts timers up to their duration and fires events as they start, advance, stop and complete.
 * Started timers sit in one fixed list shared by all timers: Activate appends to it, UpdateAll
 * walks it and Compact takes stopped timers out. Stopping only clears a flag, so slots do not
 * shift under a walk when an event stops a timer. The list holds plain pointers, so a timer has to
 * leave it before it is destroyed.
 */
#include "script/gcTimer.h"

#include "core/cAssert.h"
#include "core/cMemAllocator.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kVersion = 1;
// The bits a file may set; the others describe the table, which a file
// cannot fill.
constexpr uint32_t kRunTimeFlags = gcTimer::FLAG_RUNNING | gcTimer::FLAG_LISTED;

} // namespace

C_TYPE_DEFINE(gcTimer, cObject, .m_nTypeId = 221, .m_pDataDir = "Timers", .m_pFileExt = "tim", .m_nFlags = 4);

constinit gcTimer* gcTimer::s_pActiveTimers[s_nMaxActiveTimers] = {};
constinit int gcTimer::s_nActiveTimers = 0;

gcTimer::gcTimer(cBase* pOwner)
    : cObject(pOwner), m_onStarted(this, "OnStarted"), m_onUpdated(this, "OnUpdated"), m_onStopped(this, "OnStopped"),
      m_onCompleted(this, "OnCompleted")
{
}

// Stopping alone is not enough: the listed flag stays until Compact has run.
gcTimer::~gcTimer() { cAssert(!IsListed()); }

void gcTimer::Write(cFile& file) const
{
    cWriteBlock block(file, kVersion);
    cObject::Write(file);
    block.Write(static_cast<unsigned int>(m_nFlags));
    block.Write(static_cast<int>(m_duration));
    m_onStarted.Write(file);
    m_onUpdated.Write(file);
    m_onStopped.Write(file);
    m_onCompleted.Write(file);
}

bool gcTimer::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        unsigned int nFlags = 0;
        int nDuration = 0;
        block.Read(nFlags);
        block.Read(nDuration);
        // A timer saved while running must not load as listed: Activate would then skip adding it
        // to the list, and it would never be updated.
        m_nFlags = nFlags & ~kRunTimeFlags;
        m_duration = nDuration;
        cMemPool* const pOwnPool = gcOwningPool(this);
        bool bRead = m_onStarted.Read(file, pOwnPool);
        // The read stands left of && so that it runs even after a failure; the other way round,
        // the events behind a failed one would be skipped.
        bRead = m_onUpdated.Read(file, pOwnPool) && bRead;
        bRead = m_onStopped.Read(file, pOwnPool) && bRead;
        return m_onCompleted.Read(file, pOwnPool) && bRead;
    });
}

void gcTimer::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcTimer const*>(pSource);
    cObject::operator=(*p);
    m_onStarted = p->m_onStarted;
    m_onUpdated = p->m_onUpdated;
    m_onStopped = p->m_onStopped;
    m_onCompleted = p->m_onCompleted;
    m_nFlags = p->m_nFlags;
    m_elapsed = p->m_elapsed;
    m_duration = p->m_duration;
}

void gcTimer::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                              unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (gcEvent const* pEvent : {&m_onStarted, &m_onUpdated, &m_onStopped, &m_onCompleted})
        pEvent->GetActions().VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

// The times reach the event in seconds: elapsed and duration on start and update, 0 and duration
// on completion, two zeros on stop.
void gcTimer::Fire(gcEvent const& event, cTimeValue first, cTimeValue second) const
{
    // An event without statements runs nothing: the frame is not built.
    if (!event.GetActions().GetFirst())
        return;
    gcEventParams params;
    params.m_pInitiator = const_cast<gcTimer*>(this);
    params.m_bHandled = true;
    gcEventStackData data;
    data.m_fParams[0] = first.GetSeconds();
    data.m_fParams[1] = second.GetSeconds();
    event.Run(&params, data);
}

void gcTimer::Activate(bool bActivate, bool bReset)
{
    if (!bActivate) {
        if (!IsRunning())
            return;
        // Runs with the running flag still set, so a start made from this event returns early and
        // the timer still ends up stopped.
        Fire(m_onStopped, 0, 0);
        m_nFlags &= ~FLAG_RUNNING;
        return;
    }
    // Comes before the other tests, so a timer that is already running is rewound without a second
    // OnStarted.
    if (bReset)
        m_elapsed = 0;
    // A timer stopped but not yet compacted still has its slot and reuses it; a second slot would
    // update it twice per pass. With the list full, the timer does not start and no event fires.
    if (!IsListed()) {
        if (s_nActiveTimers == s_nMaxActiveTimers)
            return;
        s_pActiveTimers[s_nActiveTimers++] = this;
        m_nFlags |= FLAG_LISTED;
    }
    if (IsRunning())
        return;
    m_nFlags |= FLAG_RUNNING;
    Fire(m_onStarted, m_elapsed, m_duration);
}

void gcTimer::Update(cTimeValue step)
{
    if (step == 0)
        return;
    m_elapsed += step;
    // Reaching the duration exactly is still an update: with duration 10 and step 4, the totals 4
    // and 8 update and 12 completes. A repeating timer restarts from 0 and drops the extra 2.
    if (m_elapsed > m_duration) {
        if (m_nFlags & FLAG_REPEAT)
            m_elapsed = 0;
        else
            Activate(false, false);
        // A timer that does not repeat has fired OnStopped by now, so this event can start it
        // again. Its elapsed time is still past the duration unless that start resets it.
        Fire(m_onCompleted, 0, m_duration);
        return;
    }
    Fire(m_onUpdated, m_elapsed, m_duration);
}

void gcTimer::UpdateAll(cTimeValue step)
{
    // The count is read before every slot: a timer started by an event of
    // this pass is appended and updated in it.
    for (int i = 0; i < s_nActiveTimers; ++i) {
        gcTimer* const pTimer = s_pActiveTimers[i];
        if (pTimer->IsRunning())
            pTimer->Update(step);
    }
    Compact();
}

void gcTimer::DeactivateAll(cMemPool const* pPool)
{
    cMemAllocator const* const pAllocator = pPool ? pPool->GetAllocator() : nullptr;
    for (int i = 0; i < s_nActiveTimers; ++i) {
        gcTimer* const pTimer = s_pActiveTimers[i];
        // Picks the timers whose own memory lies in the pool's allocator. Without a pool nothing
        // is stopped and only the compaction runs.
        if (pAllocator && pAllocator->Contains(pTimer))
            pTimer->Activate(false, false);
    }
    Compact();
}

void gcTimer::Compact()
{
    // With A, B, C listed and A stopped, C moves to slot 0 and is tested there, leaving C, B. The
    // list order is therefore not kept.
    for (int i = 0; i < s_nActiveTimers;) {
        gcTimer* const pTimer = s_pActiveTimers[i];
        if (pTimer->IsRunning()) {
            ++i;
            continue;
        }
        // The last slot moves into the gap and is looked at next.
        --s_nActiveTimers;
        if (s_nActiveTimers > i)
            s_pActiveTimers[i] = s_pActiveTimers[s_nActiveTimers];
        // Lets a later Activate list the timer again.
        pTimer->m_nFlags &= ~FLAG_LISTED;
    }
}
