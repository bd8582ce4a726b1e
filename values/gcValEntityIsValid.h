#pragma once
// The entity state tests: yes-or-no (or small-number) questions about the
// entity an entity reference finds when the value is evaluated. They only
// read. A reference that finds no entity gives 0.0 (-1.0 for the primary
// controller), as does every other missing piece.
//
// Each stores, after the value block, the entity reference's block and then
// its own fields; the versions are exact:
//   gcValEntityIsValid 2: template reference, check-template flag (byte)
//   gcValEntityIsActive, gcValEntityIsLocallyControlled 1: nothing
//   gcValEntityIsInFluid 1: node name
//   gcValEntityIsAttacking 1: partial-controller entry, attack flags
//   gcValHasPartialController 2: partial-controller entry, active-only flag
//   gcValEntityHasAnimation, gcValEntityHasTimeSince 2: the entry
//   gcValEntityHasVariables, gcValEntityHasConstants 1: enumeration handle
//   gcValEntityPrimaryController 1: selector
//
// Also the set-and-index lookup that the entity variables use again.
#include "core/cHandle.h"
#include "core/cName.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEntityTemplate.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "values/gcValuePattern.h"

#include <cstdint>

class gcEntity;

// Where a key lands among per-enumeration sets: the first set bound to the
// key's enumeration handle, and the entry's index when the key's
// enumeration resolves and holds the entry (its low 16 bits). -1 for none.
struct gcSetSlot {
    int m_nSet = -1;
    int m_nEntry = -1;

    // Both indexes found.
    bool IsFound() const { return m_nSet >= 0 && m_nEntry >= 0; }
};

// The lookup over nSets sets, handle(i) giving set i's enumeration handle.
template <class GetHandle>
gcSetSlot gcFindSetSlot(int nSets, GetHandle handle, gcEnumerationKey const& key)
{
    gcSetSlot slot;
    for (int i = 0; i < nSets && slot.m_nSet < 0; ++i)
        if (cHandle(handle(i)) == cHandle(key.m_handle))
            slot.m_nSet = i;
    slot.m_nEntry = key.GetSubObjectIndex(0);
    return slot;
}

// The key the entry reference resolves to now.
gcEnumerationKey gcResolveKey(gcDesiredEnumerationEntry const& entry);

class gcValEntityIsValid : public gcValueT<gcValEntityIsValid> {
    // Type id 228, parent gcValue, created by New.
    C_TYPE(gcValEntityIsValid)

public:
    explicit gcValEntityIsValid(cBase* pOwner) : gcValueT(pOwner), m_entity(this), m_template(this) {}

    // 1.0 when an entity is found (and, with the flag, its template is the
    // referenced one: two unresolved templates count as the same).
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityIsValid> const s_form;

    gcDesiredEntity m_entity;
    bool m_bCheckTemplate = false;
    gcDesiredEntityTemplate m_template;
};

class gcValEntityIsActive : public gcValueT<gcValEntityIsActive> {
    // Type id 344, parent gcValue, created by New.
    C_TYPE(gcValEntityIsActive)

public:
    explicit gcValEntityIsActive(cBase* pOwner) : gcValueT(pOwner), m_entity(this) {}

    // The entity's own activation switch, whatever its parent's state.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityIsActive> const s_form;

    gcDesiredEntity m_entity;
};

class gcValEntityIsLocallyControlled : public gcValueT<gcValEntityIsLocallyControlled> {
    // Type id 415, parent gcValue, created by New.
    C_TYPE(gcValEntityIsLocallyControlled)

public:
    explicit gcValEntityIsLocallyControlled(cBase* pOwner) : gcValueT(pOwner), m_entity(this) {}

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityIsLocallyControlled> const s_form;

    gcDesiredEntity m_entity;
};

class gcValEntityIsInFluid : public gcValueT<gcValEntityIsInFluid> {
    // Type id 590, parent gcValue, created by New.
    C_TYPE(gcValEntityIsInFluid)

public:
    explicit gcValEntityIsInFluid(cBase* pOwner) : gcValueT(pOwner), m_entity(this) {}

    // Whether the model's origin (empty name) or the named node lies in a
    // fluid volume of the model's world; a node the model lacks gives 0.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityIsInFluid> const s_form;

