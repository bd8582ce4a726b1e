#pragma once
// The kit's operating-system layer on this host: start-up, the two memory
// arenas, threads, mutexes, the time base and the calendar.
//
// Threads are host threads (pthreads) parked on a condition variable: a
// thread is created suspended and its first resume runs its function.
// Priorities are recorded, not enforced. Mutexes are recursive, as the
// console's are. The time base counts at the console's rate (a quarter of
// the bus clock) from the host's steady clock, starting from the host's
// local calendar time, counted from 2000-01-01 00:00:00.
//
// Functions named OSHost... exist only on this host: they are the test face
// (an injectable clock, the arenas as made, refused thread creation) and the
// deterministic end of a parked host thread. The arena sizes can be set
// through the environment (see OSInit).
#include <pthread.h>

#include <cstdint>

// ---------------------------------------------------------------------------
// Start-up and the memory arenas

// Nominal arena sizes in bytes (24 MiB of MEM1, 64 MiB of MEM2).
constexpr uint32_t OS_MEM1_ARENA_SIZE = 0x01800000;
constexpr uint32_t OS_MEM2_ARENA_SIZE = 0x04000000;

// Brings up the kit: takes the two arenas from the host heap and fixes the
// calendar start of the time base. Later calls do nothing.
//
// Test face: the environment variables ENGINE_MEM1_ARENA_SIZE and
// ENGINE_MEM2_ARENA_SIZE (bytes, decimal or 0x hexadecimal, 1 to 0xFFFFFFFF,
// rounded down to 32) replace the nominal sizes, so that a test process can
// run with small arenas from its first allocation on (the heaps are made
// during static initialisation). Other values are ignored.
void OSInit();

// Bounds of the free part of each arena (lo inclusive, hi exclusive), 32-byte
// aligned; null before OSInit. Setting lo to hi hands the whole arena over.
void* OSGetMEM1ArenaLo();
void* OSGetMEM1ArenaHi();
void OSSetMEM1ArenaLo(void* pLo);
void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
void OSSetMEM2ArenaLo(void* pLo);

// Test face: a whole arena as OSInit made it, whatever its lo is now; null
// and 0 before OSInit or when the host could not supply it.
struct OSHostArena {
    void* pStart;
    uint32_t nSize; // bytes
};
OSHostArena OSHostGetMEM1Arena();
OSHostArena OSHostGetMEM2Arena();

// ---------------------------------------------------------------------------
// Kit addresses of the arenas
//
// The kit's audio and graphics stand-ins name memory by a 32-bit address, as
// the console's hardware does by physical address: every byte of the MEM1
// arena has the address 0x00100000 + its offset, every byte of the MEM2 arena
// 0x10000000 + its offset. Arena bytes past what those ranges hold (a MEM1
// arena above 0x0FF00000 bytes, a MEM2 arena above 0x30000000 bytes) have no
// address. An address times 2 (a nibble address) fits in 32 bits.
constexpr uint32_t OS_MEM1_PHYSICAL_BASE = 0x00100000;
constexpr uint32_t OS_MEM2_PHYSICAL_BASE = 0x10000000;

// The kit address of an arena byte; 0 for memory outside both arenas (and
// before OSInit).
uint32_t OSCachedToPhysical(void const* pAddress);
// The arena byte at a kit address; null for an address no arena byte has.
void* OSPhysicalToCached(uint32_t nAddress);
// The arena bytes from a kit address on, at most nBytes: the pointer, and
// in *pAvailable how many of them lie inside the same arena (0 and null when
// none does).
void* OSHostPhysicalRange(uint32_t nAddress, uint32_t nBytes, uint32_t* pAvailable);

// ---------------------------------------------------------------------------
// Time base and calendar

// Time base ticks, signed 64-bit; it counts at OSGetBusClock() / 4 per second.
using OSTime = int64_t;

