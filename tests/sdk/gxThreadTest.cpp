// The pipeline's pixel loop on its worker threads: frames the same at every
// thread count (and the same as the golden hash kept here), the thread
// count's option and environment variable.
#include "sdk/gx.h"
#include "tests/fixtures/GXScreenSpace.h"
#include "tests/fixtures/TextureEncoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sched.h>

namespace {

constexpr uint32_t kWidth = 640, kHeight = 456;

// FNV-1a over every pixel's colour and depth.
uint64_t FrameHash()
{
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](uint32_t n, int nBytes) {
        for (int i = 0; i < nBytes; ++i) {
            h ^= (n >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            GXColor const c = GXHostGetFrameBufferPixel(x, y);
            add(uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16 | uint32_t{c.a} << 24, 4);
            add(GXHostGetFrameBufferDepth(x, y), 3);
        }
    return h;
}

GXColor TexelAt(uint32_t x, uint32_t y)
{
    return GXColor{uint8_t(x * 4), uint8_t(y * 4), uint8_t((x ^ y) * 4), uint8_t(128 + ((x + y) & 127))};
}

void Vertex(float x, float y, float z, GXColor c, float s, float t)
{
    GXPosition3f32(x, y, z);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXTexCoord2f32(s, t);
}

// A frame that leans on the order of the draws across tile borders:
// overlapping blended, textured triangles of every size, depth-tested quads
// drawn near over far and far over near, a full-screen quad and lines and
// points, all several times over the same pixels.
void DrawScene()
{
    static std::vector<uint8_t> const image = texture_encoder::Encode(GX_TF_RGBA8, 64, 64, TexelAt);
    GXHostReset();
    GXTexObj obj{};
    GXScreenSpaceSetUpTextured(obj, const_cast<uint8_t*>(image.data()), 64, 64, GX_REPEAT, GX_MIRROR);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);

    // A full-screen quad first, so that every later pixel blends over it.
    GXColor const grey{90, 100, 110, 200};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(0, 0, -0.9f, grey, 0, 0);
    Vertex(640, 0, -0.9f, grey, 10, 0);
    Vertex(640, 456, -0.9f, grey, 10, 7);
    Vertex(0, 456, -0.9f, grey, 0, 7);
    GXEnd();

    uint32_t nSeed = 4711;
    auto next = [&nSeed](uint32_t n) {
        nSeed = nSeed * 1664525u + 1013904223u;
        return (nSeed >> 8) % n;
    };
    for (int nDraw = 0; nDraw < 40; ++nDraw) {
        constexpr int kPerDraw = 25;
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * kPerDraw);
        for (int i = 0; i < kPerDraw; ++i) {
            float const x = float(next(600)), y = float(next(420));
            float const w = 3.0f + float(next(nDraw % 5 == 0 ? 300 : 40)), h = 3.0f + float(next(60));
            float const z = -float(next(1000)) / 1000.0f;
            GXColor const c{uint8_t(next(256)), uint8_t(next(256)), uint8_t(next(256)), uint8_t(32 + next(224))};
            float const s = float(next(64)) / 64.0f, t = float(next(64)) / 64.0f;
            Vertex(x + 0.3f, y, z, c, s, t);
            Vertex(x + w, y + 0.7f, z, c, s + w / 64.0f, t);
            Vertex(x, y + h, z, c, s, t + h / 64.0f);
        }
        GXEnd();
    }
    GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_XOR);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXBegin(GX_LINES, GX_VTXFMT0, 8);
    Vertex(5, 5, 0, grey, 0, 0);
    Vertex(630, 450, 0, grey, 1, 1);
    Vertex(10, 400, 0, grey, 0, 0);
    Vertex(600, 20, 0, grey, 1, 1);
    Vertex(320, 0, 0, grey, 0, 0);
    Vertex(321, 455, 0, grey, 1, 1);
    Vertex(0, 228, 0, grey, 0, 0);
    Vertex(639, 231, 0, grey, 1, 1);
    GXEnd();
    GXBegin(GX_POINTS, GX_VTXFMT0, 3);
    Vertex(7.5f, 7.5f, 0, grey, 0, 0);
    Vertex(320.5f, 239.5f, 0, grey, 0, 0);
    Vertex(639.5f, 455.5f, 0, grey, 0, 0);
    GXEnd();
}

