#pragma once
// The values that join entities and world points to the game's cameras:
// where an entity (its model's origin, one of its nodes, or where a shot
// fired from the camera would meet it) lands on screen and how large its
// bounding sphere shows; a coordinate or angle of a point object or of the
// running event's location; whether a camera reference finds a camera; the
// properties of a camera's current motion state (settable); and two retired
// camera values that still read from old data.
//
// Blocks (after the value or settable-value block):
//   gcValEntityScreenValue 4: entity reference, node name, camera
//       reference, selector, point mode, lead speed, spare value, height
//       offset
//   gcValPointValue 1: source, selector, point reference
//   gcValCameraIsValid 1: camera reference
//   gcValCameraVariable 1: camera reference, control flag (byte), selector
//   gcValCameraValue 3, gcValCameraFollowEntity3rdVariable 2: nothing
#include "camera/gcDesiredCamera.h"
#include "core/cName.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredPoint.h"
#include "values/gcValuePattern.h"

#include <cstdint>

class gcValEntityScreenValue : public gcValueT<gcValEntityScreenValue> {
    // Type id 364, parent gcValue, created by New.
    C_TYPE(gcValEntityScreenValue)

public:
    enum gcSelector : int32_t {
        ProjectedX = 0,
        ProjectedY = 1,
        // Viewport pixels across the bounding sphere at the point.
        ProjectedWidth = 2,
        ProjectedHeight = 3,
        // 1.0 when the point is on screen; the projection goes to the
        // running event's temporaries 0 to 2 (x, y, depth x the camera's
        // field-of-view scale), on screen or not.
        Project = 4,
        // The model's bounding radius; needs no camera.
        BoundingRadius = 5,
    };
    // Point modes; any code but NodePoint is InterceptPoint.
    enum gcPointMode : int32_t {
        // The origin or the node, raised by the height offset.
        NodePoint = 0,
        // Where the node (or origin) will be when a shot fired from the
        // camera at the lead speed meets it.
        InterceptPoint = 1,
    };

    explicit gcValEntityScreenValue(cBase* pOwner)
        : gcValueT(pOwner), m_entity(this), m_camera(this), m_leadSpeed(this), m_spare(this), m_heightOffset(this)
    {
    }

    // -1.0 without an entity, without a camera (but for BoundingRadius) or
    // for a selector outside the table.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityScreenValue> const s_form;

    gcDesiredEntity m_entity;
    cName m_node;
    gcDesiredCamera m_camera;
    int32_t m_nSelector = ProjectedX;
    int32_t m_nPointMode = NodePoint;
    // Units per second.
    gcDesiredValue m_leadSpeed;
    // Stored and copied; nothing reads it.
    gcDesiredValue m_spare;
    gcDesiredValue m_heightOffset;
};

class gcValPointValue : public gcValueT<gcValPointValue> {
    // Type id 520, parent gcValue, created by New.
    C_TYPE(gcValPointValue)

public:
    enum gcSource : int32_t { PointObject = 0, EventPoint = 1 };
    enum gcSelector : int32_t { PointHeading = 0, PointPitch = 1, PointRoll = 2, PointX = 3, PointY = 4, PointZ = 5 };

    explicit gcValPointValue(cBase* pOwner) : gcValueT(pOwner), m_point(this) {}

    // The frame's angle (degrees) or coordinate; 0.0 without a frame.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValPointValue> const s_form;

    int32_t m_nSource = PointObject;
    int32_t m_nSelector = PointHeading;
    gcDesiredPoint m_point;
};

class gcValCameraIsValid : public gcValueT<gcValCameraIsValid> {
    // Type id 455, parent gcValue, created by New.
    C_TYPE(gcValCameraIsValid)

public:
    explicit gcValCameraIsValid(cBase* pOwner) : gcValueT(pOwner), m_camera(this) {}

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValCameraIsValid> const s_form;

    gcDesiredCamera m_camera;
};

class gcValCameraVariable : public gcValueT<gcValCameraVariable, gcLValue> {
    // Type id 595, parent gcLValue, created by New.
    C_TYPE(gcValCameraVariable)

public:
    // The current motion state's properties; 0 to 2 read the camera's
    // final orientation and write the look offset's current angles; 13 to
    // 15, 26 and 27 are read only; 8, 21 and 22 are flags.
    enum gcSelector : int32_t {
        CameraHeading = 0,
        CameraPitch = 1,
        CameraRoll = 2,
        LookOffsetTargetHeading = 3,
        LookOffsetTargetPitch = 4,
        LookOffsetTargetRoll = 5,
        AvoidTargetHeading = 6,
        AvoidTargetPitch = 7,
        FollowHeading = 8,
        OrbitTargetHeading = 9,
        OrbitTargetPitch = 10,
        PivotHeightTarget = 11,
        FollowDistance = 12,
        LookOffsetHeading = 13,
        LookOffsetPitch = 14,
        LookOffsetRoll = 15,
        ColliderSize = 16,
        LookOffsetMaxSpeed = 17,
        OrbitMaxSpeed = 18,
        AvoidMaxSpeed = 19,
        DistanceMaxSpeed = 20,
        HoldOrbit = 21,
        PivotCollision = 22,
        OrbitAcceleration = 23,
        OrbitResponsiveness = 24,
        AvoidDistanceLimit = 25,
        OrbitHeading = 26,
        OrbitPitch = 27,
        OrbitOffsetTargetHeading = 28,
        OrbitOffsetTargetPitch = 29,
        OrbitOffsetMaxSpeed = 30,
        OrbitOffsetAcceleration = 31,
        OrbitOffsetResponsiveness = 32,
    };

    explicit gcValCameraVariable(cBase* pOwner) : gcValueT(pOwner), m_camera(this) {}

    // 0.0 without a camera or outside the table.
    float Evaluate() const override;
    // Only on a camera whose control flag equals the value's; a flag
    // becomes 1 for any number but 0 (a NaN too).
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValCameraVariable> const s_form;

    gcDesiredCamera m_camera;
    bool m_bControl = false;
    int32_t m_nSelector = CameraHeading;
};

class gcValCameraValue : public gcRetiredValueT<gcValCameraValue> {
    // Type id 207, parent gcValue, created by New.
    C_TYPE(gcValCameraValue)

public:
    static constexpr char const* s_pRetiredName = "CameraValue";

    explicit gcValCameraValue(cBase* pOwner) : gcRetiredValueT(pOwner) {}

    static gcActionForm<gcValCameraValue> const s_form;
};

class gcValCameraFollowEntity3rdVariable : public gcRetiredValueT<gcValCameraFollowEntity3rdVariable, gcLValue> {
    // Type id 202, parent gcLValue, created by New.
    C_TYPE(gcValCameraFollowEntity3rdVariable)

public:
    static constexpr char const* s_pRetiredName = "FollowEntity3rd";

    explicit gcValCameraFollowEntity3rdVariable(cBase* pOwner) : gcRetiredValueT(pOwner) {}

    void Set(float) override {}

    static gcActionForm<gcValCameraFollowEntity3rdVariable> const s_form;
};
