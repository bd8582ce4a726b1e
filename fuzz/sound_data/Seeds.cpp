// Seeds of the sound data target: sound data maps written field by field
// with the block writer as the asset tools write them, in each version, with
// samples in memory, streamed, without a platform block, with the present
// byte 0, and with sizes and end offsets the samples do not hold.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "platform/eSoundData.h"
#include "tests/fixtures/TestSoundFiles.h"

namespace {

struct Seed {
    char const* pName;
    unsigned int nVersion;
    bool bStreamed, bLooping, bPlatform;
    uint8_t nPresent;
    uint32_t nSize, nEndOffset, nStored;
};

FuzzBytes Write(Seed const& seed)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        eSoundDataMap sound(nullptr);
        sound.m_length = 900;
        sound.m_bLooping = seed.bLooping;
        sound.m_bStreamed = seed.bStreamed;
        sound.m_fVolume = 0.8f;
        sound.m_nInstanceLimit = 3;
        TestSoundPlatform platform;
        platform.nPresent = seed.nPresent;
        for (int i = 0; i < 20; ++i)
            platform.adpcm[i] = static_cast<uint16_t>(i * 0x111);
        platform.nSize = seed.nSize;
        platform.nEndOffset = seed.nEndOffset;
        platform.samples = TestPattern(seed.nStored, 1);
        WriteTestSoundData(file, sound, seed.nVersion, seed.bPlatform ? &platform : nullptr);
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    Seed const all[] = {
        {"samples-v5", 5, false, false, true, 1, 64, 112, 64},
        {"loop-v4", 4, false, true, true, 1, 32, 64, 32},
        {"old-v2", 2, false, false, true, 1, 16, 20, 16},
        {"streamed", 5, true, true, true, 1, 0, 0, 0},
        {"no-platform-block", 3, false, false, false, 0, 0, 0, 0},
        {"not-present", 5, false, false, true, 0, 0, 0, 0},
        {"size-past-block", 5, false, false, true, 1, 4096, 64, 16},
        {"end-past-samples", 5, false, false, true, 1, 16, 200, 16},
    };
    for (Seed const& seed : all)
        seeds.Add(seed.pName, Write(seed));
}
