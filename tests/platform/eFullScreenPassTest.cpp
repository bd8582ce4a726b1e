// The orthographic screen set-up and the textured quad, drawn through the
// software pipeline.
#include "math/mVec3.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/TextureEncoder.h"
#include "tests/platform/FullScreenFixture.h"

#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

using P = eVideoPlatform;

using FullScreenPassTest = FullScreenTest;

TEST_F(FullScreenPassTest, SetOrthoLoadsTheScreenViewAndProjection)
{
    P::SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f);
    GXHostState const& state = GXHostGetState();
    Mtx44 expected;
    C_MTXOrtho(expected, -1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(state.projection[0], float(GX_ORTHOGRAPHIC));
    EXPECT_FLOAT_EQ(state.projection[1], expected[0][0]);
    EXPECT_FLOAT_EQ(state.projection[3], expected[1][1]);
    EXPECT_FLOAT_EQ(state.projection[5], expected[2][2]);
    EXPECT_EQ(std::memcmp(P::s_rstate.projection, state.projection, sizeof state.projection), 0);
    // The position matrix maps world (x, y, z) to view (x, -z, y).
    float const kView[3][4] = {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(state.posMtx[0][r][c], kView[r][c]) << r << ',' << c;
}

// World z runs up the screen: a quad over x -1..0 and z 0..1 covers the
// top-left quarter; the texture coordinates and the packed 0xRRGGBBAA
// colour reach the vertices in the documented order.
TEST_F(FullScreenPassTest, DrawQuadCoversItsScreenRectangle)
{
    Clear(0xFF000000u);
    // Stage 0 as register 0 times the rasterised colour, alpha register 0
    // times the constant alpha, set on the kit: the drawn colour follows the
    // register.
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_C0, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_A0, GX_CA_KONST, GX_CA_ZERO);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_1);
    P::SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f);
    GXHostClearRecord();
    eVideo::DrawQuad(-1.0f, 0.0f, 0.0f, 1.0f, mVec4{0.25f, 0.5f, 0.75f, 1.0f}, 0x20406080u);
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostDraw const& draw = GXHostGetDraws()[0];
    EXPECT_EQ(draw.primitive, GX_QUADS);
    EXPECT_EQ(draw.vtxFmt, GX_VTXFMT2);
    ASSERT_EQ(draw.vertices.size(), 4u);
    float const kPos[4][2] = {{-1, 0}, {0, 0}, {0, 1}, {-1, 1}};
    float const kTex[4][2] = {{0.25f, 1.0f}, {0.75f, 1.0f}, {0.75f, 0.5f}, {0.25f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        GXHostVertex const& v = draw.vertices[size_t(i)];
        EXPECT_EQ(v.pos[0], kPos[i][0]);
        EXPECT_EQ(v.pos[1], 0.0f);
        EXPECT_EQ(v.pos[2], kPos[i][1]);
        EXPECT_EQ(v.tex[0], kTex[i][0]);
        EXPECT_EQ(v.tex[1], kTex[i][1]);
        EXPECT_EQ((std::vector<int>{v.clr[0], v.clr[1], v.clr[2], v.clr[3]}),
                  (std::vector<int>{0x20, 0x40, 0x60, 0x80}));
    }
    ExpectImage([](int x, int y) -> Rgba {
        if (x == 319 || x == 320 || y == 227 || y == 228)
            return kSkip;
        // The stage takes its alpha from the colour register (white).
        return x < 320 && y < 228 ? Rgba{0x20, 0x40, 0x60, 0xFF} : Rgba{0, 0, 0, 0xFF};
    });
}

TEST_F(FullScreenPassTest, DrawQuadWithAFullDisplayListDrawsNothing)
{
    P::SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f);
    FillDisplayList();
    uint8_t const* pCursor = eDisplayList::s_pCurDisplayList->m_pCursor;
    P::eRenderState const before = P::s_rstate;
    GXHostClearRecord();
    eVideo::DrawQuad(-1.0f, -1.0f, 1.0f, 1.0f, mVec4{0, 0, 1, 1}, 0xFFFFFFFFu);
    EXPECT_EQ(GXHostGetCallCount(), 0u);
    EXPECT_TRUE(GXHostGetDraws().empty());
    EXPECT_EQ(eDisplayList::s_pCurDisplayList->m_pCursor, pCursor);
    EXPECT_EQ(std::memcmp(&before, &P::s_rstate, sizeof before), 0);
}

} // namespace

