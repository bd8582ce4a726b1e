// The rasteriser's fast paths (copies of texels, fills) against its general
// per-pixel path: the same frame, colour and depth, pixel for pixel, on a
// table of states, and the path each state takes.
#include "sdk/gx.h"
#include "tests/fixtures/FrameBufferCapture.h"
#include "tests/fixtures/GXScreenSpace.h"
#include "tests/fixtures/TextureEncoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr uint16_t kTexW = 37, kTexH = 23; // odd sizes

GXColor TexelAt(uint32_t x, uint32_t y)
{
    return GXColor{uint8_t(x * 7 + y), uint8_t(y * 11), uint8_t((x ^ y) * 5), uint8_t(40 + x * 5)};
}

GXColor DepthTexelAt(uint32_t x, uint32_t y) { return GXColor{0, uint8_t(x * 3), uint8_t(y * 9), uint8_t(x + y)}; }

std::vector<uint8_t>& Image()
{
    static std::vector<uint8_t> s_image = texture_encoder::Encode(GX_TF_RGBA8, kTexW, kTexH, TexelAt);
    return s_image;
}

std::vector<uint8_t>& DepthImage()
{
    static std::vector<uint8_t> s_image = texture_encoder::Encode(GX_TF_Z24X8, kTexW, kTexH, DepthTexelAt);
    return s_image;
}

void Vertex(float x, float y, float z, GXColor c, float s, float t)
{
    GXPosition3f32(x, y, z);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXTexCoord2f32(s, t);
}

// A quad of w x h pixels at (x, y) with texture coordinates s0..s1 and
// t0..t1, one colour.
void Quad(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
          GXColor c = GXColor{255, 255, 255, 255}, float z = -0.25f)
{
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(x, y, z, c, s0, t0);
    Vertex(x + w, y, z, c, s1, t0);
    Vertex(x + w, y + h, z, c, s1, t1);
    Vertex(x, y + h, z, c, s0, t1);
    GXEnd();
}

// A background that differs from pixel to pixel in colour and depth, shaded
// by the general path either way.
void Background()
{
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(0, 0, -0.1f, GXColor{200, 10, 90, 30}, 0, 0);
    Vertex(640, 0, -0.6f, GXColor{20, 220, 40, 250}, 0, 0);
    Vertex(640, 456, -0.9f, GXColor{90, 60, 250, 120}, 0, 0);
    Vertex(0, 456, -0.3f, GXColor{10, 130, 20, 200}, 0, 0);
    GXEnd();
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
}

// One texture stage passing the texel on (colour and alpha), its filter
// nearest or linear, wrapping by `wrap`.
void TextureStage(GXTexObj& obj, GXTexFilter filter, GXTexWrapMode wrap = GX_CLAMP)
{
    GXScreenSpaceSetUpTextured(obj, Image().data(), kTexW, kTexH, wrap, wrap, filter);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
}

// A 32 x 32 mipmapped RGBA8 image, its levels in colours of their own.
std::vector<uint8_t>& MipImage()
{
    static std::vector<uint8_t> s_image =
        texture_encoder::Encode(GX_TF_RGBA8, 32, 32, 6, [](uint32_t n, uint32_t x, uint32_t y) {
            return GXColor{uint8_t(n * 40 + x), uint8_t(y * 7), uint8_t(200 - n * 30), uint8_t(100 + x + y)};
        });
    return s_image;
}

// A floor seen in perspective: a quad from 1 to 10 units in front of the
// eye, its texture repeated over it and its vertex colours apart, so that
// depth, 1/w, colours and coordinates all vary across the screen.
void PerspectiveFloor()
{
    Mtx44 proj;
    C_MTXFrustum(proj, 0.5f, -0.5f, -0.7f, 0.7f, 1.0f, 10.0f);
    GXSetProjection(proj, GX_PERSPECTIVE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(-4.0f, -1.0f, -1.2f, GXColor{255, 240, 200, 255}, 0, 0);
    Vertex(4.0f, -1.0f, -1.2f, GXColor{180, 255, 90, 200}, 5, 0);
    Vertex(4.0f, -1.0f, -10.5f, GXColor{30, 60, 250, 120}, 5, 9);
    Vertex(-4.0f, -1.0f, -10.5f, GXColor{250, 20, 100, 40}, 0, 9);
    GXEnd();
}

// The floor with its texture's colour modulated, its alpha the one input
// `alpha` passed on, blended by that alpha.
void BlendedFloorWithAlpha(GXTexObj& obj, GXTexFilter filter, GXTevAlphaArg alpha)
{
    TextureStage(obj, filter, GX_REPEAT);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, alpha);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    PerspectiveFloor();
}