// The bus clock in hertz (243 MHz); the time base counts at a quarter of it.
uint32_t OSGetBusClock();

// The current time base: ticks since 2000-01-01 00:00:00 local time.
OSTime OSGetTime();

// Test face: installs a clock that OSGetTime returns instead of the host's;
// returns the previous one. Null restores the host clock.
using OSTimeSource = OSTime (*)();
OSTimeSource OSHostSetTimeSource(OSTimeSource pSource);

// A time base value broken down into the calendar (Gregorian, no time zone).
struct OSCalendarTime {
    int32_t sec;  // 0 to 59
    int32_t min;  // 0 to 59
    int32_t hour; // 0 to 23
    int32_t mday; // day of the month, 1 to 31
    int32_t mon;  // month, 0 (January) to 11
    int32_t year; // e.g. 2000
    int32_t wday; // day of the week, 0 (Sunday) to 6
    int32_t yday; // day of the year, 0 to 365
    int32_t msec; // 0 to 999
    int32_t usec; // 0 to 999
};

// Breaks a time base value (ticks since 2000-01-01 00:00:00) into the calendar.
void OSTicksToCalendarTime(OSTime nTicks, OSCalendarTime* pTime);

// Time base ticks of a span in nanoseconds (truncated), without overflow:
// the rate is 243/4000 a nanosecond.
constexpr OSTime OSNanosecondsToTicks(int64_t nNanoseconds)
{
    return nNanoseconds / 4000 * 243 + nNanoseconds % 4000 * 243 / 4000;
}
constexpr OSTime OSMillisecondsToTicks(int64_t nMilliseconds) { return nMilliseconds * 60750; }

// ---------------------------------------------------------------------------
// Interrupts
//
// The host has no interrupts; "interrupts disabled" is one recursive host
// lock held by the calling thread. The main thread, the audio mixer (which
// mixes and runs its callback under it) and the alarm thread (which runs
// alarm handlers under it) all take it, so code run with interrupts disabled
// excludes the mixer and the alarms, as it does on the console.

// Takes the lock unless this thread holds it; returns whether interrupts
// were enabled (the lock was not held by this thread) before the call.
bool OSDisableInterrupts();
// Gives the lock back if this thread holds it; returns the state before, as
// OSDisableInterrupts.
bool OSEnableInterrupts();
// Gives the lock back when bEnabled (the value an OSDisableInterrupts
// returned) says interrupts were enabled; returns the state before the call.
bool OSRestoreInterrupts(bool bEnabled);
// Test face: whether the calling thread has interrupts disabled.
bool OSHostAreInterruptsDisabled();
// Host only: interrupts disabled for a scope.
class OSHostInterruptGuard {
public:
    OSHostInterruptGuard() : m_bEnabled(OSDisableInterrupts()) {}
    ~OSHostInterruptGuard() { OSRestoreInterrupts(m_bEnabled); }
    OSHostInterruptGuard(OSHostInterruptGuard const&) = delete;
    OSHostInterruptGuard& operator=(OSHostInterruptGuard const&) = delete;

private:
    bool m_bEnabled;
};

// Host only: a thread of the kit's own (the mixer, the alarm thread). While
// it runs it holds the interrupt lock except while it waits: it calls pStep,
// then waits up to nPollNanoseconds or until woken, and again, until it is
// stopped. Every kit thread still running is stopped at the program's exit,
// before the statics made before it started are destroyed. The fields are
// the kit's, guarded by the interrupt lock; initialise as
// {step, poll, true, false, false, {}, PTHREAD_COND_INITIALIZER}.
struct OSHostKitThread {
    void (*pStep)();
    long nPollNanoseconds;
    bool bWanted; // may run
    bool bRunning;
    bool bStop;
    pthread_t thread;
    pthread_cond_t wake;
};
// With interrupts disabled: starts the thread unless it runs or is not
// wanted.
void OSHostStartKitThread(OSHostKitThread* pThread);
// With interrupts enabled: ends the thread and waits for it.
void OSHostStopKitThread(OSHostKitThread* pThread);
// Whether the thread may run: switching it off stops it; switching it on
// starts it when bStart.
void OSHostSetKitThreadWanted(OSHostKitThread* pThread, bool bWanted, bool bStart);

