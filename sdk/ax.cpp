#include "sdk/ax.h"

#include "sdk/ax_convert.h"
#include "sdk/ax_device.h"

#include <immintrin.h>
#include <pthread.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// Everything here is constant-initialised and trivially destructible: the
// mixer thread may still run while the program's statics are destroyed, up
// to the exit hook that ends it.

namespace {

// The converter's largest step: 16 input samples an output sample.
constexpr uint32_t kMaxRatio = 16u << 16;
// Samples of each remote's mix kept for the speaker alarm (200 ms).
constexpr uint32_t kRemoteRing = 1200;
// A real-time mixer that falls further behind than this (one second) skips
// ahead instead of mixing everything it missed.
constexpr uint64_t kMaxLateFrames = 200;
// Remote samples made from one audio frame: 160 at 32 kHz make 30 at 6 kHz.
constexpr uint32_t kRemoteFrameSamples = AX_FRAME_SAMPLES * AX_RMT_SAMPLE_RATE / AX_SAMPLE_RATE;

struct Mixer {
    bool bInit;
    AXUserCallback pCallback;
    uint32_t nMode;
    OSTime nClockStart;    // time base value of clock frame 0
    uint64_t nClockFrames; // frames counted against the clock
    uint64_t nFrames;      // frames mixed since AXInit
    AXHostOutputSink pSink;
    void* pSinkUser;
    // The remote mixes: absolute counts of samples written and read.
    uint64_t nRemoteWritten;
    uint64_t nRemoteRead;
    int16_t remote[AX_MAX_REMOTES][kRemoteRing];
    // The recorder.
    uint32_t nCommands;
    AXHostCommand commands[AX_HOST_COMMAND_LOG];
};

constinit AXVPB s_voices[AX_MAX_VOICES] = {};
constinit Mixer s_mixer = {};

// The sound device is open and plays the mix, and the frames it took
// (interrupt lock).
bool s_bDevice = false;
uint64_t s_nDeviceFrames = 0;

// The WAV output (interrupt lock).
FILE* s_pWav = nullptr;
uint32_t s_nWavBytes = 0;
bool s_bWavHookInstalled = false;

void Record(AXVPB const* pVoice, AXHostCommandKind kind, uint32_t nValue, float fValue = 0.0f)
{
    AXHostCommand& command = s_mixer.commands[s_mixer.nCommands % AX_HOST_COMMAND_LOG];
    command.kind = kind;
    command.nVoice = static_cast<int16_t>(pVoice->index);
    command.nValue = nValue;
    command.fValue = fValue;
    ++s_mixer.nCommands;
}

bool IsVoice(AXVPB const* pVoice)
{
    return pVoice != nullptr && pVoice >= s_voices && pVoice < s_voices + AX_MAX_VOICES;
}

void ResetBlock(AXPB& pb)
{
    std::memset(&pb, 0, sizeof(pb));
    pb.state = AX_PB_STATE_STOP;
    pb.type = AX_PB_TYPE_NORMAL;
    pb.srcType = AX_SRC_TYPE_LINEAR;
    pb.addr.format = AX_PB_FORMAT_ADPCM;
    pb.src.ratioHi = 1;
    pb.ve.currentVolume = AX_GAIN_UNITY;
}

// ---------------------------------------------------------------------------
// Sample memory

// A window on the arena bytes a voice reads, re-resolved when the voice
// leaves it, so a frame looks addresses up once per arena, not per sample.
struct Window {
    uint32_t nBase = 0;
    uint32_t nSize = 0;
    uint8_t const* pBytes = nullptr;

