// The dialog's control table, its message scan and its parameters as far
// as the widgets call them; the dialog's own code replaces this file.
#include "core/cMemAllocator.h"
#include "core/cMemPool.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIHandlers.h"
#include "ui/gcUIWidgetGroup.h"

// Keeps a dialog's table of widget pointers and passes messages on to the dialog's handlers. A
// handle's low 16 bits pick the slot, and with no offset the widget found there must still carry
// that handle, so a stale one yields null. The table owns its widgets: SetNumControls deletes
// those it cuts off, while DestroyControl finds one through GetControl, empties its slot and lets
// SetNumControls trim the tail.
gcUIWidget* gcUIDialog::GetControl(cSubHandleT<gcUIWidget> subHandle, int nOffset) const
{
    if (subHandle.m_nSubHandle == 0)
        return nullptr;
    // Computed in 64 bits so that a large offset cannot overflow; slot 2 with offset -3 gives -1
    // and is rejected.
    int64_t const nSlot = int64_t{subHandle.m_nSubHandle & 0xFFFFu} + nOffset;
    if (nSlot < 0 || nSlot >= m_nNumControls)
        return nullptr;
    gcUIWidget* const pWidget = m_ppControls[nSlot];
    // Only offset 0 can compare handles, since a neighbouring slot holds a widget with a different
    // handle.
    if (!pWidget || (nOffset == 0 && !(pWidget->GetHandle() == subHandle)))
        return nullptr;
    return pWidget;
}

bool gcUIDialog::SetNumControls(int nCount)
{
    if (nCount < 0 || nCount > 0x10000)
        return false;
    if (nCount == m_nNumControls)
        return true;
    gcUIWidget** ppNew = nullptr;
    if (nCount > 0) {
        cMemAllocator* const pAllocator = cMemPool::GetPoolFromPtrOrFallback(this)->GetAllocator();
        ppNew = pAllocator
            ? static_cast<gcUIWidget**>(pAllocator->Malloc(static_cast<unsigned int>(nCount * sizeof(gcUIWidget*)),
                                                           alignof(gcUIWidget*), __FILE__, __LINE__))
            : nullptr;
        if (!ppNew)
            return false;
        // A failed allocation has already returned by now, leaving the old table untouched.
        for (int i = 0; i < nCount; ++i)
            ppNew[i] = i < m_nNumControls ? m_ppControls[i] : nullptr;
    }
    for (int i = nCount; i < m_nNumControls; ++i)
        delete m_ppControls[i];
    cMemPool::FreeToOwner(m_ppControls);
    m_ppControls = ppNew;
    m_nNumControls = nCount;
    return true;
}

void gcUIDialog::DestroyControl(cSubHandleT<gcUIWidget> subHandle)
{
    gcUIWidget* const pWidget = GetControl(subHandle, 0);
    if (!pWidget)
        return;
    pWidget->Detach();
    m_ppControls[subHandle.m_nSubHandle & 0xFFFFu] = nullptr;
    if (auto* pGroup = dcast<gcUIWidgetGroup*>(pWidget))
        pGroup->DeleteAllWidgets(true);
    delete pWidget;
    int nUsed = m_nNumControls;
    // Only empty slots at the end go, so indices in other handles stay valid: A, empty, empty
    // shrinks to 1.
    while (nUsed > 0 && !m_ppControls[nUsed - 1])
        --nUsed;
    SetNumControls(nUsed);
}

void gcUIDialog::OnControlChanged(gcUIWidget*, unsigned int, unsigned int) {}

float gcUIDialog::Send(gcEnumerationKey const& key, gcEventParams const& params,
                       gcEventStackData const& stackData) const
{
    gcUICurrentScope const scope(m_pUI, const_cast<gcUIDialog*>(this));
    gcEventParams running = params;
    return gcUISendToHandlers(m_messageHandlers, key, running, stackData);
}

gcEventParams gcUIDialog::MakeEventParams() const
{
    gcEventParams params;
    params.m_pInitiator = const_cast<gcUIDialog*>(this);
    params.m_pParticipants[0] = m_participant1.Get();
    params.m_pParticipants[1] = m_participant2.Get();
    params.m_bHandled = true;
    return params;
}
