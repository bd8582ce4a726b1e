/*
 * Runs the two service tables around the game and answers the reset, home-button and disc-drive
 * callbacks. Run calls StartUp, gcGame::Run and ShutDown in that order, and stops after StartUp if
 * that fails. Callbacks can arrive while only some services are up, so StartUp records its
 * progress in s_nLanguage and the two started flags, which ResetNotify and DisplayFileError
 * consult. A drive error goes from DisplayFileError through FormatDriveError to the text table and
 * on to the ROM font.
 */
#include "game/gcGameCore.h"

#include "core/cConfigBase.h"
#include "core/cFileSystem.h"
#include "core/cLanguage.h"
#include "core/cStr.h"
#include "core/cUpdateOS.h"
#include "game/gcConfiguration.h"
#include "game/gcGame.h"
#include "game/gcGameGlobals.h"
#include "physics/dynamics/ePhysics.h"
#include "platform/eAudio.h"
#include "platform/eAudioPlatform.h"
#include "platform/eHomeButton.h"
#include "platform/eInput.h"
#include "platform/eInputJoystick.h"
#include "platform/eMemCard.h"
#include "platform/eMovie.h"
#include "platform/eROMFont.h"
#include "platform/eSafetyScreen.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "sdk/sc.h"
#include "sdk/vi.h"
#include "sdk/wpad.h"

#include <string>

constinit int32_t s_nLanguage = 0;
constinit bool s_bLanguageInitialized = false;
constinit bool s_bInputInitialized = false;

// Lines are separated by a line break; accents are the ROM font's Latin-1
// bytes (the escapes end before a letter that would continue them).
char const* const s_sDriveErrors[12][6] = {
    {
        "The disc could not be read.\nRefer to the Wii Operations Manual\nfor details.",
        "Please insert the\n%s disc.",
        "The Disc Cover is open.\nIf you want to continue the game,\nplease close the Disc Cover.",
        "Please insert the\n%s disc.",
        "An error has occurred.\n\nPress the Eject Button, remove the\ndisc, and turn off the power\nto the "
        "console.\nPlease read the Wii Operations Manual\nfor further instructions.",
        "",
    },
    {
        "No se puede leer el disco.\nConsulta el manual de\noperaciones de la consola Wii\npara obtener m\xE1s "
        "informaci\xF3n.",
        "Por favor, inserta el disco\n%s.",
        "La tapa est\xE1 abierta.\nSi quieres seguir jugando,\ndebes cerrar la tapa.",
        "Por favor, inserta el disco\n%s.",
        "Ocurri\xF3 un Error.\n\nOprime el Bot\xF3n EJECT,\nsaca el disco y apaga la consola.\nConsulta el manual de "
        "operaciones\nde la consola Wii para obtener\nm\xE1s informaci\xF3n.",
        "",
    },
    {
        "Impossible de lire le disque.\nVeuillez vous r\xE9"
        "f\xE9rer au\nMode d'emploi de la Wii\npour plus de d\xE9tails.",
        "Veuillez ins\xE9rer le disque\n%s.",
        "Le couvercle est ouvert.\nPour continuer \xE0 jouer,\nveuillez fermer le couvercle.",
        "Veuillez ins\xE9rer le disque\n%s.",
        "Une erreur est survenue.\n\nAppuyez sur le bouton EJECT,\nretirez le disque et \xE9teignez la "
        "console.\nVeuillez vous r\xE9"
        "f\xE9rer au\nMode d'emploi de la Wii\npour plus de d\xE9tails.",
        "",
    },
};

namespace {

// The line the file system keeps for the command-line queries.
std::string s_joinedLine;

// The health-and-safety screen reports nothing and cannot stop start-up.
bool ShowSafetyScreen()
{
    eSafetyScreen::Show();
    return true;
}

// Deleting a null instance does nothing, so this step is harmless when the globals were never
// made. Their destructor clears s_pInstance itself.
void DestroyGameGlobals() { delete gcGameGlobals::s_pInstance; }

void DestroyConfiguration() { delete gcConfiguration::s_pInstance; }

} // namespace

char const* gcGameCore::s_pFailedService = nullptr;