    // A byte address of 2^32 or more (a PCM16 sample address of 2^31 or
    // more, doubled) lies outside every arena.
    bool Read(uint64_t nWide, uint8_t& nByte)
    {
        if (nWide > UINT32_MAX)
            return false;
        auto const nAddress = static_cast<uint32_t>(nWide);
        if (nAddress - nBase >= nSize || pBytes == nullptr) {
            uint32_t nAvailable = 0;
            pBytes = static_cast<uint8_t const*>(OSHostPhysicalRange(nAddress, 0xFFFFFFFFu, &nAvailable));
            nBase = nAddress;
            nSize = nAvailable;
            if (pBytes == nullptr)
                return false;
        }
        nByte = pBytes[nAddress - nBase];
        return true;
    }
};

int16_t Clamp16(int32_t n) { return static_cast<int16_t>(n < -32768 ? -32768 : (n > 32767 ? 32767 : n)); }

void StopVoice(AXPB& pb) { pb.state = AX_PB_STATE_STOP; }

// Reads the ADPCM header of the frame that holds the nibble address; a
// header at or past the end address is not read (a voice never reads there).
bool ReadHeader(AXPB& pb, Window& window, uint32_t nAddress)
{
    uint32_t const nHeaderAddress = nAddress & ~15u;
    uint8_t nHeader = 0;
    if (nHeaderAddress >= pb.addr.endAddress || !window.Read(nHeaderAddress >> 1, nHeader))
        return false;
    pb.adpcm.predScale = nHeader;
    return true;
}

// The next input sample of a voice; a voice that ends or reads outside the
// arenas stops and gives silence.
int16_t NextSample(AXPB& pb, Window& window)
{
    if (pb.state != AX_PB_STATE_RUN)
        return 0;
    AXPBADDR& addr = pb.addr;
    bool const bAdpcm = addr.format != AX_PB_FORMAT_PCM16;
    // A header, the end, then a header at the loop address; a loop that still
    // finds no sample (an end inside the loop frame's header) stops below.
    for (int nTurn = 0; nTurn < 4; ++nTurn) {
        // Past the end counts as at the end: a voice never reads beyond it.
        if (addr.currentAddress >= addr.endAddress) {
            if (addr.loopFlag != AXPBADDR_LOOP_ON || addr.loopAddress >= addr.endAddress) {
                StopVoice(pb);
                return 0;
            }
            addr.currentAddress = addr.loopAddress;
            continue;
        }
        if (bAdpcm && (addr.currentAddress & 15u) < 2) {
            if (!ReadHeader(pb, window, addr.currentAddress)) {
                StopVoice(pb);
                return 0;
            }
            // An end inside the header leaves the voice at its end.
            uint32_t const nFirstSample = (addr.currentAddress & ~15u) + 2;
            addr.currentAddress = nFirstSample < addr.endAddress ? nFirstSample : addr.endAddress;
            continue;
        }
        break;
    }
    if (addr.currentAddress >= addr.endAddress || (bAdpcm && (addr.currentAddress & 15u) < 2)) {
        StopVoice(pb);
        return 0;
    }
    if (!bAdpcm) {
        uint8_t nHigh = 0;
        uint8_t nLow = 0;
        uint64_t const nByte = uint64_t{addr.currentAddress} << 1;
        if (!window.Read(nByte, nHigh) || !window.Read(nByte + 1, nLow)) {
            StopVoice(pb);
            return 0;
        }
        ++addr.currentAddress;
        return static_cast<int16_t>(static_cast<uint16_t>(nHigh << 8 | nLow));
    }
    uint8_t nByte = 0;
    if (!window.Read(addr.currentAddress >> 1, nByte)) {
        StopVoice(pb);
        return 0;
    }
    int32_t const nNibble = (addr.currentAddress & 1u) ? (nByte & 0xF) : (nByte >> 4);
    int32_t const nSigned = nNibble >= 8 ? nNibble - 16 : nNibble;
    // Bit 7 of the header is ignored: the predictor index stays within the
    // eight coefficient pairs whatever the data holds.
    uint32_t const nPredictor = (pb.adpcm.predScale >> 4) & 7u;
    uint32_t const nScale = pb.adpcm.predScale & 15u;
    int32_t const c1 = static_cast<int16_t>(pb.adpcm.a[nPredictor][0]);
    int32_t const c2 = static_cast<int16_t>(pb.adpcm.a[nPredictor][1]);
    int32_t const h1 = static_cast<int16_t>(pb.adpcm.yn1);
    int32_t const h2 = static_cast<int16_t>(pb.adpcm.yn2);
    int64_t const nValue = (static_cast<int64_t>(nSigned) * (int64_t{1} << nScale) << 11) + c1 * h1 + c2 * h2 + 1024;
    int64_t const nShifted = nValue >> 11;
    int16_t const nSample = static_cast<int16_t>(nShifted < -32768 ? -32768 : (nShifted > 32767 ? 32767 : nShifted));
    pb.adpcm.yn2 = pb.adpcm.yn1;
    pb.adpcm.yn1 = static_cast<uint16_t>(nSample);
    ++addr.currentAddress;
    return nSample;
}

// The most input samples one frame of a voice reads: 160 outputs at the
// converter's largest step.
constexpr uint32_t kMaxFrameInput = AX_FRAME_SAMPLES * (kMaxRatio >> 16);

// A voice's input for one frame: the converter's history (two samples),
// then the samples the frame steps over.
using VoiceInput = int16_t[2 + kMaxFrameInput];

// How many input samples the voice's frame reads: 160 without a converter,
// else one each time its fraction passes a whole sample.
uint32_t FrameInputCount(AXPB const& pb)
{
    if (pb.srcType == AX_SRC_TYPE_NONE)
        return AX_FRAME_SAMPLES;
    uint32_t const nRatio = static_cast<uint32_t>(pb.src.ratioHi) << 16 | pb.src.ratioLo;
    return (pb.src.currentAddressFrac + AX_FRAME_SAMPLES * (nRatio > kMaxRatio ? kMaxRatio : nRatio)) >> 16;
}

// One ADPCM sample from its nibble (0 to 15), the frame's shift (scale +
// 11) and coefficients and the history, as NextSample computes it. The part
// known a sample ahead is summed first: only c1 * h1 waits for the sample
// before.
[[gnu::always_inline]] inline int64_t DecodeAdpcmSample(int32_t nNibble, uint32_t nShift, int64_t c1, int64_t c2,
                                                        int64_t h1, int64_t h2)
{
    int64_t const nSigned = nNibble >= 8 ? nNibble - 16 : nNibble;
    int64_t const nAhead = (nSigned << nShift) + c2 * h2 + 1024;
    int64_t const nValue = (c1 * h1 + nAhead) >> 11;
    return nValue < -32768 ? -32768 : (nValue > 32767 ? 32767 : nValue);
}

// The samples of an ADPCM frame.
constexpr uint32_t kFrameSamples = 14;

// The decode of four voices' whole frames and each voice's converter,
// envelope and gains run in SSE4.1 lanes where the CPU has them, unless a
// test forced the plain code (AXHostSetMixVector).
bool s_bScalarMix = false; // interrupt lock

bool VectorMix() { return !s_bScalarMix && __builtin_cpu_supports("sse4.1"); }

// Four voices' whole frames in 32-bit lanes, as DecodeAdpcmSample gives
// them: with s the signed nibble and P1 = c1 * h1, P2 = c2 * h2 (each within
// 2^30), floor((s * 2^(scale + 11) + P1 + P2 + 1024) / 2^11) is s * 2^scale
// plus floor(P1 / 2^11) + floor(P2 / 2^11) plus the carry of the two
// remainders and 1024, so no sum leaves 32 bits.
[[gnu::target("sse4.1")]] void DecodeFramesInLanes(uint8_t const* const* pBytes, uint32_t const* nShift,
                                                   int64_t const* c1, int64_t const* c2, int64_t* h1, int64_t* h2,
                                                   int16_t* const* pOut)
{
    auto const lanes = [](auto const* p) {
        return _mm_setr_epi32(static_cast<int32_t>(p[0]), static_cast<int32_t>(p[1]), static_cast<int32_t>(p[2]),
                              static_cast<int32_t>(p[3]));
    };
    // Each frame's eight bytes (the header, then the samples' seven: pBytes
    // stands one past the header) as one little-endian word: sample i's nibble stands 8 * (1 + i / 2) bits up,
    // 4 more for the high nibble of even samples. Words of voices 0 and 1 in
    // one register, of 2 and 3 in the other.
    uint64_t words[4];
    uint32_t scales[4];
    for (int k = 0; k < 4; ++k) {
        std::memcpy(&words[k], pBytes[k] - 1, sizeof(uint64_t));
        scales[k] = 1u << (nShift[k] - 11);
    }
    __m128i const wordsLow = _mm_loadu_si128(reinterpret_cast<__m128i const*>(words));
    __m128i const wordsHigh = _mm_loadu_si128(reinterpret_cast<__m128i const*>(words + 2));
    __m128i const scale = lanes(scales);
    __m128i const vc1 = lanes(c1);
    __m128i const vc2 = lanes(c2);
    __m128i vh1 = lanes(h1);
    __m128i vh2 = lanes(h2);
    __m128i const nibble = _mm_set1_epi32(15);
    __m128i const sign = _mm_set1_epi32(8);
    __m128i const remainder = _mm_set1_epi32(2047);
    __m128i const half = _mm_set1_epi32(1024);
    __m128i const lowest = _mm_set1_epi32(-32768);
    __m128i const highest = _mm_set1_epi32(32767);
    __m128i rows[16];
#pragma GCC unroll 14
    for (uint32_t i = 0; i < kFrameSamples; ++i) {
        int const nBit = static_cast<int>(8 * (1 + i / 2) + ((i & 1u) ? 0 : 4));
        __m128 const shifted = _mm_shuffle_ps(_mm_castsi128_ps(_mm_srli_epi64(wordsLow, nBit)),
                                              _mm_castsi128_ps(_mm_srli_epi64(wordsHigh, nBit)), 0x88);
        __m128i const nibbles = _mm_and_si128(_mm_castps_si128(shifted), nibble);
        __m128i const step = _mm_mullo_epi32(_mm_sub_epi32(_mm_xor_si128(nibbles, sign), sign), scale);
        __m128i const p1 = _mm_mullo_epi32(vc1, vh1);
        __m128i const p2 = _mm_mullo_epi32(vc2, vh2);
        __m128i const carry = _mm_srai_epi32(
            _mm_add_epi32(_mm_add_epi32(_mm_and_si128(p1, remainder), _mm_and_si128(p2, remainder)), half), 11);
        __m128i value = _mm_add_epi32(_mm_add_epi32(_mm_srai_epi32(p1, 11), _mm_srai_epi32(p2, 11)), carry);
        value = _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(value, step), lowest), highest);
        vh2 = vh1;
        vh1 = value;
        rows[i] = value;
    }
    rows[14] = rows[15] = _mm_setzero_si128();
    // Rows of four samples of the four voices turned into each voice's
    // samples, packed to 16 bits (within range already): 8, then 6.
    __m128i columns[4][4];
    for (int b = 0; b < 4; ++b) {
        __m128 r0 = _mm_castsi128_ps(rows[4 * b]);
        __m128 r1 = _mm_castsi128_ps(rows[4 * b + 1]);
        __m128 r2 = _mm_castsi128_ps(rows[4 * b + 2]);
        __m128 r3 = _mm_castsi128_ps(rows[4 * b + 3]);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        columns[b][0] = _mm_castps_si128(r0);
        columns[b][1] = _mm_castps_si128(r1);
        columns[b][2] = _mm_castps_si128(r2);
        columns[b][3] = _mm_castps_si128(r3);
    }
    for (int k = 0; k < 4; ++k) {
        __m128i const first = _mm_packs_epi32(columns[0][k], columns[1][k]);
        __m128i const rest = _mm_packs_epi32(columns[2][k], columns[3][k]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut[k]), first);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut[k] + 8), rest);
        int32_t const nLast = _mm_extract_epi32(rest, 2);
        std::memcpy(pOut[k] + 12, &nLast, sizeof(nLast));
    }
    alignas(16) int32_t last[2][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(last[0]), vh1);
    _mm_store_si128(reinterpret_cast<__m128i*>(last[1]), vh2);
    for (int k = 0; k < 4; ++k) {
        h1[k] = last[0][k];
        h2[k] = last[1][k];
    }
}

