/*
 * Runs dialogs on a UI layer frame by frame and checks which messages and game events run, and in
 * what order. Handlers, events and game reactions carry text tags, and Ran() hands back the tags
 * gathered since it was last called. That is why tests call it and ignore the result: it drops the
 * noise of opening before the step they check. Input is written straight into the shared remote
 * state, which is put back when a test ends. Frames then steps the layer, and transitions, input
 * and messages follow from there.
 */
#include "ui/gcUIDialog.h"

#include "game/gcGame.h"
#include "game/gcMap.h"
#include "platform/eInputJoystick.h"
#include "script/gcStateInfo.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "ui/gcUI.h"
#include "ui/gcUIWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The remotes as the input layer leaves them for one frame: present, no
// pointer, the given buttons pressed on remote 0.
class Remotes {
public:
    // The remote state is static and outlives a test, so it is saved here and written back by the
    // destructor. Being a fixture member, the object restores it even when an ASSERT leaves the
    // test early.
    Remotes() { std::copy_n(eInputJoystick::s_state, eInputJoystick::s_nNumControllers, m_saved); }
    ~Remotes() { std::copy_n(m_saved, eInputJoystick::s_nNumControllers, eInputJoystick::s_state); }
    // A copy would write the saved state back a second time.
    Remotes(Remotes const&) = delete;
    Remotes& operator=(Remotes const&) = delete;

    // Releases the buttons of every remote first, so a call replaces the earlier presses. Nothing
    // releases them between updates: a button stays pressed for each following frame until the
    // next call.
    void Press(std::vector<eInputJoystick::eButton> const& buttons)
    {
        for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i) {
            eInputJoystick::s_state[i].m_bPresent = true;
            eInputJoystick::s_state[i].m_bPointerEnabled = false;
            for (auto& button : eInputJoystick::s_state[i].m_buttons)
                button.m_bPressed = false;
        }
        for (eInputJoystick::eButton nButton : buttons)
            eInputJoystick::s_state[0].m_buttons[nButton].m_bPressed = true;
    }

private:
    eInputJoystick::eInputState m_saved[eInputJoystick::s_nNumControllers];
};

class gcUIDialogEvents : public DialogTest {
protected:
    // Handlers recording messages 12 and 20 to 28 of the dialog.
    void RecordMessages(gcUIDialog& dialog)
    {
        // The value 0 leaves a message untaken, so recording it does not stop what would run after
        // it. Handlers meant to take a message use 1.
        for (int n : {12, 20, 21, 22, 23, 24, 25, 26, 27, 28})
            Handler(dialog, n, std::to_string(n), 0.0f, true);
    }
    gcEvent* Event(std::string const& tag)
    {
        auto* pEvent = static_cast<gcEvent*>(gcEvent::New(&m_pool, nullptr));
        React(*pEvent, tag);
        return pEvent;
    }
    // Updates the layer by nFrames frames of a tenth of a second.
    void Frames(int nFrames)
    {
        // Time is counted in 600ths of a second, so 60 is a tenth. The frames are stepped one by
        // one because per-frame messages go out once for each Update, however long it is.
        for (int i = 0; i < nFrames; ++i)
            m_ui.Update(60);
    }
    static int Count(Strings const& ran, std::string const& tag)
    {
        return static_cast<int>(std::count(ran.begin(), ran.end(), tag));
    }
    Remotes m_remotes;
};

