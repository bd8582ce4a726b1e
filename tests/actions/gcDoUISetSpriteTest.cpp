// The widget sprite, origin and state actions: their stored forms through
// the family checks, then on the widgets of a dialog: sprite slots compared
// by handle, origins of a widget or of its dialog stored as they stand, and
// the state mask applied bit by bit (positions in steps of 1/32 kept in 16
// bits, sizes compared, opacity clamped, shown before enabled), refused
// whole on a widget that is no control when a bit needs one.
#include "actions/gcDoUISetSprite.h"

#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionWidgets.h"
#include "ui/gcUIControl.h"
#include "ui/gcUIWidgetGroup.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using SetSprite = gcDoUISetSprite;
using Origin = gcDoUISetOrigin;
using State = gcDoUISetState;
using Helper = gcDesiredUIWidgetHelper;

} // namespace

// A row gives the class name, the text of a fresh action, a lambda that fills the fields and the
// text expected afterwards. The closing number equals the count of values the lambda makes with
// Literal: 0, 0 and 7 in these rows.
TEST_F(ActionFamilyTest, WidgetLooks)
{
    CheckFamily({
        {"gcDoUISetSprite", 0, 11, "<Initiator>.Set???Sprite( <none> )",
         [](cBase& base, ActionFamilyTest&) {
             // The cast is unchecked, so it holds only while the lambda's type and the class name
             // of its row agree.
             auto& a = static_cast<SetSprite&>(base);
             a.m_target.m_nPrimary = Helper::PrimaryFocusedControl;
             a.m_nSlot = 2;
             a.m_sprite.m_nPrimary = gcDesiredObjectHelper::PrimaryIterator;
         },
         "<FocusedControl>.Set???Sprite( ??? )", 0},
        {"gcDoUISetOrigin", 0, 11, "<Initiator>.SetOrigin( ??? )",
         [](cBase& base, ActionFamilyTest&) {
             auto& a = static_cast<Origin&>(base);
             a.m_target.m_nPrimary = Helper::PrimaryTempObject4;
             a.m_nOrigin = 7;
             a.m_bWholeDialog = true;
         },
         "<TempObject4>.SetOrigin( ??? )", 0},
        {"gcDoUISetState", 0, 11, "UISetStates( <Initiator> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<State&>(base);
             a.m_target.m_nPrimary = Helper::PrimaryTempObject5;
             // 0x81 has two bits set, and the text expected below carries two entries after the
             // target although all seven values are filled: the text follows the mask, not the
             // fields.
             a.m_nMask = 0x81;
             for (gcDesiredValue* p : {&a.m_x, &a.m_y, &a.m_width, &a.m_height, &a.m_opacity, &a.m_shown, &a.m_enabled})
                 p->Set(test.Literal(1.0f, a));
             a.m_nSlot = 1;
             a.m_sprite.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant1;
         },
         "UISetStates( <TempObject5>, ???, ??? )", 7},
    });
}

namespace {

// One control and one group hang in the same dialog. Actions made here aim at temporary object 1,
// so a test changes the target of an existing action by writing another widget into slot 0 of the
// frame.
class WidgetLookTest : public ActionWidgetTest {
protected:
    // The base has to run first, because the root and the frame used below come from it.
    void SetUp() override
    {
        ActionWidgetTest::SetUp();
        m_pControl = Control<gcUIControl>();
        m_pGroup = Group(*m_pRoot, 0, 1, 1);
        // Index 0 of the array is what the actions call temporary object 1.
        m_frame.m_data.m_pTempObjects[0] = m_pControl;
    }

    // A state action of the mask on temporary object 1.
    Owned<State> StateAction(uint32_t nMask)
    {
        // Only the mask is filled in. The values stay empty until a test sets those it needs, and
        // a bit whose value is empty still applies, reading it as 0.
        Owned<State> p = Make<State>();
        p->m_nMask = nMask;
        return p;
    }
    static bool Shown(gcUIWidget const& widget) { return (widget.m_nFlags & gcUIWidget::s_nShown) != 0; }
    static bool Enabled(gcUIWidget const& widget) { return (widget.m_nFlags & gcUIWidget::s_nEnabled) != 0; }

