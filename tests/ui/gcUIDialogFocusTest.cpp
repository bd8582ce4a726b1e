#include "ui/gcUIDialog.h"

#include "game/gcGame.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputKeyboard.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "ui/gcUI.h"
#include "ui/gcUIWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

constexpr uint32_t kFocusable =
    gcUIWidget::s_nFocusable | gcUIWidget::s_nEffectivelyEnabled | gcUIWidget::s_nEffectivelyShown;

// An open dialog with four widgets A to D, none focused, each focusable;
// handlers record message 28.
class gcUIDialogFocus : public DialogTest {
protected:
    void SetUp() override
    {
        m_pDialog = Dialog();
        for (TestUIWidget*& pWidget : m_pWidgets)
            pWidget = Widget(*m_pDialog);
        Open(m_ui, m_pDialog);
        m_pDialog->FocusControl({});
        Handler(*m_pDialog, 28, "changed", 0.0f, true);
        Ran();
    }

    TestUIWidget* W(char c) const { return m_pWidgets[c - 'A']; }
    // Chains the neighbours of the widgets named, in the direction.
    void Chain(std::string const& names, gcUIWidget::gcUINeighbor nDirection)
    {
        for (size_t i = 0; i + 1 < names.size(); ++i)
            W(names[i])->SetNeighbor(nDirection, W(names[i + 1])->GetHandle());
    }
    // Clears the bits of nMask from the widget's flags, as a disabled,
    // hidden or unfocusable widget has them.
    void Clear(char c, uint32_t nMask) { W(c)->m_nFlags &= ~nMask; }
    gcUIWidget* Focused() const { return m_pDialog->GetControl(m_pDialog->GetFocusedControl(), 0); }

    gcUIDialog* m_pDialog = nullptr;
    TestUIWidget* m_pWidgets[4] = {};
};

TEST_F(gcUIDialogFocus, OnlyAFocusableControlTakesFocusAndEveryChangeIsAnnounced)
{
    ASSERT_EQ(W('A')->m_nFlags & kFocusable, kFocusable) << "shown and enabled with the dialog";
    EXPECT_TRUE(m_pDialog->FocusControl(W('A')->GetHandle()));
    EXPECT_TRUE(W('A')->GetWidgetFlag(gcUIWidget::s_nFocused));
    ASSERT_EQ(Ran(), Strings{"changed"});
    // The same control again: true, nothing sent.
    EXPECT_TRUE(m_pDialog->FocusControl(W('A')->GetHandle()));
    EXPECT_EQ(Ran(), Strings{});

    for (uint32_t nMissing :
         {gcUIWidget::s_nFocusable, gcUIWidget::s_nEffectivelyEnabled, gcUIWidget::s_nEffectivelyShown}) {
        SCOPED_TRACE(nMissing);
        W('B')->m_nFlags = (W('B')->m_nFlags | kFocusable) & ~nMissing;
        EXPECT_FALSE(m_pDialog->FocusControl(W('B')->GetHandle()));
        EXPECT_EQ(Focused(), W('A'));
        EXPECT_EQ(Ran(), Strings{});
    }

    // New and previous go as Participant2 and 3; with 0 there is no new one.
    EXPECT_TRUE(m_pDialog->FocusControl(W('C')->GetHandle()));
    ASSERT_EQ(TestUIAction::s_params.size(), 1u);
    EXPECT_EQ(TestUIAction::s_params[0].m_pParticipants[1], W('C'));
    EXPECT_EQ(TestUIAction::s_params[0].m_pParticipants[2], W('A'));
    EXPECT_EQ(TestUIAction::s_params[0].m_pInitiator, m_pDialog);
    Ran();
    EXPECT_FALSE(m_pDialog->FocusControl({}));
    EXPECT_EQ(Focused(), nullptr);
    EXPECT_FALSE(W('C')->GetWidgetFlag(gcUIWidget::s_nFocused));
    ASSERT_EQ(TestUIAction::s_params.size(), 1u);
    EXPECT_EQ(TestUIAction::s_params[0].m_pParticipants[1], nullptr);
    EXPECT_EQ(TestUIAction::s_params[0].m_pParticipants[2], W('C'));
}

