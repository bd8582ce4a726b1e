/*
 * Turns frame buffer pixels into packed YUV 4:2:2 lines and such bytes back into RGB.
 * GXHostCopyDisplay clips the source box, picks a source row for each output line and passes it to
 * the row converter, in bands of lines that each write their own part of pDest. The row converter
 * takes eight pixels a step and leaves the rest to the pair converter, so a change to the
 * arithmetic of one must be made in the other.
 */
#include "sdk/gx/DisplayCopy.h"

#include "sdk/gx/FrameBuffer.h"
#include "sdk/gx/TilePool.h"

#include <algorithm>
#include <cstring>

namespace {

uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The weights add up to 220, so black gives 16 and white 16 + (56228 >> 8) = 235: the sum fits a
// byte without a clamp.
uint8_t Luma(GXColor c) { return static_cast<uint8_t>(16 + ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8)); }

} // namespace

void GXHostRgbToYuv422(GXColor left, GXColor right, uint8_t* pOut)
{
    // Sums, not averages: the chroma shift of 9 holds the halving. Each chroma row's weights add
    // up to zero, so a grey pair gives exactly 128.
    int32_t const r = left.r + right.r, g = left.g + right.g, b = left.b + right.b;
    pOut[0] = Luma(left);
    pOut[1] = static_cast<uint8_t>(128 + ((-38 * r - 74 * g + 112 * b + 256) >> 9));
    pOut[2] = Luma(right);
    pOut[3] = static_cast<uint8_t>(128 + ((112 * r - 94 * g - 18 * b + 256) >> 9));
}

void GXHostRgbRowToYuv422(uint8_t const* pPixels, uint32_t nPixels, uint8_t* pOut)
{
    typedef int32_t I __attribute__((vector_size(16)));
    constexpr uint32_t kPairs = 4;
    uint32_t x = 0;
    // Whole groups of eight keep x even, so the tail below starts on a pair boundary.
    for (; x + 2 * kPairs <= nPixels; x += 2 * kPairs) {
        uint32_t pixels[2 * kPairs];
        std::memcpy(pixels, pPixels + size_t{x} * 4, sizeof pixels);
        I left, right;
        for (uint32_t k = 0; k < kPairs; ++k) {
            left[k] = static_cast<int32_t>(pixels[2 * k]);
            right[k] = static_cast<int32_t>(pixels[2 * k + 1]);
        }
        I const r0 = left & 255, g0 = (left >> 8) & 255, b0 = (left >> 16) & 255;
        I const r1 = right & 255, g1 = (right >> 8) & 255, b1 = (right >> 16) & 255;
        I const r = r0 + r1, g = g0 + g1, b = b0 + b1;
        I const y0 = 16 + ((66 * r0 + 129 * g0 + 25 * b0 + 128) >> 8);
        I const y1 = 16 + ((66 * r1 + 129 * g1 + 25 * b1 + 128) >> 8);
        I const u = 128 + ((-38 * r - 74 * g + 112 * b + 256) >> 9);
        I const v = 128 + ((112 * r - 94 * g - 18 * b + 256) >> 9);
        I const out = (y0 & 255) | (u & 255) << 8 | (y1 & 255) << 16 | (v & 255) << 24;
        std::memcpy(pOut + size_t{x} * 2, &out, sizeof out);
    }
    auto const pixel = [pPixels](uint32_t n) {
        uint8_t const* q = pPixels + size_t{n} * 4;
        return GXColor{q[0], q[1], q[2], q[3]};
    };
    for (; x < nPixels; x += 2)
        GXHostRgbToYuv422(pixel(x), x + 1 < nPixels ? pixel(x + 1) : pixel(x), pOut + size_t{x} * 2);
}

void GXHostYuv422ToRgb(uint8_t const* pIn, GXColor* pLeft, GXColor* pRight)
{
    int32_t const d = pIn[1] - 128, e = pIn[3] - 128;
    auto pixel = [&](uint8_t y) {
        // Luma outside 16..235 is legal input: 255 gives (298 x 239 + 128) >> 8 = 278, which the
        // clamp brings to 255.
        int32_t const c = 298 * (y - 16);
        return GXColor{Clamp255((c + 409 * e + 128) >> 8), Clamp255((c - 100 * d - 208 * e + 128) >> 8),
                       Clamp255((c + 516 * d + 128) >> 8), 255};
    };
    *pLeft = pixel(pIn[0]);
    *pRight = pixel(pIn[2]);
}

uint32_t GXHostGetXfbStride(uint32_t nWidth) { return ((nWidth + 15) & ~15u) * 2; }

void GXHostCopyDisplay(void* pDest)
{
    GXHostState const& state = GXHostGetState();
    gx::FrameBuffer const& efb = gx::GetFrameBuffer();
    // The corner is clipped first so that the subtractions below cannot wrap: a left of 700
    // becomes 640 and leaves a width of 0.
    uint32_t const nLeft = std::min(state.dispCopySrc[0], gx::kEfbWidth);
    uint32_t const nTop = std::min(state.dispCopySrc[1], gx::kEfbHeight);
    uint32_t const nWidth = std::min(state.dispCopySrc[2], gx::kEfbWidth - nLeft);
    uint32_t const nHeight = std::min(state.dispCopySrc[3], gx::kEfbHeight - nTop);
    float const fScale = state.dispCopyYScale > 0.0f ? state.dispCopyYScale : 1.0f;
    uint32_t const nStride = GXHostGetXfbStride(state.dispCopyDst[0]);
    uint32_t const nLines =
        std::min<uint32_t>(GXGetNumXfbLines(static_cast<uint16_t>(nHeight), fScale), state.dispCopyDst[1]);
    // Half the stride is a multiple of 16, so even an odd count, rounded up to a pair, stays
    // inside its line.
    uint32_t const nPixels = std::min(nWidth, nStride / 2);

    // A zero height has to leave here, before nHeight - 1 below would wrap.
    if (!pDest || nWidth == 0 || nHeight == 0)
        return;
    gx::CopyRows const rows{nTop, nTop + nHeight};
    // Each line is its own: the lines convert in bands on the rasteriser's
    // threads.
    gx::ForEachRowBand(nLines, [&](uint32_t nFirst, uint32_t nEnd) {
        for (uint32_t nLine = nFirst; nLine < nEnd; ++nLine) {
            float const fRow = std::min(static_cast<float>(nLine) / fScale, static_cast<float>(nHeight - 1));
            uint32_t const nRow = nTop + static_cast<uint32_t>(fRow);
            uint8_t* pOut = static_cast<uint8_t*>(pDest) + size_t{nLine} * nStride;
            uint8_t scratch[gx::kEfbWidth * 4];
            GXHostRgbRowToYuv422(gx::CopySourceRow(state, efb, rows, nRow).Read(nLeft, nPixels, scratch), nPixels,
                                 pOut);
        }
    });
}
