// Start-up and shutdown as the game shell runs them: the services' order
// (through a recorder in each table entry's place), a failing initialiser
// ending start-up with nothing shut down, the shutdown list's own order, the
// joined command line, the early language, the reset notification and the
// drive-error frames.
#include "game/gcGameCore.h"

#include "core/cCommandLine.h"
#include "core/cConfigBase.h"
#include "core/cFileSystem.h"
#include "core/cLanguage.h"
#include "core/cStr.h"
#include "core/cUpdateOS.h"
#include "game/gcConfiguration.h"
#include "game/gcGame.h"
#include "physics/dynamics/ePhysics.h"
#include "platform/eAudioPlatform.h"
#include "platform/eHomeButton.h"
#include "platform/eInput.h"
#include "platform/eMemCard.h"
#include "platform/eMovie.h"
#include "platform/eSafetyScreen.h"
#include "sdk/dvd.h"
#include "sdk/os.h"
#include "sdk/sc.h"
#include "sdk/vi.h"
#include "sdk/wpad.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/platform/VideoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using G = gcGameCore;

// The services of start-up and the shutdown list, in the order the game
// shell runs them.
char const* const kStartUpOrder[] = {
    "eVideoPlatform::Preinitialize",
    "gcConfiguration::Initialize",
    "eAudioPlatform::Initialize",
    "cLanguage::Initialize",
    "eVideoPlatform::Initialize",
    "eHomeButton::Initialize",
    "eInput::Initialize",
    "eSafetyScreen::Show",
    "eMemCard::Initialize",
    "eMovie::Initialize",
    "ePhysics::Initialize",
};
// This is not start-up reversed. Reversal would stop the language service before audio, but here
// audio stops first. The globals, the configuration and the file system come last, and the file
// system has no start-up entry at all. The two entries without a function name are compared by
// name alone below.
char const* const kShutdownOrder[] = {
    "ePhysics::Uninitialize",
    "eMovie::Uninitialize",
    "eMemCard::Uninitialize",
    "eInput::Uninitialize",
    "eHomeButton::Uninitialize",
    "eVideoPlatform::Uninitialize",
    "eAudioPlatform::Uninitialize",
    "cLanguage::Uninitialize",
    "gcGameGlobals",
    "gcConfiguration",
    "cFileSystem::Uninitialize",
};

// The recorders are plain functions without an object to write to, so the log and the failing
// index are shared statics. SetUp clears both.
std::vector<std::string> s_log;
// The index of the service whose recorder reports failure; -1 for none.
int s_nFailing = -1;

// A table entry is a function pointer without parameters, so a recorder can learn its index only
// as a template argument. It logs before it reports, which puts the failing service in the log
// too.
template <int I>
bool RecordStart()
{
    s_log.emplace_back(G::s_services[I].m_pName);
    return I != s_nFailing;
}
// The prefix keeps shutdown entries apart from start-up ones in the shared log, so a stop during a
// failed start-up would be noticed.
template <int I>
void RecordStop()
{
    s_log.push_back(std::string("stop ") + G::s_shutdownSteps[I].m_pName);
}

// One index pack fills both tables, which works because both have 11 entries. If one table grows
// alone, it needs a sequence of its own, or entries are missed or indexed past the end.
template <int... I>
void PutRecorders(std::integer_sequence<int, I...>)
{
    ((G::s_services[I].m_pInitialize = RecordStart<I>), ...);
    ((G::s_shutdownSteps[I].m_pUninitialize = RecordStop<I>), ...);
}

class GameCoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The ends of a run are process exits: a death test runs the binary
        // afresh, so that no thread of the services is left behind a fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The tables are writable statics shared by the whole program. They are copied here
        // because the recorders overwrite their function pointers, and TearDown copies them back.
        std::copy(std::begin(G::s_services), std::end(G::s_services), m_services.begin());
        std::copy(std::begin(G::s_shutdownSteps), std::end(G::s_shutdownSteps), m_steps.begin());
        s_log.clear();
        s_nFailing = -1;
        ResetFlags();
    }
    // Besides the tables, this takes back what a successful StartUp leaves behind: the reset
    // notification, both file error callbacks, the home button callback and the command line.
    void TearDown() override
    {
        std::copy(m_services.begin(), m_services.end(), G::s_services);
        std::copy(m_steps.begin(), m_steps.end(), G::s_shutdownSteps);
        ResetFlags();
        cSetResetNotify(nullptr);
        cFileSystem::s_errorDisplay = nullptr;
        cFileSystem::s_errorNotify = nullptr;
        eHomeButton::s_uiCallback = nullptr;
        s_sCommandLine = nullptr;
    }
    // These are the flags that table entries 3 and 6 point to, along with the early language. A
    // flag left true would make later tests behave as if the language service or input were
    // running.
    static void ResetFlags()
    {
        s_bLanguageInitialized = s_bInputInitialized = false;
        s_nLanguage = 0;
    }
    // SetUp does not call this, because the table test has to see the real functions and the frame
    // tests start the video layer themselves.
    static void UseRecorders() { PutRecorders(std::make_integer_sequence<int, G::s_nNumServices>()); }

    std::array<G::gcService, G::s_nNumServices> m_services;
    std::array<G::gcShutdownStep, G::s_nNumShutdownSteps> m_steps;
};

// The names are checked first and the functions after them, so an entry whose name and function
// were paired wrongly fails even when the order of names is right.
TEST_F(GameCoreTest, TheTablesHoldTheServicesInTheirOrder)
{
    static_assert(G::s_nNumServices == std::size(kStartUpOrder));
    static_assert(G::s_nNumShutdownSteps == std::size(kShutdownOrder));
    for (int i = 0; i < G::s_nNumServices; ++i)
        EXPECT_STREQ(G::s_services[i].m_pName, kStartUpOrder[i]) << i;
    for (int i = 0; i < G::s_nNumShutdownSteps; ++i)
        EXPECT_STREQ(G::s_shutdownSteps[i].m_pName, kShutdownOrder[i]) << i;
    // Each name stands for the function in its entry.
    using Start = bool (*)();
    // The null at index 7 stands for eSafetyScreen::Show, whose pointer is not compared; the loop
    // passes over it.
    Start const kStarts[] = {
        eVideoPlatform::Preinitialize, gcConfiguration::Initialize, eAudioPlatform::Initialize, cLanguage::Initialize,
        eVideoPlatform::Initialize,    eHomeButton::Initialize,     eInput::Initialize,         nullptr,
        eMemCard::Initialize,          eMovie::Initialize,          ePhysics::Initialize};
    for (int i = 0; i < G::s_nNumServices; ++i)
        if (kStarts[i]) {
            EXPECT_EQ(G::s_services[i].m_pInitialize, kStarts[i]) << kStartUpOrder[i];
        }
    using Stop = void (*)();
    Stop const kStops[] = {ePhysics::Uninitialize,
                           eMovie::Uninitialize,
                           eMemCard::Uninitialize,
                           eInput::Uninitialize,
                           eHomeButton::Uninitialize,
                           eVideoPlatform::Uninitialize,
                           eAudioPlatform::Uninitialize,
                           cLanguage::Uninitialize,
                           nullptr,
                           nullptr,
                           cFileSystem::Uninitialize};
    // Entries 8 and 9, the globals and the configuration, are null in kStops and so are checked by
    // name alone.
    for (int i = 0; i < G::s_nNumShutdownSteps; ++i)
        if (kStops[i]) {
            EXPECT_EQ(G::s_shutdownSteps[i].m_pUninitialize, kStops[i]) << kShutdownOrder[i];
        }
    // Start-up reports progress through these pointers. Index 3 is the language service and index
    // 6 is input.
    EXPECT_EQ(G::s_services[3].m_pbStarted, &s_bLanguageInitialized);
    EXPECT_EQ(G::s_services[6].m_pbStarted, &s_bInputInitialized);
}

