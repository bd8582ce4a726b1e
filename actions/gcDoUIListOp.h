#pragma once
// The control operations:
// - gcDoUIListOp selects an item of a widget list or, on a source that
//   scripts may change, adds, removes, clears and refills its number
//   items; always 0.0;
// - gcDoUIEffect plays a widget's effect or moves the widget in its cell's
//   draw order.
// Both name their control through a widget reference; their texts show the
// operation as "???".
//
// Blocks: the list operation version 2 (read: exactly 2): the reference,
// the number, the operation; the effect version 3 (read: 2 and 3; 2 lacks
// the operation): the reference, the effect, the operation.
#include "actions/gcActionPattern.h"
#include "ui/gcDesiredUIWidget.h"

#include <cstdint>

class gcDoUIListOp : public gcActionT<gcDoUIListOp> {
    // Type id 478, parent gcAction, created by New.
    C_TYPE(gcDoUIListOp)

public:
    // Values of m_nOperation; any other does nothing.
    enum : int32_t {
        OperationSelect = 0,
        OperationAdd = 1,
        OperationRemoveAt = 2,
        OperationClear = 3,
        OperationFill = 4,
        OperationRemoveValue = 5,
    };

    explicit gcDoUIListOp(cBase* pOwner) : gcActionT(pOwner), m_number(this) {}

    // Always 0.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUIListOp> const s_form;

    gcDesiredUIWidgetHelper m_target;
    // An index, an item's value or a count, by the operation.
    gcDesiredValue m_number;
    int32_t m_nOperation = OperationSelect;
};

class gcDoUIEffect : public gcActionT<gcDoUIEffect> {
    // Type id 516, parent gcAction, created by New.
    C_TYPE(gcDoUIEffect)

public:
    // Values of m_nOperation; any other does nothing.
    enum : int32_t {
        OperationPlay = 0,
        OperationPushBack = 1,
        OperationPullForward = 2,
        OperationToEnd = 3,
        OperationToStart = 4,
    };

    explicit gcDoUIEffect(cBase* pOwner) : gcActionT(pOwner) {}

    // 1.0 when the widget was found.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUIEffect> const s_form;

    gcDesiredUIWidgetHelper m_target;
    int32_t m_nOperation = OperationPlay;
    // A gcUIWidget::gcUIEffect, for operation 0.
    int32_t m_nEffect = 0;
};
