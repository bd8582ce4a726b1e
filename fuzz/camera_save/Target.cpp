// The views' part of a saved game restored from outside bytes: the UI
// layers' dynamic pass (live copies of shared dialogs made again), then the
// full-screen layer's stack record and the five cameras' records, into a
// split-screen game with dialogs open; then a frame updated and drawn.
//
// No dialog may end up open on two layers or twice, each open dialog names
// the layer it is on, every camera holds one state of a mode that has an
// update; what was restored, once through our writer, writes again and
// reads back as the same bytes.
// Everything is closed and deleted: the pools must be as they were.
#include "fuzz/camera_save/CameraSaveWorld.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"

#include "camera/gcViewport.h"
#include "core/cInStream.h"
#include "core/cManager.h"
#include "game/gcGame.h"
#include "net/gcReplicationVisitor.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz camera save", 4u << 20, 0);
    return s_pool;
}

void Restore(uint8_t const* pData, size_t nSize)
{
    cInStream in(pData, static_cast<int>(nSize));
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_SAVE_READ);
    visitor.SetMemCardStream(&in);
    gcViewport::MemoryCardReplicateDynamic(visitor);
    gcViewport::MemCardReplicate(visitor);
}

void CheckLayers()
{
    gcUI const* pLayers[gcViewport::s_nNumViewports + 1] = {&gcUI::s_fullscreenUI};
    for (int i = 0; i < gcViewport::s_nNumViewports; ++i)
        pLayers[i + 1] = &gcViewport::s_viewports[i].m_camera.m_ui;
    // Every registered dialog: the world's and the live copies the restore
    // made.
    for (cObject* p = cManager::GetFirst(); p; p = cManager::GetNext(p)) {
        auto const* pDialog = dcast<gcUIDialog const*>(p);
        if (!pDialog)
            continue;
        int nOpen = 0;
        for (gcUI const* pLayer : pLayers)
            if (pLayer->FindDialog(pDialog) >= 0) {
                ++nOpen;
                FuzzCheck(pDialog->GetUI() == pLayer, "an open dialog names another layer");
            }
        FuzzCheck(nOpen <= 1, "a dialog is open on two layers");
    }
    for (int i = 0; i < gcViewport::s_nNumViewports; ++i) {
        gcCamera const& camera = gcViewport::s_viewports[i].m_camera;
        FuzzCheck(camera.m_nStateCount == 1, "a restored camera holds more than its top state");
        FuzzCheck(camera.m_states[0].m_nMode >= gcCamera::ModeLookFromPoint &&
                      camera.m_states[0].m_nMode < gcCamera::ModeCount,
                  "a restored camera holds a mode without an update");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    gcGame& game = CameraSaveGame();
    {
        FuzzPoolCheck check(pool);
        FuzzPoolCheck instances(game.m_dynamicInstancesPool);
        {
            CameraSaveWorld world(pool);
            Restore(pData, nSize);
            CheckLayers();

            // What was restored saves the same way again once it has been
            // through our own writer (the render camera's effects settle a
            // hostile record on their first pass).
            FuzzBytes const first = CameraSaveWrite();
            Restore(first.data(), first.size());
            CheckLayers();
            FuzzBytes const second = CameraSaveWrite();
            Restore(second.data(), second.size());
            CheckLayers();
            FuzzCheck(CameraSaveWrite() == second, "a restored save does not save the same bytes");

            gcViewport::UpdateAll(10);
            CheckLayers();
            gcViewport::Draw();
        }
    }
    return 0;
}
