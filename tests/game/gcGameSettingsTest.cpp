// The game settings: their block (written at version 9, read from 4 to 9),
// their reset, the profile list over save storage and the profile load.
#include "game/gcGameSettings.h"

#include "core/cBuildInfo.h"
#include "core/cFile.h"
#include "core/cListSubscriber.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcPlayer.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "platform/eInputJoystick.h"
#include "platform/eMemCard.h"
#include "platform/eMemCardPlatform.h"
#include "platform/eMovie.h"
#include "script/gcDesiredStringTable.h"
#include "script/gcNamedSet.h"
#include "sdk/nand.h"
#include "sdk/os.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/game/SaveStorage.h"
#include "tests/fixtures/game/SpelledFile.h"
#include "tests/fixtures/game/TestGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The default game configuration, a game in a "Game" pool with its
// configured memory, and a fresh save storage.
class GameSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_game.emplace();
        m_pGame = m_game->Get();
        ASSERT_NE(m_pGame, nullptr);
    }
    // The game goes here, while m_storage and m_disc still exist; they are destroyed later, with
    // the fixture.
    void TearDown() override { m_game.reset(); }
    gcGameSettings& Settings() { return m_pGame->m_settings; }
    // The build id defaults to the running build's, which the listing accepts. A test passes
    // another id to get a file that counts as damaged.
    static void Store(char const* pFolder, char const* pFile, std::vector<uint8_t> const& data,
                      uint32_t nId = cGetBuildId())
    {
        SaveStorage::Store(pFolder, pFile, data, nId);
    }

    // Declared ahead of m_game, so that the storage exists before a game is emplaced and is
    // destroyed after it.
    SaveStorage m_storage;
    std::optional<TestGame> m_game;
    gcGame* m_pGame = nullptr;
    TestDisc m_disc;
};

TEST_F(GameSettingsTest, ReadsTheFieldsEachVersionHolds)
{
    gcGameSettings& settings = Settings();
    // Version 7: three keys stored, two kept; string references; one
    // buffer.
    std::vector<uint8_t> const version7 = SpelledFile()
                                              .Block(7,
                                                     [](SpelledFile& b) {
                                                         // No buffer count follows these two in version 7, so
                                                         // the reader has to supply the single buffer checked
                                                         // below.
                                                         b.U32(2).U32(1); // profiles, save files
                                                         b.U32(0).U32(0).U32(0);
                                                         b.U32(0).U32(0).U32(0);
                                                         b.U32(3);
                                                         // Each key takes two words, 0xFFFFFFFF and then the
                                                         // sub-handle. The third pair must still be consumed
                                                         // although it has no slot, or the two string
                                                         // references after it would be read from the wrong
                                                         // place.
                                                         for (uint32_t nWord : {0x10001u, 0x10002u, 0x10003u})
                                                             b.U32(0xFFFFFFFF).U32(nWord);
                                                         b.U32(0xFFFFFFFF).U32(0x10007);
                                                         b.U32(0xFFFFFFFF).U32(0x10009);
                                                     })
                                              .Done();
    unsigned int nEnd = 0;
    ASSERT_TRUE(ReadRecordFile(m_disc, version7, settings, &nEnd));
    // The position must lie four bytes short of the file's end, just behind the block. Any field
    // skipped or read twice would shift it.
    EXPECT_EQ(nEnd, version7.size() - 4);
    EXPECT_EQ(settings.m_shownVariableKeys[0].m_subHandle.m_nSubHandle, 0x10001u);
    EXPECT_EQ(settings.m_shownVariableKeys[1].m_subHandle.m_nSubHandle, 0x10002u);
    EXPECT_EQ(settings.m_saveComment.m_subHandle.m_nSubHandle, 0x10007u);
    EXPECT_EQ(settings.m_secondString.m_subHandle.m_nSubHandle, 0x10009u);
    ASSERT_EQ(settings.m_saveBuffers.GetSize(), 1);
    // The validity flags follow the number of buffers (1), while the headers follow the save file
    // count (1) and the profiles the profile count (2).
    EXPECT_EQ(settings.m_bufferValid.GetSize(), 1);
    EXPECT_EQ(settings.m_saveHeaders.GetSize(), 1);
    EXPECT_EQ(settings.m_profiles.GetSize(), 2);

    // Version 4: counts, the profile sets and the keys; nothing else.
    std::vector<uint8_t> const version4 =
        SpelledFile().Block(4, [](SpelledFile& b) { b.U32(1).U32(3).U32(0).U32(0).U32(0); }).Done();
    // This reads into the same settings as before, so whatever version 4 does not carry shows up
    // as left over from version 7. The counts 1 and 3 differ from the earlier 2 and 1, which
    // proves that both arrays are resized, one down and one up.
    ASSERT_TRUE(ReadRecordFile(m_disc, version4, settings, &nEnd));
    EXPECT_EQ(nEnd, version4.size() - 4);
    EXPECT_EQ(settings.m_saveBuffers.GetSize(), 1);
    EXPECT_EQ(settings.m_saveHeaders.GetSize(), 3);
    EXPECT_EQ(settings.m_profiles.GetSize(), 1);
    // Fields a version 4 block lacks keep what they held.
    EXPECT_EQ(settings.m_saveComment.m_subHandle.m_nSubHandle, 0x10007u);

    // These are the versions just outside the accepted range of 4 to 9. The read reports failure,
    // yet the position still ends up behind the block, so a refused block does not derail what
    // follows it in a file.
    for (uint32_t nVersion : {3u, 10u}) {
        std::vector<uint8_t> const other = SpelledFile().Block(nVersion, [](SpelledFile& b) { b.U32(1); }).Done();
        EXPECT_FALSE(ReadRecordFile(m_disc, other, settings, &nEnd)) << nVersion;
        EXPECT_EQ(nEnd, other.size() - 4) << nVersion;
    }
}

