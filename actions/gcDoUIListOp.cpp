#include "actions/gcDoUIListOp.h"

#include "core/cListSubscriber.h"
#include "ui/gcUIWidgetList.h"

#include <bit>

C_TYPE_DEFINE(gcDoUIListOp, gcAction, .m_nTypeId = 478);
C_TYPE_DEFINE(gcDoUIEffect, gcAction, .m_nTypeId = 516);

namespace {

using ListOp = gcDoUIListOp;
using Effect = gcDoUIEffect;

constexpr gcActionField<ListOp> s_listFields[] = {
    gcField<&ListOp::m_target>(),
    gcField<&ListOp::m_number>(),
    gcField<&ListOp::m_nOperation>(),
};
constexpr gcActionField<Effect> s_effectFields[] = {
    gcField<&Effect::m_target>(),
    gcField<&Effect::m_nEffect>(),
    gcField<&Effect::m_nOperation>(3),
};

// A number item as a source of numbers keeps it: its float's 32 bits.
void* NumberItem(float fValue) { return reinterpret_cast<void*>(uintptr_t{std::bit_cast<uint32_t>(fValue)}); }

} // namespace

gcActionForm<ListOp> const gcDoUIListOp::s_form{2, 2, 2, s_listFields};
gcActionForm<Effect> const gcDoUIEffect::s_form{3, 2, 3, s_effectFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<ListOp>("gcDoUIListOp"),
    gcActionClassOf<Effect>("gcDoUIEffect"),
};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// ---------------------------------------------------------------------------
// Lists

float gcDoUIListOp::Evaluate() const
{
    auto* const pList = static_cast<gcUIWidgetList*>(m_target.GetWidget(gcUIWidgetList::Type(), true));
    cListSubscriber* const pSource = pList ? pList->GetSource() : nullptr;
    if (!pSource)
        return 0.0f;
    if (m_nOperation != OperationSelect) {
        if (!pSource->IsModifiable())
            return 0.0f;
        pSource->Attach();
    }
    switch (m_nOperation) {
    case OperationSelect: {
        // The selection needs the list effectively enabled: a disabled list
        // is selected all the same.
        uint32_t const nFlags = pList->m_nFlags;
        pList->m_nFlags |= gcUIWidget::s_nEffectivelyEnabled;
        pList->SelectItem(gcValueToInt(m_number), true);
        pList->m_nFlags =
            (pList->m_nFlags & ~gcUIWidget::s_nEffectivelyEnabled) | (nFlags & gcUIWidget::s_nEffectivelyEnabled);
        break;
    }
    case OperationAdd: pSource->OnAdded(NumberItem(m_number.Evaluate())); break;
    case OperationRemoveAt: {
        // Only an item the source holds: a removal past the list would
        // lower the count of a source that does not check.
        int const nIndex = gcValueToInt(m_number);
        if (nIndex >= 0 && nIndex < pSource->m_nCount)
            pSource->OnRemoved(pSource->GetItem(nIndex));
        break;
    }
    case OperationClear: pSource->OnCleared(); break;
    case OperationFill: {
        int const nCount = gcValueToInt(m_number);
        if (pSource->m_nCount != nCount) {
            pSource->OnCleared();
            for (int i = 0; i < nCount; ++i)
                pSource->OnAdded(NumberItem(static_cast<float>(i)));
        }
        break;
    }
    case OperationRemoveValue: {
        void* const pItem = NumberItem(m_number.Evaluate());
        if (pSource->GetIndex(pItem) >= 0)
            pSource->OnRemoved(pItem);
        break;
    }
    default: break;
    }
    return 0.0f;
}

void gcDoUIListOp::GetText(char* pBuffer) const
{
    gcAppendWidgetText(pBuffer, m_target);
    AppendText(pBuffer, ".\?\?\?( ");
    gcAppendValueText(pBuffer, m_number);
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Effects

float gcDoUIEffect::Evaluate() const
{
    gcUIWidget* const pWidget = m_target.GetWidget(gcUIWidget::Type(), true);
    if (!pWidget)
        return 0.0f;
    switch (m_nOperation) {
    case OperationPlay: pWidget->PlayEffect(static_cast<gcUIWidget::gcUIEffect>(m_nEffect)); break;
    case OperationPushBack: pWidget->PushPull(false); break;
    case OperationPullForward: pWidget->PushPull(true); break;
    case OperationToEnd:
        while (pWidget->PushPull(false)) {}
        break;
    case OperationToStart:
        while (pWidget->PushPull(true)) {}
        break;
    default: break;
    }
    return 1.0f;
}

void gcDoUIEffect::GetText(char* pBuffer) const
{
    gcAppendWidgetText(pBuffer, m_target);
    AppendText(pBuffer, m_nOperation == OperationPlay ? ".Effect( \?\?\? )" : ".\?\?\?( )");
}
