// Seeds of the dynamic model target: models written by their own writer
// (words 0 and 0xDEADBEEF), and model blocks laid out with the block writer
// around the model's geometry writer with the platform parts the authoring
// tools store: colours (none, three, and one more than the part holds), a
// version-0 part that is skipped, and a version-2 block without a word.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cWriteBlock.h"
#include "models/eDynamicModel.h"

#include <vector>

namespace {

// A model block of nVersion with the platform part of nPlatformVersion:
// presence, then (when colours are given) the count and the colours.
FuzzBytes Laid(unsigned int nVersion, unsigned int nPlatformVersion, uint32_t nCount,
               std::vector<uint16_t> const& colors)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        eDynamicModel const model(nullptr);
        cWriteBlock block(file, nVersion);
        model.eDynamicGeom::Write(file);
        if (nVersion >= 3)
            block.Write(0x5EED0001u);
        cWriteBlock platform(file, nPlatformVersion);
        platform.Write(static_cast<unsigned char>(colors.empty() && nCount == 0 ? 0 : 1));
        if (!colors.empty() || nCount != 0) {
            platform.Write(static_cast<unsigned int>(nCount));
            for (uint16_t const n : colors)
                platform.Write(static_cast<unsigned short>(n));
        }
        platform.End();
        block.End();
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    for (uint32_t const nWord : {0u, 0xDEADBEEFu}) {
        eDynamicModel model(nullptr);
        model.m_nStoredWord = nWord;
        seeds.Add(nWord ? "written_word" : "written", FuzzSeeds::WriteFile([&](cFile& file) { model.Write(file); }));
    }
    seeds.Add("colors_three", Laid(3, 1, 3, {0xF800, 0x07E0, 0x001F}));
    seeds.Add("colors_none", Laid(3, 1, 0, {}));
    seeds.Add("colors_short", Laid(3, 1, 3, {0x1234, 0x5678}));
    seeds.Add("platform_v0", Laid(3, 0, 2, {0xAAAA, 0x5555}));
    seeds.Add("version_2", Laid(2, 1, 1, {0x8410}));
}