    gcDesiredEntity m_entity;
    cName m_node;
};

class gcValEntityIsAttacking : public gcValueT<gcValEntityIsAttacking> {
    // Type id 439, parent gcValue, created by New.
    C_TYPE(gcValEntityIsAttacking)

public:
    // The one bit of the attack flags ever tested: ask the partial-body
    // controller the entry names instead of the primary controller.
    static constexpr int32_t s_nPartialBody = 0x2;

    explicit gcValEntityIsAttacking(cBase* pOwner) : gcValueT(pOwner), m_entity(this), m_controller(this) {}

    // Whether that controller's attack state has a current attack.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityIsAttacking> const s_form;

    gcDesiredEntity m_entity;
    gcDesiredEnumerationEntry m_controller;
    int32_t m_nAttackFlags = 1;
};

class gcValHasPartialController : public gcValueT<gcValHasPartialController> {
    // Type id 456, parent gcValue, created by New.
    C_TYPE(gcValHasPartialController)

public:
    explicit gcValHasPartialController(cBase* pOwner) : gcValueT(pOwner), m_entity(this), m_controller(this) {}

    // Whether the entity has a partial controller of the key (any of its
    // enumeration for a key without entry), active when m_bActiveOnly.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValHasPartialController> const s_form;

    gcDesiredEntity m_entity;
    gcDesiredEnumerationEntry m_controller;
    bool m_bActiveOnly = false;
};

class gcValEntityHasAnimation : public gcValueT<gcValEntityHasAnimation> {
    // Type id 273, parent gcValue, created by New.
    C_TYPE(gcValEntityHasAnimation)

public:
    explicit gcValEntityHasAnimation(cBase* pOwner) : gcValueT(pOwner), m_entity(this), m_animation(this) {}

    // Whether the current primary controller's template configures the
    // animation: a key without entry asks for its enumeration's set only.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityHasAnimation> const s_form;

    gcDesiredEntity m_entity;
    gcDesiredEnumerationEntry m_animation;
};

class gcValEntityHasTimeSince : public gcValueT<gcValEntityHasTimeSince> {
    // Type id 274, parent gcValue, created by New.
    C_TYPE(gcValEntityHasTimeSince)

public:
    explicit gcValEntityHasTimeSince(cBase* pOwner) : gcValueT(pOwner), m_entity(this), m_timer(this) {}

    // Whether the template counts time for the key's enumeration; the
    // entry is not looked at.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityHasTimeSince> const s_form;

    gcDesiredEntity m_entity;
    gcDesiredEnumerationEntry m_timer;
};

class gcValEntityHasVariables : public gcValueT<gcValEntityHasVariables> {
    // Type id 211, parent gcValue, created by New.
    C_TYPE(gcValEntityHasVariables)

public:
    explicit gcValEntityHasVariables(cBase* pOwner) : gcValueT(pOwner), m_entity(this) {}

    // Whether one of the template's variable sets is bound to the
    // enumeration.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityHasVariables> const s_form;

    gcDesiredEntity m_entity;
    cHandle m_enumeration;
};

class gcValEntityHasConstants : public gcValueT<gcValEntityHasConstants> {
    // Type id 213, parent gcValue, created by New.
    C_TYPE(gcValEntityHasConstants)

public:
    explicit gcValEntityHasConstants(cBase* pOwner) : gcValueT(pOwner), m_entity(this) {}

    // The same over the template's constant sets.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityHasConstants> const s_form;

    gcDesiredEntity m_entity;
    cHandle m_enumeration;
};

class gcValEntityPrimaryController : public gcValueT<gcValEntityPrimaryController> {
    // Type id 457, parent gcValue, created by New.
    C_TYPE(gcValEntityPrimaryController)

public:
    enum gcSelector : int32_t { Current = 0, Previous = 1 };

    explicit gcValEntityPrimaryController(cBase* pOwner) : gcValueT(pOwner), m_entity(this) {}

    // The current or previous controller index (-1.0 for none, no entity
    // or another selector).
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityPrimaryController> const s_form;

    gcDesiredEntity m_entity;
    int32_t m_nSelector = Current;
};
