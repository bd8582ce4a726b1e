// The sample game's pause dialog and its save, in process: the map loaded
// from the sample disc and run frame by frame by its own update, the remote
// driven through the host's controller records, the save written into a
// save storage of the test's own.
#include "camera/gcCinematicInstance.h"
#include "actions/gcDoPortalActivate.h"
#include "actions/gcDoSaveGameOp.h"
#include "camera/gcViewport.h"
#include "core/cEndian.h"
#include "core/cManager.h"
#include "core/cObject.h"
#include "core/cObjectKey.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntity.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcGameGlobals.h"
#include "game/gcGameSettings.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "platform/eConfigBase.h"
#include "platform/eInput.h"
#include "platform/eInputJoystick.h"
#include "script/gcEvent.h"
#include "script/gcStateMachine.h"
#include "script/gcTimer.h"
#include "sdk/wpad.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/ProgramRun.h"
#include "sample/SampleCinematic.h"
#include "sample/SampleDoor.h"
#include "sample/SampleGame.h"
#include "sample/SampleSave.h"
#include "tests/fixtures/game/SaveStorage.h"
#include "sample/StartUpDisc.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "ui/gcUIDialog.h"
#include "world/ePortal.h"
#include "world/eRoomSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace sample_game;

class SampleSaveTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteStartUpDisc(m_disc.Path()));
        // The system messages the dialog's handlers answer, as the
        // program's configuration makes them, owning the game.
        ASSERT_NE(gcGameGlobals::New(&m_globalsPool, nullptr), nullptr);
        GameWithMaps::SetUp();
        ASSERT_TRUE(m_pGame->Load()) << "the game's file, with its settings";
        ASSERT_TRUE(gcViewport::Initialize());
        WPADHostReset();
        WPADHostPad pad;
        pad.m_bConnected = true;
        ASSERT_TRUE(WPADHostSetPad(0, pad));
        ASSERT_TRUE(eInput::Initialize());
        // The world's step, as the program's start-up sets it.
        gcConfig::SetUpdateTimeScale(1.0f);
        m_pMap = StartMap(kMap);
        ASSERT_NE(m_pMap, nullptr);
        Frames(2);
    }
    void TearDown() override
    {
        m_pLoader->cThread::WaitForFinish();
        m_pLoader->PreLoad();
        m_pLoader->m_bRegionRequest = false;
        gcViewport::CloseAllDialogs();
        GameWithMaps::TearDown();
        delete gcGameGlobals::s_pInstance;
        eInput::Uninitialize();
        WPADHostReset();
        gcConfig::s_fUpdateTimeScale = m_fSavedScale;
        gcConfig::s_updateTimeScaled = m_savedStep;
    }

    // Frames of the map with remote 0 holding the buttons (WPAD bits); the
    // buttons go up again afterwards, in a frame of their own.
    void Press(uint32_t nHold)
    {
        Hold(nHold);
        Frames(1);
        Hold(0);
        Frames(1);
    }
    void Frames(int nFrames)
    {
        for (int i = 0; i < nFrames; ++i)
            m_pMap->Update(eConfigBase::s_updateTime);
    }
    static void Hold(uint32_t nHold)
    {
        WPADHostPad pad = *WPADHostGetPad(0);
        pad.m_nHold = nHold;
        ASSERT_TRUE(WPADHostSetPad(0, pad));
    }

    gcEntity* Character() const
    {
        gcRegion* pNorth = m_pMap->FindLoadedRegion(kNorth);
        return pNorth ? static_cast<gcEntity*>(pNorth->FindObject(gcEntity::Type(), kCharacter, false)) : nullptr;
    }
    mVec3 Place() const { return Character()->GetModel().m_localToWorld.position; }
    void MoveTo(mVec3 const& position) const
    {
        mOCS frame = Character()->GetModel().m_localToWorld;
        frame.position = position;
        Character()->GetModel().PlaceAt(frame);
    }
    ePortal* Portal() const { return m_pMap->m_roomSet.Get()->m_portals[0].Get(); }
    // Opens or closes the door as the door's own script does: a statement
    // of an event that runs.
    void SetDoor(bool bOpen)
    {
        auto* pEvent = static_cast<gcEvent*>(gcEvent::New(&m_scriptPool, nullptr));
        auto* pAction = new (&m_scriptPool) gcDoPortalActivate(pEvent);
        ASSERT_NE(pAction, nullptr);
        pAction->m_portal.m_handle = cHandleT<ePortal>(Portal());
        pAction->m_bActivate = bOpen;
        AppendStatement(pEvent->GetActions(), pAction);
        gcEventParams params;
        gcEventStackData frame;
        pEvent->Run(&params, frame);
        delete pEvent;
        ASSERT_EQ(Portal()->IsActive(), bOpen);
    }
    gcTimer* Timer() const
    {
        gcRegion* pSouth = m_pMap->FindLoadedRegion(kSouth);
        return pSouth ? static_cast<gcTimer*>(pSouth->FindObject(gcTimer::Type(), kSouthTimer, false)) : nullptr;
    }
    gcTimer* Watch() const
    {
        gcRegion* pNorth = m_pMap->FindLoadedRegion(kNorth);
        return pNorth ? static_cast<gcTimer*>(pNorth->FindObject(gcTimer::Type(), kPauseWatch, false)) : nullptr;
    }
    int RemainingTicks() const { return Timer()->m_duration - Timer()->m_elapsed; }
    static gcUIDialog* Pausing() { return gcViewport::GetPausingDialog(); }
    // The map of the snapshot the save file holds: none for the empty
    // snapshot a new profile's file holds, or without a file.
    cGUID SavedMap()
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(Game().m_settings.GetFirstBufferSize()));
        gcSaveGameHeader header{};
        if (bytes.size() < sizeof header ||
            gcGameSettings::LoadStorageFile(kSaveProfile, kSaveFileName, bytes.data(),
                                            static_cast<int32_t>(bytes.size())) != eMemCard::eStatus_OK)
            return {};
        std::memcpy(&header, bytes.data(), sizeof header);
        return {cLoadBigEndian<uint32_t>(header.m_map), cLoadBigEndian<uint32_t>(header.m_map + 4)};
    }
    static void Restore()
    {
        gcDoSaveGameOp restore(nullptr);
        restore.m_nOp = gcDoSaveGameOp::RestoreGame;
        EXPECT_EQ(restore.Evaluate(), 1.0f);
    }

    float const m_fSavedScale = gcConfig::s_fUpdateTimeScale;
    cTimeValue const m_savedStep = gcConfig::s_updateTimeScaled;
    SaveStorage m_storage;
    cDynamicMemPool m_scriptPool{"SampleSaveTest script", 64 * 1024, 0};
    cDynamicMemPool m_globalsPool{"SampleSaveTest globals", 64 * 1024, 0};
    gcBackgroundLoader* const m_pLoader = gcBackgroundLoader::Get();
    gcMap* m_pMap = nullptr;
};

