// Seeds of the timer and trigger target, written by the system's writers:
// timers with each design bit, a zero and a long duration and a statement
// in an event; each reference by a few primaries.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/timer_trigger/TimerTriggerReaders.h"

#include "core/cMemPool.h"
#include "script/gcDoLog.h"

#include <string>

namespace {

// The reference of class R by a few primaries, for the reader nReader.
template <class R>
void AddReferences(FuzzSeeds& seeds, cMemPool& pool, int nReader)
{
    FuzzCheck(FuzzReferenceTypes()[static_cast<size_t>(nReader - 1)] == R::Type(), "the readers are out of order");
    for (int32_t nPrimary : {gcDesiredObjectHelper::PrimaryNone, gcDesiredObjectHelper::PrimaryInitiator,
                             gcDesiredObjectHelper::PrimaryHandle, gcDesiredObjectHelper::PrimaryTempObject2}) {
        auto* pReference = static_cast<R*>(R::New(&pool, nullptr));
        pReference->m_nPrimary = nPrimary;
        seeds.Add("reference" + std::to_string(nReader) + "_" + std::to_string(nPrimary),
                  FuzzPrefixed(static_cast<uint8_t>(nReader), FuzzDisc::Written(*pReference)));
        delete pReference;
    }
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz timer seeds", 512 * 1024, 0);
    struct TimerSeed {
        char const* pName;
        uint32_t nFlags;
        int nDuration;
    };
    TimerSeed const timers[] = {
        {"timer_plain", 0, 600},
        {"timer_repeat", gcTimer::FLAG_REPEAT, 10},
        {"timer_region", gcTimer::FLAG_START_WITH_REGION, 0},
        {"timer_long", gcTimer::FLAG_REPEAT | gcTimer::FLAG_START_WITH_REGION, 0x7FFFFFFF},
    };
    for (TimerSeed const& seed : timers) {
        auto* pTimer = static_cast<gcTimer*>(gcTimer::New(&pool, nullptr));
        pTimer->m_nFlags = seed.nFlags;
        pTimer->m_duration = seed.nDuration;
        pTimer->m_onUpdated.GetActions().SetFirst(
            static_cast<gcExpression*>(gcDoLog::New(&pool, &pTimer->m_onUpdated)));
        seeds.Add(seed.pName, FuzzPrefixed(kFuzzTimerReader, FuzzDisc::Written(*pTimer)));
        delete pTimer;
    }

    AddReferences<gcDesiredPoint>(seeds, pool, 1);
    AddReferences<gcDesiredPath>(seeds, pool, 2);
    AddReferences<gcDesiredSprite>(seeds, pool, 3);
    AddReferences<gcDesiredSoundData>(seeds, pool, 4);
    AddReferences<gcDesiredPortal>(seeds, pool, 5);
    AddReferences<gcDesiredTimer>(seeds, pool, 6);
    AddReferences<gcDesiredTrigger>(seeds, pool, 7);
    AddReferences<gcDesiredSkin>(seeds, pool, 8);
    AddReferences<gcDesiredCustomAnimation>(seeds, pool, 9);
    AddReferences<gcDesiredCustomAttack>(seeds, pool, 10);
}
