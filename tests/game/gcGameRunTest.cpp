// The game's run: the game's per-frame update, the callbacks through which
// the lower layers reach the game (the home-button menu, the network, the
// drive), movies on the kit's clock, the game loop's first map and the whole
// run with start-up and shutdown.
#include "game/gcGame.h"

#include "camera/gcCinematic.h"
#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "core/cFileSystem.h"
#include "game/gcConfig.h"
#include "game/gcGameCore.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "platform/eHomeButton.h"
#include "platform/eInputJoystick.h"
#include "platform/eUser.h"
#include "core/cCommandLine.h"
#include "core/cStr.h"
#include "core/cUpdateOS.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "net/nwNetwork.h"
#include "platform/eInput.h"
#include "platform/eMovie.h"
#include "platform/eVideoPlatform.h"
#include "sdk/dvd.h"
#include "sdk/os.h"
#include "sdk/thp.h"
#include "sdk/wpad.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestMovie.h"
#include "tests/platform/VideoFixture.h"
#include "tests/fixtures/game/GameEventProbe.h"
#include "tests/fixtures/game/GameFile.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The engine record, the default game configuration and a game made in a
// "Game" pool with the configured memory, every event probed.
class GameRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_engine.emplace(nullptr);
        m_config.emplace(nullptr);
        gcGame::s_gamePool.GetAllocator()->AllocPoolMemory(m_config->m_nGamePoolSize, nullptr);
        m_pGame = static_cast<gcGame*>(gcGame::New(&gcGame::s_gamePool, nullptr));
        ASSERT_NE(m_pGame, nullptr);
        ProbeGameEvents(*m_pGame);
        std::copy(std::begin(eInputJoystick::s_state), std::end(eInputJoystick::s_state), m_savedInput.begin());
        for (eInputJoystick::eInputState& state : eInputJoystick::s_state)
            state.Reset();
    }
    void TearDown() override
    {
        std::copy(m_savedInput.begin(), m_savedInput.end(), eInputJoystick::s_state);
        eInputJoystick::s_bControllerStateChanged = false;
        eUser::s_nUserChangedMask = eUser::s_nSigninChangedMask = 0;
        delete m_pGame;
        gcGame::s_gamePool.GetAllocator()->FreePoolMemory();
        m_config.reset();
        m_engine.reset();
    }

    std::optional<eConfigWii> m_engine;
    std::optional<gcConfig> m_config;
    gcGame* m_pGame = nullptr;
    std::array<eInputJoystick::eInputState, eInputJoystick::s_nNumControllers> m_savedInput;
};

// A connection change seen this frame and one seen while the console's
// menu was shown each fire the event; the menu's flag is then cleared.
TEST_F(GameRunTest, UpdateFiresControllerChangedTwiceInOneFrame)
{
    eInputJoystick::s_state[2].m_bChanged = true;
    eInputJoystick::s_bControllerStateChanged = true;
    m_pGame->Update(20);
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"OnControllerChanged", "OnControllerChanged"}));
    EXPECT_FALSE(eInputJoystick::s_bControllerStateChanged);

    gcTestEventProbe::s_fired.clear();
    eInputJoystick::s_state[2].m_bChanged = false;
    m_pGame->Update(20);
    EXPECT_TRUE(gcTestEventProbe::s_fired.empty());
}

TEST_F(GameRunTest, UpdateFiresTheBatteryReminderOnTheFrameItStarts)
{
    m_engine->m_fBatteryCheckInterval = 10.0f;
    eInputJoystick::s_state[3].m_batteryWarningTime = 6000;
    m_pGame->Update(20);
    EXPECT_EQ(FiredNames(), std::vector<std::string>{"OnControllerBatteryLow"});
    gcTestEventProbe::s_fired.clear();
    eInputJoystick::s_state[3].m_batteryWarningTime = 5980;
    m_pGame->Update(20);
    EXPECT_TRUE(gcTestEventProbe::s_fired.empty());
}

