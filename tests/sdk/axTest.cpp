#include "sdk/ax.h"

#include "sdk/ai.h"
#include "sdk/mix.h"

#include "core/cPlatformMalloc.h"
#include "tests/fixtures/AdpcmEncoder.h"
#include "tests/fixtures/AudioSignal.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<int16_t> Sine(size_t nSamples, double dHz, double dAmplitude)
{
    return SineSamples(nSamples, dHz, dAmplitude, AX_SAMPLE_RATE);
}

// The mixer driven by hand: no mixer thread, the output captured.
class AXTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cHandleMemInit();
        AXHostSetMixerThread(false);
        AXHostReset();
        MIXInit();
        AIInit(nullptr);
        AXInit();
        AXHostSetOutputSink(Capture, &m_output);
    }

    void TearDown() override
    {
        AXHostReset();
        MIXQuit();
        for (void* p : m_blocks)
            cPlatformFree(p, false);
    }

    static void Capture(int16_t const* pStereo, uint32_t nSamples, void* pUser)
    {
        auto* pOutput = static_cast<std::vector<int16_t>*>(pUser);
        pOutput->insert(pOutput->end(), pStereo, pStereo + 2 * nSamples);
    }

    // Bytes in the MEM2 arena, where the kit's addresses reach.
    uint8_t* Place(std::vector<uint8_t> const& bytes)
    {
        auto* p = static_cast<uint8_t*>(cPlatformMalloc(bytes.size() + 32, false));
        m_blocks.push_back(p);
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }

    // Big-endian 16-bit samples in the arena.
    uint8_t* PlacePcm(std::vector<int16_t> const& samples)
    {
        std::vector<uint8_t> bytes;
        for (int16_t s : samples) {
            bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
            bytes.push_back(static_cast<uint8_t>(s));
        }
        return Place(bytes);
    }

    // The start addresses of the mixing tests' sounds in the arena.
    struct Sounds {
        // ADPCM of 14 * 120 samples of a sine (nibbles).
        uint32_t nAdpcm;
        // 720 random bytes (a linear congruential draw) as ADPCM of every
        // predictor and scale (nibbles).
        uint32_t nNoise;
        // 3,000 PCM16 samples of a sine at 250 Hz (samples).
        uint32_t nPcm;
    };
    // Frames nHistoryFreeEvery apart decode without history (AdpcmEncode).
    Sounds PlaceSounds(double dHz, double dAmplitude, uint32_t nHistoryFreeEvery, uint32_t nSeed)
    {
        std::vector<int16_t> const pcm = Sine(14 * 120, dHz, dAmplitude);
        Sounds sounds{};
        sounds.nAdpcm =
            OSCachedToPhysical(Place(AdpcmEncode(AdpcmTestParameters(), pcm.data(), pcm.size(), nHistoryFreeEvery))) *
            2;
        std::vector<uint8_t> noise(8 * 90);
        for (uint8_t& n : noise) {
            nSeed = nSeed * 1664525u + 1013904223u;
            n = static_cast<uint8_t>(nSeed >> 24);
        }
        sounds.nNoise = OSCachedToPhysical(Place(noise)) * 2;
        sounds.nPcm = OSCachedToPhysical(PlacePcm(Sine(3000, 250.0, 20000.0))) / 2;
        return sounds;
    }

    // A running voice at unity in both outputs (the mix set directly).
    AXVPB* StartVoice(uint32_t nCurrent, uint32_t nEnd, uint32_t nLoop, bool bLoop, uint16_t nFormat,
                      uint32_t nSrcType = AX_SRC_TYPE_NONE, float fRatio = 1.0f)
    {
        AXVPB* pVoice = AXAcquireVoice(1, nullptr, 0);
        EXPECT_NE(pVoice, nullptr);
        AXPBADDR addr{bLoop ? AXPBADDR_LOOP_ON : AXPBADDR_LOOP_OFF, nFormat, nLoop, nEnd, nCurrent};
        AXPBADPCM const adpcm = AdpcmTestParameters();
        AXSetVoiceAdpcm(pVoice, &adpcm);
        AXSetVoiceAddr(pVoice, &addr);
        AXSetVoiceSrcType(pVoice, nSrcType);
        AXSetVoiceSrcRatio(pVoice, fRatio);
        AXPBMIX mix{};
        mix.vL = mix.vR = AX_GAIN_UNITY;
        AXSetVoiceMix(pVoice, &mix);
        AXSetVoiceState(pVoice, AX_PB_STATE_RUN);
        return pVoice;
    }

    std::vector<int16_t> Left() const
    {
        std::vector<int16_t> left;
        for (size_t i = 0; i < m_output.size(); i += 2)
            left.push_back(m_output[i]);
        return left;
    }

    std::vector<int16_t> m_output;
    std::vector<void*> m_blocks;
};

// ---------------------------------------------------------------------------
// ADPCM

TEST_F(AXTest, AdpcmDecodesToItsSourceAndLoopsAtTheLoopAddress)
{
    constexpr size_t kFrames = 100;
    constexpr size_t kLoopFrame = 10;
    std::vector<int16_t> const pcm = Sine(kFrames * 14, 440.0, 12000.0);
    AXPBADPCM const adpcm = AdpcmTestParameters();
    uint8_t* const pData = Place(AdpcmEncode(adpcm, pcm.data(), pcm.size(), kLoopFrame));
    uint32_t const nStart = OSCachedToPhysical(pData) * 2;
    ASSERT_NE(nStart, 0u);
    uint32_t const nEnd = nStart + kFrames * 16;
    StartVoice(nStart, nEnd, nStart + kLoopFrame * 16, true, AX_PB_FORMAT_ADPCM);

    AXHostMixFrames(20); // 3,200 samples: the first pass and most of the second
    std::vector<int16_t> const left = Left();
    ASSERT_EQ(left.size(), 3200u);
    // Within the codec's error: well above 30 dB signal to noise.
    EXPECT_GT(SignalToNoiseDb(pcm, left), 30.0);
    // From the end the voice goes on at the loop frame, sample for sample as
    // the first time (the loop frame needs no history).
    size_t const nLoopSample = kLoopFrame * 14;
    for (size_t k = 0; pcm.size() + k < left.size(); ++k)
        ASSERT_EQ(left[pcm.size() + k], left[nLoopSample + k]) << k;
    // The right output has the same unity gain.
    EXPECT_EQ(m_output[2 * 500 + 1], left[500]);
}

