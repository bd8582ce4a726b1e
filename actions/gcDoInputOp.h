#pragma once
// The input actions, each always 0.0:
// - gcDoInputOp operates a remote controller, chosen by its controller
//   mode (the default controller, an entity's player's, an index or a
//   player's): bindings, pointer and accelerometer parameters, pointer and
//   aiming mode, the pointer sprite and the recorded input; op 14 switches
//   the simulated pointer and chooses no controller. The per-controller
//   ops act only on controllers 0 to 3: -1 (no controller found) and any
//   other index a script gives touch nothing.
// - gcDoMouseOp operates the mouse: the drag box, the cursor sprite and the
//   cursor's position.
// - gcDoUserOp signs users in and sets the current user (ids keep their low
//   16 bits).
//
// Blocks: the input action version 5 (read: 2 to 5), the entity reference,
// the controller mode (5), op, analog, axis, axis element and button, the
// index value (5), the first and second values (3), the sprite reference
// (4); a block before version 5 then has op 11 made op 9 and op 13 made op
// 12, on an indexed controller whose index the first value was. The mouse
// action version 3 (read: 2 and 3): op, colour, material handle, sprite
// reference, the x and y values (3). The user action version 1 (read:
// exactly 1): op, value.
#include "actions/gcActionPattern.h"
#include "render/eMaterial.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredPoint.h"

#include <cstdint>

class gcDoInputOp : public gcActionT<gcDoInputOp> {
    // Type id 529, parent gcAction, created by New.
    C_TYPE(gcDoInputOp)

public:
    // Values of m_nControllerMode.
    enum : int32_t { ModeDefault = 0, ModeEntity = 1, ModeController = 2, ModePlayer = 3 };
    // Values of m_nOp.
    enum : int32_t {
        Capture = 0,
        BindAnalog = 1,
        BindButton = 2,
        BindButtonAlt = 3,
        BindReset = 4,
        SetAccelParam = 5,
        SetPointerParam = 6,
        ZeroMainAccel = 7,
        ZeroExtAccel = 8,
        EnablePointer = 9,
        EnableAimingMode = 10,
        OldEnablePointer = 11,
        SetPointerSprite = 12,
        OldSetPointerSprite = 13,
        SetSimulatedPointer = 14,
        ResetRecordedData = 15,
    };

    explicit gcDoInputOp(cBase* pOwner);

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    // The controller the mode chooses: -1 when an entity's or a player's
    // has none.
    int GetControllerIndex() const;
    // What a block before version 5 meant by ops 11 and 13.
    void ConvertOldOp();

    static gcActionForm<gcDoInputOp> const s_form;

    gcDesiredEntity m_entity;
    int32_t m_nControllerMode = ModeEntity;
    int32_t m_nOp = Capture;
    // eInputJoystick::eAnalog, eAxis and eAxisElement codes for BindAnalog.
    int32_t m_nAnalog = 0;
    int32_t m_nAxis = 0;
    int32_t m_nAxisElement = 0;
    // eInputJoystick::eButton for the button bindings: the remote's A.
    int32_t m_nButton = 14;
    // Controller index (mode 2) or player index (mode 3).
    gcDesiredValue m_index;
    gcDesiredValue m_first;
    gcDesiredValue m_second;
    gcDesiredSprite m_sprite;
};

class gcDoMouseOp : public gcActionT<gcDoMouseOp> {
    // Type id 524, parent gcAction, created by New.
    C_TYPE(gcDoMouseOp)

public:
    enum : int32_t {
        BeginDrag = 0,
        UpdateDrag = 1,
        EndDrag = 2,
        SetCursorSprite = 3,
        ResetCursorSprite = 4,
        ResetPos = 5,
        MoveCursor = 6,
    };

    explicit gcDoMouseOp(cBase* pOwner) : gcActionT(pOwner), m_sprite(this), m_x(this), m_y(this) {}

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoMouseOp> const s_form;

    int32_t m_nOp = BeginDrag;
    // The drag box's eColor: opaque white.
    uint32_t m_nColour = 0xFFFFFFFFu;
    cHandleT<eMaterial> m_material;
    gcDesiredSprite m_sprite;
    // The cursor's position for MoveCursor, truncated.
    gcDesiredValue m_x;
    gcDesiredValue m_y;
};

class gcDoUserOp : public gcActionT<gcDoUserOp> {
    // Type id 648, parent gcAction, created by New.
    C_TYPE(gcDoUserOp)

public:
    enum : int32_t { SignIn = 0, SetCurrentUser = 1 };

    explicit gcDoUserOp(cBase* pOwner) : gcActionT(pOwner), m_value(this) {}

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoUserOp> const s_form;

    int32_t m_nOp = SignIn;
    gcDesiredValue m_value;
};