// A second stage reading texture map 0 through coordinate 0 and colour
// channel 0: its colour the blend of inputs a, b and c (d zero), its alpha
// the previous alpha times the texel's, each clamped into the previous
// register.
void SecondStage(GXTevColorArg a, GXTevColorArg b, GXTevColorArg c)
{
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE1, a, b, c, GX_CC_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

using Frame = CapturedFrame;

// kSpan: a span loop made for the state; kRows: its stages a row at a time;
// kShade: the general per-pixel loop.
enum class Path { kCopy, kFill, kSpan, kRows, kShade };

struct Case {
    char const* pName;
    Path expected; // of the case's own draw
    std::function<void(GXTexObj&, GXTexObj&)> draw;
};

// Draws the case over the background with the fast paths on or off and
// returns the frame, and in `counts` the counts of the case's draw alone.
Frame Draw(Case const& c, bool bFast, GXHostRasterCounts& counts)
{
    GXHostReset();
    GXScreenSpaceSetUpVertexColours(false);
    Background();
    GXHostRasterCounts const before = GXHostGetRasterCounts();
    GXHostSetRasterFastPaths(bFast);
    GXTexObj obj{}, depthObj{};
    c.draw(obj, depthObj);
    GXHostRasterCounts const after = GXHostGetRasterCounts();
    counts = {after.nShaded - before.nShaded,     after.nCopied - before.nCopied,
              after.nFilled - before.nFilled,     after.nSpanned - before.nSpanned,
              after.nVectored - before.nVectored, after.nRowPassed - before.nRowPassed};
    return CaptureFrameBuffer();
}

TEST(RasterFastPathTest, FastPathsEqualTheGeneralPathPixelForPixel)
{
    float const s1 = 1.0f, t1 = 1.0f;
    Case const cases[] = {
        {"1:1 copy, nearest", Path::kCopy,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_NEAR);
             Quad(101, 57, kTexW, kTexH, 0, 0, s1, t1);
         }},
        // The interpolated coordinates fall a hair short of some texel
        // centres: the filter blends 1/256 of a neighbour there, which a
        // copy would not.
        {"1:1, linear", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_LINEAR);
             Quad(100, 56, kTexW, kTexH, 0, 0, s1, t1);
         }},
        {"1:1 copy across a repeat's seam", Path::kCopy,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_NEAR, GX_REPEAT);
             Quad(300, 200, 2 * kTexW, kTexH, 0.5f, 0, 2.5f, t1);
         }},
        {"scissor cuts the copy", Path::kCopy,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_NEAR);
             GXSetScissor(110, 60, 13, 9);
             Quad(101, 57, kTexW, kTexH, 0, 0, s1, t1);
         }},
        {"copy into RGBA6 with dither, destination alpha, colour masked", Path::kCopy,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_NEAR);
             GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
             GXSetDither(GX_TRUE);
             GXSetDstAlpha(GX_TRUE, 77);
             GXSetColorUpdate(GX_FALSE);
             Quad(101, 57, kTexW, kTexH, 0, 0, s1, t1);
             GXSetColorUpdate(GX_TRUE);
             GXSetDstAlpha(GX_FALSE, 0);
             Quad(201, 157, kTexW, kTexH, 0, 0, s1, t1);
         }},
        {"copy into RGBA6", Path::kCopy,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_NEAR);
             GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
             Quad(101, 57, kTexW, kTexH, 0, 0, s1, t1);
         }},
        {"copy with depth from a z-texture", Path::kCopy,
         [&](GXTexObj& o, GXTexObj& z) {
             TextureStage(o, GX_NEAR);
             GXInitTexObj(&z, DepthImage().data(), kTexW, kTexH, GX_TF_Z24X8, GX_CLAMP, GX_CLAMP, GX_FALSE);
             GXInitTexObjLOD(&z, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
             GXLoadTexObj(&z, GX_TEXMAP1);
             GXSetNumTevStages(2);
             GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL);
             GXSetTevOp(GX_TEVSTAGE1, GX_PASSCLR);
             GXSetZCompLoc(GX_FALSE);
             GXSetZTexture(GX_ZT_REPLACE, GX_TF_Z24X8, 5);
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
             Quad(33, 301, kTexW, kTexH, 0, 0, s1, t1);
         }},
        {"blending", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_NEAR);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
             Quad(101, 57, kTexW, kTexH, 0, 0, s1, t1);
         }},
        {"fog", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_NEAR);
             GXSetFog(GX_FOG_ORTHO_LIN, 0.0f, 1.0f, 0.0f, 1.0f, GXColor{255, 0, 0, 255});
             Quad(101, 57, kTexW, kTexH, 0, 0, s1, t1);
         }},
        {"alpha compare", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_NEAR);
             GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0);
             Quad(101, 57, kTexW, kTexH, 0, 0, s1, t1);
         }},
        {"modulated by a white vertex colour: copy", Path::kCopy,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_NEAR);
             GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
             Quad(101, 57, kTexW, kTexH, 0, 0, s1, t1);
         }},
        {"modulated by the vertex colour", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_NEAR);
             GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
             Quad(101, 57, kTexW, kTexH, 0, 0, s1, t1, GXColor{200, 100, 50, 255});
         }},
        {"one texel off 1:1, linear", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_LINEAR);
             Quad(101, 57, kTexW + 1, kTexH, 0, 0, s1, t1);
         }},
        {"half a texel off, linear", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_LINEAR);
             Quad(101, 57, kTexW, kTexH, 0.5f / kTexW, 0, s1 + 0.5f / kTexW, t1);
         }},
        {"flat quad: fill", Path::kFill,
         [&](GXTexObj&, GXTexObj&) {
             Quad(13, 17, 301, 99, 0, 0, 0, 0, GXColor{12, 34, 56, 78});
         }},
        {"flat quad into RGB565, alpha masked: fill", Path::kFill,
         [&](GXTexObj&, GXTexObj&) {
             GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
             GXSetAlphaUpdate(GX_FALSE);
             Quad(13, 17, 301, 99, 0, 0, 0, 0, GXColor{12, 34, 56, 78});
         }},
        {"flat quad rejected by its alpha: fill of nothing", Path::kFill,
         [&](GXTexObj&, GXTexObj&) {
             GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0);
             Quad(13, 17, 301, 99, 0, 0, 0, 0, GXColor{12, 34, 56, 78});
         }},
        {"flat quad, depth tested", Path::kSpan,
         [&](GXTexObj&, GXTexObj&) {
             GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
             Quad(13, 17, 301, 99, 0, 0, 0, 0, GXColor{12, 34, 56, 78}, -0.5f);
         }},
        {"flat quad, dithered", Path::kSpan,
         [&](GXTexObj&, GXTexObj&) {
             GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
             GXSetDither(GX_TRUE);
             Quad(13, 17, 301, 99, 0, 0, 0, 0, GXColor{12, 34, 56, 78});
         }},
        {"flat quad, blended", Path::kSpan,
         [&](GXTexObj&, GXTexObj&) {
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
             Quad(13, 17, 301, 99, 0, 0, 0, 0, GXColor{12, 34, 56, 78});
         }},
        {"subtracted", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_LINEAR, GX_REPEAT);
             GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
             Quad(101, 57, 90, 70, 0.1f, 0.2f, 2.3f, 1.7f);
         }},
        // The states past the span loops whose coordinates step in one axis
        // each and colours are flat: their stages run a row at a time.
        {"subtracted into RGB565", Path::kRows,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_LINEAR, GX_REPEAT);
             GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
             GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
             Quad(101, 57, 90, 70, 0.1f, 0.2f, 2.3f, 1.7f);
         }},
        {"into RGB565", Path::kRows,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_LINEAR, GX_REPEAT);
             GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
             Quad(101, 57, 90, 70, 0.1f, 0.2f, 2.3f, 1.7f, GXColor{200, 100, 50, 255});
         }},
        // Past every fast path: the general loop shades it.
        {"minified with a mipmap filter", Path::kShade,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_LINEAR, GX_REPEAT);
             GXInitTexObj(&o, MipImage().data(), 32, 32, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_TRUE);
             GXInitTexObjLOD(&o, GX_LIN_MIP_LIN, GX_LINEAR, 0, 5, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
             GXLoadTexObj(&o, GX_TEXMAP0);
             Quad(101, 57, 90, 70, 0.1f, 0.2f, 6.3f, 4.7f);
         }},
        // The sample's floors: perspective, a texture modulated by the vertex
        // colour, depth tested and written, into RGBA6; then with a blend and
        // fog, and with a second stage.
        {"perspective floor", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_LINEAR, GX_REPEAT);
             GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
             GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
             GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
             PerspectiveFloor();
         }},
        {"perspective floor, blended and fogged", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_LINEAR, GX_MIRROR);
             GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
             GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
             GXSetFog(GX_FOG_PERSP_LIN, 2.0f, 9.0f, 1.0f, 10.0f, GXColor{40, 60, 200, 255});
             PerspectiveFloor();
         }},
        {"perspective floor, its alpha the vertex alpha, blended", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) { BlendedFloorWithAlpha(o, GX_LINEAR, GX_CA_RASA); }},
        {"perspective floor, its alpha the texel's, into RGBA6", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) {
             GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
             BlendedFloorWithAlpha(o, GX_NEAR, GX_CA_TEXA);
         }},
        {"perspective floor, two stages", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_NEAR, GX_REPEAT);
             GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
             SecondStage(GX_CC_CPREV, GX_CC_TEXC, GX_CC_RASA);
             GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE);
             PerspectiveFloor();
         }},
        // The sample's shadow: two stages (a texel times the one before),
        // subtracted from the floor, depth tested and not written, into RGBA6.
        {"perspective floor, two stages subtracted", Path::kSpan,
         [&](GXTexObj& o, GXTexObj&) {
             TextureStage(o, GX_LINEAR, GX_REPEAT);
             GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
             SecondStage(GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC);
             GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
             GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
             PerspectiveFloor();
         }},
    };
    for (Case const& c : cases) {
        GXHostRasterCounts fast{}, general{};
        Frame const a = Draw(c, true, fast), b = Draw(c, false, general);
        EXPECT_GT(general.nShaded, 0u) << c.pName;
        EXPECT_EQ(general.nCopied + general.nFilled + general.nSpanned + general.nRowPassed, 0u) << c.pName;
        switch (c.expected) {
        case Path::kCopy: EXPECT_EQ(fast.nCopied, general.nShaded) << c.pName; break;
        case Path::kFill: EXPECT_EQ(fast.nFilled, general.nShaded) << c.pName; break;
        case Path::kSpan: EXPECT_EQ(fast.nSpanned, general.nShaded) << c.pName; break;
        case Path::kRows: EXPECT_EQ(fast.nRowPassed, general.nShaded) << c.pName; break;
        case Path::kShade: EXPECT_EQ(fast.nShaded, general.nShaded) << c.pName; break;
        }
        size_t nColor = 0, nDepth = 0;
        for (size_t i = 0; i < a.color.size(); ++i) {
            GXColor const p = a.color[i], q = b.color[i];
            nColor += p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a;
            nDepth += a.depth[i] != b.depth[i];
        }
        EXPECT_EQ(nColor, 0u) << c.pName;
        EXPECT_EQ(nDepth, 0u) << c.pName;
    }
    GXHostReset();
}

} // namespace
