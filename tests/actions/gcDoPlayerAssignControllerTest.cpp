// The player actions: their stored forms through the family checks; the
// join press (remotes in order, both buttons of one before the next, then
// the confirm keys and the mouse); binding, releasing and assigning
// controllers and the order in which the two values are evaluated; the
// entity binding (not on a network client) and the viewport.
#include "actions/gcDoPlayerAssignController.h"

#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "platform/eUser.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionMap.h"
#include "tests/fixtures/camera/CameraProbe.h"
#include "tests/fixtures/game/JoinTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Assign = gcDoPlayerAssignController;
using SetEntity = gcDoPlayerSetEntity;
using SetViewport = gcDoPlayerSetViewport;

// A number that notes its tag when evaluated.
class OrderedValue : public gcValue {
    // A value type made just for this test. The order in which an action evaluates its values
    // cannot be seen in its result, so each of these leaves a trace instead.
    C_TYPE(OrderedValue)

public:
    explicit OrderedValue(cBase* pOwner) : gcValue(pOwner) {}
    void AssignCopy(cBase const*) override {}
    float Evaluate() const override
    {
        // Evaluate is const, but the record is static and shared by all values of this type, so
        // the tags of different objects line up in the order of evaluation.
        s_order += m_cTag;
        return m_fValue;
    }
    // Writes the tag and not the number, so a text shows which value stands in which place.
    void GetText(char* pBuffer) const override { AppendTextF(pBuffer, "%c", m_cTag); }

    char m_cTag = '?';
    float m_fValue = 0.0f;
    // Nothing empties this between evaluations or tests; whoever reads it clears it first.
    static inline std::string s_order;
};

} // namespace

C_TYPE_DEFINE(OrderedValue, gcValue, .m_nTypeId = 1016);

TEST_F(ActionFamilyTest, PlayerActions)
{
    // An unset player or viewport shows as a plain 0, while a literal shows with three decimals,
    // so the two texts of a row tell the unfilled state from the filled one.
    CheckFamily({
        {"gcDoPlayerAssignController", 128, 11, "?\?\?( )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Assign&>(base);
             a.m_nOperation = Assign::OperationAssign;
             a.m_first.Set(test.Literal(1.0f, a));
             a.m_second.Set(test.Literal(3.0f, a));
         },
         "?\?\?( 1.000, 3.000 )", 2},
        {"gcDoPlayerSetEntity", 0, 11, "Player[0].SetEntity( <Initiator> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<SetEntity&>(base);
             a.m_player.Set(test.Literal(2.0f, a));
             // The filled row moves the reference away from its default, the initiator, so that a
             // field lost in storing would show up in the text.
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
         },
         "Player[2.000].SetEntity( <Participant1> )", 1},
        {"gcDoPlayerSetViewport", 0, 11, "Player[0].SetViewport( 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<SetViewport&>(base);
             a.m_player.Set(test.Literal(1.0f, a));
             a.m_viewport.Set(test.Literal(3.0f, a));
         },
         "Player[1.000].SetViewport( 3.000 )", 2},
    });
}

// The warp has no field to fill: its record, its bytes and its refusals.
TEST_F(ActionFamilyTest, TheWarpIsAStatementBlockAlone)
{
    gcActionClass const* const pEntry = FindClass("gcDoPlayerWarp");
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->m_pType()->GetTypeId(), 476u);
    EXPECT_EQ(pEntry->m_pType()->GetFlags(), 0u);
    EXPECT_EQ(pEntry->m_pType()->GetParentType(), gcAction::Type());
    Owned<gcAction> const pAction(static_cast<gcAction*>(New(*pEntry)));
    EXPECT_EQ(Text(*pAction), "PlayerWarp( )");
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    // The file header; the outer block (mark, end offset, version 1), the
    // statement block (version 3), its expression block (version 1) and
    // the disabled byte, padded; each block's end mark at its end offset.
    std::vector<uint8_t> const kBytes = {
        0xFB, 0xBF, 0xFB, 0xBF, 0,    0,    0,    8,                //
        0xBB, 0xBB, 0xBB, 0xBB, 0,    0,    0,    0x38, 0, 0, 0, 1, //
        0xBB, 0xBB, 0xBB, 0xBB, 0,    0,    0,    0x34, 0, 0, 0, 3, //
        0xBB, 0xBB, 0xBB, 0xBB, 0,    0,    0,    0x2C, 0, 0, 0, 1, //
        0xBE, 0xBE, 0xBE, 0xBE, 0,    0,    0,    0,                //
        0xBE, 0xBE, 0xBE, 0xBE, 0xBE, 0xBE, 0xBE, 0xBE,             //
    };
    std::vector<uint8_t> const written = Written(*pAction);
    // The written data may be longer than the expected bytes, so only its beginning is compared.
    // This check keeps the range below within the data.
    ASSERT_GE(written.size(), kBytes.size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + kBytes.size()), kBytes);
    Owned<gcAction> const pRead(static_cast<gcAction*>(New(*pEntry)));
    EXPECT_TRUE(ReadBytes(written, *pRead));
    // The two neighbours of the accepted version 1: both the older and the newer one are refused.
    for (unsigned int nVersion : {0u, 2u}) {
        SCOPED_TRACE(nVersion);
        // The stored action is disabled, so a reader that refused the version too late would have
        // taken the mark over. The target still being enabled shows that it was left alone.
        pAction->SetDisabled(true);
        Owned<gcAction> const pRefused(static_cast<gcAction*>(New(*pEntry)));
        EXPECT_FALSE(ReadBytes(WrittenAt(*pEntry, *pAction, nVersion), *pRefused));
        EXPECT_FALSE(pRefused->IsDisabled());
    }
}

