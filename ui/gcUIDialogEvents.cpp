// A dialog's messages and game events, its per-frame update (input, UI
// pass, pointer), the steps of opening, showing, focusing, hiding and
// closing, and the transitions that opening and closing run.
#include "actions/gcDoUIShowDialog.h"
#include "core/cSaturate.h"
#include "entity/gcEntity.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "game/gcStateMessages.h"
#include "net/gcNetGame.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputKeyboard.h"
#include "platform/eInputMouse.h"
#include "script/gcStateInfo.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIHandlers.h"
#include "ui/gcUIWidget.h"
#include "values/gcValControllerState.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace {

// The system messages of a dialog that the enumeration of messages names
// otherwise (12 is shared with the entities' update, 25 is unnamed).
constexpr int kFirstUpdate = 12;
constexpr int kUnfocused = 25;

// Keyboard keys of confirm and back.
constexpr int kConfirmKey = eInputKeyboard::KEY_ENTER;
constexpr int kConfirmPadKey = eInputKeyboard::KEY_PAD_ENTER;
constexpr int kBackKey = 1;

// An action's event counts only when it exists and has actions.
gcEvent const* IfActions(gcEvent const* pEvent) { return pEvent && pEvent->GetActions().GetFirst() ? pEvent : nullptr; }

bool KeyPressed(int nKey)
{
    eInputKeyboard::eInputState const& keyboard = eInputKeyboard::s_state;
    return keyboard.m_bPresent && keyboard.m_buttons[nKey].m_bPressed;
}

bool ButtonPressed(eInputJoystick::eButton nButton, int nController)
{
    return gcValControllerState::Evaluate(gcValControllerState::Pressed, nButton, nController) != 0.0f;
}

bool RemotePointing(int i)
{
    eInputJoystick::eInputState const& state = eInputJoystick::s_state[i];
    return state.m_bPresent && state.m_bPointerEnabled;
}

} // namespace

// ---------------------------------------------------------------------------
// Messages and events

gcEventParams gcUIDialog::MakeEventParams() const
{
    gcEventParams params;
    params.m_pInitiator = const_cast<gcUIDialog*>(this);
    params.m_pParticipants[0] = m_participant1.Get();
    params.m_pParticipants[1] = m_participant2.Get();
    params.m_bHandled = true;
    return params;
}

float gcUIDialog::Send(gcEnumerationKey const& key, gcEventParams const& params,
                       gcEventStackData const& stackData) const
{
    gcUICurrentScope const scope(m_pUI, const_cast<gcUIDialog*>(this));
    // The handlers take the parameters by mutable reference, so they work on a copy and the
    // caller's set can be reused for the next message or event.
    gcEventParams carried = params;
    return gcUISendToHandlers(*m_pHandlersInUse, key, carried, stackData);
}

float gcUIDialog::SendSystem(int nIndex, gcEventParams const& params, gcEventStackData const& stackData) const
{
    gcEnumerationKey const key = gcStateInfo::GetSystemMessage(nIndex);
    // Without the game's enumeration of messages no key names the message.
    if (!gcEnumeration::IsValidKey(key))
        return 0.0f;
    return Send(key, params, stackData);
}

float gcUIDialog::RunEvent(gcEvent const* pEvent, gcEventParams const& params) const
{
    // A missing event gives 0, which the callers read as "not handled", so they can pass pending
    // events without checking them.
    if (!pEvent)
        return 0.0f;
    gcUICurrentScope const scope(m_pUI, const_cast<gcUIDialog*>(this));
    gcEventParams carried = params;
    gcEventStackData stackData;
    return pEvent->Run(&carried, stackData);
}

float gcUIDialog::RunGameEvent(int nEvent, gcEventParams const& params) const
{
    return gcGame::s_pGame ? RunEvent(&gcGame::s_pGame->m_events[nEvent], params) : 0.0f;
}

// ---------------------------------------------------------------------------
// Update

void gcUIDialog::UpdateController()
{
    // Worked out anew on each update, because the first participant may change; without an entity
    // that has a controller, the default one is used.
    int nController = -1;
    if (gcEntity* const pEntity = dcast<gcEntity*>(m_participant1.Get()))
        nController = gcValControllerState::GetEntityControllerId(pEntity);
    m_nController = nController >= 0 ? nController : gcPlayer::s_nDefaultController;
}

