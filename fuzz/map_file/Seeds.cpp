// Seeds of the map file target, as the map saves itself: an empty map, and
// one with two region-set groups, a start region set, the gravity, a
// variable and changed lighting settings; and the sample game's map.
#include "fuzz/map_file/FuzzMap.h"
#include "fuzz/support/FuzzSampleDisc.h"

#include "game/gcRegionSet.h"
#include "script/gcConstant.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    // Written before any map of the seeds exists.
    seeds.Add("sample", FuzzSampleFile("Maps/5A4D000000000001.map"));
    cDynamicMemPool pool("Fuzz map seeds", 4u << 20, 0);
    gcMap* pMap = FuzzNewMap(pool);
    seeds.Add("map_empty", FuzzSeeds::Saved(*pMap));

    for (uint32_t nGroup = 0; nGroup < 2; ++nGroup) {
        auto* pGroup = new (&pool) gcRegionSetGroup(pMap);
        for (uint32_t nSet = 0; nSet < 2; ++nSet) {
            auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(&pool, pGroup));
            pSet->m_regions[0] = cGUIDT<gcRegion>{0x52, nGroup * 2 + nSet + 1};
            pSet->m_regions[1] = cGUIDT<gcRegion>{0x52, 9};
            pGroup->m_sets.Add(pSet);
        }
        pMap->m_regionSetGroups.Add(pGroup);
    }
    pMap->m_nStartRegionSet = pMap->m_regionSetGroups[0]->m_sets[1]->m_nId;
    pMap->m_gravity = {0.0f, 1.0f, -4.5f};
    pMap->m_lighting.m_nValue3 = 77;
    pMap->m_lighting.m_fValue2 = 3.5f;
    auto* pVariable = static_cast<gcVariable*>(pMap->CreateObject(gcVariable::Type(), cGUID{0x7A, 1}, false, 0, false));
    FuzzCheck(pVariable != nullptr, "the seed's variable cannot be made");
    pVariable->SetValue(2.5f);
    seeds.Add("map_region_sets", FuzzSeeds::Saved(*pMap));
    delete pMap;
}