// Users 0 and 1 changed: one event each with the user as numeric parameter
// 0; each user's user-changed and sign-in-changed bits are cleared, the
// others' kept. User 4 lies outside the four the update asks about.
TEST_F(GameRunTest, UpdateFiresConsoleUserChangedForEachChangedUser)
{
    eUser::s_nUserChangedMask = 0x13;
    eUser::s_nSigninChangedMask = 0x0F;
    m_pGame->Update(20);
    EXPECT_EQ(gcTestEventProbe::s_fired,
              (std::vector<FiredEvent>{{"OnConsoleUserChanged", 0.0f}, {"OnConsoleUserChanged", 1.0f}}));
    EXPECT_EQ(eUser::s_nUserChangedMask, 0x10);
    EXPECT_EQ(eUser::s_nSigninChangedMask, 0x0C);
}

TEST_F(GameRunTest, TheNetworkCallbacksFireOnTheCurrentGameOnly)
{
    gcGame::NetworkError();
    gcGame::OnNetworkConnectionEstablished();
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"OnNetworkError", "OnNetworkConnectionEstablished"}));
    gcGame* const pGame = gcGame::s_pGame;
    gcGame::s_pGame = nullptr;
    gcGame::NetworkError();
    gcGame::OnNetworkConnectionEstablished();
    gcGame::s_pGame = pGame;
    EXPECT_EQ(gcTestEventProbe::s_fired.size(), 2u);
}

// The home-button menu's callback, as start-up installs it.
TEST_F(GameRunTest, TheHomeButtonMenuFiresConsoleUIAsItOpensAndCloses)
{
    eHomeButton::s_uiCallback = gcGameCoreOnSystemUI;
    eHomeButton::s_uiCallback(true);
    eHomeButton::s_uiCallback(false);
    eHomeButton::s_uiCallback = nullptr;
    EXPECT_EQ(gcTestEventProbe::s_fired, (std::vector<FiredEvent>{{"OnConsoleUI", 1.0f}, {"OnConsoleUI", 0.0f}}));
}

// Video and input up as start-up brings them, four controllers allowed, the
// console clock 0.1 s a controller frame (so a movie pass's time follows
// its controller frame), the movie player taking every frame in turn.
class ScreenTest : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        ResetVideoStatics();
        eConfigBase::s_pInstance = &*m_engine;
        m_engine->m_nMaxRemotes = 4;
        OSHostSetTimeSource(InputClock);
        ASSERT_TRUE(eVideoPlatform::Preinitialize());
        ASSERT_TRUE(eVideoPlatform::Initialize());
        THPHostSetPacing(false);
        WPADHostReset();
        ASSERT_TRUE(eInput::Initialize());
        gcPlayer::s_nDefaultController = 0;
    }
    void TearDown() override
    {
        eInput::Uninitialize();
        WPADHostReset();
        THPHostSetPacing(true);
        eMovie::SetDrawCallback(nullptr);
        eVideoPlatform::Uninitialize();
        ResetVideoStatics();
        gcPlayer::s_nDefaultController = -1;
        GameRunTest::TearDown();
    }
    static OSTime InputClock() { return OSTime(WPADHostGetFrame()) * (OSGetBusClock() / 4 / 10); }
    static void Script(std::string const& text)
    {
        uint32_t nLine = 0;
        ASSERT_TRUE(WPADHostLoadScriptText(text.data(), text.size(), &nLine)) << "line " << nLine;
    }

    TestDisc m_disc;
};

// The movie's passes read controller frames 1, 2, ...: pass i comes i x 0.1 s
// after the movie started. A press counts only once more than 1.5 s have
// passed, and only for a skippable movie; an unskipped movie plays to its
// end.
TEST_F(ScreenTest, PlayMovieSkipsOnlyAfterOneAndAHalfSecondsOfConsoleTime)
{
    m_disc.PutFile("Movies/intro.thp", THPHostWriteMovie(MakeTestMovie(32, 16, 18)));
    struct Case {
        uint32_t nPressFrame;
        bool bSkippable;
        int nResult;
    };
    Case const kCases[] = {{14, true, 1}, {15, true, 1}, {16, true, 2}, {16, false, 1}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << "press at pass " << c.nPressFrame << (c.bSkippable ? "" : ", unskippable"));
        WPADHostReset();
        Script("0 0 connect core\n" + std::to_string(c.nPressFrame) + " 0 hold a\n" +
               std::to_string(c.nPressFrame + 1) + " 0 hold none\n");
        int const nPaused = eAudio::s_nAllPausedCount;
        EXPECT_EQ(m_pGame->PlayMovie("intro", c.bSkippable, nullptr, cHandle(), 0.0f), c.nResult);
        EXPECT_EQ(eAudio::s_nAllPausedCount, nPaused);
        // Played to the end: a pass for each of the 18 frames.
        uint32_t const nLastFrame = WPADHostGetFrame();
        if (c.nResult == 1)
            EXPECT_GE(nLastFrame, 19u);
        else
            EXPECT_EQ(nLastFrame, c.nPressFrame + 2);
    }
}