TEST_F(gcUIDialogEvents, ShowingRunsMessageThenActionEventThenGameEventAndTheUIPass)
{
    GameReacts(gcGame::EVENT_UI_SHOWN, "OnUIShown");
    gcUIDialog* pDialog = Dialog();
    RecordMessages(*pDialog);
    TestShowAction* pAction = Action(gcDoUIShowDialog::s_nDefaultFlags);
    pAction->m_pOnShown.Set(Event("shown event"));
    m_ui.OpenDialog(pDialog, pAction, cHandle(), cHandle(), 1.0f, 2.0f, 3.0f);
    // The dialog's own message 22 runs first, then the event of the show action, then the game's.
    // The UI pass follows, with 26 on both sides of 24.
    EXPECT_EQ(Ran(), (Strings{"22", "shown event", "OnUIShown", "26", "24", "26"}));
    EXPECT_EQ(pDialog->GetShowParam(2), 3.0f);

    // Opening the focused dialog again replaces the values, sends nothing.
    m_ui.OpenDialog(pDialog, nullptr, cHandle(), cHandle(), 4.0f, 5.0f, 6.0f);
    EXPECT_EQ(Ran(), Strings{});
    EXPECT_EQ(pDialog->GetShowParam(0), 4.0f);
    // An action with 0x200 keeps them.
    m_ui.OpenDialog(pDialog, Action(gcDoUIShowDialog::s_nKeepValues), cHandle(), cHandle(), 7.0f, 8.0f, 9.0f);
    EXPECT_EQ(pDialog->GetShowParam(0), 4.0f);

    // A handled shown message and flag 0x200000 each keep the game's event
    // from running.
    gcUIDialog* pHandled = Dialog();
    // The value 1 marks the message as handled, which is what holds back OnUIShown. The 25 in the
    // result comes from the first dialog, which is still open underneath and has recording
    // handlers.
    Handler(*pHandled, 22, "taken", 1.0f);
    Open(m_ui, pHandled);
    EXPECT_EQ(Ran(), (Strings{"25", "taken"})) << "the dialog below loses focus first";
    Open(m_ui, Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nNoShownEvent));
    EXPECT_EQ(Ran(), Strings{});
}

TEST_F(gcUIDialogEvents, TheFirstUpdateWaitsForTheOpeningTransition)
{
    // A frame is 0.1 s, so a 2 s opacity transition ends in frame 20. The screen fade runs two
    // phases of 2 s each, which makes 4 s and 40 frames.
    struct Case {
        char const* pName;
        int nKind;
        int nFrames; // frames of 0.1 s until message 12
    } const kCases[] = {
        {"no transition", 0, 1},
        {"opacity over 2 s", 2, 20},
        {"screen fade over 2 s: two phases", 1, 40},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        gcUIDialog* pDialog = Dialog();
        RecordMessages(*pDialog);
        TestShowAction* pAction = Action(gcDoUIShowDialog::s_nDefaultFlags);
        Transition(*pAction, c.nKind, 2.0f);
        m_ui.OpenDialog(pDialog, pAction, cHandle(), cHandle(), 0, 0, 0);
        EXPECT_EQ(Count(Ran(), "22"), 1) << "shown at once";
        int nFrames = 0;
        // Ran() empties the record on each pass, so message 12 is found in the very frame that
        // sent it. The limit of 100 ends the loop if it never comes.
        while (nFrames < 100 && Count(Ran(), "12") == 0) {
            Frames(1);
            ++nFrames;
        }
        // The frame that ends the transition sends it.
        EXPECT_EQ(nFrames, c.nFrames);
        EXPECT_FALSE(pDialog->GetFlags() & gcUIDialog::s_nHidden);
        EXPECT_EQ(pDialog->GetTransitionProgress(), 1.0f);
        // Takes the dialog off the layer, and the Ran() after it throws away the closing messages,
        // so the next case starts with an empty layer and record.
        m_ui.CloseAllDialogs();
        Ran();
    }
}

