// Profiles: the profile file's data area byte by byte, saving and loading
// through save storage, the change check, keyed access and folder names.
#include "game/gcProfile.h"

#include "core/cBuildInfo.h"
#include "core/cEndian.h"
#include "core/cFactory.h"
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcGameSettings.h"
#include "game/gcPlayer.h"
#include "platform/eAudio.h"
#include "platform/eInputJoystick.h"
#include "platform/eMemCard.h"
#include "platform/eMovie.h"
#include "script/gcEnumeration.h"
#include "script/gcNamedSet.h"
#include "sdk/virtual_time.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/game/SaveStorage.h"
#include "tests/fixtures/game/TestGame.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr unsigned int kEnumerationGroup = 172;

// A game whose settings have one profile, one save file and one buffer,
// a profile variable set of two values over enumeration A, a save-game
// variable set over enumeration B and one over A, a profile string set of
// one string over enumeration S, and a save storage.
class ProfileTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_game.emplace();
        ASSERT_NE(m_game->Get(), nullptr);
        m_pFactory.reset(TestFactory::Create(&m_pool, {kEnumerationGroup}));
        gcGameSettings& settings = Settings();
        m_pA = Indexed(1, 2);
        m_pB = Indexed(2, 3);
        m_pS = Indexed(3, 1);
        m_pUnused = Indexed(4, 2);
        AddFloatSet(settings.m_profileVariableSets, m_pA, {0.5f, 2.5f});
        AddFloatSet(settings.m_saveGameVariableSets, m_pB, {3.0f, 4.0f, 5.0f});
        AddFloatSet(settings.m_saveGameVariableSets, m_pA, {6.0f, 7.0f});
        auto* pStrings = new (&gcGame::s_gamePool) gcStringSet(&settings);
        ASSERT_TRUE(pStrings && pStrings->m_values.SetSize(1, gcStringKey()));
        pStrings->m_enumeration = cHandleT<gcEnumeration>(m_pS);
        ASSERT_TRUE(settings.m_profileStringSets.Add(pStrings));
        settings.m_profiles.SetSize(1);
        settings.m_saveHeaders.SetSize(1, gcSaveGameHeader{});
        settings.m_saveBuffers.SetSize(1, cArray<unsigned char>());
        settings.Reset(&gcGame::s_gamePool, false);
        Profile().Reset(false);
    }
    void TearDown() override
    {
        gcPlayer::s_players[0].m_nController = -1;
        gcPlayer::s_players[0].m_nPlayTime = 0;
        for (eAudio::eGroup group :
             {eAudio::GROUP_STREAM, eAudio::GROUP_VOICEOVER, eAudio::GROUP_SOUND, eAudio::GROUP_SOUND3D})
            eAudio::SetGroupVolume(group, eAudioGroup::FADER_PROFILE, 1.0f, cTimeValue(0));
        eMovie::s_fVolume = 1.0f;
        eInputJoystick::s_state[1].m_bRumbleEnabled = true;
        m_game.reset();
        m_pFactory->Clean(false);
        m_pFactory.reset();
    }

    gcGameSettings& Settings() { return m_game->Get()->m_settings; }
    gcProfile& Profile() { return *Settings().m_profiles[0]; }

    gcEnumeration* Indexed(uint32_t nId, int nCount)
    {
        cObject* pObject =
            m_pFactory->CreateObject(gcEnumeration::Type(), cGUID(0x50520000u + nId, 0x171), false, 0, true);
        EXPECT_NE(pObject, nullptr);
        pObject->SetLoadResult(true);
        auto* pEnumeration = static_cast<gcEnumeration*>(pObject);
        pEnumeration->m_nEnumFlags = gcEnumeration::FLAG_INDEXED;
        pEnumeration->m_nCount = nCount;
        return pEnumeration;
    }
    void AddFloatSet(cBaseArrayT<gcFloatSet*>& sets, gcEnumeration* pEnumeration, std::vector<float> const& values)
    {
        auto* pSet = new (&gcGame::s_gamePool) gcFloatSet(&Settings());
        ASSERT_NE(pSet, nullptr);
        pSet->m_enumeration = cHandleT<gcEnumeration>(pEnumeration);
        ASSERT_TRUE(pSet->m_values.SetSize(static_cast<int>(values.size()), 0.0f));
        for (size_t i = 0; i < values.size(); ++i)
            pSet->m_values[static_cast<int>(i)] = values[i];
        ASSERT_TRUE(sets.Add(pSet));
    }

    SaveStorage m_storage;
    std::optional<TestGame> m_game;
    cDynamicMemPool m_pool{"ProfileTest", 256 * 1024, 0};
    Owned<TestFactory> m_pFactory;
    gcEnumeration* m_pA = nullptr;
    gcEnumeration* m_pB = nullptr;
    gcEnumeration* m_pS = nullptr;
    gcEnumeration* m_pUnused = nullptr;
};

