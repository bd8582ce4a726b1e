// The kit's life-cycle layer on this host: button callbacks fed by host
// signals and the window, the memory kept across a restart, and the ends of
// a run as process exit codes.
#include "sdk/os.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>

namespace {

// All of it is constant-initialised: a signal may arrive at any time, and the
// heap set-up reads the save region during static initialisation.
constinit std::atomic<OSResetCallback> g_pResetCallback{nullptr};
constinit std::atomic<OSPowerCallback> g_pPowerCallback{nullptr};
static_assert(std::atomic<OSResetCallback>::is_always_lock_free, "callbacks are read in signal context");

constinit std::atomic<bool> g_bSignalsInstalled{false};

alignas(32) constinit unsigned char g_saveRegion[OS_SAVE_REGION_SIZE] = {};
constinit void* g_pSaveRegionStart = nullptr;
constinit void* g_pSaveRegionEnd = nullptr;

constinit std::atomic<OSHostExitHandler> g_pExitHandler{nullptr};
constinit std::atomic<uint32_t> g_nLastResetCode{0};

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
    if (g_bSignalsInstalled.exchange(true))
        return;
    struct sigaction action = {};
    action.sa_handler = HostButtonSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int nSignal : {SIGUSR1, SIGINT, SIGTERM})
        sigaction(nSignal, &action, nullptr);
}

[[noreturn]] void EndRun(int nExitCode)
{
    if (OSHostExitHandler pHandler = g_pExitHandler.load())
        pHandler(nExitCode);
    std::exit(nExitCode);
}

} // namespace

OSResetCallback OSSetResetCallback(OSResetCallback pCallback)
{
    if (pCallback)
        InstallSignalHandlers();
    return g_pResetCallback.exchange(pCallback);
}

OSPowerCallback OSSetPowerCallback(OSPowerCallback pCallback)
{
    if (pCallback)
        InstallSignalHandlers();
    return g_pPowerCallback.exchange(pCallback);
}

void OSHostPressResetButton()
{
    if (OSResetCallback pCallback = g_pResetCallback.load())
        pCallback();
}

void OSHostPressPowerButton()
{
    if (OSPowerCallback pCallback = g_pPowerCallback.load())
        pCallback();
}

void* OSHostGetSaveRegionMemory() { return g_saveRegion; }

void OSSetSaveRegion(void* pStart, void* pEnd)
{
    g_pSaveRegionStart = pStart;
    g_pSaveRegionEnd = pEnd;
}

void OSGetSaveRegion(void** ppStart, void** ppEnd)
{
    *ppStart = g_pSaveRegionStart;
    *ppEnd = g_pSaveRegionEnd;
}

void OSRestart(uint32_t nResetCode)
{
    g_nLastResetCode.store(nResetCode);
    EndRun(OS_EXIT_RESTART);
}

void OSShutdownSystem() { EndRun(OS_EXIT_SHUTDOWN); }

void OSReturnToMenu() { EndRun(OS_EXIT_RETURN_TO_MENU); }

void OSReturnToDataManager() { EndRun(OS_EXIT_RETURN_TO_DATA_MANAGER); }

OSHostExitHandler OSHostSetExitHandler(OSHostExitHandler pHandler) { return g_pExitHandler.exchange(pHandler); }

uint32_t OSHostGetLastResetCode() { return g_nLastResetCode.load(); }
