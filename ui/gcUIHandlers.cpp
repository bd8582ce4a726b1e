/*
 * Runs the message handlers of an array and tells beforehand whether one of them would react to a
 * system message. gcUICurrentScope swaps the global current layer and dialog and restores the
 * saved pair when destroyed, so scopes must end in the reverse order of their creation.
 * gcUISendToHandlers leaves those globals alone, so a caller opens the scope first.
 */
#include "ui/gcUIHandlers.h"

#include "core/cBaseArray.h"
#include "script/gcConstant.h"
#include "script/gcEvent.h"
#include "script/gcMessageHandler.h"
#include "script/gcStateInfo.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

gcUICurrentScope::gcUICurrentScope(gcUI* pUI, gcUIDialog* pDialog)
    : m_pUI(gcUI::s_pCurUI), m_pDialog(gcUIDialog::s_pCurDialog)
{
    gcUI::s_pCurUI = pUI;
    gcUIDialog::s_pCurDialog = pDialog;
}

gcUICurrentScope::~gcUICurrentScope()
{
    gcUI::s_pCurUI = m_pUI;
    gcUIDialog::s_pCurDialog = m_pDialog;
}

float gcUISendToHandlers(cBaseArray const& handlers, gcEnumerationKey const& key, gcEventParams& params,
                         gcEventStackData const& stackData)
{
    float fResult = 0.0f;
    if (gcEvent::s_nEnableEvents != 1)
        return fResult;
    for (int i = 0; i < handlers.GetSize(); ++i) {
        auto const* pHandler = static_cast<gcMessageHandler const*>(handlers[i]);
        // Null entries and other keys are passed over. Each handler run writes to the same
        // fResult, and a true return from Process ends the scan.
        if (pHandler && pHandler->m_key == key && pHandler->Process(params, stackData, &fResult))
            break;
    }
    return fResult;
}

bool gcUIHandlerReacts(gcMessageHandler const& handler, int nIndex)
{
    if (!(handler.m_key == gcStateInfo::GetSystemMessage(nIndex)) || !gcEnumeration::IsValidKey(handler.m_key))
        return false;
    switch (handler.m_nKind) {
    // A list without a first action counts as no reaction, as does a null list.
    case gcMessageHandler::KIND_ACTIONS: return handler.m_pActions && handler.m_pActions->GetActions().GetFirst();
    case gcMessageHandler::KIND_FUNCTION: return handler.m_function.Get() != nullptr;
    case gcMessageHandler::KIND_HANDLED: return true;
    default: return false;
    }
}

bool gcUIAnyHandlerReacts(cBaseArray const& handlers, int nIndex)
{
    for (int i = 0; i < handlers.GetSize(); ++i) {
        auto const* pHandler = static_cast<gcMessageHandler const*>(handlers[i]);
        if (pHandler && gcUIHandlerReacts(*pHandler, nIndex))
            return true;
    }
    return false;
}
