#pragma once
// The embedded frame buffer the pipeline draws into: 640 x 456 pixels of
// 8-bit red, green, blue and alpha, and a 24-bit depth value a pixel.
//
// Pixel formats (GXSetPixelFmt). The buffer keeps 8 bits a channel but only
// the values the format in effect holds; every write (drawing and the copy's
// clear) narrows to the format, and a change of format converts what the
// buffer holds:
//   RGBA6_Z24   6 bits of red, green, blue and alpha: a channel keeps its
//               top 6 bits, widened back by replication (v << 2 | v >> 4),
//               so 0 and 255 stay exact. The system's format.
//   RGB8_Z24    8 bits of red, green and blue and no destination alpha:
//               alpha is 255 in the buffer, so blending reads destination
//               alpha as one and copies give 255. The stencil counting's
//               format.
//   RGB565_Z16  5, 6 and 5 bits (v << 3 | v >> 2 for 5), alpha 255. The
//               anti-aliased modes' format, which the system never selects;
//               its depth keeps 24 bits like the others.
//   any other   (GX_PF_Z24, the YUV formats) and before any GXSetPixelFmt
//               (GX_HOST_PF_RGBA8): 8 bits of every channel, alpha too.
// Depth is linear in every format: 0 near to 0xFFFFFF far, the 16-bit
// compressed depth formats (GXZFmt16) are not modelled.
// Dither (GXSetDither, off until set): with a format of 6 bits or fewer, a
// drawn pixel's red, green and blue add the ordered 4 x 4 threshold
// kDither[y & 3][x & 3] (0..15) scaled to the step the field drops (x 4 / 16
// for 6 bits, x 8 / 16 for 5), at most 255, before they narrow; alpha and
// the clear are not dithered.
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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace gx {

// How the buffer holds the pixel format in effect.
enum PixelKind : uint8_t { kPixelRGBA8, kPixelRGB8, kPixelRGBA6, kPixelRGB565 };
PixelKind PixelKindOf(uint32_t nPixelFmt);

constexpr uint8_t kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

inline uint8_t Keep6(uint32_t v) { return static_cast<uint8_t>((v & 0xFC) | v >> 6); }
inline uint8_t Keep5(uint32_t v) { return static_cast<uint8_t>((v & 0xF8) | v >> 5); }
// Keep6 of each of the nBytes bytes at p, eight at a time through words.
inline void Keep6Bytes(uint8_t* p, size_t nBytes)
{
    size_t i = 0;
    for (; i + 8 <= nBytes; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        v = (v & 0xFCFCFCFCFCFCFCFCull) | (v >> 6 & 0x0303030303030303ull);
        std::memcpy(p + i, &v, 8);
    }
    for (; i < nBytes; ++i)
        p[i] = Keep6(p[i]);
}

// Narrows R, G, B, A (each 0..255) to what the kind holds; nDither is the
// pixel's threshold (0..15), 0 without dither.
[[gnu::always_inline]] inline void Narrow(PixelKind kind, uint8_t (&c)[4], uint32_t nDither)
{
    switch (kind) {
    case kPixelRGB8: c[3] = 255; break;
    case kPixelRGBA6:
        for (int i = 0; i < 3; ++i)
            c[i] = Keep6(std::min<uint32_t>(255, c[i] + (nDither >> 2)));
        c[3] = Keep6(c[3]);
        break;
    case kPixelRGB565:
        c[0] = Keep5(std::min<uint32_t>(255, c[0] + (nDither >> 1)));
        c[1] = Keep6(std::min<uint32_t>(255, c[1] + (nDither >> 2)));
        c[2] = Keep5(std::min<uint32_t>(255, c[2] + (nDither >> 1)));
        c[3] = 255;
        break;
    default: break;
    }
}

// Calls fn with the kind as a std::integral_constant, so that a loop inside
// it narrows with the kind fixed.
template <class Fn>
void WithPixelKind(PixelKind kind, Fn const& fn)
{
    switch (kind) {
    case kPixelRGB8: fn(std::integral_constant<PixelKind, kPixelRGB8>{}); break;
    case kPixelRGBA6: fn(std::integral_constant<PixelKind, kPixelRGBA6>{}); break;
    case kPixelRGB565: fn(std::integral_constant<PixelKind, kPixelRGB565>{}); break;
    default: fn(std::integral_constant<PixelKind, kPixelRGBA8>{}); break;
    }
}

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
    // What Clear fills: colour (red, green, blue), alpha, depth.
    static constexpr uint8_t kClearColor = 1, kClearAlpha = 2, kClearDepth = 4, kClearAll = 7;
    // Fills the rectangle (clipped to the buffer) with a colour and a depth,
    // the planes nMask names.
    void Clear(uint32_t nLeft, uint32_t nTop, uint32_t nWidth, uint32_t nHeight, GXColor color, uint32_t nDepth,
               uint8_t nMask = kClearAll);

private:
    // Clear's rows y0 .. y1 - 1 of columns x0 .. x1 - 1 (within the buffer).
    void ClearRows(uint32_t y0, uint32_t y1, uint32_t x0, uint32_t x1, GXColor color, uint32_t nDepth, uint8_t nMask);
};

// The pipeline's one frame buffer (allocated on first use, cleared to
// black and far depth), with every draw submitted before shaded into it
// (FlushDraws, sdk/gx/Pipeline.h): what any reader or writer of the pixels
// outside the rasteriser takes.
FrameBuffer& GetFrameBuffer();
// The same buffer as it stands, for the rasteriser's own shading.
FrameBuffer& FrameBufferStorage();

// The rows of a copy's source box, top and bottom (exclusive), within the
// buffer; the vertical filter reads no row outside them.
struct CopyRows {
    uint32_t nTop, nBottom;
};

// Row y of a copy's source as the copy reads it: with the copy filter's
// vertical pass on (GXSetCopyFilter), pixel x of the seven rows y - 3 ..
// y + 3, each clamped to the source rows, weighted by the seven
// coefficients, a channel (alpha too) min(255, (sum + 32) >> 6);
// coefficients summing to 64 keep a flat colour exact. With it off, the
// pixel itself. Row y and pixel x lie in the buffer.
class CopySourceRow {
public:
    CopySourceRow(GXHostState const& s, FrameBuffer const& fb, CopyRows rows, uint32_t y);

    // Pixels x .. x + nCount - 1 of the row as R, G, B, A bytes: the
    // buffer's own without the filter, else filtered into pScratch (nCount x
    // 4 bytes). x + nCount is at most the buffer's width.
    uint8_t const* Read(uint32_t x, uint32_t nCount, uint8_t* pScratch) const;

private:
    bool m_bFilter;
    // The rows of the coefficients that are not 0, and those coefficients.
    uint32_t m_nTaps = 0;
    uint8_t const* m_pRows[7] = {};
    uint32_t m_weights[7] = {};
    uint32_t m_nWeightSum = 0;
};

// GXSetPixelFmt's conversion: narrows every pixel the buffer holds to the
// kind.
void ConvertFrameBuffer(PixelKind kind);

// The clear of a copy with its clear flag set: the source box (clipped to
// the buffer) takes the copy-clear colour, narrowed to the pixel format,
// where colour updates are on, its alpha where alpha updates are on and the
// copy-clear depth where depth writes are on (GXSetZMode's update flag).
void ClearCopySource(GXHostState const& s, uint32_t const (&source)[4]);

} // namespace gx
