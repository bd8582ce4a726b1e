#pragma once
// A dialog: a screen of the user interface ("Dialogs"/"dlg"), a tree of
// widgets under one root group with its placement, background pieces,
// message handlers and the settings for how it opens, closes, takes focus
// and pauses the game. It is open in at most one layer (gcUI) at a time.
//
// Its widgets are addressed through the control table by sub-handles: the
// low 16 bits the slot, the high 16 bits an odd random tag, 0 for none. The
// root group is not a control (its own sub-handle is 0).
//
// A shared dialog (flag 0x200) opens as a dynamic instance: a full copy in
// the game's "Dynamic Instances" pool, owned by its source, sharing the
// source's message handlers, freed at the first layer update after it has
// closed.
//
// File block, version 10 (7 to 10 read), big-endian:
//   cObject record, flags u32, [v10: max live copies s32], control count
//   s32, initial focus u32, root group (nested block), background rows u8,
//   background columns u8, background tiles (s32 count + handles), [flags
//   0x800: frame sprites (s32 count + handles)], widget frame sprites (s32
//   count + handles), origin s32, position 2 x f32, size 2 x f32,
//   background material (handle), background alpha f32, message handlers
//   (cBaseArray), [v8+: transition kind u8, duration value (a version-1
//   block holding one polymorphic member), slide start 2 x f32, slide end
//   2 x f32], [v9+: transition material (handle)], instance size u32.
//
// The instance size is the memory the data reserves for one copy with its
// widgets, measured for the console's 32-bit records. It is kept and
// written back as stored; a copy made here reserves the larger of it and
// the bytes its source took when it was read (host records are larger),
// and a copy whose memory cannot be had is not made.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "effects/eSprite.h"
#include "math/mVec3.h"
#include "script/gcEnumeration.h"
#include "script/gcLValue.h"
#include "script/gcMessageHandler.h"
#include "ui/gcUIWidgetGroup.h"

#include <cstdint>

class cInStream;
class cOutStream;
class eMaterial;
class gcDoUIShowDialog;
class gcEvent;
class gcUI;
struct gcEventParams;
struct gcEventStackData;

class gcUIDialog : public cObject {
public:
    // Type id 129, parent cObject, "Dialogs"/"dlg", flags 5.
    C_TYPE(gcUIDialog)

    static constexpr unsigned int s_nVersion = 10;
    static constexpr unsigned int s_nFirstVersion = 7;

    // Bits of m_nFlags, the persistent flags word.
    static constexpr uint32_t s_nPointerWhenFocused = 0x1;
    static constexpr uint32_t s_nPausesGame = 0x2;
    static constexpr uint32_t s_nCoversBelow = 0x4;
    static constexpr uint32_t s_nBackgroundMaterial = 0x8;
    static constexpr uint32_t s_nHidden = 0x10;
    static constexpr uint32_t s_nNoConfirmEvent = 0x20;
    static constexpr uint32_t s_nNoBackEvent = 0x40;
    static constexpr uint32_t s_nNoFocusChangedEvent = 0x80;
    static constexpr uint32_t s_nAboveScreenFader = 0x100;
    static constexpr uint32_t s_nShared = 0x200;
    static constexpr uint32_t s_nFullscreen = 0x400;
    static constexpr uint32_t s_nResizableFrame = 0x800;
    // Placed without the safe-area margins.
    static constexpr uint32_t s_nIgnoresSafeArea = 0x1000;
    static constexpr uint32_t s_nTiledFrame = 0x2000;
    // Pauses only a game of at most one local player without connections.
    static constexpr uint32_t s_nPausesSinglePlayer = 0x4000;
    static constexpr uint32_t s_nUpperLayer = 0x8000;
    static constexpr uint32_t s_nNeverFocus = 0x10000;
    static constexpr uint32_t s_nAlwaysOnTop = 0x20000;
    static constexpr uint32_t s_nIgnoresPointer = 0x40000;
    static constexpr uint32_t s_nIgnoresActionTransition = 0x80000;
    static constexpr uint32_t s_nOwnTransitionEased = 0x100000;
    static constexpr uint32_t s_nNoShownEvent = 0x200000;
    static constexpr uint32_t s_nNoHiddenEvent = 0x400000;
    static constexpr uint32_t s_nFreezesWhilePaused = 0x800000;
    static constexpr uint32_t s_nDefaultFlags = s_nFullscreen | s_nPausesGame;

