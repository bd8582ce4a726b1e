#include "sdk/wenc.h"

#include "tests/fixtures/AudioSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(WENC, EncodesTheDocumentedNibbles)
{
    // Worked by hand from the coder's description: step 7, then 16, then 34.
    int16_t const samples[] = {0, 100, -100, 32767};
    WENCInfo info{};
    uint8_t out[2] = {};
    EXPECT_EQ(WENCGetEncodeData(&info, WENC_FLAG_FIRST, samples, 4, out), 2);
    EXPECT_EQ(out[0], 0x07);
    EXPECT_EQ(out[1], 0xF7);
    // The state: prediction 46, step index 24.
    EXPECT_EQ(info.data[0], 0);
    EXPECT_EQ(info.data[1], 46);
    EXPECT_EQ(info.data[2], 24);
    // An odd count fills the last high nibble.
    uint8_t odd[2] = {0xAA, 0xAA};
    EXPECT_EQ(WENCGetEncodeData(&info, WENC_FLAG_FIRST, samples, 3, odd), 2);
    EXPECT_EQ(odd[1], 0xF0);
}

TEST(WENC, RoundTripOfASpeakerFeedInBlocksOfForty)
{
    constexpr int kBlocks = 150; // one second at 6 kHz
    std::vector<int16_t> const samples = SineSamples(40 * kBlocks, 300.0, 9000.0, 6000.0);
    WENCInfo encoder{};
    WENCInfo decoder{};
    std::vector<uint8_t> bytes;
    std::vector<int16_t> decoded(samples.size());
    for (int b = 0; b < kBlocks; ++b) {
        uint8_t packet[20];
        uint32_t const nFlag = b == 0 ? WENC_FLAG_FIRST : WENC_FLAG_CONT;
        ASSERT_EQ(WENCGetEncodeData(&encoder, nFlag, &samples[40 * b], 40, packet), 20);
        bytes.insert(bytes.end(), packet, packet + 20);
        ASSERT_EQ(WENCHostDecode(&decoder, nFlag, packet, 40, &decoded[40 * b]), 40);
    }
    // After the coder's step has adapted (the first block), the error is
    // small against the signal.
    EXPECT_GT(SignalToNoiseDb(samples, decoded, 40), 20.0);

    // Blocks continue the state: one long encode gives the same bytes.
    WENCInfo whole{};
    std::vector<uint8_t> once(bytes.size());
    EXPECT_EQ(
        WENCGetEncodeData(&whole, WENC_FLAG_CONT, samples.data(), static_cast<int32_t>(samples.size()), once.data()),
        static_cast<int32_t>(once.size()));
    EXPECT_EQ(once, bytes);

    // The restart flag forgets the state; continuing does not.
    uint8_t restarted[20];
    uint8_t fresh[20];
    WENCInfo zero{};
    WENCGetEncodeData(&encoder, WENC_FLAG_FIRST, samples.data(), 40, restarted);
    WENCGetEncodeData(&zero, WENC_FLAG_CONT, samples.data(), 40, fresh);
    EXPECT_EQ(std::vector<uint8_t>(restarted, restarted + 20), std::vector<uint8_t>(fresh, fresh + 20));
    EXPECT_EQ(std::vector<uint8_t>(restarted, restarted + 20), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20));
}

TEST(WENC, RefusesBadArguments)
{
    WENCInfo info{};
    int16_t samples[2] = {};
    uint8_t out[1];
    EXPECT_EQ(WENCGetEncodeData(nullptr, WENC_FLAG_FIRST, samples, 2, out), 0);
    EXPECT_EQ(WENCGetEncodeData(&info, WENC_FLAG_FIRST, nullptr, 2, out), 0);
    EXPECT_EQ(WENCGetEncodeData(&info, WENC_FLAG_FIRST, samples, -1, out), 0);
    // A state record with a step index past the table is read as the last.
    info.data[2] = 200;
    EXPECT_EQ(WENCGetEncodeData(&info, WENC_FLAG_CONT, samples, 2, out), 1);
    EXPECT_LE(info.data[2], 88);
}

} // namespace
