// Seeds of the camera-save target, written by the views' own saved-game
// pass: the split-screen game of the shared world, the same with every
// dialog closed, and the same with the cameras reset to their defaults.
#include "camera/gcViewport.h"
#include "fuzz/camera_save/CameraSaveWorld.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"

namespace {

cMemPool& SeedPool()
{
    static cDynamicMemPool s_pool("Fuzz camera save seeds", 4u << 20, 0);
    return s_pool;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    CameraSaveGame();
    CameraSaveWorld world(SeedPool());
    seeds.Add("split_screen", CameraSaveWrite());
    for (int i = 0; i < gcViewport::s_nNumViewports; ++i)
        gcViewport::s_viewports[i].m_camera.Reset();
    seeds.Add("defaults", CameraSaveWrite());
    gcViewport::CloseAllDialogs();
    seeds.Add("no_dialogs", CameraSaveWrite());
}
