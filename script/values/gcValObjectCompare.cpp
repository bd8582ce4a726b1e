/*
 * Answers yes-or-no questions about script object references as numbers, and saves, copies, visits
 * and prints the values that ask them. Comparison and validity resolve their references through
 * ObjectOf and look only at the resulting pointer; the category and relation tests fill a key from
 * their enumeration entry and pass it to the reference. No result is kept between evaluations.
 * Write and Read of a class must handle the members in the same order.
 */
#include "script/values/gcValObjectCompare.h"

#include "core/cReferenceWalk.h"
#include "script/gcDoSetObjectRelationship.h"
#include "script/gcStatementBlocks.h"

C_TYPE_DEFINE(gcValObjectCompare, gcValue, .m_nTypeId = 321);
C_TYPE_DEFINE(gcValObjectIsValid, gcValue, .m_nTypeId = 444);
C_TYPE_DEFINE(gcValObjectHasCategory, gcValue, .m_nTypeId = 307);
C_TYPE_DEFINE(gcValObjectHasRelation, gcValue, .m_nTypeId = 320);

namespace {

// Each number is shared by a class's Write and Read; as Read takes only its own number, a changed
// block layout needs a new one.
constexpr unsigned int kCompareVersion = 3;
constexpr unsigned int kIsValidVersion = 1;
constexpr unsigned int kHasCategoryVersion = 3;
constexpr unsigned int kHasRelationVersion = 3;

float Truth(bool b) { return b ? 1.0f : 0.0f; }

// Null stands both for an absent reference and for one that finds no object, so callers cannot
// tell the two apart.
cBase* ObjectOf(gcDesiredObject const* pReference) { return pReference ? pReference->GetObject(false) : nullptr; }

// The name of the class a reference designates. The type records hold no
// class names but the root's, so this is normally empty (as it is in the
// reference's own name, gcDesiredObject::GetName).
char const* DesiredClassName(gcDesiredObject const& reference)
{
    cType const* pType = reference.GetDesiredType();
    char const* pName = pType ? pType->GetClassName() : nullptr;
    return pName ? pName : "";
}

// The reference's own text, "<none>" without one.
void AppendReference(char* pBuffer, gcDesiredObject const* pReference)
{
    if (pReference)
        pReference->GetText(pBuffer);
    else
        gcExpression::AppendText(pBuffer, "<none>");
}

// "text.Operation( key )" of the category and relation tests.
void AppendKeyTest(char* pBuffer, gcDesiredObject const* pReference, char const* pOperation,
                   gcDesiredEnumerationEntry const& key)
{
    // Each step appends to what the buffer holds: a reference printed as Door and a key printed as
    // Metal give Door.HasSearchCategory( Metal ).
    AppendReference(pBuffer, pReference);
    gcExpression::AppendTextF(pBuffer, ".%s( ", pOperation);
    key.GetText(pBuffer, false);
    gcExpression::AppendText(pBuffer, " )");
}

} // namespace

// ---------------------------------------------------------------------------
// gcValObjectCompare

void gcValObjectCompare::Write(cFile& file) const
{
    gcWriteNested<gcValue>(*this, file, kCompareVersion, [&](cWriteBlock& block) {
        m_pLeft.Write(block);
        m_pRight.Write(block);
    });
}

bool gcValObjectCompare::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcValue>(*this, file, pPool, kCompareVersion, [&](cReadBlock& block) {
        m_pLeft.Read(block, gcOwningPool(this));
        m_pRight.Read(block, gcOwningPool(this));
    });
}

void gcValObjectCompare::AssignCopy(cBase const* pSource)
{
    // The cast is unchecked, so the source must be a gcValObjectCompare and not null; the other
    // three classes here ask the same of their sources.
    auto const* p = static_cast<gcValObjectCompare const*>(pSource);
    m_pLeft = p->m_pLeft;
    m_pRight = p->m_pRight;
}

void gcValObjectCompare::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // An empty side is handed on as null rather than skipped here.
    cVisitReference(nMask, this, m_pLeft.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pRight.Get(), pVisitor, pData, nFlags);
}

// Identity is what counts: two distinct objects with equal contents give 0.0, while a set
// reference that finds no object equals an empty one and gives 1.0. C++ leaves open which side is
// resolved first, so neither may rely on the other.
float gcValObjectCompare::Evaluate() const { return Truth(ObjectOf(m_pLeft.Get()) == ObjectOf(m_pRight.Get())); }

void gcValObjectCompare::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "( ");
    gcDoSetObjectRelationship::AppendObjectName(pBuffer, m_pLeft.Get());
    AppendText(pBuffer, " == ");
    gcDoSetObjectRelationship::AppendObjectName(pBuffer, m_pRight.Get());
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// gcValObjectIsValid

void gcValObjectIsValid::Write(cFile& file) const
{
    gcWriteNested<gcValue>(*this, file, kIsValidVersion, [&](cWriteBlock& block) { m_pObject.Write(block); });
}

