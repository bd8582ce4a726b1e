/*
 * Stores the object found by one polymorphic member into the relationship entry chosen by the
 * other. Read fills both members, Evaluate resolves the object and hands it to the accessor, and
 * the text methods render the same pair. Either member may be null, and the methods allow for
 * that.
 */
#include "script/gcDoSetObjectRelationship.h"

#include "core/cReferenceWalk.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kVersion = 4;

} // namespace

C_TYPE_DEFINE(gcDoSetObjectRelationship, gcAction, .m_nTypeId = 312);

void gcDoSetObjectRelationship::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kVersion, [&](cWriteBlock& block) {
        m_pRelationship.Write(block);
        m_pObject.Write(block);
    });
}

bool gcDoSetObjectRelationship::Read(cFile& file, cMemPool* pPool)
{
    // The lambda returns nothing, so this local carries its result out to be joined with that of
    // gcReadNested.
    bool bMembers = true;
    bool const bRead = gcReadNested<gcAction>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        // Each read gets its own local before the two are joined: an && between the calls would
        // leave the second member unread whenever the first failed.
        bool const bRelationship = m_pRelationship.Read(block, gcOwningPool(this));
        bool const bObject = m_pObject.Read(block, gcOwningPool(this));
        bMembers = bRelationship && bObject;
    });
    return bRead && bMembers;
}

void gcDoSetObjectRelationship::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcDoSetObjectRelationship const*>(pSource);
    if (!p)
        return;
    gcAction::operator=(*p);
    m_pRelationship = p->m_pRelationship;
    m_pObject = p->m_pObject;
}

void gcDoSetObjectRelationship::VisitReferences(unsigned int nMask, cBase* pFrom,
                                                void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                                unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pRelationship.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pObject.Get(), pVisitor, pData, nFlags);
}

float gcDoSetObjectRelationship::Evaluate() const
{
    gcObjectRelationship const* pRelationship = m_pRelationship.Get();
    if (!pRelationship)
        return 0.0f;
    gcDesiredObject const* pReference = m_pObject.Get();
    // Set runs even when there is no object to store, so the entry is cleared instead of keeping
    // its former one.
    pRelationship->Set(pReference ? dcast<cObject*>(pReference->GetObject(false)) : nullptr);
    return 1.0f;
}

void gcDoSetObjectRelationship::AppendObjectName(char* pBuffer, gcDesiredObject const* pReference)
{
    char name[s_nTextCapacity] = "";
    if (pReference)
        pReference->GetName(name);
    AppendText(pBuffer, pReference ? name : "<none>");
}

void gcDoSetObjectRelationship::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "%s = ", m_pRelationship.Get() ? "" : "<none>");
    AppendObjectName(pBuffer, m_pObject.Get());
}

void gcDoSetObjectRelationship::GetTextRecursive(char* pBuffer) const
{
    AppendDisabledPrefix(pBuffer);
    GetText(pBuffer);
}
