/*
 * Checks how texture objects are sized, decoded, filtered and mip-mapped by the GX calls and their
 * GXHost helpers. A test builds texel bytes by hand, with texture_encoder or from a fixed
 * pseudo-random sequence, hands them to the Texture helper, then sets filters and a LOD range
 * before sampling. Results are compared with colours worked out beforehand, with the source image,
 * or with a second sampler written in the test. The object refers to bytes that Texture owns, so
 * the two have to stay together while sampling.
 */
#include "sdk/gx/Texture.h"

#include "tests/fixtures/TextureEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// Colours compare as their text, which a failure prints.
std::string Rgba(GXColor c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
        std::to_string(c.a) + ")";
}
// A braced colour written straight into a call needs its own parentheses, as in (GXColor{255, 0,
// 0, 255}), or the preprocessor splits it at its commas into extra arguments.
#define EXPECT_COLOR(got, want) EXPECT_EQ(Rgba(got), Rgba(want))

// Lays 16-bit texels out high byte first, the order the decoder reads: 0xF800 becomes F8 00. A
// plain memory copy on a little-endian host would swap the two.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words)
{
    std::vector<uint8_t> b;
    for (uint16_t w : words) {
        b.push_back(static_cast<uint8_t>(w >> 8));
        b.push_back(static_cast<uint8_t>(w));
    }
    return b;
}

// A texture object over bytes, through the kit's calls as the system makes
// them.
struct Texture {
    // Owns the storage that obj is sampled from, so it must not grow or be reassigned after
    // construction. Moving a Texture is fine, because a moved vector keeps its buffer; a copy
    // would get a new buffer while its obj still referred to the old one.
    std::vector<uint8_t> bytes;
    GXTexObj obj{};

    Texture(std::vector<uint8_t> b, uint16_t w, uint16_t h, GXTexFmt format, GXTexWrapMode wrapS = GX_CLAMP,
            GXTexWrapMode wrapT = GX_CLAMP, bool bMipmap = false)
        : bytes(std::move(b))
    {
        // Takes the pointer from the member, not from b, which has been moved from by the time the
        // body runs.
        GXInitTexObj(&obj, bytes.data(), w, h, format, wrapS, wrapT, bMipmap ? GX_TRUE : GX_FALSE);
    }
    void Lod(GXTexFilter minFilter, GXTexFilter magFilter, float fMinLod, float fMaxLod, float fBias = 0.0f)
    {
        // The last three arguments leave bias clamping and edge LOD off and anisotropy at 1, so
        // filters, range and bias are what a test varies.
        GXInitTexObjLOD(&obj, minFilter, magFilter, fMinLod, fMaxLod, fBias, GX_FALSE, GX_FALSE, GX_ANISO_1);
    }
    GXColor At(float s, float t, float lod = 0.0f) const { return GXHostSampleTexture(obj, s, t, lod); }
    // Texel (x, y) of level 0 by its centre, with the near filter.
    GXColor Texel(uint32_t x, uint32_t y) const
    {
        // The half texel keeps rounding away from a border: x = 3 of width 8 gives 3.5 / 8 =
        // 0.4375, which scales back to 3.5 and floors to 3. LOD -1 selects the magnifying filter,
        // so the caller must have set that one to near, as the Near function does.
        return At((float(x) + 0.5f) / float(obj.nWidth), (float(y) + 0.5f) / float(obj.nHeight), -1.0f);
    }
};

Texture Near(std::vector<uint8_t> b, uint16_t w, uint16_t h, GXTexFmt format)
{
    Texture tex(std::move(b), w, h, format);
    // A range of 0 to 0 keeps sampling on level 0.
    tex.Lod(GX_NEAR, GX_NEAR, 0.0f, 0.0f);
    return tex;
}

// One tile of each format, written out byte by byte, and the colours it holds.
struct TileCase {
    char const* pName;
    GXTexFmt format;
    uint16_t w, h;
    std::vector<uint8_t> bytes;
    struct Expect {
        uint32_t x, y;
        GXColor color;
    };
    // Expected texels are picked to reach each distinct decoding rule of the tile rather than to
    // cover it in full.
    std::vector<Expect> expected;
    // The test encoder writes these very bytes from the colours decoded.
    bool bEncoderExact;
};

std::vector<uint8_t> I8Tile()
{
    // An I8 tile is 8 texels wide and 4 high, a byte each, so texel (x, y) holds (8y + x) * 8: (0,
    // 1) is 64 and (7, 3) is 31 * 8 = 248. The values stay below 256, so no two texels share one.
    std::vector<uint8_t> b;
    for (int i = 0; i < 32; ++i)
        b.push_back(static_cast<uint8_t>(i * 8));
    return b;
}

std::vector<uint8_t> RGBA8Tile()
{
    // A 64-byte tile keeps its 16 texels in two halves, first the alpha and red pairs, then the
    // green and blue pairs. Texel (1, 2) is number 9, so it reads 0x19 and 0x29 from the first
    // half and 0x49 and 0x89 from the second. The different bases show up a swapped channel.
    std::vector<uint8_t> b;
    for (int i = 0; i < 16; ++i)
        b.insert(b.end(), {uint8_t(0x10 + i), uint8_t(0x20 + i)}); // alpha, red
    for (int i = 0; i < 16; ++i)
        b.insert(b.end(), {uint8_t(0x40 + i), uint8_t(0x80 + i)}); // green, blue
    return b;
}