// Steps over unfocusable neighbours, and ends on every loop.
TEST_F(gcUIDialogFocus, NavigationStepsOverUnfocusableNeighboursAndEndsOnLoops)
{
    struct Case {
        char const* pName;
        char const* pChain; // right neighbours from A
        char const* pOff;   // unfocusable widgets
        char nFocused;      // where focus ends, '-' for A kept
        bool bMoved;
    } const kCases[] = {
        {"a disabled neighbour is skipped", "ABC", "B", 'C', true},
        {"the first focusable one is taken", "ABCD", "", 'B', true},
        {"a ring of disabled widgets", "ABCA", "BC", '-', false},
        {"a loop further on: A, B, C, D, C", "ABCDC", "BCD", '-', false},
        {"the chain ends", "AB", "B", '-', false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        for (TestUIWidget* pWidget : m_pWidgets) {
            pWidget->m_nFlags |= kFocusable;
            for (int d = 0; d < 4; ++d)
                pWidget->SetNeighbor(static_cast<gcUIWidget::gcUINeighbor>(d), {});
        }
        Chain(c.pChain, gcUIWidget::NEIGHBOR_RIGHT);
        ASSERT_TRUE(m_pDialog->FocusControl(W('A')->GetHandle()));
        for (char const* p = c.pOff; *p; ++p)
            Clear(*p, gcUIWidget::s_nEffectivelyEnabled);
        EXPECT_EQ(m_pDialog->FocusNextControl(gcUIWidget::NEIGHBOR_RIGHT, nullptr), c.bMoved);
        EXPECT_EQ(Focused(), c.nFocused == '-' ? W('A') : W(c.nFocused));
    }
}

// A focused control that stops being focusable hands focus on: down, up,
// right, left, the first that takes it.
TEST_F(gcUIDialogFocus, ALostFocusMovesDownThenUpThenRightThenLeft)
{
    W('A')->SetNeighbor(gcUIWidget::NEIGHBOR_LEFT, W('B')->GetHandle());
    W('A')->SetNeighbor(gcUIWidget::NEIGHBOR_RIGHT, W('C')->GetHandle());
    W('A')->SetNeighbor(gcUIWidget::NEIGHBOR_UP, W('D')->GetHandle());
    struct Case {
        char const* pOff;
        char nFocused;
    } const kCases[] = {{"", 'D'}, {"D", 'C'}, {"DC", 'B'}, {"DCB", '-'}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pOff);
        for (TestUIWidget* pWidget : m_pWidgets)
            pWidget->m_nFlags |= kFocusable;
        for (char const* p = c.pOff; *p; ++p)
            Clear(*p, gcUIWidget::s_nEffectivelyShown);
        ASSERT_TRUE(m_pDialog->FocusControl(W('A')->GetHandle()));
        uint32_t const nOld = W('A')->m_nFlags;
        Clear('A', gcUIWidget::s_nEffectivelyEnabled);
        m_pDialog->OnControlChanged(W('A'), nOld, W('A')->m_nFlags);
        EXPECT_EQ(Focused(), c.nFocused == '-' ? nullptr : W(c.nFocused));
    }
    // A control that becomes focusable in a dialog without focus takes the
    // initial focus.
    m_pDialog->SetInitialFocus(W('B')->GetHandle());
    for (TestUIWidget* pWidget : m_pWidgets)
        pWidget->m_nFlags |= kFocusable;
    m_pDialog->FocusControl({});
    m_pDialog->OnControlChanged(W('C'), 0, W('C')->m_nFlags);
    EXPECT_EQ(Focused(), W('B'));
}

// Message 28 handled, or flag 0x80, keeps the game's event from running.
TEST_F(gcUIDialogFocus, AHandledChangeOrFlag0x80SuppressesTheGameEvent)
{
    GameReacts(gcGame::EVENT_UI_FOCUSED_CHANGED, "game");
    ASSERT_TRUE(m_pDialog->FocusControl(W('A')->GetHandle()));
    EXPECT_EQ(Ran(), (Strings{"changed", "game"}));
    m_pDialog->SetFlags(m_pDialog->GetFlags() | gcUIDialog::s_nNoFocusChangedEvent);
    ASSERT_TRUE(m_pDialog->FocusControl(W('B')->GetHandle()));
    EXPECT_EQ(Ran(), Strings{"changed"});
    m_pDialog->SetFlags(m_pDialog->GetFlags() & ~gcUIDialog::s_nNoFocusChangedEvent);
    Handler(*m_pDialog, 28, "taken", 1.0f);
    ASSERT_TRUE(m_pDialog->FocusControl(W('C')->GetHandle()));
    EXPECT_EQ(Ran(), (Strings{"changed", "taken"}));
}

