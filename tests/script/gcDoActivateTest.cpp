// The timer and trigger statements: their records, who may act in a network
// game, what a reference that finds nothing of its class gives, the timer's
// restart, the texts and the blocks against their bytes.
#include "script/gcDoActivate.h"

#include "core/cEndian.h"
#include "game/gcMap.h"
#include "net/gcNetGame.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Helper = gcDesiredObjectHelper;

// A statement is checked either by evaluating it in a TestFrame or by its bytes. Written returns
// them by value, so two results can be compared although both go through the same file name.
class DoActivateTest : public ScriptTest {
protected:
    // The network flags and the active timers are kept outside the test object and would outlive
    // it. Clearing them here also covers a test that an ASSERT left early.
    ~DoActivateTest() override
    {
        gcNetGame::s_nFlags = 0;
        gcTimer::DeactivateAll(&m_pool);
    }

    template <class T>
    Owned<T> Own(cBase* pOwner = nullptr)
    {
        return Owned<T>(Make<T>(pOwner));
    }
    // Writes the object, then reads the bytes into into; what Read gave.
    bool Read(std::vector<uint8_t> const& bytes, cBase& into)
    {
        m_disc.PutFile("statement.bin", bytes);
        return ReadBeforeMarker("statement.bin", into, &m_pool);
    }
    std::vector<uint8_t> Written(cBase const& object)
    {
        WriteMarkedFile("statement.bin", [&](cFile& file) { object.Write(file); });
        return m_disc.GetFile("statement.bin");
    }
};

TEST_F(DoActivateTest, RecordsAndNewStatements)
{
    struct Row {
        cType const* pType;
        unsigned int nTypeId;
    };
    for (Row const& row : {Row{gcDoTimerActivate::Type(), 223}, Row{gcDoTriggerActivate::Type(), 251}}) {
        SCOPED_TRACE(row.nTypeId);
        EXPECT_EQ(row.pType->GetTypeId(), row.nTypeId);
        EXPECT_EQ(row.pType->GetParentType(), gcAction::Type());
        EXPECT_EQ(row.pType->GetFlags(), 0u);
        EXPECT_NE(row.pType->GetNewFunc(), nullptr);
    }
    // A new statement starts its target without a reset, and the target is the object that set off
    // the script, since the reference begins as PrimaryInitiator. The tests below rely on this:
    // they redirect a statement by setting the frame's initiator.
    Owned<gcDoTimerActivate> pTimer = Own<gcDoTimerActivate>();
    EXPECT_TRUE(pTimer->m_bActivate);
    EXPECT_FALSE(pTimer->m_bReset);
    EXPECT_EQ(pTimer->m_timer.GetOwner(), pTimer.get());
    EXPECT_EQ(pTimer->m_timer.m_nPrimary, Helper::PrimaryInitiator);
    Owned<gcDoTriggerActivate> pTrigger = Own<gcDoTriggerActivate>();
    EXPECT_TRUE(pTrigger->m_bActivate);
    EXPECT_EQ(pTrigger->m_trigger.GetOwner(), pTrigger.get());
}

