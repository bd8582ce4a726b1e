// A particle system of 1,000 particles (rate 0: topped up to the maximum on
// every step, lives of 0.5 to 1.5 s so that some die every frame), updated
// by one 1/60 s step and drawn as camera-facing quads into the frame's
// display list through the standard particle material (the kit's list call
// is left out: the kit records with rasterising off). It is paired with a
// naive reference in this binary: the same arithmetic over a
// std::vector<eParticle> that erases each dead particle instead of moving
// the last one into its record, and writes the same quads into a buffer of
// the chunk's layout.
#include "bench/BenchHelpers.h"
#include "bench/BenchVideo.h"

#include "core/cEndian.h"
#include "core/cMemPool.h"
#include "core/cRand.h"
#include "effects/eParticleSystem.h"
#include "effects/eParticleSystemTemplate.h"
#include "math/mIRand.h"
#include "math/mOCS.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eParticleSystemMtl.h"
#include "sdk/gx.h"
#include "tests/fixtures/TestFactory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Sets the template's maximum, the size of the naive buffer and the item count per iteration, so
// all three change together.
constexpr int kParticles = 1000;
// In ticks of 1/600 s: 10 / 600 is the 1/60 s step.
constexpr int kStep = 10;

struct Scene {
    cDynamicMemPool pool{"BenchParticles", 2 * 1024 * 1024, 0};
    TestFactory* pFactory = nullptr;
    eParticleSystemTemplate* pTemplate = nullptr;
    eParticleSystem* pSystem = nullptr;
    eCamera camera;
    std::vector<eParticle> naive;
    // Four vertices per particle at 24 bytes each: three position floats, a 4-byte colour and two
    // texture floats. NaiveDraw does not check bounds, so it relies on there being at most
    // kParticles particles.
    std::vector<uint8_t> chunk = std::vector<uint8_t>(static_cast<size_t>(kParticles) * 4 * 24);

    Scene()
    {
        BenchPrepareVideo();
        pFactory = TestFactory::Create(&pool, {17, 31});
        auto* pMaterial = static_cast<eStandardParticleSystemMtl*>(
            pFactory->CreateObject(eStandardParticleSystemMtl::Type(), cGUID(0x9A700001u, 1), false, 0, false));
        pTemplate = static_cast<eParticleSystemTemplate*>(
            pFactory->CreateObject(eParticleSystemTemplate::Type(), cGUID(0x9A700002u, 1), false, 0, false));
        pTemplate->m_material = cHandleT<eMaterial>(pMaterial);
        pTemplate->m_nMaxParticles = kParticles;
        pTemplate->m_nEmissionRate = 0;
        // 600 ticks with a 50% tolerance gives lives of 300 to 900 ticks.
        pTemplate->m_particleLife = 600;
        pTemplate->m_fLifeTolerance = 50.0f;
        pTemplate->m_fGravityScale = 0.3f;
        pTemplate->m_fMaxSpeed = 4.0f;
        pTemplate->m_fEndSpeed = 2.0f;
        pTemplate->m_fEndSize = 0.2f;
        pTemplate->m_startColor = eColor(0xFFFF8040u);
        pTemplate->m_endColor = eColor(0x00402010u);
        pTemplate->m_fadeInTime = 60;
        pTemplate->m_fSpinRate = 90.0f;
        pTemplate->m_emissionBox = {2.0f, 2.0f, 1.0f};
        // The fields above are set before Reset, and the system is then created from this
        // template. NaiveUpdate reads the same template, so both sides share one set of
        // parameters.
        pTemplate->Reset(&pool, false);
        eGeom* pGeom = nullptr;
        eGeomTemplate::CreateAndResetInstance(&pool, nullptr, pTemplate, &pGeom);
        pSystem = static_cast<eParticleSystem*>(pGeom);
        mOCS pose = mOCS::Identity();
        pose.position = {0.0f, -10.0f, 1.0f};
        camera.SetCameraToWorld(pose, true);
        // The vector starts empty and the first NaiveUpdate fills it. Reserving the maximum keeps
        // that fill from reallocating.
        naive.reserve(kParticles);
    }

    // Builds by hand the record that Draw receives, so no camera queue or sorting enters the
    // timing.
    eDrawInfo Record() const
    {
        eDrawInfo info{};
        info.m_pMaterial = pTemplate->m_material.Get();
        info.m_pCamera = &camera;
        info.m_pGeom = pSystem;
        info.m_fOpacity = 1.0f;
        return info;
    }
};

Scene& TheScene()
{
    static Scene s_scene;
    return s_scene;
}

