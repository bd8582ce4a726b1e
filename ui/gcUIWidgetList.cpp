/*
 * Shows a window of a source's items in the cells of a grid, with one item selected and the cell
 * that stands for it focused. Pointer, keyboard and direction input all end in SelectItem, which
 * lets the source choose, moves the focus and reports a changed item. UpdateUI passes each cell
 * the index of its item as an event parameter. SelectItem turns items into cells and
 * GetItemFromCell does the reverse, so both must agree with the filling order. The list owns its
 * source and detaches it before deleting it.
 */
#include "ui/gcUIWidgetList.h"

#include "core/cFile.h"
#include "core/cListSubscriber.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "game/gcStateMessages.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputKeyboard.h"
#include "platform/eInputMouse.h"
#include "script/gcEvent.h"
#include "script/gcStateInfo.h"
#include "ui/gcUIDialog.h"

C_TYPE_DEFINE(gcUIWidgetList, gcUIWidgetGroup, .m_nTypeId = 134);

namespace {

// A fresh stack data whose first parameter is fParam.
gcEventStackData FirstParam(float fParam)
{
    gcEventStackData stackData;
    stackData.m_fParams[0] = fParam;
    return stackData;
}

// n clamped into 0 .. nCount - 1.
int ClampInto(int n, int nCount) { return n < 1 ? 0 : n >= nCount ? nCount - 1 : n; }

} // namespace

// Visits the widgets stacked in a cell. An invalid cell or an empty one visits nothing, which lets
// callers pass m_currentCell without checking whether there is a current cell.
template <class F>
void gcUIWidgetList::ForEachInCell(gcUICell cell, F&& visit) const
{
    if (!cell.IsValid(GetNumRows(), GetNumCols()))
        return;
    gcUIWidget* const pHead = GetCellWidget(cell);
    for (gcUIWidget* p = pHead; p;) {
        // The next widget is fetched before the visit, and a link back to the head becomes null,
        // so the loop ends for rings and open chains alike.
        gcUIWidget* const pNext = p->m_pNextZ == pHead ? nullptr : p->m_pNextZ;
        visit(p);
        p = pNext;
    }
}

gcUIWidgetList::gcUIWidgetList(cBase* pOwner) : gcUIWidgetGroup(pOwner) {}

gcUIWidgetList::~gcUIWidgetList() { SetSource(nullptr); }

// Takes ownership of pSource, which may be null. The early return matters: setting the held source
// again would otherwise delete it and keep the dead pointer.
void gcUIWidgetList::SetSource(cListSubscriber* pSource)
{
    if (m_pSource == pSource)
        return;
    if (m_pSource) {
        m_pSource->Detach();
        delete m_pSource;
    }
    m_pSource = pSource;
}

void gcUIWidgetList::AssignCopy(cBase const* pSource)
{
    auto const* pList = dcast<gcUIWidgetList const*>(pSource);
    if (!pList || pList == this)
        return;
    gcUIWidgetGroup::operator=(*pList);
    cListSubscriber* pCopy = nullptr;
    // The source is copied rather than shared, because each list deletes its own.
    if (pList->m_pSource)
        pCopy = dcast<cListSubscriber*>(pList->m_pSource->Copy(cMemPool::GetPoolFromPtrOrFallback(this), this));
    SetSource(pCopy);
    // The selected item is copied as a bare pointer; the list does not own it and uses it only for
    // comparison and to look up its index.
    m_pSelectedItem = pList->m_pSelectedItem;
    m_currentCell = pList->m_currentCell;
    m_nListFlags = pList->m_nListFlags;
}

void gcUIWidgetList::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    gcUIWidgetGroup::Write(file);
    // Whether the cells are filled is the list's state, worked out again by
    // every read: it is not stored, so a list writes the same bytes before
    // and after its cells change.
    block.Write(static_cast<unsigned int>(m_nListFlags & ~s_nCellsFilled));
    block.WriteBase(m_pSource);
    block.End();
}