// Plus opens the pause dialog with focus on "Save"; while it is open the
// map holds its world (South's timer stands still); each way of closing it
// without saving gives the world back, and nothing is saved.
TEST_F(SampleSaveTest, PlusPausesTheMapUntilTheDialogClosesWithoutASave)
{
    struct Case {
        char const* pWay;
        std::vector<uint32_t> presses;
    };
    Case const cases[] = {
        {"Resume", {WPAD_BUTTON_DOWN, WPAD_BUTTON_A}},
        {"B", {WPAD_BUTTON_B}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWay);
        ASSERT_EQ(Pausing(), nullptr);
        Press(WPAD_BUTTON_PLUS);
        gcUIDialog* pDialog = Pausing();
        ASSERT_NE(pDialog, nullptr);
        EXPECT_EQ(cGUID(pDialog->GetGUID()), cGUID(kPauseDialog));
        EXPECT_TRUE(m_pMap->GetState() & gcMap::STATE_PAUSED);
        int const nTicks = RemainingTicks();
        Frames(5);
        EXPECT_EQ(RemainingTicks(), nTicks) << "the timer stands still while the dialog is open";
        for (uint32_t nPress : c.presses)
            Press(nPress);
        EXPECT_EQ(Pausing(), nullptr);
        EXPECT_FALSE(m_pMap->GetState() & gcMap::STATE_PAUSED);
        Frames(1);
        EXPECT_LT(RemainingTicks(), nTicks) << "the timer runs again";
    }
    EXPECT_EQ(SavedMap(), cGUID());
}

