/*
 * Keeps a grid of cells, each holding the head of a circular ring of child widgets, and hands
 * updates, confirm and back, focus, show and enable changes on to those children. Loading,
 * copying, resizing and deleting link and unlink widgets through InsertInDrawOrder and
 * RemoveCellWidget, so that ring and owner change together. The grid's dimensions are the sizes of
 * the row height and column width arrays, so these and m_ppCells must be replaced together.
 * SetDimensions has to make the cells before a child can be placed. Bits in m_nGroupFlags record
 * whether the children have update work or effects, which lets the update passes skip them.
 */
#include "ui/gcUIWidgetGroup.h"

#include "core/cAssert.h"
#include "core/cFile.h"
#include "core/cMemAllocator.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

namespace {

// A null polymorphic member is its four-byte type id alone; a member of a
// class that cannot be created is that id and its skipped block.
constexpr unsigned int kNullMemberSize = 4;

// The cell index of cell in a grid of nCols columns.
int CellIndex(gcUICell cell, int nCols) { return cell.m_nCol + cell.m_nRow * nCols; }

// The inverse of CellIndex, with the row as the first argument: in 3 columns, index 5 is row 1,
// column 2. nCols must not be 0; the loops that call this run only when rows x columns is above 0.
gcUICell CellOfIndex(int nIndex, int nCols) { return gcUICell(nIndex / nCols, nIndex % nCols); }

// Once the group's own effective bit has been recomputed (bChanged), the
// children recompute theirs (pHandle, without notifying) and the dialog
// hears of the group's change.
bool PassOn(gcUIWidgetGroup& group, uint32_t nBefore, bool bChanged, bool bNotify, bool (gcUIWidget::*pHandle)(bool))
{
    if (!bChanged)
        return false;
    // The call through the member pointer is virtual, so a child that is itself a group runs its
    // own override and carries the change further down.
    group.ForEachChild([&](gcUIWidget* pChild) { (pChild->*pHandle)(false); });
    // Told after the children have settled, with the flags from before and after the change.
    if (bNotify && group.m_pParentDialog)
        group.m_pParentDialog->OnControlChanged(&group, nBefore, group.m_nFlags);
    return true;
}

} // namespace

C_TYPE_DEFINE(gcUIWidgetGroup, gcUIWidget, .m_nTypeId = 133);

bool gcUIWidgetGroup::s_bInteractiveCopy = false;

void gcUIWidgetGroup::SetGroupFlag(uint32_t nMask, bool bOn)
{
    if (bOn)
        m_nGroupFlags |= nMask;
    else
        m_nGroupFlags &= ~nMask;
}

gcUIWidgetGroup::gcUIWidgetGroup(cBase* pOwner) : gcUIWidget(pOwner) {}

gcUIWidgetGroup::~gcUIWidgetGroup()
{
    // The children have to go while m_ppCells still exists, since it is the way to reach them.
    DeleteAllWidgets(false);
    cMemPool::FreeToOwner(m_ppCells);
}

gcUIWidgetGroup& gcUIWidgetGroup::operator=(gcUIWidgetGroup const& source)
{
    // Assigning a group to itself would destroy the very children that are to be copied.
    if (&source == this)
        return *this;
    gcUIWidget::operator=(source);
    DeleteAllWidgets(true);
    // Has to come before the copying, as the loop below writes into the new cells using the
    // source's indices.
    SetDimensions(source.GetNumRows(), source.GetNumCols());
    m_nGroupFlags = source.m_nGroupFlags;
    m_resizableSprites = source.m_resizableSprites;
    m_nScrollX = source.m_nScrollX;
    m_nScrollY = source.m_nScrollY;
    m_size = source.m_size;
    // Without the memory for the source's grid the group stays empty.
    if (!m_ppCells || GetNumRows() != source.GetNumRows() || GetNumCols() != source.GetNumCols())
        return *this;
    cMemPool* const pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    int const nCols = GetNumCols();
    int const nCells = source.GetNumRows() * nCols;
    for (int nCell = 0; nCell < nCells; ++nCell) {
        gcUIWidget const* const pHead = source.m_ppCells[nCell];
        // A ring has no null at its end: the walk stops when the next link leads back to the head,
        // which for a single widget is its own link.
        for (gcUIWidget const* pChild = pHead; pChild;
             pChild = pChild->m_pNextZ == pHead ? nullptr : pChild->m_pNextZ) {
            // Inserting without a predecessor appends to the ring, so copying from the head on
            // keeps the draw order. A child whose copy is not a widget, or is null, is left out.
            if (auto* pCopy = dcast<gcUIWidget*>(pChild->Copy(pPool, this)))
                InsertInDrawOrder(nCell, pCopy, nullptr);
        }
    }
    return *this;
}

