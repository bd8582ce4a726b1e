// Row passes (stages shaded a row at a time) against the general per-pixel
// path: the same frame, pixel for pixel, on a table of stage programs,
// textures, wraps, filters, blends, pixel formats and box edges, and which
// triangles take the row pass.
#include "sdk/gx.h"
#include "tests/fixtures/FrameBufferCapture.h"
#include "tests/fixtures/GXScreenSpace.h"
#include "tests/fixtures/TextureEncoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Odd and power-of-two sizes, an RGBA8 image and two intensity planes.
std::vector<uint8_t> const& ColorImage()
{
    // Built once on first use and kept for the whole run, so texture objects can go on pointing at
    // it. Red wraps past 255 (x = 36, y = 22 gives 274, stored as 18), while alpha runs from 40 to
    // 220 without wrapping.
    static std::vector<uint8_t> const s_image =
        texture_encoder::Encode(GX_TF_RGBA8, 37, 23, [](uint32_t x, uint32_t y) {
            return GXColor{uint8_t(x * 7 + y), uint8_t(y * 11), uint8_t((x ^ y) * 5), uint8_t(40 + x * 5)};
        });
    return s_image;
}

// Two sizes exist: 64 x 48 returns the large plane and any other size the 32 x 24 one, so a caller
// must not describe a larger texture over the small plane.
std::vector<uint8_t> const& Plane(uint32_t w, uint32_t h)
{
    static std::vector<uint8_t> const s_big = texture_encoder::Encode(GX_TF_I8, 64, 48, [](uint32_t x, uint32_t y) {
        return GXColor{uint8_t(x * 13 + y * 3), 0, 0, 0};
    });
    static std::vector<uint8_t> const s_small = texture_encoder::Encode(GX_TF_I8, 32, 24, [](uint32_t x, uint32_t y) {
        // The sum is unsigned and the cast keeps its low byte: x = 31, y = 0 gives 255 - 279 =
        // -24, stored as 232.
        return GXColor{uint8_t(255 - x * 9 + y * 5), 0, 0, 0};
    });
    return w == 64 && h == 48 ? s_big : s_small;
}

// Both axes share one wrap, and minifying and magnifying share one filter. The cast only satisfies
// the SDK's signature. The texture object keeps the pointer rather than the texels, so pImage has
// to outlive the draws.
void LoadTexture(GXTexObj& obj, GXTexMapID map, void const* pImage, uint16_t w, uint16_t h, GXTexFmt format,
                 GXTexWrapMode wrap, GXTexFilter filter)
{
    GXInitTexObj(&obj, const_cast<void*>(pImage), w, h, format, wrap, wrap, GX_FALSE);
    GXInitTexObjLOD(&obj, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, map);
}

// A w x h quad at (x, y), coordinates s0..s1 and t0..t1 on both texture
// coordinates, one colour.
void Quad(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
          GXColor c = GXColor{255, 255, 255, 255})
{
    // Depth and colour are the same at all four corners, s changes only with x and t only with y.
    // Every pixel of a row therefore has the same t and the same colour, which is what lets a row
    // be shaded in one pass.
    auto const vertex = [&](float px, float py, float s, float t) {
        GXPosition3f32(px, py, -0.25f);
        GXColor4u8(c.r, c.g, c.b, c.a);
        GXTexCoord2f32(s, t);
    };
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    vertex(x, y, s0, t0);
    vertex(x + w, y, s1, t0);
    vertex(x + w, y + h, s1, t1);
    vertex(x, y + h, s0, t1);
    GXEnd();
}

// A background of colours varying pixel to pixel, for the blends to read.
void Background()
{
    // Also used as a case of its own ("a varying colour"), where the corner colours are what keeps
    // the row pass away; the texture coordinate stays at 0, 0 throughout.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXColor const c[4] = {{200, 10, 90, 30}, {20, 220, 40, 250}, {90, 60, 250, 120}, {10, 130, 20, 200}};
    float const xy[4][2] = {{0, 0}, {640, 0}, {640, 456}, {0, 456}};
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(xy[i][0], xy[i][1], -0.5f);
        GXColor4u8(c[i].r, c[i].g, c[i].b, c[i].a);
        GXTexCoord2f32(0, 0);
    }
    GXEnd();
}

