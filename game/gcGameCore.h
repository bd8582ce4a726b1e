#pragma once
// The program's outermost frame: start-up brings the console services up in
// a fixed order, the game runs (gcGame::Run), shutdown takes the services
// down in its own fixed order (not the reverse of start-up: audio goes
// before the language service); and the callbacks through which the lower
// layers reach the game shell: the reset and power notification
// (ResetNotify), the drive-error display (DisplayFileError), the game's
// drive-error handler (gcGame::FileSystemError) and the home-button menu's
// notification (gcGameCoreOnSystemUI).
//
// Start-up, in this order:
//   1. the console's reset and power callbacks, and ResetNotify;
//   2. the arguments joined into one command line;
//   3. the early language index from the console language;
//   4. the file system, with the joined line;
//   5. DisplayFileError as the file system's error display and
//      gcGame::FileSystemError as its error notification;
//   6. the services of s_services, each only if the one before succeeded;
//   7. gcGameCoreOnSystemUI as the home-button menu's callback.
// A failing initialiser ends start-up at once: nothing is shut down, and
// what was started and installed stays so.
#include "core/cTimeValue.h"

#include <cstdint>

class cStr;

class gcGameCore {
public:
    // One service of step 6: its name (said on stderr when it fails to
    // start), its initialiser, and the flag set when it has started (null
    // for none).
    struct gcService {
        char const* m_pName;
        bool (*m_pInitialize)();
        bool* m_pbStarted;
    };
    // One step of the shutdown list.
    struct gcShutdownStep {
        char const* m_pName;
        void (*m_pUninitialize)();
    };

    static constexpr int s_nNumServices = 11;
    static constexpr int s_nNumShutdownSteps = 11;
    // The services of step 6 in start-up order, and the shutdown list: the
    // services, then the game globals, the configuration container and the
    // file system. Tables rather than code, so that a test can put a recorder
    // in each entry's place.
    static gcService s_services[s_nNumServices];
    static gcShutdownStep s_shutdownSteps[s_nNumShutdownSteps];

    // Start-up, the game run and shutdown with the program's arguments
    // (argv[0] its file name): 1, or 0 when a service failed to start (then
    // nothing is shut down). How the game run ended is gcGame::s_runEnd.
    static int Run(int nArgs, char const* const* ppArgs);
    // Steps 1 to 7 with the program's arguments; false when a service failed
    // to start, named by s_pFailedService for the host program to report. The
    // joined line is kept for the whole run: the file system holds on to it.
    static bool StartUp(int nArgs, char const* const* ppArgs);
    // The service whose start failed in the last StartUp ("cFileSystem::
    // Initialize" or a name of s_services); null after a complete start-up.
    static char const* s_pFailedService;
    // The shutdown list, in its order.
    static void ShutDown();

    // The application core's per-frame hook: nothing.
    static void Update(cTimeValue dt, bool bFlag);

    // The arguments joined by single blanks into a new line kept until the
    // next join; null for a count below 1.
    static char const* JoinArguments(int nArgs, char const* const* ppArgs);
    // The drive-error message of a status (cFileSystem::cFileStatus) in a
    // language, with the core configuration's title (empty without one) for
    // "%s", cut at 255 characters. A language without texts gives the
    // English ones; a status outside 0 to 5 an empty text.
    static void FormatDriveError(int32_t nLanguage, int32_t nStatus, cStr* pText);
    // The game's language index of a console language code (SCGetLanguage):
    // its low 8 bits 1, 4, 3, 2, 6, 5 give 0 to 5; any other code 0.
    static int32_t LanguageFromConsole(uint32_t nCode);
};

// Drive-error texts: 12 language rows of the six drive statuses
// (cFileSystem::cFileStatus); "%s" stands for the game title. Only rows 0
// (English), 1 (Spanish) and 2 (French) hold texts; the others are null.
extern char const* const s_sDriveErrors[12][6];

// The early language index (LanguageFromConsole at start-up), used by
// DisplayFileError until the language service has started.
extern int32_t s_nLanguage;
// Set when cLanguage::Initialize and eInput::Initialize have succeeded.
extern bool s_bLanguageInitialized;
extern bool s_bInputInitialized;

// The reset notification (cSetResetNotify): stops all sounds, the rumble of
// controllers 0 to 3 once input has started, shuts the remote controllers
// down, blacks the screen over two retraces, then acts on the kind: 0
// restart, 1 power off, 2 system menu, 3 data manager (none returns); any
// other kind does nothing further.
void ResetNotify(int nKind);

// The home-button menu's callback (eHomeButton::s_uiCallback): fires the
// current game's "OnConsoleUI" with numeric parameter 0 1.0 as the menu
// opens and 0.0 once it has closed.
void gcGameCoreOnSystemUI(bool bOpen);

// Draws one frame of the drive's error message (cFileSystem::s_errorDisplay):
// the text of the status in the game's language, with the core
// configuration's title, in the ROM font on opaque black; then, unless the
// error is fatal, polls the reset and power state. Languages without texts
// show the English ones.
void DisplayFileError();
