// Seeds of the static model target: models written by their own writer
// (word 0 and a placed frame with word 0xDEADBEEF), and model blocks laid
// out with the block writer around the model's geometry writer with the
// platform blocks the authoring tools store: colours (none, twelve, one more
// than the block holds), a version-0 block that is skipped, and a version-1
// model without its word.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cWriteBlock.h"
#include "models/eStaticModel.h"

#include <vector>

namespace {

// A model block of nVersion with a platform block of nPlatformVersion:
// presence, then (when a count is given) the count and the colours.
FuzzBytes Laid(unsigned int nVersion, unsigned int nPlatformVersion, uint32_t nCount,
               std::vector<uint16_t> const& colors)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        eStaticModel const model(nullptr);
        cWriteBlock block(file, nVersion);
        model.eStaticGeom::Write(file);
        float const frame[12] = {1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1};
        for (float f : frame)
            block.Write(f);
        if (nVersion >= 2)
            block.Write(0x5EED0001u);
        cWriteBlock platform(file, nPlatformVersion);
        platform.Write(static_cast<unsigned char>(nCount == 0 ? 0 : 1));
        if (nCount != 0) {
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
        eStaticModel model(nullptr);
        model.m_nPersistedWord = nWord;
        if (nWord)
            model.m_localToWorld.position.Set(5, -5, 2);
        seeds.Add(nWord ? "written_word" : "written", FuzzSeeds::WriteFile([&](cFile& file) { model.Write(file); }));
    }
    std::vector<uint16_t> twelve;
    for (uint16_t i = 0; i < 12; ++i)
        twelve.push_back(static_cast<uint16_t>(0x0841 * i));
    seeds.Add("colors_twelve", Laid(2, 1, 12, twelve));
    seeds.Add("colors_none", Laid(2, 1, 0, {}));
    seeds.Add("colors_short", Laid(2, 1, 3, {0x1234, 0x5678}));
    seeds.Add("colors_few", Laid(2, 1, 1, {0xF800}));
    seeds.Add("platform_v0", Laid(2, 0, 2, {0xAAAA, 0x5555}));
    seeds.Add("version_1", Laid(1, 1, 1, {0x8410}));
}
