#pragma once
// A widget of a dialog: the abstract base of the groups, lists and controls
// that hang from a dialog's root group. A widget knows its dialog, is
// addressed there by a sub-handle (slot index in the dialog's control table,
// odd random tag above), keeps one flags word of settings and run-time
// state, four navigation neighbours, its placement and look, two sounds and
// the message handlers through which scripts react to it.
//
// Widget block, version 7 (reads 5 to 7), written inside the subclass's own
// block: the named part, the flags u32, the sub-handle u32, four neighbours
// (dialog reference record, widget sub-handle u32; left, right, up, down),
// the origin s32, position x, y and cell padding left, top, right, bottom
// (6 x s16), the angle f32 (versions 6 and 7), the message handlers
// (counted typed objects), then (version 7) a sound count s32, written as 2,
// and that many sound reference records: focus, then confirm.
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cNamed.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "effects/eSprite.h"
#include "math/mVec3.h"
#include "script/gcEnumeration.h"

#include <cstdint>

template <class T>
class cArray;
class eCamera;
class eSoundData;
class gcMessageHandler;
class gcUIDialog;
class gcUIWidget;
class gcUIWidgetGroup;
struct eRect;
struct gcEventParams;
struct gcEventStackData;
struct mOCS;

// A widget named across dialogs: the dialog's handle and the widget's
// sub-handle in it; both 0 when constructed. Get() is the dialog, null when
// the handle is 0 or stale.
using gcUIWidgetPair = cHandlePairT<gcUIDialog, cSubHandleT<gcUIWidget>>;

// A cell of a widget group: row and column, -1 for none. Row 0 is the top.
struct gcUICell {
    int16_t m_nRow = -1;
    int16_t m_nCol = -1;

    gcUICell() = default;
    gcUICell(int nRow, int nCol) : m_nRow(static_cast<int16_t>(nRow)), m_nCol(static_cast<int16_t>(nCol)) {}
    // 0 <= row < nRows and 0 <= column < nCols.
    bool IsValid(int nRows, int nCols) const { return m_nRow >= 0 && m_nRow < nRows && m_nCol >= 0 && m_nCol < nCols; }
};

class gcUIWidget : public cNamed {
public:
    // Type id 132, parent cNamed, abstract, no folder or extension, flags 0.
    C_ABSTRACT_TYPE(gcUIWidget)

    // The directions of the navigation neighbours.
    enum gcUINeighbor : int32_t {
        NEIGHBOR_LEFT = 0,
        NEIGHBOR_RIGHT = 1,
        NEIGHBOR_UP = 2,
        NEIGHBOR_DOWN = 3,
        NEIGHBOR_COUNT = 4,
    };

    // The built-in scale and opacity effects; other values are kept but do
    // nothing.
    enum gcUIEffect : uint8_t {
        EFFECT_SETTLE = 0,
        EFFECT_PULSE = 1,
        EFFECT_FOCUS_PULSE = 2,
        EFFECT_POP = 3,
        EFFECT_FADE_OUT = 4,
    };

    // Bits of m_nFlags. The low ones are settings from the data; those from
    // 0x00800000 up are run-time state, reset or recomputed after a read.
    static constexpr uint32_t s_nEnabled = 0x1;
    static constexpr uint32_t s_nShown = 0x2;
    static constexpr uint32_t s_nFocused = 0x4;
    static constexpr uint32_t s_nFocusable = 0x8;
    // While focused, navigation does not move focus away; set only while
    // focused, kept when focus is lost.
    static constexpr uint32_t s_nCapturesFocus = 0x10;
    static constexpr uint32_t s_nKeepsSizeWhenHidden = 0x20;
    static constexpr uint32_t s_nIgnoresConfirm = 0x40;
    static constexpr uint32_t s_nIgnoresParentScale = 0x80;
    static constexpr uint32_t s_nResizableFrame = 0x100;
    static constexpr uint32_t s_nTiledFrame = 0x200;
    static constexpr uint32_t s_nFrameWhenFocused = 0x400;
    static constexpr uint32_t s_nFrameUnderPointer = 0x800;
    static constexpr uint32_t s_nIgnoresPointer = 0x1000;
    static constexpr uint32_t s_nUIUpdatePending = 0x00800000;
    static constexpr uint32_t s_nUpdatePending = 0x01000000;
    static constexpr uint32_t s_nSizeDirty = 0x02000000;
    static constexpr uint32_t s_nPointerOver = 0x04000000;
    static constexpr uint32_t s_nEffectRunning = 0x08000000;
    static constexpr uint32_t s_nEffectivelyEnabled = 0x10000000;
    static constexpr uint32_t s_nEffectivelyShown = 0x20000000;
    static constexpr uint32_t s_nUIUpdateEmpty = 0x40000000;
    static constexpr uint32_t s_nUpdateEmpty = 0x80000000;
    // A new widget: enabled, shown, size dirty.
    static constexpr uint32_t s_nDefaultFlags = s_nEnabled | s_nShown | s_nSizeDirty;

