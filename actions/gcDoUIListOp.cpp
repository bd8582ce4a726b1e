/*
 * Carries out script operations on user interface widgets: editing the text of an edit box,
 * changing or selecting in a list, playing or reordering a widget, and starting a fade. The first
 * three resolve their target widget by type and stop with 0.0 if there is none. List changes go to
 * the list's source rather than to the widget, and numbers travel there as pointer-sized items
 * that hold the float's bits. A fade picks a layer, then one of its faders, and hands over the
 * material, size, time and completion event.
 */
#include "actions/gcDoUIListOp.h"

#include "camera/gcCamera.h"
#include "core/cListSubscriber.h"
#include "render/eMaterial.h"
#include "ui/gcUI.h"
#include "ui/gcUIEditBox.h"
#include "ui/gcUIWidgetList.h"

#include <bit>
#include <string>

C_TYPE_DEFINE(gcDoUIEditBoxOp, gcAction, .m_nTypeId = 372);
C_TYPE_DEFINE(gcDoUIListOp, gcAction, .m_nTypeId = 478);
C_TYPE_DEFINE(gcDoUIEffect, gcAction, .m_nTypeId = 516);
C_TYPE_DEFINE(gcDoUIFade, gcAction, .m_nTypeId = 353);

namespace {

using EditBoxOp = gcDoUIEditBoxOp;
using ListOp = gcDoUIListOp;
using Effect = gcDoUIEffect;
using Fade = gcDoUIFade;

constexpr gcActionField<EditBoxOp> s_editBoxFields[] = {
    gcField<&EditBoxOp::m_target>(),
    gcField<&EditBoxOp::m_nOperation>(),
    gcField<&EditBoxOp::m_pText>(),
    gcField<&EditBoxOp::m_number>(),
};
constexpr gcActionField<ListOp> s_listFields[] = {
    gcField<&ListOp::m_target>(),
    gcField<&ListOp::m_number>(),
    gcField<&ListOp::m_nOperation>(),
};
// The operation is in the block from version 3 on; a version 2 block holds only the target and the
// effect.
constexpr gcActionField<Effect> s_effectFields[] = {
    gcField<&Effect::m_target>(),
    gcField<&Effect::m_nEffect>(),
    gcField<&Effect::m_nOperation>(3),
};
// The embedded event, copied as the same stored event.
constexpr gcActionField<Fade> OnCompletedField()
{
    // The field's usual copy step is replaced. The GUID is copied after the assignment, so the
    // copy ends up with the source's GUID whatever the assignment did with it.
    gcActionField<Fade> field = gcField<&Fade::m_onCompleted>();
    field.m_pCopy = [](Fade& action, Fade const& source) {
        action.m_onCompleted = source.m_onCompleted;
        action.m_onCompleted.CopyGUID(source.m_onCompleted);
    };
    return field;
}

// The size is in the block from version 4 on; version 3 blocks, which are still read, lack it.
constexpr gcActionField<Fade> s_fadeFields[] = {
    gcField<&Fade::m_nFader>(),   gcField<&Fade::m_nFlags>(),   gcField<&Fade::m_camera>(),
    gcField<&Fade::m_material>(), gcField<&Fade::m_duration>(), gcField<&Fade::m_size>(4),
    OnCompletedField(),           gcField<&Fade::m_pObject>(),  gcField<&Fade::m_arguments>(),
};

// A number item as a source of numbers keeps it: its float's 32 bits.
void* NumberItem(float fValue) { return reinterpret_cast<void*>(uintptr_t{std::bit_cast<uint32_t>(fValue)}); }

} // namespace

gcActionForm<EditBoxOp> const gcDoUIEditBoxOp::s_form{2, 2, 2, s_editBoxFields};
gcActionForm<ListOp> const gcDoUIListOp::s_form{2, 2, 2, s_listFields};
gcActionForm<Effect> const gcDoUIEffect::s_form{3, 2, 3, s_effectFields};
gcActionForm<Fade> const gcDoUIFade::s_form{4, 3, 4, s_fadeFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<EditBoxOp>("gcDoUIEditBoxOp"),
    gcActionClassOf<ListOp>("gcDoUIListOp"),
    gcActionClassOf<Effect>("gcDoUIEffect"),
    gcActionClassOf<Fade>("gcDoUIFade"),
};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// ---------------------------------------------------------------------------
// Edit boxes

float gcDoUIEditBoxOp::Evaluate() const
{
    // The cast relies on GetWidget being asked for this very type; a null result stays null.
    auto* const pBox = static_cast<gcUIEditBox*>(m_target.GetWidget(gcUIEditBox::Type(), true));
    if (!pBox)
        return 0.0f;
    char16_t text[gcStringValue::s_nSetCapacity] = {};
    // Only these two operations need the text, and without one the action stops before it touches
    // the box.
    if (m_nOperation == OperationAppend || m_nOperation == OperationInsert) {
        if (!m_pText.Get())
            return 0.0f;
        m_pText->Get(text, gcStringValue::s_nSetCapacity);
    }
    switch (m_nOperation) {
    case OperationAppend:
        // The array's size counts elements, not characters, so the end is found by scanning for
        // the terminator: "abc" gives position 3. An array without elements has nothing to scan,
        // hence the test.
        if (pBox->m_text.GetSize() > 0)
            pBox->InsertString(text, static_cast<int>(std::char_traits<char16_t>::length(pBox->m_text.GetData())));
        break;
    case OperationInsert: pBox->InsertString(text, -1); break;
    case OperationDelete: pBox->DeleteString(1, -1); break;
    case OperationBackspace:
        // With the cursor at 3 the character at index 2 goes. At 0 nothing stands before the
        // cursor, and 0 - 1 would pass -1, the value OperationDelete uses for its own purpose.
        if (pBox->GetCursorPos() > 0)
            pBox->DeleteString(1, pBox->GetCursorPos() - 1);
        break;
    case OperationSetCursor: pBox->SetCursorPos(gcValueToInt(m_number)); break;
    case OperationMoveCursor: pBox->DeltaCursorPos(gcValueToInt(m_number)); break;
    default: break;
    }
    return 1.0f;
}

