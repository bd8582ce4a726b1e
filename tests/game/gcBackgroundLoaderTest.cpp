// The loader thread beside the main thread's frames: its jobs run on their
// own thread while a frame loop draws, the loading screen stays up while a
// pausing dialog is open, objects asked for several times load once, and
// the loading screen a map is shown behind.
#include "game/gcBackgroundLoader.h"

#include "core/cGroup.h"
#include "camera/gcViewport.h"
#include "core/cThread.h"
#include "game/gcGameSettings.h"
#include "game/gcLoadingScreen.h"
#include "game/gcRenderLoop.h"
#include "platform/eAudio.h"
#include "platform/eUser.h"
#include "script/gcStateMachine.h"
#include "sdk/dvd.h"
#include "tests/fixtures/game/FrameRecorder.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A game whose data file "loads" once the main thread has presented a
// number of frames, noting which thread it loaded on.
class SlowGame : public gcGame {
public:
    SlowGame(FrameRecorder const& frames, int nUntilFrame, bool bResult)
        : gcGame(nullptr), m_frames(frames), m_nUntilFrame(nUntilFrame), m_bResult(bResult)
    {
    }
    bool Load() override
    {
        m_bOnLoaderThread = !cThread::InPrimary();
        while (m_frames.Frames() < m_nUntilFrame)
            cThread::Yield();
        m_nFinishedAt.store(m_frames.Frames());
        return m_bResult;
    }

    FrameRecorder const& m_frames;
    int const m_nUntilFrame;
    bool const m_bResult;
    bool m_bOnLoaderThread = false;
    // The frame at which the file finished loading; 0 until then. The main
    // thread's frame callback reads it while the loader runs.
    std::atomic<int> m_nFinishedAt{0};
};

// A game whose data file holds only its settings: reading them makes the
// settings' profiles, as the game's file does, on the loader thread.
class SettingsGame : public gcGame {
public:
    SettingsGame() : gcGame(nullptr) { m_settings.m_profiles.SetSize(2); }
    bool Load() override
    {
        m_settings.Reset(&gcGame::s_gamePool, false);
        return true;
    }
};

struct TestDialog : gcUIDialog {
    explicit TestDialog(uint32_t nFlags) : gcUIDialog(nullptr) { SetFlags(nFlags); }
    void AssignCopy(cBase const*) override {}
};

class LoaderTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        StartTestVideo();
        m_pLoader->PreLoad();
    }
    void TearDown() override
    {
        m_frames.m_onFrame = nullptr;
        m_pLoader->WaitForFinish();
        m_pLoader->PreLoad();
        gcUI::s_fullscreenUI.CloseDialog(&m_pausing, nullptr, nullptr, false);
        StopTestVideo();
        GameWithMaps::TearDown();
    }
    // The game replaced by a slow one.
    SlowGame& UseSlowGame(int nFrames, bool bResult)
    {
        delete m_pGame;
        auto* pGame = new (&gcGame::s_gamePool) SlowGame(m_frames, m_frames.Frames() + nFrames, bResult);
        m_pGame = pGame;
        return *pGame;
    }
    // Opens the pausing dialog and closes it at the nFrames-th frame from
    // now, or, with bAfterTheJob, at the first frame from then on at which
    // the loader's job has ended, however slowly the loader thread is
    // scheduled. Gives the number of the frame that closed it.
    std::atomic<int> const& ClosePausingDialogAfter(int nFrames, bool bAfterTheJob = false)
    {
        gcUI::s_fullscreenUI.OpenDialog(&m_pausing, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
        int const nAt = m_frames.Frames() + nFrames;
        m_nClosedAt.store(0);
        m_frames.m_onFrame = [this, nAt, bAfterTheJob](int nFrame) {
            bool const bJobDone = !bAfterTheJob || !m_pLoader->IsRunning();
            if (nFrame >= nAt && bJobDone && m_nClosedAt.load() == 0) {
                m_nClosedAt.store(nFrame);
                gcUI::s_fullscreenUI.CloseDialog(&m_pausing, nullptr, nullptr, false);
            }
        };
        return m_nClosedAt;
    }

    FrameRecorder m_frames;
    gcBackgroundLoader* const m_pLoader = gcBackgroundLoader::Get();
    TestDialog m_pausing{gcUIDialog::s_nPausesGame};
    std::atomic<int> m_nClosedAt{0};
};

TEST_F(LoaderTest, WithoutAJobTheRunFails)
{
    m_pLoader->Start();
    m_pLoader->WaitForFinish();
    EXPECT_TRUE(m_pLoader->m_bFailed);
}

