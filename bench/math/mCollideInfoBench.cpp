// A swept sphere against 1,000 triangles: mSphere::Collide on every triangle
// of a small height-field mesh, keeping the earliest contact, against the
// naive fine-stepped reference sweep (256 steps and bisection per triangle)
// on the same movements. Items are triangles swept; compare the minimum time
// of the repetitions.
#include <algorithm>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchHelpers.h"
#include "math/mCollideInfo.h"
#include "math/mSphere.h"
#include "math/mTriangle.h"
#include "tests/fixtures/SweepReference.h"
#include "tests/fixtures/TriangleBuilder.h"

namespace {

constexpr int kCellsX = 25, kCellsY = 20; // 500 cells, two triangles each
constexpr int kMoves = 16;
constexpr float kRadius = 0.5f;
constexpr int kReferenceSteps = 256;

struct Scene {
    std::vector<mTriangle> triangles;
    std::vector<mCollideInfo> moves;

    Scene()
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> height(0.0f, 1.5f);
        std::vector<float> h((kCellsX + 1) * (kCellsY + 1));
        for (float& z : h)
            z = height(rng);
        auto at = [&](int x, int y) {
            return mVec3(static_cast<float>(x), static_cast<float>(y), h[y * (kCellsX + 1) + x]);
        };
        for (int y = 0; y < kCellsY; ++y)
            for (int x = 0; x < kCellsX; ++x) {
                triangles.push_back(MakeTriangle(at(x, y), at(x + 1, y), at(x + 1, y + 1)));
                triangles.push_back(MakeTriangle(at(x, y), at(x + 1, y + 1), at(x, y + 1)));
            }
        // Falling, slanted movements that land somewhere on the mesh.
        std::uniform_real_distribution<float> px(3.0f, kCellsX - 3.0f), py(3.0f, kCellsY - 3.0f), step(-3.0f, 3.0f);
        for (int i = 0; i < kMoves; ++i) {
            mCollideInfo m;
            m.start.Set(px(rng), py(rng), 4.0f);
            m.end.Set(m.start.x + step(rng), m.start.y + step(rng), -1.0f);
            m.dir.Sub(m.end, m.start);
            m.length = m.dir.Normalize();
            moves.push_back(m);
        }
    }
};

Scene const& TheScene()
{
    static Scene const scene;
    return scene;
}

// Distance moved to the earliest contact over all triangles (the length when
// none), by the sweep under test.
float SweepAll(Scene const& s, mCollideInfo const& m)
{
    mSphere const sphere(m.start, kRadius);
    float best = m.length;
    for (mTriangle const& t : s.triangles) {
        mCollideHit hit;
        mTriangle::mTriColPos part;
        if (sphere.Collide(m, t, &hit, &part) && hit.t < best)
            best = hit.t;
    }
    return best;
}

// The same by the stepped reference.
float ReferenceAll(Scene const& s, mCollideInfo const& m)
{
    float best = m.length;
    for (mTriangle const& t : s.triangles) {
        auto gap = [&](mVec3 const& p) {
            return sweep_reference::Dist(p, sweep_reference::ClosestOnTriangle(t, p)) - kRadius;
        };
        float at, minGap;
        if (sweep_reference::FirstContact(m.start, m.end, kReferenceSteps, gap, &at, &minGap))
            best = std::min(best, at * m.length);
    }
    return best;
}

template <class SweepFn>
void Run(benchmark::State& state, SweepFn sweep)
{
    Scene const& s = TheScene();
    float total = 0.0f;
    for (auto _ : state) {
        for (mCollideInfo const& m : s.moves)
            total += sweep(s, m);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.moves.size() * s.triangles.size()));
}

void BM_SweepTriangles(benchmark::State& state) { Run(state, SweepAll); }

void BM_SweepTrianglesReference(benchmark::State& state) { Run(state, ReferenceAll); }

} // namespace

BENCHMARK(BM_SweepTriangles)->Apply(MinOfRuns);
BENCHMARK(BM_SweepTrianglesReference)->Apply(MinOfRuns);
