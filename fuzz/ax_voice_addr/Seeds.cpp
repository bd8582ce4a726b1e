// Seeds of the voice-address target: a sound encoded by the tests' ADPCM
// encoder and plain PCM16, played from offsets inside them, from absolute
// addresses outside the arenas, and from their own first address moved by
// 2^31 (a PCM16 address whose bytes lie past 32 bits), through each way of
// setting the addresses.
#include "fuzz/support/FuzzSupport.h"

#include "tests/fixtures/AdpcmEncoder.h"

#include <cmath>

namespace {

enum Kind : uint8_t { kOffset, kAbsolute, kFromStart };

struct Address {
    Kind kind;
    uint32_t nValue;
};

FuzzBytes Input(uint8_t nFlags, uint8_t nRate, Address const (&addresses)[4], FuzzBytes const& data)
{
    FuzzBytes bytes = {nFlags, nRate, 0x12};
    for (Address const& a : addresses) {
        bytes.push_back(a.kind);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(a.nValue >> (24 - 8 * i)));
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    std::vector<int16_t> pcm(14 * 20);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(9000.0 * std::sin(i * 0.13));
    FuzzBytes const frames = AdpcmEncode(AdpcmTestParameters(), pcm.data(), pcm.size(), 4);
    FuzzBytes samples;
    for (int16_t s : pcm) {
        samples.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        samples.push_back(static_cast<uint8_t>(s));
    }
    auto const nNibbles = static_cast<uint32_t>(frames.size() * 2);
    auto const nSamples = static_cast<uint32_t>(pcm.size());
    seeds.Add("adpcm_offsets",
              Input(0x22, 64, {{kOffset, 5}, {kOffset, 4 * 16}, {kOffset, nNibbles}, {kOffset, 70}}, frames));
    seeds.Add("adpcm_setters",
              Input(0x26, 80, {{kOffset, 0}, {kOffset, 2}, {kOffset, nNibbles - 3}, {kOffset, 33}}, frames));
    seeds.Add("adpcm_end_first", Input(0x2A, 64, {{kOffset, 40}, {kOffset, 16}, {kOffset, 20}, {kOffset, 0}}, frames));
    seeds.Add("adpcm_outside",
              Input(0x02, 64, {{kAbsolute, 0x10}, {kAbsolute, 0x10}, {kAbsolute, 0x400}, {kOffset, 0}}, frames));
    seeds.Add("pcm16_offsets",
              Input(0x33, 48, {{kOffset, 0}, {kOffset, 100}, {kOffset, nSamples}, {kOffset, 7}}, samples));
    seeds.Add("pcm16_past_32_bits",
              Input(0x23, 64,
                    {{kFromStart, 0x80000000u},
                     {kFromStart, 0x80000000u},
                     {kFromStart, 0x80000000u + nSamples},
                     {kFromStart, 0x80000010u}},
                    samples));
    seeds.Add("pcm16_top",
              Input(0x17, 64,
                    {{kAbsolute, 0xFFFFFF00u}, {kAbsolute, 0xFFFFFF00u}, {kAbsolute, 0xFFFFFFFFu}, {kAbsolute, 0}},
                    samples));
}