    // Bits of m_nState, the run-time state.
    static constexpr uint32_t s_nFirstUpdatePending = 0x1;
    static constexpr uint32_t s_nDynamicInstance = 0x4;
    static constexpr uint32_t s_nQueuedForRelease = 0x8;
    static constexpr uint32_t s_nClosing = 0x10;
    static constexpr uint32_t s_nFocusedWhilePending = 0x20;
    static constexpr uint32_t s_nUpdateEmpty = 0x40;
    static constexpr uint32_t s_nUIPassRunning = 0x100;
    static constexpr uint32_t s_nOpenedWithoutFocus = 0x200;
    static constexpr uint32_t s_nTransitionOpening = 0x400;
    static constexpr uint32_t s_nTransitionEased = 0x800;

    // Transition kinds.
    static constexpr uint8_t s_nTransitionNone = 0;
    static constexpr uint8_t s_nTransitionScreenFade = 1;
    static constexpr uint8_t s_nTransitionOpacity = 2;
    static constexpr uint8_t s_nTransitionScale = 3;
    static constexpr uint8_t s_nTransitionSlide = 4;

    // The highest control count: a slot is the sub-handle's low 16 bits.
    static constexpr int s_nMaxControls = 0x10000;
    // Pointer records: the mouse, then remotes 0 to 3.
    static constexpr int s_nNumPointers = 5;

    // One pointer's tracking (the mouse, or a remote).
    struct gcPointerRecord {
        gcUIWidget* m_pCurrent = nullptr; // under the pointer as of the last update
        gcUIWidget* m_pNext = nullptr;    // hit during the last draw
        gcUIWidget* m_pPressed = nullptr; // under the pointer when its primary button went down
        mVec2 m_relative = {0.0f, 0.0f};  // position minus the hit widget's lower-left corner
    };

    // The dialog currently sending a message, updating or running a UI
    // event; null otherwise.
    static gcUIDialog* s_pCurDialog;

    // A closed dialog with the default flags 0x402, one live copy and an
    // empty root group.
    explicit gcUIDialog(cBase* pOwner);
    // A dialog still open on a layer (and not a dynamic instance) is first
    // closed there silently; then its widgets and arrays go.
    ~gcUIDialog() override;

    // The file block (see the top of this file).
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Nothing: a dialog's state comes from its file and its openings.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // Forgets the actions and pending events that go away with pPool.
    void OnMemPoolReset(cMemPool const* pPool, unsigned int nFlags) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // A checked operator= (the source must be a dialog).
    void AssignCopy(cBase const* pSource) override;
    // The persistent part and the widgets (re-inserted into this dialog's
    // table); a dynamic instance shares the source's handlers and is not
    // shared itself. Run-time state is not copied.
    gcUIDialog& operator=(gcUIDialog const& source);

    // The saved-game state record: participants, flags, opacity, show
    // parameters, return value, variables, time shown.
    void Write(cOutStream& stream) const;
    // Reads the record, then enables and shows the root group; a record
    // the stream cuts short changes nothing.
    void Read(cInStream& stream);

    // The opacity that scales everything the dialog draws (1.0 when made).
    float GetOpacity() const { return m_fOpacity; }
    void SetOpacity(float fOpacity) { m_fOpacity = fOpacity; }

