/*
 * Loads, saves, copies, resets and queries entity templates. Read takes the members in the order
 * Write stored them, releases the arrays if the file proves damaged, and otherwise ends in Reset,
 * which brings the relationship defaults into line with the template flags and the relationship
 * enumerations. The queries rest on that pairing: index i of the enumerations and index i of the
 * defaults describe the same set, so both arrays must keep the same order.
 */
#include "entity/gcEntityTemplate.h"

#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "entity/controllers/gcEntityControllerTemplate.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "entity/controllers/gcPartialEntityControllerTemplate.h"
#include "entity/gcEntitySoundConfig.h"
#include "models/eGeomTemplate.h"
#include "render/eNestedBlock.h"
#include "script/gcNamedSet.h"

namespace {
// The older block, read alike.
constexpr unsigned int kOldVersion = 16;
} // namespace

C_TYPE_DEFINE(gcEntityTemplate, cObject, .m_nTypeId = 142, .m_pDataDir = "EntityTemplates", .m_pFileExt = "et",
              .m_nFlags = 5);

gcEntityTemplate::gcEntityTemplate(cBase* pOwner) : cObject(pOwner) {}

gcEntityTemplate::~gcEntityTemplate() = default;

void gcEntityTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, s_nVersion, [&](cWriteBlock& block) {
        // The object record is written through the file but lands inside the block, which is
        // already open; Read mirrors this by opening its block before it calls cObject::Read.
        cObject::Write(file);
        // The casts here and below fix the stored width of each plain value, and Read uses a local
        // of the same type; changing one side alone would shift every later member.
        block.Write(static_cast<unsigned char>(m_nTemplateFlags));
        m_model.Write(block);
        m_geomConfigs.Write(block);
        m_controllers.Write(block);
        m_partialControllers.Write(block);
        m_constantSets.Write(block);
        m_variableSets.Write(block);
        m_timeSinceEnumerations.Write(block);
        m_soundConfigs.Write(block);
        m_rumbleConfigs.Write(block);
        m_relationshipEnumerations.Write(block);
        m_categories.Write(block);
        block.Write(static_cast<unsigned int>(m_nInstanceSize));
        m_attachNode.Write(block);
        m_spawnNode.Write(block);
        block.Write(static_cast<char>(m_nDefaultController));
        block.Write(static_cast<int>(m_nReplicationMode));
        block.Write(static_cast<unsigned int>(m_nSpareValue));
        m_relationshipDefaults.Write(block);
        block.Write(static_cast<unsigned char>(m_nNetworkFlags));
    });
}

bool gcEntityTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so the object record is not read from a block of unknown
    // layout.
    if ((nVersion != s_nVersion && nVersion != kOldVersion) || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Taken after the object record, whose result was tested above, so the comparison further down
    // covers just the members read from here on.
    uint32_t const nFailures = file.GetFailureCount();
    cMemPool* const pOwnPool = cMemPool::GetPoolFromPtrOrFallback(this);
    unsigned char nTemplateFlags = 0;
    block.Read(nTemplateFlags);
    m_nTemplateFlags = nTemplateFlags;
    m_model = cHandleT<eGeomTemplate>();
    m_model.Read(block, pOwnPool);
    // A member of another class than its array holds is left out (the slot
    // stays empty) and one whose own block is refused keeps its defaults;
    // only a damaged file (a count beyond the block, a short block) fails
    // the template. Stored counts are checked against the bytes left before
    // any storage is taken.
    m_geomConfigs.Read(block);
    m_controllers.Read(block);
    m_partialControllers.Read(block);
    m_constantSets.Read(block);
    m_variableSets.Read(block);
    m_timeSinceEnumerations.Read(block);
    m_soundConfigs.Read(block);
    m_rumbleConfigs.Read(block);
    m_relationshipEnumerations.Read(block);
    m_categories.Read(block);
    // HasCategory compares whole keys, so the stored ones are normalised here, before any lookup.
    for (int i = 0; i < m_categories.GetSize(); ++i)
        gcEnumeration::NormaliseReadKey(m_categories[i]);
    unsigned int nInstanceSize = 0;
    block.Read(nInstanceSize);
    m_nInstanceSize = nInstanceSize;
    m_attachNode.Read(block);
    m_spawnNode.Read(block);
    // Plain char is signed on some platforms and unsigned on others; the cast to int8_t turns a
    // stored byte of 255 into -1, no default controller, on both.
    char nDefaultController = 0;
    block.Read(nDefaultController);
    m_nDefaultController = static_cast<int8_t>(nDefaultController);
    int nReplicationMode = 0;
    block.Read(nReplicationMode);
    m_nReplicationMode = nReplicationMode;
    unsigned int nSpareValue = 0;
    block.Read(nSpareValue);
    m_nSpareValue = nSpareValue;
    m_relationshipDefaults.Read(block);
    unsigned char nNetworkFlags = 0;
    block.Read(nNetworkFlags);
    m_nNetworkFlags = nNetworkFlags;
    if (file.GetFailureCount() != nFailures) {
        // Nothing of a damaged file is kept: what the read stored is
        // released, so a new template's pool is as it was.
        ReleaseArrays();
        block.Skip();
        return false;
    }
    // Must come last: it sizes the relationship defaults from the flags and enumerations read
    // above, and resets the controllers and sets the arrays now hold.
    Reset(pPool, false);
    return true;
}

