// Golden images of the software pipeline drawn through the system's own
// calls: the graphics state cache's setters (blend, depth, lighting,
// material and ambient colours, texture stages, fog from a camera), the
// video service's viewport and scissor, and the frame's clearing copy. Each
// test computes the image it expects and compares every pixel of the frame
// buffer; the tolerance is stated where a pixel's value goes through float
// interpolation (colours: 1 step; pixel centres within 1/8 pixel of an edge
// are not compared).
#include "math/mOCS.h"
#include "math/mVec3.h"
#include "render/eCamera.h"
#include "tests/fixtures/TextureEncoder.h"
#include "tests/platform/FrameImage.h"
#include "tests/platform/VideoFixture.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using P = eVideoPlatform;

using frame_image::ExpectImage;
using frame_image::Keep6;
using frame_image::kHeight;
using frame_image::kSkip;
using frame_image::kWidth;
using frame_image::Pixel;
using frame_image::Rgba;

// The state cache after ResetState, drawing in frame-buffer pixels: a
// top-left orthographic projection with near 0 (as the home-button overlay
// sets it), the whole-screen viewport, the object at the view's origin, the
// material register white and the dynamic vertex format.
class VideoDrawTest : public StateCacheTest {
protected:
    void SetUp() override
    {
        StateCacheTest::SetUp();
        GXHostSetRecording(false);
        Mtx44 proj;
        C_MTXOrtho(proj, 0.0f, float(kHeight), 0.0f, float(kWidth), 0.0f, 1.0f);
        GXSetProjection(proj, GX_ORTHOGRAPHIC);
        GXGetProjectionv(P::s_rstate.projection);
        eVideo::SetViewport(nullptr);
        P::s_rstate.viewMatrix =
            mMatrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; // the view's origin
        P::SetLocalToWorld(mOCS::Identity(), mVec3(1.0f, 1.0f, 1.0f));
        P::SetVertexFormat(P::VERTEX_FORMAT_DYNAMIC);
        P::SetMaterialColor(eColor(0xFFFFFFFFu));
        // The colour register a material sets for stage 0 (colour x raster).
        GXSetTevColor(GX_TEVREG0, GXColor{255, 255, 255, 255});
        GXSetDispCopySrc(0, 0, kWidth, kHeight);
    }

    // The frame's clearing copy in the clear colour (0xAARRGGBB).
    void Clear(uint32_t nColor)
    {
        eVideo::Clear(true, true, nColor, 1.0f, nullptr);
        GXCopyDisp(m_xfb.data(), GX_TRUE);
    }

    static void Vertex(float x, float y, float z, Rgba c, float s = 0.0f, float t = 0.0f)
    {
        GXPosition3f32(x, y, z);
        GXColor4u8(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a));
        GXTexCoord2f32(s, t);
    }
    static void Rect(float x, float y, float w, float h, Rgba c, float z = 0.0f)
    {
        GXBegin(GX_QUADS, GX_VTXFMT2, 4);
        Vertex(x, y, z, c, 0, 0);
        Vertex(x + w, y, z, c, 1, 0);
        Vertex(x + w, y + h, z, c, 1, 1);
        Vertex(x, y + h, z, c, 0, 1);
        GXEnd();
    }

    std::vector<uint8_t> m_xfb = std::vector<uint8_t>(kWidth * kHeight * 2);
};

// Where a pixel centre lies against a triangle (either winding): inside,
// outside, or within 1/8 pixel of an edge; and its barycentric weights.
struct Coverage {
    bool bInside, bNearEdge;
    float w[3];
};

Coverage Cover(float const (&v)[3][2], int x, int y)
{
    float const px = x + 0.5f, py = y + 0.5f;
    float const area = (v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) - (v[2][0] - v[0][0]) * (v[1][1] - v[0][1]);
    Coverage c{true, false, {}};
    for (int i = 0; i < 3; ++i) {
        float const* a = v[(i + 1) % 3];
        float const* b = v[(i + 2) % 3];
        float const e = ((b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0])) / area;
        float const len = std::hypot(b[0] - a[0], b[1] - a[1]);
        c.w[i] = e;
        if (std::fabs(e * area) / len < 0.125f)
            c.bNearEdge = true;
        if (e < 0.0f)
            c.bInside = false;
    }
    return c;
}