void gcUIDialog::Update(cTimeValue dt)
{
    // This check comes before everything else, so a frozen dialog's transition and shown time
    // stand still too.
    gcMap const* const pMap = gcMap::GetBuilt();
    if ((m_nFlags & s_nFreezesWhilePaused) && pMap && (pMap->GetState() & gcMap::STATE_PAUSED))
        return;
    gcUICurrentScope const scope(m_pUI, const_cast<gcUIDialog*>(this));
    UpdateController();
    TransitionUpdate(dt);
    // The transition update may just have finished a close, so the owner and the closing state are
    // checked only after it.
    if (!m_pUI || (m_nState & s_nClosing))
        return;
    // Only the focused dialog of its UI gets input, and a focused fullscreen dialog that pauses
    // the game takes it away from dialogs of the other UIs.
    bool bInput = m_pUI->GetFocusedDialog() == this;
    if (bInput && m_pUI != &gcUI::s_fullscreenUI) {
        gcUIDialog const* const pFullscreen = gcUI::s_fullscreenUI.GetFocusedDialog();
        bInput = !(pFullscreen && (pFullscreen->m_nFlags & s_nPausesGame));
    }
    gcEventParams const params = MakeEventParams();
    if (bInput) {
        HandleOnUpdate(dt, params);
        HandleOnUpdateUI(dt, params);
    } else {
        // Without input the pointer is still tracked for enter, exit and button messages, but its
        // confirm result is dropped.
        HandleOnUpdateUI(dt, params);
        HandleMouse();
    }
    // Added last, so this frame's messages carry the time before dt and the first one after
    // showing sees 0.
    m_timeShown += dt;
}

void gcUIDialog::HandleOnUpdate(cTimeValue dt, gcEventParams const& params)
{
    if (m_nState & s_nClosing)
        return;
    gcEventStackData const zero;
    // The first-update message waits until the opening transition has run out, and the pending
    // flag makes it go out once per showing.
    if (m_transitionTimeLeft == 0 && (m_nState & s_nFirstUpdatePending)) {
        SendSystem(kFirstUpdate, params, zero);
        m_nState &= ~s_nFirstUpdatePending;
        // Remembers whether any handler reacts to the update message, so that a dialog without one
        // skips the send on later frames.
        m_nState = gcUIAnyHandlerReacts(*m_pHandlersInUse, gcStateMessages::gcSystemMessage_UIUpdate)
            ? m_nState & ~s_nUpdateEmpty
            : m_nState | s_nUpdateEmpty;
        // The first-update message may close the dialog or move focus to another; it then gets its
        // UI pass but no input.
        if (!m_pUI || m_pUI->GetFocusedDialog() != this) {
            HandleOnUpdateUI(dt, params);
            return;
        }
    }
    // Noted before pointer, messages and confirm run, so that the comparison further down can tell
    // whether one of them moved the focus.
    gcUIWidget const* const pFocused = Live()->GetControl(m_focusedControl, 0);
    bool const bPointerConfirmed = HandleMouse();
    if (!(m_nState & s_nUpdateEmpty)) {
        gcEventStackData stackData;
        stackData.m_fParams[0] = m_timeShown.GetSeconds();
        SendSystem(gcStateMessages::gcSystemMessage_UIUpdate, params, stackData);
    }
    m_rootGroup.Update(dt, zero);
    // Confirm runs before back; if it starts a closing transition, the closing flag makes the back
    // chain return at once.
    if (bPointerConfirmed || ButtonPressed(eInputJoystick::BUTTON_COPY_A, m_nController) || KeyPressed(kConfirmKey) ||
        KeyPressed(kConfirmPadKey))
        HandleOnConfirm(params);
    if (ButtonPressed(eInputJoystick::BUTTON_COPY_B, m_nController) || KeyPressed(kBackKey))
        HandleOnBack(params);
    // Confirm or back may have closed the dialog.
    if (!m_pUI || (m_nState & s_nClosing))
        return;
    gcUIWidget const* const pNow = Live()->GetControl(m_focusedControl, 0);
    // Neighbour navigation is skipped when the focus already moved in this frame, which would
    // otherwise move it twice, or when the focused widget keeps directions for itself.
    if (pNow != pFocused || (pNow && (pNow->m_nFlags & gcUIWidget::s_nCapturesFocus)))
        return;
    int const nDirection = CheckNextNeighbor();
    if (nDirection >= 0)
        FocusNextControl(static_cast<gcUIWidget::gcUINeighbor>(nDirection), nullptr);
}

