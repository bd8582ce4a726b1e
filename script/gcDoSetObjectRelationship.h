#pragma once
// The statement that stores an object into one relationship entry: the
// accessor names the owner (an entity or an entity template) and the
// entry, the object reference the object (null clears the entry).
//
// Block, version 4 (read: exactly 4): the statement block, the accessor
// and the object reference as polymorphic members (all ones when empty).
#include "core/cBasePtr.h"
#include "entity/gcObjectRelationship.h"
#include "script/gcDesiredObject.h"
#include "script/gcExpression.h"

class gcDoSetObjectRelationship : public gcAction {
    // Type id 312, parent gcAction, created by New.
    C_TYPE(gcDoSetObjectRelationship)

public:
    // No accessor, no object reference.
    explicit gcDoSetObjectRelationship(cBase* pOwner) : gcAction(pOwner), m_pRelationship(this), m_pObject(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The flag bits and deep copies of the accessor and the reference.
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // 0.0 without an accessor; else stores the reference's object (null
    // without a reference, or for an object that is no cObject): 1.0.
    float Evaluate() const override;
    // "%s = %s": "" with an accessor ("<none>" without), then the
    // reference's name ("<none>" without).
    void GetText(char* pBuffer) const override;
    // "// " when disabled, then the text alone.
    void GetTextRecursive(char* pBuffer) const override;

    // Appends the object side of the relationship statements' texts: the
    // reference's name, "<none>" for null.
    static void AppendObjectName(char* pBuffer, gcDesiredObject const* pReference);

    cBasePtrT<gcObjectRelationship> m_pRelationship;
    cBasePtrT<gcDesiredObject> m_pObject;
};
