// The kit's interrupt lock and alarms (declared in os.h).
#include "sdk/os.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace {

// "Interrupts disabled" is this lock held by the calling thread. It is a
// plain mutex: the thread-local flag makes nested disables free, so the
// condition waits below always release it completely.
pthread_mutex_t s_interruptLock = PTHREAD_MUTEX_INITIALIZER;
thread_local constinit bool tl_bDisabled = false;

// The alarm queue, sorted by fire time (interrupt lock).
OSAlarm* s_pQueue = nullptr;

// The kit's threads that have been started, for the exit hook.
constexpr int kMaxKitThreads = 4;
OSHostKitThread* s_kitThreads[kMaxKitThreads] = {};
bool s_bExitHookInstalled = false;

void StopKitThreadsAtExit()
{
    for (OSHostKitThread* pThread : s_kitThreads) {
        if (pThread != nullptr)
            OSHostStopKitThread(pThread);
    }
}

void* KitThreadEntry(void* pArg)
{
    OSHostKitThread* const pThread = static_cast<OSHostKitThread*>(pArg);
    bool const bEnabled = OSDisableInterrupts();
    while (!pThread->bStop) {
        pThread->pStep();
        if (!pThread->bStop)
            OSHostWaitInterruptsDisabled(&pThread->wake, pThread->nPollNanoseconds);
    }
    OSRestoreInterrupts(bEnabled);
    return nullptr;
}

void Unqueue(OSAlarm* pAlarm)
{
    if (!pAlarm->bQueued)
        return;
    for (OSAlarm** pp = &s_pQueue; *pp != nullptr; pp = &(*pp)->pNext) {
        if (*pp == pAlarm) {
            *pp = pAlarm->pNext;
            break;
        }
    }
    pAlarm->pNext = nullptr;
    pAlarm->bQueued = false;
}

// Alarms of equal fire time keep the order they were set in.
void Enqueue(OSAlarm* pAlarm)
{
    OSAlarm** pp = &s_pQueue;
    while (*pp != nullptr && (*pp)->fire <= pAlarm->fire)
        pp = &(*pp)->pNext;
    pAlarm->pNext = *pp;
    *pp = pAlarm;
    pAlarm->bQueued = true;
}

// Fires the alarms due at or before nNow, interrupt lock held. bEveryPeriod:
// a periodic alarm fires for each period that fell due (the hand-driven
// clock); otherwise missed periods are skipped (the thread came late).
uint32_t RunDueLocked(OSTime nNow, bool bEveryPeriod)
{
    uint32_t nCalls = 0;
    while (s_pQueue != nullptr && s_pQueue->fire <= nNow) {
        OSAlarm* const pAlarm = s_pQueue;
        Unqueue(pAlarm);
        OSAlarmHandler const pHandler = pAlarm->handler;
        if (pAlarm->period > 0) {
            pAlarm->fire += pAlarm->period;
            if (!bEveryPeriod && pAlarm->fire <= nNow)
                pAlarm->fire += ((nNow - pAlarm->fire) / pAlarm->period + 1) * pAlarm->period;
            Enqueue(pAlarm);
        }
        ++nCalls;
        // The handler may cancel or set alarms, this one included.
        if (pHandler != nullptr)
            pHandler(pAlarm, nullptr);
    }
    return nCalls;
}

void RunAlarmsNow() { RunDueLocked(OSGetTime(), false); }

// The alarm thread looks at the time base every millisecond, so that a
// virtual clock is followed too.
OSHostKitThread s_alarmThread = {RunAlarmsNow, 1000000, true, false, false, {}, PTHREAD_COND_INITIALIZER};

void StartAlarmThreadLocked()
{
    OSHostStartKitThread(&s_alarmThread);
    pthread_cond_broadcast(&s_alarmThread.wake);
}

} // namespace

// ---------------------------------------------------------------------------
// Interrupts

bool OSDisableInterrupts()
{
    if (tl_bDisabled)
        return false;
    pthread_mutex_lock(&s_interruptLock);
    tl_bDisabled = true;
    return true;
}

bool OSEnableInterrupts()
{
    if (!tl_bDisabled)
        return true;
    tl_bDisabled = false;
    pthread_mutex_unlock(&s_interruptLock);
    return false;
}

bool OSRestoreInterrupts(bool bEnabled)
{
    bool const bWasEnabled = !tl_bDisabled;
    if (bEnabled && tl_bDisabled) {
        tl_bDisabled = false;
        pthread_mutex_unlock(&s_interruptLock);
    } else if (!bEnabled && !tl_bDisabled) {
        pthread_mutex_lock(&s_interruptLock);
        tl_bDisabled = true;
    }
    return bWasEnabled;
}

bool OSHostAreInterruptsDisabled() { return tl_bDisabled; }

