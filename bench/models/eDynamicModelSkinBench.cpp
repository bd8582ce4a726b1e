// Skinning one draw slot of a dynamic model into the vertex cache: 2,400
// vertices (1,200 bound to one bone in runs of 8, then 400 each bound to two,
// three and four bones) from the compact stream (s16 positions, s8 normals,
// weights in 255ths) to s16 positions and s8 normals; against a plain float
// loop over the same vertices that weighs four bones for every vertex
// (float positions, normals, weights and 3 x 4 matrices, float output),
// written here.
//
// Vertices per ms of each; the ratio (ours / plain loop, in speed) is
// reported as a counter.
#include "bench/BenchHelpers.h"

#include "platform/eDynamicVertCache.h"
#include "tests/fixtures/models/DynamicDrawFixture.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

namespace {

using namespace dynamic_draw_fixture;
using namespace dynamic_mesh_file;

constexpr int kOneBone = 1200;
constexpr int kRun = 8;
constexpr int kEachMulti = 400;
constexpr int kVertices = kOneBone + 3 * kEachMulti;
constexpr int kBones = 3;

SkinVertex RandomVertex(std::mt19937& rng, int nBones)
{
    std::uniform_int_distribution<int> position(-2000, 2000);
    std::uniform_int_distribution<int> normal(-64, 64);
    std::uniform_int_distribution<int> bone(0, kBones - 1);
    SkinVertex v{};
    for (auto& n : v.position)
        n = static_cast<int16_t>(position(rng));
    for (auto& n : v.normal)
        n = static_cast<int8_t>(normal(rng));
    v.nBone0 = static_cast<uint8_t>(bone(rng));
    v.nBone1 = static_cast<uint8_t>(bone(rng));
    v.nBone2 = static_cast<uint8_t>(bone(rng));
    if (nBones > 1)
        v.tail = {80, 60, 40, static_cast<uint8_t>(bone(rng))};
    return v;
}

Mesh SkinMesh()
{
    std::mt19937 rng(7);
    Mesh mesh = DrawMesh();
    Platform& p = *mesh.platform;
    p.skin.clear();
    for (int i = 0; i < kOneBone; ++i) {
        SkinVertex v = RandomVertex(rng, 1);
        uint32_t const nRun = i % kRun == 0 ? kRun : 0;
        v.tail = {0, 0, 0, static_cast<uint8_t>(nRun)};
        p.skin.push_back(v);
    }
    for (int nBones = 2; nBones <= 4; ++nBones)
        for (int i = 0; i < kEachMulti; ++i)
            p.skin.push_back(RandomVertex(rng, nBones));
    Slot slot;
    slot.skinned = {{0,
                     uint16_t(kVertices),
                     {kOneBone, kEachMulti, kEachMulti, kEachMulti},
                     Primitive({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, kSkinnedLayout)}};
    p.slots = {{0, slot}};
    return mesh;
}

std::vector<mOCS> Bones()
{
    std::vector<mOCS> bones(kBones);
    for (int j = 0; j < kBones; ++j) {
        bones[j] = TurnedAboutZ(20.0f * static_cast<float>(j + 1), mVec3(0.1f * j, 0.2f, -0.1f * j));
    }
    return bones;
}

// The plain loop's data: four bones and weights a vertex.
struct FloatVertex {
    float position[3];
    float normal[3];
    float weights[4];
    int bones[4];
};

void BM_SkinSlot(benchmark::State& state)
{
    BenchDisc();
    DrawScene scene(SkinMesh());
    eDynamicModel& model = *scene.m_pModel;
    eDynamicMesh const* pMesh = scene.m_scene.m_pMesh;
    if (!pMesh->GetVisData() || pMesh->GetVisData()->m_nNumSkinVertices != kVertices) {
        state.SkipWithError("the skinning mesh did not load");
        return;
    }
    std::vector<mOCS> const bones = Bones();
    auto ours = [&] {
        eDynamicVertCache::s_nNext = 0;
        model.FillDynamicVertices(pMesh, bones.data(), 0);
        benchmark::DoNotOptimize(model.m_skinningStamps[0]);
    };

    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<FloatVertex> vertices(kVertices);
    for (FloatVertex& v : vertices) {
        for (int k = 0; k < 3; ++k) {
            v.position[k] = unit(rng);
            v.normal[k] = unit(rng);
        }
        for (int k = 0; k < 4; ++k) {
            v.weights[k] = 0.25f;
            v.bones[k] = static_cast<int>(rng() % kBones);
        }
    }
    std::vector<std::array<float, 12>> matrices(kBones);
    for (int j = 0; j < kBones; ++j)
        matrices[j] = {bones[j].right.x,   bones[j].right.y,    bones[j].right.z,    bones[j].forward.x,
                       bones[j].forward.y, bones[j].forward.z,  bones[j].up.x,       bones[j].up.y,
                       bones[j].up.z,      bones[j].position.x, bones[j].position.y, bones[j].position.z};
    std::vector<float> positions(3 * kVertices), normals(3 * kVertices);
    auto plain = [&] {
        for (int i = 0; i < kVertices; ++i) {
            FloatVertex const& v = vertices[i];
            float p[3] = {}, n[3] = {};
            for (int b = 0; b < 4; ++b) {
                float const* m = matrices[v.bones[b]].data();
                float const w = v.weights[b];
                for (int k = 0; k < 3; ++k) {
                    p[k] += w * (v.position[0] * m[k] + v.position[1] * m[3 + k] + v.position[2] * m[6 + k] + m[9 + k]);
                    n[k] += w * (v.normal[0] * m[k] + v.normal[1] * m[3 + k] + v.normal[2] * m[6 + k]);
                }
            }
            for (int k = 0; k < 3; ++k) {
                positions[3 * i + k] = p[k];
                normals[3 * i + k] = n[k];
            }
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(normals.data());
    };

    for (auto _ : state)
        ours();
    state.counters["verts_per_ms"] =
        benchmark::Counter(kVertices / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["vs_plain_float"] = BenchSpeedVsReference(ours, plain, 200);
    state.counters["plain_verts_per_ms"] = kVertices / 1000.0 / BenchFastestSeconds(plain, 200);
}

} // namespace

BENCHMARK(BM_SkinSlot)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
