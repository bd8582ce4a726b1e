// The map's reader: a map file loaded as the game loads it (cObject::Load
// through gcMap::Read, the region base's block, the region-set groups or the
// "Main" group of the older forms, the events, the lighting settings, the
// dropped handle of version 12, the weather, the sun light, the gravity and
// the manager entity), the reset that sizes the region-state store, the
// reference walk with the map's mark, entering and leaving the world twice
// and a walk with a callback.
//
// Input: the map's file. What read writes bytes that read back into a new
// map; the map keeps its 42 groups, its store is sized by the configuration
// and empty, and everything ends with the pool as it was.
#include "fuzz/map_file/FuzzMap.h"

#include "core/cStr.h"

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz map", 4u << 20, 0);
    return s_pool;
}

void CountReference(cBase*, cBase*, void* pData) { ++*static_cast<int*>(pData); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzPoolCheck check(pool);
    gcMap* pMap = FuzzNewMap(pool);
    cStr path;
    pMap->GetFilename(&path);
    FuzzDisc::Put(path.Get(), pData, nSize);
    bool const bRead = pMap->Load(false);
    int nGroups = 0;
    pMap->GetGroups(&nGroups);
    FuzzCheck(nGroups == gcMap::s_nNumGroups, "the group table changed");
    if (bRead) {
        FuzzCheck(pMap->m_regionStates.GetSize() == FuzzMapGame().m_config.m_nRegionStateSize,
                  "the store is not sized by the configuration");
        FuzzCheck(pMap->m_nRegionStatesUsed == 0, "a read map holds region states");
        for (int i = 0; i < pMap->m_regionStateOffsets.GetSize(); ++i)
            FuzzCheck(pMap->m_regionStateOffsets[i] == -1, "a read map holds a region state");
        for (int nPass = 0; nPass < 2; ++nPass) {
            FuzzCheck(pMap->AddToWorld(), "the map does not enter the world");
            FuzzCheck(!pMap->AddToWorld(), "the map enters the world twice");
            FuzzCheck(pMap->RemoveFromWorld(), "the map does not leave the world");
        }
        int nReported = 0;
        pMap->VisitReferences(0x4000, nullptr, CountReference, &nReported, 0);
        FuzzBytes const first = FuzzDisc::Written(*pMap);
        delete pMap;
        pMap = FuzzNewMap(pool);
        FuzzBytes const written = FuzzRewritten(first, *pMap, &pool);
        delete pMap;
        pMap = FuzzNewMap(pool);
        FuzzCheckReadsBack(written, *pMap, &pool);
    }
    delete pMap;
    FuzzDisc::Remove(path.Get());
    return 0;
}
