// The controller test the game code calls directly: one controller's states
// from its record, and a negative index adding the four (the least idle time
// instead for IdleTime).
#include "values/gcValControllerState.h"

#include "platform/eConfigBase.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/EntityFixture.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

using V = gcValControllerState;
using J = eInputJoystick;

namespace {

// The controller records are static and shared by the whole program. The fixture saves them, gives
// each test freshly reset ones and puts the saved ones back afterwards.
class ControllerStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The copy has to be taken before the reset loop, or TearDown would restore blank records.
        std::copy(std::begin(J::s_state), std::end(J::s_state), m_saved.begin());
        for (J::eInputState& state : J::s_state)
            state.Reset();
    }
    void TearDown() override { std::copy(m_saved.begin(), m_saved.end(), J::s_state); }

    // Sized by the same constant as the number of controllers, since both copies rely on the two
    // arrays having equal length.
    std::array<J::eInputState, J::s_nNumControllers> m_saved;
};

TEST_F(ControllerStateTest, ANegativeIndexAddsTheFourControllers)
{
    // Two of the four controllers have the button down, so the sum of 2.0 can't be mistaken for a
    // plain yes or for the number of controllers. Index 1 alone reads 1.0 and index 0 reads 0.0.
    J::s_state[1].m_buttons[J::BUTTON_ACCEPT].m_bPressed = true;
    J::s_state[3].m_buttons[J::BUTTON_ACCEPT].m_bPressed = true;
    J::s_state[2].m_bChanged = true;
    EXPECT_EQ(V::Evaluate(V::Pressed, J::BUTTON_ACCEPT, -1), 2.0f);
    EXPECT_EQ(V::Evaluate(V::Pressed, J::BUTTON_ACCEPT, 1), 1.0f);
    EXPECT_EQ(V::Evaluate(V::Pressed, J::BUTTON_ACCEPT, 0), 0.0f);
    EXPECT_EQ(V::Evaluate(V::Pressed, J::BUTTON_A, -1), 0.0f);
    EXPECT_EQ(V::Evaluate(V::PresenceChanged, J::BUTTON_A, -1), 1.0f);
    // No special case for the controller index or the custom calculation.
    EXPECT_EQ(V::Evaluate(V::ControllerId, J::BUTTON_A, -1), 6.0f);
    // A single index gives itself back, and the 6.0 above is the sum 0 + 1 + 2 + 3 over the four
    // controllers.
    EXPECT_EQ(V::Evaluate(V::ControllerId, J::BUTTON_A, 2), 2.0f);
    EXPECT_EQ(V::Evaluate(V::Custom, J::BUTTON_A, -1), 0.0f);
    // Every controller is present after a reset.
    EXPECT_EQ(V::Evaluate(V::IsPresent, J::BUTTON_A, -7), 4.0f);
}

TEST_F(ControllerStateTest, AllFourGiveTheLeastIdleTimeNotTheirSum)
{
    // The least time, 90, sits at index 1, so taking the first or the last entry would fail. 90 /
    // 600 is 0.15, whereas the sum of 2190 would read as 3.65. Controller 2 alone reads 1200 / 600
    // = 2.0.
    int const kIdle[] = {600, 90, 1200, 300};
    for (int i = 0; i < J::s_nNumControllers; ++i)
        J::s_state[i].m_idleTime = kIdle[i];
    EXPECT_FLOAT_EQ(V::Evaluate(V::IdleTime, J::BUTTON_A, -1), 0.15f);
    EXPECT_FLOAT_EQ(V::Evaluate(V::IdleTime, J::BUTTON_A, 2), 2.0f);
}

