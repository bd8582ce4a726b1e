/*
 * Turns a stored widget reference into a live widget or dialog, a text or a file block. GetWidget
 * and GetDialog branch on the primary: PrimaryHandle goes through the stored dialog handle and
 * widget id, the others through GetEventObject, which needs a running event frame. LiveDialog then
 * swaps a shared dialog for its open copy, so what is found depends on the layer that is current
 * at the call. The reference class wraps the helper and adds copying, reference visiting and
 * nesting inside the generic reference block.
 */
#include "ui/gcDesiredUIWidget.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "script/gcEvent.h"
#include "script/gcExpression.h"
#include "script/gcStatementBlocks.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

namespace {

constexpr unsigned int kReferenceVersion = 1;
constexpr unsigned int kWidgetVersion = 1;

// The live copy of a shared dialog on the current layer; any other dialog
// (or null) as it is.
gcUIDialog* LiveDialog(gcUIDialog* pDialog)
{
    // With no current layer or no open copy, GetActiveSpawnedDialog hands back the dialog it was
    // given. A non-null argument therefore never gives null, and GetEventObject uses the result
    // without a test.
    return pDialog && (pDialog->GetFlags() & gcUIDialog::s_nShared) ? gcUI::GetActiveSpawnedDialog(pDialog) : pDialog;
}

} // namespace

C_TYPE_DEFINE(gcDesiredUIWidget, gcDesiredObject, .m_nTypeId = 489);

// ---------------------------------------------------------------------------
// Resolution

cBase* gcDesiredUIWidgetHelper::GetEventObject() const
{
    gcEvent::gcStack const* pItem = gcEvent::gcStack::s_pCurStackItem;
    // The focused control and the mouse-over control read nothing from the frame, yet they too
    // give null when no event is running.
    if (!pItem || !pItem->m_pParams || !pItem->m_pStackData)
        return nullptr;
    using Generic = gcDesiredObjectHelper;
    switch (m_nPrimary) {
    case PrimaryInitiator:
    case PrimaryParticipant1:
    case PrimaryParticipant2:
    case PrimaryParticipant3:
    case PrimaryIterator:
    case PrimaryTempObject1:
    case PrimaryTempObject2:
        // The same numbers as the generic slots.
        return Generic::GetDesiredObject(static_cast<Generic::gcPrimary>(m_nPrimary), cHandle());
    // PrimaryTempObject5 is 12, so 12 - 10 lands two past the generic PrimaryTempObject3. The sum
    // works only while these three values stay consecutive in both tables.
    case PrimaryTempObject3:
    case PrimaryTempObject4:
    case PrimaryTempObject5:
        // One above the generic ones, past the focused control.
        return Generic::GetDesiredObject(
            static_cast<Generic::gcPrimary>(Generic::PrimaryTempObject3 + (m_nPrimary - PrimaryTempObject3)),
            cHandle());
    case PrimaryFocusedControl:
    case PrimaryMouseOverControl: {
        gcUI const* pUI = gcUI::s_pCurUI;
        gcUIDialog* pDialog = pUI ? pUI->GetFocusedDialog() : nullptr;
        if (!pDialog)
            return nullptr;
        // The pointer record is read from the dialog as it stands in the stack; only the focused
        // control goes through LiveDialog.
        if (m_nPrimary == PrimaryMouseOverControl)
            return pDialog->GetPointerRecord(-1).m_pCurrent;
        pDialog = LiveDialog(pDialog);
        return pDialog->GetControl(pDialog->GetFocusedControl(), 0);
    }
    default: return nullptr;
    }
}

gcUIWidget* gcDesiredUIWidgetHelper::GetFixedWidget() const
{
    gcUIDialog const* pDialog = LiveDialog(m_dialog.Get());
    return pDialog ? pDialog->GetControl(m_widget, 0) : nullptr;
}

gcUIWidget* gcDesiredUIWidgetHelper::GetWidget(cType const* pType, bool) const
{
    gcUIWidget* pWidget = nullptr;
    // This path needs no event frame, so a fixed widget can be resolved at any time. PrimaryNone
    // fits neither branch and stays null.
    if (m_nPrimary == PrimaryHandle)
        pWidget = GetFixedWidget();
    else if (m_nPrimary != PrimaryNone)
        pWidget = dcast<gcUIWidget*>(GetEventObject());
    return pWidget && pType && pWidget->IsA(pType) ? pWidget : nullptr;
}

gcUIDialog* gcDesiredUIWidgetHelper::GetDialog(bool) const
{
    gcUIDialog* pDialog = nullptr;
    // The widget id plays no part here: a fixed reference still yields its dialog when the id is 0
    // or names no control.
    if (m_nPrimary == PrimaryHandle) {
        pDialog = m_dialog.Get();
    } else if (m_nPrimary != PrimaryNone) {
        cBase* pObject = GetEventObject();
        if (auto* pWidget = dcast<gcUIWidget*>(pObject))
            pDialog = pWidget->GetParentDialog();
        else
            pDialog = dcast<gcUIDialog*>(pObject);
    }
    return LiveDialog(pDialog);
}

