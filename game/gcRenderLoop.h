#pragma once
// The frame loops that drive every screen: one template, gcRenderLoopT<T>,
// that runs passes of the constant engine step (read once, when the loop
// starts) until its exit rule holds, presenting one frame per pass.
//
//   gcRenderLoopT<gcMap>(pMap): the loaded map, whose Update, cinematic skip
//     and Draw make the pass; the loop ends when Update returns false, with
//     nothing drawn for that pass.
//   gcRenderLoopT<gcUIFullscreenRenderLoopT<Check>>(pRecord) and
//   gcRenderLoopT<fileSystemErrorLoop>(pRecord): the dialog screens (front
//     end, loading screens, waits for the server or for regions, drive
//     error). A pass updates input, the game, the network, the dialog given
//     (or all viewports, the full-screen layer among them) and audio; then
//     the exit rule is tested, so a pass that ends the loop is not drawn;
//     else the whole screen is cleared to transparent black at depth 1.0
//     and the dialog (or the viewports) drawn.
//
// Every loop ends with eVideo::Flush, then eVideo::InvalidateTextureCache.
// The caller opens and closes any dialog itself. All loops run on the main
// thread; the loader loops read the loader thread's running flag once per
// pass.
#include "camera/gcViewport.h"
#include "core/cTimeValue.h"
#include "core/cUpdateOS.h"
#include "game/gcGame.h"
#include "net/gcNetGame.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "platform/eInput.h"
#include "platform/eVideo.h"
#include "ui/gcUIDialog.h"

#include <type_traits>

class gcBackgroundLoader;

// The record of one run of a dialog-screen loop, on the caller's stack.
// Check stands for an exit rule: its ExitRenderLoop() const is true when
// the loop is to end.
template <class Check>
struct gcUIFullscreenRenderLoopT {
    // Null: the loop ends after its first update.
    Check* m_pCheck;
    // Updated and drawn alone; null: all viewports.
    gcUIDialog* m_pDialog;

    bool ExitRenderLoop() const { return !m_pCheck || m_pCheck->ExitRenderLoop(); }
    // Whether a pass runs the game's update. Not while the loader thread
    // reads the game's file: the update would run the very events being
    // read.
    bool UpdatesGame() const
    {
        if constexpr (std::is_same_v<Check, gcBackgroundLoader>)
            return !m_pCheck || !m_pCheck->m_bLoadingGame;
        else
            return true;
    }
};

// The drive-error screen's record: it ends when the drive reports no
// error.
struct fileSystemErrorLoop {
    // Never null while the loop runs: the caller's mark that the error is
    // being shown.
    void const* m_pActive;
    // The game's drive-error dialog as opened, or null.
    gcUIDialog* m_pDialog;

    bool ExitRenderLoop() const;
    bool UpdatesGame() const { return true; }
};

// The front end's rule: the full-screen layer has no focused dialog.
struct gcUIOpenDialogExitCheck {
    bool ExitRenderLoop() const;
};

// The wait for the network server: the full-screen layer has no pausing
// dialog, and the current map was asked to end, or this console is not a
// running client, or the server reports ready.
struct gcMapServerReadyExitCheck {
    bool ExitRenderLoop() const;
};

// The wait for regions: the loader thread is not running.
struct gcBackgroundLoaderRunningCheck {
    bool ExitRenderLoop() const;
};

namespace gcRenderLoop {

template <class T>
inline constexpr bool s_bDialogScreen = false;
template <class Check>
inline constexpr bool s_bDialogScreen<gcUIFullscreenRenderLoopT<Check>> = true;
template <>
inline constexpr bool s_bDialogScreen<fileSystemErrorLoop> = true;

// What every loop does once it has ended.
inline void End()
{
    eVideo::Flush();
    eVideo::InvalidateTextureCache();
}

template <class Map>
void RunMap(Map* pMap)
{
    cTimeValue const step = eConfigBase::s_updateTime;
    eInput::RecheckPresent();
    while (cUpdateOS()) {
        if (!pMap->Update(step))
            break;
        pMap->HandleCinematicSkip();
        eVideo::PreFlip();
        pMap->Draw();
        eVideo::Flip();
    }
    End();
}

template <class Record>
void RunDialogScreen(Record* pRecord)
{
    cTimeValue const step = eConfigBase::s_updateTime;
    eInput::RecheckPresent();
    while (cUpdateOS()) {
        eInput::Update(step, true, true);
        // Controller and user events keep firing on dialog screens.
        if (gcGame::s_pGame && pRecord->UpdatesGame())
            gcGame::s_pGame->Update(step);
        gcNetGame::SendAllBufferedMessages();
        gcNetGame::Update(step);
        if (pRecord->m_pDialog)
            pRecord->m_pDialog->Update(step);
        else
            gcViewport::UpdateAll(step);
        eAudio::Update(step, 0, nullptr, nullptr);
        if (pRecord->ExitRenderLoop())
            break;
        eVideo::PreFlip();
        eVideo::BeginFrame();
        eVideo::SetViewport(nullptr);
        eVideo::Clear(true, true, 0, 1.0f, nullptr);
        if (pRecord->m_pDialog)
            pRecord->m_pDialog->Draw(0);
        else
            gcViewport::Draw();
        eVideo::EndFrame();
        eVideo::Flip();
    }
    End();
}

} // namespace gcRenderLoop

// Runs the loop of T (the map, or a dialog screen's record) until it ends.
template <class T>
void gcRenderLoopT(T* p)
{
    if constexpr (gcRenderLoop::s_bDialogScreen<T>)
        gcRenderLoop::RunDialogScreen(p);
    else
        gcRenderLoop::RunMap(p);
}