TEST_F(ControllerStateTest, OneControllersRecord)
{
    // Just controller 0 is filled, and the table below goes through EvaluateController, which
    // takes one controller and does no adding up.
    J::eInputState& pad = J::s_state[0];
    eInput::eButtonState& b = pad.m_buttons[J::BUTTON_B];
    b.m_fValue = 1.0f;
    b.m_bReleased = true;
    b.m_bDoubleTap = true;
    b.m_heldTime = 90;
    // LastPressed compares the button asked for with this field, so BUTTON_B reads 1.0 and
    // BUTTON_A reads 0.0 from the same record.
    pad.m_lastPressedButton = J::BUTTON_B;
    // The battery flag belongs to the controller and not to a button. The table therefore asks for
    // it with BUTTON_A, whose record is untouched.
    pad.m_bBatteryLow = true;
    struct Case {
        V::gcState state;
        J::eButton button;
        float fExpected;
    };
    // Down and AnalogValue both follow m_fValue here, as m_bPressed is never set. HeldTime is 90 /
    // 600 = 0.15.
    Case const kCases[] = {
        {V::Down, J::BUTTON_B, 1.0f},
        {V::AnalogValue, J::BUTTON_B, 1.0f},
        {V::Released, J::BUTTON_B, 1.0f},
        {V::DoubleTapped, J::BUTTON_B, 1.0f},
        {V::LastPressed, J::BUTTON_B, 1.0f},
        {V::LastPressed, J::BUTTON_A, 0.0f},
        {V::HeldTime, J::BUTTON_B, 0.15f},
        {V::IsBatteryLow, J::BUTTON_A, 1.0f},
        {V::ButtonBinding, J::BUTTON_B, 15.0f},
        // Outside the table and outside the records.
        {static_cast<V::gcState>(17), J::BUTTON_B, 0.0f},
        {static_cast<V::gcState>(-1), J::BUTTON_B, 0.0f},
        {V::Down, static_cast<J::eButton>(87), 0.0f},
        {V::Pressed, static_cast<J::eButton>(-1), 0.0f},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " button " << c.button);
        EXPECT_FLOAT_EQ(V::EvaluateController(0, c.state, c.button), c.fExpected);
    }
    // Index 4 is one past the last controller. IsPresent is the telling state to ask for, because
    // a reset record reads 1.0 for it, so 0.0 shows that no record was used.
    EXPECT_EQ(V::EvaluateController(4, V::IsPresent, J::BUTTON_A), 0.0f);
}

TEST_F(ControllerStateTest, TheRumblePulseRestartsOnEveryController)
{
    // Evaluating this state is an action: it sets the pulse time to 200 in each record, and the
    // number it returns is 0.0 and carries no result.
    EXPECT_EQ(V::Evaluate(V::RumblePulse, J::BUTTON_A, -1), 0.0f);
    for (J::eInputState const& state : J::s_state)
        EXPECT_EQ(int(state.m_rumblePulseTime), 200);
}

// The reminder is true on the one frame the input layer arms the countdown
// with the interval; no interval, no reminder.
TEST_F(ControllerStateTest, TheBatteryReminderIsTrueWhenItsCountdownStarts)
{
    // The tests below swap the global configuration, so the pointer is kept to be restored at the
    // end.
    eConfigBase* const pSaved = eConfigBase::s_pInstance;
    eConfigBase::s_pInstance = nullptr;
    // With no configuration the interval is 300 seconds, which is 300 * 600 = 180000 in the
    // countdown's units. A countdown equal to that has just been started.
    J::s_state[1].m_batteryWarningTime = 300 * 600;
    EXPECT_EQ(V::Evaluate(V::BatteryLowWarning, J::BUTTON_A, -1), 1.0f);
    // The countdown has run 20 units, so it no longer equals the interval and the reminder is
    // over.
    J::s_state[1].m_batteryWarningTime = 300 * 600 - 20;
    EXPECT_EQ(V::Evaluate(V::BatteryLowWarning, J::BUTTON_A, -1), 0.0f);

    // This configuration is a local object. The global pointer must stop pointing to it before the
    // test returns.
    eConfigBase config(nullptr);
    eConfigBase::s_pInstance = &config;
    config.m_fBatteryCheckInterval = 2.5f;
    // 2.5 * 600 = 1500, so the countdown equals the configured interval and the reminder is true.
    J::s_state[1].m_batteryWarningTime = 1500;
    EXPECT_EQ(V::Evaluate(V::BatteryLowWarning, J::BUTTON_A, 1), 1.0f);
    config.m_fBatteryCheckInterval = 0.0f;
    // Countdown and interval are equal here too, both 0, yet the result must be 0.0. The
    // comparison alone isn't enough, and an interval of zero has to be excluded first.
    J::s_state[1].m_batteryWarningTime = 0;
    EXPECT_EQ(V::Evaluate(V::BatteryLowWarning, J::BUTTON_A, 1), 0.0f);
    eConfigBase::s_pInstance = pSaved;
}

} // namespace

