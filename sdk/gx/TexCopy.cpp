#include "sdk/gx/TexCopy.h"

#include "sdk/gx/FrameBuffer.h"
#include "sdk/gx/TilePool.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

uint8_t Average(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return static_cast<uint8_t>((a + b + c + d + 2) >> 2);
}

// The first byte of texture row y's texels in the tiles of 4 x 4: texel x
// of the row is at (x >> 2) x nTileBytes + (x & 3) x 2 from it.
uint8_t* TileRow(uint8_t* pDest, uint32_t nTilesAcross, uint32_t nTileBytes, uint32_t y)
{
    return pDest + size_t{y >> 2} * nTilesAcross * nTileBytes + (y & 3) * 8;
}

// A texel's two bytes in the first half of its tile (RGBA8 and Z24X8:
// alpha and red, or 0xFF and depth bits 23-16; RGB565: its big-endian
// word) and, for the 64-byte tiles, the two 32 bytes on (green and blue, or
// depth bits 15-8 and 7-0), each pair as a little-endian 16-bit value, from
// a pixel of R, G, B, A bytes read as a little-endian word, or a depth.
struct TexelPairs {
    uint32_t nFirst, nSecond;
};

template <uint32_t kFormat>
[[gnu::always_inline]] inline TexelPairs Pairs(uint32_t p)
{
    if constexpr (kFormat == GX_TF_RGBA8) {
        return {p >> 24 | (p & 0xFF) << 8, (p >> 8) & 0xFFFF};
    } else if constexpr (kFormat == GX_TF_Z24X8) {
        return {0xFF | (p >> 16 & 0xFF) << 8, (p >> 8 & 0xFF) | (p & 0xFF) << 8};
    } else {
        // Red's top 5 bits and green's top 3, then green's next 3 and blue's
        // top 5.
        uint32_t const r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF;
        return {(r & 0xF8) | g >> 5 | ((g >> 2 & 7) << 5 | b >> 3) << 8, 0};
    }
}

// Stores nWidth texels of the format in the tile row at pTile, texel x from
// pixel(x): a tile's row of four texels built in two 8-byte words and
// stored whole, then the rest one by one.
template <uint32_t kFormat, class Pixel>
[[gnu::always_inline]] inline void StoreRow(uint8_t* pTile, uint32_t nWidth, Pixel const pixel)
{
    constexpr bool kTwoHalves = kFormat != GX_TF_RGB565;
    constexpr uint32_t nTileBytes = kTwoHalves ? 64 : 32;
    uint32_t x = 0;
    for (; x + 4 <= nWidth; x += 4, pTile += nTileBytes) {
        TexelPairs const t0 = Pairs<kFormat>(pixel(x)), t1 = Pairs<kFormat>(pixel(x + 1));
        TexelPairs const t2 = Pairs<kFormat>(pixel(x + 2)), t3 = Pairs<kFormat>(pixel(x + 3));
        uint64_t const first =
            uint64_t{t0.nFirst} | uint64_t{t1.nFirst} << 16 | uint64_t{t2.nFirst} << 32 | uint64_t{t3.nFirst} << 48;
        uint64_t const second =
            uint64_t{t0.nSecond} | uint64_t{t1.nSecond} << 16 | uint64_t{t2.nSecond} << 32 | uint64_t{t3.nSecond} << 48;
        std::memcpy(pTile, &first, 8);
        if constexpr (kTwoHalves)
            std::memcpy(pTile + 32, &second, 8);
    }
    for (uint32_t i = 0; x < nWidth; ++x, ++i) {
        TexelPairs const t = Pairs<kFormat>(pixel(x));
        uint8_t const bytes[4] = {uint8_t(t.nFirst), uint8_t(t.nFirst >> 8), uint8_t(t.nSecond),
                                  uint8_t(t.nSecond >> 8)};
        std::memcpy(pTile + 2 * i, bytes, 2);
        if constexpr (kTwoHalves)
            std::memcpy(pTile + 32 + 2 * i, bytes + 2, 2);
    }
}

} // namespace

