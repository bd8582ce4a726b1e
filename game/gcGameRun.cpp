// The game's run: the outer loop over games, the loop over maps, the game's
// per-frame update, full-screen movies, the drive-error screen and the
// network callbacks.
#include "game/gcGame.h"

#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "camera/gcViewport.h"
#include "core/cCommandLine.h"
#include "core/cFileSystem.h"
#include "core/cRand.h"
#include "core/cStr.h"
#include "core/cThread.h"
#include "core/cUpdateOS.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcConfig.h"
#include "game/gcGameCore.h"
#include "game/gcGameGlobals.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "game/gcProfile.h"
#include "game/gcRenderLoop.h"
#include "net/gcNetGame.h"
#include "net/nwNetwork.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "platform/eInput.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputKeyboard.h"
#include "platform/eInputMouse.h"
#include "platform/eMovie.h"
#include "platform/eUser.h"
#include "platform/eVideo.h"
#include "sdk/os.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "values/gcValControllerState.h"
#include "values/gcValUserStatus.h"

#include <cinttypes>

constinit gcGame::gcRunEnd gcGame::s_runEnd = gcGame::RUN_END_NONE;
bool (*gcGame::s_pBeforeMapLoad)(gcMapRequest const&) = nullptr;

namespace {

// Set while the drive-error screen runs: a drive error found meanwhile (the
// screen's own frames poll the drive) is not shown again.
bool s_bFileSystemErrorActive = false;

// A command-line key's value as a number (cAtoI); nAbsent when the key is
// not there.
int NumberKey(char const* pKey, int nAbsent)
{
    cStr value;
    return cGetCommandLineValue(pKey, &value) ? cAtoI(value.Get()) : nAbsent;
}

// A region key's GUID, "%8X%8X"; the zero GUID when absent or unreadable.
cGUIDT<gcRegion> RegionKey(char const* pKey)
{
    cStr value;
    cGUIDT<gcRegion> guid;
    unsigned int nFirst = 0, nSecond = 0;
    if (cGetCommandLineValue(pKey, &value) && std::sscanf(value.Get(), "%8X%8X", &nFirst, &nSecond) == 2) {
        guid.m_nFirst = nFirst;
        guid.m_nSecond = nSecond;
    }
    return guid;
}

// Two updates with the engine step let a pause or resume of all sounds take
// effect.
void UpdateAudioTwice(cTimeValue step)
{
    eAudio::Update(step, 0, nullptr, nullptr);
    eAudio::Update(step, 0, nullptr, nullptr);
}

// The subtitle dialog that is open in a user interface: the cinematic
// subtitles' first, else the streamed cinematic subtitles'; null for none.
gcUIDialog* OpenSubtitleDialog()
{
    gcGame const* pGame = gcGame::s_pGame;
    if (!pGame)
        return nullptr;
    for (cHandle const& handle : {pGame->m_cinematicSubtitles.m_handle, pGame->m_streamedCinematicSubtitles.m_handle})
        if (auto* pDialog = dcast<gcUIDialog*>(handle.Get()); pDialog && pDialog->GetUI())
            return pDialog;
    return nullptr;
}

// Whether the keyboard or the mouse reports a press (neither device exists
// on this console).
bool KeyboardOrMousePressed()
{
    for (eInput::eButtonState const& key : eInputKeyboard::s_state.m_buttons)
        if (key.m_bPressed)
            return true;
    for (eInput::eButtonState const& button : eInputMouse::s_state.m_buttons)
        if (button.m_bPressed)
            return true;
    return false;
}

} // namespace

