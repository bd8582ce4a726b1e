#include "core/cUpdateOS.h"

#include "core/cFileSystem.h"
#include "core/cSaveRegion.h"
#include "sdk/dvd.h"
#include "sdk/os.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<int> g_notified;

void RecordNotify(int nRequest) { g_notified.push_back(nRequest); }

// What the game's notification does after silencing the console: the handler
// of the request kind.
void HandleNotify(int nRequest)
{
    switch (nRequest) {
    case cResetRequest_Reset: cHandleReset();
    case cResetRequest_PowerOff: cHandleShutdown();
    case cResetRequest_SysMenu: cHandleSysMenu();
    case cResetRequest_DataMenu: cHandleDataMenu();
    }
}

std::vector<int> g_driveErrors;

void RecordDriveError(cFileSystem::cFileStatus status)
{
    g_driveErrors.push_back(status);
    g_notified.push_back(-1); // marks the order of the two reports
}

struct RunEnded {
    int nExitCode;
};

void ThrowRunEnded(int nExitCode) { throw RunEnded{nExitCode}; }

// The request state lives for the whole run and nothing clears it; each test
// starts from the state of a fresh program and leaves it so.
class cUpdateOSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        Clear();
    }
    void TearDown() override { Clear(); }

    static void Clear()
    {
        for (std::atomic<bool>* pFlag :
             {&s_bResetPressed, &s_bPowerPressed, &s_bSysMenu, &s_bDataMenu, &s_bResetDisabled})
            pFlag->store(false);
        s_resetNotify = nullptr;
        s_bQuit = false;
        s_bAppRestart = s_bAppRestarted = s_bAppQuickStarted = false;
        g_notified.clear();
        g_driveErrors.clear();
    }
};

} // namespace

TEST_F(cUpdateOSTest, FirstPendingRequestIsCarriedOutInOrder)
{
    struct Case {
        void (*pRaise)();
        int nRequest;
    };
    Case const cases[] = {
        {[] {
             cForceDataMenu();
             cForceSysMenu();
             cPowerCallback();
             cResetCallback();
         },
         cResetRequest_Reset},
        {[] {
             cForceDataMenu();
             cForceShutdown();
             cForceSysMenu();
         },
         cResetRequest_PowerOff},
        {[] {
             cForceDataMenu();
             cForceSysMenu();
         },
         cResetRequest_SysMenu},
        {[] { cForceDataMenu(); }, cResetRequest_DataMenu},
        {[] { cForceRestart(); }, cResetRequest_Reset},
    };
    for (Case const& c : cases) {
        Clear();
        cSetResetNotify(RecordNotify);
        c.pRaise();
        EXPECT_TRUE(cCheckResetState());
        EXPECT_EQ(g_notified, std::vector<int>{c.nRequest});
    }
}

TEST_F(cUpdateOSTest, NothingPendingCallsNothing)
{
    cSetResetNotify(RecordNotify);
    cQuitApp(); // noted, but not a request
    EXPECT_TRUE(s_bQuit);
    EXPECT_FALSE(cCheckResetState());
    EXPECT_TRUE(cUpdateOS());
    EXPECT_TRUE(g_notified.empty());
}

TEST_F(cUpdateOSTest, DisabledResetHoldsEveryRequest)
{
    cSetResetNotify(RecordNotify);
    cForceRestart();
    cForceShutdown();
    cForceSysMenu();
    cForceDataMenu();
    cDisableReset();
    EXPECT_FALSE(cCheckResetState());
    EXPECT_TRUE(cUpdateOS());
    EXPECT_TRUE(g_notified.empty());
    EXPECT_TRUE(cCheckPowerButton()); // the requests stay noted
}

TEST_F(cUpdateOSTest, DetachedNotificationHoldsARequestUntilItIsBack)
{
    EXPECT_EQ(cSetResetNotify(RecordNotify), nullptr);
    // The save-storage operations detach the notification around their call.
    cResetNotify const pKept = cSetResetNotify(nullptr);
    EXPECT_EQ(pKept, &RecordNotify);
    cPowerCallback();
    EXPECT_TRUE(cCheckResetState()); // reported, not carried out
    EXPECT_TRUE(g_notified.empty());

    EXPECT_EQ(cSetResetNotify(pKept), nullptr);
    EXPECT_TRUE(cUpdateOS());
    EXPECT_EQ(g_notified, std::vector<int>{cResetRequest_PowerOff});
    // The flag stays set: every later poll carries it out again.
    cCheckResetState();
    EXPECT_EQ(g_notified.size(), 2u);
}

TEST_F(cUpdateOSTest, PollReportsADriveThatIsNotReadyBeforeTheRequests)
{
    auto* const pPrevious = cFileSystem::s_errorNotify;
    cFileSystem::s_errorNotify = RecordDriveError;
    cSetResetNotify(RecordNotify);

    EXPECT_TRUE(cUpdateOS());
    EXPECT_TRUE(g_driveErrors.empty()); // a ready drive is not reported

    struct Case {
        int32_t nDriveState;
        int nStatus;
    };
    Case const cases[] = {
        {DVD_STATE_COVER_OPEN, cFileSystem::cFileStatus_CoverOpen},
        {DVD_STATE_NO_DISK, cFileSystem::cFileStatus_NoDisc},
        {DVD_STATE_WRONG_DISK, cFileSystem::cFileStatus_WrongDisc},
        {DVD_STATE_RETRY, cFileSystem::cFileStatus_Retry},
    };
    cForceSysMenu();
    for (Case const& c : cases) {
        g_driveErrors.clear();
        g_notified.clear();
        DVDHostSetDriveStatus(c.nDriveState);
        EXPECT_TRUE(cUpdateOS());
        EXPECT_EQ(g_driveErrors, std::vector<int>{c.nStatus});
        EXPECT_EQ(g_notified, (std::vector<int>{-1, cResetRequest_SysMenu}));
    }

    // A fatal drive error is reported and holds every request from then on.
    g_notified.clear();
    DVDHostSetDriveStatus(DVD_STATE_FATAL_ERROR);
    EXPECT_TRUE(cUpdateOS());
    EXPECT_EQ(g_notified, std::vector<int>{-1});
    EXPECT_TRUE(s_bResetDisabled.load());

    DVDHostSetDriveStatus(DVD_STATE_END);
    cFileSystem::GetFileStatus(); // back to ready for the tests that follow
    cFileSystem::s_errorNotify = pPrevious;
}

