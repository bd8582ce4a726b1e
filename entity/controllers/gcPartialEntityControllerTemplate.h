#pragma once
// The abstract base of the partial controller templates an entity template
// lists: the key that identifies the partial controller and the state
// machine it runs, and the making of its instances.
//
// Block, version 2 (exactly 2 is read): the key's enumeration (handle), the
// key's entry word (u32), the state machine (handle). A key of an
// enumeration with the clear-magic flag is read with magic 1 (index and top
// bit kept). Derived templates write their own block around this one.
#include "core/cBase.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "script/gcEnumeration.h"

class cType;
class gcEntity;
class gcPartialEntityController;

class gcPartialEntityControllerTemplate : public cBase {
    // Type id 260, parent cBase, abstract.
    C_ABSTRACT_TYPE(gcPartialEntityControllerTemplate)

public:
    explicit gcPartialEntityControllerTemplate(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The key's text (gcAppendKeyText, "<none>" for an empty entry).
    void GetName(char* pBuffer) const override;
    // The key's enumeration and the state machine.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    void AssignCopy(cBase const* pSource) override = 0;
    // The partial controller class the template creates.
    virtual cType const* GetInstanceType() const = 0;

    // Keeps *ppSlot matched to pTemplate: emptied for no template, a new
    // instance of pTemplate's class (owned by pEntity, from pPool) when it
    // is empty or was made from another template, then reset with pPool.
    // A class without a creation function, or a pool without room, leaves
    // the slot empty.
    static void CreateAndResetInstance(cMemPool* pPool, gcEntity* pEntity,
                                       gcPartialEntityControllerTemplate const* pTemplate,
                                       gcPartialEntityController** ppSlot);

    gcEnumerationKey m_key;
    cHandle m_stateMachine;
};