TEST_F(ScreenTest, AMovieThatDoesNotOpenGivesZeroWithTheSoundsResumed)
{
    int const nPaused = eAudio::s_nAllPausedCount;
    eInputJoystick::s_state[0].m_idleTime = 6000;
    EXPECT_EQ(m_pGame->PlayMovie("missing", true, nullptr, cHandle(), 0.0f), 0);
    EXPECT_EQ(eAudio::s_nAllPausedCount, nPaused);
    EXPECT_EQ(int(eInputJoystick::GetIdleTime(0)), 0);
}

// A movie played for the current streamed cinematic (the all-ones marker)
// plays that package's cinematic beside it: the events whose time comes
// during the movie fire, the later one does not, and the package goes when
// the movie stops its cinematic.
TEST_F(ScreenTest, AMovieForTheStreamedCinematicPlaysItsCinematicBesideIt)
{
    m_disc.PutFile("Movies/intro.thp", THPHostWriteMovie(MakeTestMovie(32, 16, 18)));
    Script("0 0 connect core\n");
    gcConfig::gcMapRegionPreset const nPreset = gcConfig::gcMapRegionPreset_Regions;
    m_pGame->m_mapPool.GetAllocator()->AllocPoolMemory(m_config->m_nMapPoolSize[nPreset], nullptr);
    gcMap* const pMap = cNewAligned<gcMap>(&m_pGame->m_mapPool, m_pGame, nPreset);
    ASSERT_NE(pMap, nullptr);
    auto* pPackage = new (&m_pGame->m_loadingPool) gcStreamedCinematic(pMap, false);
    ASSERT_NE(pPackage, nullptr);
    gcStreamedCinematic::s_nStreamedCinematic = pPackage->GetSlot();
    // Events at 0.05 s, 0.5 s and 10 s; the movie lasts under 2 s.
    gcCinematic* const pCinematic = pPackage->GetCinematic();
    for (int nTicks : {30, 300, 6000}) {
        auto* pEvent = new (&m_pGame->m_loadingPool) gcCinematicEvent(pCinematic);
        ASSERT_NE(pEvent, nullptr);
        pEvent->m_time = nTicks;
        AppendStatement(pEvent->m_onCinematicEvent.GetActions(),
                        new (&m_pGame->m_loadingPool) gcTestEventProbe(&pEvent->m_onCinematicEvent));
        ASSERT_TRUE(pCinematic->m_events.Add(pEvent));
    }
    std::string const eventName = pCinematic->GetEvent(0)->m_onCinematicEvent.GetEventName();
    gcTestEventProbe::s_fired.clear();

    auto* const pStreamed = reinterpret_cast<gcCinematic*>(UINTPTR_MAX);
    EXPECT_EQ(m_pGame->PlayMovie("intro", false, pStreamed, cHandle(), 0.0f), 1);
    std::vector<std::string> const fired = FiredNames();
    EXPECT_EQ(std::count(fired.begin(), fired.end(), eventName), 2);
    EXPECT_EQ(gcCinematicInstance::s_pFirstActive, nullptr);
    EXPECT_EQ(gcStreamedCinematic::GetCurrent(), nullptr);

    m_pGame->ResetLoadingCinematicPools();
    gcStreamedCinematic::s_nStreamedCinematic = 0;
    m_pGame->DeleteMap();
}

// The drive-error screen without the game's dialog: the file system's error
// display draws a frame at a time until the drive reads again. A drive
// error found meanwhile (each frame polls the drive) is ignored; the
// sounds are paused for the screen and resumed after it.
struct DriveErrorFrames {
    static inline int s_nFrames = 0;
    static inline int s_nPausedDuring = -1;
    static void Draw()
    {
        ++s_nFrames;
        s_nPausedDuring = eAudio::s_nAllPausedCount;
        gcGame::FileSystemError(cFileSystem::cFileStatus_CoverOpen);
        if (s_nFrames == 3)
            DVDHostSetDriveStatus(DVD_STATE_END);
    }
};