void gcGame::Run()
{
    s_runEnd = RUN_END_NONE;
    gcViewport::Initialize();
    do {
        cRestartApp(false);
        delete s_pGame;
        cMemAllocator* pAllocator = s_gamePool.GetAllocator();
        pAllocator->FreePoolMemory();
        pAllocator->AllocPoolMemory(gcConfig::s_pInstance ? gcConfig::s_pInstance->m_nGamePoolSize : 0, nullptr);
        pAllocator->Reset();
        auto* pGame = new (&s_gamePool) gcGame(gcGameGlobals::s_pInstance);
        if (!pGame) {
            OSHostReport("the game did not start: no memory for the game in the pool \"Game\"");
            s_runEnd = RUN_END_NO_GAME;
            return;
        }
        gcBackgroundLoader* pLoader = gcBackgroundLoader::Get();
        pLoader->LoadGame();
        if (pLoader->m_bFailed) {
            cStr name;
            pGame->GetFilename(&name);
            if (cFileSystem::Exists(name.Get()))
                OSHostReport("the game did not start: its file %s on the disc is damaged or of another version: "
                             "write the disc again",
                             name.Get());
            else
                OSHostReport("the game did not start: the disc holds no game file %s: write the disc again or "
                             "pass the disc's folder with --disc=DIR",
                             name.Get());
            delete pGame;
            s_runEnd = RUN_END_GAME_NOT_LOADED;
            return;
        }
        // Back on the main thread: the services the new profiles drive.
        pGame->m_settings.ResetProfileServices();
        pGame->Loop();
        delete pGame;
        cRestartedApp(cIsAppRestarting());
    } while (cIsAppRestarting());
}

void gcGame::Loop()
{
    nwNetwork::s_errorNotify = NetworkError;
    nwNetwork::s_networkConnEst = OnNetworkConnectionEstablished;
    cFileSystem::s_errorNotify = FileSystemError;

    cGUIDT<gcMap> firstMap = m_startMap;
    cStr mapValue;
    bool const bMapKey = cGetCommandLineValue("map", &mapValue);
    if (bMapKey || cGetCommandLineValue("connect", nullptr)) {
        // Without "map" the value is empty and reads as map 0.
        int const nIndex = cAtoI(mapValue.Get());
        if (nIndex >= 0 && nIndex < m_maps.GetSize())
            firstMap = m_maps[nIndex];
    }
    if (firstMap != m_startMap) {
        m_settings.ProfileList();
        if (gcProfile* pProfile = m_settings.GetCurrentProfile(); m_settings.m_nProfileCount > 0 && pProfile)
            pProfile->Load(m_settings.m_nLatestProfile);
    }
    gcPlayer::s_nDefaultController = 0;

    cGUIDT<gcRegion> const regions[gcMap::s_nNumRegionSlots] = {RegionKey("region0"), RegionKey("region1")};
    int const nRegionSetGroup = NumberKey("regionSetGroup", -1);
    int const nRegionSet = NumberKey("regionSet", -1);

    m_mapRequest.m_nStamp = cIRand() | 1u;
    m_mapRequest.m_map = firstMap;
    m_mapRequest.m_loadingScreen = cGUIDT<gcLoadingScreen>();
    if (nRegionSet >= 0) {
        for (cGUIDT<gcRegion>& region : gcMap::s_initialRegionsToLoad)
            region = cGUIDT<gcRegion>();
        gcMap::s_nInitialRegionSetGroup = nRegionSetGroup;
        gcMap::s_nInitialRegionSetIndex = nRegionSet;
    } else {
        for (int i = 0; i < gcMap::s_nNumRegionSlots; ++i)
            gcMap::s_initialRegionsToLoad[i] = regions[i];
    }
    if (cGetCommandLineValue("cinematic", nullptr))
        m_nGameFlags |= s_nStartCinematicFlag;

    gcGameCore::Update(0, true);
    gcViewport::ResetAll();
    eInputMouse::s_state.m_cursorSprite.cHandle::operator=(m_mouseCursor);

    if (m_mapRequest.m_map == m_startMap) {
        FireEvent(EVENT_GAME_STARTED);
        // The start event's actions open the front end's dialogs; it runs
        // while one of them has focus.
        gcUIOpenDialogExitCheck check;
        gcUIFullscreenRenderLoopT<gcUIOpenDialogExitCheck> frontEnd{&check, nullptr};
        gcRenderLoopT(&frontEnd);
    }
    gcNetGame::HandleCommandLine();

    while (cUpdateOS()) {
        if (m_mapRequest.m_map.IsNull()) {
            gcNetGame::Update(eConfigBase::s_updateTime);
            gcNetGame::SendAllBufferedMessages();
            eVideo::Flush();
            continue;
        }
        if (s_pBeforeMapLoad && !s_pBeforeMapLoad(m_mapRequest)) {
            s_runEnd = RUN_END_STOPPED;
            break;
        }
        // The request stays: a map that ends without a new one is loaded
        // again, and a failing map other than the start map is tried again.
        gcMapRequest const request = m_mapRequest;
        gcMap* pMap = gcMap::LoadBackground(request.m_map, request.m_loadingScreen, request.m_nStamp);
        if (!pMap) {
            if (request.m_map == m_startMap) {
                cStr path;
                cObject::BuildFilename(gcMap::Type(), request.m_map, false, false, &path);
                OSHostReport("the game stopped: its start map %08" PRIX32 "%08" PRIX32 " (%s) %s: write the disc again",
                             request.m_map.m_nFirst, request.m_map.m_nSecond, path.Get(),
                             cFileSystem::Exists(path.Get()) ? "did not load (damaged, of another version, or "
                                                               "too large for the memory pools)"
                                                             : "is not on the disc");
                s_runEnd = RUN_END_START_MAP_FAILED;
                break;
            }
            continue;
        }
        if (pMap->GetGUID() == request.m_map)
            pMap->Run();
        DeleteMap();
    }

    gcNetGame::Stop();
    gcBackgroundLoader::Get()->OnExit();
    cFileSystem::s_errorNotify = nullptr;
    nwNetwork::s_errorNotify = nullptr;
    nwNetwork::s_networkConnEst = nullptr;
}