TEST_F(LoaderTest, TheGameLoadsOnTheLoaderThreadWhileTheLoadingScreenDraws)
{
    for (bool bLoads : {true, false}) {
        SCOPED_TRACE(bLoads);
        int const nStart = m_frames.Frames();
        SlowGame& game = UseSlowGame(3, bLoads);
        m_pLoader->LoadGame();
        EXPECT_TRUE(game.m_bOnLoaderThread);
        EXPECT_GE(game.m_nFinishedAt.load(), nStart + 3);
        EXPECT_EQ(m_pLoader->m_bFailed, !bLoads);
        EXPECT_FALSE(m_pLoader->m_bLoadingGame);
        EXPECT_EQ(m_pLoader->m_pLoadingDialog, nullptr);
        EXPECT_EQ(gcLoadingScreen::s_pLoadingScreen, nullptr);
    }
}

// The profiles the game's file makes drive the audio volumes and the
// rumble: the loader thread leaves those services alone while the loading
// screen's frames update them, and the main thread sets them after the load.
TEST_F(LoaderTest, TheProfilesMadeByTheGamesReadSetTheirServicesOnTheMainThread)
{
    delete m_pGame;
    auto* pGame = new (&gcGame::s_gamePool) SettingsGame;
    m_pGame = pGame;
    eAudio::SetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_PROFILE, 0.25f, cTimeValue(0));
    m_pLoader->LoadGame();
    ASSERT_FALSE(m_pLoader->m_bFailed);
    ASSERT_NE(pGame->m_settings.m_profiles[1], nullptr);
    EXPECT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_PROFILE), 0.25f)
        << "the loader thread set the volume";
    pGame->m_settings.ResetProfileServices();
    EXPECT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_PROFILE), 1.0f);
}

TEST_F(LoaderTest, TheGameIsNotUpdatedWhileItsFileIsRead)
{
    // The game's update would run "OnConsoleUserChanged" for user 0 and
    // clear the user's bit: on the very events the loader thread reads.
    UseSlowGame(3, true);
    eUser::s_nUserChangedMask = 0x1;
    m_pLoader->LoadGame();
    EXPECT_EQ(eUser::s_nUserChangedMask, 0x1);
    eUser::s_nUserChangedMask = 0;
    // Behind a map's loading screen the game is updated.
    eUser::s_nUserChangedMask = 0x1;
    m_pLoader->Load(cGUIDT<gcMap>{7, 9}, cGUIDT<gcLoadingScreen>());
    EXPECT_EQ(eUser::s_nUserChangedMask, 0);
}

TEST_F(LoaderTest, APausingDialogKeepsTheLoadingScreenUpAfterTheLoad)
{
    int const nStart = m_frames.Frames();
    SlowGame& game = UseSlowGame(2, true);
    std::atomic<int> const& nClosedAt = ClosePausingDialogAfter(6, true);
    m_pLoader->LoadGame();
    // The file was read before the dialog closed, yet the loop drew on
    // until the closing frame; the next pass ends the loop, then the
    // flush's two frames.
    EXPECT_LT(game.m_nFinishedAt.load(), nClosedAt.load());
    EXPECT_GE(nClosedAt.load(), nStart + 6);
    EXPECT_EQ(m_frames.Frames(), nClosedAt.load() + 2);
    EXPECT_FALSE(m_pLoader->m_bFailed);
}

