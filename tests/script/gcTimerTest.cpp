// Timers: starting and stopping against the table, the update's events and
// their parameters, the pass over the table with its compaction, stopping
// by pool, and the timer block.
#include "script/gcTimer.h"

#include "core/cMemAllocator.h"
#include "tests/fixtures/AssertCatcher.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// What one event run saw.
struct Seen {
    std::string event;
    gcTimer const* pTimer;
    float fParam0;
    float fParam1;
    // Read while the event runs. This tells "OnStopped", which still sees the timer running, from
    // the "OnCompleted" of a timer that does not repeat, which sees it stopped.
    bool bRunning;

    // The floats are compared exactly, so an expected time has to be computed as ticks times
    // kTick, as the tests do, and not typed as a rounded decimal.
    bool operator==(Seen const&) const = default;
};

// A statement that records the run it is part of and then calls a hook.
class gcTestTimerProbe : public gcAction {
    C_TYPE(gcTestTimerProbe)

public:
    explicit gcTestTimerProbe(cBase* pOwner) : gcAction(pOwner) {}
    void AssignCopy(cBase const*) override {}
    float Evaluate() const override
    {
        // The parameters and the stack data are used without a check, so a probe can be evaluated
        // only as part of an event run.
        gcEventParams const* pParams = gcEvent::GetCurParams();
        gcEventStackData const* pData = gcEvent::GetCurStackData();
        // The cast holds because probes are put into a timer's own events, and those runs name the
        // timer as their initiator.
        auto const* pTimer = static_cast<gcTimer const*>(pParams->m_pInitiator);
        EXPECT_TRUE(pParams->m_bHandled);
        EXPECT_EQ(pParams->m_pParticipants[0], nullptr);
        // Recorded before the hook is called, so runs that the hook sets off stand after this one
        // in the log.
        s_seen.push_back({m_pEventName, pTimer, pData->m_fParams[0], pData->m_fParams[1], pTimer->IsRunning()});
        if (m_hook)
            m_hook();
        return 1.0f;
    }
    void GetText(char*) const override {}

    // One log for the probes of all timers, so a test can check the order of runs across timers.
    // It outlives a single test, which is why the fixture empties it.
    static std::vector<Seen> s_seen;
    char const* m_pEventName = "";
    std::function<void()> m_hook;
};

std::vector<Seen> gcTestTimerProbe::s_seen;

} // namespace

// The trigger test's entity takes 998, which keeps the ids of the two test types apart.
C_TYPE_DEFINE(gcTestTimerProbe, gcAction, .m_nTypeId = 997);

namespace {

// Turns ticks into seconds, the unit of the first event parameter. 600 ticks are one second, so a
// step of 10 is reported as 1/60.
constexpr float kTick = cTimeValue::SECONDS_PER_TICK;

class TimerTest : public ScriptTest {
protected:
    TimerTest()
    {
        // The log and the timer table are static, so each test has to begin with both empty; the
        // table is checked here, not cleared.
        gcTestTimerProbe::s_seen.clear();
        EXPECT_EQ(gcTimer::s_nActiveTimers, 0);
    }
    ~TimerTest() override
    {
        // This body runs before the members are destroyed, so the timers leave the table before
        // m_timers deletes them. Deleting a timer that is still listed asserts in debug builds.
        gcTimer::DeactivateAll(&m_pool);
        EXPECT_EQ(gcTimer::s_nActiveTimers, 0);
        // Forced to 0 even if the check above failed, so that one failing test does not make the
        // following ones fail in the constructor.
        gcTimer::s_nActiveTimers = 0;
    }

