// The host kit's texture copy over arbitrary boxes, destination sizes,
// formats and filters (fuzz/gx_tex_copy/Input.h gives the input's layout).
//
// The destination is exactly GXGetTexBufferSize of its size, so a write past
// it is the sanitizers' finding. Checks: a texel outside the part of the
// destination the clipped source covers keeps its bytes; without filters a
// copied texel reads back through the sampler's decoder as the source pixel
// (RGBA8 exactly, RGB565 as its top bits, Z24X8 as the depth); and a
// clearing copy leaves the clipped box in the clear colour and depth.
#include "fuzz/support/FuzzSupport.h"

#include "fuzz/gx_tex_copy/Input.h"
#include "sdk/gx/FrameBuffer.h"
#include "sdk/gx/Texture.h"

#include <algorithm>
#include <vector>

using namespace gx_tex_copy_input;

namespace {

constexpr uint8_t kUntouched = 0xA5;

uint32_t Be16(uint8_t const* p) { return uint32_t{p[0]} << 8 | p[1]; }

bool Same(GXColor a, GXColor b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < kInput)
        return 0;
    // The pipeline's initial state, once: every input sets what it uses.
    static bool const s_bReset = (GXHostReset(), true);
    (void)s_bReset;
    uint8_t const nFlags = pData[13];
    auto const sized = [](uint32_t n, bool bWhole, uint32_t nModulo) { return bWhole ? n : n % nModulo; };
    uint32_t const left = Be16(pData), top = Be16(pData + 2);
    uint32_t const width = sized(Be16(pData + 4), nFlags & 8, kSmallModulo);
    uint32_t const height = sized(Be16(pData + 6), nFlags & 16, kSmallModulo);
    uint32_t const dw = Be16(pData + 8) % ((nFlags & 32) ? kLargeModulo : kSmallModulo);
    uint32_t const dh = std::min(Be16(pData + 10) % ((nFlags & 64) ? kLargeModulo : kSmallModulo),
                                 dw > 0 ? kMaxTexels / dw : kLargeModulo);
    GXTexFmt const format = kFormats[pData[12] % 4];
    bool const bBox = nFlags & 1, bFilter = nFlags & 2, bClear = nFlags & 4;

    // The pattern under the part of the clipped box the copy reads (the
    // vertical filter's three rows past it included).
    gx::FrameBuffer& fb = gx::GetFrameBuffer();
    uint32_t const x0 = std::min(left, gx::kEfbWidth), y0 = std::min(top, gx::kEfbHeight);
    uint32_t const x1 = std::min(gx::kEfbWidth, x0 + std::min(width, gx::kEfbWidth));
    uint32_t const y1 = std::min(gx::kEfbHeight, y0 + std::min(height, gx::kEfbHeight));
    uint32_t const nStep = bBox ? 2 : 1;
    uint32_t const xRead = std::min(x1, x0 + dw * nStep), yRead = std::min(y1, y0 + dh * nStep + 3);
    for (uint32_t y = y0; y < yRead; ++y)
        for (uint32_t x = x0; x < xRead; ++x) {
            GXColor const c = Pattern(x, y);
            uint8_t* p = &fb.color[(y * gx::kEfbWidth + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            fb.depth[y * gx::kEfbWidth + x] = PatternDepth(x, y);
        }

    uint8_t const pattern[12][2] = {};
    GXSetCopyFilter(GX_FALSE, pattern, bFilter, pData + 14);
    GXSetCopyClear(GXColor{1, 2, 3, 4}, 0x050607);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetTexCopySrc(static_cast<uint16_t>(left), static_cast<uint16_t>(top), static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height));
    GXSetTexCopyDst(static_cast<uint16_t>(dw), static_cast<uint16_t>(dh), format, bBox);
    std::vector<uint8_t> dest(
        GXGetTexBufferSize(static_cast<uint16_t>(dw), static_cast<uint16_t>(dh), format, GX_FALSE, 0), kUntouched);
    GXCopyTex(dest.empty() ? nullptr : dest.data(), bClear);

    uint32_t const nCoveredW = std::min(dw, (x1 - x0 + nStep - 1) / nStep);
    uint32_t const nCoveredH = std::min(dh, (y1 - y0 + nStep - 1) / nStep);
    bool const bCopied = format != GX_TF_I8;
    GXHostTexTile tile;
    GXHostGetTexTile(format, &tile);
    uint32_t const nTexelBytes = format == GX_TF_RGB565 ? 2 : format == GX_TF_I8 ? 1 : 2;
    for (uint32_t y = 0; y < dh; ++y) {
        for (uint32_t x = 0; x < dw; ++x) {
            uint32_t const nTile = (y / tile.nHeight) * ((dw + tile.nWidth - 1) / tile.nWidth) + x / tile.nWidth;
            uint8_t const* pTexel = dest.data() + size_t{nTile} * tile.nBytes +
                ((y % tile.nHeight) * tile.nWidth + x % tile.nWidth) * nTexelBytes;
            bool const bCovered = bCopied && x < nCoveredW && y < nCoveredH;
            if (!bCovered) {
                FuzzCheck(pTexel[0] == kUntouched && pTexel[nTexelBytes - 1] == kUntouched,
                          "a texel the source does not cover was written");
                continue;
            }
            if (bBox || bFilter)
                continue;
            GXColor const got = GXHostDecodeTexel(dest.data(), dw, format, x, y);
            uint32_t const sx = x0 + x, sy = y0 + y;
            if (format == GX_TF_Z24X8) {
                uint32_t const z = PatternDepth(sx, sy);
                FuzzCheck(Same(got, GXColor{uint8_t(z >> 16), uint8_t(z >> 8), uint8_t(z), 0xFF}),
                          "a depth texel is not the source's depth");
            } else if (format == GX_TF_RGBA8) {
                FuzzCheck(Same(got, Pattern(sx, sy)), "an RGBA8 texel is not the source pixel");
            } else {
                GXColor const c = Pattern(sx, sy);
                auto top5 = [](uint8_t v) { return uint8_t((v & 0xF8) | v >> 5); };
                auto top6 = [](uint8_t v) { return uint8_t((v & 0xFC) | v >> 6); };
                FuzzCheck(Same(got, GXColor{top5(c.r), top6(c.g), top5(c.b), 255}),
                          "an RGB565 texel is not the source pixel's top bits");
            }
        }
    }
    if (bClear && x1 > x0 && y1 > y0) {
        FuzzCheck(Same(fb.Pixel(x1 - 1, y1 - 1), GXColor{1, 2, 3, 4}) && fb.Depth(x0, y0) == 0x050607,
                  "the clear did not fill the clipped box");
    }
    return 0;
}
