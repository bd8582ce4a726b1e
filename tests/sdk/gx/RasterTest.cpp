// The software pipeline's drawing: coverage, depth, the TEV combiners,
// alpha compare, blending, fog, scissor, lighting and the copy's clear,
// read back from the frame buffer. Expected values follow the arithmetic
// documented in sdk/gx/Raster.cpp and sdk/gx/Vertex.cpp, worked by hand.
#include "sdk/gx.h"
#include "sdk/gx/DrawState.h"
#include "tests/fixtures/GXScreenSpace.h"
#include "tests/fixtures/TextureEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Found by argument lookup from the assertions (GXColor lives in the
// global namespace); file-local.
static bool operator==(GXColor a, GXColor b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
// Lets gtest print a colour in its failure messages. The int casts matter because the components
// are byte-sized and a stream would otherwise write them as characters.
static std::ostream& operator<<(std::ostream& o, GXColor c)
{
    return o << '(' << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ',' << int(c.a) << ')';
}

namespace {

// The whole frame that the tests read back. SetUp makes it the display copy's source, ClearTo
// sizes its buffer from it and CountNot scans all of it, so these uses have to agree.
constexpr uint32_t kWidth = 640, kHeight = 456;

// Screen-space drawing (tests/fixtures/GXScreenSpace.h): depth is -z;
// vertex colours pass through one unlit channel and one TEV stage.
class RasterTest : public testing::Test {
protected:
    // The reset comes first because it drops drawing state such as the projection, which the
    // screen-space setup then supplies. The copy source is set to the full frame so that ClearTo,
    // which clears only that rectangle, reaches every pixel.
    void SetUp() override
    {
        GXHostReset();
        GXScreenSpaceSetUpVertexColours(true);
        GXSetDispCopySrc(0, 0, kWidth, kHeight);
    }
    void TearDown() override { GXHostReset(); }

    // Sends one vertex between GXBegin and GXEnd. The attributes go out in the fixed order
    // position, normal, colour, texture coordinate, and all four are sent even when a test ignores
    // some, because the vertex descriptor decides how the stream is split. A descriptor with fewer
    // attributes cannot be fed through this helper. A null normal becomes (0, 0, 1), which points
    // at the viewer since depth is -z.
    static void Vertex(float x, float y, float z, GXColor c, float const* pNormal = nullptr, float s = 0.0f,
                       float t = 0.0f)
    {
        static constexpr float kUp[3] = {0, 0, 1};
        pNormal = pNormal ? pNormal : kUp;
        GXPosition3f32(x, y, z);
        GXNormal3f32(pNormal[0], pNormal[1], pNormal[2]);
        GXColor4u8(c.r, c.g, c.b, c.a);
        GXTexCoord2f32(s, t);
    }
    // A rectangle with texture coordinates 0..1 across it, white.
    static void TexRect(float x, float y, float w, float h)
    {
        // White leaves a modulated texel unchanged: 255 widens to 256 as the combiner's factor,
        // and (t x 256 + 128) >> 8 is t for any byte t. Tests can therefore compare pixels with
        // texels directly.
        GXColor const white{255, 255, 255, 255};
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        Vertex(x, y, 0, white, nullptr, 0, 0);
        Vertex(x + w, y, 0, white, nullptr, 1, 0);
        Vertex(x + w, y + h, 0, white, nullptr, 1, 1);
        Vertex(x, y + h, 0, white, nullptr, 0, 1);
        GXEnd();
    }
    // One stage: texture map 0 through coordinate 0 (generated from
    // texture coordinate 0 by matrix nMtx), modulated by the raster colour.
    static void TextureStage(uint32_t nMtx = GX_IDENTITY, GXTexGenSrc src = GX_TG_TEX0)
    {
        // These settings persist until changed, so a test calls this again to switch matrix or
        // source, and calls it without arguments to return to plain texture coordinates. It sets
        // stage 0's operation to modulate, so a test that wants another operation must set it
        // afterwards. The number of TEV stages is left alone.
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, src, nMtx);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    }
    // The corners are sent in the order given, so the caller decides the winding; the culling test
    // depends on this. One colour and one depth serve all three.
    static void Triangle(float x0, float y0, float x1, float y1, float x2, float y2, GXColor c, float z = 0.0f)
    {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        Vertex(x0, y0, z, c);
        Vertex(x1, y1, z, c);
        Vertex(x2, y2, z, c);
        GXEnd();
    }
    // A rectangle of pixels [x, x + w) x [y, y + h), clockwise on screen.
    static void Rect(float x, float y, float w, float h, GXColor c, float z = 0.0f, float const* pNormal = nullptr)
    {
        // No texture coordinates are passed, so each corner carries (0, 0). A textured test that
        // draws with this helper must generate its coordinates from something else, such as the
        // position.
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        Vertex(x, y, z, c, pNormal);
        Vertex(x + w, y, z, c, pNormal);
        Vertex(x + w, y + h, z, c, pNormal);
        Vertex(x, y + h, z, c, pNormal);
        GXEnd();
    }
    // Clearing is a side effect of a display copy, so the clear values must be set before the copy
    // runs. It fills the current display copy source, which is the whole frame unless a test has
    // narrowed it. The default depth is the farthest 24-bit value.
    static void ClearTo(GXColor c, uint32_t nZ = 0xFFFFFF)
    {
        // Receives the copied picture at two bytes a pixel, and no test looks at it. Being static,
        // it is allocated once and reused by later clears.
        static std::vector<uint8_t> s_xfb(kWidth * kHeight * 2);
        GXSetCopyClear(c, nZ);
        GXCopyDisp(s_xfb.data(), GX_TRUE);
    }
    // Reads the frame buffer itself, not the picture a copy produced, so results are exact RGBA
    // bytes with alpha included.
    static GXColor At(uint32_t x, uint32_t y) { return GXHostGetFrameBufferPixel(x, y); }
    // Pixels whose colour is not the background colour.
    static uint32_t CountNot(GXColor background)
    {
        // All four components are compared, so a pixel that differs in alpha alone is counted too.
        // Together with a check of a known region, an exact count shows that nothing was drawn
        // elsewhere in the frame.
        uint32_t n = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                n += !(At(x, y) == background);
        return n;
    }
};

// Alpha is 0 here, which matches the frame buffer after SetUp. Tests that never call ClearTo use
// it as their background, and an opaque black pixel would count as drawn.
constexpr GXColor kBlack{0, 0, 0, 0};
constexpr GXColor kRed{255, 0, 0, 255};
constexpr GXColor kGreen{0, 255, 0, 255};

TEST_F(RasterTest, RectangleCoversExactlyItsPixelsAndTheNearPlaneIsInclusive)
{
    // At view z 0, on the near plane of a near-0 projection.
    Rect(10, 20, 30, 40, kRed, 0.0f);
    // The window reaches beyond the rectangle on each side, so an edge that is off by one pixel
    // fails with its coordinates. The covered columns are 10 to 39 and the rows 20 to 59. The
    // count that follows covers the rest of the frame.
    for (uint32_t y = 0; y < 80; ++y)
        for (uint32_t x = 0; x < 60; ++x) {
            bool const bInside = x >= 10 && x < 40 && y >= 20 && y < 60;
            ASSERT_EQ(At(x, y), bInside ? kRed : kBlack) << x << ',' << y;
        }
    EXPECT_EQ(CountNot(kBlack), 30u * 40u);
    // The rectangle lies at depth 0, so a depth write would have left 0 here instead of the far
    // value.
    EXPECT_EQ(GXHostGetFrameBufferDepth(10, 20), 0xFFFFFFu) << "depth test off: no depth written";
}

TEST_F(RasterTest, TrianglesSharingEdgesCoverEachPixelOnce)
{
    // Additive blending of 1 per hit: a pixel hit twice reads 2.
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
    GXColor const one{1, 1, 1, 1};
    // A fan of eight triangles around a non-integer centre, edges at odd
    // slopes, and the same square split along both diagonals.
    float const cx = 100.3f, cy = 90.7f;
    // The ninth point repeats the first, so the loop can take point i + 1 for the eighth triangle
    // and close the fan without wrapping the index.
    float const ring[9][2] = {{60.1f, 50.2f},   {100.5f, 40.9f}, {150.2f, 55.5f}, {160.0f, 90.0f}, {140.7f, 140.1f},
                              {100.0f, 150.0f}, {55.5f, 135.3f}, {45.0f, 95.0f},  {60.1f, 50.2f}};
    for (int i = 0; i < 8; ++i)
        Triangle(cx, cy, ring[i][0], ring[i][1], ring[i + 1][0], ring[i + 1][1], one);
    // The two triangles share the diagonal from (300, 299.5) to (340.5, 333.3). Their outer edges
    // at 299.5 and 340.5 pass exactly through pixel centres, which exercises the rule for ties.
    Triangle(300, 299.5f, 340.5f, 299.5f, 340.5f, 333.3f, one);
    Triangle(300, 299.5f, 340.5f, 333.3f, 300, 333.3f, one);
    // This pass finds pixels drawn twice but accepts pixels drawn not at all, since the fan's
    // outline is irregular. The two loops after it look for holes.
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            ASSERT_LE(At(x, y).r, 1) << x << ',' << y;
        }
    // No pixel missing inside either shape: the centre region and the
    // square's rows are solid.
    for (uint32_t y = 60; y < 130; ++y)
        for (uint32_t x = 70; x < 140; ++x)
            ASSERT_EQ(At(x, y).r, 1) << x << ',' << y;
    // Row 332 has its centre at 332.5, above the bottom edge at 333.3, while row 333 has its
    // centre below that edge. Column 339 is the last whose centre lies left of 340.5.
    for (uint32_t y = 300; y < 333; ++y)
        for (uint32_t x = 300; x < 340; ++x)
            ASSERT_EQ(At(x, y).r, 1) << x << ',' << y;
    // Pixel 339 has its centre at 339.5, inside the right edge. Pixel 340 has its centre exactly
    // on it. Drawing top and left edges but not bottom and right ones is what lets neighbouring
    // shapes meet without a gap or an overlap.
    EXPECT_EQ(At(339, 310).r, 1);
    EXPECT_EQ(At(340, 310).r, 0) << "a centre on a right edge (x = 340.5) is left to the neighbour";
    EXPECT_EQ(At(320, 298).r, 0);
    EXPECT_EQ(At(320, 299).r, 1) << "a centre on a top edge (y = 299.5) is drawn";
}

