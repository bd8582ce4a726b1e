// The deterministic mode: a clock moved by the retrace alone, alarms and the
// mix run at each retrace on the waiting thread, a resume that returns once
// the worker has parked or ended, and drive reads finished inside the call.
#include "sdk/virtual_time.h"

#include "sdk/ax.h"
#include "sdk/dvd.h"
#include "sdk/os.h"
#include "sdk/vi.h"
#include "tests/fixtures/LoaderThread.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace {

class VirtualTimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        AXHostReset();
        OSHostCancelAllAlarms();
        char const* argv[] = {"game", "--vi-frames=3", "--host-virtual-time"};
        ASSERT_TRUE(HostVirtualTimeLoad(3, argv));
        ASSERT_TRUE(HostIsVirtualTime());
    }
    void TearDown() override
    {
        OSHostCancelAllAlarms();
        AXHostReset();
        HostSetVirtualTime(false);
    }
};

// The clock starts at 2020-01-01 00:00:00 and moves by one retrace's ticks
// at each retrace, the remainder carried: 37 retraces are 37,500,000 ticks
// exactly, 5,994 are 100 seconds; nothing else moves it.
TEST_F(VirtualTimeTest, TheClockStartsAtAFixedCalendarTimeAndMovesOnlyWithTheRetrace)
{
    EXPECT_EQ(OSGetTime(), HOST_VIRTUAL_TIME_START);
    OSCalendarTime calendar{};
    OSTicksToCalendarTime(OSGetTime(), &calendar);
    EXPECT_EQ(calendar.year, 2020);
    EXPECT_EQ(calendar.mon, 0);
    EXPECT_EQ(calendar.mday, 1);
    EXPECT_EQ(calendar.hour * 3600 + calendar.min * 60 + calendar.sec, 0);
    EXPECT_EQ(calendar.wday, 3) << "a Wednesday";
    EXPECT_EQ(OSTime{HOST_VIRTUAL_TIME_SECONDS - 946684800u} * 60750000, HOST_VIRTUAL_TIME_START)
        << "the seed's calendar seconds are the same moment";

    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(OSGetTime(), HOST_VIRTUAL_TIME_START) << "host time passing moves nothing";

    struct Step {
        uint64_t nRetraces;
        OSTime nTicks; // since the start
    } const steps[] = {{1, 1013513}, {2, 2027027}, {37, 37500000}, {5994, 6075000000}};
    uint64_t nDone = 0;
    for (Step const& step : steps) {
        while (nDone < step.nRetraces) {
            VIWaitForRetrace();
            ++nDone;
        }
        EXPECT_EQ(HostGetVirtualRetraces(), step.nRetraces);
        EXPECT_EQ(OSGetTime() - HOST_VIRTUAL_TIME_START, step.nTicks) << step.nRetraces << " retraces";
    }
    OSTicksToCalendarTime(OSGetTime(), &calendar);
    EXPECT_EQ(calendar.min * 60 + calendar.sec, 100);
    EXPECT_EQ(calendar.msec, 0);

    // Switched on again, the clock is back at its start.
    HostSetVirtualTime(true);
    EXPECT_EQ(OSGetTime(), HOST_VIRTUAL_TIME_START);
}

// Switched off, every stand-in is back on the host: the host's clock (the
// current calendar, not 2020), real retraces.
TEST_F(VirtualTimeTest, SwitchedOffTheHostsClockAndRetraceAreBack)
{
    HostSetVirtualTime(false);
    EXPECT_FALSE(HostIsVirtualTime());
    OSCalendarTime calendar{};
    OSTicksToCalendarTime(OSGetTime(), &calendar);
    EXPECT_GT(calendar.year, 2020);
    VIInit();
    auto const t0 = std::chrono::steady_clock::now();
    VIWaitForRetrace();
    VIWaitForRetrace();
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(15)) << "a real retrace waits";
    char const* argv[] = {"game", "--host-virtual-timer", "--vi-window"};
    HostVirtualTimeLoad(3, argv);
    EXPECT_FALSE(HostIsVirtualTime()) << "only the exact option switches it on";
}

struct AlarmRun {
    OSTime nFire;
    std::thread::id thread;
};
std::vector<AlarmRun> s_alarmRuns;
void RecordAlarm(OSAlarm* pAlarm, OSContext*) { s_alarmRuns.push_back({pAlarm->fire, std::this_thread::get_id()}); }

struct MixedFrame {
    uint64_t nFramesAtCallback;
    OSTime nTime;
};
std::vector<MixedFrame> s_mixed;
void RecordMix() { s_mixed.push_back({AXHostGetFrameCount(), OSGetTime()}); }

