// The software pipeline over a frame of 3,000 small textured, alpha-blended
// triangles at 640 x 456 (a linear-filtered 64 x 64 RGBA8 texture modulated
// by vertex colours), against Mesa's off-screen software renderer drawing
// the same triangles with the same texture and blend in the same binary, and
// the same frame through the recorder alone (calls and draws recorded, no
// pixels). Mesa runs with one rasteriser thread (LP_NUM_THREADS=1), as ours
// does. Each reports ms per frame; ours reports x_osmesa, Mesa's time over
// ours (above 1: we are faster), and x_recorder, our time over the
// recorder's.
#include "bench/BenchHelpers.h"
#include "sdk/gx.h"
#include "tests/fixtures/GXScreenSpace.h"
#include "tests/fixtures/TextureEncoder.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 456;
constexpr int kTriangles = 3000;
constexpr int kTexSize = 64;

struct BenchVertex {
    float x, y, z;
    uint8_t rgba[4];
    float s, t;
};

// Small triangles of 6 to 20 pixels a side spread over the screen, each
// with its own colour and alpha and a patch of the texture.
std::vector<BenchVertex> const& Triangles()
{
    static std::vector<BenchVertex> const vertices = [] {
        std::vector<BenchVertex> v;
        uint32_t nSeed = 12345;
        auto next = [&nSeed](uint32_t n) {
            nSeed = nSeed * 1664525u + 1013904223u;
            return (nSeed >> 8) % n;
        };
        for (int i = 0; i < kTriangles; ++i) {
            float const x = float(next(kWidth - 24)), y = float(next(kHeight - 24));
            float const w = 6.0f + float(next(15)), h = 6.0f + float(next(15));
            float const s = float(next(48)) / kTexSize, t = float(next(48)) / kTexSize;
            uint8_t const rgba[4] = {uint8_t(next(256)), uint8_t(next(256)), uint8_t(next(256)),
                                     uint8_t(64 + next(160))};
            float const ds = w / kTexSize, dt = h / kTexSize;
            BenchVertex const corners[3] = {
                {x, y, 0, {}, s, t}, {x + w, y, 0, {}, s + ds, t}, {x, y + h, 0, {}, s, t + dt}};
            for (BenchVertex c : corners) {
                std::copy(rgba, rgba + 4, c.rgba);
                v.push_back(c);
            }
        }
        return v;
    }();
    return vertices;
}

GXColor TexelAt(uint32_t x, uint32_t y)
{
    return GXColor{uint8_t(x * 4), uint8_t(y * 4), uint8_t((x ^ y) * 4), uint8_t(128 + ((x + y) & 127))};
}

// ---------------------------------------------------------------------------
// Ours

struct GXScene {
    std::vector<uint8_t> image = texture_encoder::Encode(GX_TF_RGBA8, kTexSize, kTexSize, TexelAt);
    GXTexObj obj{};
    std::vector<uint8_t> xfb = std::vector<uint8_t>(kWidth * kHeight * 2);

    GXScene()
    {
        GXHostReset();
        GXScreenSpaceSetUpTextured(obj, image.data(), kTexSize, kTexSize, GX_REPEAT, GX_REPEAT);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        // Every pixel passes, as Mesa's do (the state a reset leaves rejects
        // them all).
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
        GXSetCullMode(GX_CULL_NONE);
        GXSetDispCopySrc(0, 0, kWidth, kHeight);
        GXSetCopyClear(GXColor{32, 32, 48, 255}, 0xFFFFFF);
    }

    // One frame: the triangles in draws of 30 (a draw queue's batches), then
    // the copy that clears for the next frame.
    void Frame()
    {
        std::vector<BenchVertex> const& v = Triangles();
        constexpr int kPerDraw = 30;
        for (size_t nFirst = 0; nFirst < v.size(); nFirst += 3 * kPerDraw) {
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * kPerDraw);
            for (size_t i = nFirst; i < nFirst + 3 * kPerDraw; ++i) {
                GXPosition3f32(v[i].x, v[i].y, v[i].z);
                GXColor4u8(v[i].rgba[0], v[i].rgba[1], v[i].rgba[2], v[i].rgba[3]);
                GXTexCoord2f32(v[i].s, v[i].t);
            }
            GXEnd();
        }
        GXCopyDisp(xfb.data(), GX_TRUE);
    }
};