void gcUIDialog::HandleOnUpdateUI(cTimeValue dt, gcEventParams const& params)
{
    // The running flag stops nesting: a handler in this pass may show or focus the dialog, and
    // both of those steps ask for a UI pass again.
    if (m_nState & (s_nClosing | s_nUIPassRunning))
        return;
    m_nState |= s_nUIPassRunning;
    gcEventStackData stackData;
    stackData.m_fParams[0] = m_timeShown.GetSeconds();
    SendSystem(gcStateMessages::gcSystemMessage_UIUIUpdate, params, stackData);
    m_rootGroup.UpdateUI(dt, gcEventStackData());
    m_nState &= ~s_nUIPassRunning;
}

void gcUIDialog::HandleOnConfirm(gcEventParams const& params) { RunConfirmChain(params, false); }

void gcUIDialog::HandleOnBack(gcEventParams const& params) { RunConfirmChain(params, true); }

void gcUIDialog::RunConfirmChain(gcEventParams const& params, bool bBack)
{
    // Offers confirm or back to the focused widget, then to its group if flagged, then to the
    // dialog's handlers, and last to the game's event. A nonzero result from the widget or the
    // dialog ends the chain; the group's result is ignored, so the dialog is still asked.
    if (m_nState & s_nClosing)
        return;
    gcEventStackData const zero;
    if (gcUIWidget* const pWidget = Live()->GetControl(m_focusedControl, 0)) {
        if ((bBack ? pWidget->OnBack(zero) : pWidget->OnConfirm(zero)) != 0.0f)
            return;
        // The group's own reaction, not its children's.
        gcUIWidgetGroup* const pGroup = pWidget->GetParentGroup();
        uint32_t const nReaches =
            bBack ? gcUIWidgetGroup::s_nBackReachesGroup : gcUIWidgetGroup::s_nConfirmReachesGroup;
        if (pGroup && (pGroup->m_nGroupFlags & nReaches)) {
            // The qualified call bypasses virtual dispatch, so an override in the group class does
            // not run.
            if (bBack)
                pGroup->gcUIWidget::OnBack(zero);
            else
                pGroup->gcUIWidget::OnConfirm(zero);
        }
    }
    int const nMessage = bBack ? gcStateMessages::gcSystemMessage_UIBack : gcStateMessages::gcSystemMessage_UIConfirm;
    if (SendSystem(nMessage, params, zero) != 0.0f)
        return;
    // The flags suppress only the game-wide event; the dialog's own handlers have already been
    // asked.
    if (!(m_nFlags & (bBack ? s_nNoBackEvent : s_nNoConfirmEvent)))
        RunGameEvent(bBack ? gcGame::EVENT_UI_BACK : gcGame::EVENT_UI_CONFIRM, params);
}

bool gcUIDialog::PausesGame() const
{
    if (!(m_nFlags & s_nPausesGame))
        return false;
    // This flag narrows the pausing one: with it, the game stops only when a single local player
    // is on and no net game with connections is running.
    if (!(m_nFlags & s_nPausesSinglePlayer))
        return true;
    if ((gcNetGame::s_nFlags & gcNetGame::s_nRunning) && gcNetGame::s_nMaxConnections > 0)
        return false;
    // A negative id marks an unused player slot: ids 0, -1, -1, -1 count as one player and pause,
    // while 0, 1, -1, -1 count as two and do not.
    int nLocal = 0;
    for (int32_t const nController : gcPlayer::s_nLocalControllerId)
        nLocal += nController >= 0;
    return nLocal <= 1;
}

bool gcUIDialog::TakesFocus() const { return !(m_nFlags & s_nNeverFocus) && !(m_nState & s_nOpenedWithoutFocus); }

bool gcUIDialog::UsesMouse() const
{
    // A dialog that wants the pointer only when focused also needs an owner, as there is no focus
    // without one.
    return !(m_nFlags & s_nIgnoresPointer) &&
        (!(m_nFlags & s_nPointerWhenFocused) || (m_pUI && m_pUI->GetFocusedDialog() == this));
}

// ---------------------------------------------------------------------------
// Pointer

bool gcUIDialog::HandleMouse()
{
    if (!UsesMouse())
        return false;
    // Pointer -1 stands for the mouse, 0 and up for the remotes. The mouse goes first, which
    // IsNextMouseOver relies on.
    bool const bMouse = eInputMouse::s_state.m_bPresent && HandleMouse(-1);
    // A dialog with a valid controller listens to that remote alone. The remote stands left of the
    // "or" so that its messages are sent even when the mouse has already confirmed.
    if (m_nController >= 0 && m_nController < eInputJoystick::s_nNumControllers)
        return (RemotePointing(m_nController) && HandleMouse(m_nController)) || bMouse;
    bool bResult = bMouse;
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i)
        if (RemotePointing(i))
            bResult = HandleMouse(i) || bResult;
    // True when at least one pointer confirmed.
    return bResult;
}