TEST_F(RasterTest, LinesAndPointsArePixelWide)
{
    GXSetCullMode(GX_CULL_ALL); // lines and points have no face to cull
    // The lines run through pixel centres, so the row or column they fall on is unambiguous. The
    // end pixel is left out: x from 10 to 50 gives columns 10 to 49, which is 40 pixels, and y
    // from 10 to 30 gives 20.
    GXBegin(GX_LINES, GX_VTXFMT0, 4);
    Vertex(10, 20.5f, 0, kRed); // x-major along row 20
    Vertex(50, 20.5f, 0, kRed);
    Vertex(100.5f, 10, 0, kGreen); // y-major down column 100
    Vertex(100.5f, 30, 0, kGreen);
    GXEnd();
    GXBegin(GX_POINTS, GX_VTXFMT0, 2);
    Vertex(200.5f, 200.5f, 0, kRed);
    // View z -2 means depth 2, outside the range 0 to 1. The point is dropped whole and adds
    // nothing to the count below.
    Vertex(210.5f, 200.5f, -2.0f, kRed); // beyond the far plane
    GXEnd();
    GXBegin(GX_LINESTRIP, GX_VTXFMT0, 3);
    // The strip's second segment has zero length. It must add no pixel and divide by no zero
    // length, so the strip contributes just columns 300 to 309.
    Vertex(300, 100.5f, 0, kGreen);
    Vertex(310, 100.5f, 0, kGreen);
    Vertex(310, 100.5f, 0, kGreen);
    GXEnd();
    for (uint32_t x = 10; x < 50; ++x)
        ASSERT_EQ(At(x, 20), kRed) << x;
    for (uint32_t y = 10; y < 30; ++y)
        ASSERT_EQ(At(100, y), kGreen) << y;
    EXPECT_EQ(At(200, 200), kRed);
    // The total is 71. Counting the whole frame catches a line that is two pixels wide or that
    // runs one pixel too far, which the loops above would pass.
    EXPECT_EQ(CountNot(kBlack), 40u + 20u + 1u + 10u) << "one pixel across each, the far point clipped";
}

TEST_F(RasterTest, CullingKeepsClockwiseFrontFaces)
{
    // States for one cull mode which of the two windings should appear.
    struct Case {
        GXCullMode mode;
        bool bClockwiseDrawn, bCounterDrawn;
    };
    for (Case c : {Case{GX_CULL_NONE, true, true}, Case{GX_CULL_BACK, true, false}, Case{GX_CULL_FRONT, false, true},
                   Case{GX_CULL_ALL, false, false}}) {
        // Both triangles are drawn at the same places in every case, so without this clear the red
        // left by an earlier mode would pass for a triangle that is now culled.
        ClearTo(kBlack);
        GXSetCullMode(c.mode);
        Triangle(10, 10, 50, 10, 10, 50, kRed);    // clockwise on screen
        Triangle(100, 10, 100, 50, 140, 10, kRed); // counter-clockwise
        // Each probe lies well inside its triangle. The first covers x + y < 60 from corner (10,
        // 10), and the centre of pixel (15, 15) sums to 31. The second is sampled 5.5 pixels in
        // from its own right-angled corner.
        EXPECT_EQ(At(15, 15) == kRed, c.bClockwiseDrawn) << c.mode;
        EXPECT_EQ(At(105, 15) == kRed, c.bCounterDrawn) << c.mode;
    }
}

TEST_F(RasterTest, ColoursInterpolateAcrossATriangle)
{
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    Vertex(0, 0, 0, GXColor{0, 0, 0, 255});
    Vertex(256, 0, 0, GXColor{255, 0, 0, 255});
    Vertex(0, 256, 0, GXColor{0, 255, 0, 255});
    GXEnd();
    // Pixel centre (x + 0.5) / 256 of the way: red (x + 0.5) x 255 / 256.
    for (uint32_t x : {0u, 63u, 127u, 200u}) {
        // For x = 200 this is 200.5 x 255 / 256 = 199.72, so 200. For x = 0 it is 0.498, so close
        // to one half that a tiny difference in interpolation can change the rounded byte; hence
        // the tolerance of 1. Red does not vary with y nor green with x, so row 0 and column 0
        // share the formula.
        int const nExpected = int((x + 0.5) * 255.0 / 256.0 + 0.5);
        EXPECT_NEAR(At(x, 0).r, nExpected, 1) << x;
        EXPECT_NEAR(At(0, x).g, nExpected, 1) << x;
    }
}

TEST_F(RasterTest, DepthIsQuantisedTo24BitsAndTested)
{
    // The compare and the update are both on, so each passing rectangle also sets the depth the
    // next one is tested against.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    Rect(0, 0, 20, 20, kRed, -0.5f);
    // The product is 8388607.5, and rounding takes it to 8388608, which is 0x800000. Later tests
    // draw at view z -0.5 and look for this same value.
    EXPECT_EQ(GXHostGetFrameBufferDepth(5, 5), 0x800000u) << "0.5 x 0xFFFFFF rounds up";
    Rect(0, 0, 10, 10, kGreen, -0.25f);  // nearer: drawn
    Rect(10, 0, 10, 10, kGreen, -0.75f); // farther: hidden
    EXPECT_EQ(At(5, 5), kGreen);
    // The sum is 4194304.25, so the stored depth is 4194304, or 0x400000.
    EXPECT_EQ(GXHostGetFrameBufferDepth(5, 5), uint32_t(0.25 * 0xFFFFFF + 0.5));
    EXPECT_EQ(At(15, 5), kRed);
    EXPECT_EQ(GXHostGetFrameBufferDepth(15, 5), 0x800000u);

    // Compare without update: drawn, depth kept. Compare off: no test and
    // no update.
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
    // This covers part of the first rectangle, which stored 0x800000. At view z -1 an update would
    // have changed that to 0xFFFFFF, so the kept value shows the update flag at work.
    Rect(0, 10, 10, 10, kGreen, -1.0f);
    EXPECT_EQ(At(5, 15), kGreen);
    EXPECT_EQ(GXHostGetFrameBufferDepth(5, 15), 0x800000u);
    // GX_NEVER would reject every pixel if the compare were on. With it off, neither the function
    // nor the update flag has any effect, so the colour is drawn and the depth stays.
    GXSetZMode(GX_FALSE, GX_NEVER, GX_TRUE);
    Rect(10, 10, 10, 10, kGreen, -1.0f);
    EXPECT_EQ(At(15, 15), kGreen);
    EXPECT_EQ(GXHostGetFrameBufferDepth(15, 15), 0x800000u);

    // Far plane inclusive, beyond it clipped.
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    // The far plane's depth equals the cleared depth, so the depth check alone could not tell
    // whether this was drawn. The green at (105, 5) does.
    Rect(100, 0, 10, 10, kGreen, -1.0f);
    Rect(120, 0, 10, 10, kGreen, -1.01f);
    EXPECT_EQ(GXHostGetFrameBufferDepth(105, 5), 0xFFFFFFu);
    EXPECT_EQ(At(105, 5), kGreen);
    EXPECT_EQ(At(125, 5), kBlack);
}

