// Saved games: the capture request and its frame step, the snapshot's
// header, restoring into the same map and into another, the save files and
// their listing, saves cut off part way, and a save carried over a restart.
#include "core/cBuildInfo.h"
#include "core/cEndian.h"
#include "core/cInStream.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcGameSettings.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "net/messages/gcMsgLoadRegions.h"
#include "platform/eMemCard.h"
#include "script/gcEvent.h"
#include "script/gcNamedSet.h"
#include "sdk/nand.h"
#include "tests/fixtures/game/GameEventProbe.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/SaveStorage.h"
#include "tests/fixtures/game/TwoPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr cGUID kMap(0x4D410001, 0x10);
constexpr cGUID kOtherMap(0x4D410002, 0x20);

// A game with one profile whose save-game part is one set of two values,
// two save files and two buffers, a save storage, and a map built with the
// GUID kMap (which the game lists with kOtherMap).
class SavedGameTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        ConfigureSettings();
    }
    void TearDown() override
    {
        gcPlayer::s_players[0].m_nPlayTime = 0;
        GameWithMaps::TearDown();
    }

    void ConfigureSettings()
    {
        gcGameSettings& settings = Settings();
        auto* pSet = new (&gcGame::s_gamePool) gcFloatSet(&settings);
        ASSERT_TRUE(pSet && pSet->m_values.SetSize(2, 0.5f));
        ASSERT_TRUE(settings.m_saveGameVariableSets.Add(pSet));
        settings.m_profiles.SetSize(1);
        settings.m_saveHeaders.SetSize(2, gcSaveGameHeader{});
        settings.m_saveBuffers.SetSize(2, cArray<unsigned char>());
        settings.Reset(&gcGame::s_gamePool, false);
        Profile().Reset(false);
        ASSERT_TRUE(Game().m_maps.SetSize(2, cGUIDT<gcMap>()));
        Game().m_maps[0] = cGUIDT<gcMap>(kMap);
        Game().m_maps[1] = cGUIDT<gcMap>(kOtherMap);
    }
    gcMap& Map()
    {
        gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Regions);
        map.SetGUID(kMap);
        return map;
    }
    gcGameSettings& Settings() { return Game().m_settings; }
    gcProfile& Profile() { return *Settings().m_profiles[0]; }
    // Requests and performs a capture into the slot.
    void Capture(int nSlot)
    {
        Settings().SaveGameCapture(nSlot);
        ASSERT_TRUE(Settings().m_nRequestFlags & gcGameSettings::s_nCaptureRequested);
        Settings().SaveGameCapture();
    }
    // Requests a restore from the slot, as the save-game action does.
    void RequestRestore(int nSlot)
    {
        Settings().m_nRequestFlags |= gcGameSettings::s_nRestoreRequested;
        Settings().m_nSlot = nSlot;
    }
    // The game's "OnGameCanSave" without statements.
    void NoCanSaveScript() { Game().m_events[gcGame::EVENT_GAME_CAN_SAVE].GetActions().SetFirst(nullptr); }

    SaveStorage m_storage;
};

std::vector<uint8_t> Bytes(cArray<unsigned char> const& buffer)
{
    return std::vector<uint8_t>(&buffer[0], &buffer[0] + buffer.GetSize());
}

