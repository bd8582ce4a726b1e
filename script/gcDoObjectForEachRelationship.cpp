/*
 * Walks the objects related to one object and runs a body of statements for each. Evaluate
 * resolves the set's key, gathers the objects into a local array, and only then starts a gcLoop
 * that runs the body pass by pass. Read accepts two block layouts and brings the older one into
 * the same members, so the rest of the class knows a single form.
 */
#include "script/gcDoObjectForEachRelationship.h"

#include "core/cReferenceWalk.h"
#include "script/gcDoSetObjectRelationship.h"
#include "script/gcEvent.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kVersion = 2;
// Version 1 names the set by its enumeration's handle record alone.
constexpr unsigned int kHandleVersion = 1;

} // namespace

C_TYPE_DEFINE(gcDoObjectForEachRelationship, gcAction, .m_nTypeId = 420);

void gcDoObjectForEachRelationship::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kVersion, [&](cWriteBlock& block) {
        m_pObject.Write(block);
        m_relationshipSet.Write(file);
        m_body.Write(block);
    });
}

bool gcDoObjectForEachRelationship::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so the statement block is not read from an unknown layout.
    // Versions 0 and 3 are both skipped whole.
    if (nVersion < kHandleVersion || nVersion > kVersion || !gcAction::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // The result is held until the end, so that a failed object reference does not stop the set
    // and the body from being read.
    bool const bObject = m_pObject.Read(block, gcOwningPool(this));
    if (nVersion == kHandleVersion) {
        gcDesiredEnumerationEntryHelper& source = m_relationshipSet.m_source;
        // Kind and selector are set along with the key, since an object read into again may hold
        // another way of naming the set. The key is reset before its handle is read, so no earlier
        // entry value remains.
        source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_FIXED;
        source.m_nSelector = gcDesiredEnumerationEntryHelper::SELECT_KEY;
        source.m_key = gcEnumerationKey();
        source.m_key.m_handle.Read(block, gcOwningPool(this));
        // The old form has no offset.
        m_relationshipSet.m_offset.Set(nullptr);
    } else {
        m_relationshipSet.Read(block);
    }
    m_body.Read(block);
    return bObject;
}

void gcDoObjectForEachRelationship::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcDoObjectForEachRelationship const*>(pSource);
    // A source of another class leaves this statement unchanged.
    if (!p)
        return;
    gcAction::operator=(*p);
    m_pObject = p->m_pObject;
    m_relationshipSet = p->m_relationshipSet;
    m_body = p->m_body;
}

void gcDoObjectForEachRelationship::VisitReferences(unsigned int nMask, cBase* pFrom,
                                                    void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                                    unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pObject.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_relationshipSet, pVisitor, pData, nFlags);
    m_body.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

float gcDoObjectForEachRelationship::Evaluate() const
{
    gcDesiredObject const* pReference = m_pObject.Get();
    if (!pReference)
        return 0.0f;
    gcEnumerationKey key;
    // Resolved once before the first pass, so what the body changes cannot switch the walk to
    // another set.
    m_relationshipSet.Get(&key);
    // This evaluation's own objects: a nested run of this statement from
    // the body gathers into its own.
    cObject* objects[s_nMaxObjects];
    // The returned count may exceed the array: 130 is cut to 100, which keeps the loop below
    // inside objects.
    int nObjects = pReference->GetRelationships(key.m_handle, s_nMaxObjects, objects);
    if (nObjects > s_nMaxObjects)
        nObjects = s_nMaxObjects;
    // Leaves before a gcLoop exists, so an empty set does not touch the loop state of the frame.
    if (nObjects <= 0)
        return 0.0f;
    gcEvent::gcLoop loop;
    // The loop has no body of its own: Update runs the pass, and a false result ends the walk
    // before the next object.
    for (int i = 0; i < nObjects && loop.Update(objects[i], m_body); ++i) {}
    return loop.GetResult();
}

void gcDoObjectForEachRelationship::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "ForEachRelationship( ");
    gcDoSetObjectRelationship::AppendObjectName(pBuffer, m_pObject.Get());
    AppendText(pBuffer, ", ");
    m_relationshipSet.GetText(pBuffer, false);
    AppendText(pBuffer, " )");
}

void gcDoObjectForEachRelationship::GetTextRecursive(char* pBuffer) const
{
    AppendDisabledPrefix(pBuffer);
    GetText(pBuffer);
}
