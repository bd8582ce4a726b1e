// One pose update of an animated model: a 60-node skeleton sampling and
// blending 4 full-body states and 2 partial states (each animating half the
// nodes) from quantised clips, then composing the 60 node transforms;
// against the naive reference of the same work done from plain float keys
// (per node and state: two keys sampled, a slerp and two lerps, a slerp into
// the pose, then the node frames composed), written here.
//
// The reference runs twice: with the engine's slerp (mQuat::Slerp, whose
// trigonometry is taken in double precision for its exact results), which
// isolates the cost of sampling quantised keys and walking the stack; and
// with a single-precision slerp of its own, the fastest plain loop.
//
// ns per Update; the ratios (reference / ours) are reported as counters.
#include "bench/BenchHelpers.h"

#include "math/mBasis.h"
#include "math/mOCS.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace model_animation;

constexpr int kNodes = 60;
constexpr int kFrames = 30;
constexpr int kFullBody = 4;
constexpr int kPartial = 2;
constexpr int kStep = 20;
// The full-body weights the stack is held at, oldest last: a newer state
// never reaches 1.0, so all four stay live.
constexpr float kWeights[kFullBody] = {0.2f, 0.5f, 0.3f, 1.0f};

// A unit quaternion a little way from the identity, quantised.
eAnimationQuat RandomKey(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-0.3f, 0.3f);
    float x = d(rng), y = d(rng), z = d(rng);
    float const w = std::sqrt(std::max(0.0f, 1.0f - x * x - y * y - z * z));
    auto q = [](float v) { return static_cast<int16_t>(std::lround(v * kOne)); };
    return {q(x), q(y), q(z), q(w)};
}

// Every node animated in rotation and position per frame, scale constant;
// a partial clip animates the nodes of one half only.
ClipRecipe RandomClip(std::mt19937& rng, int nPartialHalf)
{
    ClipRecipe recipe;
    recipe.nFrames = kFrames;
    recipe.bHasScale = true;
    recipe.bPartial = nPartialHalf >= 0;
    recipe.nodes.resize(kNodes);
    std::uniform_int_distribution<int> offset(-32, 32);
    for (int i = 0; i < kNodes; ++i) {
        ClipNode& node = recipe.nodes[i];
        if (recipe.bPartial && (i < kNodes / 2) != (nPartialHalf == 0)) {
            node = {eAnimation::s_nNotAnimated, {}, {}, {}};
            continue;
        }
        node.nFlags = 0;
        node.rotations.clear();
        node.positions.clear();
        for (int f = 0; f < kFrames; ++f) {
            node.rotations.push_back(RandomKey(rng));
            node.positions.push_back({static_cast<int16_t>(offset(rng)), static_cast<int16_t>(64 + offset(rng)),
                                      static_cast<int16_t>(offset(rng))});
        }
        node.scales = {{64, 64, 64}};
    }
    return recipe;
}

struct ModelScene {
    ModelScene() : rig(kNodes, kPartial)
    {
        std::mt19937 rng(11);
        for (int s = 0; s < kFullBody; ++s)
            clips[s] = &rig.AddClip(RandomClip(rng, -1));
        for (int p = 0; p < kPartial; ++p)
            partials[p] = &rig.AddClip(RandomClip(rng, p));
        for (int s = kFullBody - 1; s >= 0; --s)
            rig.model.PlayAnimation(rig.Handle(*clips[s]), s * 7);
        for (int p = 0; p < kPartial; ++p)
            rig.model.PlayPartialAnimation(rig.Handle(*partials[p]), p, 0);
    }
    // Holds the blend stack at four live states and each partial state half
    // in, as a stack in the middle of its blends is.
    void Hold()
    {
        rig.model.m_nLiveAnimations = kFullBody;
        for (int s = 0; s < kFullBody; ++s)
            rig.model.m_animationStates[s].m_fWeight = kWeights[s];
        for (int p = 0; p < kPartial; ++p)
            rig.model.m_partialControllers[p].m_states[0].m_fWeight = 0.5f;
    }
    AnimatedModel rig;
    eAnimation* clips[kFullBody];
    eAnimation* partials[kPartial];
};

ModelScene& GetModelScene()
{
    static ModelScene s_scene;
    return s_scene;
}

// --- The naive reference: float keys, one sample and slerp at a time ----------

struct FloatKey {
    float q[4];
    float p[3];
    float s[3];
};

void NaiveSlerp(float const* a, float const* b, float t, float* out)
{
    float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float sign = 1.0f;
    if (dot < 0.0f) {
        dot = -dot;
        sign = -1.0f;
    }
    float ka = 1.0f - t, kb = t;
    if (dot < 0.9995f) {
        float const angle = std::acos(dot);
        float const inv = 1.0f / std::sin(angle);
        ka = std::sin((1.0f - t) * angle) * inv;
        kb = std::sin(t * angle) * inv;
    }
    for (int c = 0; c < 4; ++c)
        out[c] = ka * a[c] + sign * kb * b[c];
}

void EngineSlerp(float const* a, float const* b, float t, float* out)
{
    mQuat q;
    q.Slerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, t);
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    out[3] = q.w;
}

void NaiveLerp(float const* a, float const* b, float t, float* out)
{
    for (int c = 0; c < 3; ++c)
        out[c] = a[c] + t * (b[c] - a[c]);
}

struct NaiveClip {
    bool bPartial = false;
    std::vector<bool> animated;
    // [node][frame]
    std::vector<std::array<FloatKey, kFrames>> keys;
};

using SlerpFunction = void (*)(float const*, float const*, float, float*);

