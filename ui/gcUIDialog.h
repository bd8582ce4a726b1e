#pragma once
// A dialog: a screen of the user interface ("Dialogs"/"dlg"), a tree of
// widgets under one root group with its placement, background pieces,
// message handlers and the settings for how it opens, closes, takes focus
// and pauses the game. It is open in at most one layer (gcUI) at a time.
//
// What is here so far is the run-time state that opening, closing, focus
// and pausing keep, and those operations' bookkeeping; the widgets, the
// control table, the file block, messages and the game's UI events,
// transitions, drawing, pointer input, dynamic instances and the
// saved-game state come with the dialog's own code.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "effects/eSprite.h"
#include "script/gcEnumeration.h"
#include "script/gcEvent.h"

#include <cstdint>

class gcDoUIShowDialog;
class gcUI;
class gcUIWidget;

class gcUIDialog : public cObject {
public:
    // Type id 129, parent cObject, "Dialogs"/"dlg", flags 5.
    C_ABSTRACT_TYPE(gcUIDialog)

    // Bits of m_nFlags, the persistent flags word.
    static constexpr uint32_t s_nPausesGame = 0x2;
    static constexpr uint32_t s_nCoversBelow = 0x4;
    static constexpr uint32_t s_nHidden = 0x10;
    static constexpr uint32_t s_nShared = 0x200;
    static constexpr uint32_t s_nFullscreen = 0x400;
    // Pauses only a game of at most one local player without connections.
    static constexpr uint32_t s_nPausesSinglePlayer = 0x4000;
    static constexpr uint32_t s_nUpperLayer = 0x8000;
    static constexpr uint32_t s_nNeverFocus = 0x10000;
    static constexpr uint32_t s_nAlwaysOnTop = 0x20000;
    static constexpr uint32_t s_nDefaultFlags = s_nFullscreen | s_nPausesGame;

    // Bits of m_nState, the run-time state.
    static constexpr uint32_t s_nFirstUpdatePending = 0x1;
    static constexpr uint32_t s_nDynamicInstance = 0x4;
    static constexpr uint32_t s_nQueuedForRelease = 0x8;
    static constexpr uint32_t s_nClosing = 0x10;
    static constexpr uint32_t s_nFocusedWhilePending = 0x20;
    static constexpr uint32_t s_nOpenedWithoutFocus = 0x200;

    // The dialog currently sending a message, updating or running a UI
    // event; null otherwise.
    static gcUIDialog* s_pCurDialog;

    // A closed dialog with the default flags 0x402 and one live copy.
    explicit gcUIDialog(cBase* pOwner);
    // A dialog still open on a layer (and not a dynamic instance) is first
    // closed there silently.
    ~gcUIDialog() override;

    // Destroys a dynamic instance, freeing it in the pool that holds it.
    static void FreeDynamicInstance(gcUIDialog* pDialog);

    // Per-frame update by dt ticks (the transition, input and UI passes).
    void Update(cTimeValue dt);
    // Draws the dialog alone on the full screen; nDrawFlags go to the size
    // computations and widgets.
    void Draw(unsigned int nDrawFlags);

    // Flag 0x2; with flag 0x4000 only in a game of at most one local
    // player outside a network game that takes connections.
    bool PausesGame() const;
    // Whether the dialog can be the focused dialog of its layer: neither
    // the never-focus flag nor opened without focus.
    bool TakesFocus() const;

    // Opening by the layer: keeps the participants and show parameters,
    // inserts the dialog in its layer's stack and shows it when it
    // was not there.
    void OnOpened(gcDoUIShowDialog const* pAction, cHandle participant1, cHandle participant2, float fParam1,
                  float fParam2, float fParam3);
    // Closing by the layer: pResult, when given, becomes the return value;
    // the dialog leaves its layer's stack (notified when bTransition).
    void OnClosed(gcDoUIShowDialog const* pAction, float* pResult, bool bTransition);
    // Shown (true) or hidden (false).
    void OnShown(bool bShown);
    // Became (true) or stopped being (false) the focused dialog of its
    // layer.
    void OnFocused(bool bFocused);
    // Forgets the open and close actions.
    void ClearEvents();
    void SetCloseAction(gcDoUIShowDialog const* pAction) { m_pCloseAction = pAction; }

    gcUI* GetUI() const { return m_pUI; }
    void SetUI(gcUI* pUI) { m_pUI = pUI; }
    uint32_t GetFlags() const { return m_nFlags; }
    void SetFlags(uint32_t nFlags) { m_nFlags = nFlags; }
    uint32_t GetState() const { return m_nState; }
    void SetState(uint32_t nState) { m_nState = nState; }
    int GetMaxLiveCopies() const { return m_nMaxLiveCopies; }

    // --- What the widgets call: the control table, notifications, messages
    // (bodies in gcUIDialogControls.cpp until the dialog's own code) -------
    // The widget in slot (subHandle's slot + nOffset); null for sub-handle
    // 0, a slot out of range or empty, and with offset 0 a tag that is not
    // the widget's.
    gcUIWidget* GetControl(cSubHandleT<gcUIWidget> subHandle, int nOffset) const;
    int GetNumControls() const { return m_nNumControls; }
    // The widget in slot nSlot (0 <= nSlot < GetNumControls()), or null.
    gcUIWidget* GetControlAt(int nSlot) const { return m_ppControls[nSlot]; }
    // Stores pWidget (or null) in slot nSlot of the table.
    void SetControlAt(int nSlot, gcUIWidget* pWidget) { m_ppControls[nSlot] = pWidget; }
    // Resizes the table (0 to 65,536 slots): slots kept up to the smaller
    // size, widgets beyond a smaller size destroyed. False, with the table
    // unchanged, when the memory cannot be had.
    bool SetNumControls(int nCount);
    // Destroys one control and drops the empty slots at the table's end.
    void DestroyControl(cSubHandleT<gcUIWidget> subHandle);
    // A widget's flags changed (before, after).
    void OnControlChanged(gcUIWidget* pWidget, unsigned int nOldFlags, unsigned int nNewFlags);
    // Runs the handlers for the key in order until one takes the message;
    // its result, 0 when none did.
    float Send(gcEnumerationKey const& key, gcEventParams const& params, gcEventStackData const& stackData) const;
    // The event parameters of the dialog's messages: Initiator the dialog,
    // Participant1 and 2 its participants (null when they do not resolve),
    // handled set.
    gcEventParams MakeEventParams() const;
    cHandle const& GetParticipant1() const { return m_participant1; }
    cHandle const& GetParticipant2() const { return m_participant2; }

    cArray<cHandleT<eSprite>> m_widgetFrameSprites;
    cBaseArray m_messageHandlers{this};
    int32_t m_nNumControls = 0;
    gcUIWidget** m_ppControls = nullptr;

private:
    gcUI* m_pUI = nullptr; // the layer whose stack holds it; null when closed
    cHandle m_participant1;
    cHandle m_participant2;
    uint32_t m_nFlags = s_nDefaultFlags;
    uint32_t m_nState = 0;
    int32_t m_nMaxLiveCopies = 1;
    float m_fShowParams[3] = {};
    float m_fReturnValue = 0.0f;
    float m_fVariables[3] = {};
    cTimeValue m_timeShown = 0;                       // ticks since last shown
    gcDoUIShowDialog const* m_pOpenAction = nullptr;  // the action that last opened it
    gcDoUIShowDialog const* m_pCloseAction = nullptr; // the action closing or last closing it
};