void OSHostWaitInterruptsDisabled(pthread_cond_t* pCondition, long nNanoseconds)
{
    timespec wake{};
    clock_gettime(CLOCK_REALTIME, &wake);
    wake.tv_sec += nNanoseconds / 1000000000;
    wake.tv_nsec += nNanoseconds % 1000000000;
    if (wake.tv_nsec >= 1000000000) {
        wake.tv_nsec -= 1000000000;
        ++wake.tv_sec;
    }
    tl_bDisabled = false;
    pthread_cond_timedwait(pCondition, &s_interruptLock, &wake);
    tl_bDisabled = true;
}

// ---------------------------------------------------------------------------
// The kit's threads

void OSHostStartKitThread(OSHostKitThread* pThread)
{
    if (!pThread->bWanted || pThread->bRunning)
        return;
    int nSlot = -1;
    for (int i = 0; i < kMaxKitThreads; ++i) {
        if (s_kitThreads[i] == pThread || (nSlot < 0 && s_kitThreads[i] == nullptr))
            nSlot = i;
    }
    if (nSlot < 0)
        return;
    s_kitThreads[nSlot] = pThread;
    if (!s_bExitHookInstalled) {
        // The threads call into the program: they must end before its
        // statics are destroyed.
        std::atexit(StopKitThreadsAtExit);
        s_bExitHookInstalled = true;
    }
    pThread->bStop = false;
    pThread->bRunning = pthread_create(&pThread->thread, nullptr, KitThreadEntry, pThread) == 0;
}

void OSHostStopKitThread(OSHostKitThread* pThread)
{
    {
        OSHostInterruptGuard guard;
        if (!pThread->bRunning || pThread->bStop)
            return;
        pThread->bStop = true;
        pthread_cond_broadcast(&pThread->wake);
    }
    pthread_join(pThread->thread, nullptr);
    OSHostInterruptGuard guard;
    pThread->bRunning = false;
    pThread->bStop = false;
}

void OSHostSetKitThreadWanted(OSHostKitThread* pThread, bool bWanted, bool bStart)
{
    {
        OSHostInterruptGuard guard;
        pThread->bWanted = bWanted;
        if (bWanted) {
            if (bStart)
                OSHostStartKitThread(pThread);
            return;
        }
    }
    OSHostStopKitThread(pThread);
}

// ---------------------------------------------------------------------------
// Alarms

void OSCreateAlarm(OSAlarm* pAlarm)
{
    OSHostInterruptGuard guard;
    pAlarm->handler = nullptr;
    pAlarm->fire = 0;
    pAlarm->period = 0;
    pAlarm->start = 0;
    pAlarm->pNext = nullptr;
    pAlarm->bQueued = false;
    pAlarm->pUserData = nullptr;
}

void OSSetAlarm(OSAlarm* pAlarm, OSTime nTicks, OSAlarmHandler pHandler)
{
    OSHostInterruptGuard guard;
    Unqueue(pAlarm);
    OSTime const nNow = OSGetTime();
    pAlarm->handler = pHandler;
    pAlarm->start = nNow;
    pAlarm->period = 0;
    pAlarm->fire = nNow + (nTicks > 0 ? nTicks : 0);
    Enqueue(pAlarm);
    StartAlarmThreadLocked();
}

void OSSetPeriodicAlarm(OSAlarm* pAlarm, OSTime nStart, OSTime nPeriod, OSAlarmHandler pHandler)
{
    if (nPeriod <= 0)
        return;
    OSHostInterruptGuard guard;
    Unqueue(pAlarm);
    OSTime const nNow = OSGetTime();
    pAlarm->handler = pHandler;
    pAlarm->start = nStart;
    pAlarm->period = nPeriod;
    pAlarm->fire = nStart >= nNow ? nStart : nStart + ((nNow - nStart + nPeriod - 1) / nPeriod) * nPeriod;
    Enqueue(pAlarm);
    StartAlarmThreadLocked();
}

void OSCancelAlarm(OSAlarm* pAlarm)
{
    OSHostInterruptGuard guard;
    Unqueue(pAlarm);
    pAlarm->handler = nullptr;
}

void OSSetAlarmUserData(OSAlarm* pAlarm, void* pData)
{
    OSHostInterruptGuard guard;
    pAlarm->pUserData = pData;
}

void* OSGetAlarmUserData(OSAlarm const* pAlarm)
{
    OSHostInterruptGuard guard;
    return pAlarm->pUserData;
}

void OSHostSetAlarmThread(bool bRun)
{
    bool bQueued = false;
    {
        OSHostInterruptGuard guard;
        bQueued = s_pQueue != nullptr;
    }
    OSHostSetKitThreadWanted(&s_alarmThread, bRun, bQueued);
}

uint32_t OSHostRunAlarms(OSTime nNow)
{
    OSHostInterruptGuard guard;
    return RunDueLocked(nNow, true);
}

void OSHostCancelAllAlarms()
{
    OSHostInterruptGuard guard;
    while (s_pQueue != nullptr) {
        s_pQueue->handler = nullptr;
        Unqueue(s_pQueue);
    }
}