TEST_F(AXTest, OneShotVoiceStopsAtItsEndAndHoldsTheEndAddress)
{
    std::vector<int16_t> const pcm = Sine(14 * 5, 1000.0, 8000.0);
    uint8_t* const pData = Place(AdpcmEncode(AdpcmTestParameters(), pcm.data(), pcm.size()));
    uint32_t const nStart = OSCachedToPhysical(pData) * 2;
    // The end is one past the last nibble played: stop after 3 frames.
    AXVPB* pVoice = StartVoice(nStart, nStart + 3 * 16, nStart, false, AX_PB_FORMAT_ADPCM);
    AXHostMixFrames(1);
    std::vector<int16_t> const left = Left();
    EXPECT_NE(left[41], 0);
    for (size_t i = 42; i < left.size(); ++i)
        ASSERT_EQ(left[i], 0) << i;
    EXPECT_EQ(AXGetVoiceState(pVoice), AX_PB_STATE_STOP);
    EXPECT_EQ(AXGetVoiceCurrentAddr(pVoice), nStart + 3 * 16);
}

TEST_F(AXTest, StartingInsideAFrameReadsThatFramesHeader)
{
    std::vector<int16_t> const pcm = Sine(14 * 20, 300.0, 10000.0);
    AXPBADPCM const adpcm = AdpcmTestParameters();
    std::vector<uint8_t> const data = AdpcmEncode(adpcm, pcm.data(), pcm.size(), 1);
    uint8_t* const pData = Place(data);
    uint32_t const nStart = OSCachedToPhysical(pData) * 2;
    // Sample 75 (frame 5, its sixth sample); every frame is history-free, so
    // the samples from there equal a decode from the start.
    uint32_t const n = 75;
    StartVoice(nStart + AdpcmNibbleOffset(n), nStart + 20 * 16, nStart, false, AX_PB_FORMAT_ADPCM);
    AXHostMixFrames(1);
    std::vector<int16_t> const decoded = AdpcmDecode(adpcm, data.data(), data.size());
    std::vector<int16_t> const left = Left();
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(left[k], decoded[n + k]) << k;
}

TEST_F(AXTest, PredictorIndexStaysWithinTheEightPairs)
{
    // The same frame with header 0x71 and with 0xF1 (bit 7 set): both decode
    // with pair 7.
    std::vector<uint8_t> frames = {0x71, 0x12, 0x34, 0x56, 0x70, 0x9A, 0xBC, 0xDE,
                                   0xF1, 0x12, 0x34, 0x56, 0x70, 0x9A, 0xBC, 0xDE};
    uint8_t* const pData = Place(frames);
    uint32_t const nStart = OSCachedToPhysical(pData) * 2;
    AXVPB* pFirst = StartVoice(nStart, nStart + 16, nStart, false, AX_PB_FORMAT_ADPCM);
    AXHostMixFrames(1);
    std::vector<int16_t> const first(m_output.begin(), m_output.begin() + 28);
    AXFreeVoice(pFirst);
    m_output.clear();
    StartVoice(nStart + 16, nStart + 32, nStart, false, AX_PB_FORMAT_ADPCM);
    AXHostMixFrames(1);
    std::vector<int16_t> const second(m_output.begin(), m_output.begin() + 28);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, std::vector<int16_t>(28, 0));
}

TEST_F(AXTest, AddressesOutsideTheArenasPlaySilenceAndStopTheVoice)
{
    // A PCM16 sample address of 2^31 or more doubles to a byte address of
    // 2^32 or more: it names no arena byte (it once wrapped onto the samples
    // placed here).
    uint32_t const nPcm = OSCachedToPhysical(PlacePcm(std::vector<int16_t>(64, 7000))) / 2;
    struct Case {
        uint32_t nAddress;
        uint16_t nFormat;
    };
    Case const cases[] = {
        {0x00000010, AX_PB_FORMAT_ADPCM},  {0x0F000000 * 2u, AX_PB_FORMAT_ADPCM},
        {0xFFFFFFF0u, AX_PB_FORMAT_ADPCM}, {nPcm + 0x80000000u, AX_PB_FORMAT_PCM16},
        {0x80000000u, AX_PB_FORMAT_PCM16}, {0xFFFFFFC0u, AX_PB_FORMAT_PCM16},
    };
    for (Case const& c : cases) {
        AXVPB* pVoice = StartVoice(c.nAddress, c.nAddress + 32, c.nAddress, true, c.nFormat);
        AXHostMixFrames(1);
        EXPECT_EQ(AXGetVoiceState(pVoice), AX_PB_STATE_STOP) << std::hex << c.nAddress;
        AXFreeVoice(pVoice);
    }
    EXPECT_EQ(m_output, std::vector<int16_t>(m_output.size(), 0));
}

TEST_F(AXTest, SettingAnAddressReadsNoHeaderAtOrPastTheEnd)
{
    // Two frames with headers 0x21 and 0x43; the end is the second frame's
    // first nibble or lies inside the first frame. The header kept is the
    // one the voice was given (0x65) unless the current frame's header lies
    // before the end.
    std::vector<uint8_t> const frames = {0x21, 0, 0, 0, 0, 0, 0, 0, 0x43, 0, 0, 0, 0, 0, 0, 0};
    uint32_t const nStart = OSCachedToPhysical(Place(frames)) * 2;
    struct Case {
        uint32_t nCurrent, nEnd;
        uint16_t nHeader;
    };
    Case const cases[] = {
        {5, 16, 0x21},  // inside the data
        {20, 16, 0x65}, // the header is the end
        {20, 9, 0x65},  // the header lies past the end
        {9, 9, 0x21},   // at the end, the frame's header before it
        {40, 32, 0x65}, // past the data
    };
    AXPBADPCM adpcm = AdpcmTestParameters();
    adpcm.predScale = 0x65;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nCurrent);
        AXVPB* pVoice = AXAcquireVoice(1, nullptr, 0);
        AXSetVoiceAdpcm(pVoice, &adpcm);
        AXPBADDR const addr{AXPBADDR_LOOP_OFF, AX_PB_FORMAT_ADPCM, nStart, nStart + c.nEnd, nStart + c.nCurrent};
        AXSetVoiceAddr(pVoice, &addr);
        EXPECT_EQ(pVoice->pb.adpcm.predScale, c.nHeader);
        AXSetVoiceAdpcm(pVoice, &adpcm);
        AXSetVoiceCurrentAddr(pVoice, nStart + c.nCurrent);
        EXPECT_EQ(pVoice->pb.adpcm.predScale, c.nHeader);
        AXFreeVoice(pVoice);
    }
}

