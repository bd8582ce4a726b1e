// Seeds of the region target, as the system's writers make them: the seed
// regions, the sample game's two regions, a region-set group of two sets and
// a configuration group of two entries.
#include "fuzz/region/FuzzRegions.h"
#include "fuzz/support/FuzzSampleDisc.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FuzzForEachSeedRegion(cGUID{0x52, 1},
                          [&](char const* pName, FuzzBytes const& file) { seeds.Add(pName, FuzzPrefixed(0, file)); });
    // The sample game's regions, North and South (its timer and trigger).
    seeds.Add("sample_north", FuzzPrefixed(0, FuzzSampleFile("Regions/5A4D000000000101.rgn")));
    seeds.Add("sample_south", FuzzPrefixed(0, FuzzSampleFile("Regions/5A4D000000000102.rgn")));

    cStaticMemPool pool("Fuzz region seeds", 256 * 1024, 0);
    gcRegionSetGroup* pSets = FuzzNewRegionSetGroup(pool, nullptr, {{{0x52, 1}, {}}, {{0x52, 2}, {}}});
    seeds.Add("region_sets", FuzzPrefixedRecord(1, *pSets));
    delete pSets;

    gcStreamedCinematicConfigGroup* pConfigs = FuzzNewConfigGroup(pool);
    seeds.Add("configurations", FuzzPrefixedRecord(2, *pConfigs));
    delete pConfigs;
}
