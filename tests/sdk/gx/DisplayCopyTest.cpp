/*
 * Tests of the conversion from RGB pixels to YUV 4:2:2 pairs and of the display copy that uses
 * that layout. A few pairs are pinned to literal bytes; the row converter is then compared with
 * the pair converter, and the copy's lines with pairs converted from a known pattern. The copy
 * tests share the global frame buffer and GX state, so the fixture resets both ends of a test and
 * paints the pattern before each one.
 */
#include "sdk/gx/DisplayCopy.h"

#include "sdk/gx/FrameBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::array<uint8_t, 4>;

// Two pixels become four bytes: left luma, Cb, right luma, Cr. White beside black gives 235, 128,
// 16, 128.
Bytes ToYuv(GXColor left, GXColor right)
{
    Bytes b;
    GXHostRgbToYuv422(left, right, b.data());
    return b;
}

std::array<int, 6> ToRgb(Bytes b)
{
    GXColor l, r;
    GXHostYuv422ToRgb(b.data(), &l, &r);
    // EXPECT rather than ASSERT, since a fatal assertion returns void and would not compile in a
    // function with a result.
    EXPECT_EQ(l.a, 255);
    return {l.r, l.g, l.b, r.r, r.g, r.b};
}

// The arithmetic is part of every golden frame: these bytes pin it.
TEST(GXDisplayCopy, YuvBytesOfKnownPairs)
{
    // In the first case the alphas differ and the lumas are still both 82, so alpha plays no part.
    // In the last, red's Cb 90 and blue's 240 average to 165, and their Cr 240 and 110 to 175.
    struct Case {
        GXColor left, right;
        Bytes yuv;
        std::array<int, 6> back;
    } const cases[] = {
        {{255, 0, 0, 255}, {255, 0, 0, 0}, {82, 90, 82, 240}, {255, 1, 0, 255, 1, 0}},
        {{0, 255, 0, 255}, {0, 255, 0, 255}, {144, 54, 144, 34}, {0, 254, 0, 0, 254, 0}},
        {{0, 0, 255, 255}, {0, 0, 255, 255}, {41, 240, 41, 110}, {0, 0, 255, 0, 0, 255}},
        {{255, 255, 255, 255}, {0, 0, 0, 255}, {235, 128, 16, 128}, {255, 255, 255, 0, 0, 0}},
        // A pair of two colours shares the chroma of their average.
        {{255, 0, 0, 255}, {0, 0, 255, 255}, {82, 165, 41, 175}, {152, 24, 151, 104, 0, 104}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(ToYuv(c.left, c.right), c.yuv);
        EXPECT_EQ(ToRgb(c.yuv), c.back);
    }
}

TEST(GXDisplayCopy, ARowConvertsAsItsPairsDo)
{
    // Rows of random pixels, odd and even, shorter and longer than a step of
    // the vector loop, with their extremes.
    std::srand(88);
    for (uint32_t nPixels = 0; nPixels <= 41; ++nPixels) {
        std::vector<uint8_t> row(size_t{nPixels} * 4);
        // 7 and 5 share no factor with the four bytes of a pixel, so the forced 255s and 0s move
        // through the channels instead of staying in one.
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<uint8_t>(i % 7 == 0 ? 255 : i % 5 == 0 ? 0 : std::rand() & 255);
        // An odd count rounds up to a whole pair: 5 pixels make 3 pairs, 12 bytes.
        uint32_t const nBytes = (nPixels + 1) / 2 * 4;
        // The 0xAB fill differs from the zeros in `expected`, to help show up bytes the row
        // converter leaves unwritten.
        std::vector<uint8_t> expected(nBytes), actual(nBytes, 0xAB);
        for (uint32_t x = 0; x < nPixels; x += 2) {
            uint8_t const* l = &row[size_t{x} * 4];
            uint8_t const* r = x + 1 < nPixels ? l + 4 : l;
            // x is even and a pixel takes two bytes on average, so the pair at x = 4 starts at
            // byte 8.
            GXHostRgbToYuv422(GXColor{l[0], l[1], l[2], l[3]}, GXColor{r[0], r[1], r[2], r[3]}, &expected[x * 2]);
        }
        GXHostRgbRowToYuv422(row.data(), nPixels, actual.data());
        EXPECT_EQ(actual, expected) << nPixels << " pixels";
    }
}

TEST(GXDisplayCopy, RoundTripKeepsBlackWhiteGreysAndFlatColoursClose)
{
    for (int v = 0; v < 256; ++v) {
        GXColor const grey = {uint8_t(v), uint8_t(v), uint8_t(v), 255};
        std::array<int, 6> const back = ToRgb(ToYuv(grey, grey));
        // Black and white must come back exactly; the greys between may be off by one from
        // rounding.
        int const nTolerance = v == 0 || v == 255 ? 0 : 1;
        for (int channel : back)
            ASSERT_LE(std::abs(channel - v), nTolerance) << "grey " << v;
    }
    int nWorst = 0;
    for (int r = 0; r < 256; r += 3) {
        for (int g = 0; g < 256; g += 5) {
            for (int b = 0; b < 256; b += 7) {
                GXColor const c = {uint8_t(r), uint8_t(g), uint8_t(b), 255};
                std::array<int, 6> const back = ToRgb(ToYuv(c, c));
                nWorst = std::max({nWorst, std::abs(back[0] - r), std::abs(back[1] - g), std::abs(back[2] - b)});
            }
        }
    }
    EXPECT_LE(nWorst, 3);
}

class GXDisplayCopyFrame : public testing::Test {
protected:
    void SetUp() override
    {
        GXHostReset();
        // Outside the 16 x 16 pattern the buffer is black, which the clipping test relies on for
        // pixel (638, 455).
        efb.Clear(0, 0, gx::kEfbWidth, gx::kEfbHeight, GXColor{0, 0, 0, 0}, gx::kEfbMaxDepth);
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 0; x < 16; ++x)
                Put(x, y, Pattern(x, y));
        }
    }
    void TearDown() override { GXHostReset(); }

    // Below 16 the products stay within a byte (15 x 16 = 240), so red tells the column and green
    // the row, and a copy from the wrong place shows.
    static GXColor Pattern(uint32_t x, uint32_t y) { return {uint8_t(x * 16), uint8_t(y * 16), uint8_t(x ^ y), 255}; }
    void Put(uint32_t x, uint32_t y, GXColor c)
    {
        uint8_t* p = &efb.color[(y * gx::kEfbWidth + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }

    gx::FrameBuffer& efb = gx::GetFrameBuffer();
};

// A 5 x 3 source at (8, 4), doubled in height: each line is the source row
// under it, the odd last pixel pairs with itself, and nothing is written past
// the line's pixels or the destination's lines.
TEST_F(GXDisplayCopyFrame, CopyHonoursSourceDestinationAndYScale)
{
    GXSetDispCopySrc(8, 4, 5, 3);
    EXPECT_EQ(GXSetDispCopyYScale(2.0f), 6u);
    GXSetDispCopyDst(5, 6);
    uint32_t const nStride = GXHostGetXfbStride(5);
    ASSERT_EQ(nStride, 32u);
    // The 64 bytes after the sixth line are a guard against writing too far.
    std::vector<uint8_t> xfb(nStride * 6 + 64, 0xEE);
    GXCopyDisp(xfb.data(), GX_FALSE);
    for (uint32_t nLine = 0; nLine < 6; ++nLine) {
        SCOPED_TRACE(testing::Message() << "line " << nLine);
        uint8_t const* pLine = &xfb[nLine * nStride];
        uint32_t const y = 4 + nLine / 2;
        EXPECT_EQ((Bytes{pLine[0], pLine[1], pLine[2], pLine[3]}), ToYuv(Pattern(8, y), Pattern(9, y)));
        EXPECT_EQ((Bytes{pLine[4], pLine[5], pLine[6], pLine[7]}), ToYuv(Pattern(10, y), Pattern(11, y)));
        EXPECT_EQ((Bytes{pLine[8], pLine[9], pLine[10], pLine[11]}), ToYuv(Pattern(12, y), Pattern(12, y)));
        EXPECT_TRUE(std::all_of(pLine + 12, pLine + nStride, [](uint8_t b) { return b == 0xEE; }));
    }
    EXPECT_TRUE(std::all_of(xfb.begin() + 6 * nStride, xfb.end(), [](uint8_t b) { return b == 0xEE; }));
    // No clear asked for: the frame buffer is as it was.
    EXPECT_EQ(GXHostGetFrameBufferPixel(12, 6).r, Pattern(12, 6).r);
}

TEST_F(GXDisplayCopyFrame, ClearFillsTheSourceAfterTheCopyEvenWithoutADestination)
{
    GXSetDispCopySrc(2, 2, 4, 4);
    GXSetDispCopyDst(4, 4);
    GXSetCopyClear(GXColor{1, 2, 3, 4}, 0x123456);
    std::vector<uint8_t> xfb(GXHostGetXfbStride(4) * 4);
    GXCopyDisp(xfb.data(), GX_TRUE);
    EXPECT_EQ((Bytes{xfb[0], xfb[1], xfb[2], xfb[3]}), ToYuv(Pattern(2, 2), Pattern(3, 2)));
    // (5, 5) is the last pixel of the 4 x 4 source at (2, 2); (6, 2) and (1, 5) below lie just
    // outside it and must keep their pattern.
    GXColor const cleared = GXHostGetFrameBufferPixel(5, 5);
    EXPECT_EQ((Bytes{cleared.r, cleared.g, cleared.b, cleared.a}), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(GXHostGetFrameBufferDepth(2, 2), 0x123456u);
    EXPECT_EQ(GXHostGetFrameBufferPixel(6, 2).r, Pattern(6, 2).r);
    EXPECT_EQ(GXHostGetFrameBufferPixel(1, 5).r, Pattern(1, 5).r);

    GXSetDispCopySrc(6, 0, 2, 2);
    // The clear colour set above still holds, so red at (7, 1) goes from 112 to 1.
    GXCopyDisp(nullptr, GX_TRUE);
    EXPECT_EQ(GXHostGetFrameBufferPixel(7, 1).r, 1);
}

// A source past the frame buffer's edge is clipped to it; a destination of
// no lines receives nothing.
TEST_F(GXDisplayCopyFrame, SourceIsClippedAndAnEmptyDestinationTakesNothing)
{
    Put(639, 455, GXColor{255, 255, 255, 255});
    GXSetDispCopySrc(638, 454, 100, 100);
    GXSetDispCopyDst(16, 4);
    std::vector<uint8_t> xfb(GXHostGetXfbStride(16) * 4, 0xEE);
    GXCopyDisp(xfb.data(), GX_FALSE);
    uint32_t const nStride = GXHostGetXfbStride(16);
    EXPECT_EQ((Bytes{xfb[nStride], xfb[nStride + 1], xfb[nStride + 2], xfb[nStride + 3]}),
              ToYuv(GXColor{0, 0, 0, 0}, GXColor{255, 255, 255, 255}));
    EXPECT_EQ(xfb[4], 0xEE) << "two pixels a line";
    EXPECT_EQ(xfb[2 * nStride], 0xEE) << "two lines";

    GXSetDispCopyDst(16, 0);
    std::vector<uint8_t> none(nStride, 0xEE);
    GXCopyDisp(none.data(), GX_FALSE);
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint8_t b) { return b == 0xEE; }));
}

} // namespace
