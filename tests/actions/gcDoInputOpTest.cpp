// The input, mouse and user actions: their stored forms through the family
// checks; blocks before version 5 turning ops 11 and 13 into their present
// form; the controller each mode chooses (op 14 choosing none), with
// indexes outside the four controllers acting on none; the mouse's drag,
// cursor sprite and truncated cursor moves; user ids in their low 16 bits.
#include "actions/gcDoInputOp.h"

#include "effects/eSprite.h"
#include "game/gcGame.h"
#include "game/gcPlayer.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputMouse.h"
#include "platform/eUser.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Input = gcDoInputOp;
using Mouse = gcDoMouseOp;
using User = gcDoUserOp;

} // namespace

TEST_F(ActionFamilyTest, InputActions)
{
    CheckFamily({
        {"gcDoInputOp", 0, 11, "<Initiator>.Input.?\?\?(  )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Input&>(base);
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityNone;
             // The mode selects what the text shows before the op: the player with index 1.000.
             // The entity reference set above does not appear, nor do the button, the axis and the
             // sprite, which this op does not print.
             a.m_nControllerMode = Input::ModePlayer;
             a.m_nOp = Input::SetPointerParam;
             a.m_nAnalog = 1;
             a.m_nAxis = 2;
             a.m_nAxisElement = 3;
             a.m_nButton = 7;
             a.m_index.Set(test.Literal(1.0f, a));
             a.m_first.Set(test.Literal(2.0f, a));
             a.m_second.Set(test.Literal(3.0f, a));
             a.m_sprite.m_nPrimary = gcDesiredObjectHelper::PrimaryIterator;
         },
         "Player[1.000].Input.?\?\?( 2.000, 3.000 )", 3},
        {"gcDoMouseOp", 0, 11, "Mouse.?\?\?( )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Mouse&>(base);
             // This op prints its sprite reference, so the x and y values set below do not appear
             // in the expected text.
             a.m_nOp = Mouse::SetCursorSprite;
             a.m_nColour = 0x80402010u;
             a.m_sprite.m_nPrimary = gcDesiredObjectHelper::PrimaryIterator;
             a.m_x.Set(test.Literal(1.0f, a));
             a.m_y.Set(test.Literal(2.0f, a));
         },
         "Mouse.?\?\?( ?\?\? )", 2},
        {"gcDoUserOp", 0, 11, "User.?\?\?( 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<User&>(base);
             a.m_nOp = User::SetCurrentUser;
             a.m_value.Set(test.Literal(2.0f, a));
         },
         "User.?\?\?( 2.000 )", 1},
    });
}

// Before version 5 op 11 enabled the pointer and op 13 set its sprite on
// the controller the first value named: they load as ops 9 and 12 on an
// indexed controller, the values moving up one place.
TEST_F(ActionFamilyTest, OldPointerOpsLoadInTheirPresentForm)
{
    gcActionClass const* const pEntry = FindClass("gcDoInputOp");
    ASSERT_NE(pEntry, nullptr);
    // Writes an action with the given op and the values 5 and 6 in the form of nVersion, then
    // reads it into a new action. What comes back differs from the source by what the version
    // lacks and by the conversion done on reading.
    auto const ReadAt = [&](unsigned int nVersion, int32_t nOp) {
        Owned<Input> const pSource(static_cast<Input*>(Input::New(&m_pool, nullptr)));
        pSource->m_nOp = nOp;
        pSource->m_first.Set(Literal(5.0f, *pSource));
        pSource->m_second.Set(Literal(6.0f, *pSource));
        Owned<Input> pRead(static_cast<Input*>(Input::New(&m_pool, nullptr)));
        EXPECT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, nVersion), *pRead));
        return pRead;
    };

    Owned<Input> const pPointer = ReadAt(4, Input::OldEnablePointer);
    EXPECT_EQ(pPointer->m_nOp, Input::EnablePointer);
    EXPECT_EQ(pPointer->m_nControllerMode, Input::ModeController);
    EXPECT_EQ(pPointer->m_index.Evaluate(), 5.0f);
    EXPECT_EQ(pPointer->m_first.Evaluate(), 6.0f);
    // The first value, 5, became the controller's index and the second, 6, took its place. The
    // second must then be empty, or the 6 would count twice.
    EXPECT_EQ(pPointer->m_second.Get(), nullptr);
    EXPECT_EQ(Text(*pPointer), "Controller[5.000].Input.?\?\?( 6.000 )");

    Owned<Input> const pSprite = ReadAt(3, Input::OldSetPointerSprite);
    EXPECT_EQ(pSprite->m_nOp, Input::SetPointerSprite);
    EXPECT_EQ(pSprite->m_nControllerMode, Input::ModeController);
    EXPECT_EQ(pSprite->m_index.Evaluate(), 5.0f);
    // For the sprite op the 5 moves to the index as well, but the 6 stays in the second value and
    // the first is left empty.
    EXPECT_EQ(pSprite->m_first.Get(), nullptr);
    EXPECT_EQ(pSprite->m_second.Evaluate(), 6.0f);

    // Version 2 holds no values: op 11 still converts, with nothing to move.
    Owned<Input> const pBare = ReadAt(2, Input::OldEnablePointer);
    EXPECT_EQ(pBare->m_nOp, Input::EnablePointer);
    EXPECT_EQ(pBare->m_nControllerMode, Input::ModeController);
    for (gcDesiredValue const* p : {&pBare->m_index, &pBare->m_first, &pBare->m_second})
        EXPECT_EQ(p->Get(), nullptr);

    // Version 5 keeps the ops as stored, and other ops keep their mode.
    EXPECT_EQ(ReadAt(5, Input::OldEnablePointer)->m_nOp, Input::OldEnablePointer);
    Owned<Input> const pOther = ReadAt(4, Input::SetAccelParam);
    EXPECT_EQ(pOther->m_nControllerMode, Input::ModeEntity);
    EXPECT_EQ(pOther->m_first.Evaluate(), 5.0f);
    EXPECT_EQ(pOther->m_index.Get(), nullptr);
}