TEST_F(AXTest, VoiceNeverReadsAtOrPastItsEnd)
{
    // Ten samples of 1000 followed by samples of 5000 the voice must not play.
    std::vector<int16_t> pcm(14, 5000);
    std::fill(pcm.begin(), pcm.begin() + 10, 1000);
    uint32_t const nStart = OSCachedToPhysical(PlacePcm(pcm)) / 2;
    struct Case {
        char const* pName;
        uint32_t nCurrent, nLoop;
        bool bLoop;
        size_t nPlayed; // samples of 1000 before silence
    };
    Case const cases[] = {
        {"one-shot to the end", 0, 0, false, 10},
        {"loop address at the end", 4, 10, true, 6},
        {"loop address past the end", 4, 12, true, 6},
        {"current past the end", 12, 0, false, 0},
        {"current past the end, looping", 12, 0, true, 160},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        m_output.clear();
        AXVPB* pVoice = StartVoice(nStart + c.nCurrent, nStart + 10, nStart + c.nLoop, c.bLoop, AX_PB_FORMAT_PCM16);
        AXHostMixFrames(1);
        std::vector<int16_t> const left = Left();
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ(left[i], i < c.nPlayed ? 1000 : 0) << i;
        EXPECT_EQ(AXGetVoiceState(pVoice), c.nPlayed == 160 ? AX_PB_STATE_RUN : AX_PB_STATE_STOP);
        AXFreeVoice(pVoice);
    }
}

TEST_F(AXTest, EndInsideAFrameHeaderLeavesTheVoiceAtItsEnd)
{
    // A looping voice whose loop starts a frame and whose end is the header's
    // second nibble stops, and its address stays at the end (it once stepped
    // over the header to past the end).
    std::vector<uint8_t> const frames = {0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                         0x2B, 0x80, 0x00, 0x08, 0x77, 0x00, 0x00, 0x00};
    uint32_t const nStart = OSCachedToPhysical(Place(frames)) * 2;
    struct Case {
        uint32_t nCurrent, nLoop, nEnd;
    };
    Case const cases[] = {{3, 16, 17}, {16, 16, 17}, {0, 0, 1}, {5, 0, 1}};
    for (Case const& c : cases) {
        AXVPB* pVoice = StartVoice(nStart + c.nCurrent, nStart + c.nEnd, nStart + c.nLoop, true, AX_PB_FORMAT_ADPCM);
        AXHostMixFrames(1);
        EXPECT_EQ(AXGetVoiceState(pVoice), AX_PB_STATE_STOP) << c.nCurrent;
        EXPECT_LE(AXGetVoiceCurrentAddr(pVoice), nStart + std::max(c.nCurrent, c.nEnd)) << c.nCurrent;
        AXFreeVoice(pVoice);
    }
}

// ---------------------------------------------------------------------------
// Rate converter

TEST_F(AXTest, LinearConverterFollowsARampAtEachRatio)
{
    // On a ramp x[k] = 16 k, linear interpolation is exact: output i lies at
    // input position (i + 1) x ratio - 2 (at ratio 1.0 output i is input
    // i - 1: the converter lags one sample).
    std::vector<int16_t> ramp(2000);
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = static_cast<int16_t>(16 * k);
    uint8_t* const pData = PlacePcm(ramp);
    uint32_t const nStart = OSCachedToPhysical(pData) / 2;
    float const ratios[] = {0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 4.0f};
    for (float fRatio : ratios) {
        m_output.clear();
        AXVPB* pVoice = StartVoice(nStart, nStart + static_cast<uint32_t>(ramp.size()), nStart, false,
                                   AX_PB_FORMAT_PCM16, AX_SRC_TYPE_LINEAR, fRatio);
        AXHostMixFrames(2);
        std::vector<int16_t> const left = Left();
        for (size_t i = 8; i < 320; ++i) {
            double const dPosition = (i + 1) * fRatio - 2.0;
            ASSERT_EQ(left[i], static_cast<int16_t>(16.0 * dPosition)) << "ratio " << fRatio << " at " << i;
        }
        AXFreeVoice(pVoice);
    }
}

TEST_F(AXTest, SrcRatioSaturatesAsTheConsolesConversion)
{
    struct Case {
        float fRatio;
        uint32_t nFixed;
    };
    Case const cases[] = {{1.0f, 0x10000},    {1.5f, 0x18000},    {1.0f / 512, 0x80},     {-2.0f, 0},
                          {std::nanf(""), 0}, {1e6f, 0xFFFFFFFF}, {65535.99f, 0xFFFFFD00}};
    AXVPB* pVoice = AXAcquireVoice(1, nullptr, 0);
    for (Case const& c : cases) {
        AXSetVoiceSrcRatio(pVoice, c.fRatio);
        AXPB pb{};
        ASSERT_TRUE(AXHostGetVoice(pVoice->index, &pb));
        EXPECT_EQ(static_cast<uint32_t>(pb.src.ratioHi) << 16 | pb.src.ratioLo, c.nFixed) << c.fRatio;
        AXHostCommand command{};
        ASSERT_TRUE(AXHostGetCommand(0, &command));
        EXPECT_EQ(command.kind, AX_HOST_SRC_RATIO);
        EXPECT_EQ(command.nValue, c.nFixed);
    }
}

// ---------------------------------------------------------------------------
// Mixing with MIX levels and pans

struct MixCase {
    char const* pName;
    uint32_t nSoundMode;
    int32_t nLevelA, nPanA; // voice A plays 12,000
    int32_t nLevelB, nPanB; // voice B plays -7,000
};

// The output of one voice side as the documented law gives it.
int32_t Expected(int32_t nSample, int32_t nLevel, int32_t nPan, bool bRight, bool bMono)
{
    double const dAngle = bMono ? M_PI / 4 : std::clamp(nPan, 0, 127) * (M_PI / 2) / 127;
    double const dGain = std::pow(10.0, nLevel / 200.0) * (bRight ? std::sin(dAngle) : std::cos(dAngle));
    int32_t const nGain = nLevel <= -960 ? 0 : static_cast<int32_t>(std::floor(dGain * 32768 + 0.5));
    return (nSample * nGain) >> 15;
}

