// The frame buffer's pixel formats: what each keeps of a drawn pixel and of
// the copy's clear, the conversion when the format changes, destination
// alpha, and the ordered dither.
#include "sdk/gx/FrameBuffer.h"

#include "tests/fixtures/GXScreenSpace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

static bool operator==(GXColor a, GXColor b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
static std::ostream& operator<<(std::ostream& o, GXColor c)
{
    return o << '(' << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ',' << int(c.a) << ')';
}

namespace {

// Vertex colours straight through one stage (tests/fixtures/GXScreenSpace.h).
class GXPixelFormat : public testing::Test {
protected:
    void SetUp() override
    {
        GXHostReset();
        GXScreenSpaceSetUpVertexColours(false);
    }
    void TearDown() override { GXHostReset(); }

    static void Rect(float x, float y, float w, float h, GXColor c)
    {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (int i = 0; i < 4; ++i) {
            GXPosition3f32(i == 1 || i == 2 ? x + w : x, i >= 2 ? y + h : y, 0);
            GXColor4u8(c.r, c.g, c.b, c.a);
            GXTexCoord2f32(0, 0);
        }
        GXEnd();
    }
    static void ClearBox(GXColor c)
    {
        GXSetCopyClear(c, 0xFFFFFF);
        GXSetTexCopySrc(100, 100, 4, 4);
        GXSetTexCopyDst(4, 4, GX_TF_RGBA8, GX_FALSE);
        std::vector<uint8_t> bytes(GXGetTexBufferSize(4, 4, GX_TF_RGBA8, GX_FALSE, 0));
        GXCopyTex(bytes.data(), GX_TRUE);
    }
};

constexpr GXColor kOdd{0x87, 0x43, 0x21, 0x99};

// 0x87 = 100001 11: 6 bits 100001, widened 100001 10 = 0x86; 0x43 -> 0x41,
// 0x21 -> 0x20, 0x99 -> 0x9A. 5 bits: 0x87 -> 10000 100 = 0x84, 0x21 ->
// 00100 001 = 0x21.
TEST_F(GXPixelFormat, EachFormatKeepsItsBitsOfDrawnAndClearedPixels)
{
    struct Case {
        char const* pName;
        uint32_t nFormat;
        GXColor kept;
    } const cases[] = {
        {"before any format: 8 bits of each", GX_HOST_PF_RGBA8, kOdd},
        {"RGBA6_Z24", GX_PF_RGBA6_Z24, {0x86, 0x41, 0x20, 0x9A}},
        {"RGB8_Z24: no destination alpha", GX_PF_RGB8_Z24, {0x87, 0x43, 0x21, 0xFF}},
        {"RGB565_Z16", GX_PF_RGB565_Z16, {0x84, 0x41, 0x21, 0xFF}},
        {"Z24 as the host's 8 bits", GX_PF_Z24, kOdd},
    };
    for (Case const& c : cases) {
        GXHostReset();
        SetUp();
        if (c.nFormat != GX_HOST_PF_RGBA8)
            GXSetPixelFmt(GXPixelFmt(c.nFormat), GX_ZC_LINEAR);
        Rect(0, 0, 4, 4, kOdd);
        EXPECT_EQ(GXHostGetFrameBufferPixel(1, 1), c.kept) << c.pName << ", drawn";
        ClearBox(kOdd);
        EXPECT_EQ(GXHostGetFrameBufferPixel(101, 101), c.kept) << c.pName << ", cleared";
        EXPECT_EQ(GXHostGetFrameBufferDepth(1, 1), 0xFFFFFFu) << c.pName << ": depth stays 24 bits";
    }
}

// A change of format narrows what the buffer holds; a change back keeps the
// narrowed values.
TEST_F(GXPixelFormat, ChangingFormatConvertsTheBuffer)
{
    Rect(0, 0, 4, 4, kOdd);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    EXPECT_EQ(GXHostGetFrameBufferPixel(0, 0), (GXColor{0x86, 0x41, 0x20, 0x9A}));
    EXPECT_EQ(GXHostGetFrameBufferPixel(639, 455), (GXColor{0, 0, 0, 0})) << "black stays black";
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    EXPECT_EQ(GXHostGetFrameBufferPixel(0, 0), (GXColor{0x86, 0x41, 0x20, 0xFF}));
    EXPECT_EQ(GXHostGetFrameBufferPixel(639, 455), (GXColor{0, 0, 0, 0xFF}));
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    EXPECT_EQ(GXHostGetFrameBufferPixel(0, 0), (GXColor{0x86, 0x41, 0x20, 0xFF}));
}

// Without destination alpha, blending reads the destination's alpha as one
// and alpha writes keep 255; with 6-bit alpha the destination factor reads
// the narrowed alpha.
TEST_F(GXPixelFormat, DestinationAlphaFollowsTheFormat)
{
    for (GXPixelFmt format : {GX_PF_RGB8_Z24, GX_PF_RGBA6_Z24}) {
        GXSetPixelFmt(format, GX_ZC_LINEAR);
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
        Rect(0, 0, 4, 4, GXColor{0, 0, 0, 0x40}); // alpha 0x40 where kept
        // src x (1 - dst alpha) + dst x dst alpha
        GXSetBlendMode(GX_BM_BLEND, GX_BL_INVDSTALPHA, GX_BL_DSTALPHA, GX_LO_COPY);
        Rect(0, 0, 4, 4, GXColor{200, 200, 200, 0});
        GXColor const p = GXHostGetFrameBufferPixel(1, 1);
        if (format == GX_PF_RGB8_Z24) {
            // dst alpha 255 -> factor 256: the destination, black.
            EXPECT_EQ(p, (GXColor{0, 0, 0, 255}));
        } else {
            // dst alpha 0x41 -> 65, widened 65: src factor 191: 200 x 191 /
            // 256 = 149.2, kept as 148 + 2 = 150; alpha 0 x 191 + 65 x 65
            // -> 17 -> 16 + 0 = 16.
            EXPECT_EQ(p, (GXColor{150, 150, 150, 16}));
        }
    }
}

// Dither adds the 4 x 4 ordered threshold, scaled to the dropped bits,
// before narrowing: a flat 0x41 (6 bits 010000 and a remainder of 1) rises
// to 0x45 where the threshold's top two bits are 3 (thresholds 12 to 15).
TEST_F(GXPixelFormat, DitherAddsTheOrderedThresholdToColourOnly)
{
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXColor const flat{0x41, 0x41, 0x41, 0x41};
    Rect(0, 0, 8, 4, flat);
    for (uint32_t x = 0; x < 8; ++x)
        EXPECT_EQ(GXHostGetFrameBufferPixel(x, 2), flat) << "dither off";
    GXSetDither(GX_TRUE);
    Rect(0, 0, 8, 4, flat);
    uint8_t const expected[4][4] = {
        {0x41, 0x41, 0x41, 0x41}, {0x45, 0x41, 0x45, 0x41}, {0x41, 0x41, 0x41, 0x41}, {0x45, 0x41, 0x45, 0x41}};
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            uint8_t const v = expected[y][x & 3];
            EXPECT_EQ(GXHostGetFrameBufferPixel(x, y), (GXColor{v, v, v, 0x41})) << x << ", " << y;
        }
    }
    // 8-bit colour has nothing to dither.
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    Rect(0, 0, 8, 4, flat);
    EXPECT_EQ(GXHostGetFrameBufferPixel(0, 1), (GXColor{0x41, 0x41, 0x41, 0xFF}));
}

} // namespace