TEST_F(SavedGameTest, ACaptureWaitsForItsChanceAndDropsOnlyWhenVetoedOrTooBig)
{
    gcGameSettings& settings = Settings();
    // No map, a slot past the buffers: no request.
    settings.SaveGameCapture(0);
    EXPECT_EQ(settings.m_nRequestFlags, 0u);
    gcMap& map = Map();
    settings.SaveGameCapture(2);
    EXPECT_EQ(settings.m_nRequestFlags, 0u);
    ProbeGameEvents(Game());
    NoCanSaveScript();

    // A single region load in its first frame, then no current profile:
    // the request stays.
    settings.SaveGameCapture(1);
    map.SetStateBits(gcMap::STATE_REGION_LOADING);
    gcBackgroundLoader::Get()->m_nPollCount = 1;
    settings.SaveGameCapture();
    EXPECT_EQ(settings.m_nRequestFlags, gcGameSettings::s_nCaptureRequested);
    gcBackgroundLoader::Get()->m_nPollCount = 2;
    settings.m_nCurrentProfile = 1;
    settings.SaveGameCapture();
    EXPECT_EQ(settings.m_nRequestFlags, gcGameSettings::s_nCaptureRequested);
    EXPECT_FALSE(settings.m_bufferValid[1]);
    settings.m_nCurrentProfile = 0;
    settings.SaveGameCapture();
    map.ClearStateBits(gcMap::STATE_REGION_LOADING);
    gcBackgroundLoader::Get()->m_nPollCount = 0;
    EXPECT_EQ(settings.m_nRequestFlags, 0u);
    EXPECT_TRUE(settings.m_bufferValid[1]);
    EXPECT_FALSE(settings.m_bufferValid[0]);
    EXPECT_EQ(FiredNames(), std::vector<std::string>{"OnGameSaved"});

    // "OnGameCanSave" with statements that return nothing vetoes, with
    // events off too; the request is gone and the buffer untouched.
    ProbeGameEvents(Game());
    for (int nEnabled : {1, 0}) {
        gcEvent::s_nEnableEvents = nEnabled;
        settings.SaveGameCapture(0);
        settings.SaveGameCapture();
        gcEvent::s_nEnableEvents = 1;
        EXPECT_EQ(settings.m_nRequestFlags, 0u) << nEnabled;
        EXPECT_FALSE(settings.m_bufferValid[0]) << nEnabled;
    }
    EXPECT_EQ(FiredNames(), std::vector<std::string>{"OnGameCanSave"});

    // A snapshot that does not fit keeps the previous one.
    NoCanSaveScript();
    std::vector<uint8_t> const previous = Bytes(settings.m_saveBuffers[1]);
    ASSERT_TRUE(settings.m_saveBuffers[0].SetSize(40, 0));
    settings.m_saveBuffers[1].SetSize(40, 0);
    std::vector<uint8_t> const cut(previous.begin(), previous.begin() + 40);
    Capture(1);
    EXPECT_EQ(settings.m_nRequestFlags, 0u);
    EXPECT_TRUE(settings.m_bufferValid[1]);
    EXPECT_EQ(Bytes(settings.m_saveBuffers[1]), cut);
}

TEST_F(SavedGameTest, TheSnapshotStartsWithItsHeaderRecord)
{
    Map();
    NoCanSaveScript();
    gcPlayer::s_players[0].m_nPlayTime = 0x01020304;
    Game().m_mapRequest.m_loadingScreen = cGUIDT<gcLoadingScreen>(0x4C530001, 0x30);
    Profile().m_saveGameVariables[0][1] = 2.5f;
    Capture(0);
    ASSERT_TRUE(Settings().m_bufferValid[0]);
    cArray<unsigned char> const& buffer = Settings().m_saveBuffers[0];
    ASSERT_EQ(buffer.GetSize(), 16384 + 98304);
    uint8_t const header[56] = {0,    0,    0, 0, 0x4D, 0x41, 0, 1,   0, 0, 0, 0x10, // flag, map
                                1,    2,    3, 4,                                    // play time
                                0x4C, 0x53, 0, 1, 0,    0,    0, 0x30};              // loading screen
    // Neither region slot holds a region, and none loads.
    EXPECT_EQ(std::vector<uint8_t>(&buffer[0], &buffer[0] + 56), std::vector<uint8_t>(header, header + 56));
    // The save-game part follows: one set of two values, 0.5 then 2.5.
    cInStream stream(&buffer[56], 64);
    int nSets = 0, nValues = 0;
    float fFirst = 0.0f, fSecond = 0.0f;
    stream.Read(nSets, 32, true);
    stream.Read(nValues, 32, true);
    stream.Read(fFirst, true);
    stream.Read(fSecond, true);
    EXPECT_EQ(nSets, 1);
    EXPECT_EQ(nValues, 2);
    EXPECT_EQ(fFirst, 0.5f);
    EXPECT_EQ(fSecond, 2.5f);
}

