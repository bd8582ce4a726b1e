// Seeds of the timer and trigger target, written by the system's writers:
// timers with each design bit, a zero and a long duration and a statement
// in an event; triggers of each kind, with categories, a statement in an
// event and each shape; both statements with each switch and a few
// primaries; each reference by a few primaries.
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
    // Readers count from 1 and the type table from 0, so reader 1 must match entry 0. A class
    // passed with the wrong number stops here instead of giving a seed that another class would
    // read.
    FuzzCheck(FuzzReferenceTypes()[static_cast<size_t>(nReader - 1)] == R::Type(), "the readers are out of order");
    for (int32_t nPrimary : {gcDesiredObjectHelper::PrimaryNone, gcDesiredObjectHelper::PrimaryInitiator,
                             gcDesiredObjectHelper::PrimaryHandle, gcDesiredObjectHelper::PrimaryTempObject2}) {
        auto* pReference = static_cast<R*>(R::New(&pool, nullptr));
        pReference->m_nPrimary = nPrimary;
        // The name joins the reader number and the numeric primary, which keeps the four seeds of
        // a class apart. The reader number is stored as one byte with the written object.
        seeds.Add("reference" + std::to_string(nReader) + "_" + std::to_string(nPrimary),
                  FuzzPrefixed(static_cast<uint8_t>(nReader), FuzzDisc::Written(*pReference)));
        // The bytes were already taken by Written, so the object can go before the next one is
        // made.
        delete pReference;
    }
}

} // namespace

// Every seed follows the same steps: make an object in a local pool, set the fields that matter,
// write it out with its reader's number, delete it. Since each object is deleted before the next
// is made, the pool only has to hold one at a time, with its event's statement. The result is 4
// timers, 4 triggers, 6 statements and 40 references, 54 seeds in all.
void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz timer seeds", 512 * 1024, 0);
    struct TimerSeed {
        char const* pName;
        uint32_t nFlags;
        int nDuration;
    };
    // The durations include both ends of the non-negative range: 0, and 0x7FFFFFFF, the largest
    // signed 32-bit value, where adding to it would overflow.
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
        // The log statement is made with the event as its parent argument and becomes the first
        // action, so the written timer holds a nested object. The loop deletes only the timer
        // itself.
        pTimer->m_onUpdated.GetActions().SetFirst(
            static_cast<gcExpression*>(gcDoLog::New(&pool, &pTimer->m_onUpdated)));
        seeds.Add(seed.pName, FuzzPrefixed(kFuzzTimerReader, FuzzDisc::Written(*pTimer)));
        delete pTimer;
    }

    struct TriggerSeed {
        char const* pName;
        int32_t nKind;
        int nShape;
        int nCategories;
    };
    // The last row gives its kind as a bare 7 instead of a named constant, so the file carries a
    // kind set apart from the named ones used above it.
    TriggerSeed const triggers[] = {
        {"trigger_players", gcTrigger::KindPlayer, eVolume::SHAPE_SPHERE, 0},
        {"trigger_entities", gcTrigger::KindEntity, eVolume::SHAPE_BOX, 2},
        {"trigger_none", gcTrigger::KindNone, eVolume::SHAPE_GATE, 1},
        {"trigger_other_kind", 7, eVolume::SHAPE_SPHERE, 0},
    };
    for (TriggerSeed const& seed : triggers) {
        auto* pTrigger = static_cast<gcTrigger*>(gcTrigger::New(&pool, nullptr));
        pTrigger->m_nKind = seed.nKind;
        // Tied to the category count to cover both values without another column: the rows with 0
        // categories start active, those with 1 or 2 do not.
        pTrigger->m_bActiveAtStart = seed.nCategories == 0;
        pTrigger->GetVolume().m_nShape = seed.nShape;
        gcEnumerationKey key;
        key.m_subHandle.m_nSubHandle = 0x00010001;
        // Every new element is a copy of key, so a count of 2 writes the same category twice and a
        // count of 0 writes an empty list.
        pTrigger->m_categories.SetSize(seed.nCategories, key);
        pTrigger->m_onEnter.GetActions().SetFirst(
            static_cast<gcExpression*>(gcDoLog::New(&pool, &pTrigger->m_onEnter)));
        seeds.Add(seed.pName, FuzzPrefixed(kFuzzTriggerReader, FuzzDisc::Written(*pTrigger)));
        delete pTrigger;
    }

    // The two low bits of i run through all four pairs of switches: i = 2, for example, has
    // activate off and reset on.
    for (int i = 0; i < 4; ++i) {
        auto* pStatement = static_cast<gcDoTimerActivate*>(gcDoTimerActivate::New(&pool, nullptr));
        pStatement->m_bActivate = (i & 1) != 0;
        pStatement->m_bReset = (i & 2) != 0;
        // The primary follows the reset bit: 0 and 1 use the initiator, 2 and 3 the first
        // participant.
        pStatement->m_timer.m_nPrimary =
            i < 2 ? gcDesiredObjectHelper::PrimaryInitiator : gcDesiredObjectHelper::PrimaryParticipant1;
        seeds.Add("timer_statement_" + std::to_string(i),
                  FuzzPrefixed(kFuzzTimerStatementReader, FuzzDisc::Written(*pStatement)));
        delete pStatement;
    }
    // Switch and primary change together here, so two seeds cover both values of each, though not
    // all four pairs.
    for (int i = 0; i < 2; ++i) {
        auto* pStatement = static_cast<gcDoTriggerActivate*>(gcDoTriggerActivate::New(&pool, nullptr));
        pStatement->m_bActivate = i == 0;
        pStatement->m_trigger.m_nPrimary =
            i == 0 ? gcDesiredObjectHelper::PrimaryParticipant1 : gcDesiredObjectHelper::PrimaryInitiator;
        seeds.Add("trigger_statement_" + std::to_string(i),
                  FuzzPrefixed(kFuzzTriggerStatementReader, FuzzDisc::Written(*pStatement)));
        delete pStatement;
    }

    // The numbers must follow the order of FuzzReferenceTypes, which AddReferences checks. A new
    // reference class needs its place in that table and a matching call here; each call adds four
    // seeds.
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
