// Seeds of the texture target: images in each format written by the tests'
// texture encoder (tests/fixtures/TextureEncoder.h), with mipmaps and
// without, at sizes that fill their tiles and sizes that do not, each with
// samples inside, at and past the edges and at several levels of detail.
#include "fuzz/support/FuzzSupport.h"

#include "fuzz/gx_texture/Input.h"
#include "tests/fixtures/TextureEncoder.h"

#include <iterator>
#include <string>

using namespace gx_texture_input;

namespace {

// The wrap and filter fields are already packed as the input's bytes 1 and 2, so they are copied
// unchanged. nLevels sets both the mipmap bit and the maximum LOD.
struct Seed {
    char const* pName;
    uint16_t w, h;
    uint8_t nLevels;
    uint8_t nWrap, nFilters;
};

// Red moves by 64 per level, so the same texel differs in red across up to four levels, and a
// sample taken from the wrong level shows. The casts keep the low 8 bits: x = 9 on level 0 gives
// 261, stored as 5.
GXColor Pattern(uint32_t nLevel, uint32_t x, uint32_t y)
{
    return GXColor{static_cast<uint8_t>(x * 29 + nLevel * 64), static_cast<uint8_t>(y * 47),
                   static_cast<uint8_t>((x ^ y) * 13), static_cast<uint8_t>(x + y < 6 ? 255 : 30 * (x + nLevel))};
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    Seed const shapes[] = {
        {"flat", 8, 8, 1, GX_CLAMP | GX_CLAMP << 4, GX_NEAR | GX_NEAR << 4},
        {"mips", 8, 8, 4, GX_REPEAT | GX_MIRROR << 4, GX_LIN_MIP_LIN | GX_LINEAR << 4},
        {"odd", 13, 7, 1, GX_MIRROR | GX_REPEAT << 4, GX_LINEAR | GX_LINEAR << 4},
        {"odd-mips", 13, 7, 4, GX_REPEAT | GX_REPEAT << 4, GX_NEAR_MIP_NEAR | GX_NEAR << 4},
        {"texel", 1, 1, 1, GX_REPEAT | GX_CLAMP << 4, GX_LIN_MIP_NEAR | GX_LINEAR << 4},
        {"wide", 640, 8, 2, GX_CLAMP | GX_REPEAT << 4, GX_LIN_MIP_LIN | GX_NEAR << 4},
        {"tall", 4, 456, 1, GX_MIRROR | GX_CLAMP << 4, GX_NEAR | GX_LINEAR << 4},
    };
    // Coordinates outside 0 to 1 exercise the wrap modes; LODs of -3 and 7 fall outside the 0 to 3
    // range of a four-level seed.
    Sample const samples[] = {{0.5f, 0.5f, 0.0f},   {0.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 0.5f},   {-0.3f, 1.7f, 1.25f},
                              {2.25f, -4.5f, 2.5f}, {0.1f, 0.9f, 7.0f},  {0.75f, 0.25f, -3.0f}};
    for (uint8_t nFormat = 0; nFormat < 6; ++nFormat) {
        for (Seed const& shape : shapes) {
            // Sizes above 64 need their large bit, or the target reduces them modulo 72: 640 would
            // be read as 64. The maximum LOD is in sixteenths, so 4 levels give 48, which is 3.0.
            FuzzBytes b = {nFormat,
                           shape.nWrap,
                           shape.nFilters,
                           static_cast<uint8_t>((shape.nLevels > 1) | (shape.w > 64 ? 2 : 0) | (shape.h > 64 ? 4 : 0)),
                           static_cast<uint8_t>(shape.w >> 8),
                           static_cast<uint8_t>(shape.w),
                           static_cast<uint8_t>(shape.h >> 8),
                           static_cast<uint8_t>(shape.h),
                           0,
                           static_cast<uint8_t>((shape.nLevels - 1) * 16),
                           0,
                           static_cast<uint8_t>(std::size(samples))};
            for (Sample const& s : samples) {
                PutF32(b, s.s);
                PutF32(b, s.t);
                PutF32(b, s.lod);
            }
            std::vector<uint8_t> const image =
                texture_encoder::Encode(kFormats[nFormat], shape.w, shape.h, shape.nLevels, Pattern);
            // The image goes last because the target takes every byte after the counted samples as
            // image data.
            b.insert(b.end(), image.begin(), image.end());
            seeds.Add(std::string("format") + std::to_string(nFormat) + "-" + shape.pName, b);
        }
    }
}