void gcUIWidgetGroup::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcUIWidgetGroup const*>(pSource))
        *this = *p;
}

// The order of the members must match Read exactly. A null member closes each ring, empty ones
// too, because no child count is stored.
void gcUIWidgetGroup::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    gcUIWidget::Write(file);
    block.Write(static_cast<unsigned int>(m_nGroupFlags));
    block.Write(static_cast<int>(GetNumRows()));
    block.Write(static_cast<int>(GetNumCols()));
    int const nCells = GetNumRows() * GetNumCols();
    for (int nCell = 0; m_ppCells && nCell < nCells; ++nCell) {
        gcUIWidget const* const pHead = m_ppCells[nCell];
        for (gcUIWidget const* pChild = pHead; pChild; pChild = pChild->m_pNextZ == pHead ? nullptr : pChild->m_pNextZ)
            block.WriteBase(pChild);
        block.WriteBase(nullptr);
    }
    block.Write(static_cast<unsigned char>(m_nOpacity));
    m_resizableSprites.Write(block);
    block.Write(static_cast<short>(m_nScrollX));
    block.Write(static_cast<short>(m_nScrollY));
    block.Write(m_size.x);
    block.Write(m_size.y);
    block.End();
}

bool gcUIWidgetGroup::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The group's version is tested first, so the widget part is not read from a block of another
    // version.
    if (nVersion < s_nOldestVersion || nVersion > s_nVersion || !gcUIWidget::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    unsigned int nFlags = 0;
    block.Read(nFlags);
    // Version 8 had one flag for both directions.
    if (nVersion == 8 && (nFlags & s_nFixedCols))
        nFlags |= s_nFixedRows;
    m_nGroupFlags = nFlags;

    // Every cell takes at least its null member: dimensions that are
    // negative or need more cells than the block holds are damage.
    int nRows = 0;
    int nCols = 0;
    block.Read(nRows);
    block.Read(nCols);
    // The position after the dimensions, from which the room left for cells is worked out. The
    // comparison keeps the unsigned subtraction from wrapping when the position is already past
    // the block's end.
    unsigned int const nPos = file.GetCurrentPos();
    uint64_t const nLeft = block.GetEndOffset() > nPos ? block.GetEndOffset() - nPos : 0;
    // Multiplied in 64 bits, since two large 32-bit counts would overflow an int.
    int64_t const nCells = int64_t{nRows} * nCols;
    // The signs are tested separately because two negative counts have a positive product. With 40
    // bytes left at most 10 cells can follow, so 3 x 4 is refused before memory is asked for.
    if (nRows < 0 || nCols < 0 || static_cast<uint64_t>(nCells) > nLeft / kNullMemberSize) {
        block.Skip();
        return false;
    }
    SetDimensions(nRows, nCols);
    // SetDimensions returns nothing, so a failed allocation shows only in dimensions that differ
    // from those asked for.
    if (GetNumRows() != nRows || GetNumCols() != nCols) {
        block.Skip();
        return false;
    }
    for (int nCell = 0; nCell < nCells; ++nCell) {
        if (!ReadCell(block, nCell, pPool)) {
            block.Skip();
            return false;
        }
    }

    unsigned char nOpacity = 0;
    block.Read(nOpacity);
    m_nOpacity = nOpacity;
    m_resizableSprites.Read(block);
    short nScroll = 0;
    block.Read(nScroll);
    m_nScrollX = nScroll;
    block.Read(nScroll);
    m_nScrollY = nScroll;
    block.Read(m_size.x);
    block.Read(m_size.y);
    // The reads above are not checked one by one; a failure among them is reported here.
    return !file.HasFailed();
}

