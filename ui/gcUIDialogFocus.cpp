// Focus inside a dialog: which control has it, how it moves along the
// widgets' neighbours when the player presses a direction, and how it
// survives a control becoming unavailable.
#include "game/gcGame.h"
#include "game/gcStateMessages.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputKeyboard.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIHandlers.h"
#include "ui/gcUIWidget.h"
#include "values/gcValControllerState.h"

// All three bits have to be set. A control that is focusable and shown but not effectively enabled
// fails, which a plain non-zero test of the mask would let through.
bool gcUIDialog::IsFocusable(uint32_t nWidgetFlags)
{
    constexpr uint32_t nAll =
        gcUIWidget::s_nFocusable | gcUIWidget::s_nEffectivelyEnabled | gcUIWidget::s_nEffectivelyShown;
    return (nWidgetFlags & nAll) == nAll;
}

// Returns whether the requested control holds the focus at the end. A control that exists but is
// not focusable is refused and the old focus stays, while a handle that resolves to no control
// clears the focus and returns false.
bool gcUIDialog::FocusControl(cSubHandleT<gcUIWidget> subHandle)
{
    // Focus given while the shown messages and events run is kept when the
    // showing completes.
    if (m_nState & s_nFirstUpdatePending)
        m_nState |= s_nFocusedWhilePending;
    // Asking again for the focused control sends no second event. An empty handle with nothing
    // focused ends here too, and returns true.
    if (subHandle == m_focusedControl)
        return true;
    gcUIDialog const* const pLive = Live();
    gcUIWidget* const pNew = pLive->GetControl(subHandle, 0);
    if (pNew && !IsFocusable(pNew->m_nFlags))
        return false;
    gcUIWidget* const pPrevious = pLive->GetControl(m_focusedControl, 0);
    if (pPrevious)
        pPrevious->Focus(false, false);
    // Emptied before any event goes out, so a handler told that nothing is focused also finds no
    // focused control in the dialog.
    m_focusedControl = {};
    if (!pNew) {
        OnFocusChanged(nullptr, pPrevious);
        return false;
    }
    // Set before the widget and the event handlers are called, so code they run already sees the
    // new focus.
    m_focusedControl = pNew->GetHandle();
    pNew->Focus(true, false);
    OnFocusChanged(pNew, pPrevious);
    return true;
}

// Starts from the initial control if asked to or if nothing is focused, otherwise from the current
// focus. If the candidate exists but cannot take the focus, its neighbours are tried.
bool gcUIDialog::FocusFirstControl(bool bUseInitial)
{
    cSubHandleT<gcUIWidget> const candidate =
        (bUseInitial || m_focusedControl.m_nSubHandle == 0) ? m_initialFocus : m_focusedControl;
    if (gcUIWidget* const pWidget = Live()->GetControl(candidate, 0)) {
        if (IsFocusable(pWidget->m_nFlags))
            return FocusControl(candidate);
        return FocusNearestNeighbor(pWidget);
    }
    // The candidate no longer exists. Null makes FocusNextControl look up the focused handle. If
    // that is stale too, it is emptied and this method runs again with the initial control. The
    // test for a non-zero handle ends that recursion on the second pass.
    return m_focusedControl.m_nSubHandle != 0 && FocusNearestNeighbor(nullptr);
}

// The first direction that yields a focusable control wins, in the order down, up, right, left.
// Null stands for the focused control.
bool gcUIDialog::FocusNearestNeighbor(gcUIWidget* pWidget)
{
    for (gcUIWidget::gcUINeighbor const nDirection :
         {gcUIWidget::NEIGHBOR_DOWN, gcUIWidget::NEIGHBOR_UP, gcUIWidget::NEIGHBOR_RIGHT, gcUIWidget::NEIGHBOR_LEFT})
        if (FocusNextControl(nDirection, pWidget))
            return true;
    return false;
}

bool gcUIDialog::FocusNextControl(gcUIWidget::gcUINeighbor nDirection, gcUIWidget* pFrom)
{
    gcUIDialog const* const pLive = Live();
    if (!pFrom)
        pFrom = pLive->GetControl(m_focusedControl, 0);
    if (!pFrom) {
        m_focusedControl = {};
        return FocusFirstControl(false);
    }
    // No neighbour on this side: the focus stays where it is.
    cSubHandleT<gcUIWidget> const first = pFrom->GetNeighbor(nDirection);
    if (first.m_nSubHandle == 0)
        return false;
    gcUIWidget* const pFirst = pLive->GetControl(first, 0);
    gcUIWidget* pCurrent = pFirst;
    // A chain may loop further on (A, B, C, D, C, D ...) without coming back
    // to its start or first neighbour: no walk takes more steps than there
    // are controls, since a longer one has met some control twice.
    for (int nSteps = 0; pCurrent && !IsFocusable(pCurrent->m_nFlags); ++nSteps) {
        if (nSteps >= pLive->GetNumControls())
            return false;
        gcUIWidget* const pNext = pLive->GetControl(pCurrent->GetNeighbor(nDirection), 0);
        // The chain ended or came round, so pCurrent is still not focusable. FocusControl below
        // then refuses it and the focus does not move. With A to B to C, where B and C are
        // disabled, the walk stops at C and A keeps the focus.
        if (!pNext || pNext == pFrom || pNext == pFirst)
            break;
        pCurrent = pNext;
    }
    if (!pCurrent || pCurrent == pFrom)
        return false;
    return FocusControl(pCurrent->GetHandle());
}