bool gcUIWidgetList::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nVersion, true);
    // A block of another version, or one whose group part fails, is skipped as a whole, and the
    // list's own flags and source stay as they were.
    if (block.GetVersion() != s_nVersion || !gcUIWidgetGroup::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    unsigned int nFlags = 0;
    block.Read(nFlags);
    m_nListFlags = nFlags;
    // The source read replaces the held one, which must let go of its own
    // source first.
    SetSource(nullptr);
    bool const bSource = block.ReadBaseAs(pPool, this, m_pSource);
    if (ValidateCells())
        m_nListFlags |= s_nCellsFilled;
    else
        m_nListFlags &= ~s_nCellsFilled;
    // The source's window must be as large as the grid, since the number of visible items is used
    // for wheel steps.
    if (m_pSource)
        m_pSource->SetNumVisible(GetNumRows() * GetNumCols());
    return bSource && !file.HasFailed();
}

void gcUIWidgetList::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    gcUIWidgetGroup::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pSource, pVisitor, pData, nFlags);
}

void gcUIWidgetList::PlayEffect(gcUIEffect) {}

void gcUIWidgetList::FillCell(gcUICell, int) {}

// Gives the selected index as the first parameter; a list without a source gives 0, the same value
// as for the first item.
gcEventStackData gcUIWidgetList::SelectedStackData() const
{
    return FirstParam(m_pSource ? static_cast<float>(m_pSource->m_nSelected) : 0.0f);
}

void gcUIWidgetList::Update(cTimeValue dt, gcEventStackData const& stackData)
{
    // The plain widget's update: the cells are not updated as a group's.
    gcUIWidget::Update(dt, stackData);
    // Reports an item that changed under the selection.
    if (m_pSource)
        SelectItem(m_pSource->m_nSelected, true);
    // Only the widgets of the current cell are updated, and they receive the selected index
    // instead of the caller's stack data.
    ForEachInCell(m_currentCell, [&](gcUIWidget* p) { p->Update(dt, SelectedStackData()); });
    // Pointer input needs no focus, only the pointer over the list; keys and directions are read
    // only while the list is focused.
    HandleMouse();
    if (m_nFlags & s_nFocused) {
        HandleKeyboard();
        HandleScroll();
    }
}

void gcUIWidgetList::UpdateUI(cTimeValue dt, gcEventStackData const& stackData)
{
    FillCurVisibleItems();
    gcUIWidget::UpdateUI(dt, stackData);
    UpdateChildEffects(dt);
    FocusCurCell(true);
}

float gcUIWidgetList::OnConfirm(gcEventStackData const& stackData)
{
    // The current cell's widgets are told first, with the selected index. Their results are
    // dropped, and only the list's own handler determines the return value.
    ForEachInCell(m_currentCell, [&](gcUIWidget* p) { p->OnConfirm(SelectedStackData()); });
    return gcUIWidget::OnConfirm(stackData);
}

float gcUIWidgetList::OnBack(gcEventStackData const& stackData)
{
    ForEachInCell(m_currentCell, [&](gcUIWidget* p) { p->OnBack(SelectedStackData()); });
    return gcUIWidget::OnBack(stackData);
}

void gcUIWidgetList::Focus(bool bOn, bool bNotify)
{
    // The plain widget's focus: the other cells are not focused.
    gcUIWidget::Focus(bOn, bNotify);
    // Taking the focus away also forgets the current cell. On regaining it, the next SelectItem,
    // which Update calls, finds the cell again.
    FocusCurCell(bOn);
    if (!bOn)
        SetWidgetFlag(s_nCapturesFocus, false);
    else if (m_nFlags & s_nFocused)
        SetWidgetFlag(s_nCapturesFocus, true);
    // Makes HandleScroll pass over one turn, so that the direction press that moved the focus here
    // does not also move the selection.
    m_nListFlags |= s_nSkipNextNavigation;
}

bool gcUIWidgetList::HandleShow(bool bNotify)
{
    gcUIWidgetGroup const* const pGroup = GetParentGroup();
    bool const bShown = (m_nFlags & s_nShown) && (!pGroup || (pGroup->m_nFlags & s_nEffectivelyShown));
    // A source already attached is not linked to its items a second time.
    if (m_pSource && bShown && !m_pSource->m_bAttached)
        m_pSource->Attach();
    else if (m_pSource && !bShown)
        m_pSource->Detach();
    // Clears the current cell, so that the SelectItem call below works out the cell afresh and
    // focuses it.
    FocusCurCell(false);
    if (!gcUIWidgetGroup::HandleShow(bNotify))
        return false;
    if ((m_nFlags & s_nEffectivelyShown) && m_pSource) {
        // The item is looked up by pointer because its index may have changed while the list was
        // hidden; if it is gone, the selection is left alone.
        int const nIndex = m_pSource->GetIndex(m_pSelectedItem);
        if (nIndex >= 0)
            SelectItem(nIndex, true);
    }
    return true;
}

