#pragma once
// Script timers: objects that count game time while they run and tell the
// script through four events. Every listed timer sits in one fixed table of
// s_nMaxActiveTimers slots, so starting, updating and stopping allocate
// nothing.
//
// Invariant: FLAG_LISTED is set exactly when the timer occupies a slot of
// the table. A listed timer may be stopped (FLAG_RUNNING clear) until the
// next compaction (end of UpdateAll or DeactivateAll) removes it. A listed
// timer must not be destroyed: the owner of a pool calls DeactivateAll for
// it before the pool's objects go away.
//
// The timer block: version 1 (read: exactly 1, with a readable object
// part), the object block, the flag word (u32), the duration (s32 ticks),
// then the events "OnStarted", "OnUpdated", "OnStopped", "OnCompleted".
// The elapsed time is not stored. The run-time bits (running, listed) of a
// stored flag word are dropped on read: a freshly read timer is in no slot
// of the table, and a set bit would make it look running or listed.
#include "core/cObject.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "script/gcEvent.h"

#include <cstdint>

class cMemPool;

class gcTimer : public cObject {
    // Type id 221, parent cObject, folder "Timers", extension "tim", flags 4.
    C_TYPE(gcTimer)

public:
    // Bits of m_nFlags. Repeat and start-with-region are design data;
    // running and listed are run-time state.
    static constexpr uint32_t FLAG_RUNNING = 1;
    static constexpr uint32_t FLAG_REPEAT = 2;
    static constexpr uint32_t FLAG_START_WITH_REGION = 4;
    static constexpr uint32_t FLAG_LISTED = 8;

    // The slots of the active-timer table.
    static constexpr int s_nMaxActiveTimers = 200;

    // Owned by pOwner: the four empty events, flags, elapsed and duration 0.
    explicit gcTimer(cBase* pOwner);
    // Asserts (Debug) that the timer is not listed; the table is not touched.
    ~gcTimer() override;

    void Write(cFile& file) const override;
    // Exactly version 1, else the block is skipped and the timer keeps its
    // fields: false. The events are read into the pool that owns the timer.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part, the events (deep copies), the flag word, elapsed and
    // duration, all as they stand.
    void AssignCopy(cBase const* pSource) override;
    // The object part, then the statements of the four events.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Starts (bActivate) or stops the timer. bReset (starting only) sets the
    // elapsed time to 0 first, even when the table is full or the timer
    // already runs. Starting needs a slot: with a full table an unlisted
    // timer stays idle and runs no event. A running timer is not started
    // again. Stopping runs "OnStopped" while the timer still reads running.
    void Activate(bool bActivate, bool bReset);
    // Advances a running timer by step ticks; a step of 0 does nothing.
    // Completion comes only when the elapsed time exceeds the duration.
    void Update(cTimeValue step);
    // Advances every listed, running timer (timers started meanwhile
    // included), then compacts the table.
    static void UpdateAll(cTimeValue step);
    // Stops every listed timer whose storage lies in pPool, then compacts
    // the table.
    static void DeactivateAll(cMemPool const* pPool);

    bool IsRunning() const { return (m_nFlags & FLAG_RUNNING) != 0; }
    bool IsListed() const { return (m_nFlags & FLAG_LISTED) != 0; }

    gcEvent m_onStarted;
    gcEvent m_onUpdated;
    gcEvent m_onStopped;
    gcEvent m_onCompleted;
    uint32_t m_nFlags = 0;
    // Ticks run since the last start or restart.
    cTimeValue m_elapsed = 0;
    // Ticks of one run.
    cTimeValue m_duration = 0;

    // The listed timers in slots 0 to s_nActiveTimers - 1, in no order.
    static gcTimer* s_pActiveTimers[s_nMaxActiveTimers];
    static int s_nActiveTimers;

private:
    // Runs event with the timer as initiator and params[0], params[1] in
    // seconds.
    void Fire(gcEvent const& event, cTimeValue first, cTimeValue second) const;
    // Removes every stopped timer, moving the last slot into the gap.
    static void Compact();
};