template <SlerpFunction Slerp>
struct NaiveScene {
    NaiveScene()
    {
        ModelScene& scene = GetModelScene();
        for (int s = 0; s < kFullBody; ++s)
            clips[s] = Decode(*scene.clips[s]);
        for (int p = 0; p < kPartial; ++p)
            clips[kFullBody + p] = Decode(*scene.partials[p]);
        for (int i = 0; i < kNodes; ++i)
            parents[i] = i > 0 ? i - 1 : 0;
    }
    static NaiveClip Decode(eAnimation const& clip)
    {
        NaiveClip out;
        out.bPartial = clip.m_bPartial;
        out.keys.resize(kNodes);
        out.animated.resize(kNodes);
        int nEntry = 0;
        for (int i = 0; i < kNodes; ++i) {
            out.animated[i] = clip.NodeHasKeys(i);
            if (!out.animated[i])
                continue;
            for (int f = 0; f < kFrames; ++f) {
                FloatKey& k = out.keys[i][f];
                eAnimationQuat const& q = clip.m_rotationKeys[nEntry + f];
                eAnimationVec3 const& p = clip.m_positionKeys[nEntry + f];
                float const r = 1.0f / 16384.0f;
                k = {{q.x * r, q.y * r, q.z * r, q.w * r},
                     {p.x * clip.m_fPositionScale, p.y * clip.m_fPositionScale, p.z * clip.m_fPositionScale},
                     {1.0f, 1.0f, 1.0f}};
            }
            nEntry += kFrames;
        }
        return out;
    }
    // One update: every state sampled at its time and blended into the pose
    // by its weight (the oldest overwriting), then the frames composed.
    void Update()
    {
        FloatKey pose[kNodes];
        for (int n = 0; n < kFullBody + kPartial; ++n) {
            int const s = n < kFullBody ? kFullBody - 1 - n : n;
            NaiveClip const& clip = clips[s];
            float const w = s < kFullBody ? kWeights[s] : 0.5f;
            times[s] = (times[s] + kStep) % ((kFrames - 1) * 20);
            float const f = static_cast<float>(times[s]) / 20.0f;
            int const a = static_cast<int>(f);
            int const b = std::min(a + 1, kFrames - 1);
            float const t = f - static_cast<float>(a);
            for (int i = 0; i < kNodes; ++i) {
                if (!clip.animated[i])
                    continue;
                FloatKey const& ka = clip.keys[i][a];
                FloatKey const& kb = clip.keys[i][b];
                FloatKey sample;
                Slerp(ka.q, kb.q, t, sample.q);
                NaiveLerp(ka.p, kb.p, t, sample.p);
                NaiveLerp(ka.s, kb.s, t, sample.s);
                if (n == 0) {
                    pose[i] = sample;
                } else {
                    Slerp(pose[i].q, sample.q, w, pose[i].q);
                    NaiveLerp(pose[i].p, sample.p, w, pose[i].p);
                    NaiveLerp(pose[i].s, sample.s, w, pose[i].s);
                }
            }
        }
        transforms[0] = mOCS::Identity();
        for (int i = 1; i < kNodes; ++i) {
            mOCS local;
            mQuat const q{pose[i].q[0], pose[i].q[1], pose[i].q[2], pose[i].q[3]};
            local.SetQuat(q);
            local.right.Scale(pose[i].s[0]);
            local.forward.Scale(pose[i].s[1]);
            local.up.Scale(pose[i].s[2]);
            local.position.Set(pose[i].p[0], pose[i].p[1], pose[i].p[2]);
            transforms[i].Xform(local, transforms[parents[i]]);
        }
    }
    NaiveClip clips[kFullBody + kPartial];
    int times[kFullBody + kPartial] = {};
    int parents[kNodes];
    mOCS transforms[kNodes];
};

template <SlerpFunction Slerp>
NaiveScene<Slerp>& GetNaiveScene()
{
    static NaiveScene<Slerp> s_scene;
    return s_scene;
}

constexpr int kUpdatesPerPass = 256;

void OursPass()
{
    ModelScene& scene = GetModelScene();
    for (int n = 0; n < kUpdatesPerPass; ++n) {
        scene.Hold();
        scene.rig.model.Update(kStep);
    }
    benchmark::DoNotOptimize(scene.rig.model.m_nodeTransforms[kNodes - 1]);
}

template <SlerpFunction Slerp>
void NaivePass()
{
    NaiveScene<Slerp>& scene = GetNaiveScene<Slerp>();
    for (int n = 0; n < kUpdatesPerPass; ++n)
        scene.Update();
    benchmark::DoNotOptimize(scene.transforms[kNodes - 1]);
}

void BM_ModelUpdate(benchmark::State& state)
{
    ModelScene& scene = GetModelScene();
    for (auto _ : state) {
        scene.Hold();
        scene.rig.model.Update(kStep);
        benchmark::DoNotOptimize(scene.rig.model.m_nodeTransforms[kNodes - 1]);
    }
    state.counters["vs_naive_engine_slerp"] = BenchSpeedVsReference(OursPass, NaivePass<EngineSlerp>, kBenchRuns);
    state.counters["vs_naive_float_slerp"] = BenchSpeedVsReference(OursPass, NaivePass<NaiveSlerp>, kBenchRuns);
}

template <SlerpFunction Slerp>
void BM_NaiveFloatKeysUpdate(benchmark::State& state)
{
    NaiveScene<Slerp>& scene = GetNaiveScene<Slerp>();
    for (auto _ : state) {
        scene.Update();
        benchmark::DoNotOptimize(scene.transforms[kNodes - 1]);
    }
}

} // namespace

BENCHMARK(BM_ModelUpdate)->Apply(MinOfRuns)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_NaiveFloatKeysUpdate<EngineSlerp>)->Apply(MinOfRuns)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_NaiveFloatKeysUpdate<NaiveSlerp>)->Apply(MinOfRuns)->Unit(benchmark::kNanosecond);
