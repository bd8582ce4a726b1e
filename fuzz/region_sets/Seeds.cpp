// Seeds of the region sets target, as the system's writers make them: a
// single set, a group whose sets share a region and leave one empty, and a
// group naming more than 400 distinct regions.
#include "fuzz/region/FuzzRegions.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cStaticMemPool pool("Fuzz region sets seeds", 256 * 1024, 0);
    auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(&pool, nullptr));
    FuzzCheck(pSet != nullptr, "the seed set cannot be made");
    pSet->m_regions[0] = cGUIDT<gcRegion>{0xA, 1};
    seeds.Add("set", FuzzPrefixedRecord(1, *pSet));
    delete pSet;

    gcRegionSetGroup* pGroup =
        FuzzNewRegionSetGroup(pool, nullptr, {{{0xA, 1}, {0xB, 2}}, {{0xC, 3}, {0xA, 1}}, {{}, {0xB, 2}}, {{}, {}}});
    cName name;
    name.Set("%s", "Main");
    pGroup->SetName(name);
    seeds.Add("group_shared", FuzzPrefixedRecord(0, *pGroup));
    delete pGroup;

    pGroup = FuzzNewRegionSetGroup(pool, nullptr, {});
    for (uint32_t i = 0; i < 210; ++i) {
        auto* pMany = static_cast<gcRegionSet*>(gcRegionSet::New(&pool, pGroup));
        FuzzCheck(pMany != nullptr, "a seed set cannot be made");
        pMany->m_regions[0] = cGUIDT<gcRegion>{0x52, 2 * i + 1};
        pMany->m_regions[1] = cGUIDT<gcRegion>{0x52, 2 * i + 2};
        pGroup->m_sets.Add(pMany);
    }
    seeds.Add("group_many", FuzzPrefixedRecord(0, *pGroup));
    delete pGroup;
}
