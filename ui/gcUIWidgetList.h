#pragma once
// A widget list: a group whose cells show a window onto a list of items
// kept by a list source (a cListSubscriber the list owns). The cells are
// built once; every UI update runs the UI update of each visible cell's
// widgets with that cell's item index as the first event parameter, so
// that the cells' own scripts show their items. The list keeps the current
// cell (the one showing the selected item, whose widgets hold the focus),
// moves the selection on directions, keys and the pointer, and reports a
// changed selection with system message 29.
//
// Item order: with the window's first item f, the cell in row r and column
// k of a list of R rows and K columns shows item f + k + r x K when
// horizontal and f + r + k x R when vertical.
//
// Block, version 3 (only version 3 is read): the group part, the list flags
// u32 (run-time bits as they stand), the source as a polymorphic member.
#include "core/cTypeRegistration.h"
#include "ui/gcUIWidgetGroup.h"

#include <cstdint>

class cListSubscriber;

class gcUIWidgetList : public gcUIWidgetGroup {
public:
    // Type id 134, parent gcUIWidgetGroup, created by New, no folder or
    // extension, flags 0.
    C_TYPE(gcUIWidgetList)

    // Bits of m_nListFlags.
    // Directions and keys move the selection.
    static constexpr uint32_t s_nNavigable = 0x1;
    // Items run along the rows; without it down the columns.
    static constexpr uint32_t s_nHorizontal = 0x2;
    static constexpr uint32_t s_nWrap = 0x4;
    static constexpr uint32_t s_nNoKeyboard = 0x8;
    static constexpr uint32_t s_nNoWheel = 0x10;
    // The pointer selects on a press of its primary button, not on moving.
    static constexpr uint32_t s_nSelectOnPress = 0x20;
    // Set whenever the list is focused or unfocused: the next navigation
    // step is dropped.
    static constexpr uint32_t s_nSkipNextNavigation = 0x40000000;
    // Every cell holds a widget; only then are the cells filled.
    static constexpr uint32_t s_nCellsFilled = 0x80000000;

    static constexpr unsigned int s_nVersion = 3;
    // The items Page Up and Page Down move by, whatever the window.
    static constexpr int s_nPageItems = 6;

    // The group's defaults, no source, nothing selected, no current cell.
    explicit gcUIWidgetList(cBase* pOwner);
    // Detaches and deletes the source.
    ~gcUIWidgetList() override;

    // From a list (or a class derived from it): the group copy, a copy of
    // the source (or none), the selected item, current cell and flags.
    void AssignCopy(cBase const* pSource) override;
    void Write(cFile& file) const override;
    // Another version, or a group part that fails, skips the block: false.
    // Sets the cells-filled bit and tells the source the window's size.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The group's references, then the source.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Nothing: a list plays no effect on itself.
    void PlayEffect(gcUIEffect nEffect) override;
    // The widget's own update, the selection taken again from the source,
    // the current cell's update with the selected index, the pointer, then
    // while focused the keys and directions.
    void Update(cTimeValue dt, gcEventStackData const& stackData) override;
    // Fills the visible cells, the widget's own UI update, the children's
    // effects, and focuses the current cell. Child effects pending is never
    // cleared here.
    void UpdateUI(cTimeValue dt, gcEventStackData const& stackData) override;
    // The current cell's widgets with the selected index, then the widget's
    // own confirmation, whose result is returned.
    float OnConfirm(gcEventStackData const& stackData) override;
    float OnBack(gcEventStackData const& stackData) override;
    // The widget's own focus and the current cell's; captures focus follows
    // it; the next navigation step is dropped.
    void Focus(bool bOn, bool bNotify) override;
    // Attaches or detaches the source, drops the current cell, then the
    // group's show; when that changed and the list is shown, reselects the
    // remembered item.
    bool HandleShow(bool bNotify) override;
    // The group's answer for the UI update; never empty for the frame
    // update, so that the groups above always run it.
    bool IsUpdateEmpty(bool bUI, bool bOwnHandlers) const override;
    // Does nothing; the list never calls it.
    virtual void FillCell(gcUICell cell, int nItem);

    // Selects item nIndex (wrapped with s_nWrap, else clamped by the
    // source), moves the current cell and focus to the cell showing it and,
    // with bNotify, sends message 29 when the selected item changed. True
    // when it changed; false without a source or when not effectively
    // enabled. Without rows or columns there is no cell to show it: the
    // current cell is none, the selection is still kept and reported.
    bool SelectItem(int nIndex, bool bNotify);
    // One navigation step (0 left, 1 right, 2 up, 3 down): leaves the list
    // across its grid's edge (focus moves on in the dialog: false), else
    // selects the item that far away.
    bool Scroll(gcUINeighbor nDirection);
    // The dialog's navigation direction of this frame, unless the step is
    // to be dropped.
    void HandleScroll();
    // Home, Page Up, End, Page Down select item 0, a page back, the last and
    // a page on.
    void HandleKeyboard();
    // Runs every visible cell's UI update with its item index (-1.0 past
    // the end) as the first parameter.
    void FillCurVisibleItems();
    // Focuses (true) or unfocuses the current cell's widgets; unfocusing
    // leaves no current cell.
    void FocusCurCell(bool bOn);
    // The item the cell shows by the item order; -1 without a source.
    int GetItemFromCell(gcUICell cell) const;
    // Every cell holds at least one widget (true without cells).
    bool ValidateCells() const;
    // The pointer step of the list: the pointers over it select the item
    // under them, the mouse wheel scrolls.
    void HandleMouse();
    void HandleMouse(int nPointer);

    cListSubscriber* GetSource() const { return m_pSource; }
    // Replaces the source (detached and deleted) by pSource, which the list
    // then owns.
    void SetSource(cListSubscriber* pSource);

    // Owned; null for none.
    cListSubscriber* m_pSource = nullptr;
    // The identity (the source's GetItem) last reported as selected.
    void* m_pSelectedItem = nullptr;
    gcUICell m_currentCell;
    uint32_t m_nListFlags = 0;

private:
    // Calls visit(pWidget) for every widget of the ring of a cell inside the
    // grid, the next taken before each call.
    template <class F>
    void ForEachInCell(gcUICell cell, F&& visit) const;
    bool IsCurrentCellInGrid() const { return m_currentCell.IsValid(GetNumRows(), GetNumCols()); }
    // The stack data the current cell's widgets get: the selected index as
    // the first parameter (0.0 without a source).
    gcEventStackData SelectedStackData() const;
};
