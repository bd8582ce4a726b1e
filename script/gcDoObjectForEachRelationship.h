#pragma once
// The statement that runs its body once for every object of one
// relationship set of an object, in entry order, with the frame's iterator
// set to that object (null for an entry that names none). At most
// s_nMaxObjects are walked; a pass that sets return or break ends the
// walk, which then restores the iterator and clears break.
//
// The objects of one evaluation are gathered in storage of that evaluation
// alone, so a body that runs the same statement again (a message handler
// shared by every entity of a template) leaves the outer walk's objects as
// they were. Nothing is allocated.
//
// Block, version 2: the statement block, the object reference as a
// polymorphic member (all ones when empty), the set's entry reference
// block, the body's list block. Version 1 holds the handle record of the
// set's enumeration in place of the entry reference; it is read as a fixed
// key of that enumeration.
#include "core/cBasePtr.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcDesiredObject.h"
#include "script/gcExpression.h"

class gcDoObjectForEachRelationship : public gcAction {
    // Type id 420, parent gcAction, created by New.
    C_TYPE(gcDoObjectForEachRelationship)

public:
    // The most related objects one walk visits.
    static constexpr int s_nMaxObjects = 100;

    // No object reference, a fixed key of {0, 0}, an empty body.
    explicit gcDoObjectForEachRelationship(cBase* pOwner)
        : gcAction(pOwner), m_pObject(this), m_relationshipSet(this), m_body(this)
    {
    }

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The flag bits and deep copies of the reference, the entry reference
    // and the body.
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The result of the last pass; 0.0 without a reference or objects.
    float Evaluate() const override;
    int GetMaxBranches() const override { return 1; }
    // The body, whatever the index.
    gcExpression* GetBranch(int) const override { return m_body.GetFirst(); }
    void SetBranch(int, gcExpression* pFirst) override { m_body.SetFirst(pFirst); }
    // "ForEachRelationship( %s, %s )": the reference's name ("<none>"
    // without), the entry reference's text.
    void GetText(char* pBuffer) const override;
    // "// " when disabled, then the text alone.
    void GetTextRecursive(char* pBuffer) const override;

    gcExpressionList& GetBody() { return m_body; }

    cBasePtrT<gcDesiredObject> m_pObject;
    // Names the set: only its key's enumeration counts.
    gcDesiredEnumerationEntry m_relationshipSet;

private:
    gcExpressionList m_body;
};