bool gcUIWidgetGroup::ReadCell(cReadBlock& block, int nCell, cMemPool* pPool)
{
    cFile const& file = block.GetFile();
    gcUIWidget* pLast = nullptr;
    for (;;) {
        // Both the closing null member and a skipped member leave pChild null. The number of bytes
        // consumed tells them apart: exactly 4 ends the cell, more means that another member
        // follows.
        unsigned int const nStart = file.GetCurrentPos();
        gcUIWidget* pChild = nullptr;
        // The children know their dialog while they read themselves.
        if (!block.ReadBaseAs(pPool, m_pParentDialog, pChild)) {
            // A child that was created but failed to read is not in a ring yet, so nothing else
            // would release it.
            if (pChild)
                pChild->Discard();
            return false;
        }
        if (!pChild) {
            if (file.GetCurrentPos() - nStart == kNullMemberSize)
                return true;
            continue; // a member of a class that cannot be created, skipped
        }
        // A child with sub-handle 0 is dropped; pLast stays at the last child kept, so the order
        // of the others is unaffected.
        if (pChild->GetHandle().m_nSubHandle == 0) {
            pChild->Discard();
            continue;
        }
        // For the first child pLast is null, which appends to the cell; later ones go right after
        // their predecessor.
        InsertInDrawOrder(nCell, pChild, pLast);
        pLast = pChild;
        pChild->RegisterAtOwnSlot();
    }
}

void gcUIWidgetGroup::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    gcUIWidget::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_resizableSprites.GetSize(); ++i)
        cVisitReference(nMask, this, m_resizableSprites[i].Get(), pVisitor, pData, nFlags);
    ForEachChild([&](gcUIWidget* pChild) { cVisitReference(nMask, this, pChild, pVisitor, pData, nFlags); });
}

void gcUIWidgetGroup::InsertIntoDialog(gcUIDialog* pDialog)
{
    gcUIWidget::InsertIntoDialog(pDialog);
    ForEachChild([&](gcUIWidget* pChild) { pChild->InsertIntoDialog(pDialog); });
}

cArray<cHandleT<eSprite>> const* gcUIWidgetGroup::GetResizableSprites()
{
    return (m_nGroupFlags & s_nOwnResizableSprites) ? &m_resizableSprites : gcUIWidget::GetResizableSprites();
}

bool gcUIWidgetGroup::NeedsEffectUpdate() const
{
    return (m_nGroupFlags & s_nChildEffectsPending) || gcUIWidget::NeedsEffectUpdate();
}

void gcUIWidgetGroup::InitialUpdate()
{
    gcUIWidget::InitialUpdate();
    // The group's own handlers are left out of the question because Update runs the widget part
    // before it looks at this bit.
    SetGroupFlag(s_nUpdateSubtreeEmpty, IsUpdateEmpty(false, false));
}

void gcUIWidgetGroup::InitialUpdateUI()
{
    gcUIWidget::InitialUpdateUI();
    SetGroupFlag(s_nUIUpdateSubtreeEmpty, IsUpdateEmpty(true, false));
}

void gcUIWidgetGroup::Update(cTimeValue dt, gcEventStackData const& stackData)
{
    gcUIWidget::Update(dt, stackData);
    if (m_nGroupFlags & s_nUpdateSubtreeEmpty)
        return;
    ForEachChild([&](gcUIWidget* pChild) { pChild->Update(dt, stackData); });
}

void gcUIWidgetGroup::UpdateUI(cTimeValue dt, gcEventStackData const& stackData)
{
    gcUIWidget::UpdateUI(dt, stackData);
    // A hidden group still gets its own UI update above, but its children do not, and the pending
    // bit keeps its last value.
    if (!(m_nFlags & s_nEffectivelyShown))
        return;
    // Pending effects override the empty bit, so children without UI handlers are still visited
    // while an effect runs.
    if ((m_nGroupFlags & s_nUIUpdateSubtreeEmpty) && !(m_nGroupFlags & s_nChildEffectsPending))
        return;
    bool bEffects = false;
    ForEachChild([&](gcUIWidget* pChild) {
        pChild->UpdateUI(dt, stackData);
        // Asked after the child's own update, so a child group has already renewed its pending bit
        // and the news climbs through nested groups in one pass.
        bEffects = bEffects || pChild->NeedsEffectUpdate();
    });
    SetGroupFlag(s_nChildEffectsPending, bEffects);
}