// Reads one voice's history and input for a frame, the samples as as many
// calls of NextSample give them: whole ADPCM frames (header and 14 samples)
// by DecodeFrames, several voices at once; the rest of a frame in a run,
// the frame's predictor and scale read once and the history carried; the
// end, the loop and PCM16 one by one.
class InputReader {
public:
    void Start(AXPB& pb, VoiceInput& input)
    {
        m_pPb = &pb;
        input[0] = pb.src.history[1];
        input[1] = pb.src.history[0];
        m_pOut = input + 2;
        m_nLeft = FrameInputCount(pb);
        m_window = Window();
        m_pFrame = nullptr;
    }

    // Reads up to the next whole frame that the input takes: true with the
    // frame's bytes found, false once the input is full.
    bool ReadToWholeFrame()
    {
        AXPB& pb = *m_pPb;
        while (m_nLeft != 0) {
            if (pb.state != AX_PB_STATE_RUN) {
                std::memset(m_pOut, 0, m_nLeft * sizeof(int16_t));
                m_nLeft = 0;
                return false;
            }
            AXPBADDR const& addr = pb.addr;
            uint32_t const nCurrent = addr.currentAddress;
            if (addr.format == AX_PB_FORMAT_PCM16 || nCurrent >= addr.endAddress) {
                *m_pOut++ = NextSample(pb, m_window);
                --m_nLeft;
                continue;
            }
            uint32_t const nFrame = nCurrent & ~15u;
            if ((nCurrent & 15u) < 2) {
                // A header: the whole frame when the input takes all its
                // samples and they lie before the end and in one arena.
                if (m_nLeft >= kFrameSamples && uint64_t{nFrame} + 16 <= addr.endAddress &&
                    Bytes(nFrame, nFrame + 15, &m_pFrame))
                    return true;
                *m_pOut++ = NextSample(pb, m_window);
                --m_nLeft;
                continue;
            }
            // The rest of the frame before the end.
            uint64_t const nFrameEnd = uint64_t{nFrame} + 16;
            uint64_t const nRunEnd = nFrameEnd < addr.endAddress ? nFrameEnd : addr.endAddress;
            uint32_t const nRun = static_cast<uint32_t>(nRunEnd - nCurrent < m_nLeft ? nRunEnd - nCurrent : m_nLeft);
            uint8_t const* pBytes = nullptr;
            if (!Bytes(nCurrent, nCurrent + nRun - 1, &pBytes)) {
                *m_pOut++ = NextSample(pb, m_window);
                --m_nLeft;
                continue;
            }
            DecodeRun(pBytes, nRun);
        }
        return false;
    }

    // Whole frames one sample of each voice in turn: their histories are
    // independent, so their decodes overlap.
    template <int K>
    static void DecodeFramesOneByOne(uint8_t const* const* pBytes, uint32_t const* nShift, int64_t const* c1,
                                     int64_t const* c2, int64_t* h1, int64_t* h2, int16_t* const* pOut)
    {
        for (uint32_t i = 0; i < kFrameSamples; ++i) {
            for (int k = 0; k < K; ++k) {
                uint8_t const nByte = pBytes[k][i >> 1];
                int32_t const nNibble = (i & 1u) ? (nByte & 0xF) : (nByte >> 4);
                int64_t const nValue = DecodeAdpcmSample(nNibble, nShift[k], c1[k], c2[k], h1[k], h2[k]);
                h2[k] = h1[k];
                h1[k] = nValue;
                pOut[k][i] = static_cast<int16_t>(nValue);
            }
        }
    }

    // The whole frames the readers stand at (ReadToWholeFrame): four at
    // once in vector lanes where the CPU allows, else one sample of each in
    // turn. The frames' state is held in locals (in registers) for the loop.
    template <int K>
    static void DecodeFrames(InputReader* const* ppReaders)
    {
        uint8_t const* pBytes[K];
        uint32_t nShift[K];
        int64_t c1[K];
        int64_t c2[K];
        int64_t h1[K];
        int64_t h2[K];
        int16_t* pOut[K];
        for (int k = 0; k < K; ++k) {
            InputReader const& reader = *ppReaders[k];
            AXPB& pb = *reader.m_pPb;
            pb.adpcm.predScale = reader.m_pFrame[0];
            uint32_t const nPredictor = (pb.adpcm.predScale >> 4) & 7u;
            pBytes[k] = reader.m_pFrame + 1;
            nShift[k] = (pb.adpcm.predScale & 15u) + 11;
            c1[k] = static_cast<int16_t>(pb.adpcm.a[nPredictor][0]);
            c2[k] = static_cast<int16_t>(pb.adpcm.a[nPredictor][1]);
            h1[k] = static_cast<int16_t>(pb.adpcm.yn1);
            h2[k] = static_cast<int16_t>(pb.adpcm.yn2);
            pOut[k] = reader.m_pOut;
        }
        if constexpr (K == 4) {
            if (VectorMix()) {
                DecodeFramesInLanes(pBytes, nShift, c1, c2, h1, h2, pOut);
                Advance(ppReaders, h1, h2);
                return;
            }
        }
        DecodeFramesOneByOne<K>(pBytes, nShift, c1, c2, h1, h2, pOut);
        Advance(ppReaders, h1, h2);
    }

