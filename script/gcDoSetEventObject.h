#pragma once
// The statements that fill slots of the running frame for the statements
// after them: an enumeration key into one of the stack data's two key slots
// (gcDoSetEventEnumParam), the object a reference chooses into one of its
// five temporary object slots (gcDoSetEventObject), or one picked by index
// from a list of references (gcDoSetEventObjectArray). A reference that
// finds nothing stores null, clearing the slot.
//
// The slot is a number from the file: one outside the frame's slots (0 to 1
// for keys, 0 to 4 for objects) names no slot, so the statement stores
// nothing and gives its usual result.
//
// Blocks: gcDoSetEventEnumParam version 2 (statement block, the entry
// reference's block, slot; version 1 has no slot and is read too);
// gcDoSetEventObject version 4 (statement block, slot, the reference as a
// polymorphic member); gcDoSetEventObjectArray version 1 (statement block,
// slot, the references as an array, the index slot). Members hold only
// object references.
#include "core/cBaseArray.h"
#include "core/cBasePtr.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcDesiredObject.h"
#include "script/gcExpression.h"
#include "script/gcLValue.h"

#include <cstdint>

class gcDoSetEventEnumParam : public gcAction {
    // Type id 340, parent gcAction, created by New.
    C_TYPE(gcDoSetEventEnumParam)

public:
    // Slot 0, a fixed key of {0, 0}.
    explicit gcDoSetEventEnumParam(cBase* pOwner) : gcAction(pOwner), m_entry(this), m_nSlot(0) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Stores the entry's key into the running frame's key slot: 1.0, also
    // when no script runs (nothing stored).
    float Evaluate() const override;
    // "??? = " and the entry's text.
    void GetText(char* pBuffer) const override;

    gcDesiredEnumerationEntry m_entry;
    int32_t m_nSlot;
};

class gcDoSetEventObject : public gcAction {
    // Type id 246, parent gcAction, created by New.
    C_TYPE(gcDoSetEventObject)

public:
    // Slot 0, no reference.
    explicit gcDoSetEventObject(cBase* pOwner) : gcAction(pOwner), m_nSlot(0), m_pObject(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Stores the reference's object (null without one) into the running
    // frame's temporary object slot; 1.0.
    float Evaluate() const override;
    // "??? = " and the reference's name, "<empty>" without one.
    void GetText(char* pBuffer) const override;

    int32_t m_nSlot;
    cBasePtrT<gcDesiredObject> m_pObject;
};

class gcDoSetEventObjectArray : public gcAction {
    // Type id 509, parent gcAction, created by New.
    C_TYPE(gcDoSetEventObjectArray)

public:
    // Slot 0, no references, no index.
    explicit gcDoSetEventObjectArray(cBase* pOwner) : gcAction(pOwner), m_nSlot(0), m_objects(this), m_index(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Stores the object of the reference that the index (truncated toward
    // zero) picks into the running frame's temporary object slot: 1.0; 0.0,
    // storing nothing, for an index outside the list.
    float Evaluate() const override;
    // "??? = ObjectArray[index]".
    void GetText(char* pBuffer) const override;

    int32_t m_nSlot;
    cBaseArrayT<gcDesiredObject*> m_objects;
    gcDesiredValue m_index;
};
