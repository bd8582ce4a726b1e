// Frustum culling of bounding spheres and boxes: mFrustum::Clip against the
// plain all-planes reference, on one scene of volumes scattered in and around
// a perspective view. Items are volumes culled; compare the minimum time of
// the repetitions. The Clip benchmarks also report speed_vs_ref: the time of
// the reference divided by the time of Clip, each the fastest of many passes
// over the scene taken in turn, so 1.0 or more means Clip is at least as
// fast as its reference.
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

// Passes of each side taken for the speed ratio.
constexpr int kRatioPasses = 200;

// Volumes of one pass over the scene that are not culled.
template <class Volume, class ClipFn>
unsigned int Pass(std::vector<Volume> const& volumes, ClipFn clip)
{
    unsigned int visible = 0;
    for (Volume const& v : volumes)
        visible += clip(v) != 0;
    return visible;
}

// Reference time over clip time, the fastest pass of each.
template <class Volume, class ClipFn, class ReferenceFn>
double SpeedVsReference(std::vector<Volume> const& volumes, ClipFn clip, ReferenceFn reference)
{
    return BenchSpeedVsReference([&] { benchmark::DoNotOptimize(Pass(volumes, clip)); },
                                 [&] { benchmark::DoNotOptimize(Pass(volumes, reference)); }, kRatioPasses);
}

template <class Volume, class ClipFn>
void Run(benchmark::State& state, std::vector<Volume> const& volumes, ClipFn clip)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Pass(volumes, clip));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(volumes.size()));
}

// The two sides, from the start of a traversal.
struct Clip {
    mFrustum const& frustum;
    template <class Volume>
    unsigned int operator()(Volume const& v) const
    {
        return frustum.Clip(v, mFrustum::kClipStart);
    }
};

// The reference runs behind a call of its own, as Clip does for every
// caller outside math/: inlined into the loop of the pass, the reference
// alone would keep the six planes in registers across the volumes and fold
// the start mask in, which measures the call and not the culling.
template <class Volume>
[[gnu::noinline]] unsigned int CalledReferenceClip(mFrustum const& f, Volume const& v, unsigned int mask)
{
    return ReferenceClip(f, v, mask);
}

struct Reference {
    mFrustum const& frustum;
    template <class Volume>
    unsigned int operator()(Volume const& v) const
    {
        return CalledReferenceClip(frustum, v, mFrustum::kClipStart);
    }
};

void BM_ClipSphere(benchmark::State& state)
{
    Scene const& s = TheScene();
    Run(state, s.spheres, Clip{s.frustum});
    state.counters["speed_vs_ref"] = SpeedVsReference(s.spheres, Clip{s.frustum}, Reference{s.frustum});
}

void BM_ClipSphereReference(benchmark::State& state)
{
    Scene const& s = TheScene();
    Run(state, s.spheres, Reference{s.frustum});
}

void BM_ClipBox(benchmark::State& state)
{
    Scene const& s = TheScene();
    Run(state, s.boxes, Clip{s.frustum});
    state.counters["speed_vs_ref"] = SpeedVsReference(s.boxes, Clip{s.frustum}, Reference{s.frustum});
}

void BM_ClipBoxReference(benchmark::State& state)
{
    Scene const& s = TheScene();
    Run(state, s.boxes, Reference{s.frustum});
}

} // namespace

BENCHMARK(BM_ClipSphere)->Apply(MinOfRuns);
BENCHMARK(BM_ClipSphereReference)->Apply(MinOfRuns);
BENCHMARK(BM_ClipBox)->Apply(MinOfRuns);
BENCHMARK(BM_ClipBoxReference)->Apply(MinOfRuns);
