// The map's frame: its start, the fixed-order update of one frame, pausing
// while a pausing dialog is open, the skip of a full-screen streamed
// cinematic, the drawing of one frame and the wait for the loader.
#include "camera/gcCamera.h"
#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "camera/gcViewport.h"
#include "core/cCommandLine.h"
#include "core/cRand.h"
#include "core/cThread.h"
#include "core/cUpdateOS.h"
#include "effects/eDecalSystem.h"
#include "entity/gcEntity.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcGame.h"
#include "game/gcGameCore.h"
#include "game/gcGameSettings.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "game/gcRegion.h"
#include "game/gcRenderLoop.h"
#include "math/mOCS.h"
#include "net/messages/gcMsgLoadMap.h"
#include "net/messages/gcMsgLoadedState.h"
#include "net/messages/gcMsgRequestLoadedState.h"
#include "net/gcNetGame.h"
#include "physics/dynamics/ePhysics.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "platform/eInput.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputKeyboard.h"
#include "platform/eUser.h"
#include "platform/eVideo.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "script/gcTimer.h"
#include "sdk/os.h"
#include "ui/gcUIStackDialog.h"
#include "values/gcValControllerState.h"
#include "world/eWeatherSystem.h"
#include "world/eWorld.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr uint32_t kCaptureAndRestoreRequested =
    gcGameSettings::s_nCaptureRequested | gcGameSettings::s_nRestoreRequested;

// The map's network messages go reliably.
constexpr nwConnection::nwSendMethod kReliable = nwConnection::nwSendMethod_Reliable;
// The send-mask bits of a connection that the map's messages clear: ready
// and one per region slot.
constexpr uint32_t kMapSendMaskBits = 0xFFFF;

// The keyboard key that skips a cinematic.
constexpr int kSkipKey = 105;
// Frames a skip still runs once the cinematic or its instance is gone.
constexpr int kSkipBudgetWithoutInstance = 4;
// The render flags set at the start of a map outside a network game.
constexpr uint32_t kOfflineRenderFlags = 0x08 | 0x10 | 0x20;

// The instance playing the current streamed cinematic, or null.
gcCinematicInstance* CurrentStreamedInstance()
{
    gcStreamedCinematic* const pCurrent = gcStreamedCinematic::GetCurrent();
    return pCurrent ? pCurrent->GetInstance() : nullptr;
}

// In camera pause mode, viewport 0's paused free look holds the world
// except in frames in which button 12 is held or button 13 pressed on any
// controller.
bool CameraPauseModeHolds()
{
    using V = gcValControllerState;
    if (!gcCamera::s_bPauseModeEnabled || !gcViewport::s_viewports || !gcViewport::s_viewports[0].m_camera.m_bFreeLook)
        return false;
    return V::Evaluate(V::Down, eInputJoystick::eButton(12), -1) <= 0.0f &&
        V::Evaluate(V::Pressed, eInputJoystick::eButton(13), -1) <= 0.0f;
}

bool SkipAskedFor()
{
    using V = gcValControllerState;
    int const nController = gcPlayer::s_nDefaultController;
    return V::Evaluate(V::Pressed, eInputJoystick::BUTTON_COPY_PLUS2, nController) != 0.0f ||
        eInputKeyboard::s_state.m_buttons[kSkipKey].m_bPressed ||
        V::Evaluate(V::Pressed, eInputJoystick::BUTTON_COPY_A, nController) != 0.0f;
}

} // namespace