namespace {

// The controllers' records, the players' controllers, the mouse and the
// users as each test found them, put back after it.
class InputActionTest : public ActionMapTest {
protected:
    // Takes down the global state that the tests change, then puts a recording function in place
    // of the platform's cursor move and registers the test's sprite.
    void SetUp() override
    {
        ActionMapTest::SetUp();
        m_nSavedDefault = gcPlayer::s_nDefaultController;
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            m_nSavedControllers[i] = gcPlayer::s_players[i].m_nController;
        m_bSavedSimulated = eInputJoystick::s_bSimulatedPointer;
        m_nSavedUser = eUser::s_nCurUserId;
        m_nSavedUsers = eUser::s_nNumUsers;
        // The hook is a plain function pointer and takes a lambda without captures, which is why
        // s_moved is static. It must be reset for each test.
        eInputMouse::s_pPlatformMoveCursor = [](int nX, int nY) { s_moved = {nX, nY}; };
        s_moved.reset();
        // The sprite gets its GUID before it is added to the manager. Its handles must resolve for
        // the comparisons with &m_sprite to work.
        m_sprite.SetGUID(cGUID(0x5B17Eu, 1));
        ASSERT_TRUE(cManager::Add(&m_sprite));
    }
    // The sprite is a member of the fixture and dies with it, so it is removed from the manager
    // and the joystick and mouse records drop their handles to it. The saved globals go back
    // before the base tear-down.
    void TearDown() override
    {
        cManager::Remove(&m_sprite);
        for (eInputJoystick::eInputState& state : eInputJoystick::s_state)
            state.m_pointerSprite = cHandleT<eSprite>();
        eInputMouse::s_state.m_cursorSprite = cHandleT<eSprite>();
        eInputMouse::s_pPlatformMoveCursor = nullptr;
        eInputJoystick::s_bSimulatedPointer = m_bSavedSimulated;
        eUser::s_nCurUserId = m_nSavedUser;
        eUser::s_nNumUsers = m_nSavedUsers;
        gcPlayer::s_nDefaultController = m_nSavedDefault;
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            gcPlayer::s_players[i].m_nController = m_nSavedControllers[i];
        ActionMapTest::TearDown();
    }

    // An input action of op in mode, its index value set when given.
    Owned<Input> InputAction(int32_t nOp, int32_t nMode, std::optional<float> fIndex = std::nullopt)
    {
        Owned<Input> pAction = New<Input>();
        pAction->m_nOp = nOp;
        pAction->m_nControllerMode = nMode;
        // Without a number the index value stays empty, which is not the same case to the action
        // as a literal 0, though both choose controller 0.
        if (fIndex)
            pAction->m_index.Set(Literal(*pAction, *fIndex));
        return pAction;
    }
    // The controllers whose pointer sprite is the test's sprite.
    std::vector<int> WithSprite() const
    {
        // The numbers are collected in rising order. An empty list means that no record was
        // changed, which is how the tests recognise an index that chose nothing.
        std::vector<int> controllers;
        for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i)
            if (eInputJoystick::s_state[i].m_pointerSprite.Get() == &m_sprite)
                controllers.push_back(i);
        return controllers;
    }

