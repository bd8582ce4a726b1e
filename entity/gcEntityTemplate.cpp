#include "entity/gcEntityTemplate.h"

C_TYPE_DEFINE(gcEntityTemplate, cObject, .m_nTypeId = 142, .m_pDataDir = "EntityTemplates", .m_pFileExt = "et",
              .m_nFlags = 5);

gcEntityTemplate::gcEntityTemplate(cBase* pOwner) : cObject(pOwner) {}

gcEntityTemplate::~gcEntityTemplate() = default;

void gcEntityTemplate::Write(cFile& file) const { cObject::Write(file); }

bool gcEntityTemplate::Read(cFile& file, cMemPool* pPool) { return cObject::Read(file, pPool); }

void gcEntityTemplate::Reset(cMemPool*, bool) {}

void gcEntityTemplate::AssignCopy(cBase const*) {}

void gcEntityTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
}

gcEntity* gcEntityTemplate::CreateDynamicInstance(cGUID const&, int, int) { return nullptr; }

void gcEntityTemplate::FreeDynamicInstance(gcEntity*) {}

int gcEntityTemplate::FindRelationshipSetIndex(cHandleT<gcEnumeration> enumeration) const
{
    for (int i = 0; i < m_relationshipEnumerations.GetSize(); ++i)
        if (m_relationshipEnumerations[i] == enumeration)
            return i;
    return -1;
}

void gcEntityTemplate::FindRelationshipSet(gcEnumerationKey const& key, bool, int* pSetIndex, int* pEntryIndex) const
{
    int const nSet = FindRelationshipSetIndex(key.m_handle);
    *pSetIndex = nSet;
    *pEntryIndex = nSet >= 0 ? key.GetSubObjectIndex(0) : -1;
}

int gcEntityTemplate::GetRelationships(cHandleT<gcEnumeration> enumeration, int nMaxCount, cObject** ppOut) const
{
    int const nSet = FindRelationshipSetIndex(enumeration);
    if (nSet < 0 || !(m_nTemplateFlags & TEMPLATE_RELATIONSHIP_DEFAULTS) || nSet >= m_relationshipDefaults.GetSize())
        return 0;
    cArray<cHandle> const& set = m_relationshipDefaults[nSet];
    int const nCount = set.GetSize() < nMaxCount ? set.GetSize() : nMaxCount;
    for (int k = 0; k < nCount; ++k)
        ppOut[k] = set[k].Get();
    return nCount;
}

bool gcEntityTemplate::HasCategory(gcEnumerationKey const& key) const
{
    if (!gcEnumeration::IsValidKey(key))
        return false;
    for (int i = 0; i < m_categories.GetSize(); ++i)
        if (m_categories[i] == key)
            return true;
    return false;
}