TEST_F(VideoDrawTest, FlatShadedTriangle)
{
    Clear(0xFF102030u);
    float const v[3][2] = {{100.25f, 40.5f}, {520.75f, 200.0f}, {180.0f, 400.3f}};
    Rgba const color{200, 60, 20, 255};
    GXBegin(GX_TRIANGLES, GX_VTXFMT2, 3);
    for (auto const& p : v)
        Vertex(p[0], p[1], 0.0f, color);
    GXEnd();
    ExpectImage([&](int x, int y) {
        Coverage const c = Cover(v, x, y);
        if (c.bNearEdge)
            return kSkip;
        return c.bInside ? color : Rgba{0x10, 0x20, 0x30, 0xFF};
    });
}

TEST_F(VideoDrawTest, LitTriangleInterpolatesItsVertexLighting)
{
    Clear(0xFF000000u);
    // The static format: positions s16, float normals, RGB565 colours and
    // s16 texture coordinates, all indexed.
    P::SetVertexFormat(P::VERTEX_FORMAT_STATIC);
    float const v[3][2] = {{60, 50}, {580, 90}, {300, 420}};
    float const normals[3][3] = {{0, 0, 1}, {0, 0.6f, 0.8f}, {0.8f, 0, 0.6f}};
    // The arrays are the program's: native values.
    std::vector<int16_t> pos, tex(6, 0);
    std::vector<float> nrm;
    std::vector<uint16_t> clr(3, 0xFFFF);
    for (int i = 0; i < 3; ++i) {
        pos.insert(pos.end(), {int16_t(v[i][0]), int16_t(v[i][1]), 0});
        nrm.insert(nrm.end(), normals[i], normals[i] + 3);
    }
    GXSetArray(GX_VA_POS, pos.data(), 6);
    GXSetArray(GX_VA_NRM, nrm.data(), 12);
    GXSetArray(GX_VA_CLR0, clr.data(), 2);
    GXSetArray(GX_VA_TEX0, tex.data(), 4);
    P::EnableLighting(true);
    P::SetMaterialColor(eColor(0xFFC86432u)); // 200, 100, 50
    P::SetAmbientColorDL(eColor(0xFF141414u));
    // Light travelling into the screen: it stands far out on +z.
    P::SetDirectionalLight(mVec3(0.0f, 0.0f, -1.0f), eColor(0xFF808080u));
    GXBegin(GX_TRIANGLES, GX_VTXFMT1, 3);
    for (uint16_t i = 0; i < 3; ++i) {
        GXPosition1x16(i);
        GXNormal1x8(uint8_t(i));
        GXColor1x16(i);
        GXTexCoord1x16(i);
    }
    GXEnd();

    // Each vertex: material x min(1, (20 + 128 x n.z) / 255), rounded; the
    // pixels interpolate the three (alpha is the material's, 255).
    float lit[3][3];
    int const material[3] = {200, 100, 50};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            lit[i][c] = std::floor(material[c] * std::min(255.0f, 20.0f + 128.0f * normals[i][2]) / 255.0f + 0.5f);
    ExpectImage(
        [&](int x, int y) {
            Coverage const cv = Cover(v, x, y);
            if (cv.bNearEdge)
                return kSkip;
            if (!cv.bInside)
                return Rgba{0, 0, 0, 255};
            int rgb[3];
            for (int c = 0; c < 3; ++c)
                rgb[c] = int(std::floor(cv.w[0] * lit[0][c] + cv.w[1] * lit[1][c] + cv.w[2] * lit[2][c] + 0.5f));
            return Rgba{rgb[0], rgb[1], rgb[2], 255};
        },
        1);
    EXPECT_EQ(Pixel(int(v[0][0]) + 2, int(v[0][1]) + 1).r, Keep6(116)) << "200 x 148 / 255 near the first vertex";
}

