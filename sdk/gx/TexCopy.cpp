#include "sdk/gx/TexCopy.h"

#include "sdk/gx/FrameBuffer.h"
#include "sdk/gx/TilePool.h"

#include <algorithm>

namespace {

// The texel's bytes: its tile, then its place in the tile.
uint8_t* TexelAt(uint8_t* pDest, uint32_t nTilesAcross, uint32_t nTileBytes, uint32_t x, uint32_t y,
                 uint32_t nBytesPerTexel)
{
    uint32_t const nTile = (y >> 2) * nTilesAcross + (x >> 2);
    return pDest + size_t{nTile} * nTileBytes + ((y & 3) * 4 + (x & 3)) * nBytesPerTexel;
}

uint8_t Average(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return static_cast<uint8_t>((a + b + c + d + 2) >> 2);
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
    gx::CopyRows const rows{y0, y1};
    uint8_t* const p = static_cast<uint8_t*>(pDest);

    // Each texture row's texels are its own: the rows copy in bands on the
    // rasteriser's threads.
    auto const copyRows = [&](uint32_t nFirst, uint32_t nEnd) {
        for (uint32_t y = nFirst; y < nEnd; ++y) {
            uint32_t const sy = y0 + y * nStep, sy1 = std::min(sy + nStep - 1, y1 - 1);
            for (uint32_t x = 0; x < nWidth; ++x) {
                uint32_t const sx = x0 + x * nStep, sx1 = std::min(sx + nStep - 1, x1 - 1);
                if (nFormat == GX_TF_Z24X8) {
                    uint32_t z = fb.Depth(sx, sy);
                    if (nStep == 2)
                        z = (z + fb.Depth(sx1, sy) + fb.Depth(sx, sy1) + fb.Depth(sx1, sy1) + 2) >> 2;
                    uint8_t* pTexel = TexelAt(p, nTilesAcross, 64, x, y, 2);
                    pTexel[0] = 0xFF;
                    pTexel[1] = static_cast<uint8_t>(z >> 16);
                    pTexel[32] = static_cast<uint8_t>(z >> 8);
                    pTexel[33] = static_cast<uint8_t>(z);
                    continue;
                }
                GXColor c = gx::CopySourcePixel(s, fb, rows, sx, sy);
                if (nStep == 2) {
                    GXColor const b = gx::CopySourcePixel(s, fb, rows, sx1, sy);
                    GXColor const d = gx::CopySourcePixel(s, fb, rows, sx, sy1);
                    GXColor const e = gx::CopySourcePixel(s, fb, rows, sx1, sy1);
                    c = GXColor{Average(c.r, b.r, d.r, e.r), Average(c.g, b.g, d.g, e.g), Average(c.b, b.b, d.b, e.b),
                                Average(c.a, b.a, d.a, e.a)};
                }
                if (nFormat == GX_TF_RGBA8) {
                    uint8_t* pTexel = TexelAt(p, nTilesAcross, 64, x, y, 2);
                    pTexel[0] = c.a;
                    pTexel[1] = c.r;
                    pTexel[32] = c.g;
                    pTexel[33] = c.b;
                } else {
                    uint32_t const n = uint32_t{c.r} >> 3 << 11 | uint32_t{c.g} >> 2 << 5 | uint32_t{c.b} >> 3;
                    uint8_t* pTexel = TexelAt(p, nTilesAcross, 32, x, y, 2);
                    pTexel[0] = static_cast<uint8_t>(n >> 8);
                    pTexel[1] = static_cast<uint8_t>(n);
                }
            }
        }
    };
    gx::ForEachRowBand(nHeight, copyRows);
}