TEST_F(AXTest, TwoVoicesMixWithTheirLevelsAndPans)
{
    MixCase const cases[] = {
        {"hard left and hard right", MIX_SOUND_MODE_STEREO, 0, 0, 0, 127},
        {"centre at -6 dB and a quarter right", MIX_SOUND_MODE_STEREO, -60, 64, -129, 96},
        {"silent A, louder B", MIX_SOUND_MODE_STEREO, -960, 64, 40, 10},
        {"mono ignores the pans", MIX_SOUND_MODE_MONO, 0, 0, -66, 127},
        {"a pan past the right bound", MIX_SOUND_MODE_STEREO, 0, 300, 0, -5},
    };
    std::vector<int16_t> const a(2000, 12000);
    std::vector<int16_t> const b(2000, -7000);
    uint32_t const nA = OSCachedToPhysical(PlacePcm(a)) / 2;
    uint32_t const nB = OSCachedToPhysical(PlacePcm(b)) / 2;
    AXRegisterCallback(MIXUpdateSettings);
    for (MixCase const& c : cases) {
        SCOPED_TRACE(c.pName);
        m_output.clear();
        MIXSetSoundMode(c.nSoundMode);
        AXVPB* pA = StartVoice(nA, nA + 2000, nA, false, AX_PB_FORMAT_PCM16);
        AXVPB* pB = StartVoice(nB, nB + 2000, nB, false, AX_PB_FORMAT_PCM16);
        MIXInitChannel(pA, 0, c.nLevelA, -960, -960, -960, c.nPanA, 127, 0);
        MIXInitChannel(pB, 0, -960, -960, -960, -960, 64, 127, 0);
        MIXSetInput(pB, c.nLevelB);
        MIXSetPan(pB, c.nPanB);
        AXHostMixFrames(1);
        bool const bMono = c.nSoundMode == MIX_SOUND_MODE_MONO;
        int32_t const nLeft =
            Expected(12000, c.nLevelA, c.nPanA, false, bMono) + Expected(-7000, c.nLevelB, c.nPanB, false, bMono);
        int32_t const nRight =
            Expected(12000, c.nLevelA, c.nPanA, true, bMono) + Expected(-7000, c.nLevelB, c.nPanB, true, bMono);
        EXPECT_EQ(m_output[0], nLeft);
        EXPECT_EQ(m_output[1], nRight);
        EXPECT_EQ(m_output[2 * 159], nLeft);
        EXPECT_EQ(m_output[2 * 159 + 1], nRight);
        MIXReleaseChannel(pA);
        MIXReleaseChannel(pB);
        AXFreeVoice(pA);
        AXFreeVoice(pB);
    }
}

TEST_F(AXTest, ReleasedChannelKeepsItsSettingsButLeavesTheVoiceAlone)
{
    std::vector<int16_t> const a(400, 10000);
    uint32_t const nA = OSCachedToPhysical(PlacePcm(a)) / 2;
    AXRegisterCallback(MIXUpdateSettings);
    AXVPB* pVoice = StartVoice(nA, nA + 400, nA, false, AX_PB_FORMAT_PCM16);
    MIXInitChannel(pVoice, 0, -960, -960, -960, -960, 64, 127, 0);
    MIXReleaseChannel(pVoice);
    AXPBMIX const silent{};
    AXSetVoiceMix(pVoice, &silent);
    MIXSetInput(pVoice, 0);
    MIXSetPan(pVoice, 0);
    AXHostMixFrames(1);
    EXPECT_EQ(m_output, std::vector<int16_t>(320, 0));
    MIXHostChannel channel{};
    ASSERT_TRUE(MIXHostGetChannel(pVoice, &channel));
    EXPECT_FALSE(channel.bInitialized);
    EXPECT_EQ(channel.nInput, 0);
    EXPECT_EQ(channel.nPan, 0);
    // Calls with no voice at all are tolerated too.
    MIXSetInput(nullptr, 0);
    EXPECT_EQ(MIXGetPan(nullptr), 0);
}

TEST(MIXLevel, GainsFollowTenthsOfADecibel)
{
    EXPECT_EQ(MIXHostLevelToGain(0), 0x8000);
    EXPECT_EQ(MIXHostLevelToGain(-960), 0);
    EXPECT_EQ(MIXHostLevelToGain(-2000), 0);
    EXPECT_EQ(MIXHostLevelToGain(-60), 16423); // 10^(-0.3)
    EXPECT_EQ(MIXHostLevelToGain(60), 65381);  // +6 dB, the most a level gives
    EXPECT_EQ(MIXHostLevelToGain(600), 65381);
}

// ---------------------------------------------------------------------------
// The clock, the callback, the output

int s_nCallbacks = 0;
void CountCallback() { ++s_nCallbacks; }

OSTime s_nVirtualTime = 0;
OSTime VirtualTime() { return s_nVirtualTime; }

TEST_F(AXTest, FramesFollowTheTimeBaseWithTheRemainderKept)
{
    AXHostReset();
    s_nVirtualTime = 1000000;
    OSTimeSource const pOld = OSHostSetTimeSource(VirtualTime);
    AXInit();
    s_nCallbacks = 0;
    AXRegisterCallback(CountCallback);
    EXPECT_EQ(AXHostMixUntil(s_nVirtualTime + AX_FRAME_TICKS - 1), 0u);
    EXPECT_EQ(AXHostMixUntil(s_nVirtualTime + 3 * AX_FRAME_TICKS + 100), 3u);
    EXPECT_EQ(AXHostMixUntil(s_nVirtualTime + 4 * AX_FRAME_TICKS - 1), 0u);
    EXPECT_EQ(AXHostMixUntil(s_nVirtualTime + 4 * AX_FRAME_TICKS), 1u);
    // One second of the time base is exactly 200 frames of 160 samples.
    EXPECT_EQ(AXHostMixUntil(s_nVirtualTime + 243000000 / 4 + 4 * AX_FRAME_TICKS), 200u);
    EXPECT_EQ(s_nCallbacks, 204);
    EXPECT_EQ(AXHostGetFrameCount(), 204u);
    // Frames mixed by hand move the clock on with them.
    AXHostMixFrames(2);
    EXPECT_EQ(AXHostMixUntil(s_nVirtualTime + 243000000 / 4 + 6 * AX_FRAME_TICKS), 0u);
    EXPECT_EQ(s_nCallbacks, 206);
    OSHostSetTimeSource(pOld);
}

// FNV-1a over the samples.
uint64_t Hash(std::vector<int16_t> const& samples)
{
    uint64_t h = 1469598103934665603ull;
    for (int16_t s : samples) {
        h = (h ^ static_cast<uint16_t>(s)) * 1099511628211ull;
    }
    return h;
}

TEST_F(AXTest, TwoRunsGiveTheSameSamples)
{
    std::vector<int16_t> const pcm = Sine(14 * 300, 523.0, 9000.0);
    AXPBADPCM const adpcm = AdpcmTestParameters();
    std::vector<uint8_t> const data = AdpcmEncode(adpcm, pcm.data(), pcm.size(), 50);
    uint32_t const nStart = OSCachedToPhysical(Place(data)) * 2;
    auto const run = [&] {
        m_output.clear();
        AXRegisterCallback(MIXUpdateSettings);
        float const pitches[] = {1.37f, 0.71f, 2.5f};
        std::vector<AXVPB*> voices;
        for (int i = 0; i < 3; ++i) {
            AXVPB* pVoice = StartVoice(nStart + AdpcmNibbleOffset(100 * i), nStart + 300 * 16, nStart + 50 * 16, true,
                                       AX_PB_FORMAT_ADPCM, AX_SRC_TYPE_LINEAR, pitches[i]);
            MIXInitChannel(pVoice, 0, -30 * i, -960, -960, -960, 20 + 40 * i, 127, 0);
            voices.push_back(pVoice);
        }
        AXHostMixFrames(100);
        for (AXVPB* pVoice : voices)
            AXFreeVoice(pVoice);
        return m_output;
    };
    std::vector<int16_t> const first = run();
    std::vector<int16_t> const second = run();
    ASSERT_EQ(first.size(), 100u * 320u);
    EXPECT_EQ(first, second);
    EXPECT_NE(Hash(first), Hash(std::vector<int16_t>(first.size(), 0)));
}

