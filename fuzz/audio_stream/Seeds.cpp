// Seeds of the stream target: stream files as the asset tools make them
// (the ADPCM parameters, the data size, ADPCM frames made here with frame
// headers of every predictor and scale), looping and one-shot, longer and
// shorter than a half, started at an offset, with a data size past the
// file's end and of 0.
#include "fuzz/support/FuzzSupport.h"

#include "tests/fixtures/TestSoundFiles.h"

namespace {

struct Seed {
    char const* pName;
    uint8_t nOptions;
    uint32_t nData, nSizeField;
};

FuzzBytes Write(Seed const& seed)
{
    uint16_t adpcm[20] = {};
    for (int i = 0; i < 16; ++i)
        adpcm[i] = static_cast<uint16_t>((i % 2 ? -0x0400 : 0x0800) + i * 16);
    std::vector<uint8_t> data = TestPattern(seed.nData, 3);
    for (uint32_t i = 0; i < seed.nData; i += 8)
        data[i] = static_cast<uint8_t>((i / 8) % 0x80);
    return FuzzPrefixed(seed.nOptions, TestStreamFile(adpcm, seed.nSizeField, data));
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    Seed const all[] = {
        {"loop-short", 0x01, 1000, 1000},      {"loop-long-mixed", 0x71, 80000, 80000}, {"one-shot", 0x00, 2000, 2000},
        {"one-shot-offset", 0x06, 4000, 4000}, {"size-past-end", 0x01, 600, 9000},      {"size-zero", 0x01, 600, 0},
        {"header-only", 0x00, 0, 100},
    };
    for (Seed const& seed : all)
        seeds.Add(seed.pName, Write(seed));
}