void gcGame::FireEvent(int nEvent, float fParam0) { FireShellEvent(m_events[nEvent], fParam0); }

void gcGame::FireShellEvent(gcEvent const& event, float fParam0)
{
    gcEventParams params;
    params.m_bHandled = true;
    gcEventStackData frame;
    frame.m_fParams[0] = fParam0;
    event.Run(&params, frame);
}

void gcGame::Update(cTimeValue)
{
    using V = gcValControllerState;
    // The connection or the extension of a controller changed this frame.
    if (V::Evaluate(V::PresenceChanged, eInputJoystick::BUTTON_A, -1) != 0.0f)
        FireEvent(EVENT_CONTROLLER_CHANGED);
    // A change while the console's menu was shown, which the frame's own
    // test did not see.
    if (eInputJoystick::s_bControllerStateChanged) {
        eInputJoystick::s_bControllerStateChanged = false;
        FireEvent(EVENT_CONTROLLER_CHANGED);
    }
    if (V::Evaluate(V::BatteryLowWarning, eInputJoystick::BUTTON_A, -1) != 0.0f)
        FireEvent(EVENT_CONTROLLER_BATTERY_LOW);
    for (unsigned short nUser = 0; nUser < 4; ++nUser) {
        if (gcValUserStatus::Evaluate(gcValUserStatus::UserChanged, nUser) == 0.0f)
            continue;
        FireEvent(EVENT_CONSOLE_USER_CHANGED, static_cast<float>(nUser));
        eUser::ChangeMask(nUser, false, eUser::s_nUserChangedMask);
        eUser::ChangeMask(nUser, false, eUser::s_nSigninChangedMask);
    }
}

void gcGame::NetworkError()
{
    if (s_pGame)
        s_pGame->FireEvent(EVENT_NETWORK_ERROR);
}

void gcGame::OnNetworkConnectionEstablished()
{
    if (s_pGame)
        s_pGame->FireEvent(EVENT_NETWORK_CONNECTION_ESTABLISHED);
}