void gcEntityTemplate::ReleaseArrays()
{
    m_geomConfigs.RemoveAll();
    m_soundConfigs.RemoveAll();
    m_rumbleConfigs.RemoveAll();
    m_controllers.RemoveAll();
    m_partialControllers.RemoveAll();
    m_constantSets.RemoveAll();
    m_variableSets.RemoveAll();
    m_timeSinceEnumerations.RemoveAll();
    m_relationshipEnumerations.RemoveAll();
    m_categories.RemoveAll();
    m_relationshipDefaults.RemoveAll();
}

void gcEntityTemplate::Reset(cMemPool* pPool, bool)
{
    m_constantSets.Reset(pPool);
    m_variableSets.Reset(pPool);
    m_controllers.Reset(pPool);
    m_partialControllers.Reset(pPool);
    // Defaults just read from a file are dropped here too when the flag is clear: the flag, not
    // the stored data, decides whether they exist.
    if (!(m_nTemplateFlags & TEMPLATE_RELATIONSHIP_DEFAULTS)) {
        m_relationshipDefaults.RemoveAll();
        return;
    }
    int const nSets = m_relationshipEnumerations.GetSize();
    // With 3 enumerations and 2 stored sets this appends one empty set. After a failed resize the
    // loop must not run, because it indexes up to nSets.
    if (!m_relationshipDefaults.SetSize(nSets, cArray<cHandle>()))
        return;
    for (int i = 0; i < nSets; ++i) {
        // A placeholder or a failed load has no entries worth following:
        // the set keeps its size until the enumeration is loaded.
        gcEnumeration const* pEnumeration = m_relationshipEnumerations[i].Get();
        // An enumeration of 6 entries gives its set 6 slots, so an entry's index can serve as its
        // slot index.
        if (pEnumeration && !(pEnumeration->GetFlags() & FLAG_NOT_LOADED))
            m_relationshipDefaults[i].SetSize(pEnumeration->GetSize(), cHandle());
    }
}

void gcEntityTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pTemplate = dcast<gcEntityTemplate const*>(pSource);
    if (!pTemplate || pTemplate == this)
        return;
    // Members are assigned one by one, so a new one must be added here or a copy keeps the
    // target's old value. No Reset follows: the relationship defaults arrive with the sizes they
    // have in the source.
    cObject::operator=(*pTemplate);
    m_nInstanceSize = pTemplate->m_nInstanceSize;
    m_model = pTemplate->m_model;
    m_geomConfigs = pTemplate->m_geomConfigs;
    m_soundConfigs = pTemplate->m_soundConfigs;
    m_rumbleConfigs = pTemplate->m_rumbleConfigs;
    m_controllers = pTemplate->m_controllers;
    m_partialControllers = pTemplate->m_partialControllers;
    m_nDefaultController = pTemplate->m_nDefaultController;
    m_nTemplateFlags = pTemplate->m_nTemplateFlags;
    m_nNetworkFlags = pTemplate->m_nNetworkFlags;
    m_constantSets = pTemplate->m_constantSets;
    m_variableSets = pTemplate->m_variableSets;
    m_timeSinceEnumerations = pTemplate->m_timeSinceEnumerations;
    m_relationshipEnumerations = pTemplate->m_relationshipEnumerations;
    m_categories = pTemplate->m_categories;
    m_relationshipDefaults = pTemplate->m_relationshipDefaults;
    m_attachNode = pTemplate->m_attachNode;
    m_spawnNode = pTemplate->m_spawnNode;
    m_nReplicationMode = pTemplate->m_nReplicationMode;
    m_nSpareValue = pTemplate->m_nSpareValue;
}

