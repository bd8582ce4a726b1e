/*
 * Builds, loads, copies and destroys dialogs, and saves and restores their run-time values. The
 * flags word, the control table and the root group tie the steps together: the table must have its
 * slots before the group's widgets are read or copied, because the widgets enter it by slot. Read
 * fills a dialog from its file block, and CreateDynamicInstance then clones a shared one through
 * operator=, which treats an instance differently according to m_nState. Teardown runs the other
 * way, emptying the table before the group deletes its widgets. The stream overloads of Write and
 * Read carry a much smaller record and leave the widget tree's structure alone.
 */
#include "ui/gcUIDialog.h"

#include "actions/gcDoUIShowDialog.h"
#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cMemBlockAllocation.h"
#include "core/cOutStream.h"
#include "core/cRand.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "game/gcGame.h"
#include "ui/gcUI.h"
#include "ui/gcUIHandlers.h"
#include "ui/gcUIWidget.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

C_TYPE_DEFINE(gcUIDialog, cObject, .m_nTypeId = 129, .m_pDataDir = "Dialogs", .m_pFileExt = "dlg", .m_nFlags = 5);

gcUIDialog* gcUIDialog::s_pCurDialog = nullptr;

// The handlers in use start as the dialog's own array; operator= redirects the pointer when the
// dialog is a dynamic instance.
gcUIDialog::gcUIDialog(cBase* pOwner)
    : cObject(pOwner), m_messageHandlers(this), m_pHandlersInUse(&m_messageHandlers), m_rootGroup(this),
      m_duration(this)
{
}

gcUIDialog::~gcUIDialog()
{
    // A dynamic instance is not closed here, so it has to be off its layer's stack before it is
    // deleted.
    if (m_pUI && !(m_nState & s_nDynamicInstance))
        m_pUI->CloseDialog(this, nullptr, nullptr, false);
    DeleteWidgets();
    // The root group goes after the pointer records: it does not reach
    // them on its way.
    m_rootGroup.m_pParentDialog = nullptr;
}

void gcUIDialog::DeleteWidgets()
{
    // The table goes first: the widgets, deleted with their groups, then
    // find no control to reach while they go.
    m_controls.RemoveAll();
    m_rootGroup.DeleteAllWidgets(false);
}

// ---------------------------------------------------------------------------
// File block

void gcUIDialog::Write(cFile& file) const
{
    // The order is the file format and must match Read step for step. The flags come early because
    // they decide whether the frame sprites follow, and the control count comes before the root
    // group because the reader sizes the table from it.
    cWriteBlock block(file, s_nVersion);
    cObject::Write(file);
    block.Write(static_cast<unsigned int>(m_nFlags));
    block.Write(static_cast<int>(m_nMaxLiveCopies));
    block.Write(static_cast<int>(m_controls.GetSize()));
    block.Write(static_cast<unsigned int>(m_initialFocus.m_nSubHandle));
    m_rootGroup.Write(file);
    block.Write(static_cast<unsigned char>(m_nBackgroundRows));
    block.Write(static_cast<unsigned char>(m_nBackgroundColumns));
    m_backgroundTiles.Write(block);
    if (m_nFlags & s_nResizableFrame)
        m_frameSprites.Write(block);
    m_widgetFrameSprites.Write(block);
    block.Write(static_cast<int>(m_nOrigin));
    block.Write(m_position.x);
    block.Write(m_position.y);
    block.Write(m_size.x);
    block.Write(m_size.y);
    m_backgroundMaterial.Write(block);
    block.Write(m_fBackgroundAlpha);
    m_messageHandlers.Write(block);
    block.Write(static_cast<unsigned char>(m_nTransitionKind));
    m_duration.Write(block);
    block.Write(m_slideStart.x);
    block.Write(m_slideStart.y);
    block.Write(m_slideEnd.x);
    block.Write(m_slideEnd.y);
    m_transitionMaterial.Write(block);
    block.Write(static_cast<unsigned int>(m_nInstanceSize));
    block.End();
}

