/*
 * Reads and partly writes live UI state for scripts: the numbers a text control shows, a dialog's
 * state, and a list's items. Each Evaluate or Set resolves its widget reference first, then picks
 * the quantity by index or selector, and gives 0.0 or does nothing when the lookup fails. The
 * field tables and forms drive storage through gcValueT, and a registrar adds the classes to the
 * shared class list at start-up. Writes to a text control mark its size dirty only after a real
 * change.
 */
#include "values/gcValUITextParam.h"

#include "core/cListSubscriber.h"
#include "core/cStr.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUITextControl.h"
#include "ui/gcUIWidgetList.h"
#include "values/gcValUIPosition.h"

#include <bit>

C_TYPE_DEFINE(gcValUITextParam, gcLValue, .m_nTypeId = 151);
C_TYPE_DEFINE(gcValUIVar, gcLValue, .m_nTypeId = 152);
C_TYPE_DEFINE(gcValUIListInfo, gcValue, .m_nTypeId = 497);

namespace {

using TextParam = gcValUITextParam;
using Var = gcValUIVar;
using ListInfo = gcValUIListInfo;

// Version 2 stores the index as an integer: read, a non-zero one becomes a
// number child in the value's pool, and 0 leaves the index unset.
void WriteIndexInteger(TextParam const& v, cWriteBlock& block)
{
    // Any index expression is reduced to its present number here: one that evaluates to 2.7 is
    // stored as 2, and the expression itself is not.
    block.Write(static_cast<int32_t>(gcValueToInt(v.m_index)));
}
void ReadIndexInteger(TextParam& v, cReadBlock& block)
{
    int32_t nIndex = 0;
    block.Read(nIndex);
    if (nIndex == 0) {
        v.m_index.Set(nullptr);
        return;
    }
    auto* const pNumber = static_cast<gcValNumber*>(gcValNumber::New(gcOwningPool(&v), &v));
    // A failed creation falls through to Set(nullptr), so the index ends up unset and reads
    // parameter 0; otherwise a stored 5 becomes 5.0, which gcValueToInt turns back into 5.
    if (pNumber)
        pNumber->SetValue(static_cast<float>(nIndex));
    v.m_index.Set(pNumber);
}

// The second and third entries store the same index for different versions, so a block holds one
// form or the other, never both. Entry order is the stored order.
constexpr gcActionField<TextParam> s_textParamFields[] = {
    gcField<&TextParam::m_widget>(),
    {2, 2, &WriteIndexInteger, &ReadIndexInteger, nullptr, nullptr},
    gcField<&TextParam::m_index>(3),
};
constexpr gcActionField<Var> s_varFields[] = {gcField<&Var::m_widget>(), gcField<&Var::m_nSelector>()};
constexpr gcActionField<ListInfo> s_listInfoFields[] = {
    gcField<&ListInfo::m_widget>(),
    gcField<&ListInfo::m_nSelector>(),
    gcField<&ListInfo::m_argument>(),
};

// The dialog's script flag.
constexpr uint32_t kUserFlag = 0x8;

float Flag(bool b) { return b ? 1.0f : 0.0f; }

gcUITextControl* TextControl(gcDesiredUIWidgetHelper const& widget)
{
    return static_cast<gcUITextControl*>(widget.GetWidget(gcUITextControl::Type(), true));
}

// The text parameter the index names; null outside the parameters.
float* Parameter(gcUITextControl& control, gcDesiredValue const& index)
{
    // With three parameters, an index of 2.9 gives the third and 3.0 gives null; -0.5 truncates to
    // 0 and so still names the first.
    int const nIndex = gcValueToInt(index);
    return nIndex >= 0 && nIndex < control.m_parameters.GetSize() ? &control.m_parameters[nIndex] : nullptr;
}

bool IsWidgetSelector(int32_t nSelector)
{
    // Both Evaluate and Set route by this list. A selector handled in EvaluateWidget but left out
    // here would go to the dialog and read 0.0.
    return gcIsOneOf(nSelector, {Var::TextLength, Var::Focusable, Var::MouseOver, Var::LayoutWidth, Var::Password});
}

// The show parameter (0 to 2) or dialog variable (0 to 2) a selector
// names; -1 for the others.
int ShowParam(int32_t nSelector)
{
    switch (nSelector) {
    case Var::Param1: return 0;
    case Var::Param2: return 1;
    case Var::Param3: return 2;
    default: return -1;
    }
}
int Variable(int32_t nSelector)
{
    switch (nSelector) {
    case Var::Var1: return 0;
    case Var::Var2: return 1;
    case Var::Var3: return 2;
    default: return -1;
    }
}

float EvaluateDialog(gcUIDialog const& dialog, int32_t nSelector)
{
    if (int const nParam = ShowParam(nSelector); nParam >= 0)
        return dialog.GetShowParam(nParam);
    if (int const nVariable = Variable(nSelector); nVariable >= 0)
        return dialog.GetVariable(nVariable);
    switch (nSelector) {
    case Var::Return: return dialog.GetReturnValue();
    case Var::TimeShown: return static_cast<float>(dialog.GetTimeShown().m_nTicks) * cTimeValue::SECONDS_PER_TICK;
    case Var::Initialized: return Flag((dialog.GetState() & gcUIDialog::s_nFirstUpdatePending) == 0);
    case Var::UserFlag: return Flag((dialog.GetFlags() & kUserFlag) != 0);
    case Var::IsOpen: return Flag(dialog.GetUI() != nullptr);
    // A dialog without a UI has no focus; testing GetUI first also keeps the second call from
    // going through null.
    case Var::HasFocus: return Flag(dialog.GetUI() && dialog.GetUI()->GetFocusedDialog() == &dialog);
    default: return 0.0f;
    }
}

float EvaluateWidget(gcDesiredUIWidgetHelper const& widget, int32_t nSelector)
{
    // These two are asked of the plain widget class, not of a text control, so they must return
    // before the text-control lookup below.
    if (nSelector == Var::Focusable || nSelector == Var::MouseOver) {
        gcUIWidget const* const pWidget = widget.GetWidget(gcUIWidget::Type(), true);
        if (!pWidget)
            return 0.0f;
        return Flag(pWidget->GetWidgetFlag(nSelector == Var::Focusable ? gcUIWidget::s_nFocusable
                                                                       : gcUIWidget::s_nPointerOver));
    }
    gcUITextControl const* const pText = TextControl(widget);
    if (!pText)
        return 0.0f;
    switch (nSelector) {
    case Var::TextLength: {
        char16_t const* const pShown = pText->GetText();
        return pShown ? static_cast<float>(cStrLength(pShown)) : 0.0f;
    }
    case Var::LayoutWidth: return static_cast<float>(pText->m_nWrapWidth);
    case Var::Password: return Flag(pText->IsPassword());
    default: return 0.0f;
    }
}

// An item key as the list's opaque item, and back (32 bits wide).
void* ItemOfKey(uint32_t nKey) { return reinterpret_cast<void*>(uintptr_t{nKey}); }
uint32_t KeyOfItem(void* pItem) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pItem)); }

} // namespace