    // Kept apart from slot 0 of the frame, so that a test can still inspect the control after
    // aiming its action at the group.
    gcUIControl* m_pControl = nullptr;
    gcUIWidgetGroup* m_pGroup = nullptr;
};

} // namespace

TEST_F(WidgetLookTest, ASpriteSlotChangesOnlyForAnotherHandle)
{
    eSprite* const pSprite = Sprite(8, 8);
    Owned<SetSprite> const pAction = Make<SetSprite>();
    pAction->m_nSlot = 2;
    pAction->m_sprite.m_handle = cHandleT<eSprite>(pSprite);
    // The mark is cleared right before the evaluation, so finding it set afterwards can only be
    // the action's doing.
    ClearSizeDirty(*m_pControl);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pControl->m_stateSprites[2], cHandleT<eSprite>(pSprite));
    EXPECT_TRUE(SizeDirty(*m_pControl));
    // Without this second clearing the mark of the first assignment would still stand and hide
    // whether the repeated one was skipped.
    ClearSizeDirty(*m_pControl);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_FALSE(SizeDirty(*m_pControl)) << "the same sprite";

    // Slots outside the three change nothing.
    for (int32_t nSlot : {3, -1}) {
        // 3 is the first index past the valid 0 to 2, and -1 lies just below them. Both still
        // return 1: a bad slot is ignored, while a widget of the wrong class gives 0.
        pAction->m_nSlot = nSlot;
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
    }
    // These two slots have been empty since setup, so an index of -1 pulled up to 0 would show
    // here as a stored sprite.
    EXPECT_EQ(m_pControl->m_stateSprites[0], cHandleT<eSprite>());
    EXPECT_EQ(m_pControl->m_stateSprites[1], cHandleT<eSprite>());

    // A reference naming nothing clears the slot.
    pAction->m_nSlot = 2;
    pAction->m_sprite.m_handle = cHandleT<eSprite>();
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pControl->m_stateSprites[2], cHandleT<eSprite>());

    // Slot 2 is valid and an empty sprite was accepted just above, so the 0 can only come from the
    // class of the target.
    m_frame.m_data.m_pTempObjects[0] = m_pGroup;
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "a group is no control";
}

TEST_F(WidgetLookTest, AnOriginGoesToTheWidgetOrItsDialogAsItStands)
{
    Owned<Origin> const pAction = Make<Origin>();
    pAction->m_nOrigin = 12;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pControl->m_nOrigin, 12);
    // The dialog still has its initial centre origin: without the whole-dialog flag the action
    // touches the widget alone.
    EXPECT_EQ(m_pDialog->GetOrigin(), eSprite::ORIGIN_CENTRE);

    // The target is still the control. The action reaches the dialog through that widget, which is
    // why it changes nothing further down, where no widget is found.
    pAction->m_bWholeDialog = true;
    pAction->m_nOrigin = eSprite::ORIGIN_TOP_LEFT;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pDialog->GetOrigin(), eSprite::ORIGIN_TOP_LEFT);
    EXPECT_EQ(m_pControl->m_nOrigin, 12) << "the dialog's, not the widget's";

    // With no widget found both forms return 1 and write nothing. The new origin differs from the
    // top left one the dialog holds, so a stray write would be seen.
    pAction->m_target.m_nPrimary = Helper::PrimaryNone;
    pAction->m_nOrigin = eSprite::ORIGIN_BOTTOM_RIGHT;
    EXPECT_EQ(pAction->Evaluate(), 1.0f) << "nothing found";
    pAction->m_bWholeDialog = false;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pDialog->GetOrigin(), eSprite::ORIGIN_TOP_LEFT);
    EXPECT_EQ(m_pControl->m_nOrigin, 12);
}

