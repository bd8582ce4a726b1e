/*
 * Stores pairs of region GUIDs and named groups of such pairs, and answers lookups over a group. A
 * group's block holds its named record and then its sets, so Write and Read must keep the same
 * order. The group's own searches accept null entries in m_sets and step over them. FindRegionSet
 * returns an index that ClearRegionSetState can take, but its -1 for "not found" means every set
 * there, so a caller must test for it first.
 */
#include "game/gcRegionSet.h"

#include "core/cName.h"
#include "core/cRand.h"
#include "core/cReadBlock.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"

C_TYPE_DEFINE(gcRegionSet, cBase, .m_nTypeId = 254);
C_TYPE_DEFINE(gcRegionSetGroup, cNamed, .m_nTypeId = 275);

cBase* gcRegionSet::New(cMemPool* pPool, cBase* pOwner)
{
    auto* pSet = new (pPool) gcRegionSet(pOwner);
    // Setting the lowest bit turns a drawn 6 into 7 and leaves 7 alone, so a set made here can't
    // have the identifier 0 of one that was only constructed.
    if (pSet)
        pSet->m_nId = cIRand() | 1u;
    return pSet;
}

void gcRegionSet::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    block.Write(static_cast<unsigned int>(m_nId));
    block.Write(int{s_nNumRegions});
    for (cGUID const& guid : m_regions)
        block.Write(guid);
}

bool gcRegionSet::Read(cFile& file, cMemPool*)
{
    return cReadVersionedBlock(file, s_nVersion, s_nVersion, [&](cReadBlock& block, unsigned int) {
        unsigned int nId = 0;
        int nCount = 0;
        block.Read(nId);
        block.Read(nCount);
        m_nId = nId;
        // Each GUID is eight bytes: a count the block cannot hold is damage.
        if (nCount < 0 || unsigned(nCount) > (block.GetEndOffset() - file.GetCurrentPos()) / 8)
            return false;
        for (int i = 0; i < nCount; ++i) {
            cGUID guid;
            block.Read(guid);
            // Keeps the write inside the two-entry array: with a stored count of 3, the third GUID
            // is still taken from the block but goes nowhere.
            if (i < s_nNumRegions)
                m_regions[i] = cGUIDT<gcRegion>(guid);
        }
        return true;
    });
}

void gcRegionSet::GetName(char* pBuffer) const
{
    // No size is passed in, so the caller's buffer must have room for both names, the separator
    // and the terminator.
    pBuffer[0] = '\0';
    for (cGUID const& guid : m_regions) {
        cName name;
        cObject::GetNameFromGUID(guid, gcRegion::Type(), false, false, &name);
        cStrAppend(pBuffer, pBuffer[0] == '\0' ? "%s" : ", %s", name.Get());
    }
}

void gcRegionSet::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcRegionSet const*>(pSource); pOther && pOther != this) {
        m_regions[0] = pOther->m_regions[0];
        m_regions[1] = pOther->m_regions[1];
        // The copy answers to the same identifier as its source; if both stand in one group,
        // FindRegionSet returns the one with the lower index.
        m_nId = pOther->m_nId;
    }
}

void gcRegionSetGroup::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    cNamed::Write(file);
    m_sets.Write(block);
}

bool gcRegionSetGroup::Read(cFile& file, cMemPool* pPool)
{
    return cReadVersionedBlock(file, s_nVersion, s_nVersion, [&](cReadBlock& block, unsigned int) {
        if (!cNamed::Read(file, pPool))
            return false;
        m_sets.Read(block);
        return true;
    });
}

void gcRegionSetGroup::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcRegionSetGroup const*>(pSource);
    if (!pOther || pOther == this)
        return;
    cNamed::AssignCopy(pOther);
    m_sets = pOther->m_sets;
}

int gcRegionSetGroup::FindRegionSet(uint32_t nId) const
{
    for (int i = 0; i < m_sets.GetSize(); ++i)
        if (gcRegionSet const* pSet = m_sets[i]; pSet && pSet->m_nId == nId)
            return i;
    return -1;
}

// rnCount is input as well as output, so one list can be passed through several groups without
// repeats. With A already listed and the sets (A, B) and (B, zero), only B is added and the count
// goes from 1 to 2.
void gcRegionSetGroup::FillRegionList(cGUIDT<gcRegion>* pList, int& rnCount, int nMax) const
{
    for (int i = 0; i < m_sets.GetSize() && rnCount < nMax; ++i) {
        gcRegionSet const* pSet = m_sets[i];
        if (!pSet)
            continue;
        for (cGUIDT<gcRegion> const& guid : pSet->m_regions) {
            // The outer loop tests the limit once per set, but a set can add two regions: at count
            // 2 with nMax 3, the first fills the last place and the second must stop here.
            if (rnCount >= nMax)
                return;
            if (guid.IsNull())
                continue;
            bool bListed = false;
            for (int k = 0; k < rnCount && !bListed; ++k)
                bListed = pList[k] == guid;
            if (!bListed)
                pList[rnCount++] = guid;
        }
    }
}

void gcRegionSetGroup::ClearRegionSetState(int nIndex) const
{
    gcMap* pMap = gcMap::Get();
    if (!pMap)
        return;
    int nFirst = 0;
    int nEnd = m_sets.GetSize();
    if (nIndex >= 0) {
        if (nIndex >= nEnd)
            return;
        nFirst = nIndex;
        nEnd = nIndex + 1;
    }
    for (int i = nFirst; i < nEnd; ++i)
        if (gcRegionSet const* pSet = m_sets[i])
            for (cGUIDT<gcRegion> const& guid : pSet->m_regions)
                pMap->ClearRegionState(guid);
}
