// The storage, drive, save-game, loading and cinematic status values: their
// stored forms through the family checks (a save-game block against bytes
// spelled out here); the storage queries resetting or replacing the
// status; the drive's state held while it is busy; the save slots and
// profiles of the running game (capacity against count, names matched on 8
// characters without case) and of no game; the loading flags; the
// streamed-cinematic entries of the owning region or the map.
#include "values/gcValMemCardStatus.h"

#include "camera/gcStreamedCinematicConfig.h"
#include "core/cEndian.h"
#include "core/cFileSystem.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcGameSettings.h"
#include "game/gcRegion.h"
#include "platform/eMemCard.h"
#include "platform/eMemCardPlatform.h"
#include "sdk/dvd.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/game/SaveStorage.h"
#include "tests/fixtures/game/SpelledFile.h"
#include "tests/fixtures/game/TestGame.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

using Card = gcValMemCardStatus;
using Drive = gcValDriveStatus;
using Save = gcValSaveGame;
using Loading = gcValMapLoading;
using Cinematic = gcValCinematicInfo;

// A name argument of the text, owned by owner.
gcTestStringLValue* Name(cMemPool* pPool, cBase& owner, std::u16string const& text)
{
    // The text sits in the test l-value itself, so a test can offer any name without a string
    // variable behind it. The caller passes the result to m_name.Set of the same owner.
    auto* const pName = static_cast<gcTestStringLValue*>(gcTestStringLValue::New(pPool, &owner));
    pName->m_text = text;
    return pName;
}

} // namespace

TEST_F(ValueFamilyTest, StatusValues)
{
    CheckFamily({
        {"gcValMemCardStatus", "MemCard.Status == [?\?\?]",
         [](cBase& base, ActionFamilyTest&) {
             // The text of a FreeSpace value leaves the status out, so the expected text shrinks
             // to the question marks although m_nStatus is set as well.
             auto& v = static_cast<Card&>(base);
             v.m_nSelector = Card::FreeSpace;
             v.m_nStatus = 8;
         },
         "?\?\?", 0},
        {"gcValDriveStatus", "DriveStatus( ) == [?\?\?]",
         [](cBase& base, ActionFamilyTest&) { static_cast<Drive&>(base).m_nStatus = 2; }, "DriveStatus( ) == [?\?\?]",
         0},
        {"gcValSaveGame", "SaveGame( 0, ?\?\? )",
         [](cBase& base, ActionFamilyTest& test) {
             // ProfileHeaderValue takes both indexes, so the text grows from one argument before
             // the name to two. The name itself shows as question marks before and after.
             auto& v = static_cast<Save&>(base);
             v.m_nSelector = Save::ProfileHeaderValue;
             v.m_first.Set(test.Literal(1.0f, v));
             v.m_second.Set(test.Literal(2.0f, v));
             v.m_name.Set(Name(test.Pool(), v, u"Ann"));
         },
         "SaveGame( 1.000, 2.000, ?\?\? )", 2},
        {"gcValMapLoading", "?\?\?",
         [](cBase& base, ActionFamilyTest&) {
             // m_bInitial shows up in the text as the added word Initial.
             auto& v = static_cast<Loading&>(base);
             v.m_nSelector = Loading::MapIndex;
             v.m_bInitial = true;
         },
         "?\?\?Initial", 0},
        {"gcValCinematicInfo", "?\?\?( )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<Cinematic&>(base);
             v.m_nSelector = Cinematic::HasStreamedCinematic;
             v.m_group.Set(test.Literal(1.0f, v));
             v.m_entry.Set(test.Literal(2.0f, v));
         },
         "?\?\?( 1.000, 2.000 )", 2},
    });
}