// Host only, for the kit's own threads: called with interrupts disabled,
// gives the lock up while it waits on the condition, for at most nNanoseconds
// of real time, and holds it again on return.
void OSHostWaitInterruptsDisabled(pthread_cond_t* pCondition, long nNanoseconds);

// ---------------------------------------------------------------------------
// Alarms
//
// An alarm calls its handler at a time base value, once or periodically.
// Handlers run on the kit's alarm thread with interrupts disabled, as in
// interrupt context on the console. The alarm thread starts with the first
// alarm set and follows the time base (a virtual clock included, polled
// every millisecond). With the alarm thread switched off (the test face),
// alarms fire only when a test runs them by hand (OSHostRunAlarms), on the
// test's thread.

struct OSContext; // a thread's register context; alarm handlers get null
struct OSAlarm;
using OSAlarmHandler = void (*)(OSAlarm* pAlarm, OSContext* pContext);

// An alarm record. The caller owns the memory (it must outlive the alarm's
// setting or be cancelled first); the kit guards the fields with the
// interrupt lock.
struct OSAlarm {
    OSAlarmHandler handler; // null: not set
    OSTime fire;            // the next time it fires
    OSTime period;          // 0: once
    OSTime start;
    OSAlarm* pNext; // the kit's queue of set alarms
    bool bQueued;
    void* pUserData;
};

// Clears the record (no handler, not queued).
void OSCreateAlarm(OSAlarm* pAlarm);
// Fires the handler once nTicks from now (replacing an earlier setting).
void OSSetAlarm(OSAlarm* pAlarm, OSTime nTicks, OSAlarmHandler pHandler);
// Fires the handler at nStart + k x nPeriod for every k >= 0 from now on (a
// start in the past fires first at the next such time); a period of 0 or
// less sets nothing.
void OSSetPeriodicAlarm(OSAlarm* pAlarm, OSTime nStart, OSTime nPeriod, OSAlarmHandler pHandler);
// Takes the alarm off the queue; it fires no more.
void OSCancelAlarm(OSAlarm* pAlarm);
void OSSetAlarmUserData(OSAlarm* pAlarm, void* pData);
void* OSGetAlarmUserData(OSAlarm const* pAlarm);

// Test face: whether alarms run on the alarm thread (default true).
// Switching it off stops the thread; alarms then fire only through
// OSHostRunAlarms.
void OSHostSetAlarmThread(bool bRun);
// Fires, in time order on the calling thread, every alarm due at or before
// nNow (a periodic one as often as it falls due); returns the calls made.
uint32_t OSHostRunAlarms(OSTime nNow);
// Takes every alarm off the queue.
void OSHostCancelAllAlarms();

// ---------------------------------------------------------------------------
// Threads

// 0 is the highest priority, 31 the lowest; the default thread runs at 16.
using OSPriority = int32_t;
constexpr OSPriority OS_PRIORITY_MIN = 0;
constexpr OSPriority OS_PRIORITY_MAX = 31;
constexpr OSPriority OS_PRIORITY_DEFAULT = 16;

// Thread attribute: nobody joins the thread; its record is free when it ends.
// Recorded only: on the host every thread is ended by OSHostReleaseThread.
constexpr uint16_t OS_THREAD_ATTR_DETACH = 1;

using OSThreadStartFunction = void* (*)(void* pParam);

struct OSHostThread; // the kit's host side of a thread; private to the kit