// The direction asked for: buttons 36 to 39 of the dialog's controller,
// unless a remote points; the keyboard's keys in any case.
TEST_F(gcUIDialogFocus, APointerStopsTheDirectionButtonsButNotTheKeys)
{
    eInputJoystick::eInputState remotes[eInputJoystick::s_nNumControllers];
    std::copy_n(eInputJoystick::s_state, eInputJoystick::s_nNumControllers, remotes);
    eInputKeyboard::eInputState const keyboard = eInputKeyboard::s_state;
    struct Case {
        char const* pName;
        int nButton; // pressed on remote 1, -1 for none
        bool bPointer;
        int nKey; // pressed, -1 for none
        bool bShift;
        int nDirection;
    } const kCases[] = {
        {"nothing", -1, false, -1, false, -1},
        {"down", eInputJoystick::BUTTON_MENU_DOWN, false, -1, false, 3},
        {"left", eInputJoystick::BUTTON_MENU_LEFT, false, -1, false, 0},
        {"a pointing remote stops the buttons", eInputJoystick::BUTTON_MENU_UP, true, -1, false, -1},
        {"but not the keys", eInputJoystick::BUTTON_MENU_UP, true, eInputKeyboard::KEY_RIGHT, false, 1},
        {"tab", -1, false, eInputKeyboard::KEY_TAB, false, 1},
        {"shift tab", -1, false, eInputKeyboard::KEY_TAB, true, 0},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i) {
            eInputJoystick::s_state[i] = remotes[i];
            eInputJoystick::s_state[i].m_bPresent = true;
            eInputJoystick::s_state[i].m_bPointerEnabled = c.bPointer && i == 2;
            for (auto& button : eInputJoystick::s_state[i].m_buttons)
                button.m_bPressed = false;
        }
        if (c.nButton >= 0)
            eInputJoystick::s_state[1].m_buttons[c.nButton].m_bPressed = true;
        eInputKeyboard::s_state = keyboard;
        eInputKeyboard::s_state.m_bPresent = true;
        for (auto& key : eInputKeyboard::s_state.m_buttons)
            key = eInput::eButtonState();
        if (c.nKey >= 0)
            eInputKeyboard::s_state.m_buttons[c.nKey].m_bPressed = true;
        eInputKeyboard::s_state.m_buttons[eInputKeyboard::KEY_SHIFT].m_nRaw = c.bShift ? 0xFF : 0;
        EXPECT_EQ(m_pDialog->CheckNextNeighbor(), c.nDirection);
    }
    std::copy_n(remotes, eInputJoystick::s_nNumControllers, eInputJoystick::s_state);
    eInputKeyboard::s_state = keyboard;
}

// The pointer step on what the last draw hit: enter and exit messages
// through the groups, focus following the pointer, A pressed over a widget
// confirming it and its message bubbling to the dialog.
TEST_F(gcUIDialogFocus, APointerEntersLeavesFocusesAndConfirms)
{
    eInputJoystick::eInputState remotes[eInputJoystick::s_nNumControllers];
    std::copy_n(eInputJoystick::s_state, eInputJoystick::s_nNumControllers, remotes);
    for (eInputJoystick::eInputState& remote : eInputJoystick::s_state) {
        remote.m_bPresent = true;
        remote.m_bPointerEnabled = false;
        for (auto& button : remote.m_buttons)
            button = eInput::eButtonState();
    }
    eInputJoystick::s_state[0].m_bPointerEnabled = true;
    gcUIWidget& root = m_pDialog->GetRootGroup();
    for (int n : {47, 48}) {
        std::string const what = n == 47 ? "enter " : "leave ";
        Handler(root, n, what + "root");
        Handler(*W('A'), n, what + "A");
        Handler(*W('B'), n, what + "B");
    }
    Handler(*m_pDialog, 31, "dialog pressed");
    Ran();
    gcUIDialog::gcPointerRecord& record = m_pDialog->GetPointerRecord(0);
    // What a draw leaves: the widget hit, its pointer-over bit.
    auto const hit = [&](char c) {
        for (TestUIWidget* p : m_pWidgets)
            p->m_nFlags &= ~gcUIWidget::s_nPointerOver;
        record.m_pNext = c ? W(c) : nullptr;
        if (c)
            W(c)->m_nFlags |= gcUIWidget::s_nPointerOver;
    };
    hit('A');
    EXPECT_FALSE(m_pDialog->HandleMouse());
    EXPECT_EQ(Ran(), (Strings{"enter root", "enter A", "changed"}));
    EXPECT_EQ(Focused(), W('A'));
    hit('B');
    m_pDialog->HandleMouse();
    EXPECT_EQ(Ran(), (Strings{"leave A", "enter B", "changed"}));
    hit(0);
    m_pDialog->HandleMouse();
    EXPECT_EQ(Ran(), (Strings{"leave B", "leave root"}));
    EXPECT_EQ(Focused(), W('B')) << "focus stays when the pointer leaves";
    hit('B');
    m_pDialog->HandleMouse();
    Ran();
    // Pressed over B: confirmed, and the press bubbles to the dialog.
    hit('B');
    eInputJoystick::s_state[0].m_buttons[eInputJoystick::BUTTON_A].m_bPressed = true;
    EXPECT_TRUE(m_pDialog->HandleMouse());
    EXPECT_EQ(Ran(), Strings{"dialog pressed"});
    EXPECT_EQ(record.m_pPressed, W('B'));
    // Nothing hit and nothing held: the step has nothing to do.
    eInputJoystick::s_state[0].m_buttons[eInputJoystick::BUTTON_A] = eInput::eButtonState();
    hit(0);
    m_pDialog->HandleMouse();
    record = gcUIDialog::gcPointerRecord();
    Ran();
    EXPECT_FALSE(m_pDialog->HandleMouse(0));
    EXPECT_EQ(Ran(), Strings{});
    std::copy_n(remotes, eInputJoystick::s_nNumControllers, eInputJoystick::s_state);
}

} // namespace
