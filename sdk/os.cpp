#include "sdk/os.h"

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>

// The kit's own state uses only pthread objects with constant initialisers and
// the C heap: it is brought up before the memory pools exist (OSInit runs
// inside the first allocation of the run) and must never be destroyed while a
// host thread can still reach it during static destruction.

struct OSHostThread {
    pthread_t thread;
    OSThread* pRecord;
    OSThreadStartFunction pFunc;
    void* pParam;
    bool bRelease; // OSHostReleaseThread asks the thread to end
    bool bEnded;   // its function returned or it was released (kit lock)
};

namespace {

constexpr uint32_t kBusClock = 243000000;
constexpr int64_t kTimerClock = kBusClock / 4; // time base ticks per second
constexpr int64_t kSecondsPerDay = 86400;

// One lock for every thread record, one condition for every parked thread:
// the kit runs a handful of threads, and a resume wakes them all to look at
// their own suspend count.
pthread_mutex_t s_kitLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t s_wake = PTHREAD_COND_INITIALIZER;
// Broadcast when a kit thread parks itself or ends, for a resume that waits
// for it (OSHostSetSynchronousResume).
pthread_cond_t s_settled = PTHREAD_COND_INITIALIZER;
bool s_bSynchronousResume = false; // kit lock

class KitLockRef {
public:
    KitLockRef() { pthread_mutex_lock(&s_kitLock); }
    ~KitLockRef() { pthread_mutex_unlock(&s_kitLock); }
    KitLockRef(KitLockRef const&) = delete;
    KitLockRef& operator=(KitLockRef const&) = delete;
};

// Thrown inside a parked thread that OSHostReleaseThread ends; caught at the
// thread's entry, so the thread's function is left without running further.
struct ReleaseUnwind {};

int32_t s_nActiveThreads = 0; // kit threads that have not ended (kit lock)
std::atomic<bool> s_bRefuseThreads{false};

// Threads the kit did not create get a record of their own.
thread_local constinit OSThread tl_adoptedThread = {OS_PRIORITY_DEFAULT, 0, 0, nullptr, 0, nullptr};
thread_local constinit OSThread* tl_pCurrentThread = nullptr;

// Parks the calling thread while its suspend count is above 0. Called with
// the kit lock held; the lock is held again on return.
void ParkLocked(OSThread* pSelf)
{
    while (pSelf->suspendCount > 0) {
        if (pSelf->pHost != nullptr && pSelf->pHost->bRelease) {
            pthread_mutex_unlock(&s_kitLock);
            throw ReleaseUnwind{};
        }
        pthread_cond_wait(&s_wake, &s_kitLock);
    }
}

void* HostThreadEntry(void* pArg)
{
    OSHostThread* pHost = static_cast<OSHostThread*>(pArg);
    tl_pCurrentThread = pHost->pRecord;
    try {
        pthread_mutex_lock(&s_kitLock);
        ParkLocked(pHost->pRecord);
        pthread_mutex_unlock(&s_kitLock);
        pHost->pFunc(pHost->pParam);
    } catch (ReleaseUnwind const&) {
        // Released while parked: the function ends where it stood.
    }
    KitLockRef lock;
    --s_nActiveThreads;
    pHost->bEnded = true;
    pthread_cond_broadcast(&s_settled);
    return nullptr;
}

bool IsValidPriority(OSPriority nPriority) { return nPriority >= OS_PRIORITY_MIN && nPriority <= OS_PRIORITY_MAX; }

// ---------------------------------------------------------------------------
// Arenas (kit lock)

struct Arena {
    void* pBlock;
    uint32_t nSize;
    void* pLo;
    void* pHi;
};

Arena s_mem1 = {nullptr, OS_MEM1_ARENA_SIZE, nullptr, nullptr};
Arena s_mem2 = {nullptr, OS_MEM2_ARENA_SIZE, nullptr, nullptr};
bool s_bInitialized = false;

// The arena size an environment variable asks for, or nNominal when it is
// unset or not a number from 1 to 0xFFFFFFFF.
uint32_t ArenaSizeFromEnvironment(char const* sName, uint32_t nNominal)
{
    char const* const sValue = std::getenv(sName);
    if (sValue == nullptr || *sValue == '\0') {
        return nNominal;
    }
    char* pEnd = nullptr;
    errno = 0;
    unsigned long long const nValue = std::strtoull(sValue, &pEnd, 0);
    if (errno != 0 || *pEnd != '\0' || sValue[0] == '-' || nValue == 0 || nValue > 0xFFFFFFFFull) {
        return nNominal;
    }
    return static_cast<uint32_t>(nValue);
}

void CreateArena(Arena& arena, char const* sSizeVariable)
{
    arena.nSize = ArenaSizeFromEnvironment(sSizeVariable, arena.nSize) & ~31u;
    // The C heap, not operator new: OSInit runs inside the first allocation
    // of the run, before any pool could serve one.
    arena.pBlock = arena.nSize != 0 ? std::aligned_alloc(32, arena.nSize) : nullptr;
    arena.nSize = arena.pBlock != nullptr ? arena.nSize : 0;
    arena.pLo = arena.pBlock;
    arena.pHi = arena.pBlock != nullptr ? static_cast<char*>(arena.pBlock) + arena.nSize : nullptr;
}

void* GetArenaBound(Arena const& arena, void* Arena::*pBound)
{
    KitLockRef lock;
    return arena.*pBound;
}

void SetArenaLo(Arena& arena, void* pLo)
{
    KitLockRef lock;
    arena.pLo = pLo;
}

// ---------------------------------------------------------------------------
// Time base

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar
// (month 1 to 12); exact for every year the time base can hold.
constexpr int64_t DaysFromCivil(int64_t nYear, int64_t nMonth, int64_t nDay)
{
    nYear -= nMonth <= 2 ? 1 : 0;
    int64_t const nEra = (nYear >= 0 ? nYear : nYear - 399) / 400;
    int64_t const nYearOfEra = nYear - nEra * 400;
    int64_t const nDayOfYear = (153 * (nMonth + (nMonth > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
    int64_t const nDayOfEra = nYearOfEra * 365 + nYearOfEra / 4 - nYearOfEra / 100 + nDayOfYear;
    return nEra * 146097 + nDayOfEra - 719468;
}

// The inverse of DaysFromCivil: year, month 1 to 12 and day 1 to 31.
void CivilFromDays(int64_t nDays, int64_t& nYear, int64_t& nMonth, int64_t& nDay)
{
    nDays += 719468;
    int64_t const nEra = (nDays >= 0 ? nDays : nDays - 146096) / 146097;
    int64_t const nDayOfEra = nDays - nEra * 146097;
    int64_t const nYearOfEra = (nDayOfEra - nDayOfEra / 1460 + nDayOfEra / 36524 - nDayOfEra / 146096) / 365;
    int64_t const nDayOfYear = nDayOfEra - (365 * nYearOfEra + nYearOfEra / 4 - nYearOfEra / 100);
    int64_t const nMonthIndex = (5 * nDayOfYear + 2) / 153; // 0 is March
    nDay = nDayOfYear - (153 * nMonthIndex + 2) / 5 + 1;
    nMonth = nMonthIndex < 10 ? nMonthIndex + 3 : nMonthIndex - 9;
    nYear = nYearOfEra + nEra * 400 + (nMonth <= 2 ? 1 : 0);
}

constexpr int64_t kEpochDays = DaysFromCivil(2000, 1, 1);

int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t const q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Where the host clock's time base starts: the local calendar time at the
// first use, paired with the steady clock at that moment.
struct HostClockStart {
    std::chrono::steady_clock::time_point steadyStart;
    OSTime nTicksAtStart;
};

HostClockStart MakeHostClockStart()
{
    HostClockStart start;
    start.steadyStart = std::chrono::steady_clock::now();
    auto const wallNow = std::chrono::system_clock::now();
    std::time_t const nNow = std::chrono::system_clock::to_time_t(wallNow);
    std::tm local{};
    localtime_r(&nNow, &local);
    int64_t const nDays = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) - kEpochDays;
    int64_t const nSeconds = nDays * kSecondsPerDay + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    auto const subSecond = wallNow - std::chrono::system_clock::from_time_t(nNow);
    int64_t const nSubNs = std::chrono::duration_cast<std::chrono::nanoseconds>(subSecond).count();
    start.nTicksAtStart = nSeconds * kTimerClock + OSNanosecondsToTicks(nSubNs);
    return start;
}

HostClockStart const& GetHostClockStart()
{
    static HostClockStart const start = MakeHostClockStart();
    return start;
}

OSTime HostTime()
{
    HostClockStart const& start = GetHostClockStart();
    auto const elapsed = std::chrono::steady_clock::now() - start.steadyStart;
    return start.nTicksAtStart +
        OSNanosecondsToTicks(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

std::atomic<OSTimeSource> s_pTimeSource{nullptr};

} // namespace

// ---------------------------------------------------------------------------
// Start-up and arenas

void OSInit()
{
    GetHostClockStart();
    KitLockRef lock;
    if (s_bInitialized) {
        return;
    }
    CreateArena(s_mem1, "ENGINE_MEM1_ARENA_SIZE");
    CreateArena(s_mem2, "ENGINE_MEM2_ARENA_SIZE");
    s_bInitialized = true;
}

void* OSGetMEM1ArenaLo() { return GetArenaBound(s_mem1, &Arena::pLo); }
void* OSGetMEM1ArenaHi() { return GetArenaBound(s_mem1, &Arena::pHi); }
void OSSetMEM1ArenaLo(void* pLo) { SetArenaLo(s_mem1, pLo); }
void* OSGetMEM2ArenaLo() { return GetArenaBound(s_mem2, &Arena::pLo); }
void* OSGetMEM2ArenaHi() { return GetArenaBound(s_mem2, &Arena::pHi); }
void OSSetMEM2ArenaLo(void* pLo) { SetArenaLo(s_mem2, pLo); }

OSHostArena OSHostGetMEM1Arena()
{
    KitLockRef lock;
    return {s_mem1.pBlock, s_mem1.nSize};
}

OSHostArena OSHostGetMEM2Arena()
{
    KitLockRef lock;
    return {s_mem2.pBlock, s_mem2.nSize};
}

// ---------------------------------------------------------------------------
// Kit addresses

namespace {

// The arena's part that has kit addresses: its block and the bytes of it
// that the address range holds.
struct AddressedArena {
    char* pBlock;
    uint32_t nSize;
    uint32_t nBase;
};

constexpr uint32_t kMEM1AddressedBytes = OS_MEM2_PHYSICAL_BASE - OS_MEM1_PHYSICAL_BASE;
constexpr uint32_t kMEM2AddressedBytes = 0x30000000;

void GetAddressedArenas(AddressedArena (&arenas)[2])
{
    KitLockRef lock;
    arenas[0] = {static_cast<char*>(s_mem1.pBlock),
                 s_mem1.nSize < kMEM1AddressedBytes ? s_mem1.nSize : kMEM1AddressedBytes, OS_MEM1_PHYSICAL_BASE};
    arenas[1] = {static_cast<char*>(s_mem2.pBlock),
                 s_mem2.nSize < kMEM2AddressedBytes ? s_mem2.nSize : kMEM2AddressedBytes, OS_MEM2_PHYSICAL_BASE};
}

} // namespace

uint32_t OSCachedToPhysical(void const* pAddress)
{
    AddressedArena arenas[2];
    GetAddressedArenas(arenas);
    uintptr_t const n = reinterpret_cast<uintptr_t>(pAddress);
    for (AddressedArena const& arena : arenas) {
        uintptr_t const nStart = reinterpret_cast<uintptr_t>(arena.pBlock);
        if (arena.pBlock != nullptr && n >= nStart && n - nStart < arena.nSize)
            return arena.nBase + static_cast<uint32_t>(n - nStart);
    }
    return 0;
}

void* OSPhysicalToCached(uint32_t nAddress)
{
    uint32_t nAvailable = 0;
    return OSHostPhysicalRange(nAddress, 1, &nAvailable);
}

void* OSHostPhysicalRange(uint32_t nAddress, uint32_t nBytes, uint32_t* pAvailable)
{
    AddressedArena arenas[2];
    GetAddressedArenas(arenas);
    for (AddressedArena const& arena : arenas) {
        if (arena.pBlock != nullptr && nAddress >= arena.nBase && nAddress - arena.nBase < arena.nSize) {
            uint32_t const nOffset = nAddress - arena.nBase;
            uint32_t const nLeft = arena.nSize - nOffset;
            if (pAvailable)
                *pAvailable = nBytes < nLeft ? nBytes : nLeft;
            return arena.pBlock + nOffset;
        }
    }
    if (pAvailable)
        *pAvailable = 0;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Time base and calendar

uint32_t OSGetBusClock() { return kBusClock; }

OSTime OSGetTime()
{
    OSTimeSource const pSource = s_pTimeSource.load();
    return pSource != nullptr ? pSource() : HostTime();
}

OSTimeSource OSHostSetTimeSource(OSTimeSource pSource) { return s_pTimeSource.exchange(pSource); }

void OSTicksToCalendarTime(OSTime nTicks, OSCalendarTime* pTime)
{
    int64_t const nSeconds = FloorDiv(nTicks, kTimerClock);
    int64_t const nSubTicks = nTicks - nSeconds * kTimerClock;
    int64_t const nMicroseconds = nSubTicks * 1000000 / kTimerClock;
    int64_t const nDays = FloorDiv(nSeconds, kSecondsPerDay);
    int64_t const nSecondOfDay = nSeconds - nDays * kSecondsPerDay;

    int64_t nYear = 0;
    int64_t nMonth = 0;
    int64_t nDay = 0;
    CivilFromDays(nDays + kEpochDays, nYear, nMonth, nDay);

    pTime->sec = static_cast<int32_t>(nSecondOfDay % 60);
    pTime->min = static_cast<int32_t>(nSecondOfDay / 60 % 60);
    pTime->hour = static_cast<int32_t>(nSecondOfDay / 3600);
    pTime->mday = static_cast<int32_t>(nDay);
    pTime->mon = static_cast<int32_t>(nMonth - 1);
    pTime->year = static_cast<int32_t>(nYear);
    // 2000-01-01 was a Saturday.
    pTime->wday = static_cast<int32_t>((nDays % 7 + 7 + 6) % 7);
    pTime->yday = static_cast<int32_t>(nDays + kEpochDays - DaysFromCivil(nYear, 1, 1));
    pTime->msec = static_cast<int32_t>(nMicroseconds / 1000);
    pTime->usec = static_cast<int32_t>(nMicroseconds % 1000);
}

// ---------------------------------------------------------------------------
// Threads

bool OSCreateThread(OSThread* pThread, OSThreadStartFunction pFunc, void* pParam, void* pStackBase, uint32_t nStackSize,
                    OSPriority nPriority, uint16_t nAttribute)
{
    if (pFunc == nullptr || !IsValidPriority(nPriority) || s_bRefuseThreads.load()) {
        return false;
    }
    OSHostThread* pHost = static_cast<OSHostThread*>(std::calloc(1, sizeof(OSHostThread)));
    if (pHost == nullptr) {
        return false;
    }
    pHost->pRecord = pThread;
    pHost->pFunc = pFunc;
    pHost->pParam = pParam;

    KitLockRef lock;
    pThread->priority = nPriority;
    pThread->suspendCount = 1;
    pThread->attribute = nAttribute;
    pThread->pStackBase = pStackBase;
    pThread->nStackSize = nStackSize;
    pThread->pHost = pHost;
    // Default attributes: the host's own stack size, which the sanitizers
    // need; the console-sized stack the caller passes would be far too small.
    if (pthread_create(&pHost->thread, nullptr, HostThreadEntry, pHost) != 0) {
        pThread->pHost = nullptr;
        std::free(pHost);
        return false;
    }
    ++s_nActiveThreads;
    return true;
}

int32_t OSResumeThread(OSThread* pThread)
{
    KitLockRef lock;
    int32_t const nPrevious = pThread->suspendCount;
    if (nPrevious > 0 && --pThread->suspendCount == 0) {
        pthread_cond_broadcast(&s_wake);
        // The synchronous hand-over: the resumed thread runs until it parks
        // itself again or ends, while the caller waits.
        if (s_bSynchronousResume && pThread != OSGetCurrentThread()) {
            while (pThread->pHost != nullptr && !pThread->pHost->bEnded && pThread->suspendCount == 0)
                pthread_cond_wait(&s_settled, &s_kitLock);
        }
    }
    return nPrevious;
}

int32_t OSSuspendThread(OSThread* pThread)
{
    pthread_mutex_lock(&s_kitLock);
    int32_t const nPrevious = pThread->suspendCount++;
    if (pThread == OSGetCurrentThread()) {
        pthread_cond_broadcast(&s_settled);
        ParkLocked(pThread);
    }
    pthread_mutex_unlock(&s_kitLock);
    return nPrevious;
}

bool OSIsThreadSuspended(OSThread const* pThread)
{
    KitLockRef lock;
    return pThread->suspendCount > 0;
}

void OSYieldThread()
{
    pthread_mutex_lock(&s_kitLock);
    ParkLocked(OSGetCurrentThread());
    pthread_mutex_unlock(&s_kitLock);
    sched_yield();
}

OSThread* OSGetCurrentThread() { return tl_pCurrentThread != nullptr ? tl_pCurrentThread : &tl_adoptedThread; }

OSPriority OSGetThreadPriority(OSThread const* pThread)
{
    KitLockRef lock;
    return pThread->priority;
}

bool OSSetThreadPriority(OSThread* pThread, OSPriority nPriority)
{
    if (!IsValidPriority(nPriority)) {
        return false;
    }
    KitLockRef lock;
    pThread->priority = nPriority;
    return true;
}

int32_t OSCheckActiveThreads()
{
    KitLockRef lock;
    return s_nActiveThreads + 1;
}

void OSHostReleaseThread(OSThread* pThread)
{
    OSHostThread* pHost = nullptr;
    {
        KitLockRef lock;
        pHost = pThread->pHost;
        if (pHost == nullptr) {
            return;
        }
        pHost->bRelease = true;
        pthread_cond_broadcast(&s_wake);
    }
    pthread_join(pHost->thread, nullptr);
    KitLockRef lock;
    pThread->pHost = nullptr;
    std::free(pHost);
}

void OSHostRefuseThreads(bool bRefuse) { s_bRefuseThreads.store(bRefuse); }

void OSHostSetSynchronousResume(bool bSynchronous)
{
    KitLockRef lock;
    s_bSynchronousResume = bSynchronous;
}

// ---------------------------------------------------------------------------
// Mutexes

void OSInitMutex(OSMutex* pMutex)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&pMutex->host, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void OSLockMutex(OSMutex* pMutex) { pthread_mutex_lock(&pMutex->host); }

void OSUnlockMutex(OSMutex* pMutex) { pthread_mutex_unlock(&pMutex->host); }

// ---------------------------------------------------------------------------
// Counting semaphores

void OSInitSemaphore(OSSemaphore* pSemaphore, int32_t nCount)
{
    pthread_mutex_init(&pSemaphore->host, nullptr);
    pthread_cond_init(&pSemaphore->wake, nullptr);
    pSemaphore->count = nCount;
}

int32_t OSWaitSemaphore(OSSemaphore* pSemaphore)
{
    pthread_mutex_lock(&pSemaphore->host);
    while (pSemaphore->count <= 0)
        pthread_cond_wait(&pSemaphore->wake, &pSemaphore->host);
    int32_t const nBefore = pSemaphore->count--;
    pthread_mutex_unlock(&pSemaphore->host);
    return nBefore;
}

int32_t OSTryWaitSemaphore(OSSemaphore* pSemaphore)
{
    pthread_mutex_lock(&pSemaphore->host);
    int32_t const nBefore = pSemaphore->count;
    if (nBefore > 0)
        --pSemaphore->count;
    pthread_mutex_unlock(&pSemaphore->host);
    return nBefore;
}

int32_t OSSignalSemaphore(OSSemaphore* pSemaphore)
{
    pthread_mutex_lock(&pSemaphore->host);
    int32_t const nBefore = pSemaphore->count++;
    pthread_cond_signal(&pSemaphore->wake);
    pthread_mutex_unlock(&pSemaphore->host);
    return nBefore;
}

int32_t OSGetSemaphoreCount(OSSemaphore* pSemaphore)
{
    pthread_mutex_lock(&pSemaphore->host);
    int32_t const nCount = pSemaphore->count;
    pthread_mutex_unlock(&pSemaphore->host);
    return nCount;
}

// ---------------------------------------------------------------------------
// Processor caches

void PPCSync() {}
void DCStoreRange(void const*, uint32_t) {}
void DCStoreRangeNoSync(void const*, uint32_t) {}
void DCFlushRange(void const*, uint32_t) {}
void DCInvalidateRange(void const*, uint32_t) {}
void OSSetGQR(uint32_t, uint32_t) {}