bool gcUIWidgetList::IsUpdateEmpty(bool bUI, bool bOwnHandlers) const
{
    // The plain update never counts as empty, because Update must run to poll the input and notice
    // a changed item.
    return bUI && gcUIWidgetGroup::IsUpdateEmpty(bUI, bOwnHandlers);
}

// Returns true only when the selected item itself changed. Focus can move to another cell even
// when the result is false.
bool gcUIWidgetList::SelectItem(int nIndex, bool bNotify)
{
    if (!m_pSource || !(m_nFlags & s_nEffectivelyEnabled))
        return false;
    // Wrapping jumps to the opposite end rather than counting round: with 5 items, both 5 and 8
    // become 0, and both -1 and -3 become 4.
    if (m_nListFlags & s_nWrap) {
        if (nIndex < 0)
            nIndex = m_pSource->m_nCount - 1;
        else if (nIndex >= m_pSource->m_nCount)
            nIndex = 0;
    }
    // The source decides what is selected, so the index is read back afterwards and may be
    // negative for none.
    m_pSource->Select(nIndex);
    int const nSelected = m_pSource->m_nSelected;
    void* const pItem = nSelected >= 0 ? m_pSource->GetItem(nSelected) : nullptr;

    int const nRows = GetNumRows();
    int const nCols = GetNumCols();
    if (nSelected >= 0 && nRows > 0 && nCols > 0) {
        // The first visible item is read after Select, which may have moved the window.
        int const nRel = nSelected - m_pSource->m_nFirstVisible;
        bool const bHorizontal = m_nListFlags & s_nHorizontal;
        // A horizontal list fills row by row, others column by column. With 3 rows and 4 columns,
        // the item 6 places into the window is at row 1, column 2 when horizontal and at row 0,
        // column 2 otherwise. An item outside the window is clamped to a cell at the edge.
        gcUICell const target(ClampInto(bHorizontal ? nRel / nCols : nRel % nRows, nRows),
                              ClampInto(bHorizontal ? nRel % nCols : nRel / nRows, nCols));
        if (target.m_nRow != m_currentCell.m_nRow || target.m_nCol != m_currentCell.m_nCol) {
            // The old widget must be fetched before FocusCurCell(false), which resets
            // m_currentCell.
            gcUIWidget* const pOldFocus = IsCurrentCellInGrid() ? GetCellWidget(m_currentCell) : nullptr;
            FocusCurCell(false);
            m_currentCell = target;
            FocusCurCell(true);
            gcUIWidget* const pNewHead = GetCellWidget(m_currentCell);
            if (pNewHead != pOldFocus && m_pParentDialog)
                m_pParentDialog->OnFocusChanged(pNewHead, pOldFocus);
        }
    } else {
        // No selection, or no cell to show it in.
        FocusCurCell(false);
    }

    // Items are compared by pointer, not index: a new item at the same index is reported, while
    // the same item at a new index is not.
    if (pItem == m_pSelectedItem)
        return false;
    m_pSelectedItem = pItem;
    if (bNotify && m_pParentDialog) {
        gcEventParams params = m_pParentDialog->MakeEventParams();
        params.m_pInitiator = this;
        Send(gcStateInfo::GetSystemMessage(gcStateMessages::gcSystemMessage_UIListSelection), params,
             FirstParam(static_cast<float>(nSelected)));
    }
    return true;
}

