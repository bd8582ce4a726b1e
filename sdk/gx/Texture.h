#pragma once
// The texture unit of the host's graphics pipeline: decodes the console's
// big-endian tiled texture layouts and samples a texture object with its wrap
// modes, filters and mip levels.
//
// Layouts. An image is cut into tiles of 32 bytes (64 for RGBA8), tiles run
// left to right, then top to bottom, and each level of a mip chain starts
// where the whole tiles of the level before it end. Level i is
// max(1, width >> i) x max(1, height >> i) texels. The formats decoded:
//   I8      8 x 4 tiles, a byte a texel; the intensity is red, green, blue
//           and alpha.
//   RGB565  4 x 4 tiles, a big-endian 16-bit word a texel: red 15-11, green
//           10-5, blue 4-0; opaque.
//   RGB5A3  4 x 4 tiles, a big-endian word: with bit 15 set, red 14-10,
//           green 9-5, blue 4-0, opaque; with it clear, alpha 14-12, red
//           11-8, green 7-4, blue 3-0.
//   RGBA8   4 x 4 tiles of 64 bytes: 16 pairs (alpha, red), then 16 pairs
//           (green, blue), in texel order.
//   Z24X8   a depth texture in RGBA8's tiles: pairs (X, depth bits 23-16),
//           then pairs (bits 15-8, bits 7-0); it reads as red = bits 23-16,
//           green = 15-8, blue = 7-0 and alpha = X, which z-texturing puts
//           back together (sample it nearest: a linear filter blends the
//           bytes apart).
//   CMPR    8 x 8 tiles of four 4 x 4 blocks (top left, top right, bottom
//           left, bottom right) of 8 bytes: two big-endian RGB565 colours c0
//           and c1, then a byte a row of 2-bit indices, the leftmost texel in
//           the top bits. Index 0 is c0, 1 is c1; when c0 > c1 as words, 2 is
//           (2 c0 + c1) / 3 and 3 is (c0 + 2 c1) / 3, else 2 is (c0 + c1) / 2
//           and 3 is transparent black. The thirds and halves are taken of
//           the widened 8-bit channels and rounded to nearest.
// Fields narrower than 8 bits widen by bit replication (5 bits: v << 3 |
// v >> 2; 6 bits: v << 2 | v >> 4; 4 bits: v x 17; 3 bits: v << 5 | v << 2 |
// v >> 1), so 0 and the field's maximum give 0 and 255. Other formats are not
// decoded: they sample as opaque black and read nothing.
//
// Internal to the graphics stand-in; the public face stays sdk/gx.h.
#include "sdk/gx.h"

#include <algorithm>
#include <cstdint>
#include <memory>

// A format's tile: texels across and down, and bytes. False for a format the
// kit does not know.
struct GXHostTexTile {
    uint32_t nWidth, nHeight, nBytes;
};
bool GXHostGetTexTile(uint32_t nFormat, GXHostTexTile* pTile);

// Bytes of one level of nWidth x nHeight texels (whole tiles); 0 for an
// unknown format or an empty level.
uint32_t GXHostGetTexLevelSize(uint32_t nWidth, uint32_t nHeight, uint32_t nFormat);

// The levels the sampler reads of a texture object: 1 without mipmaps, else
// the chain down to 1 x 1 cut after level ceil(max LOD) (the LOD range is
// clamped to 0 to 10).
uint32_t GXHostGetTexLevelCount(GXTexObj const& obj);

// The bytes the sampler may read from the object's image: GXGetTexBufferSize
// of its size, format and level count. The image must hold that many.
uint32_t GXHostGetTexObjBufferSize(GXTexObj const& obj);

// Decodes texel (x, y) of a level (x below nLevelWidth, y below the level's
// height) from the level's first byte. Opaque black for a format not decoded.
GXColor GXHostDecodeTexel(uint8_t const* pLevel, uint32_t nLevelWidth, uint32_t nFormat, uint32_t x, uint32_t y);

// Stores texel (x, y) of a level in RGB565, RGB5A3 or RGBA8 (for the tests'
// texture encoder; the copies narrow by dropping bits instead,
// sdk/gx/TexCopy.h); false (nothing written) for any other. Channels narrow with
// rounding to nearest (v x max + 127) / 255; RGB5A3 takes its opaque form
// when alpha is 255.
bool GXHostEncodeTexel(uint8_t* pLevel, uint32_t nLevelWidth, uint32_t nFormat, uint32_t x, uint32_t y, GXColor color);

// The level of detail of a pixel from the texture coordinates' screen
// derivatives (normalised coordinates per pixel along x and along y): log2 of
// the longer of the two footprints in base-level texels. -32 for a footprint
// of zero (magnified as far as it goes).
float GXHostTextureLod(GXTexObj const& obj, float dsdx, float dtdx, float dsdy, float dtdy);

