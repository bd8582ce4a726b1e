#include "sdk/gx/FrameBuffer.h"

#include "sdk/gx/TilePool.h"

#include <algorithm>
#include <memory>
#include <type_traits>

namespace gx {

void FrameBuffer::Clear(uint32_t nLeft, uint32_t nTop, uint32_t nWidth, uint32_t nHeight, GXColor c, uint32_t nDepth,
                        uint8_t nMask)
{
    uint32_t const x0 = std::min(nLeft, kEfbWidth), y0 = std::min(nTop, kEfbHeight);
    uint32_t const x1 = std::min(kEfbWidth, x0 + std::min(nWidth, kEfbWidth));
    uint32_t const y1 = std::min(kEfbHeight, y0 + std::min(nHeight, kEfbHeight));
    nDepth &= kEfbMaxDepth;
    ForEachRowBand(
        y1 - y0, [&](uint32_t nFirst, uint32_t nEnd) { ClearRows(y0 + nFirst, y0 + nEnd, x0, x1, c, nDepth, nMask); });
}

void FrameBuffer::ClearRows(uint32_t y0, uint32_t y1, uint32_t x0, uint32_t x1, GXColor c, uint32_t nDepth,
                            uint8_t nMask)
{
    bool const bColor = nMask & kClearColor, bAlpha = nMask & kClearAlpha, bDepth = nMask & kClearDepth;
    for (uint32_t y = y0; y < y1; ++y) {
        uint8_t* pColor = &color[(y * kEfbWidth + x0) * 4];
        uint32_t* pDepth = &depth[y * kEfbWidth + x0];
        for (uint32_t x = x0; x < x1; ++x) {
            if (bColor) {
                pColor[0] = c.r;
                pColor[1] = c.g;
                pColor[2] = c.b;
            }
            if (bAlpha)
                pColor[3] = c.a;
            pColor += 4;
            if (bDepth)
                *pDepth = nDepth;
            ++pDepth;
        }
    }
}

FrameBuffer& GetFrameBuffer()
{
    // About 2 MB: on the heap, once, for the life of the process.
    static std::unique_ptr<FrameBuffer> const pBuffer = [] {
        auto p = std::make_unique<FrameBuffer>();
        p->Clear(0, 0, kEfbWidth, kEfbHeight, GXColor{0, 0, 0, 0}, kEfbMaxDepth);
        return p;
    }();
    return *pBuffer;
}

GXColor FilteredCopySourcePixel(GXHostState const& s, FrameBuffer const& fb, CopyRows rows, uint32_t x, uint32_t y)
{
    uint32_t sum[4] = {32, 32, 32, 32};
    for (int k = 0; k < 7; ++k) {
        uint32_t const nWeight = s.copyVFilter[k];
        if (nWeight == 0)
            continue;
        int64_t const nRow = std::clamp<int64_t>(int64_t{y} + k - 3, rows.nTop, int64_t{rows.nBottom} - 1);
        GXColor const c = fb.Pixel(x, static_cast<uint32_t>(nRow));
        sum[0] += nWeight * c.r;
        sum[1] += nWeight * c.g;
        sum[2] += nWeight * c.b;
        sum[3] += nWeight * c.a;
    }
    auto channel = [](uint32_t n) { return static_cast<uint8_t>(std::min<uint32_t>(n >> 6, 255)); };
    return GXColor{channel(sum[0]), channel(sum[1]), channel(sum[2]), channel(sum[3])};
}

PixelKind PixelKindOf(uint32_t nPixelFmt)
{
    switch (nPixelFmt) {
    case GX_PF_RGBA6_Z24: return kPixelRGBA6;
    case GX_PF_RGB8_Z24: return kPixelRGB8;
    case GX_PF_RGB565_Z16: return kPixelRGB565;
    default: return kPixelRGBA8;
    }
}

void ConvertFrameBuffer(PixelKind kind)
{
    if (kind == kPixelRGBA8)
        return;
    FrameBuffer& fb = GetFrameBuffer();
    // The kind as a constant in each loop, so that the narrowing inlines.
    auto const convert = [&fb](auto kindConstant) {
        ForEachRowBand(kEfbHeight, [&fb](uint32_t nFirst, uint32_t nEnd) {
            for (uint32_t i = nFirst * kEfbWidth; i < nEnd * kEfbWidth; ++i) {
                uint8_t* p = &fb.color[i * 4];
                uint8_t c[4] = {p[0], p[1], p[2], p[3]};
                Narrow(decltype(kindConstant)::value, c, 0);
                std::copy(c, c + 4, p);
            }
        });
    };
    switch (kind) {
    case kPixelRGB8: convert(std::integral_constant<PixelKind, kPixelRGB8>{}); break;
    case kPixelRGBA6: convert(std::integral_constant<PixelKind, kPixelRGBA6>{}); break;
    default: convert(std::integral_constant<PixelKind, kPixelRGB565>{}); break;
    }
}

void ClearCopySource(GXHostState const& s, uint32_t const (&source)[4])
{
    uint8_t c[4] = {s.copyClearColor.r, s.copyClearColor.g, s.copyClearColor.b, s.copyClearColor.a};
    Narrow(PixelKindOf(s.pixelFmt[0]), c, 0);
    uint8_t const nMask = static_cast<uint8_t>((s.colorUpdate ? FrameBuffer::kClearColor : 0) |
                                               (s.alphaUpdate ? FrameBuffer::kClearAlpha : 0) |
                                               (s.zMode[2] ? FrameBuffer::kClearDepth : 0));
    GetFrameBuffer().Clear(source[0], source[1], source[2], source[3], GXColor{c[0], c[1], c[2], c[3]}, s.copyClearZ,
                           nMask);
}

} // namespace gx

GXColor GXHostGetFrameBufferPixel(uint32_t x, uint32_t y)
{
    if (x >= gx::kEfbWidth || y >= gx::kEfbHeight)
        return GXColor{0, 0, 0, 0};
    return gx::GetFrameBuffer().Pixel(x, y);
}

uint32_t GXHostGetFrameBufferDepth(uint32_t x, uint32_t y)
{
    if (x >= gx::kEfbWidth || y >= gx::kEfbHeight)
        return 0;
    return gx::GetFrameBuffer().Depth(x, y);
}