// Plus opens the pause dialog on whichever frame of the watch's period it
// goes down, the frame that starts the watch over among them: presses
// closed again by B, until a press has met every phase of the period.
TEST_F(SampleSaveTest, PlusOnAnyFrameOfTheWatchsPeriodOpensThePauseDialog)
{
    int const nStep = eConfigBase::s_updateTime.m_nTicks;
    // The updates from a start to the completion that starts it over.
    size_t const nPhases = static_cast<size_t>(kPauseWatchTicks / nStep + 1);
    std::set<int> phases;
    for (size_t i = 0; phases.size() < nPhases && i < 4 * nPhases; ++i) {
        ASSERT_NE(Watch(), nullptr);
        int const nElapsed = Watch()->m_elapsed.m_nTicks;
        Hold(WPAD_BUTTON_PLUS);
        Frames(1);
        Hold(0);
        ASSERT_NE(Pausing(), nullptr) << "Plus with the watch at " << nElapsed << " ticks";
        Press(WPAD_BUTTON_B);
        ASSERT_EQ(Pausing(), nullptr);
        phases.insert(nElapsed);
    }
    EXPECT_EQ(phases.size(), nPhases) << "the presses met every phase";
}

// "Save" closes the dialog; the map's next frame captures the game and
// writes it as the profile's save file.
TEST_F(SampleSaveTest, SaveClosesTheDialogAndWritesTheSaveFile)
{
    Press(WPAD_BUTTON_PLUS);
    ASSERT_NE(Pausing(), nullptr);
    Press(WPAD_BUTTON_A);
    EXPECT_EQ(Pausing(), nullptr);
    EXPECT_FALSE(m_pMap->GetState() & gcMap::STATE_PAUSED);
    Frames(1);
    EXPECT_TRUE(Game().m_settings.m_bufferValid[kSaveBuffer]);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    EXPECT_EQ(SavedMap(), cGUID(kMap));
}

// The saved game holds the character's place, the door's state and South
// timer's remaining ticks: changed after the save, each comes back with
// the restore, from the save buffer and from the save file alike.
TEST_F(SampleSaveTest, ARestoreBringsBackThePlaceTheDoorAndTheTimer)
{
    for (bool bFromFile : {false, true}) {
        SCOPED_TRACE(bFromFile ? "from the file" : "from the buffer");
        bool const bDoor = !bFromFile;
        SetDoor(bDoor);
        MoveTo({4.0f + (bFromFile ? 1.5f : 0.0f), 3.25f, 0.0f});
        Frames(7);
        // The capture is taken at the start of the world's update in the
        // second frame of the press, the restore at the start of the
        // world's update in its frame: what either frame then does is the
        // same.
        Press(WPAD_BUTTON_PLUS);
        Press(WPAD_BUTTON_A);
        ASSERT_EQ(SavedMap(), cGUID(kMap));
        mVec3 const saved = Place();
        int const nTicks = RemainingTicks();

        MoveTo({8.0f, 8.0f, 0.0f});
        SetDoor(!bDoor);
        Frames(11);
        ASSERT_NE(RemainingTicks(), nTicks);
        if (bFromFile) {
            gcGameSettings& settings = Game().m_settings;
            settings.m_bufferValid[kSaveBuffer] = false;
            settings.SaveGameLoadFile(kSaveSlot, kSaveBuffer);
            ASSERT_TRUE(settings.m_bufferValid[kSaveBuffer]);
        }
        Restore();
        Frames(1);
        ASSERT_NE(Character(), nullptr);
        mVec3 const place = Place();
        EXPECT_NEAR(place.x, saved.x, 0.001f);
        EXPECT_NEAR(place.y, saved.y, 0.001f);
        EXPECT_NEAR(place.z, saved.z, 0.001f);
        EXPECT_EQ(Portal()->IsActive(), bDoor);
        ASSERT_NE(Timer(), nullptr);
        EXPECT_EQ(RemainingTicks(), nTicks);
    }
}