void gcDoUIEditBoxOp::GetText(char* pBuffer) const
{
    gcAppendWidgetText(pBuffer, m_target);
    AppendText(pBuffer, ".\?\?\?( ");
    if (m_nOperation == OperationAppend || m_nOperation == OperationInsert) {
        char name[s_nActionArgumentText] = "<none>";
        if (m_pText.Get()) {
            char full[gcExpression::s_nTextCapacity] = "";
            m_pText->GetName(full);
            full[s_nActionArgumentText - 1] = '\0';
            name[0] = '\0';
            AppendText(name, full);
        }
        AppendText(pBuffer, name);
    } else if (m_nOperation == OperationSetCursor || m_nOperation == OperationMoveCursor) {
        gcAppendValueText(pBuffer, m_number);
    }
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Lists

float gcDoUIListOp::Evaluate() const
{
    auto* const pList = static_cast<gcUIWidgetList*>(m_target.GetWidget(gcUIWidgetList::Type(), true));
    // One null test below covers both a missing list and a list without a source.
    cListSubscriber* const pSource = pList ? pList->GetSource() : nullptr;
    if (!pSource)
        return 0.0f;
    // Selecting leaves the source's items alone, so it also works on a source that cannot be
    // modified.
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
        // Only the enabled bit is put back to its old state; whatever SelectItem changed in the
        // other flags is kept.
        pList->m_nFlags =
            (pList->m_nFlags & ~gcUIWidget::s_nEffectivelyEnabled) | (nFlags & gcUIWidget::s_nEffectivelyEnabled);
        break;
    }
    // The item is the number itself dressed as a pointer and must not be dereferenced: 1.0 becomes
    // 0x3F800000 and 0.0 a null pointer.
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
        // Only the count is compared, so a source that already has that many items keeps them as
        // they are. Otherwise it is refilled: 3 gives the items 0.0, 1.0 and 2.0, and 0 or a
        // negative count leaves it empty.
        if (pSource->m_nCount != nCount) {
            pSource->OnCleared();
            for (int i = 0; i < nCount; ++i)
                pSource->OnAdded(NumberItem(static_cast<float>(i)));
        }
        break;
    }
    case OperationRemoveValue: {
        // The number must be turned into an item the same way as when it was added, as the source
        // is searched for the item. 0.0 and -0.0 make different items because their bits differ.
        void* const pItem = NumberItem(m_number.Evaluate());
        if (pSource->GetIndex(pItem) >= 0)
            pSource->OnRemoved(pItem);
        break;
    }
    default: break;
    }
    // Also the result after a successful change, so the script learns nothing from it.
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
        // Moves the widget one step at a time until PushPull reports false; the loop ends only
        // through that result.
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

// ---------------------------------------------------------------------------
// Fading

float gcDoUIFade::Evaluate() const
{
    if (!m_material.Get())
        return 0.0f;
    gcUI* pLayer = &gcUI::s_fullscreenUI;
    // A fullscreen fade uses the shared layer and never looks at the camera; any other fade needs
    // a camera that resolves, as the layer is the camera's own.
    if (!(m_nFlags & s_nFullscreen)) {
        gcCamera* const pCamera = m_camera.Get(true);
        if (!pCamera)
            return 0.0f;
        pLayer = &pCamera->GetUI();
    }
    gcUIFader* pFader = nullptr;
    // An unknown fader ends the action here, before the duration, object, argument and size are
    // evaluated.
    if (m_nFader == FaderScreen)
        pFader = &pLayer->GetScreenFader();
    else if (m_nFader == FaderBand)
        pFader = &pLayer->GetLetterboxFader();
    else
        return 0.0f;
    int const nTicks = gcSecondsToTicks(m_duration.Evaluate());
    // The object is optional: without a reference the handle is made from null and the fade still
    // starts.
    gcDesiredObject const* const pReference = m_pObject.Get();
    cHandle const object(pReference ? dcast<cObject*>(pReference->GetObject(true)) : nullptr);
    // Only the first argument is used. It is evaluated now, when the fade starts, so the fader
    // receives a finished number and not the expression.
    gcExpression const* const pArgument = m_arguments[0];
    float const fArgument = pArgument ? pArgument->Evaluate() : 0.0f;
    float const fSize = m_size.Evaluate();
    // The fader gets the address of this action's own event, not a copy made here.
    pFader->Fade((m_nFlags & s_nFadeIn) != 0, (m_nFlags & s_nRestart) != 0, m_material, fSize, nTicks, &m_onCompleted,
                 object, fArgument);
    return 1.0f;
}

void gcDoUIFade::GetText(char* pBuffer) const
{
    // The cast selects the GetName of cHandle for the material's handle.
    AppendTextF(pBuffer, "Fade%s\?\?\?( %s", (m_nFlags & s_nFadeIn) ? "In" : "Out",
                static_cast<cHandle const&>(m_material).GetName());
    if (m_duration.Get()) {
        AppendText(pBuffer, ", over ");
        gcAppendValueText(pBuffer, m_duration);
        AppendText(pBuffer, " seconds");
    }
    // The event is mentioned only if it holds at least one action.
    if (m_onCompleted.GetActions().GetFirst())
        AppendText(pBuffer, ", onCompleted");
    AppendText(pBuffer, m_arguments[0] ? ", " : " ");
}