TEST_F(DoActivateTest, OnlyAConsoleThatHoldsTheStateActs)
{
    // A client acts only while the current map shows a full-screen
    // streamed cinematic in progress: both state bits 0x4000 and 0x2000.
    struct Case {
        uint32_t nFlags;
        uint32_t nMapState;
        float fResult;
    };
    // Take the flags 0x3: with the state 0x4000 alone the bit 0x2000 is missing and the result is
    // 0.0, while with 0x6000 the same client acts. The rows without a network game or with bit 0x4
    // act with no map state at all.
    Case const cases[] = {
        {0x0, 0, 1.0f},               // no network game
        {0x5, 0, 1.0f},               // the server
        {0x4, 0, 1.0f},               // the server bit alone
        {0x3, 0, 0.0f},               // a client
        {0x1, 0, 0.0f},               // running, neither bit
        {0x3, 0x4000 | 0x2000, 1.0f}, // a client during a full-screen cinematic
        {0x3, 0x4000, 0.0f},          // full-screen, not loading
        {0x3, 0x2000, 0.0f},          // loading, not full-screen
    };
    cDynamicMemPool mapPool("DoActivateTestMap", 2 * 1024 * 1024, 0);
    Owned<gcMap> pMap(static_cast<gcMap*>(gcMap::New(&mapPool, nullptr)));
    uint32_t const nState = pMap->GetState();
    Owned<gcTimer> pTimer = Own<gcTimer>();
    Owned<gcTrigger> pTrigger = Own<gcTrigger>();
    Owned<gcDoTimerActivate> pStart = Own<gcDoTimerActivate>();
    Owned<gcDoTriggerActivate> pEnable = Own<gcDoTriggerActivate>();
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nFlags << " " << c.nMapState);
        // Clears everything but the bits a new map starts with. Otherwise the 0x2000 of the
        // full-screen cinematic row would still be set in the next row, and a client with just
        // 0x4000 would be let through.
        pMap->ClearStateBits(~nState);
        pMap->SetStateBits(c.nMapState);
        gcNetGame::s_nFlags = c.nFlags;
        TestFrame frame;
        frame.m_params.m_pInitiator = pTimer.get();
        EXPECT_EQ(pStart->Evaluate(), c.fResult);
        EXPECT_EQ(pTimer->IsRunning(), c.fResult != 0.0f);
        frame.m_params.m_pInitiator = pTrigger.get();
        EXPECT_EQ(pEnable->Evaluate(), c.fResult);
        EXPECT_EQ(pTrigger->IsEnabled(), c.fResult != 0.0f);
        gcNetGame::s_nFlags = 0;
        pTimer->Activate(false, false);
        gcTimer::UpdateAll(0);
        pTrigger->Activate(false);
    }
}

TEST_F(DoActivateTest, AReferenceThatFindsNothingOfItsClassGivesZero)
{
    Owned<gcTimer> pTimer = Own<gcTimer>();
    Owned<gcTrigger> pTrigger = Own<gcTrigger>();
    Owned<gcDoTimerActivate> pStart = Own<gcDoTimerActivate>();
    Owned<gcDoTriggerActivate> pEnable = Own<gcDoTriggerActivate>();
    // No script runs: nothing resolves.
    EXPECT_EQ(pStart->Evaluate(), 0.0f);
    EXPECT_EQ(pEnable->Evaluate(), 0.0f);

    TestFrame frame;
    // Now a script runs and the initiator resolves, but the classes are crossed: the timer
    // statement finds a trigger and the trigger statement a timer. Each gives 0.0 and leaves the
    // object it found alone.
    frame.m_params.m_pInitiator = pTrigger.get();
    EXPECT_EQ(pStart->Evaluate(), 0.0f);
    EXPECT_FALSE(pTrigger->IsEnabled());
    frame.m_params.m_pInitiator = pTimer.get();
    EXPECT_EQ(pEnable->Evaluate(), 0.0f);
    EXPECT_FALSE(pTimer->IsRunning());
}

