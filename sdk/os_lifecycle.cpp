// The kit's life-cycle layer on this host: button callbacks fed by host
// signals and the window, the memory kept across a restart, and the ends of
// a run as process exit codes.
#include "sdk/os.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// All of it is constant-initialised: a signal may arrive at any time, and the
// heap set-up reads the save region during static initialisation.
constinit std::atomic<OSResetCallback> s_pResetCallback{nullptr};
constinit std::atomic<OSPowerCallback> s_pPowerCallback{nullptr};
static_assert(std::atomic<OSResetCallback>::is_always_lock_free, "callbacks are read in signal context");

constinit std::atomic<bool> s_bSignalsInstalled{false};

alignas(32) constinit unsigned char s_saveRegion[OS_SAVE_REGION_SIZE] = {};
constinit void* s_pSaveRegionStart = nullptr;
constinit void* s_pSaveRegionEnd = nullptr;

constinit std::atomic<OSHostExitHandler> s_pExitHandler{nullptr};
constinit std::atomic<uint32_t> s_nLastResetCode{0};

extern "C" void HostButtonSignal(int nSignal)
{
    if (nSignal == SIGUSR1)
        OSHostPressResetButton();
    else
        OSHostPressPowerButton();
}

// The first callback installs the handlers, so that a program that never asks
// for the buttons keeps the host's default handling of its signals.
void InstallSignalHandlers()
{
    if (s_bSignalsInstalled.exchange(true))
        return;
    struct sigaction action = {};
    action.sa_handler = HostButtonSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int nSignal : {SIGUSR1, SIGINT, SIGTERM})
        sigaction(nSignal, &action, nullptr);
}

// The console stops at once, whatever is running. So does the host: a run
// ends from inside its frame (a button pressed, the frame limit), with the
// loader and the kit's threads perhaps still at work, so no static object is
// destroyed; the C streams are flushed and the kit's own at_quick_exit
// handlers (the WAV file's sizes) run.
[[noreturn]] void EndRun(int nExitCode)
{
    if (OSHostExitHandler pHandler = s_pExitHandler.load())
        pHandler(nExitCode);
    std::fflush(nullptr);
    std::quick_exit(nExitCode);
}

} // namespace

OSResetCallback OSSetResetCallback(OSResetCallback pCallback)
{
    if (pCallback)
        InstallSignalHandlers();
    return s_pResetCallback.exchange(pCallback);
}

OSPowerCallback OSSetPowerCallback(OSPowerCallback pCallback)
{
    if (pCallback)
        InstallSignalHandlers();
    return s_pPowerCallback.exchange(pCallback);
}

void OSHostPressResetButton()
{
    if (OSResetCallback pCallback = s_pResetCallback.load())
        pCallback();
}

void OSHostPressPowerButton()
{
    if (OSPowerCallback pCallback = s_pPowerCallback.load())
        pCallback();
}

void* OSHostGetSaveRegionMemory() { return s_saveRegion; }

void OSSetSaveRegion(void* pStart, void* pEnd)
{
    s_pSaveRegionStart = pStart;
    s_pSaveRegionEnd = pEnd;
}

void OSGetSaveRegion(void** ppStart, void** ppEnd)
{
    *ppStart = s_pSaveRegionStart;
    *ppEnd = s_pSaveRegionEnd;
}

void OSRestart(uint32_t nResetCode)
{
    s_nLastResetCode.store(nResetCode);
    EndRun(OS_EXIT_RESTART);
}

void OSShutdownSystem() { EndRun(OS_EXIT_SHUTDOWN); }

void OSReturnToMenu() { EndRun(OS_EXIT_RETURN_TO_MENU); }

void OSReturnToDataManager() { EndRun(OS_EXIT_RETURN_TO_DATA_MANAGER); }

OSHostExitHandler OSHostSetExitHandler(OSHostExitHandler pHandler) { return s_pExitHandler.exchange(pHandler); }

uint32_t OSHostGetLastResetCode() { return s_nLastResetCode.load(); }
