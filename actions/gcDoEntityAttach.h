#pragma once
// The placement actions:
// - gcDoEntityAttach hangs an entity under another entity's model (at a
//   named node, else its template's attach node) or takes it off,
//   launching it along its forward axis;
// - gcDoEntityMoveToPoint places an entity at once ("Snap") or over a time
//   ("Lerp") at a frame taken from a point, an entity's node, the event's
//   location or a camera, with orientation sources, angle overrides and
//   offsets along the frame's axes; an entity this console does not control
//   is moved by its controlling console when the action forwards;
// - gcDoEntityResetOrientation straightens an entity to the world axes;
// - gcDoEntitySetScale scales an entity's model along chosen axes.
//
// Blocks: the attach version 5 (read: exactly 5): operation, entity,
// parent, node name, node index, speed; the move version 7 (read: 5 to 7):
// entity, point, target entity, time, offset-frame heading and pitch, the
// right, forward and up offsets, mode, flags, node name, node index,
// network byte, then (from 6) the two sources, the offset-frame roll and
// the final heading, pitch and roll, then (7) the camera; the reset
// version 1: entity; the scale version 4: entity, scale, axes.
#include "actions/gcActionPattern.h"
#include "camera/gcDesiredCamera.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredPoint.h"

#include <cstdint>

class gcEntity;

class gcDoEntityAttach : public gcActionT<gcDoEntityAttach> {
    // Type id 342, parent gcAction, created by New.
    C_TYPE(gcDoEntityAttach)

public:
    // Values of m_nOperation; any other does nothing.
    enum : int32_t {
        OperationAttach = 0,
        OperationDetach = 1,
    };

    explicit gcDoEntityAttach(cBase* pOwner) : gcActionT(pOwner), m_nodeIndex(this), m_speed(this) {}

    // 0.0 without an entity this console controls; else 1.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityAttach> const s_form;

    int32_t m_nOperation = OperationAttach;
    gcDesiredEntity m_entity{this};
    gcDesiredEntity m_parent{this, gcDesiredEntityHelper::EntityNone};
    // The parent's node: the name, then the truncated index when set.
    cName m_node;
    gcDesiredValue m_nodeIndex;
    // Detach: the launch speed along the entity's forward axis.
    gcDesiredValue m_speed;
};

class gcDoEntityMoveToPoint : public gcActionT<gcDoEntityMoveToPoint> {
    // Type id 220, parent gcAction, created by New.
    C_TYPE(gcDoEntityMoveToPoint)

public:
    // Values of m_nMode; any other does nothing.
    enum : int32_t {
        ModePoint = 0,
        ModeEntityNode = 1,
        ModeEventLocation = 2,
        ModeCamera = 3,
    };
    // Values of the two sources.
    enum : int32_t {
        SourceOwn = 0,
        SourceTarget = 1,
        // The final source only: the offset frame's angles.
        SourceOffsetFrame = 2,
    };
    // Bits of m_nFlags.
    static constexpr uint32_t s_nTimed = 0x01;
    static constexpr uint32_t s_nRaiseWorld = 0x02;
    static constexpr uint32_t s_nKeepOrientation = 0x04;
    static constexpr uint32_t s_nFixedFrame = 0x08;
    static constexpr uint32_t s_nRaiseUp = 0x10;

    explicit gcDoEntityMoveToPoint(cBase* pOwner);

    // 0.0 without an entity, for an attached one, a target that resolves to
    // none or another mode; else 1.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityMoveToPoint> const s_form;

    gcDesiredEntity m_entity{this};
    gcDesiredPoint m_point{this};
    gcDesiredEntity m_targetEntity{this};
    gcDesiredCamera m_camera{this};
    // Seconds.
    gcDesiredValue m_time;
    gcDesiredValue m_offsetHeading;
    gcDesiredValue m_offsetPitch;
    gcDesiredValue m_offsetRoll;
    gcDesiredValue m_rightOffset;
    gcDesiredValue m_forwardOffset;
    gcDesiredValue m_upOffset;
    gcDesiredValue m_finalHeading;
    gcDesiredValue m_finalPitch;
    gcDesiredValue m_finalRoll;
    int32_t m_nMode = ModePoint;
    // Another code than those named takes the target's angles.
    int32_t m_nOffsetSource = SourceTarget;
    // Another code than those named takes the offset frame's angles.
    int32_t m_nFinalSource = SourceOffsetFrame;
    uint32_t m_nFlags = 0;
    // Mode 1: the target's node; empty names its origin.
    cName m_node;
    gcDesiredValue m_nodeIndex;
    bool m_bNetwork = false;
};

class gcDoEntityResetOrientation : public gcActionT<gcDoEntityResetOrientation> {
    // Type id 619, parent gcAction, created by New.
    C_TYPE(gcDoEntityResetOrientation)

public:
    explicit gcDoEntityResetOrientation(cBase* pOwner) : gcActionT(pOwner) {}

    // 0.0 without an entity this console controls; else 1.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityResetOrientation> const s_form;

    gcDesiredEntity m_entity{this};
};

class gcDoEntitySetScale : public gcActionT<gcDoEntitySetScale> {
    // Type id 205, parent gcAction, created by New.
    C_TYPE(gcDoEntitySetScale)

public:
    // The smallest scale stored.
    static constexpr float s_fMinScale = 0.00001f;

    explicit gcDoEntitySetScale(cBase* pOwner) : gcActionT(pOwner), m_scale(this) {}

    // 0.0 without an entity this console controls; else 1.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;
    // The model's scale-axis bits (0x20 X, 0x40 Y, 0x80 Z) of an axis code.
    static uint8_t AxisBits(int32_t nAxes);

    static gcActionForm<gcDoEntitySetScale> const s_form;

    gcDesiredEntity m_entity{this};
    gcDesiredValue m_scale;
    // 0 all axes, 1 X, 2 Y, 3 Z, 4 X and Y, 5 Y and Z, 6 X and Z; another
    // code all axes.
    int32_t m_nAxes = 0;
};