std::vector<uint8_t> CmprTile()
{
    // A tile is four 8-byte blocks of 4 x 4 texels. Each block has two RGB565 end colours, high
    // byte first, then one byte a row of 2-bit indices with the leftmost texel in the top bits:
    // 0x1B is 0 1 2 3 and 0xE4 is 3 2 1 0. The order of the ends picks the form: a first end above
    // the second gives two blends at thirds, otherwise index 2 is the midpoint and index 3 is
    // transparent.
    return {
        // Top left: red above blue, the four-colour form.
        0xF8,
        0x00,
        0x00,
        0x1F,
        0x1B,
        0x1B,
        0x1B,
        0x1B,
        // Top right: blue below red, the three-colour form with transparency.
        0x00,
        0x1F,
        0xF8,
        0x00,
        0x1B,
        0x1B,
        0x1B,
        0x1B,
        // Bottom left: equal ends take the three-colour form; indices 3 2 1 0.
        0xFF,
        0xFF,
        0xFF,
        0xFF,
        0xE4,
        0xE4,
        0xE4,
        0xE4,
        // Bottom right: green to black, one index a row.
        0x07,
        0xE0,
        0x00,
        0x00,
        0x00,
        0x55,
        0xAA,
        0xFF,
    };
}

std::vector<TileCase> TileCases()
{
    // The filler word of both 16-bit formats decodes to this colour. 0x0841 holds red 1, green 2,
    // blue 1, and 0x8421 holds 1 in each 5-bit field; widening gives 1 << 3 = 8, and 2 << 2 = 8
    // for the 6-bit green.
    constexpr GXColor kRest = {8, 8, 8, 255};
    // Narrow fields widen by repeating their top bits. In RGB565, 0x8410 has red 16, giving 128 +
    // 4 = 132, and green 32, giving 128 + 2 = 130. In RGB5A3 a clear top bit means 3-bit alpha and
    // 4-bit colours: 0x3ABC has alpha 3, giving 96 + 12 + 1 = 109, and colours 0xAA, 0xBB, 0xCC.
    // CMPR skips the encoder comparison because its colours do not fix its bytes: in the white
    // block, indices 0, 1 and 2 look alike.
    return {
        {"I8",
         GX_TF_I8,
         8,
         4,
         I8Tile(),
         {{0, 0, {0, 0, 0, 0}}, {7, 0, {56, 56, 56, 56}}, {0, 1, {64, 64, 64, 64}}, {7, 3, {248, 248, 248, 248}}},
         true},
        {"RGB565",
         GX_TF_RGB565,
         4,
         4,
         Words({0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410, 0x0841, 0x0841, 0x0841, 0x0841, 0x0841, 0x0841, 0x0841,
                0x0841, 0x0841, 0x0841}),
         {{0, 0, {255, 0, 0, 255}},
          {1, 0, {0, 255, 0, 255}},
          {2, 0, {0, 0, 255, 255}},
          {3, 0, {255, 255, 255, 255}},
          {0, 1, {0, 0, 0, 255}},
          {1, 1, {132, 130, 132, 255}},
          {3, 3, kRest}},
         true},
        {"RGB5A3",
         GX_TF_RGB5A3,
         4,
         4,
         Words({0xFC00, 0x6F00, 0x3ABC, 0x8421, 0x0000, 0x8421, 0x8421, 0x8421, 0x8421, 0x8421, 0x8421, 0x8421, 0x8421,
                0x8421, 0x8421, 0x8421}),
         {{0, 0, {255, 0, 0, 255}},
          {1, 0, {255, 0, 0, 219}},
          {2, 0, {170, 187, 204, 109}},
          {3, 0, kRest},
          {0, 1, {0, 0, 0, 0}},
          {3, 3, kRest}},
         true},
        {"RGBA8",
         GX_TF_RGBA8,
         4,
         4,
         RGBA8Tile(),
         {{0, 0, {0x20, 0x40, 0x80, 0x10}},
          {3, 0, {0x23, 0x43, 0x83, 0x13}},
          {1, 2, {0x29, 0x49, 0x89, 0x19}},
          {3, 3, {0x2F, 0x4F, 0x8F, 0x1F}}},
         true},
        {"CMPR",
         GX_TF_CMPR,
         8,
         8,
         CmprTile(),
         {{0, 0, {255, 0, 0, 255}},
          {1, 2, {0, 0, 255, 255}},
          {2, 0, {170, 0, 85, 255}},
          {3, 3, {85, 0, 170, 255}},
          {4, 0, {0, 0, 255, 255}},
          {5, 1, {255, 0, 0, 255}},
          {6, 2, {128, 0, 128, 255}},
          {7, 3, {0, 0, 0, 0}},
          {0, 4, {0, 0, 0, 0}},
          {1, 5, {255, 255, 255, 255}},
          {3, 7, {255, 255, 255, 255}},
          {4, 4, {0, 255, 0, 255}},
          {7, 5, {0, 0, 0, 255}},
          {5, 6, {0, 170, 0, 255}},
          {6, 7, {0, 85, 0, 255}}},
         false},
    };
}

TEST(GXTexture, EachFormatDecodesATileWrittenOutByHand)
{
    for (TileCase const& c : TileCases()) {
        SCOPED_TRACE(c.pName);
        Texture const tex = Near(c.bytes, c.w, c.h, c.format);
        // Stops the test before a texel is read if the object's idea of its size and the
        // hand-written tile disagree.
        ASSERT_EQ(GXHostGetTexObjBufferSize(tex.obj), c.bytes.size());
        for (TileCase::Expect const& e : c.expected) {
            SCOPED_TRACE(testing::Message() << "texel " << e.x << ", " << e.y);
            EXPECT_COLOR(tex.Texel(e.x, e.y), e.color);
            // The direct decode bypasses coordinates and filters, so if this passes while the line
            // above fails, the fault lies in sampling rather than in the format.
            EXPECT_COLOR(GXHostDecodeTexel(c.bytes.data(), c.w, c.format, e.x, e.y), e.color);
        }
        if (c.bEncoderExact) {
            // Feeds the sampled colours back into the encoder, which checks the encoder against
            // the hand-written bytes too. Later tests depend on it for their input.
            std::vector<uint8_t> const again =
                texture_encoder::Encode(c.format, c.w, c.h, [&](uint32_t x, uint32_t y) { return tex.Texel(x, y); });
            EXPECT_EQ(again, c.bytes);
        }
    }
}

