/*
 * Turns console life-cycle requests, raised at arbitrary moments, into work done at a fixed point
 * of the frame. Callbacks and force functions only store true in an atomic flag; cUpdateOS later
 * polls the flags through cCheckResetState, which passes one request kind to the installed
 * notification. The cHandle functions are the far end of that path and leave through the OS. The
 * quit and soft-restart flags are plain bools that take no part in the polling.
 */
#include "core/cUpdateOS.h"

#include "core/cFileSystem.h"
#include "core/cSaveRegion.h"
#include "sdk/os.h"

#include <cstring>

// Constant-initialised: the button callbacks may run at any time once
// installed, and a lock-free flag is all that signal context may touch.
constinit std::atomic<bool> s_bResetPressed{false};
constinit std::atomic<bool> s_bPowerPressed{false};
constinit std::atomic<bool> s_bSysMenu{false};
constinit std::atomic<bool> s_bDataMenu{false};
constinit std::atomic<bool> s_bResetDisabled{false};
static_assert(std::atomic<bool>::is_always_lock_free);
constinit cResetNotify s_resetNotify = nullptr;
constinit bool s_bQuit = false;

constinit bool s_bAppRestart = false;
constinit bool s_bAppRestarted = false;
constinit bool s_bAppQuickStarted = false;

void cSetResetPowerCallbacks()
{
    OSSetResetCallback(cResetCallback);
    OSSetPowerCallback(cPowerCallback);
}

void cResetCallback() { s_bResetPressed.store(true); }

void cPowerCallback() { s_bPowerPressed.store(true); }

void cForceRestart() { s_bResetPressed.store(true); }

void cForceShutdown() { s_bPowerPressed.store(true); }

void cForceSysMenu() { s_bSysMenu.store(true); }

void cForceDataMenu() { s_bDataMenu.store(true); }

void cDisableReset() { s_bResetDisabled.store(true); }

bool cCheckPowerButton() { return s_bPowerPressed.load(); }

cResetNotify cSetResetNotify(cResetNotify pNotify)
{
    cResetNotify pPrevious = s_resetNotify;
    s_resetNotify = pNotify;
    return pPrevious;
}

bool cCheckResetState()
{
    // Tested first, so disabling also holds back a request that is already pending; its flag stays
    // set but is not acted on.
    if (s_bResetDisabled.load())
        return false;
    // The order of the tests is the order in which requests are carried out:
    // a reset wins over a power-off pressed at the same time.
    int nRequest;
    if (s_bResetPressed.load())
        nRequest = cResetRequest_Reset;
    else if (s_bPowerPressed.load())
        nRequest = cResetRequest_PowerOff;
    else if (s_bSysMenu.load())
        nRequest = cResetRequest_SysMenu;
    else if (s_bDataMenu.load())
        nRequest = cResetRequest_DataMenu;
    else
        return false;
    // The flag stays set, so with no notification installed the request is not lost: each later
    // poll finds it again and returns true.
    if (s_resetNotify)
        s_resetNotify(nRequest);
    return true;
}

bool cUpdateOS()
{
    OSCheckActiveThreads();
    // The game's notification shows the disc error until the drive is ready.
    cFileSystem::cFileStatus const status = cFileSystem::GetFileStatus();
    if (status != cFileSystem::cFileStatus_Ready && cFileSystem::s_errorNotify)
        cFileSystem::s_errorNotify(status);
    // The result can be dropped, because a request is carried out inside the call.
    cCheckResetState();
    return true;
}

void cHandleReset()
{
    void* pKept = OSHostGetSaveRegionMemory();
    // Must come before the restart. The region handed over is the half-open range from pKept to
    // pKept + s_nSize.
    std::memcpy(pKept, cSaveRegion::s_resetSaveRegion, cSaveRegion::s_nSize);
    OSSetSaveRegion(pKept, static_cast<char*>(pKept) + cSaveRegion::s_nSize);
    OSRestart(1);
}

void cHandleShutdown() { OSShutdownSystem(); }

void cHandleSysMenu() { OSReturnToMenu(); }

void cHandleDataMenu() { OSReturnToDataManager(); }

void cQuitApp() { s_bQuit = true; }

void cRestartApp(bool bRestart) { s_bAppRestart = bRestart; }

bool cIsAppRestarting() { return s_bAppRestart; }

void cRestartedApp(bool bRestarted) { s_bAppRestarted = bRestarted; }

bool cIsAppRestarted() { return s_bAppRestarted; }

void cSetAppQuickStarted(bool bQuickStarted) { s_bAppQuickStarted = bQuickStarted; }

bool cIsAppQuickStarted() { return s_bAppQuickStarted; }

// With nFlags 5 and nMask 6, setting gives 7 and clearing gives 1; bits outside the mask keep
// their value.
void cSetFlag(unsigned int& nFlags, unsigned int nMask, bool bSet)
{
    if (bSet)
        nFlags |= nMask;
    else
        nFlags &= ~nMask;
}
