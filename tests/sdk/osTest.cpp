#include "sdk/os.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

constexpr OSTime kTicksPerSecond = 243000000 / 4;
constexpr OSTime kTicksPerDay = kTicksPerSecond * 86400;
constexpr std::time_t kUnixTimeOf2000 = 946684800;

// Yields until the condition holds; the kit's threads are real host threads.
template <typename Condition>
void YieldUntil(Condition condition)
{
    while (!condition()) {
        std::this_thread::yield();
    }
}

// ---------------------------------------------------------------------------
// Calendar

struct CalendarCase {
    OSTime nTicks;
    OSCalendarTime expected; // sec, min, hour, mday, mon, year, wday, yday, msec, usec
};

TEST(OSCalendar, BreaksDownKnownDates)
{
    CalendarCase const cases[] = {
        {0, {0, 0, 0, 1, 0, 2000, 6, 0, 0, 0}},
        // Leap day of a leap century, then the day after it.
        {59 * kTicksPerDay + (12 * 3600 + 34 * 60 + 56) * kTicksPerSecond, {56, 34, 12, 29, 1, 2000, 2, 59, 0, 0}},
        {60 * kTicksPerDay, {0, 0, 0, 1, 2, 2000, 3, 60, 0, 0}},
        // 2001 is not a leap year: 1 March is day 59.
        {(366 + 59) * kTicksPerDay, {0, 0, 0, 1, 2, 2001, 4, 59, 0, 0}},
        // Last second of a leap year: day 365.
        {9131 * kTicksPerDay + 86399 * kTicksPerSecond, {59, 59, 23, 31, 11, 2024, 2, 365, 0, 0}},
        // Sub-second parts: 1.5 s plus 1 ms, and 61 ticks (just over 1 us).
        {kTicksPerSecond + kTicksPerSecond / 2 + kTicksPerSecond / 1000, {1, 0, 0, 1, 0, 2000, 6, 0, 501, 0}},
        {61, {0, 0, 0, 1, 0, 2000, 6, 0, 0, 1}},
        // Before 2000: one tick back is the last microsecond of 1999.
        {-1, {59, 59, 23, 31, 11, 1999, 5, 364, 999, 999}},
    };
    for (CalendarCase const& c : cases) {
        SCOPED_TRACE(c.nTicks);
        OSCalendarTime t;
        OSTicksToCalendarTime(c.nTicks, &t);
        OSCalendarTime const& e = c.expected;
        EXPECT_EQ(t.year, e.year);
        EXPECT_EQ(t.mon, e.mon);
        EXPECT_EQ(t.mday, e.mday);
        EXPECT_EQ(t.hour, e.hour);
        EXPECT_EQ(t.min, e.min);
        EXPECT_EQ(t.sec, e.sec);
        EXPECT_EQ(t.wday, e.wday);
        EXPECT_EQ(t.yday, e.yday);
        EXPECT_EQ(t.msec, e.msec);
        EXPECT_EQ(t.usec, e.usec);
    }
}

// The C library's UTC breakdown is the oracle for whole seconds over a wide
// span (1970 to about 2100), both sides of 2000.
TEST(OSCalendar, AgreesWithTheCLibraryOverManyYears)
{
    std::srand(7);
    for (int i = 0; i < 20000; ++i) {
        int64_t const nSeconds =
            (static_cast<int64_t>(std::rand()) * 4 % (int64_t{130} * 365 * 86400)) - int64_t{30} * 365 * 86400;
        std::time_t const nUnix = static_cast<std::time_t>(kUnixTimeOf2000 + nSeconds);
        std::tm expected{};
        gmtime_r(&nUnix, &expected);
        OSCalendarTime t;
        OSTicksToCalendarTime(nSeconds * kTicksPerSecond, &t);
        ASSERT_EQ(t.year, expected.tm_year + 1900) << nSeconds;
        ASSERT_EQ(t.mon, expected.tm_mon) << nSeconds;
        ASSERT_EQ(t.mday, expected.tm_mday) << nSeconds;
        ASSERT_EQ(t.hour, expected.tm_hour) << nSeconds;
        ASSERT_EQ(t.min, expected.tm_min) << nSeconds;
        ASSERT_EQ(t.sec, expected.tm_sec) << nSeconds;
        ASSERT_EQ(t.wday, expected.tm_wday) << nSeconds;
        ASSERT_EQ(t.yday, expected.tm_yday) << nSeconds;
    }
}

