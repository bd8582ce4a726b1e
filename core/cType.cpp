#include "core/cType.h"

#include "core/cAssert.h"

#include <cstring>

// cType::s_types is defined with the class table (core/cTypeTable.cpp).
constinit bool cType::s_bInitialized = true;

namespace {

// The values a record takes from a registration: what it passes, or its
// parent's where it passes none (null texts, flags 0).
char const* EffectiveDataDir(char const* pGiven, cType const* pParent)
{
    return pGiven ? pGiven : (pParent ? pParent->GetDataDir() : nullptr);
}

char const* EffectiveFileExt(char const* pGiven, cType const* pParent)
{
    return pGiven ? pGiven : (pParent ? pParent->GetFileExt() : nullptr);
}

uint32_t EffectiveFlags(uint32_t nGiven, cType const* pParent)
{
    return nGiven ? nGiven : (pParent ? pParent->GetFlags() : 0);
}

bool SameText(char const* pA, char const* pB) { return pA == pB || (pA && pB && std::strcmp(pA, pB) == 0); }

// True when a registration of an id that has its record already passes the
// record's own parent, folder, extension and flags: two classes with one id,
// or a class whose values differ from the class table, fail it.
[[maybe_unused]] bool MatchesRecord(cType const& record, cType const* pParent, char const* pDataDir,
                                    char const* pFileExt, uint32_t nFlags)
{
    return record.GetParentType() == pParent && SameText(record.GetDataDir(), EffectiveDataDir(pDataDir, pParent)) &&
        SameText(record.GetFileExt(), EffectiveFileExt(pFileExt, pParent)) &&
        record.GetFlags() == EffectiveFlags(nFlags, pParent);
}

} // namespace

cType const* cType::InitializeType(char const* pClassName, char const* pShortName, unsigned int nTypeId,
                                   cType const* pParent, cNewFunc pNewFunc, char const* pDataDir, char const* pFileExt,
                                   unsigned int nFlags)
{
    cAssert(nTypeId < s_nNumTypes);
    if (nTypeId >= s_nNumTypes || nTypeId == 0)
        return &s_types[0];
    cType& record = s_types[nTypeId];
    if (record.m_nTypeId != nTypeId) {
        record.Initialize(pClassName, pShortName, nTypeId, pParent, pNewFunc, pDataDir, pFileExt, nFlags);
        return &record;
    }
    // Nothing of a registered record changes but a missing creation function:
    // the class table's records get theirs from their classes this way.
    cAssert(MatchesRecord(record, pParent, pDataDir, pFileExt, nFlags));
    if (!record.m_pNewFunc)
        record.m_pNewFunc = pNewFunc;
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
    m_pDataDir = EffectiveDataDir(pDataDir, pParent);
    m_pFileExt = EffectiveFileExt(pFileExt, pParent);
    m_nFlags |= EffectiveFlags(nFlags, pParent);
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