TEST_F(GameSettingsTest, WritesVersionNineThatReadsBackTheSame)
{
    gcGameSettings& settings = Settings();
    // Two profiles, four headers and two buffers: the header count differs from its neighbours, so
    // a count written in the wrong place is noticed in the words at 20, 24 and 28.
    settings.m_profiles.SetSize(2);
    settings.m_saveHeaders.SetSize(4, gcSaveGameHeader{});
    settings.m_saveBuffers.SetSize(2, cArray<unsigned char>());
    auto* pSet = new (&gcGame::s_gamePool) gcFloatSet(&settings);
    ASSERT_TRUE(pSet && pSet->m_values.SetSize(2, 0.25f));
    ASSERT_TRUE(settings.m_saveGameVariableSets.Add(pSet));
    // Only slot 1 gets a value here and in the string tables below. Slot 0 stays empty, so a
    // reader that packed the filled entries together would put them in the wrong slot.
    settings.m_shownVariableKeys[1].m_subHandle.m_nSubHandle = 0x30001;
    settings.m_lobbyStringTables[1].Set(new (&gcGame::s_gamePool) gcDesiredStringTable(&settings));
    std::vector<uint8_t> const written = WriteRecordFile(m_disc, settings);
    // The block's version is the word at byte 16, and its payload starts right behind it at byte
    // 20.
    EXPECT_EQ(BigEndianWordAt(written, 16), 9u);
    // The counts open the block.
    EXPECT_EQ(BigEndianWordAt(written, 20), 2u);
    EXPECT_EQ(BigEndianWordAt(written, 24), 4u);
    EXPECT_EQ(BigEndianWordAt(written, 28), 2u);

    // A second settings object of the same game, so nothing left in the first one can make a
    // missing field look restored.
    gcGameSettings back(m_pGame);
    ASSERT_TRUE(ReadRecordFile(m_disc, written, back));
    EXPECT_EQ(back.m_profiles.GetSize(), 2);
    EXPECT_EQ(back.m_saveHeaders.GetSize(), 4);
    ASSERT_EQ(back.m_saveGameVariableSets.GetSize(), 1);
    ASSERT_NE(back.m_saveGameVariableSets[0], nullptr);
    EXPECT_EQ(back.m_shownVariableKeys[1].m_subHandle.m_nSubHandle, 0x30001u);
    EXPECT_EQ(back.m_lobbyStringTables[0].Get(), nullptr);
    ASSERT_NE(back.m_lobbyStringTables[1].Get(), nullptr);
    // The table read back has to belong to the object that read it, not to the settings it was
    // written from.
    EXPECT_EQ(back.m_lobbyStringTables[1]->GetOwner(), &back);
    // Writing the copy again and comparing every byte covers the fields that have no check of
    // their own above.
    EXPECT_EQ(WriteRecordFile(m_disc, back), written);
}