    static constexpr unsigned int s_nVersion = 7;
    static constexpr unsigned int s_nOldestVersion = 5;
    // The sounds a widget holds (and a version-7 block stores).
    static constexpr int s_nNumSounds = 2;
    // The fixed-point unit of m_nScale (1.0).
    static constexpr uint16_t s_nScaleOne = 2048;

    // Added to every widget's cell padding; (0, 0) unless set.
    static mVec2 s_extraCellPadLeftTop;
    static mVec2 s_extraCellPadRightBottom;

    // The defaults; pOwner is the parent group, or the dialog for its root
    // group, and gives the parent dialog at once.
    explicit gcUIWidget(cBase* pOwner);
    // Deletes the own message handlers; the control table slot is emptied by
    // the dialog, not here.
    ~gcUIWidget() override;

    // Copies the name, flags, origin, position, cell padding, angle, opacity,
    // the handlers (shared with the source in a dynamic instance, else deep
    // copies), the sub-handle and neighbours as the two dialogs allow, and
    // the sounds; not the parent dialog, the draw-order links, the effect
    // state, the cached sizes or the last drawn position.
    gcUIWidget& operator=(gcUIWidget const& source);

    // The widget block (see the top of this file).
    void Write(cFile& file) const override;
    // Reads the block; afterwards focus is cleared, the neighbours point into
    // the parent dialog, the size is dirty and both first updates are
    // pending. Another version, or a named part that fails, skips the block:
    // false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The neighbours' dialogs, each message handler and the two sounds.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Makes pDialog the parent dialog and registers the widget in its
    // control table: the first empty slot, else a new slot at the end; the
    // sub-handle takes a fresh odd tag.
    virtual void InsertIntoDialog(gcUIDialog* pDialog);
    // The nine frame sprites of the resizable frame: the parent dialog's
    // widget frame sprites.
    virtual cArray<cHandleT<eSprite>> const* GetResizableSprites();
    // The effect-running bit.
    virtual bool NeedsEffectUpdate() const;
    // Starts an effect.
    virtual void PlayEffect(gcUIEffect nEffect);
    // Decides once after a read whether message 27 is worth sending: sets
    // update empty when no handler reacts to it, clears it otherwise.
    virtual void InitialUpdate();
    // The same for message 26 and UI update empty.
    virtual void InitialUpdateUI();
    // Per frame with input, by dt ticks: message 27 while focused.
    virtual void Update(cTimeValue dt, gcEventStackData const& stackData);
    // Per UI update, by dt ticks: the running effect, then message 26.
    virtual void UpdateUI(cTimeValue dt, gcEventStackData const& stackData);
    // Confirmed as the dialog's focused widget: 1.0 at once when it ignores
    // confirm, else the confirm sound and message 20; non-zero means taken.
    virtual float OnConfirm(gcEventStackData const& stackData);
    // Backed out of: message 21; non-zero means taken.
    virtual float OnBack(gcEventStackData const& stackData);
    // Sets the own enabled setting (0x1) and recomputes the effective bit.
    virtual void Enable(bool bOn);
    // Takes (true) or drops (false) focus; a widget takes it only when
    // focusable and effectively enabled and shown. bNotify tells the dialog.
    virtual void Focus(bool bOn, bool bNotify);
    // Recomputes effectively enabled from the own setting and the parent
    // group's; true when it changed. bNotify tells the dialog.
    virtual bool HandleEnable(bool bNotify);
    // Recomputes effectively shown, keeps the groups' shown counts and sends
    // message 22 or 23; true when it changed. bNotify tells the dialog.
    virtual bool HandleShow(bool bNotify);
    // Sets the own shown setting (0x2) and recomputes the effective bit.
    virtual void Show(bool bOn);
    // Adds the widget's own content to the outer size and gives the content
    // size, for the draw flags; the base adds nothing.
    virtual void OnGetSize(mVec2* pSize, mVec2* pContentSize, unsigned int nDrawFlags) const;
    // The outer and content position and size inside an area, in the
    // dialog's units.
    virtual void GetScreenPos(eCamera const* pCamera, eRect const& area, unsigned int nDrawFlags, mVec2* pPos,
                              mVec2* pSize, mVec2* pContentPos, mVec2* pContentSize) const;
    // Draws the widget: camera, frame of the UI, area, clip, opacity, scale,
    // angle in degrees, draw flags. Every subclass draws itself.
    virtual void Draw(eCamera const& camera, mOCS const& frame, eRect const& area, eRect const& clip, float fOpacity,
                      float fScale, float fAngle, unsigned int nDrawFlags) = 0;
    // Whether the per-frame messages (bUI: 26, else 27) are not worth
    // sending: no handler in use reacts to them. The second argument is for
    // the overrides.
    virtual bool IsUpdateEmpty(bool bUI, bool bOwnHandlers) const;