TEST_F(GameCoreTest, StartUpRunsEveryServiceInOrderWithTheCallbacksInstalled)
{
    UseRecorders();
    // Arguments apart in memory: the line is built anew, not joined in place.
    std::string const args[] = {"game", "/map=Harbour", "/region0=dock"};
    char const* const argv[] = {args[0].c_str(), args[1].c_str(), args[2].c_str()};
    // All services succeed here, because s_nFailing is -1 and no index equals it.
    ASSERT_TRUE(G::StartUp(3, argv));
    EXPECT_EQ(s_log, std::vector<std::string>(std::begin(kStartUpOrder), std::end(kStartUpOrder)));
    // The recorders never touch the flags, so it is StartUp that sets them, through m_pbStarted.
    EXPECT_TRUE(s_bLanguageInitialized);
    EXPECT_TRUE(s_bInputInitialized);
    EXPECT_STREQ(s_sCommandLine, "game /map=Harbour /region0=dock");
    cStr value;
    EXPECT_TRUE(cGetCommandLineValue("map", &value));
    // The lookup gives the value in lower case, although the stored line above still has its
    // capital.
    EXPECT_STREQ(value.Get(), "harbour");
    EXPECT_EQ(cFileSystem::s_errorDisplay, DisplayFileError);
    EXPECT_EQ(cFileSystem::s_errorNotify, gcGame::FileSystemError);
    EXPECT_EQ(eHomeButton::s_uiCallback, gcGameCoreOnSystemUI);
    // cSetResetNotify returns the callback it replaces, so passing null both reads the installed
    // one and removes it.
    EXPECT_EQ(cSetResetNotify(nullptr), ResetNotify);
}

TEST_F(GameCoreTest, AFailingServiceEndsStartUpWithNothingShutDown)
{
    UseRecorders();
    char const* const argv[] = {"game"};
    // Each service takes its turn at failing. For k = 3 the log holds the four names up to the
    // language service, and its flag stays false because 3 > 3 does not hold; from k = 4 on it is
    // true. The exact log also rules out any stop entry.
    for (int k = 0; k < G::s_nNumServices; ++k) {
        SCOPED_TRACE(kStartUpOrder[k]);
        s_log.clear();
        // Without this, a flag set in one round would still be true in the next and hide a StartUp
        // that failed to set it.
        ResetFlags();
        s_nFailing = k;
        EXPECT_FALSE(G::StartUp(1, argv));
        EXPECT_EQ(s_log, std::vector<std::string>(kStartUpOrder, kStartUpOrder + k + 1));
        EXPECT_EQ(s_bLanguageInitialized, k > 3);
        EXPECT_EQ(s_bInputInitialized, k > 6);
        // This holds even when the last service fails, so the home button callback is installed
        // only after all of them have succeeded.
        EXPECT_EQ(eHomeButton::s_uiCallback, nullptr);
    }
}

TEST_F(GameCoreTest, ShutDownRunsItsOwnListNotTheReverseOfStartUp)
{
    UseRecorders();
    G::ShutDown();
    std::vector<std::string> expected;
    for (char const* pName : kShutdownOrder)
        expected.push_back(std::string("stop ") + pName);
    EXPECT_EQ(s_log, expected);
}