uint32_t ZlibCrc(uint32_t nCrc, uint8_t const* p, size_t n) { return uint32_t(crc32(nCrc, p, uInt(n))); }

TEST_F(ProfileTest, TheProfileFileHoldsTheHeaderRecordTheStreamFormAndZeroBits)
{
    gcProfile& profile = Profile();
    gcGameSettings& settings = Settings();
    settings.m_shownVariableKeys[0] = m_pA->Get(1);
    profile.SetVariable(m_pA->Get(1), 2.5f);
    profile.SetString(m_pS->Get(0), u"Hi");
    gcPlayer::s_players[0].m_nPlayTime = 1800;
    eAudio::SetGroupVolume(eAudio::GROUP_SOUND3D, eAudioGroup::FADER_PROFILE, 0.25f, cTimeValue(0));
    eMovie::s_fVolume = 0.75f;
    profile.Save(false, true, false);
    ASSERT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);

    std::vector<uint8_t> expected(4096);
    uint8_t const header[24] = {0,   'P', 'r',  'o', 'f',  'i',  'l', 'e',
                                '1', 0,   0,    0,   0x40, 0x20, 0,   0, // 2.5, the first shown variable
                                0,   0,   0,    0,                       // no second key: 0.0
                                0,   0,   0x07, 0x08};
    std::memcpy(expected.data(), header, sizeof header);
    cOutStream stream(expected.data() + 24, 4096 - 24);
    for (int nText = 0; nText < 2; ++nText) {
        stream.Write(8u, 16, true);
        for (char c : std::string("Profile1"))
            stream.Write(static_cast<unsigned int>(c), 16, false);
    }
    // Groups 0, 2, 3, 1, then the movie.
    for (float f : {1.0f, 1.0f, 0.25f, 1.0f, 0.75f})
        stream.Write(f, true);
    stream.Write(0u, 1, false); // no controller: no rumble
    stream.Write(1, 32, true);  // one profile variable set of two values
    stream.Write(2, 32, true);
    stream.Write(0.5f, true);
    stream.Write(2.5f, true);
    stream.Write(1, 32, true); // one string set of one string
    stream.Write(1, 32, true);
    stream.Write(2u, 16, true);
    stream.Write(static_cast<unsigned int>('H'), 16, false);
    stream.Write(static_cast<unsigned int>('i'), 16, false);
    stream.Write(0, 32, true); // no tables

    std::vector<uint8_t> const file = m_storage.HostBytes("Profile1", "Profile1");
    ASSERT_EQ(file.size(), 32u + 4096u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 32, file.end()), expected);
    EXPECT_EQ(cLoadBigEndian<uint32_t>(&file[4]), cGetBuildId());
    EXPECT_EQ(cLoadBigEndian<uint32_t>(&file[8]), 4096u);
    std::vector<uint8_t> head(file.begin(), file.begin() + 32);
    std::fill(head.begin(), head.begin() + 4, uint8_t{0});
    uint32_t const nC1 = ZlibCrc(0, head.data(), head.size());
    EXPECT_EQ(cLoadBigEndian<uint32_t>(&file[0]), ZlibCrc(~nC1, expected.data(), expected.size()));
    // The new profile's empty save file came with it.
    EXPECT_EQ(m_storage.HostBytes("Profile1", "Save1.sav").size(), 32u + 16384u + 98304u);
}

