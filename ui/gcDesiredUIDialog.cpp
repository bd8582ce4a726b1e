/*
 * Resolves a script's dialog reference: the initiator primary is answered here from the running
 * event frame, with a widget replaced by its parent dialog, while the other primaries are passed
 * on to the generic resolver.
 */
#include "ui/gcDesiredUIDialog.h"

#include "script/gcEvent.h"

C_TYPE_DEFINE(gcDesiredUIDialog, gcDesiredObject, .m_nTypeId = 365);

cBase* gcDesiredUIDialogHelper::GetDesiredObject(gcPrimary ePrimary, cHandle handle, cType const* pType, bool bValidate)
{
    if (ePrimary != PrimaryInitiator)
        return gcDesiredObjectHelper::GetDesiredObject(ePrimary, handle, pType, bValidate);
    gcEvent::gcStack const* pItem = gcEvent::gcStack::s_pCurStackItem;
    if (!pItem || !pItem->m_pParams)
        return nullptr;
    cBase* pObject = pItem->m_pParams->m_pInitiator;
    if (auto* pWidget = dcast<gcUIWidget*>(pObject))
        pObject = pWidget->GetParentDialog();
    return pObject && pType && pObject->IsA(pType) ? pObject : nullptr;
}
