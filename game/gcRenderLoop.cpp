/*
 * Answers, for a dialog-screen loop, whether it may end, from the present state of the drive, the
 * interface, the network or the loader; nothing is remembered between calls.
 */
#include "game/gcRenderLoop.h"

#include "core/cFileSystem.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcMap.h"
#include "ui/gcUI.h"

bool fileSystemErrorLoop::ExitRenderLoop() const
{
    return cFileSystem::GetFileStatus() == cFileSystem::cFileStatus_Ready;
}

bool gcUIOpenDialogExitCheck::ExitRenderLoop() const { return !gcUI::s_fullscreenUI.GetFocusedDialog(); }

bool gcMapServerReadyExitCheck::ExitRenderLoop() const
{
    // Tested first, so a pausing dialog holds the loop even when the map was asked to end.
    if (gcUI::s_fullscreenUI.GetPausingDialog())
        return false;
    gcMap const* const pMap = gcMap::Get();
    if (pMap && (pMap->GetState() & gcMap::STATE_END_REQUESTED))
        return true;
    uint32_t const nFlags = gcNetGame::s_nFlags;
    if (!(nFlags & gcNetGame::s_nRunning) || (nFlags & gcNetGame::s_nServer))
        return true;
    return gcNetGame::IsServerReady();
}

bool gcBackgroundLoaderRunningCheck::ExitRenderLoop() const { return !gcBackgroundLoader::Get()->IsRunning(); }
