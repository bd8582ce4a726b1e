#pragma once
// The input of the texture target, shared by the target and its seeds:
//   0      format (its value modulo 6: I8, RGB565, RGB5A3, RGBA8, CMPR,
//          Z24X8)
//   1      wrap s in the low 2 bits, wrap t in bits 4-5 (3 is no mode)
//   2      minifying filter in the low nibble (modulo 7: 6 is no filter),
//          magnifying filter in the high nibble (modulo 3)
//   3      bit 0: mipmaps; bit 1: a large width; bit 2: a large height
//   4-7    width, height: big-endian 16-bit, modulo 72 (0 included), or when
//          large modulo 1,040 (sizes past the kit's largest included); small
//          ones keep the runs fast
//   8-10   min LOD, max LOD, LOD bias: signed bytes in 1/16
//   11     samples (modulo 33), then 12 bytes each: s, t and lod as
//          big-endian floats
//   rest   the image, repeated to the size the object needs (zeros when
//          there is none)
#include "sdk/gx.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace gx_texture_input {

constexpr GXTexFmt kFormats[6] = {GX_TF_I8, GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_RGBA8, GX_TF_CMPR, GX_TF_Z24X8};
constexpr size_t kHeader = 12;
constexpr size_t kSample = 12;
constexpr uint32_t kSmallModulo = 72;
constexpr uint32_t kLargeModulo = 1040;

struct Sample {
    float s, t, lod;
};

inline void PutF32(std::vector<uint8_t>& b, float f)
{
    uint32_t n;
    std::memcpy(&n, &f, sizeof n);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(n >> (24 - 8 * i)));
}

inline float GetF32(uint8_t const* p)
{
    uint32_t const n = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    float f;
    std::memcpy(&f, &n, sizeof f);
    return f;
}

} // namespace gx_texture_input
