// The save-game action: its stored form through the family checks (a
// version-5 block's buffer 0), the client gate, the profile it chooses,
// the marker file and the profile listing and deletion through a save
// storage of its own.
#include "actions/gcDoSaveGameOp.h"

#include "game/gcGameSettings.h"
#include "game/gcProfile.h"
#include "platform/eMemCard.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionMap.h"
#include "tests/fixtures/game/GameEventProbe.h"
#include "tests/fixtures/game/SaveStorage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Op = gcDoSaveGameOp;

} // namespace

TEST_F(ActionFamilyTest, SaveGameOperations)
{
    CheckFamily({
        {"gcDoSaveGameOp", 0, 11, "SaveGameOp( ?\?\?, 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Op&>(base);
             a.m_nOp = Op::LoadProfile;
             a.m_slot.Set(test.Literal(1.0f, a));
             a.m_profile.Set(test.Literal(2.0f, a));
             a.m_listIndex.Set(test.Literal(3.0f, a));
             a.m_buffer.Set(test.Literal(4.0f, a));
         },
         "SaveGameOp( ?\?\?, 2.000, 3.000 )", 4},
    });
}

TEST_F(ActionFamilyTest, AVersion5SaveOpUsesBuffer0)
{
    gcActionClass const* const pEntry = FindClass("gcDoSaveGameOp");
    ASSERT_NE(pEntry, nullptr);
    Owned<Op> const pSource(static_cast<Op*>(New(*pEntry)));
    pSource->m_nOp = Op::SaveGame;
    pSource->m_slot.Set(Literal(2.0f, *pSource));
    pSource->m_buffer.Set(Literal(3.0f, *pSource));
    Owned<Op> const pRead(static_cast<Op*>(New(*pEntry)));
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 5), *pRead));
    EXPECT_EQ(pRead->m_buffer.Get(), nullptr);
    EXPECT_EQ(pRead->m_slot.Evaluate(), 2.0f) << "the slot is stored first";
    EXPECT_EQ(Text(*pRead), "SaveGameOp( ?\?\?, 2.000, 0 )");
}

namespace {

class SaveOpTest : public ActionMapTest {
protected:
    void SetUp() override
    {
        ActionMapTest::SetUp();
        gcGameSettings& settings = Settings();
        settings.m_profiles.SetSize(2);
        settings.m_saveHeaders.SetSize(1, gcSaveGameHeader{});
        settings.m_saveBuffers.SetSize(1, cArray<unsigned char>());
        settings.Reset(&gcGame::s_gamePool, false);
        ASSERT_NE(settings.GetCurrentProfile(), nullptr);
        eMemCard::s_status = eMemCard::eStatus_OK;
    }

    gcGameSettings& Settings() { return Game().m_settings; }
    // Runs op nOp with the profile and list index values given (else unset).
    float Run(int32_t nOp, std::optional<float> fProfile = std::nullopt, std::optional<float> fList = std::nullopt)
    {
        Owned<Op> const pAction = New<Op>();
        pAction->m_nOp = nOp;
        if (fProfile)
            pAction->m_profile.Set(Literal(*pAction, *fProfile));
        if (fList)
            pAction->m_listIndex.Set(Literal(*pAction, *fList));
        return pAction->Evaluate();
    }

    SaveStorage m_storage;
};

} // namespace

TEST_F(SaveOpTest, TheLockMarkerIsThereOnlyOnceSaved)
{
    EXPECT_EQ(Run(Op::CheckLock), 1.0f);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_NoFile);
    EXPECT_EQ(Run(Op::SaveLock), 1.0f);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    EXPECT_EQ(eMemCard::s_nSaveLevel, 0);
    eMemCard::s_status = eMemCard::eStatus_Failed;
    EXPECT_EQ(Run(Op::CheckLock), 1.0f);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
}