TEST_F(RasterTest, CopyWithClearFillsTheSourceRectangle)
{
    // The rectangle below has to store its own depth over the whole frame, so that the cleared
    // depth can be told from what was there before.
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    Rect(0, 0, 640, 456, kRed, -0.5f);
    std::vector<uint8_t> xfb(kWidth * kHeight * 2);
    GXSetCopyClear(GXColor{1, 2, 3, 4}, 0x123456);
    GXCopyDisp(xfb.data(), GX_FALSE);
    EXPECT_EQ(At(0, 0), kRed) << "no clear without the flag";
    // Narrows the source to the top left quarter, so pixel (319, 227) is the last one cleared. Its
    // neighbours at (320, 227) and (319, 228) are the first outside and must stay red.
    GXSetDispCopySrc(0, 0, 320, 228);
    GXCopyDisp(xfb.data(), GX_TRUE);
    EXPECT_EQ(At(0, 0), (GXColor{1, 2, 3, 4}));
    EXPECT_EQ(At(319, 227), (GXColor{1, 2, 3, 4}));
    EXPECT_EQ(GXHostGetFrameBufferDepth(319, 227), 0x123456u);
    EXPECT_EQ(At(320, 227), kRed);
    EXPECT_EQ(At(319, 228), kRed);
    // A texture copy has its own source rectangle, separate from the display copy's, but uses the
    // same clear colour. Pixel (639, 455) was outside the earlier clear, so its change comes from
    // this copy.
    GXSetTexCopySrc(0, 0, 640, 456);
    GXCopyTex(xfb.data(), GX_TRUE);
    EXPECT_EQ(At(639, 455), (GXColor{1, 2, 3, 4}));
}

TEST_F(RasterTest, ScissorBoundsDrawing)
{
    // The arguments are left, top, width and height, not two corners: the last column is 10 + 30 -
    // 1 = 39 and the last row 20 + 40 - 1 = 59.
    GXSetScissor(10, 20, 30, 40);
    Rect(0, 0, 640, 456, kRed);
    EXPECT_EQ(CountNot(kBlack), 30u * 40u);
    EXPECT_EQ(At(10, 20), kRed);
    EXPECT_EQ(At(39, 59), kRed);
    EXPECT_EQ(At(40, 59), kBlack);
    EXPECT_EQ(At(9, 20), kBlack);
}

// One stage's colour combiner on C0 = 200, C1 = 100, C2 = 50 (all three
// components), rasterised colour 200.
struct CombinerCase {
    char const* pName;
    // The combiner forms d plus or minus the blend of a and b by c, then applies bias, scale and
    // clamp. The factor c is widened from 0..255 to 0..256, so 255 selects b exactly and 128
    // becomes 129.
    GXTevColorArg a, b, c, d;
    GXTevOp op;
    GXTevBias bias;
    GXTevScale scale;
    // One number serves red, green and blue, because each colour input used has three equal
    // components.
    int nExpected;
};

TEST_F(RasterTest, ColourCombinerArithmetic)
{
    // The bias is added before scaling: 100 + 128 = 228, doubled to 456 and clamped to 255; 200 -
    // 128 = 72, halved to 36. The modulate case gives (200 x 129 + 128) >> 8 = 101.
    CombinerCase const cases[] = {
        {"lerp at half: (200 x 127 + 100 x 129 + 128) >> 8", GX_CC_C0, GX_CC_C1, GX_CC_HALF, GX_CC_ZERO, GX_TEV_ADD,
         GX_TB_ZERO, GX_CS_SCALE_1, 150},
        {"c = 255 selects b exactly", GX_CC_C0, GX_CC_C1, GX_CC_ONE, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1,
         100},
        {"c = 0 selects a", GX_CC_C0, GX_CC_C1, GX_CC_ZERO, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 200},
        {"d - b", GX_CC_ZERO, GX_CC_C1, GX_CC_ONE, GX_CC_C0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 100},
        {"subtract clamps at 0", GX_CC_ZERO, GX_CC_C0, GX_CC_ONE, GX_CC_C1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 0},
        {"add clamps at 255", GX_CC_ZERO, GX_CC_C0, GX_CC_ONE, GX_CC_C1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 255},
        {"bias +half, scale 2, clamped", GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C1, GX_TEV_ADD, GX_TB_ADDHALF,
         GX_CS_SCALE_2, 255},
        {"bias -half, halved", GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_DIVIDE_2,
         36},
        {"scale 4", GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4, 200},
        {"modulate raster by konst 1/2 (128)", GX_CC_ZERO, GX_CC_RASC, GX_CC_KONST, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO,
         GX_CS_SCALE_1, 101},
        {"alpha broadcast: A0 = 60", GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_A0, GX_TEV_ADD, GX_TB_ZERO,
         GX_CS_SCALE_1, 60},
    };
    // The argument names are offset from the register names here: GX_CC_C0 and GX_CC_A0 read
    // GX_TEVREG0, GX_CC_C1 reads GX_TEVREG1 and GX_CC_C2 reads GX_TEVREG2. The alpha of 60 differs
    // from the colour, so the broadcast case cannot pass by reading the wrong half of the
    // register.
    GXSetTevColor(GX_TEVREG0, GXColor{200, 200, 200, 60});
    GXSetTevColor(GX_TEVREG1, GXColor{100, 100, 100, 0});
    GXSetTevColor(GX_TEVREG2, GXColor{50, 50, 50, 0});
    // Only a stage with a konstant input reads this selection, so it can stay set for all cases.
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_1_2);
    for (CombinerCase const& c : cases) {
        GXSetTevColorIn(GX_TEVSTAGE0, c.a, c.b, c.c, c.d);
        // The result goes to GX_TEVPREV, which supplies the pixel, and the three input registers
        // keep the values set above for the next case.
        GXSetTevColorOp(GX_TEVSTAGE0, c.op, c.bias, c.scale, GX_TRUE, GX_TEVPREV);
        Rect(0, 0, 4, 4, GXColor{200, 200, 200, 255});
        GXColor const px = At(1, 1);
        EXPECT_EQ(px.r, c.nExpected) << c.pName;
        EXPECT_EQ(px.g, c.nExpected) << c.pName;
        EXPECT_EQ(px.b, c.nExpected) << c.pName;
    }
}