// Two textures through coordinates 0 and 1 (both from texture coordinate
// 0), read by stages 0 and 1; textures[0] on map 0, textures[1] on map 1.
void TwoTextureStages()
{
    // Both coordinates carry the same values, but maps of different sizes turn them into different
    // texels. The caller loads the maps; this sets only the stages and their registers.
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_CPREV, GX_CC_TEXC, GX_CC_TEXA, GX_CC_RASC);
    // The result is (d - mix + 128) x 2, left unclamped to exercise signed values: a vertex colour
    // of 50 against a mix of 200 gives (50 - 200 + 128) x 2 = -44, which register 1 has to hold as
    // a negative.
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_SCALE_2, GX_FALSE, GX_TEVREG1);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_APREV, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO);
    // Alpha is (mix - 128) / 2, clamped, so it lies between 0 and 63; a mix of 200 gives 36.
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_DIVIDE_2, GX_TRUE, GX_TEVPREV);
    GXSetNumTevStages(3);
    // Stage 2 takes the unclamped register 1 back and clamps it.
    GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C1);
    // Four times the register, then clamped: -44 becomes -176 and ends as 0, and 100 becomes 400
    // and ends as 255.
    GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE2, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    // Register 0's alpha, 90, is the weight by which stage 1 mixes the previous alpha with the
    // texel's, about a third of the texel.
    GXSetTevColorS10(GX_TEVREG0, GXColorS10{-300, 40, 700, 90});
}