TEST_F(GameCoreTest, JoinsArgumentsBySingleBlanks)
{
    // An empty argument still gets its separator, so "game", "" and "/x" give two blanks in a row.
    // Quotes pass through untouched, and no arguments at all give null rather than an empty line.
    struct Case {
        std::vector<std::string> args;
        char const* pLine;
    };
    Case const kCases[] = {
        {{"game"}, "game"},
        {{"game", "/map=a", "/cinematic=\"two words\""}, "game /map=a /cinematic=\"two words\""},
        {{"game", "", "/x"}, "game  /x"},
        {{}, nullptr},
    };
    for (Case const& c : kCases) {
        // The array borrows pointers from the strings of the case, which outlive the call.
        std::vector<char const*> argv;
        for (std::string const& arg : c.args)
            argv.push_back(arg.c_str());
        char const* pLine = G::JoinArguments(static_cast<int>(argv.size()), argv.data());
        if (!c.pLine)
            EXPECT_EQ(pLine, nullptr);
        else
            EXPECT_STREQ(pLine, c.pLine);
    }
}

TEST_F(GameCoreTest, TheEarlyLanguageComesFromTheLowByteOfTheConsoleLanguage)
{
    struct Case {
        uint32_t nCode;
        int32_t nLanguage;
    };
    // The last three rows test the masking. 0x103 has the low byte 3, French, and gives 2; 0xFF04
    // has the low byte 4, Spanish, and gives 1. 0x7F matches no language and falls back to 0, as
    // Japanese, Chinese and Korean do.
    Case const kCases[] = {{SC_LANG_ENGLISH, 0},
                           {SC_LANG_SPANISH, 1},
                           {SC_LANG_FRENCH, 2},
                           {SC_LANG_GERMAN, 3},
                           {SC_LANG_DUTCH, 4},
                           {SC_LANG_ITALIAN, 5},
                           {SC_LANG_JAPANESE, 0},
                           {SC_LANG_SIMP_CHINESE, 0},
                           {SC_LANG_TRAD_CHINESE, 0},
                           {SC_LANG_KOREAN, 0},
                           {0x103, 2},
                           {0xFF04, 1},
                           {0x7F, 0}};
    for (Case const& c : kCases)
        EXPECT_EQ(G::LanguageFromConsole(c.nCode), c.nLanguage) << c.nCode;
}

TEST_F(GameCoreTest, DriveErrorTextsByStatusAndLanguage)
{
    cConfigWii core(nullptr);
    cConfigBase::s_pInstance = &core;
    // The percent sign is deliberate: the title has to reach the text as data, since it would be
    // misread if it were used as a format string.
    core.m_sTitle.Set("%s", "100% Quasar");
    struct Case {
        int32_t nLanguage, nStatus;
        char const* pText;
    };
    // Statuses 5 and 6 give an empty text, and languages outside 0 to 2, the negative one
    // included, give the English text. Accented letters are single bytes. One French literal is
    // split after \xE9 because a hex escape takes in every hex digit that follows, and the next
    // letter is an f.
    Case const kCases[] = {
        {0, 0, "The disc could not be read.\nRefer to the Wii Operations Manual\nfor details."},
        {0, 1, "Please insert the\n100% Quasar disc."},
        {0, 3, "Please insert the\n100% Quasar disc."},
        {0, 4,
         "An error has occurred.\n\nPress the Eject Button, remove the\ndisc, and turn off the power\nto the "
         "console.\nPlease read the Wii Operations Manual\nfor further instructions."},
        {0, 5, ""},
        {1, 2, "La tapa est\xE1 abierta.\nSi quieres seguir jugando,\ndebes cerrar la tapa."},
        {1, 3, "Por favor, inserta el disco\n100% Quasar."},
        {2, 0,
         "Impossible de lire le disque.\nVeuillez vous r\xE9"
         "f\xE9rer au\nMode d'emploi de la Wii\npour plus de d\xE9tails."},
        {2, 2, "Le couvercle est ouvert.\nPour continuer \xE0 jouer,\nveuillez fermer le couvercle."},
        // German and the languages after it have no texts: English ones.
        {3, 2, "The Disc Cover is open.\nIf you want to continue the game,\nplease close the Disc Cover."},
        {cLanguage::cLanguages_Japanese + 1, 1, "Please insert the\n100% Quasar disc."},
        {11, 5, ""},
        {-1, 1, "Please insert the\n100% Quasar disc."},
        {0, 6, ""},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.nLanguage << "/" << c.nStatus);
        cStr text;
        G::FormatDriveError(c.nLanguage, c.nStatus, &text);
        EXPECT_STREQ(text.Get(), c.pText);
    }
}

