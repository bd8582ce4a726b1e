// Timer and reference blocks: the first byte picks the reader
// (TimerTriggerReaders.h), the rest is the object's file.
//
// A timer that read holds no run-time bit; it is started, updated past its
// duration in passes over the table and stopped, its statements running in
// its events, and stopping by its pool leaves the table empty. A reference
// resolves to nothing outside a running frame and, inside one whose slots
// hold a timer and a sprite, to nothing or an object of its target class;
// its text stays in its buffer. What read is walked, copied and written and
// read back as the same bytes. Everything is deleted: the pool must be as it
// was.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/timer_trigger/TimerTriggerReaders.h"

#include "core/cMemPool.h"
#include "script/gcEvent.h"

#include <cstring>

namespace {

constexpr char const* kInputPath = "Timers/fuzz_timer_trigger.bin";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz timers and triggers", 4u << 20, 0);
    return s_pool;
}

void NoVisit(cBase*, cBase*, void*) {}

// Walks, copies and writes and reads back an object that read.
void CopyAndReadBack(cBase& object, cMemPool& pool)
{
    object.VisitReferences(0, nullptr, NoVisit, nullptr, 0);
    cBase* pCopy = object.GetType()->GetNewFunc()(&pool, nullptr);
    pCopy->AssignCopy(&object);
    if (auto const* pTimer = dcast<gcTimer const*>(&object)) {
        // The copy's events keep GUIDs of their own.
        auto const* pTimerCopy = static_cast<gcTimer const*>(pCopy);
        FuzzCheck(pTimerCopy->m_nFlags == pTimer->m_nFlags && pTimerCopy->m_duration == pTimer->m_duration,
                  "a copy holds other fields");
    } else {
        FuzzCheck(FuzzDisc::Written(*pCopy) == FuzzDisc::Written(object), "a copy writes other bytes");
    }
    delete pCopy;
    FuzzCheckReadsBackAsNew(object, &pool);
}

void ExerciseTimer(gcTimer& timer, cMemPool& pool)
{
    FuzzCheck((timer.m_nFlags & (gcTimer::FLAG_RUNNING | gcTimer::FLAG_LISTED)) == 0,
              "a read timer looks running or listed");
    FuzzCheck(gcTimer::s_nActiveTimers == 0, "the table is not empty");
    timer.Activate(true, true);
    // A few passes, the last one past any duration a file can hold.
    for (cTimeValue step : {cTimeValue(1), cTimeValue(600), cTimeValue(0x7FFFFFFF)})
        gcTimer::UpdateAll(step);
    timer.Activate(false, false);
    timer.Activate(true, false);
    gcTimer::DeactivateAll(&pool);
    FuzzCheck(gcTimer::s_nActiveTimers == 0 && !timer.IsListed() && !timer.IsRunning(),
              "stopping by pool leaves a listed timer");
}

void ExerciseReference(gcDesiredObject const& reference, cMemPool& pool)
{
    FuzzCheck(reference.GetObject(false) == nullptr, "a reference resolves outside a running frame");
    gcTimer* pTimer = static_cast<gcTimer*>(gcTimer::New(&pool, nullptr));
    eSprite* pSprite = static_cast<eSprite*>(eSprite::New(&pool, nullptr));
    {
        gcEventParams params;
        params.m_pInitiator = pTimer;
        params.m_pParticipants[0] = pSprite;
        gcEventStackData data;
        data.m_pIterator = pTimer;
        data.m_pTempObjects[1] = pSprite;
        gcEvent::gcStack item;
        item.m_pParams = &params;
        item.m_pStackData = &data;
        item.m_pPrev = gcEvent::gcStack::s_pCurStackItem;
        gcEvent::gcStack::s_pCurStackItem = &item;
        cBase const* pObject = reference.GetObject(true);
        FuzzCheck(pObject == nullptr || pObject->IsA(reference.GetDesiredType()), "a reference gives another class");
        char text[gcExpression::s_nTextCapacity] = "";
        reference.GetName(text);
        FuzzCheck(std::strlen(text) < sizeof text, "a text runs past its buffer");
        gcEvent::gcStack::s_pCurStackItem = item.m_pPrev;
    }
    delete pSprite;
    delete pTimer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    cMemPool& pool = Pool();
    int const nReader = pData[0] % kFuzzReaders;
    FuzzDisc::Put(kInputPath, pData + 1, nSize - 1);
    {
        FuzzPoolCheck check(pool);
        cType const* pType =
            nReader == kFuzzTimerReader ? gcTimer::Type() : FuzzReferenceTypes()[static_cast<size_t>(nReader - 1)];
        cBase* pObject = pType->GetNewFunc()(&pool, nullptr);
        if (FuzzDisc::Read(kInputPath, *pObject, &pool)) {
            CopyAndReadBack(*pObject, pool);
            if (auto* pTimer = dcast<gcTimer*>(pObject))
                ExerciseTimer(*pTimer, pool);
            else
                ExerciseReference(*static_cast<gcDesiredObject*>(pObject), pool);
        }
        gcTimer::DeactivateAll(&pool);
        delete pObject;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
