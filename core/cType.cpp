#include "core/cType.h"

#include "core/cAssert.h"

namespace {

// Zero-filled before any static initialiser runs, whichever file's runs first.
constinit cType s_typesList[cType::s_nNumTypes];

} // namespace

constinit cType* cType::s_types = s_typesList;
constinit bool cType::s_bInitialized = false;

cType const* cType::InitializeType(char const* pClassName, char const* pShortName, unsigned int nTypeId,
                                   cType const* pParent, cNewFunc pNewFunc, char const* pDataDir,
                                   char const* pFileExt, unsigned int nFlags)
{
    if (!s_bInitialized) {
        for (cType& record : s_typesList)
            record = cType();
        s_types = s_typesList;
        s_bInitialized = true;
    }
    cAssert(nTypeId < s_nNumTypes);
    if (nTypeId >= s_nNumTypes)
        return &s_types[0];
    cType& record = s_types[nTypeId];
    if (record.m_nTypeId != nTypeId)
        record.Initialize(pClassName, pShortName, nTypeId, pParent, pNewFunc, pDataDir, pFileExt, nFlags);
    return &record;
}

void cType::Initialize(char const* pClassName, char const* pShortName, unsigned int nTypeId, cType const* pParent,
                       cNewFunc pNewFunc, char const* pDataDir, char const* pFileExt, unsigned int nFlags)
{
    m_pClassName = pClassName;
    m_pShortName = pShortName;
    m_nTypeId = nTypeId;
    m_pParent = pParent;
    m_pNewFunc = pNewFunc;
    // Inheritance is a copy taken now, which is why a parent always registers
    // before its children.
    m_pDataDir = pDataDir ? pDataDir : (pParent ? pParent->m_pDataDir : nullptr);
    m_pFileExt = pFileExt ? pFileExt : (pParent ? pParent->m_pFileExt : nullptr);
    m_nFlags |= nFlags ? nFlags : (pParent ? pParent->m_nFlags : 0);
}

bool cType::IsDerivedFrom(cType const* pType) const
{
    if (!pType)
        return false;
    for (cType const* p = this; p; p = p->m_pParent)
        if (p == pType)
            return true;
    return false;
}