// Tiles run left to right, then down, and a partial tile at the right or
// bottom edge still takes a whole tile.
TEST(GXTexture, TilesRunAcrossThenDownWithPartialTilesWhole)
{
    // 6 x 5 texels of RGB565: 2 x 2 tiles, each of one colour.
    uint16_t const tileColors[4] = {0xF800, 0x07E0, 0x001F, 0xFFE0};
    std::vector<uint8_t> bytes;
    for (uint16_t c : tileColors) {
        // Sixteen copies of a 16-bit word fill one 4 x 4 tile, 32 bytes, so the four colours start
        // at bytes 0, 32, 64 and 96.
        for (int i = 0; i < 16; ++i)
            bytes.insert(bytes.end(), {uint8_t(c >> 8), uint8_t(c)});
    }
    Texture const tex = Near(bytes, 6, 5, GX_TF_RGB565);
    EXPECT_EQ(GXHostGetTexObjBufferSize(tex.obj), 128u);
    // Texel (3, 3) is the last of the first tile and (4, 0) the first of the second. If tiles ran
    // downwards first, (4, 0) would come out blue and (0, 4) green.
    EXPECT_COLOR(tex.Texel(3, 3), (GXColor{255, 0, 0, 255}));
    EXPECT_COLOR(tex.Texel(4, 0), (GXColor{0, 255, 0, 255}));
    EXPECT_COLOR(tex.Texel(0, 4), (GXColor{0, 0, 255, 255}));
    EXPECT_COLOR(tex.Texel(5, 4), (GXColor{255, 255, 0, 255}));
}

// Every format at a size that is no multiple of its tile, from the test's
// encoder: exact where the format holds the colour, else within its steps.
TEST(GXTexture, EachFormatDecodesWhatTheEncoderWroteAtAnOddSize)
{
    // 13 and 7 are multiples of neither 4 nor 8, so both the right and bottom tiles are partial in
    // each format tried.
    constexpr uint32_t w = 13, h = 7;
    // The products stay within a byte over this size, the largest being 12 * 19 = 228 and 40 * 6 =
    // 240, so the gradients do not wrap. Alpha is opaque on the left and varies on the right,
    // which reaches both forms of RGB5A3.
    auto image = [](uint32_t x, uint32_t y) {
        return GXColor{uint8_t(x * 19), uint8_t(y * 36), uint8_t(255 - x * 11), uint8_t(x < 6 ? 255 : 40 * y)};
    };
    // CMPR gets one flat colour a 4 x 4 block, which it holds exactly.
    auto blocks = [](uint32_t x, uint32_t y) {
        // Makes blocks (2, 0) and (1, 1) transparent, so clear blocks sit beside opaque ones in
        // both directions.
        bool const bClear = (x / 4 + y / 4) % 3 == 2;
        uint32_t const r5 = x / 4 * 10; // a 5-bit red, widened as the decoder does
        // The channels are values that RGB565 ends reproduce exactly: red 10 widens to 80 + 2 =
        // 82, green is 0 or 255, and 0x42 is a 5-bit 8 widened to 64 + 2. That is why the CMPR
        // case can demand zero error.
        return bClear ? GXColor{0, 0, 0, 0} : GXColor{uint8_t(r5 << 3 | r5 >> 2), uint8_t(y / 4 * 0xFF), 0x42, 255};
    };
    struct Case {
        GXTexFmt format;
        // The limits are half a step of the coarsest field. Five bits step by about 8, hence 4;
        // the 4-bit colours of RGB5A3 step by 17, hence 8; its 3-bit alpha steps by about 36,
        // hence 18.
        int nColorStep, nAlphaStep; // largest error a channel
        bool bFlatBlocks;
    } const cases[] = {
        {GX_TF_I8, 0, 0, false},    {GX_TF_RGB565, 4, 0, false}, {GX_TF_RGB5A3, 8, 18, false},
        {GX_TF_RGBA8, 0, 0, false}, {GX_TF_CMPR, 0, 0, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        auto source = [&](uint32_t x, uint32_t y) { return c.bFlatBlocks ? blocks(x, y) : image(x, y); };
        Texture const tex = Near(texture_encoder::Encode(c.format, w, h, source), w, h, c.format);
        ASSERT_EQ(tex.bytes.size(), GXHostGetTexObjBufferSize(tex.obj));
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                GXColor want = source(x, y);
                // I8 stores one intensity, which the encoder takes from red and the decoder
                // returns in all four channels, alpha included.
                if (c.format == GX_TF_I8)
                    want = {want.r, want.r, want.r, want.r};
                if (c.format == GX_TF_RGB565)
                    want.a = 255;
                GXColor const got = tex.Texel(x, y);
                ASSERT_LE(std::abs(got.r - want.r), c.nColorStep) << x << ", " << y;
                ASSERT_LE(std::abs(got.g - want.g), c.nColorStep) << x << ", " << y;
                ASSERT_LE(std::abs(got.b - want.b), c.nColorStep) << x << ", " << y;
                ASSERT_LE(std::abs(got.a - want.a), c.nAlphaStep) << x << ", " << y;
            }
        }
    }
}