// Voices of every kind the mixer renders, mixed together for 60 frames (with
// the remotes): ADPCM that loops (from a frame's start and from inside one)
// at ratios from a quarter to past the converter's cap, one-shots that end
// inside a frame and inside a header, ADPCM of random bytes (every
// predictor and scale, samples that clamp), PCM16 looped and one-shot, no
// converter, a rising and a falling envelope. The hash was taken from the
// mixer that decoded sample by sample: decoding runs of samples at once
// must give these samples bit for bit.
TEST_F(AXTest, VoicesOfEveryKindMixToTheirRecordedSamples)
{
    auto const [nAdpcm, nNoise, nPcm] = PlaceSounds(611.0, 14000.0, 7, 12345u);
    struct Case {
        uint32_t nCurrent, nEnd, nLoop;
        bool bLoop;
        uint16_t nFormat;
        uint32_t nSrcType;
        float fRatio;
        int16_t nDelta;
    };
    Case const cases[] = {
        {nAdpcm + 2, nAdpcm + 120 * 16, nAdpcm + 7 * 16, true, AX_PB_FORMAT_ADPCM, AX_SRC_TYPE_LINEAR, 1.0f, 0},
        {nAdpcm + 37, nAdpcm + 120 * 16, nAdpcm + 14 * 16 + 5, true, AX_PB_FORMAT_ADPCM, AX_SRC_TYPE_LINEAR, 0.25f, 0},
        {nAdpcm + 400, nAdpcm + 100 * 16 + 9, nAdpcm + 21 * 16, true, AX_PB_FORMAT_ADPCM, AX_SRC_TYPE_LINEAR, 3.7f,
         -40},
        {nAdpcm + 5, nAdpcm + 120 * 16, nAdpcm, true, AX_PB_FORMAT_ADPCM, AX_SRC_TYPE_LINEAR, 20.0f, 0},
        {nAdpcm + 2, nAdpcm + 40 * 16 + 11, nAdpcm, false, AX_PB_FORMAT_ADPCM, AX_SRC_TYPE_LINEAR, 1.9f, 0},
        {nAdpcm + 18, nAdpcm + 30 * 16 + 1, nAdpcm, false, AX_PB_FORMAT_ADPCM, AX_SRC_TYPE_NONE, 1.0f, 0},
        {nAdpcm + 100, nAdpcm + 110 * 16, nAdpcm + 50 * 16 + 1, true, AX_PB_FORMAT_ADPCM, AX_SRC_TYPE_NONE, 1.0f, 0},
        {nNoise + 2, nNoise + 90 * 16, nNoise + 3, true, AX_PB_FORMAT_ADPCM, AX_SRC_TYPE_LINEAR, 1.3f, 0},
        {nNoise + 77, nNoise + 60 * 16 + 6, nNoise, false, AX_PB_FORMAT_ADPCM, AX_SRC_TYPE_NONE, 1.0f, 25},
        {nPcm + 10, nPcm + 3000, nPcm + 1000, true, AX_PB_FORMAT_PCM16, AX_SRC_TYPE_LINEAR, 1.6f, 0},
        {nPcm, nPcm + 2500, nPcm, false, AX_PB_FORMAT_PCM16, AX_SRC_TYPE_NONE, 1.0f, 0},
    };
    AXRegisterCallback(MIXUpdateSettings);
    int nVoice = 0;
    for (Case const& c : cases) {
        AXVPB* pVoice = StartVoice(c.nCurrent, c.nEnd, c.nLoop, c.bLoop, c.nFormat, c.nSrcType, c.fRatio);
        MIXInitChannel(pVoice, 0, -20 * (nVoice % 4), -960, -960, -960, 11 * nVoice, 127, 0);
        AXPBVE const ve{static_cast<uint16_t>(c.nDelta < 0 ? 0x7FFF : 0x2000), c.nDelta};
        AXSetVoiceVe(pVoice, &ve);
        AXSetVoiceRmtOn(pVoice, nVoice % 3 == 0 ? AX_PB_REMOTE_ON : AX_PB_REMOTE_OFF);
        AXPBRMTMIX rmt{};
        for (int32_t r = 0; r < AX_MAX_REMOTES; ++r)
            rmt.vMain[r] = static_cast<uint16_t>(r == nVoice % AX_MAX_REMOTES ? 0x6000 : 0);
        AXSetVoiceRmtMix(pVoice, &rmt);
        ++nVoice;
    }
    std::vector<int16_t> remote;
    for (int nFrame = 0; nFrame < 60; ++nFrame) {
        AXHostMixFrames(1);
        for (int32_t r = 0; r < AX_MAX_REMOTES; ++r) {
            int16_t samples[64];
            int32_t const n = AXRmtGetSamples(r, samples, 64);
            remote.insert(remote.end(), samples, samples + n);
        }
        AXRmtAdvancePtr(64);
    }
    ASSERT_EQ(m_output.size(), 60u * 320u);
    EXPECT_EQ(Hash(m_output), 6664130766608979162u);
    EXPECT_EQ(Hash(remote), 11001272387330360215u);
    // Where each voice stands: its state and its address from its data.
    std::vector<int16_t> ends;
    for (uint32_t i = 0; i < static_cast<uint32_t>(nVoice); ++i) {
        AXPB pb{};
        ASSERT_TRUE(AXHostGetVoice(i, &pb));
        Case const& c = cases[i];
        bool const bNoise = c.nFormat == AX_PB_FORMAT_ADPCM && c.nCurrent >= nNoise && c.nCurrent < nNoise + 90 * 16;
        uint32_t const nBase = c.nFormat == AX_PB_FORMAT_PCM16 ? nPcm : (bNoise ? nNoise : nAdpcm);
        ends.push_back(static_cast<int16_t>(pb.state));
        ends.push_back(static_cast<int16_t>(pb.addr.currentAddress - nBase));
    }
    EXPECT_EQ(Hash(ends), 15710450269496274346u);
}