TEST_F(GameSettingsTest, ResetSizesTheBuffersAndMakesTheMissingProfiles)
{
    gcGameSettings& settings = Settings();
    // SetSize gives two empty places without profile objects; Reset has to create the objects.
    settings.m_profiles.SetSize(2);
    settings.m_saveBuffers.SetSize(2, cArray<unsigned char>());
    // Four bytes of 7 are put in before the reset to show that growing the buffer keeps its
    // contents: index 3 still holds 7 afterwards, and index 4, the first new byte, is 0.
    ASSERT_TRUE(settings.m_saveBuffers[1].SetSize(4, 7));
    settings.Reset(&gcGame::s_gamePool, false);
    gcProfile* pFirst = settings.m_profiles[0];
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(settings.m_profiles[1], nullptr);
    EXPECT_STREQ(pFirst->GetName(), "Profile1");
    EXPECT_STREQ(settings.m_profiles[1]->GetName(), "Profile2");
    EXPECT_EQ(std::u16string(pFirst->m_displayName), u"Profile1");
    EXPECT_EQ(std::u16string(settings.m_profiles[1]->m_displayText), u"Profile2");
    EXPECT_EQ(pFirst->GetOwner(), &settings);
    // 16384 plus the configured region state size of 98304 gives 114688 bytes, however small the
    // buffer was before.
    ASSERT_EQ(settings.m_saveBuffers[1].GetSize(), 16384 + 98304);
    EXPECT_EQ(settings.m_saveBuffers[1][3], 7);
    EXPECT_EQ(settings.m_saveBuffers[1][4], 0);
    EXPECT_EQ(settings.m_bufferValid.GetSize(), 2);
    // Three headers although there are only two profiles: this array is sized for the list of
    // stored profiles, which shows at most three, not for m_profiles.
    EXPECT_EQ(settings.m_profileHeaders.GetSize(), 3);
    EXPECT_EQ(eMemCard::s_nMaxDirectories, 2);
    // A second reset keeps the profiles it made.
    settings.Reset(&gcGame::s_gamePool, false);
    // The pointer is compared, not the name, because a profile made anew would also be called
    // "Profile1" while leaving every holder of the old pointer behind.
    EXPECT_EQ(settings.m_profiles[0], pFirst);
}

// Records what a profile list tells its subscribers.
class Recorder : public cListSubscriber {
public:
    // Delegates to the constructor below for the attaching and then links itself into the ring, so
    // this form hears of later changes without a call to Subscribe.
    explicit Recorder(gcGameSettings& settings) : Recorder(settings.m_pProfileSubscribers) { Link(m_rpHead, this); }
    // Attached, not yet in a ring: Subscribe links it into the ring at
    // rpHead.
    explicit Recorder(cListSubscriber*& rpHead) : cListSubscriber(nullptr), m_rpHead(rpHead) { Attach(); }
    // Leaves the ring before detaching. Unlink is given the settings' own head pointer, since a
    // removed head must not stay there once this object is gone.
    ~Recorder() override
    {
        Unlink(m_rpHead, this);
        Detach();
    }
    void AssignCopy(cBase const*) override {}
    // An item is its index plus one, cast to a pointer, so that index 0 is not a null pointer.
    // GetItem(2) gives 3, and GetIndex turns 3 back into 2.
    int GetIndex(void* pItem) const override { return static_cast<int>(reinterpret_cast<intptr_t>(pItem)) - 1; }
    void* GetItem(int nIndex) const override { return reinterpret_cast<void*>(intptr_t{nIndex + 1}); }
    // Events are logged counting from one, so the entry at index 0 appears as "add 1".
    void OnAdded(void* pItem) override { m_events.push_back("add " + std::to_string(GetIndex(pItem) + 1)); }
    void OnRemoved(void* pItem) override { m_events.push_back("remove " + std::to_string(GetIndex(pItem) + 1)); }
    void OnCleared() override { m_events.push_back("clear"); }