// A thread record. The caller owns the memory and may zero it before
// OSCreateThread; the kit guards its fields with its own lock.
struct OSThread {
    OSPriority priority;
    int32_t suspendCount; // > 0: the thread is parked
    uint16_t attribute;
    void* pStackBase;    // top of the caller's stack (recorded only)
    uint32_t nStackSize; // bytes (recorded only)
    OSHostThread* pHost; // null for threads the kit did not create
};

// Creates a suspended thread that runs pFunc(pParam) on its first resume.
// The host thread gets a host-sized stack of its own: the given stack is
// recorded but not used. Returns false when the priority is outside 0 to 31,
// pFunc is null or the host refuses a thread.
bool OSCreateThread(OSThread* pThread, OSThreadStartFunction pFunc, void* pParam, void* pStackBase, uint32_t nStackSize,
                    OSPriority nPriority, uint16_t nAttribute);

// Lowers the suspend count; at 0 the thread runs (again). Returns the count
// before the call; a thread that is not suspended is left as it is.
int32_t OSResumeThread(OSThread* pThread);

// Raises the suspend count and returns the count before the call. The calling
// thread parks at once; another thread parks at its next OSYieldThread or
// OSSuspendThread (a host thread cannot be stopped from outside).
int32_t OSSuspendThread(OSThread* pThread);

// Whether the thread's suspend count is above 0.
bool OSIsThreadSuspended(OSThread const* pThread);

// Lets other ready threads run.
void OSYieldThread();

// The calling thread's record; threads the kit did not create (the main
// thread among them) get a record of their own at priority 16.
OSThread* OSGetCurrentThread();

// The recorded priority.
OSPriority OSGetThreadPriority(OSThread const* pThread);

// Records a new priority; false for a priority outside 0 to 31.
bool OSSetThreadPriority(OSThread* pThread, OSPriority nPriority);

// The number of active threads: those created by the kit that have not ended,
// plus one for the default thread.
int32_t OSCheckActiveThreads();

// Host only: ends the host thread of a record made by OSCreateThread and waits
// for it, so that nothing runs on it during static destruction. A parked
// thread ends where it is parked (its function never resumes); a thread that
// is running ends when it next parks; one whose function returned is only
// cleaned up. The record may then be created again.
void OSHostReleaseThread(OSThread* pThread);

// Test face: while set, OSCreateThread refuses every thread.
void OSHostRefuseThreads(bool bRefuse);

// Host only (the deterministic mode, sdk/virtual_time.h): while set, an
// OSResumeThread that lets a kit thread run returns only once that thread
// has parked itself again (OSSuspendThread on itself) or ended, so its work
// is done inside the call, whatever the host's scheduling. The thread must
// not wait for its caller meanwhile. A resume of the calling thread, of a
// thread the kit did not create or one that stays suspended does not wait.
// Off by default.
void OSHostSetSynchronousResume(bool bSynchronous);

// ---------------------------------------------------------------------------
// Mutexes

// A recursive mutex: the owner may lock it again and must unlock it as often.
// Needs no destruction.
struct OSMutex {
    pthread_mutex_t host;
};

void OSInitMutex(OSMutex* pMutex);
void OSLockMutex(OSMutex* pMutex);
void OSUnlockMutex(OSMutex* pMutex);

// ---------------------------------------------------------------------------
// Counting semaphores
//
// A wait takes one count, blocking while the count is 0 or less; a signal
// adds one and wakes a waiter. Needs no destruction.
struct OSSemaphore {
    pthread_mutex_t host;
    pthread_cond_t wake;
    int32_t count;
};
void OSInitSemaphore(OSSemaphore* pSemaphore, int32_t nCount);
// Takes one count, waiting for it; returns the count before the call.
int32_t OSWaitSemaphore(OSSemaphore* pSemaphore);
// Takes one count when there is one, without waiting; returns the count
// before the call (0 or less: nothing was taken).
int32_t OSTryWaitSemaphore(OSSemaphore* pSemaphore);
// Adds one count; returns the count before the call.
int32_t OSSignalSemaphore(OSSemaphore* pSemaphore);
int32_t OSGetSemaphoreCount(OSSemaphore* pSemaphore);

