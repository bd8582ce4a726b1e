// The decoded-texture cache under the sampler: a texture whose memory
// changes between two draws (a CPU write, a texture copy into it) is sampled
// anew, a draw shaded later keeps the texels of its call, the cache keeps to
// its budget, and samplers built and used on
// several threads at once read the texels they were built over.
#include "sdk/gx/Texture.h"

#include "tests/fixtures/GXScreenSpace.h"
#include "tests/fixtures/TextureEncoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Rgba(GXColor c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
        std::to_string(c.a) + ")";
}
#define EXPECT_COLOR(got, want) EXPECT_EQ(Rgba(got), Rgba(want))

constexpr GXColor kRed = {255, 0, 0, 255}, kBlue = {0, 0, 255, 255};

std::vector<uint8_t> Solid(GXTexFmt format, uint16_t w, uint16_t h, GXColor c)
{
    return texture_encoder::Encode(format, w, h, [c](uint32_t, uint32_t) { return c; });
}

// Draws a 16 x 16 quad at (8, 8) textured with `obj` (near filter), its
// texels replacing the vertex colour.
void DrawTextured(GXTexObj& obj)
{
    GXScreenSpaceSetUpVertexColours(false);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    float const corners[4][2] = {{8, 8}, {24, 8}, {24, 24}, {8, 24}};
    for (auto const& c : corners) {
        GXPosition3f32(c[0], c[1], 0.0f);
        GXColor4u8(0, 255, 0, 255);
        GXTexCoord2f32((c[0] - 8) / 16, (c[1] - 8) / 16);
    }
    GXEnd();
}

class GXTextureCache : public testing::Test {
protected:
    void SetUp() override { GXHostReset(); }
    void TearDown() override
    {
        GXHostSetTexCacheBudget(kGXHostTexCacheBudget);
        GXHostReset();
    }
};