TEST_F(RasterTest, TwoStagesCarryASignedRegister)
{
    GXSetTevColor(GX_TEVREG0, GXColor{100, 30, 0, 255});
    GXSetTevColor(GX_TEVREG1, GXColor{200, 200, 200, 255});
    // Stage 0: C0 - C1 unclamped into REG2 (-100, -170, -200).
    GXSetNumTevStages(2);
    // With a = 0 and c = 1 the blend is simply b, so the subtraction gives d - b: 100 - 200, 30 -
    // 200 and 0 - 200.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_C1, GX_CC_ONE, GX_CC_C0);
    // The GX_FALSE turns off clamping to 0..255, which is what lets the negative intermediate
    // survive until stage 1.
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVREG2);
    // Alpha takes its own route: stage 0 puts the rasterised alpha in GX_TEVPREV and stage 1
    // passes it on from there, while the colour travels through GX_TEVREG2.
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    // Stage 1: REG2 + rasterised colour (150, 150, 250), clamped.
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    // The sums are 150 - 100 = 50, 150 - 170 = -20 and 250 - 200 = 50. The middle one is clamped
    // to 0 at this last stage.
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_RASC, GX_CC_ONE, GX_CC_C2);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    Rect(0, 0, 4, 4, GXColor{150, 150, 250, 255});
    EXPECT_EQ(At(1, 1), (GXColor{50, 0, 50, 255})) << "a register clamped to 0 would give 150, 150, 250";

    // A register programmed negative: -50 + lerp(0, 255, 1/2) = -50 + 128.
    GXSetNumTevStages(1);
    // The blend is (255 x 129 + 128) >> 8 = 128. Red becomes 78, green 428 is clamped to 255, and
    // blue must remain negative after the addition to end at 0; a value that wrapped round to
    // positive would show.
    GXSetTevColorS10(GX_TEVREG0, GXColorS10{-50, 300, -2000, 255});
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ONE, GX_CC_HALF, GX_CC_C0);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    Rect(0, 0, 4, 4, kRed);
    EXPECT_EQ(At(1, 1), (GXColor{78, 255, 0, 255}));
}

TEST_F(RasterTest, KonstantsAndSwapTablesSelectComponents)
{
    GXSetTevKColor(GX_KCOLOR0, GXColor{10, 20, 30, 40});
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    struct Case {
        // Colour and alpha choose their konstant separately, so one case can take different
        // components for each.
        uint32_t nColorSel, nAlphaSel;
        GXColor expected;
    };
    // Selecting a single component copies it to red, green and blue, so K0's green gives 20 three
    // times. The fractions are constants that ignore K0: 7/8 reads 224 and 1/8 reads 32.
    for (Case c : {Case{GX_TEV_KCSEL_K0, GX_TEV_KASEL_K0_A, GXColor{10, 20, 30, 40}},
                   Case{GX_TEV_KCSEL_K0_G, GX_TEV_KASEL_K0_R, GXColor{20, 20, 20, 10}},
                   Case{GX_TEV_KCSEL_K0_A, GX_TEV_KASEL_1, GXColor{40, 40, 40, 255}},
                   Case{GX_TEV_KCSEL_7_8, GX_TEV_KASEL_1_8, GXColor{224, 224, 224, 32}}}) {
        GXSetTevKColorSel(GX_TEVSTAGE0, c.nColorSel);
        GXSetTevKAlphaSel(GX_TEVSTAGE0, c.nAlphaSel);
        Rect(0, 0, 4, 4, kRed);
        EXPECT_EQ(At(1, 1), c.expected) << c.nColorSel;
    }

    // Swap table 1 as R, G, B, G: the rasterised alpha reads green.
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    // The table says, for each output component in turn, which input component to read. It must be
    // assigned to the stage before it has any effect, and the first table argument of the call
    // below applies to the rasterised colour, the second to the texture.
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_GREEN);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP1, GX_TEV_SWAP0);
    Rect(0, 0, 4, 4, GXColor{1, 2, 3, 4});
    EXPECT_EQ(At(1, 1), (GXColor{1, 2, 3, 2}));
    // The stage already uses table 1, so rewriting the table is enough. Inputs (1, 2, 3, 4) read
    // as blue, red, alpha, red give (3, 1, 4, 1).
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_BLUE, GX_CH_RED, GX_CH_ALPHA, GX_CH_RED);
    Rect(0, 0, 4, 4, GXColor{1, 2, 3, 4});
    EXPECT_EQ(At(1, 1), (GXColor{3, 1, 4, 1}));

    // No channel: rasterised colour reads zero.
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    // The stage still passes its rasterised input, so the zeros come from having no channel to
    // read, and alpha is zero as well as colour.
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    Rect(0, 0, 4, 4, kRed);
    EXPECT_EQ(At(1, 1), (GXColor{0, 0, 0, 0}));
}

TEST_F(RasterTest, AlphaCompareCombinesItsTwoTests)
{
    // Two comparisons of the pixel's alpha against a reference, the operation joining them, and
    // whether the pixel survives.
    struct Case {
        GXCompare comp0;
        uint8_t nRef0;
        GXAlphaOp op;
        GXCompare comp1;
        uint8_t nRef1;
        uint8_t nAlpha;
        bool bDrawn;
    };
    // The references sit next to or on the tested alpha, so a strict comparison cannot be mistaken
    // for an inclusive one: 128 fails greater than 128 but passes greater or equal. XNOR draws
    // when both tests agree, so two failures draw the pixel, and XOR of two passes rejects it.
    Case const cases[] = {
        {GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0, 200, true}, {GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0, 128, false},
        {GX_GEQUAL, 128, GX_AOP_AND, GX_LESS, 200, 199, true},  {GX_GEQUAL, 128, GX_AOP_AND, GX_LESS, 200, 200, false},
        {GX_LESS, 10, GX_AOP_OR, GX_GREATER, 250, 5, true},     {GX_LESS, 10, GX_AOP_OR, GX_GREATER, 250, 100, false},
        {GX_EQUAL, 7, GX_AOP_XOR, GX_ALWAYS, 0, 7, false},      {GX_EQUAL, 7, GX_AOP_XOR, GX_ALWAYS, 0, 8, true},
        {GX_NEQUAL, 7, GX_AOP_XNOR, GX_NEVER, 0, 7, true},      {GX_ALWAYS, 0, GX_AOP_XOR, GX_ALWAYS, 0, 7, false},
    };
    // With the depth function always passing, the alpha compare alone decides whether a pixel is
    // written.
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    for (Case const& c : cases) {
        // Restores black and the far depth, so a rejected pixel shows neither the red nor the
        // 0x800000 of an accepted one from the case before.
        ClearTo(kBlack);
        GXSetAlphaCompare(c.comp0, c.nRef0, c.op, c.comp1, c.nRef1);
        Rect(0, 0, 4, 4, GXColor{255, 0, 0, c.nAlpha}, -0.5f);
        EXPECT_EQ(At(1, 1).r == 255, c.bDrawn) << int(c.comp0) << ' ' << int(c.op) << ' ' << int(c.nAlpha);
        EXPECT_EQ(GXHostGetFrameBufferDepth(1, 1) == 0x800000u, c.bDrawn) << "a failed pixel writes no depth";
    }
}

// With the compare before texturing, depth is settled before the alpha
// compare: a pixel it rejects has written depth all the same. After
// texturing, a rejected pixel writes nothing.
TEST_F(RasterTest, CompareLocationDecidesWhetherAlphaRejectedPixelsWriteDepth)
{
    // Colour and depth results are listed separately because the early compare can write one
    // without the other.
    struct Case {
        GXBool bBeforeTexture;
        uint8_t nAlpha;
        bool bDrawn;
        uint32_t nDepth;
    } const cases[] = {
        {GX_TRUE, 200, true, 0x800000u},
        {GX_TRUE, 100, false, 0x800000u},
        {GX_FALSE, 200, true, 0x800000u},
        {GX_FALSE, 100, false, 0xFFFFFFu},
    };
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0);
    for (Case const& c : cases) {
        // The compare goes back behind texturing before the clear, so each case is cleared under
        // the same state, and its own setting is applied afterwards.
        GXSetZCompLoc(GX_FALSE);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        ClearTo(kBlack);
        GXSetZCompLoc(c.bBeforeTexture);
        Rect(0, 0, 4, 4, GXColor{255, 0, 0, c.nAlpha}, -0.5f);
        EXPECT_EQ(At(1, 1).r == 255, c.bDrawn) << int(c.bBeforeTexture) << ' ' << int(c.nAlpha);
        EXPECT_EQ(GXHostGetFrameBufferDepth(1, 1), c.nDepth) << int(c.bBeforeTexture) << ' ' << int(c.nAlpha);
        // The early compare still rejects what lies behind.
        Rect(0, 0, 4, 4, GXColor{0, 255, 0, 255}, -0.75f);
        // This green quad has alpha 255 and passes the alpha compare, so only depth can stop it.
        // At 0.75 it is behind a stored 0x800000 and hidden; it appears only in the last case,
        // where the rejected pixel left 0xFFFFFF.
        EXPECT_EQ(At(1, 1).g == 255, c.nDepth == 0xFFFFFFu) << int(c.bBeforeTexture) << ' ' << int(c.nAlpha);
    }
}