// Version 3: the value block, the selector, the first argument (here a
// drive-status value), the empty second, the name stored bare (empty).
TEST_F(ValueFamilyTest, ASaveGameBlockAgainstItsBytes)
{
    // Spelled out by hand rather than taken from Write, so that a mistake made alike in Write and
    // Read cannot cancel itself out. Each nested Block carries its own version, and the blocks of
    // base classes come before the fields of the class.
    std::vector<uint8_t> const bytes =
        SpelledFile()
            .Block(3,
                   [](SpelledFile& v) {
                       v.Block(1, [](SpelledFile& base) { base.Block(1, [](SpelledFile&) {}); });
                       v.U32(Save::IsSlotDamaged);
                       v.Block(1, [](SpelledFile& first) {
                           first.U32(523).Block(1, [](SpelledFile& drive) {
                               drive.Block(1, [](SpelledFile& base) { base.Block(1, [](SpelledFile&) {}); });
                               // The drive value's own m_nStatus, the 3 set on pDrive below.
                               drive.U32(3);
                           });
                       });
                       v.Block(1, [](SpelledFile& second) { second.U32(0xFFFFFFFF); });
                       // Unlike the two arguments before it, the name has no block of its own
                       // around it.
                       v.U32(0xFFFFFFFF);
                   })
            .Done();
    Owned<Save> const pValue(static_cast<Save*>(Save::New(&m_pool, nullptr)));
    pValue->m_nSelector = Save::IsSlotDamaged;
    // The drive value is made with pValue as its owner before it is set as the first argument.
    auto* const pDrive = static_cast<Drive*>(Drive::New(&m_pool, pValue.get()));
    pDrive->m_nStatus = 3;
    pValue->m_first.Set(pDrive);
    {
        // The inner scope ends the writing file before its bytes are fetched from the disc, and
        // lets the reading file below use the same name.
        cFile file;
        ASSERT_TRUE(file.Create("save.bin"));
        pValue->Write(file);
        file.Close(true);
    }
    EXPECT_EQ(m_disc.GetFile("save.bin"), bytes);

    m_disc.PutFile("read.bin", bytes);
    Owned<Save> const pRead(static_cast<Save*>(Save::New(&m_pool, nullptr)));
    // An old name is put in first: on a fresh value the null checked at the end would prove
    // nothing, as m_name could simply have been left alone.
    pRead->m_name.Set(Name(&m_pool, *pRead, u"Old"));
    cFile file;
    ASSERT_TRUE(file.Open("read.bin"));
    EXPECT_TRUE(pRead->Read(file, &m_pool));
    file.Close(false);
    EXPECT_EQ(pRead->m_nSelector, Save::IsSlotDamaged);
    // These two checks are fatal because the cast below relies on a non-null argument that really
    // is a drive value.
    ASSERT_NE(pRead->m_first.Get(), nullptr);
    ASSERT_EQ(pRead->m_first.Get()->GetType(), Drive::Type());
    EXPECT_EQ(static_cast<Drive*>(pRead->m_first.Get())->m_nStatus, 3);
    EXPECT_EQ(pRead->m_second.Get(), nullptr);
    EXPECT_EQ(pRead->m_name.Get(), nullptr) << "an empty stored name empties the argument";
}

// A version-1 cinematic block holds only the value block: the selector
// and the indexes keep their defaults.
TEST_F(ValueFamilyTest, AVersion1CinematicBlockReadsAsSelectorZero)
{
    gcValueClass const* const pEntry = FindValueClass("gcValCinematicInfo");
    ASSERT_NE(pEntry, nullptr);
    Owned<Cinematic> const pSource(static_cast<Cinematic*>(Cinematic::New(&m_pool, nullptr)));
    // The source gets a selector and a group that differ from the defaults, so either one slipping
    // into the version 1 bytes would be seen in pRead.
    pSource->m_nSelector = Cinematic::HasStreamedCinematic;
    pSource->m_group.Set(Literal(4.0f, *pSource));
    Owned<Cinematic> const pRead(static_cast<Cinematic*>(Cinematic::New(&m_pool, nullptr)));
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 1), *pRead));
    EXPECT_EQ(pRead->m_nSelector, Cinematic::IsFullscreenPlaying);
    EXPECT_EQ(pRead->m_group.Get(), nullptr);
}

namespace {

// Base for the tests that read storage and drive state. That state lives in statics, which outlast
// a test, so TearDown has to put it back.
class StorageValueTest : public ScriptTest {
protected:
    void TearDown() override
    {
        eMemCard::s_status = 0;
        DVDHostSetDriveStatus(DVD_STATE_END);
        // Comes after the drive has left any busy state. The reported status is held while the
        // drive is busy, so asking once now replaces a CoverOpen that a later test could otherwise
        // still see.
        cFileSystem::GetFileStatus();
    }

