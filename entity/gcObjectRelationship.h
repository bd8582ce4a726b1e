#pragma once
// The relationship accessor: a small object owned by a script object
// reference that names an object related to an entity or an entity template
// through a relation key, the entry that its relation reference gives when
// it is used. The concrete accessors (on an entity, on an entity template:
// entity/gcEntityRelationship.h) derive from it.
//
// Block, version 2 (read: exactly 2): the relation reference's own block.
#include "core/cBase.h"
#include "core/cTypeRegistration.h"
#include "script/gcDesiredEnumerationEntry.h"

class cObject;

class gcObjectRelationship : public cBase {
    // Type id 305, parent cBase, never created by type id.
    C_ABSTRACT_TYPE(gcObjectRelationship)

public:
    explicit gcObjectRelationship(cBase* pOwner) : cBase(pOwner), m_relation(this) {}
    // The relation reference, with a copy of its offset value.
    gcObjectRelationship& operator=(gcObjectRelationship const& source);

    void Write(cFile& file) const override;
    // Exactly version 2; otherwise skips the block: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The accessor, then its relation reference.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The related object when its type is pWanted or derives from it; null
    // otherwise, and always for a null pWanted. bValidate goes on to the
    // entity selector.
    virtual cObject* Get(bool bValidate, cType const* pWanted) const = 0;
    // Stores pObject (null clears) into the relation.
    virtual void Set(cObject* pObject) const = 0;

    // The relation key's reference, evaluated at every use.
    gcDesiredEnumerationEntry m_relation;
};
