#pragma once
// What the region targets and their seeds share: the regions and region-set
// groups the seeds are made of, built as the system builds them, and a
// record read from its block on the temporary disc.
#include "fuzz/support/FuzzSupport.h"

#include "camera/gcStreamedCinematicConfig.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cName.h"
#include "game/gcRegion.h"
#include "game/gcRegionSet.h"
#include "script/gcTimer.h"
#include "script/gcTrigger.h"

#include <initializer_list>
#include <utility>

// A configuration group "Main" of two entries: a fullscreen one and a
// chainable one.
inline gcStreamedCinematicConfigGroup* FuzzNewConfigGroup(cMemPool& pool)
{
    auto* pGroup = static_cast<gcStreamedCinematicConfigGroup*>(gcStreamedCinematicConfigGroup::New(&pool, nullptr));
    FuzzCheck(pGroup != nullptr, "the configuration group cannot be made");
    cName name;
    name.Set("%s", "Main");
    pGroup->SetName(name);
    for (uint32_t i = 0; i < 2; ++i) {
        auto* pConfig = static_cast<gcStreamedCinematicConfig*>(gcStreamedCinematicConfig::New(&pool, nullptr));
        FuzzCheck(pConfig != nullptr, "a configuration cannot be made");
        pConfig->m_cinematic = cGUIDT<gcStreamedCinematic>{0x5C, i + 1};
        pConfig->m_bFullscreen = i == 0;
        pConfig->m_bChainable = i == 1;
        pGroup->m_entries.Add(pConfig);
    }
    return pGroup;
}

// A region-set group owned by pOwner holding one set per pair, in order.
inline gcRegionSetGroup* FuzzNewRegionSetGroup(cMemPool& pool, cBase* pOwner,
                                               std::initializer_list<std::pair<cGUID, cGUID>> sets)
{
    auto* pGroup = static_cast<gcRegionSetGroup*>(gcRegionSetGroup::New(&pool, pOwner));
    FuzzCheck(pGroup != nullptr, "the region-set group cannot be made");
    for (auto const& regions : sets) {
        auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(&pool, pGroup));
        FuzzCheck(pSet != nullptr, "a region set cannot be made");
        pSet->m_regions[0] = cGUIDT<gcRegion>(regions.first);
        pSet->m_regions[1] = cGUIDT<gcRegion>(regions.second);
        pGroup->m_sets.Add(pSet);
    }
    return pGroup;
}

// Two triggers (one active at start) and a timer that starts with the
// region, running for 600: what entering and leaving the world switches and
// what the map stores of a region that leaves it.
inline void FuzzAddRegionContent(gcRegion& region)
{
    for (uint32_t i = 0; i < 2; ++i) {
        auto* pTrigger =
            static_cast<gcTrigger*>(region.CreateObject(gcTrigger::Type(), cGUID{0x72, i}, false, 0, false));
        FuzzCheck(pTrigger != nullptr, "a trigger cannot be made");
        pTrigger->m_bActiveAtStart = i == 0;
    }
    auto* pTimer = static_cast<gcTimer*>(region.CreateObject(gcTimer::Type(), cGUID{0x71, 1}, false, 0, false));
    FuzzCheck(pTimer != nullptr, "the timer cannot be made");
    pTimer->m_nFlags |= gcTimer::FLAG_START_WITH_REGION;
    pTimer->m_duration = 600;
}

// The region files of the seeds, as a region with the GUID saves itself,
// each given to add with its name: an empty region, one with a timer and a
// configuration group, and one with the content above.
template <class Add>
void FuzzForEachSeedRegion(cGUID const& guid, Add add)
{
    cStaticMemPool pool("Fuzz region seeds", 256 * 1024, 0);
    auto* pRegion = static_cast<gcRegion*>(gcRegion::New(&pool, nullptr));
    FuzzCheck(pRegion != nullptr, "the seed region cannot be made");
    pRegion->SetGUID(guid);
    add("region_empty", FuzzSeeds::Saved(*pRegion));
    auto* pTimer = static_cast<gcTimer*>(pRegion->CreateObject(gcTimer::Type(), cGUID{0x71, 1}, false, 0, false));
    FuzzCheck(pTimer != nullptr, "the seed's timer cannot be made");
    pTimer->m_nFlags = gcTimer::FLAG_START_WITH_REGION;
    pRegion->m_cinematicConfigs.Add(FuzzNewConfigGroup(pool));
    add("region_timer_configs", FuzzSeeds::Saved(*pRegion));
    delete pRegion;

    pRegion = static_cast<gcRegion*>(gcRegion::New(&pool, nullptr));
    FuzzCheck(pRegion != nullptr, "the seed region cannot be made");
    pRegion->SetGUID(guid);
    FuzzAddRegionContent(*pRegion);
    add("region_triggers_timer", FuzzSeeds::Saved(*pRegion));
    delete pRegion;
}

// A seed input: the reader byte, then the file of the record's block as
// its writer makes it.
template <class T>
FuzzBytes FuzzPrefixedRecord(uint8_t nReader, T const& record)
{
    return FuzzPrefixed(nReader, FuzzSeeds::WriteFile([&](cFile& file) { record.Write(file); }));
}

// A new T read from the bytes as a record file on the disc; when it reads,
// check(record) runs and what read must read back into a new T. The record
// is deleted and the file removed after.
template <class T, class Check>
void FuzzReadRecord(cMemPool& pool, uint8_t const* pData, size_t nSize, Check check)
{
    static constexpr char kRecordPath[] = "record.bin";
    T* pRecord = static_cast<T*>(T::New(&pool, nullptr));
    FuzzCheck(pRecord != nullptr, "the record cannot be made");
    FuzzDisc::Put(kRecordPath, pData, nSize);
    if (FuzzDisc::Read(kRecordPath, *pRecord, &pool)) {
        check(*pRecord);
        FuzzCheckReadsBackAsNew(*pRecord, &pool);
    }
    delete pRecord;
    FuzzDisc::Remove(kRecordPath);
}