TEST_F(SavedGameTest, ARestoreInTheSameMapReadsTheSnapshotBackAndFiresOnce)
{
    gcMap& map = Map();
    NoCanSaveScript();
    gcPlayer::s_players[0].m_nPlayTime = 600;
    Profile().m_saveGameVariables[0][0] = 7.0f;
    Capture(1);
    gcPlayer::s_players[0].m_nPlayTime = 6000;
    Profile().m_saveGameVariables[0][0] = 1.0f;
    ProbeGameEvents(Game());

    // Without a valid buffer the request waits.
    RequestRestore(0);
    Settings().SaveGameRestore();
    EXPECT_EQ(Settings().m_nRequestFlags, gcGameSettings::s_nRestoreRequested);

    TwoPeers peers;
    peers.A().m_nSendMask = 0x1;
    RequestRestore(1);
    Settings().SaveGameRestore();
    EXPECT_EQ(Settings().m_nRequestFlags, 0u);
    EXPECT_EQ(gcEvent::s_nEnableEvents, 1);
    EXPECT_EQ(gcPlayer::s_players[0].m_nPlayTime, 600u);
    EXPECT_EQ(Profile().m_saveGameVariables[0][0], 7.0f);
    EXPECT_EQ(FiredNames(), std::vector<std::string>{"OnGameRestored"});
    EXPECT_FALSE(map.GetState() & gcMap::STATE_END_REQUESTED);
    // The clients whose send mask has bit 0x1 hear, reliably, of the loaded
    // regions with true, then of the loading ones with false; the
    // snapshot's are none: two zero GUIDs (a zero word takes the shortcut's
    // two bits, 1 then 0), then the flag bit.
    std::vector<TwoPeers::Queued> const sent = TwoPeers::QueuedOn(peers.A());
    ASSERT_EQ(sent.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sent[i].m_nSendMethod, nwConnection::nwSendMethod_Reliable);
        EXPECT_EQ(sent[i].m_nTypeId, gcMsgLoadRegions::s_nTypeId);
    }
    EXPECT_EQ(sent[0].m_payload, (std::vector<uint8_t>{0x55, 0x01}));
    EXPECT_EQ(sent[1].m_payload, (std::vector<uint8_t>{0x55, 0x00}));
    EXPECT_TRUE(TwoPeers::QueuedOn(peers.B()).empty());
}

TEST_F(SavedGameTest, ARestoreFromAnotherMapLoadsThatMapBehindTheSavedScreenWithTheSavedRegions)
{
    gcMap& map = Map();
    NoCanSaveScript();
    Capture(0);
    cArray<unsigned char>& buffer = Settings().m_saveBuffers[0];
    // The snapshot as another map's: its map, loading screen and regions.
    uint8_t const fields[] = {0x4D, 0x41, 0,    2,    0, 0, 0, 0x20, 0, 0, 0,    0x2A, 0x4C, 0x53, 0, 9, 0, 0,
                              0,    9,    0x52, 0x47, 0, 1, 0, 0,    0, 1, 0x52, 0x47, 0,    2,    0, 0, 0, 2};
    std::copy(std::begin(fields), std::end(fields), &buffer[4]);
    uint32_t const nStamp = Game().m_mapRequest.m_nStamp;
    ProbeGameEvents(Game());

    RequestRestore(0);
    Settings().SaveGameRestore();
    gcGame::gcMapRequest const& request = Game().m_mapRequest;
    EXPECT_EQ(request.m_nStamp & 1u, 1u);
    EXPECT_NE(request.m_nStamp, nStamp);
    EXPECT_EQ(cGUID(request.m_map), kOtherMap);
    EXPECT_EQ(cGUID(request.m_loadingScreen), cGUID(0x4C530009, 9));
    EXPECT_EQ(cGUID(gcMap::s_initialRegionsToLoad[0]), cGUID(0x52470001, 1));
    EXPECT_EQ(cGUID(gcMap::s_initialRegionsToLoad[1]), cGUID(0x52470002, 2));
    EXPECT_TRUE(map.GetState() & gcMap::STATE_END_REQUESTED);
    EXPECT_EQ(Settings().m_nRequestFlags, gcGameSettings::s_nRestoreAfterMapChange);
    EXPECT_EQ(gcPlayer::s_players[0].m_nPlayTime, 42u);
    // It fires after the new map's start, when the same-map pass runs.
    EXPECT_TRUE(FiredNames().empty());
    for (auto& region : gcMap::s_initialRegionsToLoad)
        region = cGUIDT<gcRegion>();

    // The saved map started: its start asks for the restore again from
    // buffer 0, which now runs in the same map, once.
    Game().DeleteMap();
    gcMap& saved = BuildMap(gcConfig::gcMapRegionPreset_Regions);
    saved.SetGUID(kOtherMap);
    RequestRestore(0);
    Settings().SaveGameRestore();
    EXPECT_EQ(Settings().m_nRequestFlags, 0u);
    EXPECT_EQ(FiredNames(), std::vector<std::string>{"OnGameRestored"});
    EXPECT_FALSE(saved.GetState() & gcMap::STATE_END_REQUESTED);
}