// Z-texturing takes the last stage's texel as a 24-bit depth: stage 0 reads
// a colour texture, stage 1 passes its colour on and reads a 2 x 2 GX_TF_Z24X8
// texture written out here byte by byte; depths 0x123456, 0x800000 /
// 0x000010, 0xFFFFF0.
TEST_F(RasterTest, ZTextureReplacesOrAddsToDepth)
{
    // One 4 x 4 tile of this format takes 64 bytes: 32 bytes of alpha and red pairs, then 32 of
    // green and blue. The three depth bytes are red, green and blue from high to low, so a texel
    // is split between the halves. The unused texels stay zero.
    std::vector<uint8_t> depth(64, 0);
    // A tile row is four texels of two bytes, so the texture's second row starts at byte 8 and the
    // zeros between fill the unused right half. Texel 0 reads 0x12 here and 0x34, 0x56 from the
    // other half.
    uint8_t const ar[] = {0xFF, 0x12, 0xFF, 0x80, 0, 0, 0, 0, 0xFF, 0x00, 0xFF, 0xFF};
    uint8_t const gb[] = {0x34, 0x56, 0x00, 0x00, 0, 0, 0, 0, 0x00, 0x10, 0xFF, 0xF0};
    std::copy(std::begin(ar), std::end(ar), depth.begin());
    std::copy(std::begin(gb), std::end(gb), depth.begin() + 32);
    GXTexObj zObj;
    GXInitTexObj(&zObj, depth.data(), 2, 2, GX_TF_Z24X8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    // Nearest filtering keeps each depth whole. Blending neighbours would mix their bytes into
    // depths that the texture does not contain.
    GXInitTexObjLOD(&zObj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    std::vector<uint8_t> colour = texture_encoder::Encode(GX_TF_RGBA8, 2, 2, [](uint32_t, uint32_t) {
        return GXColor{0x11, 0x22, 0x33, 255};
    });
    GXTexObj colourObj;
    GXInitTexObj(&colourObj, colour.data(), 2, 2, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&colourObj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&colourObj, GX_TEXMAP0);
    GXLoadTexObj(&zObj, GX_TEXMAP1);
    TextureStage();
    // Overrides the modulate set by TextureStage, so the raster colour has no part in the result.
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetNumTevStages(2);
    // Both stages use the same coordinate, so the depth texel and the colour texel come from the
    // same place. The depth texture has to be on the last active stage to be used as depth.
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE1, GX_PASSCLR);

    // In row order, matching the pixel index i in the checking loop.
    uint32_t const texels[4] = {0x123456, 0x800000, 0x000010, 0xFFFFF0};
    struct Case {
        char const* pName;
        GXZTexOp op;
        GXTexFmt format;
        uint32_t nBias;
        GXBool bBeforeTexture;
        // Applied to the final depth when the compare comes after texturing, so it sees the
        // textured value and not the quad's own.
        GXCompare func;
        uint32_t nStored;     // the depth under the quad before it
        uint32_t expected[4]; // after it
    } const cases[] = {
        {"replace",
         GX_ZT_REPLACE,
         GX_TF_Z24X8,
         0,
         GX_FALSE,
         GX_ALWAYS,
         0xFFFFFF,
         {texels[0], texels[1], texels[2], texels[3]}},
        {"replace with bias, capped",
         GX_ZT_REPLACE,
         GX_TF_Z24X8,
         0x10,
         GX_FALSE,
         GX_ALWAYS,
         0xFFFFFF,
         {0x123466, 0x800010, 0x000020, 0xFFFFFF}},
        {"add to the quad's 0x800000",
         GX_ZT_ADD,
         GX_TF_Z24X8,
         1,
         GX_FALSE,
         GX_ALWAYS,
         0xFFFFFF,
         {0x923457, 0xFFFFFF, 0x800011, 0xFFFFFF}},
        {"the compare reads the replaced depth",
         GX_ZT_REPLACE,
         GX_TF_Z24X8,
         0,
         GX_FALSE,
         GX_LEQUAL,
         0x200000,
         {texels[0], 0x200000, texels[2], 0x200000}},
        {"another format leaves depth alone",
         GX_ZT_REPLACE,
         GX_TF_Z16,
         0,
         GX_FALSE,
         GX_ALWAYS,
         0xFFFFFF,
         {0x800000, 0x800000, 0x800000, 0x800000}},
        {"off", GX_ZT_DISABLE, GX_TF_Z24X8, 0, GX_FALSE, GX_ALWAYS, 0xFFFFFF, {0x800000, 0x800000, 0x800000, 0x800000}},
        {"compare before texturing: rasterised depth",
         GX_ZT_REPLACE,
         GX_TF_Z24X8,
         0,
         GX_TRUE,
         GX_ALWAYS,
         0xFFFFFF,
         {0x800000, 0x800000, 0x800000, 0x800000}},
    };
    for (Case const& c : cases) {
        // The previous case's depth texture, early compare and function are undone before the
        // clear, so the stored depth is set up the same way each time. The case's own settings
        // follow the clear.
        GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z24X8, 0);
        GXSetZCompLoc(GX_FALSE);
        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
        ClearTo(kBlack, c.nStored);
        GXSetZCompLoc(c.bBeforeTexture);
        GXSetZTexture(c.op, c.format, c.nBias);
        GXSetZMode(GX_TRUE, c.func, GX_TRUE);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        GXColor const white{255, 255, 255, 255};
        // Two texels over two pixels puts each pixel centre in the middle of a texel. The quad's
        // own depth is 0x800000, the value left wherever the depth texture is not applied.
        Vertex(0, 0, -0.5f, white, nullptr, 0, 0);
        Vertex(2, 0, -0.5f, white, nullptr, 1, 0);
        Vertex(2, 2, -0.5f, white, nullptr, 1, 1);
        Vertex(0, 2, -0.5f, white, nullptr, 0, 1);
        GXEnd();
        for (uint32_t i = 0; i < 4; ++i) {
            uint32_t const x = i % 2, y = i / 2;
            EXPECT_EQ(GXHostGetFrameBufferDepth(x, y), c.expected[i]) << c.pName << ", texel " << i;
            // With a function other than always, an unchanged depth means the pixel was rejected.
            // This works because no texel equals the stored 0x200000; a new case must keep that
            // true.
            bool const bDrawn = c.func == GX_ALWAYS || c.expected[i] != c.nStored;
            EXPECT_EQ(At(x, y), bDrawn ? (GXColor{0x11, 0x22, 0x33, 255}) : kBlack)
                << c.pName << ", texel " << i << ": the colour is stage 0's";
        }
    }
    GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z24X8, 0);
}

