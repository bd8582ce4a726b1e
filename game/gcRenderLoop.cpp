#include "game/gcRenderLoop.h"

#include "core/cFileSystem.h"
#include "ui/gcUI.h"

bool fileSystemErrorLoop::ExitRenderLoop() const
{
    return cFileSystem::GetFileStatus() == cFileSystem::cFileStatus_Ready;
}

bool gcUIOpenDialogExitCheck::ExitRenderLoop() const { return !gcUI::s_fullscreenUI.GetFocusedDialog(); }