// The mixer decodes the voices that run a few at a time, one sample of each
// in turn: a voice beside others (loops, a one-shot that ends in a frame,
// random ADPCM bytes, PCM16, a silent voice between them) ends where it
// ends when it plays alone, with the same history.
TEST_F(AXTest, AVoiceBesideOthersDecodesAsItDoesAlone)
{
    auto const [nAdpcm, nNoise, nPcm] = PlaceSounds(437.0, 16000.0, 5, 777u);
    // Each voice: its address block (loop flag, format, loop, end, current)
    // and its ratio.
    std::pair<AXPBADDR, float> const cases[] = {
        {{AXPBADDR_LOOP_ON, AX_PB_FORMAT_ADPCM, nAdpcm + 7 * 16, nAdpcm + 120 * 16, nAdpcm + 2}, 1.0f},
        {{AXPBADDR_LOOP_OFF, AX_PB_FORMAT_ADPCM, nAdpcm, nAdpcm + 40 * 16 + 11, nAdpcm + 9}, 1.9f},
        {{AXPBADDR_LOOP_ON, AX_PB_FORMAT_ADPCM, nNoise + 3, nNoise + 90 * 16, nNoise + 35}, 1.3f},
        {{AXPBADDR_LOOP_ON, AX_PB_FORMAT_ADPCM, nAdpcm + 50 * 16 + 1, nAdpcm + 110 * 16, nAdpcm + 300}, 0.25f},
        {{AXPBADDR_LOOP_ON, AX_PB_FORMAT_PCM16, nPcm + 1000, nPcm + 3000, nPcm + 10}, 1.6f},
        {{AXPBADDR_LOOP_ON, AX_PB_FORMAT_ADPCM, nAdpcm, nAdpcm + 120 * 16, nAdpcm + 600}, 6.5f},
    };
    constexpr int kFrames = 40;
    auto const start = [&](std::pair<AXPBADDR, float> const& c) {
        AXPBADDR const& a = c.first;
        return StartVoice(a.currentAddress, a.endAddress, a.loopAddress, a.loopFlag == AXPBADDR_LOOP_ON, a.format,
                          AX_SRC_TYPE_LINEAR, c.second);
    };
    auto const expectSame = [](AXPB const& alone, AXPB const& together) {
        EXPECT_EQ(alone.state, together.state);
        EXPECT_EQ(alone.addr.currentAddress, together.addr.currentAddress);
        EXPECT_EQ(alone.adpcm.predScale, together.adpcm.predScale);
        EXPECT_EQ(alone.adpcm.yn1, together.adpcm.yn1);
        EXPECT_EQ(alone.adpcm.yn2, together.adpcm.yn2);
        EXPECT_EQ(alone.src.currentAddressFrac, together.src.currentAddressFrac);
        EXPECT_EQ(alone.src.history[0], together.src.history[0]);
        EXPECT_EQ(alone.src.history[1], together.src.history[1]);
    };
    std::vector<uint32_t> indices;
    for (size_t i = 0; i < std::size(cases); ++i) {
        indices.push_back(start(cases[i])->index);
        // A voice acquired and stopped moves the voices after it to other
        // companions.
        if (i == 1)
            AXAcquireVoice(1, nullptr, 0);
    }
    AXHostMixFrames(kFrames);
    std::vector<AXPB> together(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(AXHostGetVoice(indices[i], &together[i]));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        AXHostReset();
        AXInit();
        AXVPB const* pVoice = start(cases[i]);
        AXHostMixFrames(kFrames);
        AXPB alone{};
        ASSERT_TRUE(AXHostGetVoice(pVoice->index, &alone));
        expectSame(alone, together[i]);
    }
}

// The vector mix gives the plain code's samples: random ADPCM bytes (every
// predictor and scale, saturating) under coefficients at the extremes, where
// the predictor's sum reaches 2^31, and the test sound under its own, eight
// voices so that every voice has companions, at several ratios, with
// envelopes and remotes.
TEST_F(AXTest, VectorMixGivesThePlainMixesSamples)
{
    if (!AXHostSetMixVector(true))
        GTEST_SKIP() << "no SSE4.1 on this CPU";
    // Named one by one: clang 14 cannot capture structured bindings in the
    // lambda below.
    Sounds const placed = PlaceSounds(523.0, 30000.0, 9, 4242u);
    uint32_t const nAdpcm = placed.nAdpcm, nNoise = placed.nNoise;
    AXPBADPCM extreme = AdpcmTestParameters();
    int16_t const pairs[8][2] = {{-32768, -32768}, {32767, 32767}, {-32768, 32767}, {32767, -32768},
                                 {0, -32768},      {-32768, 0},    {4096, -2048},   {0, 0}};
    for (int p = 0; p < 8; ++p)
        for (int c = 0; c < 2; ++c)
            extreme.a[p][c] = static_cast<uint16_t>(pairs[p][c]);
    float const ratios[] = {1.0f, 0.5f, 1.7f, 3.1f, 1.0f, 0.8f, 2.4f, 1.3f};
    auto const mix = [&](bool bVector) {
        AXHostReset();
        AXInit();
        m_output.clear();
        AXHostSetOutputSink(Capture, &m_output);
        EXPECT_TRUE(AXHostSetMixVector(bVector));
        for (int v = 0; v < 8; ++v) {
            bool const bNoise = v % 2 == 0;
            uint32_t const nBase = bNoise ? nNoise : nAdpcm;
            uint32_t const nEnd = nBase + (bNoise ? 90 : 120) * 16;
            AXVPB* pVoice = StartVoice(nBase + 2 + 16 * v + v, nEnd, nBase + 3 * 16, true, AX_PB_FORMAT_ADPCM,
                                       AX_SRC_TYPE_LINEAR, ratios[v]);
            if (bNoise)
                AXSetVoiceAdpcm(pVoice, &extreme);
            // Envelopes that rise and fall, and remotes fed.
            AXPBVE const ve{static_cast<uint16_t>(v % 3 == 0 ? 0x6000 : AX_GAIN_UNITY),
                            static_cast<int16_t>(v % 3 == 0 ? (v % 2 == 0 ? 45 : -45) : 0)};
            AXSetVoiceVe(pVoice, &ve);
            AXSetVoiceRmtOn(pVoice, AX_PB_REMOTE_ON);
            AXPBRMTMIX rmt{};
            rmt.vMain[v % AX_MAX_REMOTES] = 0x7000;
            AXSetVoiceRmtMix(pVoice, &rmt);
        }
        AXHostMixFrames(30);
        std::vector<int16_t> ends;
        for (int32_t r = 0; r < AX_MAX_REMOTES; ++r) {
            int16_t samples[200];
            int32_t const n = AXRmtGetSamples(r, samples, 200);
            ends.insert(ends.end(), samples, samples + n);
        }
        for (uint32_t i = 0; i < 8; ++i) {
            AXPB pb{};
            EXPECT_TRUE(AXHostGetVoice(i, &pb));
            ends.insert(ends.end(),
                        {static_cast<int16_t>(pb.addr.currentAddress), static_cast<int16_t>(pb.adpcm.yn1),
                         static_cast<int16_t>(pb.adpcm.yn2)});
        }
        return std::pair(m_output, ends);
    };
    auto const plain = mix(false);
    auto const vector = mix(true);
    ASSERT_EQ(plain.first.size(), 30u * 320u);
    EXPECT_NE(Hash(plain.first), Hash(std::vector<int16_t>(plain.first.size(), 0)));
    EXPECT_EQ(vector.first, plain.first);
    EXPECT_EQ(vector.second, plain.second);
}