TEST_F(VideoDrawTest, AlphaBlendingAdditiveAndSubtract)
{
    Clear(0xFF285078u); // 40, 80, 120
    // Stage 0 as register 0 times the rasterised colour, alpha register 0
    // times the constant alpha, set on the kit: the stage's alpha is the
    // material register's, the material's opacity.
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_C0, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_A0, GX_CA_KONST, GX_CA_ZERO);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_1);
    GXSetTevColor(GX_TEVREG0, GXColor{255, 255, 255, 128});
    Rgba const src{200, 100, 50, 255};
    P::SetAlphaBlendEnable(true);
    struct Band {
        int nMode;
        Rgba expected;
    };
    // sf = 129, df = 127 (alpha); add: df = 256; subtract: dst - src. The
    // destination as the 6-bit buffer holds it: 40, 81, 121, 255.
    Band const bands[] = {{1, {121, 91, 85, 191}}, {2, {141, 131, 146, 255}}, {3, {0, 0, 71, 127}}};
    for (int i = 0; i < 3; ++i) {
        P::SetBlendMode(bands[i].nMode);
        Rect(float(40 + 200 * i), 100, 160, 200, src);
    }
    ExpectImage([&](int x, int y) {
        int const i = (x - 40) / 200;
        if (x >= 40 && (x - 40) % 200 < 160 && i < 3 && y >= 100 && y < 300)
            return bands[i].expected;
        return Rgba{40, 80, 120, 255};
    });
}

TEST_F(VideoDrawTest, DepthTestKeepsTheNearerSurfaceInEitherOrder)
{
    Clear(0xFF000000u);
    P::SetZMode(true, true, GX_LEQUAL);
    Rgba const red{255, 0, 0, 255}, green{0, 255, 0, 255};
    // Left pair: far first; right pair: near first. Near is depth 0.25.
    Rect(50, 50, 200, 200, red, -0.75f);
    Rect(150, 150, 200, 200, green, -0.25f);
    Rect(400, 150, 200, 200, green, -0.25f);
    Rect(300, 50, 200, 200, red, -0.75f);
    auto inside = [](int x, int y, int x0, int y0) { return x >= x0 && x < x0 + 200 && y >= y0 && y < y0 + 200; };
    ExpectImage([&](int x, int y) {
        if (inside(x, y, 150, 150) || inside(x, y, 400, 150))
            return green;
        if (inside(x, y, 50, 50) || inside(x, y, 300, 50))
            return red;
        return Rgba{0, 0, 0, 255};
    });
    EXPECT_EQ(GXHostGetFrameBufferDepth(420, 160), uint32_t(0.25 * 0xFFFFFF + 0.5));
    EXPECT_EQ(GXHostGetFrameBufferDepth(310, 60), uint32_t(0.75 * 0xFFFFFF + 0.5));
    EXPECT_EQ(GXHostGetFrameBufferDepth(5, 5), 0xFFFFFFu) << "the clear's depth";
}

TEST_F(VideoDrawTest, PerspectiveFogFollowsTheEyeDistance)
{
    eCamera camera;
    camera.SetFOV(60.0f, 1.0f, 100.0f);
    camera.m_fProjectionFar = 100.0f;
    camera.m_nFlags |= eCamera::FLAG_FOG;
    camera.m_fFogStart = 10.0f;
    camera.m_fFogEnd = 90.0f;
    camera.m_fogColor = eColor(0xFFC8C8C8u);
    eVideo::SetCamera(camera);
    eVideo::SetFogInfo(&camera);
    Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    ASSERT_EQ(GXHostGetState().fogType, uint32_t(GX_FOG_PERSP_LIN));
    for (float fDistance : {5.0f, 20.0f, 50.0f, 80.0f, 95.0f}) {
        Clear(0xFF000000u);
        GXBegin(GX_QUADS, GX_VTXFMT2, 4);
        float const e = fDistance * 2.0f;
        Vertex(-e, e, -fDistance, Rgba{0, 0, 0, 255});
        Vertex(e, e, -fDistance, Rgba{0, 0, 0, 255});
        Vertex(e, -e, -fDistance, Rgba{0, 0, 0, 255});
        Vertex(-e, -e, -fDistance, Rgba{0, 0, 0, 255});
        GXEnd();
        float const fFactor = std::clamp((fDistance - 10.0f) / 80.0f, 0.0f, 1.0f);
        int const F = int(fFactor * 256.0f + 0.5f);
        int const nExpected = (200 * F + 128) >> 8;
        ExpectImage([&](int, int) { return Rgba{nExpected, nExpected, nExpected, 255}; }, 1);
    }
}