// The copies' texel writer inverts the decoder on every 16-bit word, except
// RGB5A3's words of alpha 7, which decode opaque and so come back in the
// opaque form.
TEST(GXTexture, SixteenBitTexelsRoundTripThroughTheWriter)
{
    for (GXTexFmt format : {GX_TF_RGB565, GX_TF_RGB5A3}) {
        for (uint32_t n = 0; n < 0x10000; ++n) {
            // A single word is placed at texel (0, 0) and the buffer is then padded to 32 bytes, a
            // full 4 x 4 tile, as is the output.
            std::vector<uint8_t> in = Words({uint16_t(n)}), out(32);
            in.resize(32);
            GXColor const c = GXHostDecodeTexel(in.data(), 4, format, 0, 0);
            ASSERT_TRUE(GXHostEncodeTexel(out.data(), 4, format, 0, 0, c));
            // The mask matches a clear top bit with alpha bits 111. Alpha 7 widens to 224 + 28 + 3
            // = 255, so the colour no longer tells which form it came from. Just the form bit is
            // checked, since the colour fields change from 4 to 5 bits and the rest of the word
            // differs.
            if (format == GX_TF_RGB5A3 && (n & 0xF000) == 0x7000) {
                EXPECT_EQ(out[0] >> 7, 1) << n;
                continue;
            }
            ASSERT_EQ(out[0] << 8 | out[1], int(n)) << "format " << format;
        }
    }
    uint8_t level[32] = {};
    // The writer reports failure for formats outside the two 16-bit ones tried above, here CMPR
    // and I8, so a caller must look at the result.
    EXPECT_FALSE(GXHostEncodeTexel(level, 8, GX_TF_CMPR, 0, 0, GXColor{1, 2, 3, 4}));
    EXPECT_FALSE(GXHostEncodeTexel(level, 8, GX_TF_I8, 0, 0, GXColor{1, 2, 3, 4}));
}

TEST(GXTexture, BufferSizesFollowTheTilesAndTheChain)
{
    // Each size is whole tiles times tile bytes, summed over levels. 640 x 456 in RGBA8 is 160 *
    // 114 tiles of 64 bytes, or 1167360. The 16 x 8 I8 chain takes 4 tiles, then one each for 8 x
    // 4, 4 x 2, 2 x 1 and 1 x 1. A format with no known tile gives 0, and 65535 x 65535 would need
    // about 2^34 bytes, beyond 32 bits.
    struct Case {
        uint16_t w, h;
        GXTexFmt format;
        bool bMipmap;
        // Counts just when bMipmap is set: the 4 x 4 row with 10 levels but no mipmap is still one
        // tile of 32 bytes.
        uint8_t nLevels;
        uint32_t nBytes;
    } const cases[] = {
        {640, 456, GX_TF_RGBA8, false, 0, 1167360}, // the frame-copy texture
        {640, 456, GX_TF_RGB565, false, 0, 583680},
        {6, 5, GX_TF_RGB565, false, 0, 128},
        {16, 8, GX_TF_I8, false, 0, 128},
        {16, 8, GX_TF_I8, true, 5, 128 + 32 + 32 + 32 + 32},
        {8, 8, GX_TF_CMPR, true, 4, 4 * 32},
        {1, 1, GX_TF_RGBA8, false, 0, 64},
        {4, 4, GX_TF_RGB565, true, 10, 96}, // the chain ends at 1 x 1
        {4, 4, GX_TF_RGB565, false, 10, 32},
        {4, 4, static_cast<GXTexFmt>(7), false, 0, 0},
        {65535, 65535, GX_TF_RGBA8, true, 11, 0xFFFFFFFF}, // saturates
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " format " << c.format);
        EXPECT_EQ(GXGetTexBufferSize(c.w, c.h, c.format, c.bMipmap, c.nLevels), c.nBytes);
    }
}

TEST(GXTexture, LevelsReadStopAtTheChainOrTheLodRange)
{
    // The count is the smaller of the chain length and the maximum LOD rounded up plus one. For 8
    // x 8 the chain is 8, 4, 2, 1, so 4 levels; a maximum of 1.5 blends levels 1 and 2, so 3 are
    // read. The longer side sets the chain: 640 halves down to 1 in 10 levels, 456 in 9. A NaN or
    // negative maximum leaves level 0.
    struct Case {
        uint16_t w, h;
        bool bMipmap;
        float fMaxLod;
        uint32_t nLevels;
    } const cases[] = {
        {8, 8, true, 10.0f, 4},      {8, 8, true, 1.5f, 3},
        {8, 8, true, 1.0f, 2},       {8, 8, false, 10.0f, 1},
        {640, 456, true, 10.0f, 10}, {1024, 1024, true, 10.0f, 11},
        {1, 1, true, 3.0f, 1},       {8, 2, true, std::numeric_limits<float>::quiet_NaN(), 1},
        {8, 2, true, -3.0f, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " max " << c.fMaxLod);
        // The empty byte vector is enough because the level count depends on the object's settings
        // and no texel is sampled.
        Texture tex({}, c.w, c.h, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, c.bMipmap);
        tex.Lod(GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, c.fMaxLod);
        EXPECT_EQ(GXHostGetTexLevelCount(tex.obj), c.nLevels);
    }
}