TEST_F(ScreenTest, ADriveErrorWithoutTheGamesDialogDrawsFramesUntilTheDriveReads)
{
    cFileSystem::s_errorDisplay = DriveErrorFrames::Draw;
    int const nPaused = eAudio::s_nAllPausedCount;
    DVDHostSetDriveStatus(DVD_STATE_COVER_OPEN);
    gcGame::FileSystemError(cFileSystem::cFileStatus_CoverOpen);
    EXPECT_EQ(DriveErrorFrames::s_nFrames, 3);
    EXPECT_EQ(DriveErrorFrames::s_nPausedDuring, nPaused + 1);
    EXPECT_EQ(eAudio::s_nAllPausedCount, nPaused);
    EXPECT_EQ(cFileSystem::GetFileStatus(), cFileSystem::cFileStatus_Ready);

    // The guard is lifted afterwards: the next error is shown again.
    DriveErrorFrames::s_nFrames = 2;
    DVDHostSetDriveStatus(DVD_STATE_NO_DISK);
    gcGame::FileSystemError(cFileSystem::cFileStatus_NoDisc);
    EXPECT_EQ(DriveErrorFrames::s_nFrames, 3);
    cFileSystem::s_errorDisplay = nullptr;
}

// The drive-error screen with the game's dialog: opened in the full-screen
// layer for the screen's frames, closed after; the frames go on until the
// drive reads again. A statement on the game's controller-changed event,
// which the screen's game update fires while the menu-time flag is set,
// stands for the frames' work: it sets the flag again for the next frame.
class DriveRecovers : public gcAction {
    C_TYPE(DriveRecovers)

public:
    explicit DriveRecovers(cBase* pOwner) : gcAction(pOwner) {}
    void AssignCopy(cBase const*) override {}
    void GetText(char*) const override {}
    float Evaluate() const override
    {
        ++s_nFrames;
        s_bDialogOpen = s_bDialogOpen && s_pDialog->GetUI() == &gcUI::s_fullscreenUI;
        gcGame::FileSystemError(cFileSystem::cFileStatus_CoverOpen);
        if (s_nFrames >= 3)
            DVDHostSetDriveStatus(DVD_STATE_END);
        else
            eInputJoystick::s_bControllerStateChanged = true;
        return 1.0f;
    }
    static inline int s_nFrames = 0;
    static inline bool s_bDialogOpen = true;
    static inline gcUIDialog const* s_pDialog = nullptr;
};

struct DriveErrorDialog : gcUIDialog {
    DriveErrorDialog() : gcUIDialog(nullptr) {}
    void AssignCopy(cBase const*) override {}
};

TEST_F(ScreenTest, ADriveErrorShowsTheGamesDialogUntilTheDriveReads)
{
    DriveErrorDialog dialog;
    ASSERT_TRUE(m_pGame->m_pGroups[8]->AddObject(&dialog, cGUID(0x44450000u, 1), false, true));
    m_pGame->m_driveErrorDialog = cHandleT<gcUIDialog>(&dialog);
    gcEvent& event = m_pGame->m_events[gcGame::EVENT_CONTROLLER_CHANGED];
    event.GetActions().DeleteExpressions();
    AppendStatement(event.GetActions(), new (cMemPool::GetPoolFromPtrOrFallback(m_pGame)) DriveRecovers(&event));
    DriveRecovers::s_pDialog = &dialog;
    eInputJoystick::s_bControllerStateChanged = true;
    int const nPaused = eAudio::s_nAllPausedCount;
    DVDHostSetDriveStatus(DVD_STATE_COVER_OPEN);
    gcGame::FileSystemError(cFileSystem::cFileStatus_CoverOpen);
    EXPECT_GE(DriveRecovers::s_nFrames, 3);
    EXPECT_TRUE(DriveRecovers::s_bDialogOpen);
    EXPECT_EQ(dialog.GetUI(), nullptr);
    EXPECT_EQ(gcUI::s_fullscreenUI.FindDialog(&dialog), -1);
    EXPECT_EQ(eAudio::s_nAllPausedCount, nPaused);
}