TEST_F(cUpdateOSTest, ButtonsOfTheHostReachTheRequestFlags)
{
    // The host's signal handlers stay installed: keep them out of this process.
    EXPECT_EXIT(
        {
            cSetResetPowerCallbacks();
            raise(SIGTERM);
            bool const bPower = s_bPowerPressed.load() && !s_bResetPressed.load();
            OSHostPressResetButton();
            std::_Exit(bPower && s_bResetPressed.load() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(cUpdateOSTest, EachRequestEndsTheRunWithItsExitCode)
{
    struct Case {
        void (*pRaise)();
        int nExitCode;
    };
    Case const cases[] = {
        {cForceRestart, OS_EXIT_RESTART},
        {cForceShutdown, OS_EXIT_SHUTDOWN},
        {cForceSysMenu, OS_EXIT_RETURN_TO_MENU},
        {cForceDataMenu, OS_EXIT_RETURN_TO_DATA_MANAGER},
    };
    for (Case const& c : cases) {
        EXPECT_EXIT(
            {
                cSetResetNotify(HandleNotify);
                c.pRaise();
                cUpdateOS();
                std::_Exit(99); // not reached
            },
            ::testing::ExitedWithCode(c.nExitCode), "");
    }
}

TEST_F(cUpdateOSTest, ResetHandsTheSaveRegionToTheNextRun)
{
    unsigned char* const pKept = static_cast<unsigned char*>(OSHostGetSaveRegionMemory());
    unsigned char savedKit[OS_SAVE_REGION_SIZE];
    uint8_t savedRegion[cSaveRegion::s_nSize];
    std::memcpy(savedKit, pKept, sizeof savedKit);
    std::memcpy(savedRegion, cSaveRegion::s_resetSaveRegion, sizeof savedRegion);

    // What the previous run handed on comes back at start-up...
    for (unsigned int i = 0; i < OS_SAVE_REGION_SIZE; ++i)
        pKept[i] = static_cast<unsigned char>(i * 3 + 1);
    cSaveRegion::HandleRestoreSaveRegion();
    EXPECT_EQ(std::memcmp(cSaveRegion::s_resetSaveRegion, pKept, cSaveRegion::s_nSize), 0);

    // ...and a reset hands the block on again, declared as the save region,
    // before the program restarts with reset code 1.
    cSaveRegion::s_resetSaveRegion[0] = 0xEE;
    cSaveRegion::s_resetSaveRegion[127] = 0x77;
    std::memset(pKept, 0, OS_SAVE_REGION_SIZE);
    OSHostExitHandler const pPrevious = OSHostSetExitHandler(ThrowRunEnded);
    try {
        cHandleReset();
    } catch (RunEnded const& ended) {
        EXPECT_EQ(ended.nExitCode, OS_EXIT_RESTART);
    }
    OSHostSetExitHandler(pPrevious);
    EXPECT_EQ(std::memcmp(pKept, cSaveRegion::s_resetSaveRegion, cSaveRegion::s_nSize), 0);
    EXPECT_EQ(pKept[0], 0xEE);
    EXPECT_EQ(pKept[127], 0x77);
    void* pStart = nullptr;
    void* pEnd = nullptr;
    OSGetSaveRegion(&pStart, &pEnd);
    EXPECT_EQ(pStart, pKept);
    EXPECT_EQ(pEnd, pKept + OS_SAVE_REGION_SIZE);
    EXPECT_EQ(OSHostGetLastResetCode(), 1u);

    std::memcpy(pKept, savedKit, sizeof savedKit);
    std::memcpy(cSaveRegion::s_resetSaveRegion, savedRegion, sizeof savedRegion);
}

TEST_F(cUpdateOSTest, SoftRestartFlags)
{
    // The game's outer loop: a run that asks to run again...
    cRestartApp(false);
    cRestartApp(true);
    cRestartedApp(cIsAppRestarting());
    // ...and the run after it.
    cRestartApp(false);
    EXPECT_TRUE(cIsAppRestarted());
    EXPECT_FALSE(cIsAppRestarting());

    EXPECT_FALSE(cIsAppQuickStarted());
    cSetAppQuickStarted(true);
    EXPECT_TRUE(cIsAppQuickStarted());
}

TEST(cSetFlag, SetsOrClearsTheMaskBits)
{
    unsigned int nFlags = 0b1010;
    cSetFlag(nFlags, 0b0110, true);
    EXPECT_EQ(nFlags, 0b1110u);
    nFlags = 0b1010;
    cSetFlag(nFlags, 0b0110, false);
    EXPECT_EQ(nFlags, 0b1000u);
}
