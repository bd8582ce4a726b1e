#pragma once
// The console's life cycle: a reset, a power-off, a return to the system menu
// and a switch to the data manager are noted at once as request flags by
// whoever raises them (an OS callback, the home-button menu, a script), and
// carried out later at a safe point, when the game polls once per frame
// (cUpdateOS). Carrying out means calling the reset notification that the
// game installed; it silences the console and calls one of the four handlers,
// none of which returns.
//
// Nothing clears a request flag or s_bResetDisabled: each goes from false to
// true once and stays set until the program ends.
#include <atomic>

// The request kinds that the reset notification receives, in the order in
// which pending requests are carried out.
enum cResetRequest : int {
    cResetRequest_Reset = 0,    // cHandleReset
    cResetRequest_PowerOff = 1, // cHandleShutdown
    cResetRequest_SysMenu = 2,  // cHandleSysMenu
    cResetRequest_DataMenu = 3, // cHandleDataMenu
};

using cResetNotify = void (*)(int nRequest);

// Request state. Set only through the operations below. The request flags are
// atomic: the button callbacks run in signal context (interrupt context on
// the console), and the disc status check sets s_bResetDisabled from the movie
// player's read callback.
extern std::atomic<bool> s_bResetPressed;  // restart the program
extern std::atomic<bool> s_bPowerPressed;  // switch the console off
extern std::atomic<bool> s_bSysMenu;       // return to the system menu
extern std::atomic<bool> s_bDataMenu;      // open the data manager
extern std::atomic<bool> s_bResetDisabled; // no request is carried out any more
extern cResetNotify s_resetNotify;         // the game's notification; null: none
extern bool s_bQuit;                       // a quit request; nothing reads it

// Application flags of the game's own soft restart and quick start.
extern bool s_bAppRestart;      // the game is to run again
extern bool s_bAppRestarted;    // the current run follows a soft restart
extern bool s_bAppQuickStarted; // a quick start was asked for

// Installs cResetCallback and cPowerCallback as the OS's button callbacks.
void cSetResetPowerCallbacks();
// The OS's button callbacks: note a reset or a power-off request.
void cResetCallback();
void cPowerCallback();

// Note a request from code (the home-button menu, scripts).
void cForceRestart();
void cForceShutdown();
void cForceSysMenu();
void cForceDataMenu();
// No request is carried out any more (save storage reported corrupt, or a
// fatal drive error).
void cDisableReset();
// Whether the power button was pressed (or a shutdown forced).
bool cCheckPowerButton();

// Installs the reset notification (null detaches it, holding requests back)
// and returns the previous one.
cResetNotify cSetResetNotify(cResetNotify pNotify);
// Whether a request is pending; carries out the first pending one (reset,
// power off, system menu, data manager) when a notification is installed.
// False, calling nothing, once reset is disabled.
bool cCheckResetState();
// The per-frame poll: reports a drive that is not ready to the file system's
// error notification, then checks the requests. Always true.
bool cUpdateOS();

// The handlers that the game's notification calls; none returns.
// Hands the save region to the next run and restarts the program.
[[noreturn]] void cHandleReset();
[[noreturn]] void cHandleShutdown();
[[noreturn]] void cHandleSysMenu();
[[noreturn]] void cHandleDataMenu();

// Notes a quit request (no part of the system reads it).
void cQuitApp();
// Set and read s_bAppRestart, s_bAppRestarted and s_bAppQuickStarted.
void cRestartApp(bool bRestart);
bool cIsAppRestarting();
void cRestartedApp(bool bRestarted);
bool cIsAppRestarted();
void cSetAppQuickStarted(bool bQuickStarted);
bool cIsAppQuickStarted();

// Ors nMask into nFlags when bSet, otherwise clears the bits of nMask.
void cSetFlag(unsigned int& nFlags, unsigned int nMask, bool bSet);
