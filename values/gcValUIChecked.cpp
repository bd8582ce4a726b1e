/*
 * Lets scripts read and write a check box's mark and a widget's enabled, visible and opacity
 * settings as floats. The four types share one pattern: resolve the stored reference to a live
 * widget, then read or change it, with 0.0 or no action when the lookup finds nothing. No widget
 * pointer is kept between calls. The opacity value alone has a second choice, the dialog, when no
 * widget is found.
 */
#include "values/gcValUIChecked.h"

#include "core/cSaturate.h"
#include "ui/gcUICheckBox.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidget.h"

#include <algorithm>

C_TYPE_DEFINE(gcValUIChecked, gcLValue, .m_nTypeId = 144);
C_TYPE_DEFINE(gcValUIEnabled, gcLValue, .m_nTypeId = 147);
C_TYPE_DEFINE(gcValUIVisible, gcLValue, .m_nTypeId = 148);
C_TYPE_DEFINE(gcValUIOpacity, gcLValue, .m_nTypeId = 149);

namespace {

constexpr gcActionField<gcValUIChecked> s_checkedFields[] = {gcField<&gcValUIChecked::m_widget>()};
constexpr gcActionField<gcValUIEnabled> s_enabledFields[] = {gcField<&gcValUIEnabled::m_widget>()};
constexpr gcActionField<gcValUIVisible> s_visibleFields[] = {gcField<&gcValUIVisible::m_widget>()};
constexpr gcActionField<gcValUIOpacity> s_opacityFields[] = {gcField<&gcValUIOpacity::m_widget>()};

// A byte of the widget's as a fraction: the byte times the float 1/255.
constexpr float kPerByte = 1.0f / 255.0f;

float Flag(bool b) { return b ? 1.0f : 0.0f; }

// Asks for the base widget type, so the kind of widget does not matter; the check box value asks
// for its own type instead.
gcUIWidget* Widget(gcDesiredUIWidgetHelper const& widget) { return widget.GetWidget(gcUIWidget::Type(), true); }

// The reference's text and the value's suffix.
void AppendWidgetText(char* pBuffer, gcDesiredUIWidgetHelper const& widget, char const* pSuffix)
{
    gcAppendWidgetText(pBuffer, widget);
    gcExpression::AppendText(pBuffer, pSuffix);
}

} // namespace

gcActionForm<gcValUIChecked> const gcValUIChecked::s_form{2, 2, 2, s_checkedFields};
gcActionForm<gcValUIEnabled> const gcValUIEnabled::s_form{2, 2, 2, s_enabledFields};
gcActionForm<gcValUIVisible> const gcValUIVisible::s_form{2, 2, 2, s_visibleFields};
gcActionForm<gcValUIOpacity> const gcValUIOpacity::s_form{2, 2, 2, s_opacityFields};

namespace {
gcValueClass const s_classes[] = {
    gcValueClassOf<gcValUIChecked, gcLValue>("gcValUIChecked"),
    gcValueClassOf<gcValUIEnabled, gcLValue>("gcValUIEnabled"),
    gcValueClassOf<gcValUIVisible, gcLValue>("gcValUIVisible"),
    gcValueClassOf<gcValUIOpacity, gcLValue>("gcValUIOpacity"),
};
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

float gcValUIChecked::Evaluate() const
{
    // The static_cast relies on the lookup being asked for gcUICheckBox, so the two types must be
    // changed together, here and in Set.
    auto const* const pBox = static_cast<gcUICheckBox const*>(m_widget.GetWidget(gcUICheckBox::Type(), true));
    return pBox ? Flag(pBox->IsChecked()) : 0.0f;
}

void gcValUIChecked::Set(float fValue)
{
    if (auto* const pBox = static_cast<gcUICheckBox*>(m_widget.GetWidget(gcUICheckBox::Type(), true)))
        pBox->Check(fValue != 0.0f);
}

void gcValUIChecked::GetText(char* pBuffer) const { AppendWidgetText(pBuffer, m_widget, ".Checked"); }

float gcValUIEnabled::Evaluate() const
{
    gcUIWidget const* const pWidget = Widget(m_widget);
    // What Set wrote may not read back: after enabling a widget inside a disabled group this still
    // gives 0.0.
    return pWidget ? Flag(pWidget->GetWidgetFlag(gcUIWidget::s_nEffectivelyEnabled)) : 0.0f;
}

void gcValUIEnabled::Set(float fValue)
{
    if (gcUIWidget* const pWidget = Widget(m_widget))
        pWidget->Enable(fValue != 0.0f);
}

void gcValUIEnabled::GetText(char* pBuffer) const { AppendWidgetText(pBuffer, m_widget, ".Enabled"); }

float gcValUIVisible::Evaluate() const
{
    gcUIWidget const* const pWidget = Widget(m_widget);
    return pWidget ? Flag(pWidget->GetWidgetFlag(gcUIWidget::s_nEffectivelyShown)) : 0.0f;
}

void gcValUIVisible::Set(float fValue)
{
    if (gcUIWidget* const pWidget = Widget(m_widget))
        pWidget->Show(fValue != 0.0f);
}

void gcValUIVisible::GetText(char* pBuffer) const { AppendWidgetText(pBuffer, m_widget, ".Visible"); }

float gcValUIOpacity::Evaluate() const
{
    // Each byte is scaled to 0 to 1 before the product is taken: 128 and 128 give about 0.502 *
    // 0.502 = 0.252. Set changes only the first byte, so writing 0.5 while the effect byte is 128
    // reads back as about 0.25.
    if (gcUIWidget const* const pWidget = Widget(m_widget))
        return (static_cast<float>(pWidget->m_nOpacity) * kPerByte) *
            (static_cast<float>(pWidget->m_nEffectOpacity) * kPerByte);
    // Reached only when no widget is found. The dialog's opacity is returned as it is, with no
    // byte to scale.
    gcUIDialog const* const pDialog = m_widget.GetDialog(true);
    return pDialog ? pDialog->GetOpacity() : 0.0f;
}

void gcValUIOpacity::Set(float fValue)
{
    // The clamp keeps 255 times the value within a byte: 0.5 gives 127.5, stored as 127, and 2.0
    // is cut to 1.0 and stored as 255. Both comparisons are false for a NaN, which therefore
    // passes through unchanged.
    float const fClamped = fValue <= 0.0f ? 0.0f : fValue >= 1.0f ? 1.0f : fValue;
    if (gcUIWidget* const pWidget = Widget(m_widget)) {
        // The script's truncation: a NaN makes the widget transparent.
        pWidget->m_nOpacity = static_cast<uint8_t>(std::max(0, cTruncSatNaNMin<int>(255.0f * fClamped)));
        // A widget that was found takes the whole write; the dialog's opacity is left alone.
        return;
    }
    if (gcUIDialog* const pDialog = m_widget.GetDialog(true))
        pDialog->SetOpacity(fClamped);
}

void gcValUIOpacity::GetText(char* pBuffer) const { AppendWidgetText(pBuffer, m_widget, ".Opacity"); }