namespace {

// The shift of each quad's texture coordinates from the full-screen quad's,
// and its colour, from the recorded draw of nQuads quads.
struct DrawnQuad {
    float fShiftS, fShiftT;
    uint8_t clr[4];
};

std::vector<DrawnQuad> DrawnQuads(GXHostDraw const& draw)
{
    float const kTex[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    float const kPos[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<DrawnQuad> quads;
    for (size_t q = 0; q + 4 <= draw.vertices.size(); q += 4) {
        GXHostVertex const& first = draw.vertices[q];
        DrawnQuad quad{first.tex[0] - kTex[0][0], first.tex[1] - kTex[0][1], {}};
        std::memcpy(quad.clr, first.clr, 4);
        for (size_t i = 0; i < 4; ++i) {
            GXHostVertex const& v = draw.vertices[q + i];
            EXPECT_EQ(v.pos[0], kPos[i][0]);
            EXPECT_EQ(v.pos[2], kPos[i][1]);
            EXPECT_FLOAT_EQ(v.tex[0] - kTex[i][0], quad.fShiftS);
            EXPECT_FLOAT_EQ(v.tex[1] - kTex[i][1], quad.fShiftT);
            EXPECT_EQ(std::memcmp(v.clr, quad.clr, 4), 0);
        }
        quads.push_back(quad);
    }
    return quads;
}

TEST_F(FullScreenPassTest, BlurSpritesShiftFourCopiesInTheGivenColour)
{
    P::DrawBlurSprites(eColor(0x80102030u), 0.5f, 0.25f, 2.0f);
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostDraw const& draw = GXHostGetDraws()[0];
    ASSERT_EQ(draw.vertices.size(), 16u);
    std::vector<DrawnQuad> const quads = DrawnQuads(draw);
    float const kShift[4][2] = {{0.5f, 0.25f}, {-0.5f, 0.25f}, {0.5f, -0.25f}, {-0.5f, -0.25f}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quads[i].fShiftS, kShift[i][0]) << i;
        EXPECT_FLOAT_EQ(quads[i].fShiftT, kShift[i][1]) << i;
        EXPECT_EQ((std::vector<int>{quads[i].clr[0], quads[i].clr[1], quads[i].clr[2], quads[i].clr[3]}),
                  (std::vector<int>{0x10, 0x20, 0x30, 0x80}));
    }
    // Additive, destination alpha forced to 255 while drawing.
    GXHostState const& at = *draw.pState;
    EXPECT_EQ(at.blend[0], uint32_t(GX_BM_BLEND));
    EXPECT_EQ(at.blend[2], uint32_t(GX_BL_ONE));
    EXPECT_EQ(at.dstAlpha[0], 1u);
    EXPECT_EQ(at.dstAlpha[1], 255u);
    EXPECT_EQ(at.zMode[0], 0u);
    EXPECT_EQ(at.zMode[2], 0u);
    EXPECT_EQ(GXHostGetState().dstAlpha[0], 0u);
}

TEST_F(FullScreenPassTest, GaussianBlurWeighsNineCopiesByTheKernel)
{
    struct Case {
        float fIntensity;
        int grey[3][3];
    } const cases[] = {
        {4.0f, {{64, 128, 64}, {128, 255, 128}, {64, 128, 64}}},
        {1.0f, {{16, 32, 16}, {32, 64, 32}, {16, 32, 16}}},
        {0.1f, {{1, 3, 1}, {3, 6, 3}, {1, 3, 1}}},
        {-1.0f, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {std::nanf(""), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fIntensity);
        GXHostClearRecord();
        P::DrawGaussianBlurSprites(c.fIntensity, 0.5f, 0.25f, 2.0f);
        ASSERT_EQ(GXHostGetDraws().size(), 1u);
        ASSERT_EQ(GXHostGetDraws()[0].vertices.size(), 36u);
        std::vector<DrawnQuad> const quads = DrawnQuads(GXHostGetDraws()[0]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                DrawnQuad const& q = quads[size_t(i * 3 + j)];
                // Centred: the middle tap is the unshifted image.
                EXPECT_FLOAT_EQ(q.fShiftS, float(i - 1) * 0.5f);
                EXPECT_FLOAT_EQ(q.fShiftT, float(j - 1) * 0.25f);
                EXPECT_EQ((std::vector<int>{q.clr[0], q.clr[1], q.clr[2], q.clr[3]}),
                          (std::vector<int>{c.grey[i][j], c.grey[i][j], c.grey[i][j], 255}))
                    << i << ',' << j;
            }
    }
}

// Golden image: a 64 x 8 texture, black with one white column (texel 32),
// spread over the screen (10 pixels a texel) and blurred by one texel each
// way across: the column's band keeps the middle column of the kernel
// (32 + 64 + 32 = 128), its neighbours 16 + 32 + 16 = 64 each.
TEST_F(FullScreenPassTest, GaussianBlurImageSpreadsAColumnByTheKernel)
{
    Clear(0xFF000000u);
    std::vector<uint8_t> pixels = texture_encoder::Encode(GX_TF_RGBA8, 64, 8, [](uint32_t x, uint32_t) {
        return x == 32 ? GXColor{255, 255, 255, 255} : GXColor{0, 0, 0, 255};
    });
    GXTexObj texture;
    Describe(&texture, pixels, 64, 8);
    ApplyTexture(&texture);
    P::DrawGaussianBlurSprites(1.0f, 2.0f / 64.0f, 0.0f, 1.0f);
    // The frame buffer keeps colours in 6 bits: 2 steps.
    ExpectImage(
        [](int x, int) -> Rgba {
            if (x >= 310 && x < 320)
                return {64, 64, 64, 255};
            if (x >= 320 && x < 330)
                return {128, 128, 128, 255};
            if (x >= 330 && x < 340)
                return {64, 64, 64, 255};
            return {0, 0, 0, 255};
        },
        2);
}

// Golden image: the colour texture over a viewport of the left half, each
// texel a 5 x 19 block of pixels; the state is as before and the draw queue
// is told to apply its own again.
TEST_F(FullScreenPassTest, RestoreCopyBufferDrawsTheTextureOverTheViewport)
{
    Clear(0xFF000000u);
    auto const texel = [](int x, int y) {
        uint8_t const levels[5] = {0, 65, 130, 195, 255};
        return GXColor{levels[x % 5], levels[y % 5], levels[(x + y) % 5], 255};
    };
    std::vector<uint8_t> pixels =
        texture_encoder::Encode(GX_TF_RGBA8, 64, 24, [&](uint32_t x, uint32_t y) { return texel(int(x), int(y)); });
    GXTexObj texture;
    Describe(&texture, pixels, 64, 24);
    eViewport const left(0, 0, 320, 480);
    eVideo::SetViewport(&left);
    P::SetZMode(true, true, GX_LEQUAL);
    P::SetAlphaBlendEnable(true);
    P::SetBlendMode(1);
    eCameraBins::s_nLastSortFlags = 0x1234;
    GXHostClearRecord();
    P::eRenderState const before = P::s_rstate;

    P::RestoreCopyBuffer(&texture, nullptr);

    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostState const& at = *GXHostGetDraws()[0].pState;
    EXPECT_EQ(at.numTevStages, 1u);
    EXPECT_EQ(at.numTexGens, 1u);
    EXPECT_EQ(at.blend[0], uint32_t(GX_BM_NONE));
    EXPECT_EQ(at.zMode[0], 0u);
    EXPECT_EQ(at.zMode[2], 0u);
    EXPECT_EQ(at.zTexture[0], uint32_t(GX_ZT_DISABLE));
    ExpectImage([&](int x, int y) -> Rgba {
        if (x >= 320)
            return {0, 0, 0, 255};
        GXColor const c = texel(x / 5, y / 19);
        return {c.r, c.g, c.b, 255};
    });
    EXPECT_EQ(std::memcmp(&before, &P::s_rstate, sizeof before), 0);
    EXPECT_EQ(std::memcmp(GXHostGetState().projection, before.projection, sizeof before.projection), 0);
    EXPECT_EQ(GXHostGetState().zMode[1], uint32_t(GX_LEQUAL));
    EXPECT_EQ(GXHostGetState().blend[0], uint32_t(GX_BM_BLEND));
    EXPECT_EQ(eCameraBins::s_nLastSortFlags, 0xFFFFu);
}

// With a depth texture: a second stage reads it with no colour, the depth
// compare comes after texturing, z-texturing replaces depth and depth is
// written whatever it was; everything is back after the pass.
TEST_F(FullScreenPassTest, RestoreCopyBufferWritesTheDepthTextureIntoDepth)
{
    std::vector<uint8_t> colour(64 * 64 * 4), depth(64 * 64 * 4);
    GXTexObj colourTexture, depthTexture;
    Describe(&colourTexture, colour, 64, 64);
    GXInitTexObj(&depthTexture, depth.data(), 64, 64, GX_TF_Z24X8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    P::SetZMode(false, true, GX_LEQUAL);
    GXHostClearRecord();
    P::RestoreCopyBuffer(&colourTexture, &depthTexture);
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostState const& at = *GXHostGetDraws()[0].pState;
    EXPECT_EQ(at.numTevStages, 2u);
    EXPECT_EQ(at.tev[1].chan, uint32_t(GX_COLOR_NULL));
    EXPECT_EQ(at.tev[1].map, 1u);
    EXPECT_EQ(at.texMaps[1].pImage, depth.data());
    EXPECT_EQ(at.zTexture[0], uint32_t(GX_ZT_REPLACE));
    EXPECT_EQ(at.zTexture[1], uint32_t(GX_TF_Z24X8));
    EXPECT_EQ((std::vector<uint32_t>{at.zMode[0], at.zMode[1], at.zMode[2]}),
              (std::vector<uint32_t>{1, uint32_t(GX_ALWAYS), 1}));
    EXPECT_EQ(at.zCompBeforeTex, 0u);
    GXHostState const& after = GXHostGetState();
    EXPECT_EQ(after.zTexture[0], uint32_t(GX_ZT_DISABLE));
    EXPECT_EQ(after.zCompBeforeTex, 1u);
    EXPECT_EQ((std::vector<uint32_t>{after.zMode[0], after.zMode[1], after.zMode[2]}),
              (std::vector<uint32_t>{1, uint32_t(GX_LEQUAL), 0}));
}

// A full display list: none of the passes draws or changes anything, the
// projection included.
TEST_F(FullScreenPassTest, PassesWithAFullDisplayListChangeNothing)
{
    std::vector<uint8_t> colour(64 * 64 * 4);
    GXTexObj texture;
    Describe(&texture, colour, 64, 64);
    void (*const passes[])(GXTexObj const*) = {
        [](GXTexObj const* p) { P::RestoreCopyBuffer(p, p); },
        [](GXTexObj const*) { P::DrawBlurSprites(eColor(0xFFFFFFFFu), 1.0f, 1.0f, 1.0f); },
        [](GXTexObj const*) { P::DrawGaussianBlurSprites(4.0f, 1.0f, 1.0f, 1.0f); },
    };
    FillDisplayList();
    eCameraBins::s_nLastSortFlags = 0x1234;
    P::eRenderState const before = P::s_rstate;
    for (auto const pass : passes) {
        GXHostClearRecord();
        pass(&texture);
        EXPECT_EQ(GXHostGetCallCount(), 0u);
        EXPECT_EQ(std::memcmp(&before, &P::s_rstate, sizeof before), 0);
        EXPECT_EQ(eCameraBins::s_nLastSortFlags, 0x1234u);
    }
}

} // namespace

namespace {

using StencilPassTest = FullScreenTest;

// The copies recorded into one destination.
size_t CopiesInto(void const* pDest)
{
    size_t n = 0;
    for (GXHostCopy const& copy : GXHostGetCopies())
        n += copy.pDest == pDest;
    return n;
}

TEST_F(StencilPassTest, EnableStencilOpensOnePassAFrame)
{
    P::s_nCurStencilState = 0;
    P::EnableStencil(false);
    EXPECT_EQ(P::s_nCurStencilState, 0);
    EXPECT_EQ(GXHostGetCallCount(), 0u);

    P::SetZMode(true, true, GX_LEQUAL);
    P::EnableStencil(true);
    P::EnableStencil(true);
    P::EnableStencil(false);
    EXPECT_EQ(P::s_nCurStencilState, 1);
    ASSERT_EQ(GXHostGetCopies().size(), 1u) << "the frame is saved once";
    GXHostCopy const& copy = GXHostGetCopies()[0];
    EXPECT_EQ(copy.pDest, P::s_pBufferCopy);
    EXPECT_TRUE(copy.clear);
    EXPECT_EQ((std::vector<int>{copy.clearColor.r, copy.clearColor.g, copy.clearColor.b, copy.clearColor.a}),
              (std::vector<int>{0, 0, 0, 0}));
    GXHostState const& kit = GXHostGetState();
    // Counting without destination alpha, depth kept (writes off).
    EXPECT_EQ(kit.pixelFmt[0], uint32_t(GX_PF_RGB8_Z24));
    EXPECT_EQ(kit.zMode[2], 0u);
    EXPECT_EQ(kit.copyFilterVertical, 0u);
    EXPECT_EQ((std::vector<uint32_t>{kit.texCopySrc[2], kit.texCopySrc[3], kit.texCopyDst[2]}),
              (std::vector<uint32_t>{640, 456, uint32_t(GX_TF_RGBA8)}));
    EXPECT_EQ(Find("GXPixModeSync") != nullptr, true);
    P::s_nCurStencilState = 0;
}

TEST_F(StencilPassTest, ApplyStencilTextureWithNoPassAddsNoStage)
{
    P::s_nCurStencilState = 0;
    P::eRenderState const before = P::s_rstate;
    P::ApplyStencilTexture(0);
    EXPECT_EQ(GXHostGetCallCount(), 0u);
    EXPECT_EQ(std::memcmp(&before, &P::s_rstate, sizeof before), 0);
}

// One whole pass: the frame saved and cleared with its depth kept, the
// counts drawn, the stencil image taken and the saved frame drawn back over
// the whole screen (golden image); a further EnableStencil, with either
// flag, opens a new pass.
TEST_F(StencilPassTest, OneFullPassRestoresTheFrameAndAppliesTheImage)
{
    FramePattern const pattern;
    pattern.Draw();
    P::s_nCurStencilState = 0;
    P::EnableStencil(true);
    Rgba const cleared = Pixel(100, 100);
    EXPECT_EQ((std::vector<int>{cleared.r, cleared.g, cleared.b}), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(GXHostGetFrameBufferDepth(100, 100), FramePattern::Depth(5, 5));
    for (auto [x, y] : {std::pair{0, 0}, std::pair{333, 222}, std::pair{639, 455}}) {
        GXColor const c = GXHostDecodeTexel(static_cast<uint8_t const*>(P::s_pBufferCopy), 640, GX_TF_RGBA8,
                                            uint32_t(x), uint32_t(y));
        Rgba const e = FramePattern::At(x, y);
        EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{e.r, e.g, e.b, e.a})) << x << ',' << y;
    }
    // The counts: a quad over the bottom-left quarter.
    P::SetTextures(nullptr, nullptr, nullptr, nullptr);
    P::SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f);
    eVideo::DrawQuad(-1.0f, -1.0f, 0.0f, 0.0f, mVec4{0, 0, 1, 1}, 0x4182C3FFu);
    eViewport const small(0, 0, 100, 100);
    eVideo::SetViewport(&small);
    GXHostClearRecord();
    P::eRenderState& rs = P::s_rstate;
    rs.nNumTevStages = rs.nNextTevStage = rs.nNextTexMap = rs.nNextTexCoord = rs.nNumTexGens = 0;

    P::ApplyStencilTexture(0);

    EXPECT_EQ(P::s_nCurStencilState, 2);
    ASSERT_EQ(CopiesInto(P::s_pStencil), 1u);
    EXPECT_FALSE(GXHostGetCopies()[0].clear);
    EXPECT_EQ(Calls("GXSetTexCopyDst").back().args[2], double(GX_TF_RGB565));
    for (auto [x, y, r, g, b] : {std::tuple{10, 400, 65, 130, 195}, std::tuple{600, 10, 0, 0, 0}}) {
        GXColor const c =
            GXHostDecodeTexel(static_cast<uint8_t const*>(P::s_pStencil), 640, GX_TF_RGB565, uint32_t(x), uint32_t(y));
        EXPECT_NEAR(c.r, r, 4) << x << ',' << y;
        EXPECT_NEAR(c.g, g, 4) << x << ',' << y;
        EXPECT_NEAR(c.b, b, 4) << x << ',' << y;
    }
    GXHostState const& kit = GXHostGetState();
    EXPECT_EQ(kit.pixelFmt[0], uint32_t(GX_PF_RGBA6_Z24));
    EXPECT_EQ(kit.copyFilterVertical, 1u);
    EXPECT_EQ(P::s_viewport, eViewport(0, 0, 640, 480));
    pattern.ExpectFrame();
    // One stage with the stencil image, after the pass put the state back.
    EXPECT_EQ(rs.nNumTevStages, 1);
    EXPECT_EQ(kit.texMaps[0].pImage, P::s_pStencil);

    // The image is taken once; the next EnableStencil starts again.
    GXHostClearRecord();
    P::ApplyStencilTexture(1);
    EXPECT_EQ(GXHostGetCopies().size(), 0u);
    EXPECT_EQ(rs.nNumTevStages, 2);
    P::EnableStencil(false);
    EXPECT_EQ(P::s_nCurStencilState, 1);
    EXPECT_EQ(CopiesInto(P::s_pBufferCopy), 1u);
    P::s_nCurStencilState = 0;
}

} // namespace

namespace {

// After the restore the depth buffer under the drawn area holds the depth
// texture's values, whatever depth test and writes were set before.
TEST_F(FullScreenPassTest, RestoreCopyBufferLeavesTheDepthTexturesValues)
{
    Clear(0xFF000000u);
    uint32_t (*const depth)(int, int) = [](int x, int y) {
        return uint32_t(x * 0x0F0F01 + y * 0x010203 + 0x42) & 0xFFFFFFu;
    };
    std::vector<uint8_t> depthBytes = SpellZ24X8(16, 8, depth);
    std::vector<uint8_t> colour = texture_encoder::Encode(GX_TF_RGBA8, 16, 8, [](uint32_t x, uint32_t y) {
        return GXColor{uint8_t(x * 16), uint8_t(y * 32), 65, 255};
    });
    GXTexObj colourTexture, depthTexture;
    Describe(&colourTexture, colour, 16, 8);
    GXInitTexObj(&depthTexture, depthBytes.data(), 16, 8, GX_TF_Z24X8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&depthTexture, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    P::SetZMode(false, true, GX_LESS);
    P::RestoreCopyBuffer(&colourTexture, &depthTexture);
    int nBad = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint32_t const nExpected = depth(x / 40, y / 57);
            uint32_t const nDepth = GXHostGetFrameBufferDepth(uint32_t(x), uint32_t(y));
            if (nDepth != nExpected && nBad++ < 5)
                ADD_FAILURE() << "depth at " << x << ',' << y << " is " << nDepth << " not " << nExpected;
        }
    EXPECT_EQ(nBad, 0);
}

} // namespace
