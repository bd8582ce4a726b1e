/*
 * Resolves a relation key to an object, either on a live entity or among the defaults of an entity
 * template. In both cases FindRelationshipSet turns the key into a set and an entry, and that pair
 * indexes a table of handles. The entity variant can also change the result, by writing into the
 * entity's overrides; the template variant here only reads. Each class saves the base relationship
 * first and then its own reference to the entity or template.
 */
#include "entity/gcEntityRelationship.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "render/eNestedBlock.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kVersion = 1;

// Lets an object through only if it is of the wanted type. A null type gives null too; it does not
// mean that any type will do.
cObject* Wanted(cObject* pObject, cType const* pWanted)
{
    return pObject && pWanted && pObject->IsA(pWanted) ? pObject : nullptr;
}

} // namespace

C_TYPE_DEFINE(gcEntityRelationship, gcObjectRelationship, .m_nTypeId = 306);
C_TYPE_DEFINE(gcEntityTemplateRelationship, gcObjectRelationship, .m_nTypeId = 518);

// ---------------------------------------------------------------------------
// gcEntityRelationship

void gcEntityRelationship::Write(cFile& file) const
{
    gcWriteNested<gcObjectRelationship>(*this, file, kVersion, [&](cWriteBlock& block) { m_entity.Write(block); });
}

bool gcEntityRelationship::Read(cFile& file, cMemPool* pPool)
{
    // The entity reference is read with the pool from gcOwningPool(this), while pPool goes only to
    // gcReadNested.
    return gcReadNested<gcObjectRelationship>(*this, file, pPool, kVersion,
                                              [&](cReadBlock& block) { m_entity.Read(block, gcOwningPool(this)); });
}

void gcEntityRelationship::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcEntityRelationship const*>(pSource)) {
        gcObjectRelationship::operator=(*p);
        m_entity = p->m_entity;
    }
}

void gcEntityRelationship::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                           void* pData, unsigned int nFlags)
{
    gcObjectRelationship::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_entity.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

// Goes through the entity's GetRelationship rather than reading the overrides that Set writes. A
// missing entity and an object of the wrong type both give null, so a caller cannot tell them
// apart.
cObject* gcEntityRelationship::Get(bool bValidate, cType const* pWanted) const
{
    gcEntity const* pEntity = m_entity.Get(bValidate);
    if (!pEntity)
        return nullptr;
    gcEnumerationKey key;
    m_relation.Get(&key);
    int nSet = -1;
    int nEntry = -1;
    pEntity->FindRelationshipSet(key, true, &nSet, &nEntry);
    return Wanted(pEntity->GetRelationship(nSet, nEntry), pWanted);
}

// Changes the entity, not this object, which is why it can be const. Nothing happens, and nothing
// is reported, when the entity is missing or controlled by another machine, or when the relation
// has no slot.
void gcEntityRelationship::Set(cObject* pObject) const
{
    gcEntity* pEntity = m_entity.Get(true);
    if (!pEntity || !pEntity->IsLocallyControlled())
        return;
    gcEnumerationKey key;
    m_relation.Get(&key);
    int nSet = -1;
    int nEntry = -1;
    pEntity->FindRelationshipSet(key, true, &nSet, &nEntry);
    auto& overrides = pEntity->m_relationshipOverrides;
    // The set index is checked before it is used to reach the entries. With 2 sets, index 2 is
    // refused at once and overrides[2] is not touched; an index left at -1 by a failed search is
    // refused as well.
    if (nSet < 0 || nEntry < 0 || nSet >= overrides.GetSize() || nEntry >= overrides[nSet].GetSize())
        return;
    // Only a handle is stored, so the entity does not take ownership of the object.
    overrides[nSet][nEntry] = cHandle(pObject);
}

// ---------------------------------------------------------------------------
// gcEntityTemplateRelationship

void gcEntityTemplateRelationship::Write(cFile& file) const
{
    gcWriteNested<gcObjectRelationship>(*this, file, kVersion, [&](cWriteBlock& block) {
        // The primary kind and the handle form one record; Read must hand the same pair to
        // ReadPrimaryBlock.
        gcDesiredObjectHelper::WritePrimaryBlock(block, m_nPrimary, m_handle);
    });
}

bool gcEntityTemplateRelationship::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcObjectRelationship>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        gcDesiredObjectHelper::ReadPrimaryBlock(block, gcOwningPool(this), m_nPrimary, m_handle);
    });
}

void gcEntityTemplateRelationship::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcEntityTemplateRelationship const*>(pSource)) {
        gcObjectRelationship::operator=(*p);
        m_nPrimary = p->m_nPrimary;
        m_handle = p->m_handle;
    }
}

void gcEntityTemplateRelationship::VisitReferences(unsigned int nMask, cBase* pFrom,
                                                   void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                                   unsigned int nFlags)
{
    gcObjectRelationship::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_handle.Get(), pVisitor, pData, nFlags);
}

// Needs no entity: it reads the template's own table. A relation that is not found, or that lies
// beyond the table's sets or entries, gives null.
cObject* gcEntityTemplateRelationship::GetDefault(gcEntityTemplate const& templ, gcEnumerationKey const& key)
{
    int nSet = -1;
    int nEntry = -1;
    templ.FindRelationshipSet(key, true, &nSet, &nEntry);
    auto const& defaults = templ.m_relationshipDefaults;
    if (nSet < 0 || nEntry < 0 || nSet >= defaults.GetSize() || nEntry >= defaults[nSet].GetSize())
        return nullptr;
    return defaults[nSet][nEntry].Get();
}

cObject* gcEntityTemplateRelationship::Get(bool bValidate, cType const* pWanted) const
{
    // The static_cast checks nothing itself; it relies on gcEntityTemplate::Type() being the type
    // asked for, so the two must change together.
    auto const* pTemplate = static_cast<gcEntityTemplate const*>(gcDesiredObjectHelper::GetDesiredObject(
        static_cast<gcDesiredObjectHelper::gcPrimary>(m_nPrimary), m_handle, gcEntityTemplate::Type(), bValidate));
    if (!pTemplate)
        return nullptr;
    gcEnumerationKey key;
    m_relation.Get(&key);
    return Wanted(GetDefault(*pTemplate, key), pWanted);
}