// The decoded-texture cache. A sampler does not read the console's tiled
// bytes pixel by pixel: the levels it reads are decoded once into plain RGBA
// texels, kept per image address, format, size and level count, together
// with a copy of the bytes they were decoded from. That copy is the stamp:
// building a sampler compares the image's bytes with it, so any change of
// the texture's memory (a CPU write, a GXCopyTex into it) since the decode
// is seen and decodes anew; nothing needs to announce a write. The cache is
// shared by every thread: lookups and insertions take its lock, and an
// entry, once published, is never written again, so samplers read their
// texels without the lock and keep them alive while the cache drops them.
//
// The cache's bound in bytes (decoded texels and stamp copies together): past
// it, the entries used longest ago are dropped.
constexpr uint64_t kGXHostTexCacheBudget = 32u << 20;
// Sets the bound (the test face: a small one shows the dropping quickly).
void GXHostSetTexCacheBudget(uint64_t nBytes);
// The bytes the cache holds now (decoded texels and stamp copies).
uint64_t GXHostGetTexCacheBytes();
// The entries the cache holds now.
uint32_t GXHostGetTexCacheEntries();

struct GXHostDecodedTexture;

// Whether a filter blends texels (GX_LINEAR and the linear mipmap filters).
inline bool GXHostIsLinearFilter(uint8_t nFilter)
{
    return nFilter == GX_LINEAR || nFilter == GX_LIN_MIP_NEAR || nFilter == GX_LIN_MIP_LIN;
}

namespace gx {

// A float position to fixed point with 8 fraction bits, rounded down;
// saturated far beyond any texture, NaN giving 0.
[[gnu::always_inline]] inline int64_t TexFixed8(float f)
{
    // f x 256 is exact in a float (a power of two; an overflow to infinity
    // saturates as the finite value would). Below 2^40 the truncation is
    // exact, and so is the comparison that steps down where it rounded up:
    // from 2^23 on the value is whole already, below it n is a float.
    float const g = f * 256.0f;
    if (!(g == g))
        return 0;
    constexpr float kLimit = 1099511627776.0f; // 2^40
    if (g >= kLimit)
        return int64_t{1} << 40;
    if (g <= -kLimit)
        return -(int64_t{1} << 40);
    int64_t const n = static_cast<int64_t>(g);
    return n - (static_cast<float>(n) > g ? 1 : 0);
}

// Folds texel index i into a side of n texels by the wrap mode. A power of
// two folds by the index's low bits (negative indices included), any other
// size by the general modulo.
[[gnu::always_inline]] inline uint32_t TexWrap(int64_t i, uint32_t n, uint8_t nMode)
{
    bool const bPow2 = (n & (n - 1)) == 0;
    int64_t const nSide = n;
    switch (nMode) {
    case GX_REPEAT:
        if (bPow2)
            return static_cast<uint32_t>(i) & (n - 1);
        return static_cast<uint32_t>(((i % nSide) + nSide) % nSide);
    case GX_MIRROR: {
        uint32_t const m = bPow2 ? static_cast<uint32_t>(i) & (2 * n - 1)
                                 : static_cast<uint32_t>(((i % (2 * nSide)) + 2 * nSide) % (2 * nSide));
        return m < n ? m : 2 * n - 1 - m;
    }
    default: return static_cast<uint32_t>(std::clamp<int64_t>(i, 0, nSide - 1));
    }
}

} // namespace gx

// Samples one texture object; built once per object and draw, it takes the
// object's decoded levels from the cache (decoding them there when the
// image's bytes are new or changed) so that each sample only filters. It
// reads the image's bytes when built, not when sampling: a write to the
// image after that is seen by the next sampler built, not by this one.
//
// - lod is log2 of base-level texels per pixel (GXHostTextureLod); the
//   object's bias is added and the sum clamped to its LOD range (a NaN lod
//   counts as 0). Bias clamp, edge LOD and anisotropy are not modelled: the
//   system sets none of them.
// - A clamped LOD of 0 or less magnifies: the magnifying filter on level 0.
//   Otherwise the minifying filter: GX_NEAR and GX_LINEAR read level 0;
//   ..._MIP_NEAR read level floor(lod + 0.5); ..._MIP_LIN blend levels
//   floor(lod) and the next by the fraction; levels past the last read the
//   last. A filter value outside the enumeration acts as GX_NEAR.
// - Coordinates: s = 0 to 1 spans a level's width once (t its height).
//   Near takes texel floor(s x width); linear blends the four texels around
//   s x width - 0.5. Positions are fixed point with 8 fraction bits, taken
//   by rounding down; each texel index then wraps by the object's mode:
//   clamp to the edge texel, repeat (modulo the size), mirror (every other
//   period reversed). Any size wraps, powers of two or not; an unknown mode
//   clamps.
// - Rounding: the 8-bit fractions weight the texels; a bilinear tap is
//   (sum of weight x texel + 2^15) >> 16 and the blend between levels
//   (a x (256 - f) + b x f + 128) >> 8 a channel, so a result is exact on the
//   decoded 8-bit values.
// - A null image, a zero size, a side above 1,024 (the kit's largest
//   texture) or a format not decoded samples opaque black.
// Safe to use from several threads at once once built.
class GXHostTexSampler {
public:
    explicit GXHostTexSampler(GXTexObj const& obj);

