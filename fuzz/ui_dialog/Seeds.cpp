// Seeds of the dialog target, written by the dialog's own writer: the
// sample dialog (root group, a nested group, test widgets, handlers, sprite
// arrays), the same marked as versions 7 to 9, an empty dialog, the sample
// with its control count damaged, the sample with a widget list of two
// cells without a source and over each source class that files hold, and
// the sample with a fixed-size, scrolled, framed inner group, framed
// widgets, a tiled frame of nine pieces and a background panel; and the
// sample game's front-end and pause dialogs.
#include "fuzz/ui_dialog/UIDialogFuzz.h"

#include "fuzz/support/FuzzSampleDisc.h"

#include "core/cEndian.h"
#include "core/cMemPool.h"
#include "game/gcGameGlobals.h"
#include "tests/fixtures/ui/TestUIWidget.h"
#include "ui/gcUIDialog.h"
#include "script/values/gcGenericSubscriber.h"
#include "ui/gcUIWidgetGroup.h"
#include "ui/gcUIWidgetList.h"
#include "sample/SampleFrontEnd.h"
#include "sample/SampleSave.h"

#include <cstdio>

namespace {

// The sample disc's file of a dialog, named by its GUID as the dialog's
// own file is.
std::string DialogFile(cGUID const& guid)
{
    char name[40];
    std::snprintf(name, sizeof name, "Dialogs/%08X%08X.dlg", guid.m_nFirst, guid.m_nSecond);
    return name;
}

// Where the version of the file's first block lies.
constexpr size_t kVersionAt = 16;

// Appends a navigable, wrapping list of 2 x 1 cells (a test widget in each)
// over the source (owned from then on; may be null) as a third cell of the
// sample's root group.
void AddList(gcUIDialog& dialog, cMemPool* pPool, cListSubscriber* pSource)
{
    gcUIWidgetGroup& root = dialog.GetRootGroup();
    root.SetDimensions(1, 3);
    auto* pList = static_cast<gcUIWidgetList*>(gcUIWidgetList::New(pPool, &root));
    FuzzCheck(pList != nullptr, "the seed list cannot be made");
    pList->InsertIntoDialog(&dialog);
    root.InsertInDrawOrder(2, pList, nullptr);
    BuildTestWidgetTree(*pList, pPool, 2, 1, 1, 0);
    pList->m_nListFlags = gcUIWidgetList::s_nNavigable | gcUIWidgetList::s_nWrap;
    if (pSource) {
        pSource->SetOwner(pList);
        pList->SetSource(pSource);
    }
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    seeds.Add("sample_front_end", FuzzSampleFile(DialogFile(sample_game::kFrontEndDialog)));
    seeds.Add("sample_pause", FuzzSampleFile(DialogFile(sample_game::kPauseDialog)));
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
    // beside the sample's widgets: without a source, and over each source
    // class that files hold.
    AddList(*pDialog, &pool, nullptr);
    seeds.Add("dialog_list", FuzzDisc::Written(*pDialog));
    delete pDialog;
    cListSubscriber* const sources[] = {
        static_cast<cListSubscriber*>(gcSaveGameSubscriber::New(&pool, nullptr)),
        static_cast<cListSubscriber*>(gcProfileSubscriber::New(&pool, nullptr)),
        static_cast<cListSubscriber*>(gcGenericSubscriber::New(&pool, nullptr)),
    };
    static_cast<gcGenericSubscriber*>(sources[2])->m_values.SetSize(4, 0.0f);
    char const* const names[] = {"dialog_list_saved_games", "dialog_list_profiles", "dialog_list_generic"};
    for (int i = 0; i < 3; ++i) {
        FuzzCheck(sources[i] != nullptr, "a seed list source cannot be made");
        pDialog = FuzzUIDialogSample(pFactory, &pool);
        AddList(*pDialog, &pool, sources[i]);
        seeds.Add(names[i], FuzzDisc::Written(*pDialog));
        delete pDialog;
    }

    // The inner group fixed at 60 x 20 and scrolled, framed and tiled, its
    // widgets framed when focused; the dialog's frame tiled, of nine pieces
    // around the content, and a 2 x 2 panel of three tiles.
    pDialog = FuzzUIDialogSample(pFactory, &pool);
    pDialog->SetFlags(pDialog->GetFlags() | gcUIDialog::s_nTiledFrame);
    auto* pInner = dcast<gcUIWidgetGroup*>(pDialog->GetRootGroup().GetCellWidget(gcUICell(0, 1)));
    FuzzCheck(pInner != nullptr, "the sample has no inner group");
    pInner->m_nGroupFlags |= gcUIWidgetGroup::s_nFixedSize;
    pInner->m_size = mVec2(60, 20);
    pInner->m_nScrollX = 48;
    pInner->m_nScrollY = -20;
    pInner->m_nFlags |= gcUIWidget::s_nResizableFrame | gcUIWidget::s_nTiledFrame;
    pInner->ForEachChild(
        [](gcUIWidget* p) { p->m_nFlags |= gcUIWidget::s_nResizableFrame | gcUIWidget::s_nFrameWhenFocused; });
    cHandleT<eSprite> const piece = pDialog->m_frameSprites[0];
    pDialog->m_frameSprites.SetSize(9, piece);
    pDialog->m_widgetFrameSprites.SetSize(9, piece);
    pDialog->SetBackgroundGrid(2, 2);
    pDialog->m_backgroundTiles.SetSize(3, piece);
    seeds.Add("dialog_fixed_group_frames_tiles", FuzzDisc::Written(*pDialog));
    delete pDialog;

    gcUIDialog* pEmpty = static_cast<gcUIDialog*>(gcUIDialog::New(&pool, nullptr));
    seeds.Add("dialog_empty", FuzzDisc::Written(*pEmpty));
    delete pEmpty;
    pFactory->Clean(false);
    delete pFactory;
    delete pGlobals;
}
