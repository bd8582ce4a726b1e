#pragma once
// The control operations and fading:
// - gcDoUIEditBoxOp appends or inserts a text in an edit box, deletes a
//   character at or before its cursor, or sets or moves the cursor;
// - gcDoUIListOp selects an item of a widget list or, on a source that
//   scripts may change, adds, removes, clears and refills its number
//   items; always 0.0;
// - gcDoUIEffect plays a widget's effect or moves the widget in its cell's
//   draw order;
// - gcDoUIFade starts the screen or band fader of a camera's or the
//   full-screen layer; the fader runs its OnCompleted when the fade ends.
// The first three name their control through a widget reference; their
// texts show the operation as "???".
//
// A fader keeps a pointer to the fade's OnCompleted; the layer forgets it
// when the action's pool goes (gcUI::OnMemPoolReset).
//
// Blocks: the edit-box operation version 2 (read: exactly 2): the
// reference, the operation, the text, the number; the list operation
// version 2 (read: exactly 2): the reference, the number, the operation;
// the effect version 3 (read: 2 and 3; 2 lacks the operation): the
// reference, the effect, the operation; the fade version 4 (read: 3 and 4;
// 3 lacks the size): the fader, the flags, the camera reference, the
// material, the duration, the size, OnCompleted, the object, the argument
// array.
#include "actions/gcActionPattern.h"
#include "camera/gcDesiredCamera.h"
#include "ui/gcDesiredUIWidget.h"

#include <cstdint>

class eMaterial;

class gcDoUIEditBoxOp : public gcActionT<gcDoUIEditBoxOp> {
    // Type id 372, parent gcAction, created by New.
    C_TYPE(gcDoUIEditBoxOp)

public:
    // Values of m_nOperation; any other does nothing.
    enum : int32_t {
        OperationAppend = 0,
        OperationInsert = 1,
        OperationDelete = 2,
        OperationBackspace = 3,
        OperationSetCursor = 4,
        OperationMoveCursor = 5,
    };

    explicit gcDoUIEditBoxOp(cBase* pOwner) : gcActionT(pOwner), m_pText(this), m_number(this) {}

    // 1.0 when the edit box was found, 0.0 without one or, for operations
    // 0 and 1, without a text.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUIEditBoxOp> const s_form;

    gcDesiredUIWidgetHelper m_target;
    int32_t m_nOperation = OperationBackspace;
    // For operations 0 and 1; none when absent.
    cBasePtrT<gcStringValue> m_pText;
    // For operations 4 and 5.
    gcDesiredValue m_number;
};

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

class gcDoUIFade : public gcArgumentActionT<gcDoUIFade> {
    // Type id 353, parent gcAction, created by New.
    C_TYPE(gcDoUIFade)

public:
    // Bits of m_nFlags.
    static constexpr uint32_t s_nFullscreen = 0x1;
    static constexpr uint32_t s_nFadeIn = 0x2;
    static constexpr uint32_t s_nRestart = 0x4;
    // Values of m_nFader; any other does nothing.
    enum : int32_t {
        FaderScreen = 0,
        FaderBand = 1,
    };

    explicit gcDoUIFade(cBase* pOwner)
        : gcArgumentActionT(pOwner), m_duration(this), m_size(this), m_pObject(this), m_arguments(this)
    {
    }

    // 1.0 when a fade was started.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUIFade> const s_form;

    int32_t m_nFader = FaderScreen;
    uint32_t m_nFlags = s_nFullscreen | s_nFadeIn;
    // The camera whose layer fades without flag 0x1.
    gcDesiredCamera m_camera{this};
    cHandleT<eMaterial> m_material;
    // Seconds.
    gcDesiredValue m_duration;
    // The band size.
    gcDesiredValue m_size;
    gcEvent m_onCompleted{this, "OnCompleted"};
    // Its object is OnCompleted's initiator; none when absent.
    cBasePtrT<gcDesiredObject> m_pObject;
    // Child 0: OnCompleted's first parameter.
    gcActionArgumentsT<1> m_arguments;
};
