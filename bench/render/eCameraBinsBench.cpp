// The draw queue: sorting 3,000 random records with the queue's own
// quicksort, and sorting and drawing them (every state change goes to the
// kit's recorder), against std::sort of the same records by the same
// comparison. Both sort benchmarks report std_sort_ratio: the time of
// std::sort divided by the time of the queue's sort (or sort and draw), each
// the fastest of many passes taken in turn, so 1.0 or more means the queue
// is at least as fast as std::sort alone.
#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchHelpers.h"
#include "core/cManager.h"
#include "platform/eVideoPlatform.h"
#include "render/eCameraBins.h"
#include "render/eGeomMtl.h"
#include "sdk/gx.h"
#include "tests/fixtures/TestObjects.h"
#include "world/eGeom.h"

namespace {

// A material whose only effect is one cached state setter, so the time of a draw pass goes to the
// queue and its state changes.
class BenchMtl : public eGeomMtl {
public:
    C_TYPE(BenchMtl)
    explicit BenchMtl(cBase* pOwner) : eGeomMtl(pOwner) {}
    void AssignCopy(cBase const*) override {}
    void Apply(eCamera const*, eWorld const*) const override { eVideoPlatform::SetBlendMode(m_nBlendMode); }
    void Unapply() const override {}
};

// Draws nothing, so the queue's call to it costs no more than the virtual call.
class BenchGeom : public eGeom {
public:
    BenchGeom() : eGeom(nullptr) {}
    void AssignCopy(cBase const*) override {}
    void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
    }
    void Draw(eDrawInfo const&) const override {}
};

} // namespace

C_TYPE_DEFINE(BenchMtl, eGeomMtl, .m_nTypeId = 860);

namespace {

// The records fill the queue's array completely, which lets Refill and StdSort work on the whole
// of m_drawInfos.
constexpr int kRecords = eCameraBins::s_nMaxDrawInfos;
constexpr int kMaterials = 40;
constexpr int kGeoms = 200;
constexpr int kRatioPasses = 30;

struct Scene {
    std::vector<BenchMtl*> materials;
    BenchGeom geoms[kGeoms];
    eCamera cameras[2];
    std::unique_ptr<eCameraBins> pBins = std::make_unique<eCameraBins>(0x81, nullptr);
    std::vector<eDrawInfo> records;

    Scene()
    {
        // A fixed seed, so repeated runs of one binary sort the same records and their times can
        // be compared.
        std::mt19937 random(7);
        for (int i = 0; i < kMaterials; ++i) {
            auto* p = static_cast<BenchMtl*>(BenchMtl::New(TestObjectPool(), nullptr));
            // Each material gets its own GUID before it is added to the manager: 0x42000000 for
            // the first, 0x42000027 for the last of the 40.
            p->SetGUID(cGUID(0x42000000u + static_cast<uint32_t>(i), 9));
            cManager::Add(p);
            p->m_nDrawLayer = static_cast<int8_t>(random() % 6);
            p->m_nBlendMode = static_cast<int32_t>(random() % 3);
            p->m_nModeFlags = static_cast<uint8_t>(random() % 2 ? eGeomMtl::MODE_ALPHA_TEST : 0);
            materials.push_back(p);
        }
        for (int i = 0; i < kRecords; ++i) {
            // Set before the record is added, since the camera passed below is picked by this same
            // index.
            pBins->m_nCameraIndex = static_cast<uint8_t>(random() % 2);
            // The low two bits take any value from 0 to 3; bit 0x80 is set in about one record of
            // eight.
            unsigned short const nFlags = static_cast<unsigned short>((random() % 4) | (random() % 8 == 0 ? 0x80 : 0));
            pBins->AddDrawInfo(materials[random() % kMaterials], nullptr, 1, nFlags, &cameras[pBins->m_nCameraIndex],
                               &geoms[random() % kGeoms], static_cast<unsigned short>(random() % 4),
                               static_cast<float>(random() % 1000) * 0.25f, random() % 4 ? 1.0f : 0.5f, 1.0f);
        }
        // Keeps the unsorted order, because sorting rearranges m_drawInfos in place.
        records.assign(pBins->m_drawInfos, pBins->m_drawInfos + kRecords);
    }
    // Restores the array's contents only; other state, such as the last material, is left to the
    // caller.
    void Refill() { std::copy(records.begin(), records.end(), pBins->m_drawInfos); }
};

// Built on the first call and shared by the three benchmarks, so all sort the same records. Each
// calls it before its loop, which keeps the building out of the measured time.
Scene& TheScene()
{
    static Scene s_scene;
    return s_scene;
}

void StdSort(Scene& scene)
{
    eCameraBinsCompareDrawInfos const compare;
    // The comparison is three-way, while std::sort wants a strict "less than": equal records give
    // 0, hence false both ways round.
    std::sort(scene.pBins->m_drawInfos, scene.pBins->m_drawInfos + kRecords,
              [&](eDrawInfo const& a, eDrawInfo const& b) { return compare(a, b) < 0; });
}

// Times one run in seconds. The refill comes before the clock starts; without it every pass after
// the first would be given records already sorted.
template <class F>
double PassSeconds(Scene& scene, F run)
{
    scene.Refill();
    auto const t0 = std::chrono::steady_clock::now();
    run(scene);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Passes alternate so that a slow spell of the machine falls on both sides, and the minimum drops
// disturbed passes. With 300 us for std::sort and 250 us for the run, the result is 1.2.
template <class F>
double RatioToStdSort(Scene& scene, F run)
{
    double fRun = 1e9, fStd = 1e9;
    for (int i = 0; i < kRatioPasses; ++i) {
        fRun = std::min(fRun, PassSeconds(scene, run));
        fStd = std::min(fStd, PassSeconds(scene, StdSort));
    }
    return fStd / fRun;
}

void QueueSort(Scene& scene) { scene.pBins->Sort(); }

void QueueSortAndDraw(Scene& scene)
{
    // Forgets the material left by the pass before, so that every pass starts from the same point.
    eMaterial::s_pLastMaterial = nullptr;
    scene.pBins->Draw(true);
}

void BM_eCameraBins_Sort(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        state.PauseTiming();
        scene.Refill();
        state.ResumeTiming();
        QueueSort(scene);
        benchmark::ClobberMemory();
    }
    // Worked out after the loop, so its passes do not count in the benchmark's own time.
    state.counters["std_sort_ratio"] = RatioToStdSort(scene, QueueSort);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_eCameraBins_SortAndDraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    eVideoPlatform::ResetState();
    GXHostSetRecording(true);
    for (auto _ : state) {
        state.PauseTiming();
        scene.Refill();
        // Emptied on each pass, with the timer paused, so that calls recorded earlier do not pile
        // up.
        GXHostClearRecord();
        state.ResumeTiming();
        QueueSortAndDraw(scene);
    }
    // PassSeconds times the whole lambda, so here clearing the record counts in the queue's time,
    // unlike in the loop above.
    state.counters["std_sort_ratio"] = RatioToStdSort(scene, [](Scene& s) {
        GXHostClearRecord();
        QueueSortAndDraw(s);
    });
    // Recording is a global switch, so it is turned off again for the benchmarks that run later.
    GXHostSetRecording(false);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_std_sort(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        state.PauseTiming();
        scene.Refill();
        state.ResumeTiming();
        StdSort(scene);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

} // namespace

BENCHMARK(BM_eCameraBins_Sort)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eCameraBins_SortAndDraw)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_std_sort)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