// ---------------------------------------------------------------------------
// Processor caches
//
// The host shares one coherent memory between the program and the kit's
// graphics and audio stand-ins: storing a range from the data cache and the
// memory barrier are no-ops.
void PPCSync();
void DCStoreRange(void const* pStart, uint32_t nBytes);
void DCStoreRangeNoSync(void const* pStart, uint32_t nBytes);
void DCFlushRange(void const* pStart, uint32_t nBytes);
void DCInvalidateRange(void const* pStart, uint32_t nBytes);
// Sets paired-single quantisation register nIndex (0-7): load type and scale
// in the high half, store type and scale in the low half. The host has no
// paired-single unit: a no-op.
void OSSetGQR(uint32_t nIndex, uint32_t nValue);

// ---------------------------------------------------------------------------
// Life cycle: the reset and power buttons, the save region and the four ways
// a run ends (definitions in os_lifecycle.cpp)
//
// On this host the reset button is the signal SIGUSR1 and the power button
// the signals SIGINT and SIGTERM and the window's close box; the kit installs
// its signal handlers with the first callback. Restart, shutdown, return to
// the system menu and to the data manager end the process with the distinct
// exit codes below. The 128 bytes that the console keeps across a restart at
// its main-memory address 0x80700000 are a block of the kit's own here, kept
// in the process for as long as it runs (a soft restart of the game included).

// Button callbacks run in signal context on the host, as in interrupt context
// on the console: they may only store into lock-free atomics.
using OSResetCallback = void (*)();
using OSPowerCallback = void (*)();

// Install a button callback (null removes it) and return the previous one.
OSResetCallback OSSetResetCallback(OSResetCallback pCallback);
OSPowerCallback OSSetPowerCallback(OSPowerCallback pCallback);

// Host only: a press of the button, as the signal handlers and the window's
// close box report it; calls the installed callback, if any. Safe in a
// signal handler.
void OSHostPressResetButton();
void OSHostPressPowerButton();

// Size in bytes of the memory kept across a restart.
constexpr uint32_t OS_SAVE_REGION_SIZE = 128;

// Host only: the memory kept across a restart, OS_SAVE_REGION_SIZE bytes
// (at 0x80700000 on the console). Zero when the process starts.
void* OSHostGetSaveRegionMemory();

// Declares [pStart, pEnd) as the memory to keep over the next restart.
void OSSetSaveRegion(void* pStart, void* pEnd);
// The range last declared (both null before any declaration).
void OSGetSaveRegion(void** ppStart, void** ppEnd);

// Exit codes of the process for the four ends of a run.
constexpr int OS_EXIT_SHUTDOWN = 0;
constexpr int OS_EXIT_RESTART = 80;
constexpr int OS_EXIT_RETURN_TO_MENU = 81;
constexpr int OS_EXIT_RETURN_TO_DATA_MANAGER = 82;

// Restarts the program (the reset code is handed to the next boot on the
// console; recorded only on the host).
[[noreturn]] void OSRestart(uint32_t nResetCode);
// Switches the console off.
[[noreturn]] void OSShutdownSystem();
// Returns to the console's system menu.
[[noreturn]] void OSReturnToMenu();
// Opens the console's data manager.
[[noreturn]] void OSReturnToDataManager();

// Test face: a handler called with the exit code just before the process
// ends (null: none). A handler that throws observes the end of the run
// without ending the process; one that returns lets the process end.
using OSHostExitHandler = void (*)(int nExitCode);
OSHostExitHandler OSHostSetExitHandler(OSHostExitHandler pHandler);

// Test face: the reset code of the last OSRestart (0 before any).
uint32_t OSHostGetLastResetCode();