float gcUIWidgetGroup::OnConfirm(gcEventStackData const& stackData)
{
    float fResult = 0.0f;
    // There is no early exit: each child is asked whatever the others returned, so results of 0.5
    // and 0.25 add 0.75 to the group's own.
    ForEachChild([&](gcUIWidget* pChild) { fResult += pChild->OnConfirm(stackData); });
    return fResult + gcUIWidget::OnConfirm(stackData);
}

float gcUIWidgetGroup::OnBack(gcEventStackData const& stackData)
{
    float fResult = 0.0f;
    ForEachChild([&](gcUIWidget* pChild) { fResult += pChild->OnBack(stackData); });
    return fResult + gcUIWidget::OnBack(stackData);
}

void gcUIWidgetGroup::Focus(bool bOn, bool bNotify)
{
    ForEachChild([&](gcUIWidget* pChild) { pChild->Focus(bOn, bNotify); });
    gcUIWidget::Focus(bOn, bNotify);
}

bool gcUIWidgetGroup::HandleEnable(bool bNotify)
{
    // Taken before the base call, which may change m_nFlags, so that the dialog can be given the
    // old value. The base call itself is kept from notifying; PassOn does that once the children
    // are done.
    uint32_t const nBefore = m_nFlags;
    return PassOn(*this, nBefore, gcUIWidget::HandleEnable(false), bNotify, &gcUIWidget::HandleEnable);
}

bool gcUIWidgetGroup::HandleShow(bool bNotify)
{
    uint32_t const nBefore = m_nFlags;
    return PassOn(*this, nBefore, gcUIWidget::HandleShow(false), bNotify, &gcUIWidget::HandleShow);
}

bool gcUIWidgetGroup::IsUpdateEmpty(bool bUI, bool bOwnHandlers) const
{
    if (bOwnHandlers && !gcUIWidget::IsUpdateEmpty(bUI, false))
        return false;
    bool bEmpty = true;
    // Children are asked with their own handlers included, so a nested group counts both itself
    // and its subtree.
    ForEachChild([&](gcUIWidget* pChild) { bEmpty = bEmpty && pChild->IsUpdateEmpty(bUI, true); });
    return bEmpty;
}