// ---------------------------------------------------------------------------
// Mesa

struct MesaScene {
    OSMesaContext context = nullptr;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kWidth * kHeight * 4);
    GLuint texture = 0;

    MesaScene()
    {
        setenv("LP_NUM_THREADS", "1", 0);
        context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        if (!context || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, kWidth, kHeight))
            return;
        OSMesaPixelStore(OSMESA_Y_UP, 0);
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, kHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        std::vector<uint8_t> texels;
        for (uint32_t y = 0; y < kTexSize; ++y)
            for (uint32_t x = 0; x < kTexSize; ++x) {
                GXColor const c = TexelAt(x, y);
                texels.insert(texels.end(), {c.r, c.g, c.b, c.a});
            }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexSize, kTexSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glClearColor(32 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f);
        std::vector<BenchVertex> const& v = Triangles();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(BenchVertex), &v[0].x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(BenchVertex), v[0].rgba);
        glTexCoordPointer(2, GL_FLOAT, sizeof(BenchVertex), &v[0].s);
    }
    ~MesaScene()
    {
        if (context)
            OSMesaDestroyContext(context);
    }
    bool IsValid() const { return context != nullptr; }

    // The same batches, then the clear; finished before the frame ends.
    void Frame()
    {
        constexpr int kPerDraw = 30;
        for (int nFirst = 0; nFirst < 3 * kTriangles; nFirst += 3 * kPerDraw)
            glDrawArrays(GL_TRIANGLES, nFirst, 3 * kPerDraw);
        glFinish();
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

GXScene& Ours()
{
    static GXScene s_scene;
    return s_scene;
}

MesaScene& Mesa()
{
    static MesaScene s_scene;
    return s_scene;
}

// Argument vector:1 shades on the CPU's best vector path, as the program
// does; vector:0 on the scalar span loops (what the vector paths buy).
void BM_RasterFrame(benchmark::State& state)
{
    GXScene& scene = Ours();
    GXHostRasterVector const nBest = GXHostGetRasterVector();
    GXHostSetRasterVector(state.range(0) ? nBest : GX_HOST_VECTOR_SCALAR);
    for (auto _ : state)
        scene.Frame();
    MesaScene& mesa = Mesa();
    if (mesa.IsValid())
        state.counters["x_osmesa"] = BenchSpeedVsReference([&] { scene.Frame(); }, [&] { mesa.Frame(); }, 10);
    GXHostSetRasterizing(false);
    GXHostSetRecording(true);
    double const fRecorder = BenchFastestSeconds([&] {
        GXHostClearRecord();
        scene.Frame();
    });
    GXHostSetRecording(false);
    GXHostSetRasterizing(true);
    state.counters["x_recorder"] = BenchFastestSeconds([&] { scene.Frame(); }) / fRecorder;
    GXHostSetRasterVector(nBest);
}
BENCHMARK(BM_RasterFrame)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond)->ArgName("vector")->Arg(0)->Arg(1);

// The same frame without the texture (vertex colours blended): the
// pipeline's own share of the frame, the texture unit's left out.
void BM_RasterFrameUntextured(benchmark::State& state)
{
    GXScene& scene = Ours();
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    for (auto _ : state)
        scene.Frame();
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
}
BENCHMARK(BM_RasterFrameUntextured)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);

void BM_OSMesaFrame(benchmark::State& state)
{
    MesaScene& mesa = Mesa();
    if (!mesa.IsValid()) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    for (auto _ : state)
        mesa.Frame();
}
BENCHMARK(BM_OSMesaFrame)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);

void BM_RecorderFrame(benchmark::State& state)
{
    GXScene& scene = Ours();
    GXHostSetRasterizing(false);
    GXHostSetRecording(true);
    for (auto _ : state) {
        GXHostClearRecord();
        scene.Frame();
    }
    GXHostSetRecording(false);
    GXHostSetRasterizing(true);
}
BENCHMARK(BM_RecorderFrame)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);

} // namespace
