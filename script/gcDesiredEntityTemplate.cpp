/*
 * Finds an entity template from one of three sources, tried in a fixed order: the embedded entity
 * reference, the accessor, then the primary with its handle. The first source that is present
 * decides, even when it yields null. The relationship, category and set queries resolve through
 * the same Get with validation on, and answer false or 0 when no template comes out.
 */
#include "script/gcDesiredEntityTemplate.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityRelationship.h"
#include "entity/gcEntityTemplate.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kVersion = 2;

} // namespace

C_TYPE_DEFINE(gcDesiredEntityTemplate, gcDesiredObject, .m_nTypeId = 422);

gcDesiredEntityTemplate& gcDesiredEntityTemplate::operator=(gcDesiredEntityTemplate const& source)
{
    if (&source != this) {
        gcDesiredObject::operator=(source);
        m_nPrimary = source.m_nPrimary;
        m_handle = source.m_handle;
        // The entity reference is copied along with its contents, so later changes to the source's
        // reference do not reach this one.
        m_pEntity = source.m_pEntity;
    }
    return *this;
}

void gcDesiredEntityTemplate::Write(cFile& file) const
{
    gcWriteNested<gcDesiredObject>(*this, file, kVersion, [&](cWriteBlock& block) {
        // The primary block comes before the entity reference, and Read depends on that order.
        gcDesiredObjectHelper::WritePrimaryBlock(block, m_nPrimary, m_handle);
        m_pEntity.Write(block);
    });
}

bool gcDesiredEntityTemplate::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcDesiredObject>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        ReadPrimaryBlock(block, m_nPrimary, m_handle);
        // The entity reference is created in the pool that owns this object, not in the pPool
        // passed in.
        m_pEntity.Read(block, gcOwningPool(this));
    });
}

void gcDesiredEntityTemplate::AssignCopy(cBase const* pSource)
{
    if (auto const* pReference = dcast<gcDesiredEntityTemplate const*>(pSource))
        *this = *pReference;
}

void gcDesiredEntityTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                              void* pData, unsigned int nFlags)
{
    gcDesiredObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The handle and the entity reference are both walked, whichever of them Get would use, so an
    // overruled source still reports its objects.
    VisitHandle(nMask, m_handle, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pEntity.Get(), pVisitor, pData, nFlags);
}

cBase* gcDesiredEntityTemplate::GetObject(bool bValidate) const { return Get(bValidate); }

void gcDesiredEntityTemplate::GetText(char* pBuffer) const
{
    // Follows the same precedence as Get: with both an entity reference and an accessor set, the
    // entity reference is the one shown. A reference to the initiator reads "( <Initiator>
    // ).Template".
    if (gcDesiredEntity const* pEntity = m_pEntity.Get()) {
        pEntity->GetName(pBuffer);
        gcExpression::AppendText(pBuffer, ".Template");
        return;
    }
    AppendPrimaryText(pBuffer, m_pRelationship.Get() != nullptr, m_nPrimary, m_handle,
                      gcDesiredObjectHelper::GetPrimaryText(static_cast<gcDesiredObjectHelper::gcPrimary>(m_nPrimary)));
}

cType const* gcDesiredEntityTemplate::GetDesiredType() const { return gcEntityTemplate::Type(); }

gcEntityTemplate* gcDesiredEntityTemplate::Get(bool bValidate) const
{
    // The entity reference goes before the accessor, and always validates.
    if (gcDesiredEntity const* pReference = m_pEntity.Get()) {
        // An entity reference that resolves to nothing ends the search here; the accessor and the
        // primary are not tried as substitutes.
        gcEntity const* pEntity = pReference->Get(true);
        return pEntity ? pEntity->GetTemplate().Get() : nullptr;
    }
    if (gcObjectRelationship const* pRelationship = m_pRelationship.Get())
        return static_cast<gcEntityTemplate*>(pRelationship->Get(bValidate, gcEntityTemplate::Type()));
    return static_cast<gcEntityTemplate*>(gcDesiredObjectHelper::GetDesiredObject(
        static_cast<gcDesiredObjectHelper::gcPrimary>(m_nPrimary), m_handle, gcEntityTemplate::Type(), bValidate));
}

bool gcDesiredEntityTemplate::HasRelationship(gcEnumerationKey const& key, bool bExact) const
{
    gcEntityTemplate const* pTemplate = Get(true);
    // A negative index means the template has no set for the key's enumeration. Only the handle is
    // used, so the entry within it matters just for the exact test below.
    if (!pTemplate || pTemplate->FindRelationshipSetIndex(key.m_handle) < 0)
        return false;
    return !bExact || gcEntityTemplateRelationship::GetDefault(*pTemplate, key) != nullptr;
}

bool gcDesiredEntityTemplate::HasCategory(gcEnumerationKey const& key) const
{
    gcEntityTemplate const* pTemplate = Get(true);
    return pTemplate && pTemplate->HasCategory(key);
}

int gcDesiredEntityTemplate::GetRelationships(cHandleT<gcEnumeration> enumeration, int nMax, cObject** ppOut) const
{
    gcEntityTemplate const* pTemplate = Get(true);
    return pTemplate ? pTemplate->GetRelationships(enumeration, nMax, ppOut) : 0;
}