void gcUIWidgetGroup::SetDimensions(int nRows, int nCols)
{
    nRows = nRows > 0 ? nRows : 0;
    nCols = nCols > 0 ? nCols : 0;
    int const nOldRows = GetNumRows();
    int const nOldCols = GetNumCols();
    if (nRows == nOldRows && nCols == nOldCols)
        return;
    // An equal cell count (2 x 3 into 3 x 2) is remapped like any other:
    // the group ends with the dimensions asked for, rings kept by row and
    // column.
    int64_t const nCells = int64_t{nRows} * nCols;
    // The new cells and both size arrays are obtained before the old grid is touched, so a failure
    // up to that point returns with the group unchanged.
    gcUIWidget** ppCells = nullptr;
    if (nCells > 0) {
        uint64_t const nBytes = static_cast<uint64_t>(nCells) * sizeof(gcUIWidget*);
        cMemAllocator* const pAllocator = cMemPool::GetPoolFromPtrOrFallback(this)->GetAllocator();
        // Malloc takes a 32-bit size, so a larger byte count would be cut short by the cast below.
        if (nBytes > UINT32_MAX || !pAllocator)
            return;
        ppCells = static_cast<gcUIWidget**>(
            pAllocator->Malloc(static_cast<unsigned int>(nBytes), alignof(gcUIWidget*), __FILE__, __LINE__));
        if (!ppCells)
            return;
        for (int64_t i = 0; i < nCells; ++i)
            ppCells[i] = nullptr;
    }
    cArray<float> rowHeights;
    cArray<float> colWidths;
    if (!rowHeights.SetSize(nRows, 0.0f) || !colWidths.SetSize(nCols, 0.0f)) {
        cMemPool::FreeToOwner(ppCells);
        return;
    }
    // Going from 2 x 3 to 3 x 2, index 3 (row 1, column 0) moves to index 2, while old index 2
    // (row 0, column 2) has no place and is emptied. Only the head pointer moves; the ring's links
    // stay as they are.
    for (int nCell = 0; m_ppCells && nCell < nOldRows * nOldCols; ++nCell) {
        gcUICell const cell = CellOfIndex(nCell, nOldCols);
        if (cell.IsValid(nRows, nCols)) {
            ppCells[CellIndex(cell, nCols)] = m_ppCells[nCell];
            continue;
        }
        // The dropped cell's widgets go without leaving their slots in the
        // dialog's table behind.
        while (gcUIWidget* const pHead = m_ppCells[nCell]) {
            // This indexes m_ppCells with the current column count, so the old arrays must stay in
            // place until the loop is done.
            RemoveCellWidget(cell, pHead);
            pHead->Discard();
        }
    }
    for (int i = 0; i < nRows && i < nOldRows; ++i)
        rowHeights[i] = m_rowHeights[i];
    for (int i = 0; i < nCols && i < nOldCols; ++i)
        colWidths[i] = m_colWidths[i];
    // The switch to the new grid: from here GetNumRows and GetNumCols give the new dimensions, and
    // m_ppCells must follow before a cell is looked up.
    m_rowHeights = rowHeights;
    m_colWidths = colWidths;
    cMemPool::FreeToOwner(m_ppCells);
    m_ppCells = ppCells;
}

gcUIWidget* gcUIWidgetGroup::GetCellWidget(gcUICell cell) const
{
    cAssert(cell.IsValid(GetNumRows(), GetNumCols()));
    return m_ppCells[CellIndex(cell, GetNumCols())];
}

bool gcUIWidgetGroup::FindWidgetCell(cSubHandleT<gcUIWidget> widget, gcUICell* pCell) const
{
    gcUIDialog const* const pDialog = m_pParentDialog ? gcUI::GetActiveSpawnedDialog(m_pParentDialog) : nullptr;
    gcUIWidget const* const pWidget = pDialog ? pDialog->GetControl(widget, 0) : nullptr;
    // A widget that resolves in the dialog but sits in another group gives false, and pCell is
    // left unwritten.
    return pWidget && FindCellOf(pWidget, pCell);
}

bool gcUIWidgetGroup::FindCellOf(gcUIWidget const* pWidget, gcUICell* pCell) const
{
    int const nCols = GetNumCols();
    int const nCells = GetNumRows() * nCols;
    for (int nCell = 0; m_ppCells && nCell < nCells; ++nCell) {
        gcUIWidget const* const pHead = m_ppCells[nCell];
        for (gcUIWidget const* p = pHead; p; p = p->m_pNextZ == pHead ? nullptr : p->m_pNextZ) {
            if (p == pWidget) {
                *pCell = CellOfIndex(nCell, nCols);
                return true;
            }
        }
    }
    return false;
}

void gcUIWidgetGroup::InsertInDrawOrder(int nCell, gcUIWidget* pWidget, gcUIWidget* pAfter)
{
    cAssert(nCell >= 0 && nCell < GetNumRows() * GetNumCols());
    // A widget cannot be its own predecessor: once detached, it would offer no ring to join.
    if (pWidget == pAfter)
        return;
    // Detached before a link or head is read, since the widget may be in this same ring. With A,
    // B, C and head A, putting A after C first makes B the head, then gives B, C, A.
    pWidget->Detach();
    if (pAfter) {
        // With pAfter given, the widget joins pAfter's ring and nCell is not used, so the two must
        // agree. pAfter's next link is overwritten last because the lines before still need it.
        pWidget->m_pNextZ = pAfter->m_pNextZ;
        pWidget->m_pPrevZ = pAfter;
        pAfter->m_pNextZ->m_pPrevZ = pWidget;
        pAfter->m_pNextZ = pWidget;
    } else if (gcUIWidget* const pHead = m_ppCells[nCell]) {
        // The place just before the head is the end of the ring; the head pointer stays, so the
        // widget is drawn last.
        pWidget->m_pNextZ = pHead;
        pWidget->m_pPrevZ = pHead->m_pPrevZ;
        pHead->m_pPrevZ->m_pNextZ = pWidget;
        pHead->m_pPrevZ = pWidget;
    } else {
        // A lone widget links to itself, so linked widgets have no null links, which is what
        // RemoveCellWidget tests.
        m_ppCells[nCell] = pWidget;
        pWidget->m_pNextZ = pWidget;
        pWidget->m_pPrevZ = pWidget;
    }
    pWidget->SetOwner(this);
}