TEST_F(RasterTest, BlendingAndUpdateMasks)
{
    // Source and destination differ in every component, so a pixel shows which of the two reached
    // it.
    GXColor const src{200, 100, 50, 128};
    GXColor const dst{40, 80, 120, 255};
    struct Case {
        char const* pName;
        GXBlendMode mode;
        GXBlendFactor sf, df;
        GXLogicOp logic;
        GXColor expected;
    };
    // Multiplying by the destination colour gives (200 x 40 + 128) >> 8 = 31 for red. The
    // subtraction clamps 40 - 200 to 0 and leaves 120 - 50 = 70 for blue. In the last case the
    // factors would keep the destination, so getting the source shows that they are ignored when
    // blending is off.
    Case const cases[] = {
        // sf = 128 + 1 = 129, df = 256 - 129 = 127: (s x 129 + d x 127 + 128) >> 8.
        {"source alpha", GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY, GXColor{121, 90, 85, 191}},
        {"add", GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY, GXColor{240, 180, 170, 255}},
        {"destination colour times source", GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO, GX_LO_COPY,
         GXColor{31, 31, 23, 128}},
        {"subtract: destination minus source", GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY,
         GXColor{0, 0, 70, 127}},
        {"logic xor", GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_XOR, GXColor{200 ^ 40, 100 ^ 80, 50 ^ 120, 128 ^ 255}},
        {"none", GX_BM_NONE, GX_BL_ZERO, GX_BL_ONE, GX_LO_COPY, src},
    };
    for (Case const& c : cases) {
        // Blending reads what is already in the buffer, so the destination has to be put back
        // before each case.
        ClearTo(dst);
        GXSetBlendMode(c.mode, c.sf, c.df, c.logic);
        Rect(0, 0, 4, 4, src);
        EXPECT_EQ(At(1, 1), c.expected) << c.pName;
    }

    // Blending is switched off for the rest of the test, so that only the masks decide what is
    // written.
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    ClearTo(dst);
    GXSetColorUpdate(GX_FALSE);
    Rect(0, 0, 4, 4, src);
    // The colour is the destination's and the 128 is the source's alpha.
    EXPECT_EQ(At(1, 1), (GXColor{40, 80, 120, 128})) << "alpha only";
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_FALSE);
    Rect(0, 0, 4, 4, src);
    EXPECT_EQ(At(1, 1), (GXColor{200, 100, 50, 128})) << "colour only";
    GXSetAlphaUpdate(GX_TRUE);
    // The constant takes the place of the pixel's alpha of 128 when it is written, so alpha writes
    // have been turned on again just before.
    GXSetDstAlpha(GX_TRUE, 77);
    Rect(0, 0, 4, 4, src);
    EXPECT_EQ(At(1, 1), (GXColor{200, 100, 50, 77})) << "destination alpha";
}

TEST_F(RasterTest, LinearFogFromTheScreenDepth)
{
    struct Case {
        char const* pName;
        GXFogType type;
        // The view depth is fixed per case and the planes given to the fog are only used to turn
        // the stored depth back into a distance; they need not match the projection in use.
        float fViewZ, fStart, fEnd, fNear, fFar;
        uint8_t nExpected;
    };
    // The factor is held to 0..1: (0.5 - 0.6) / 0.4 is negative and gives no fog, and 0.5 / 0.4 is
    // above 1 and gives the fog colour itself. In the last case the same arithmetic would give
    // full fog, so 0 shows that the type switches it off.
    Case const cases[] = {
        // Depth 0.5; orthographic: eye = 0.5, factor 0.5, F = 128:
        // (0 x 128 + 200 x 128 + 128) >> 8.
        {"orthographic half way", GX_FOG_ORTHO_LIN, -0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 100},
        {"orthographic before the start", GX_FOG_ORTHO_LIN, -0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0},
        {"orthographic past the end", GX_FOG_ORTHO_LIN, -0.5f, 0.0f, 0.4f, 0.0f, 1.0f, 200},
        // Perspective, near 1 far 2: eye = 2 / (2 - 0.5) = 4/3, factor 1/3,
        // F = 85: (200 x 85 + 128) >> 8.
        {"perspective", GX_FOG_PERSP_LIN, -0.5f, 1.0f, 2.0f, 1.0f, 2.0f, 66},
        {"none", GX_FOG_NONE, -0.5f, 0.0f, 0.1f, 0.0f, 1.0f, 0},
    };
    for (Case const& c : cases) {
        // The fog is grey and the quad black, so the red component alone tells how much fog was
        // applied.
        GXSetFog(c.type, c.fStart, c.fEnd, c.fNear, c.fFar, GXColor{200, 200, 200, 255});
        Rect(0, 0, 4, 4, GXColor{0, 0, 0, 255}, c.fViewZ);
        EXPECT_EQ(At(1, 1).r, c.nExpected) << c.pName;
        EXPECT_EQ(At(1, 1).a, 255) << "fog leaves alpha";
    }
}

// Fog settings that are not numbers give a factor that is none: the pixel
// keeps its colour (converted to an integer the factor was undefined).
TEST_F(RasterTest, FogSettingsThatAreNotNumbersFogNothing)
{
    struct Case {
        char const* pName;
        GXFogType type;
        float fStart, fEnd, fNear, fFar;
    };
    float const fNaN = std::nanf("");
    // The cases bring the bad value in by different routes: directly as the start, through the
    // orthographic distance, and through the perspective one.
    Case const cases[] = {
        {"orthographic, the start", GX_FOG_ORTHO_LIN, fNaN, 1.0f, 0.0f, 1.0f},
        {"orthographic, the near plane", GX_FOG_ORTHO_LIN, 0.0f, 1.0f, fNaN, 1.0f},
        {"perspective, the far plane", GX_FOG_PERSP_LIN, 1.0f, 2.0f, 1.0f, fNaN},
    };
    // The vector paths hand a group with such a factor to the scalar loop:
    // both are drawn.
    GXHostRasterVector const best = GXHostGetRasterVector();
    // Where the best path is itself the scalar one, the loop simply runs it twice.
    for (GXHostRasterVector const path : {GX_HOST_VECTOR_SCALAR, best}) {
        ASSERT_TRUE(GXHostSetRasterVector(path));
        for (Case const& c : cases) {
            GXSetFog(c.type, c.fStart, c.fEnd, c.fNear, c.fFar, GXColor{201, 201, 201, 255});
            // A fog factor of one half would give (100 x 128 + 201 x 128 + 128) >> 8 = 151, well
            // away from the unfogged 100.
            Rect(0, 0, 4, 4, GXColor{100, 100, 100, 255}, -0.5f);
            EXPECT_EQ(At(1, 1), (GXColor{100, 100, 100, 255})) << c.pName << ", path " << int(path);
        }
    }
    // Puts back the path that was in use on entry, so this test does not change how others draw.
    GXHostSetRasterVector(best);
}

TEST_F(RasterTest, LightingSumsAmbientAndAttenuatedLights)
{
    // Each vector has length 1, so its dot product with the light's direction is the diffuse
    // factor directly; the tilted one gives 0.8.
    float const up[3] = {0, 0, 1}, tilted[3] = {0, 0.6f, 0.8f}, away[3] = {0, 0, -1};
    struct Case {
        char const* pName;
        float const* pNormal;
        // At 1e6 the light's rays are practically parallel to the z axis, so the diffuse factor
        // depends on the normal alone. At 100 the distance is a round number for the attenuation
        // cases.
        float lightZ;     // light above the pixel at (320, 228)
        float k[3], a[3]; // distance and angular attenuation
        GXAttnFn attn;
        GXColor expected;
    };
    // Material 200, 100, 50; ambient 20; light 100: result = material x
    // clamp(20 + 100 x diffuse x attenuation) / 255.
    Case const cases[] = {
        {"facing the light: sum 120", up, 1e6f, {1, 0, 0}, {1, 0, 0}, GX_AF_NONE, GXColor{94, 47, 24, 255}},
        {"tilted: diffuse 0.8, sum 100", tilted, 1e6f, {1, 0, 0}, {1, 0, 0}, GX_AF_NONE, GXColor{78, 39, 20, 255}},
        {"facing away: ambient only", away, 1e6f, {1, 0, 0}, {1, 0, 0}, GX_AF_NONE, GXColor{16, 8, 4, 255}},
        {"distance 100, k2 2e-4: half", up, 100.0f, {0, 0, 2e-4f}, {1, 0, 0}, GX_AF_SPOT, GXColor{55, 27, 14, 255}},
        {"spot: cosine 1 through a0 + a1 cos = 0.5",
         up,
         100.0f,
         {1, 0, 0},
         {-0.5f, 1, 0},
         GX_AF_SPOT,
         GXColor{55, 27, 14, 255}},
    };
    GXSetChanMatColor(GX_COLOR0A0, GXColor{200, 100, 50, 255});
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{20, 20, 20, 255});
    for (Case const& c : cases) {
        // Colour and alpha are controlled separately: the colour is lit, and alpha is taken unlit
        // from the material register, which is why 255 is expected throughout. Vertex colours are
        // not used as a source, so the black passed to Rect has no effect.
        GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, c.attn);
        GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
        GXLightObj light{};
        GXInitLightColor(&light, GXColor{100, 100, 100, 255});
        // The light stands over the pixel's centre. Lighting is worked out at the corners, 0.71
        // from its axis, where the cosine at height 100 is still 0.99997, so the pixel gets the
        // value for a light straight above.
        GXInitLightPos(&light, 320.5f, 228.5f, c.lightZ);
        GXInitLightDir(&light, 0, 0, -1);
        // The angular terms come first in this call and the distance terms second, the reverse of
        // their order in the table.
        GXInitLightAttn(&light, c.a[0], c.a[1], c.a[2], c.k[0], c.k[1], c.k[2]);
        // The light object is only a description until it is loaded, so every property has to be
        // set before this.
        GXLoadLightObjImm(&light, GX_LIGHT0);
        Rect(320, 228, 1, 1, kBlack, 0.0f, c.pNormal);
        EXPECT_EQ(At(320, 228), c.expected) << c.pName;
    }
}