bool gcUIWidgetList::Scroll(gcUINeighbor nDirection)
{
    bool const bHorizontal = m_nListFlags & s_nHorizontal;
    int const nRows = GetNumRows();
    int const nCols = GetNumCols();
    int const nRow = m_currentCell.m_nRow;
    int const nCol = m_currentCell.m_nCol;
    // The focus can leave only across the direction of the items: a horizontal list is left
    // upwards from its first row or downwards from its last. Moves along the items stay in the
    // list.
    bool const bLeaves = bHorizontal
        ? (nDirection == NEIGHBOR_UP && nRow <= 0) || (nDirection == NEIGHBOR_DOWN && nRow + 1 >= nRows)
        : (nDirection == NEIGHBOR_LEFT && nCol <= 0) || (nDirection == NEIGHBOR_RIGHT && nCol + 1 >= nCols);
    if (bLeaves) {
        if (m_pParentDialog)
            m_pParentDialog->FocusNextControl(nDirection, nullptr);
        return false;
    }
    if (!m_pSource)
        return false;
    // Along the items one, across them a row or column of cells.
    int const nAcross = bHorizontal ? nCols : nRows;
    bool const bAlong = bHorizontal ? nDirection == NEIGHBOR_LEFT || nDirection == NEIGHBOR_RIGHT
                                    : nDirection == NEIGHBOR_UP || nDirection == NEIGHBOR_DOWN;
    // In a horizontal grid of 3 rows and 4 columns, right adds 1 and down adds 4; in a vertical
    // one, down adds 1 and right adds 3.
    int const nStep = bAlong ? 1 : nAcross;
    bool const bBack = nDirection == NEIGHBOR_LEFT || nDirection == NEIGHBOR_UP;
    return SelectItem(m_pSource->m_nSelected + (bBack ? -nStep : nStep), true);
}

void gcUIWidgetList::HandleScroll()
{
    if (!(m_nListFlags & s_nNavigable) || !m_pSource)
        return;
    if (m_nListFlags & s_nSkipNextNavigation) {
        m_nListFlags &= ~s_nSkipNextNavigation;
        return;
    }
    int const nDirection = m_pParentDialog ? m_pParentDialog->CheckNextNeighbor() : -1;
    if (nDirection >= 0)
        Scroll(static_cast<gcUINeighbor>(nDirection));
}

void gcUIWidgetList::HandleKeyboard()
{
    eInputKeyboard::eInputState const& keyboard = eInputKeyboard::s_state;
    if (!keyboard.m_bPresent || !(m_nListFlags & s_nNavigable) || (m_nListFlags & s_nNoKeyboard) || !m_pSource)
        return;
    int const nSelected = m_pSource->m_nSelected;
    struct gcKeyStep {
        int m_nKey;
        int m_nIndex;
    };
    // The first pressed key in this order wins. Page steps may run past either end; SelectItem
    // wraps them if the list wraps, and otherwise the source deals with them.
    gcKeyStep const steps[] = {{eInputKeyboard::KEY_HOME, 0},
                               {eInputKeyboard::KEY_PAGE_UP, nSelected - s_nPageItems},
                               {eInputKeyboard::KEY_END, m_pSource->m_nCount - 1},
                               {eInputKeyboard::KEY_PAGE_DOWN, nSelected + s_nPageItems}};
    for (gcKeyStep const& step : steps) {
        if (keyboard.m_buttons[step.m_nKey].m_bPressed) {
            SelectItem(step.m_nIndex, true);
            return;
        }
    }
}

void gcUIWidgetList::FillCurVisibleItems()
{
    if (!(m_nListFlags & s_nCellsFilled) || !m_pSource)
        return;
    int const nRows = GetNumRows();
    int const nCols = GetNumCols();
    bool const bHorizontal = m_nListFlags & s_nHorizontal;
    int const nOuter = bHorizontal ? nRows : nCols;
    int const nInner = bHorizontal ? nCols : nRows;
    int nItem = m_pSource->m_nFirstVisible;
    for (int i = 0; i < nOuter; ++i) {
        // nItem runs on through both loops, in the same order that GetItemFromCell assumes.
        for (int j = 0; j < nInner; ++j, ++nItem) {
            gcUICell const cell = bHorizontal ? gcUICell(i, j) : gcUICell(j, i);
            // Cells past the last item get -1. With 6 items, the first visible at 4 and a grid of
            // 2 by 2, the cells receive 4, 5, -1 and -1.
            float const fItem = nItem < m_pSource->m_nCount ? static_cast<float>(nItem) : -1.0f;
            ForEachInCell(cell, [&](gcUIWidget* p) { p->UpdateUI(0, FirstParam(fItem)); });
        }
    }
}