void gcUIWidgetGroup::InsertInDrawOrder(gcUICell cell, cSubHandleT<gcUIWidget> widget, cSubHandleT<gcUIWidget> after)
{
    gcUIDialog const* const pDialog = m_pParentDialog ? gcUI::GetActiveSpawnedDialog(m_pParentDialog) : nullptr;
    gcUIWidget* const pWidget = pDialog ? pDialog->GetControl(widget, 0) : nullptr;
    if (!pWidget || !cell.IsValid(GetNumRows(), GetNumCols()))
        return;
    // If the second lookup yields null, the widget goes to the end of the cell's ring.
    InsertInDrawOrder(CellIndex(cell, GetNumCols()), pWidget, pDialog->GetControl(after, 0));
}

void gcUIWidgetGroup::RemoveCellWidget(gcUICell cell, gcUIWidget* pWidget)
{
    // A widget without links is in no ring and just loses its owner. For a linked one, cell must
    // be the cell that holds it, or the real head would keep pointing at it.
    if (pWidget->m_pNextZ && pWidget->m_pPrevZ) {
        gcUIWidget*& rpHead = m_ppCells[CellIndex(cell, GetNumCols())];
        if (rpHead == pWidget)
            rpHead = pWidget->m_pNextZ;
        pWidget->m_pPrevZ->m_pNextZ = pWidget->m_pNextZ;
        pWidget->m_pNextZ->m_pPrevZ = pWidget->m_pPrevZ;
        pWidget->m_pNextZ = nullptr;
        pWidget->m_pPrevZ = nullptr;
        // A lone widget's next link is itself, so moving the head on above changed nothing; the
        // cell is emptied here instead.
        if (rpHead == pWidget)
            rpHead = nullptr;
    }
    pWidget->SetOwner(nullptr);
}

void gcUIWidgetGroup::DeleteCellWidgets(gcUICell cell, bool bThroughDialog)
{
    // The head is read afresh on each turn, since RemoveCellWidget moves it on and leaves null
    // after the last widget.
    while (gcUIWidget* const pHead = m_ppCells[CellIndex(cell, GetNumCols())]) {
        RemoveCellWidget(cell, pHead);
        // The dialog destroys by handle, so the lookup below must first return this very widget
        // and not another one in the same slot.
        gcUIDialog* const pDialog = pHead->m_pParentDialog;
        if (!bThroughDialog)
            delete pHead;
        else if (pDialog && pDialog->GetControl(pHead->GetHandle(), 0) == pHead)
            pDialog->DestroyControl(pHead->GetHandle());
        else
            pHead->Discard(); // not in the table: the dialog cannot find it
    }
}

void gcUIWidgetGroup::DeleteAllWidgets(bool bThroughDialog)
{
    int const nCols = GetNumCols();
    int const nCells = GetNumRows() * nCols;
    for (int nCell = 0; m_ppCells && nCell < nCells; ++nCell)
        DeleteCellWidgets(CellOfIndex(nCell, nCols), bThroughDialog);
}

void gcUIWidgetGroup::UpdateChildEffects(cTimeValue dt)
{
    if (!(m_nGroupFlags & s_nChildEffectsPending))
        return;
    // Steps direct children only. The pending bit covers the group as a whole, so each child's own
    // running bit is still tested; clearing the pending bit is left to UpdateUI.
    ForEachChild([&](gcUIWidget* pChild) {
        if (pChild->m_nFlags & s_nEffectRunning)
            pChild->UpdateEffect(dt);
    });
}