TEST_F(RasterTest, DisplayListsAndIndexedFixedPointArraysDrawAsImmediateCalls)
{
    // Positions s16 with 4 fraction bits (the program's array: native
    // values), colours RGBA8, both 8-bit indexed.
    std::vector<int16_t> positions;
    // Each coordinate is a multiple of 1/16, so four fraction bits hold it exactly: 10.5 becomes
    // 168 and 45.25 becomes 724. The fixed-point and float draws therefore start from identical
    // corners.
    float const corners[4][2] = {{10.5f, 5}, {60, 5}, {60, 45.25f}, {10.5f, 45.25f}};
    for (auto const& c : corners)
        for (float f : {c[0], c[1], 0.0f})
            positions.push_back(int16_t(f * 16));
    uint8_t const colors[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // Drops the normal and texture coordinate that the fixture's format carries, so a vertex in
    // the list is just two index bytes.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
    GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_POS, GX_POS_XYZ, GX_S16, 4);
    GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    // The stride is in bytes: three 16-bit values make 6, and a colour makes 4.
    GXSetArray(GX_VA_POS, positions.data(), 6);
    GXSetArray(GX_VA_CLR0, colors, 4);
    // After a filler command come the draw command with vertex format 3 in its low bits, the count
    // 4 as two bytes with the high one first, and four pairs of position and colour index.
    // Trailing fillers must be skipped without drawing.
    std::vector<uint8_t> list = {GX_NOP, uint8_t(GX_QUADS | 3), 0, 4, 0, 0, 1, 1, 2, 2, 3, 3, GX_NOP, GX_NOP};
    GXCallDisplayList(list.data(), uint32_t(list.size()));
    // A copy of the window is kept because the second draw goes to the same pixels after a clear.
    std::vector<GXColor> fromList;
    for (uint32_t y = 0; y < 50; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            fromList.push_back(At(x, y));
    // Without this check, two draws that both produced nothing would compare as equal.
    EXPECT_FALSE(fromList[10 * 64 + 30] == kBlack);

    ClearTo(kBlack);
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    // The calls are made directly because the descriptor now holds only position and colour; the
    // Vertex helper would send attributes it does not expect.
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(corners[i][0], corners[i][1], 0);
        GXColor4u8(colors[4 * i], colors[4 * i + 1], colors[4 * i + 2], colors[4 * i + 3]);
    }
    GXEnd();
    for (uint32_t y = 0; y < 50; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            ASSERT_EQ(At(x, y), fromList[y * 64 + x]) << x << ',' << y;
}

TEST_F(RasterTest, PerspectiveClippingAtTheNearPlaneKeepsTheVisiblePart)
{
    Mtx44 proj;
    // The arguments are top, bottom, left, right, near and far. With the sides at 1 for a near
    // distance of 1, a point at height y and distance d lands at y / d of the half height.
    C_MTXFrustum(proj, 1, -1, -1, 1, 1, 100);
    GXSetProjection(proj, GX_PERSPECTIVE);
    // A floor quad from behind the eye to far ahead: the part in front of
    // the near plane fills the lower half of the screen.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    // View z 10 is behind the eye, where dividing by w would mirror the point. The quad must be
    // cut at the near plane before that division.
    Vertex(-50, -1, 10, kRed);
    Vertex(50, -1, 10, kRed);
    Vertex(50, -1, -90, kRed);
    Vertex(-50, -1, -90, kRed);
    GXEnd();
    EXPECT_EQ(At(320, 455), kRed);
    EXPECT_EQ(At(0, 455), kRed);
    // At distance 90 the floor is 228 / 90 = 2.5 rows below the centre row of 228, so row 240 is
    // on the floor and row 200 is above the horizon.
    EXPECT_EQ(At(320, 240), kRed) << "y = -1 at distance 90 lies just below the centre";
    EXPECT_EQ(At(320, 200), kBlack);
}

TEST_F(RasterTest, NonFiniteAndHugeValuesDrawNothingOrStayBounded)
{
    float const inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // One triangle has a vertex that is not a number and the other an infinite one. Each is
    // dropped whole, even though its other two corners are on screen.
    Triangle(nan, 0, 100, 0, 0, 100, kRed);
    Triangle(0, 0, inf, 0, 0, 100, kRed);
    EXPECT_EQ(CountNot(kBlack), 0u);
    // Finite but vast: clipped to the guard band, the screen covered.
    Triangle(0, 0, 1e30f, 0, 0, 1e30f, kGreen, -0.5f);
    // The long edge lies far outside the frame, so every pixel is inside the triangle, and a count
    // of 0 means that clipping left no hole.
    EXPECT_EQ(CountNot(kGreen), 0u);
    // A light and normal that make NaN lighting give black, not garbage.
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_SPOT);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    GXLightObj light{};
    GXInitLightColor(&light, GXColor{255, 255, 255, 255});
    // The bad value is the constant angular term, so it spreads to the light's whole contribution.
    // Colour and alpha are both lit through this channel, and both end at 0.
    GXInitLightAttn(&light, nan, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&light, GX_LIGHT0);
    Rect(0, 0, 4, 4, kRed);
    EXPECT_EQ(At(1, 1), (GXColor{0, 0, 0, 0}));
    // A viewport far beyond the buffer: clipped to the scissor, no overflow.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    // The channel is back on vertex colours before this. The full-screen rectangle is stretched
    // over about two thousand million pixels each way, and coordinates that size cannot go into
    // the rasteriser's arithmetic unclipped.
    GXSetViewport(-1e9f, -1e9f, 2e9f, 2e9f, 0, 1);
    Rect(0, 0, 640, 456, kGreen);
    EXPECT_EQ(At(320, 228), kGreen);
}

TEST(RasterColorTest, RoundsAndSaturatesEveryFloat)
{
    float const inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float f;
        int n;
    };
    // Values from 0.5 upward round to the next integer. The large and infinite ones need a range
    // check before conversion, because turning a float outside int's range into an int is
    // undefined in C++; a value that is not a number passes no ordinary comparison and must still
    // come out as 0.
    Case const cases[] = {{0.0f, 0},   {0.49f, 0}, {0.5f, 1},  {254.5f, 255}, {300.0f, 255}, {-3.0f, 0},
                          {3e9f, 255}, {-3e9f, 0}, {inf, 255}, {-inf, 0},     {nan, 0},      {-nan, 0}};
    for (Case const& c : cases)
        EXPECT_EQ(gx::RasterColor(c.f), c.n) << c.f;
}

// An 8 x 8 texture whose every texel differs.
GXColor Checker(uint32_t x, uint32_t y)
{
    // Red identifies the column and green the row, so a wrong pixel shows which texel was read.
    // The largest values, 7 x 32 = 224 and 7 x 16 = 112, fit a byte.
    return GXColor{uint8_t(x * 32), uint8_t(y * 32), uint8_t((x ^ y) * 16), 255};
}

