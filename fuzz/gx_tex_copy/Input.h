#pragma once
// The input of the texture-copy target, shared by the target and its seeds:
//   0-7    the source box: left, top, width, height, big-endian 16-bit;
//          left and top whole, width and height modulo 72 unless bits 3 and
//          4 of byte 13 ask for them whole (boxes past the frame buffer
//          included)
//   8-11   the destination's width and height, big-endian 16-bit, modulo 72,
//          or modulo 1,040 with bits 5 and 6 of byte 13; the height then at
//          most 65,536 texels over the width, which keeps the runs fast
//   12     the format, modulo 4: RGBA8, RGB565, Z24X8, or I8 (not copied)
//   13     bit 0: the box filter; bit 1: the vertical filter; bit 2: clear;
//          bits 3-6 as above
//   14-20  the vertical filter's seven coefficients
// The frame buffer holds a pattern of the pixel's position (Pattern).
#include "sdk/gx.h"

#include <cstdint>

namespace gx_tex_copy_input {

constexpr size_t kInput = 21;
constexpr uint32_t kSmallModulo = 72;
constexpr uint32_t kLargeModulo = 1040;
constexpr uint32_t kMaxTexels = 65536;
constexpr GXTexFmt kFormats[4] = {GX_TF_RGBA8, GX_TF_RGB565, GX_TF_Z24X8, GX_TF_I8};

inline GXColor Pattern(uint32_t x, uint32_t y)
{
    return GXColor{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 13), static_cast<uint8_t>(x ^ y),
                   static_cast<uint8_t>(x + 3 * y)};
}
inline uint32_t PatternDepth(uint32_t x, uint32_t y) { return (x * 40503u + y * 9973u) & 0xFFFFFF; }

} // namespace gx_tex_copy_input