TEST_F(gcUIDialogEvents, ClosingWithATransitionHidesAfterItAndASilentCloseRunsNothing)
{
    GameReacts(gcGame::EVENT_UI_HIDDEN, "OnUIHidden");
    gcUIDialog* pDialog = Dialog();
    RecordMessages(*pDialog);
    TestShowAction* pOpen = Action(gcDoUIShowDialog::s_nDefaultFlags);
    // The action that opens and the one that closes each bring a hidden event. Both run, the
    // opening one first.
    pOpen->m_pOnHidden.Set(Event("open's hidden"));
    m_ui.OpenDialog(pDialog, pOpen, cHandle(), cHandle(), 0, 0, 0);
    Frames(1);
    Ran();
    TestShowAction* pClose = Action(0);
    Transition(*pClose, 2, 1.0f);
    pClose->m_pOnHidden.Set(Event("close's hidden"));
    float fResult = 5.0f;
    m_ui.CloseDialog(pDialog, pClose, &fResult, true);
    EXPECT_EQ(Ran(), Strings{}) << "hidden after the transition";
    // The dialog keeps its place on the layer for as long as the closing transition lasts.
    EXPECT_EQ(m_ui.FindDialog(pDialog), 0);
    Frames(5);
    // Closing: no input pass, no UI pass.
    EXPECT_EQ(Ran(), Strings{});
    // The transition lasts 1 s, or 10 frames. Five have passed, and six more bring it to 11, just
    // beyond the end.
    Frames(6);
    EXPECT_EQ(Ran(), (Strings{"25", "23", "open's hidden", "close's hidden", "OnUIHidden"}));
    EXPECT_EQ(m_ui.FindDialog(pDialog), -1);
    // The result given to CloseDialog can still be read after the dialog has left the layer.
    EXPECT_EQ(pDialog->GetReturnValue(), 5.0f);

    // Silent: no message, no event.
    m_ui.OpenDialog(pDialog, pOpen, cHandle(), cHandle(), 0, 0, 0);
    Ran();
    m_ui.CloseDialog(pDialog, nullptr, nullptr, false);
    EXPECT_EQ(Ran(), Strings{});
    EXPECT_EQ(pDialog->GetUI(), nullptr);
}

// Message 27 goes out only in a showing in which a handler reacts to it;
// message 26 every frame.
TEST_F(gcUIDialogEvents, UpdateIsSentOnlyWhenAHandlerReacts)
{
    gcUIDialog* pQuiet = Dialog();
    Handler(*pQuiet, 26, "26");
    Open(m_ui, pQuiet);
    Ran();
    Frames(3);
    Strings const quiet = Ran();
    EXPECT_EQ(Count(quiet, "26"), 3);
    // This state bit notes that message 27 found no handler in this showing, which is how later
    // frames can leave it out.
    EXPECT_TRUE(pQuiet->GetState() & gcUIDialog::s_nUpdateEmpty);
    m_ui.CloseAllDialogs();

    // A second dialog gets its handler before it is opened, because whether 27 is sent is settled
    // anew for a showing.
    gcUIDialog* pListening = Dialog();
    Handler(*pListening, 27, "27");
    Open(m_ui, pListening);
    Frames(3);
    EXPECT_EQ(Count(Ran(), "27"), 3);
}

TEST_F(gcUIDialogEvents, ConfirmAndBackRunTheChainUntilOneTakesThem)
{
    GameReacts(gcGame::EVENT_UI_CONFIRM, "OnUIConfirm");
    GameReacts(gcGame::EVENT_UI_BACK, "OnUIBack");
    gcUIDialog* pDialog = Dialog();
    TestUIWidget* pWidget = Widget(*pDialog);
    // With the widget focused, confirm and back are offered to the widget first, then to the
    // dialog, and last to the game's event.
    pDialog->SetInitialFocus(pWidget->GetHandle());
    Open(m_ui, pDialog);
    Frames(1);
    Ran();
    // Nothing takes them: both game events, confirm first.
    m_remotes.Press({eInputJoystick::BUTTON_COPY_A, eInputJoystick::BUTTON_COPY_B});
    Frames(1);
    EXPECT_EQ(Ran(), (Strings{"OnUIConfirm", "OnUIBack"}));
    // The dialog's handler takes confirm.
    Handler(*pDialog, 20, "dialog 20", 1.0f);
    m_remotes.Press({eInputJoystick::BUTTON_COPY_A});
    Frames(1);
    EXPECT_EQ(Ran(), Strings{"dialog 20"});
    // The focused widget takes it before the dialog.
    Handler(static_cast<gcUIWidget&>(*pWidget), 20, "widget 20", 1.0f);
    // A is still pressed from the call above, so no new Press is needed. The dialog's handler is
    // still there too, but the widget's value of 1 ends the chain before it.
    Frames(1);
    EXPECT_EQ(Ran(), Strings{"widget 20"});
    // Flag 0x40 keeps "OnUIBack" from running.
    pDialog->SetFlags(pDialog->GetFlags() | gcUIDialog::s_nNoBackEvent);
    m_remotes.Press({eInputJoystick::BUTTON_COPY_B});
    Frames(1);
    EXPECT_EQ(Ran(), Strings{});
}