// ---------------------------------------------------------------------------
// Time base

OSTime s_nFakeTime = 0;
OSTime FakeClock() { return s_nFakeTime; }

TEST(OSTime, InjectedClockReplacesTheHostClockUntilRemoved)
{
    s_nFakeTime = 12345;
    EXPECT_EQ(OSHostSetTimeSource(FakeClock), nullptr);
    EXPECT_EQ(OSGetTime(), 12345);
    s_nFakeTime = -7;
    EXPECT_EQ(OSGetTime(), -7);
    EXPECT_EQ(OSHostSetTimeSource(nullptr), FakeClock);
    EXPECT_GT(OSGetTime(), 0);
}

TEST(OSTime, HostClockCountsAQuarterOfTheBusClockFromTheLocalCalendar)
{
    EXPECT_EQ(OSGetBusClock() / 4, kTicksPerSecond);

    // The time base, read as a calendar date, is the host's local time.
    std::time_t const nBefore = std::time(nullptr);
    OSCalendarTime now;
    OSTicksToCalendarTime(OSGetTime(), &now);
    std::tm local{};
    localtime_r(&nBefore, &local);
    std::tm asRead{};
    asRead.tm_year = now.year - 1900;
    asRead.tm_mon = now.mon;
    asRead.tm_mday = now.mday;
    asRead.tm_hour = now.hour;
    asRead.tm_min = now.min;
    asRead.tm_sec = now.sec;
    EXPECT_LE(std::abs(static_cast<long>(timegm(&asRead) - timegm(&local))), 2);

    // Over a sleep the time base advances at its rate: at least the slept
    // time, at most the time the steady clock saw around both reads.
    auto const outerStart = std::chrono::steady_clock::now();
    OSTime const nStart = OSGetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    OSTime const nEnd = OSGetTime();
    auto const outer = std::chrono::steady_clock::now() - outerStart;
    int64_t const nOuterNs = std::chrono::duration_cast<std::chrono::nanoseconds>(outer).count();
    EXPECT_GE(nEnd - nStart, kTicksPerSecond / 50);
    EXPECT_LE(nEnd - nStart, nOuterNs * kTicksPerSecond / 1000000000 + 1);
}

// ---------------------------------------------------------------------------
// Arenas

// The heaps may have taken the arenas during start-up already (lo moved up to
// hi); the arenas as made are the test face's.
TEST(OSArena, InitGivesTwoSeparateAlignedArenasOfTheNominalSizes)
{
    OSInit();
    OSHostArena const mem1 = OSHostGetMEM1Arena();
    OSInit(); // a second call changes nothing
    OSHostArena const mem2 = OSHostGetMEM2Arena();
    EXPECT_EQ(OSHostGetMEM1Arena().pStart, mem1.pStart);
    ASSERT_NE(mem1.pStart, nullptr);
    ASSERT_NE(mem2.pStart, nullptr);
    EXPECT_EQ(mem1.nSize, OS_MEM1_ARENA_SIZE);
    EXPECT_EQ(mem2.nSize, OS_MEM2_ARENA_SIZE);
    char* const pStart1 = static_cast<char*>(mem1.pStart);
    char* const pStart2 = static_cast<char*>(mem2.pStart);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pStart1) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pStart2) % 32, 0u);
    EXPECT_EQ(OSGetMEM1ArenaHi(), pStart1 + mem1.nSize);
    EXPECT_EQ(OSGetMEM2ArenaHi(), pStart2 + mem2.nSize);
    EXPECT_GE(static_cast<char*>(OSGetMEM1ArenaLo()), pStart1);
    EXPECT_LE(OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi());
    EXPECT_GE(static_cast<char*>(OSGetMEM2ArenaLo()), pStart2);
    EXPECT_LE(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi());
    EXPECT_TRUE(pStart1 + mem1.nSize <= pStart2 || pStart2 + mem2.nSize <= pStart1);
}

