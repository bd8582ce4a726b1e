// The texture copy: the tiled bytes each format writes, the boxes it keeps
// to, the box and vertical filters, the clear's update masks, and a copy
// read back as a texture.
#include "sdk/gx/TexCopy.h"

#include "sdk/gx/DisplayCopy.h"
#include "sdk/gx/FrameBuffer.h"
#include "sdk/gx/Texture.h"
#include "tests/fixtures/GXScreenSpace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

static bool operator==(GXColor a, GXColor b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
static std::ostream& operator<<(std::ostream& o, GXColor c)
{
    return o << '(' << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ',' << int(c.a) << ')';
}

namespace {

// Bytes the copy leaves alone keep this value.
constexpr uint8_t kUntouched = 0xEE;

class GXTexCopy : public testing::Test {
protected:
    void SetUp() override { GXHostReset(); }
    void TearDown() override { GXHostReset(); }

    static void Put(uint32_t x, uint32_t y, GXColor c, uint32_t nDepth = gx::kEfbMaxDepth)
    {
        gx::FrameBuffer& fb = gx::GetFrameBuffer();
        uint8_t* p = &fb.color[(y * gx::kEfbWidth + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        fb.depth[y * gx::kEfbWidth + x] = nDepth;
    }
    // Copies the box into a destination of its size (halved with the box
    // filter), filled with kUntouched first.
    static std::vector<uint8_t> Copy(uint16_t x, uint16_t y, uint16_t w, uint16_t h, GXTexFmt format, bool bBox = false,
                                     GXBool bClear = GX_FALSE)
    {
        uint16_t const dw = bBox ? uint16_t(w / 2) : w, dh = bBox ? uint16_t(h / 2) : h;
        std::vector<uint8_t> bytes(GXGetTexBufferSize(dw, dh, format, GX_FALSE, 0), kUntouched);
        GXSetTexCopySrc(x, y, w, h);
        GXSetTexCopyDst(dw, dh, format, bBox);
        GXCopyTex(bytes.data(), bClear);
        return bytes;
    }
};

constexpr uint8_t E = kUntouched;

// A 5 x 2 box at (3, 1): pixel (i, j) of it is red 0x10 i + j, green
// 0x80 + i, blue 0xC0 + j, alpha 0x40 + i. Two tiles across; texel 4 of
// each row lands in the second.
TEST_F(GXTexCopy, Rgba8BytesAcrossTwoTiles)
{
    for (uint32_t j = 0; j < 2; ++j)
        for (uint32_t i = 0; i < 5; ++i)
            Put(3 + i, 1 + j, GXColor{uint8_t(0x10 * i + j), uint8_t(0x80 + i), uint8_t(0xC0 + j), uint8_t(0x40 + i)});
    std::vector<uint8_t> const expected = {
        // Tile 0: (alpha, red) pairs, rows 0 and 1, then the untouched rows.
        0x40, 0x00, 0x41, 0x10, 0x42, 0x20, 0x43, 0x30, 0x40, 0x01, 0x41, 0x11, 0x42, 0x21, 0x43, 0x31, //
        E, E, E, E, E, E, E, E, E, E, E, E, E, E, E, E,                                                 //
        // (green, blue) pairs.
        0x80, 0xC0, 0x81, 0xC0, 0x82, 0xC0, 0x83, 0xC0, 0x80, 0xC1, 0x81, 0xC1, 0x82, 0xC1, 0x83, 0xC1, //
        E, E, E, E, E, E, E, E, E, E, E, E, E, E, E, E,                                                 //
        // Tile 1: texel 0 of rows 0 and 1 only.
        0x44, 0x40, E, E, E, E, E, E, 0x44, 0x41, E, E, E, E, E, E, //
        E, E, E, E, E, E, E, E, E, E, E, E, E, E, E, E,             //
        0x84, 0xC0, E, E, E, E, E, E, 0x84, 0xC1, E, E, E, E, E, E, //
        E, E, E, E, E, E, E, E, E, E, E, E, E, E, E, E,             //
    };
    EXPECT_EQ(Copy(3, 1, 5, 2, GX_TF_RGBA8), expected);
}

// RGB565 keeps each channel's top bits; alpha is dropped.
TEST_F(GXTexCopy, Rgb565BytesTakeTheTopBits)
{
    GXColor const row[5] = {
        {0xFF, 0x00, 0x00, 0x00}, {0x00, 0xFF, 0x00, 0x10},
        {0x00, 0x00, 0xFF, 0x20}, {0x87, 0x43, 0x21, 0xFF}, // 10000 010000 00100
        {0x0F, 0x0F, 0x0F, 0xFF},                           // 00001 000011 00001
    };
    for (uint32_t i = 0; i < 5; ++i)
        Put(i, 0, row[i]);
    std::vector<uint8_t> const expected = {
        0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F, 0x82, 0x04, E, E, E, E, E, E, E, E, //
        E,    E,    E,    E,    E,    E,    E,    E,    E, E, E, E, E, E, E, E, //
        0x08, 0x61, E,    E,    E,    E,    E,    E,    E, E, E, E, E, E, E, E, //
        E,    E,    E,    E,    E,    E,    E,    E,    E, E, E, E, E, E, E, E, //
    };
    EXPECT_EQ(Copy(0, 0, 5, 1, GX_TF_RGB565), expected);
}

// Depth in RGBA8's tiles: (0xFF, bits 23-16), then (15-8, 7-0).
TEST_F(GXTexCopy, Z24X8BytesFromTheDepthBuffer)
{
    uint32_t const depths[3] = {0x123456, 0xABCDEF, 0x000001};
    for (uint32_t i = 0; i < 3; ++i)
        Put(10 + i, 20, GXColor{1, 2, 3, 4}, depths[i]);
    std::vector<uint8_t> const expected = {
        0xFF, 0x12, 0xFF, 0xAB, 0xFF, 0x00, E, E, E, E, E, E, E, E, E, E, //
        E,    E,    E,    E,    E,    E,    E, E, E, E, E, E, E, E, E, E, //
        0x34, 0x56, 0xCD, 0xEF, 0x00, 0x01, E, E, E, E, E, E, E, E, E, E, //
        E,    E,    E,    E,    E,    E,    E, E, E, E, E, E, E, E, E, E, //
    };
    std::vector<uint8_t> const bytes = Copy(10, 20, 3, 1, GX_TF_Z24X8);
    EXPECT_EQ(bytes, expected);
    // The sampler reads it back as red, green, blue = the three bytes.
    EXPECT_EQ(GXHostDecodeTexel(bytes.data(), 3, GX_TF_Z24X8, 1, 0), (GXColor{0xAB, 0xCD, 0xEF, 0xFF}));
}

// A whole row of a tile (four texels) is stored as the single texels are.
TEST_F(GXTexCopy, Z24X8BytesOfAWholeTileRow)
{
    uint32_t const depths[4] = {0x123456, 0xABCDEF, 0x000001, 0xFEDCBA};
    for (uint32_t i = 0; i < 4; ++i)
        Put(30 + i, 7, GXColor{1, 2, 3, 4}, depths[i]);
    std::vector<uint8_t> const expected = {
        0xFF, 0x12, 0xFF, 0xAB, 0xFF, 0x00, 0xFF, 0xFE, E, E, E, E, E, E, E, E, //
        E,    E,    E,    E,    E,    E,    E,    E,    E, E, E, E, E, E, E, E, //
        0x34, 0x56, 0xCD, 0xEF, 0x00, 0x01, 0xDC, 0xBA, E, E, E, E, E, E, E, E, //
        E,    E,    E,    E,    E,    E,    E,    E,    E, E, E, E, E, E, E, E, //
    };
    EXPECT_EQ(Copy(30, 7, 4, 1, GX_TF_Z24X8), expected);
}

// The box filter averages 2 x 2 pixels, (a + b + c + d + 2) >> 2, colour
// and depth alike.
TEST_F(GXTexCopy, BoxFilterHalvesColourAndDepth)
{
    // Source 4 x 2: the left square 0, 1, 2, 4 (sum 7, 9 / 4 = 2 rounded
    // down from 2.25); the right square 100, 101, 101, 101 (405 / 4 rounds
    // to 101).
    uint8_t const v[2][4] = {{0, 1, 100, 101}, {2, 4, 101, 101}};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            Put(x, y, GXColor{v[y][x], uint8_t(255 - v[y][x]), 7, 255}, 0x10000u * v[y][x]);
    std::vector<uint8_t> const colour = Copy(0, 0, 4, 2, GX_TF_RGBA8, true);
    std::vector<uint8_t> const expectedColour = {
        0xFF, 2, 0xFF, 101, E, E, E, E, E, E, E, E, E, E, E, E, //
        E,    E, E,    E,   E, E, E, E, E, E, E, E, E, E, E, E, //
        253,  7, 154,  7,   E, E, E, E, E, E, E, E, E, E, E, E, //
        E,    E, E,    E,   E, E, E, E, E, E, E, E, E, E, E, E, //
    };
    EXPECT_EQ(colour, expectedColour);
    // Depths 0x10000 x the same values: 0x70000 / 4 = 0x1C000 and 403 x
    // 0x10000 / 4 = 0x64C000.
    std::vector<uint8_t> const depth = Copy(0, 0, 4, 2, GX_TF_Z24X8, true);
    EXPECT_EQ((std::vector<uint8_t>(depth.begin(), depth.begin() + 4)), (std::vector<uint8_t>{0xFF, 0x01, 0xFF, 0x64}));
    EXPECT_EQ((std::vector<uint8_t>(depth.begin() + 32, depth.begin() + 36)),
              (std::vector<uint8_t>{0xC0, 0x00, 0xC0, 0x00}));
}

// Whatever the boxes say, the copy writes only texels of the destination's
// size whose source lies in the frame buffer; the bytes past the
// destination's buffer stay as they were.
TEST_F(GXTexCopy, BoxesAreClippedToTheFrameBufferAndTheDestination)
{
    gx::GetFrameBuffer().Clear(0, 0, gx::kEfbWidth, gx::kEfbHeight, GXColor{9, 9, 9, 9}, 0x090909);
    struct Case {
        char const* pName;
        uint16_t x, y, w, h;
        uint16_t dw, dh;
        bool bBox;
        uint32_t nTexels; // texels written
    } const cases[] = {
        {"source past the right and bottom edges", 638, 454, 4, 4, 4, 4, false, 4},
        {"source past the edges, box filtered", 636, 452, 8, 8, 4, 4, true, 4},
        {"source wholly outside", 640, 0, 4, 4, 4, 4, false, 0},
        {"destination smaller than the source", 0, 0, 8, 8, 2, 3, false, 6},
        {"huge source, small destination", 0, 0, 65535, 65535, 5, 5, false, 25},
        {"huge destination, small source", 100, 100, 3, 2, 65535, 65535, false, 6},
        {"empty source", 10, 10, 0, 0, 4, 4, false, 0},
    };
    for (Case const& c : cases) {
        for (GXTexFmt format : {GX_TF_RGBA8, GX_TF_RGB565, GX_TF_Z24X8}) {
            // Destinations are the size of the whole destination, plus a
            // guard; the huge one only as large as the texels it receives.
            uint16_t const dw = std::min<uint16_t>(c.dw, 64), dh = std::min<uint16_t>(c.dh, 64);
            size_t const nSize = GXGetTexBufferSize(dw, dh, format, GX_FALSE, 0);
            std::vector<uint8_t> bytes(nSize + 256, kUntouched);
            GXSetTexCopySrc(c.x, c.y, c.w, c.h);
            GXSetTexCopyDst(c.dw, c.dh, format, c.bBox);
            // A destination 65,535 texels across has rows of 16,384 tiles:
            // the 3 x 2 texels it receives all lie in its first tile.
            GXCopyTex(bytes.data(), GX_FALSE);
            uint32_t nWritten = 0;
            for (size_t i = 0; i < bytes.size(); ++i)
                nWritten += bytes[i] != kUntouched;
            uint32_t const nBytesPerTexel = format == GX_TF_RGB565 ? 2 : 4;
            EXPECT_EQ(nWritten, c.nTexels * nBytesPerTexel) << c.pName << ", format " << format;
            for (size_t i = nSize; i < bytes.size(); ++i)
                ASSERT_EQ(bytes[i], kUntouched) << c.pName << ": byte " << i << " past the destination";
        }
    }
}

TEST_F(GXTexCopy, NullDestinationAndOtherFormatsWriteNothing)
{
    Put(0, 0, GXColor{1, 2, 3, 4});
    GXSetTexCopySrc(0, 0, 4, 4);
    GXSetTexCopyDst(4, 4, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(nullptr, GX_FALSE);
    for (GXTexFmt format : {GX_TF_I8, GX_TF_RGB5A3, GX_TF_CMPR, GX_TF_Z16}) {
        std::vector<uint8_t> bytes(128, kUntouched);
        GXSetTexCopyDst(4, 4, format, GX_FALSE);
        GXCopyTex(bytes.data(), GX_FALSE);
        EXPECT_EQ(bytes, std::vector<uint8_t>(128, kUntouched)) << "format " << format;
    }
}

// The vertical pass: seven rows weighted by 6-bit coefficients, (sum + 32)
// >> 6, rows clamped to the copy's box; off, the copy is exact.
TEST_F(GXTexCopy, VerticalFilterBlendsRowsWithinTheBox)
{
    // Rows 0 to 3 black, rows 4 to 7 white, one column.
    for (uint32_t y = 0; y < 8; ++y)
        Put(0, y, y < 4 ? GXColor{0, 0, 0, 255} : GXColor{255, 255, 255, 255});
    auto reds = [](uint16_t nTop, uint16_t nRows) {
        std::vector<uint8_t> bytes = Copy(0, nTop, 1, nRows, GX_TF_RGBA8);
        std::vector<int> out;
        for (uint32_t y = 0; y < nRows; ++y) {
            GXColor const c = GXHostDecodeTexel(bytes.data(), 1, GX_TF_RGBA8, 0, y);
            out.push_back(c.r);
        }
        return out;
    };
    EXPECT_EQ(reds(0, 8), (std::vector<int>{0, 0, 0, 0, 255, 255, 255, 255})) << "filter off";
    uint8_t const pattern[12][2] = {};
    uint8_t const weights[7] = {0, 0, 21, 22, 21, 0, 0};
    GXSetCopyFilter(GX_FALSE, pattern, GX_TRUE, weights);
    // Row 3: 21 x 0 + 22 x 0 + 21 x 255 = 5355, + 32 >> 6 = 84; row 4:
    // 43 x 255 = 10965 -> 171.
    EXPECT_EQ(reds(0, 8), (std::vector<int>{0, 0, 0, 84, 171, 255, 255, 255}));
    // A box of rows 4 to 7 alone never reads the black rows above it.
    EXPECT_EQ(reds(4, 4), (std::vector<int>{255, 255, 255, 255}));
    // Weights summing past 64 saturate: row 1 has one white tap (63 x 255
    // -> 251), row 2 two.
    uint8_t const strong[7] = {63, 63, 63, 63, 63, 63, 63};
    GXSetCopyFilter(GX_FALSE, pattern, GX_TRUE, strong);
    EXPECT_EQ(reds(0, 8), (std::vector<int>{0, 251, 255, 255, 255, 255, 255, 255}));
    // A display copy filters the same way: its row 3 is the grey 84 (luma
    // 16 + (220 x 84 + 128) >> 8 = 88).
    GXSetCopyFilter(GX_FALSE, pattern, GX_TRUE, weights);
    GXSetDispCopySrc(0, 0, 2, 8);
    GXSetDispCopyDst(2, 8);
    std::vector<uint8_t> xfb(GXHostGetXfbStride(2) * 8);
    GXCopyDisp(xfb.data(), GX_FALSE);
    uint8_t const nLuma = uint8_t(16 + ((66 * 84 + 129 * 84 + 25 * 84 + 128) >> 8));
    EXPECT_EQ(xfb[3 * GXHostGetXfbStride(2)], nLuma);
}

// A clearing copy fills its box through the update masks: colour, alpha
// and depth each only with their writes on. Both copies clear alike.
TEST_F(GXTexCopy, ClearHonoursTheUpdateMasks)
{
    GXColor const drawn{10, 20, 30, 40};
    uint32_t const nDrawnDepth = 0x111111;
    GXColor const clear{200, 201, 202, 203};
    uint32_t const nClearDepth = 0x222222;
    struct Case {
        GXBool bColor, bAlpha, bDepth;
        GXColor colour;
        uint32_t nDepth;
    } const cases[] = {
        {GX_TRUE, GX_TRUE, GX_TRUE, clear, nClearDepth},
        {GX_TRUE, GX_TRUE, GX_FALSE, clear, nDrawnDepth}, // the stencil pass's clear keeps depth
        {GX_FALSE, GX_TRUE, GX_TRUE, {10, 20, 30, 203}, nClearDepth},
        {GX_TRUE, GX_FALSE, GX_FALSE, {200, 201, 202, 40}, nDrawnDepth},
        {GX_FALSE, GX_FALSE, GX_FALSE, drawn, nDrawnDepth},
    };
    for (bool bDisplay : {false, true}) {
        for (Case const& c : cases) {
            gx::GetFrameBuffer().Clear(0, 0, 8, 8, drawn, nDrawnDepth);
            GXSetColorUpdate(c.bColor);
            GXSetAlphaUpdate(c.bAlpha);
            // The compare flag does not matter to the clear: the update flag
            // does.
            GXSetZMode(GX_FALSE, GX_LESS, c.bDepth);
            GXSetCopyClear(clear, nClearDepth);
            std::vector<uint8_t> bytes(1024);
            if (bDisplay) {
                GXSetDispCopySrc(0, 0, 4, 4);
                GXSetDispCopyDst(4, 4);
                GXCopyDisp(bytes.data(), GX_TRUE);
            } else {
                Copy(0, 0, 4, 4, GX_TF_RGBA8, false, GX_TRUE);
            }
            std::string const name = std::string(bDisplay ? "display" : "texture") + " copy, masks " +
                std::to_string(c.bColor) + std::to_string(c.bAlpha) + std::to_string(c.bDepth);
            EXPECT_EQ(GXHostGetFrameBufferPixel(3, 3), c.colour) << name;
            EXPECT_EQ(GXHostGetFrameBufferDepth(3, 3), c.nDepth) << name;
            EXPECT_EQ(GXHostGetFrameBufferPixel(4, 4), drawn) << name << ": outside the box";
            EXPECT_EQ(GXHostGetFrameBufferDepth(4, 4), nDrawnDepth) << name << ": outside the box";
        }
    }
}

} // namespace

namespace {

// Screen-space drawing (tests/fixtures/GXScreenSpace.h): vertex colours
// through one stage, or texture map 0 replacing them.
class GXTexCopyReadBack : public GXTexCopy {
protected:
    void SetUp() override
    {
        GXTexCopy::SetUp();
        GXScreenSpaceSetUpVertexColours(false);
    }
    static void Textured(GXTexObj const& obj)
    {
        GXLoadTexObj(&obj, GX_TEXMAP0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    }
    static void Vertex(float x, float y, GXColor c, float s = 0, float t = 0)
    {
        GXPosition3f32(x, y, 0);
        GXColor4u8(c.r, c.g, c.b, c.a);
        GXTexCoord2f32(s, t);
    }
    // The rectangle of pixels [x, x + w) x [y, y + h), texture coordinates
    // 0..1 across it; a gradient from c0 on the left to c1 on the right.
    static void Rect(float x, float y, float w, float h, GXColor c0, GXColor c1)
    {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        Vertex(x, y, c0, 0, 0);
        Vertex(x + w, y, c1, 1, 0);
        Vertex(x + w, y + h, c1, 1, 1);
        Vertex(x, y + h, c0, 0, 1);
        GXEnd();
    }
    // FNV-1a over the colour plane.
    static uint64_t Hash()
    {
        gx::FrameBuffer const& fb = gx::GetFrameBuffer();
        uint64_t h = 14695981039346656037ull;
        for (uint8_t b : fb.color)
            h = (h ^ b) * 1099511628211ull;
        return h;
    }
};

// A 64 x 64 picture (a gradient, a red triangle over it, a translucent
// corner) copied as RGBA8, and box-filtered to 32 x 32 as RGB565; both drawn
// back magnified through the sampler beside the picture. The RGBA8 copy
// comes back exact, the RGB565 one as its 2 x 2 averages' top bits widened.
TEST_F(GXTexCopyReadBack, CopiesDrawBackAsTextures)
{
    Rect(0, 0, 64, 64, GXColor{0, 40, 200, 255}, GXColor{250, 200, 10, 255});
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    Vertex(8, 8, GXColor{255, 0, 0, 255});
    Vertex(56, 20, GXColor{255, 0, 0, 255});
    Vertex(20, 56, GXColor{255, 0, 0, 255});
    GXEnd();
    Rect(48, 48, 16, 16, GXColor{30, 60, 90, 100}, GXColor{30, 60, 90, 100});
    std::vector<GXColor> picture;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            picture.push_back(GXHostGetFrameBufferPixel(x, y));
    ASSERT_EQ(picture[0], (GXColor{2, 41, 199, 255})) << "the gradient at the first pixel's centre";
    ASSERT_EQ(picture[20 * 64 + 20], (GXColor{255, 0, 0, 255}));
    ASSERT_EQ(picture[63 * 64 + 63], (GXColor{30, 60, 90, 100}));

    std::vector<uint8_t> const rgba8 = Copy(0, 0, 64, 64, GX_TF_RGBA8);
    std::vector<uint8_t> rgb565 = Copy(0, 0, 64, 64, GX_TF_RGB565, true);
    GXTexObj full, half;
    GXInitTexObj(&full, const_cast<uint8_t*>(rgba8.data()), 64, 64, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&full, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXInitTexObj(&half, rgb565.data(), 32, 32, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&half, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    Textured(full);
    GXColor const white{255, 255, 255, 255};
    Rect(100, 0, 128, 128, white, white);
    Textured(half);
    Rect(300, 0, 128, 128, white, white);

    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 128; ++x) {
            ASSERT_EQ(GXHostGetFrameBufferPixel(100 + x, y), picture[(y / 2) * 64 + x / 2]) << x << ", " << y;
            GXColor p[4];
            uint32_t const sx = x / 4 * 2, sy = y / 4 * 2;
            for (uint32_t i = 0; i < 4; ++i)
                p[i] = picture[(sy + i / 2) * 64 + sx + i % 2];
            auto average = [&](uint8_t GXColor::*pChannel) {
                return (p[0].*pChannel + p[1].*pChannel + p[2].*pChannel + p[3].*pChannel + 2) >> 2;
            };
            auto widen5 = [](int v) { return uint8_t((v >> 3) << 3 | (v >> 3) >> 2); };
            auto widen6 = [](int v) { return uint8_t((v >> 2) << 2 | (v >> 2) >> 4); };
            GXColor const expected{widen5(average(&GXColor::r)), widen6(average(&GXColor::g)),
                                   widen5(average(&GXColor::b)), 255};
            ASSERT_EQ(GXHostGetFrameBufferPixel(300 + x, y), expected) << x << ", " << y;
        }
    }
    EXPECT_EQ(Hash(), 5645013981215769997u) << "the golden frame";
}

} // namespace