    std::vector<std::string> m_events;

private:
    // A reference to the list's head pointer, not a copy, so the settings that hold the pointer
    // must outlive the recorder.
    cListSubscriber*& m_rpHead;
};

// A profile file's data: the header record (its name, the play time), then
// the stream form with the display name, volumes, rumble off, one variable
// set of three values and no strings or tables.
std::vector<uint8_t> ProfileData(char const* pName, std::u16string const& displayName, float fVolume)
{
    // 4096 zeroed bytes, the profile data size the tests run with. Bytes not set below stay 0,
    // which also ends a name shorter than its field.
    std::vector<uint8_t> data(4096);
    // The name starts at byte 1 and takes at most eight characters. strncpy adds no terminator to
    // one that long, so it is the zeroed byte behind it that ends the name.
    std::strncpy(reinterpret_cast<char*>(&data[1]), pName, 8);
    // The last of the four play time bytes at 20 to 23, most significant first, so the value is
    // 60. The stream form begins right behind them at byte 24.
    data[23] = 60; // play time
    cOutStream stream(data.data() + 24, static_cast<int>(data.size() - 24));
    stream.Write(static_cast<unsigned int>(displayName.size()), 16, true);
    for (char16_t c : displayName)
        stream.Write(static_cast<unsigned int>(c), 16, false);
    // A length of 0 for the second string, the display text. Loading such a file must therefore
    // empty a text that was set before.
    stream.Write(0u, 16, true);
    // The same value goes into all five volumes, so a test can check whichever group it likes
    // against a single number.
    for (int i = 0; i < 5; ++i)
        stream.Write(fVolume, true);
    stream.Write(0u, 1, false); // no rumble
    stream.Write(1, 32, true);  // one variable set
    stream.Write(3, 32, true);  // of three values; the third is dropped
    for (float f : {2.0f, 3.0f, 4.0f})
        stream.Write(f, true);
    // Two counts of zero, for the strings and the tables; without them the reader would take the
    // buffer's remaining bytes for counts by chance.
    stream.Write(0, 32, true);
    stream.Write(0, 32, true);
    return data;
}

TEST_F(GameSettingsTest, TheProfileListNamesTheFirstThreeProfilesAndFlagsTheDamagedOne)
{
    gcGameSettings& settings = Settings();
    // One header and one buffer, so each profile has a single save file to be checked, Save1.sav.
    settings.m_saveHeaders.SetSize(1, gcSaveGameHeader{});
    settings.m_saveBuffers.SetSize(1, cArray<unsigned char>());
    settings.Reset(&gcGame::s_gamePool, false);
    Store("Ann", "Ann", ProfileData("Ann", u"Annie", 1.0f));
    Store("Bob", "Bob", ProfileData("Bob", u"Bobby", 1.0f));
    // Bob's save file is of another build: damaged.
    Store("Bob", "Save1.sav", std::vector<uint8_t>(16384 + 98304), cGetBuildId() + 1);
    Store("Cat", "Save1.sav", std::vector<uint8_t>(16384 + 98304)); // no profile file
    Store("Dan", "Dan", ProfileData("Dan", u"Danny", 1.0f));
    Store("Eve", "Eve", ProfileData("Eve", u"Evie", 1.0f));
    Recorder recorder(settings);

    settings.ProfileList();
    // Five folders are stored but three are listed: Cat is passed over for want of a profile file,
    // and Eve would be the fourth. Dan therefore takes the third place.
    ASSERT_EQ(settings.m_nProfileCount, 3);
    EXPECT_EQ(settings.m_nLatestProfile, -1);
    EXPECT_STREQ(settings.m_profileHeaders[0].m_szName, "Ann");
    EXPECT_EQ(settings.m_profileHeaders[0].m_nDamaged, 0);
    EXPECT_EQ(settings.m_profileHeaders[0].m_playTime[3], 60);
    EXPECT_STREQ(settings.m_profileHeaders[1].m_szName, "Bob");
    EXPECT_EQ(settings.m_profileHeaders[1].m_nDamaged, 1);
    // Bob's profile file does hold a play time of 60, but a damaged entry gets only its name and
    // the flag.
    EXPECT_EQ(settings.m_profileHeaders[1].m_playTime[3], 0);
    EXPECT_STREQ(settings.m_profileHeaders[2].m_szName, "Dan");
    // Subscribers are told positions in the list, not names, so Dan appears as "add 3".
    EXPECT_EQ(recorder.m_events, (std::vector<std::string>{"add 1", "add 2", "add 3"}));

    // One profile fewer: the last entry goes.
    eMemCard::Delete("Dan", "Dan", false);
    // Eve has to go as well as Dan. Otherwise she would move up into the third place, the count
    // would stay 3 and no entry would be removed.
    eMemCard::Delete("Eve", "Eve", false);
    recorder.m_events.clear();
    settings.ProfileList();
    EXPECT_EQ(settings.m_nProfileCount, 2);
    // Ann and Bob keep their positions, so only the third entry is reported, and nothing is
    // announced a second time.
    EXPECT_EQ(recorder.m_events, (std::vector<std::string>{"remove 3"}));

    // None left: one clear.
    for (char const* pName : {"Ann", "Bob", "Cat"})
        eMemCard::Delete(pName, pName, false);
    recorder.m_events.clear();
    settings.ProfileList();
    // The save files of Bob and Cat are still in storage, but a folder without its profile file
    // makes no entry.
    EXPECT_EQ(settings.m_nProfileCount, 0);
    EXPECT_EQ(recorder.m_events, (std::vector<std::string>{"clear"}));
}