TEST_F(ProfileTest, SavingAndLoadingReportTheStorageOutcomeAndTakeAtLeastASecond)
{
    gcProfile& profile = Profile();
    OSTime const nSecond = OSGetBusClock() / 4;
    OSTime nStart = SaveStorage::Now();
    profile.Save(true, false, false);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    EXPECT_GE(SaveStorage::Now() - nStart, nSecond);
    // Not over an existing file without overwrite.
    nStart = SaveStorage::Now();
    profile.Save(false, false, false);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_Exists);
    EXPECT_GE(SaveStorage::Now() - nStart, nSecond);

    nStart = SaveStorage::Now();
    profile.Load(-1);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    EXPECT_GE(SaveStorage::Now() - nStart, nSecond);
    // A file of another build is damaged.
    SaveStorage::Store("Profile1", "Profile1", std::vector<uint8_t>(4096), cGetBuildId() + 1);
    profile.Load(-1);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_Damaged);
}

// The deterministic run's clock moves only at a retrace: a save and a load
// still take their second, waited out in retraces of that clock, and end.
TEST_F(ProfileTest, InADeterministicRunSavingAndLoadingWaitOutTheirSecondInRetraces)
{
    gcProfile& profile = Profile();
    HostSetVirtualTime(true);
    uint64_t const nStart = HostGetVirtualRetraces();
    profile.Save(true, false, false);
    int32_t const nSaved = eMemCard::s_status;
    uint64_t const nSaving = HostGetVirtualRetraces() - nStart;
    profile.Load(-1);
    int32_t const nLoaded = eMemCard::s_status;
    uint64_t const nLoading = HostGetVirtualRetraces() - nStart - nSaving;
    HostSetVirtualTime(false);
    EXPECT_EQ(nSaved, eMemCard::eStatus_OK);
    EXPECT_EQ(nLoaded, eMemCard::eStatus_OK);
    // A second is 59.94 retraces.
    EXPECT_EQ(nSaving, 60u);
    EXPECT_EQ(nLoading, 60u);
}

TEST_F(ProfileTest, AFailedLoadChangesNothingNotEvenTheName)
{
    gcGameSettings& settings = Settings();
    gcProfile& profile = Profile();
    // Ann is listed, but her file is of another build by then.
    std::vector<uint8_t> data(4096);
    std::memcpy(&data[1], "Ann", 3);
    SaveStorage::Store("Ann", "Ann", data);
    settings.ProfileList();
    ASSERT_EQ(settings.m_nProfileCount, 1);
    SaveStorage::Store("Ann", "Ann", data, cGetBuildId() + 1);
    profile.SetVariable(m_pA->Get(0), 9.0f);

    profile.Load(0);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_Damaged);
    EXPECT_STREQ(profile.GetName(), "Profile1");
    EXPECT_EQ(profile.GetVariable(m_pA->Get(0)), 9.0f);
    // So its next save is its own, and Ann's file stays as it was.
    profile.Save(false, true, false);
    EXPECT_EQ(m_storage.HostBytes("Ann", "Ann").size(), 32u + 4096u);
    EXPECT_EQ(cLoadBigEndian<uint32_t>(&m_storage.HostBytes("Ann", "Ann")[4]), cGetBuildId() + 1);
}

TEST_F(ProfileTest, TheSavedCRCFollowsTheStreamFormAndTheRumbleSettingTravels)
{
    gcProfile& profile = Profile();
    profile.Reset(false);
    EXPECT_EQ(profile.m_nSavedCRC, 0u);
    EXPECT_NE(profile.CalcCRC(), 0u);

    gcPlayer::s_players[0].m_nController = 1;
    eInputJoystick::s_state[1].m_bRumbleEnabled = false;
    profile.Save(false, true, false);
    ASSERT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    EXPECT_EQ(profile.CalcCRC(), profile.m_nSavedCRC);
    eAudio::SetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_PROFILE, 0.5f, cTimeValue(0));
    EXPECT_NE(profile.CalcCRC(), profile.m_nSavedCRC);

    eInputJoystick::s_state[1].m_bRumbleEnabled = true;
    profile.Load(-1);
    ASSERT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    EXPECT_FALSE(eInputJoystick::s_state[1].m_bRumbleEnabled);
    EXPECT_FLOAT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_PROFILE), 1.0f);
    EXPECT_EQ(profile.CalcCRC(), profile.m_nSavedCRC);
    // Only the save-game part goes back: the saved CRC stays.
    profile.SetVariable(m_pB->Get(0), 1.5f);
    gcPlayer::s_players[0].m_nPlayTime = 10;
    profile.ResetSaveGame(false);
    EXPECT_EQ(profile.GetVariable(m_pB->Get(0)), 3.0f);
    EXPECT_EQ(gcPlayer::s_players[0].m_nPlayTime, 0u);
    EXPECT_EQ(profile.CalcCRC(), profile.m_nSavedCRC);
}