// A dialog on a camera's layer keeps its UI pass but gets no input while a
// pausing dialog has focus on the full-screen layer.
TEST_F(gcUIDialogEvents, APausingFullScreenDialogTakesTheInputOfOtherLayers)
{
    GameReacts(gcGame::EVENT_UI_CONFIRM, "OnUIConfirm");
    gcUI camera(nullptr, 0);
    gcUIDialog* pDialog = Dialog(0);
    Handler(*pDialog, 26, "26");
    Open(camera, pDialog);
    // The pausing dialog has its own confirm event turned off, so an OnUIConfirm in the record can
    // only come from the dialog on the other layer.
    gcUIDialog* pPause = Dialog(gcUIDialog::s_nPausesGame | gcUIDialog::s_nNoConfirmEvent);
    Open(gcUI::s_fullscreenUI, pPause);
    Ran();
    m_remotes.Press({eInputJoystick::BUTTON_COPY_A});
    camera.Update(60);
    EXPECT_EQ(Ran(), Strings{"26"});
    // The full-screen layer is static and must not keep this dialog after the test. A stays
    // pressed, so closing the dialog is the one change between the two updates, and it lets the
    // confirm through.
    gcUI::s_fullscreenUI.CloseAllDialogs();
    camera.Update(60);
    EXPECT_EQ(Ran(), (Strings{"OnUIConfirm", "26"}));
    camera.CloseAllDialogs();
}

// Frames of a remote driving a dialog: down moves focus, A confirms the
// focused widget, B goes back.
TEST_F(gcUIDialogEvents, ARemoteDrivesTheDialogOverFrames)
{
    GameReacts(gcGame::EVENT_UI_BACK, "OnUIBack");
    gcUIDialog* pDialog = Dialog();
    TestUIWidget* pTop = Widget(*pDialog);
    TestUIWidget* pBottom = Widget(*pDialog);
    // The links are made one way at a time: down from the top and up from the bottom. The bottom
    // widget gets no neighbour below it.
    pTop->SetNeighbor(gcUIWidget::NEIGHBOR_DOWN, pBottom->GetHandle());
    pBottom->SetNeighbor(gcUIWidget::NEIGHBOR_UP, pTop->GetHandle());
    Handler(static_cast<gcUIWidget&>(*pTop), 20, "top confirmed", 1.0f);
    Handler(static_cast<gcUIWidget&>(*pBottom), 20, "bottom confirmed", 1.0f);
    pDialog->SetInitialFocus(pTop->GetHandle());
    Open(m_ui, pDialog);
    // One entry per frame, starting with a frame without input. Down moves to the bottom, which A
    // confirms. The second down finds no neighbour and changes nothing, up returns to the top, A
    // confirms that one, and B is taken by no widget and reaches OnUIBack.
    std::vector<std::vector<eInputJoystick::eButton>> const script = {{},
                                                                      {eInputJoystick::BUTTON_MENU_DOWN},
                                                                      {eInputJoystick::BUTTON_COPY_A},
                                                                      {eInputJoystick::BUTTON_MENU_DOWN},
                                                                      {eInputJoystick::BUTTON_MENU_UP},
                                                                      {eInputJoystick::BUTTON_COPY_A},
                                                                      {eInputJoystick::BUTTON_COPY_B}};
    std::vector<gcUIWidget const*> focused;
    Ran();
    for (auto const& buttons : script) {
        m_remotes.Press(buttons);
        // Ten units are a 60th of a second, one frame at normal speed.
        m_ui.Update(10);
        focused.push_back(pDialog->GetControl(pDialog->GetFocusedControl(), 0));
    }
    EXPECT_EQ(focused, (std::vector<gcUIWidget const*>{pTop, pBottom, pBottom, pBottom, pTop, pTop, pTop}));
    EXPECT_EQ(Ran(), (Strings{"bottom confirmed", "top confirmed", "OnUIBack"}));
}

