#pragma once
// Values that compare and inspect the objects chosen by object references:
// whether two references name the same object, whether a reference names
// anything, whether the named object carries a category, and whether it has
// a relationship set (or a live object in a relation). Each yields exactly
// 1.0 or 0.0; the category and relationship questions are answered by the
// reference (entities and entity templates answer, other references say
// no). References resolve at every evaluation, with the validation flag
// false.
//
// Blocks, each holding the value block first (read: exactly the version
// written, with a readable value block; else skipped: false):
// - gcValObjectCompare, version 3: left, right, each a polymorphic member.
// - gcValObjectIsValid, version 1: the reference as a polymorphic member.
// - gcValObjectHasCategory, version 3: the reference, the category's
//   entry-reference block.
// - gcValObjectHasRelation, version 3: the reference, the relation's
//   entry-reference block, requireObject (bool).
// A member stored as none leaves its reference empty.
#include "core/cBasePtr.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcDesiredObject.h"
#include "script/values/gcValue.h"

class gcValObjectCompare : public gcValue {
    // Type id 321, parent gcValue, created by New.
    C_TYPE(gcValObjectCompare)

public:
    // Both references empty.
    explicit gcValObjectCompare(cBase* pOwner) : gcValue(pOwner), m_pLeft(this), m_pRight(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Deep copies of both references.
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // 1.0 when both sides give the same object; an empty side gives null,
    // so two empty sides are equal.
    float Evaluate() const override;
    // "( left == right )", each side the reference's name, "( text )", or
    // "<none>".
    void GetText(char* pBuffer) const override;

    cBasePtrT<gcDesiredObject> m_pLeft;
    cBasePtrT<gcDesiredObject> m_pRight;
};

class gcValObjectIsValid : public gcValue {
    // Type id 444, parent gcValue, created by New.
    C_TYPE(gcValObjectIsValid)

public:
    explicit gcValObjectIsValid(cBase* pOwner) : gcValue(pOwner), m_pObject(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // 1.0 when the reference is set and gives an object.
    float Evaluate() const override;
    // "text.IsValid( [Class] )"; "<none>.IsValid( )" when empty.
    void GetText(char* pBuffer) const override;

    cBasePtrT<gcDesiredObject> m_pObject;
};

class gcValObjectHasCategory : public gcValue {
    // Type id 307, parent gcValue, created by New.
    C_TYPE(gcValObjectHasCategory)

public:
    // No reference, a fixed key of {0, 0}.
    explicit gcValObjectHasCategory(cBase* pOwner) : gcValue(pOwner), m_pObject(this), m_category(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // 0.0 without a reference (the key is then not computed, so its offset
    // value is not evaluated); else the reference's answer for the key.
    float Evaluate() const override;
    // "text.HasSearchCategory( category )", "<none>" for no reference.
    void GetText(char* pBuffer) const override;

    cBasePtrT<gcDesiredObject> m_pObject;
    gcDesiredEnumerationEntry m_category;
};

class gcValObjectHasRelation : public gcValue {
    // Type id 320, parent gcValue, created by New.
    C_TYPE(gcValObjectHasRelation)

public:
    // No reference, a fixed key of {0, 0}, no object required.
    explicit gcValObjectHasRelation(cBase* pOwner)
        : gcValue(pOwner), m_pObject(this), m_relation(this), m_bRequireObject(false)
    {
    }

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // 0.0 without a reference; else whether the object has a relationship
    // set for the key's enumeration (m_bRequireObject false) or a live
    // object in the key's slot (true).
    float Evaluate() const override;
    // "text.HasRelationSet( relation )", or HasValidObjectInRelation when
    // an object is required; "<none>" for no reference.
    void GetText(char* pBuffer) const override;

    cBasePtrT<gcDesiredObject> m_pObject;
    gcDesiredEnumerationEntry m_relation;
    bool m_bRequireObject;
};
