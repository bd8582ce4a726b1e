// Seeds of the saved-UI target, written by the layers' own passes: the
// world as made (a plain dialog on the screen layer, the shared dialog's
// copy and a plain dialog on the world layer), with a second copy, values
// and participants, with a hidden dialog, and with both layers empty.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzUIGame.h"
#include "fuzz/ui_save/UISaveWorld.h"

#include "core/cOutStream.h"
#include "ui/gcUIDialog.h"

#include <functional>

namespace {

FuzzBytes Saved(UISaveWorld& world)
{
    FuzzBytes buffer(4096);
    cOutStream out(buffer.data(), static_cast<int>(buffer.size()));
    world.Save(out);
    FuzzCheck(!out.m_bOverflow, "a seed does not fit");
    buffer.resize(static_cast<size_t>((out.m_nBitPos + 7) / 8));
    return buffer;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FuzzUIGame();
    cDynamicMemPool pool("Fuzz UI save seeds", 1u << 20, 0);
    std::function<void(UISaveWorld&)> const states[] = {
        [](UISaveWorld&) {},
        [](UISaveWorld& w) {
            w.m_screen.OpenDialog(w.m_pShared, nullptr, cHandle(w.m_pPlain[1]), cHandle(), 0.5f, 2.0f, 1.0f);
            w.m_pPlain[0]->SetVariable(2, 42.0f);
        },
        [](UISaveWorld& w) { w.m_pPlain[1]->SetFlags(w.m_pPlain[1]->GetFlags() | gcUIDialog::s_nHidden); },
        [](UISaveWorld& w) {
            w.m_screen.CloseAllDialogs();
            w.m_world.CloseAllDialogs();
        },
    };
    char const* const names[] = {"ui_as_made", "ui_copies_values", "ui_hidden", "ui_empty"};
    for (int i = 0; i < 4; ++i) {
        UISaveWorld world(&pool);
        states[i](world);
        seeds.Add(names[i], Saved(world));
    }
}
