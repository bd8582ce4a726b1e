// A dialog file (gcUIDialog::Read, versions 7 to 10: the root group with
// nested groups and test widgets, handlers, the sprite arrays) read in a
// factory holding sprites, materials and dialogs.
//
// Input: the dialog's file. Checks: the reads stay inside the bytes; what
// read has every control in its own slot of the table and in a closed ring
// of its group; as a shared dialog it opens a live copy (the same tree) on
// a layer, which is updated a few frames, closed and freed; what read is
// written and read back as the same bytes. Everything is deleted: the pools
// must be as they were.
#include "fuzz/ui_dialog/UIDialogFuzz.h"

#include "core/cHandle.h"
#include "core/cMemPool.h"
#include "game/gcGameGlobals.h"
#include "tests/fixtures/game/TestGame.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

namespace {

constexpr char const* kInputPath = "Dialogs/fuzz_ui_dialog.dlg";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz dialogs", 16u << 20, 0);
    return s_pool;
}

// The game (its "Dynamic Instances" pool) and the globals (the system
// messages) for the whole run.
gcGame& Game()
{
    static TestGame s_game;
    static cDynamicMemPool s_globalsPool("Fuzz dialog globals", 64 * 1024, 0);
    static bool const s_bGlobals = gcGameGlobals::New(&s_globalsPool, nullptr) != nullptr;
    FuzzCheck(s_game.Get() != nullptr && s_bGlobals, "the game cannot be made");
    return *s_game.Get();
}

void Exercise(gcUIDialog& dialog)
{
    uint32_t const nFlags = dialog.GetFlags();
    int const nMaxCopies = dialog.GetMaxLiveCopies();
    dialog.SetFlags(nFlags | gcUIDialog::s_nShared);
    dialog.SetMaxLiveCopies(1);
    {
        gcUI ui(nullptr, gcUI::s_nWorldLayer);
        gcUIDialog* const pOpened = ui.OpenDialog(&dialog, nullptr, cHandle(), cHandle(), 1.0f, 2.0f, 3.0f);
        if (pOpened) {
            FuzzCheck(pOpened != &dialog, "a shared dialog opens itself");
            FuzzCheckDialogTree(*pOpened);
            for (int i = 0; i < 3; ++i)
                ui.Update(60);
            FuzzCheckDialogTree(*pOpened);
            ui.CloseDialog(&dialog, nullptr, nullptr, true);
            ui.Update(60);
        }
        ui.CloseAllDialogs();
        ui.Update(0);
    }
    dialog.SetFlags(nFlags);
    dialog.SetMaxLiveCopies(nMaxCopies);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    gcGame& game = Game();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        FuzzPoolCheck instances(game.m_dynamicInstancesPool);
        TestFactory* pFactory = FuzzUIDialogFactory(&pool);
        auto* pDialog = static_cast<gcUIDialog*>(gcUIDialog::New(&pool, nullptr));
        FuzzCheck(pDialog != nullptr, "the dialog cannot be made");
        if (FuzzDisc::Read(kInputPath, *pDialog, &pool)) {
            FuzzCheckDialogTree(*pDialog);
            Exercise(*pDialog);
            FuzzCheckReadsBackAsNew(*pDialog, &pool);
        }
        delete pDialog;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