// A snapshot names each object by its key (its GUID's two words XORed), and
// its reader takes the first object registered under a key: each object of
// the loaded map and its regions has a key of its own, so that what is
// saved comes back as itself (a key of the door's cinematic shared with the
// sky's texture lost the cinematic playing at the save).
TEST_F(SampleSaveTest, EachObjectOfTheLoadedMapHasAKeyOfItsOwn)
{
    auto const named = [](cObject const* pObject) {
        char name[64] = {};
        pObject->GetName(name);
        return "\"" + std::string(name) + "\" (type " + std::to_string(pObject->GetType()->GetTypeId()) + ")";
    };
    std::map<uint32_t, cObject const*> owners;
    for (cObject const* pObject = cManager::GetFirst(); pObject; pObject = cManager::GetNext(pObject)) {
        if (!(pObject->GetFlags() & cObject::FLAG_LOADED) || pObject->GetGUID().IsNull())
            continue;
        auto const [it, bNew] = owners.emplace(cObjectKey(pObject->GetGUID()).m_nKey, pObject);
        EXPECT_TRUE(bNew) << named(pObject) << " takes the key " << std::hex << it->first << " of "
                          << named(it->second);
    }
    EXPECT_NE(owners.count(cObjectKey(kDoorCinematic).m_nKey), 0u) << "the map is loaded";
}

// A snapshot restored into the running map and captured again is the same
// bytes, at each step of the walker's errand (waiting, walking, the door
// open, arrived at its path's end), the map running on from each restore:
// the character (the player's biped, its gravity straight down, its frame),
// the walker and its path, the door, the trigger, the timers, each region's
// stored state.
TEST_F(SampleSaveTest, ASnapshotRestoredAndCapturedAgainIsTheSameBytes)
{
    gcGameSettings& settings = Game().m_settings;
    cArray<unsigned char> const& buffer = settings.m_saveBuffers[kSaveBuffer];
    auto const capture = [&] {
        settings.SaveGameCapture(kSaveBuffer);
        settings.SaveGameCapture();
        EXPECT_TRUE(settings.m_bufferValid[kSaveBuffer]);
        return std::vector<uint8_t>(&buffer[0], &buffer[0] + buffer.GetSize());
    };
    gcRegion* const pSouth = m_pMap->FindLoadedRegion(kSouth);
    ASSERT_NE(pSouth, nullptr);
    auto* const pWalker = static_cast<gcEntity*>(pSouth->FindObject(gcEntity::Type(), kWalker, false));
    ASSERT_NE(pWalker, nullptr);
    auto const walkerState = [pWalker]() -> std::string {
        auto const* pController = dcast<gcSimpleController const*>(pWalker->GetCurrentController());
        gcState const* pState = pController ? pController->m_stateInfos[0].m_currentState.GetSubObject(0) : nullptr;
        return pState ? pState->GetName() : "";
    };
    struct Moment {
        char const* pState;
        bool bDoorOpen;
    } const moments[] = {{"Waiting", false}, {"Walking", false}, {"Walking", true}, {"Arrived", true}};
    for (Moment const& moment : moments) {
        SCOPED_TRACE(testing::Message() << moment.pState << (moment.bDoorOpen ? ", the door open" : ""));
        for (int nFrames = 0;
             nFrames < 600 && (walkerState() != moment.pState || Portal()->IsActive() != moment.bDoorOpen); ++nFrames)
            Frames(1);
        ASSERT_EQ(walkerState(), moment.pState);
        ASSERT_EQ(Portal()->IsActive(), moment.bDoorOpen);
        // Some frames into the moment, not on its first.
        Frames(10);
        std::vector<uint8_t> const first = capture();
        bool const bCinematic = gcCinematicInstance::s_pFirstActive != nullptr;
        settings.SaveGameRestore();
        EXPECT_EQ(gcCinematicInstance::s_pFirstActive != nullptr, bCinematic) << "the door's cinematic";
        std::vector<uint8_t> const second = capture();
        // A restored cinematic speaks its line again, ending a line's
        // length after the restore: while the door's cinematic plays only
        // a second restore gives the same bytes again.
        if (!gcCinematicInstance::s_pFirstActive) {
            EXPECT_EQ(second, first);
        }
        settings.SaveGameRestore();
        EXPECT_EQ(capture(), second);
        EXPECT_EQ(walkerState(), moment.pState);
        EXPECT_EQ(Portal()->IsActive(), moment.bDoorOpen);
    }
}