bool gcUIDialog::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so the object record of an unsupported block is not touched.
    // Skip leaves the file past the block, and the present widgets survive this exit because they
    // are deleted further down.
    if (nVersion < s_nFirstVersion || nVersion > s_nVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    DeleteWidgets();
    // Single reads are not checked. Comparing this snapshot with a later count shows whether any
    // read in between failed.
    uint32_t const nFailures = file.GetFailureCount();
    unsigned int nFlags = 0;
    block.Read(nFlags);
    m_nFlags = nFlags;
    // Blocks before version 10 do not store the limit, so they get one live copy.
    m_nMaxLiveCopies = 1;
    if (nVersion >= 10)
        block.Read(m_nMaxLiveCopies);
    int nControls = 0;
    block.Read(nControls);
    // A slot is the low 16 bits of a sub-handle; the table is what the
    // widgets read next fill.
    if (nControls < 0 || nControls > s_nMaxControls || !SetNumControls(nControls)) {
        block.Skip();
        return false;
    }
    unsigned int nInitialFocus = 0;
    block.Read(nInitialFocus);
    m_initialFocus.m_nSubHandle = nInitialFocus;
    // Checked before going on, since everything after the group would be read from the wrong place
    // if the group had failed.
    if (!m_rootGroup.Read(file, pPool) || file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    // The root group is not in the control table, so it carries no sub-handle. Clearing its shown
    // flag makes a freshly read dialog start hidden, whatever the file stored.
    m_rootGroup.m_subHandle = {};
    m_rootGroup.SetWidgetFlag(gcUIWidget::s_nShown, false);
    block.Read(m_nBackgroundRows);
    block.Read(m_nBackgroundColumns);
    m_backgroundTiles.Read(block);
    if (m_nFlags & s_nResizableFrame)
        m_frameSprites.Read(block);
    m_widgetFrameSprites.Read(block);
    int nOrigin = 0;
    block.Read(nOrigin);
    m_nOrigin = static_cast<eSprite::eOrigin>(nOrigin);
    block.Read(m_position.x);
    block.Read(m_position.y);
    block.Read(m_size.x);
    block.Read(m_size.y);
    m_backgroundMaterial = cHandleT<eMaterial>();
    m_backgroundMaterial.Read(block, pPool);
    block.Read(m_fBackgroundAlpha);
    m_messageHandlers.Read(block);
    // Defaults for what older blocks lack, so that reading over a used dialog keeps none of its
    // old transition. A version 7 block ends with kind 0, zero slides, no duration and no
    // material; a version 8 block supplies all of these but the material.
    m_nTransitionKind = 0;
    m_slideStart = m_slideEnd = {0.0f, 0.0f};
    m_transitionMaterial = cHandleT<eMaterial>();
    if (nVersion >= 8) {
        block.Read(m_nTransitionKind);
        m_duration.Read(block);
        block.Read(m_slideStart.x);
        block.Read(m_slideStart.y);
        block.Read(m_slideEnd.x);
        block.Read(m_slideEnd.y);
    } else {
        m_duration.Set(nullptr);
    }
    if (nVersion >= 9)
        m_transitionMaterial.Read(block, pPool);
    block.Read(m_nInstanceSize);
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    Reset(pPool, false);
    CalcInstanceSize();
    return true;
}

void gcUIDialog::Reset(cMemPool*, bool) {}

void gcUIDialog::OnMemPoolReset(cMemPool const* pPool, unsigned int nFlags)
{
    // Takes the pointer by reference so that it can clear the member itself. The dialog does not
    // own these objects, and a pointer left in place would dangle once the pool is reset.
    auto const forget = [&](auto const*& rpObject) {
        if (rpObject && cObject::WillBeDeleted(rpObject, pPool, nFlags))
            rpObject = nullptr;
    };
    forget(m_pOpenAction);
    forget(m_pCloseAction);
    forget(m_pPendingShownEvent);
    forget(m_pPendingHiddenEvent);
    forget(m_pPendingCloseEvent);
}

void gcUIDialog::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                 unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (cArray<cHandleT<eSprite>> const* pSprites : {&m_backgroundTiles, &m_frameSprites, &m_widgetFrameSprites})
        for (int i = 0; i < pSprites->GetSize(); ++i)
            cVisitReference(nMask, this, static_cast<cHandle const&>((*pSprites)[i]).Get(), pVisitor, pData, nFlags);
    // Visits the own array and not m_pHandlersInUse, so a dynamic instance does not report the
    // handlers it borrows from its source.
    for (int i = 0; i < m_messageHandlers.GetSize(); ++i)
        cVisitReference(nMask, this, m_messageHandlers[i], pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_rootGroup, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_backgroundMaterial.cHandle::Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_duration.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_transitionMaterial.cHandle::Get(), pVisitor, pData, nFlags);
}