uint32_t ReadLE32(std::vector<uint8_t> const& bytes, size_t n)
{
    return bytes[n] | bytes[n + 1] << 8 | bytes[n + 2] << 16 | static_cast<uint32_t>(bytes[n + 3]) << 24;
}

TEST_F(AXTest, WavFileHoldsWhatWasMixed)
{
    TempDir dir;
    std::string const path = (dir.Path() / "mix.wav").string();
    std::string const arg = "--ax-wav=" + path;
    char const* argv[] = {"game", "--sc-sound=mono", arg.c_str()};
    ASSERT_TRUE(AXHostLoad(3, argv));
    std::vector<int16_t> const pcm = Sine(1000, 700.0, 15000.0);
    uint32_t const nStart = OSCachedToPhysical(PlacePcm(pcm)) / 2;
    AXVPB* pVoice = StartVoice(nStart, nStart + 1000, nStart, true, AX_PB_FORMAT_PCM16);
    AXPBMIX mix{};
    mix.vL = AX_GAIN_UNITY;
    mix.vR = AX_GAIN_UNITY / 4;
    AXSetVoiceMix(pVoice, &mix);
    AXHostMixFrames(7);
    AXHostCloseWav();

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t const nData = 7 * 160 * 4;
    ASSERT_EQ(bytes.size(), 44u + nData);
    uint8_t const header[36] = {'R', 'I', 'F', 'F', 0, 0, 0,    0,    'W', 'A', 'V', 'E',  'f', 'm', 't', ' ', 16, 0,
                                0,   0,   1,   0,   2, 0, 0x00, 0x7D, 0,   0,   0,   0xF4, 1,   0,   4,   0,   16, 0};
    for (size_t i = 0; i < sizeof(header); ++i) {
        if (i >= 4 && i < 8)
            continue;
        EXPECT_EQ(bytes[i], header[i]) << i;
    }
    EXPECT_EQ(ReadLE32(bytes, 4), 36 + nData);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(ReadLE32(bytes, 40), nData);
    ASSERT_EQ(m_output.size(), 7u * 320u);
    for (size_t i = 0; i < m_output.size(); ++i) {
        int16_t const s = static_cast<int16_t>(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8);
        ASSERT_EQ(s, m_output[i]) << i;
    }
    EXPECT_EQ(m_output[0 + 2 * 10], pcm[10]);
    EXPECT_EQ(m_output[1 + 2 * 10], pcm[10] / 4);
}

TEST_F(AXTest, WavOptionThatCannotBeWrittenFails)
{
    char const* argv[] = {"game", "--ax-wav=/nonexistent-folder/out.wav"};
    EXPECT_FALSE(AXHostLoad(2, argv));
    char const* plain[] = {"game", "--sc-language=german"};
    EXPECT_TRUE(AXHostLoad(2, plain));
}

// ---------------------------------------------------------------------------
// Remote speakers

TEST_F(AXTest, RoutedVoiceFeedsItsRemotesSixKilohertzMix)
{
    std::vector<int16_t> const pcm(2000, 8000);
    uint32_t const nStart = OSCachedToPhysical(PlacePcm(pcm)) / 2;
    AXVPB* pVoice = StartVoice(nStart, nStart + 2000, nStart, true, AX_PB_FORMAT_PCM16);
    AXPBMIX const silent{};
    AXSetVoiceMix(pVoice, &silent);
    AXSetVoiceRmtOn(pVoice, AX_PB_REMOTE_ON);
    AXPBRMTMIX rmt{};
    rmt.vMain[2] = rmt.vAux[2] = AX_GAIN_UNITY;
    AXSetVoiceRmtMix(pVoice, &rmt);

    int16_t buffer[40];
    EXPECT_EQ(AXRmtGetSamples(2, buffer, 40), 0);
    AXHostMixFrames(4); // 4 x 30 remote samples
    EXPECT_EQ(m_output, std::vector<int16_t>(m_output.size(), 0));
    EXPECT_EQ(AXRmtGetSamples(2, buffer, 40), 40);
    EXPECT_EQ(std::vector<int16_t>(buffer + 1, buffer + 40), std::vector<int16_t>(39, 8000));
    EXPECT_EQ(AXRmtGetSamples(0, buffer, 40), 40);
    EXPECT_EQ(std::vector<int16_t>(buffer, buffer + 40), std::vector<int16_t>(40, 0));
    EXPECT_EQ(AXRmtAdvancePtr(40), 40);
    EXPECT_EQ(AXRmtAdvancePtr(40), 40);
    EXPECT_EQ(AXRmtGetSamples(2, buffer, 40), 40);
    EXPECT_EQ(AXRmtAdvancePtr(40), 40);
    EXPECT_EQ(AXRmtGetSamples(2, buffer, 40), 0);
    EXPECT_EQ(AXRmtGetSamples(4, buffer, 40), 0);
    EXPECT_EQ(AXRmtGetSamples(-1, buffer, 40), 0);
    // Routing off: the remote hears nothing more.
    AXSetVoiceRmtOn(pVoice, AX_PB_REMOTE_OFF);
    AXHostMixFrames(2);
    ASSERT_EQ(AXRmtGetSamples(2, buffer, 40), 40);
    EXPECT_EQ(std::vector<int16_t>(buffer, buffer + 40), std::vector<int16_t>(40, 0));
}

// ---------------------------------------------------------------------------
// Voices and the recorder

TEST_F(AXTest, ThirtyTwoVoicesAndNoMore)
{
    EXPECT_EQ(AXAcquireVoice(0, nullptr, 0), nullptr);
    EXPECT_EQ(AXAcquireVoice(32, nullptr, 0), nullptr);
    std::vector<AXVPB*> voices;
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) {
        voices.push_back(AXAcquireVoice(1, nullptr, i));
        ASSERT_NE(voices.back(), nullptr);
        EXPECT_EQ(voices.back()->index, i);
    }
    EXPECT_EQ(AXAcquireVoice(1, nullptr, 0), nullptr);
    AXFreeVoice(voices[7]);
    AXVPB* pAgain = AXAcquireVoice(1, nullptr, 0);
    EXPECT_EQ(pAgain, voices[7]);
    // A fresh voice is stopped ADPCM at unity volume with a silent mix.
    AXPB pb{};
    ASSERT_TRUE(AXHostGetVoice(7, &pb));
    EXPECT_EQ(pb.state, AX_PB_STATE_STOP);
    EXPECT_EQ(pb.addr.format, AX_PB_FORMAT_ADPCM);
    EXPECT_EQ(pb.ve.currentVolume, AX_GAIN_UNITY);
    EXPECT_EQ(pb.mix.vL, 0);
    EXPECT_EQ(pb.src.ratioHi, 1);
}