TEST_F(LoaderTest, ThePausingDialogKeepsTheServerWaitGoingButNotTheRegionWait)
{
    // No network game: the server wait ends at its first pass once no
    // pausing dialog is open.
    int const nStart = m_frames.Frames();
    ClosePausingDialogAfter(4);
    gcMapServerReadyExitCheck serverReady;
    gcUIFullscreenRenderLoopT<gcMapServerReadyExitCheck> serverLoop{&serverReady, nullptr};
    gcRenderLoopT(&serverLoop);
    EXPECT_EQ(m_frames.Frames() - nStart, 4 + 2);

    // The region wait asks only whether the loader runs.
    gcUI::s_fullscreenUI.OpenDialog(&m_pausing, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
    int const nRegionStart = m_frames.Frames();
    gcBackgroundLoaderRunningCheck idle;
    gcUIFullscreenRenderLoopT<gcBackgroundLoaderRunningCheck> regionLoop{&idle, nullptr};
    gcRenderLoopT(&regionLoop);
    EXPECT_EQ(m_frames.Frames() - nRegionStart, 2);
}

TEST_F(LoaderTest, AnObjectAskedForThreeTimesLoadsOnceAndFillsEveryEntry)
{
    cType const* const pType = gcStateMachine::Type();
    cGUID const onDisc{0x80000001, 5}, missing{3, 3}, present{0x80000001, 4};
    {
        cStaticMemPool pool("Saved state machine", 0x10000, 0);
        gcStateMachine* pSaved = new (&pool) gcStateMachine(nullptr);
        pSaved->SetGUID(onDisc);
        ASSERT_TRUE(pSaved->Save());
        delete pSaved;
    }
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Regions);
    cObject* const pPresent = map.CreateObject(pType, present, false, 0, true);
    ASSERT_NE(pPresent, nullptr);

    struct Entry {
        cGUID guid;
        uint32_t nMarks;
    } const kEntries[] = {{onDisc, 0x200}, {missing, 0x200}, {onDisc, 0x400}, {present, 0x400}, {onDisc, 0x200}};
    int const nCount = static_cast<int>(std::size(kEntries));
    for (int i = 0; i < nCount; ++i) {
        gcMap::cObjectLoad& job = m_pLoader->m_objectJobs[i];
        job.m_pType = pType;
        job.m_guid = kEntries[i].guid;
        job.m_nMarks = kEntries[i].nMarks;
    }
    m_pLoader->m_nObjectCount = nCount;
    // The map draws its frames meanwhile, as its object handler waits.
    m_pLoader->Start();
    gcBackgroundLoaderRunningCheck running;
    gcUIFullscreenRenderLoopT<gcBackgroundLoaderRunningCheck> loop{&running, nullptr};
    gcRenderLoopT(&loop);
    m_pLoader->WaitForFinish();

    EXPECT_TRUE(m_pLoader->m_bFailed) << "one object is missing";
    gcMap::cObjectLoad const* pJobs = m_pLoader->m_objectJobs;
    cObject* const pLoaded = pJobs[0].m_pObject;
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->GetGUID(), onDisc);
    EXPECT_EQ(pJobs[2].m_pObject, pLoaded);
    EXPECT_EQ(pJobs[4].m_pObject, pLoaded);
    EXPECT_EQ(pJobs[1].m_pObject, nullptr);
    EXPECT_EQ(pJobs[3].m_pObject, pPresent);
    EXPECT_EQ(pLoaded->GetFlags() & 0x600, 0x600);
    EXPECT_EQ(pPresent->GetFlags() & 0x600, 0x400);
    // One object of the GUID in the map's group: loaded once.
    cGroup const* pGroup = map.FindGroup(pType);
    ASSERT_NE(pGroup, nullptr);
    int nCopies = 0;
    if (cObject const* pFirst = pGroup->GetMembers()) {
        cObject const* p = pFirst;
        do {
            nCopies += p->GetGUID() == onDisc;
            p = p->GetGroupLinks().m_pNext;
        } while (p && p != pFirst);
    }
    EXPECT_EQ(nCopies, 1);
    EXPECT_FALSE(Game().m_mapPool.GetAllocator()->IsThreadSafe());
}

TEST_F(LoaderTest, RegionsLoadIntoTheirSlotsPoolsWhileTheMapDraws)
{
    cGUIDT<gcRegion> const onDisc{0x52, 1}, missing{0x52, 9};
    SaveRegion(onDisc);
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_RegionPools);
    m_pLoader->m_regionJobs[0] = missing;
    m_pLoader->m_regionJobs[1] = onDisc;
    m_pLoader->m_nRegionSlots[0] = 0;
    m_pLoader->m_nRegionSlots[1] = 1;
    m_pLoader->Start();
    gcBackgroundLoaderRunningCheck running;
    gcUIFullscreenRenderLoopT<gcBackgroundLoaderRunningCheck> loop{&running, nullptr};
    gcRenderLoopT(&loop);
    m_pLoader->WaitForFinish();

    EXPECT_TRUE(m_pLoader->m_bFailed) << "one region is missing";
    EXPECT_EQ(m_pLoader->m_pLoadedRegions[0], nullptr);
    gcRegion* const pRegion = m_pLoader->m_pLoadedRegions[1];
    ASSERT_NE(pRegion, nullptr);
    EXPECT_EQ(pRegion->GetGUID(), onDisc);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pRegion), &map.GetRegionPool(1));
    // Left for the map to install.
    EXPECT_EQ(map.GetRegion(1), nullptr);
    EXPECT_FALSE(Game().m_mapPool.GetAllocator()->IsThreadSafe());
    EXPECT_FALSE(map.GetRegionPool(1).GetAllocator()->IsThreadSafe());
    m_pLoader->OnExit();
    EXPECT_EQ(m_pLoader->m_pLoadedRegions[1], nullptr);
}