    // The readers past the frames just decoded, with the histories they
    // leave.
    template <int K>
    static void Advance(InputReader* const* ppReaders, int64_t const (&h1)[K], int64_t const (&h2)[K])
    {
        for (int k = 0; k < K; ++k) {
            InputReader& reader = *ppReaders[k];
            AXPB& pb = *reader.m_pPb;
            pb.adpcm.yn1 = static_cast<uint16_t>(h1[k]);
            pb.adpcm.yn2 = static_cast<uint16_t>(h2[k]);
            pb.addr.currentAddress = (pb.addr.currentAddress & ~15u) + 16;
            reader.m_pOut += kFrameSamples;
            reader.m_nLeft -= kFrameSamples;
        }
    }

private:
    // The bytes of the nibble addresses nFirst to nLast when they lie in one
    // arena.
    bool Bytes(uint32_t nFirst, uint32_t nLast, uint8_t const** ppBytes)
    {
        uint8_t nByte = 0;
        if (!m_window.Read(nFirst >> 1, nByte) || (nLast >> 1) - m_window.nBase >= m_window.nSize)
            return false;
        *ppBytes = m_window.pBytes + ((nFirst >> 1) - m_window.nBase);
        return true;
    }

    // nCount samples of the frame the voice stands in, from its address on,
    // their bytes at pBytes (the address's byte first). The run lies inside
    // the frame's samples and before the end.
    void DecodeRun(uint8_t const* pBytes, uint32_t nCount)
    {
        AXPB& pb = *m_pPb;
        uint32_t const nFirst = pb.addr.currentAddress;
        uint32_t const nPredictor = (pb.adpcm.predScale >> 4) & 7u;
        uint32_t const nShift = (pb.adpcm.predScale & 15u) + 11;
        int64_t const c1 = static_cast<int16_t>(pb.adpcm.a[nPredictor][0]);
        int64_t const c2 = static_cast<int16_t>(pb.adpcm.a[nPredictor][1]);
        int64_t h1 = static_cast<int16_t>(pb.adpcm.yn1);
        int64_t h2 = static_cast<int16_t>(pb.adpcm.yn2);
        for (uint32_t i = 0; i < nCount; ++i) {
            uint32_t const nIndex = (nFirst & 1u) + i;
            uint8_t const nByte = pBytes[nIndex >> 1];
            int32_t const nNibble = (nIndex & 1u) ? (nByte & 0xF) : (nByte >> 4);
            int64_t const nValue = DecodeAdpcmSample(nNibble, nShift, c1, c2, h1, h2);
            h2 = h1;
            h1 = nValue;
            m_pOut[i] = static_cast<int16_t>(nValue);
        }
        pb.adpcm.yn1 = static_cast<uint16_t>(h1);
        pb.adpcm.yn2 = static_cast<uint16_t>(h2);
        pb.addr.currentAddress = nFirst + nCount;
        m_pOut += nCount;
        m_nLeft -= nCount;
    }

    AXPB* m_pPb = nullptr;
    int16_t* m_pOut = nullptr;
    uint32_t m_nLeft = 0;
    Window m_window;
    // The whole frame found: its header byte, then its samples' 7 bytes.
    uint8_t const* m_pFrame = nullptr;
};

// The voices read in one lockstep.
constexpr int kLockstepVoices = 4;

// The inputs of nVoices voices (at most kLockstepVoices) for one frame, as
// InputReader reads each: the whole frames of the voices that stand at one
// decoded together.
void ReadFrameInputs(AXPB* const* ppVoices, int nVoices, VoiceInput* pInputs)
{
    InputReader readers[kLockstepVoices];
    InputReader* framed[kLockstepVoices];
    int nFramed = 0;
    for (int v = 0; v < nVoices; ++v) {
        readers[v].Start(*ppVoices[v], pInputs[v]);
        if (readers[v].ReadToWholeFrame())
            framed[nFramed++] = &readers[v];
    }
    while (nFramed != 0) {
        switch (nFramed) {
        case 1: InputReader::DecodeFrames<1>(framed); break;
        case 2: InputReader::DecodeFrames<2>(framed); break;
        case 3: InputReader::DecodeFrames<3>(framed); break;
        default: InputReader::DecodeFrames<kLockstepVoices>(framed); break;
        }
        // Each reader reads on to its next whole frame, or leaves.
        int nKept = 0;
        for (int k = 0; k < nFramed; ++k)
            if (framed[k]->ReadToWholeFrame())
                framed[nKept++] = framed[k];
        nFramed = nKept;
    }
}

// One frame of a voice from its input (ReadFrameInputs) through its
// converter and envelope into pOut.
[[gnu::always_inline]] inline void RenderVoice(AXPB& pb, VoiceInput const& input, int32_t* pOut)
{
    if (pb.srcType == AX_SRC_TYPE_NONE) {
        for (uint32_t i = 0; i < AX_FRAME_SAMPLES; ++i)
            pOut[i] = input[2 + i];
    } else {
        uint32_t nRatio = static_cast<uint32_t>(pb.src.ratioHi) << 16 | pb.src.ratioLo;
        nRatio = nRatio > kMaxRatio ? kMaxRatio : nRatio;
        uint32_t const nFraction = pb.src.currentAddressFrac;
        // Each output lies between the sample it last stepped to and the one
        // before: output i stands (i + 1) steps past the frame's start, a
        // whole part of samples stepped over and the fraction (at most 2^28,
        // no wrap). The two samples are gathered first, one load of both
        // (the earlier in the low half, as the host is little-endian); the
        // steps between them then compute several outputs at once.
        static_assert(std::endian::native == std::endian::little);
        uint32_t pairs[AX_FRAME_SAMPLES];
        uint32_t nStep = nFraction;
        for (uint32_t i = 0; i < AX_FRAME_SAMPLES; ++i) {
            nStep += nRatio;
            std::memcpy(&pairs[i], &input[nStep >> 16], sizeof(uint32_t));
        }
        for (uint32_t i = 0; i < AX_FRAME_SAMPLES; ++i) {
            int32_t const nPrevious = static_cast<int16_t>(pairs[i] & 0xFFFFu);
            int32_t const nCurrent = static_cast<int16_t>(pairs[i] >> 16);
            pOut[i] = ax::InterpolateSample(nPrevious, nCurrent - nPrevious, (nFraction + (i + 1) * nRatio) & 0xFFFFu);
        }
        uint32_t const nEnd = nFraction + AX_FRAME_SAMPLES * nRatio;
        pb.src.currentAddressFrac = static_cast<uint16_t>(nEnd);
        pb.src.history[0] = input[1 + (nEnd >> 16)];
        pb.src.history[1] = input[nEnd >> 16];
    }
    int32_t nVolume = pb.ve.currentVolume;
    if (pb.ve.currentDelta == 0) {
        // A steady volume: each sample on its own. The product fits 32 bits
        // (a sample of 16 bits, a volume of 16 bits unsigned).
        for (uint32_t i = 0; i < AX_FRAME_SAMPLES; ++i)
            pOut[i] = Clamp16((pOut[i] * nVolume) >> 15);
        return;
    }
    for (uint32_t i = 0; i < AX_FRAME_SAMPLES; ++i) {
        // 16 bits after the envelope, as the console's voices are, so the
        // mix gains below cannot overflow.
        pOut[i] = Clamp16(static_cast<int32_t>((static_cast<int64_t>(pOut[i]) * nVolume) >> 15));
        nVolume += pb.ve.currentDelta;
        nVolume = nVolume < 0 ? 0 : (nVolume > 0xFFFF ? 0xFFFF : nVolume);
    }
    pb.ve.currentVolume = static_cast<uint16_t>(nVolume);
}