void gcUIWidgetList::FocusCurCell(bool bOn)
{
    ForEachInCell(m_currentCell, [&](gcUIWidget* p) { p->Focus(bOn, false); });
    // Reset only after the widgets have lost their focus, since the visit needs the cell.
    if (!bOn)
        m_currentCell = gcUICell();
}

// The reverse of the mapping in SelectItem: with the first visible item at 10 and 4 columns, row
// 1, column 2 of a horizontal list is item 16. The result is not checked against the item count.
int gcUIWidgetList::GetItemFromCell(gcUICell cell) const
{
    if (!m_pSource)
        return -1;
    int const nFirst = m_pSource->m_nFirstVisible;
    if (m_nListFlags & s_nHorizontal)
        return nFirst + cell.m_nCol + cell.m_nRow * GetNumCols();
    return nFirst + cell.m_nRow + cell.m_nCol * GetNumRows();
}

// True when each cell holds a widget, and also for a grid without cells; FillCurVisibleItems does
// nothing unless Read found this true.
bool gcUIWidgetList::ValidateCells() const
{
    int const nCells = GetNumRows() * GetNumCols();
    for (int i = 0; i < nCells; ++i) {
        if (!m_ppCells || !m_ppCells[i])
            return false;
    }
    return true;
}

void gcUIWidgetList::HandleMouse()
{
    if (!(m_nFlags & s_nPointerOver) || !m_pSource)
        return;
    // Pointer -1 stands for the mouse and the values from 0 up for controllers.
    if (eInputMouse::s_state.m_bPresent)
        HandleMouse(-1);
    // A dialog tied to one controller listens to that one alone; otherwise each controller with an
    // active pointer is handled.
    int const nController = m_pParentDialog ? m_pParentDialog->GetController() : -1;
    if (nController >= 0 && nController < eInputJoystick::s_nNumControllers) {
        HandleMouse(nController);
        return;
    }
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i) {
        eInputJoystick::eInputState const& remote = eInputJoystick::s_state[i];
        if (remote.m_bPresent && remote.m_bPointerEnabled)
            HandleMouse(i);
    }
}

void gcUIWidgetList::HandleMouse(int nPointer)
{
    gcUIWidget const* const pOver = m_pParentDialog ? m_pParentDialog->GetPointerRecord(nPointer).m_pCurrent : nullptr;
    if (!pOver)
        return;
    bool const bMouse = nPointer < 0;
    bool bTrigger = false;
    // Without select-on-press the pointer selects only when it moves, so one that rests on a cell
    // does not undo a choice made by key.
    if (m_nListFlags & s_nSelectOnPress)
        bTrigger = bMouse ? eInputMouse::s_state.m_buttons[0].m_bPressed
                          : eInputJoystick::s_state[nPointer].m_buttons[eInputJoystick::BUTTON_A].m_bPressed;
    else
        bTrigger = bMouse ? eInputMouse::s_state.m_bMoved : eInputJoystick::s_state[nPointer].m_bPointerMoved;
    if (bTrigger) {
        // The list's child holding the widget under the pointer.
        gcUIWidget const* pChild = pOver;
        // The climb ends with null if the pointer is over the list itself or outside it, and then
        // nothing is selected.
        while (pChild && pChild->GetParentGroup() != this)
            pChild = pChild->GetParentGroup();
        gcUICell cell;
        if (pChild && FindCellOf(pChild, &cell) && cell.IsValid(GetNumRows(), GetNumCols()))
            SelectItem(GetItemFromCell(cell), true);
    }
    if (!bMouse || (m_nListFlags & s_nNoWheel))
        return;
    // The wheel selects the item just outside the window: with the first visible item at 5 and 4
    // visible, up selects 4 and down selects 9.
    float const fWheel = eInputMouse::s_state.m_buttons[eInputMouse::s_nWheel].m_fValue;
    if (fWheel > 0.0f)
        SelectItem(m_pSource->m_nFirstVisible - 1, true);
    else if (fWheel < 0.0f)
        SelectItem(m_pSource->m_nFirstVisible + m_pSource->m_nNumVisible, true);
}