// A 4 x 4 texture of intensity 10 + 10 x + 60 y, sampled by its texel
// positions past every edge.
TEST(GXTexture, WrapModesFoldEachCoordinateOnItsOwn)
{
    // x adds at most 30 and y steps by 60, so the 16 values differ and stay below 256; one red
    // value therefore identifies the texel that was hit.
    auto value = [](uint32_t x, uint32_t y) { return uint8_t(10 + 10 * x + 60 * y); };
    std::vector<uint8_t> const bytes = texture_encoder::Encode(GX_TF_I8, 4, 4, [&](uint32_t x, uint32_t y) {
        return GXColor{value(x, y), 0, 0, 0};
    });
    struct Case {
        GXTexWrapMode s, t;
        // Mirroring folds over twice the size. For width 4, position -1 is 7 modulo 8 and reflects
        // to 7 - 7 = 0, so the edge texel appears twice in a row; 4 reflects to 3, and 9 is 1
        // modulo 8 and stays 1. Repeating takes -5 to 3 and -6 to 2.
        int x, y;   // texel position before wrapping
        int wx, wy; // after
    } const cases[] = {
        {GX_CLAMP, GX_CLAMP, -1, 0, 0, 0},    {GX_CLAMP, GX_CLAMP, 4, 9, 3, 3},    {GX_CLAMP, GX_CLAMP, -5, 2, 0, 2},
        {GX_REPEAT, GX_CLAMP, -1, -1, 3, 0},  {GX_REPEAT, GX_CLAMP, 4, 2, 0, 2},   {GX_REPEAT, GX_CLAMP, 9, 5, 1, 3},
        {GX_REPEAT, GX_REPEAT, -5, -6, 3, 2}, {GX_MIRROR, GX_REPEAT, -1, 4, 0, 0}, {GX_MIRROR, GX_MIRROR, 4, 5, 3, 2},
        {GX_MIRROR, GX_MIRROR, 9, -5, 1, 3},  {GX_MIRROR, GX_CLAMP, -9, 1, 0, 1},  {GX_MIRROR, GX_MIRROR, 7, 8, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "modes " << c.s << ", " << c.t << " at " << c.x << ", " << c.y);
        Texture tex(bytes, 4, 4, GX_TF_I8, c.s, c.t);
        tex.Lod(GX_NEAR, GX_NEAR, 0.0f, 0.0f);
        GXColor const got = tex.At((float(c.x) + 0.5f) / 4.0f, (float(c.y) + 0.5f) / 4.0f);
        EXPECT_EQ(got.r, value(uint32_t(c.wx), uint32_t(c.wy)));
    }
    // A width that is no power of two repeats and mirrors all the same.
    std::vector<uint8_t> row(32);
    // The three texels start a full 8 x 4 tile of 32 bytes. Width 3 catches folding by a bit mask:
    // 4 & 2 is 0 and would give 10, where the true remainder 1 gives 20.
    row[0] = 10, row[1] = 20, row[2] = 30;
    struct Odd {
        GXTexWrapMode mode;
        int x;
        uint8_t want;
    } const odd[] = {
        {GX_REPEAT, -1, 30}, {GX_REPEAT, 4, 20}, {GX_MIRROR, 3, 30}, {GX_MIRROR, 6, 10}, {GX_MIRROR, -2, 20}};
    for (Odd const& c : odd) {
        Texture tex(row, 3, 1, GX_TF_I8, c.mode, GX_CLAMP);
        tex.Lod(GX_NEAR, GX_NEAR, 0.0f, 0.0f);
        EXPECT_EQ(tex.At((float(c.x) + 0.5f) / 3.0f, 0.5f).r, c.want) << "mode " << c.mode << " at " << c.x;
    }
}