void WriteLE16(uint8_t* p, uint32_t n)
{
    p[0] = static_cast<uint8_t>(n);
    p[1] = static_cast<uint8_t>(n >> 8);
}

void WriteLE32(uint8_t* p, uint32_t n)
{
    WriteLE16(p, n & 0xFFFF);
    WriteLE16(p + 2, n >> 16);
}

// The 44-byte header of a 16-bit stereo file at 32,000 Hz holding nBytes of
// samples.
void MakeWavHeader(uint8_t* p, uint32_t nBytes)
{
    std::memcpy(p, "RIFF", 4);
    WriteLE32(p + 4, 36 + nBytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    WriteLE32(p + 16, 16);
    WriteLE16(p + 20, 1); // integer PCM
    WriteLE16(p + 22, 2);
    WriteLE32(p + 24, AX_SAMPLE_RATE);
    WriteLE32(p + 28, AX_SAMPLE_RATE * 4);
    WriteLE16(p + 32, 4);
    WriteLE16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    WriteLE32(p + 40, nBytes);
}

// Rewrites the sizes so the file is whole after every batch of frames.
void UpdateWavHeaderLocked()
{
    if (s_pWav == nullptr)
        return;
    uint8_t header[44];
    MakeWavHeader(header, s_nWavBytes);
    std::fseek(s_pWav, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof(header), s_pWav);
    std::fseek(s_pWav, 0, SEEK_END);
    std::fflush(s_pWav);
}

void WriteWavLocked(int16_t const* pStereo, uint32_t nSamples)
{
    if (s_pWav == nullptr)
        return;
    uint8_t bytes[AX_FRAME_SAMPLES * 4];
    for (uint32_t i = 0; i < nSamples * 2; ++i)
        WriteLE16(bytes + 2 * i, static_cast<uint16_t>(pStereo[i]));
    // A full disk stops the file growing; its header keeps what was written.
    if (std::fwrite(bytes, 1, nSamples * 4, s_pWav) == nSamples * 4)
        s_nWavBytes += nSamples * 4;
}

void CloseWavLocked()
{
    if (s_pWav == nullptr)
        return;
    UpdateWavHeaderLocked();
    std::fclose(s_pWav);
    s_pWav = nullptr;
    s_nWavBytes = 0;
}

void CloseWavAtExit()
{
    OSHostInterruptGuard guard;
    CloseWavLocked();
}

// 160 samples at 32 kHz to 30 at 6 kHz: each output is the mean of the
// input samples of its span (5 or 6 of them).
void WriteRemoteFrame(int32_t const (*pRemote)[AX_FRAME_SAMPLES])
{
    for (int32_t r = 0; r < AX_MAX_REMOTES; ++r) {
        for (uint32_t j = 0; j < kRemoteFrameSamples; ++j) {
            uint32_t const nFirst = j * AX_FRAME_SAMPLES / kRemoteFrameSamples;
            uint32_t const nEnd = (j + 1) * AX_FRAME_SAMPLES / kRemoteFrameSamples;
            int64_t nSum = 0;
            for (uint32_t k = nFirst; k < nEnd; ++k)
                nSum += pRemote[r][k];
            int32_t const nCount = static_cast<int32_t>(nEnd - nFirst);
            s_mixer.remote[r][(s_mixer.nRemoteWritten + j) % kRemoteRing] =
                Clamp16(static_cast<int32_t>(nSum / nCount));
        }
    }
    s_mixer.nRemoteWritten += kRemoteFrameSamples;
    if (s_mixer.nRemoteWritten - s_mixer.nRemoteRead > kRemoteRing)
        s_mixer.nRemoteRead = s_mixer.nRemoteWritten - kRemoteRing;
}

// The sums of one audio frame: the stereo mix and each remote's.
struct FrameMix {
    int32_t left[AX_FRAME_SAMPLES];
    int32_t right[AX_FRAME_SAMPLES];
    int32_t remote[AX_MAX_REMOTES][AX_FRAME_SAMPLES];
};

// One voice's frame from its input rendered (RenderVoice) and added at its
// gains into the frame's mixes.
[[gnu::always_inline]] inline void RenderAndMixVoice(AXPB& pb, VoiceInput const& input, FrameMix& mix)
{
    int32_t voice[AX_FRAME_SAMPLES];
    RenderVoice(pb, input, voice);
    int32_t const nLeft = pb.mix.vL;
    int32_t const nRight = pb.mix.vR;
    for (uint32_t i = 0; i < AX_FRAME_SAMPLES; ++i) {
        mix.left[i] += (voice[i] * nLeft) >> 15;
        mix.right[i] += (voice[i] * nRight) >> 15;
    }
    if (pb.rmtOn == AX_PB_REMOTE_OFF)
        return;
    for (int32_t r = 0; r < AX_MAX_REMOTES; ++r) {
        int32_t const nGain = pb.rmtMix.vMain[r];
        if (nGain == 0)
            continue;
        for (uint32_t i = 0; i < AX_FRAME_SAMPLES; ++i)
            mix.remote[r][i] += (voice[i] * nGain) >> 15;
    }
}

// The same code twice: for every x86-64 host, and with SSE4.1's 32-bit
// multiplies and clamps where the CPU has them (VectorMix).
void MixVoicePlain(AXPB& pb, VoiceInput const& input, FrameMix& mix) { RenderAndMixVoice(pb, input, mix); }
[[gnu::target("sse4.1")]] void MixVoiceInLanes(AXPB& pb, VoiceInput const& input, FrameMix& mix)
{
    RenderAndMixVoice(pb, input, mix);
}

// One audio frame, interrupt lock held: the callback, then the mix.
void MixFrameLocked()
{
    if (s_mixer.pCallback != nullptr)
        s_mixer.pCallback();
    FrameMix mix = {};
    VoiceInput inputs[kLockstepVoices];
    for (uint32_t v = 0; v < AX_MAX_VOICES;) {
        // The inputs of the next voices that run, read together; each then
        // renders and mixes in the order of the voices.
        AXPB* group[kLockstepVoices];
        int nGroup = 0;
        for (; v < AX_MAX_VOICES && nGroup < kLockstepVoices; ++v)
            if (s_voices[v].priority != 0 && s_voices[v].pb.state == AX_PB_STATE_RUN)
                group[nGroup++] = &s_voices[v].pb;
        ReadFrameInputs(group, nGroup, inputs);
        bool const bVector = VectorMix();
        for (int g = 0; g < nGroup; ++g) {
            if (bVector)
                MixVoiceInLanes(*group[g], inputs[g], mix);
            else
                MixVoicePlain(*group[g], inputs[g], mix);
        }
    }
    int16_t stereo[AX_FRAME_SAMPLES * 2];
    for (uint32_t i = 0; i < AX_FRAME_SAMPLES; ++i) {
        stereo[2 * i] = Clamp16(mix.left[i]);
        stereo[2 * i + 1] = Clamp16(mix.right[i]);
    }
    WriteRemoteFrame(mix.remote);
    ++s_mixer.nFrames;
    if (s_mixer.pSink != nullptr)
        s_mixer.pSink(stereo, AX_FRAME_SAMPLES, s_mixer.pSinkUser);
    WriteWavLocked(stereo, AX_FRAME_SAMPLES);
    if (s_bDevice && AXHostPlayOnDevice(stereo, AX_FRAME_SAMPLES))
        ++s_nDeviceFrames;
}

// Mixes the frames due by the time base, interrupt lock held; bRealTime: a
// mixer that fell far behind skips ahead.
uint32_t MixDueLocked(OSTime nNow, bool bRealTime)
{
    if (!s_mixer.bInit || nNow < s_mixer.nClockStart)
        return 0;
    uint64_t const nDue = static_cast<uint64_t>((nNow - s_mixer.nClockStart) / AX_FRAME_TICKS);
    if (nDue <= s_mixer.nClockFrames)
        return 0;
    if (bRealTime && nDue - s_mixer.nClockFrames > kMaxLateFrames)
        s_mixer.nClockFrames = nDue - 1;
    uint32_t nMixed = 0;
    while (s_mixer.nClockFrames < nDue) {
        ++s_mixer.nClockFrames;
        MixFrameLocked();
        ++nMixed;
    }
    UpdateWavHeaderLocked();
    return nMixed;
}

// How many of nSamples remote samples are mixed and not read yet.
int32_t RemoteSamplesUpTo(int32_t nSamples)
{
    uint64_t const nAvailable = s_mixer.nRemoteWritten - s_mixer.nRemoteRead;
    return nSamples <= 0 ? 0
                         : (static_cast<uint64_t>(nSamples) < nAvailable ? nSamples : static_cast<int32_t>(nAvailable));
}

void MixNow() { MixDueLocked(OSGetTime(), true); }

// The mixer thread looks at the time base every millisecond (frames are 5 ms).
OSHostKitThread s_mixerThread = {MixNow, 1000000, true, false, false, {}, PTHREAD_COND_INITIALIZER};

} // namespace

