#pragma once
// The actions that switch entities and their controllers on and off:
// - gcDoEntityActivate: activates, deactivates, destroys, resets, wakes or
//   puts to sleep one entity, or every entity of the map and its two
//   regions whose group mask (the entity's stored word) shares a bit with
//   the action's, over an optional fade time;
// - gcDoEntityActivatePartialController: activates or deactivates the
//   partial controllers with a key;
// - gcDoEntitySetPrimaryController: switches to a numbered primary
//   controller or back to the previous one;
// - gcDoEntitySetNetOwner: hands an entity to the console that owns
//   another.
// Each acts only on entities controlled here and reads exactly its own
// block version (3, 2, 4 and 4).
#include "actions/gcActionPattern.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEnumerationEntry.h"

#include <cstdint>

class gcEntity;

class gcDoEntityActivate : public gcActionT<gcDoEntityActivate> {
    // Type id 195, parent gcAction, created by New.
    C_TYPE(gcDoEntityActivate)

public:
    // Values of m_nTargetKind.
    enum : int32_t { TargetEntity = 0, TargetGroups = 1 };
    // Values of m_nOperation; any other does nothing.
    enum : int32_t {
        OperationActivate = 0,
        OperationDeactivate = 1,
        OperationDestroy = 2,
        OperationReset = 3,
        OperationWake = 4,
        OperationSleep = 5,
    };

    explicit gcDoEntityActivate(cBase* pOwner) : gcActionT(pOwner), m_target(this), m_time(this) {}

    // 0.0 for a target missing or controlled elsewhere, or for the groups
    // without a map; else 1.0, also when no entity of the groups matched.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    // Applies the operation to pEntity, the time evaluated now.
    void Apply(gcEntity& entity) const;

    static gcActionForm<gcDoEntityActivate> const s_form;

    gcDesiredEntity m_target;
    // Bit n selects the entities whose group mask has bit n.
    uint32_t m_nGroupMask = 0;
    int32_t m_nTargetKind = TargetGroups;
    int32_t m_nOperation = OperationActivate;
    // Seconds of the fade of operations 0 to 2.
    gcDesiredValue m_time;
};

class gcDoEntityActivatePartialController : public gcActionT<gcDoEntityActivatePartialController> {
    // Type id 266, parent gcAction, created by New.
    C_TYPE(gcDoEntityActivatePartialController)

public:
    explicit gcDoEntityActivatePartialController(cBase* pOwner)
        : gcActionT(pOwner), m_target(this), m_controllerKey(this)
    {
    }

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityActivatePartialController> const s_form;

    gcDesiredEntity m_target;
    // 0 activates, any other value deactivates.
    int32_t m_nOperation = 0;
    gcDesiredEnumerationEntry m_controllerKey;
};

class gcDoEntitySetPrimaryController : public gcActionT<gcDoEntitySetPrimaryController> {
    // Type id 285, parent gcAction, created by New.
    C_TYPE(gcDoEntitySetPrimaryController)

public:
    explicit gcDoEntitySetPrimaryController(cBase* pOwner) : gcActionT(pOwner), m_target(this), m_slot(this) {}

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntitySetPrimaryController> const s_form;

    gcDesiredEntity m_target;
    gcDesiredValue m_slot;
    // Asks for the switch at once rather than at the next update.
    bool m_bForce = false;
    // Back to the previous controller instead of the slot.
    bool m_bPrevious = false;
};

class gcDoEntitySetNetOwner : public gcActionT<gcDoEntitySetNetOwner> {
    // Type id 615, parent gcAction, created by New.
    C_TYPE(gcDoEntitySetNetOwner)

public:
    explicit gcDoEntitySetNetOwner(cBase* pOwner) : gcActionT(pOwner), m_target(this), m_owner(this) {}

    // 1.0 once both entities are found, also when their owners agree.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntitySetNetOwner> const s_form;

    gcDesiredEntity m_target;
    // The entity whose console becomes the target's owner.
    gcDesiredEntity m_owner;
};