// ---------------------------------------------------------------------------
// Copies

void gcUIDialog::AssignCopy(cBase const* pSource)
{
    // A source of another type, or null, leaves this dialog unchanged.
    if (gcUIDialog const* pDialog = dcast<gcUIDialog const*>(pSource))
        *this = *pDialog;
}

gcUIDialog& gcUIDialog::operator=(gcUIDialog const& source)
{
    if (&source == this)
        return *this;
    cObject::operator=(source);
    // The old widgets go before the table is replaced, so that none is left
    // behind in a slot of the old table.
    DeleteWidgets();
    // The slots must exist before the root group is assigned below, because the copied widgets are
    // inserted into this table.
    SetNumControls(source.m_controls.GetSize());
    m_nInstanceSize = source.m_nInstanceSize;
    m_nFlags = source.m_nFlags;
    m_nMaxLiveCopies = source.m_nMaxLiveCopies;
    m_fOpacity = source.m_fOpacity;
    m_nOrigin = source.m_nOrigin;
    m_position = source.m_position;
    m_size = source.m_size;
    m_nBackgroundRows = source.m_nBackgroundRows;
    m_nBackgroundColumns = source.m_nBackgroundColumns;
    m_backgroundTiles = source.m_backgroundTiles;
    m_frameSprites = source.m_frameSprites;
    m_widgetFrameSprites = source.m_widgetFrameSprites;
    m_rootGroup = source.m_rootGroup;
    m_initialFocus = source.m_initialFocus;
    m_focusedControl = source.m_focusedControl;
    m_backgroundMaterial = source.m_backgroundMaterial;
    m_fBackgroundAlpha = source.m_fBackgroundAlpha;
    m_nTransitionKind = source.m_nTransitionKind;
    m_slideStart = source.m_slideStart;
    m_slideEnd = source.m_slideEnd;
    m_duration = source.m_duration;
    m_transitionMaterial = source.m_transitionMaterial;
    // The instance bit must be set before the assignment, as CreateDynamicInstance does, or the
    // handlers would be copied. Dropping the shared flag makes Live return the copy itself and
    // stops the copy from being instanced again: flags 0x602 become 0x402.
    if (m_nState & s_nDynamicInstance) {
        m_pHandlersInUse = source.m_pHandlersInUse;
        m_nFlags &= ~s_nShared;
    } else {
        m_messageHandlers = source.m_messageHandlers;
        m_pHandlersInUse = &m_messageHandlers;
    }
    return *this;
}

// ---------------------------------------------------------------------------
// Controls

gcUIWidget* gcUIDialog::GetControl(cSubHandleT<gcUIWidget> subHandle, int nOffset) const
{
    if (subHandle.m_nSubHandle == 0)
        return nullptr;
    // Widened to 64 bits so that a large offset cannot overflow the sum. Sub-handle 0x12350003
    // with offset 2 gives slot 5.
    int64_t const nSlot = int64_t{subHandle.m_nSubHandle & 0xFFFFu} + nOffset;
    if (nSlot < 0 || nSlot >= m_controls.GetSize())
        return nullptr;
    gcUIWidget* const pWidget = m_controls[static_cast<int>(nSlot)];
    // The tag is compared only at offset 0, where it catches an old sub-handle whose slot has
    // since been given to another widget. At another offset the sub-handle names a different slot,
    // so its tag says nothing about the widget found.
    if (!pWidget || (nOffset == 0 && !(pWidget->GetHandle() == subHandle)))
        return nullptr;
    return pWidget;
}