namespace {

// The copy filter's vertical pass over whole rows, against its formula
// worked here for every byte: with coefficients summing to 64 (the sums in
// 16-bit lanes), and with larger ones (past 16 bits, in 32), from pixels
// that differ byte by byte and a start that is not a multiple of the lanes.
TEST(GXCopySourceRow, FilteredRowsFollowTheFormulaAtEveryByte)
{
    GXHostReset();
    gx::FrameBuffer& fb = gx::GetFrameBuffer();
    for (uint32_t i = 0; i < gx::kEfbWidth * 16 * 4; ++i)
        fb.color[i] = static_cast<uint8_t>(i * 37 + (i >> 9) * 11);
    uint8_t const usual[7] = {0, 8, 16, 16, 16, 8, 0}, strong[7] = {63, 0, 63, 63, 63, 0, 63};
    for (uint8_t const* pWeights : {usual, strong}) {
        GXSetCopyFilter(GX_FALSE, nullptr, GX_TRUE, pWeights);
        GXHostState const& s = GXHostGetState();
        gx::CopyRows const rows{0, 16};
        for (uint32_t y : {0u, 5u, 15u}) {
            uint8_t scratch[gx::kEfbWidth * 4];
            uint32_t const x = 3, nCount = gx::kEfbWidth - 5;
            uint8_t const* p = gx::CopySourceRow(s, fb, rows, y).Read(x, nCount, scratch);
            int nWrong = 0;
            for (uint32_t i = 0; i < nCount * 4; ++i) {
                uint32_t sum = 32;
                for (int k = 0; k < 7; ++k) {
                    uint32_t const row = static_cast<uint32_t>(std::clamp<int>(int(y) + k - 3, 0, 15));
                    sum += pWeights[k] * fb.color[(row * gx::kEfbWidth + x) * 4 + i];
                }
                nWrong += p[i] != std::min<uint32_t>(sum >> 6, 255);
            }
            EXPECT_EQ(nWrong, 0) << "row " << y << " first weight " << int(pWeights[0]);
        }
    }
    GXHostReset();
}

} // namespace