// ---------------------------------------------------------------------------
// The library

void AXInit()
{
    OSHostInterruptGuard guard;
    if (s_mixer.bInit)
        return;
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) {
        AXVPB& vpb = s_voices[i];
        vpb.index = i;
        vpb.priority = 0;
        vpb.callback = nullptr;
        vpb.userContext = 0;
        ResetBlock(vpb.pb);
    }
    s_mixer.bInit = true;
    s_mixer.nMode = AX_MODE_STEREO;
    s_mixer.nClockStart = OSGetTime();
    s_mixer.nClockFrames = 0;
    s_mixer.nFrames = 0;
    OSHostStartKitThread(&s_mixerThread);
}

void AXQuit()
{
    OSHostStopKitThread(&s_mixerThread);
    OSHostInterruptGuard guard;
    for (AXVPB& vpb : s_voices) {
        vpb.priority = 0;
        ResetBlock(vpb.pb);
    }
    s_mixer.bInit = false;
    s_mixer.pCallback = nullptr;
    CloseWavLocked();
}

bool AXIsInit()
{
    OSHostInterruptGuard guard;
    return s_mixer.bInit;
}

AXUserCallback AXRegisterCallback(AXUserCallback pCallback)
{
    OSHostInterruptGuard guard;
    AXUserCallback const pOld = s_mixer.pCallback;
    s_mixer.pCallback = pCallback;
    return pOld;
}

void AXSetMode(uint32_t nMode)
{
    OSHostInterruptGuard guard;
    s_mixer.nMode = nMode;
}

uint32_t AXGetMode()
{
    OSHostInterruptGuard guard;
    return s_mixer.nMode;
}

namespace {

// The voice a request at nPriority gets: a free one, else the busy voice of
// the lowest priority below nPriority (of equals, the last), else none.
AXVPB* VoiceFor(uint32_t nPriority)
{
    AXVPB* pLowest = nullptr;
    for (AXVPB& vpb : s_voices) {
        if (vpb.priority == 0)
            return &vpb;
        if (vpb.priority < nPriority && (pLowest == nullptr || vpb.priority <= pLowest->priority))
            pLowest = &vpb;
    }
    return pLowest;
}

} // namespace

AXVPB* AXAcquireVoice(uint32_t nPriority, AXVoiceCallback pCallback, uint32_t nUserContext)
{
    if (nPriority < AX_PRIORITY_LOWEST || nPriority > AX_PRIORITY_HIGHEST)
        return nullptr;
    OSHostInterruptGuard guard;
    if (!s_mixer.bInit)
        return nullptr;
    AXVPB* const pVoice = VoiceFor(nPriority);
    if (pVoice == nullptr)
        return nullptr;
    if (pVoice->priority != 0) {
        // Taken from its owner: it stops, and the owner is told while the
        // record still carries its callback and context.
        Record(pVoice, AX_HOST_DROP, pVoice->priority);
        pVoice->pb.state = AX_PB_STATE_STOP;
        if (pVoice->callback != nullptr)
            pVoice->callback(pVoice);
    }
    pVoice->priority = nPriority;
    pVoice->callback = pCallback;
    pVoice->userContext = nUserContext;
    ResetBlock(pVoice->pb);
    Record(pVoice, AX_HOST_ACQUIRE, nPriority);
    return pVoice;
}

