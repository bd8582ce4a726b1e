// Strip building of the ribbon effects, in vertices per millisecond: a
// geometry curve at the defaults (51 points, 102 vertices), a full trail at
// the defaults (8 records, 56 vertices, camera facing) and a wake of 10 full
// segments (20 live particles each, 400 vertices), each drawn into the
// frame's display list through the standard trail material (the kit's list
// call is left out: the kit records with rasterising off).
//
// Each is paired with a naive reference in this binary that writes the same
// vertices into a buffer of the chunk's layout and submits it the same way
// (the material's per-draw call, then the kit's list call on the buffer), so
// that the two differ only in how the strip is built: for the curve and the
// trail the reference evaluates every point from the four B-spline weights
// with the indices clamped by hand (the curve's jitter draws included), for the wake it builds each pair from
// the particle's frame one vertex at a time.
#include "bench/BenchHelpers.h"
#include "bench/BenchVideo.h"

#include "core/cEndian.h"
#include "core/cMemPool.h"
#include "effects/eGeomCurve.h"
#include "effects/eGeomTrail.h"
#include "effects/eGeomWake.h"
#include "math/mIRand.h"
#include "math/mOCS.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "platform/eVideo.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eGeomTrailMtl.h"
#include "sdk/gx.h"
#include "tests/fixtures/TestFactory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWakeSegments = 10;
constexpr int kWakeLive = 20;

struct Scene {
    cDynamicMemPool pool{"BenchStrips", 2 * 1024 * 1024, 0};
    TestFactory* pFactory = nullptr;
    eStandardGeomTrailMtl* pMaterial = nullptr;
    eGeomCurveTemplate curveTemplate{nullptr};
    eGeomTrailTemplate trailTemplate{nullptr};
    eGeomWakeTemplate wakeTemplate{nullptr};
    eGeomCurve* pCurve = nullptr;
    eGeomTrail* pTrail = nullptr;
    eGeomWake* pWake = nullptr;
    eCamera camera;
    std::vector<uint8_t> out;

    Scene()
    {
        BenchPrepareVideo();
        pFactory = TestFactory::Create(&pool, {17});
        pMaterial = static_cast<eStandardGeomTrailMtl*>(
            pFactory->CreateObject(eStandardGeomTrailMtl::Type(), cGUID(0x9A710001u, 1), false, 0, false));
        curveTemplate.m_material = cHandleT<eMaterial>(pMaterial);
        trailTemplate.m_material = cHandleT<eMaterial>(pMaterial);
        wakeTemplate.m_material = cHandleT<eMaterial>(pMaterial);

        eGeom* pGeom = nullptr;
        eGeomTemplate::CreateAndResetInstance(&pool, nullptr, &curveTemplate, &pGeom);
        pCurve = static_cast<eGeomCurve*>(pGeom);
        mOCS start = mOCS::Identity();
        start.position = {-3.0f, 8.0f, 0.0f};
        start.forward = {0.0f, 0.0f, 1.0f};
        start.up = {0.0f, -1.0f, 0.0f};
        pCurve->ApplyLocalToWorld(start);
        pCurve->m_endFrame = mOCS::Identity();
        pCurve->m_endFrame.position = {3.0f, 8.0f, 1.0f};
        pCurve->m_bTarget = true;
        pCurve->Update(cTimeValue(10));

        pGeom = nullptr;
        eGeomTemplate::CreateAndResetInstance(&pool, nullptr, &trailTemplate, &pGeom);
        pTrail = static_cast<eGeomTrail*>(pGeom);
        for (int i = 0; i < 10; ++i) {
            mOCS frame = mOCS::Identity();
            frame.position = {-2.0f + 0.4f * static_cast<float>(i), 8.0f, 0.1f * static_cast<float>(i * i) - 1.0f};
            pTrail->ApplyLocalToWorld(frame);
            pTrail->Update(cTimeValue(10));
        }

        pGeom = nullptr;
        eGeomTemplate::CreateAndResetInstance(&pool, nullptr, &wakeTemplate, &pGeom);
        pWake = static_cast<eGeomWake*>(pGeom);
        for (int s = 0; s < pWake->m_segments.GetSize(); ++s) {
            eGeomWakeSegment& segment = pWake->m_segments[s];
            segment.m_nLiveCount = kWakeLive;
            for (int i = 0; i < kWakeLive; ++i) {
                eGeomWakeParticle& p = segment.m_particles[i];
                p.frame = mOCS::Identity();
                p.frame.position = {0.2f * static_cast<float>(i), 8.0f + static_cast<float>(s), 0.02f};
                p.along = 0.1f * static_cast<float>(i) - 4.0f;
                p.width = 0.25f + 0.04f * static_cast<float>(i);
            }
        }
        out.resize(static_cast<size_t>(kWakeSegments) * kWakeLive * 2 * 24 + 4096);
    }