// The reference step: the static update's arithmetic, with erase.
void NaiveUpdate(eParticleSystemTemplate const& t, std::vector<eParticle>* pParticles)
{
    float const dt = kStep * cTimeValue::SECONDS_PER_TICK;
    mVec3 accel(0.0f, 0.0f, -9.8f * t.m_fGravityScale);
    // The index moves on only for survivors, because an erase brings the next particle into slot
    // i.
    for (size_t i = 0; i < pParticles->size();) {
        eParticle& p = (*pParticles)[i];
        // One over the life in seconds, or 0 for a zero life to avoid the division. A life of 300
        // ticks gives 2.
        float const inv = p.life == 0 ? 0.0f : 1.0f / (static_cast<float>(static_cast<int>(p.life)) / 600.0f);
        // The share of the life this step covers: 1/60 * 2 = 1/30 for 300 ticks, so size moves
        // from start to end over 30 steps.
        float const k = dt * inv;
        p.color.Lerp(t.m_startColor, t.m_endColor, static_cast<float>(static_cast<int>(p.age)) / 600.0f * inv);
        // Fade-in factor: age 30 of 60 gives 0.5, an alpha factor of 127 after truncation. A zero
        // fade-in time takes the 1.0 branch and never divides.
        float const f = p.age < t.m_fadeInTime
            ? static_cast<float>(static_cast<int>(p.age)) / static_cast<float>(static_cast<int>(t.m_fadeInTime))
            : 1.0f;
        p.color.ModulateAlpha(static_cast<unsigned char>(255.0f * f));
        p.velocity.AddScaled(accel, dt);
        // Normalize leaves the direction and returns the length, so speed can be changed and
        // clamped after gravity without turning the particle.
        float fSpeed = p.velocity.Normalize();
        fSpeed = std::clamp(fSpeed + k * (t.m_fEndSpeed - t.m_fStartSpeed), 0.0f, t.m_fMaxSpeed);
        p.velocity.Scale(fSpeed);
        p.position.AddScaled(p.velocity, dt);
        // Adding 360 before fmod keeps a backward spin from going negative: 0.5 at -90 per second
        // becomes 0.5 - 1.5 + 360 = 359.
        p.spinAngle = std::fmod(p.spinAngle + p.spinRate * dt + 360.0f, 360.0f);
        p.size += k * (t.m_fEndSize - t.m_fStartSize);
        // Age advances last, so the colour and fade above use the age at the start of the step.
        p.age = cTimeValue(p.age + kStep);
        if (p.age >= p.life) {
            pParticles->erase(pParticles->begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    // Runs after the ageing loop, so new particles first move on the next step and the count ends
    // at the maximum.
    while (static_cast<int>(pParticles->size()) < t.m_nMaxParticles) {
        eParticle p;
        p.spinRate = eParticleSystemFloatTol(t.m_fSpinRate, t.m_fSpinTolerance, false);
        if (mIRand() > 0.5f)
            p.spinRate = -p.spinRate;
        p.size = eParticleSystemFloatTol(t.m_fStartSize, t.m_fSizeTolerance, true);
        p.life = eParticleSystemTimeValueTol(t.m_particleLife, t.m_fLifeTolerance);
        p.velocity.SetHP(mIRandTol() * t.m_fHeadingSpread, mIRandTol() * t.m_fPitchSpread);
        p.velocity.Scale(eParticleSystemFloatTol(t.m_fStartSpeed, t.m_fSpeedTolerance, true));
        for (int a = 0; a < 3; ++a)
            p.position[a] = 0.5f * mIRandTol() * t.m_emissionBox[a];
        p.color = t.m_startColor;
        // NaiveDraw follows before any fade is computed for this particle, so it starts invisible,
        // as the fade gives at age 0.
        p.color.SetAlpha(0);
        pParticles->push_back(p);
    }
}

// The reference draw: camera-facing quads, rotated by the spin, written
// big-endian into the chunk's layout.
void NaiveDraw(eParticleSystemTemplate const& t, std::vector<eParticle> const& particles, eCamera const& camera,
               std::vector<uint8_t>* pChunk)
{
    mBasis const& c = camera.m_cameraToWorld;
    uint8_t* pOut = pChunk->data();
    auto put = [&](float f) {
        cStoreBigEndian<uint32_t>(pOut, std::bit_cast<uint32_t>(f));
        pOut += 4;
    };
    for (eParticle const& p : particles) {
        mVec3 a = c.right, b = c.up;
        if (p.spinAngle != 0.0f) {
            mOCS turn = mOCS::Identity();
            // Turning about the camera's forward axis keeps the quad facing the camera.
            turn.SetAxisAngle(c.forward, p.spinAngle);
            a.XformVec(c.right, turn);
            b.XformVec(c.up, turn);
        }
        float const h = 0.5f * p.size, w = h * t.m_fWidthScale;
        // Moves alpha from the top byte to the bottom: 0xFFFF8040 becomes 0xFF8040FF.
        uint32_t const nRGBA = (p.color.GetValue() << 8) | p.color.GetAlpha();
        // Each row is the offset along up, the offset along right, then the texture coordinates.
        // The corners go round the edge from bottom left.
        float const corners[4][4] = {{-h, -w, 0, 1}, {-h, w, 1, 1}, {h, w, 1, 0}, {h, -w, 0, 0}};
        for (auto const& k : corners) {
            mVec3 v = p.position;
            v.AddScaled(b, k[0]);
            v.AddScaled(a, k[1]);
            put(v.x);
            put(v.y);
            put(v.z);
            cStoreBigEndian<uint32_t>(pOut, nRGBA);
            pOut += 4;
            put(k[2]);
            put(k[3]);
        }
    }
}

void BM_ParticleUpdateAndDraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    // Made once outside the timed loop, since the material, camera and system it points to stay
    // the same.
    eDrawInfo const info = scene.Record();
    for (auto _ : state) {
        scene.pSystem->Update(kStep);
        eDisplayList::Flip();
        scene.pSystem->Draw(info);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void BM_ParticleUpdateAndDrawNaive(benchmark::State& state)
{
    Scene& scene = TheScene();
    // The particles persist in the shared scene, so only the very first iteration spawns the full
    // set; later ones replace just the dead.
    for (auto _ : state) {
        NaiveUpdate(*scene.pTemplate, &scene.naive);
        NaiveDraw(*scene.pTemplate, scene.naive, scene.camera, &scene.chunk);
        // Nothing reads the buffer, so this makes the compiler treat its writes as observed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

} // namespace

// Both benchmarks use the same run settings, unit and items per iteration, so their times compare
// directly.
BENCHMARK(BM_ParticleUpdateAndDraw)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleUpdateAndDrawNaive)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