// The sampler against a straightforward one written here: each tap wraps by
// 64-bit modulo and decodes through GXHostDecodeTexel, the near and linear
// filters as documented. Random bytes of each format at a power-of-two and
// an odd size, every wrap pair, levels 0 to 2, random coordinates far past
// the edges; every result must match bit for bit.
TEST(GXTexture, SamplerMatchesPerTexelDecodeForEveryFormatWrapAndFilter)
{
    auto wrap = [](int64_t i, int64_t n, GXTexWrapMode mode) -> uint32_t {
        // C++ keeps the sign of the dividend in a remainder, so n is added and the remainder taken
        // again: for n = 16, -5 becomes 11.
        if (mode == GX_REPEAT)
            return uint32_t(((i % n) + n) % n);
        if (mode == GX_MIRROR) {
            // Folds into a period of 2n first, then reflects the upper half: for n = 12, -1
            // becomes 23 and then 24 - 1 - 23 = 0.
            int64_t const m = ((i % (2 * n)) + 2 * n) % (2 * n);
            return uint32_t(m < n ? m : 2 * n - 1 - m);
        }
        return uint32_t(std::clamp<int64_t>(i, 0, n - 1));
    };
    // Converts a texel position to steps of 1/256. It must floor rather than truncate so that
    // negative positions split properly: -0.5 becomes -128, which is texel -1 with fraction 128.
    auto fixed8 = [](float f) { return int64_t(std::floor(double(f) * 256.0)); };
    GXTexFmt const formats[] = {GX_TF_I8, GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_RGBA8, GX_TF_CMPR};
    GXTexWrapMode const modes[] = {GX_CLAMP, GX_REPEAT, GX_MIRROR};
    struct Size {
        // 16 x 8 is a power of two both ways; 12 x 10 is not, and it leaves partial tiles at
        // levels that halve to 6 x 5 and 3 x 2.
        uint16_t w, h;
    } const sizes[] = {{16, 8}, {12, 10}};
    // The fixed seed makes a failing sample recur on the next run. Unsigned arithmetic matters
    // here, as the multiplication is meant to wrap.
    uint32_t nSeed = 7;
    auto next = [&nSeed] {
        nSeed = nSeed * 1664525u + 1013904223u;
        // Drops the low byte because the low bits of a generator of this kind repeat after short
        // periods.
        return nSeed >> 8;
    };
    for (GXTexFmt format : formats)
        for (Size size : sizes) {
            // Sized for exactly the three levels that the maximum LOD of 2 below allows.
            std::vector<uint8_t> bytes(GXGetTexBufferSize(size.w, size.h, format, GX_TRUE, 3));
            for (uint8_t& b : bytes)
                b = uint8_t(next());
            for (GXTexWrapMode ws : modes)
                for (GXTexWrapMode wt : modes)
                    for (bool bLinear : {false, true})
                        for (uint32_t nLevel = 0; nLevel < 3; ++nLevel) {
                            SCOPED_TRACE(testing::Message()
                                         << "format " << format << " " << size.w << " x " << size.h << " wrap " << ws
                                         << ", " << wt << " linear " << bLinear << " level " << nLevel);
                            Texture tex(bytes, size.w, size.h, format, ws, wt, true);
                            tex.Lod(bLinear ? GX_LIN_MIP_NEAR : GX_NEAR_MIP_NEAR, bLinear ? GX_LINEAR : GX_NEAR, 0.0f,
                                    2.0f);
                            GXHostTexSampler const sampler(tex.obj);
                            uint8_t const* pLevel = bytes.data();
                            uint32_t w = size.w, h = size.h;
                            // Levels lie one after another, each padded to whole tiles, so the
                            // offset has to use the current size before it is halved. Halving
                            // rounds down and stops at 1.
                            for (uint32_t i = 0; i < nLevel; ++i) {
                                pLevel += GXHostGetTexLevelSize(w, h, format);
                                w = std::max(w / 2, 1u);
                                h = std::max(h / 2, 1u);
                            }
                            // Wrapping uses the size of the chosen level, not of level 0, and
                            // happens for each tap, so the neighbours of an edge texel can come
                            // from the opposite edge.
                            auto texel = [&](int64_t x, int64_t y) {
                                return GXHostDecodeTexel(pLevel, w, format, wrap(x, w, ws), wrap(y, h, wt));
                            };
                            for (int n = 0; n < 200; ++n) {
                                // Gives -4 up to just under 4 in steps of 1/1024, which a float
                                // holds exactly. The cast to int comes before the subtraction,
                                // since an unsigned value would wrap below zero.
                                float const s = float(int(next() % 8192) - 4096) / 1024.0f;
                                float const t = float(int(next() % 8192) - 4096) / 1024.0f;
                                // Level 0 magnifies; levels 1 and 2 are picked by the LOD.
                                float const lod = nLevel == 0 ? -1.0f : float(nLevel);
                                GXColor want;
                                if (!bLinear) {
                                    want = texel(fixed8(s * float(w)) >> 8, fixed8(t * float(h)) >> 8);
                                } else {
                                    // Texel centres lie at half positions, so subtracting 0.5
                                    // makes the whole part the left or upper tap and the low 8
                                    // bits the weight of its neighbour.
                                    int64_t const u = fixed8(s * float(w) - 0.5f), v = fixed8(t * float(h) - 0.5f);
                                    uint32_t const fu = uint32_t(u & 255), fv = uint32_t(v & 255);
                                    GXColor const c[4] = {texel(u >> 8, v >> 8), texel((u >> 8) + 1, v >> 8),
                                                          texel(u >> 8, (v >> 8) + 1),
                                                          texel((u >> 8) + 1, (v >> 8) + 1)};
                                    // The four weights sum to 256 * 256 = 65536, so the shift by
                                    // 16 further down divides by their total.
                                    uint32_t const wt4[4] = {(256 - fu) * (256 - fv), fu * (256 - fv), (256 - fu) * fv,
                                                             fu * fv};
                                    uint8_t out[4];
                                    for (int ch = 0; ch < 4; ++ch) {
                                        // Starts at half of 65536 so that the shift rounds to
                                        // nearest. Halfway between 0 and 255 the sum is 255 *
                                        // 32768 + 32768 = 8388608, which shifts to 128. With four
                                        // taps of 255 it still gives 255, so the byte cannot
                                        // overflow.
                                        uint32_t nSum = 1u << 15;
                                        for (int i = 0; i < 4; ++i) {
                                            uint8_t const rgba[4] = {c[i].r, c[i].g, c[i].b, c[i].a};
                                            nSum += rgba[ch] * wt4[i];
                                        }
                                        out[ch] = uint8_t(nSum >> 16);
                                    }
                                    want = GXColor{out[0], out[1], out[2], out[3]};
                                }
                                GXColor const got = sampler.Sample(s, t, lod);
                                ASSERT_EQ(Rgba(got), Rgba(want)) << "at " << s << ", " << t;
                            }
                        }
        }
}

// Two texels, 0 and 255, side by side: near picks by floor(s x width), linear
// blends the two texel centres around s x width - 0.5 in 1/256 steps.
TEST(GXTexture, NearAndLinearFiltersAndWhichOneMagnifies)
{
    std::vector<uint8_t> bytes(32);
    bytes[1] = 255;
    // For linear, s = 0.375 lies at 0.75 - 0.5 = 0.25, and 255 / 4 rounds to 64. At s = 0 the taps
    // are -1 and 0: clamp and mirror read texel 0 twice, while repeat brings in the 255 and gives
    // 128. s = 0.6 shows the 1/256 steps: 0.7 becomes 179/256 and yields 178.
    struct Case {
        GXTexWrapMode wrap;
        GXTexFilter filter;
        float s;
        uint8_t want;
    } const cases[] = {
        {GX_CLAMP, GX_NEAR, 0.49f, 0},      {GX_CLAMP, GX_NEAR, 0.5f, 255},    {GX_CLAMP, GX_LINEAR, 0.25f, 0},
        {GX_CLAMP, GX_LINEAR, 0.75f, 255},  {GX_CLAMP, GX_LINEAR, 0.5f, 128},  {GX_CLAMP, GX_LINEAR, 0.375f, 64},
        {GX_CLAMP, GX_LINEAR, 0.0f, 0},     {GX_REPEAT, GX_LINEAR, 0.0f, 128}, {GX_MIRROR, GX_LINEAR, 0.0f, 0},
        {GX_REPEAT, GX_LINEAR, 1.125f, 64}, {GX_CLAMP, GX_LINEAR, 1.0f, 255},  {GX_CLAMP, GX_LINEAR, 0.6f, 178},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "wrap " << c.wrap << " filter " << c.filter << " s " << c.s);
        Texture tex(bytes, 2, 1, GX_TF_I8, c.wrap, GX_CLAMP);
        tex.Lod(c.filter, c.filter, 0.0f, 0.0f);
        EXPECT_EQ(tex.At(c.s, 0.5f).r, c.want);
    }
    // Magnified (LOD 0 or less) the magnifying filter applies, else the
    // minifying one.
    Texture tex(bytes, 2, 1, GX_TF_I8);
    // The two filters differ on purpose, so the result names the one used: at s = 0.375 near gives
    // 0 and linear gives 64. A NaN LOD counts as magnified.
    tex.Lod(GX_LINEAR, GX_NEAR, 0.0f, 4.0f);
    EXPECT_EQ(tex.At(0.375f, 0.5f, -1.0f).r, 0);
    EXPECT_EQ(tex.At(0.375f, 0.5f, 0.0f).r, 0);
    EXPECT_EQ(tex.At(0.375f, 0.5f, 1.0f).r, 64);
    EXPECT_EQ(tex.At(0.375f, 0.5f, std::numeric_limits<float>::quiet_NaN()).r, 0);
}