    // Sets the selector alone; arguments and compared status are left for the test to fill in.
    template <class V>
    Owned<V> Value(int32_t nSelector)
    {
        Owned<V> p(static_cast<V*>(V::New(&m_pool, nullptr)));
        p->m_nSelector = nSelector;
        return p;
    }

    // GoogleTest builds a new fixture object for each test, so each starts with a storage of its
    // own.
    SaveStorage m_storage;
};

} // namespace

TEST_F(StorageValueTest, StorageQueriesResetOrReplaceTheStatus)
{
    struct Case {
        int32_t nSelector;
        float fResult;
    };
    // Each round shows the status from both sides: a StatusIs value for 10 gives 1.0, the query
    // runs, and the same value then gives 0.0 because s_status has become 0.
    for (Case const c : {Case{Card::CardPresent, 1.0f}, Case{Card::CardChanged, 0.0f},
                         Case{Card::ClusterSize, 131072.0f}, Case{Card::CardDifferent, 0.0f}}) {
        SCOPED_TRACE(c.nSelector);
        // Set again in each round, since the query of the round before left it at 0.
        eMemCard::s_status = 10;
        Owned<Card> const pStatus = Value<Card>(Card::StatusIs);
        pStatus->m_nStatus = 10;
        EXPECT_EQ(pStatus->Evaluate(), 1.0f);
        EXPECT_EQ(Value<Card>(c.nSelector)->Evaluate(), c.fResult);
        EXPECT_EQ(eMemCard::s_status, 0);
        EXPECT_EQ(pStatus->Evaluate(), 0.0f);
    }
    eMemCard::s_status = 10;
    // Only the sign is checked, as the test does not fix how much room the storage has.
    EXPECT_GT(Value<Card>(Card::FreeSpace)->Evaluate(), 0.0f);
    EXPECT_EQ(eMemCard::s_status, 0) << "the space query's own outcome";
    eMemCard::s_status = 10;
    // Selector 6 is no storage query: it gives 0.0 and must not touch the status on the way.
    EXPECT_EQ(Value<Card>(6)->Evaluate(), 0.0f);
    EXPECT_EQ(eMemCard::s_status, 10) << "other selectors leave it";
}

TEST_F(StorageValueTest, TheDriveStatusHoldsWhileTheDriveIsBusy)
{
    // Makes a new value on each call, so a state that survives from one call to the next must be
    // held outside the value.
    auto const Is = [this](int32_t nStatus) {
        Owned<Drive> const p(static_cast<Drive*>(Drive::New(&m_pool, nullptr)));
        p->m_nStatus = nStatus;
        return p->Evaluate();
    };
    EXPECT_EQ(Is(cFileSystem::cFileStatus_Ready), 1.0f);
    DVDHostSetDriveStatus(DVD_STATE_COVER_OPEN);
    EXPECT_EQ(Is(cFileSystem::cFileStatus_CoverOpen), 1.0f);
    EXPECT_EQ(Is(cFileSystem::cFileStatus_Ready), 0.0f);
    // Busy follows cover-open on purpose: a held state then shows as CoverOpen, which cannot be
    // confused with the Ready that the drive started from.
    DVDHostSetDriveStatus(DVD_STATE_BUSY);
    EXPECT_EQ(Is(cFileSystem::cFileStatus_CoverOpen), 1.0f) << "the last report while busy";
    DVDHostSetDriveStatus(DVD_STATE_END);
    EXPECT_EQ(Is(cFileSystem::cFileStatus_Ready), 1.0f);
    // Codes that match no file status give 0.0 even though the drive is ready again.
    for (int32_t nOutside : {-1, 6, 99})
        EXPECT_EQ(Is(nOutside), 0.0f) << nOutside;
}