void AXFreeVoice(AXVPB* pVoice)
{
    if (!IsVoice(pVoice))
        return;
    OSHostInterruptGuard guard;
    Record(pVoice, AX_HOST_FREE, 0);
    pVoice->priority = 0;
    pVoice->callback = nullptr;
    ResetBlock(pVoice->pb);
}

// Every setter: check the record, take the lock, record, set.
#define AX_VOICE_SETTER(pVoice, kind, nValue, fValue)                                                                  \
    if (!IsVoice(pVoice))                                                                                              \
        return;                                                                                                        \
    OSHostInterruptGuard guard;                                                                                        \
    Record(pVoice, kind, nValue, fValue);                                                                              \
    AXPB& pb = pVoice->pb

void AXSetVoicePriority(AXVPB* pVoice, uint32_t nPriority)
{
    if (!IsVoice(pVoice) || nPriority < AX_PRIORITY_LOWEST || nPriority > AX_PRIORITY_HIGHEST)
        return;
    OSHostInterruptGuard guard;
    Record(pVoice, AX_HOST_PRIORITY, nPriority);
    if (pVoice->priority != 0)
        pVoice->priority = nPriority;
}

void AXSetVoiceState(AXVPB* pVoice, uint16_t nState)
{
    AX_VOICE_SETTER(pVoice, AX_HOST_STATE, nState, 0.0f);
    pb.state = nState == AX_PB_STATE_RUN ? AX_PB_STATE_RUN : AX_PB_STATE_STOP;
}

void AXSetVoiceType(AXVPB* pVoice, uint16_t nType)
{
    AX_VOICE_SETTER(pVoice, AX_HOST_TYPE, nType, 0.0f);
    pb.type = nType;
}

void AXSetVoiceAdpcm(AXVPB* pVoice, AXPBADPCM const* pAdpcm)
{
    if (pAdpcm == nullptr)
        return;
    AX_VOICE_SETTER(pVoice, AX_HOST_ADPCM, pAdpcm->predScale, 0.0f);
    pb.adpcm = *pAdpcm;
}

void AXSetVoiceAddr(AXVPB* pVoice, AXPBADDR const* pAddr)
{
    if (pAddr == nullptr)
        return;
    AX_VOICE_SETTER(pVoice, AX_HOST_ADDR, pAddr->currentAddress, 0.0f);
    pb.addr = *pAddr;
    Window window;
    if (pb.addr.format != AX_PB_FORMAT_PCM16 && (pb.addr.currentAddress & 15u) >= 2)
        ReadHeader(pb, window, pb.addr.currentAddress);
}

void AXSetVoiceCurrentAddr(AXVPB* pVoice, uint32_t nAddress)
{
    AX_VOICE_SETTER(pVoice, AX_HOST_CURRENT_ADDR, nAddress, 0.0f);
    pb.addr.currentAddress = nAddress;
    // Started inside a frame: that frame's header decodes what follows.
    Window window;
    if (pb.addr.format != AX_PB_FORMAT_PCM16 && (nAddress & 15u) >= 2)
        ReadHeader(pb, window, nAddress);
}

void AXSetVoiceEndAddr(AXVPB* pVoice, uint32_t nAddress)
{
    AX_VOICE_SETTER(pVoice, AX_HOST_END_ADDR, nAddress, 0.0f);
    pb.addr.endAddress = nAddress;
}

void AXSetVoiceLoopAddr(AXVPB* pVoice, uint32_t nAddress)
{
    AX_VOICE_SETTER(pVoice, AX_HOST_LOOP_ADDR, nAddress, 0.0f);
    pb.addr.loopAddress = nAddress;
}

void AXSetVoiceLoop(AXVPB* pVoice, uint16_t nLoop)
{
    AX_VOICE_SETTER(pVoice, AX_HOST_LOOP, nLoop, 0.0f);
    pb.addr.loopFlag = nLoop == AXPBADDR_LOOP_ON ? AXPBADDR_LOOP_ON : AXPBADDR_LOOP_OFF;
}

void AXSetVoiceSrc(AXVPB* pVoice, AXPBSRC const* pSrc)
{
    if (pSrc == nullptr)
        return;
    AX_VOICE_SETTER(pVoice, AX_HOST_SRC, static_cast<uint32_t>(pSrc->ratioHi) << 16 | pSrc->ratioLo, 0.0f);
    pb.src = *pSrc;
}

void AXSetVoiceSrcType(AXVPB* pVoice, uint32_t nType)
{
    AX_VOICE_SETTER(pVoice, AX_HOST_SRC_TYPE, nType, 0.0f);
    pb.srcType = nType == AX_SRC_TYPE_NONE ? AX_SRC_TYPE_NONE : AX_SRC_TYPE_LINEAR;
}

void AXSetVoiceSrcRatio(AXVPB* pVoice, float fRatio)
{
    // The console's conversion saturates; NaN and negatives hold the voice.
    double const dFixed = static_cast<double>(fRatio) * 65536.0;
    uint32_t const nRatio =
        !(dFixed > 0.0) ? 0u : (dFixed >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(dFixed));
    AX_VOICE_SETTER(pVoice, AX_HOST_SRC_RATIO, nRatio, fRatio);
    pb.src.ratioHi = static_cast<uint16_t>(nRatio >> 16);
    pb.src.ratioLo = static_cast<uint16_t>(nRatio);
}

void AXSetVoiceVe(AXVPB* pVoice, AXPBVE const* pVe)
{
    if (pVe == nullptr)
        return;
    AX_VOICE_SETTER(pVoice, AX_HOST_VE, pVe->currentVolume, 0.0f);
    pb.ve = *pVe;
}

void AXSetVoiceMix(AXVPB* pVoice, AXPBMIX const* pMix)
{
    if (pMix == nullptr)
        return;
    AX_VOICE_SETTER(pVoice, AX_HOST_MIX, static_cast<uint32_t>(pMix->vL) << 16 | pMix->vR, 0.0f);
    pb.mix = *pMix;
}

void AXSetVoiceRmtOn(AXVPB* pVoice, uint16_t nOn)
{
    AX_VOICE_SETTER(pVoice, AX_HOST_RMT_ON, nOn, 0.0f);
    pb.rmtOn = nOn != AX_PB_REMOTE_OFF ? AX_PB_REMOTE_ON : AX_PB_REMOTE_OFF;
}

void AXSetVoiceRmtMix(AXVPB* pVoice, AXPBRMTMIX const* pMix)
{
    if (pMix == nullptr)
        return;
    uint32_t nRemotes = 0;
    for (int32_t r = 0; r < AX_MAX_REMOTES; ++r)
        nRemotes |= pMix->vMain[r] != 0 ? 1u << r : 0u;
    AX_VOICE_SETTER(pVoice, AX_HOST_RMT_MIX, nRemotes, 0.0f);
    pb.rmtMix = *pMix;
}