// The owner told of a voice taken from it, with the context it acquired
// the voice with.
struct Dropped {
    std::vector<uint32_t> contexts;
    std::vector<uint16_t> states;
};
Dropped s_dropped;

void RecordDropped(void* p)
{
    auto const* pVoice = static_cast<AXVPB*>(p);
    s_dropped.contexts.push_back(pVoice->userContext);
    s_dropped.states.push_back(pVoice->pb.state);
}

TEST_F(AXTest, AHigherPriorityTakesTheLowestBusyVoiceAndTellsItsOwner)
{
    struct Case {
        char const* name;
        uint32_t nBusyPriority; // every voice busy at this priority but voice 5
        uint32_t nVoice5;       // voice 5's priority
        bool bOneFree;          // voice 9 left free
        uint32_t nAsk;
        int nExpectedVoice; // -1: refused
        bool bExpectDropped;
    };
    Case const cases[] = {
        {"a free voice comes first", 1, 1, true, AX_PRIORITY_HIGHEST, 9, false},
        {"all busy lower: the last of the lowest", 2, 2, false, AX_PRIORITY_HIGHEST, 31, true},
        {"all busy lower: the one lowest of all", 3, 2, false, 4, 5, true},
        {"all busy at the priority asked", 7, 7, false, 7, -1, false},
        {"all busy higher", 20, 20, false, 19, -1, false},
        {"only the lowest is below the priority asked", 9, 1, false, 2, 5, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AXVPB*> voices;
        for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) {
            voices.push_back(AXAcquireVoice(i == 5 ? c.nVoice5 : c.nBusyPriority, RecordDropped, 100 + i));
            ASSERT_NE(voices.back(), nullptr);
        }
        AXSetVoiceState(voices[31], AX_PB_STATE_RUN);
        AXSetVoiceState(voices[5], AX_PB_STATE_RUN);
        if (c.bOneFree) {
            AXFreeVoice(voices[9]);
            voices[9] = nullptr;
        }
        s_dropped = {};
        AXVPB* const pTaken = AXAcquireVoice(c.nAsk, nullptr, 7);
        if (c.nExpectedVoice < 0) {
            EXPECT_EQ(pTaken, nullptr);
        } else {
            ASSERT_NE(pTaken, nullptr);
            EXPECT_EQ(pTaken->index, static_cast<uint32_t>(c.nExpectedVoice));
            EXPECT_EQ(pTaken->priority, c.nAsk);
            EXPECT_EQ(pTaken->userContext, 7u);
            EXPECT_EQ(pTaken->callback, nullptr);
            EXPECT_EQ(pTaken->pb.state, AX_PB_STATE_STOP);
        }
        if (c.bExpectDropped) {
            // Told once, with its own context, after the voice was stopped.
            ASSERT_EQ(s_dropped.contexts.size(), 1u);
            EXPECT_EQ(s_dropped.contexts[0], 100u + static_cast<uint32_t>(c.nExpectedVoice));
            EXPECT_EQ(s_dropped.states[0], AX_PB_STATE_STOP);
        } else {
            EXPECT_TRUE(s_dropped.contexts.empty());
        }
        for (AXVPB* pVoice : voices)
            if (pVoice != nullptr && pVoice != pTaken)
                AXFreeVoice(pVoice);
        AXFreeVoice(pTaken);
    }
}

TEST_F(AXTest, ATakenVoiceIsRecordedAndPlaysForItsNewOwner)
{
    std::vector<AXVPB*> voices;
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i)
        voices.push_back(AXAcquireVoice(1, nullptr, i));
    AXHostClearCommands();
    AXVPB* const pTaken = AXAcquireVoice(AX_PRIORITY_HIGHEST, nullptr, 0);
    ASSERT_EQ(pTaken, voices[31]);
    AXHostCommand command{};
    ASSERT_TRUE(AXHostGetCommand(1, &command));
    EXPECT_EQ(command.kind, AX_HOST_DROP);
    EXPECT_EQ(command.nValue, 1u);
    EXPECT_EQ(command.nVoice, 31);
    ASSERT_TRUE(AXHostGetCommand(0, &command));
    EXPECT_EQ(command.kind, AX_HOST_ACQUIRE);
    EXPECT_EQ(command.nValue, AX_PRIORITY_HIGHEST);
    // Freed by its new owner, the voice is free for anyone again.
    AXFreeVoice(pTaken);
    EXPECT_EQ(AXAcquireVoice(1, nullptr, 0), voices[31]);
    for (AXVPB* pVoice : voices)
        AXFreeVoice(pVoice);
}

TEST_F(AXTest, VoiceCommandsAreRecordedInOrder)
{
    AXHostClearCommands();
    AXVPB* pVoice = AXAcquireVoice(1, nullptr, 0);
    AXSetVoiceType(pVoice, AX_PB_TYPE_STREAM);
    AXSetVoiceEndAddr(pVoice, 0x20000100);
    AXSetVoiceLoopAddr(pVoice, 0x20000000);
    AXSetVoiceLoop(pVoice, AXPBADDR_LOOP_ON);
    AXSetVoiceState(pVoice, AX_PB_STATE_RUN);
    struct Expect {
        AXHostCommandKind kind;
        uint32_t nValue;
    };
    Expect const expected[] = {{AX_HOST_ACQUIRE, 1},
                               {AX_HOST_TYPE, AX_PB_TYPE_STREAM},
                               {AX_HOST_END_ADDR, 0x20000100},
                               {AX_HOST_LOOP_ADDR, 0x20000000},
                               {AX_HOST_LOOP, AXPBADDR_LOOP_ON},
                               {AX_HOST_STATE, AX_PB_STATE_RUN}};
    ASSERT_EQ(AXHostGetCommandCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        AXHostCommand command{};
        ASSERT_TRUE(AXHostGetCommand(static_cast<uint32_t>(std::size(expected) - 1 - i), &command));
        EXPECT_EQ(command.kind, expected[i].kind) << i;
        EXPECT_EQ(command.nValue, expected[i].nValue) << i;
        EXPECT_EQ(command.nVoice, static_cast<int16_t>(pVoice->index));
    }
    AXHostCommand command{};
    EXPECT_FALSE(AXHostGetCommand(static_cast<uint32_t>(std::size(expected)), &command));
    // Calls on something that is not a voice are ignored and not recorded.
    AXSetVoiceState(nullptr, AX_PB_STATE_RUN);
    AXVPB fake{};
    AXSetVoiceState(&fake, AX_PB_STATE_RUN);
    EXPECT_EQ(AXHostGetCommandCount(), std::size(expected));
}

} // namespace