// The game loop up to its first map: the request it makes, the start event
// and the front end for the start map only, the callbacks installed while it
// runs. The first map request ends it (as the program's does).
class GameLoopTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_TRUE(m_pGame->m_maps.SetSize(3, cGUIDT<gcMap>()));
        for (int i = 0; i < 3; ++i)
            m_pGame->m_maps[i] = cGUIDT<gcMap>(0x10, static_cast<uint32_t>(i + 1));
        m_pGame->m_startMap = m_pGame->m_maps[1];
        s_requests.clear();
        s_nGoOn = 0;
        gcGame::s_pBeforeMapLoad = Record;
        gcGame::s_runEnd = gcGame::RUN_END_NONE;
    }
    void TearDown() override
    {
        gcGame::s_pBeforeMapLoad = nullptr;
        s_sCommandLine = nullptr;
        gcMap::s_initialRegionsToLoad[0] = gcMap::s_initialRegionsToLoad[1] = cGUIDT<gcRegion>();
        gcMap::s_nInitialRegionSetGroup = gcMap::s_nInitialRegionSetIndex = -1;
        ScreenTest::TearDown();
    }
    // Runs the loop with the command line.
    void Loop(char const* pLine)
    {
        s_sCommandLine = pLine;
        m_pGame->Loop();
        s_sCommandLine = nullptr;
    }

    // Each request the loop is about to load, with whether the loop's
    // callbacks were installed then; after s_nGoOn of them the loop ends.
    struct Request {
        gcGame::gcMapRequest m_request;
        bool m_bCallbacks;
    };
    static inline std::vector<Request> s_requests;
    static inline int s_nGoOn = 0;
    static bool Record(gcGame::gcMapRequest const& request)
    {
        bool const bCallbacks = nwNetwork::s_errorNotify == gcGame::NetworkError &&
            nwNetwork::s_networkConnEst == gcGame::OnNetworkConnectionEstablished &&
            cFileSystem::s_errorNotify == gcGame::FileSystemError;
        s_requests.push_back({request, bCallbacks});
        return static_cast<int>(s_requests.size()) <= s_nGoOn;
    }
};

TEST_F(GameLoopTest, TheFirstMapComesFromTheStartMapOrTheMapKey)
{
    struct Case {
        char const* pLine;
        int nMap; // index in the map list
        bool bStarted;
    };
    Case const kCases[] = {
        {"game", 1, true},
        {"game /map=0", 0, false},
        {"game /map=1", 1, true}, // the start map's own index is no key
        {"game /map=2", 2, false},
        {"game /map=3", 1, true}, // beyond the list
        {"game /map=-1", 1, true},
        {"game /map=harbour", 0, false}, // reads as 0
        {"game /connect=host /server", 0, false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pLine);
        s_requests.clear();
        gcTestEventProbe::s_fired.clear();
        m_pGame->m_mapRequest = gcGame::gcMapRequest();
        Loop(c.pLine);
        ASSERT_EQ(s_requests.size(), 1u);
        gcGame::gcMapRequest const& request = s_requests[0].m_request;
        EXPECT_EQ(request.m_map, m_pGame->m_maps[c.nMap]);
        EXPECT_EQ(request.m_nStamp & 1u, 1u);
        EXPECT_TRUE(request.m_loadingScreen.IsNull());
        EXPECT_TRUE(s_requests[0].m_bCallbacks);
        // The start event comes first, then the front end's passes (whose
        // game updates may fire events of their own).
        std::vector<std::string> const fired = FiredNames();
        EXPECT_EQ(std::count(fired.begin(), fired.end(), "OnGameStarted"), c.bStarted ? 1 : 0);
        if (c.bStarted) {
            EXPECT_EQ(fired.front(), "OnGameStarted");
        }
        EXPECT_EQ(gcGame::s_runEnd, gcGame::RUN_END_STOPPED);
        EXPECT_EQ(gcPlayer::s_nDefaultController, 0);
        // The request stays for the next pass.
        EXPECT_EQ(m_pGame->m_mapRequest.m_nStamp, request.m_nStamp);
        EXPECT_EQ(nwNetwork::s_errorNotify, nullptr);
        EXPECT_EQ(nwNetwork::s_networkConnEst, nullptr);
        EXPECT_EQ(cFileSystem::s_errorNotify, nullptr);
    }
}