TEST_F(SaveOpTest, AProfileOpNeedsItsProfile)
{
    // An index outside the game's profiles, and no current profile.
    EXPECT_EQ(Run(Op::ResetProfile, 2.0f), 0.0f);
    EXPECT_EQ(Run(Op::ResetProfile, -1.0f), 0.0f);
    EXPECT_EQ(Run(Op::ResetProfile, 1.0f), 1.0f);
    Settings().m_nCurrentProfile = 5;
    EXPECT_EQ(Run(Op::SaveProfile), 0.0f);
    // Ops on no profile still run; an op above 24 does nothing.
    EXPECT_EQ(Run(Op::ListGames), 1.0f);
    EXPECT_EQ(Run(25), 1.0f);
}

TEST_F(SaveOpTest, TheClientRefusesEveryOp)
{
    m_pMap->SetStateBits(gcMap::STATE_CINEMATIC_FULLSCREEN | gcMap::STATE_CINEMATIC_LOAD_STARTED);
    gcNetGame::s_nFlags = gcNetGame::s_nRunning;
    eMemCard::s_bAutoSaveEnabled = false;
    Owned<Op> const pAction = New<Op>();
    pAction->m_nOp = Op::SetAutoSave;
    pAction->m_slot.Set(Literal(*pAction, 1.0f));
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    EXPECT_FALSE(eMemCard::s_bAutoSaveEnabled);
    EXPECT_EQ(Run(Op::SaveLock), 0.0f);
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nServer;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_TRUE(eMemCard::s_bAutoSaveEnabled);
    eMemCard::s_bAutoSaveEnabled = false;
    m_pMap->ClearStateBits(~0u);
}

// A front end's profile screen: a profile saved, listed, loaded back by its
// own name and deleted by its place in the list.
TEST_F(SaveOpTest, AProfileIsSavedListedLoadedAndDeleted)
{
    gcProfile& profile = *Settings().GetCurrentProfile();
    std::string const name = profile.GetName();
    EXPECT_EQ(Run(Op::SaveProfile), 1.0f);
    ASSERT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
    EXPECT_EQ(Run(Op::ListProfiles), 1.0f);
    ASSERT_EQ(Settings().m_nProfileCount, 1);
    EXPECT_EQ(std::string(Settings().m_profileHeaders[0].m_szName), name);

    // The list index unset: -1, the profile's own name.
    eMemCard::s_status = eMemCard::eStatus_Failed;
    EXPECT_EQ(Run(Op::LoadProfile), 1.0f);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);

    // At the list's length (and beyond the headers): nothing deleted.
    int const nHeaders = Settings().m_profileHeaders.GetSize();
    for (float fIndex : {static_cast<float>(nHeaders), -1.0f}) {
        EXPECT_EQ(Run(Op::DeleteProfile, std::nullopt, fIndex), 1.0f);
        EXPECT_TRUE(eMemCard::FileExists(name.c_str(), name.c_str(), nullptr));
    }
    EXPECT_EQ(Run(Op::DeleteProfile, std::nullopt, 0.0f), 1.0f);
    EXPECT_FALSE(eMemCard::FileExists(name.c_str(), name.c_str(), nullptr));
}