    // Runs the handlers in use for one message key in array order, the first
    // that takes the message ending the scan; the current layer and dialog
    // are the widget's meanwhile. 0.0 with events off or without a dialog.
    float Send(gcEnumerationKey const& key, gcEventParams const& params, gcEventStackData const& stackData) const;
    // Sends with the handled flag clear and, unless a handler marks it
    // handled, bubbles to the parent group, else to the dialog.
    float SendRecursive(gcEnumerationKey const& key, gcEventStackData const& stackData);
    // Sets or clears captures focus; set only while focused.
    void CaptureFocus(bool bOn);

    // The sub-handle in the dialog's control table; 0 for none.
    cSubHandleT<gcUIWidget> GetHandle() const { return m_subHandle; }
    // The owner when it is a group, else null.
    gcUIWidgetGroup* GetParentGroup() const;
    // The parent group's dialog, else the owner when it is a dialog, else
    // null: the dialog owning the outermost group above.
    gcUIDialog* GetParentDialog() const;
    // The outermost member of the first run of focusable groups above the
    // widget (a group whose parent is pStop ends the run), else the widget
    // itself when focusable, else null.
    gcUIWidget* GetOuterMostFocusable(gcUIWidget* pStop) const;
    // The widget part of one neighbour; the dialog part is unchanged.
    void SetNeighbor(gcUINeighbor nDirection, cSubHandleT<gcUIWidget> widget);
    cSubHandleT<gcUIWidget> GetNeighbor(gcUINeighbor nDirection) const;
    // The neighbour resolved: its dialog (a shared one's live copy), then the
    // control in its slot when it carries exactly the stored sub-handle;
    // else null.
    gcUIWidget* GetNeighborWidget(gcUINeighbor nDirection) const;
    // Sets (true) or clears (false) the bits of nMask.
    void SetWidgetFlag(int nMask, bool bOn);
    // Whether any bit of nMask is set.
    bool GetWidgetFlag(int nMask) const { return (m_nFlags & static_cast<uint32_t>(nMask)) != 0; }
    // The next widget in the draw ring of the widget's cell.
    gcUIWidget* GetNextZWidget() const { return m_pNextZ; }
    // Takes the widget out of its group's cell and cuts every navigation
    // link of the dialog's other widgets to it; a widget in no draw ring is
    // left alone.
    void Detach();
    // Deletes a widget that a read or a copy replaces: takes it out of its
    // cell's ring and the widget and every widget below it out of the
    // dialog's control table first, so that nothing points at it. The table
    // keeps its size.
    void Discard();
    // Registers the widget at the slot of its sub-handle when the parent
    // dialog's table holds that slot, discarding another widget found there.
    void RegisterAtOwnSlot();
    // Marks the widget and all its parent groups size dirty.
    void SetSizeDirty();

    // --- Size and placement -------------------------------------------------
    // Bits of the draw flags that the size computations read.
    static constexpr unsigned int s_nDrawNoPadding = 0x1;
    static constexpr unsigned int s_nDrawAsShown = 0x2;
    static constexpr unsigned int s_nDrawLayout = 0x4;
    static constexpr unsigned int s_nDrawBare = 0x8;