TEST_F(GameLoopTest, TheRegionKeysChooseTheFirstMapsRegions)
{
    struct Case {
        char const* pLine;
        cGUID regions[2];
        int nGroup, nSet;
        uint32_t nFlags;
    };
    Case const kCases[] = {
        {"game", {{0, 0}, {0, 0}}, -1, -1, 0},
        {"game /region0=0000000A0000000B /region1=\"c0000001 00000002\"", {{0xA, 0xB}, {0xC0000001, 2}}, -1, -1, 0},
        {"game /region1=C000000100000002", {{0, 0}, {0xC0000001, 2}}, -1, -1, 0},
        {"game /region0=harbour", {{0, 0}, {0, 0}}, -1, -1, 0},
        {"game /region0=0000000A0000000B /regionSet=0", {{0, 0}, {0, 0}}, -1, 0, 0},
        {"game /regionSetGroup=2 /regionSet=3", {{0, 0}, {0, 0}}, 2, 3, 0},
        {"game /regionSetGroup=2", {{0, 0}, {0, 0}}, -1, -1, 0},
        {"game /cinematic=intro", {{0, 0}, {0, 0}}, -1, -1, gcGame::s_nStartCinematicFlag},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pLine);
        s_requests.clear();
        gcMap::s_initialRegionsToLoad[0] = cGUIDT<gcRegion>(cGUID{9, 9});
        gcMap::s_nInitialRegionSetGroup = gcMap::s_nInitialRegionSetIndex = -1;
        m_pGame->m_nGameFlags = 0;
        Loop(c.pLine);
        ASSERT_EQ(s_requests.size(), 1u);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(gcMap::s_initialRegionsToLoad[i], c.regions[i]) << i;
        EXPECT_EQ(gcMap::s_nInitialRegionSetGroup, c.nGroup);
        EXPECT_EQ(gcMap::s_nInitialRegionSetIndex, c.nSet);
        EXPECT_EQ(m_pGame->m_nGameFlags, c.nFlags);
    }
}

// A map other than the start map that does not load is asked for again on
// the next pass, with the same request; the start map failing ends the loop.
TEST_F(GameLoopTest, AFailingMapIsTriedAgainUnlessItIsTheStartMap)
{
    s_nGoOn = 2;
    testing::internal::CaptureStderr();
    Loop("game /map=2");
    std::string const err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(s_requests.size(), 3u);
    for (Request const& r : s_requests) {
        EXPECT_EQ(r.m_request.m_map, m_pGame->m_maps[2]);
        EXPECT_EQ(r.m_request.m_nStamp, s_requests[0].m_request.m_nStamp);
    }
    EXPECT_EQ(gcGame::s_runEnd, gcGame::RUN_END_STOPPED);
    // The map's missing file is named once, however often it is tried; the
    // game itself says nothing of a map other than the start map.
    std::string const missing = "holds no file /Maps/0000001000000003.map";
    size_t const nAt = err.find(missing);
    EXPECT_NE(nAt, std::string::npos) << err;
    EXPECT_EQ(err.find(missing, nAt + 1), std::string::npos) << err;
    EXPECT_EQ(err.find("the game stopped"), std::string::npos) << err;

    s_requests.clear();
    s_nGoOn = 1;
    testing::internal::CaptureStderr();
    Loop("game");
    std::string const startErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s_requests.size(), 1u);
    EXPECT_EQ(gcGame::s_runEnd, gcGame::RUN_END_START_MAP_FAILED);
    EXPECT_NE(startErr.find("start map 0000001000000002"), std::string::npos) << startErr;
}

// The whole run with a recorder in each start-up and shutdown entry's place
// (video and input brought up by the fixture): start-up, the game, shutdown,
// 1; how the game ended is the run's end record. The game's first map
// request ends the game, as in the program.
class CoreRunTest : public GameLoopTest {
protected:
    using G = gcGameCore;

