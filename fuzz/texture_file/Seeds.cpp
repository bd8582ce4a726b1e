// Seeds of the texture target: texture map blocks, each followed by a pixel
// block made with the block writer: colour pixels
// alone and with alpha pixels, in each format, with and without mipmaps, a
// block without pixels and one of too few bytes; and render targets written
// by their own writer with their platform block: small, odd, oversized,
// stencil and camera targets and a target without a size.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"
#include "render/eRenderTarget.h"
#include "render/eTextureMap.h"

#include <vector>

namespace {

struct Seed {
    char const* pName;
    int16_t nWidth, nHeight;
    int8_t nFormat;
    bool bMipmaps;
    uint8_t nPresent;
    uint32_t nLevels, nColor, nAlpha;
};

FuzzBytes Write(Seed const& seed)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        eTextureMap texture(nullptr);
        texture.m_nWidth = seed.nWidth;
        texture.m_nHeight = seed.nHeight;
        texture.m_nFormat = seed.nFormat;
        texture.m_bMipmaps = seed.bMipmaps;
        texture.m_nWrapMode = 3;
        // The map's own block as its writer makes it, then a pixel block of
        // the seed's counts in place of the one the writer adds.
        eWriteNestedBlock(file, 3, [&](cWriteBlock& object) {
            texture.eTexture::Write(file);
            object.Write(texture.m_bMipmaps);
            object.Write(texture.m_nExtraByte);
        });
        cWriteBlock block(file, 1);
        block.Write(seed.nPresent);
        if (seed.nPresent) {
            block.Write(seed.nLevels);
            block.Write(seed.nColor);
            block.Write(seed.nAlpha);
            std::vector<unsigned char> pixels(seed.nColor + seed.nAlpha);
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = static_cast<unsigned char>(i * 7);
            block.Write(static_cast<int>(pixels.size()), pixels.data());
            for (uint32_t n = 12 + seed.nColor + seed.nAlpha; n % 4 != 0; ++n)
                block.Write(static_cast<unsigned char>(0));
        }
        block.End();
    });
}

struct TargetSeed {
    char const* pName;
    int16_t nWidth, nHeight;
    bool bStencil, bCamera;
};

FuzzBytes Write(TargetSeed const& seed)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        eRenderTarget target(nullptr);
        target.m_nWidth = seed.nWidth;
        target.m_nHeight = seed.nHeight;
        target.m_bStencilTarget = seed.bStencil;
        target.m_bCameraTarget = seed.bCamera;
        target.m_nWrapMode = 1;
        target.m_nFilterMode = 0;
        target.Write(file);
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    Seed const all[] = {
        {"rgb565", 4, 4, 0, false, 1, 1, 32, 0},      {"rgb5a3-mips", 8, 8, 1, true, 1, 4, 224, 0},
        {"cmpr-alpha", 16, 8, 2, true, 1, 2, 96, 96}, {"not-present", 8, 8, 2, true, 0, 0, 0, 0},
        {"too-few", 4, 4, 0, false, 1, 1, 10, 0},
    };
    for (Seed const& seed : all)
        seeds.Add(seed.pName, Write(seed));
    TargetSeed const targets[] = {
        {"target-64", 64, 64, false, true},         {"target-odd", 5, 3, false, false},
        {"target-512x128", 512, 128, false, false}, {"target-stencil", 640, 456, true, false},
        {"target-no-size", 0, 16, false, false},
    };
    for (TargetSeed const& seed : targets)
        seeds.Add(seed.pName, Write(seed));
}