// StartUp walks this from first to last and stops at the first false, so an entry may rely on
// those above it: if the language service fails, eVideoPlatform::Initialize and everything below
// it are never called. The last column is filled only where a callback must know whether the
// service is up.
gcGameCore::gcService gcGameCore::s_services[s_nNumServices] = {
    {"eVideoPlatform::Preinitialize", eVideoPlatform::Preinitialize, nullptr},
    {"gcConfiguration::Initialize", gcConfiguration::Initialize, nullptr},
    {"eAudioPlatform::Initialize", eAudioPlatform::Initialize, nullptr},
    {"cLanguage::Initialize", cLanguage::Initialize, &s_bLanguageInitialized},
    {"eVideoPlatform::Initialize", eVideoPlatform::Initialize, nullptr},
    {"eHomeButton::Initialize", eHomeButton::Initialize, nullptr},
    {"eInput::Initialize", eInput::Initialize, &s_bInputInitialized},
    {"eSafetyScreen::Show", ShowSafetyScreen, nullptr},
    {"eMemCard::Initialize", eMemCard::Initialize, nullptr},
    {"eMovie::Initialize", eMovie::Initialize, nullptr},
    {"ePhysics::Initialize", ePhysics::Initialize, nullptr},
};

// Preinitialize and the safety screen have no counterpart here, and three steps have no entry in
// s_services, so the two tables have equal lengths only by coincidence. A size constant larger
// than its list would leave null function pointers for the loop to call, so change both together.
gcGameCore::gcShutdownStep gcGameCore::s_shutdownSteps[s_nNumShutdownSteps] = {
    {"ePhysics::Uninitialize", ePhysics::Uninitialize},
    {"eMovie::Uninitialize", eMovie::Uninitialize},
    {"eMemCard::Uninitialize", eMemCard::Uninitialize},
    {"eInput::Uninitialize", eInput::Uninitialize},
    {"eHomeButton::Uninitialize", eHomeButton::Uninitialize},
    {"eVideoPlatform::Uninitialize", eVideoPlatform::Uninitialize},
    {"eAudioPlatform::Uninitialize", eAudioPlatform::Uninitialize},
    {"cLanguage::Uninitialize", cLanguage::Uninitialize},
    {"gcGameGlobals", DestroyGameGlobals},
    {"gcConfiguration", DestroyConfiguration},
    {"cFileSystem::Uninitialize", cFileSystem::Uninitialize},
};

// For example, the arguments "game", "-a" and "b" give "game -a b". The result points into
// s_joinedLine, so another call invalidates the pointer handed out before.
char const* gcGameCore::JoinArguments(int nArgs, char const* const* ppArgs)
{
    // A new line rather than the arguments joined in place: the arguments
    // need not lie one after another in memory.
    s_joinedLine.clear();
    if (nArgs < 1)
        return nullptr;
    for (int i = 0; i < nArgs; ++i) {
        // The blank goes before each argument but the first, which leaves none at the end of the
        // line.
        if (i > 0)
            s_joinedLine += ' ';
        s_joinedLine += ppArgs[i];
    }
    return s_joinedLine.c_str();
}

int32_t gcGameCore::LanguageFromConsole(uint32_t nCode)
{
    // Only the low byte counts: 0x0103 is masked to 3, the French code, and gives index 2. The
    // indices follow the row order of s_sDriveErrors, not the order of the console's codes.
    switch (nCode & 0xFF) {
    case SC_LANG_ENGLISH: return 0;
    case SC_LANG_SPANISH: return 1;
    case SC_LANG_FRENCH: return 2;
    case SC_LANG_GERMAN: return 3;
    case SC_LANG_DUTCH: return 4;
    case SC_LANG_ITALIAN: return 5;
    default: return 0;
    }
}

// With language 3 and status 2, row 3 holds a null pointer, so the row becomes 0 and the English
// disc cover text is used. Status 5 in rows 0 to 2 is an empty string rather than null, so it
// stays in its own row and gives an empty text.
void gcGameCore::FormatDriveError(int32_t nLanguage, int32_t nStatus, cStr* pText)
{
    // The status is checked first because the test for a missing row below already indexes the
    // table with it.
    if (nStatus < 0 || nStatus >= 6) {
        pText->Set("%s", "");
        return;
    }
    // Rows without texts are never formatted: they show the English ones.
    if (nLanguage < 0 || nLanguage >= 12 || !s_sDriveErrors[nLanguage][nStatus])
        nLanguage = 0;
    // Drive errors can be shown before a core configuration exists, hence the null test.
    char const* pTitle = cConfigBase::s_pInstance ? cConfigBase::s_pInstance->m_sTitle.Get() : "";
    // The table entry itself is the format, so a text may hold at most one "%s" and no other
    // percent sign. Texts without "%s" simply ignore the title.
    pText->Set(s_sDriveErrors[nLanguage][nStatus], pTitle);
}