bool gcUIDialog::HandleMouse(int nPointer)
{
    gcPointerRecord& record = GetPointerRecord(nPointer);
    // The widgets hit while drawing fill the next fields; a record that
    // holds none has nothing to tell.
    if (!record.m_pCurrent && !record.m_pNext && !record.m_pPressed)
        return false;
    bool const bChanged = record.m_pCurrent != record.m_pNext;
    if (bChanged) {
        // Exits are sent before enters. The exit walk returns the group shared by both widgets,
        // and the enter walk stops there, so moving between two siblings sends their group
        // nothing.
        gcUIWidget* pStop = nullptr;
        if (record.m_pCurrent) {
            pStop = HandleMouseExit(nPointer, record.m_pCurrent, record.m_pNext);
            record.m_pCurrent = nullptr;
        }
        if (record.m_pNext) {
            HandleMouseEnter(nPointer, record.m_pNext, pStop);
            record.m_pCurrent = std::exchange(record.m_pNext, nullptr);
        }
        // Focus follows the pointer.
        if (record.m_pCurrent) {
            // When the pointer is over a widget but nothing around it can take focus, an empty
            // handle is passed; when it leaves all widgets, the focus is not touched.
            gcUIWidget const* const pFocusable = record.m_pCurrent->GetOuterMostFocusable(nullptr);
            FocusControl(pFocusable ? pFocusable->GetHandle() : cSubHandleT<gcUIWidget>());
        }
    } else {
        // Both branches leave the next field empty, so the following draw has to report its hit
        // again or the widget counts as left.
        record.m_pNext = nullptr;
    }
    bool const bMouse = nPointer < 0;
    auto const button = [&](int nButton) -> eInput::eButtonState const& {
        return bMouse ? eInputMouse::s_state.m_buttons[nButton] : eInputJoystick::s_state[nPointer].m_buttons[nButton];
    };
    eInput::eButtonState const& primary = button(bMouse ? 0 : eInputJoystick::BUTTON_A);
    // A remote confirms on the press of A over a widget, the mouse on the
    // release of button 1 over the widget it went down on.
    auto const over = [](gcUIWidget const* pWidget) {
        return pWidget && (pWidget->m_nFlags & gcUIWidget::s_nPointerOver);
    };
    bool bResult = false;
    // The press remembers its widget even if the pointer then moves away. For the mouse the
    // release confirms only if that same widget still has the pointer over it, so dragging off
    // cancels the confirm.
    if (primary.m_bPressed) {
        record.m_pPressed = record.m_pCurrent;
        bResult = !bMouse && over(record.m_pPressed);
    } else if (primary.m_bReleased) {
        bResult = bMouse && over(record.m_pPressed);
        // Cleared after the test, so a second release without a new press confirms nothing.
        record.m_pPressed = nullptr;
    }
    // Held, pressed, released, double-pressed of each pointer button.
    struct gcButtonMessages {
        int m_nButton;
        int m_nHeld, m_nPressed, m_nReleased, m_nDouble;
    };
    gcButtonMessages const remote[] = {{eInputJoystick::BUTTON_A, 41, 31, 32, 33},
                                       {eInputJoystick::BUTTON_B, 42, 34, 35, 36}};
    gcButtonMessages const mouse[] = {{0, 41, 31, 32, 33}, {1, 42, 34, 35, 36}, {2, 43, 37, 38, 39}};
    // The tables differ in length, and the dynamic-extent span gives both sides of the conditional
    // one type. Within a frame, held goes out before pressed, released and double.
    for (gcButtonMessages const& m : bMouse ? std::span<gcButtonMessages const>(mouse) : std::span(remote)) {
        eInput::eButtonState const& state = button(m.m_nButton);
        if (state.m_nRaw != 0)
            SendMouseMessage(nPointer, m.m_nHeld, record.m_pCurrent, true);
        if (state.m_bPressed)
            SendMouseMessage(nPointer, m.m_nPressed, record.m_pCurrent, true);
        if (state.m_bReleased)
            SendMouseMessage(nPointer, m.m_nReleased, record.m_pCurrent, true);
        if (state.m_bDoubleTap)
            SendMouseMessage(nPointer, m.m_nDouble, record.m_pCurrent, true);
    }
    // The wheel is read as one more mouse button, of which only the press is reported.
    if (bMouse && button(eInputMouse::s_nWheel).m_bPressed)
        SendMouseMessage(nPointer, 40, record.m_pCurrent, true);
    return bResult;
}