// The scene's frame through the passes over the whole buffer: a texture
// copy (filtered, halved), the display copy, the conversion to 6 bits a
// channel and the clear; the bytes each wrote and the frame left, hashed.
uint64_t CopiesHash()
{
    static std::vector<uint8_t> texture(640 * 456 * 4), xfb(640 * 456 * 2);
    uint8_t const filter[7] = {4, 8, 12, 16, 12, 8, 4};
    GXSetCopyFilter(GX_FALSE, nullptr, GX_TRUE, filter);
    GXSetTexCopySrc(0, 0, 640, 456);
    GXSetTexCopyDst(320, 228, GX_TF_RGBA8, GX_TRUE);
    GXCopyTex(texture.data(), GX_FALSE);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    GXCopyDisp(xfb.data(), GX_FALSE);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetCopyClear(GXColor{1, 2, 3, 4}, 0x123456);
    GXSetTexCopySrc(13, 17, 301, 203);
    GXCopyTex(texture.data() + 320 * 228 * 4, GX_TRUE);
    uint64_t h = FrameHash();
    for (uint8_t b : texture)
        h = (h ^ b) * 1099511628211ull;
    for (uint8_t b : xfb)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

class GXThreadTest : public testing::Test {
protected:
    void TearDown() override
    {
        GXHostSetRasterThreads(1);
        GXHostReset();
    }
};

TEST_F(GXThreadTest, FramesAreTheSameAtEveryThreadCount)
{
    // Taken with the pipeline before it had threads; any count gives them.
    constexpr uint64_t kGolden = 0x85c277a179c7af25ull, kCopiesGolden = 0x94e99f5b7626e709ull;
    for (uint32_t nThreads : {1u, 2u, 3u, 4u, 16u}) {
        GXHostSetRasterThreads(nThreads);
        DrawScene();
        EXPECT_EQ(FrameHash(), kGolden) << nThreads << " threads";
        EXPECT_EQ(CopiesHash(), kCopiesGolden) << nThreads << " threads";
    }
}

TEST_F(GXThreadTest, ThreadCountFromTheOptionAndTheEnvironment)
{
    struct Case {
        char const* pArg;
        bool bOk;
        uint32_t nThreads; // after the call, from 5
    };
    Case const cases[] = {
        {"--gx-threads=3", true, 3},   {"--gx-threads=64", true, 64}, {"--gx-threads=0", false, 5},
        {"--gx-threads=65", false, 5}, {"--gx-threads=2x", false, 5}, {"--gx-threads=", false, 5},
        {"--other", true, 5},
    };
    for (Case const& c : cases) {
        GXHostSetRasterThreads(5);
        char const* argv[] = {"program", c.pArg};
        EXPECT_EQ(GXHostLoad(2, argv), c.bOk) << c.pArg;
        EXPECT_EQ(GXHostGetRasterThreads(), c.nThreads) << c.pArg;
    }
    char const* const pSaved = std::getenv("ENGINE_GX_THREADS");
    std::string const saved = pSaved ? pSaved : "";
    setenv("ENGINE_GX_THREADS", "7", 1);
    GXHostSetRasterThreads(0);
    EXPECT_EQ(GXHostGetRasterThreads(), 7u);
    // Without a count the default is the cores the process may run on: here
    // two of them, the test's thread narrowed to its first two allowed CPUs.
    setenv("ENGINE_GX_THREADS", "many", 1);
    cpu_set_t saved_set, two;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved_set, &saved_set), 0);
    CPU_ZERO(&two);
    for (int nCpu = 0; nCpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++nCpu)
        if (CPU_ISSET(nCpu, &saved_set))
            CPU_SET(nCpu, &two);
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    GXHostSetRasterThreads(0);
    EXPECT_EQ(GXHostGetRasterThreads(), static_cast<uint32_t>(CPU_COUNT(&two)));
    ASSERT_EQ(sched_setaffinity(0, sizeof saved_set, &saved_set), 0);
    if (pSaved)
        setenv("ENGINE_GX_THREADS", saved.c_str(), 1);
    else
        unsetenv("ENGINE_GX_THREADS");
}

} // namespace