    GXColor Sample(float s, float t, float lod) const;
    // Sample at any lod, for a sampler whose lod selects nothing
    // (LodSelects false): inline, for the pixel loop.
    [[gnu::always_inline]] GXColor SampleAnyLod(float s, float t) const
    {
        if (m_nLevels == 0)
            return GXColor{0, 0, 0, 255};
        return Filter(0, s, t, GXHostIsLinearFilter(m_nMagFilter));
    }

    bool IsValid() const { return m_nLevels > 0; }
    // Whether the level of detail can change a sample: a mipmap filter with
    // more than one level, or magnifying and minifying filters that differ
    // in blending. When not, Sample gives the same texel at every lod, and a
    // caller need not find it.
    bool LodSelects() const { return m_bLodSelects; }
    uint32_t GetLevelCount() const { return m_nLevels; }
    // Level 0's decoded texels, row by row (the object's width a row); null
    // when not valid.
    GXColor const* GetBaseTexels() const { return m_levels[0].pTexels; }

    // What SampleAnyLod reads of a valid sampler: level 0, the magnifying
    // filter's blending and the wrap modes, for a pixel loop that filters
    // several samples at once with the same arithmetic.
    struct AnyLodLevel {
        GXColor const* pTexels;
        uint32_t nWidth, nHeight;
        float fWidth, fHeight;
        uint8_t nWrapS, nWrapT;
        bool bLinear;
    };
    AnyLodLevel GetAnyLodLevel() const
    {
        Level const& level = m_levels[0];
        return AnyLodLevel{level.pTexels, level.nWidth, level.nHeight, level.fWidth,
                           level.fHeight, m_nWrapS,     m_nWrapT,      GXHostIsLinearFilter(m_nMagFilter)};
    }

    // The most levels a chain has (1,024 down to 1).
    static constexpr uint32_t kMaxLevels = 11;

private:
    static constexpr uint32_t kMaxSize = 1024;
    // A decoded level: texels row by row.
    struct Level {
        GXColor const* pTexels;
        uint32_t nWidth, nHeight;
        float fWidth, fHeight;
    };

    GXColor Filter(uint32_t nLevel, float s, float t, bool bLinear) const;

    std::shared_ptr<GXHostDecodedTexture const> m_pDecoded;
    Level m_levels[kMaxLevels] = {};
    uint32_t m_nLevels = 0;
    uint8_t m_nWrapS = 0, m_nWrapT = 0;
    uint8_t m_nMinFilter = 0, m_nMagFilter = 0;
    bool m_bLodSelects = false;
    float m_fMinLod = 0.0f, m_fMaxLod = 0.0f, m_fLodBias = 0.0f;
};

// Samples texture object `obj` at normalised coordinates (s, t) and level of
// detail `lod`, as GXHostTexSampler does (which the pipeline should build once
// per draw instead).
GXColor GXHostSampleTexture(GXTexObj const& obj, float s, float t, float lod);

[[gnu::always_inline]] inline GXColor GXHostTexSampler::Filter(uint32_t nLevel, float s, float t, bool bLinear) const
{
    Level const& level = m_levels[std::min(nLevel, m_nLevels - 1)];
    GXColor const* pTexels = level.pTexels;
    if (!bLinear)
        return pTexels[gx::TexWrap(gx::TexFixed8(t * level.fHeight) >> 8, level.nHeight, m_nWrapT) * level.nWidth +
                       gx::TexWrap(gx::TexFixed8(s * level.fWidth) >> 8, level.nWidth, m_nWrapS)];
    int64_t const u = gx::TexFixed8(s * level.fWidth - 0.5f), v = gx::TexFixed8(t * level.fHeight - 0.5f);
    int64_t const x = u >> 8, y = v >> 8;
    uint32_t const fu = static_cast<uint32_t>(u & 255), fv = static_cast<uint32_t>(v & 255);
    uint32_t const x0 = gx::TexWrap(x, level.nWidth, m_nWrapS), x1 = gx::TexWrap(x + 1, level.nWidth, m_nWrapS);
    GXColor const* pRow0 = pTexels + gx::TexWrap(y, level.nHeight, m_nWrapT) * level.nWidth;
    GXColor const* pRow1 = pTexels + gx::TexWrap(y + 1, level.nHeight, m_nWrapT) * level.nWidth;
    GXColor const c0 = pRow0[x0], c1 = pRow0[x1], c2 = pRow1[x0], c3 = pRow1[x1];
    uint32_t const w0 = (256 - fu) * (256 - fv), w1 = fu * (256 - fv), w2 = (256 - fu) * fv, w3 = fu * fv;
    auto channel = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return static_cast<uint8_t>((a * w0 + b * w1 + c * w2 + d * w3 + (1u << 15)) >> 16);
    };
    return GXColor{channel(c0.r, c1.r, c2.r, c3.r), channel(c0.g, c1.g, c2.g, c3.g), channel(c0.b, c1.b, c2.b, c3.b),
                   channel(c0.a, c1.a, c2.a, c3.a)};
}
