#pragma once
// The actions that address widgets of open dialogs as a whole, each naming
// its widget through a widget reference:
// - gcDoUISendMessage delivers a message key to the handlers of a widget
//   or of its dialog with four numbers from its children, the running
//   event's parameters (the addressee as Initiator, the dialog's two
//   objects as participants) and an optional parameter block; its result
//   is the handler's;
// - gcDoUISetFocus moves its dialog's focus to the widget, optionally
//   putting the dialog back on top of its layer first;
// - gcDoUIWidgetForEach runs its body once for every widget in the cells
//   of a widget group, rows first, each cell's widgets in their ring, the
//   widget as the frame's iterator.
//
// Blocks: the send action version 1, the focus action version 3 (read: 2
// and 3; 2 lacks "open first"), the loop version 1.
#include "actions/gcActionPattern.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcDesiredEventParams.h"
#include "ui/gcDesiredUIWidget.h"

class gcDoUISendMessage : public gcArgumentActionT<gcDoUISendMessage> {
    // Type id 514, parent gcAction, created by New.
    C_TYPE(gcDoUISendMessage)

public:
    explicit gcDoUISendMessage(cBase* pOwner);

    // The taking handler's result; 0.0 when none took it or no open dialog
    // is addressed.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUISendMessage> const s_form;

    gcDesiredUIWidgetHelper m_target;
    gcDesiredEnumerationEntry m_message;
    gcActionArguments m_arguments;
    cBasePtrT<gcDesiredEventParams> m_pParams;
    // To the target's dialog even when the target is a widget.
    bool m_bToDialog = false;
};

class gcDoUISetFocus : public gcActionT<gcDoUISetFocus> {
    // Type id 337, parent gcAction, created by New.
    C_TYPE(gcDoUISetFocus)

public:
    explicit gcDoUISetFocus(cBase* pOwner) : gcActionT(pOwner) {}

    // 1.0 when the dialog was asked to focus the widget, 0.0 without the
    // widget or its dialog.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUISetFocus> const s_form;

    gcDesiredUIWidgetHelper m_target;
    // Puts the dialog on top of its layer's stack first.
    bool m_bOpenFirst = false;
};

class gcDoUIWidgetForEach : public gcActionT<gcDoUIWidgetForEach> {
    // Type id 466, parent gcAction, created by New.
    C_TYPE(gcDoUIWidgetForEach)

public:
    explicit gcDoUIWidgetForEach(cBase* pOwner) : gcActionT(pOwner), m_body(this) {}

    // The frame's result after the last pass; 0.0 when the body never ran
    // or the target is not a group. A break ends the loop only; a return
    // ends the enclosing list too.
    float Evaluate() const override;
    int GetMaxBranches() const override { return 1; }
    gcExpression* GetBranch(int nIndex) const override { return nIndex == 0 ? m_body.GetFirst() : nullptr; }
    // Replaces the body's first action, deleting nothing.
    void SetBranch(int nIndex, gcExpression* pFirst) override
    {
        if (nIndex == 0)
            m_body.SetFirst(pFirst);
    }
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUIWidgetForEach> const s_form;

    gcDesiredUIWidgetHelper m_target;
    gcExpressionList m_body;
};
