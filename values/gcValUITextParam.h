#pragma once
// The widget text-parameter, dialog-variable and list values: a text
// control's parameters (the numbers shown inside its text), a dialog's
// script-visible state with a few widget properties, and a list's item
// count, selection, scroll place and item keys. Each names its widget or
// dialog by a widget reference looked up at every evaluation.
//
// Blocks (the value's base blocks first, then the widget reference's):
// - gcValUITextParam, version 3 (read: 2, 3): the index child; a version-2
//   block holds a 32-bit index instead, read as a number child (0: unset).
// - gcValUIVar, version 2 (read: exactly 2): the selector.
// - gcValUIListInfo, version 2 (read: exactly 2): the selector, the
//   argument child.
#include "ui/gcDesiredUIWidget.h"
#include "values/gcValuePattern.h"

#include <cstdint>

class gcValUITextParam : public gcValueT<gcValUITextParam, gcLValue> {
    // Type id 151, parent gcLValue, created by New.
    C_TYPE(gcValUITextParam)

public:
    explicit gcValUITextParam(cBase* pOwner) : gcValueT(pOwner), m_index(this) {}

    // The text control's parameter at the index (truncated toward zero);
    // 0.0 outside the parameters or without a text control.
    float Evaluate() const override;
    // Stores a changed parameter and marks the layout dirty; the
    // parameters never grow here.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValUITextParam> const s_form;

    gcDesiredUIWidgetHelper m_widget;
    // Unset reads parameter 0.
    gcDesiredValue m_index;
};

class gcValUIVar : public gcValueT<gcValUIVar, gcLValue> {
    // Type id 152, parent gcLValue, created by New.
    C_TYPE(gcValUIVar)

public:
    // The codes as scripts store them: the parameters (0, 9, 11) and the
    // variables (5, 10, 12) are not in order.
    enum gcSelector : int32_t {
        Param1 = 0,
        // The return value a close passes.
        Return = 1,
        // Seconds since the dialog was shown.
        TimeShown = 2,
        // Characters of a text control's current text.
        TextLength = 3,
        // 0.0 until the dialog's first update has sent its first-update
        // message.
        Initialized = 4,
        Var1 = 5,
        // Flag 0x8 of the dialog's flags word.
        UserFlag = 6,
        IsOpen = 7,
        // The dialog is its layer's focused dialog.
        HasFocus = 8,
        Param2 = 9,
        Var2 = 10,
        Param3 = 11,
        Var3 = 12,
        Focusable = 13,
        MouseOver = 14,
        // A text control's layout width (16-bit).
        LayoutWidth = 15,
        Password = 16,
    };

    explicit gcValUIVar(cBase* pOwner) : gcValueT(pOwner) {}

    // Selectors 3 and 13 to 16 read the widget (3, 15 and 16 a text
    // control), every other one the dialog; 0.0 when that is not found.
    float Evaluate() const override;
    // Writes the parameters, the return value, the variables, the user
    // flag, the layout width and the password flag; the rest are read only.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValUIVar> const s_form;

    gcDesiredUIWidgetHelper m_widget;
    // A gcSelector.
    int32_t m_nSelector = Param1;
};

class gcValUIListInfo : public gcValueT<gcValUIListInfo> {
    // Type id 497, parent gcValue, created by New.
    C_TYPE(gcValUIListInfo)

public:
    enum gcSelector : int32_t {
        ItemCount = 0,
        // -1.0 when nothing is selected.
        Selection = 1,
        // -1.0 when nothing is shown.
        FirstVisible = 2,
        NumVisible = 3,
        // The item key at the argument's index, as the result's bits.
        Item = 4,
        // The index of the key whose bits the argument carries.
        IndexOf = 5,
    };

    explicit gcValUIListInfo(cBase* pOwner) : gcValueT(pOwner), m_argument(this) {}

    // The list source's fact; 0.0 without a list or a source.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValUIListInfo> const s_form;

    gcDesiredUIWidgetHelper m_widget;
    // A gcSelector.
    int32_t m_nSelector = Selection;
    // The index or key of Item and IndexOf.
    gcDesiredValue m_argument;
};