// Four levels of one colour each: red, green, blue, white.
class GXTextureMips : public testing::Test {
protected:
    static constexpr GXColor kLevels[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    // Flat levels make the result independent of position and of the filter within a level, so a
    // colour shows which levels were mixed. GoogleTest builds a new fixture for each test, so a
    // Lod call in one does not disturb another that relies on the initial settings.
    Texture tex{
        texture_encoder::Encode(GX_TF_RGBA8, 8, 8, 4, [](uint32_t n, uint32_t, uint32_t) { return kLevels[n]; }),
        8,
        8,
        GX_TF_RGBA8,
        GX_REPEAT,
        GX_REPEAT,
        true};
};

TEST_F(GXTextureMips, LevelsAreChosenByLodBiasAndRange)
{
    // Exactly the bytes the sampler may read (the sanitizers catch a read past).
    ASSERT_EQ(tex.bytes.size(), GXHostGetTexObjBufferSize(tex.obj));
    // 8 x 8 takes four 64-byte tiles; 4 x 4, 2 x 2 and 1 x 1 take one each.
    ASSERT_EQ(tex.bytes.size(), 256u + 3 * 64u);
    GXColor const red = kLevels[0], green = kLevels[1], blue = kLevels[2], white = kLevels[3];
    // Mip-near rounds to the closest level, with 1.5 going up to blue. Mip-linear at 1.25 mixes
    // three quarters green with one quarter blue, 191 and 64, and LOD 0.25 with bias 1 lands on
    // the same point. A maximum of 1.5 holds LOD 3 back to an even mix of green and blue.
    struct Case {
        GXTexFilter minFilter;
        float fMinLod, fMaxLod, fBias, lod;
        GXColor want;
    } const cases[] = {
        {GX_NEAR_MIP_NEAR, 0, 3, 0, 0.4f, red},
        {GX_NEAR_MIP_NEAR, 0, 3, 0, 0.6f, green},
        {GX_NEAR_MIP_NEAR, 0, 3, 0, 1.5f, blue},
        {GX_NEAR_MIP_NEAR, 0, 3, 0, 2.49f, blue},
        {GX_NEAR_MIP_NEAR, 0, 3, 0, 7.0f, white},
        {GX_LIN_MIP_NEAR, 0, 3, 0, 1.2f, green},
        {GX_LIN_MIP_LIN, 0, 3, 0, 1.0f, green},
        {GX_LIN_MIP_LIN, 0, 3, 0, 1.25f, {0, 191, 64, 255}},
        {GX_NEAR_MIP_LIN, 0, 3, 1.0f, 0.25f, {0, 191, 64, 255}},
        {GX_LIN_MIP_LIN, 0, 1.5f, 0, 3.0f, {0, 128, 128, 255}},
        {GX_LIN_MIP_LIN, 0, 10, 0, 9.0f, white},  // past the chain: the last level
        {GX_NEAR_MIP_NEAR, 2, 3, 0, 0.5f, blue},  // the range's floor
        {GX_LIN_MIP_LIN, 0, 3, -2.0f, 1.5f, red}, // biased below 0: magnified
        {GX_LIN_MIP_LIN, 0, 3, 0, -1.0f, red},
        {GX_LINEAR, 0, 3, 0, 2.0f, red}, // no mip filter: level 0
        {GX_NEAR, 0, 3, 0, 2.0f, red},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.minFilter << " lod " << c.lod << " bias " << c.fBias);
        tex.Lod(c.minFilter, GX_LINEAR, c.fMinLod, c.fMaxLod, c.fBias);
        EXPECT_COLOR(tex.At(0.3f, 0.7f, c.lod), c.want);
    }
}

TEST_F(GXTextureMips, TheKitsDefaultsBlendLevelsAndATextureWithoutMipsKeepsLevelZero)
{
    // GXInitTexObj alone: linear between levels over the range 0 to 10.
    EXPECT_COLOR(tex.At(0.5f, 0.5f, 2.5f), (GXColor{128, 128, 255, 255}));
    // Same bytes, but copied into a texture of its own. Although its filter and range ask for
    // blending, the missing mipmap flag confines both sampling and size to the 256 bytes of level
    // 0.
    Texture flat(tex.bytes, 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, false);
    flat.Lod(GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, 3.0f);
    EXPECT_COLOR(flat.At(0.5f, 0.5f, 2.5f), kLevels[0]);
    EXPECT_EQ(GXHostGetTexObjBufferSize(flat.obj), 256u);
}

