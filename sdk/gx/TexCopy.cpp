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

// Texel pSrc (R, G, B, A bytes) in the tile's row at pTexel: RGBA8's
// alpha and red, green and blue 32 bytes on; RGB565's word.
template <uint32_t kFormat>
void StoreTexel(uint8_t* pTexel, uint8_t const* q)
{
    if constexpr (kFormat == GX_TF_RGBA8) {
        pTexel[0] = q[3];
        pTexel[1] = q[0];
        pTexel[32] = q[1];
        pTexel[33] = q[2];
    } else {
        // Red's top 5 bits and green's top 3, then green's next 3 and blue's
        // top 5.
        pTexel[0] = static_cast<uint8_t>((q[0] & 0xF8) | q[1] >> 5);
        pTexel[1] = static_cast<uint8_t>((q[1] >> 2 & 7) << 5 | q[2] >> 3);
    }
}

// Stores nWidth texels of RGBA8 (64-byte tiles: alpha and red in the first
// 32 bytes, green and blue in the next) or RGB565 (32-byte tiles) from
// pixels of R, G, B, A bytes. A tile's row of four texels is built in a
// small block and stored whole, then the rest one by one.
template <uint32_t kFormat>
void StoreColorRow(uint8_t* pTile, uint32_t nWidth, uint8_t const* pSrc)
{
    constexpr uint32_t nTileBytes = kFormat == GX_TF_RGB565 ? 32 : 64;
    uint32_t x = 0;
    for (; x + 4 <= nWidth; x += 4, pTile += nTileBytes, pSrc += 16) {
        uint8_t block[40];
        for (uint32_t i = 0; i < 4; ++i)
            StoreTexel<kFormat>(block + 2 * i, pSrc + 4 * i);
        std::memcpy(pTile, block, 8);
        if constexpr (kFormat == GX_TF_RGBA8)
            std::memcpy(pTile + 32, block + 32, 8);
    }
    for (uint32_t i = 0; x < nWidth; ++x, ++i)
        StoreTexel<kFormat>(pTile + 2 * i, pSrc + 4 * i);
}

// Stores nWidth depth texels (Z24X8, in RGBA8's tiles), texel x being
// at(x).
template <class At>
void StoreDepthRow(uint8_t* pTile, uint32_t nWidth, At const at)
{
    for (uint32_t x = 0; x < nWidth; ++x) {
        uint8_t* const pTexel = pTile + (x >> 2) * 64 + (x & 3) * 2;
        uint32_t const z = at(x);
        pTexel[0] = 0xFF;
        pTexel[1] = static_cast<uint8_t>(z >> 16);
        pTexel[32] = static_cast<uint8_t>(z >> 8);
        pTexel[33] = static_cast<uint8_t>(z);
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
        StoreDepthRow(TileRow(p, nTilesAcross, 64, y), nWidth, [=](uint32_t x) {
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
        if (nFormat == GX_TF_RGBA8)
            StoreColorRow<GX_TF_RGBA8>(pTile, nWidth, pPixels);
        else
            StoreColorRow<GX_TF_RGB565>(pTile, nWidth, pPixels);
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