// The movie's conversion: a full-range Y plane and half-size Cb and Cr
// planes, linear, through four stages with konstants and a signed
// register, into colour without alpha updates, blended one and zero.
void MovieStages(GXTexObj (&obj)[3], float w, float h)
{
    // Quad still sends a colour for each vertex, but no stage reads it: all four orders name
    // GX_COLOR_NULL.
    GXSetNumChans(0);
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    LoadTexture(obj[0], GX_TEXMAP0, Plane(64, 48).data(), 64, 48, GX_TF_I8, GX_CLAMP, GX_LINEAR);
    LoadTexture(obj[1], GX_TEXMAP1, Plane(32, 24).data(), 32, 24, GX_TF_I8, GX_CLAMP, GX_LINEAR);
    // The large plane's data described as 32 x 24: at one byte a texel it reads the first 768 of
    // 3072 bytes, which gives this map other texels than map 1.
    LoadTexture(obj[2], GX_TEXMAP2, Plane(64, 48).data(), 32, 24, GX_TF_I8, GX_CLAMP, GX_LINEAR);
    GXSetNumTevStages(4);
    // These offsets take out the planes' midpoint. For red, a texel of 128 on map 2 adds 128 x 180
    // / 256 = 90, doubled to 180; with 100 on map 0, stage 2 halves the sum to 140, and stage 3
    // gives (140 - 90) x 2 = 100, the value of map 0 again.
    GXSetTevColorS10(GX_TEVREG0, GXColorS10{-90, 0, -114, 135});
    GXSetTevKColor(GX_KCOLOR0, GXColor{0, 0, 226, 88});
    GXSetTevKColor(GX_KCOLOR1, GXColor{179, 0, 0, 182});
    // In stage 3 this konstant selects rather than scales: 255 in red and blue takes the previous
    // colour, 0 in green takes the previous alpha. Green is thus computed in the alpha channel
    // through the first three stages and joins the colour only at the end.
    GXSetTevKColor(GX_KCOLOR2, GXColor{255, 0, 255, 128});
    struct Stage {
        GXTexCoordID coord;
        GXTexMapID map;
        GXTevKColorSel kc;
        GXTevKAlphaSel ka;
        GXTevColorArg c[4];
        GXTevScale cs;
        GXBool clamp;
        GXTevAlphaArg a[4];
        GXTevOp aop;
        GXTevScale as;
    };
    // The first three stages stay unclamped because their partial sums may go negative: in alpha,
    // 135 less 88/256 and then 182/256 of the two half-size planes falls below 0 for bright
    // texels. Only the last stage clamps.
    Stage const stages[4] = {
        {GX_TEXCOORD1,
         GX_TEXMAP1,
         GX_TEV_KCSEL_K0,
         GX_TEV_KASEL_K0_A,
         {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO},
         GX_CS_SCALE_1,
         GX_FALSE,
         {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_A0},
         GX_TEV_SUB,
         GX_CS_SCALE_1},
        {GX_TEXCOORD1,
         GX_TEXMAP2,
         GX_TEV_KCSEL_K1,
         GX_TEV_KASEL_K1_A,
         {GX_CC_CPREV, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO},
         GX_CS_SCALE_2,
         GX_FALSE,
         {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_APREV},
         GX_TEV_SUB,
         GX_CS_SCALE_1},
        {GX_TEXCOORD0,
         GX_TEXMAP0,
         GX_TEV_KCSEL_K2,
         GX_TEV_KASEL_1,
         {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV},
         GX_CS_DIVIDE_2,
         GX_FALSE,
         {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_APREV},
         GX_TEV_ADD,
         GX_CS_DIVIDE_2},
        {GX_TEXCOORD_NULL,
         GX_TEXMAP_NULL,
         GX_TEV_KCSEL_K2,
         GX_TEV_KASEL_K2_A,
         {GX_CC_APREV, GX_CC_CPREV, GX_CC_KONST, GX_CC_C0},
         GX_CS_SCALE_2,
         GX_TRUE,
         {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV},
         GX_TEV_ADD,
         GX_CS_SCALE_1},
    };
    for (int i = 0; i < 4; ++i) {
        auto const stage = GXTevStageID(i);
        Stage const& s = stages[i];
        GXSetTevOrder(stage, s.coord, s.map, GX_COLOR_NULL);
        GXSetTevKColorSel(stage, s.kc);
        GXSetTevKAlphaSel(stage, s.ka);
        GXSetTevColorIn(stage, s.c[0], s.c[1], s.c[2], s.c[3]);
        // Each stage writes GX_TEVPREV, so the table's order is the order of the calculation.
        // Colour adds in every stage; alpha takes its operation from the table, since the first
        // two stages subtract.
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, s.cs, s.clamp, GX_TEVPREV);
        GXSetTevAlphaIn(stage, s.a[0], s.a[1], s.a[2], s.a[3]);
        GXSetTevAlphaOp(stage, s.aop, GX_TB_ZERO, s.as, s.clamp, GX_TEVPREV);
    }
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    // The frame keeps the background's alpha here, and the test compares alpha too, so a row pass
    // that wrote it would show up.
    GXSetAlphaUpdate(GX_FALSE);
    Quad(0, 0, w, h, 0, 0, 1, 1);
}

struct Case {
    char const* pName;
    // All or nothing: either every triangle of the case takes the row pass or none does.
    bool bRowPass; // the case's triangles take the row pass
    std::function<void(GXTexObj (&)[3])> draw;
};

// The case drawn over the background with the fast paths on or off: the
// frame, and the row passes of the case's own draws.
std::vector<GXColor> Draw(Case const& c, bool bFast, uint64_t& nRowPassed, uint64_t& nTriangles)
{
    GXHostReset();
    // The background comes before the fast-path switch and the first reading of the counters, so
    // both runs blend over the same pixels and its triangles are not counted.
    GXScreenSpaceSetUpVertexColours(false);
    Background();
    GXTexObj obj[3]{};
    // Gives the vertex layout and a textured starting state; the cases then load their own maps
    // and stages over it.
    GXScreenSpaceSetUpTextured(obj[0], const_cast<uint8_t*>(ColorImage().data()), 37, 23, GX_REPEAT, GX_REPEAT);
    GXHostSetRasterFastPaths(bFast);
    GXHostRasterCounts const before = GXHostGetRasterCounts();
    c.draw(obj);
    GXHostRasterCounts const after = GXHostGetRasterCounts();
    nRowPassed = after.nRowPassed - before.nRowPassed;
    // The sum of all the ways a triangle can be drawn, as differences across the case's draws.
    // Adding each later count before subtracting its earlier one keeps the unsigned running sum
    // from dropping below zero.
    nTriangles = nRowPassed + after.nShaded - before.nShaded + after.nSpanned - before.nSpanned + after.nCopied -
        before.nCopied + after.nFilled - before.nFilled;
    return CaptureFrameBuffer(false).color;
}

