#pragma once
// The two concrete relationship accessors: on an entity chosen by an entity
// selector (gcEntityRelationship), whose own related objects it reads and
// writes, falling back to its template's defaults; and on an entity
// template chosen by a generic primary and handle
// (gcEntityTemplateRelationship), whose defaults it only reads: templates
// do not change at run time.
//
// A relation addresses a slot: the set is the template's index of the
// key's enumeration, the entry the key's index when the key is valid in
// that enumeration. A slot with a negative part names nothing.
//
// Blocks, version 1 (read: exactly 1 with a readable accessor block): the
// accessor block, then the entity selector block (version 2) or the
// primary block (version 3); the inner versions are not tested.
#include "core/cHandle.h"
#include "entity/gcObjectRelationship.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredObject.h"

#include <cstdint>

class gcEntityTemplate;

class gcEntityRelationship : public gcObjectRelationship {
    // Type id 306, parent gcObjectRelationship, created by New.
    C_TYPE(gcEntityRelationship)

public:
    // The initiator itself, a fixed key of {0, 0}.
    explicit gcEntityRelationship(cBase* pOwner) : gcObjectRelationship(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The relation and the selector of an entity accessor; another class
    // changes nothing.
    void AssignCopy(cBase const* pSource) override;
    // The accessor's walk, then the selector's fixed entity.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The entity's object of the slot (its own, else its template's
    // default), when it is a pWanted.
    cObject* Get(bool bValidate, cType const* pWanted) const override;
    // Stores pObject's handle (the empty handle for null) into the slot of
    // the entity's own objects; nothing for an entity this console does not
    // control or a slot the entity does not hold.
    void Set(cObject* pObject) const override;

    gcDesiredEntityHelper m_entity;
};

class gcEntityTemplateRelationship : public gcObjectRelationship {
    // Type id 518, parent gcObjectRelationship, created by New.
    C_TYPE(gcEntityTemplateRelationship)

public:
    // The fixed handle primary, no handle, a fixed key of {0, 0}.
    explicit gcEntityTemplateRelationship(cBase* pOwner)
        : gcObjectRelationship(pOwner), m_nPrimary(gcDesiredObjectHelper::PrimaryHandle)
    {
    }

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The relation and the selector of a template accessor; another class
    // changes nothing.
    void AssignCopy(cBase const* pSource) override;
    // The accessor's walk, then the handle's object.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The template's default of the slot, when it is a pWanted.
    cObject* Get(bool bValidate, cType const* pWanted) const override;
    // Stores nothing.
    void Set(cObject*) const override {}

    // The live object of templ's default for key's slot; null when the slot
    // lies outside the stored defaults or its handle is stale.
    static cObject* GetDefault(gcEntityTemplate const& templ, gcEnumerationKey const& key);

    // A gcDesiredObjectHelper::gcPrimary value.
    int32_t m_nPrimary;
    cHandle m_handle;
};