    eDrawInfo Record(eGeom const* pGeom) const
    {
        eDrawInfo info{};
        info.m_pMaterial = pMaterial;
        info.m_pCamera = &camera;
        info.m_pGeom = pGeom;
        info.m_fOpacity = 1.0f;
        return info;
    }
};

Scene& TheScene()
{
    static Scene s_scene;
    return s_scene;
}

// The reference's writer of vertices in the chunk's layout: the header
// (a no-operation, the strip code with vertex format 2, the count), the
// vertices, and the submission of the whole.
struct NaiveWriter {
    explicit NaiveWriter(uint8_t* pOut) : pStart(pOut), p(pOut + 4) {}
    uint8_t* pStart;
    uint8_t* p;
    int Submit()
    {
        int const nVerts = static_cast<int>((p - pStart - 4) / 24);
        pStart[0] = 0;
        pStart[1] = GX_TRIANGLESTRIP | 2;
        cStoreBigEndian<uint16_t>(pStart + 2, static_cast<uint16_t>(nVerts));
        uint32_t const nLength = eDynamicVertChunk::ChunkLength(nVerts);
        std::fill(p, pStart + nLength, uint8_t{0});
        eVideoPlatform::SetVertexFormat(eVideoPlatform::VERTEX_FORMAT_DYNAMIC);
        GXCallDisplayList(pStart, nLength);
        return nVerts;
    }
    void Float(float f)
    {
        cStoreBigEndian<uint32_t>(p, std::bit_cast<uint32_t>(f));
        p += 4;
    }
    void Vertex(mVec3 const& v, uint8_t nAlpha, float s, float t)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
        cStoreBigEndian<uint32_t>(p, 0xFFFFFF00u | nAlpha);
        p += 4;
        Float(s);
        Float(t);
    }
};

// The spline at segment s and t over n points of stride bytes, from the
// four weights on the points s - 2 .. s + 1, each index clamped.
mVec3 NaiveSpline(int s, float t, mVec3 const* pPoints, int n, int nStride)
{
    float const u = 1.0f - t;
    float const w[4] = {u * u * u / 6.0f, (3.0f * t * t * t - 6.0f * t * t + 4.0f) / 6.0f,
                        (-3.0f * t * t * t + 3.0f * t * t + 3.0f * t + 1.0f) / 6.0f, t * t * t / 6.0f};
    mVec3 r(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < 4; ++k) {
        int const i = std::clamp(s - 2 + k, 0, n - 1);
        mVec3 const& p = *reinterpret_cast<mVec3 const*>(reinterpret_cast<uint8_t const*>(pPoints) + i * nStride);
        r.AddScaled(p, w[k]);
    }
    return r;
}

mVec3 Side(mVec3 const& p, mVec3 const& from, mVec3 const& eye)
{
    mVec3 d, view, side;
    d.Sub(p, from);
    d.Normalize();
    view.Sub(p, eye);
    view.Normalize();
    side.Cross(view, d);
    return side;
}

void Pair(NaiveWriter& w, mVec3 const& p, mVec3 const& side, float hw, uint8_t nAlpha, float u)
{
    mVec3 a, b;
    a.AddScaled(p, side, -hw);
    b.AddScaled(p, side, hw);
    w.Vertex(a, nAlpha, u, 0.0f);
    w.Vertex(b, nAlpha, u, 1.0f);
}

// The curve's strip at the defaults, every point from the weights.
int NaiveCurve(eGeomCurve const& curve, eGeomCurveTemplate const& t, eCamera const& camera, uint8_t* pOut)
{
    mVec3 q[4] = {curve.m_controlPoints[0], curve.m_controlPoints[1], curve.m_controlPoints[2],
                  curve.m_controlPoints[3]};
    std::vector<mVec3> points;
    points.push_back(NaiveSpline(0, 0.0f, q, 4, sizeof(mVec3)));
    float const step = 1.0f / static_cast<float>(t.m_nSubdivisions);
    for (int s = 0; s < 5; ++s) {
        for (int j = 1; j <= t.m_nSubdivisions; ++j) {
            mVec3 p = NaiveSpline(s, static_cast<float>(j) * step, q, 4, sizeof(mVec3));
            // The jitter's three draws per point, taken at jitter 0 too.
            p.z += t.m_fJitter * mIRandTol();
            p.y += t.m_fJitter * mIRandTol();
            p.x += t.m_fJitter * mIRandTol();
            points.push_back(p);
        }
    }
    float fLength = 0.0f;
    for (size_t k = 0; k + 1 < points.size(); ++k)
        fLength += points[k].Distance(points[k + 1]);
    NaiveWriter w(pOut);
    mVec3 const& eye = camera.m_cameraToWorld.position;
    float const hw = 0.5f * t.m_fWidth;
    Pair(w, points[0], Side(points[1], points[0], eye), hw, 255, 0.0f);
    float u = 0.0f;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        u += points[k].Distance(points[k + 1]) / t.m_fTextureLength;
        mVec3 d;
        d.Sub(points[k + 1], points[k]);
        d.Normalize();
        mVec3 view;
        view.Sub(points[k + 1], eye);
        view.Normalize();
        mVec3 side;
        side.Cross(view, d);
        Pair(w, points[k + 1], side, hw, 255, u);
    }
    return w.Submit();
}