namespace {

// Reports pFrom as the holder of each element. Empty slots are not filtered out, so
// cVisitReference is also called with null.
template <class T>
void VisitOwned(cBaseArrayT<T*> const& array, unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                void* pData, unsigned int nFlags)
{
    for (int i = 0; i < array.GetSize(); ++i)
        cVisitReference(nMask, pFrom, array[i], pVisitor, pData, nFlags);
}

template <class T>
void VisitHandles(cArray<T> const& handles, unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                  void* pData, unsigned int nFlags)
{
    for (int i = 0; i < handles.GetSize(); ++i)
        cVisitReference(nMask, pFrom, handles[i].Get(), pVisitor, pData, nFlags);
}

} // namespace

void gcEntityTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_model.Get(), pVisitor, pData, nFlags);
    VisitOwned(m_geomConfigs, nMask, this, pVisitor, pData, nFlags);
    VisitOwned(m_soundConfigs, nMask, this, pVisitor, pData, nFlags);
    VisitOwned(m_rumbleConfigs, nMask, this, pVisitor, pData, nFlags);
    VisitOwned(m_controllers, nMask, this, pVisitor, pData, nFlags);
    VisitOwned(m_partialControllers, nMask, this, pVisitor, pData, nFlags);
    VisitOwned(m_constantSets, nMask, this, pVisitor, pData, nFlags);
    VisitOwned(m_variableSets, nMask, this, pVisitor, pData, nFlags);
    VisitHandles(m_timeSinceEnumerations, nMask, this, pVisitor, pData, nFlags);
    VisitHandles(m_relationshipEnumerations, nMask, this, pVisitor, pData, nFlags);
    VisitHandles(m_categories, nMask, this, pVisitor, pData, nFlags);
    for (int i = 0; i < m_relationshipDefaults.GetSize(); ++i)
        VisitHandles(m_relationshipDefaults[i], nMask, this, pVisitor, pData, nFlags);
}

// The first equal handle wins, and the index returned also selects the set in
// m_relationshipDefaults.
int gcEntityTemplate::FindRelationshipSetIndex(cHandleT<gcEnumeration> enumeration) const
{
    for (int i = 0; i < m_relationshipEnumerations.GetSize(); ++i)
        if (m_relationshipEnumerations[i] == enumeration)
            return i;
    return -1;
}

// Both outputs are written on each call, so neither pointer may be null. With the enumeration at
// index 2 and a key for its entry 4 they become 2 and 4; an enumeration that is not listed gives
// -1 and -1.
void gcEntityTemplate::FindRelationshipSet(gcEnumerationKey const& key, bool, int* pSetIndex, int* pEntryIndex) const
{
    int const nSet = FindRelationshipSetIndex(key.m_handle);
    *pSetIndex = nSet;
    *pEntryIndex = nSet >= 0 ? key.GetSubObjectIndex(0) : -1;
}

int gcEntityTemplate::GetRelationships(cHandleT<gcEnumeration> enumeration, int nMaxCount, cObject** ppOut) const
{
    int const nSet = FindRelationshipSetIndex(enumeration);
    // The defaults can hold fewer sets than there are enumerations, as when Reset could not resize
    // them, so the index is checked against their size too.
    if (nSet < 0 || !(m_nTemplateFlags & TEMPLATE_RELATIONSHIP_DEFAULTS) || nSet >= m_relationshipDefaults.GetSize())
        return 0;
    cArray<cHandle> const& set = m_relationshipDefaults[nSet];
    // With 6 slots and room for 4, the first 4 are written. Empty slots are written as null and
    // not squeezed out, so ppOut[k] is always slot k.
    int const nCount = set.GetSize() < nMaxCount ? set.GetSize() : nMaxCount;
    for (int k = 0; k < nCount; ++k)
        ppOut[k] = set[k].Get();
    return nCount;
}

bool gcEntityTemplate::HasCategory(gcEnumerationKey const& key) const
{
    // A key that is not valid in its enumeration is refused even if m_categories holds an equal
    // one.
    if (!gcEnumeration::IsValidKey(key))
        return false;
    for (int i = 0; i < m_categories.GetSize(); ++i)
        if (m_categories[i] == key)
            return true;
    return false;
}
