#pragma once
// The embedded frame buffer the pipeline draws into: 640 x 456 pixels of
// 8-bit red, green, blue and alpha, and a 24-bit depth value a pixel.
//
// Rows run top to bottom, pixels left to right; pixel (x, y) is at index
// y * kEfbWidth + x in both planes. Colour is kept as four bytes R, G, B, A
// in that order in memory (the order the display copy and the tests read).
// Depth holds 0 (near) to kEfbMaxDepth (far) in the low 24 bits of a
// 32-bit word; the top 8 bits stay zero.
//
// The copies (GXCopyDisp, GXCopyTex) read it; with their clear flag set they
// then fill it with the copy-clear colour and depth (GXSetCopyClear).
// Tests read it through GXHostGetFrameBufferPixel and ...Depth (sdk/gx.h).
#include "sdk/gx.h"

#include <cstdint>

namespace gx {

constexpr uint32_t kEfbWidth = 640;
constexpr uint32_t kEfbHeight = 456;
constexpr uint32_t kEfbPixels = kEfbWidth * kEfbHeight;
constexpr uint32_t kEfbMaxDepth = 0xFFFFFF;

struct FrameBuffer {
    // kEfbPixels * 4 bytes: R, G, B, A a pixel.
    uint8_t color[kEfbPixels * 4];
    // kEfbPixels depth values of 24 bits.
    uint32_t depth[kEfbPixels];

    GXColor Pixel(uint32_t x, uint32_t y) const
    {
        uint8_t const* p = &color[(y * kEfbWidth + x) * 4];
        return GXColor{p[0], p[1], p[2], p[3]};
    }
    uint32_t Depth(uint32_t x, uint32_t y) const { return depth[y * kEfbWidth + x]; }
    // Fills the rectangle (clipped to the buffer) with a colour and a depth.
    void Clear(uint32_t nLeft, uint32_t nTop, uint32_t nWidth, uint32_t nHeight, GXColor color, uint32_t nDepth);
};

// The pipeline's one frame buffer (allocated on first use, cleared to
// black and far depth).
FrameBuffer& GetFrameBuffer();

} // namespace gx