    static inline std::optional<std::pair<int, int>> s_moved;
    eSprite m_sprite{nullptr};

private:
    int32_t m_nSavedDefault = 0;
    int32_t m_nSavedControllers[gcPlayer::s_nNumPlayers] = {};
    bool m_bSavedSimulated = false;
    uint16_t m_nSavedUser = 0;
    uint16_t m_nSavedUsers = 0;
};

} // namespace

// The pointer sprite shows which controller a mode chose: an index that
// names none of the four (-1 for a player without one, 8, 4, -1) changes
// no record.
TEST_F(InputActionTest, EachModeChoosesItsController)
{
    // The default controller 2 and player 5's controller 3 differ from each other and from the
    // indexes 0 and 1, so the number of the changed record tells which rule chose it.
    gcPlayer::s_nDefaultController = 2;
    gcPlayer::s_players[5].m_nController = 3;
    gcPlayer::s_players[6].m_nController = -1;
    gcEntity* const pEntity = Placed(mVec3{});
    pEntity->SetPlayerIndex(5);
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t nMode;
        std::optional<float> fIndex;
        bool bInitiator;
        std::vector<int> controllers;
    };
    // The default mode ignores its index 1. The entity mode goes through the initiator's player 5
    // to controller 3, or to the default without an initiator. As a controller index 1.9 truncates
    // to 1 and an empty value gives 0, while NaN chooses none. The unknown mode 7 falls back to
    // the default.
    Case const kCases[] = {
        {Input::ModeDefault, 1.0f, false, {2}},
        {Input::ModeEntity, std::nullopt, true, {3}},
        {Input::ModeEntity, std::nullopt, false, {2}},
        {Input::ModeController, 1.9f, false, {1}},
        {Input::ModeController, std::nullopt, false, {0}},
        {Input::ModeController, 4.0f, false, {}},
        {Input::ModeController, 8.0f, false, {}},
        {Input::ModeController, -1.0f, false, {}},
        {Input::ModeController, fNaN, false, {}},
        {Input::ModePlayer, 5.0f, false, {3}},
        {Input::ModePlayer, 6.0f, false, {}},
        {Input::ModePlayer, 8.0f, false, {}},
        {7, 1.0f, false, {2}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.nMode << " index " << c.fIndex.value_or(-99.0f));
        m_frame.m_params.m_pInitiator = c.bInitiator ? pEntity : nullptr;
        Owned<Input> const pAction = InputAction(Input::SetPointerSprite, c.nMode, c.fIndex);
        pAction->m_sprite.m_handle = cHandleT<eSprite>(&m_sprite);
        EXPECT_EQ(pAction->Evaluate(), 0.0f);
        EXPECT_EQ(WithSprite(), c.controllers);
        // A sprite that does not resolve clears the slot again.
        pAction->m_sprite.m_handle = cHandleT<eSprite>();
        // Running the same action with an empty handle checks the clearing and also leaves the
        // records without the sprite for the next case.
        pAction->Evaluate();
        EXPECT_EQ(WithSprite(), std::vector<int>{});
    }
    m_frame.m_params.m_pInitiator = nullptr;
}

namespace {

// A literal that notes its number in s_order when evaluated.
class OrderedLiteral : public gcTestLiteral {
public:
    explicit OrderedLiteral(cBase* pOwner, float fValue) : gcTestLiteral(pOwner) { m_fValue = fValue; }
    float Evaluate() const override
    {
        s_order.push_back(m_fValue);
        return m_fValue;
    }
    // Shared by all literals of this class, so the order across two values of one action can be
    // seen. It has to be cleared before each run.
    static inline std::vector<float> s_order;
};

} // namespace