TEST_F(GameSettingsTest, ALaterSubscriberAloneHearsOfTheEntriesThereAre)
{
    gcGameSettings& settings = Settings();
    // Sets up three save game entries against two profiles, so the two subscription kinds checked
    // below cannot be mistaken for each other.
    settings.m_saveHeaders.SetSize(3, gcSaveGameHeader{});
    settings.Reset(&gcGame::s_gamePool, false);
    Store("Ann", "Ann", ProfileData("Ann", u"Annie", 1.0f));
    Store("Bob", "Bob", ProfileData("Bob", u"Bobby", 1.0f));
    Recorder first(settings);
    settings.ProfileList();
    // Drops the two additions of the listing, so anything found here later must come from the
    // other subscriber's arrival.
    first.m_events.clear();

    // Takes the constructor that leaves out the linking; Subscribe does that, and a recorder
    // linked already would enter the ring twice.
    Recorder later(settings.m_pProfileSubscribers);
    settings.Subscribe(gcGameSettings::gcSubscription_Profiles, &later);
    EXPECT_EQ(later.m_events, (std::vector<std::string>{"add 1", "add 2"}));
    EXPECT_TRUE(first.m_events.empty());
    // At the ring's end: the first subscriber stays its head.
    EXPECT_EQ(settings.m_pProfileSubscribers, &first);
    // The ring is circular, so the entry before its head is its last one.
    EXPECT_EQ(first.m_pPrev, &later);

    Recorder saves(settings.m_pSaveGameSubscribers);
    settings.Subscribe(gcGameSettings::gcSubscription_SaveGames, &saves);
    // One addition for each of the three headers, although no save file is stored: this list
    // reports places, filled or not.
    EXPECT_EQ(saves.m_events, (std::vector<std::string>{"add 1", "add 2", "add 3"}));
    // This ring was empty, so the new subscriber becomes its head, unlike the one above.
    EXPECT_EQ(settings.m_pSaveGameSubscribers, &saves);
}

