// The light grid's nearest-sample search over 10,000 samples scattered in a
// 140 x 100 x 20 unit room, for 1,024 query points, against two baselines
// over the same samples: nanoflann's k-d tree (leaves of up to 8 points, as
// the grid's) and a brute-force scan of every sample. The grid is built the
// way a baking tool lays it out: median splits on the widest axis, the two
// children of a split side by side, leaves of up to 8 samples. Before timing,
// every search must find a sample at the scan's distance.
#include "bench/BenchHelpers.h"

#include "math/mVec3.h"
#include "world/eLightGrid.h"

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr int kSamples = 10000;
constexpr int kQueries = 1024;
constexpr int kLeafSize = 8;
// Stored coordinates are units times 7.
constexpr float kScale = 7.0f;

struct Cloud {
    std::vector<mVec3> points;

    // nanoflann's data set interface.
    size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(size_t i, size_t nDim) const { return points[i][static_cast<int>(nDim)]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const
    {
        return false;
    }
};

using KdTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3, uint32_t>;

// A grid under construction: node words and samples.
struct GridBuild {
    std::vector<eLightGridSample> const& samples;
    std::vector<int>& order;
    std::vector<uint32_t> nodes;
    std::vector<eLightGridSample> laid;

    int16_t At(int i, int nAxis) const { return samples[static_cast<size_t>(i)].m_position[nAxis]; }

    // Lays the samples order[first, first + n) out under node nNode.
    void Node(size_t nNode, int nFirst, int n)
    {
        if (n <= kLeafSize) {
            uint32_t const nAt = static_cast<uint32_t>(laid.size());
            for (int i = 0; i < n; ++i)
                laid.push_back(samples[static_cast<size_t>(order[static_cast<size_t>(nFirst + i)])]);
            nodes[nNode] = 3u << 30 | static_cast<uint32_t>(n) << 24 | nAt;
            return;
        }
        auto const begin = order.begin() + nFirst, end = begin + n;
        int nAxis = 0, nWidest = -1;
        for (int a = 0; a < 3; ++a) {
            auto const [lo, hi] = std::minmax_element(begin, end, [&](int i, int j) { return At(i, a) < At(j, a); });
            if (At(*hi, a) - At(*lo, a) > nWidest) {
                nWidest = At(*hi, a) - At(*lo, a);
                nAxis = a;
            }
        }
        auto const mid = begin + n / 2;
        std::nth_element(begin, mid, end, [&](int i, int j) { return At(i, nAxis) < At(j, nAxis); });
        // The median's coordinate: samples equal to it lie on both sides,
        // which the search's far-side test allows for.
        uint16_t const nSplit = static_cast<uint16_t>(At(*mid, nAxis));
        uint32_t const nChild = static_cast<uint32_t>(nodes.size());
        nodes.resize(nodes.size() + 2);
        nodes[nNode] = static_cast<uint32_t>(nAxis) << 30 | nChild << 16 | nSplit;
        Node(nChild, nFirst, n / 2);
        Node(nChild + 1, nFirst + n / 2, n - n / 2);
    }
};

struct Scene {
    eLightGrid grid{nullptr};
    Cloud cloud;
    std::vector<mVec3> queries;
    KdTree* pTree = nullptr;

    Scene()
    {
        std::mt19937 rng(29);
        std::uniform_int_distribution<int> x(-490, 490), y(-350, 350), z(0, 140);
        std::vector<eLightGridSample> samples(kSamples);
        for (eLightGridSample& s : samples) {
            s.m_position[0] = static_cast<int16_t>(x(rng));
            s.m_position[1] = static_cast<int16_t>(y(rng));
            s.m_position[2] = static_cast<int16_t>(z(rng));
            s.m_nColor = static_cast<uint16_t>(rng());
        }
        std::vector<int> order(kSamples);
        std::iota(order.begin(), order.end(), 0);
        GridBuild build{samples, order, {0u}, {}};
        build.Node(0, 0, kSamples);
        grid.m_nodes.SetSize(static_cast<int>(build.nodes.size()), eLightGridNode());
        for (size_t i = 0; i < build.nodes.size(); ++i)
            grid.m_nodes[static_cast<int>(i)].m_nWord = build.nodes[i];
        grid.m_samples.SetSize(static_cast<int>(build.laid.size()), eLightGridSample());
        for (size_t i = 0; i < build.laid.size(); ++i)
            grid.m_samples[static_cast<int>(i)] = build.laid[i];
        for (int i = 0; i < grid.m_samples.GetSize(); ++i) {
            int16_t const* p = grid.m_samples[i].m_position;
            cloud.points.emplace_back(p[0] / kScale, p[1] / kScale, p[2] / kScale);
        }
        std::uniform_real_distribution<float> qx(-72.0f, 72.0f), qy(-52.0f, 52.0f), qz(-1.0f, 21.0f);
        for (int i = 0; i < kQueries; ++i)
            queries.emplace_back(qx(rng), qy(rng), qz(rng));
        pTree = new KdTree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(kLeafSize));
        pTree->buildIndex();
    }
    ~Scene() { delete pTree; }

    float GridDistance(mVec3 const& q) const
    {
        float fBest = std::numeric_limits<float>::max();
        int nBest = -1;
        grid.Locate(0, q, &fBest, &nBest);
        return fBest;
    }
    float TreeDistance(mVec3 const& q) const
    {
        float const point[3] = {q.x, q.y, q.z};
        uint32_t nIndex = 0;
        float fBest = 0.0f;
        pTree->knnSearch(point, 1, &nIndex, &fBest);
        return fBest;
    }
    float ScanDistance(mVec3 const& q) const
    {
        float fBest = std::numeric_limits<float>::max();
        for (mVec3 const& p : cloud.points) {
            float const dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
            fBest = std::min(fBest, dx * dx + dy * dy + dz * dz);
        }
        return fBest;
    }

    // Every search agrees with the scan (to rounding: the grid scales each
    // stored value as it goes).
    bool Agrees() const
    {
        for (mVec3 const& q : queries) {
            float const fScan = ScanDistance(q);
            float const fTolerance = 1e-4f * (1.0f + fScan);
            if (std::abs(GridDistance(q) - fScan) > fTolerance || std::abs(TreeDistance(q) - fScan) > fTolerance)
                return false;
        }
        return true;
    }
};

Scene& TheScene()
{
    static Scene s_scene;
    return s_scene;
}

template <float (Scene::*Search)(mVec3 const&) const>
void RunSearches(benchmark::State& state)
{
    Scene const& scene = TheScene();
    if (!scene.Agrees()) {
        state.SkipWithError("a search disagrees with the scan");
        return;
    }
    for (auto _ : state)
        for (mVec3 const& q : scene.queries)
            benchmark::DoNotOptimize((scene.*Search)(q));
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_LightGridLocate(benchmark::State& state) { RunSearches<&Scene::GridDistance>(state); }
void BM_LightGridNanoflannBaseline(benchmark::State& state) { RunSearches<&Scene::TreeDistance>(state); }
void BM_LightGridScanBaseline(benchmark::State& state) { RunSearches<&Scene::ScanDistance>(state); }

} // namespace

BENCHMARK(BM_LightGridLocate)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightGridNanoflannBaseline)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightGridScanBaseline)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