// The pixel loop skips the level of detail of a sampler whose LodSelects is
// false: such a sampler must give one result at every lod, and one that
// says the lod selects must have lods that differ.
TEST_F(GXTextureMips, ALodThatSelectsNothingGivesOneSampleAtEveryLod)
{
    // The LOD matters in two ways: by choosing levels, which needs both the mipmap flag and a mip
    // filter, or by switching between minifying and magnifying filters that differ within a level.
    // Hence GX_LIN_MIP_LIN with GX_LINEAR selects nothing without mipmaps, whereas GX_NEAR_MIP_LIN
    // with GX_LINEAR still does.
    struct Case {
        bool bMipmap;
        GXTexFilter minFilter, magFilter;
        bool bSelects;
    } const cases[] = {
        {false, GX_LINEAR, GX_LINEAR, false},      {false, GX_NEAR, GX_NEAR, false},
        {false, GX_LIN_MIP_LIN, GX_LINEAR, false}, {false, GX_NEAR_MIP_NEAR, GX_NEAR, false},
        {true, GX_LINEAR, GX_LINEAR, false},       {true, GX_NEAR, GX_NEAR, false},
        {false, GX_LINEAR, GX_NEAR, true},         {false, GX_NEAR_MIP_LIN, GX_LINEAR, true},
        {true, GX_LIN_MIP_LIN, GX_LINEAR, true},   {true, GX_NEAR_MIP_NEAR, GX_NEAR, true},
        {true, GX_LIN_MIP_NEAR, GX_LINEAR, true},
    };
    // Covers both sides of the magnification boundary at 0, fractions between levels, a value past
    // the range, and NaN. The baseline of -32 is what GXHostTextureLod returns for a footprint of
    // zero.
    float const lods[] = {-32.0f, -1.0f, 0.0f, 0.3f, 0.5f,
                          1.0f,   1.7f,  2.5f, 9.0f, std::numeric_limits<float>::quiet_NaN()};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "mipmap " << c.bMipmap << " filters " << c.minFilter << " " << c.magFilter);
        // Each level's colour, its texels varying across, so that the near
        // and linear filters differ too.
        Texture t(texture_encoder::Encode(GX_TF_RGBA8, 8, 8, 4,
                                          [](uint32_t n, uint32_t x, uint32_t y) {
                                              GXColor c = kLevels[n];
                                              // The sum reaches 7 * 37 + 7 * 11 = 336 and wraps in
                                              // the cast, which does no harm since alpha just has
                                              // to vary between neighbours.
                                              c.a = static_cast<uint8_t>(x * 37 + y * 11);
                                              return c;
                                          }),
                  8, 8, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, c.bMipmap);
        t.Lod(c.minFilter, c.magFilter, 0.0f, 3.0f);
        GXHostTexSampler const sampler(t.obj);
        EXPECT_EQ(sampler.LodSelects(), c.bSelects);
        // Gathered over the three positions and the whole LOD list before it is checked, because
        // two settings may agree at a single point without the LOD being irrelevant.
        bool bDiffers = false;
        for (float const s : {0.1f, 0.33f, 0.71f})
            for (float const lod : lods) {
                GXColor const a = sampler.Sample(s, 0.4f, lod), b = sampler.Sample(s, 0.4f, -32.0f);
                bDiffers = bDiffers || Rgba(a) != Rgba(b);
                if (!c.bSelects) {
                    EXPECT_COLOR(a, b) << "s " << s << " lod " << lod;
                }
            }
        if (c.bSelects) {
            EXPECT_TRUE(bDiffers);
        }
    }
}

TEST(GXTexture, LodIsTheLongerFootprintInTexels)
{
    // The footprint needs just the object's width and height, so there are no bytes behind it.
    Texture tex({}, 64, 32, GX_TF_RGB565);
    EXPECT_FLOAT_EQ(GXHostTextureLod(tex.obj, 1.0f / 64, 0, 0, 1.0f / 32), 0.0f);
    EXPECT_FLOAT_EQ(GXHostTextureLod(tex.obj, 4.0f / 64, 0, 0, 1.0f / 32), 2.0f);
    EXPECT_FLOAT_EQ(GXHostTextureLod(tex.obj, 0, 0, 0, 8.0f / 32), 3.0f);
    // The first two arguments form one step and the last two the other, scaled by 64 and 32
    // texels. Here the step is 3 by 4 texels, of length 5; with 4 by 0 against 0 by 1 the longer
    // gives log2(4) = 2. No movement would give minus infinity, which is held at -32.
    EXPECT_FLOAT_EQ(GXHostTextureLod(tex.obj, 3.0f / 64, 4.0f / 32, 0, 0), std::log2(5.0f));
    EXPECT_FLOAT_EQ(GXHostTextureLod(tex.obj, 0, 0, 0, 0), -32.0f);
}

TEST(GXTexture, ObjectsThatCannotBeSampledGiveOpaqueBlack)
{
    // Filled with 0xFF so that a sampler that read the image regardless would return white rather
    // than the expected black.
    std::vector<uint8_t> bytes(64, 0xFF);
    constexpr GXColor kBlack = {0, 0, 0, 255};
    // The rows break one condition at a time: a null image, a zero side, a width of 2048, a format
    // that exists but is not decoded, and a format value that is not known.
    struct Case {
        char const* pName;
        void* pImage;
        uint16_t w, h;
        GXTexFmt format;
    } const cases[] = {
        {"no image", nullptr, 4, 4, GX_TF_RGBA8},       {"no width", bytes.data(), 0, 4, GX_TF_RGBA8},
        {"no height", bytes.data(), 4, 0, GX_TF_RGBA8}, {"too wide", bytes.data(), 2048, 1, GX_TF_I8},
        {"not decoded", bytes.data(), 4, 4, GX_TF_IA8}, {"unknown", bytes.data(), 4, 4, static_cast<GXTexFmt>(9)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        GXTexObj obj;
        GXInitTexObj(&obj, c.pImage, c.w, c.h, c.format, GX_CLAMP, GX_CLAMP, GX_FALSE);
        // Both routes are checked: a sampler built directly reports itself invalid, and the
        // one-call form still returns a defined colour.
        EXPECT_FALSE(GXHostTexSampler(obj).IsValid());
        EXPECT_COLOR(GXHostSampleTexture(obj, 0.5f, 0.5f, 0.0f), kBlack);
    }
}

} // namespace