TEST_F(VideoDrawTest, ScissorFromTheVideoService)
{
    Clear(0xFF000000u);
    eViewport const box(100, 100, 200, 100); // full-screen space, 640 x 480
    eVideo::SetScissor(&box);
    Rect(0, 0, kWidth, kHeight, Rgba{255, 255, 0, 255});
    // 456 / 480 of the height: rows 95 to 189.
    ExpectImage([&](int x, int y) {
        return x >= 100 && x < 300 && y >= 95 && y < 190 ? Rgba{255, 255, 0, 255} : Rgba{0, 0, 0, 255};
    });
}

// A texture of each format the system loads, 16 x 16, in colours each
// format holds exactly (CMPR: two colours a block, both RGB565 values),
// drawn one texel a pixel through the state cache's texture stage.
TEST_F(VideoDrawTest, TexturedQuadForEachFormat)
{
    auto representable = [](uint32_t x, uint32_t y) {
        // 5-bit fields widened by replication; green 0 or 255 (which 5 and
        // 6 bits both hold); I8 reads red.
        auto widen5 = [](uint32_t v) { return uint8_t((v << 3) | (v >> 2)); };
        bool const bTop = ((x / 4) + (y / 4)) % 2 == 0;
        uint32_t const r5 = bTop ? 31 : (x * 2) & 31, b5 = (x + y) & 31;
        return GXColor{widen5(r5), uint8_t(bTop && (y & 1) ? 255 : 0), widen5(b5), 255};
    };
    struct Case {
        GXTexFmt format;
        bool bGrey;
    };
    for (Case c : {Case{GX_TF_RGBA8, false}, Case{GX_TF_RGB565, false}, Case{GX_TF_RGB5A3, false}, Case{GX_TF_I8, true},
                   Case{GX_TF_CMPR, false}}) {
        auto image = [&](uint32_t x, uint32_t y) {
            GXColor col = representable(x, y);
            if (c.bGrey)
                col = GXColor{col.r, col.r, col.r, col.r};
            if (c.format == GX_TF_CMPR) // two colours a 4 x 4 block
                col = ((x + y) & 1) ? representable(x & ~3u, y & ~3u) : GXColor{0, 0, 0, 255};
            return col;
        };
        std::vector<uint8_t> bytes = texture_encoder::Encode(c.format, 16, 16, image);
        ResetVideoStatics();
        SetUp();
        Clear(0xFF000000u);
        GXTexObj obj;
        GXInitTexObj(&obj, bytes.data(), 16, 16, c.format, GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        P::SetTevStages(0, &obj, true);
        GXSetNumTevStages(uint8_t(P::s_rstate.nNumTevStages));
        GXSetNumTexGens(uint8_t(P::s_rstate.nNumTexGens));
        Rect(200, 100, 16, 16, Rgba{255, 255, 255, 255});
        ExpectImage([&](int x, int y) {
            if (x < 200 || x >= 216 || y < 100 || y >= 116)
                return Rgba{0, 0, 0, 255};
            GXColor const t = image(uint32_t(x - 200), uint32_t(y - 100));
            return Rgba{t.r, t.g, t.b, t.a};
        });
        if (HasFailure()) {
            ADD_FAILURE() << "format " << c.format;
            return;
        }
    }
}

} // namespace
