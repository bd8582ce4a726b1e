// The kit's mixer over one second of audio (200 frames of 160 samples): 32
// looping ADPCM voices, each at its own pitch through the linear converter
// and its own level and pan through MIX. Reported: milliseconds of CPU per
// second of audio (ms_per_audio_s), and the speed against a reference mixer
// timed in the same run (x_reference, above 1 when the kit is faster): the
// sound decoded to floats once, each voice resampled in floats and mixed
// sample by sample into a float stereo buffer, nothing allocated per
// second.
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

// The reference mixer, a fair floor: the sound decoded to floats once,
// before timing, and buffers made once; per second and voice it resamples
// the floats linearly and adds them at the voice's gains into a float
// stereo mix, then rounds the mix to 16 bits. On the calling thread, as the
// kit's mixer runs here.
class ReferenceMixer {
public:
    explicit ReferenceMixer(Scene const& s) : m_scene(s), m_left(AX_SAMPLE_RATE), m_right(AX_SAMPLE_RATE)
    {
        std::vector<int16_t> const decoded = AdpcmDecode(s.adpcm, s.data.data(), s.data.size());
        m_source.reserve(decoded.size());
        for (int16_t n : decoded)
            m_source.push_back(n / 32768.0f);
        m_out.resize(2 * AX_SAMPLE_RATE);
        for (int v = 0; v < kVoices; ++v) {
            float const fGain = std::pow(10.0f, s.level[v] / 200.0f);
            float const fAngle = s.pan[v] * 1.5707964f / 127.0f;
            m_gains[v][0] = fGain * std::cos(fAngle);
            m_gains[v][1] = fGain * std::sin(fAngle);
            m_positions[v] = v * 97;
        }
    }

    void Second()
    {
        std::fill(m_left.begin(), m_left.end(), 0.0f);
        std::fill(m_right.begin(), m_right.end(), 0.0f);
        size_t const nSource = m_source.size();
        float const* pSource = m_source.data();
        for (int v = 0; v < kVoices; ++v) {
            float const fLeft = m_gains[v][0];
            float const fRight = m_gains[v][1];
            double dPosition = m_positions[v];
            double const dStep = m_scene.pitch[v];
            for (size_t i = 0; i < AX_SAMPLE_RATE; ++i) {
                size_t const n0 = static_cast<size_t>(dPosition);
                size_t const n1 = n0 + 1 == nSource ? 0 : n0 + 1;
                float const fFraction = static_cast<float>(dPosition - static_cast<double>(n0));
                float const fSample = pSource[n0] + (pSource[n1] - pSource[n0]) * fFraction;
                m_left[i] += fSample * fLeft;
                m_right[i] += fSample * fRight;
                dPosition += dStep;
                if (dPosition >= static_cast<double>(nSource))
                    dPosition -= static_cast<double>(nSource);
            }
            m_positions[v] = dPosition;
        }
        for (size_t i = 0; i < AX_SAMPLE_RATE; ++i) {
            m_out[2 * i] = static_cast<int16_t>(std::lround(std::clamp(m_left[i], -1.0f, 1.0f) * 32767.0f));
            m_out[2 * i + 1] = static_cast<int16_t>(std::lround(std::clamp(m_right[i], -1.0f, 1.0f) * 32767.0f));
        }
        benchmark::DoNotOptimize(m_out.data());
    }

private:
    Scene const& m_scene;
    std::vector<float> m_source;
    std::vector<float> m_left;
    std::vector<float> m_right;
    std::vector<int16_t> m_out;
    float m_gains[kVoices][2] = {};
    double m_positions[kVoices] = {};
};

void BM_AXMix32AdpcmVoices(benchmark::State& state)
{
    Scene const& s = GetScene();
    StartKitVoices(s);
    for (auto _ : state)
        KitSecond();
    ReferenceMixer reference(s);
    double const dKit = BenchFastestSeconds(KitSecond);
    state.counters["ms_per_audio_s"] = dKit * 1000.0;
    state.counters["x_reference"] = BenchSpeedVsReference(
        KitSecond, [&] { reference.Second(); }, kRatioPasses);
    AXHostReset();
}

} // namespace

BENCHMARK(BM_AXMix32AdpcmVoices)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
