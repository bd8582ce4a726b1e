// Seeds of the region file target: the seed regions saved as region A.
#include "fuzz/map_state/FuzzMapState.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FuzzMapGame();
    FuzzForEachSeedRegion(kFuzzRegionA, [&](char const* pName, FuzzBytes const& file) { seeds.Add(pName, file); });
}