// One timer goes through start, restart, stop, second stop and a refused start. The count of
// m_onStarted runs stays at 1 after the first start, so none of the later steps may announce a
// start.
TEST_F(DoActivateTest, TheTimerStatementStartsRestartsAndStops)
{
    Owned<gcTimer> pTimer = Own<gcTimer>();
    pTimer->m_duration = 600;
    // Counts the runs of "OnStarted".
    gcTestStatement* pStarted = Statement(1, &pTimer->m_onStarted);
    pTimer->m_onStarted.GetActions().SetFirst(pStarted);
    Owned<gcDoTimerActivate> pStatement = Own<gcDoTimerActivate>();
    TestFrame frame;
    frame.m_params.m_pInitiator = pTimer.get();

    EXPECT_EQ(pStatement->Evaluate(), 1.0f);
    EXPECT_TRUE(pTimer->IsRunning());
    EXPECT_EQ(gcTestStatement::s_nEvaluations, 1);

    // With reset on a running timer: from 0 again, without "OnStarted".
    pTimer->m_elapsed = 300;
    pStatement->m_bReset = true;
    EXPECT_EQ(pStatement->Evaluate(), 1.0f);
    EXPECT_EQ(int(pTimer->m_elapsed), 0);
    EXPECT_EQ(gcTestStatement::s_nEvaluations, 1);

    // Stopping, twice: the second does nothing and still gives 1.0.
    pStatement->m_bActivate = false;
    EXPECT_EQ(pStatement->Evaluate(), 1.0f);
    EXPECT_FALSE(pTimer->IsRunning());
    // m_bReset is still true from the restart. The 20 is planted so that a reset made while
    // stopping would be seen as 0.
    pTimer->m_elapsed = 20;
    EXPECT_EQ(pStatement->Evaluate(), 1.0f);
    EXPECT_EQ(int(pTimer->m_elapsed), 20) << "reset applies to starting only";
    gcTimer::UpdateAll(0);

    // A full table refuses the start; the statement still gives 1.0.
    std::vector<Owned<gcTimer>> others;
    for (int i = 0; i < gcTimer::s_nMaxActiveTimers; ++i) {
        others.push_back(Own<gcTimer>());
        others.back()->Activate(true, false);
    }
    pStatement->m_bActivate = true;
    EXPECT_EQ(pStatement->Evaluate(), 1.0f);
    EXPECT_FALSE(pTimer->IsRunning());
    EXPECT_EQ(gcTestStatement::s_nEvaluations, 1);
    // Stops the timers while the vector still holds them. The fixture's destructor would come too
    // late for this, as it runs after the locals are destroyed.
    gcTimer::DeactivateAll(&m_pool);
}

TEST_F(DoActivateTest, TheTriggerStatementEnablesAndDisables)
{
    Owned<gcTrigger> pTrigger = Own<gcTrigger>();
    Owned<gcDoTriggerActivate> pStatement = Own<gcDoTriggerActivate>();
    TestFrame frame;
    frame.m_params.m_pInitiator = pTrigger.get();
    pTrigger->m_nKind = gcTrigger::KindEntity;
    EXPECT_EQ(pStatement->Evaluate(), 1.0f);
    EXPECT_TRUE(pTrigger->IsEnabled());
    // The mask 2 is set while the kind is KindEntity. The kind is then changed without disabling
    // the trigger, and a mask that stays 2 shows that the second evaluation did not set up the
    // volume again.
    EXPECT_EQ(pTrigger->GetVolume().m_nTypeMask, 2);
    // Already enabled: nothing changes, still 1.0.
    pTrigger->m_nKind = gcTrigger::KindPlayer;
    EXPECT_EQ(pStatement->Evaluate(), 1.0f);
    EXPECT_EQ(pTrigger->GetVolume().m_nTypeMask, 2);
    pStatement->m_bActivate = false;
    EXPECT_EQ(pStatement->Evaluate(), 1.0f);
    EXPECT_FALSE(pTrigger->IsEnabled());
}

TEST_F(DoActivateTest, TextsNameTheOperation)
{
    Owned<gcDoTimerActivate> pTimer = Own<gcDoTimerActivate>();
    Owned<gcDoTriggerActivate> pTrigger = Own<gcDoTriggerActivate>();
    struct Case {
        bool bActivate;
        bool bReset;
        char const* pTimerText;
        char const* pTriggerText;
    };
    // Reset is named just when the timer is also activated: false with true still reads
    // Deactivate. The trigger statement has no reset switch, so the rows with one carry nullptr
    // and skip it.
    Case const cases[] = {
        {false, false, "???.Deactivate( )", "???.Deactivate( )"},
        {false, true, "???.Deactivate( )", nullptr},
        {true, true, "???.ActivateReset( )", nullptr},
        {true, false, "???.Activate( )", "???.Activate( )"},
    };
    for (Case const& c : cases) {
        pTimer->m_bActivate = c.bActivate;
        pTimer->m_bReset = c.bReset;
        EXPECT_EQ(Text(*pTimer), c.pTimerText);
        if (c.pTriggerText) {
            pTrigger->m_bActivate = c.bActivate;
            EXPECT_EQ(Text(*pTrigger), c.pTriggerText);
        }
    }
    // The reference's own text first; "// " before a disabled statement.
    pTrigger->m_trigger.m_nPrimary = Helper::PrimaryHandle;
    // m_bActivate is still true from the last row, hence Activate in the expected text.
    pTrigger->SetDisabled(true);
    EXPECT_EQ(Text(*pTrigger), "// <none>.Activate( )");
}