// At each retrace, on the waiting thread: first the alarms due, then every
// audio frame due by the new clock; no kit thread runs either of them.
TEST_F(VirtualTimeTest, AlarmsAndTheMixRunAtEachRetraceOnTheWaitingThread)
{
    s_alarmRuns.clear();
    s_mixed.clear();
    AXInit();
    AXRegisterCallback(RecordMix);
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    constexpr OSTime kPeriod = 303750; // 5 ms
    OSSetPeriodicAlarm(&alarm, OSGetTime() + kPeriod, kPeriod, RecordAlarm);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(s_alarmRuns.empty()) << "no alarm thread";
    EXPECT_TRUE(s_mixed.empty()) << "no mixer thread";

    for (int i = 0; i < 60; ++i)
        VIWaitForRetrace();
    OSTime const nGone = OSGetTime() - HOST_VIRTUAL_TIME_START;
    EXPECT_EQ(AXHostGetFrameCount(), uint64_t(nGone / AX_FRAME_TICKS)) << "every frame due, none more";
    ASSERT_EQ(s_alarmRuns.size(), size_t(nGone / kPeriod)) << "every period due";
    for (size_t i = 0; i < s_alarmRuns.size(); ++i) {
        EXPECT_EQ(s_alarmRuns[i].thread, std::this_thread::get_id());
        EXPECT_EQ(s_alarmRuns[i].nFire, HOST_VIRTUAL_TIME_START + OSTime(i + 2) * kPeriod) << "fire moved on";
    }
    // Frames are mixed after the clock moved: none is mixed ahead of it.
    ASSERT_FALSE(s_mixed.empty());
    for (MixedFrame const& frame : s_mixed)
        EXPECT_LE(HOST_VIRTUAL_TIME_START + OSTime(frame.nFramesAtCallback + 1) * AX_FRAME_TICKS, frame.nTime);
    OSCancelAlarm(&alarm);
    AXRegisterCallback(nullptr);
}

// The mix as a WAV file: 32,000 sample pairs a second of the virtual clock,
// the same bytes on every run.
TEST_F(VirtualTimeTest, TheSoundFileFollowsTheVirtualClock)
{
    TempDir temp;
    std::vector<char> runs[2];
    for (std::vector<char>& bytes : runs) {
        HostSetVirtualTime(true);
        std::string const path = (temp.Path() / "run.wav").string();
        ASSERT_TRUE(AXHostOpenWav(path.c_str()));
        AXInit();
        for (int i = 0; i < 2997; ++i) // 50 seconds
            VIWaitForRetrace();
        AXQuit();
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_EQ(bytes.size(), 44u + 50u * AX_SAMPLE_RATE * 4);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// A worker resumed in this mode has done its work by the time the resume
// returns, however long it takes; a start on a cThread runs its job whole;
// a thread whose function returns ends the wait too.
TEST_F(VirtualTimeTest, AResumeReturnsOnceTheWorkerHasParkedOrEnded)
{
    LoaderThread loader;
    for (int i = 0; i < 3; ++i) {
        std::atomic<int> nSteps{0};
        loader.StartJob([&] {
            for (int n = 0; n < 5; ++n) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ++nSteps;
            }
        });
        EXPECT_EQ(nSteps.load(), 5) << "the job ran whole inside Start";
        EXPECT_FALSE(loader.IsRunning());
    }

    struct Once {
        std::atomic<bool> bDone{false};
        static void* Run(void* pSelf)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            static_cast<Once*>(pSelf)->bDone = true;
            return nullptr;
        }
    } once;
    OSThread thread{};
    ASSERT_TRUE(OSCreateThread(&thread, Once::Run, &once, nullptr, 0, 16, 0));
    EXPECT_EQ(OSResumeThread(&thread), 1);
    EXPECT_TRUE(once.bDone.load()) << "the function returned before the resume did";
    OSHostReleaseThread(&thread);

    // A thread that stays suspended (count 2 to 1) is not waited for.
    OSThread parked{};
    ASSERT_TRUE(OSCreateThread(&parked, Once::Run, &once, nullptr, 0, 16, 0));
    OSSuspendThread(&parked);
    once.bDone = false;
    EXPECT_EQ(OSResumeThread(&parked), 2);
    EXPECT_FALSE(once.bDone.load());
    OSHostReleaseThread(&parked);
}

struct ReadDone {
    int32_t nResult = 0;
    std::thread::id thread;
    int nCalls = 0;
};
ReadDone s_readDone;
void RecordRead(int32_t nResult, DVDFileInfo*)
{
    s_readDone.nResult = nResult;
    s_readDone.thread = std::this_thread::get_id();
    ++s_readDone.nCalls;
}

// A drive read is carried out, its callback made, before the call that
// queued it returns; a read held back by a drive problem still waits for
// the worker.
TEST_F(VirtualTimeTest, ADriveReadIsDoneBeforeTheCallThatQueuedItReturns)
{
    TempDir temp;
    std::vector<char> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 1);
    std::ofstream(temp.Path() / "file.bin", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    std::string const previousRoot = DVDHostGetRoot();
    ASSERT_TRUE(DVDHostSetRoot(temp.Path().c_str()));
    DVDInit();
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("file.bin", &info));
    alignas(32) uint8_t buffer[128];
    for (int i = 0; i < 3; ++i) {
        s_readDone = {};
        std::memset(buffer, 0xEE, sizeof buffer);
        ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 128, 0, RecordRead, 2));
        EXPECT_EQ(DVDGetCommandBlockStatus(&info.cb), DVD_STATE_END);
        EXPECT_EQ(s_readDone.nCalls, 1);
        EXPECT_EQ(s_readDone.nResult, 128);
        EXPECT_EQ(s_readDone.thread, std::this_thread::get_id());
        EXPECT_EQ(std::memcmp(buffer, bytes.data(), bytes.size()), 0);
        EXPECT_EQ(buffer[100], 0) << "the tail past the file's end reads as zeros";
    }

    DVDHostSetDriveStatus(DVD_STATE_COVER_OPEN);
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 128, 0, nullptr, 2));
    EXPECT_EQ(DVDGetCommandBlockStatus(&info.cb), DVD_STATE_WAITING);
    DVDHostSetDriveStatus(DVD_STATE_END);
    while (DVDGetCommandBlockStatus(&info.cb) != DVD_STATE_END)
        std::this_thread::yield();
    DVDClose(&info);
    DVDHostSetRoot(previousRoot.c_str());
}

} // namespace
