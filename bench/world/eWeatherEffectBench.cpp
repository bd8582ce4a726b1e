// A weather effect of 2,500 particles (a rain template's box of 50 units
// with no near cut, so that most of the cube is drawn): Update, one step of
// fall and wind with the wrap, and Draw, the cube mapped around a moving
// camera, the depth fades and one camera-facing quad per visible particle
// written into the frame's display list through the standard weather
// material (the kit's list call is made with rasterising off, and timed
// alone as well, so that it can be taken off). Each is
// paired with a plain loop doing the same per-particle work: the wind and
// the wrap over an array of positions, and the cube mapping, fade and four
// big-endian vertex writes into a buffer of the chunk's layout.
#include "bench/BenchHelpers.h"
#include "bench/BenchVideo.h"

#include "core/cEndian.h"
#include "core/cMemPool.h"
#include "core/cRand.h"
#include "math/mOCS.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eWeatherEffectMtl.h"
#include "sdk/gx.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eWeatherEffect.h"
#include "world/eWeatherEffectTemplate.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kParticles = 2500;
constexpr float kBoxSize = 50.0f;
constexpr float kCubeScale = 1.4142f;
constexpr float kEdge = kCubeScale * kBoxSize;
constexpr float kHalf = 0.5f * kEdge;
constexpr int kFrames = 64;

struct Scene {
    cDynamicMemPool pool{"BenchWeather", 2 * 1024 * 1024, 0};
    TestFactory* pFactory = nullptr;
    eWeatherEffectTemplate* pTemplate = nullptr;
    eWeatherEffect* pEffect = nullptr;
    eCamera camera;
    std::vector<eWeatherParticle> plain;
    std::vector<uint8_t> chunk = std::vector<uint8_t>(static_cast<size_t>(kParticles) * 4 * 24);
    mVec3 wind{0.4f, -0.2f, 0.0f};

    Scene()
    {
        BenchPrepareVideo();
        cSetRandomSeed(402, 0);
        pFactory = TestFactory::Create(&pool, {17, 31});
        auto* pMaterial = static_cast<eStandardWeatherEffectMtl*>(
            pFactory->CreateObject(eStandardWeatherEffectMtl::Type(), cGUID(0x57E00001u, 1), false, 0, false));
        pTemplate = static_cast<eWeatherEffectTemplate*>(
            pFactory->CreateObject(eWeatherEffectTemplate::Type(), cGUID(0x57E00002u, 1), false, 0, false));
        pTemplate->m_material = cHandleT<eMaterial>(pMaterial);
        pTemplate->m_nParticleCount = kParticles;
        pTemplate->m_fBoxSize = kBoxSize;
        pTemplate->m_fFallSpeed = 12.0f;
        // No near cut: the particles behind the camera are drawn too.
        pTemplate->m_fNearDistance = -kEdge;
        eGeom* pGeom = nullptr;
        eGeomTemplate::CreateAndResetInstance(&pool, nullptr, pTemplate, &pGeom);
        pEffect = static_cast<eWeatherEffect*>(pGeom);
        plain.assign(pEffect->m_particles.GetData(), pEffect->m_particles.GetData() + kParticles);
        camera.SetFOV(60.0f, 0.5f, 500.0f);
    }

    // The record the effect's cull queues.
    eDrawInfo Record() const
    {
        eDrawInfo info{};
        info.m_pMaterial = pTemplate->m_material.Get();
        info.m_pCamera = &camera;
        info.m_pGeom = pEffect;
        info.m_fOpacity = 1.0f;
        return info;
    }

    void MoveCamera(int nFrame)
    {
        mOCS pose = mOCS::Identity();
        pose.SetAxisAngle(mVec3(0, 0, 1), static_cast<float>(nFrame) * 3.0f);
        pose.position = mVec3(static_cast<float>(nFrame) * 1.7f - 40.0f, 15.0f, 2.0f);
        camera.SetCameraToWorld(pose, true);
    }
};

Scene& TheScene()
{
    static Scene s_scene;
    return s_scene;
}

float RandUnit() { return static_cast<float>(cRand()) * 2.3283060e-10f; }

float Wrap(float v)
{
    if (v > kHalf)
        v -= kEdge;
    if (v < -kHalf)
        v += kEdge;
    return v;
}