TEST_F(RasterTest, TexturedQuadsSampleTheirTexels)
{
    std::vector<uint8_t> image = texture_encoder::Encode(GX_TF_RGBA8, 8, 8, Checker);
    GXTexObj obj;
    GXInitTexObj(&obj, image.data(), 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    // Nearest filtering without mip levels makes each pixel equal one texel, so exact comparison
    // is possible.
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);

    // One texel a pixel.
    TextureStage();
    // Eight pixels across eight texels puts pixel x at (x + 0.5) / 8, the centre of texel x.
    TexRect(16, 16, 8, 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            ASSERT_EQ(At(16 + x, 16 + y), Checker(x, y)) << x << ',' << y;

    // A texture matrix scaling by 2 repeats the texture twice across.
    float const twice[2][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}};
    // The coordinates now run from 0 to 2 over 16 pixels, so past the eighth pixel they exceed 1
    // and depend on the repeat wrap mode.
    GXLoadTexMtxImm(twice, GX_TEXMTX0, GX_MTX2x4);
    TextureStage(GX_TEXMTX0);
    TexRect(40, 16, 16, 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(At(40 + x, 16 + y), Checker(x % 8, y % 8)) << x << ',' << y;

    // Coordinates generated from the position: s = (x - 80) / 8.
    float const fromPosition[2][4] = {{0.125f, 0, 0, -10}, {0, 0.125f, 0, -2}};
    // The last column holds the offsets: x = 80 gives 80 / 8 - 10 = 0 and y = 16 gives 16 / 8 - 2
    // = 0.
    GXLoadTexMtxImm(fromPosition, GX_TEXMTX1, GX_MTX2x4);
    TextureStage(GX_TEXMTX1, GX_TG_POS);
    // Rect sends zero texture coordinates, so a pattern can appear only if the position is really
    // the source.
    Rect(80, 16, 8, 8, GXColor{255, 255, 255, 255});
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            ASSERT_EQ(At(80 + x, 16 + y), Checker(x, y)) << x << ',' << y;

    // Modulated by the raster colour: (texel x c' + 128) >> 8, c' = 129.
    TextureStage();
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXColor const half{128, 128, 128, 255};
    Vertex(100, 16, 0, half, nullptr, 0, 0);
    Vertex(108, 16, 0, half, nullptr, 1, 0);
    Vertex(108, 24, 0, half, nullptr, 1, 1);
    Vertex(100, 24, 0, half, nullptr, 0, 1);
    GXEnd();
    // The texel is (224, 96, 64), so the pixel should be (113, 48, 32).
    GXColor const texel = Checker(7, 3);
    EXPECT_EQ(At(107, 19),
              (GXColor{uint8_t((texel.r * 129 + 128) >> 8), uint8_t((texel.g * 129 + 128) >> 8),
                       uint8_t((texel.b * 129 + 128) >> 8), 255}));
}

// Four mip levels of one colour each: level 0 (8 x 8) red, 1 green, 2 blue,
// 3 white; near filtering between levels, loaded into map 0 and read by
// stage 0.
GXColor const kLevels[] = {kRed, kGreen, GXColor{0, 0, 255, 255}, GXColor{255, 255, 255, 255}};

// Owns the encoded levels along with the texture object that points into them. Since texels are
// read when drawing, an instance has to stay alive until the last draw that uses it.
struct MipTexture {
    std::vector<uint8_t> image = texture_encoder::Encode(
        GX_TF_RGBA8, 8, 8, 4, [](uint32_t nLevel, uint32_t, uint32_t) { return kLevels[nLevel]; });
    GXTexObj obj;

    explicit MipTexture(GXTexWrapMode wrap)
    {
        GXInitTexObj(&obj, image.data(), 8, 8, GX_TF_RGBA8, wrap, wrap, GX_TRUE);
        // The range 0 to 3 admits all four levels, 8, 4, 2 and 1 texels wide, and the zero bias
        // leaves the choice to the texel-to-pixel ratio alone.
        GXInitTexObjLOD(&obj, GX_NEAR_MIP_NEAR, GX_NEAR, 0, 3, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&obj, GX_TEXMAP0);
    }
};

TEST_F(RasterTest, MinificationChoosesTheMipLevel)
{
    MipTexture const texture(GX_CLAMP);
    GXColor const* levels = kLevels;
    TextureStage();
    struct Case {
        float fSize;
        GXColor expected;
    };
    // The level is the base 2 logarithm of texels per pixel: 8 over 4 pixels is 2, so level 1, and
    // 8 over 2 is 4, so level 2. Sixteen pixels magnify the texture, and the level stays at 0.
    for (Case c : {Case{16, kRed}, Case{8, kRed}, Case{4, kGreen}, Case{2, levels[2]}}) {
        TexRect(200, 200, c.fSize, c.fSize);
        EXPECT_EQ(At(200, 200), c.expected) << c.fSize << " pixels for 8 texels";
    }
}

TEST_F(RasterTest, PerspectiveLevelOfDetailGrowsWithDistance)
{
    // A floor to the horizon with the four levels repeated: near rows read
    // level 0, rows toward the horizon coarser levels, never finer again on
    // the way up the screen.
    MipTexture const texture(GX_REPEAT);
    GXColor const* levels = kLevels;
    TextureStage();
    Mtx44 proj;
    C_MTXFrustum(proj, 1, -1, -1, 1, 1, 100);
    GXSetProjection(proj, GX_PERSPECTIVE);
    GXColor const white{255, 255, 255, 255};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    // The texture repeats once every two units in both directions, and the floor starts exactly at
    // the near plane. Texels per pixel therefore grow with distance alone, up to z -99, just short
    // of the far plane.
    Vertex(-50, -1, -1, white, nullptr, 0, 0);
    Vertex(50, -1, -1, white, nullptr, 50, 0);
    Vertex(50, -1, -99, white, nullptr, 50, 49);
    Vertex(-50, -1, -99, white, nullptr, 0, 49);
    GXEnd();
    // Finds the level from the colour in the middle column. A pixel matching none, such as bare
    // background, gives -1 and fails the ordering check below.
    auto level = [&](uint32_t y) {
        for (int i = 0; i < 4; ++i)
            if (At(320, y) == levels[i])
                return i;
        return -1;
    };
    EXPECT_EQ(level(455), 0);
    int nPrevious = 0;
    bool bCoarsest = false;
    // Walks from the bottom of the screen toward the horizon. The floor's far edge falls at about
    // row 230, since 228 / 99 is 2.3 rows below the centre, so stopping at row 233 keeps each
    // sample on the floor.
    for (uint32_t y = 455; y > 232; --y) {
        int const n = level(y);
        ASSERT_GE(n, nPrevious) << "row " << y;
        nPrevious = n;
        bCoarsest = bCoarsest || n == 3;
    }
    EXPECT_TRUE(bCoarsest) << "the rows near the horizon reach the last level";
}

TEST_F(RasterTest, DrawsWithoutAProjectionPlaceNothing)
{
    // The projection a reset leaves (none set): every clip position but w
    // is 0, so a triangle crossing the eye plane clips to vertices whose w
    // rounds to 0 and cannot be placed on screen.
    float none[7];
    // The fixture has already set a projection, so the state is reset again and the unset one is
    // read out before the next call supplies a usable one. That saved copy then replaces it,
    // leaving the rest of the drawing setup in place.
    GXHostReset();
    GXGetProjectionv(none);
    GXScreenSpaceSetUpVertexColours(false);
    GXSetProjectionv(none);
    ClearTo(kBlack);
    // All three corners coincide, so this triangle has no area to fill, apart from its position
    // being impossible to place.
    Triangle(0, 0, 0, 0, 0, 0, kRed);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    Vertex(0, 0, 0, kRed);
    Vertex(1, 0, -344.84f, kRed);
    Vertex(0, 1, -344.84f, kRed);
    GXEnd();
    // Lines and points through the same vertices.
    GXBegin(GX_LINES, GX_VTXFMT0, 2);
    // Lines are clipped apart from triangles, so the same vertices are sent through that path too.
    Vertex(0, 0, 0, kRed);
    Vertex(1, 0, -344.84f, kRed);
    GXEnd();
    for (uint32_t y = 0; y < kHeight; y += 3)
        for (uint32_t x = 0; x < kWidth; x += 3)
            ASSERT_EQ(At(x, y), kBlack) << x << ',' << y;
}

} // namespace