gcUIWidget* gcUIDialog::HandleMouseExit(int nPointer, gcUIWidget* pExited, gcUIWidget* pEntering)
{
    // Climbs from the widget being left and sends exit from the inside out, until it reaches a
    // group that also holds the entered widget. That group is returned and gets no exit. With A
    // and B both in G, moving from A to B sends exit to A and returns G; with nothing entered, the
    // climb goes on to the outermost group and returns null.
    gcUIWidget* pCommon = nullptr;
    if (pExited && pEntering)
        for (gcUIWidgetGroup* pGroup = pEntering->GetParentGroup(); pGroup && !pCommon;
             pGroup = pGroup->GetParentGroup())
            if (pGroup == pExited)
                pCommon = pExited;
    if (pExited == pEntering)
        return pExited;
    // No exit is sent while another pointer is on the widget, since it is still pointed at.
    if (pExited != pCommon && !(pExited->m_nFlags & gcUIWidget::s_nIgnoresPointer) &&
        !IsNextMouseOver(pExited, nPointer))
        SendMouseMessage(nPointer, gcStateMessages::gcSystemMessage_UIMouseExit, pExited, false);
    gcUIWidgetGroup* const pParent = pExited->GetParentGroup();
    if (pCommon || !pParent)
        return pCommon;
    return HandleMouseExit(nPointer, pParent, pEntering);
}

void gcUIDialog::HandleMouseEnter(int nPointer, gcUIWidget* pEntered, gcUIWidget* pStop)
{
    // The parent is handled first, so enter messages run from the outermost group inwards, the
    // reverse of exit.
    gcUIWidgetGroup* const pParent = pEntered->GetParentGroup();
    if (pParent && pParent != pStop)
        HandleMouseEnter(nPointer, pParent, pStop);
    if (pEntered != pStop && !(pEntered->m_nFlags & gcUIWidget::s_nIgnoresPointer) &&
        !IsNextMouseOver(pEntered, nPointer))
        SendMouseMessage(nPointer, gcStateMessages::gcSystemMessage_UIMouseEnter, pEntered, false);
}

bool gcUIDialog::IsNextMouseOver(gcUIWidget const* pWidget, int nPointer) const
{
    // The mouse is handled before the remotes, so its next widget has already moved to the current
    // field by the time a remote asks.
    if (nPointer >= 0 && m_pointers[0].m_pCurrent == pWidget)
        return true;
    // Record 0 belongs to the mouse, which puts remote i at index i + 1.
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i)
        if (i != nPointer && m_pointers[i + 1].m_pNext == pWidget)
            return true;
    return false;
}

void gcUIDialog::SendMouseMessage(int nPointer, int nMessage, gcUIWidget* pWidget, bool bBubble)
{
    gcPointerRecord const& record = GetPointerRecord(nPointer);
    gcEventStackData stackData;
    // Handlers receive the pointer's relative position and its number, which is -1 for the mouse.
    stackData.m_fParams[0] = record.m_relative.x;
    stackData.m_fParams[1] = record.m_relative.y;
    stackData.m_fParams[2] = static_cast<float>(nPointer);
    gcEnumerationKey const key = gcStateInfo::GetSystemMessage(nMessage);
    // A button message over no widget goes to the dialog's own handlers.
    if (!pWidget) {
        Send(key, MakeEventParams(), stackData);
    } else if (bBubble) {
        pWidget->SendRecursive(key, stackData);
    } else {
        // Enter and exit go to this one widget, because the walks that send them already visit the
        // parents themselves.
        gcEventParams params = MakeEventParams();
        params.m_pInitiator = pWidget;
        pWidget->Send(key, params, stackData);
    }
}

// ---------------------------------------------------------------------------
// Opening, showing and closing