TEST_F(GameSettingsTest, CountsAndSizesTheScratchAreasCannotHoldAreRefused)
{
    gcGameSettings& settings = Settings();
    // A negative count of profiles, save files or buffers fails the read
    // (3: none negative, which reads).
    for (int nNegative = 0; nNegative <= 3; ++nNegative) {
        std::vector<uint8_t> const block = SpelledFile()
                                               .Block(8,
                                                      [nNegative](SpelledFile& b) {
                                                          // Puts -1 at place nNegative and 1 at the other two.
                                                          // For nNegative 3 no place matches, so all three are
                                                          // 1, which shows that the rest of the block is well
                                                          // formed and only the negative count causes a
                                                          // refusal.
                                                          for (int i = 0; i < 3; ++i)
                                                              b.U32(i == nNegative ? 0xFFFFFFFFu : 1u);
                                                          b.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
                                                          b.U32(0xFFFFFFFF).U32(0).U32(0xFFFFFFFF).U32(0);
                                                      })
                                               .Done();
        EXPECT_EQ(ReadRecordFile(m_disc, block, settings), nNegative == 3) << nNegative;
    }

    settings.m_profiles.SetSize(1);
    settings.m_saveHeaders.SetSize(1, gcSaveGameHeader{});
    settings.m_saveBuffers.SetSize(1, cArray<unsigned char>());
    settings.Reset(&gcGame::s_gamePool, false);
    gcProfile& profile = *settings.m_profiles[0];
    Store("Ann", "Ann", ProfileData("Ann", u"Annie", 1.0f));
    // A profile data size beyond the 32,768-byte scratch area: nothing is
    // saved, loaded or listed.
    m_game->m_config.m_nProfileDataSize = 40000;
    profile.Save(false, true, false);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_Corrupt);
    // The status alone would not show whether something had been written before the error, so the
    // storage itself is looked at.
    EXPECT_TRUE(m_storage.HostBytes("Profile1", "Profile1").empty());
    settings.ProfileList();
    // Ann's file is intact and of this build, so the configured size alone keeps it off the list.
    EXPECT_EQ(settings.m_nProfileCount, 0);
    // Back to the usual size, so the checks that follow depend only on the buffer size.
    m_game->m_config.m_nProfileDataSize = 4096;
    // A buffer size beyond the 294,904-byte scratch area leaves the buffers
    // empty: no snapshot, and no save file is read into them.
    m_game->m_config.m_nRegionStateSize = 294904;
    // 16384 plus 294904 is 311288, more than the scratch area holds, so the result is -1 rather
    // than a size. The usual 114688 fits.
    EXPECT_EQ(gcGameSettings::GetBufferSize(), -1);
    settings.Reset(&gcGame::s_gamePool, false);
    // The earlier reset had given this buffer 114688 bytes, so it must be emptied here, not just
    // left ungrown.
    EXPECT_EQ(settings.m_saveBuffers[0].GetSize(), 0);
    settings.SaveGameLoadFile(0, 0);
    EXPECT_FALSE(settings.m_bufferValid[0]);
    m_game->m_config.m_nRegionStateSize = 98304;
    // With no buffers at all, the space check and the listings use the
    // configured size.
    settings.m_saveBuffers.SetSize(0, cArray<unsigned char>());
    // There is no first buffer to measure, so the size comes from the configuration, just restored
    // to 98304.
    EXPECT_EQ(settings.GetFirstBufferSize(), 16384 + 98304);
}

TEST_F(GameSettingsTest, TheProfileListTakesOnlyFolderNamesAndEndsTheNamesItCopies)
{
    gcGameSettings& settings = Settings();
    settings.Reset(&gcGame::s_gamePool, false);
    // A folder of nine characters, and a profile whose own record fills
    // its name field without a terminator.
    Store("Ninechars", "Ninechars", ProfileData("Ninechars", u"N", 1.0f));
    std::vector<uint8_t> data = ProfileData("", u"X", 1.0f);
    // Overwrites bytes 1 to 11 with X, past the eight characters a name may have, so that no zero
    // is found where the name should end.
    std::memset(&data[1], 'X', 11);
    Store("Xan", "Xan", data);
    settings.ProfileList();
    // Only Xan counts. The nine characters of the other folder are one more than a profile name
    // can hold.
    ASSERT_EQ(settings.m_nProfileCount, 1);
    // The name comes from the record inside the file, not from the folder "Xan", and is cut to
    // eight characters with a terminator added.
    EXPECT_STREQ(settings.m_profileHeaders[0].m_szName, "XXXXXXXX");
}

