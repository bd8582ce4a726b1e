#include "sdk/gx/FrameBuffer.h"

#include <algorithm>
#include <memory>

namespace gx {

void FrameBuffer::Clear(uint32_t nLeft, uint32_t nTop, uint32_t nWidth, uint32_t nHeight, GXColor c, uint32_t nDepth)
{
    uint32_t const x0 = std::min(nLeft, kEfbWidth), y0 = std::min(nTop, kEfbHeight);
    uint32_t const x1 = std::min(kEfbWidth, x0 + std::min(nWidth, kEfbWidth));
    uint32_t const y1 = std::min(kEfbHeight, y0 + std::min(nHeight, kEfbHeight));
    nDepth &= kEfbMaxDepth;
    for (uint32_t y = y0; y < y1; ++y) {
        uint8_t* pColor = &color[(y * kEfbWidth + x0) * 4];
        uint32_t* pDepth = &depth[y * kEfbWidth + x0];
        for (uint32_t x = x0; x < x1; ++x) {
            pColor[0] = c.r;
            pColor[1] = c.g;
            pColor[2] = c.b;
            pColor[3] = c.a;
            pColor += 4;
            *pDepth++ = nDepth;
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