    // The outer size (everything the widget takes of its cell) and the
    // content size for the draw flags: the cached pair unless the size is
    // dirty or 0x2 asks afresh; a computed pair is cached whatever the
    // flags were.
    void GetSize(mVec2* pSize, mVec2* pContentSize, unsigned int nDrawFlags) const;
    // Replaces each given size by the size of the box bounding it turned by
    // fAngle degrees.
    static void RotateSize(mVec2* pA, mVec2* pB, float fAngle);
    // Whether the widget or a group above it keeps its size when hidden.
    bool KeepsVisibleSize() const;
    // (left, top) and (right, bottom) of the cell padding, in whole units.
    mVec2 GetCellPadLeftTop() const;
    mVec2 GetCellPadRightBottom() const;
    // Measures a nine-piece frame (row-major from the top row): the widest
    // sprite of each column and the tallest of each row, the middle column
    // and row taking the middle's size. An entry the array does not hold
    // counts as no sprite.
    static void GetResizableSizes(cArray<cHandleT<eSprite>> const& sprites, mVec2 const& middle, float* pWidths,
                                  float* pHeights);
    // Draws a nine-piece frame around the content rectangle, from the
    // frame rectangle's lower-left corner up, turned and scaled about the
    // frame's centre, in the parent frame; the middle row and column tiled
    // when bTiled.
    static void DrawResizable(eCamera const& camera, mOCS const& frame, eRect const& frameRect,
                              eRect const& contentRect, cArray<cHandleT<eSprite>> const& sprites, float fOpacity,
                              float fScale, float fAngle, bool bTiled);
    // The screen rectangle (pixels, y down) of an interface rectangle,
    // clipped to the current viewport. pLayerFrame, for a layer placed in
    // the world, carries the interface plane into the world: the rectangle
    // is then the bound of its four projected corners.
    static void GetScissor(eCamera const& camera, eRect const& rect, eRect* pOut, mOCS const* pLayerFrame = nullptr);
    // One step of the running effect; dt is the time since the last UI
    // update.
    void UpdateEffect(cTimeValue dt);
    // The hit test, called with the widget's outer rectangle (x, y, width,
    // height in the dialog's units) while it draws: keeps the rectangle's
    // corner as the last drawn position and, unless the widget ignores the
    // pointer, makes it the next widget of every pointer its dialog listens
    // to that lies inside, with the pointer-over bit set when any does.
    void MouseOver(eRect const& rect);
    // The ignores-pointer bit is clear.
    bool UsesMouse() const { return !(m_nFlags & s_nIgnoresPointer); }
    // Moves the widget one place back (bPush) or forward in its cell's draw
    // order, cutting the links to the widget that moved out of its place;
    // false when it cannot move (no group or cell, already at that end).
    bool PushPull(bool bPush);

    gcUIDialog* m_pParentDialog;
    uint32_t m_nFlags = s_nDefaultFlags;
    cSubHandleT<gcUIWidget> m_subHandle;
    // Indexed by gcUINeighbor.
    gcUIWidgetPair m_neighbors[NEIGHBOR_COUNT];
    // The anchor inside the parent rectangle.
    eSprite::eOrigin m_nOrigin = eSprite::ORIGIN_CENTRE;
    // Offset from the anchor in 1/32 units.
    int16_t m_nPosX = 0;
    int16_t m_nPosY = 0;
    // Empty space inside the widget's cell, in whole units.
    int16_t m_nCellPadLeft = 0;
    int16_t m_nCellPadTop = 0;
    int16_t m_nCellPadRight = 0;
    int16_t m_nCellPadBottom = 0;
    // The circular draw list of the group cell holding the widget; both null
    // outside any cell.
    gcUIWidget* m_pNextZ = nullptr;
    gcUIWidget* m_pPrevZ = nullptr;
    // Owned by the widget.
    cBaseArrayT<gcMessageHandler*> m_messageHandlers{this};
    // What Send scans: the own array, or in a dynamic instance of a dialog
    // the source widget's.
    cBaseArrayT<gcMessageHandler*> const* m_pHandlersInUse = &m_messageHandlers;
    // Rotation in the screen plane, degrees.
    float m_fAngle = 0.0f;
    // 255 = opaque; stored by the subclasses' blocks.
    uint8_t m_nOpacity = 255;
    gcUIEffect m_nEffect = EFFECT_SETTLE;
    // Second opacity factor, raised back to 255 by the settle effect.
    uint8_t m_nEffectOpacity = 255;
    // Drawing scale in 1/2048 units.
    uint16_t m_nScale = s_nScaleOne;
    // Ticks into the running pulse, below 600.
    uint16_t m_nEffectTime = 0;
    // The last measurement; written by GetSize, which is a query.
    mutable mVec2 m_cachedSize{0.0f, 0.0f};
    mutable mVec2 m_cachedContentSize{0.0f, 0.0f};
    // Lower-left corner of the last drawn rectangle, in the dialog's units.
    mVec2 m_lastDrawnPos{0.0f, 0.0f};
    cHandleT<eSoundData> m_focusSound;
    cHandleT<eSoundData> m_confirmSound;
};