namespace {

class PlayerActionTest : public ActionMapTest {
protected:
    void SetUp() override
    {
        ActionMapTest::SetUp();
        // The tables are saved before Reset changes them, and restored in TearDown after the last
        // Reset. Swapping either pair would lose the values from outside the test.
        m_joinTables.Save();
        gcPlayer::Reset();
        JoinTables::ReleaseInputs();
    }
    void TearDown() override
    {
        // The entities are unbound one by one before the reset, since binding also writes the
        // player index into the entity itself.
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            gcPlayer::s_players[i].SetEntity(cHandleT<gcEntity>());
        gcPlayer::Reset();
        m_joinTables.Restore();
        ActionMapTest::TearDown();
    }
    static void Press(int nController, int nButton)
    {
        eInputJoystick::s_state[nController].m_buttons[nButton].m_bPressed = true;
    }

    // An assignment of the operation with the two values (tags 'a' and
    // 'b').
    Owned<Assign> Make(int32_t nOperation, float fFirst = 0.0f, float fSecond = 0.0f)
    {
        // Both values are set whether the operation uses them or not, so the record of tags shows
        // which ones it evaluates and in which order.
        Owned<Assign> pAction = New<Assign>();
        pAction->m_nOperation = nOperation;
        pAction->m_first.Set(Ordered(*pAction, 'a', fFirst));
        pAction->m_second.Set(Ordered(*pAction, 'b', fSecond));
        return pAction;
    }
    float Run(int32_t nOperation, float fFirst = 0.0f, float fSecond = 0.0f)
    {
        return Make(nOperation, fFirst, fSecond)->Evaluate();
    }
    // The action is passed as the owner and the value comes from the fixture's pool. The caller
    // has to put it into one of the action's fields.
    OrderedValue* Ordered(cBase& owner, char cTag, float fValue)
    {
        auto* const pValue = static_cast<OrderedValue*>(OrderedValue::New(&m_pool, &owner));
        pValue->m_cTag = cTag;
        pValue->m_fValue = fValue;
        return pValue;
    }

    JoinTables m_joinTables;
};

} // namespace

TEST_F(PlayerActionTest, TheJoinPressGoesByControllerThenByKeyOrMouse)
{
    struct Case {
        char const* pName;
        // A plain function pointer is enough because the lambdas capture nothing; they press
        // buttons in the static input state.
        void (*pPress)();
        float fResult;
    } const kCases[] = {
        {"2 presses A, 1 presses +",
         [] {
             // Controller 2 is pressed first in time and with the other button, yet 1 is the
             // answer: the search goes by controller number, not by button or order of pressing.
             Press(2, eInputJoystick::BUTTON_COPY_A);
             Press(1, eInputJoystick::BUTTON_COPY_PLUS);
         },
         1.0f},
        {"3 presses A", [] { Press(3, eInputJoystick::BUTTON_COPY_A); }, 3.0f},
        {"another button", [] { Press(0, eInputJoystick::BUTTON_A); }, -1.0f},
        {"a confirm key", [] { eInputKeyboard::s_state.m_buttons[94].m_bPressed = true; }, 0.0f},
        {"the mouse", [] { eInputMouse::s_state.m_buttons[1].m_bPressed = true; }, 0.0f},
        {"nothing", [] {}, -1.0f},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        JoinTables::ReleaseInputs();
        c.pPress();
        // 5 is none of the expected results, so a write to either place can be told from no write.
        gcPlayer::s_nDefaultController = 5;
        eUser::s_nCurUserId = 5;
        EXPECT_EQ(Run(Assign::OperationFindPressing), c.fResult);
        EXPECT_EQ(gcPlayer::s_nDefaultController, 5);
        EXPECT_EQ(Run(Assign::OperationChooseDefault), c.fResult);
        // Finding nothing must leave both ids at 5 and not store the -1. Otherwise the result
        // itself, such as 3.0, becomes the id in both places.
        int const nExpected = c.fResult < 0.0f ? 5 : static_cast<int>(c.fResult);
        EXPECT_EQ(gcPlayer::s_nDefaultController, nExpected);
        EXPECT_EQ(eUser::s_nCurUserId, nExpected);
    }
}