TEST_F(SavedGameTest, ASnapshotOfAMapTheGameDoesNotListIsRefusedBeforeAnythingChanges)
{
    gcMap& map = Map();
    NoCanSaveScript();
    Capture(0);
    uint8_t const unlisted[] = {0x4D, 0x41, 0, 3, 0, 0, 0, 0x30, 0, 0, 0, 0x2A};
    std::copy(std::begin(unlisted), std::end(unlisted), &Settings().m_saveBuffers[0][4]);
    gcGame::gcMapRequest const before = Game().m_mapRequest;
    gcPlayer::s_players[0].m_nPlayTime = 5;
    RequestRestore(0);
    eMemCard::s_status = eMemCard::eStatus_OK;
    Settings().SaveGameRestore();
    // The script learns of it from the status alone.
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_Failed);
    EXPECT_EQ(Game().m_mapRequest.m_nStamp, before.m_nStamp);
    EXPECT_EQ(cGUID(Game().m_mapRequest.m_map), cGUID(before.m_map));
    EXPECT_FALSE(map.GetState() & gcMap::STATE_END_REQUESTED);
    EXPECT_EQ(gcPlayer::s_players[0].m_nPlayTime, 5u);
    // Dropped, or the map update would try it again every frame.
    EXPECT_EQ(Settings().m_nRequestFlags, 0u);
}

TEST_F(SavedGameTest, SaveFilesCarryThePlayTimeOfSavingAndListByTheirStatus)
{
    gcGameSettings& settings = Settings();
    Map();
    NoCanSaveScript();
    gcPlayer::s_players[0].m_nPlayTime = 100;
    Capture(0);
    gcPlayer::s_players[0].m_nPlayTime = 5000;
    settings.SaveGameSaveFile(0, 0, false);
    ASSERT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    gcSaveGameHeader const& entry = settings.m_saveHeaders[0];
    EXPECT_EQ(cLoadBigEndian<uint32_t>(entry.m_playTime), 5000u);
    EXPECT_EQ(cLoadBigEndian<uint32_t>(entry.m_map), kMap.m_nFirst);
    EXPECT_EQ(cLoadBigEndian<uint32_t>(entry.m_map + 4), kMap.m_nSecond);
    std::vector<uint8_t> const file = m_storage.HostBytes("Profile1", "Save1.sav");
    ASSERT_EQ(file.size(), 32u + 16384u + 98304u);
    EXPECT_EQ(cLoadBigEndian<uint32_t>(&file[32 + 12]), 5000u);
    // The profile was saved with it, and so its other save file exists.
    EXPECT_EQ(m_storage.HostBytes("Profile1", "Profile1").size(), 32u + 4096u);
    EXPECT_EQ(m_storage.HostBytes("Profile1", "Save2.sav").size(), file.size());
    settings.SaveGameSaveFile(0, 0, false);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_Exists);

    // Loading: into the other buffer whole; a damaged file leaves it.
    settings.SaveGameLoadFile(0, 1);
    EXPECT_TRUE(settings.m_bufferValid[1]);
    EXPECT_EQ(Bytes(settings.m_saveBuffers[1]), std::vector<uint8_t>(file.begin() + 32, file.end()));
    settings.m_saveBuffers[1][0] = 0x77;
    SaveStorage::Store("Profile1", "Save1.sav", std::vector<uint8_t>(16384 + 98304), cGetBuildId() + 1);
    settings.SaveGameLoadFile(0, 1);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_Damaged);
    EXPECT_EQ(settings.m_saveBuffers[1][0], 0x77);

    // Listing: the damaged first file flagged, the empty second one zero.
    settings.SaveGameListGames();
    EXPECT_EQ(settings.m_saveHeaders[0].m_nFlag, 1);
    EXPECT_EQ(cLoadBigEndian<uint32_t>(settings.m_saveHeaders[0].m_playTime), 0u);
    EXPECT_EQ(settings.m_saveHeaders[1].m_nFlag, 0);
    EXPECT_EQ(settings.m_nLatestSave, -1);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    // A good file gives its header; a missing one is flagged only while
    // the profile file is there.
    settings.SaveGameSaveFile(0, 0, true);
    eMemCard::Delete("Profile1", "Save2.sav", false);
    settings.SaveGameListGames();
    EXPECT_EQ(cLoadBigEndian<uint32_t>(settings.m_saveHeaders[0].m_playTime), 5000u);
    EXPECT_EQ(settings.m_saveHeaders[1].m_nFlag, 1);
    eMemCard::Delete("Profile1", "Profile1", false);
    SaveStorage::Store("Profile1", "Save1.sav", std::vector<uint8_t>(16384 + 98304));
    settings.SaveGameListGames();
    EXPECT_EQ(settings.m_saveHeaders[1].m_nFlag, 0);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    // Without a current profile everything stays zero.
    settings.m_nCurrentProfile = 3;
    settings.SaveGameListGames();
    EXPECT_EQ(settings.m_saveHeaders[0].m_nFlag, 0);
    EXPECT_EQ(settings.m_saveHeaders[1].m_nFlag, 0);
}