    // A timer of nDuration ticks whose four events record their runs.
    gcTimer* Timer(int nDuration, uint32_t nFlags = 0)
    {
        gcTimer* pTimer = Make<gcTimer>();
        pTimer->m_duration = nDuration;
        pTimer->m_nFlags = nFlags;
        for (gcEvent* pEvent :
             {&pTimer->m_onStarted, &pTimer->m_onUpdated, &pTimer->m_onStopped, &pTimer->m_onCompleted})
            Probe(*pEvent);
        // The fixture keeps ownership and the caller gets a plain pointer, which stays good until
        // the test ends. A test must not delete it.
        m_timers.emplace_back(pTimer);
        return pTimer;
    }
    gcTestTimerProbe* Probe(gcEvent& event)
    {
        // The event is the owner of the statement, and the name is taken from the event, so a
        // record shows which of the four ran.
        auto* pProbe = Make<gcTestTimerProbe>(&event);
        pProbe->m_pEventName = event.GetEventName();
        AppendStatement(event.GetActions(), pProbe);
        return pProbe;
    }
    static gcTestTimerProbe* ProbeOf(gcEvent& event)
    {
        // Valid for events filled by Timer(), where the probe is the first statement. After the
        // actions are deleted or read from a file this no longer holds.
        return static_cast<gcTestTimerProbe*>(event.GetActions().GetFirst());
    }
    static std::vector<Seen>& SeenRuns() { return gcTestTimerProbe::s_seen; }
    // The file's bytes with write's block, then a marker block.
    std::vector<uint8_t> Write(std::function<void(cFile&)> const& write)
    {
        WriteMarkedFile("timer.tim", write);
        return m_disc.GetFile("timer.tim");
    }
    // Reads the bytes into object; the file must then stand at the marker.
    bool Read(std::vector<uint8_t> const& bytes, cBase& object)
    {
        m_disc.PutFile("timer.tim", bytes);
        return ReadBeforeMarker("timer.tim", object, &m_pool);
    }

