// A dialog of 400 widgets drawn whole (gcUIDialog::Draw): a root group of
// 4 x 5 cells, each a group of 4 x 5 widgets that draw one sprite each in
// their cell, into the frame's display list (the kit neither records nor
// rasterises). Drawn unchanged, and with one widget's size made dirty a
// frame (its groups measure again). The widgets are the tests' sized
// widgets, each drawing a sprite filling its cell. The baseline, in this binary, draws the
// same sprites at the same places with a plain loop of eSprite::Draw: the
// floor any widget tree stands on.
#include "bench/BenchHelpers.h"
#include "bench/BenchVideo.h"

#include "core/cManager.h"
#include "core/cMemPool.h"
#include "effects/eSprite.h"
#include "game/gcGameGlobals.h"
#include "math/mOCS.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eStandardSpriteMtl.h"
#include "script/gcEvent.h"
#include "tests/fixtures/ui/ScreenView.h"
#include "tests/fixtures/ui/SizedUIWidget.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetGroup.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kRows = 4;
constexpr int kCols = 5;
constexpr float kSide = 16.0f;

// Where a widget's sprite went: its frame and size.
struct Place {
    mOCS frame;
    mVec2 size;
};

class NestedDialog {
public:
    NestedDialog()
        : m_pool("gcUIDialogDrawBench", 8u << 20, 0), m_globalsPool("gcUIDialogDrawBench globals", 64 * 1024, 0)
    {
        BenchPrepareVideo();
        gcGameGlobals::New(&m_globalsPool, nullptr);
        m_pMaterial = static_cast<eStandardSpriteMtl*>(eStandardSpriteMtl::New(&m_pool, nullptr));
        m_pMaterial->SetGUID(cGUID(0x9B100000u, 1));
        m_pMaterial->SetLoadResult(true);
        cManager::Add(m_pMaterial);
        m_pSprite = m_sprites.Sprite(&m_pool, kSide, kSide);
        m_pSprite->m_material = cHandleT<eSpriteMtl>(m_pMaterial);

        m_pDialog = static_cast<gcUIDialog*>(gcUIDialog::New(&m_pool, nullptr));
        m_pDialog->SetFlags(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nIgnoresSafeArea);
        gcUIWidgetGroup& root = m_pDialog->GetRootGroup();
        // As a dialog read from its file has it: its showing shows the tree.
        root.SetWidgetFlag(gcUIWidget::s_nShown, false);
        root.SetDimensions(kRows, kCols);
        for (int g = 0; g < kRows * kCols; ++g) {
            auto* pGroup = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, &root));
            pGroup->SetDimensions(kRows, kCols);
            pGroup->InsertIntoDialog(m_pDialog);
            root.InsertInDrawOrder(g, pGroup, nullptr);
            for (int w = 0; w < kRows * kCols; ++w) {
                auto* pWidget = new (&m_pool) SizedUIWidget(pGroup, mVec2(kSide, kSide));
                pWidget->m_pSprite = m_pSprite;
                pWidget->InsertIntoDialog(m_pDialog);
                pGroup->InsertInDrawOrder(w, pWidget, nullptr);
                m_widgets.push_back(pWidget);
            }
        }
        m_ui.OpenDialog(m_pDialog, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
        m_view.m_camera.GetOrthoRect(&m_screen);
        // The places of the first frame, where each widget drew.
        Frame();
        for (SizedUIWidget const* pWidget : m_widgets) {
            if (pWidget->m_draws.size() != 1)
                continue;
            eRect const& area = pWidget->m_draws.back().area;
            Place place{mOCS::Identity(), mVec2(area.width, area.height)};
            place.frame.position = mVec3(area.x + 0.5f * area.width, 0.0f, area.y + 0.5f * area.height);
            m_places.push_back(place);
        }
    }
    ~NestedDialog()
    {
        m_ui.CloseAllDialogs();
        m_ui.Update(0);
        delete m_pDialog;
        cManager::Remove(m_pMaterial);
        delete gcGameGlobals::s_pInstance;
    }
    NestedDialog(NestedDialog const&) = delete;
    NestedDialog& operator=(NestedDialog const&) = delete;

    bool AllPlaced() const { return m_places.size() == m_widgets.size(); }

    // One frame of the dialog, with the size of widget nDirty (or none,
    // -1) made dirty first.
    void Frame(int nDirty = -1)
    {
        if (nDirty >= 0)
            m_widgets[static_cast<size_t>(nDirty) % m_widgets.size()]->SetSizeDirty();
        eDisplayList::Flip();
        m_pDialog->Draw(m_view.m_camera, mOCS::Identity(), m_screen, 0);
    }
    // The same sprites at the same places, plainly.
    void Plain() const
    {
        eDisplayList::Flip();
        for (Place const& place : m_places)
            m_pSprite->Draw(m_view.m_camera, place.frame, &place.size, nullptr, 1.0f);
    }

private:
    cDynamicMemPool m_pool;
    cDynamicMemPool m_globalsPool;
    ScreenView m_view;
    SpriteRegistry m_sprites{0x9B110000u};
    eStandardSpriteMtl* m_pMaterial = nullptr;
    eSprite* m_pSprite = nullptr;
    gcUI m_ui{nullptr, 0};
    gcUIDialog* m_pDialog = nullptr;
    eRect m_screen;
    std::vector<SizedUIWidget*> m_widgets;
    std::vector<Place> m_places;
};

// Arg 0: unchanged; 1: one widget dirtied a frame.
void BM_DialogDraw(benchmark::State& state)
{
    gcEvent::s_nEnableEvents = 1;
    NestedDialog dialog;
    if (!dialog.AllPlaced()) {
        state.SkipWithError("not every widget drew");
        return;
    }
    bool const bDirty = state.range(0) != 0;
    int nFrame = 0;
    for (auto _ : state) {
        dialog.Frame(bDirty ? nFrame++ : -1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols * kRows * kCols);
    state.counters["x_plain"] =
        1.0 / BenchSpeedVsReference([&] { dialog.Frame(bDirty ? nFrame++ : -1); }, [&] { dialog.Plain(); }, 5);
}
BENCHMARK(BM_DialogDraw)->Arg(0)->Arg(1)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_PlainSpriteDraw(benchmark::State& state)
{
    NestedDialog dialog;
    for (auto _ : state) {
        dialog.Plain();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols * kRows * kCols);
}
BENCHMARK(BM_PlainSpriteDraw)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