void gcUIDialog::OnOpened(gcDoUIShowDialog const* pAction, cHandle participant1, cHandle participant2, float fParam1,
                          float fParam2, float fParam3)
{
    // An action that keeps values opens the dialog with the participants and parameters of its
    // previous showing.
    if (!pAction || !(pAction->m_nFlags & gcDoUIShowDialog::s_nKeepValues)) {
        m_participant1 = participant1;
        m_participant2 = participant2;
        m_fShowParams[0] = fParam1;
        m_fShowParams[1] = fParam2;
        m_fShowParams[2] = fParam3;
    }
    // A dialog that already has the focus takes the new values stored above but does not restart
    // its transition or its shown events.
    if (m_pUI->GetFocusedDialog() == this && !(m_nState & s_nClosing))
        return;
    // Opening a dialog that is on its way out revives it: it is still in the stack, so it is not
    // shown anew.
    m_nState &= ~s_nClosing;
    // Must be read before ActualOpenDialog puts the dialog in the stack; the resets and the
    // OnShown call below depend on it.
    bool const bWasInStack = m_pUI->FindDialog(this) >= 0;
    m_pOpenAction = pAction;
    if (pAction) {
        // An action without such an event leaves one stored by an earlier opening in place.
        if (gcEvent const* pShown = IfActions(pAction->m_pOnShown.Get()))
            m_pPendingShownEvent = pShown;
        if (gcEvent const* pHidden = IfActions(pAction->m_pOnHidden.Get()))
            m_pPendingHiddenEvent = pHidden;
    }
    if (pAction && (pAction->m_nFlags & gcDoUIShowDialog::s_nWithoutFocus))
        m_nState |= s_nOpenedWithoutFocus;
    else
        m_nState &= ~s_nOpenedWithoutFocus;
    m_pUI->ActualOpenDialog(this);
    if (!bWasInStack) {
        m_fReturnValue = 0.0f;
        m_fVariables[0] = m_fVariables[1] = m_fVariables[2] = 0.0f;
    }
    // Handlers run while opening may already have closed the dialog again, and then no opening
    // transition may start.
    if (m_nState & s_nClosing)
        return;
    // False means that no transition runs, so nothing else would unhide the dialog.
    if (!TransitionStart(1, true))
        m_nFlags &= ~s_nHidden;
    if (!bWasInStack)
        OnShown(true);
}

void gcUIDialog::OnClosed(gcDoUIShowDialog const* pAction, float* pResult, bool bTransition)
{
    if (!m_pUI || m_pUI->FindDialog(this) < 0)
        return;
    m_pCloseAction = pAction;
    if (pResult)
        m_fReturnValue = *pResult;
    // Set before the transition starts, because updates, the UI pass and the confirm chain all
    // stop on this flag while the dialog fades or slides out.
    m_nState |= s_nClosing;
    // Kept apart from the hidden event of the opening action, so that both run once the dialog is
    // hidden.
    if (pAction)
        if (gcEvent const* pHidden = IfActions(pAction->m_pOnHidden.Get()))
            m_pPendingCloseEvent = pHidden;
    // The transition's end removes the dialog.
    if (bTransition && TransitionStart(1, false))
        return;
    // Reached when no transition was wanted or none is set: the dialog leaves the stack at once.
    m_pUI->ActualCloseDialog(this, bTransition);
    m_nState &= ~s_nClosing;
}

void gcUIDialog::OnFinalOpen() { m_nFlags &= ~s_nHidden; }

void gcUIDialog::OnFinalClose(bool bNotify)
{
    if (m_pUI)
        m_pUI->ActualCloseDialog(this, bNotify);
    m_nState &= ~s_nClosing;
}