TEST_F(SavedGameTest, ASaveOutlivesARestartAndRestoresTheSameState)
{
    Map();
    NoCanSaveScript();
    gcPlayer::s_players[0].m_nPlayTime = 900;
    Profile().m_saveGameVariables[0][1] = 3.5f;
    Capture(0);
    Settings().SaveGameSaveFile(0, 0, true);
    ASSERT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    std::vector<uint8_t> const saved = Bytes(Settings().m_saveBuffers[0]);

    // The program ends and starts again.
    m_pGame->DeleteMap();
    delete m_pGame;
    gcGame::s_gamePool.GetAllocator()->FreePoolMemory();
    gcPlayer::s_players[0].m_nPlayTime = 0;
    m_storage.SetUpAgain();
    gcGame::s_gamePool.GetAllocator()->AllocPoolMemory(m_config->m_nGamePoolSize, nullptr);
    m_pGame = static_cast<gcGame*>(gcGame::New(&gcGame::s_gamePool, nullptr));
    ASSERT_NE(m_pGame, nullptr);
    ConfigureSettings();

    gcGameSettings& settings = Settings();
    settings.ProfileList();
    ASSERT_EQ(settings.m_nProfileCount, 1);
    EXPECT_STREQ(settings.m_profileHeaders[0].m_szName, "Profile1");
    EXPECT_EQ(cLoadBigEndian<uint32_t>(settings.m_profileHeaders[0].m_playTime), 900u);
    Profile().Load(0);
    ASSERT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    settings.SaveGameListGames();
    EXPECT_EQ(cLoadBigEndian<uint32_t>(settings.m_saveHeaders[0].m_playTime), 900u);
    EXPECT_EQ(cLoadBigEndian<uint32_t>(settings.m_saveHeaders[0].m_map), kMap.m_nFirst);
    settings.SaveGameLoadFile(0, 0);
    ASSERT_TRUE(settings.m_bufferValid[0]);
    EXPECT_EQ(Bytes(settings.m_saveBuffers[0]), saved);

    Map();
    NoCanSaveScript();
    gcPlayer::s_players[0].m_nPlayTime = 0;
    RequestRestore(0);
    settings.SaveGameRestore();
    EXPECT_EQ(settings.m_nRequestFlags, 0u);
    EXPECT_EQ(gcPlayer::s_players[0].m_nPlayTime, 900u);
    EXPECT_EQ(Profile().m_saveGameVariables[0][1], 3.5f);
    // Taken again, the restored state gives the same snapshot.
    Capture(1);
    EXPECT_EQ(Bytes(settings.m_saveBuffers[1]), saved);
}

