// Seeds of the region target, as the system's writers make them: an empty
// region, one with a timer and a streamed-cinematic configuration group,
// a region-set group of two sets and a configuration group of two entries;
// and the sample game's two regions.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzSampleDisc.h"

#include "camera/gcStreamedCinematicConfig.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cName.h"
#include "game/gcRegion.h"
#include "game/gcRegionSet.h"
#include "script/gcTimer.h"

namespace {

gcStreamedCinematicConfigGroup* NewConfigGroup(cMemPool& pool)
{
    auto* pGroup = static_cast<gcStreamedCinematicConfigGroup*>(gcStreamedCinematicConfigGroup::New(&pool, nullptr));
    cName name;
    name.Set("%s", "Main");
    pGroup->SetName(name);
    for (uint32_t i = 0; i < 2; ++i) {
        auto* pConfig = static_cast<gcStreamedCinematicConfig*>(gcStreamedCinematicConfig::New(&pool, nullptr));
        pConfig->m_cinematic = cGUIDT<gcStreamedCinematic>{0x5C, i + 1};
        pConfig->m_bFullscreen = i == 0;
        pConfig->m_bChainable = i == 1;
        pGroup->m_entries.Add(pConfig);
    }
    return pGroup;
}

template <class T>
FuzzBytes Written(uint8_t nReader, T const& record)
{
    return FuzzPrefixed(nReader, FuzzSeeds::WriteFile([&](cFile& file) { record.Write(file); }));
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    // The sample game's regions, North and South (its timer and trigger).
    seeds.Add("sample_north", FuzzPrefixed(0, FuzzSampleFile("Regions/5A4D000000000101.rgn")));
    seeds.Add("sample_south", FuzzPrefixed(0, FuzzSampleFile("Regions/5A4D000000000102.rgn")));
    cStaticMemPool pool("Fuzz region seeds", 256 * 1024, 0);
    auto* pRegion = static_cast<gcRegion*>(gcRegion::New(&pool, nullptr));
    pRegion->SetGUID(cGUID{0x52, 1});
    seeds.Add("region_empty", FuzzPrefixed(0, FuzzSeeds::Saved(*pRegion)));
    auto* pTimer = static_cast<gcTimer*>(pRegion->CreateObject(gcTimer::Type(), cGUID{0x71, 1}, false, 0, false));
    FuzzCheck(pTimer != nullptr, "the seed's timer cannot be made");
    pTimer->m_nFlags = gcTimer::FLAG_START_WITH_REGION;
    pRegion->m_cinematicConfigs.Add(NewConfigGroup(pool));
    seeds.Add("region_timer_configs", FuzzPrefixed(0, FuzzSeeds::Saved(*pRegion)));
    delete pRegion;

    auto* pSets = static_cast<gcRegionSetGroup*>(gcRegionSetGroup::New(&pool, nullptr));
    for (uint32_t i = 0; i < 2; ++i) {
        auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(&pool, nullptr));
        pSet->m_regions[0] = cGUIDT<gcRegion>{0x52, i + 1};
        pSets->m_sets.Add(pSet);
    }
    seeds.Add("region_sets", Written(1, *pSets));
    delete pSets;

    gcStreamedCinematicConfigGroup* pConfigs = NewConfigGroup(pool);
    seeds.Add("configurations", Written(2, *pConfigs));
    delete pConfigs;
}