// The parameter ops read their second value first, the cursor move its y.
TEST_F(InputActionTest, TheSecondValueIsReadFirst)
{
    for (int32_t nOp : {Input::SetAccelParam, Input::SetPointerParam}) {
        OrderedLiteral::s_order.clear();
        // The index is an ordinary test literal and does not enter s_order, so the expected list
        // holds just the two parameters.
        Owned<Input> const pAction = InputAction(nOp, Input::ModeController, 0.0f);
        pAction->m_first.Set(new (&m_pool) OrderedLiteral(pAction.get(), 1.0f));
        pAction->m_second.Set(new (&m_pool) OrderedLiteral(pAction.get(), 2.0f));
        pAction->Evaluate();
        EXPECT_EQ(OrderedLiteral::s_order, (std::vector<float>{2.0f, 1.0f})) << nOp;
    }
    OrderedLiteral::s_order.clear();
    Owned<Mouse> const pMouse = New<Mouse>();
    pMouse->m_nOp = Mouse::MoveCursor;
    pMouse->m_x.Set(new (&m_pool) OrderedLiteral(pMouse.get(), 1.0f));
    pMouse->m_y.Set(new (&m_pool) OrderedLiteral(pMouse.get(), 2.0f));
    pMouse->Evaluate();
    EXPECT_EQ(OrderedLiteral::s_order, (std::vector<float>{2.0f, 1.0f}));
}

TEST_F(InputActionTest, TheSimulatedPointerChoosesNoController)
{
    // In these two modes other ops read the index value. Here its evaluation count must stay 0, as
    // the setting is one flag for all controllers.
    for (int32_t nMode : {Input::ModeController, Input::ModePlayer}) {
        Owned<Input> const pAction = InputAction(Input::SetSimulatedPointer, nMode, 1.0f);
        auto* const pIndex = static_cast<gcTestLiteral*>(pAction->m_index.Get());
        // A quarter counts as on: the value is compared with zero and not truncated to a whole
        // number first. An empty value, tried next, switches the flag off.
        pAction->m_first.Set(Literal(*pAction, 0.25f));
        EXPECT_EQ(pAction->Evaluate(), 0.0f);
        EXPECT_TRUE(eInputJoystick::s_bSimulatedPointer);
        EXPECT_EQ(pIndex->m_nEvaluations, 0);
        pAction->m_first.Set(nullptr);
        pAction->Evaluate();
        EXPECT_FALSE(eInputJoystick::s_bSimulatedPointer);
        EXPECT_EQ(ExpressionText(*pAction), "Input.?\?\?( 0 )") << "no controller before the op";
    }
}

// The recorded input of a chosen controller is cleared; for -1 or an
// index past the four no record is read or written.
TEST_F(InputActionTest, RecordedDataIsClearedOnTheChosenControllerOnly)
{
    // All records start at 1, so a record that was cleared can be told from one that was left
    // alone.
    for (eInputJoystick::eInputState& state : eInputJoystick::s_state)
        std::fill(std::begin(state.m_fRecorded), std::end(state.m_fRecorded), 1.0f);
    // The valid index 2 comes after the three that must do nothing, and the loop over the records
    // then expects a 0 in record 2 alone.
    for (float fIndex : {-1.0f, 4.0f, 100000.0f, 2.0f})
        InputAction(Input::ResetRecordedData, Input::ModeController, fIndex)->Evaluate();
    gcPlayer::s_players[7].m_nController = -1;
    InputAction(Input::ResetRecordedData, Input::ModePlayer, 7.0f)->Evaluate();
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i)
        EXPECT_EQ(eInputJoystick::s_state[i].m_fRecorded[0], i == 2 ? 0.0f : 1.0f) << i;
    // TearDown does not restore the recorded input, so the test sets it back to zero itself.
    for (eInputJoystick::eInputState& state : eInputJoystick::s_state)
        std::fill(std::begin(state.m_fRecorded), std::end(state.m_fRecorded), 0.0f);
}

