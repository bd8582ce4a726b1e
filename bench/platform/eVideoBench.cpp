// The graphics state cache over a frame of 3,000 draws with the state churn
// of a material per draw, against the same requests sent to the kit without
// the shadow (every setter a kit call); and building dynamic vertex chunks
// against writing the same vertex bytes into a plain array. Each reports the
// kit calls made per frame, the time per setter or vertex, and its ratio to
// the baseline measured in the same run (x_baseline).
#include "bench/BenchHelpers.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "math/mVec3.h"
#include "sdk/gx.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using P = eVideoPlatform;

constexpr int kDraws = 3000;
constexpr int kSettersPerDraw = 9;

// What a material asks for at draw i: runs of similar materials, as a
// sorted draw queue gives them, with a change every few draws.
struct DrawState {
    bool bBlend;
    int nBlendMode;
    bool bDepthWrite;
    GXCullMode cull;
    eColor color;
    bool bAlphaTest;
    bool bLighting;
    P::eVertexFormat format;
    bool bColorWrite;
};

std::vector<DrawState> const& Draws()
{
    static std::vector<DrawState> const draws = [] {
        std::vector<DrawState> d;
        for (int i = 0; i < kDraws; ++i) {
            int const nMaterial = i / 6;
            d.push_back({nMaterial % 5 == 4, nMaterial % 3 == 2 ? 2 : 0, nMaterial % 5 != 4,
                         nMaterial % 4 == 3 ? GX_CULL_NONE : GX_CULL_BACK,
                         eColor(0xFF000000u | (nMaterial % 7) * 0x1111), nMaterial % 9 == 8, nMaterial % 2 == 0,
                         nMaterial % 10 == 9 ? P::VERTEX_FORMAT_DYNAMIC : P::VERTEX_FORMAT_STATIC, true});
        }
        return d;
    }();
    return draws;
}

void CachedFrame()
{
    for (DrawState const& d : Draws()) {
        P::SetAlphaBlendEnable(d.bBlend);
        P::SetBlendMode(d.nBlendMode);
        P::SetZMode(d.bDepthWrite, true, GX_LEQUAL);
        P::SetCullMode(d.cull, false);
        P::SetMaterialColor(d.color);
        P::SetAlphaRef(d.bAlphaTest, 128);
        P::EnableLighting(d.bLighting);
        P::SetVertexFormat(d.format);
        P::EnableColorWrite(d.bColorWrite);
    }
}

GXColor ToGX(eColor c) { return GXColor{c.GetRed(), c.GetGreen(), c.GetBlue(), c.GetAlpha()}; }

void Blend(DrawState const& d)
{
    if (d.bBlend && d.nBlendMode == 2)
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
    else if (d.bBlend)
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    else
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
}

// The naive reference: every setter's kit calls made every time, as the
// setters make them on a change.
void DirectFrame()
{
    for (DrawState const& d : Draws()) {
        Blend(d); // blending on or off
        Blend(d); // the blend mode
        GXSetZMode(GX_TRUE, GX_LEQUAL, d.bDepthWrite);
        GXSetCullMode(d.cull);
        GXSetChanMatColor(GX_COLOR0A0, ToGX(d.color));
        GXSetAlphaCompare(d.bAlphaTest ? GX_GEQUAL : GX_ALWAYS, d.bAlphaTest ? 128 : 0, GX_AOP_AND, GX_ALWAYS, 0);
        GXSetZCompLoc(!d.bAlphaTest);
        if (d.bLighting) {
            GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0 | GX_LIGHT1 | GX_LIGHT2, GX_DF_CLAMP,
                          GX_AF_NONE);
            GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
        } else {
            GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_VTX, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
        }
        GXClearVtxDesc();
        GXAttrType const type = d.format == P::VERTEX_FORMAT_DYNAMIC ? GX_DIRECT : GX_INDEX16;
        GXSetVtxDesc(GX_VA_POS, type);
        if (d.format == P::VERTEX_FORMAT_STATIC)
            GXSetVtxDesc(GX_VA_NRM, GX_INDEX8);
        GXSetVtxDesc(GX_VA_CLR0, type);
        GXSetVtxDesc(GX_VA_TEX0, type);
        GXSetColorUpdate(d.bColorWrite);
    }
}

void Prepare()
{
    GXHostSetRecording(false);
    GXHostReset();
    P::ConfigureVertexFormats();
    P::ResetState();
}