TEST_F(GameSettingsTest, AProfileLoadsTheFileOfTheListedProfileAtItsIndex)
{
    gcGameSettings& settings = Settings();
    // A set of two values, added before Reset makes the profile. The stored file holds three, so
    // the load meets one value more than it has room for.
    auto* pSet = new (&gcGame::s_gamePool) gcFloatSet(&settings);
    ASSERT_TRUE(pSet && pSet->m_values.SetSize(2, 0.5f));
    ASSERT_TRUE(settings.m_profileVariableSets.Add(pSet));
    settings.m_profiles.SetSize(1);
    settings.Reset(&gcGame::s_gamePool, false);
    gcProfile& profile = *settings.m_profiles[0];
    Store("Ann", "Ann", ProfileData("Ann", u"Annie", 0.5f));
    settings.ProfileList();
    ASSERT_EQ(settings.m_nProfileCount, 1);

    // An index beyond the list changes nothing and asks no storage.
    eMemCard::s_status = eMemCard::eStatus_Busy;
    profile.Load(1);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_Busy);
    EXPECT_STREQ(profile.GetName(), "Profile1");

    // A play time and a rumble setting unlike those in the file, so the load has to change both.
    // The rumble flag belongs to the joystick of the player's controller, hence controller 1 and
    // state 1.
    gcPlayer::s_players[0].m_nPlayTime = 5;
    gcPlayer::s_players[0].m_nController = 1;
    eInputJoystick::s_state[1].m_bRumbleEnabled = true;
    profile.Load(0);
    // The players and joysticks are static and outlive this test, so the controller is taken away
    // again and the rumble switched back on below.
    gcPlayer::s_players[0].m_nController = -1;
    EXPECT_FALSE(eInputJoystick::s_state[1].m_bRumbleEnabled);
    eInputJoystick::s_state[1].m_bRumbleEnabled = true;
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    EXPECT_EQ(gcPlayer::s_players[0].m_nPlayTime, 60u);
    EXPECT_STREQ(profile.GetName(), "Ann");
    EXPECT_EQ(std::u16string(profile.m_displayName), u"Annie");
    // Reset had put "Profile1" here; the empty string in the file replaces it.
    EXPECT_EQ(std::u16string(profile.m_displayText), u"");
    EXPECT_FLOAT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_SOUND3D, eAudioGroup::FADER_PROFILE), 0.5f);
    EXPECT_FLOAT_EQ(eMovie::s_fVolume, 0.5f);
    // The stored values that have a place; the third is dropped.
    ASSERT_EQ(profile.m_profileVariables.GetSize(), 1);
    ASSERT_EQ(profile.m_profileVariables[0].GetSize(), 2);
    EXPECT_EQ(profile.m_profileVariables[0][0], 2.0f);
    EXPECT_EQ(profile.m_profileVariables[0][1], 3.0f);
    // The change check: the value of the stream form just read; a volume
    // changed changes it.
    EXPECT_NE(profile.m_nSavedCRC, 0u);
    // Calculating the value again straight after the load must give the stored one, or an
    // untouched profile would seem changed.
    EXPECT_EQ(profile.CalcCRC(), profile.m_nSavedCRC);
    eMovie::s_fVolume = 1.0f;
    EXPECT_NE(profile.CalcCRC(), profile.m_nSavedCRC);

    // A profile whose file is missing is left as it was.
    profile.m_profileVariables[0][0] = 9.0f;
    eMemCard::Delete("Ann", "Ann", false);
    // Unlike index 1 above, -1 does reach the storage: it stands for the profile already loaded,
    // Ann, whose file has just been deleted.
    profile.Load(-1);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_NoFile);
    EXPECT_EQ(profile.m_profileVariables[0][0], 9.0f);
}