// The same image, format and size drawn twice; between the draws its memory
// is rewritten: by the CPU, in one mip level the draw does not show (the
// stamp covers every level), or by a texture copy from the frame buffer.
TEST_F(GXTextureCache, ATextureChangedInMemoryBetweenTwoDrawsIsSampledAnew)
{
    for (GXTexFmt format : {GX_TF_RGB565, GX_TF_RGBA8, GX_TF_CMPR}) {
        SCOPED_TRACE(format);
        std::vector<uint8_t> image = Solid(format, 8, 8, kRed);
        GXTexObj obj{};
        GXInitTexObj(&obj, image.data(), 8, 8, format, GX_CLAMP, GX_CLAMP, GX_FALSE);
        DrawTextured(obj);
        EXPECT_COLOR(GXHostGetFrameBufferPixel(12, 12), kRed);
        std::vector<uint8_t> const blue = Solid(format, 8, 8, kBlue);
        std::copy(blue.begin(), blue.end(), image.begin());
        DrawTextured(obj);
        EXPECT_COLOR(GXHostGetFrameBufferPixel(12, 12), kBlue);
    }

    // A chain of 4 x 4 red, 2 x 2 red, 1 x 1 red; only the last level turns
    // blue, and a sampler at that level sees it.
    std::vector<uint8_t> chain = Solid(GX_TF_RGBA8, 4, 4, kRed);
    for (uint16_t n : {2, 1}) {
        std::vector<uint8_t> const level = Solid(GX_TF_RGBA8, n, n, kRed);
        chain.insert(chain.end(), level.begin(), level.end());
    }
    GXTexObj mips{};
    GXInitTexObj(&mips, chain.data(), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_TRUE);
    GXInitTexObjLOD(&mips, GX_NEAR_MIP_NEAR, GX_NEAR, 0, 2, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    EXPECT_COLOR(GXHostSampleTexture(mips, 0.5f, 0.5f, 2.0f), kRed);
    std::vector<uint8_t> const blue = Solid(GX_TF_RGBA8, 1, 1, kBlue);
    std::copy(blue.begin(), blue.end(), chain.end() - static_cast<std::ptrdiff_t>(blue.size()));
    EXPECT_COLOR(GXHostSampleTexture(mips, 0.5f, 0.5f, 2.0f), kBlue);
    EXPECT_COLOR(GXHostSampleTexture(mips, 0.5f, 0.5f, 0.0f), kRed);

    // The copy writes the frame buffer's blue square over the red texture.
    std::vector<uint8_t> copied = Solid(GX_TF_RGB565, 8, 8, kRed);
    GXTexObj target{};
    GXInitTexObj(&target, copied.data(), 8, 8, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
    DrawTextured(target);
    EXPECT_COLOR(GXHostGetFrameBufferPixel(12, 12), kRed);
    GXTexObj source{};
    std::vector<uint8_t> blueImage = Solid(GX_TF_RGB565, 8, 8, kBlue);
    GXInitTexObj(&source, blueImage.data(), 8, 8, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
    DrawTextured(source);
    GXSetTexCopySrc(8, 8, 8, 8);
    GXSetTexCopyDst(8, 8, GX_TF_RGB565, GX_FALSE);
    GXCopyTex(copied.data(), GX_FALSE);
    DrawTextured(target);
    EXPECT_COLOR(GXHostGetFrameBufferPixel(12, 12), kBlue);
}

// A draw waits to be shaded until its pixels are read: what the CPU does
// between its call and the read (rewriting the texture's memory, loading
// another texture object in its slot, changing the stages) changes nothing
// of it, and the draw after those changes shades with them.
TEST_F(GXTextureCache, ADrawKeepsTheStateAndTexelsOfItsCall)
{
    std::vector<uint8_t> image = Solid(GX_TF_RGBA8, 8, 8, kRed);
    GXTexObj obj{};
    GXInitTexObj(&obj, image.data(), 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    DrawTextured(obj);
    std::vector<uint8_t> const blue = Solid(GX_TF_RGBA8, 8, 8, kBlue);
    std::copy(blue.begin(), blue.end(), image.begin());
    std::vector<uint8_t> white = Solid(GX_TF_RGBA8, 8, 8, GXColor{255, 255, 255, 255});
    GXTexObj other{};
    GXInitTexObj(&other, white.data(), 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXLoadTexObj(&other, GX_TEXMAP0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    EXPECT_COLOR(GXHostGetFrameBufferPixel(12, 12), kRed);

    DrawTextured(obj);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    std::copy(white.begin(), white.end(), image.begin());
    EXPECT_COLOR(GXHostGetFrameBufferPixel(12, 12), kBlue);
}

// A sampler reads the texels as they were when it was built: it stays valid
// and unchanged while the image is rewritten and the cache drops its entry.
TEST_F(GXTextureCache, ASamplerKeepsTheTexelsItWasBuiltOver)
{
    std::vector<uint8_t> image = Solid(GX_TF_RGBA8, 4, 4, kRed);
    GXTexObj obj{};
    GXInitTexObj(&obj, image.data(), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXHostTexSampler const before(obj);
    std::vector<uint8_t> const blue = Solid(GX_TF_RGBA8, 4, 4, kBlue);
    std::copy(blue.begin(), blue.end(), image.begin());
    GXHostTexSampler const after(obj);
    EXPECT_COLOR(before.Sample(0.5f, 0.5f, 0.0f), kRed);
    EXPECT_COLOR(after.Sample(0.5f, 0.5f, 0.0f), kBlue);
}

// Textures of 64 x 64 RGBA8 (16 KiB of stamp, 16 KiB decoded) past a
// budget of 1 MiB: the cache holds no more than its budget, drops the
// oldest, and counts what it holds; a texture used again after its drop
// decodes again; a lower budget drops at once.
TEST_F(GXTextureCache, TheCacheKeepsToItsBudgetAndCountsItsBytes)
{
    constexpr uint16_t kSide = 64;
    constexpr uint64_t kEntryBytes = 2ull * kSide * kSide * 4, kBudget = 1u << 20;
    GXHostSetTexCacheBudget(kBudget);
    uint64_t const nCount = kBudget / kEntryBytes + 8;
    std::vector<std::vector<uint8_t>> images;
    for (uint64_t i = 0; i < nCount; ++i) {
        images.push_back(Solid(GX_TF_RGBA8, kSide, kSide, GXColor{uint8_t(i), uint8_t(i >> 8), 7, 255}));
        GXTexObj obj{};
        GXInitTexObj(&obj, images.back().data(), kSide, kSide, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
        EXPECT_COLOR(GXHostSampleTexture(obj, 0.5f, 0.5f, 0.0f), (GXColor{uint8_t(i), uint8_t(i >> 8), 7, 255}));
        EXPECT_LE(GXHostGetTexCacheBytes(), kBudget);
    }
    EXPECT_EQ(GXHostGetTexCacheBytes(), kBudget) << "every held entry counted whole";
    EXPECT_EQ(GXHostGetTexCacheEntries(), kBudget / kEntryBytes);
    GXTexObj first{};
    GXInitTexObj(&first, images.front().data(), kSide, kSide, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    EXPECT_COLOR(GXHostSampleTexture(first, 0.5f, 0.5f, 0.0f), (GXColor{0, 0, 7, 255}));
    GXHostSetTexCacheBudget(4 * kEntryBytes);
    EXPECT_EQ(GXHostGetTexCacheEntries(), 4u);
    EXPECT_EQ(GXHostGetTexCacheBytes(), 4 * kEntryBytes);
}

// Samplers built and sampled on four threads at once over two textures, one
// of them rewritten between rounds on the main thread while no sampler of it
// is being built: every sample is the colour of its round.
TEST_F(GXTextureCache, SamplersBuiltOnSeveralThreadsAtOnceReadTheirOwnTexels)
{
    std::vector<uint8_t> fixed = Solid(GX_TF_RGB5A3, 16, 16, kRed);
    std::vector<uint8_t> changing = Solid(GX_TF_I8, 16, 16, GXColor{0, 0, 0, 0});
    GXTexObj fixedObj{}, changingObj{};
    GXInitTexObj(&fixedObj, fixed.data(), 16, 16, GX_TF_RGB5A3, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObj(&changingObj, changing.data(), 16, 16, GX_TF_I8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    for (uint8_t nRound = 0; nRound < 4; ++nRound) {
        uint8_t const v = static_cast<uint8_t>(nRound * 60);
        std::vector<uint8_t> const now = Solid(GX_TF_I8, 16, 16, GXColor{v, v, v, v});
        std::copy(now.begin(), now.end(), changing.begin());
        std::atomic<int> nWrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 50; ++i) {
                    GXHostTexSampler const a(fixedObj), b(changingObj);
                    float const s = float(t * 50 + i) / 37.0f;
                    GXColor const ca = a.Sample(s, s, 0.0f), cb = b.Sample(s, 1.0f - s, 0.0f);
                    if (ca.r != 255 || ca.b != 0 || cb.r != v || cb.a != v)
                        ++nWrong;
                }
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(nWrong.load(), 0) << "round " << int(nRound);
    }
}

} // namespace