namespace {

// A game with three save slots, a profile list of capacity three holding
// two listed profiles (and a third entry past the count), two capture
// buffers of which the second holds a game, and two maps.
class SaveGameValueTest : public StorageValueTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body but still runs TearDown, which copes
        // because resetting the optional works at any stage.
        m_game.emplace();
        ASSERT_NE(m_game->Get(), nullptr);
        gcGame& game = *m_game->Get();
        // The list gives maps their index: 0x3A0 is 0 and 0x3A1 is 1. Slot 1 names 0x3A1 and so
        // reads as map 1, while 0x3A9 in slot 2 is not listed and reads as -1.
        game.m_maps.SetSize(2, cGUIDT<gcMap>());
        game.m_maps[0] = cGUIDT<gcMap>(0x3A0, 1);
        game.m_maps[1] = cGUIDT<gcMap>(0x3A1, 1);
        gcGameSettings& settings = game.m_settings;
        settings.m_saveHeaders.SetSize(3, gcSaveGameHeader{});
        // A non-zero flag marks the slot as damaged. Its map and play time stay zero, so it can
        // count as used only through the flag.
        settings.m_saveHeaders[0].m_nFlag = 1;
        Slot(1, 0x3A1, 1, 1200);
        Slot(2, 0x3A9, 1, 60);
        // The list has three entries but m_nProfileCount is 2. Carol is therefore reachable by
        // index and not by name, which is what tells capacity and count apart.
        settings.m_profileHeaders.SetSize(3, gcProfileHeader{});
        Profile(0, "Alice", 1.5f, 2.5f, 6000, false);
        Profile(1, "BOBBYTAB", 3.0f, 4.0f, 300, true);
        Profile(2, "Carol", 5.0f, 6.0f, 900, true);
        settings.m_nProfileCount = 2;
        settings.m_nCurrentProfile = 1;
        settings.m_nLatestSave = 2;
        // Validity and content are set against each other: the first buffer has 100000 bytes but
        // is not valid, the second is valid but empty. HasCapture must go by m_bufferValid, while
        // the bytes of the first feed the save size.
        settings.m_bufferValid.SetSize(2, false);
        settings.m_bufferValid[0] = false;
        settings.m_bufferValid[1] = true;
        settings.m_saveBuffers.SetSize(2, cArray<unsigned char>());
        settings.m_saveBuffers[0].SetSize(100000, 0);
    }
    void TearDown() override
    {
        // The game goes first, while the storage of the base fixture still exists.
        m_game.reset();
        StorageValueTest::TearDown();
    }

    // Headers keep their numbers as big-endian bytes whatever the host. The map id is two 32-bit
    // words at offsets 0 and 4, matching the two arguments of cGUIDT. Play time is in ticks, 600
    // to the unit the values return: 1200 reads as 2.0 and 60 as 0.1.
    void Slot(int nSlot, uint32_t nFirst, uint32_t nSecond, uint32_t nTicks)
    {
        gcSaveGameHeader& header = m_game->Get()->m_settings.m_saveHeaders[nSlot];
        cStoreBigEndian(header.m_map, nFirst);
        cStoreBigEndian(header.m_map + 4, nSecond);
        cStoreBigEndian(header.m_playTime, nTicks);
    }
    void Profile(int nProfile, char const* pName, float fFirst, float fSecond, uint32_t nTicks, bool bDamaged)
    {
        gcProfileHeader& header = m_game->Get()->m_settings.m_profileHeaders[nProfile];
        // Zeroing first pads short names with zero bytes. An eight-letter name such as BOBBYTAB is
        // copied without a terminator, so readers must stop after eight characters.
        std::memset(&header, 0, sizeof header);
        std::memcpy(header.m_szName, pName, std::min<size_t>(std::strlen(pName), 8));
        cStoreBigEndian(header.m_shownVariables[0], fFirst);
        cStoreBigEndian(header.m_shownVariables[1], fSecond);
        cStoreBigEndian(header.m_playTime, nTicks);
        header.m_nDamaged = bDamaged ? 1 : 0;
    }
    // The selector's result with the arguments given.
    float Read(int32_t nSelector, std::optional<float> fFirst = std::nullopt,
               std::optional<float> fSecond = std::nullopt, std::optional<std::u16string> name = std::nullopt)
    {
        // An argument that is not given stays unset, which is a different case from 0 or an empty
        // name; the profile tests check both.
        Owned<Save> const p = Value<Save>(nSelector);
        if (fFirst)
            p->m_first.Set(Number(*fFirst, p.get()));
        if (fSecond)
            p->m_second.Set(Number(*fSecond, p.get()));
        if (name)
            p->m_name.Set(Name(&m_pool, *p, *name));
        return p->Evaluate();
    }

    std::optional<TestGame> m_game;
};

} // namespace