// The trail's camera-facing strip at the defaults, every cross-section
// from the weights.
int NaiveTrail(eGeomTrail const& trail, eGeomTrailTemplate const& t, eCamera const& camera, uint8_t* pOut)
{
    int const n = trail.m_nLiveCount;
    int const S = t.m_nSubdivisions;
    mVec3 const* pFirst = &trail.m_records[0].first;
    int const nStride = sizeof(eGeomTrailParticle);
    NaiveWriter w(pOut);
    mVec3 const& eye = camera.m_cameraToWorld.position;
    float const hw = 0.5f * t.m_fWidth;
    mVec3 previous = *pFirst;
    Pair(w, previous, Side(NaiveSpline(0, 1.0f / static_cast<float>(S), pFirst, n, nStride), previous, eye), hw, 0,
         0.0f);
    float u = 0.0f;
    for (int s = 0; s <= n; ++s) {
        for (int j = 1; j <= S; ++j) {
            mVec3 const p = NaiveSpline(s, static_cast<float>(j) / static_cast<float>(S), pFirst, n, nStride);
            u += 1.0f / static_cast<float>(S);
            Pair(w, p, Side(p, previous, eye), hw, 200, u);
            previous = p;
        }
    }
    return w.Submit();
}

// The wake's strips, one pair per live particle.
int NaiveWake(eGeomWake const& wake, uint8_t* pOut)
{
    int nVerts = 0;
    for (int s = 0; s < wake.m_segments.GetSize(); ++s) {
        NaiveWriter w(pOut);
        eGeomWakeSegment const& segment = wake.m_segments[s];
        for (int i = 0; i < segment.m_nLiveCount; ++i) {
            eGeomWakeParticle const& p = segment.m_particles[i];
            mVec3 a, b;
            a.AddScaled(p.frame.position, p.frame.right, 0.5f * p.width);
            b.AddScaled(p.frame.position, p.frame.right, -0.5f * p.width);
            uint8_t const nAlpha = i == 0 || i == segment.m_nLiveCount - 1 ? 0 : 255;
            w.Vertex(a, nAlpha, 0.0f, p.along);
            w.Vertex(b, nAlpha, 1.0f, p.along);
        }
        nVerts += w.Submit();
    }
    return nVerts;
}

// Vertices per millisecond over the benchmark's run.
void CountVertices(benchmark::State& state, int nVertsPerDraw)
{
    state.counters["vertices_per_ms"] =
        benchmark::Counter(static_cast<double>(nVertsPerDraw) * static_cast<double>(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate);
}

template <class G>
void DrawStrips(benchmark::State& state, G const& geom, int nVerts)
{
    eDrawInfo const info = TheScene().Record(&geom);
    for (auto _ : state) {
        eDisplayList::Flip();
        geom.Draw(info);
        benchmark::ClobberMemory();
    }
    CountVertices(state, nVerts);
}

void BM_CurveStrip(benchmark::State& state) { DrawStrips(state, *TheScene().pCurve, 102); }
void BM_TrailStrip(benchmark::State& state) { DrawStrips(state, *TheScene().pTrail, 56); }
void BM_WakeStrips(benchmark::State& state) { DrawStrips(state, *TheScene().pWake, kWakeSegments * kWakeLive * 2); }

void BM_CurveStripNaive(benchmark::State& state)
{
    Scene& scene = TheScene();
    int nVerts = 0;
    for (auto _ : state) {
        scene.pMaterial->ApplyDynamic(scene.camera, mOCS::Identity(), 1.0f, 1.0f);
        nVerts = NaiveCurve(*scene.pCurve, scene.curveTemplate, scene.camera, scene.out.data());
        benchmark::ClobberMemory();
    }
    CountVertices(state, nVerts);
}

void BM_TrailStripNaive(benchmark::State& state)
{
    Scene& scene = TheScene();
    int nVerts = 0;
    for (auto _ : state) {
        scene.pMaterial->ApplyDynamic(scene.camera, mOCS::Identity(), 1.0f, 1.0f);
        nVerts = NaiveTrail(*scene.pTrail, scene.trailTemplate, scene.camera, scene.out.data());
        benchmark::ClobberMemory();
    }
    CountVertices(state, nVerts);
}

void BM_WakeStripsNaive(benchmark::State& state)
{
    Scene& scene = TheScene();
    int nVerts = 0;
    for (auto _ : state) {
        scene.pMaterial->ApplyDynamic(scene.camera, mOCS::Identity(), 1.0f, 1.0f);
        nVerts = NaiveWake(*scene.pWake, scene.out.data());
        benchmark::ClobberMemory();
    }
    CountVertices(state, nVerts);
}

} // namespace

BENCHMARK(BM_CurveStrip)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveStripNaive)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrailStrip)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrailStripNaive)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WakeStrips)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WakeStripsNaive)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
