#pragma once
// The animation and attack actions: each gives a configuration or an
// attack, named by an enumeration entry of the controller's template or by
// a custom object, to the entity's current primary controller or to one of
// its partial-body controllers as what plays next; the controller's update
// starts it. They return the seconds until the started animation ends,
// -1.0 for a looping one, one tick when there was nothing to play, 0.0
// when nothing could be asked (see each class).
//
// Blocks: play animation version 7 (read 5 to 7, a version 6 block skipped
// to its end), partial animation version 4 only, the attacks version 4
// (read 3 and 4: version 3 ends before the source).
#include "actions/gcActionPattern.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcDesiredPoint.h"

#include <cstdint>

class gcEntityAnimationConfig;
class gcEntityAttack;
struct gcEntityAttackState;

class gcDoEntityPlayAnimation : public gcActionT<gcDoEntityPlayAnimation> {
    // Type id 193, parent gcAction, type flags 128, created by New.
    C_TYPE(gcDoEntityPlayAnimation)

public:
    explicit gcDoEntityPlayAnimation(cBase* pOwner);

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityPlayAnimation> const s_form;

    gcDesiredEntity m_entity;
    // 0: by the entry; any other: the custom animation.
    int32_t m_nSource = 0;
    gcDesiredEnumerationEntry m_animation;
    gcDesiredCustomAnimation m_custom;
    // Where to start, as a fraction of the length; negative: at the start
    // without taking the replaced loop's phase.
    gcDesiredValue m_offset;
};

class gcDoEntityPlayPartialBodyAnimation : public gcActionT<gcDoEntityPlayPartialBodyAnimation> {
    // Type id 268, parent gcAction, type flags 128, created by New.
    C_TYPE(gcDoEntityPlayPartialBodyAnimation)

public:
    explicit gcDoEntityPlayPartialBodyAnimation(cBase* pOwner);

    // Acts wherever the entity is controlled.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityPlayPartialBodyAnimation> const s_form;

    gcDesiredEntity m_entity;
    gcDesiredEnumerationEntry m_controller;
    int32_t m_nSource = 0;
    gcDesiredEnumerationEntry m_animation;
    gcDesiredCustomAnimation m_custom;
};

// The operation codes of the attack actions; any other begins.
enum gcAttackOperation : int32_t {
    gcAttackBegin = 0,
    gcAttackChain = 1,
    gcAttackEndChain = 2,
    gcAttackForceBegin = 3,
};

class gcDoEntityAttack : public gcActionT<gcDoEntityAttack> {
    // Type id 328, parent gcAction, type flags 128, created by New.
    C_TYPE(gcDoEntityAttack)

public:
    explicit gcDoEntityAttack(cBase* pOwner)
        : gcActionT(pOwner), m_entity(this), m_attack(this), m_custom(this), m_branch(this)
    {
    }

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityAttack> const s_form;

    gcDesiredEntity m_entity;
    // 0: by the entry; any other: the custom attack.
    int32_t m_nSource = 0;
    gcDesiredEnumerationEntry m_attack;
    gcDesiredCustomAttack m_custom;
    // 0 or 1; empty is 0.
    gcDesiredValue m_branch;
    int32_t m_nOperation = gcAttackBegin;
};

class gcDoEntityPartialBodyAttack : public gcActionT<gcDoEntityPartialBodyAttack> {
    // Type id 329, parent gcAction, type flags 128, created by New.
    C_TYPE(gcDoEntityPartialBodyAttack)

public:
    explicit gcDoEntityPartialBodyAttack(cBase* pOwner)
        : gcActionT(pOwner), m_entity(this), m_attack(this), m_custom(this), m_branch(this), m_controller(this)
    {
    }

    // Refuses a branch above 1 for every operation.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityPartialBodyAttack> const s_form;

    gcDesiredEntity m_entity;
    int32_t m_nSource = 0;
    gcDesiredEnumerationEntry m_attack;
    gcDesiredCustomAttack m_custom;
    gcDesiredValue m_branch;
    int32_t m_nOperation = gcAttackBegin;
    gcDesiredEnumerationEntry m_controller;
};

// The seconds until config's animation ends when started nOffset ticks in:
// -1.0 for a looping one; the ease-out (none with the complete-at-end flag)
// is not counted, and the result is at least 0.
float gcRemainingTime(gcEntityAnimationConfig const& config, int nOffset);