// Run in a fresh process with the sizes in its environment: they count from
// the first OSInit on, whenever start-up makes it. Lo can then be handed over.
TEST(OSArenaDeathTest, EnvironmentSizesShapeTheArenasAndLoCanBeHandedOver)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        char const* sMem1;
        char const* sMem2;
        uint32_t nMem1;
        uint32_t nMem2;
    };
    Case const cases[] = {
        {"4100", "0x2000", 4096, 8192},                         // rounded down to 32
        {"-5", "lots", OS_MEM1_ARENA_SIZE, OS_MEM2_ARENA_SIZE}, // not sizes: ignored
        {"0", "0x100000000", OS_MEM1_ARENA_SIZE, OS_MEM2_ARENA_SIZE},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.sMem1);
        setenv("ENGINE_MEM1_ARENA_SIZE", c.sMem1, 1);
        setenv("ENGINE_MEM2_ARENA_SIZE", c.sMem2, 1);
        EXPECT_EXIT(
            {
                OSInit();
                OSHostArena const mem1 = OSHostGetMEM1Arena();
                OSHostArena const mem2 = OSHostGetMEM2Arena();
                char* const pHi1 = static_cast<char*>(OSGetMEM1ArenaHi());
                char* const pHi2 = static_cast<char*>(OSGetMEM2ArenaHi());
                OSSetMEM1ArenaLo(pHi1);
                OSSetMEM2ArenaLo(pHi2);
                bool const bOk = mem1.nSize == c.nMem1 && mem2.nSize == c.nMem2 &&
                    pHi1 == static_cast<char*>(mem1.pStart) + c.nMem1 &&
                    pHi2 == static_cast<char*>(mem2.pStart) + c.nMem2 && OSGetMEM1ArenaLo() == pHi1 &&
                    OSGetMEM2ArenaLo() == pHi2;
                std::exit(bOk ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
    unsetenv("ENGINE_MEM1_ARENA_SIZE");
    unsetenv("ENGINE_MEM2_ARENA_SIZE");
}

// ---------------------------------------------------------------------------
// Threads

// A thread function that counts its runs and suspends itself after each, the
// way a worker that runs one job per resume does.
struct Worker {
    OSThread thread{};
    std::atomic<int> nRuns{0};
    std::atomic<OSThread*> pSeenSelf{nullptr};
    std::atomic<OSPriority> nSeenPriority{-1};
    std::atomic<bool> bPastSuspend{false};

    static void* Main(void* pParam)
    {
        Worker* pWorker = static_cast<Worker*>(pParam);
        for (;;) {
            pWorker->pSeenSelf = OSGetCurrentThread();
            pWorker->nSeenPriority = OSGetThreadPriority(OSGetCurrentThread());
            ++pWorker->nRuns;
            OSSuspendThread(OSGetCurrentThread());
            pWorker->bPastSuspend = true;
        }
    }

    bool Create(OSPriority nPriority = 31)
    {
        return OSCreateThread(&thread, Main, this, nullptr, 0, nPriority, OS_THREAD_ATTR_DETACH);
    }
    ~Worker() { OSHostReleaseThread(&thread); }
};

TEST(OSThreads, ACreatedThreadWaitsForItsResumeAndRunsOncePerResume)
{
    int32_t const nActiveBefore = OSCheckActiveThreads();
    Worker worker;
    ASSERT_TRUE(worker.Create(20));
    EXPECT_EQ(OSCheckActiveThreads(), nActiveBefore + 1);
    EXPECT_TRUE(OSIsThreadSuspended(&worker.thread));
    EXPECT_EQ(OSGetThreadPriority(&worker.thread), 20);
    EXPECT_EQ(worker.nRuns, 0);

    for (int nRun = 1; nRun <= 3; ++nRun) {
        EXPECT_EQ(OSResumeThread(&worker.thread), 1);
        YieldUntil([&] { return worker.nRuns == nRun && OSIsThreadSuspended(&worker.thread); });
    }
    EXPECT_EQ(worker.pSeenSelf.load(), &worker.thread);
    EXPECT_EQ(worker.nSeenPriority, 20);
    // Resuming a thread that is not suspended leaves it as it is.
    OSThread* const pSelf = OSGetCurrentThread();
    EXPECT_EQ(OSResumeThread(pSelf), 0);
    EXPECT_FALSE(OSIsThreadSuspended(pSelf));
}

TEST(OSThreads, ReleaseEndsAParkedThreadWhereItStands)
{
    int32_t const nActiveBefore = OSCheckActiveThreads();
    {
        Worker worker;
        ASSERT_TRUE(worker.Create());
        OSResumeThread(&worker.thread);
        YieldUntil([&] { return worker.nRuns == 1 && OSIsThreadSuspended(&worker.thread); });
        OSHostReleaseThread(&worker.thread);
        EXPECT_EQ(worker.thread.pHost, nullptr);
        EXPECT_FALSE(worker.bPastSuspend);
        EXPECT_EQ(OSCheckActiveThreads(), nActiveBefore);

        // The record can be created again.
        ASSERT_TRUE(worker.Create());
        OSResumeThread(&worker.thread);
        YieldUntil([&] { return worker.nRuns == 2 && OSIsThreadSuspended(&worker.thread); });
    }
    {
        // Released before its first resume: the function never runs.
        Worker worker;
        ASSERT_TRUE(worker.Create());
        OSHostReleaseThread(&worker.thread);
        EXPECT_EQ(worker.nRuns, 0);
    }
    EXPECT_EQ(OSCheckActiveThreads(), nActiveBefore);
}

void* EndAtOnce(void* pParam)
{
    *static_cast<std::atomic<bool>*>(pParam) = true;
    return nullptr;
}

TEST(OSThreads, AThreadWhoseFunctionReturnsEndsAndIsCleanedUpOnRelease)
{
    int32_t const nActiveBefore = OSCheckActiveThreads();
    OSThread thread{};
    std::atomic<bool> bRan{false};
    ASSERT_TRUE(OSCreateThread(&thread, EndAtOnce, &bRan, nullptr, 0, 16, 0));
    OSResumeThread(&thread);
    YieldUntil([&] { return OSCheckActiveThreads() == nActiveBefore; });
    EXPECT_TRUE(bRan);
    OSHostReleaseThread(&thread);
    EXPECT_EQ(thread.pHost, nullptr);
}

TEST(OSThreads, CreationIsRefusedForBadArgumentsAndOnRequest)
{
    struct Case {
        char const* pName;
        OSThreadStartFunction pFunc;
        OSPriority nPriority;
        bool bRefuse;
    };
    Case const cases[] = {
        {"priority below 0", Worker::Main, -1, false},
        {"priority above 31", Worker::Main, 32, false},
        {"no function", nullptr, 16, false},
        {"host refuses", Worker::Main, 16, true},
    };
    int32_t const nActiveBefore = OSCheckActiveThreads();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        OSHostRefuseThreads(c.bRefuse);
        OSThread thread{};
        EXPECT_FALSE(OSCreateThread(&thread, c.pFunc, nullptr, nullptr, 0, c.nPriority, 0));
        EXPECT_EQ(thread.pHost, nullptr);
        OSHostReleaseThread(&thread); // harmless on a record that never started
    }
    OSHostRefuseThreads(false);
    EXPECT_EQ(OSCheckActiveThreads(), nActiveBefore);
    for (OSPriority nPriority : {0, 31}) {
        Worker worker;
        EXPECT_TRUE(worker.Create(nPriority));
    }
}

TEST(OSThreads, ThreadsTheKitDidNotCreateHaveRecordsOfTheirOwn)
{
    OSThread* const pMain = OSGetCurrentThread();
    EXPECT_EQ(OSGetCurrentThread(), pMain);
    OSThread* pOther = nullptr;
    OSPriority nOtherPriority = -1;
    std::thread other([&] {
        pOther = OSGetCurrentThread();
        nOtherPriority = OSGetThreadPriority(pOther);
    });
    other.join();
    EXPECT_NE(pOther, pMain);
    EXPECT_EQ(nOtherPriority, OS_PRIORITY_DEFAULT);

    OSPriority const nOld = OSGetThreadPriority(pMain);
    EXPECT_TRUE(OSSetThreadPriority(pMain, 31));
    EXPECT_EQ(OSGetThreadPriority(pMain), 31);
    EXPECT_FALSE(OSSetThreadPriority(pMain, 32));
    EXPECT_FALSE(OSSetThreadPriority(pMain, -1));
    EXPECT_EQ(OSGetThreadPriority(pMain), 31);
    EXPECT_TRUE(OSSetThreadPriority(pMain, nOld));
}

// A host thread cannot be stopped from outside: suspending a running thread
// parks it at its next yield, and it goes on after the resume.
TEST(OSThreads, SuspendingAnotherThreadParksItAtItsNextYield)
{
    struct Spinner {
        OSThread thread{};
        std::atomic<bool> bSuspendAsked{false};
        std::atomic<int> nTurnsAfterAsk{0};
        std::atomic<bool> bStop{false};
        static void* Main(void* pParam)
        {
            Spinner* p = static_cast<Spinner*>(pParam);
            while (!p->bStop) {
                if (p->bSuspendAsked) {
                    ++p->nTurnsAfterAsk;
                }
                OSYieldThread();
            }
            return nullptr;
        }
    } spinner;
    ASSERT_TRUE(OSCreateThread(&spinner.thread, Spinner::Main, &spinner, nullptr, 0, 31, 0));
    OSResumeThread(&spinner.thread);

    EXPECT_EQ(OSSuspendThread(&spinner.thread), 0);
    spinner.bSuspendAsked = true;
    // At most the turn in progress sees the request before the thread parks.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LE(spinner.nTurnsAfterAsk, 1);

    EXPECT_EQ(OSResumeThread(&spinner.thread), 1);
    YieldUntil([&] { return spinner.nTurnsAfterAsk >= 2; });
    spinner.bStop = true;
    OSHostReleaseThread(&spinner.thread);
}

// ---------------------------------------------------------------------------
// Mutexes

TEST(OSMutexes, TheOwnerMayLockAgainAndOthersWaitForTheLastUnlock)
{
    OSMutex mutex;
    OSInitMutex(&mutex);
    OSLockMutex(&mutex);
    OSLockMutex(&mutex);
    OSUnlockMutex(&mutex);

    std::atomic<bool> bOtherHolds{false};
    std::thread other([&] {
        OSLockMutex(&mutex);
        bOtherHolds = true;
        OSUnlockMutex(&mutex);
    });
    // Still held once: the other thread must wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(bOtherHolds);
    OSUnlockMutex(&mutex);
    other.join();
    EXPECT_TRUE(bOtherHolds);
}

TEST(OSMutexes, ExcludeEachOtherAcrossThreads)
{
    OSMutex mutex;
    OSInitMutex(&mutex);
    long nCount = 0; // guarded by the mutex only
    auto const add = [&] {
        for (int i = 0; i < 100000; ++i) {
            OSLockMutex(&mutex);
            nCount = nCount + 1;
            OSUnlockMutex(&mutex);
        }
    };
    std::thread a(add);
    std::thread b(add);
    a.join();
    b.join();
    EXPECT_EQ(nCount, 200000);
}

TEST(OSSemaphores, CountsAreTakenAndGiven)
{
    OSSemaphore sema;
    OSInitSemaphore(&sema, 2);
    EXPECT_EQ(OSWaitSemaphore(&sema), 2);
    EXPECT_EQ(OSTryWaitSemaphore(&sema), 1);
    EXPECT_EQ(OSTryWaitSemaphore(&sema), 0) << "nothing left: nothing taken";
    EXPECT_EQ(OSGetSemaphoreCount(&sema), 0);
    EXPECT_EQ(OSSignalSemaphore(&sema), 0);
    EXPECT_EQ(OSSignalSemaphore(&sema), 1);
    EXPECT_EQ(OSGetSemaphoreCount(&sema), 2);
}

TEST(OSSemaphores, AWaitBlocksUntilAnotherThreadSignals)
{
    OSSemaphore sema;
    OSInitSemaphore(&sema, 0);
    std::atomic<int> nTaken{0};
    std::thread waiter([&] {
        for (int i = 0; i < 100; ++i) {
            OSWaitSemaphore(&sema);
            ++nTaken;
        }
    });
    for (int i = 0; i < 100; ++i)
        OSSignalSemaphore(&sema);
    waiter.join();
    EXPECT_EQ(nTaken.load(), 100);
    EXPECT_EQ(OSGetSemaphoreCount(&sema), 0);
    // The cache calls are no-ops on the host's coherent memory.
    int n = 5;
    DCStoreRange(&n, sizeof n);
    DCStoreRangeNoSync(&n, sizeof n);
    PPCSync();
    EXPECT_EQ(n, 5);
}

// ---------------------------------------------------------------------------
// Kit addresses

TEST(OSAddresses, EveryArenaByteHasAnAddressBothWays)
{
    OSInit();
    OSHostArena const arenas[] = {OSHostGetMEM1Arena(), OSHostGetMEM2Arena()};
    uint32_t const bases[] = {OS_MEM1_PHYSICAL_BASE, OS_MEM2_PHYSICAL_BASE};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(arenas[i].pStart, nullptr);
        char* const pStart = static_cast<char*>(arenas[i].pStart);
        uint32_t const offsets[] = {0, 1, 31, arenas[i].nSize / 2 + 3, arenas[i].nSize - 1};
        for (uint32_t nOffset : offsets) {
            EXPECT_EQ(OSCachedToPhysical(pStart + nOffset), bases[i] + nOffset);
            EXPECT_EQ(OSPhysicalToCached(bases[i] + nOffset), pStart + nOffset);
        }
        // Nibble addresses of the last byte still fit in 32 bits.
        EXPECT_GT((bases[i] + arenas[i].nSize - 1) * 2ull, 0ull);
        EXPECT_LT((bases[i] + arenas[i].nSize - 1) * 2ull, 0x100000000ull);
        // The range reaches to the arena's end and no further.
        uint32_t nAvailable = 0;
        EXPECT_EQ(OSHostPhysicalRange(bases[i] + arenas[i].nSize - 10, 100, &nAvailable),
                  pStart + arenas[i].nSize - 10);
        EXPECT_EQ(nAvailable, 10u);
        EXPECT_EQ(OSHostPhysicalRange(bases[i] + arenas[i].nSize, 100, &nAvailable), nullptr);
        EXPECT_EQ(nAvailable, 0u);
        EXPECT_EQ(OSCachedToPhysical(pStart + arenas[i].nSize), 0u);
    }
    int nOnTheStack = 0;
    EXPECT_EQ(OSCachedToPhysical(&nOnTheStack), 0u);
    EXPECT_EQ(OSCachedToPhysical(nullptr), 0u);
    EXPECT_EQ(OSPhysicalToCached(0), nullptr);
    EXPECT_EQ(OSPhysicalToCached(OS_MEM1_PHYSICAL_BASE - 1), nullptr);
    EXPECT_EQ(OSPhysicalToCached(0xFFFFFFFFu), nullptr);
}

} // namespace