bool gcUIDialog::SetNumControls(int nCount)
{
    int const nOld = m_controls.GetSize();
    if (nCount == nOld)
        return true;
    if (nCount < 0 || nCount > s_nMaxControls)
        return false;
    // The widgets past a smaller table leave it and their rings before any
    // is destroyed: destroying a group's children through this dialog then
    // never meets a slot that is going away, nor a child deleted twice.
    std::vector<gcUIWidget*> doomed;
    // Collected before the resize, which discards these slots. Going from 5 slots to 3 gathers the
    // widgets in slots 3 and 4.
    for (int i = nCount; i < nOld; ++i)
        if (m_controls[i])
            doomed.push_back(m_controls[i]);
    // Nothing has been detached or destroyed yet, so a failed resize can return with the dialog
    // intact.
    if (!m_controls.SetSize(nCount, nullptr))
        return false;
    for (gcUIWidget* pWidget : doomed)
        pWidget->Detach();
    for (gcUIWidget* pWidget : doomed)
        DestroyWidget(pWidget);
    return true;
}

// The caller must already have taken the widget out of its slot and its ring, since only the
// children and the memory are dealt with here.
void gcUIDialog::DestroyWidget(gcUIWidget* pWidget)
{
    if (gcUIWidgetGroup* pGroup = dcast<gcUIWidgetGroup*>(pWidget))
        pGroup->DeleteAllWidgets(true);
    delete pWidget;
}

void gcUIDialog::DestroyControl(cSubHandleT<gcUIWidget> subHandle)
{
    // A shared dialog is a template, so the call acts on its open copy; the table, the focus and
    // the slot below all belong to that copy.
    gcUIDialog* const pDialog = Live();
    gcUIWidget* const pWidget = pDialog->GetControl(subHandle, 0);
    if (!pWidget)
        return;
    // Ring, focus and slot let go of the widget before it is destroyed, so nothing in the dialog
    // reaches it while its destructor runs.
    pWidget->Detach();
    if (pDialog->m_focusedControl == subHandle)
        pDialog->m_focusedControl = {};
    pDialog->m_controls[static_cast<int>(subHandle.m_nSubHandle & 0xFFFFu)] = nullptr;
    pDialog->DestroyWidget(pWidget);
    // Counted after the destruction, because a group may have emptied further slots. Only the tail
    // is trimmed, as sub-handles hold slot numbers: with widgets in slots 0 and 2, destroying the
    // one in 2 leaves one slot, while destroying the one in 0 leaves three.
    int nUsed = pDialog->m_controls.GetSize();
    while (nUsed > 0 && !pDialog->m_controls[nUsed - 1])
        --nUsed;
    pDialog->SetNumControls(nUsed);
}

gcUIDialog* gcUIDialog::Live() const
{
    gcUIDialog* const pThis = const_cast<gcUIDialog*>(this);
    return (m_nFlags & s_nShared) ? gcUI::GetActiveSpawnedDialog(this) : pThis;
}

// ---------------------------------------------------------------------------
// Dynamic instances

gcUIDialog* gcUIDialog::CreateDynamicInstance(cGUID const& guid)
{
    if (!(m_nFlags & s_nShared) || !gcGame::s_pGame)
        return nullptr;
    cMemPool* const pPool = &gcGame::s_pGame->m_dynamicInstancesPool;
    gcUIDialog* pCopy = nullptr;
    // Declared outside the scope below because the decision to free the copy is made after the
    // memory block has closed.
    bool bWhole = false;
    {
        // Host records are larger than the 32-bit ones the stored size was
        // measured for: reserve at least what this dialog took when read.
        cMemBlockAllocation block(pPool, std::max(m_nInstanceSize, GetBlockSize()), false);
        pCopy = new (pPool) gcUIDialog(this);
        if (!pCopy)
            return nullptr;
        // Has to come before the assignment, which reads this bit to choose between sharing and
        // copying the handlers.
        pCopy->m_nState |= s_nDynamicInstance;
        *pCopy = *this;
        // A copy missing a widget (its memory could not be had) is no copy.
        bWhole = pCopy->m_controls.GetSize() == m_controls.GetSize();
        // Compares slot by slot, because a slot that is empty in the source is rightly empty in
        // the copy. Only a difference between the two marks a widget that could not be made.
        for (int i = 0; bWhole && i < m_controls.GetSize(); ++i)
            bWhole = (pCopy->m_controls[i] != nullptr) == (m_controls[i] != nullptr);
        if (bWhole) {
            cGUID newGuid = guid;
            // A GUID with just one zero word counts as given and is kept.
            if (newGuid.m_nFirst == 0 && newGuid.m_nSecond == 0) {
                newGuid.m_nFirst = cIRand();
                newGuid.m_nSecond = cIRand();
            }
            pCopy->SetGUID(newGuid);
            pCopy->OnSpawned(pPool, GetNameRecord());
        }
    }
    // Freed once the block is closed: deleted inside it, the copy would give
    // its memory back to the open block, which would stay taken.
    if (!bWhole) {
        FreeDynamicInstance(pCopy);
        return nullptr;
    }
    // Registration comes last, so the manager is never handed an incomplete copy; if it refuses,
    // the copy is freed and the caller gets null.
    if (!cManager::Add(pCopy)) {
        FreeDynamicInstance(pCopy);
        return nullptr;
    }
    return pCopy;
}

