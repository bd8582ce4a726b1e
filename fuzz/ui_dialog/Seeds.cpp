// Seeds of the dialog target, written by the dialog's own writer: the
// sample dialog (root group, a nested group, test widgets, handlers, sprite
// arrays), the same marked as versions 7 to 9, an empty dialog, the sample
// with its control count and its tile count damaged, and the sample with a
// widget list of two cells.
#include "fuzz/ui_dialog/UIDialogFuzz.h"

#include "core/cEndian.h"
#include "core/cMemPool.h"
#include "game/gcGameGlobals.h"
#include "tests/fixtures/ui/TestUIWidget.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetList.h"

namespace {

// Where the version of the file's first block lies.
constexpr size_t kVersionAt = 16;

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz dialog seeds", 1u << 20, 0);
    cDynamicMemPool globalsPool("Fuzz dialog seed globals", 64 * 1024, 0);
    gcGameGlobals* const pGlobals = static_cast<gcGameGlobals*>(gcGameGlobals::New(&globalsPool, nullptr));
    TestFactory* pFactory = FuzzUIDialogFactory(&pool);
    gcUIDialog* pDialog = FuzzUIDialogSample(pFactory, &pool);
    FuzzBytes const written = FuzzDisc::Written(*pDialog);
    seeds.Add("dialog_v10", written);
    for (uint32_t nVersion : {7u, 8u, 9u}) {
        FuzzBytes older = written;
        cStoreBigEndian(older.data() + kVersionAt, nVersion);
        seeds.Add("dialog_marked_v" + std::to_string(nVersion), older);
    }
    // The cObject record ends where its end word says; the flags, max
    // copies and control count follow it.
    size_t const nFieldsAt = cLoadBigEndian<uint32_t>(written.data() + 24) + 4;
    FuzzBytes damaged = written;
    cStoreBigEndian(damaged.data() + nFieldsAt + 8, uint32_t{0x00010001u});
    seeds.Add("dialog_controls_beyond_subhandles", damaged);
    damaged = written;
    cStoreBigEndian(damaged.data() + nFieldsAt + 8, uint32_t{0xFFFFFFFFu});
    seeds.Add("dialog_controls_negative", damaged);

    // A navigable, wrapping list of 2 x 1 cells, a test widget in each,
    // beside the sample's widgets; lists without a source (the sources
    // read from files are not part of this target's factory).
    gcUIWidgetGroup& root = pDialog->GetRootGroup();
    root.SetDimensions(1, 3);
    auto* pList = static_cast<gcUIWidgetList*>(gcUIWidgetList::New(&pool, &root));
    FuzzCheck(pList != nullptr, "the seed list cannot be made");
    pList->InsertIntoDialog(pDialog);
    root.InsertInDrawOrder(2, pList, nullptr);
    BuildTestWidgetTree(*pList, &pool, 2, 1, 1, 0);
    pList->m_nListFlags = gcUIWidgetList::s_nNavigable | gcUIWidgetList::s_nWrap | gcUIWidgetList::s_nCellsFilled;
    seeds.Add("dialog_list", FuzzDisc::Written(*pDialog));

    gcUIDialog* pEmpty = static_cast<gcUIDialog*>(gcUIDialog::New(&pool, nullptr));
    seeds.Add("dialog_empty", FuzzDisc::Written(*pEmpty));
    delete pEmpty;
    delete pDialog;
    pFactory->Clean(false);
    delete pFactory;
    delete pGlobals;
}