void gcUIDialog::OnShown(bool bShown)
{
    gcEventStackData const zero;
    if (!bShown) {
        // Both events are taken out and the fields cleared before a message is sent, so a handler
        // that opens the dialog again can store new events without losing them.
        gcEvent const* const pHidden = m_pPendingHiddenEvent;
        gcEvent const* const pClose = m_pPendingCloseEvent;
        ClearEvents();
        m_rootGroup.Show(false);
        OnFocused(false);
        gcEventParams const params = MakeEventParams();
        bool bHandled = SendSystem(gcStateMessages::gcSystemMessage_UIHidden, params, zero) != 0.0f;
        // The call stands left of the "or" so that each event runs even if an earlier one was
        // handled; the other way round it would be skipped.
        bHandled = RunEvent(pHidden, params) != 0.0f || bHandled;
        bHandled = RunEvent(pClose, params) != 0.0f || bHandled;
        // The game-wide event is a fallback for when neither the handlers nor the action events
        // reacted.
        if (!bHandled && !(m_nFlags & s_nNoHiddenEvent))
            RunGameEvent(gcGame::EVENT_UI_HIDDEN, params);
        return;
    }
    // Read before the handlers run, since they may replace the opening action.
    bool const bUseInitial = !m_pOpenAction || (m_pOpenAction->m_nFlags & gcDoUIShowDialog::s_nFocusFirstControl);
    // Emptying the field makes the event run once, not again at the next showing.
    gcEvent const* const pShown = std::exchange(m_pPendingShownEvent, nullptr);
    m_timeShown = 0;
    m_nState = (m_nState | s_nFirstUpdatePending) & ~s_nFocusedWhilePending;
    m_rootGroup.HandleEnable(true);
    m_rootGroup.Show(true);
    gcEventParams const params = MakeEventParams();
    bool bHandled = SendSystem(gcStateMessages::gcSystemMessage_UIShown, params, zero) != 0.0f;
    bHandled = RunEvent(pShown, params) != 0.0f || bHandled;
    if (!bHandled && !(m_nFlags & s_nNoShownEvent))
        RunGameEvent(gcGame::EVENT_UI_SHOWN, params);
    HandleOnUpdateUI(0, params);
    // A control focused by the shown messages, events or UI pass stays.
    if (!(m_nState & s_nFocusedWhilePending) || !Live()->GetControl(m_focusedControl, 0)) {
        FocusFirstControl(bUseInitial);
        m_nState &= ~s_nFocusedWhilePending;
    }
    // A shown handler may have opened another dialog or closed this one, so focus is announced
    // only if the dialog still has it.
    if (m_pUI && m_pUI->GetFocusedDialog() == this)
        OnFocused(true);
}

void gcUIDialog::OnFocused(bool bFocused)
{
    gcEventParams const params = MakeEventParams();
    SendSystem(bFocused ? gcStateMessages::gcSystemMessage_UIFocused : kUnfocused, params, gcEventStackData());
    if (!bFocused)
        return;
    // The UI pass runs before the widget is looked up, because the message or the pass may have
    // moved the focus to another control.
    HandleOnUpdateUI(0, params);
    if (gcUIWidget* const pWidget = Live()->GetControl(m_focusedControl, 0))
        pWidget->Focus(true, false);
}

void gcUIDialog::ClearEvents()
{
    // The pointers are only forgotten, not deleted. With the actions gone, GetTransitionSettings
    // falls back to the dialog's own transition.
    m_pOpenAction = nullptr;
    m_pCloseAction = nullptr;
    m_pPendingShownEvent = nullptr;
    m_pPendingHiddenEvent = nullptr;
    m_pPendingCloseEvent = nullptr;
}

// ---------------------------------------------------------------------------
// Transitions

gcUIDialog::gcTransitionSettings gcUIDialog::GetTransitionSettings(bool bOpening) const
{
    // The action's transition counts only if the action brings its own and the dialog does not
    // refuse it. The duration is returned as a pointer into the action or the dialog, so the
    // result must not outlive them.
    gcDoUIShowDialog const* const pAction = bOpening ? m_pOpenAction : m_pCloseAction;
    if (!(m_nFlags & s_nIgnoresActionTransition) && pAction && (pAction->m_nFlags & gcDoUIShowDialog::s_nOwnTransition))
        return {static_cast<uint8_t>(pAction->m_nTransitionKind),
                &pAction->m_transitionTime,
                pAction->m_transitionMaterial,
                (pAction->m_nFlags & gcDoUIShowDialog::s_nEased) != 0,
                pAction->m_slideStart,
                pAction->m_slideEnd};
    return {m_nTransitionKind, &m_duration, m_transitionMaterial, (m_nFlags & s_nOwnTransitionEased) != 0,
            m_slideStart,      m_slideEnd};
}