TEST(RowPassTest, RowPassesEqualTheGeneralPathPixelForPixel)
{
    // Has to run first in a case: it sets the orders and inputs of all three stages, and would
    // overwrite a change a case made to them earlier.
    auto const colorAndPlane = [](GXTexObj(&o)[3], GXTexWrapMode wrap, GXTexFilter filter) {
        LoadTexture(o[0], GX_TEXMAP0, ColorImage().data(), 37, 23, GX_TF_RGBA8, wrap, filter);
        LoadTexture(o[1], GX_TEXMAP1, Plane(32, 24).data(), 32, 24, GX_TF_I8, wrap, filter);
        TwoTextureStages();
    };
    Case const cases[] = {
        {"the movie's conversion, scaled 640 x 480 to the buffer", true,
         [](GXTexObj(&o)[3]) { MovieStages(o, 640, 456); }},
        {"the movie's conversion on a box of odd size and place", true,
         [](GXTexObj(&o)[3]) {
             // Leaves columns 3 to 133 and rows 5 to 74 of a 200 x 101 quad, so the scissor cuts
             // all four sides and rows start partway into the texture.
             GXSetScissor(3, 5, 131, 70);
             MovieStages(o, 200, 101);
         }},
        {"three stages, clamped wrap, linear", true,
         [&](GXTexObj(&o)[3]) {
             colorAndPlane(o, GX_CLAMP, GX_LINEAR);
             // Coordinates run past both ends of 0 to 1 on each axis, so the clamp acts at all
             // four edges of the texture.
             Quad(101, 57, 150, 77, -0.3f, -0.2f, 1.4f, 1.9f, GXColor{200, 100, 50, 120});
         }},
        {"three stages, repeat of an odd size, nearest", true,
         [&](GXTexObj(&o)[3]) {
             colorAndPlane(o, GX_REPEAT, GX_NEAR);
             // s covers 5.7 repeats, about 211 texels over 129 pixels, so a row skips texels and
             // crosses the seam of the 37-texel width several times.
             Quad(7, 300, 129, 65, -2.3f, 0.1f, 3.4f, 2.9f, GXColor{90, 200, 250, 30});
         }},
        {"three stages, mirror, linear, into RGBA6 dithered, subtracted", true,
         [&](GXTexObj(&o)[3]) {
             colorAndPlane(o, GX_MIRROR, GX_LINEAR);
             GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
             GXSetDither(GX_TRUE);
             GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
             Quad(300, 20, 257, 190, -1.5f, -1.1f, 2.5f, 3.1f, GXColor{255, 128, 0, 255});
         }},
        {"three stages, swapped channels, blended, alpha compared, destination alpha", true,
         [&](GXTexObj(&o)[3]) {
             colorAndPlane(o, GX_REPEAT, GX_LINEAR);
             // Red reads blue, green reads alpha, blue reads red and alpha reads green, for stage
             // 0's texel and vertex colour alike: (30, 240, 170, 200) enters as (170, 200, 30,
             // 240).
             GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_BLUE, GX_CH_ALPHA, GX_CH_RED, GX_CH_GREEN);
             GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP1, GX_TEV_SWAP1);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_INVSRCCLR, GX_LO_CLEAR);
             // Passes 0 and anything above 60. Stage 1 keeps alpha at 63 or less, so what passes
             // is 0 and 61 to 63, and rows contain both kept and dropped pixels.
             GXSetAlphaCompare(GX_GREATER, 60, GX_AOP_OR, GX_EQUAL, 0);
             GXSetDstAlpha(GX_TRUE, 99);
             Quad(0, 0, 640, 456, 0.0f, 0.0f, 5.0f, 7.0f, GXColor{30, 240, 170, 200});
         }},
        {"three stages into RGB565, logic op", true,
         [&](GXTexObj(&o)[3]) {
             colorAndPlane(o, GX_CLAMP, GX_NEAR);
             GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
             GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_XOR);
             // The smallest box, one pixel; the next quad starts at x = 600 and is 65 wide, so it
             // runs past the 640-pixel edge and is cut to 40.
             Quad(1, 1, 1, 1, 0.2f, 0.3f, 0.9f, 0.8f, GXColor{1, 2, 3, 4});
             Quad(600, 400, 65, 3, 0.2f, 0.3f, 0.9f, 0.8f, GXColor{1, 2, 3, 4});
         }},
        {"a stage reading a texture without a coordinate", true,
         [&](GXTexObj(&o)[3]) {
             colorAndPlane(o, GX_REPEAT, GX_LINEAR);
             GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP1, GX_COLOR0A0);
             Quad(50, 50, 100, 100, 0.0f, 0.0f, 1.0f, 1.0f, GXColor{9, 99, 199, 255});
         }},
        // The row pass stands aside where a row's pixels read more than
        // their texels: a varying colour, perspective-free coordinates that
        // step in both axes, a depth compare, fog.
        {"a varying colour", false,
         [&](GXTexObj(&o)[3]) {
             colorAndPlane(o, GX_REPEAT, GX_LINEAR);
             Background();
         }},
        {"coordinates stepping across", false,
         [&](GXTexObj(&o)[3]) {
             colorAndPlane(o, GX_REPEAT, GX_LINEAR);
             GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
             // Each row is x, y, s, t. The triangle is skewed so that t also grows along a row, by
             // about 0.0066 a pixel, and no single t serves a whole row.
             float const v[3][4] = {{10, 10, 0, 0}, {300, 40, 1, 2}, {40, 300, 3, 1}};
             for (auto const& p : v) {
                 GXPosition3f32(p[0], p[1], -0.25f);
                 GXColor4u8(255, 255, 255, 255);
                 GXTexCoord2f32(p[2], p[3]);
             }
             GXEnd();
         }},
        {"depth compared", false,
         [&](GXTexObj(&o)[3]) {
             colorAndPlane(o, GX_REPEAT, GX_LINEAR);
             GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
             Quad(101, 57, 150, 77, 0, 0, 1, 1);
         }},
        {"fogged", false,
         [&](GXTexObj(&o)[3]) {
             colorAndPlane(o, GX_REPEAT, GX_LINEAR);
             GXSetFog(GX_FOG_ORTHO_LIN, 0.0f, 1.0f, 0.0f, 1.0f, GXColor{255, 0, 0, 255});
             Quad(101, 57, 150, 77, 0, 0, 1, 1);
         }},
    };
    for (Case const& c : cases) {
        uint64_t nFastRows = 0, nFastAll = 0, nGeneralRows = 0, nGeneralAll = 0;
        std::vector<GXColor> const a = Draw(c, true, nFastRows, nFastAll);
        std::vector<GXColor> const b = Draw(c, false, nGeneralRows, nGeneralAll);
        EXPECT_EQ(nGeneralRows, 0u) << c.pName;
        // Without this, a case that drew nothing would pass the next check as 0 equal to 0.
        EXPECT_GT(nFastAll, 0u) << c.pName;
        EXPECT_EQ(nFastRows, c.bRowPass ? nFastAll : 0u) << c.pName;
        // Differing pixels are counted and checked once, so a failing case gives one message with
        // its extent instead of one for each pixel.
        size_t nDiffer = 0;
        for (size_t i = 0; i < a.size(); ++i)
            nDiffer += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a;
        EXPECT_EQ(nDiffer, 0u) << c.pName;
    }
    // The last draw left the fast paths off; the reset keeps that from reaching later tests.
    GXHostReset();
}

} // namespace