    // --- Controls ---------------------------------------------------------
    // The widget in slot (subHandle's slot + nOffset); null for sub-handle
    // 0, a slot out of range or empty, and with offset 0 a tag that is not
    // the widget's.
    gcUIWidget* GetControl(cSubHandleT<gcUIWidget> subHandle, int nOffset) const;
    // The same, for cHandlePairT.
    gcUIWidget* GetSubObject(cSubHandleT<gcUIWidget> subHandle, int nOffset) const
    {
        return GetControl(subHandle, nOffset);
    }
    bool IsValid(cSubHandleT<gcUIWidget> subHandle, int nOffset) const
    {
        return GetControl(subHandle, nOffset) != nullptr;
    }
    int GetNumControls() const { return m_controls.GetSize(); }
    // The widget in slot nSlot (0 <= nSlot < GetNumControls()), or null.
    gcUIWidget* GetControlAt(int nSlot) const { return m_controls[nSlot]; }
    // Stores pWidget (or null) in slot nSlot (0 <= nSlot < GetNumControls()).
    void SetControlAt(int nSlot, gcUIWidget* pWidget) { m_controls[nSlot] = pWidget; }
    // Resizes the table (0 to s_nMaxControls slots): slots kept up to the
    // smaller size, widgets beyond a smaller size destroyed. False, with the
    // table unchanged, when the memory cannot be had.
    bool SetNumControls(int nCount);
    // Destroys one control (of the live copy of a shared dialog) and drops
    // the empty slots at the table's end.
    void DestroyControl(cSubHandleT<gcUIWidget> subHandle);

    // --- Dynamic instances ------------------------------------------------
    // A new dynamic instance of this shared dialog with the GUID (two cIRand
    // words when both of its words are 0), or null: not shared, no game
    // pool, no memory or no object manager slot.
    gcUIDialog* CreateDynamicInstance(cGUID const& guid);
    // Destroys a dynamic instance, freeing it in the pool that holds it.
    static void FreeDynamicInstance(gcUIDialog* pDialog);
    // Finishes a new copy: Reset, a name generated from name, the loaded
    // flag and the instance size as its size word.
    void OnSpawned(cMemPool* pPool, cName const& name);
    // Nothing: the instance size comes from the file.
    void CalcInstanceSize() {}

    // --- Focus ------------------------------------------------------------
    // Gives focus to the control (0: takes it away). False when the
    // control cannot take focus, or for 0.
    bool FocusControl(cSubHandleT<gcUIWidget> subHandle);
    // Focuses the initial control (always when bUseInitial, else only when
    // nothing has focus), or failing that a neighbour of it.
    bool FocusFirstControl(bool bUseInitial);
    // Moves focus from pWidget (null: the focused control) to its nearest
    // focusable neighbour: down, up, right, left.
    bool FocusNearestNeighbor(gcUIWidget* pWidget);
    // Moves focus one step from pFrom (null: the focused control) in a
    // direction (0 left, 1 right, 2 up, 3 down), over unfocusable
    // neighbours; at most as many steps as there are controls.
    bool FocusNextControl(gcUIWidget::gcUINeighbor nDirection, gcUIWidget* pFrom);
    // A widget's flags changed: keeps focus on something focusable.
    void OnControlChanged(gcUIWidget* pWidget, unsigned int nOldFlags, unsigned int nNewFlags);
    // The direction the player asks for this frame (0 to 3), or -1.
    int CheckNextNeighbor() const;
    // Announces a change of focused widget (either may be null): message
    // 28, then "OnUIFocusedChanged" unless handled or flag 0x80.
    void OnFocusChanged(gcUIWidget* pNew, gcUIWidget* pPrevious);
    // Whether a widget's flags word makes it focusable: 0x8, effectively
    // enabled and effectively shown.
    static bool IsFocusable(uint32_t nWidgetFlags);