TEST_F(DoActivateTest, TheBlocksHoldTheReferenceAndTheSwitches)
{
    // The statement block, the reference block (version 2, no accessor,
    // the primary block), then the switches.
    auto Expected = [](uint32_t nPrimary, std::vector<uint8_t> const& switches) {
        // Both statements share this layout and differ in the number of switch bytes: the timer
        // has two, activate and then reset, the trigger one. Block 136 stands behind the
        // statement's block, so reading has to end before it.
        BigEndianBytes b;
        b.FileHeader().BlockBegin(120, 1);
        b.BlockBegin(52, 3).BlockBegin(44, 1).BlockEnd().U8(0).Pad4().BlockEnd();
        b.BlockBegin(112, 2).BlockBegin(84, 1).U32(0xFFFFFFFF).BlockEnd();
        b.BlockBegin(108, 3).U32(nPrimary).U32(0xFFFFFFFF).BlockEnd().BlockEnd();
        for (uint8_t n : switches)
            b.U8(n);
        b.Pad4().BlockEnd().BlockBegin(136, 9).BlockEnd().FileTrailer();
        return b.Get();
    };
    Owned<gcDoTimerActivate> pTimer = Own<gcDoTimerActivate>();
    pTimer->m_bActivate = false;
    pTimer->m_bReset = true;
    pTimer->m_timer.m_nPrimary = Helper::PrimaryParticipant2;
    // PrimaryParticipant2 is stored as 3. Activate is 0 and reset is 1, so switches written in the
    // wrong order would not match.
    EXPECT_EQ(Written(*pTimer), Expected(3, {0, 1}));
    Owned<gcDoTriggerActivate> pTrigger = Own<gcDoTriggerActivate>();
    EXPECT_EQ(Written(*pTrigger), Expected(1, {1}));

    // Any non-zero byte is true.
    Owned<gcDoTimerActivate> pTimerBack = Own<gcDoTimerActivate>();
    ASSERT_TRUE(Read(Expected(5, {2, 9}), *pTimerBack));
    EXPECT_TRUE(pTimerBack->m_bActivate);
    EXPECT_TRUE(pTimerBack->m_bReset);
    EXPECT_EQ(pTimerBack->m_timer.m_nPrimary, Helper::PrimaryIterator);
    Owned<gcDoTriggerActivate> pTriggerBack = Own<gcDoTriggerActivate>();
    ASSERT_TRUE(Read(Expected(4, {0}), *pTriggerBack));
    EXPECT_FALSE(pTriggerBack->m_bActivate);
    EXPECT_EQ(pTriggerBack->m_trigger.m_nPrimary, Helper::PrimaryParticipant3);

    // Another version is skipped, at the block's end, the fields kept; so
    // is a reference block of another version.
    std::vector<uint8_t> other = Expected(5, {0, 0});
    // Offset 16 holds the version of the statement block, which goes from 1 to 2. The switch bytes
    // are both 0 here, so an m_bActivate that stays true shows that they were not taken over.
    cStoreBigEndian(other.data() + 16, 2u);
    EXPECT_FALSE(Read(other, *pTimerBack));
    EXPECT_TRUE(pTimerBack->m_bActivate);
    std::vector<uint8_t> otherReference = Expected(5, {0});
    // Offset 64 holds the version of the nested reference block, which goes from 2 to 1. Refusing
    // the inner block makes the whole read give false.
    cStoreBigEndian(otherReference.data() + 64, 1u);
    EXPECT_FALSE(Read(otherReference, *pTriggerBack));

    // Copies.
    Owned<gcDoTimerActivate> pCopy = Own<gcDoTimerActivate>();
    // The source differs from a new statement in both switches and in its reference, so equal
    // bytes mean that all three were copied.
    pCopy->AssignCopy(pTimer.get());
    EXPECT_EQ(Written(*pCopy), Written(*pTimer));
}

} // namespace