TEST_F(PlayerActionTest, BindingAControllerTwiceGivesMinusOne)
{
    Press(2, eInputJoystick::BUTTON_COPY_A);
    // The result is the player slot and not the controller: controller 2 goes to slot 0.
    EXPECT_EQ(Run(Assign::OperationBindLocal), 0.0f);
    EXPECT_EQ(gcPlayer::s_nLocalControllerId[0], 2);
    EXPECT_EQ(gcPlayer::s_players[0].m_nController, 2);
    // The button is still held, so the same controller 2 is found again. It is already bound, and
    // slot 1 must stay empty instead of getting it a second time.
    EXPECT_EQ(Run(Assign::OperationBindLocal), -1.0f);
    EXPECT_EQ(gcPlayer::s_nLocalControllerId[1], -1);
    EXPECT_EQ(gcPlayer::s_players[1].m_nController, -1);
    // With nothing pressed the result is the same -1, so a caller cannot tell this case from a
    // controller that is already bound.
    JoinTables::ReleaseInputs();
    EXPECT_EQ(Run(Assign::OperationBindLocal), -1.0f);
}

TEST_F(PlayerActionTest, ReleasingOthersSparesPlayerZero)
{
    // Slot 0 gets join value 4 and controller 1, slot 1 gets 5 and 2. All of them differ from the
    // released state, 0 and -1, so it shows which slot was cleared.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Run(Assign::OperationSetJoinValue, static_cast<float>(i), 4.0f + i), 1.0f);
        EXPECT_EQ(Run(Assign::OperationAssign, static_cast<float>(i), 1.0f + i), 1.0f);
    }
    gcPlayer::s_nDefaultController = 1;
    EXPECT_EQ(Run(Assign::OperationReleaseOthers), 1.0f);
    EXPECT_EQ(gcPlayer::s_players[0].m_nController, 1);
    EXPECT_EQ(gcPlayer::s_nLocalControllerId[0], 1);
    EXPECT_EQ(gcPlayer::s_fLocalJoinParam[0], 4.0f);
    EXPECT_EQ(gcPlayer::s_players[1].m_nController, -1);
    EXPECT_EQ(gcPlayer::s_nLocalControllerId[1], -1);
    EXPECT_EQ(gcPlayer::s_fLocalJoinParam[1], 0.0f);
    EXPECT_EQ(gcPlayer::s_nDefaultController, 1);
    // The other release clears slot 0 as well and sets the default controller to -1, which the
    // release of the others had left at 1.
    EXPECT_EQ(Run(Assign::OperationReleaseAll), 1.0f);
    EXPECT_EQ(gcPlayer::s_players[0].m_nController, -1);
    EXPECT_EQ(gcPlayer::s_nLocalControllerId[0], -1);
    EXPECT_EQ(gcPlayer::s_fLocalJoinParam[0], 0.0f);
    EXPECT_EQ(gcPlayer::s_nDefaultController, -1);
}