bool gcGameCore::StartUp(int nArgs, char const* const* ppArgs)
{
    cSetResetPowerCallbacks();
    cSetResetNotify(ResetNotify);
    char const* pLine = JoinArguments(nArgs, ppArgs);
    // Read before the file system starts, so that a drive error during the rest of start-up
    // already has a language.
    s_nLanguage = LanguageFromConsole(SCGetLanguage());
    s_pFailedService = nullptr;
    if (!cFileSystem::Initialize(pLine)) {
        s_pFailedService = "cFileSystem::Initialize";
        return false;
    }
    // Installed before the services start, so that drive errors during their initialisers are
    // displayed too.
    cFileSystem::s_errorDisplay = DisplayFileError;
    cFileSystem::s_errorNotify = gcGame::FileSystemError;
    for (gcService const& service : s_services) {
        if (!service.m_pInitialize()) {
            s_pFailedService = service.m_pName;
            return false;
        }
        // Set only after the initialiser has returned true, so a callback arriving in the middle
        // of it still sees the service as not started.
        if (service.m_pbStarted)
            *service.m_pbStarted = true;
    }
    eHomeButton::s_uiCallback = gcGameCoreOnSystemUI;
    return true;
}

int gcGameCore::Run(int nArgs, char const* const* ppArgs)
{
    if (!StartUp(nArgs, ppArgs))
        return 0;
    gcGame::Run();
    ShutDown();
    return 1;
}

void gcGameCore::ShutDown()
{
    for (gcShutdownStep const& step : s_shutdownSteps)
        step.m_pUninitialize();
}

void gcGameCore::Update(cTimeValue, bool) {}

void ResetNotify(int nKind)
{
    eAudio::StopAllSounds();
    // StartUp installs this notification before any service is up, so a reset may come before
    // input exists.
    if (s_bInputInitialized)
        for (int i = 0; i < 4; ++i)
            eInputJoystick::StopRumble(i);
    // The last frame shown before the console takes over is black.
    WPADShutdown();
    // VISetBlack only prepares the change; VIFlush hands it over to take effect at a following
    // retrace, which is why the waits come after both.
    VISetBlack(true);
    VIFlush();
    VIWaitForRetrace();
    VIWaitForRetrace();
    // The cases have no break and rely on the handlers not returning: a restart that came back
    // would run on into the power-off.
    switch (nKind) {
    case cResetRequest_Reset: cHandleReset();
    case cResetRequest_PowerOff: cHandleShutdown();
    case cResetRequest_SysMenu: cHandleSysMenu();
    case cResetRequest_DataMenu: cHandleDataMenu();
    default: break;
    }
}

void gcGameCoreOnSystemUI(bool bOpen)
{
    // The menu can open while no game object exists; the event is then dropped.
    if (gcGame::s_pGame)
        gcGame::s_pGame->FireEvent(gcGame::EVENT_CONSOLE_UI, bOpen ? 1.0f : 0.0f);
}

void DisplayFileError()
{
    eSafetyScreen::s_bLoad = true;
    cFileSystem::cFileStatus const nStatus = cFileSystem::GetFileStatus();
    // The language service is asked only once it has started; until then the index taken from the
    // console stands in.
    int32_t const nLanguage = s_bLanguageInitialized ? cLanguage::GetSystemLanguage() : s_nLanguage;
    cStr text;
    gcGameCore::FormatDriveError(nLanguage, nStatus, &text);

    eVideo::BeginFrame();
    eVideoPlatform::ResetState();
    eVideo::Clear(true, true, 0xFF000000u, 1.0f, nullptr);
    // Printed through "%s" because the text already contains the title, and a percent sign in that
    // must not be read as a format.
    eROMFont::Print("%s", text.Get());
    eVideo::EndFrame();
    eVideo::Flip();
    // A fatal error has disabled reset handling in the file system.
    if (nStatus != cFileSystem::cFileStatus_Fatal)
        cCheckResetState();
}