// The program's run of the sample to a little past a save: the safety
// screen's and the front end's presses as the sample's input script has
// them, then Plus and A on "Save" once the walker has opened the door,
// while South's timer runs and the character stands at its start. Its
// storage's profile files are put into the test's storage.
class SampleSaveRunTest : public SampleSaveTest {
protected:
    static constexpr int kRunSaveFrame = 206;
    // The map's updates in that run before Plus pauses it (South's timer
    // starts with the map and steps once an update): the same on every
    // deterministic run.
    static constexpr int kUpdatesBeforeThePause = 107;
    static constexpr int kFrames = kRunSaveFrame + 20;
    static constexpr char kScript[] = "0 0 connect core\n"
                                      "50 0 hold a\n"
                                      "52 0 hold none\n"
                                      "90 0 hold a\n"
                                      "92 0 hold none\n"
                                      "200 0 hold plus\n"
                                      "201 0 hold none\n"
                                      "206 0 hold a\n"
                                      "207 0 hold none\n";

    void RunToTheSave()
    {
        TempDir temp;
        std::filesystem::path const storage = temp.Path() / "storage";
        std::ofstream(temp.Path() / "input.txt") << kScript;
        ProgramRun const run = RunProgram(temp,
                                          "--host-virtual-time --disc='" + m_disc.Path().string() + "' --storage='" +
                                              storage.string() + "' --input='" + (temp.Path() / "input.txt").string() +
                                              "' --vi-frames=" + std::to_string(kFrames));
        ASSERT_EQ(run.nStatus, 0) << run.err;
        std::filesystem::path const folder = storage / "title/00010000/00000001/data" / kSaveProfile;
        for (char const* pFile : {kSaveProfile, kSaveFileName}) {
            SCOPED_TRACE(pFile);
            ASSERT_TRUE(std::filesystem::exists(folder / pFile));
            std::filesystem::create_directories(m_storage.HostPath(kSaveProfile, pFile).parent_path());
            std::filesystem::copy_file(folder / pFile, m_storage.HostPath(kSaveProfile, pFile),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        m_storage.SetUpAgain();
    }
};

// The game the program saved restores in another process, this one, as
// the front end's "Load" restores it (the save file read into the save
// buffer, then the restore): the character stands where it stood (the
// run does not walk it: its place of the start), the door is open and
// South's timer has the ticks it had left at the save, mid-run, whatever
// this process did to them before.
TEST_F(SampleSaveRunTest, TheProgramsSaveRestoresInAnotherProcess)
{
    mVec3 const start = Place();
    RunToTheSave();
    ASSERT_EQ(SavedMap(), cGUID(kMap));

    MoveTo({8.0f, 8.0f, 0.0f});
    SetDoor(false);
    Frames(3);
    Timer()->Update(5 * eConfigBase::s_updateTime);
    ASSERT_NE(RemainingTicks(), kTimerTicks - kUpdatesBeforeThePause * static_cast<int>(eConfigBase::s_updateTime));
    gcGameSettings& settings = Game().m_settings;
    settings.SaveGameLoadFile(kSaveSlot, kSaveBuffer);
    ASSERT_TRUE(settings.m_bufferValid[kSaveBuffer]);
    Restore();
    settings.SaveGameRestore();
    ASSERT_EQ(settings.m_nRequestFlags & (gcGameSettings::s_nRestoreRequested | gcGameSettings::s_nRestoreRunning), 0u);

    ASSERT_NE(Character(), nullptr);
    mVec3 const place = Place();
    EXPECT_NEAR(place.x, start.x, 0.001f);
    EXPECT_NEAR(place.y, start.y, 0.001f);
    EXPECT_NEAR(place.z, start.z, 0.001f);
    EXPECT_TRUE(Portal()->IsActive());
    ASSERT_NE(Timer(), nullptr);
    EXPECT_EQ(RemainingTicks(), kTimerTicks - kUpdatesBeforeThePause * static_cast<int>(eConfigBase::s_updateTime));
}

} // namespace
