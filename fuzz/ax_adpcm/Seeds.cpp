// Seeds of the mixer target: sounds encoded by the tests' ADPCM encoder and
// plain PCM, one-shot and looping, at several rates, laid out as the target
// reads them.
#include "fuzz/support/FuzzSupport.h"

#include "tests/fixtures/AdpcmEncoder.h"

#include <cmath>

namespace {

// High byte first, as the target's Be16 reads it: 0x1234 becomes 0x12, 0x34.
void Put16(FuzzBytes& bytes, uint16_t n)
{
    bytes.push_back(static_cast<uint8_t>(n >> 8));
    bytes.push_back(static_cast<uint8_t>(n));
}

FuzzBytes Input(AXPBADPCM const& adpcm, uint8_t nFlags, uint32_t nRatio, uint16_t nCurrent, uint16_t nLoop,
                uint16_t nEnd, FuzzBytes const& data)
{
    // Order and widths must match the target's fixed positions: the parameters fill bytes 0 to 39,
    // the flags sit at 40, the rate at 41, the offsets at 45, 47 and 49, and the data starts at
    // 51.
    FuzzBytes bytes;
    for (int i = 0; i < 8; ++i) {
        Put16(bytes, adpcm.a[i][0]);
        Put16(bytes, adpcm.a[i][1]);
    }
    Put16(bytes, adpcm.gain);
    Put16(bytes, adpcm.predScale);
    Put16(bytes, adpcm.yn1);
    Put16(bytes, adpcm.yn2);
    bytes.push_back(nFlags);
    Put16(bytes, static_cast<uint16_t>(nRatio >> 16));
    Put16(bytes, static_cast<uint16_t>(nRatio));
    Put16(bytes, nCurrent);
    Put16(bytes, nLoop);
    Put16(bytes, nEnd);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    std::vector<int16_t> pcm(14 * 40);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(10000.0 * std::sin(i * 0.09));
    AXPBADPCM const adpcm = AdpcmTestParameters();
    FuzzBytes const frames = AdpcmEncode(adpcm, pcm.data(), pcm.size(), 10);
    // ADPCM offsets count nibbles, two to a byte. The target takes them modulo the nibble count
    // plus one, so an end equal to the count survives.
    uint16_t const nEnd = static_cast<uint16_t>(frames.size() * 2);
    seeds.Add("one_shot", Input(adpcm, 0x30, 0x10000, 0, 0, nEnd, frames));
    seeds.Add("loop_pitched", Input(adpcm, 0x71, 0x18000, AdpcmNibbleOffset(30), 10 * 16, nEnd, frames));
    seeds.Add("loop_mid_frame", Input(adpcm, 0x29, 0x08000, 5, AdpcmNibbleOffset(150), nEnd - 3, frames));
    // The highest rate the target keeps: 0x40000 modulo 0x40001 is unchanged, which is 4.0.
    seeds.Add("no_converter", Input(adpcm, 0x14, 0x40000, 0, 0, nEnd, frames));
    FuzzBytes samples;
    for (int16_t s : pcm)
        Put16(samples, static_cast<uint16_t>(s));
    // PCM16 offsets count samples, so the end is 560 and not the 1120 bytes.
    seeds.Add("pcm16_loop", Input(adpcm, 0x33, 0x2C000, 0, 100, static_cast<uint16_t>(pcm.size()), samples));
}