    // Declared after the pool, so deleted before it.
    std::vector<Owned<gcTimer>> m_timers;
};

TEST_F(TimerTest, ANewTimerIsIdleAndRegistered)
{
    EXPECT_EQ(gcTimer::Type()->GetTypeId(), 221u);
    EXPECT_EQ(gcTimer::Type()->GetParentType(), cObject::Type());
    EXPECT_STREQ(gcTimer::Type()->GetDataDir(), "Timers");
    EXPECT_EQ(gcTimer::Type()->GetFlags(), 4u);
    // Made without Timer(), so its events are empty. It is not started either, so it may be
    // deleted here without having been taken out of the table.
    Owned<gcTimer> pTimer(Make<gcTimer>());
    EXPECT_EQ(pTimer->m_nFlags, 0u);
    EXPECT_EQ(int(pTimer->m_elapsed), 0);
    EXPECT_EQ(int(pTimer->m_duration), 0);
    EXPECT_STREQ(pTimer->m_onStarted.GetEventName(), "OnStarted");
    EXPECT_STREQ(pTimer->m_onCompleted.GetEventName(), "OnCompleted");
    EXPECT_EQ(pTimer->m_onUpdated.GetOwner(), pTimer.get());
}

TEST_F(TimerTest, StartingListsThenRunsAndResetComesFirst)
{
    gcTimer* pTimer = Timer(600);
    pTimer->m_elapsed = 120;
    pTimer->Activate(true, false);
    EXPECT_EQ(pTimer->m_nFlags, gcTimer::FLAG_RUNNING | gcTimer::FLAG_LISTED);
    EXPECT_EQ(gcTimer::s_nActiveTimers, 1);
    EXPECT_EQ(gcTimer::s_pActiveTimers[0], pTimer);
    // The first parameter is the elapsed time in seconds, here 120 ticks or 0.2; the flag shows
    // that the running bit is set before the event runs.
    EXPECT_EQ(SeenRuns(), (std::vector<Seen>{{"OnStarted", pTimer, 120 * kTick, 1.0f, true}}));

    // A running timer is not started again; with reset it restarts from 0
    // without an event.
    pTimer->Activate(true, false);
    pTimer->m_elapsed = 300;
    pTimer->Activate(true, true);
    // The reset from 300 to 0 happens although the start itself is passed over, and the log still
    // has its one entry.
    EXPECT_EQ(int(pTimer->m_elapsed), 0);
    EXPECT_EQ(SeenRuns().size(), 1u);
    EXPECT_EQ(gcTimer::s_nActiveTimers, 1);

    // Stopping runs "OnStopped" while the timer reads running; it stays
    // listed. Stopping again runs nothing.
    pTimer->Activate(false, true);
    pTimer->Activate(false, false);
    EXPECT_EQ(SeenRuns().back(), (Seen{"OnStopped", pTimer, 0.0f, 0.0f, true}));
    EXPECT_EQ(SeenRuns().size(), 2u);
    // The running bit is gone but the listed bit stays until a pass compacts the table, so the
    // count below is still 1.
    EXPECT_EQ(pTimer->m_nFlags, gcTimer::FLAG_LISTED);
    EXPECT_EQ(gcTimer::s_nActiveTimers, 1);

    // Started before the compaction, it keeps its slot: "OnStarted" with
    // the elapsed time after the reset.
    pTimer->m_elapsed = 50;
    pTimer->Activate(true, true);
    // The elapsed time was 50 before the call. A first parameter of 0 shows that the reset comes
    // before the event.
    EXPECT_EQ(SeenRuns().back(), (Seen{"OnStarted", pTimer, 0.0f, 1.0f, true}));
    EXPECT_EQ(gcTimer::s_nActiveTimers, 1);
}

TEST_F(TimerTest, AFullTableRefusesTheNextTimerButStillResetsIt)
{
    for (int i = 0; i < gcTimer::s_nMaxActiveTimers; ++i)
        Timer(600)->Activate(true, false);
    // Drops the "OnStarted" runs of the timers that filled the table, so that an entry found below
    // could only come from the late one.
    SeenRuns().clear();
    gcTimer* pLate = Timer(600);
    pLate->m_elapsed = 70;
    pLate->Activate(true, true);
    // The reset from 70 to 0 does not depend on a free slot. Only the start is refused: no bit is
    // set and no event runs.
    EXPECT_EQ(int(pLate->m_elapsed), 0);
    EXPECT_EQ(pLate->m_nFlags, 0u);
    EXPECT_TRUE(SeenRuns().empty());
    EXPECT_EQ(gcTimer::s_nActiveTimers, gcTimer::s_nMaxActiveTimers);
}

TEST_F(TimerTest, ATimerOfSixHundredTicksCompletesOnTheSixtyFirstStepOfTen)
{
    gcTimer* pTimer = Timer(600);
    pTimer->Activate(true, true);
    SeenRuns().clear();
    for (int i = 1; i <= 60; ++i) {
        gcTimer::UpdateAll(10);
        ASSERT_EQ(SeenRuns().size(), size_t(i));
        // Step i brings the elapsed time to 10 * i ticks. At i = 60 that is 600, equal to the
        // duration, and the run is still "OnUpdated".
        EXPECT_EQ(SeenRuns().back(), (Seen{"OnUpdated", pTimer, float(10 * i) * kTick, 1.0f, true})) << i;
    }
    EXPECT_FLOAT_EQ(SeenRuns().front().fParam0, 1.0f / 60.0f);
    EXPECT_EQ(SeenRuns().back().fParam0, 1.0f);
    SeenRuns().clear();

    // Equal does not complete; 610 does, stopping first.
    gcTimer::UpdateAll(10);
    // The elapsed time would be 610 here, yet both runs carry 0 as first parameter. "OnCompleted"
    // comes second and already sees the timer stopped.
    EXPECT_EQ(SeenRuns(),
              (std::vector<Seen>{{"OnStopped", pTimer, 0.0f, 0.0f, true}, {"OnCompleted", pTimer, 0.0f, 1.0f, false}}));
    EXPECT_EQ(pTimer->m_nFlags, 0u) << "removed by the compaction of the same pass";
    EXPECT_EQ(gcTimer::s_nActiveTimers, 0);
}

TEST_F(TimerTest, UpdateCases)
{
    struct Case {
        char const* pName;
        int nDuration;
        uint32_t nFlags;
        int nElapsed;
        int nStep;
        std::vector<std::string> events;
        // The elapsed time is left where it was on completion, 0 + 1 = 1 for duration 0, but a
        // repeating timer goes back to 0: 590 + 300 = 890 does not carry over 290.
        int nElapsedAfter;
        bool bRunningAfter;
    };
    Case const cases[] = {
        {"a step of 0 does nothing", 0, 0, 5, 0, {}, 5, true},
        {"duration 0 completes on the first step", 0, 0, 0, 1, {"OnStopped", "OnCompleted"}, 1, false},
        {"repeat drops the overshoot", 600, gcTimer::FLAG_REPEAT, 590, 300, {"OnCompleted"}, 0, true},
        {"a negative step runs OnUpdated", 600, 0, 10, -20, {"OnUpdated"}, -10, true},
        {"elapsed equal to the duration goes on", 600, 0, 590, 10, {"OnUpdated"}, 600, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        gcTimer* pTimer = Timer(c.nDuration, c.nFlags);
        pTimer->Activate(true, false);
        // Set after the start, which was made without a reset, so the case begins at exactly this
        // value. The "OnStarted" run is then cleared from the log.
        pTimer->m_elapsed = c.nElapsed;
        SeenRuns().clear();
        // Called on the timer itself and not through the pass, so nothing is compacted and the
        // timers of earlier cases stay listed.
        pTimer->Update(c.nStep);
        std::vector<std::string> events;
        for (Seen const& seen : SeenRuns())
            events.push_back(seen.event);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(int(pTimer->m_elapsed), c.nElapsedAfter);
        EXPECT_EQ(pTimer->IsRunning(), c.bRunningAfter);
        pTimer->Activate(false, false);
    }
    // A step of 0 updates no timer but still compacts, which takes the stopped timers of all the
    // cases out of the table.
    gcTimer::UpdateAll(0);
    EXPECT_EQ(gcTimer::s_nActiveTimers, 0);
}

TEST_F(TimerTest, APassUpdatesTimersStartedInItAndCompactsBySwapping)
{
    gcTimer* pA = Timer(1000);
    gcTimer* pB = Timer(1000);
    gcTimer* pC = Timer(1000);
    gcTimer* pD = Timer(1000);
    gcTimer* pLate = Timer(1000);
    for (gcTimer* p : {pA, pB, pC, pD})
        p->Activate(true, false);
    // A's update starts a new timer, which is appended and updated too; B's
    // stops itself and C; D stops and restarts itself, keeping its slot.
    ProbeOf(pA->m_onUpdated)->m_hook = [&] { pLate->Activate(true, false); };
    // The hooks capture the test's local variables by reference, so they must not run once the
    // test body has ended. They hang on "OnUpdated", which stopping a timer does not run.
    ProbeOf(pB->m_onUpdated)->m_hook = [&] {
        pB->Activate(false, false);
        pC->Activate(false, false);
    };
    ProbeOf(pD->m_onUpdated)->m_hook = [&] {
        pD->Activate(false, false);
        pD->Activate(true, false);
    };
    SeenRuns().clear();
    gcTimer::UpdateAll(10);
    std::vector<gcTimer const*> updated;
    // The hooks also cause "OnStarted" and "OnStopped" runs, so the log is filtered to leave the
    // order of the updates.
    for (Seen const& seen : SeenRuns())
        if (seen.event == "OnUpdated")
            updated.push_back(seen.pTimer);
    EXPECT_EQ(updated, (std::vector<gcTimer const*>{pA, pB, pD, pLate}));
    // C was stopped by B before the pass came to its slot, so it got no part of the step of 10.
    EXPECT_EQ(int(pC->m_elapsed), 0);
    // Late moves into B's slot and D into C's.
    ASSERT_EQ(gcTimer::s_nActiveTimers, 3);
    // The table was A, B, C, D, Late at the end of the updates. Removing B moves the last entry
    // up, giving A, Late, C, D; removing C does the same with D and leaves A, Late, D.
    EXPECT_EQ(gcTimer::s_pActiveTimers[0], pA);
    EXPECT_EQ(gcTimer::s_pActiveTimers[1], pLate);
    EXPECT_EQ(gcTimer::s_pActiveTimers[2], pD);
    EXPECT_EQ(pB->m_nFlags, 0u);
    EXPECT_EQ(pC->m_nFlags, 0u);
    EXPECT_EQ(pD->m_nFlags, gcTimer::FLAG_RUNNING | gcTimer::FLAG_LISTED);
}

TEST_F(TimerTest, StoppingByPoolTakesOnlyThatPoolsTimers)
{
    // Declared before the timer made from it, so the timer is deleted while its pool still exists.
    cDynamicMemPool other("OtherTimers", 64 * 1024, 0);
    gcTimer* pMine = Timer(600);
    Owned<gcTimer> pTheirs(static_cast<gcTimer*>(gcTimer::New(&other, nullptr)));
    gcTimer* pStopped = Timer(600);
    for (gcTimer* p : {pMine, pTheirs.get(), pStopped})
        p->Activate(true, false);
    // Stopped but still in its slot: the table holds three entries and two running timers.
    pStopped->Activate(false, false);

    // A pool holding none of the listed timers only removes stopped ones.
    cDynamicMemPool empty("NoTimers", 4 * 1024, 0);
    SeenRuns().clear();
    // The count falls from 3 to 2 through the compaction alone. The empty log shows that the
    // probed timer was not stopped.
    gcTimer::DeactivateAll(&empty);
    EXPECT_TRUE(SeenRuns().empty());
    EXPECT_EQ(gcTimer::s_nActiveTimers, 2);
    EXPECT_EQ(pStopped->m_nFlags, 0u);

    gcTimer::DeactivateAll(&other);
    EXPECT_EQ(gcTimer::s_nActiveTimers, 1);
    EXPECT_EQ(gcTimer::s_pActiveTimers[0], pMine);
    EXPECT_EQ(pTheirs->m_nFlags, 0u);
    EXPECT_TRUE(pMine->IsRunning());
}

TEST_F(TimerTest, PassesAllocateNothing)
{
    std::vector<gcTimer*> timers;
    for (int i = 0; i < 40; ++i) {
        // Durations run from 30 to 69 ticks, so with steps of 10 timers complete within the
        // measured passes. Each third one repeats.
        timers.push_back(Timer(30 + i, i % 3 == 0 ? gcTimer::FLAG_REPEAT : 0));
        timers.back()->Activate(true, true);
    }
    gcTimer::UpdateAll(10);
    // Measured after the starts and a first pass, so the comparison covers what the later passes
    // and restarts take from the two pools.
    unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();
    unsigned int const nFallbackUsed = cMemPool::GetFallbackPool()->GetAllocator()->GetUsedSize();
    for (int nPass = 0; nPass < 20; ++nPass) {
        // Each pass starts every fourth timer, beginning one further each time: 0, 4, 8 and so on,
        // then 1, 5, 9. Even passes reset, odd ones do not.
        for (int i = nPass % 4; i < 40; i += 4)
            timers[i]->Activate(true, nPass % 2 == 0);
        gcTimer::UpdateAll(10);
    }
    EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nUsed);
    EXPECT_EQ(cMemPool::GetFallbackPool()->GetAllocator()->GetUsedSize(), nFallbackUsed);
}

void RecordEdge(cBase* pFrom, cBase* pTo, void* pData)
{
    // The walk hands the data pointer through untyped, so it must be the address of a vector of
    // exactly this type.
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
}

TEST_F(TimerTest, TheWalkReachesTheStatementsOfTheFourEvents)
{
    gcTimer* pTimer = Timer(600);
    std::vector<std::pair<cBase*, cBase*>> edges;
    pTimer->VisitReferences(0, nullptr, RecordEdge, &edges, 0);
    // The walk reports its starting object first, with no object before it. The statements then
    // follow as edges from the timer itself; the events are not reported as objects of their own.
    std::vector<std::pair<cBase*, cBase*>> expected = {{nullptr, pTimer}};
    for (gcEvent* pEvent : {&pTimer->m_onStarted, &pTimer->m_onUpdated, &pTimer->m_onStopped, &pTimer->m_onCompleted})
        expected.emplace_back(pTimer, pEvent->GetActions().GetFirst());
    EXPECT_EQ(edges, expected);
}

#if ENGINE_DEBUG
TEST_F(TimerTest, DestroyingAListedTimerAssertsAndLeavesTheTable)
{
    // Pool owners stop their timers first; the destructor only checks.
    gcTimer* pTimer = Make<gcTimer>();
    pTimer->Activate(true, false);
    // The timer is stopped but no pass follows, so it is still listed. That alone is enough for
    // the destructor's check.
    pTimer->Activate(false, false);
    {
        AssertCatcher asserts;
        delete pTimer;
        EXPECT_EQ(asserts.Count(), 1);
    }
    EXPECT_EQ(gcTimer::s_nActiveTimers, 1);
    // The slot still holds the deleted timer, so the count must be 0 before the fixture's
    // destructor goes over the table.
    gcTimer::s_nActiveTimers = 0;
}
#endif

TEST_F(TimerTest, EventsOffChangeTheBitsAllTheSame)
{
    gcTimer* pTimer = Timer(0);
    // A counter shared by all events, so the decrement has to be matched by the increment below or
    // later tests would run without events.
    --gcEvent::s_nEnableEvents;
    pTimer->Activate(true, false);
    gcTimer::UpdateAll(1);
    ++gcEvent::s_nEnableEvents;
    EXPECT_TRUE(SeenRuns().empty());
    // The step of 1 exceeds the duration of 0, so the timer stopped and was compacted away just as
    // it would with events on.
    EXPECT_EQ(pTimer->m_nFlags, 0u);
    EXPECT_EQ(gcTimer::s_nActiveTimers, 0);
}

// The bytes of an empty event block at position at with the given GUID.
void EventBlock(BigEndianBytes& b, uint32_t at, cGUID const& guid)
{
    // A block opens with 12 bytes and closes with 4, and the first argument is where the closing
    // begins. From at: 12 + 12 + 4 gives the inner end at 28, then 4 + 8 for the GUID gives 40,
    // and the whole takes 44.
    b.BlockBegin(at + 40, 2).BlockBegin(at + 28, 1).U32(0).BlockEnd();
    b.U32(guid.m_nFirst).U32(guid.m_nSecond).BlockEnd();
}

TEST_F(TimerTest, TheBlockHoldsTheFlagsTheDurationAndTheEventsNotTheElapsedTime)
{
    gcTimer* pTimer = Timer(1234, gcTimer::FLAG_REPEAT | gcTimer::FLAG_START_WITH_REGION);
    // The expected bytes hold empty action lists, so the probes have to go before the timer is
    // written.
    for (gcEvent* pEvent : {&pTimer->m_onStarted, &pTimer->m_onUpdated, &pTimer->m_onStopped, &pTimer->m_onCompleted})
        pEvent->GetActions().DeleteExpressions();
    pTimer->m_elapsed = 77;
    std::vector<uint8_t> const bytes = Write([&](cFile& file) { pTimer->Write(file); });

    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(268, 1).BlockBegin(80, 2).BlockBegin(72, 1).U32(20);
    for (int i = 0; i < 20; ++i)
        expected.U8(0);
    expected.U16(0).U16(0).BlockEnd().U16(0).Pad4().BlockEnd();
    expected.U32(6).U32(1234);
    // The object's record ends at 84; the flags and the duration take 4 bytes each, so the first
    // event begins at 92. Four events of 44 bytes end at 268, the end given for the timer's block.
    uint32_t at = 92;
    for (gcEvent const* pEvent :
         {&pTimer->m_onStarted, &pTimer->m_onUpdated, &pTimer->m_onStopped, &pTimer->m_onCompleted}) {
        EventBlock(expected, at, pEvent->GetGUID());
        at += 44;
    }
    expected.BlockEnd().BlockBegin(284, 9).BlockEnd().FileTrailer();
    EXPECT_EQ(bytes, expected.Get());

    gcTimer* pBack = Timer(0);
    pBack->m_elapsed = 5;
    ASSERT_TRUE(Read(bytes, *pBack));
    EXPECT_EQ(pBack->m_nFlags, 6u);
    EXPECT_EQ(int(pBack->m_duration), 1234);
    EXPECT_EQ(int(pBack->m_elapsed), 5) << "not stored";
    EXPECT_EQ(pBack->m_onCompleted.GetGUID(), pTimer->m_onCompleted.GetGUID());
    // The target had a probe in this event before the read, so reading replaces the statements and
    // does not add to them.
    EXPECT_EQ(pBack->m_onStarted.GetActions().GetFirst(), nullptr);

    // A stored running or listed bit is dropped: the read timer is in no
    // slot of the table.
    std::vector<uint8_t> runTime = bytes;
    // The flags word lies at byte 84. 0xF is the stored 6 with bits 1 and 8 added, and the read
    // has to give 6 again.
    cStoreBigEndian(runTime.data() + 84, 0xFu);
    ASSERT_TRUE(Read(runTime, *pBack));
    EXPECT_EQ(pBack->m_nFlags, 6u);
    pBack->Activate(true, false);
    // Had the listed bit survived the read, the start would have taken the timer to have a slot
    // already and the count would be 0.
    EXPECT_EQ(gcTimer::s_nActiveTimers, 1);

    // Another version is skipped and the timer keeps its fields.
    std::vector<uint8_t> other = bytes;
    // Byte 16 is the version word in the opening of the timer's block, which starts at byte 8.
    cStoreBigEndian(other.data() + 16, 2u);
    gcTimer* pKept = Timer(99, gcTimer::FLAG_REPEAT);
    EXPECT_FALSE(Read(other, *pKept));
    EXPECT_EQ(int(pKept->m_duration), 99);
    EXPECT_EQ(pKept->m_nFlags, gcTimer::FLAG_REPEAT);
}

} // namespace