#undef AX_VOICE_SETTER

uint32_t AXGetVoiceCurrentAddr(AXVPB const* pVoice)
{
    if (!IsVoice(pVoice))
        return 0;
    OSHostInterruptGuard guard;
    return pVoice->pb.addr.currentAddress;
}

uint16_t AXGetVoiceState(AXVPB const* pVoice)
{
    if (!IsVoice(pVoice))
        return AX_PB_STATE_STOP;
    OSHostInterruptGuard guard;
    return pVoice->pb.state;
}

int32_t AXRmtGetSamples(int32_t nRemote, int16_t* pBuffer, int32_t nSamples)
{
    if (nRemote < 0 || nRemote >= AX_MAX_REMOTES || pBuffer == nullptr)
        return 0;
    OSHostInterruptGuard guard;
    int32_t const nCount = RemoteSamplesUpTo(nSamples);
    for (int32_t i = 0; i < nCount; ++i)
        pBuffer[i] = s_mixer.remote[nRemote][(s_mixer.nRemoteRead + static_cast<uint64_t>(i)) % kRemoteRing];
    return nCount;
}

int32_t AXRmtAdvancePtr(int32_t nSamples)
{
    OSHostInterruptGuard guard;
    int32_t const nCount = RemoteSamplesUpTo(nSamples);
    s_mixer.nRemoteRead += static_cast<uint64_t>(nCount);
    return nCount;
}

// ---------------------------------------------------------------------------
// Host: output and the clock

bool AXHostLoad(int argc, char const* const* argv)
{
    constexpr std::string_view kWavArg = "--ax-wav=";
    char const* pPath = std::getenv("ENGINE_AX_WAV");
    char const* pSource = "ENGINE_AX_WAV=";
    for (int i = 1; i < argc; ++i) {
        std::string_view const arg(argv[i] ? argv[i] : "");
        if (arg.substr(0, kWavArg.size()) == kWavArg) {
            pPath = argv[i] + kWavArg.size();
            pSource = "--ax-wav=";
        }
        // A run without a device plays on: the window's sound is no option
        // that can fail.
        if (arg == "--vi-window")
            AXHostSetSoundDevice(true);
    }
    if (pPath == nullptr || *pPath == '\0')
        return true;
    if (AXHostOpenWav(pPath))
        return true;
    OSHostReport("%s%s: cannot write the sound file there (%s): name a file in a folder that exists and can be "
                 "written",
                 pSource, pPath, std::strerror(errno));
    return false;
}

bool AXHostOpenWav(char const* pHostPath)
{
    OSHostInterruptGuard guard;
    CloseWavLocked();
    s_pWav = pHostPath != nullptr ? std::fopen(pHostPath, "wb") : nullptr;
    if (s_pWav == nullptr)
        return false;
    s_nWavBytes = 0;
    UpdateWavHeaderLocked();
    if (!s_bWavHookInstalled) {
        std::atexit(CloseWavAtExit);
        // The ends of a run (sdk/os.h) leave by quick_exit.
        std::at_quick_exit(CloseWavAtExit);
        s_bWavHookInstalled = true;
    }
    return true;
}

void AXHostCloseWav()
{
    OSHostInterruptGuard guard;
    CloseWavLocked();
}

void AXHostSetSoundDevice(bool bPlay)
{
    bool const bOpen = bPlay && AXHostOpenDevice();
    {
        OSHostInterruptGuard guard;
        s_bDevice = bOpen;
        s_nDeviceFrames = 0;
    }
    // Closed once the mixer no longer hands it frames.
    if (!bOpen)
        AXHostCloseDevice();
}

uint64_t AXHostGetDeviceFrames()
{
    OSHostInterruptGuard guard;
    return s_nDeviceFrames;
}

void AXHostSetMixerThread(bool bRun)
{
    bool bInit = false;
    {
        OSHostInterruptGuard guard;
        bInit = s_mixer.bInit;
    }
    OSHostSetKitThreadWanted(&s_mixerThread, bRun, bInit);
}

uint32_t AXHostMixFrames(uint32_t nFrames)
{
    OSHostInterruptGuard guard;
    if (!s_mixer.bInit)
        return 0;
    for (uint32_t i = 0; i < nFrames; ++i)
        MixFrameLocked();
    s_mixer.nClockStart += static_cast<OSTime>(nFrames) * AX_FRAME_TICKS;
    UpdateWavHeaderLocked();
    return nFrames;
}

uint32_t AXHostMixUntil(OSTime nTime)
{
    OSHostInterruptGuard guard;
    return MixDueLocked(nTime, false);
}

uint64_t AXHostGetFrameCount()
{
    OSHostInterruptGuard guard;
    return s_mixer.nFrames;
}

// ---------------------------------------------------------------------------
// Test face

void AXHostSetOutputSink(AXHostOutputSink pSink, void* pUser)
{
    OSHostInterruptGuard guard;
    s_mixer.pSink = pSink;
    s_mixer.pSinkUser = pUser;
}

uint32_t AXHostGetCommandCount()
{
    OSHostInterruptGuard guard;
    return s_mixer.nCommands;
}

bool AXHostGetCommand(uint32_t nBack, AXHostCommand* pCommand)
{
    OSHostInterruptGuard guard;
    if (pCommand == nullptr || nBack >= s_mixer.nCommands || nBack >= AX_HOST_COMMAND_LOG)
        return false;
    *pCommand = s_mixer.commands[(s_mixer.nCommands - 1 - nBack) % AX_HOST_COMMAND_LOG];
    return true;
}

void AXHostClearCommands()
{
    OSHostInterruptGuard guard;
    s_mixer.nCommands = 0;
}

bool AXHostGetVoice(uint32_t nIndex, AXPB* pBlock)
{
    if (nIndex >= AX_MAX_VOICES || pBlock == nullptr)
        return false;
    OSHostInterruptGuard guard;
    *pBlock = s_voices[nIndex].pb;
    return true;
}

AXVPB* AXHostGetVoiceRecord(uint32_t nIndex) { return nIndex < AX_MAX_VOICES ? &s_voices[nIndex] : nullptr; }

void AXHostReset()
{
    AXQuit();
    AXHostSetSoundDevice(false);
    OSHostInterruptGuard guard;
    s_mixer.pSink = nullptr;
    s_mixer.pSinkUser = nullptr;
    s_mixer.nCommands = 0;
    s_mixer.nRemoteWritten = 0;
    s_mixer.nRemoteRead = 0;
    s_mixer.nFrames = 0;
    std::memset(s_mixer.remote, 0, sizeof(s_mixer.remote));
    s_bScalarMix = false;
}

bool AXHostSetMixVector(bool bVector)
{
    OSHostInterruptGuard guard;
    if (bVector && !__builtin_cpu_supports("sse4.1"))
        return false;
    s_bScalarMix = !bVector;
    return true;
}