TEST_F(SaveGameValueTest, SlotsAndCaptures)
{
    // Slot 2 is left out because its map 0x3A9 is not in the game's list.
    EXPECT_EQ(Read(Save::UsedSlotCount), 2.0f) << "the damaged slot and the slot of a listed map";
    struct Case {
        float fSlot;
        float fMapIndex;
        float fPlayTime;
        float fDamaged;
    };
    // Slot numbers are cut to integers, so 2.9 reads slot 2. With -1 and 3 there is no such slot:
    // the map index is -1 and the other results are 0.
    for (Case const c : {Case{0.0f, -1.0f, 0.0f, 1.0f}, Case{1.0f, 1.0f, 2.0f, 0.0f}, Case{2.9f, -1.0f, 0.1f, 0.0f},
                         Case{-1.0f, -1.0f, 0.0f, 0.0f}, Case{3.0f, -1.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.fSlot);
        EXPECT_EQ(Read(Save::SlotMapIndex, c.fSlot), c.fMapIndex);
        // Compared with a tolerance because 60 / 600 has no exact float form.
        EXPECT_FLOAT_EQ(Read(Save::SlotPlayTime, c.fSlot), c.fPlayTime);
        EXPECT_EQ(Read(Save::IsSlotDamaged, c.fSlot), c.fDamaged);
    }
    for (auto const& [fBuffer, fHolds] : {std::pair{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}, {-1.0f, 0.0f}})
        EXPECT_EQ(Read(Save::HasCapture, fBuffer), fHolds) << fBuffer;
    // Taken from m_nLatestSave as the fixture set it, not worked out from the slots.
    EXPECT_EQ(Read(Save::NewestSlot), 2.0f);
}

TEST_F(SaveGameValueTest, TheSaveSizeCountsTheSlotsTheCaptureAndTheBanner)
{
    // The flag is static, so its value is kept and put back. The checks in between are non-fatal,
    // so a failure still reaches the line that restores it.
    bool const bBanner = eMemCardPlatform::s_bBannerExists;
    eMemCardPlatform::s_bBannerExists = true;
    // The result is 2 smaller when the banner exists already: 22 against 24.
    EXPECT_EQ(Read(Save::SaveSize), 22.0f);
    eMemCardPlatform::s_bBannerExists = false;
    EXPECT_EQ(Read(Save::SaveSize), 24.0f);
    eMemCardPlatform::s_bBannerExists = bBanner;
    // The same sum asked for directly; 100000 is the size the fixture gave the first save buffer.
    // The flag is restored by now, so the expected result depends on what it was at the start.
    EXPECT_EQ(eMemCard::GetSaveSize(4096, 3, 100000), bBanner ? 22 : 24);

    EXPECT_EQ(Read(Save::RequiredFreeSpace, std::nullopt, std::nullopt, u"Alice"), 0.0f) << "a fresh storage has room";
    EXPECT_EQ(Read(Save::RequiredFreeSpace, std::nullopt, std::nullopt, u""), 0.0f);
    EXPECT_EQ(Read(Save::RequiredFreeSpace), 0.0f);
}

TEST_F(SaveGameValueTest, ProfilesByIndexCheckTheCapacity)
{
    // The count comes from m_nProfileCount, the maximum from the size of the header list.
    EXPECT_EQ(Read(Save::ProfileCount), 2.0f);
    EXPECT_EQ(Read(Save::MaxProfiles), 3.0f);
    EXPECT_EQ(Read(Save::CurrentProfile), 1.0f);
    struct Case {
        float fProfile;
        float fDamaged;
        float fFirst;
        float fPlayTime;
    };
    // Entry 2 lies past the listed count but inside the list: it reads.
    for (Case const c : {Case{0.0f, 0.0f, 1.5f, 10.0f}, Case{1.0f, 1.0f, 3.0f, 0.5f}, Case{2.0f, 1.0f, 5.0f, 1.5f},
                         Case{3.0f, 0.0f, 0.0f, 0.0f}, Case{-1.0f, 0.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.fProfile);
        EXPECT_EQ(Read(Save::IsProfileDamaged, c.fProfile), c.fDamaged);
        EXPECT_EQ(Read(Save::ProfileHeaderValue, c.fProfile, 0.0f), c.fFirst);
        EXPECT_FLOAT_EQ(Read(Save::ProfilePlayTime, c.fProfile), c.fPlayTime);
    }
    // The second argument picks one of the two shown variables of the header: 0 gave 1.5 above and
    // 1 gives 2.5. Indexes 2 and -1 lie outside and give 0.0.
    EXPECT_EQ(Read(Save::ProfileHeaderValue, 0.0f, 1.0f), 2.5f);
    EXPECT_EQ(Read(Save::ProfileHeaderValue, 0.0f, 2.0f), 0.0f);
    EXPECT_EQ(Read(Save::ProfileHeaderValue, 0.0f, -1.0f), 0.0f);
}

TEST_F(SaveGameValueTest, NamesMatchTheListedProfilesOnEightCharactersWithoutCase)
{
    struct Case {
        std::optional<std::u16string> name;
        float fIndex;
    };
    // BobbyTables is cut to eight characters and so finds BOBBYTAB. Ali finds nothing, since a
    // shorter name must also end where the stored one ends. Carol has an entry, but past the
    // count, and the search by name stops at the count.
    for (Case const& c :
         {Case{u"Alice", 0.0f}, Case{u"aLICE", 0.0f}, Case{u"bobbytab", 1.0f}, Case{u"BobbyTables", 1.0f},
          Case{u"Ali", -1.0f}, Case{u"Carol", -1.0f}, Case{u"", -1.0f}, Case{std::nullopt, -1.0f},
          // Each character narrowed to its low byte: U+0141 is 'A'.
          Case{std::u16string(u"\u0141lice"), 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.fIndex);
        EXPECT_EQ(Read(Save::FindProfile, std::nullopt, std::nullopt, c.name), c.fIndex);
        EXPECT_EQ(Read(Save::ProfileExists, std::nullopt, std::nullopt, c.name), c.fIndex >= 0.0f ? 1.0f : 0.0f);
    }
    EXPECT_EQ(Read(Save::IsNamedProfileDamaged, std::nullopt, std::nullopt, u"BOBBYTAB"), 1.0f);
    // Carol's header is marked damaged, so 0.0 can only come from the name not being found.
    EXPECT_EQ(Read(Save::IsNamedProfileDamaged, std::nullopt, std::nullopt, u"Carol"), 0.0f) << "not listed";
    // The variable index stays in the second argument even though the name replaces the first,
    // which is left unset.
    EXPECT_EQ(Read(Save::NamedProfileHeaderValue, std::nullopt, 1.0f, u"alice"), 2.5f);
    EXPECT_EQ(Read(Save::NamedProfileHeaderValue, std::nullopt, 2.0f, u"alice"), 0.0f);
    EXPECT_EQ(Read(Save::NamedProfilePlayTime, std::nullopt, std::nullopt, u"ALICE"), 10.0f);
    EXPECT_EQ(Read(Save::NamedProfilePlayTime, std::nullopt, std::nullopt, u"Nobody"), 0.0f);
}

// Without a game the settings read as empty ones.
TEST_F(StorageValueTest, WithoutAGameThereAreNoSlotsOrProfiles)
{
    // Guards the premise that no game is left over from another test.
    ASSERT_EQ(gcGame::s_pGame, nullptr);
    for (int32_t nSelector = 0; nSelector < 21; ++nSelector) {
        SCOPED_TRACE(nSelector);
        Owned<Save> const p = Value<Save>(nSelector);
        // Index 0 and the name Alice are arguments that find something in the fixture with a game,
        // so the empty results here come from the missing game and not from missing arguments.
        p->m_first.Set(Number(0.0f, p.get()));
        p->m_name.Set(Name(&m_pool, *p, u"Alice"));
        // Selectors that return an index use -1 for none, because 0 would be a valid index; the
        // others give 0.0.
        float const fNone =
            gcIsOneOf(nSelector, {Save::SlotMapIndex, Save::CurrentProfile, Save::NewestSlot, Save::FindProfile})
            ? -1.0f
            : 0.0f;
        if (nSelector != Save::IsAutoSaveEnabled) {
            EXPECT_EQ(p->Evaluate(), fNone);
        }
    }
}

namespace {

// Gives the game three maps, with the start map and the requested map at different indexes, so a
// result shows which of the two was read.
class LoadingValueTest : public ScriptTest {
protected:
    void SetUp() override
    {
        m_game.emplace();
        ASSERT_NE(m_game->Get(), nullptr);
        gcGame& game = *m_game->Get();
        game.m_maps.SetSize(3, cGUIDT<gcMap>());
        for (int i = 0; i < 3; ++i)
            game.m_maps[i] = cGUIDT<gcMap>(0x3B0 + i, 1);
        game.m_startMap = game.m_maps[2];
        game.m_mapRequest.m_map = game.m_maps[1];
    }
    void TearDown() override
    {
        // The object count is static and outlives the game, so the 2 set by the test would reach
        // later tests.
        gcMap::s_nObjectsToLoad = 0;
        m_game.reset();
    }
    float Read(int32_t nSelector, bool bInitial = false)
    {
        Owned<Loading> const p(static_cast<Loading*>(Loading::New(&m_pool, nullptr)));
        p->m_nSelector = nSelector;
        p->m_bInitial = bInitial;
        return p->Evaluate();
    }

    std::optional<TestGame> m_game;
};

} // namespace

TEST_F(LoadingValueTest, TheMapsTheGameAndWhatLoads)
{
    EXPECT_EQ(Read(Loading::MapIndex), 1.0f) << "the map the loop runs next";
    EXPECT_EQ(Read(Loading::MapIndex, true), 2.0f) << "the initial map";
    // An empty id is not in the map list, so the lookup gives -1 and not index 0.
    m_game->Get()->m_mapRequest.m_map = cGUIDT<gcMap>();
    EXPECT_EQ(Read(Loading::MapIndex), -1.0f);

    EXPECT_EQ(Read(Loading::IsMapLoaded), 0.0f) << "no map";
    gcMap* const pMap = m_game->MakeMap(gcConfig::gcMapRegionPreset_Small);
    ASSERT_NE(pMap, nullptr);
    // Map 0 is neither the start map nor the requested one, so being loaded and being the initial
    // map can be checked apart.
    pMap->SetGUID(m_game->Get()->m_maps[0]);
    EXPECT_EQ(Read(Loading::IsMapLoaded), 0.0f) << "not loaded yet";
    pMap->SetLoadResult(true);
    EXPECT_EQ(Read(Loading::IsMapLoaded), 1.0f);
    EXPECT_EQ(Read(Loading::IsMapLoaded, true), 0.0f) << "not the initial map";
    // Only the id changes; the load result stays true. The initial form needs both a loaded map
    // and an id equal to m_startMap.
    pMap->SetGUID(m_game->Get()->m_startMap);
    EXPECT_EQ(Read(Loading::IsMapLoaded, true), 1.0f);
    EXPECT_EQ(Read(Loading::IsLoadingMap), 0.0f) << "the loader does not run";

    EXPECT_EQ(Read(Loading::IsLoadingRegions), 0.0f);
    pMap->m_nRegionsToLoad = 1;
    EXPECT_EQ(Read(Loading::IsLoadingRegions), 1.0f);
    // The count is put back to 0 before the map is deleted, so the map goes without regions still
    // pending.
    pMap->m_nRegionsToLoad = 0;
    m_game->Get()->DeleteMap();

    EXPECT_EQ(Read(Loading::IsLoadingObjects), 0.0f);
    // Set with the map already deleted: the object count belongs to the class, unlike the region
    // count, which is read from the map.
    gcMap::s_nObjectsToLoad = 2;
    EXPECT_EQ(Read(Loading::IsLoadingObjects), 1.0f);

    gcBackgroundLoader& loader = *gcBackgroundLoader::Get();
    loader.m_bLoadingGame = true;
    EXPECT_EQ(Read(Loading::IsLoadingGame), 1.0f);
    loader.m_bLoadingGame = false;
    EXPECT_EQ(Read(Loading::IsLoadingGame), 0.0f);

    EXPECT_EQ(Read(Loading::IsGameLoaded), 0.0f);
    // The game has its own load result, apart from the loader's flag and from the map's result set
    // earlier.
    m_game->Get()->SetLoadResult(true);
    EXPECT_EQ(Read(Loading::IsGameLoaded), 1.0f);
    EXPECT_EQ(Read(7), 0.0f);
}

TEST_F(LoadingValueTest, AStreamedCinematicOfTheOwningRegionElseTheMap)
{
    gcMap* const pMap = m_game->MakeMap(gcConfig::gcMapRegionPreset_Small);
    ASSERT_NE(pMap, nullptr);
    // Adds one group to a region, with one entry for each number given. A 0 makes an empty id,
    // which is an entry that names no cinematic.
    auto const Group = [this](gcRegionBase& region, std::initializer_list<uint32_t> cinematics) {
        auto* const pGroup = new (&m_pool) gcStreamedCinematicConfigGroup(&region);
        for (uint32_t nFirst : cinematics) {
            auto* const pConfig = new (&m_pool) gcStreamedCinematicConfig(pGroup);
            pConfig->m_cinematic = cGUIDT<gcStreamedCinematic>(nFirst, 0);
            pGroup->m_entries.Add(pConfig);
        }
        region.m_cinematicConfigs.Add(pGroup);
    };
    // The map and the region are filled to disagree at group 0, entry 0: the map has 0x5C1 there
    // and the region nothing. The result at that place shows whose groups were read.
    Group(*pMap, {0x5C1, 0});
    Owned<gcRegion> const pRegion(new (&m_pool) gcRegion(nullptr));
    Group(*pRegion, {0});
    Group(*pRegion, {0, 0x5C2});

    // The owner is the point of this helper: it is where the value starts looking for its region.
    auto const Has = [this](cBase* pOwner, float fGroup, float fEntry) {
        Owned<Cinematic> const p(static_cast<Cinematic*>(Cinematic::New(&m_pool, pOwner)));
        p->m_nSelector = Cinematic::HasStreamedCinematic;
        p->m_group.Set(Number(fGroup, p.get()));
        p->m_entry.Set(Number(fEntry, p.get()));
        return p->Evaluate();
    };
    // A value of a map's script, or of none, reads the map's groups.
    EXPECT_EQ(Has(nullptr, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(Has(nullptr, 0.0f, 1.0f), 0.0f) << "an entry without a cinematic";
    EXPECT_EQ(Has(pMap, 0.0f, 0.0f), 1.0f);
    // Up the owners to the region.
    auto* const pHolder = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, pRegion.get()));
    // The map has a cinematic at this place, so 0.0 shows that a value with an owning region does
    // not fall back to the map.
    EXPECT_EQ(Has(pHolder, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(Has(pHolder, 1.0f, 1.0f), 1.0f);
    // The region has two groups and its group 1 has two entries, so 2 is the first index past the
    // end in either case; -1 lies before the start.
    for (auto const& [fGroup, fEntry] : {std::pair{2.0f, 0.0f}, {-1.0f, 0.0f}, {1.0f, 2.0f}, {1.0f, -1.0f}})
        EXPECT_EQ(Has(pHolder, fGroup, fEntry), 0.0f) << fGroup << " " << fEntry;
    // A plain pointer, so it is deleted by hand, and before its owner pRegion goes at the end of
    // the test.
    delete pHolder;
    m_game->Get()->DeleteMap();
    EXPECT_EQ(Has(nullptr, 0.0f, 0.0f), 0.0f) << "no map";

    // Left at its default selector, IsFullscreenPlaying, with no arguments; nothing has been
    // started, so it gives 0.0.
    Owned<Cinematic> const pFullscreen(static_cast<Cinematic*>(Cinematic::New(&m_pool, nullptr)));
    EXPECT_EQ(pFullscreen->Evaluate(), 0.0f);
}
