// Frustum culling of bounding spheres and boxes: mFrustum::Clip against the
// plain all-planes reference, on one scene of volumes scattered in and around
// a perspective view. Items are volumes culled; compare the minimum time of
// the repetitions.
#include <algorithm>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchHelpers.h"
#include "math/mBox.h"
#include "math/mFrustum.h"
#include "math/mSphere.h"
#include "tests/fixtures/FrustumReference.h"

namespace {

constexpr int kVolumes = 4096;

struct Scene {
    mFrustum frustum;
    std::vector<mSphere> spheres;
    std::vector<mBox> boxes;

    Scene()
    {
        frustum.SetFOV(90.0f, 60.0f, 1.0f, 1000.0f);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> x(-1200.0f, 1200.0f), y(-200.0f, 1200.0f), z(-600.0f, 600.0f),
            size(0.5f, 40.0f);
        for (int i = 0; i < kVolumes; ++i) {
            mVec3 const c(x(rng), y(rng), z(rng));
            float const r = size(rng);
            spheres.emplace_back(c, r);
            mBox b;
            b.min.Set(c.x - r, c.y - r, c.z - r);
            b.max.Set(c.x + r, c.y + r, c.z + r);
            boxes.push_back(b);
        }
    }
};

Scene const& TheScene()
{
    static Scene const scene;
    return scene;
}

template <class Volume, class ClipFn>
void Run(benchmark::State& state, std::vector<Volume> const& volumes, ClipFn clip)
{
    unsigned int visible = 0;
    for (auto _ : state) {
        for (Volume const& v : volumes)
            visible += clip(v) != 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(volumes.size()));
}

void BM_ClipSphere(benchmark::State& state)
{
    Scene const& s = TheScene();
    Run(state, s.spheres, [&](mSphere const& v) { return s.frustum.Clip(v, mFrustum::kClipStart); });
}

void BM_ClipSphereReference(benchmark::State& state)
{
    Scene const& s = TheScene();
    Run(state, s.spheres, [&](mSphere const& v) { return ReferenceClip(s.frustum, v, mFrustum::kClipStart); });
}

void BM_ClipBox(benchmark::State& state)
{
    Scene const& s = TheScene();
    Run(state, s.boxes, [&](mBox const& v) { return s.frustum.Clip(v, mFrustum::kClipStart); });
}

void BM_ClipBoxReference(benchmark::State& state)
{
    Scene const& s = TheScene();
    Run(state, s.boxes, [&](mBox const& v) { return ReferenceClip(s.frustum, v, mFrustum::kClipStart); });
}

} // namespace

BENCHMARK(BM_ClipSphere)->Apply(MinOfRuns);
BENCHMARK(BM_ClipSphereReference)->Apply(MinOfRuns);
BENCHMARK(BM_ClipBox)->Apply(MinOfRuns);
BENCHMARK(BM_ClipBoxReference)->Apply(MinOfRuns);