// ---------------------------------------------------------------------------
// Texts

char const* gcDesiredUIWidgetHelper::GetPrimaryText(gcPrimary ePrimary)
{
    switch (ePrimary) {
    case PrimaryNone: return "<none>";
    case PrimaryInitiator: return "<Initiator>";
    case PrimaryParticipant1: return "<Participant1>";
    case PrimaryParticipant2: return "<Participant2>";
    case PrimaryParticipant3: return "<Participant3>";
    case PrimaryIterator: return "<Iterator>";
    case PrimaryTempObject1: return "<TempObject1>";
    case PrimaryTempObject2: return "<TempObject2>";
    case PrimaryFocusedControl: return "<FocusedControl>";
    case PrimaryTempObject3: return "<TempObject3>";
    case PrimaryTempObject4: return "<TempObject4>";
    case PrimaryTempObject5: return "<TempObject5>";
    case PrimaryMouseOverControl: return "<MouseOverControl>";
    default: return "???";
    }
}

void gcDesiredUIWidgetHelper::GetText(char* pBuffer) const
{
    if (m_nPrimary != PrimaryHandle) {
        gcExpression::AppendText(pBuffer, GetPrimaryText(static_cast<gcPrimary>(m_nPrimary)));
        return;
    }
    gcExpression::AppendText(pBuffer, m_dialog.GetName());
    if (gcUIWidget const* pWidget = GetFixedWidget())
        gcExpression::AppendTextF(pBuffer, ".%s", pWidget->GetName());
    else if (m_widget.m_nSubHandle != 0)
        gcExpression::AppendText(pBuffer, ".???");
}

bool gcDesiredUIWidgetHelper::GetTextEx(char* pBuffer, bool bSeparate) const
{
    if (m_nPrimary == PrimaryNone || (m_nPrimary == PrimaryHandle && !GetFixedWidget()))
        return false;
    if (bSeparate)
        gcExpression::AppendText(pBuffer, ", ");
    GetText(pBuffer);
    return true;
}

// ---------------------------------------------------------------------------
// Blocks

void gcDesiredUIWidgetHelper::Write(cWriteBlock& outer) const
{
    cWriteBlock block(outer.GetFile(), kWidgetVersion);
    // Read takes the three values in this same order, so the two methods must change together.
    block.Write(static_cast<int>(m_nPrimary));
    m_dialog.Write(block);
    block.Write(static_cast<unsigned int>(m_widget.m_nSubHandle));
}

void gcDesiredUIWidgetHelper::Read(cReadBlock& outer, cMemPool* pPool)
{
    cReadBlock block(outer.GetFile(), kWidgetVersion, true);
    int nPrimary = 0;
    block.Read(nPrimary);
    m_nPrimary = nPrimary;
    m_dialog = cHandleT<gcUIDialog>();
    m_dialog.Read(block, pPool);
    unsigned int nWidget = 0;
    block.Read(nWidget);
    m_widget.m_nSubHandle = nWidget;
}

// ---------------------------------------------------------------------------
// The reference

gcDesiredUIWidget& gcDesiredUIWidget::operator=(gcDesiredUIWidget const& source)
{
    if (&source != this) {
        gcDesiredObject::operator=(source);
        m_helper = source.m_helper;
    }
    return *this;
}

void gcDesiredUIWidget::AssignCopy(cBase const* pSource)
{
    // A source of another class leaves this reference unchanged.
    if (auto const* pReference = dcast<gcDesiredUIWidget const*>(pSource))
        *this = *pReference;
}

void gcDesiredUIWidget::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                        void* pData, unsigned int nFlags)
{
    gcDesiredObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // Only the dialog is visited, because the widget is held as an id within that dialog and not
    // as a handle of its own.
    VisitHandle(nMask, m_helper.m_dialog, pVisitor, pData, nFlags);
}

void gcDesiredUIWidget::Write(cFile& file) const
{
    gcWriteNested<gcDesiredObject>(*this, file, kReferenceVersion, [&](cWriteBlock& block) { m_helper.Write(block); });
}

bool gcDesiredUIWidget::Read(cFile& file, cMemPool* pPool)
{
    // The helper gets the pool that owns this reference, not the pPool argument, so the dialog
    // handle is resolved there.
    return gcReadNested<gcDesiredObject>(*this, file, pPool, kReferenceVersion,
                                         [&](cReadBlock& block) { m_helper.Read(block, gcOwningPool(this)); });
}