TEST_F(ProfileTest, KeyedAccessFindsTheProfileSetFirstAndTakesTheEntryIndex)
{
    gcProfile& profile = Profile();
    struct Case {
        char const* pWhat;
        gcEnumerationKey key;
        float fRead; // before any write
        bool bWrites;
    };
    gcEnumerationKey pastTheEnd = m_pA->Get(1);
    pastTheEnd.m_subHandle.m_nSubHandle += 1; // index 2 of a count of 2
    for (Case const& c :
         {Case{"profile set", m_pA->Get(1), 2.5f, true}, Case{"save-game set", m_pB->Get(2), 5.0f, true},
          Case{"entry beyond the count", pastTheEnd, 0.0f, false},
          Case{"enumeration no set uses", m_pUnused->Get(0), 0.0f, false},
          Case{"no key", gcEnumerationKey(), 0.0f, false}}) {
        SCOPED_TRACE(c.pWhat);
        profile.Reset(false);
        EXPECT_EQ(profile.GetVariable(c.key), c.fRead);
        profile.SetVariable(c.key, 42.0f);
        EXPECT_EQ(profile.GetVariable(c.key), c.bWrites ? 42.0f : 0.0f);
    }
    // The save-game set over A is never reached.
    profile.Reset(false);
    profile.SetVariable(m_pA->Get(0), 8.0f);
    EXPECT_EQ(profile.m_profileVariables[0][0], 8.0f);
    EXPECT_EQ(profile.m_saveGameVariables[1][0], 6.0f);

    // Strings: an indexed key (no entry object) writes its entry; a key no
    // set uses leaves the buffer as it was; the count cuts the copy.
    profile.SetString(m_pS->Get(0), u"Hello");
    char16_t buffer[8] = u"unset";
    profile.GetString(m_pUnused->Get(0), buffer, 8);
    EXPECT_EQ(std::u16string(buffer), u"unset");
    profile.SetString(m_pUnused->Get(0), u"Lost");
    profile.GetString(m_pS->Get(0), buffer, 4);
    EXPECT_EQ(std::u16string(buffer), u"Hel");
    profile.GetString(m_pS->Get(0), buffer, 8);
    EXPECT_EQ(std::u16string(buffer), u"Hello");
}

TEST_F(ProfileTest, OnlyANameOfOneFolderBecomesAFolder)
{
    struct Case {
        char const* pName;
        bool bFolder;
    };
    for (Case const& c :
         {Case{"Ann", true}, Case{"Abcdefgh", true}, Case{"Abcdefghi", false}, Case{"", false}, Case{".", false},
          Case{"..", false}, Case{"a/b", false}, Case{"a\\b", false}, Case{"...", true}})
        EXPECT_EQ(gcProfile::IsFolderName(c.pName), c.bFolder) << c.pName;
    // Unterminated within its 9 characters.
    char const unterminated[9] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
    EXPECT_FALSE(gcProfile::IsFolderName(unterminated));

    // A new profile typed as ".." is not created, nor renamed.
    gcProfile& profile = Profile();
    std::memcpy(profile.m_szNewName, "..", 3);
    profile.Save(false, true, true);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_Corrupt);
    EXPECT_STREQ(profile.GetName(), "Profile1");
    // A good one is: renamed, reset, stored under its name.
    std::memcpy(profile.m_szNewName, "Zed", 4);
    profile.SetVariable(m_pA->Get(0), 9.0f);
    profile.Save(false, true, true);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    EXPECT_STREQ(profile.GetName(), "Zed");
    EXPECT_EQ(profile.GetVariable(m_pA->Get(0)), 0.5f);
    EXPECT_EQ(m_storage.HostBytes("Zed", "Zed").size(), 32u + 4096u);
}

} // namespace