// Sets a profile's display text.
void SetText(gcProfile& profile, std::u16string const& text)
{
    std::fill(std::begin(profile.m_displayText), std::end(profile.m_displayText), u'\0');
    std::copy(text.begin(), text.end(), profile.m_displayText);
}

// Fills a save buffer as a snapshot of the fill byte after a zero header.
void FillBuffer(gcGameSettings& settings, int nSlot, uint8_t nFill)
{
    cArray<unsigned char>& buffer = settings.m_saveBuffers[nSlot];
    std::fill(&buffer[0], &buffer[0] + buffer.GetSize(), nFill);
    std::fill(&buffer[0], &buffer[0] + sizeof(gcSaveGameHeader), uint8_t{0});
    settings.m_bufferValid[nSlot] = true;
}

TEST_F(SavedGameTest, ASaveCutOffAtAnyByteLeavesThePreviousSaveOrTheWholeNewOne)
{
    gcGameSettings& settings = Settings();
    m_config->m_nProfileDataSize = 64;
    m_config->m_nSaveGameDataSize = 32;
    m_config->m_nRegionStateSize = 32;
    settings.Reset(&gcGame::s_gamePool, false);
    gcProfile& profile = Profile();
    // The previous save: "Old" and a snapshot of 0xA1 bytes in Save1.sav.
    SetText(profile, u"Old");
    FillBuffer(settings, 0, 0xA1);
    settings.SaveGameSaveFile(0, 0, true);
    ASSERT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    m_storage.Keep();
    std::vector<uint8_t> const oldSnapshot = Bytes(settings.m_saveBuffers[0]);
    FillBuffer(settings, 0, 0xB2);
    std::vector<uint8_t> const newSnapshot = Bytes(settings.m_saveBuffers[0]);

    // The profile file is 32 + 64 bytes, a save file 32 + 64.
    struct Operation {
        char const* pName;
        void (*pRun)(gcGameSettings&);
        uint64_t nBytes;
    };
    for (Operation const& op :
         {Operation{"profile save", [](gcGameSettings& s) { s.m_profiles[0]->Save(false, true, false); }, 96},
          Operation{"save file", [](gcGameSettings& s) { s.SaveGameSaveFile(0, 0, true); }, 96 + 96}}) {
        bool bNewProfile = false, bNewSnapshot = false;
        for (uint64_t nCut = 0; nCut <= op.nBytes; ++nCut) {
            SCOPED_TRACE(std::string(op.pName) + " cut after " + std::to_string(nCut));
            m_storage.PutBack();
            SetText(profile, u"New");
            FillBuffer(settings, 0, 0xB2);
            NANDHostCutAfter(nCut);
            op.pRun(settings);
            m_storage.SetUpAgain();

            settings.ProfileList();
            ASSERT_EQ(settings.m_nProfileCount, 1);
            EXPECT_EQ(settings.m_profileHeaders[0].m_nDamaged, 0);
            SetText(profile, u"");
            profile.Load(0);
            ASSERT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
            std::u16string const text(profile.m_displayText);
            ASSERT_TRUE(text == u"Old" || text == u"New") << std::string(text.begin(), text.end());
            // Once the new file is in place, every later cut keeps it.
            EXPECT_FALSE(bNewProfile && text == u"Old");
            bNewProfile = text == u"New";
            settings.SaveGameLoadFile(0, 1);
            ASSERT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
            std::vector<uint8_t> const snapshot = Bytes(settings.m_saveBuffers[1]);
            ASSERT_TRUE(snapshot == oldSnapshot || snapshot == newSnapshot);
            EXPECT_FALSE(bNewSnapshot && snapshot == oldSnapshot);
            bNewSnapshot = snapshot == newSnapshot;
            settings.SaveGameListGames();
            EXPECT_EQ(settings.m_saveHeaders[0].m_nFlag, 0);
        }
        // Not cut at all: all new.
        EXPECT_TRUE(bNewProfile);
        EXPECT_EQ(bNewSnapshot, op.nBytes > 96);
    }
}

} // namespace