// The script form: its stored form through the family checks, the source's
// choice of controller and the states with a script-form case of their
// own.
TEST_F(ValueFamilyTest, ControllerStateValue)
{
    CheckFamily({
        {"gcValControllerState", "<Initiator>.?\?\?.?\?\?",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<V&>(base);
             // The source is Player, so the text shows the index as Player[1.000]. The entity and
             // the custom value don't appear in it but are filled as well, to take them through
             // the storing.
             v.m_nSource = V::Player;
             v.m_nState = V::Released;
             v.m_nKind = 1;
             v.m_nButton = J::BUTTON_B;
             v.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityPlayer2;
             v.m_index.Set(test.Literal(1.0f, v));
             v.m_custom.Set(test.Literal(2.5f, v));
         },
         "Player[1.000].?\?\?.?\?\?", 2},
    });
}

TEST_F(ValueFamilyTest, AVersion3ControllerStateReadsTheIndexOnly)
{
    gcValueClass const* const pEntry = FindValueClass("gcValControllerState");
    ASSERT_NE(pEntry, nullptr);
    Owned<V> const pSource(static_cast<V*>(New(*pEntry)));
    pSource->m_index.Set(Literal(3.0f, *pSource));
    // The kind and the custom value are set on the source although version 3 stores neither, so
    // the checks below prove that they are left out.
    pSource->m_nKind = 4;
    pSource->m_custom.Set(Literal(2.0f, *pSource));
    Owned<V> const pRead(static_cast<V*>(New(*pEntry)));
    // 7 differs from the source's 4, so the check at the end can tell a kind that was left alone
    // from one that was read.
    pRead->m_nKind = 7;
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 3), *pRead));
    ASSERT_NE(pRead->m_index.Get(), nullptr);
    EXPECT_EQ(pRead->m_index.Evaluate(), 3.0f);
    EXPECT_EQ(pRead->m_nKind, 7) << "kept as it was";
    EXPECT_EQ(pRead->m_custom.Get(), nullptr);
}

namespace {

// Adds saved and reset controller records, the saved default controller and a script frame to the
// entity fixture, for tests that evaluate the value as a script would.
class ControllerValueTest : public EntityFixture {
protected:
    void SetUp() override
    {
        // The base is set up first here and torn down last in TearDown, so it is in place whenever
        // this fixture's own state changes.
        EntityFixture::SetUp();
        std::copy(std::begin(J::s_state), std::end(J::s_state), m_saved.begin());
        for (J::eInputState& state : J::s_state)
            state.Reset();
        m_nSavedDefault = gcPlayer::s_nDefaultController;
    }
    void TearDown() override
    {
        std::copy(m_saved.begin(), m_saved.end(), J::s_state);
        gcPlayer::s_nDefaultController = m_nSavedDefault;
        EntityFixture::TearDown();
    }

    // A value of the source and state; an index value when fIndex is given.
    Owned<V> Value(int32_t nSource, V::gcState state, std::optional<float> fIndex = std::nullopt)
    {
        Owned<V> pValue(static_cast<V*>(V::New(&m_pool, nullptr)));
        pValue->m_nSource = nSource;
        pValue->m_nState = state;
        // Without fIndex the slot stays empty, which is a case of its own: the Controller source
        // reads an empty index as controller 0. An index of 0.0 would still create a number.
        if (fIndex) {
            // The number is given the value as its owner and comes from the same pool.
            auto* const pIndex = static_cast<gcValNumber*>(gcValNumber::New(&m_pool, pValue.get()));
            pIndex->SetValue(*fIndex);
            pValue->m_index.Set(pIndex);
        }
        return pValue;
    }

    std::array<J::eInputState, J::s_nNumControllers> m_saved;
    int32_t m_nSavedDefault = -1;
    TestFrame m_frame;
};

} // namespace