bool gcValObjectIsValid::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcValue>(*this, file, pPool, kIsValidVersion,
                                 [&](cReadBlock& block) { m_pObject.Read(block, gcOwningPool(this)); });
}

void gcValObjectIsValid::AssignCopy(cBase const* pSource)
{
    m_pObject = static_cast<gcValObjectIsValid const*>(pSource)->m_pObject;
}

void gcValObjectIsValid::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pObject.Get(), pVisitor, pData, nFlags);
}

// A set reference that currently finds nothing gives 0.0, just like an empty one.
float gcValObjectIsValid::Evaluate() const { return Truth(ObjectOf(m_pObject.Get()) != nullptr); }

void gcValObjectIsValid::GetText(char* pBuffer) const
{
    gcDesiredObject const* pReference = m_pObject.Get();
    // Without a reference there is no type to ask for, so the bracketed class part is left out;
    // with one whose class name is unknown the brackets stay, as in Door.IsValid( [] ).
    if (!pReference) {
        AppendText(pBuffer, "<none>.IsValid( )");
        return;
    }
    pReference->GetText(pBuffer);
    AppendTextF(pBuffer, ".IsValid( [%s] )", DesiredClassName(*pReference));
}

// ---------------------------------------------------------------------------
// gcValObjectHasCategory

void gcValObjectHasCategory::Write(cFile& file) const
{
    gcWriteNested<gcValue>(*this, file, kHasCategoryVersion, [&](cWriteBlock& block) {
        m_pObject.Write(block);
        // The entry is written through the file while the block is open; Read takes it from the
        // block at this same place, after the reference.
        m_category.Write(file);
    });
}

bool gcValObjectHasCategory::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcValue>(*this, file, pPool, kHasCategoryVersion, [&](cReadBlock& block) {
        m_pObject.Read(block, gcOwningPool(this));
        m_category.Read(block);
    });
}

void gcValObjectHasCategory::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcValObjectHasCategory const*>(pSource);
    m_pObject = p->m_pObject;
    m_category = p->m_category;
}

void gcValObjectHasCategory::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                             void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pObject.Get(), pVisitor, pData, nFlags);
    // The entry is a member rather than a pointer, so its address is passed and is never null.
    cVisitReference(nMask, this, &m_category, pVisitor, pData, nFlags);
}

float gcValObjectHasCategory::Evaluate() const
{
    gcDesiredObject const* pReference = m_pObject.Get();
    if (!pReference)
        return 0.0f;
    // The key is worked out anew at each evaluation and goes to the reference itself; this method
    // resolves no object, and Truth turns the answer into 1.0 or 0.0.
    gcEnumerationKey key;
    m_category.Get(&key);
    return Truth(pReference->HasCategory(key));
}

void gcValObjectHasCategory::GetText(char* pBuffer) const
{
    AppendKeyTest(pBuffer, m_pObject.Get(), "HasSearchCategory", m_category);
}

// ---------------------------------------------------------------------------
// gcValObjectHasRelation

void gcValObjectHasRelation::Write(cFile& file) const
{
    gcWriteNested<gcValue>(*this, file, kHasRelationVersion, [&](cWriteBlock& block) {
        m_pObject.Write(block);
        m_relation.Write(file);
        // The flag comes last in the block, and Read must take it after the relation.
        block.Write(m_bRequireObject);
    });
}

bool gcValObjectHasRelation::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcValue>(*this, file, pPool, kHasRelationVersion, [&](cReadBlock& block) {
        m_pObject.Read(block, gcOwningPool(this));
        m_relation.Read(block);
        block.Read(m_bRequireObject);
    });
}

void gcValObjectHasRelation::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcValObjectHasRelation const*>(pSource);
    m_pObject = p->m_pObject;
    m_relation = p->m_relation;
    m_bRequireObject = p->m_bRequireObject;
}

void gcValObjectHasRelation::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                             void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pObject.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_relation, pVisitor, pData, nFlags);
}

float gcValObjectHasRelation::Evaluate() const
{
    gcDesiredObject const* pReference = m_pObject.Get();
    if (!pReference)
        return 0.0f;
    gcEnumerationKey key;
    m_relation.Get(&key);
    // The flag picks the question here and the operation name in GetText, so the printed text
    // follows what is evaluated.
    return Truth(pReference->HasRelationship(key, m_bRequireObject));
}

void gcValObjectHasRelation::GetText(char* pBuffer) const
{
    // With the flag false, a reference printed as Door and a relation printed as Owner give
    // Door.HasRelationSet( Owner ); with it true, Door.HasValidObjectInRelation( Owner ).
    AppendKeyTest(pBuffer, m_pObject.Get(), m_bRequireObject ? "HasValidObjectInRelation" : "HasRelationSet",
                  m_relation);
}
