#pragma once
// The entity loops:
// - gcDoEntityForEach runs its body for each active entity that passes its
//   filter (categories, a template, or none), for the players' entities
//   (filter 4), or for the active entities whose model lies in the mouse's
//   drag rectangle (selection 1);
// - gcDoEntityForEachAttached runs its body for each entity of an
//   attachment ring: an entity's children, or the ring of siblings from an
//   entity on;
// - gcDoEntityFindAttached stores the first entity of such a ring in a
//   temporary object of the running frame.
// The body sees the current entity as "<Iterator>"; on leaving, the
// iterator is put back and a break cleared (a return stays set). The
// attachment list is built before the first run, so the body's attaching
// and detaching does not change what the loop visits.
//
// Blocks: the loop version 4 (read: exactly 4): filter, selection, the
// template reference, the body, the key list; the attachment base version 2
// (read: exactly 2): the entity reference, ring, filter, activity,
// direction, the template reference, the key list; each attachment action
// version 1 (read: exactly 1): the base's complete block, then the slot or
// the body. A key list: a 32-bit count, then each key's enumeration handle
// and entry sub-handle; a key of an indexed enumeration is read in the
// indexed form.
#include "actions/gcActionPattern.h"
#include "core/cArray.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEntityTemplate.h"
#include "script/gcEnumeration.h"

#include <cstdint>

class gcEntity;

// The filter codes of the loops; any other code passes every entity.
enum gcEntityFilter : int32_t {
    gcEntityFilter_AnyCategory = 0,
    gcEntityFilter_AllCategories = 1,
    gcEntityFilter_Template = 2,
    gcEntityFilter_None = 3,
    // gcDoEntityForEach only: the players' entities.
    gcEntityFilter_Players = 4,
};

class gcDoEntityForEach : public gcBodyActionT<gcDoEntityForEach> {
    // Type id 310, parent gcAction, created by New.
    C_TYPE(gcDoEntityForEach)

public:
    // Value of m_nSelection: the mouse's drag rectangle; any other value
    // takes every active entity.
    static constexpr int32_t s_nMouseSelection = 1;

    explicit gcDoEntityForEach(cBase* pOwner) : gcBodyActionT(pOwner), m_body(this) {}

    // The frame's return value after the body's last run; 0.0 when it never
    // ran.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    // Runs the body for pEntity when it passes the filter; whether the loop
    // may go on.
    bool EvaluateEntity(gcEvent::gcLoop& loop, gcEntity* pEntity) const;

    static gcActionForm<gcDoEntityForEach> const s_form;

    int32_t m_nFilter = gcEntityFilter_AnyCategory;
    int32_t m_nSelection = 0;
    gcDesiredEntityTemplate m_template{this};
    gcExpressionList m_body;
    cArray<gcEnumerationKey> m_categories;
};

class gcDoEntityFindAttachedBase : public gcActionT<gcDoEntityFindAttachedBase> {
    // Type id 343, parent gcAction, abstract.
    C_ABSTRACT_TYPE(gcDoEntityFindAttachedBase)

public:
    // Values of m_nRing; any other visits nothing.
    enum : int32_t {
        RingChildren = 0,
        RingSiblings = 1,
    };
    // The most entities a run visits.
    static constexpr int s_nMaxAttached = 1000;

    explicit gcDoEntityFindAttachedBase(cBase* pOwner) : gcActionT(pOwner) {}

    // The entities of the ring from pStart on that pass the activity test
    // and the filter, at most nCapacity, in walking order: their number.
    int BuildAttachedList(gcEntity* pStart, gcEntity** ppList, int nCapacity) const;
    // Builds the list and hands each entity to the class's Iterate until it
    // gives false.
    void Iterate(gcEvent::gcLoop& loop) const;
    // One entity of the list; false stops.
    virtual bool Iterate(gcEvent::gcLoop& loop, gcEntity* pEntity, gcEntity* pStart) const = 0;

    static gcActionForm<gcDoEntityFindAttachedBase> const s_form;

    int32_t m_nRing = RingChildren;
    gcDesiredEntity m_entity{this};
    int32_t m_nFilter = gcEntityFilter_None;
    // 0 active entities only, 1 inactive ones only, else both.
    int32_t m_nActivity = 2;
    // 0 follows the next sibling links, any other the previous ones.
    int32_t m_nDirection = 0;
    gcDesiredEntityTemplate m_template{this};
    cArray<gcEnumerationKey> m_categories;

protected:
    // The base's text: "name( parent = ..., " and on; the direction when
    // bDirection.
    void GetBaseText(char* pBuffer, char const* pName, bool bDirection) const;
};

class gcDoEntityFindAttached : public gcActionT<gcDoEntityFindAttached, gcDoEntityFindAttachedBase> {
    // Type id 345, parent gcDoEntityFindAttachedBase, created by New.
    C_TYPE(gcDoEntityFindAttached)

public:
    explicit gcDoEntityFindAttached(cBase* pOwner) : gcActionT(pOwner) {}

    // 0.0 when an entity was found (and stored), 1.0 when none was.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;
    // Stores the entity and stops; in ring 1 the start goes on.
    bool Iterate(gcEvent::gcLoop& loop, gcEntity* pEntity, gcEntity* pStart) const override;
    using gcDoEntityFindAttachedBase::Iterate;

    static gcActionForm<gcDoEntityFindAttached> const s_form;

    // The temporary object (0 to 4) that receives the entity; another value
    // stores nothing.
    int32_t m_nSlot = 0;
};

class gcDoEntityForEachAttached : public gcBodyActionT<gcDoEntityForEachAttached, gcDoEntityFindAttachedBase> {
    // Type id 346, parent gcDoEntityFindAttachedBase, created by New.
    C_TYPE(gcDoEntityForEachAttached)

public:
    explicit gcDoEntityForEachAttached(cBase* pOwner) : gcBodyActionT(pOwner), m_body(this) {}

    // The frame's return value after the body's last run; 0.0 when it never
    // ran.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;
    // Runs the body for the entity.
    bool Iterate(gcEvent::gcLoop& loop, gcEntity* pEntity, gcEntity* pStart) const override;
    using gcDoEntityFindAttachedBase::Iterate;

    static gcActionForm<gcDoEntityForEachAttached> const s_form;

    gcExpressionList m_body;
};