TEST_F(PlayerActionTest, TheSecondValueIsEvaluatedFirstAndSlotsStayInTheTables)
{
    for (int32_t nOperation : {Assign::OperationSetJoinValue, Assign::OperationAssign}) {
        SCOPED_TRACE(nOperation);
        OrderedValue::s_order.clear();
        // The first value is the slot and the second what goes into it: slot 3 gets join value 2
        // and then controller 2. Swapping them would write to slot 2.
        Run(nOperation, 3.0f, 2.0f);
        EXPECT_EQ(OrderedValue::s_order, "ba");
    }
    EXPECT_EQ(gcPlayer::s_fLocalJoinParam[3], 2.0f);
    EXPECT_EQ(gcPlayer::s_players[3].m_nController, 2);
    EXPECT_EQ(gcPlayer::s_nLocalControllerId[3], 2);

    // Releasing through an assignment clears the join value and leaves -1.
    EXPECT_EQ(Run(Assign::OperationAssign, 3.0f, -1.0f), 1.0f);
    EXPECT_EQ(gcPlayer::s_players[3].m_nController, -1);
    EXPECT_EQ(gcPlayer::s_nLocalControllerId[3], -1);
    EXPECT_EQ(gcPlayer::s_fLocalJoinParam[3], 0.0f);

    // One past each end of the eight slots. The result is still 1.0, so it does not tell that
    // nothing was written; the loop over the tables below does.
    for (float fSlot : {8.0f, -1.0f}) {
        SCOPED_TRACE(fSlot);
        EXPECT_EQ(Run(Assign::OperationSetJoinValue, fSlot, 9.0f), 1.0f);
        EXPECT_EQ(Run(Assign::OperationAssign, fSlot, 1.0f), 1.0f);
    }
    for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i) {
        EXPECT_EQ(gcPlayer::s_fLocalJoinParam[i], 0.0f) << i;
        EXPECT_EQ(gcPlayer::s_nLocalControllerId[i], -1) << i;
    }
    EXPECT_EQ(Run(7), 1.0f) << "an unknown operation";
    // The text keeps the order first, second, although the evaluation above ran the other way
    // round.
    EXPECT_EQ(ExpressionText(*Make(Assign::OperationSetJoinValue)), "?\?\?( a, b )");
}

TEST_F(PlayerActionTest, SettingAnEntityMovesThePlayerIndex)
{
    CameraProbeEntity first{0x51};
    CameraProbeEntity second{0x52};
    Owned<SetEntity> const pAction = New<SetEntity>();
    // 7.9 is truncated to player 7, the last valid index; rounding would give 8, which is refused
    // further down.
    gcTestLiteral* const pPlayer = Literal(*pAction, 7.9f);
    pAction->m_player.Set(pPlayer);
    m_frame.m_params.m_pInitiator = &first;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(gcPlayer::s_players[7].GetEntity().Get(), &first);
    EXPECT_EQ(first.GetPlayerIndex(), 7);
    // Binding the second entity to the same player has to take the index away from the first, or
    // two entities would both claim player 7.
    m_frame.m_params.m_pInitiator = &second;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(first.GetPlayerIndex(), -1);
    EXPECT_EQ(second.GetPlayerIndex(), 7);

    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    m_frame.m_params.m_pInitiator = &first;
    // On a client the action gives 0.0 and leaves the second entity bound, although the initiator
    // has changed back to the first.
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    EXPECT_EQ(gcPlayer::s_players[7].GetEntity().Get(), &second);
    gcNetGame::s_nFlags = 0;

    pPlayer->m_fValue = 8.0f;
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    // -0.5 truncates to 0 and therefore counts as player 0, whereas 8 just above is outside the
    // table and gives 0.0.
    pPlayer->m_fValue = -0.5f;
    m_frame.m_params.m_pInitiator = nullptr;
    EXPECT_EQ(pAction->Evaluate(), 1.0f) << "player 0 bound to no entity";
    EXPECT_EQ(gcPlayer::s_players[0].GetEntity().m_nHandle, 0u);
    // Player 7 is still bound to the local second entity. It is released here because TearDown
    // runs only after both entities are gone.
    gcPlayer::s_players[7].SetEntity(cHandleT<gcEntity>());
}

TEST_F(PlayerActionTest, ASetViewportAlwaysGivesZero)
{
    Owned<SetViewport> const pAction = New<SetViewport>();
    gcTestLiteral* const pPlayer = Literal(*pAction, 2.0f);
    gcTestLiteral* const pViewport = Literal(*pAction, 4.0f);
    pAction->m_player.Set(pPlayer);
    pAction->m_viewport.Set(pViewport);
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    EXPECT_EQ(gcPlayer::s_players[2].m_nViewport, 4);
    // 4 was accepted and is the value that must survive: 5 and -1 lie just outside on either side
    // and are ignored. The result is 0.0 either way and does not tell the two apart.
    for (float fViewport : {5.0f, -1.0f}) {
        pViewport->m_fValue = fViewport;
        EXPECT_EQ(pAction->Evaluate(), 0.0f);
        EXPECT_EQ(gcPlayer::s_players[2].m_nViewport, 4);
    }
    pPlayer->m_fValue = 8.0f;
    pViewport->m_fValue = 1.0f;
    pAction->Evaluate();
    // The three evaluations are those for the viewports 4, 5 and -1 with player 2. For player 8
    // the action ends before it asks for the viewport, so the count does not reach 4.
    EXPECT_EQ(pViewport->m_nEvaluations, 3) << "no viewport evaluated for a player outside the table";
}
