#pragma once
// The controller variables: settable values that read, and in part write,
// one property (picked by a selector) of the controllers that move an
// entity: its primary controller's common state, a partial-body
// controller, a look-at controller's look record, a biped or flying
// controller, and the simulated physics controller of its model. A
// controller not found, a selector outside the class's table or a property
// that cannot be written gives 0.0 and a Set that does nothing. Angles are
// degrees.
//
// The entity, partial and look-at classes write only to an entity
// controlled here, the flying class reads only one; the biped and
// rigid-body classes write whoever controls the entity.
//
// Blocks (after the settable-value block, the entity reference; then):
//   gcValEntityControllerVariable 2: selector
//   gcValEntityPartialControllerVariable 1, gcValLookAtControllerVariable
//       2: controller key, selector
//   gcValBipedControllerVariable, gcValFlyingControllerVariable 1: selector
//   gcValRigidBodyControllerVariable 2 (read 1 and 2): selector, from 2 the
//       part name
#include "core/cName.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "values/gcValuePattern.h"

#include <cstdint>

class gcValEntityControllerVariable : public gcValueT<gcValEntityControllerVariable, gcLValue> {
    // Type id 203, parent gcLValue, created by New.
    C_TYPE(gcValEntityControllerVariable)

public:
    enum gcSelector : int32_t {
        DesiredHeading = 0,
        DesiredPitch = 1,
        DesiredRoll = 2,
        MoveHeading = 3,
        MovePitch = 4,
        // MoveHeading less the entity's heading, in [-180, 180].
        RelativeMoveHeading = 5,
        TurnDamping = 7,
        DesiredSpeed = 10,
        // Navigation-mesh use, off while a followed path leaves the mesh.
        UseNavMesh = 11,
        StateFlag = 12,
        AnimationRate = 13,
        PathSpeedScale = 14,
    };

    explicit gcValEntityControllerVariable(cBase* pOwner) : gcValueT(pOwner), m_entity(this) {}

    float Evaluate() const override;
    // Headings and rolls wrap once into [-180, 180], pitches clamp to
    // [-89.9, 89.9], the damping to [0, 1], the animation rate to [0, 2].
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityControllerVariable> const s_form;

    gcDesiredEntity m_entity;
    int32_t m_nSelector = DesiredHeading;
};

class gcValEntityPartialControllerVariable : public gcValueT<gcValEntityPartialControllerVariable, gcLValue> {
    // Type id 519, parent gcLValue, created by New.
    C_TYPE(gcValEntityPartialControllerVariable)

public:
    enum gcSelector : int32_t { AnimationWeight = 0 };

    explicit gcValEntityPartialControllerVariable(cBase* pOwner) : gcValueT(pOwner), m_entity(this), m_controller(this)
    {
    }

    // The partial-body controller's animation weight.
    float Evaluate() const override;
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityPartialControllerVariable> const s_form;

    gcDesiredEntity m_entity;
    gcDesiredEnumerationEntry m_controller;
    int32_t m_nSelector = AnimationWeight;
};

class gcValLookAtControllerVariable : public gcValueT<gcValLookAtControllerVariable, gcLValue> {
    // Type id 271, parent gcLValue, created by New.
    C_TYPE(gcValLookAtControllerVariable)

public:
    enum gcSelector : int32_t { LookHeading = 0, LookPitch = 1 };

    explicit gcValLookAtControllerVariable(cBase* pOwner) : gcValueT(pOwner), m_entity(this), m_controller(this) {}

    // The node's current look angle.
    float Evaluate() const override;
    // Stops the controller tracking and makes the record look at fixed
    // angles: the value is the wanted angle, and the other wanted angle is
    // 0 when the record was aiming at a point.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValLookAtControllerVariable> const s_form;

    gcDesiredEntity m_entity;
    gcDesiredEnumerationEntry m_controller;
    int32_t m_nSelector = LookHeading;
};

class gcValBipedControllerVariable : public gcValueT<gcValBipedControllerVariable, gcLValue> {
    // Type id 216, parent gcLValue, created by New.
    C_TYPE(gcValBipedControllerVariable)

public:
    enum gcSelector : int32_t {
        IsFalling = 6,
        ShapeIndex = 7,
        // Seconds since the biped was last on the ground.
        AirTime = 8,
        VerticalSpeed = 9,
        IsSliding = 10,
        IsOnGround = 11,
        WallWalk = 12,
        MoveScale = 13,
    };

    explicit gcValBipedControllerVariable(cBase* pOwner) : gcValueT(pOwner), m_entity(this) {}

    // The falling and sliding tests give 0.0 while the controller's
    // animation configuration has bit 0 of its flags set.
    float Evaluate() const override;
    // Only WallWalk (any number but 0 enables) and MoveScale are written.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValBipedControllerVariable> const s_form;

    gcDesiredEntity m_entity;
    int32_t m_nSelector = IsFalling;
};

class gcValFlyingControllerVariable : public gcValueT<gcValFlyingControllerVariable, gcLValue> {
    // Type id 432, parent gcLValue, created by New.
    C_TYPE(gcValFlyingControllerVariable)

public:
    enum gcSelector : int32_t { FlyingValue = 0 };

    explicit gcValFlyingControllerVariable(cBase* pOwner) : gcValueT(pOwner), m_entity(this) {}

    // The flying controller's state field, of an entity controlled here.
    float Evaluate() const override;
    // Nothing is written.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValFlyingControllerVariable> const s_form;

    gcDesiredEntity m_entity;
    int32_t m_nSelector = FlyingValue;
};

class gcValRigidBodyControllerVariable : public gcValueT<gcValRigidBodyControllerVariable, gcLValue> {
    // Type id 417, parent gcLValue, created by New.
    C_TYPE(gcValRigidBodyControllerVariable)

public:
    // The selectors that name a sub-body or motor by m_part; 3 to 5 are of
    // the controller as a whole.
    enum gcSelector : int32_t {
        IsSubObjectAwake = 0,
        // 1 / the sub-body's inverse mass: +inf for an immovable one.
        SubObjectMass = 1,
        IsSubObjectInFluid = 2,
        IsAwake = 3,
        IsInFluid = 4,
        GravityScale = 5,
        MotorEnabled = 6,
        SubObjectSpeed = 7,
        SubObjectAngularSpeed = 8,
    };

    explicit gcValRigidBodyControllerVariable(cBase* pOwner) : gcValueT(pOwner), m_entity(this) {}

    float Evaluate() const override;
    // Only GravityScale (clamped to [0, 10]) and MotorEnabled (on above 0)
    // are written.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValRigidBodyControllerVariable> const s_form;

    gcDesiredEntity m_entity;
    int32_t m_nSelector = IsAwake;
    // A sub-body or motor of the physics controller.
    cName m_part;
};