TEST_F(GameCoreTest, DriveErrorTextsKeepAtMost255Characters)
{
    cStr text;
    G::FormatDriveError(0, 1, &text);
    EXPECT_STREQ(text.Get(), "Please insert the\n disc."); // no core record: an empty title
    cConfigWii core(nullptr);
    cConfigBase::s_pInstance = &core;
    // The title alone is 255 characters long. The words before it, with their line break, take 18,
    // so 237 letters of the title fit and the ending " disc." is cut off.
    core.m_sTitle.Set("%s", std::string(255, 'T').c_str());
    G::FormatDriveError(0, 1, &text);
    EXPECT_EQ(std::string(text.Get()), "Please insert the\n" + std::string(255 - 18, 'T'));
}

// The reset notification: the kit's end of each kind, the black screen and
// the remote controllers shut down first, and rumble stopped only once input
// has started.
class ResetNotifyTest : public GameCoreTest {
protected:
    // The host's controller and video state is cleared before VIInit, so the counts that the tests
    // read begin afresh.
    void SetUp() override
    {
        GameCoreTest::SetUp();
        WPADHostReset();
        VIHostReset();
        VIHostSetVirtualRetrace(true);
        VIInit();
    }
    void TearDown() override
    {
        WPADHostReset();
        VIHostReset();
        GameCoreTest::TearDown();
    }
    // The sum runs over the four controller channels, so one command to each gives 4.
    static uint32_t MotorCommands()
    {
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n += WPADHostGetRecord(i)->m_nMotorCommands;
        return n;
    }
};

TEST_F(ResetNotifyTest, EachKindEndsTheRunWithTheKitsCode)
{
    struct Case {
        int nKind;
        int nCode;
    };
    Case const kCases[] = {{0, 80}, {1, 0}, {2, 81}, {3, 82}};
    // EXPECT_EXIT runs the call in a child process, so ending the run there neither stops this
    // loop nor changes the state of the parent.
    for (Case const& c : kCases)
        EXPECT_EXIT(ResetNotify(c.nKind), testing::ExitedWithCode(c.nCode), "") << c.nKind;
}

TEST_F(ResetNotifyTest, AnotherKindSilencesTheConsoleAndReturns)
{
    // The count is taken as a difference, because retraces may have passed before the call.
    uint32_t const nRetraces = VIGetRetraceCount();
    ResetNotify(4);
    // This is read before the second ResetNotify below, so it counts the first call alone.
    EXPECT_EQ(WPADHostGetShutdowns(), 1u);
    EXPECT_TRUE(VIHostIsBlack());
    EXPECT_EQ(VIGetRetraceCount() - nRetraces, 2u);
    // Input has not started: no rumble call.
    EXPECT_EQ(MotorCommands(), 0u);
    // The flag is set by hand without starting input. It is enough to let the rumble calls
    // through, one for each of the four channels.
    s_bInputInitialized = true;
    ResetNotify(-1);
    EXPECT_EQ(MotorCommands(), 4u);
}