    // --- Update and events ------------------------------------------------
    // Runs the handlers (the source's, for a dynamic instance) for the key
    // in order until one takes the message; its result, 0 when none did.
    float Send(gcEnumerationKey const& key, gcEventParams const& params, gcEventStackData const& stackData) const;
    // Per-frame update by dt ticks (the transition, input and UI passes).
    void Update(cTimeValue dt);
    // The input pass and the UI pass.
    void HandleOnUpdate(cTimeValue dt, gcEventParams const& params);
    void HandleOnUpdateUI(cTimeValue dt, gcEventParams const& params);
    // Confirm and back: the focused widget, its group, message 20 or 21,
    // then the game's event.
    void HandleOnConfirm(gcEventParams const& params);
    void HandleOnBack(gcEventParams const& params);
    // The dialog's pointer step: true when a pointer confirmed a widget.
    // Hits come from drawing the widgets.
    bool HandleMouse();
    // The step of pointer nPointer (-1 the mouse, 0 to 3 a remote): enter
    // and exit messages, focus following the pointer, the button messages.
    bool HandleMouse(int nPointer);
    // The exit messages from pExited up through its groups, stopping below
    // the first that holds pEntering; that group (or null).
    gcUIWidget* HandleMouseExit(int nPointer, gcUIWidget* pExited, gcUIWidget* pEntering);
    // The enter messages from the outermost group below pStop down to
    // pEntered.
    void HandleMouseEnter(int nPointer, gcUIWidget* pEntered, gcUIWidget* pStop);
    // Whether another pointer is over the widget: the mouse's current one
    // (for a remote), or another remote's next.
    bool IsNextMouseOver(gcUIWidget const* pWidget, int nPointer) const;
    // A widget going away: every pointer record field naming it is
    // cleared, so that no later step reaches it.
    void ForgetPointerWidget(gcUIWidget const* pWidget);
    // One pointer message to the widget (bubbling or not), or to the dialog
    // without one: relative x and y and the pointer index as parameters.
    void SendMouseMessage(int nPointer, int nMessage, gcUIWidget* pWidget, bool bBubble);
    // Draws the dialog alone on the full screen; nDrawFlags go to the size
    // computations and widgets.
    void Draw(unsigned int nDrawFlags);
    // Draws the dialog with a camera and frame into the screen rectangle:
    // the background material, the background panel, the resizable frame,
    // then the widgets unless the content lies off the screen rectangle.
    void Draw(eCamera const& camera, mOCS const& frame, eRect const& screen, unsigned int nDrawFlags);
    // The dialog rectangle and the content rectangle (where the root group
    // goes) inside the screen rectangle, moved by a running slide.
    void GetScreenPosAndSize(eCamera const* pCamera, eRect const& screen, unsigned int nDrawFlags, eRect* pDialog,
                             eRect* pContent) const;
    // Draws the background panel's tiles into the rectangle, from the
    // bottom row up.
    void DrawBackground(eCamera const& camera, mOCS const& frame, eRect const& rect, float fAlpha, float fScale) const;
    // Whether the layer draws the dialog at all: not hidden, and something
    // to show (a shown widget, a background or a frame).
    bool HasSomethingToDraw() const;

    // Flag 0x2; with flag 0x4000 only in a game of at most one local
    // player outside a network game that takes connections.
    bool PausesGame() const;
    // Whether the dialog can be the focused dialog of its layer: neither
    // the never-focus flag nor opened without focus.
    bool TakesFocus() const;
    // Whether the dialog reads the pointer: flag 0x40000 clear, and flag
    // 0x1 clear or it is the focused dialog of its layer.
    bool UsesMouse() const;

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
    // Starts transition phase nPhase (1 start, 2 second phase, 3 finish) of
    // an opening or closing; true while a transition runs. A phase that
    // ends the transition makes the end call (OnFinalOpen, OnFinalClose).
    bool TransitionStart(unsigned char nPhase, bool bOpening);
    // Advances the transition by dt ticks.
    void TransitionUpdate(cTimeValue dt);
    float GetTransitionProgress() const { return m_fTransitionProgress; }
    // The ends of an opening or closing transition.
    void OnFinalOpen();
    void OnFinalClose(bool bNotify);
    // Forgets the open and close actions and the three pending events.
    void ClearEvents();
    void SetCloseAction(gcDoUIShowDialog const* pAction) { m_pCloseAction = pAction; }

