#pragma once
// The texture copy, GXCopyTex's work: a box of the embedded frame buffer
// into caller memory in the console's tiled texture layouts, which the
// texture unit (sdk/gx/Texture.h) reads back.
//
// Layouts: tiles of 4 x 4 texels run left to right, ceil(width / 4) a row,
// then top to bottom; texels within a tile in row order.
//   RGBA8   64-byte tiles: 16 pairs (alpha, red), then 16 pairs (green,
//           blue).
//   RGB565  32-byte tiles: a big-endian 16-bit word a texel, red 15-11,
//           green 10-5, blue 4-0, each field the channel's top bits.
//   Z24X8   the depth buffer, in RGBA8's tiles: pairs (0xFF, depth bits
//           23-16), then pairs (bits 15-8, bits 7-0).
//
// Boxes: the source box (GXSetTexCopySrc) is clipped to the frame buffer.
// Destination texel (x, y) reads source pixel (left + x, top + y); with the
// box filter (GXSetTexCopyDst's mipmap flag) it averages the 2 x 2 pixels
// from (left + 2x, top + 2y), a channel (or the depth) (a + b + c + d + 2)
// >> 2, the second row and column clamped into the clipped box. A texel is
// written when x and y lie below the destination's width and height and its
// first source pixel lies in the clipped box; no other byte of the
// destination changes (the padding of partial tiles included), so a copy
// stays inside GXGetTexBufferSize of the destination's size whatever the
// boxes. Colour passes the copy filter's vertical pass
// (gx::CopySourceRow, sdk/gx/FrameBuffer.h); depth is copied as stored.
// A null destination or another format writes nothing.
#include "sdk/gx.h"

void GXHostCopyTexture(void* pDest);
