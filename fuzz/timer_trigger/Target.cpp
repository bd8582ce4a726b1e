// Timer, trigger, statement and reference blocks: the first byte picks the
// reader (TimerTriggerReaders.h), the rest is the object's file.
//
// A timer that read holds no run-time bit; it is started, updated past its
// duration in passes over the table and stopped, its statements running in
// its events, and stopping by its pool leaves the table empty. A trigger
// that read is disabled; enabled, its volume is in the current map's world
// with type bits 0, 1, 2 or 4 and a query there finds it at most once;
// disabled, it is out again. A statement acts, or not, on the timer and
// trigger of a running frame and gives 1.0 or 0.0; on a network client it
// gives 0.0 and changes nothing. A reference resolves to nothing outside a
// running frame and, inside one whose slots hold a timer and a sprite, to
// nothing or an object of its target class; its text stays in its buffer.
// What read is walked, copied and written and read back as the same bytes.
// Everything is deleted: the pool must be as it was.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/timer_trigger/TimerTriggerReaders.h"

#include "core/cMemPool.h"
#include "game/gcMap.h"
#include "net/gcNetGame.h"
#include "script/gcEvent.h"
#include "world/eWorld.h"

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
    // The copies' events keep GUIDs of their own.
    if (auto const* pTimer = dcast<gcTimer const*>(&object)) {
        auto const* pTimerCopy = static_cast<gcTimer const*>(pCopy);
        FuzzCheck(pTimerCopy->m_nFlags == pTimer->m_nFlags && pTimerCopy->m_duration == pTimer->m_duration,
                  "a copy holds other fields");
    } else if (auto const* pTrigger = dcast<gcTrigger const*>(&object)) {
        auto const* pTriggerCopy = static_cast<gcTrigger const*>(pCopy);
        FuzzCheck(pTriggerCopy->m_nKind == pTrigger->m_nKind && pTriggerCopy->m_nReserved == pTrigger->m_nReserved &&
                      pTriggerCopy->m_bActiveAtStart == pTrigger->m_bActiveAtStart &&
                      pTriggerCopy->m_categories.GetSize() == pTrigger->m_categories.GetSize() &&
                      !pTriggerCopy->IsEnabled(),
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

// The current map, made once in a pool of its own and kept for the run:
// triggers are enabled in its world. The map goes before its pool.
struct FuzzMap {
    FuzzMap() : pMap(static_cast<gcMap*>(gcMap::New(&pool, nullptr))) {}
    ~FuzzMap() { delete pMap; }
    cDynamicMemPool pool{"Fuzz trigger map", 4u << 20, 0};
    gcMap* pMap;
};

eWorld& MapWorld()
{
    static FuzzMap s_map;
    return *s_map.pMap->GetWorld();
}

void ExerciseTrigger(gcTrigger& trigger)
{
    FuzzCheck(!trigger.IsEnabled(), "a read trigger is enabled");
    eWorld& world = MapWorld();
    eVolume& volume = trigger.GetVolume();
    trigger.Activate(true);
    FuzzCheck(trigger.IsEnabled() && volume.m_pWorld == &world, "an enabled trigger is not in the map's world");
    uint8_t const nTypeMask = volume.m_nTypeMask;
    FuzzCheck(nTypeMask == 0 || nTypeMask == 1 || nTypeMask == 2 || nTypeMask == 4,
              "an enabled trigger has other type bits");
    eVolumeQuery query;
    mVec3 const& centre = volume.GetLocalToWorld().position;
    query.SetStep(centre, centre);
    query.m_nTypeMask = 0xFF;
    world.QueryVolumes(&query, nullptr);
    FuzzCheck(query.m_nEntered + query.m_nInside + query.m_nLeft <= 1, "a query finds a volume twice");
    trigger.Activate(false);
    FuzzCheck(!trigger.IsEnabled(), "a disabled trigger is enabled");
    query = eVolumeQuery();
    query.SetStep(centre, centre);
    query.m_nTypeMask = 0xFF;
    world.QueryVolumes(&query, nullptr);
    FuzzCheck(query.m_nEntered + query.m_nInside + query.m_nLeft == 0, "a disabled trigger is still in the world");
}

// The slots of a running frame: initiator and iterator pFirst, the first
// participant and the second temporary object pSecond.
struct FrameSlots {
    FrameSlots(cBase* pFirst, cBase* pSecond)
    {
        params.m_pInitiator = pFirst;
        params.m_pParticipants[0] = pSecond;
        data.m_pIterator = pFirst;
        data.m_pTempObjects[1] = pSecond;
    }
    gcEventParams params;
    gcEventStackData data;
};

// Such a frame, running for as long as the object lives.
struct RunningFrame : FrameSlots {
    RunningFrame(cBase* pFirst, cBase* pSecond) : FrameSlots(pFirst, pSecond), scope(nullptr, &params, &data) {}
    gcEvent::gcScope scope;
};

void CheckText(char const (&text)[gcExpression::s_nTextCapacity])
{
    FuzzCheck(std::strlen(text) < sizeof text, "a text runs past its buffer");
}

// Evaluates the statement in a frame that holds a timer and a trigger, on a
// network client (nothing happens) and then offline.
void ExerciseStatement(gcAction const& statement, cMemPool& pool)
{
    auto* pTimer = static_cast<gcTimer*>(gcTimer::New(&pool, nullptr));
    auto* pTrigger = static_cast<gcTrigger*>(gcTrigger::New(&pool, nullptr));
    {
        RunningFrame frame(pTimer, pTrigger);
        gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
        FuzzCheck(statement.Evaluate() == 0.0f, "a client acts");
        gcNetGame::s_nFlags = 0;
        FuzzCheck(!pTimer->IsListed() && !pTrigger->IsEnabled(), "a client changes state");
        float const fResult = statement.Evaluate();
        FuzzCheck(fResult == 0.0f || fResult == 1.0f, "a statement gives another result");
        FuzzCheck(fResult == 1.0f || (!pTimer->IsListed() && !pTrigger->IsEnabled()),
                  "a statement that found nothing changes state");
        char text[gcExpression::s_nTextCapacity] = "";
        statement.GetText(text);
        CheckText(text);
    }
    pTrigger->Activate(false);
    gcTimer::DeactivateAll(&pool);
    delete pTrigger;
    delete pTimer;
}

void ExerciseReference(gcDesiredObject const& reference, cMemPool& pool)
{
    FuzzCheck(reference.GetObject(false) == nullptr, "a reference resolves outside a running frame");
    gcTimer* pTimer = static_cast<gcTimer*>(gcTimer::New(&pool, nullptr));
    eSprite* pSprite = static_cast<eSprite*>(eSprite::New(&pool, nullptr));
    {
        RunningFrame frame(pTimer, pSprite);
        cBase const* pObject = reference.GetObject(true);
        FuzzCheck(pObject == nullptr || pObject->IsA(reference.GetDesiredType()), "a reference gives another class");
        char text[gcExpression::s_nTextCapacity] = "";
        reference.GetName(text);
        CheckText(text);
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
    // The map exists before the first input, so that every input meets it.
    MapWorld();
    int const nReader = pData[0] % kFuzzReaders;
    FuzzDisc::Put(kInputPath, pData + 1, nSize - 1);
    {
        FuzzPoolCheck check(pool);
        cBase* pObject = FuzzReaderType(nReader)->GetNewFunc()(&pool, nullptr);
        if (FuzzDisc::Read(kInputPath, *pObject, &pool)) {
            CopyAndReadBack(*pObject, pool);
            if (auto* pTimer = dcast<gcTimer*>(pObject))
                ExerciseTimer(*pTimer, pool);
            else if (auto* pTrigger = dcast<gcTrigger*>(pObject))
                ExerciseTrigger(*pTrigger);
            else if (auto const* pStatement = dcast<gcAction const*>(pObject))
                ExerciseStatement(*pStatement, pool);
            else
                ExerciseReference(*static_cast<gcDesiredObject*>(pObject), pool);
        }
        gcTimer::DeactivateAll(&pool);
        delete pObject;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