    // The event parameters of the dialog's messages: Initiator the dialog,
    // Participant1 and 2 its participants (null when they do not
    // resolve), handled set.
    gcEventParams MakeEventParams() const;

    gcUI* GetUI() const { return m_pUI; }
    void SetUI(gcUI* pUI) { m_pUI = pUI; }
    uint32_t GetFlags() const { return m_nFlags; }
    void SetFlags(uint32_t nFlags) { m_nFlags = nFlags; }
    uint32_t GetState() const { return m_nState; }
    void SetState(uint32_t nState) { m_nState = nState; }
    int GetMaxLiveCopies() const { return m_nMaxLiveCopies; }
    void SetMaxLiveCopies(int nCount) { m_nMaxLiveCopies = nCount; }
    uint32_t GetInstanceSize() const { return m_nInstanceSize; }
    eSprite::eOrigin GetOrigin() const { return m_nOrigin; }
    void SetOrigin(eSprite::eOrigin nOrigin) { m_nOrigin = nOrigin; }
    void SetBackgroundGrid(int nRows, int nColumns)
    {
        m_nBackgroundRows = static_cast<uint8_t>(nRows);
        m_nBackgroundColumns = static_cast<uint8_t>(nColumns);
    }
    void SetInstanceSize(uint32_t nSize) { m_nInstanceSize = nSize; }
    gcUIWidgetGroup& GetRootGroup() { return m_rootGroup; }
    gcUIWidgetGroup const& GetRootGroup() const { return m_rootGroup; }
    cBaseArrayT<gcMessageHandler*>& GetMessageHandlers() { return m_messageHandlers; }
    cBaseArrayT<gcMessageHandler*> const& GetHandlersInUse() const { return *m_pHandlersInUse; }
    cSubHandleT<gcUIWidget> GetInitialFocus() const { return m_initialFocus; }
    void SetInitialFocus(cSubHandleT<gcUIWidget> subHandle) { m_initialFocus = subHandle; }
    cSubHandleT<gcUIWidget> GetFocusedControl() const { return m_focusedControl; }
    int GetController() const { return m_nController; }
    cTimeValue GetTimeShown() const { return m_timeShown; }
    gcPointerRecord& GetPointerRecord(int nPointer) { return m_pointers[nPointer + 1]; }
    float GetReturnValue() const { return m_fReturnValue; }
    void SetReturnValue(float fValue) { m_fReturnValue = fValue; }
    float GetShowParam(int i) const { return m_fShowParams[i]; }
    void SetShowParam(int i, float fValue) { m_fShowParams[i] = fValue; }
    float GetVariable(int i) const { return m_fVariables[i]; }
    void SetVariable(int i, float fValue) { m_fVariables[i] = fValue; }
    cHandle const& GetParticipant1() const { return m_participant1; }
    cHandle const& GetParticipant2() const { return m_participant2; }

    // The pieces of the background panel, rows x columns, row-major; the
    // nine pieces of the dialog's resizable frame; the nine pieces that its
    // widgets' resizable frames are drawn with.
    cArray<cHandleT<eSprite>> m_backgroundTiles;
    cArray<cHandleT<eSprite>> m_frameSprites;
    cArray<cHandleT<eSprite>> m_widgetFrameSprites;
    // The dialog's own reactions to messages.
    cBaseArrayT<gcMessageHandler*> m_messageHandlers;

private:
    // What a transition runs with: the action's settings when it carries
    // its own (and the dialog does not ignore them), else the dialog's.
    struct gcTransitionSettings {
        uint8_t m_nKind;
        gcDesiredValue const* m_pDuration; // seconds
        cHandleT<eMaterial> m_material;
        bool m_bEased;
        mVec2 m_slideStart;
        mVec2 m_slideEnd;
    };
    gcTransitionSettings GetTransitionSettings(bool bOpening) const;