void gcMap::Run()
{
    OnMapStarted();
    m_nState |= STATE_RUNNING;
    gcRenderLoopT(this);
    if (!cUpdateOS())
        gcNetGame::Stop();
    m_nState &= ~(STATE_RUNNING | STATE_NETWORK_LOADED_STATE);
    gcBackgroundLoader::Get()->OnExit();
    if (gcStreamedCinematic* pCurrent = gcStreamedCinematic::GetCurrent()) {
        pCurrent->RemoveFromWorld();
        gcStreamedCinematic::Delete(nullptr);
    }
    gcGame* const pGame = gcGame::s_pGame;
    if (pGame)
        pGame->ResetLoadingCinematicPools();
    gcViewport::OnMapEnded();
    FireEvent(m_events[1]);
    if (pGame) {
        FireEvent(pGame->m_events[gcGame::EVENT_MAP_ENDED]);
        // A capture or restore asked for during the map does not outlive it.
        pGame->m_settings.m_nRequestFlags &= ~kCaptureAndRestoreRequested;
    }
    // The clients follow the host to the next map; no peer is known ready
    // for it nor holding any of its regions.
    if (gcNetGame::IsHostSide())
        gcNetGame::SendToAll(kReliable, gcMsgLoadMap::Current(), 0, 0);
    gcNetGame::SetAllSendMaskOnOff(0, kMapSendMaskBits);
    --gcEvent::s_nEnableEvents;
    RemoveFromWorld();
    ++gcEvent::s_nEnableEvents;
    gcViewport::ResetAll();
    eAudio::StopAllSounds();
    eAudio::Reset();
    gcNetGame::ResetAllNetworkConnections();
}

bool gcMap::Update(cTimeValue frameTime)
{
    gcEntity::ProcessQueuedMessages();
    // Idle time does not count while a full-screen streamed cinematic plays.
    bool const bCountIdle = !gcStreamedCinematic::IsFullscreenPlaying();
    eInput::Update(frameTime, true, bCountIdle);
    if (gcGame* pGame = gcGame::s_pGame)
        pGame->Update(frameTime);
    gcGameCore::Update(frameTime, bCountIdle);
    gcNetGame::Update(frameTime);
    HandleSingleRegionLoading();
    HandleMultiRegionLoading(false, true);
    HandleObjectLoading();
    HandleStreamedCinematicLoading();
    HandlePaused();

    if (!(m_nState & STATE_PAUSED) && !CameraPauseModeHolds()) {
        // Only the world takes the scaled gameplay step.
        cTimeValue const step = gcConfig::s_updateTimeScaled;
        if (gcGame* pGame = gcGame::s_pGame) {
            gcGameSettings& settings = pGame->m_settings;
            if (settings.m_nRequestFlags & gcGameSettings::s_nCaptureRequested)
                settings.SaveGameCapture();
            else if (settings.m_nRequestFlags & gcGameSettings::s_nRestoreRequested)
                settings.SaveGameRestore();
        }
        m_pWeatherSystem->Update(step);
        m_pDecalSystem->Update(step);
        gcTimer::UpdateAll(step);
        if (step != 0)
            gcCinematicInstance::UpdateActive(step);
        gcEntity::UpdateAll(step);
        gcPlayer::UpdateAll(step);
    }

    gcViewport::UpdateAll(frameTime);
    gcEntity::RemoveAllInactive();
    // Every frame, as the connections' acknowledgements and pings need.
    gcNetGame::SendAllBufferedMessages();
    mOCS listeners[gcViewport::s_nNumViewports];
    int const nListeners = gcViewport::GetListeners(listeners);
    eAudio::Update(frameTime, nListeners, listeners, m_pWorld);
    eUser::Update();
    HandlePaused();
    return !((m_nState & STATE_END_REQUESTED) && !(m_nState & STATE_PAUSED));
}

void gcMap::HandlePaused()
{
    bool const bPausing = gcViewport::GetPausingDialog() != nullptr;
    if (!(m_nState & STATE_PAUSED) && bPausing) {
        m_nState |= STATE_PAUSED;
        eAudio::PauseGroup(eAudio::GROUP_VOICEOVER, 0);
        eAudio::PauseGroup(eAudio::GROUP_SOUND3D, 0);
        eInput::Update(0, false, true);
    } else if ((m_nState & STATE_PAUSED) && !bPausing) {
        m_nState &= ~STATE_PAUSED;
        eAudio::ResumeGroup(eAudio::GROUP_VOICEOVER, 0);
        eAudio::ResumeGroup(eAudio::GROUP_SOUND3D, 0);
    }
}