TEST_F(GameSettingsTest, AProfilesStreamFormReadsBackIntoAnother)
{
    gcGameSettings& settings = Settings();
    settings.m_profiles.SetSize(2);
    settings.Reset(&gcGame::s_gamePool, false);
    gcProfile& written = *settings.m_profiles[0];
    std::u16string const name = u"Written";
    // Clears the whole array first. Reset left the eight characters of "Profile1" in it, and
    // copying the seven of "Written" over them would give "Written1".
    std::fill(std::begin(written.m_displayText), std::end(written.m_displayText), u'\0');
    std::copy(name.begin(), name.end(), written.m_displayText);
    // The first inner array stays empty, so its count of zero must be written too for the second
    // one's values to land in the right place.
    ASSERT_TRUE(written.m_profileVariables.SetSize(2, cArray<float>()));
    ASSERT_TRUE(written.m_profileVariables[1].SetSize(2, 0.75f));
    ASSERT_TRUE(written.m_profileStrings.SetSize(1, cArray<cStrW>()));
    ASSERT_TRUE(written.m_profileStrings[0].SetSize(1, cStrW(u"text")));
    // Volumes live in the audio system, not in the profile; Write picks up whatever is set at that
    // moment.
    eAudio::SetGroupVolume(eAudio::GROUP_VOICEOVER, eAudioGroup::FADER_PROFILE, 0.25f, cTimeValue(0));
    std::vector<uint8_t> buffer(4096);
    cOutStream out(buffer.data(), static_cast<int>(buffer.size()));
    written.Write(out);
    ASSERT_FALSE(out.m_bOverflow);

    gcProfile& read = *settings.m_profiles[1];
    // The reader needs places of the same shape beforehand, because values without a place are
    // dropped. The zeros and the empty string show that the contents come from the stream.
    ASSERT_TRUE(read.m_profileVariables.SetSize(2, cArray<float>()));
    ASSERT_TRUE(read.m_profileVariables[1].SetSize(2, 0.0f));
    ASSERT_TRUE(read.m_profileStrings.SetSize(1, cArray<cStrW>()));
    ASSERT_TRUE(read.m_profileStrings[0].SetSize(1, cStrW()));
    // Moves the shared volume away from 0.25, as it would otherwise still hold the written value
    // and Read could do nothing unnoticed.
    eAudio::SetGroupVolume(eAudio::GROUP_VOICEOVER, eAudioGroup::FADER_PROFILE, 1.0f, cTimeValue(0));
    cInStream in(buffer.data(), static_cast<int>(buffer.size()));
    read.Read(in);
    EXPECT_FALSE(in.m_bOverflow);
    EXPECT_EQ(std::u16string(read.m_displayText), name);
    // This profile was made as "Profile2", so "Profile1" must have come out of the stream.
    EXPECT_EQ(std::u16string(read.m_displayName), u"Profile1");
    EXPECT_EQ(read.m_profileVariables[1][1], 0.75f);
    EXPECT_EQ(std::u16string(read.m_profileStrings[0][0].Get()), u"text");
    EXPECT_FLOAT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_VOICEOVER, eAudioGroup::FADER_PROFILE), 0.25f);
    // The volume is global, so it is set back to full for the tests that run later.
    eAudio::SetGroupVolume(eAudio::GROUP_VOICEOVER, eAudioGroup::FADER_PROFILE, 1.0f, cTimeValue(0));
}

using ProfileOnMapTest = GameWithMaps;

TEST_F(ProfileOnMapTest, OnlyTheCurrentProfilesResetWithTheEventClearsTheMapsRegionStates)
{
    gcGameSettings& settings = Game().m_settings;
    settings.m_profiles.SetSize(2);
    settings.Reset(&gcGame::s_gamePool, false);
    gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Regions);
    struct Case {
        int nProfile;
        bool bFire;
        int32_t nUsedAfter;
    };
    // Each of the first two cases fails one condition: profile 1 is not the current one, and the
    // second call passes false for the event. Only profile 0 with the event brings the 10 down to
    // 0.
    for (Case const c : {Case{1, true, 10}, Case{0, false, 10}, Case{0, true, 0}}) {
        SCOPED_TRACE(c.nProfile);
        // Set again in every round, so that no case depends on what the one before left.
        map.m_nRegionStatesUsed = 10;
        settings.m_profiles[c.nProfile]->Reset(c.bFire);
        EXPECT_EQ(map.m_nRegionStatesUsed, c.nUsedAfter);
    }
}

} // namespace
