#pragma once
// The widget flag and opacity values: settable script values that read and
// change a check box's checked flag, a widget's enabled and visible states
// and a widget's (else its dialog's) opacity. Each names its widget by a
// widget reference looked up at every evaluation, so it follows a shared
// dialog to whichever live copy is open.
//
// The flags read the effective states (a widget in a disabled or hidden
// group reads 0.0) and set the widget's own flag; any number but 0.0 sets
// (a NaN too).
//
// Block, version 2 (read: exactly 2): the settable-value block, then the
// widget reference's block.
#include "ui/gcDesiredUIWidget.h"
#include "values/gcValuePattern.h"

class gcValUIChecked : public gcValueT<gcValUIChecked, gcLValue> {
    // Type id 144, parent gcLValue, created by New.
    C_TYPE(gcValUIChecked)

public:
    explicit gcValUIChecked(cBase* pOwner) : gcValueT(pOwner) {}

    // The check box's checked flag; 0.0 without a check box.
    float Evaluate() const override;
    // Checks or clears the check box: its handlers hear of a change only.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValUIChecked> const s_form;

    gcDesiredUIWidgetHelper m_widget;
};

class gcValUIEnabled : public gcValueT<gcValUIEnabled, gcLValue> {
    // Type id 147, parent gcLValue, created by New.
    C_TYPE(gcValUIEnabled)

public:
    explicit gcValUIEnabled(cBase* pOwner) : gcValueT(pOwner) {}

    float Evaluate() const override;
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValUIEnabled> const s_form;

    gcDesiredUIWidgetHelper m_widget;
};

class gcValUIVisible : public gcValueT<gcValUIVisible, gcLValue> {
    // Type id 148, parent gcLValue, created by New.
    C_TYPE(gcValUIVisible)

public:
    explicit gcValUIVisible(cBase* pOwner) : gcValueT(pOwner) {}

    float Evaluate() const override;
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValUIVisible> const s_form;

    gcDesiredUIWidgetHelper m_widget;
};

class gcValUIOpacity : public gcValueT<gcValUIOpacity, gcLValue> {
    // Type id 149, parent gcLValue, created by New.
    C_TYPE(gcValUIOpacity)

public:
    explicit gcValUIOpacity(cBase* pOwner) : gcValueT(pOwner) {}

    // The widget's opacity times its effects' alpha, else the dialog's
    // opacity; 0.0 when neither is found.
    float Evaluate() const override;
    // Clamped to 0 to 1: the widget's opacity byte (255 times it, truncated;
    // its effects' alpha stays), else the dialog's opacity.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValUIOpacity> const s_form;

    gcDesiredUIWidgetHelper m_widget;
};
