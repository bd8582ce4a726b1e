/*
 * Drives the alarm queue by hand on a virtual clock, then checks the interrupt lock and the host's
 * alarm thread. In the fixture tests the thread is off and handlers run inside OSHostRunAlarms,
 * which takes the time to run up to and returns how many alarms fired. Record appends each call to
 * s_fired, where the tests read count and order. The last test uses the real clock and thread, so
 * its handler shares an atomic counter instead.
 */
#include "sdk/os.h"

#include "tests/fixtures/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr OSTime kPeriod = 405000; // 6,666,667 ns: 150 a second

// The clock stands still unless a test moves it; the tests pass later times to OSHostRunAlarms
// instead of advancing it.
OSTime s_nNow = 0;
OSTime VirtualNow() { return s_nNow; }

struct Fired {
    OSAlarm* pAlarm;
    OSTime nTime;
    bool bInterruptsDisabled;
};
std::vector<Fired> s_fired;

void Record(OSAlarm* pAlarm, OSContext*) { s_fired.push_back({pAlarm, pAlarm->fire, OSHostAreInterruptsDisabled()}); }

// Alarms fired by hand on a virtual clock.
class OSAlarmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The thread goes off first: s_fired has no lock, so no handler may run beside the test.
        OSHostSetAlarmThread(false);
        OSHostCancelAllAlarms();
        s_nNow = 1000000;
        m_pOldSource = OSHostSetTimeSource(VirtualNow);
        s_fired.clear();
    }
    void TearDown() override
    {
        // The queue is emptied before the real clock and the thread return, or the thread could
        // fire an alarm whose record was a local of a finished test.
        OSHostCancelAllAlarms();
        OSHostSetTimeSource(m_pOldSource);
        OSHostSetAlarmThread(true);
    }
    OSTimeSource m_pOldSource = nullptr;
};

TEST_F(OSAlarmTest, PeriodicAlarmFiresEveryPeriodWhenDrivenByHand)
{
    EXPECT_EQ(OSNanosecondsToTicks(6666667), kPeriod);
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetPeriodicAlarm(&alarm, s_nNow, kPeriod, Record);
    EXPECT_EQ(OSHostRunAlarms(s_nNow - 1), 0u);
    // Due at start, start + 1, 2 and 3 periods.
    EXPECT_EQ(OSHostRunAlarms(s_nNow + 3 * kPeriod + 7), 4u);
    ASSERT_EQ(s_fired.size(), 4u);
    for (Fired const& fired : s_fired) {
        EXPECT_EQ(fired.pAlarm, &alarm);
        EXPECT_TRUE(fired.bInterruptsDisabled);
    }
    EXPECT_FALSE(OSHostAreInterruptsDisabled());
    // Four firings leave the next one due at start + 4 periods: one tick earlier gives none, the
    // exact tick gives one.
    EXPECT_EQ(OSHostRunAlarms(s_nNow + 4 * kPeriod - 1), 0u);
    EXPECT_EQ(OSHostRunAlarms(s_nNow + 4 * kPeriod), 1u);
    OSCancelAlarm(&alarm);
    EXPECT_EQ(OSHostRunAlarms(s_nNow + 100 * kPeriod), 0u);
}

TEST_F(OSAlarmTest, StartInThePastFiresFirstAtTheNextPeriod)
{
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetPeriodicAlarm(&alarm, s_nNow - 2 * kPeriod - 5, kPeriod, Record);
    // The start is 2 periods and 5 ticks back, so start + 2 periods is still 5 ticks past. The
    // first due time ahead is start + 3 periods: 1000000 + 405000 - 5 = 1404995.
    EXPECT_EQ(alarm.fire, s_nNow + kPeriod - 5);
    EXPECT_EQ(OSHostRunAlarms(s_nNow), 0u);
    // A period of 0 sets nothing.
    OSAlarm never;
    OSCreateAlarm(&never);
    OSSetPeriodicAlarm(&never, s_nNow, 0, Record);
    EXPECT_FALSE(never.bQueued);
    OSCancelAlarm(&alarm); // the record dies with the test
}