bool gcUIDialog::TransitionStart(unsigned char nPhase, bool bOpening)
{
    gcTransitionSettings const settings = GetTransitionSettings(bOpening);
    m_nCurTransitionKind = settings.m_nKind;
    // The duration is evaluated in phase 1 alone and kept for phase 2, so both stretches of a
    // screen fade are equally long. The conversion to ticks saturates, so a huge value is capped
    // and does not overflow.
    if (nPhase == 1)
        m_transitionDuration =
            cTruncSat<int32_t>(settings.m_pDuration->Evaluate() * static_cast<float>(cTimeValue::TICKS_PER_SECOND));
    m_nState = settings.m_bEased ? m_nState | s_nTransitionEased : m_nState & ~s_nTransitionEased;
    float const fEnd = bOpening ? 1.0f : 0.0f;
    // Phase 3 or no transition: settle on the end value and report that nothing runs. OnFinalOpen
    // and OnFinalClose are not called here; a fade already did so in phase 2, and without a
    // transition OnOpened and OnClosed finish the job.
    if (nPhase == 3 || m_nCurTransitionKind == 0) {
        m_transitionTimeLeft = 0;
        m_nTransitionPhase = 0;
        m_nCurTransitionKind = 0;
        m_fTransitionProgress = fEnd;
        return false;
    }
    m_transitionTimeLeft = m_transitionDuration;
    m_nTransitionPhase = nPhase;
    m_nState = bOpening ? m_nState | s_nTransitionOpening : m_nState & ~s_nTransitionOpening;
    if (m_nCurTransitionKind == s_nTransitionScreenFade) {
        if (m_pUI)
            m_pUI->GetScreenFader().Fade(nPhase == 1, false, settings.m_material, 0.0f, m_transitionDuration, nullptr,
                                         cHandle(), 0.0f);
        // An opening fade keeps the dialog hidden during its first stretch; OnFinalOpen unhides it
        // when phase 2 begins.
        if (bOpening && nPhase == 1)
            m_nFlags |= s_nHidden;
    } else if (nPhase == 2) {
        // Only a screen fade has a second stretch, so the other kinds go straight to their end.
        nPhase = 3;
    }
    bool bResult = true;
    if (nPhase == 1) {
        // A reversed transition takes only the share still to go.
        float const fShare = bOpening ? 1.0f - m_fTransitionProgress : m_fTransitionProgress;
        // With a duration of 1000 ticks and a progress of 0.25, closing takes 250 ticks and
        // opening 750.
        m_transitionTimeLeft = cTruncSat<int32_t>(static_cast<float>(m_transitionDuration) * fShare);
    } else if (nPhase == 3) {
        m_transitionTimeLeft = 0;
        m_nTransitionPhase = 0;
        m_nCurTransitionKind = 0;
        bResult = false;
    }
    // The actual switch happens here: for a fade between its two stretches, for the other kinds at
    // the end. Progress is set first, so handlers run by the final steps see the end value.
    if (nPhase != 1) {
        m_fTransitionProgress = fEnd;
        if (bOpening)
            OnFinalOpen();
        else
            OnFinalClose(true);
    }
    return bResult;
}

void gcUIDialog::TransitionUpdate(cTimeValue dt)
{
    // Phase 0 means that no transition runs.
    if (dt == 0 || m_nTransitionPhase == 0)
        return;
    m_transitionTimeLeft = m_transitionTimeLeft - dt;
    bool const bOpening = (m_nState & s_nTransitionOpening) != 0;
    // A screen fade keeps its progress: the fader animates.
    if (m_nCurTransitionKind != s_nTransitionScreenFade) {
        float const fDt = static_cast<float>(dt);
        // The ramp is two frames shorter than the duration, so the end value is reached before
        // time runs out. A duration of 100 with dt 10 gives a ramp of 80 and linear steps of
        // 0.125, done after 8 of 10 frames.
        float const fRamp = std::max(0.0f, static_cast<float>(m_transitionDuration) - 2.0f * fDt);
        // A transition of two frames or less jumps to its end, which also avoids dividing by zero.
        if (fRamp == 0.0f) {
            m_fTransitionProgress = bOpening ? 1.0f : 0.0f;
        } else if (m_nState & s_nTransitionEased) {
            // t runs from 0 to 1 along the ramp: in the same example, 90 ticks left give (80 - 70)
            // / 80 = 0.125, and 20 left give 1.
            float const t = (fRamp - std::max(0.0f, static_cast<float>(m_transitionTimeLeft) - 2.0f * fDt)) / fRamp;
            // Opening rushes ahead and then slows, with about 0.97 at t = 0.5; closing starts
            // slowly, with 0.9375 still left at t = 0.5.
            m_fTransitionProgress = bOpening ? 1.0f - std::pow(0.00087f, t) : 1.0f - t * t * t * t;
        } else {
            m_fTransitionProgress += bOpening ? fDt / fRamp : -fDt / fRamp;
        }
        // The linear steps can overshoot in the last frames, where time is left but the ramp is
        // done.
        m_fTransitionProgress = std::clamp(m_fTransitionProgress, 0.0f, 1.0f);
    }
    // Phase 1 leads to 2, and a fade's phase 2 to 3. The direction comes from the state flag, so
    // it stays that of the running transition.
    if (m_transitionTimeLeft <= 0)
        TransitionStart(static_cast<unsigned char>(m_nTransitionPhase + 1), bOpening);
}