TEST_F(LoaderTest, ALoadLoadsTheMapAndOnExitDestroysWhatIsLeft)
{
    cGUIDT<gcMap> const guid{7, 1};
    SaveMap(guid, gcConfig::gcMapRegionPreset_Regions);
    m_pLoader->Load(guid, cGUIDT<gcLoadingScreen>{9, 9});
    EXPECT_FALSE(m_pLoader->m_bFailed);
    ASSERT_NE(m_pLoader->m_pLoadedMap, nullptr);
    EXPECT_EQ(m_pLoader->m_pLoadedMap->GetGUID(), guid);
    EXPECT_EQ(gcMap::Get(), m_pLoader->m_pLoadedMap);
    EXPECT_EQ(gcLoadingScreen::s_pLoadingScreen, nullptr);

    m_pLoader->OnExit();
    EXPECT_EQ(m_pLoader->m_pLoadedMap, nullptr);
    EXPECT_EQ(gcMap::Get(), nullptr);
    m_pLoader->OnExit();
}

// The map being built is current from its construction on, on the loader
// thread; the frames drawn meanwhile must not see it (the draw reads its sun
// light and pause state while the loader writes them): the map the frame
// loops read is none until the build has ended.
TEST_F(LoaderTest, TheFramesDrawnWhileAMapIsBuiltSeeNoMap)
{
    cGUIDT<gcMap> const guid{7, 1};
    SaveMap(guid, gcConfig::gcMapRegionPreset_Regions);
    ASSERT_TRUE(gcViewport::Initialize());
    std::atomic<int> nFramesWhileBuilding{0};
    std::atomic<bool> bSawTheMap{false};
    m_frames.m_onFrame = [&](int) {
        if (!m_pLoader->IsLoadingMap())
            return;
        nFramesWhileBuilding.fetch_add(1);
        if (gcMap::GetBuilt())
            bSawTheMap.store(true);
    };
    // Slow reads hold the build over many frames, even on a busy machine
    // where one pass of the loop takes tens of milliseconds.
    DVDHostSetReadDelay(150000);
    m_pLoader->Load(guid, cGUIDT<gcLoadingScreen>());
    DVDHostSetReadDelay(0);
    m_frames.m_onFrame = nullptr;
    EXPECT_GT(nFramesWhileBuilding.load(), 0);
    EXPECT_FALSE(bSawTheMap.load());
    ASSERT_NE(m_pLoader->m_pLoadedMap, nullptr);
    EXPECT_EQ(gcMap::GetBuilt(), m_pLoader->m_pLoadedMap);
    m_pLoader->OnExit();
}

TEST_F(LoaderTest, AMapIsShownBehindTheLoadingScreenTheGameChoosesForIt)
{
    using Screen = cGUIDT<gcLoadingScreen>;
    cGUIDT<gcMap> const first{7, 1}, second{7, 2}, unlisted{7, 3};
    Screen const given{9, 1}, forFirst{9, 2}, fallback{9, 3};
    gcGame& game = Game();
    ASSERT_TRUE(game.m_maps.SetSize(2, cGUIDT<gcMap>()));
    game.m_maps[0] = first;
    game.m_maps[1] = second;
    game.m_defaultLoadingScreen = fallback;
    struct Case {
        char const* pName;
        bool bStartCinematic;
        int nScreens; // entries of the loading-screen list: forFirst, then zero
        cGUIDT<gcMap> map;
        Screen asked;
        Screen chosen;
    } const kCases[] = {
        {"start cinematic", true, 2, first, given, Screen()},
        {"given", false, 2, first, given, given},
        {"the map's entry", false, 2, first, Screen(), forFirst},
        {"a zero entry", false, 2, second, Screen(), fallback},
        {"lists of other lengths", false, 1, first, Screen(), fallback},
        {"a map not listed", false, 2, unlisted, Screen(), fallback},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        game.m_nGameFlags = c.bStartCinematic ? gcGame::s_nStartCinematicFlag : 0;
        ASSERT_TRUE(game.m_loadingScreens.SetSize(c.nScreens, Screen()));
        game.m_loadingScreens[0] = forFirst;
        EXPECT_EQ(gcBackgroundLoader::ChooseLoadingScreen(c.map, c.asked), c.chosen);
    }
}

} // namespace