void gcUIDialog::OnControlChanged(gcUIWidget* pWidget, unsigned int nOldFlags, unsigned int nNewFlags)
{
    if (m_nState & s_nClosing)
        return;
    if (IsFocusable(nOldFlags) && !IsFocusable(nNewFlags) && pWidget && pWidget->GetHandle() == m_focusedControl) {
        // The focus is dropped first, so the old control is told even if no neighbour can take
        // over. The search then needs pWidget as its explicit start, since the focused handle is
        // now empty.
        FocusControl({});
        FocusNearestNeighbor(pWidget);
    } else if (IsFocusable(nNewFlags) && m_focusedControl.m_nSubHandle == 0) {
        // With nothing focused, the search begins at the initial control, which need not be the
        // one that just changed.
        FocusFirstControl(false);
    }
}

// Returns the direction pressed as a table position from 0 to 3, or -1 for none.
// gcUIEditBox::Update compares the result with the NEIGHBOR_ values, so both tables must keep the
// order left, right, up, down.
int gcUIDialog::CheckNextNeighbor() const
{
    bool bPointer = false;
    if (UsesMouse()) {
        auto const pointing = [](int i) {
            eInputJoystick::eInputState const& state = eInputJoystick::s_state[i];
            return state.m_bPresent && state.m_bPointerEnabled;
        };
        if (m_nController >= 0 && m_nController < eInputJoystick::s_nNumControllers)
            bPointer = pointing(m_nController);
        for (int i = 0; i < eInputJoystick::s_nNumControllers && !bPointer; ++i)
            bPointer = pointing(i);
    }
    if (!bPointer) {
        static constexpr eInputJoystick::eButton s_buttons[] = {
            eInputJoystick::BUTTON_MENU_LEFT, eInputJoystick::BUTTON_MENU_RIGHT, eInputJoystick::BUTTON_MENU_UP,
            eInputJoystick::BUTTON_MENU_DOWN};
        for (int nDirection = 0; nDirection < 4; ++nDirection)
            if (gcValControllerState::Evaluate(gcValControllerState::Pressed, s_buttons[nDirection], m_nController) !=
                0.0f)
                return nDirection;
    }
    eInputKeyboard::eInputState const& keyboard = eInputKeyboard::s_state;
    if (keyboard.m_bPresent) {
        static constexpr int s_keys[] = {eInputKeyboard::KEY_LEFT, eInputKeyboard::KEY_RIGHT, eInputKeyboard::KEY_UP,
                                         eInputKeyboard::KEY_DOWN};
        for (int nDirection = 0; nDirection < 4; ++nDirection)
            if (keyboard.m_buttons[s_keys[nDirection]].m_bPressed)
                return nDirection;
        // Tab counts as right and Shift+Tab as left, but an arrow key pressed in the same update
        // takes precedence.
        if (keyboard.m_buttons[eInputKeyboard::KEY_TAB].m_bPressed)
            return keyboard.m_buttons[eInputKeyboard::KEY_SHIFT].m_nRaw != 0 ? gcUIWidget::NEIGHBOR_LEFT
                                                                             : gcUIWidget::NEIGHBOR_RIGHT;
    }
    return -1;
}

void gcUIDialog::OnFocusChanged(gcUIWidget* pNew, gcUIWidget* pPrevious)
{
    gcEventParams params = MakeEventParams();
    params.m_pParticipants[1] = pNew;
    params.m_pParticipants[2] = pPrevious;
    // The game event is a fallback: it runs if the system message returned zero and the dialog has
    // not switched it off.
    float const fHandled = SendSystem(gcStateMessages::gcSystemMessage_UIFocusChanged, params, gcEventStackData());
    if (fHandled == 0.0f && !(m_nFlags & s_nNoFocusChangedEvent))
        RunGameEvent(gcGame::EVENT_UI_FOCUSED_CHANGED, params);
}