// ---------------------------------------------------------------------------
// The ROM font (definitions in os_font.cpp)
//
// The console's built-in font in the Latin-1 encoding: characters 0x20 to
// 0xFF in square cells of 24 x 24 texels on four I8 sheets of 8 x 7 cells
// (192 x 168 texels, 32,256 bytes each), drawn at start-up with FreeType from
// the host's DejaVu Sans (fonts-dejavu-core). Characters below 0x20 and the
// C1 controls 0x80 to 0x9F show the invalid glyph '?'. OSInitFont fills the
// caller's buffer with a header (host order: it is the kit's in-memory
// record, never stored), the advance table and the sheets, all inside
// OS_FONT_SIZE_ANSI bytes; the rest of the buffer is zero.

constexpr uint16_t OS_FONT_ENCODE_ANSI = 0;
constexpr uint16_t OS_FONT_ENCODE_SJIS = 1;
// Bytes of the font buffer for each encoding.
constexpr uint32_t OS_FONT_SIZE_ANSI = 0x20120;  // 131,360
constexpr uint32_t OS_FONT_SIZE_SJIS = 0x120F00; // 1,183,488

// The font's header at the start of the buffer; offsets count from it.
struct OSFontHeader {
    uint16_t fontType;    // the encoding, OS_FONT_ENCODE_...
    uint16_t firstChar;   // 0x20
    uint16_t lastChar;    // 0xFF
    uint16_t invalChar;   // '?'
    uint16_t ascent;      // pixels above the baseline
    uint16_t descent;     // pixels below it
    uint16_t width;       // the widest advance, pixels
    uint16_t leading;     // pixels from one line to the next
    uint16_t cellWidth;   // texels
    uint16_t cellHeight;  // texels (equal to the width: square cells)
    uint16_t sheetFormat; // GX_TF_I8
    uint16_t sheetColumn; // cells across a sheet
    uint16_t sheetRow;    // cells down a sheet
    uint16_t sheetWidth;  // texels
    uint16_t sheetHeight;
    uint16_t sheetNum;
    uint32_t sheetSize;  // bytes of one sheet
    uint32_t widthTable; // offset of one advance byte per character from firstChar
    uint32_t sheetImage; // offset of the first sheet, 32-byte aligned; the others follow
};

// The console's encoding: always OS_FONT_ENCODE_ANSI on this host.
uint16_t OSGetFontEncode();
// Fills OS_FONT_SIZE_ANSI bytes at pFontData (32-byte aligned) and makes it
// the font the other calls read; false, writing nothing, when the buffer is
// null or misaligned or the host font could not be drawn.
bool OSInitFont(OSFontHeader* pFontData);
// The advance of the character at pString (read as unsigned Latin-1) in
// *pWidth, in pixels; returns the next character. Before OSInitFont the
// advance is 0.
char const* OSGetFontWidth(char const* pString, int32_t* pWidth);
// The character's sheet (the sheet's first texel in the font buffer), its
// cell's texel position on the sheet and its advance; returns the next
// character. Before OSInitFont every output is null or 0.
char const* OSGetFontTexture(char const* pString, void** ppImage, int32_t* pX, int32_t* pY, int32_t* pWidth);

// Test face: the font file drawn (null: DejaVu Sans), read at the next
// OSInitFont; a file that cannot be read makes OSInitFont fail.
void OSHostSetFontFile(char const* pHostPath);

// ---------------------------------------------------------------------------
// Host messages

// Host only: a message of the host program to the person running it, one
// line on stderr ("game: " and the text): what is wrong, which file, option
// or folder, and what to do. Every message of the kit and of the program
// goes through it; none is ever part of a frame, a sound or a result, and no
// caller passes a secret (a key or a password) in it.
void OSHostReport(char const* pFormat, ...) __attribute__((format(printf, 1, 2)));

// Host only: OSHostReport once a run for each key (a missing file that the
// game asks for again and again is named once). Any thread.
void OSHostReportOnce(char const* pKey, char const* pFormat, ...) __attribute__((format(printf, 2, 3)));
