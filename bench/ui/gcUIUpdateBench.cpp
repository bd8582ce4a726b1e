// The frame update of a full layer (gcUI::Update): 32 open dialogs of 40
// test widgets each, first without any reacting handler, then with one
// handler of message 26 on every dialog. The baseline walks the same widget
// rings with a plain loop, reading each widget's flags. Frames that allocate
// (host heap or the pool of the dialogs) are counted: there should be none.
#include "bench/BenchHelpers.h"
#include "core/cMemAllocator.h"
#include "core/cMemPool.h"
#include "game/gcGameGlobals.h"
#include "script/gcEvent.h"
#include "script/gcMessageHandler.h"
#include "script/gcStateInfo.h"
#include "tests/fixtures/ui/TestUIWidget.h"
#include "tests/platform/AllocationCounter.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetGroup.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kDialogs = gcUI::s_nMaxDialogs;
constexpr int kWidgets = 40;

class FullLayer {
public:
    explicit FullLayer(bool bHandlers)
        : m_pool("gcUIUpdateBench", 8u << 20, 0), m_globalsPool("gcUIUpdateBench globals", 64 * 1024, 0)
    {
        gcGameGlobals::New(&m_globalsPool, nullptr);
        for (int d = 0; d < kDialogs; ++d) {
            auto* pDialog = static_cast<gcUIDialog*>(gcUIDialog::New(&m_pool, nullptr));
            gcUIWidgetGroup& root = pDialog->GetRootGroup();
            root.SetDimensions(1, kWidgets);
            for (int w = 0; w < kWidgets; ++w) {
                auto* pWidget = static_cast<TestUIWidget*>(TestUIWidget::New(&m_pool, &root));
                pWidget->m_nFlags |= gcUIWidget::s_nFocusable;
                pWidget->InsertIntoDialog(pDialog);
                root.InsertInDrawOrder(w, pWidget, nullptr);
            }
            if (bHandlers) {
                auto* pHandler = static_cast<gcMessageHandler*>(gcMessageHandler::New(&m_pool, pDialog));
                pHandler->m_key = gcStateInfo::GetSystemMessage(26);
                pHandler->m_nKind = gcMessageHandler::KIND_HANDLED;
                pDialog->GetMessageHandlers().Add(pHandler);
            }
            m_ui.OpenDialog(pDialog, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
            m_dialogs.push_back(pDialog);
        }
        // Past the first frame every widget has decided its first updates.
        m_ui.Update(10);
    }
    ~FullLayer()
    {
        m_ui.CloseAllDialogs();
        m_ui.Update(0);
        for (gcUIDialog* pDialog : m_dialogs)
            delete pDialog;
        delete gcGameGlobals::s_pInstance;
    }
    FullLayer(FullLayer const&) = delete;
    FullLayer& operator=(FullLayer const&) = delete;

    bool Full() const { return m_ui.FindDialog(m_dialogs.back()) == kDialogs - 1; }

    // One frame; true when it allocated.
    bool Frame()
    {
        long const nHeap = AllocationCount();
        unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();
        m_ui.Update(10);
        return AllocationCount() != nHeap || m_pool.GetAllocator()->GetUsedSize() != nUsed;
    }

    // The same rings walked plainly: the flags of every widget.
    uint32_t Walk() const
    {
        uint32_t nSum = 0;
        for (gcUIDialog const* pDialog : m_dialogs) {
            gcUIWidgetGroup const& root = pDialog->GetRootGroup();
            for (int c = 0; c < root.GetNumCols(); ++c) {
                gcUIWidget const* const pHead = root.GetCellWidget(gcUICell(0, c));
                gcUIWidget const* pWidget = pHead;
                while (pWidget) {
                    nSum += pWidget->m_nFlags;
                    pWidget = pWidget->GetNextZWidget();
                    if (pWidget == pHead)
                        break;
                }
            }
        }
        return nSum;
    }

private:
    cDynamicMemPool m_pool;
    cDynamicMemPool m_globalsPool;
    gcUI m_ui{nullptr, 0};
    std::vector<gcUIDialog*> m_dialogs;
};

void BM_LayerUpdate(benchmark::State& state)
{
    gcEvent::s_nEnableEvents = 1;
    FullLayer layer(state.range(0) != 0);
    if (!layer.Full()) {
        state.SkipWithError("the stack is not full");
        return;
    }
    long nAllocatingFrames = 0;
    for (auto _ : state)
        nAllocatingFrames += layer.Frame();
    state.counters["allocating_frames"] = static_cast<double>(nAllocatingFrames);
    state.counters["x_walk"] =
        1.0 / BenchSpeedVsReference([&] { layer.Frame(); }, [&] { benchmark::DoNotOptimize(layer.Walk()); }, 5);
}
BENCHMARK(BM_LayerUpdate)->Arg(0)->Arg(1)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

void BM_RingWalk(benchmark::State& state)
{
    FullLayer layer(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(layer.Walk());
}
BENCHMARK(BM_RingWalk)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);

} // namespace