TEST_F(WidgetLookTest, PositionsAreStepsOfAThirtySecondKeptInSixteenBits)
{
    Owned<State> const pBoth = StateAction(State::s_nX | State::s_nY);
    // 10.02 * 32 is 320.64 and is stored as 321, so the step count is rounded and not cut off.
    // -3.5 * 32 is exactly -112.
    pBoth->m_x.Set(Literal(*pBoth, 10.02f));
    pBoth->m_y.Set(Literal(*pBoth, -3.5f));
    EXPECT_EQ(pBoth->Evaluate(), 1.0f);
    EXPECT_EQ(m_pControl->m_nPosX, 321);
    EXPECT_EQ(m_pControl->m_nPosY, -112);

    // Y gets a value of its own before an action whose mask holds only the X bit, to show that a
    // position without its bit is left alone.
    m_pControl->m_nPosY = 136; // 4.25
    Owned<State> const pX = StateAction(State::s_nX);
    // -0.015625 * 32 is exactly -0.5, a tie without float error. Truncation or rounding to even
    // would give 0; only rounding away from zero gives -1.
    auto* const pValue = Literal(*pX, -0.015625f);
    pX->m_x.Set(pValue);
    ClearSizeDirty(*m_pControl);
    EXPECT_EQ(pX->Evaluate(), 1.0f);
    EXPECT_EQ(m_pControl->m_nPosX, -1) << "-0.5 steps round away from zero";
    EXPECT_EQ(m_pControl->m_nPosY, 136);
    EXPECT_TRUE(SizeDirty(*m_pControl));
    // One evaluation of the action reads the value once. That matters for values whose evaluation
    // has effects of its own.
    EXPECT_EQ(pValue->m_nEvaluations, 1);

    // 1024 * 32 is 32768, one more than a signed 16-bit number can hold, so it comes back as
    // -32768 and is not held at 32767.
    pValue->m_fValue = 1024.0f; // 32768 steps wrap
    pX->Evaluate();
    EXPECT_EQ(m_pControl->m_nPosX, -32768);
}

TEST_F(WidgetLookTest, OpacityIsClampedScaledAndTruncated)
{
    Owned<State> const pAction = StateAction(State::s_nOpacity);
    // The literal is kept by pointer so that the loop can change its number while the same action
    // is evaluated again.
    auto* const pValue = Literal(*pAction, 0.0f);
    pAction->m_opacity.Set(pValue);
    struct Case {
        float m_fOpacity;
        uint8_t m_nStored;
    };
    // 0.5 * 255 is 127.5 and is stored as 127, where rounding would give 128. 1.7 is first limited
    // to 1 and -2 to 0, and NaN ends up as 0 too.
    for (Case c : {Case{0.5f, 127}, Case{1.7f, 255}, Case{-2.0f, 0}, Case{1.0f, 255},
                   Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        SCOPED_TRACE(c.m_fOpacity);
        pValue->m_fValue = c.m_fOpacity;
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
        EXPECT_EQ(m_pControl->m_nOpacity, c.m_nStored);
    }
    // A non-zero start value, so that the 0 expected next has to be written by the action.
    m_pControl->m_nOpacity = 200;
    EXPECT_EQ(StateAction(State::s_nOpacity)->Evaluate(), 1.0f);
    EXPECT_EQ(m_pControl->m_nOpacity, 0) << "an empty opacity is 0";
}

TEST_F(WidgetLookTest, SizesAndTheSpriteNeedAControlAndChangeOnlyWhenTheyDiffer)
{
    Owned<State> const pWidth = StateAction(State::s_nWidth);
    // The value is the width the control already has, so the comparison finds no difference and
    // the layout is not marked for a new size.
    pWidth->m_width.Set(Literal(*pWidth, m_pControl->m_controlSize.x));
    ClearSizeDirty(*m_pControl);
    EXPECT_EQ(pWidth->Evaluate(), 1.0f);
    EXPECT_FALSE(SizeDirty(*m_pControl)) << "the current width";

    eSprite* const pSprite = Sprite(4, 4);
    Owned<State> const pAction = StateAction(State::s_nHeight | State::s_nSprite);
    pAction->m_height.Set(Literal(*pAction, 50.0f));
    pAction->m_nSlot = 1;
    pAction->m_sprite.m_handle = cHandleT<eSprite>(pSprite);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_pControl->m_controlSize.y, 50.0f);
    EXPECT_EQ(m_pControl->m_stateSprites[1], cHandleT<eSprite>(pSprite));
    EXPECT_TRUE(SizeDirty(*m_pControl));

    // On a group: moved and shown with 0x21, refused whole with 0x25.
    m_frame.m_data.m_pTempObjects[0] = m_pGroup;
    Owned<State> const pGroup = StateAction(State::s_nX | State::s_nShown);
    auto* const pX = Literal(*pGroup, 2.0f);
    pGroup->m_x.Set(pX);
    pGroup->m_shown.Set(Literal(*pGroup, 0.0f));
    // The width is filled but its bit is missing from the mask, so it neither applies nor makes
    // the action demand a control.
    pGroup->m_width.Set(Literal(*pGroup, 7.0f));
    EXPECT_EQ(pGroup->Evaluate(), 1.0f);
    EXPECT_EQ(m_pGroup->m_nPosX, 64);
    EXPECT_FALSE(Shown(*m_pGroup));
    // Adding the width bit makes the same action need a control. X would now become 96 and the
    // group would be shown again, but both keep their old state, so the check comes before the
    // first write.
    pGroup->m_nMask = State::s_nX | State::s_nShown | State::s_nWidth;
    pX->m_fValue = 3.0f;
    pGroup->m_shown.Set(Literal(*pGroup, 1.0f));
    EXPECT_EQ(pGroup->Evaluate(), 0.0f);
    EXPECT_EQ(m_pGroup->m_nPosX, 64);
    EXPECT_FALSE(Shown(*m_pGroup));
    // The one evaluation counted is from the accepted run above; the refused run did not read X at
    // all.
    EXPECT_EQ(pX->m_nEvaluations, 1) << "nothing evaluated before the refusal";
}