TEST_F(InputActionTest, TheMouseDragsFromTheCursorAndMovesByTruncatedValues)
{
    eInputMouse::s_state.m_nX = 12;
    eInputMouse::s_state.m_nY = -7;
    Owned<Mouse> const pAction = New<Mouse>();
    pAction->m_nColour = 0x11223344u;
    // The op of a new mouse action starts a drag: it takes the colour from the action and the
    // starting point from the cursor, here (12, -7).
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    EXPECT_TRUE(eInputMouse::IsDragging());
    EXPECT_EQ(eInputMouse::s_state.m_dragColour.GetValue(), 0x11223344u);
    EXPECT_EQ(eInputMouse::s_state.m_dragStart.x, 12.0f);
    EXPECT_EQ(eInputMouse::s_state.m_dragStart.y, -7.0f);
    // The cursor moves between the two ops, so the new end point 30 shows that an update reads the
    // cursor again.
    eInputMouse::s_state.m_nX = 30;
    pAction->m_nOp = Mouse::UpdateDrag;
    pAction->Evaluate();
    EXPECT_EQ(eInputMouse::s_state.m_dragEnd.x, 30.0f);
    pAction->m_nOp = Mouse::EndDrag;
    pAction->Evaluate();
    EXPECT_FALSE(eInputMouse::IsDragging());

    pAction->m_nOp = Mouse::MoveCursor;
    pAction->m_x.Set(Literal(*pAction, 10.9f));
    pAction->m_y.Set(Literal(*pAction, -3.7f));
    pAction->Evaluate();
    // The fractions are cut off toward zero: 10.9 becomes 10 and -3.7 becomes -3, where rounding
    // down would give -4.
    EXPECT_EQ(s_moved, std::make_pair(10, -3));
    eInputMouse::s_state.m_nX = 0;
    eInputMouse::s_state.m_nY = 0;
}

TEST_F(InputActionTest, TheCursorSpriteIsTheReferencesOrTheGames)
{
    Owned<Mouse> const pAction = New<Mouse>();
    pAction->m_nOp = Mouse::SetCursorSprite;
    pAction->m_sprite.m_handle = cHandleT<eSprite>(&m_sprite);
    pAction->Evaluate();
    EXPECT_EQ(eInputMouse::s_state.m_cursorSprite.Get(), &m_sprite);
    EXPECT_EQ(ExpressionText(*pAction), "Mouse.?\?\?( ( Unnamed ) )");

    ASSERT_NE(gcGame::s_pGame, nullptr);
    cHandle const saved = gcGame::s_pGame->m_mouseCursor;
    // The game's cursor is emptied first. Resetting must copy even an empty handle, or the sprite
    // set above would stay in place.
    gcGame::s_pGame->m_mouseCursor = cHandle();
    pAction->m_nOp = Mouse::ResetCursorSprite;
    pAction->Evaluate();
    EXPECT_EQ(eInputMouse::s_state.m_cursorSprite.m_nHandle, 0u);
    gcGame::s_pGame->m_mouseCursor = cHandle(&m_sprite);
    pAction->Evaluate();
    EXPECT_EQ(eInputMouse::s_state.m_cursorSprite.Get(), &m_sprite);
    gcGame::s_pGame->m_mouseCursor = saved;
}

TEST_F(InputActionTest, UserIdsKeepTheirLow16Bits)
{
    struct Case {
        std::optional<float> fValue;
        uint16_t nId;
    };
    // The value becomes a whole number and its low 16 bits are kept: 65537 is 0x10001 and leaves
    // 1, and -1 leaves 0xFFFF. An empty value and NaN both give 0.
    for (Case const c : {Case{65537.0f, 1}, Case{3.9f, 3}, Case{-1.0f, 0xFFFF}, Case{std::nullopt, 0},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        SCOPED_TRACE(c.nId);
        for (int32_t nOp : {User::SignIn, User::SetCurrentUser}) {
            // None of the expected ids is 77, so a variable still holding it was not written.
            // Signing in changes the number of users and not the current user, and SetCurrentUser
            // does the reverse.
            eUser::s_nCurUserId = 77;
            eUser::s_nNumUsers = 77;
            Owned<User> const pAction = New<User>();
            pAction->m_nOp = nOp;
            if (c.fValue)
                pAction->m_value.Set(Literal(*pAction, *c.fValue));
            EXPECT_EQ(pAction->Evaluate(), 0.0f);
            EXPECT_EQ(eUser::s_nNumUsers, nOp == User::SignIn ? c.nId : 77);
            EXPECT_EQ(eUser::s_nCurUserId, nOp == User::SetCurrentUser ? c.nId : 77);
        }
    }
    Owned<User> const pOther = New<User>();
    // A number that is neither of the two ops does nothing: the current user stays 9 although the
    // action has a usable value of 5.
    pOther->m_nOp = 2;
    pOther->m_value.Set(Literal(*pOther, 5.0f));
    eUser::s_nCurUserId = 9;
    pOther->Evaluate();
    EXPECT_EQ(eUser::s_nCurUserId, 9);
}