void BM_StateCacheFrame(benchmark::State& state)
{
    Prepare();
    double const fDirect = BenchFastestSeconds(DirectFrame);
    double seconds = 1e9;
    uint64_t nCalls = 0;
    for (auto _ : state) {
        GXHostClearRecord();
        auto const t0 = std::chrono::steady_clock::now();
        CachedFrame();
        seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        nCalls = GXHostGetCallCount();
    }
    state.SetItemsProcessed(state.iterations() * kDraws * kSettersPerDraw);
    state.counters["kit_calls"] = static_cast<double>(nCalls);
    state.counters["ns_per_setter"] = seconds * 1e9 / (kDraws * kSettersPerDraw);
    state.counters["x_baseline"] = seconds / fDirect;
}
BENCHMARK(BM_StateCacheFrame)->Apply(MinOfRuns);

void BM_DirectKitFrame(benchmark::State& state)
{
    Prepare();
    uint64_t nCalls = 0;
    for (auto _ : state) {
        GXHostClearRecord();
        DirectFrame();
        nCalls = GXHostGetCallCount();
    }
    state.SetItemsProcessed(state.iterations() * kDraws * kSettersPerDraw);
    state.counters["kit_calls"] = static_cast<double>(nCalls);
}
BENCHMARK(BM_DirectKitFrame)->Apply(MinOfRuns);

// Chunks: 2,000 quads a frame, in chunks of 10 quads.
constexpr int kQuads = 2000;
constexpr int kQuadsPerChunk = 10;
constexpr int kVertices = kQuads * 4;

void BuildChunks()
{
    eDisplayList::Flip();
    for (int c = 0; c < kQuads / kQuadsPerChunk; ++c) {
        eDynamicVertChunk chunk;
        chunk.BeginQuads(kQuadsPerChunk, 0.0f, mVec3(0, 0, 0));
        for (int v = 0; v < kQuadsPerChunk * 4; ++v)
            chunk.AddVertexRGBA(float(v), float(c), 0.5f, 0xFF8040C0u, 0.25f, 0.75f);
        chunk.End(nullptr);
    }
}

void PutF32(uint8_t* p, float f)
{
    uint32_t n;
    std::memcpy(&n, &f, sizeof n);
    p[0] = uint8_t(n >> 24);
    p[1] = uint8_t(n >> 16);
    p[2] = uint8_t(n >> 8);
    p[3] = uint8_t(n);
}

// The naive reference: the same 24-byte vertices into a plain array.
void PlainArray(std::vector<uint8_t>& bytes)
{
    uint8_t* p = bytes.data();
    for (int c = 0; c < kQuads / kQuadsPerChunk; ++c)
        for (int v = 0; v < kQuadsPerChunk * 4; ++v) {
            PutF32(p, float(v));
            PutF32(p + 4, float(c));
            PutF32(p + 8, 0.5f);
            p[12] = 0xFF, p[13] = 0x80, p[14] = 0x40, p[15] = 0xC0;
            PutF32(p + 16, 0.25f);
            PutF32(p + 20, 0.75f);
            p += 24;
        }
    benchmark::DoNotOptimize(bytes.data());
}

void BM_ChunkBuilding(benchmark::State& state)
{
    // The lists of the video when it is up (the movie benchmark brings it
    // up for the binary), else lists of its own for the run.
    bool const bOwnLists = eDisplayList::s_pCurDisplayList->m_pStart == nullptr;
    if (bOwnLists)
        eDisplayList::Initialize();
    std::vector<uint8_t> bytes(kVertices * 24);
    double const fPlain = BenchFastestSeconds([&] { PlainArray(bytes); });
    double seconds = 1e9;
    for (auto _ : state) {
        auto const t0 = std::chrono::steady_clock::now();
        BuildChunks();
        seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    state.counters["Mverts_per_s"] = kVertices / seconds / 1e6;
    state.counters["x_baseline"] = seconds / fPlain;
    if (bOwnLists)
        eDisplayList::Uninitialize();
}
BENCHMARK(BM_ChunkBuilding)->Apply(MinOfRuns);

void BM_PlainVertexArray(benchmark::State& state)
{
    std::vector<uint8_t> bytes(kVertices * 24);
    for (auto _ : state)
        PlainArray(bytes);
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_PlainVertexArray)->Apply(MinOfRuns);

} // namespace