TEST_F(ControllerValueTest, TheSourceChoosesTheController)
{
    // Controller 1 is left out on purpose of the table: a source that leads to it reads 0.0, one
    // that leads to 0, 2 or 3 reads 1.0, and all four together read 3.0.
    for (int i : {0, 2, 3})
        J::s_state[i].m_buttons[J::BUTTON_A].m_bPressed = true;
    // Player 5 leads to a controller with the button down and player 6 to the one without, so a
    // player index used directly as a controller index would fail.
    gcPlayer::s_players[5].m_nController = 2;
    gcPlayer::s_players[6].m_nController = 1;
    gcPlayer::s_nDefaultController = -1;
    struct Case {
        int32_t nSource;
        std::optional<float> fIndex;
        float fPressed;
        float fControllerId;
    };
    // The last column is the controller chosen, -1.0 meaning all four. The script form returns
    // that choice itself for ControllerId, unlike the static Evaluate, which adds up 6.0.
    // Controller 4 keeps its number there but has no record, so Pressed is 0.0.
    Case const kCases[] = {
        // All: the number of controllers whose button went down.
        {V::All, std::nullopt, 3.0f, -1.0f},
        {9, std::nullopt, 3.0f, -1.0f},
        // The default controller before one is assigned: all four.
        {V::Default, std::nullopt, 3.0f, -1.0f},
        // An empty index is controller 0; 1.9 is 1; 4 names none.
        {V::Controller, std::nullopt, 1.0f, 0.0f},
        {V::Controller, 1.9f, 0.0f, 1.0f},
        {V::Controller, 4.0f, 0.0f, 4.0f},
        // Players 0 to 7 give their controllers, others all four.
        {V::Player, 5.0f, 1.0f, 2.0f},
        {V::Player, 6.0f, 0.0f, 1.0f},
        {V::Player, 8.0f, 3.0f, -1.0f},
        {V::Player, -1.0f, 3.0f, -1.0f},
    };
    for (Case const& c : kCases) {
        // The -99.0 is just for the trace message and marks a case with no index value.
        SCOPED_TRACE(testing::Message() << "source " << c.nSource << " index " << c.fIndex.value_or(-99.0f));
        EXPECT_EQ(Value(c.nSource, V::Pressed, c.fIndex)->Evaluate(), c.fPressed);
        EXPECT_EQ(Value(c.nSource, V::ControllerId, c.fIndex)->Evaluate(), c.fControllerId);
    }
}

TEST_F(ControllerValueTest, AnEntitysControllerIsItsPlayersUpItsParents)
{
    // A chain of three: the rider is attached to the horse and the horse to the cart. The player
    // index is then moved along it to show where the search stops.
    gcEntity* const pRider = Entity(1);
    gcEntity* const pHorse = Entity(2);
    gcEntity* const pCart = Entity(3);
    Attach(*pRider, *pHorse);
    Attach(*pHorse, *pCart);
    gcPlayer::s_players[3].m_nController = 2;
    gcPlayer::s_nDefaultController = 1;
    // -1 means no player, so the search goes on to the parent. These two must be cleared for the
    // cart's index to be reached.
    pRider->SetPlayerIndex(-1);
    pHorse->SetPlayerIndex(-1);
    EXPECT_EQ(V::GetEntityControllerId(pRider), -1) << "no player up the chain";
    pCart->SetPlayerIndex(3);
    EXPECT_EQ(V::GetEntityControllerId(pRider), 2);
    // The search ends at the first entity that has a player index, even an unusable one. The
    // horse's 9 hides the cart's valid 3, and the result is -1.
    pHorse->SetPlayerIndex(9);
    EXPECT_EQ(V::GetEntityControllerId(pRider), -1) << "a player index above 7";
    // A null entity gives the default controller, 1 here, whereas an entity without a player gives
    // -1.
    EXPECT_EQ(V::GetEntityControllerId(nullptr), 1);

    // Through the script form: the initiator's, or the default controller
    // when the reference selects nothing or resolves to nothing.
    pHorse->SetPlayerIndex(3);
    // A fresh value's entity reference selects the initiator. The rider has no player of its own,
    // so the 2.0 comes from the horse's player 3.
    m_frame.m_params.m_pInitiator = pRider;
    EXPECT_EQ(Value(V::Entity, V::ControllerId)->Evaluate(), 2.0f);
    Owned<V> const pNone = Value(V::Entity, V::ControllerId);
    pNone->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityNone;
    // 1.0 is the default controller, set near the top, and the text names it <Default> as well.
    EXPECT_EQ(pNone->Evaluate(), 1.0f);
    EXPECT_EQ(ExpressionText(*pNone), "<Default>.?\?\?");
    m_frame.m_params.m_pInitiator = nullptr;
    EXPECT_EQ(Value(V::Entity, V::ControllerId)->Evaluate(), 1.0f);
}