TEST_F(OSAlarmTest, AlarmsFireInTimeOrderAndOneShotsOnce)
{
    OSAlarm late;
    OSAlarm early;
    OSAlarm periodic;
    OSCreateAlarm(&late);
    OSCreateAlarm(&early);
    OSCreateAlarm(&periodic);
    // OSSetAlarm takes a delay from now, OSSetPeriodicAlarm an absolute start. The late alarm is
    // set first, so the order of setting cannot pass for the order of time.
    OSSetAlarm(&late, 3000, Record);
    OSSetAlarm(&early, 1000, Record);
    OSSetPeriodicAlarm(&periodic, s_nNow + 1500, 1000, Record);
    // Offsets from now: early at 1000, periodic at 1500, 2500, 3500 and 4500, late at 3000. That
    // makes six calls, with late between the second and third periodic ones.
    EXPECT_EQ(OSHostRunAlarms(s_nNow + 5000), 6u);
    std::vector<OSAlarm*> order;
    for (Fired const& fired : s_fired)
        order.push_back(fired.pAlarm);
    EXPECT_EQ(order, (std::vector<OSAlarm*>{&early, &periodic, &periodic, &late, &periodic, &periodic}));
    EXPECT_FALSE(early.bQueued);
    EXPECT_TRUE(periodic.bQueued);
    OSCancelAlarm(&periodic);
}

void CancelSelf(OSAlarm* pAlarm, OSContext*)
{
    s_fired.push_back({pAlarm, pAlarm->fire, true});
    OSCancelAlarm(pAlarm);
}

TEST_F(OSAlarmTest, HandlerMayCancelItsOwnAlarm)
{
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetPeriodicAlarm(&alarm, s_nNow, 10, CancelSelf);
    // A period of 10 over 1000 ticks would give 101 calls; the cancel inside the first one must
    // stop the rest of the same run.
    EXPECT_EQ(OSHostRunAlarms(s_nNow + 1000), 1u);
    EXPECT_EQ(s_fired.size(), 1u);
}

// ---------------------------------------------------------------------------
// The interrupt lock and the alarm thread

TEST(OSInterrupts, DisableNestsAndRestoresInOrder)
{
    EXPECT_FALSE(OSHostAreInterruptsDisabled());
    // Disabling returns whether interrupts were enabled before, and restoring takes that value
    // back. The inner pair therefore carries false and changes nothing; the outer true enables
    // them again.
    bool const bOuter = OSDisableInterrupts();
    EXPECT_TRUE(bOuter);
    bool const bInner = OSDisableInterrupts();
    EXPECT_FALSE(bInner);
    EXPECT_FALSE(OSRestoreInterrupts(bInner)); // still disabled
    EXPECT_TRUE(OSHostAreInterruptsDisabled());
    EXPECT_FALSE(OSRestoreInterrupts(bOuter));
    EXPECT_FALSE(OSHostAreInterruptsDisabled());
    EXPECT_TRUE(OSDisableInterrupts());
    EXPECT_FALSE(OSEnableInterrupts());
    EXPECT_FALSE(OSHostAreInterruptsDisabled());
}

std::atomic<int> s_nThreadCalls{0};
void CountOnThread(OSAlarm*, OSContext*)
{
    EXPECT_TRUE(OSHostAreInterruptsDisabled());
    ++s_nThreadCalls;
}

TEST(OSAlarmThread, FiresOnItsThreadAndIsHeldOffByDisabledInterrupts)
{
    OSHostSetAlarmThread(true);
    s_nThreadCalls = 0;
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetPeriodicAlarm(&alarm, OSGetTime(), OSNanosecondsToTicks(1000000), CountOnThread);
    EXPECT_TRUE(WaitFor([] { return s_nThreadCalls >= 3; }));
    // With interrupts disabled here, no handler runs.
    bool const bEnabled = OSDisableInterrupts();
    // Read after disabling, so the count can no longer move. The 20 ms sleep spans about 20
    // periods of 1 ms.
    int const nHeld = s_nThreadCalls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s_nThreadCalls, nHeld);
    OSRestoreInterrupts(bEnabled);
    EXPECT_TRUE(WaitFor([&] { return s_nThreadCalls > nHeld; }));
    // Switched off, the thread ends; nothing more fires.
    OSHostSetAlarmThread(false);
    int const nStopped = s_nThreadCalls;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(s_nThreadCalls, nStopped);
    OSCancelAlarm(&alarm);
    OSHostSetAlarmThread(true);
}

} // namespace