    void SetUp() override
    {
        GameLoopTest::SetUp();
        std::copy(std::begin(G::s_services), std::end(G::s_services), m_services.begin());
        std::copy(std::begin(G::s_shutdownSteps), std::end(G::s_shutdownSteps), m_steps.begin());
        PutRecorders(std::make_integer_sequence<int, G::s_nNumServices>());
        s_log.clear();
        // The run makes the game itself.
        delete m_pGame;
        m_pGame = nullptr;
    }
    void TearDown() override
    {
        std::copy(m_services.begin(), m_services.end(), G::s_services);
        std::copy(m_steps.begin(), m_steps.end(), G::s_shutdownSteps);
        s_bLanguageInitialized = s_bInputInitialized = false;
        cSetResetNotify(nullptr);
        cFileSystem::s_errorDisplay = nullptr;
        cFileSystem::s_errorNotify = nullptr;
        eHomeButton::s_uiCallback = nullptr;
        GameLoopTest::TearDown();
    }
    // A game file whose start map is {0x10, 2}.
    static void PutGameFile()
    {
        ASSERT_TRUE(WriteGameFile([](gcGame& game) { game.m_startMap = cGUIDT<gcMap>(0x10, 2); }));
    }

    static inline std::vector<std::string> s_log;
    template <int I>
    static bool RecordStart()
    {
        s_log.emplace_back(G::s_services[I].m_pName);
        return true;
    }
    template <int I>
    static void RecordStop()
    {
        s_log.push_back(std::string("stop ") + G::s_shutdownSteps[I].m_pName);
    }
    template <int... I>
    static void PutRecorders(std::integer_sequence<int, I...>)
    {
        ((G::s_services[I].m_pInitialize = RecordStart<I>), ...);
        ((G::s_shutdownSteps[I].m_pUninitialize = RecordStop<I>), ...);
    }
    static bool RecordMap(gcGame::gcMapRequest const& request)
    {
        cStr text;
        text.Set("map %08X%08X", request.m_map.m_nFirst, request.m_map.m_nSecond);
        s_log.emplace_back(text.Get());
        return false;
    }

    std::array<G::gcService, G::s_nNumServices> m_services;
    std::array<G::gcShutdownStep, G::s_nNumShutdownSteps> m_steps;
};

TEST_F(CoreRunTest, StartUpThenTheGameThenShutDown)
{
    PutGameFile();
    gcGame::s_pBeforeMapLoad = RecordMap;
    char const* const argv[] = {"game"};
    EXPECT_EQ(G::Run(1, argv), 1);
    ASSERT_EQ(s_log.size(), size_t(G::s_nNumServices + 1 + G::s_nNumShutdownSteps));
    EXPECT_EQ(s_log[G::s_nNumServices - 1], "ePhysics::Initialize");
    EXPECT_EQ(s_log[G::s_nNumServices], "map 0000001000000002");
    EXPECT_EQ(s_log[G::s_nNumServices + 1], "stop ePhysics::Uninitialize");
    EXPECT_EQ(gcGame::s_runEnd, gcGame::RUN_END_STOPPED);
    EXPECT_EQ(gcGame::s_pGame, nullptr);
}

// A game that cannot be created or loaded still shuts down normally and
// gives 1; the end record (and stderr) says what failed.
TEST_F(CoreRunTest, AGameThatFailsStillShutsDownAndSaysSo)
{
    char const* const argv[] = {"game"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(G::Run(1, argv), 1);
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gcGame::s_runEnd, gcGame::RUN_END_GAME_NOT_LOADED);
    EXPECT_NE(err.find(kGameFilePath), std::string::npos) << err;
    EXPECT_EQ(s_log.size(), size_t(G::s_nNumServices + G::s_nNumShutdownSteps));
    EXPECT_EQ(gcGame::s_pGame, nullptr);

    // No game configuration: no memory for the game.
    s_log.clear();
    m_config.reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(G::Run(1, argv), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(gcGame::s_runEnd, gcGame::RUN_END_NO_GAME);
    EXPECT_EQ(s_log.size(), size_t(G::s_nNumServices + G::s_nNumShutdownSteps));

    // A service that fails: 0, nothing shut down, no game.
    s_log.clear();
    gcGame::s_runEnd = gcGame::RUN_END_NONE;
    G::s_services[4].m_pInitialize = [] { return false; };
    testing::internal::CaptureStderr();
    EXPECT_EQ(G::Run(1, argv), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s_log.size(), 4u);
    EXPECT_EQ(gcGame::s_runEnd, gcGame::RUN_END_NONE);
}

} // namespace

C_TYPE_DEFINE(DriveRecovers, gcAction, .m_nTypeId = 976);