namespace {

// A widget that records the order of its show and enable changes.
class RecordingControl : public gcUIControl {
    C_TYPE(RecordingControl)

public:
    explicit RecordingControl(cBase* pOwner) : gcUIControl(pOwner) {}
    void Show(bool bOn) override
    {
        // The call is logged before it is passed on. The trailing blank separates the entries,
        // which is why the expected string ends in one.
        m_calls += bOn ? "show " : "hide ";
        gcUIControl::Show(bOn);
    }
    void Enable(bool bOn) override
    {
        m_calls += bOn ? "enable " : "disable ";
        // The base still does the real work, since the test reads the shown and enabled flags from
        // the widget after the calls.
        gcUIControl::Enable(bOn);
    }
    std::string m_calls;
};

} // namespace

C_TYPE_DEFINE(RecordingControl, gcUIControl, .m_nTypeId = 974);

TEST_F(WidgetLookTest, TheBitsApplyInOrderAndMaskZeroChangesNothing)
{
    auto* const pControl = Control<RecordingControl>();
    m_frame.m_data.m_pTempObjects[0] = pControl;
    // 0x100 is an extra bit beside the two named ones. It is ignored: the action still returns 1
    // and only the two calls are recorded.
    Owned<State> const pAction = StateAction(State::s_nShown | State::s_nEnabled | 0x100);
    pAction->m_shown.Set(Literal(*pAction, 0.0f));
    // NaN compares unequal to 0, so it enables the widget. The opacity treats the same input the
    // other way and stores 0.
    pAction->m_enabled.Set(Literal(*pAction, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pControl->m_calls, "hide enable ");
    EXPECT_FALSE(Shown(*pControl));
    EXPECT_TRUE(Enabled(*pControl)) << "NaN counts as non-zero";

    pControl->m_calls.clear();
    ClearSizeDirty(*pControl);
    // Taken after the dirty mark is cleared, so that the clearing itself cannot be the cause of a
    // difference found below.
    uint32_t const nFlags = pControl->m_nFlags;
    EXPECT_EQ(StateAction(0)->Evaluate(), 1.0f);
    EXPECT_EQ(pControl->m_nFlags, nFlags);
    EXPECT_EQ(pControl->m_calls, "");
}
