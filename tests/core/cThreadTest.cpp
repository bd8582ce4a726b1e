#include "core/cThread.h"

#include "tests/fixtures/AssertCatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// A worker that records what each run saw.
class CountingThread : public cThread {
public:
    explicit CountingThread(cThreadPriority ePriority = THREAD_PRIORITY_LOW, unsigned int nStackSize = 0x8000)
        : cThread(ePriority, nStackSize, nullptr, 0)
    {
    }

    void Run() override
    {
        m_pSeenThread = OSGetCurrentThread();
        m_nSeenPriority = OSGetThreadPriority(OSGetCurrentThread());
        m_bSeenPrimary = InPrimary();
        m_bCompletedBeforeRun = m_nCompleted.load() == m_nRuns.load();
        ++m_nRuns;
    }
    void OnCompleted() override { ++m_nCompleted; }

    std::atomic<int> m_nRuns{0};
    std::atomic<int> m_nCompleted{0};
    std::atomic<OSThread*> m_pSeenThread{nullptr};
    std::atomic<OSPriority> m_nSeenPriority{-1};
    std::atomic<bool> m_bSeenPrimary{true};
    std::atomic<bool> m_bCompletedBeforeRun{true};
};

// Waits like WaitForFinish, but gives up after a generous deadline, so that a
// lost start fails the test instead of hanging it.
bool FinishesInTime(cThread const& thread)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (thread.IsRunning()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        cThread::Yield();
    }
    return true;
}

TEST(cThread, EachStartRunsRunOnceOnTheSameThread)
{
    CountingThread thread;
    EXPECT_FALSE(thread.IsRunning());
    OSThread* pFirstSeen = nullptr;
    for (int nRun = 1; nRun <= 3; ++nRun) {
        thread.Start();
        thread.WaitForFinish();
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_EQ(thread.m_nRuns, nRun);
        if (nRun == 1) {
            pFirstSeen = thread.m_pSeenThread;
        }
        EXPECT_EQ(thread.m_pSeenThread.load(), pFirstSeen);
    }
    EXPECT_NE(pFirstSeen, OSGetCurrentThread());
    EXPECT_TRUE(thread.m_bCompletedBeforeRun);
}

// After Run the worker clears the running flag, calls OnCompleted and only
// then parks; a Start in that gap must not be lost. A slow OnCompleted holds
// the gap open.
class SlowToCompleteThread : public CountingThread {
public:
    void OnCompleted() override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        CountingThread::OnCompleted();
    }
};

TEST(cThread, AStartRightAfterTheRunEndsIsNeverLost)
{
    SlowToCompleteThread thread;
    for (int nRun = 1; nRun <= 50; ++nRun) {
        thread.Start();
        ASSERT_TRUE(FinishesInTime(thread)) << "run " << nRun << " never finished";
    }
    thread.WaitForFinish(); // and the last OnCompleted, before destruction
    EXPECT_EQ(thread.m_nRuns, 50);
    EXPECT_EQ(thread.m_nCompleted, 50);
    EXPECT_TRUE(thread.m_bCompletedBeforeRun); // each run began after the last OnCompleted
}

TEST(cThread, WaitForFinishReturnsAfterOnCompleted)
{
    SlowToCompleteThread thread;
    for (int nRun = 1; nRun <= 3; ++nRun) {
        thread.Start();
        thread.WaitForFinish();
        EXPECT_EQ(thread.m_nCompleted, nRun);
    }
}

TEST(cThread, PriorityClassesGiveTheConsolePriorities)
{
    struct Case {
        cThread::cThreadPriority ePriority;
        OSPriority nPriority;
    };
    Case const cases[] = {
        {cThread::THREAD_PRIORITY_LOW, 31}, {cThread::THREAD_PRIORITY_NORMAL, 15}, {cThread::THREAD_PRIORITY_HIGH, 1}};
    for (Case const& c : cases) {
        CountingThread thread(c.ePriority);
        thread.Start();
        thread.WaitForFinish();
        EXPECT_EQ(thread.m_nSeenPriority, c.nPriority);
    }
    AssertCatcher asserts;
    CountingThread outside(static_cast<cThread::cThreadPriority>(3));
    EXPECT_EQ(asserts.Count(), 1);
    outside.Start();
    EXPECT_FALSE(outside.IsRunning());
}

TEST(cThread, InPrimaryOnlyOnTheThreadThatAskedFirst)
{
    EXPECT_TRUE(s_bInPrimaryThread);
    EXPECT_TRUE(cThread::InPrimary());
    CountingThread thread;
    thread.Start();
    thread.WaitForFinish();
    EXPECT_FALSE(thread.m_bSeenPrimary);
}

TEST(cThread, YieldLeavesTheCallersPriorityAsItWas)
{
    OSThread* const pSelf = OSGetCurrentThread();
    OSPriority const nOld = OSGetThreadPriority(pSelf);
    for (OSPriority nPriority : {0, 10, 31}) {
        OSSetThreadPriority(pSelf, nPriority);
        cThread::Yield();
        EXPECT_EQ(OSGetThreadPriority(pSelf), nPriority);
    }
    OSSetThreadPriority(pSelf, nOld);
}

TEST(cThread, WithoutAConsoleThreadStartDoesNothing)
{
    int32_t const nActiveBefore = OSCheckActiveThreads();
    {
        // The console refuses the thread.
        OSHostRefuseThreads(true);
        CountingThread refused;
        OSHostRefuseThreads(false);
        // The MEM1 heap cannot supply the stack.
        CountingThread noStack(cThread::THREAD_PRIORITY_LOW, 0xF0000000u);
        for (CountingThread* pThread : {&refused, &noStack}) {
            pThread->Start();
            EXPECT_FALSE(pThread->IsRunning());
            pThread->WaitForFinish();
            EXPECT_EQ(pThread->m_nRuns, 0);
        }
        EXPECT_EQ(OSCheckActiveThreads(), nActiveBefore);
    }
    EXPECT_EQ(OSCheckActiveThreads(), nActiveBefore);
}

// The stacks come from the MEM1 heap (24 MiB) and go back with the thread:
// two 14 MiB stacks never fit at once, one after the other always does.
TEST(cThread, StacksComeFromTheMEM1HeapAndGoBack)
{
    unsigned int const nBigStack = 14u << 20;
    for (int nRound = 0; nRound < 2; ++nRound) {
        CountingThread first(cThread::THREAD_PRIORITY_LOW, nBigStack);
        first.Start();
        first.WaitForFinish();
        EXPECT_EQ(first.m_nRuns, 1);
        CountingThread second(cThread::THREAD_PRIORITY_LOW, nBigStack);
        second.Start();
        EXPECT_EQ(second.m_nRuns, 0);
    }
}

TEST(cThread, DestructionEndsTheHostThread)
{
    int32_t const nActiveBefore = OSCheckActiveThreads();
    {
        CountingThread neverStarted;
        CountingThread started;
        EXPECT_EQ(OSCheckActiveThreads(), nActiveBefore + 2);
        started.Start();
        started.WaitForFinish();
    }
    EXPECT_EQ(OSCheckActiveThreads(), nActiveBefore);
}

// A static worker, as the audio streamer and the loader are, is destroyed at
// exit after its last run: the process ends cleanly.
TEST(cThreadDeathTest, AStaticThreadEndsCleanlyAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static CountingThread s_worker;
            s_worker.Start();
            s_worker.WaitForFinish();
            s_worker.Start(); // left parked after its second run
            s_worker.WaitForFinish();
            std::exit(s_worker.m_nRuns == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