void gcMap::HandleCinematicSkip()
{
    if ((m_nState & (STATE_PAUSED | STATE_END_REQUESTED)) || !gcStreamedCinematic::IsFullscreenPlaying())
        return;
    gcCinematicInstance const* const pInstance = CurrentStreamedInstance();
    if (!pInstance || !SkipAskedFor())
        return;
    int const nMinPlayed = cTimeValue::TICKS_PER_SECOND * 3 / 2;
    if (pInstance->GetElapsed() < nMinPlayed && !pInstance->IsChained())
        return;

    float const fVolume = eAudio::s_fMasterVolume;
    eAudio::s_fMasterVolume = 0.0f;
    bool const bRumble = eInputJoystick::s_bMasterRumbleEnabled;
    if (bRumble) {
        eInputJoystick::s_bMasterRumbleEnabled = false;
        eInputJoystick::StopRumble(-1);
    }
    // Frames run without being drawn; only the skip dialog is, once a
    // second of console time.
    OSTime const redrawInterval = OSTime(OSGetBusClock() / 4);
    OSTime lastDrawn = OSGetTime();
    gcGame* const pGame = gcGame::s_pGame;
    gcUIStackDialog dialog(pGame ? pGame->m_cinematicSkipDialog.Get() : nullptr);
    int nBudget = kSkipBudgetWithoutInstance;
    while (gcStreamedCinematic::IsFullscreenPlaying() && cUpdateOS()) {
        if (!Update(eConfigBase::s_updateTime) || (m_nState & STATE_PAUSED))
            break;
        if (!CurrentStreamedInstance() && --nBudget == 0)
            break;
        if (OSTime const now = OSGetTime(); now - lastDrawn >= redrawInterval) {
            dialog.Draw();
            lastDrawn = now;
        }
        cThread::Yield();
    }
    WaitForBackgroundLoad();
    eAudio::s_fMasterVolume = fVolume;
    if (bRumble)
        eInputJoystick::s_bMasterRumbleEnabled = true;
    // The next frame would show the cinematic's last one: it is not drawn.
    m_nState |= STATE_CINEMATIC_SKIPPED;
}

void gcMap::Draw()
{
    if (m_nState & STATE_CINEMATIC_SKIPPED) {
        m_nState &= ~STATE_CINEMATIC_SKIPPED;
        return;
    }
    eCameraBins bins(0x81, m_pWorld);
    int nWidth = 0;
    int nHeight = 0;
    eVideo::GetMaxWidthHeight(nWidth, nHeight);
    eVideo::SetFullscreenViewport(eViewport(0, 0, nWidth, nHeight));
    // One queue for every view: each active view that shows the world culls
    // into it under its own index. The queue has a camera slot for each of
    // the five views.
    for (int i = 0; gcViewport::s_viewports && i < gcViewport::s_nNumViewports; ++i) {
        gcViewport const& viewport = gcViewport::s_viewports[i];
        if (!viewport.m_bActive || !viewport.m_bWorldView)
            continue;
        eCamera const& camera = viewport.m_camera.m_renderCamera;
        bins.m_nCameraIndex = uint8_t(i);
        bins.AddCamera(&camera);
        if (m_pWorld)
            m_pWorld->Cull(camera, camera.m_worldFrustum, camera.m_cameraToWorld.position, &bins, 0, nullptr, 1.0f);
    }
    eVideo::BeginFrame();
    eVideo::SetViewport(nullptr);
    eVideo::Clear(true, true, 0, 1.0f, nullptr);
    gcViewport::Clear();
    bins.Draw(true);
    eVideo::SetFogInfo(nullptr);
    gcViewport::Draw();
    eVideo::EndFrame();
}