TEST_F(ControllerValueTest, CustomComputesUnderKindZeroOnly)
{
    // The index is empty, so this is controller 0. The custom calculation needs no controller
    // state, and its result is the literal's 2.5.
    Owned<V> const pValue = Value(V::Controller, V::Custom);
    auto* const pCustom = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, pValue.get()));
    pCustom->m_fValue = 2.5f;
    pValue->m_custom.Set(pCustom);
    EXPECT_EQ(pValue->Evaluate(), 2.5f);
    // The literal counts its evaluations. The count proves that the child ran once here and,
    // further down, that kind 1 didn't run it at all, which the 0.0 alone wouldn't show.
    EXPECT_EQ(pCustom->m_nEvaluations, 1);
    pValue->m_nKind = 1;
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    EXPECT_EQ(pCustom->m_nEvaluations, 1) << "kind 1 evaluates no child";
    EXPECT_EQ(ExpressionText(*pValue), "Controller[0]..?\?\?");
}

TEST_F(ControllerValueTest, StatesThroughTheScriptForm)
{
    J::s_state[1].m_buttons[J::BUTTON_A].m_heldTime = 90;
    Owned<V> const pHeld = Value(V::Controller, V::HeldTime, 1.0f);
    EXPECT_FLOAT_EQ(pHeld->Evaluate(), 0.15f);
    // The pulse restarts on all four with source All, else on one.
    Owned<V> const pPulse = Value(V::All, V::RumblePulse);
    EXPECT_EQ(pPulse->Evaluate(), 0.0f);
    for (J::eInputState const& state : J::s_state)
        EXPECT_EQ(int(state.m_rumblePulseTime), 200);
    // The pulse times are cleared so that the next pulse, meant for one controller, can be seen on
    // that one alone.
    for (J::eInputState& state : J::s_state)
        state.m_rumblePulseTime = 0;
    EXPECT_EQ(Value(V::Controller, V::RumblePulse, 2.0f)->Evaluate(), 0.0f);
    EXPECT_EQ(int(J::s_state[2].m_rumblePulseTime), 200);
    EXPECT_EQ(int(J::s_state[1].m_rumblePulseTime), 0);
    // A controller of 4 or more pulses nothing.
    J::s_state[2].m_rumblePulseTime = 0;
    // All four times are 0 at this point, so the loop after it would catch a pulse that went to a
    // wrong record or to all of them.
    EXPECT_EQ(Value(V::Controller, V::RumblePulse, 4.0f)->Evaluate(), 0.0f);
    for (J::eInputState const& state : J::s_state)
        EXPECT_EQ(int(state.m_rumblePulseTime), 0);
}

TEST_F(ControllerValueTest, TheTexts)
{
    struct Case {
        int32_t nSource;
        V::gcState state;
        char const* pText;
    };
    // Each case gets the index 1.0, but just the Player and Controller sources print it. IdleTime
    // and Extension add a "Controller." part, and the unknown source 7 prints as <All>.
    Case const kCases[] = {
        {V::Player, V::Pressed, "Player[1.000].?\?\?.?\?\?"},
        {V::All, V::IdleTime, "<All>.Controller.?\?\?"},
        {V::Default, V::AnalogValue, "<Default>.?\?\?"},
        {V::Controller, V::Extension, "Controller[1.000].Controller.?\?\?"},
        {7, V::ControllerId, "<All>.?\?\?"},
    };
    for (Case const& c : kCases)
        EXPECT_EQ(ExpressionText(*Value(c.nSource, c.state, 1.0f)), c.pText);
}