// The drive-error frame as the video interface shows it.
class DriveErrorFrameTest : public GameCoreTest {
protected:
    // Preinitialize has to come before Initialize, as in the start-up table. s_bLoad begins false
    // so that Show can tell that DisplayFileError sets it.
    void SetUp() override
    {
        GameCoreTest::SetUp();
        ResetVideoStatics();
        OSHostSetTimeSource(VideoTestClock::Now);
        ASSERT_TRUE(eVideoPlatform::Preinitialize());
        ASSERT_TRUE(eVideoPlatform::Initialize());
        eSafetyScreen::s_bLoad = false;
    }
    void TearDown() override
    {
        // The drive state is cleared and the file status asked for once more before the video
        // layer goes down, so the next test does not begin with this one's drive error.
        DVDHostSetDriveStatus(DVD_STATE_END);
        cFileSystem::GetFileStatus();
        eVideoPlatform::Uninitialize();
        ResetVideoStatics();
        eSafetyScreen::s_bLoad = true;
        GameCoreTest::TearDown();
    }
    // Shows the frame of a kit drive state with the core record's title.
    // The video layer shows a frame at the flip after the one that ended
    // it, so the frame is drawn twice, as the drive-error loop draws it
    // once per pass.
    static void Show(int32_t nDriveState)
    {
        DVDHostSetDriveStatus(nDriveState);
        cConfigWii core(nullptr);
        // The core record lives on this function's stack, so both draws have to happen before it
        // returns.
        cConfigBase::s_pInstance = &core;
        core.m_sTitle.Set("%s", "Quasar Quarry");
        DisplayFileError();
        EXPECT_TRUE(eSafetyScreen::s_bLoad);
        DisplayFileError();
    }
};

TEST_F(DriveErrorFrameTest, FramesByStatusAndLanguage)
{
    struct Case {
        int32_t nDriveState;
        int32_t nLanguage;
        bool bLanguageService;
        char const* pGolden;
    };
    Case const kCases[] = {
        {DVD_STATE_NO_DISK, 0, false, "drive-error-no-disc-english"},
        {DVD_STATE_COVER_OPEN, 2, false, "drive-error-cover-open-french"},
        {DVD_STATE_RETRY, 1, false, "drive-error-retry-spanish"},
        // Once the language service runs, its language counts: Japanese has
        // no texts and shows the English ones.
        {DVD_STATE_NO_DISK, 2, true, "drive-error-no-disc-english"},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pGolden);
        s_nLanguage = c.nLanguage;
        // While the flag is false, s_nLanguage decides: 2 gives the French frame although the
        // console is set to Japanese. In the last case the flag is true and s_nLanguage is 2
        // again, yet the English frame appears, so the early language no longer counts.
        s_bLanguageInitialized = c.bLanguageService;
        ASSERT_TRUE(SCHostSetLanguage(SC_LANG_JAPANESE));
        Show(c.nDriveState);
        EXPECT_GOLDEN_SHOWN_FRAME(c.pGolden);
    }
}

TEST_F(DriveErrorFrameTest, NoErrorShowsAnEmptyBlackFrame)
{
    uint32_t const nFrames = VIHostGetFrameCount();
    Show(DVD_STATE_END);
    // Show draws twice and each draw ends one frame, so a drive without an error still adds two.
    EXPECT_EQ(VIHostGetFrameCount(), nFrames + 2);
    EXPECT_GOLDEN_SHOWN_FRAME("drive-error-none");
}

// Unless the error is fatal the frame polls the reset state, which carries
// out a pending request.
TEST_F(DriveErrorFrameTest, PollsTheResetStateUnlessFatal)
{
    // The exit code tells which path ran. A poll that carries out the restart ends the process
    // with 9 inside the first draw; if nothing polls, both draws finish and the code is 7. _Exit
    // leaves at once, without running destructors or exit handlers.
    auto const showWithPendingRestart = [](int32_t nDriveState) {
        cSetResetNotify([](int) { std::_Exit(9); });
        cForceRestart();
        Show(nDriveState);
        std::_Exit(7);
    };
    EXPECT_EXIT(showWithPendingRestart(DVD_STATE_NO_DISK), testing::ExitedWithCode(9), "");
    // A fatal error leaves the pending restart alone, so the notification never runs.
    EXPECT_EXIT(showWithPendingRestart(DVD_STATE_FATAL_ERROR), testing::ExitedWithCode(7), "");
}

} // namespace