void gcUIDialog::OnSpawned(cMemPool* pPool, cName const& name)
{
    Reset(pPool, true);
    GenerateName(name.Get());
    // The cObject qualifier matters: gcUIDialog has its own GetFlags and SetFlags for m_nFlags,
    // and without it the loaded bit would land among the dialog's flags.
    cObject::SetFlags(cObject::GetFlags() | FLAG_LOADED);
    SetBlockSize(m_nInstanceSize);
}

void gcUIDialog::FreeDynamicInstance(gcUIDialog* pDialog)
{
    // Opened on the pool that holds the dialog, and kept open until the function returns so that
    // it spans the delete.
    cMemBlockAllocation const block(pDialog, cMemPool::GetPoolFromPtr(pDialog));
    delete pDialog;
}

// ---------------------------------------------------------------------------
// Saved-game state

void gcUIDialog::Write(cOutStream& stream) const
{
    // The fields have no tags or version, so their order and widths must match the stream Read
    // exactly.
    m_participant1.Write(stream);
    m_participant2.Write(stream);
    stream.Write(static_cast<unsigned int>(m_nFlags), 32, true);
    stream.Write(m_fOpacity, true);
    for (float const fValue : m_fShowParams)
        stream.Write(fValue, true);
    stream.Write(m_fReturnValue, true);
    for (float const fValue : m_fVariables)
        stream.Write(fValue, true);
    m_timeShown.Write(stream);
}

void gcUIDialog::Read(cInStream& stream)
{
    // Read whole before any of it is kept: a record the stream cuts short
    // leaves the dialog as it was.
    cHandle participant1, participant2;
    participant1.Read(stream);
    participant2.Read(stream);
    unsigned int nFlags = 0;
    stream.Read(nFlags, 32, true);
    float fOpacity = 0.0f;
    stream.Read(fOpacity, true);
    float fShowParams[3] = {};
    for (float& fValue : fShowParams)
        stream.Read(fValue, true);
    float fReturnValue = 0.0f;
    stream.Read(fReturnValue, true);
    float fVariables[3] = {};
    for (float& fValue : fVariables)
        stream.Read(fValue, true);
    cTimeValue timeShown = 0;
    timeShown.Read(stream);
    // One test at the end covers every read above, since nothing has been stored in a member yet.
    if (stream.m_bOverflow)
        return;
    m_participant1 = participant1;
    m_participant2 = participant2;
    // Replaces the whole flags word, including bits that came from the dialog's file.
    m_nFlags = nFlags;
    m_fOpacity = fOpacity;
    std::copy(std::begin(fShowParams), std::end(fShowParams), std::begin(m_fShowParams));
    m_fReturnValue = fReturnValue;
    std::copy(std::begin(fVariables), std::end(fVariables), std::begin(m_fVariables));
    m_timeShown = timeShown;
    // Reached only after a complete record; the record does not hold the root group's own state,
    // so the group is enabled and shown here.
    m_rootGroup.HandleEnable(true);
    m_rootGroup.Show(true);
}
