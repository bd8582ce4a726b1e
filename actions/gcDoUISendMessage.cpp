/*
 * These actions let a script reach a widget of an open dialog: send a message to it or to its
 * dialog, give it the focus, or run a body of actions over a whole widget group. Evaluate resolves
 * the stored reference afresh each time and gives 0.0 when the target cannot be found. A message
 * travels with a local set of event parameters, and only its handled flag is passed back to the
 * running event. The field tables and forms describe the stored data, and the registrar announces
 * the classes during static initialisation.
 */
#include "actions/gcDoUISendMessage.h"

#include "script/gcEvent.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetGroup.h"

C_TYPE_DEFINE(gcDoUISendMessage, gcAction, .m_nTypeId = 514);
C_TYPE_DEFINE(gcDoUISetFocus, gcAction, .m_nTypeId = 337);
C_TYPE_DEFINE(gcDoUIWidgetForEach, gcAction, .m_nTypeId = 466);

namespace {

using Send = gcDoUISendMessage;
using Focus = gcDoUISetFocus;
using ForEach = gcDoUIWidgetForEach;

constexpr gcActionField<Send> s_sendFields[] = {
    gcField<&Send::m_target>(),  gcField<&Send::m_message>(),   gcField<&Send::m_arguments>(),
    gcField<&Send::m_pParams>(), gcField<&Send::m_bToDialog>(),
};
// The 3 is the first block version that holds the flag, so a version 2 block consists of the
// reference alone.
constexpr gcActionField<Focus> s_focusFields[] = {
    gcField<&Focus::m_target>(),
    gcField<&Focus::m_bOpenFirst>(3),
};
constexpr gcActionField<ForEach> s_forEachFields[] = {
    gcField<&ForEach::m_target>(),
    gcField<&ForEach::m_body>(),
};

} // namespace

gcActionForm<Send> const gcDoUISendMessage::s_form{1, 1, 1, s_sendFields};
gcActionForm<Focus> const gcDoUISetFocus::s_form{3, 2, 3, s_focusFields};
gcActionForm<ForEach> const gcDoUIWidgetForEach::s_form{1, 1, 1, s_forEachFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Send>("gcDoUISendMessage"),
    gcActionClassOf<Focus>("gcDoUISetFocus"),
    gcActionClassOf<ForEach>("gcDoUIWidgetForEach"),
};
// Objects of one source file are initialised in the order of their definitions, so the class table
// has to stay above the registrar that takes it.
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// ---------------------------------------------------------------------------
// Messages

gcDoUISendMessage::gcDoUISendMessage(cBase* pOwner)
    : gcArgumentActionT(pOwner), m_message(this), m_arguments(this), m_pParams(this)
{
}

float gcDoUISendMessage::Evaluate() const
{
    // A null widget covers two cases, a message meant for the dialog and a reference that finds no
    // widget. In both, the next line asks the reference for a dialog, so the second case can still
    // deliver to one.
    gcUIWidget* const pWidget = m_bToDialog ? nullptr : m_target.GetWidget(gcUIWidget::Type(), true);
    gcUIDialog* const pDialog = pWidget ? pWidget->GetParentDialog() : m_target.GetDialog(true);
    if (!pDialog || !pDialog->GetUI())
        return 0.0f;
    gcReceiverArguments arguments(m_arguments);
    gcEventParams& params = arguments.m_params;
    params.m_pInitiator = pWidget ? static_cast<cBase*>(pWidget) : pDialog;
    // The objects the dialog was shown with, while they live.
    if (cObject* const pFirst = pDialog->GetParticipant1().Get())
        params.m_pParticipants[0] = pFirst;
    // A participant that no longer lives leaves that slot as it was, so the handler does not get a
    // null in its place.
    if (cObject* const pSecond = pDialog->GetParticipant2().Get())
        params.m_pParticipants[1] = pSecond;
    // This comes after the initiator and participants are filled in, so the block's own entries
    // win over them.
    arguments.Override(m_pParams.Get());
    gcEventStackData const& data = arguments.m_data;
    gcEnumerationKey key;
    m_message.Get(&key);
    float const fResult = pWidget ? pWidget->Send(key, params, data) : pDialog->Send(key, params, data);
    // The handler worked on the local parameters, so its handled flag has to be copied to the
    // running event, whether set or cleared. There is no running event to update when the pointer
    // is null.
    if (gcEventParams* const pRunning = gcEvent::GetCurParams())
        pRunning->m_bHandled = params.m_bHandled;
    return fResult;
}

void gcDoUISendMessage::GetText(char* pBuffer) const
{
    gcAppendWidgetText(pBuffer, m_target);
    AppendText(pBuffer, ".SendMessage( ");
    m_message.GetText(pBuffer, false);
    if (gcDesiredEventParams const* const pBlock = m_pParams.Get())
        pBlock->GetText(pBuffer, true);
    AppendText(pBuffer, GetChild(0) ? ", " : " ");
}

// ---------------------------------------------------------------------------
// Focus

float gcDoUISetFocus::Evaluate() const
{
    gcUIWidget* const pWidget = m_target.GetWidget(gcUIWidget::Type(), true);
    gcUIDialog* const pDialog = pWidget ? pWidget->GetParentDialog() : nullptr;
    if (!pDialog)
        return 0.0f;
    // The dialog is raised before the focus is moved. Without a layer this step is skipped, but
    // the focus is still requested.
    if (m_bOpenFirst)
        if (gcUI* const pLayer = pDialog->GetUI())
            pLayer->ActualOpenDialog(pDialog);
    // A widget that cannot take the focus is refused by the dialog.
    pDialog->FocusControl(pWidget->GetHandle());
    return 1.0f;
}

void gcDoUISetFocus::GetText(char* pBuffer) const
{
    gcAppendWidgetText(pBuffer, m_target);
    AppendText(pBuffer, ".SetFocus( )");
}

// ---------------------------------------------------------------------------
// Iteration

float gcDoUIWidgetForEach::Evaluate() const
{
    auto* const pGroup = dcast<gcUIWidgetGroup*>(m_target.GetWidget(gcUIWidget::Type(), true));
    // The loop hands each widget to the body through the running event's frame, so it needs one to
    // exist.
    if (!pGroup || !gcEvent::GetCurStackData())
        return 0.0f;
    gcEvent::gcLoop loop;
    int const nRows = pGroup->GetNumRows();
    int const nCols = pGroup->GetNumCols();
    for (int nRow = 0; nRow < nRows; ++nRow)
        for (int nCol = 0; nCol < nCols; ++nCol) {
            gcUIWidget* const pFirst = pGroup->GetCellWidget(gcUICell(nRow, nCol));
            for (gcUIWidget* pWidget = pFirst; pWidget;) {
                // Update turns false when the body breaks or returns; leaving the function here
                // ends all three nested loops at once.
                if (!loop.Update(pWidget, m_body))
                    return loop.GetResult();
                // The widgets of a cell form a ring, so coming back to the first one ends the
                // cell. With A, B and C the steps are A, B, C, then null; a lone widget follows
                // itself and is visited once.
                gcUIWidget* const pNext = pWidget->GetNextZWidget();
                pWidget = pNext == pFirst ? nullptr : pNext;
            }
        }
    return loop.GetResult();
}

void gcDoUIWidgetForEach::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "ForEachWidgetIn( ");
    gcAppendWidgetText(pBuffer, m_target);
    AppendText(pBuffer, " )");
}
