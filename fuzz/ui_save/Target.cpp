// The UI state of a saved game (gcUI::MemoryCardReplicateDynamic and
// gcUI::Read with gcUIDialog::Read) restored from any stream into two
// layers, a screen layer and a world layer, as the saved-game machinery
// runs them: each layer's dynamic-instance pass, then its stack pass. The
// layers hold registered dialogs the stream may name (two plain dialogs, a
// shared one with a live copy) open before the restore.
//
// Input: the stream. Checks: the reads stay inside the bytes; afterwards
// no dialog is in two places (in one stack or in both) and each names its
// own layer; both layers are then updated, drawn and
// updated a frame, and checked again. Everything is freed: the pools must
// be as they were.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzUIGame.h"
#include "fuzz/ui_save/UISaveWorld.h"

#include "core/cInStream.h"
#include "math/mOCS.h"
#include "tests/fixtures/ui/ScreenView.h"
#include "ui/gcUIDialog.h"

#include <vector>

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz UI saves", 4u << 20, 0);
    return s_pool;
}

void CheckLayers(UISaveWorld const& world)
{
    std::vector<gcUIDialog const*> seen;
    for (gcUI const* pUI : {&world.m_screen, &world.m_world}) {
        for (int i = 0; i < gcUI::s_nMaxDialogs; ++i) {
            gcUIDialog const* const pDialog = pUI->GetDialogAt(i);
            if (!pDialog)
                continue;
            FuzzCheck(pDialog->GetUI() == pUI, "a dialog in a stack names another layer");
            for (gcUIDialog const* p : seen)
                FuzzCheck(p != pDialog, "a dialog is in a stack twice");
            seen.push_back(pDialog);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    gcGame& game = FuzzUIGame();
    {
        FuzzPoolCheck check(pool);
        FuzzPoolCheck instances(game.m_dynamicInstancesPool);
        UISaveWorld world(&pool);
        cInStream in(pData, static_cast<int>(nSize));
        world.Restore(in);
        CheckLayers(world);
        ScreenView screen;
        eRect area;
        screen.m_camera.GetOrthoRect(&area);
        for (gcUI* pUI : {&world.m_screen, &world.m_world}) {
            pUI->Update(60);
            pUI->Draw(screen.m_camera, mOCS::Identity(), area);
            pUI->Update(60);
        }
        CheckLayers(world);
    }
    return 0;
}