void BM_WeatherUpdate(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.pEffect->Update(cTimeValue(20), scene.wind);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

// The same step: the fall, the wind with one draw for its variation, one
// wrap per bound and axis.
void BM_WeatherUpdateBaseline(benchmark::State& state)
{
    Scene& scene = TheScene();
    eWeatherEffectTemplate const& t = *scene.pTemplate;
    for (auto _ : state) {
        mVec3 fall;
        fall.SetHP(t.m_fFallHeading, t.m_fFallPitch);
        fall.Scale(t.m_fFallSpeed * cTimeValue(20).GetSeconds());
        float const fFactor = t.m_fWindFactor + 0.01f * t.m_fWindFactor * t.m_fWindVariation * RandUnit();
        mVec3 move;
        move.AddScaled(fall, scene.wind, fFactor);
        for (eWeatherParticle& p : scene.plain) {
            p.x = Wrap(p.x + move.x);
            p.y = Wrap(p.y + move.y);
            p.z = Wrap(p.z + move.z);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void BM_WeatherDraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    eDrawInfo const info = scene.Record();
    int nFrame = 0;
    for (auto _ : state) {
        scene.MoveCamera(nFrame++ % kFrames);
        eDisplayList::Flip();
        scene.pEffect->Draw(info);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

// The part of a draw that is the host kit's, not the effect's: the list
// call over the chunk one draw wrote, with recording and rasterising off as
// in BM_WeatherDraw, where nothing takes the vertices and the kit's
// stand-in does not decode them. The effect's own share of BM_WeatherDraw
// is the difference.
void BM_WeatherDrawKitListCall(benchmark::State& state)
{
    Scene& scene = TheScene();
    eDrawInfo const info = scene.Record();
    scene.MoveCamera(0);
    eDisplayList::Flip();
    eDisplayList const& list = *eDisplayList::s_pCurDisplayList;
    scene.pEffect->Draw(info);
    auto const nBytes = static_cast<uint32_t>(list.m_pCursor - list.m_pStart);
    for (auto _ : state) {
        GXCallDisplayList(list.m_pStart, nBytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void PutFloat(uint8_t*& p, float f)
{
    cStoreBigEndian(p, f);
    p += 4;
}

// The cube placed around the camera, each particle brought into the copy in
// front of it, its depth fade, and four vertices of position, colour and
// texture coordinates.
void BM_WeatherDrawBaseline(benchmark::State& state)
{
    Scene& scene = TheScene();
    eWeatherEffectTemplate const& t = *scene.pTemplate;
    float const q = 0.5f * t.m_fParticleSize;
    int nFrame = 0;
    for (auto _ : state) {
        scene.MoveCamera(nFrame++ % kFrames);
        mOCS const& view = scene.camera.m_cameraToWorld;
        mVec3 local;
        for (int j = 0; j < 3; ++j) {
            float const e = view.position[j];
            float v = std::fmod(e + kHalf, kEdge) - kHalf;
            if (e + kHalf < 0.0f)
                v += kEdge;
            local[j] = v;
        }
        mVec3 centre;
        centre.AddScaled(local, view.forward, 0.5f * t.m_fBoxSize);
        float const fDepth0 = view.forward.Dot(local);
        mVec3 qr = view.right, qu = view.up;
        qr.Scale(q);
        qu.Scale(q);
        uint8_t* pOut = scene.chunk.data();
        for (eWeatherParticle const& particle : scene.plain) {
            mVec3 p(particle.x, particle.y, particle.z);
            for (int j = 0; j < 3; ++j) {
                if (p[j] < centre[j] - kHalf)
                    p[j] += kEdge;
                else if (p[j] > centre[j] + kHalf)
                    p[j] -= kEdge;
            }
            float const z = view.forward.Dot(p) - fDepth0;
            if (z < t.m_fNearDistance || z > t.m_fBoxSize)
                continue;
            float a = 1.0f;
            float const fFarStart = t.m_fBoxSize - t.m_fFarFade;
            if (z > fFarStart)
                a = 1.0f - (z - fFarStart) / t.m_fFarFade;
            uint8_t const nAlpha = static_cast<uint8_t>(255.0f * a);
            float const corners[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};
            for (auto const& c : corners) {
                PutFloat(pOut, p.x + c[0] * qr.x + c[1] * qu.x);
                PutFloat(pOut, p.y + c[0] * qr.y + c[1] * qu.y);
                PutFloat(pOut, p.z + c[0] * qr.z + c[1] * qu.z);
                *pOut++ = 0xFF;
                *pOut++ = 0xFF;
                *pOut++ = 0xFF;
                *pOut++ = nAlpha;
                PutFloat(pOut, c[2]);
                PutFloat(pOut, c[3]);
            }
        }
        benchmark::DoNotOptimize(pOut);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

} // namespace

BENCHMARK(BM_WeatherUpdate)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeatherUpdateBaseline)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeatherDraw)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeatherDrawKitListCall)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeatherDrawBaseline)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