// The focus a showing ends with: a control focused by the shown message's
// handlers stays; otherwise the initial control, or with a show action
// without 0x10 the focus the dialog had.
TEST_F(gcUIDialogEvents, AShowingKeepsAFocusGivenMeanwhileElseFocusesAsTheActionSays)
{
    gcUIDialog* pDialog = Dialog();
    TestUIWidget* pA = Widget(*pDialog);
    TestUIWidget* pB = Widget(*pDialog);
    pDialog->SetInitialFocus(pA->GetHandle());
    // Carries the dialog and widget to the hook through its void pointer, since the lambda below
    // captures nothing. It has to stay alive as long as the hook may run.
    struct Focus {
        gcUIDialog* pDialog;
        TestUIWidget* pWidget;
    } focusB{pDialog, pB};
    gcMessageHandler* pShown = Handler(*pDialog, 22, "shown", 0.0f, true);
    auto* pAction = static_cast<TestUIAction*>(pShown->m_pActions->GetActions().GetFirst());
    pAction->m_pRun = [](void* p) {
        auto* pFocus = static_cast<Focus*>(p);
        pFocus->pDialog->FocusControl(pFocus->pWidget->GetHandle());
    };
    pAction->m_pRunData = &focusB;
    Open(m_ui, pDialog);
    // The initial focus is A, but the handler of message 22 chose B while the dialog was being
    // shown, and that choice wins.
    EXPECT_EQ(pDialog->GetControl(pDialog->GetFocusedControl(), 0), pB);
    EXPECT_TRUE(pDialog->GetState() & gcUIDialog::s_nFocusedWhilePending);
    m_ui.CloseDialog(pDialog, nullptr, nullptr, false);
    // Without this, message 22 would move the focus to B in the showings below as well, and the
    // second case could not end on A.
    pAction->m_pRun = nullptr;

    struct Case {
        uint32_t nActionFlags;
        TestUIWidget* pFocused;
    } const kCases[] = {{gcDoUIShowDialog::s_nShow, pB}, {gcDoUIShowDialog::s_nDefaultFlags, pA}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.nActionFlags);
        // Puts the focus on B before each showing, away from the initial control A. Plain s_nShow
        // then keeps B, while the default flags, which include 0x10, go back to A.
        ASSERT_TRUE(pDialog->FocusControl(pB->GetHandle()));
        m_ui.OpenDialog(pDialog, Action(c.nActionFlags), cHandle(), cHandle(), 0, 0, 0);
        EXPECT_EQ(pDialog->GetControl(pDialog->GetFocusedControl(), 0), c.pFocused);
        EXPECT_FALSE(pDialog->GetState() & gcUIDialog::s_nFocusedWhilePending);
        m_ui.CloseDialog(pDialog, nullptr, nullptr, false);
    }
}

// Flag 0x800000 freezes the dialog while the current map is paused: no
// update, no UI pass, no time.
TEST_F(gcUIDialogEvents, AFreezingDialogStandsStillWhileTheGameIsPaused)
{
    auto* pMap = static_cast<gcMap*>(gcMap::New(&m_pool, m_game.Get()));
    ASSERT_NE(pMap, nullptr);
    // The current map is a global, so the old one is kept to be put back at the end.
    gcMap* const pSaved = gcMap::s_pMap.exchange(pMap);
    gcUIDialog* pFrozen = Dialog(gcUIDialog::s_nFreezesWhilePaused | gcUIDialog::s_nNeverFocus);
    gcUIDialog* pRunning = Dialog(gcUIDialog::s_nNeverFocus);
    Handler(*pFrozen, 26, "frozen");
    Handler(*pRunning, 26, "running");
    Open(m_ui, pFrozen);
    Open(m_ui, pRunning);
    Ran();
    pMap->SetStateBits(gcMap::STATE_PAUSED);
    Frames(2);
    EXPECT_EQ(Ran(), (Strings{"running", "running"}));
    EXPECT_EQ(pFrozen->GetTimeShown(), 0);
    pMap->ClearStateBits(gcMap::STATE_PAUSED);
    Frames(1);
    // The dialog opened last is updated first, so "running" comes before "frozen".
    EXPECT_EQ(Ran(), (Strings{"running", "frozen"}));
    // One frame of 60 counts. The two frames under pause added nothing.
    EXPECT_EQ(pFrozen->GetTimeShown(), 60);
    // The global must stop pointing at the map before the map is deleted. The checks since the
    // exchange are EXPECTs, which do not leave the test early, so a failed one still gets here.
    gcMap::s_pMap.store(pSaved);
    delete pMap;
}

} // namespace
