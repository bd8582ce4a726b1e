// The kit's mixer over one second of audio (200 frames of 160 samples): 32
// looping ADPCM voices, each at its own pitch through the linear converter
// and its own level and pan through MIX. Reported: milliseconds of CPU per
// second of audio (ms_per_audio_s), and the ratio to a naive reference timed
// in the same run (x_naive): each voice decoded to floats, resampled in
// floats and mixed sample by sample into a float stereo buffer.
#include "bench/BenchHelpers.h"
#include "core/cPlatformMalloc.h"
#include "sdk/ax.h"
#include "sdk/mix.h"
#include "tests/fixtures/AdpcmEncoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kVoices = 32;
constexpr uint32_t kFrames = 2000; // ADPCM frames of the shared sound: 28,000 samples
constexpr uint32_t kAudioFrames = AX_SAMPLE_RATE / AX_FRAME_SAMPLES;
constexpr int kRatioPasses = 5;

struct Scene {
    AXPBADPCM adpcm = AdpcmTestParameters();
    std::vector<uint8_t> data;
    uint8_t* pData = nullptr;
    uint32_t nStart = 0;
    float pitch[kVoices];
    int32_t level[kVoices];
    int32_t pan[kVoices];
};

Scene& GetScene()
{
    static Scene scene = [] {
        Scene s;
        std::vector<int16_t> pcm(kFrames * 14);
        for (size_t i = 0; i < pcm.size(); ++i) {
            double const t = double(i) / AX_SAMPLE_RATE;
            pcm[i] =
                static_cast<int16_t>(6000.0 * std::sin(2 * M_PI * 220 * t) + 3000.0 * std::sin(2 * M_PI * 1375 * t));
        }
        s.data = AdpcmEncode(s.adpcm, pcm.data(), pcm.size(), 100);
        s.pData = static_cast<uint8_t*>(cPlatformMalloc(s.data.size(), false));
        std::memcpy(s.pData, s.data.data(), s.data.size());
        s.nStart = OSCachedToPhysical(s.pData) * 2;
        for (int v = 0; v < kVoices; ++v) {
            s.pitch[v] = 0.5f + 1.5f * v / (kVoices - 1);
            s.level[v] = -10 * (v % 8);
            s.pan[v] = v * 127 / (kVoices - 1);
        }
        return s;
    }();
    return scene;
}

void StartKitVoices(Scene const& s)
{
    AXHostSetMixerThread(false);
    AXHostReset();
    MIXInit();
    AXInit();
    AXRegisterCallback(MIXUpdateSettings);
    for (int v = 0; v < kVoices; ++v) {
        AXVPB* pVoice = AXAcquireVoice(1, nullptr, 0);
        AXPBADDR addr{AXPBADDR_LOOP_ON, AX_PB_FORMAT_ADPCM, s.nStart, s.nStart + kFrames * 16,
                      s.nStart + AdpcmNibbleOffset(static_cast<uint32_t>(v * 97))};
        AXSetVoiceAdpcm(pVoice, &s.adpcm);
        AXSetVoiceAddr(pVoice, &addr);
        AXSetVoiceSrcType(pVoice, AX_SRC_TYPE_LINEAR);
        AXSetVoiceSrcRatio(pVoice, s.pitch[v]);
        MIXInitChannel(pVoice, 0, s.level[v], -960, -960, -960, s.pan[v], 127, 0);
        AXSetVoiceState(pVoice, AX_PB_STATE_RUN);
    }
}

void KitSecond() { AXHostMixFrames(kAudioFrames); }

// The naive mixer: per voice, decode what one second needs to floats,
// resample it to the output rate, and add it to the float mix.
struct NaiveVoice {
    double dPosition; // in source samples
};

std::vector<int16_t> NaiveSecond(Scene const& s, NaiveVoice* pVoices)
{
    size_t const nOut = AX_SAMPLE_RATE;
    std::vector<float> left(nOut, 0.0f);
    std::vector<float> right(nOut, 0.0f);
    for (int v = 0; v < kVoices; ++v) {
        std::vector<int16_t> const decoded = AdpcmDecode(s.adpcm, s.data.data(), s.data.size());
        std::vector<float> source(decoded.begin(), decoded.end());
        for (float& f : source)
            f /= 32768.0f;
        float const fGain = std::pow(10.0f, s.level[v] / 200.0f);
        float const fAngle = s.pan[v] * 1.5707964f / 127.0f;
        float const fLeft = fGain * std::cos(fAngle);
        float const fRight = fGain * std::sin(fAngle);
        double dPosition = pVoices[v].dPosition;
        for (size_t i = 0; i < nOut; ++i) {
            size_t const n0 = static_cast<size_t>(dPosition) % source.size();
            size_t const n1 = (n0 + 1) % source.size();
            float const fFraction = static_cast<float>(dPosition - std::floor(dPosition));
            float const fSample = source[n0] + (source[n1] - source[n0]) * fFraction;
            left[i] += fSample * fLeft;
            right[i] += fSample * fRight;
            dPosition += s.pitch[v];
        }
        pVoices[v].dPosition = std::fmod(dPosition, static_cast<double>(source.size()));
    }
    std::vector<int16_t> out(2 * nOut);
    for (size_t i = 0; i < nOut; ++i) {
        out[2 * i] = static_cast<int16_t>(std::lround(std::clamp(left[i], -1.0f, 1.0f) * 32767.0f));
        out[2 * i + 1] = static_cast<int16_t>(std::lround(std::clamp(right[i], -1.0f, 1.0f) * 32767.0f));
    }
    return out;
}

void BM_AXMix32AdpcmVoices(benchmark::State& state)
{
    Scene const& s = GetScene();
    StartKitVoices(s);
    for (auto _ : state)
        KitSecond();
    NaiveVoice voices[kVoices] = {};
    for (int v = 0; v < kVoices; ++v)
        voices[v].dPosition = v * 97;
    double const dKit = BenchFastestSeconds(KitSecond);
    state.counters["ms_per_audio_s"] = dKit * 1000.0;
    state.counters["x_naive"] = BenchSpeedVsReference(
        KitSecond, [&] { benchmark::DoNotOptimize(NaiveSecond(s, voices)); }, kRatioPasses);
    AXHostReset();
}

} // namespace

BENCHMARK(BM_AXMix32AdpcmVoices)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
