#pragma once
// The display copy: the embedded frame buffer into an external frame buffer
// as YUV 4:2:2, and back to RGB for whoever shows or saves it.
//
// An external frame buffer holds lines of 2 bytes a pixel, each line the
// copy destination's width rounded up to 16 pixels; each pair of pixels is
// the bytes Y0, U, Y1, V (U and V shared by the pair).
//
// Arithmetic (fixed, golden images depend on it): studio-range BT.601 with
// 8-bit coefficients, arithmetic shifts rounding down after the +half.
//   Y = 16 + ((66 R + 129 G + 25 B + 128) >> 8) for each pixel
//   U = 128 + ((-38 (R0 + R1) - 74 (G0 + G1) + 112 (B0 + B1) + 256) >> 9)
//   V = 128 + ((112 (R0 + R1) - 94 (G0 + G1) - 18 (B0 + B1) + 256) >> 9)
// (the chroma of the pair's sum, that is of its average), and back, with
// C = Y - 16, D = U - 128, E = V - 128, each clamped to 0 to 255:
//   R = (298 C + 409 E + 128) >> 8
//   G = (298 C - 100 D - 208 E + 128) >> 8
//   B = (298 C + 516 D + 128) >> 8
// The round trip keeps black and white, greys within 1 and a pair of equal
// colours within 3 a channel; alpha does not reach the display (255 back).
#include "sdk/gx.h"

#include <cstdint>

// Two neighbouring pixels to their 4 bytes Y0, U, Y1, V.
void GXHostRgbToYuv422(GXColor left, GXColor right, uint8_t* pOut);
// A row of nPixels pixels (R, G, B, A bytes) to its pairs, 2 x nPixels bytes
// rounded up to a pair (an odd last pixel pairs with itself): the bytes
// GXHostRgbToYuv422 gives pair by pair, four pairs a step in vector lanes.
void GXHostRgbRowToYuv422(uint8_t const* pPixels, uint32_t nPixels, uint8_t* pOut);
// 4 bytes Y0, U, Y1, V to the two pixels.
void GXHostYuv422ToRgb(uint8_t const* pIn, GXColor* pLeft, GXColor* pRight);

// Bytes a line of an external frame buffer nWidth pixels wide.
uint32_t GXHostGetXfbStride(uint32_t nWidth);

// GXCopyDisp's work: converts the copy source rectangle (GXSetDispCopySrc,
// clipped to the frame buffer) into pDest, whose lines are the destination
// width's stride (GXSetDispCopyDst). The Y scale (GXSetDispCopyYScale; 1 when
// unset or not positive) gives GXGetNumXfbLines lines, each from the source
// row under it (nearest row), at most the destination's lines; a line holds
// the source width, at most the stride's pixels, an odd last pixel paired
// with itself. The copy filter's vertical pass applies to the source rows
// when it is on (gx::CopySourceRow, sdk/gx/FrameBuffer.h); gamma is not
// applied (the system sets 1.0).
// A null pDest or an empty destination copies nothing. (GXCopyDisp clears
// the source afterwards when asked, as GXCopyTex does.)
void GXHostCopyDisplay(void* pDest);