// Saves, loads, captures and restores that do nothing tell the script so:
// a buffer never captured, a file or buffer outside the lists, no current
// profile, a capture vetoed or too big for its buffer. What works still
// reports success.
TEST_F(SaveOpTest, AnOpThatDoesNothingReportsAFailureInTheStatus)
{
    gcGameSettings& settings = Settings();
    Owned<Op> const pAction = New<Op>();
    constexpr int32_t kFailed = eMemCard::eStatus_Failed;
    // The op with its slot and buffer values; the status it leaves, each
    // time after an earlier success.
    auto statusAfter = [&](int32_t nOp, float fSlot, float fBuffer) {
        pAction->m_nOp = nOp;
        pAction->m_slot.Set(Literal(*pAction, fSlot));
        pAction->m_buffer.Set(Literal(*pAction, fBuffer));
        eMemCard::s_status = eMemCard::eStatus_OK;
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
        return eMemCard::s_status;
    };
    struct Case {
        char const* pName;
        int32_t nOp;
        float fSlot, fBuffer;
    };
    auto expectFailures = [&](std::initializer_list<Case> cases) {
        for (Case const& c : cases)
            EXPECT_EQ(statusAfter(c.nOp, c.fSlot, c.fBuffer), kFailed) << c.pName;
    };
    expectFailures({
        {"a save of a buffer never captured", Op::SaveGame, 0.0f, 0.0f},
        {"an overwriting save of a buffer never captured", Op::SaveGameOverwrite, 0.0f, 0.0f},
        {"a restore of a buffer never captured", Op::RestoreGame, 0.0f, 0.0f},
        {"a capture into a buffer past the list", Op::CaptureGame, 0.0f, 1.0f},
        {"a load of a file past the list", Op::LoadGame, 1.0f, 0.0f},
        {"a load into a buffer past the list", Op::LoadGame, 0.0f, 1.0f},
        {"a load of file -1", Op::LoadGame, -1.0f, 0.0f},
    });

    // "OnGameCanSave" with statements that give no value vetoes.
    ProbeGameEvents(Game());
    EXPECT_EQ(statusAfter(Op::CaptureGame, 0.0f, 0.0f), eMemCard::eStatus_OK) << "the request";
    settings.SaveGameCapture();
    EXPECT_EQ(eMemCard::s_status, kFailed) << "a vetoed capture";
    EXPECT_FALSE(settings.m_bufferValid[0]);
    Game().m_events[gcGame::EVENT_GAME_CAN_SAVE].GetActions().SetFirst(nullptr);

    // A capture that fits; then one too big for a shortened buffer, which
    // keeps the snapshot before it.
    eMemCard::s_status = kFailed;
    statusAfter(Op::CaptureGame, 0.0f, 0.0f);
    settings.SaveGameCapture();
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_OK) << "a capture";
    ASSERT_TRUE(settings.m_bufferValid[0]);
    int const nSize = settings.m_saveBuffers[0].GetSize();
    ASSERT_TRUE(settings.m_saveBuffers[0].SetSize(40, 0));
    statusAfter(Op::CaptureGame, 0.0f, 0.0f);
    settings.SaveGameCapture();
    EXPECT_EQ(eMemCard::s_status, kFailed) << "a capture too big";
    ASSERT_TRUE(settings.m_saveBuffers[0].SetSize(nSize, 0));

    // The captured buffer saves and loads; outside the lists it does not.
    EXPECT_EQ(statusAfter(Op::SaveGame, 0.0f, 0.0f), eMemCard::eStatus_OK);
    EXPECT_EQ(statusAfter(Op::LoadGame, 0.0f, 0.0f), eMemCard::eStatus_OK);
    expectFailures({
        {"a save to a file past the list", Op::SaveGameOverwrite, 1.0f, 0.0f},
        {"a save of a buffer past the list", Op::SaveGameOverwrite, 0.0f, 1.0f},
    });

    // Without a current profile nothing runs.
    settings.m_nCurrentProfile = 5;
    expectFailures({
        {"a save without a profile", Op::SaveGameOverwrite, 0.0f, 0.0f},
        {"a load without a profile", Op::LoadGame, 0.0f, 0.0f},
        {"a capture without a profile", Op::CaptureGame, 0.0f, 0.0f},
        {"a restore without a profile", Op::RestoreGame, 0.0f, 0.0f},
    });
    EXPECT_EQ(settings.m_nRequestFlags, 0u);

    // A refused restore after a failed load keeps the load's reason.
    settings.m_nCurrentProfile = 0;
    eMemCard::s_status = eMemCard::eStatus_NoFile;
    pAction->m_nOp = Op::RestoreGame;
    pAction->m_buffer.Set(Literal(*pAction, 1.0f));
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_NoFile);
}