gcActionForm<gcValUITextParam> const gcValUITextParam::s_form{3, 2, 3, s_textParamFields};
gcActionForm<gcValUIVar> const gcValUIVar::s_form{2, 2, 2, s_varFields};
gcActionForm<gcValUIListInfo> const gcValUIListInfo::s_form{2, 2, 2, s_listInfoFields};

namespace {
gcValueClass const s_classes[] = {
    gcValueClassOf<gcValUITextParam, gcLValue>("gcValUITextParam"),
    gcValueClassOf<gcValUIVar, gcLValue>("gcValUIVar"),
    gcValueClassOf<gcValUIListInfo>("gcValUIListInfo"),
};
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

float gcValUITextParam::Evaluate() const
{
    gcUITextControl* const pControl = TextControl(m_widget);
    float const* const pParameter = pControl ? Parameter(*pControl, m_index) : nullptr;
    return pParameter ? *pParameter : 0.0f;
}

void gcValUITextParam::Set(float fValue)
{
    gcUITextControl* const pControl = TextControl(m_widget);
    float* const pParameter = pControl ? Parameter(*pControl, m_index) : nullptr;
    // Equal values return early so that a script writing the same number every frame causes no new
    // layout. NaN never compares equal, so it is stored and marks the layout dirty on each call.
    if (!pParameter || *pParameter == fValue)
        return;
    *pParameter = fValue;
    pControl->SetSizeDirty();
}

void gcValUITextParam::GetText(char* pBuffer) const
{
    gcAppendWidgetText(pBuffer, m_widget);
    AppendText(pBuffer, ".TextParam[");
    m_index.GetText(pBuffer);
    AppendText(pBuffer, "]");
}

float gcValUIVar::Evaluate() const
{
    if (IsWidgetSelector(m_nSelector))
        return EvaluateWidget(m_widget, m_nSelector);
    gcUIDialog* const pDialog = m_widget.GetDialog(true);
    return pDialog ? EvaluateDialog(*pDialog, m_nSelector) : 0.0f;
}

void gcValUIVar::Set(float fValue)
{
    bool const bOn = fValue != 0.0f;
    // These two are the writable widget selectors, so they must be taken before the
    // IsWidgetSelector test below, which drops the whole group.
    if (m_nSelector == LayoutWidth || m_nSelector == Password) {
        gcUITextControl* const pText = TextControl(m_widget);
        if (!pText)
            return;
        if (m_nSelector == LayoutWidth) {
            // The low 16 bits of the truncated number.
            auto const nWidth = static_cast<int16_t>(cTruncSatNaNMin<int>(fValue));
            // Compared after narrowing: 70000.0 becomes 4464 (70000 - 65536), and repeating that
            // write is then seen as no change.
            if (nWidth == pText->m_nWrapWidth)
                return;
            pText->m_nWrapWidth = nWidth;
        } else {
            if (bOn == pText->IsPassword())
                return;
            pText->m_nTextFlags = static_cast<uint16_t>(bOn ? pText->m_nTextFlags | gcUITextControl::s_nPassword
                                                            : pText->m_nTextFlags & ~gcUITextControl::s_nPassword);
        }
        pText->SetSizeDirty();
        return;
    }
    if (IsWidgetSelector(m_nSelector))
        return;
    gcUIDialog* const pDialog = m_widget.GetDialog(true);
    if (!pDialog)
        return;
    // TimeShown, Initialized, IsOpen and HasFocus match no branch and are left alone. The user
    // flag is set by rewriting the flags word with its other bits kept; any non-zero number,
    // negative or NaN included, turns it on.
    if (int const nParam = ShowParam(m_nSelector); nParam >= 0)
        pDialog->SetShowParam(nParam, fValue);
    else if (int const nVariable = Variable(m_nSelector); nVariable >= 0)
        pDialog->SetVariable(nVariable, fValue);
    else if (m_nSelector == Return)
        pDialog->SetReturnValue(fValue);
    else if (m_nSelector == UserFlag)
        pDialog->SetFlags(bOn ? pDialog->GetFlags() | kUserFlag : pDialog->GetFlags() & ~kUserFlag);
}

void gcValUIVar::GetText(char* pBuffer) const { gcAppendWidgetSelectorText(pBuffer, m_widget); }

float gcValUIListInfo::Evaluate() const
{
    auto const* const pList = static_cast<gcUIWidgetList const*>(m_widget.GetWidget(gcUIWidgetList::Type(), true));
    cListSubscriber const* const pSource = pList ? pList->GetSource() : nullptr;
    if (!pSource)
        return 0.0f;
    switch (m_nSelector) {
    case ItemCount: return static_cast<float>(pSource->m_nCount);
    case Selection: return static_cast<float>(pSource->m_nSelected);
    case FirstVisible: return static_cast<float>(pSource->m_nFirstVisible);
    case NumVisible: return static_cast<float>(pSource->m_nNumVisible);
    // The key travels as raw bits, since a float holds every whole number exactly only up to 2^24:
    // converting 16777217 would give 16777216. The result is not a number to calculate with; key
    // 0x3F800000, for example, reads as 1.0.
    case Item: return std::bit_cast<float>(KeyOfItem(pSource->GetItem(gcValueToInt(m_argument))));
    // Reverses Item: the argument is taken with Evaluate, not gcValueToInt, because truncating
    // would destroy the key's bits. An argument of 1.0 looks up key 0x3F800000.
    case IndexOf:
        return static_cast<float>(pSource->GetIndex(ItemOfKey(std::bit_cast<uint32_t>(m_argument.Evaluate()))));
    default: return 0.0f;
    }
}

void gcValUIListInfo::GetText(char* pBuffer) const
{
    gcAppendWidgetSelectorText(pBuffer, m_widget);
    if (m_nSelector == Item || m_nSelector == IndexOf) {
        AppendText(pBuffer, "[");
        m_argument.GetText(pBuffer);
        AppendText(pBuffer, "]");
    }
}