    // The dialog that stands for this one on the current layer: the live
    // copy of a shared dialog, else this one.
    gcUIDialog* Live() const;
    // Sends system message nIndex with the parameters and stack data.
    float SendSystem(int nIndex, gcEventParams const& params, gcEventStackData const& stackData) const;
    // The chain of confirm (or back): the focused widget, its group, the
    // message, the game's event.
    void RunConfirmChain(gcEventParams const& params, bool bBack);
    // Runs the game's event nEvent with the parameters and zero stack
    // data, with s_pCurDialog set to this dialog; its result.
    float RunGameEvent(int nEvent, gcEventParams const& params) const;
    // Runs an action's event when it has actions; its result.
    float RunEvent(gcEvent const* pEvent, gcEventParams const& params) const;
    // Deletes the root group's widgets and frees the control table.
    void DeleteWidgets();
    // Destroys a widget out of the table and its ring, a group's children
    // through this dialog first.
    void DestroyWidget(gcUIWidget* pWidget);
    // Recomputes the controller: the owner of participant 1, else the
    // default controller.
    void UpdateController();

    gcUI* m_pUI = nullptr; // the layer whose stack holds it; null when closed
    cHandle m_participant1;
    cHandle m_participant2;
    uint32_t m_nFlags = s_nDefaultFlags;
    uint32_t m_nState = 0;
    int32_t m_nMaxLiveCopies = 1;
    float m_fOpacity = 1.0f;
    eSprite::eOrigin m_nOrigin = eSprite::ORIGIN_CENTRE;
    mVec2 m_position = {0.0f, 0.0f};
    mVec2 m_size = {640.0f, 480.0f};
    uint8_t m_nBackgroundRows = 0;
    uint8_t m_nBackgroundColumns = 0;
    // The own array, or the source's in a dynamic instance.
    cBaseArrayT<gcMessageHandler*> const* m_pHandlersInUse;
    // By slot; its size is the control count.
    cArray<gcUIWidget*> m_controls;
    gcUIWidgetGroup m_rootGroup;
    cSubHandleT<gcUIWidget> m_initialFocus;
    cSubHandleT<gcUIWidget> m_focusedControl;
    gcPointerRecord m_pointers[s_nNumPointers];
    cHandleT<eMaterial> m_backgroundMaterial;
    float m_fBackgroundAlpha = 0.5f;
    uint32_t m_nInstanceSize = 0; // bytes for one copy, from the data
    float m_fShowParams[3] = {};
    float m_fReturnValue = 0.0f;
    float m_fVariables[3] = {};
    cTimeValue m_timeShown = 0; // ticks since last shown
    mVec2 m_slideStart = {0.0f, 0.0f};
    mVec2 m_slideEnd = {0.0f, 0.0f};
    uint8_t m_nTransitionPhase = 0;
    uint8_t m_nTransitionKind = 0;
    uint8_t m_nCurTransitionKind = 0;
    float m_fTransitionProgress = 0.0f;
    cTimeValue m_transitionTimeLeft = 0;
    cTimeValue m_transitionDuration = 0;
    gcDesiredValue m_duration; // seconds; may be empty
    cHandleT<eMaterial> m_transitionMaterial;
    gcDoUIShowDialog const* m_pOpenAction = nullptr;  // the action that last opened it
    gcDoUIShowDialog const* m_pCloseAction = nullptr; // the action closing or last closing it
    gcEvent const* m_pPendingShownEvent = nullptr;
    gcEvent const* m_pPendingHiddenEvent = nullptr;
    gcEvent const* m_pPendingCloseEvent = nullptr;
    mVec2 m_pointerPosition = {0.0f, 0.0f};
    int32_t m_nController = -1; // -1: any controller
};