int gcGame::PlayMovie(char const* pName, bool bSkippable, gcCinematic* pCinematic, cHandle initiator, float fParam)
{
    cTimeValue const step = eConfigBase::s_updateTime;
    eAudio::PauseAllSounds();
    UpdateAudioTwice(step);
    eInput::Update(0, true, true);

    // All bits set: the current streamed cinematic's cinematic.
    bool const bStreamed = reinterpret_cast<uintptr_t>(pCinematic) == UINTPTR_MAX;
    gcBackgroundLoader* pLoader = gcBackgroundLoader::Get();
    if (bStreamed && gcMap::Get()) {
        pLoader->WaitForFinish();
        gcMap::Get()->HandleStreamedCinematicLoading();
    }
    // The drive must be free for the movie's stream.
    pLoader->WaitForFinish();

    eMovie movie;
    if (!movie.Open(pName)) {
        eInput::ResetIdleTime();
        eAudio::ResumeAllSounds();
        return 0;
    }
    int const nController = gcPlayer::s_nDefaultController;
    if (bStreamed) {
        gcStreamedCinematic* const pCurrent = gcStreamedCinematic::GetCurrent();
        pCinematic = pCurrent ? pCurrent->GetCinematic() : nullptr;
    }
    gcCinematicInstance* pInstance = nullptr;
    if (pCinematic && gcMap::Get())
        pInstance = gcMap::Get()->PlayCinematic(pCinematic, initiator, fParam, false);

    eMovie::SetDrawCallback(OnMovieDraw);
    // Skipping is allowed once 1.5 s of console time have passed.
    OSTime const start = OSGetTime();
    OSTime const skipDelay = OSTime(OSGetBusClock() / 4) * 3 / 2;
    bool bSkipped = false;
    cTimeValue frameStep = 0;
    while (!bSkipped && cUpdateOS() && movie.Update(&frameStep)) {
        eInput::Update(frameStep, true, true);
        if (bSkippable && OSGetTime() - start > skipDelay)
            bSkipped = gcValControllerState::Evaluate(gcValControllerState::Pressed, eInputJoystick::BUTTON_ACCEPT,
                                                      nController) != 0.0f ||
                KeyboardOrMousePressed();
        if (pInstance) {
            if (pInstance->Update(frameStep)) {
                if (gcUIDialog* pSubtitles = OpenSubtitleDialog())
                    pSubtitles->Update(frameStep);
            } else {
                pInstance = nullptr;
            }
        }
    }
    if (pInstance)
        pInstance->Stop(true);
    if (bStreamed && gcMap::Get())
        gcMap::Get()->HandleStreamedCinematicLoading();

    movie.Close();
    eInput::ResetIdleTime();
    eInput::Update(step, true, true);
    eAudio::ResumeAllSounds();
    UpdateAudioTwice(step);
    return bSkipped ? 2 : 1;
}

void gcGame::OnMovieDraw()
{
    if (gcUIDialog* pSubtitles = OpenSubtitleDialog())
        pSubtitles->Draw(0);
    gcViewport::DrawMouse();
}

void gcGame::FileSystemError(cFileSystem::cFileStatus)
{
    if (s_bFileSystemErrorActive)
        return;
    s_bFileSystemErrorActive = true;
    eAudio::PauseAllSounds();
    UpdateAudioTwice(0);
    eMovie::Pause();

    gcUIDialog* pDialog = s_pGame ? s_pGame->m_driveErrorDialog.Get() : nullptr;
    if (pDialog) {
        gcUIDialog* pOpened = gcUI::s_fullscreenUI.OpenDialog(pDialog, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
        // With the layer full the dialog does not open: the loop then draws
        // the viewports, the full-screen layer among them.
        fileSystemErrorLoop loop{&s_bFileSystemErrorActive, pOpened};
        gcRenderLoopT(&loop);
        if (pOpened)
            gcUI::s_fullscreenUI.CloseDialog(pOpened, nullptr, nullptr, true);
    } else {
        eVideo::Flush();
        while (cFileSystem::GetFileStatus() != cFileSystem::cFileStatus_Ready) {
            if (cFileSystem::s_errorDisplay)
                cFileSystem::s_errorDisplay();
            cThread::Yield();
        }
    }

    eMovie::Resume();
    eAudio::ResumeAllSounds();
    s_bFileSystemErrorActive = false;
}