void gcMap::OnMapStarted()
{
    if (gcNetGame::s_nFlags & gcNetGame::s_nStartState)
        cSetRandomSeed(1, 0);
    if (ePhysics* pPhysics = ePhysics::Get())
        pPhysics->SetGravity(std::sqrt(m_gravity.Dot(m_gravity)));
    gcGame* const pGame = gcGame::s_pGame;
    bool const bRestoring = pGame && (pGame->m_settings.m_nRequestFlags & gcGameSettings::s_nRestoreAfterMapChange);
    gcPlayer::Reset();
    AddToWorld();
    if (gcNetGame::s_nFlags & gcNetGame::s_nRunning) {
        // A client tells the server what it holds; the server asks every
        // client.
        if (gcNetGame::s_nFlags & gcNetGame::s_nClient)
            gcNetGame::SendToServer(kReliable, gcMsgLoadedState::CurrentState(true), 0);
        else
            gcNetGame::SendToAll(kReliable, gcMsgRequestLoadedState(), 0, 0);
        m_nState |= STATE_WAITING_FOR_SERVER;
        if (pGame)
            pGame->FireEvent(gcGame::EVENT_IN_GAME_LOBBY_STARTED);
        gcMapServerReadyExitCheck check;
        gcUIFullscreenRenderLoopT<gcMapServerReadyExitCheck> lobby{&check, nullptr};
        gcRenderLoopT(&lobby);
        m_nState &= ~STATE_WAITING_FOR_SERVER;
        if (gcNetGame::IsHostSide())
            gcNetGame::SendToAll(kReliable, gcMsgLoadedState::CurrentState(false), 1, 0);
    } else {
        eCamera::s_nRenderFlags |= kOfflineRenderFlags;
    }
    if (m_nState & STATE_END_REQUESTED)
        return;
    OnObjectsLoaded();
    float const fParam0 = bRestoring ? 1.0f : 0.0f;
    if (pGame)
        pGame->FireEvent(gcGame::EVENT_MAP_STARTED, fParam0);
    if (!bRestoring) {
        if (pGame && (pGame->m_nGameFlags & gcGame::s_nStartCinematicFlag)) {
            // The command line's start cinematic plays instead of the
            // start events; the flag is spent.
            pGame->m_nGameFlags &= ~gcGame::s_nStartCinematicFlag;
            cStr value;
            cGetCommandLineValue("cinematic", &value);
            unsigned int nFirst = 0;
            unsigned int nSecond = 0;
            std::sscanf(value.Get(), "%8X%8X", &nFirst, &nSecond);
            QueueStreamedCinematic(cGUIDT<gcStreamedCinematic>(nFirst, nSecond));
        } else if (!(m_nState & STATE_NETWORK_LOADED_STATE)) {
            gcGame::FireShellEvent(m_events[0], fParam0);
            for (int nSlot = 0; nSlot < s_nNumRegionSlots; ++nSlot)
                if (gcRegion* pRegion = GetRegion(nSlot))
                    gcGame::FireShellEvent(pRegion->m_onRegionLoaded, fParam0);
        }
        ResetRegionStates();
    } else if (pGame) {
        gcGameSettings& settings = pGame->m_settings;
        if (settings.m_saveBuffers.GetSize() >= 1 && settings.m_bufferValid.GetSize() >= 1 &&
            settings.m_bufferValid[0] && settings.GetCurrentProfile()) {
            gcViewport::CloseAllDialogs();
            settings.m_nRequestFlags |= gcGameSettings::s_nRestoreRequested;
            settings.m_nSlot = 0;
        }
    }
    gcPlayer::AssignLocalControllers(!bRestoring);
}

void gcMap::WaitForBackgroundLoad()
{
    bool const bWasWaiting = m_bWaitingForBackgroundLoad;
    m_bWaitingForBackgroundLoad = true;
    while (m_nState & (STATE_OBJECTS_LOADING | STATE_CINEMATIC_LOADING | STATE_REGION_LOADING)) {
        if (m_nState & STATE_CINEMATIC_LOADING)
            HandleStreamedCinematicLoading();
        if (m_nState & STATE_REGION_LOADING) {
            HandleSingleRegionLoading();
            HandleMultiRegionLoading(false, true);
        }
        if (m_nState & (STATE_OBJECTS_LOADING | STATE_OBJECT_DELETE_SECOND_STEP | STATE_OBJECT_DELETE_REQUESTED))
            HandleObjectLoading();
        cUpdateOS();
        cThread::Yield();
    }
    m_bWaitingForBackgroundLoad = bWasWaiting;
}