void GXHostCopyTexture(void* pDest)
{
    GXHostState const& s = GXHostGetState();
    uint32_t const nFormat = s.texCopyDst[2];
    if (!pDest || (nFormat != GX_TF_RGBA8 && nFormat != GX_TF_RGB565 && nFormat != GX_TF_Z24X8))
        return;
    gx::FrameBuffer const& fb = gx::GetFrameBuffer();
    uint32_t const x0 = std::min(s.texCopySrc[0], gx::kEfbWidth), y0 = std::min(s.texCopySrc[1], gx::kEfbHeight);
    uint32_t const x1 = std::min(gx::kEfbWidth, x0 + std::min(s.texCopySrc[2], gx::kEfbWidth));
    uint32_t const y1 = std::min(gx::kEfbHeight, y0 + std::min(s.texCopySrc[3], gx::kEfbHeight));
    uint32_t const nStep = s.texCopyDst[3] ? 2 : 1;
    uint32_t const nWidth = std::min(s.texCopyDst[0], (x1 - x0 + nStep - 1) / nStep);
    uint32_t const nHeight = std::min(s.texCopyDst[1], (y1 - y0 + nStep - 1) / nStep);
    uint32_t const nTilesAcross = (s.texCopyDst[0] + 3) / 4;
    uint32_t const nTileBytes = nFormat == GX_TF_RGB565 ? 32 : 64;
    gx::CopyRows const rows{y0, y1};
    uint8_t* const p = static_cast<uint8_t*>(pDest);

    // Texture row y from source row sy and, halving, the row below it
    // (clamped into the box).
    auto const copyDepthRow = [&](uint32_t y, uint32_t sy, uint32_t sy1) {
        uint32_t const* const pTop = &fb.depth[size_t{sy} * gx::kEfbWidth];
        uint32_t const* const pBottom = &fb.depth[size_t{sy1} * gx::kEfbWidth];
        StoreRow<GX_TF_Z24X8>(TileRow(p, nTilesAcross, 64, y), nWidth, [=](uint32_t x) {
            uint32_t const sx = x0 + x * nStep, sx1 = std::min(sx + nStep - 1, x1 - 1);
            uint32_t const z = pTop[sx];
            if (nStep == 1)
                return z;
            return (z + pTop[sx1] + pBottom[sx] + pBottom[sx1] + 2) >> 2;
        });
    };
    auto const copyColorRow = [&](uint32_t y, uint32_t sy, uint32_t sy1) {
        uint8_t top[gx::kEfbWidth * 4], bottom[gx::kEfbWidth * 4], half[gx::kEfbWidth * 4];
        uint32_t const nSource = x1 - x0;
        uint8_t const* pPixels = gx::CopySourceRow(s, fb, rows, sy).Read(x0, nSource, top);
        if (nStep == 2) {
            uint8_t const* const pBottom = gx::CopySourceRow(s, fb, rows, sy1).Read(x0, nSource, bottom);
            for (uint32_t x = 0; x < nWidth; ++x) {
                size_t const a = size_t{x} * 8, b = std::min<size_t>(2 * x + 1, nSource - 1) * 4;
                for (int i = 0; i < 4; ++i)
                    half[x * 4 + i] = Average(pPixels[a + i], pPixels[b + i], pBottom[a + i], pBottom[b + i]);
            }
            pPixels = half;
        }
        uint8_t* const pTile = TileRow(p, nTilesAcross, nTileBytes, y);
        auto const pixel = [pPixels](uint32_t x) {
            uint32_t v;
            std::memcpy(&v, pPixels + size_t{x} * 4, 4);
            return v;
        };
        if (nFormat == GX_TF_RGBA8)
            StoreRow<GX_TF_RGBA8>(pTile, nWidth, pixel);
        else
            StoreRow<GX_TF_RGB565>(pTile, nWidth, pixel);
    };
    // Each texture row's texels are its own: the rows copy in bands on the
    // rasteriser's threads.
    gx::ForEachRowBand(nHeight, [&](uint32_t nFirst, uint32_t nEnd) {
        for (uint32_t y = nFirst; y < nEnd; ++y) {
            uint32_t const sy = y0 + y * nStep, sy1 = std::min(sy + nStep - 1, y1 - 1);
            if (nFormat == GX_TF_Z24X8)
                copyDepthRow(y, sy, sy1);
            else
                copyColorRow(y, sy, sy1);
        }
    });
}
