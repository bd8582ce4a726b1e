#pragma once
// The console half of the audio service: brings up the kit's audio
// libraries (AI, AX, MIX), owns the 32 voices, turns a logical channel into
// a running voice and keeps its level, pan and rate current (the eAudio::
// operations of eAudioPlatform.cpp), routes channels to a remote's speaker
// and feeds the speakers from a periodic alarm.
//
// Mixer level and pan from the four corner weights w1..w4 (listener's
// front-left, front-right, back-left, back-right) and the volume v:
//   level = trunc(1000 x (total x v)^0.1 - 1000), tenths of a dB, the power
//           taken in double with the float 0.1 as exponent and rounded to
//           float before the multiply and add (full volume 0, half -66);
//   pan   = trunc(127 x (0.5 + (w2 + w4) - (w1 + w3))), kept in 0..127.
#include "sdk/ax.h"
#include "sdk/os.h"
#include "sdk/wenc.h"

#include <cstdint>

class eAudioChannel;
class eSoundData;
struct mOCS;

class eAudioPlatform {
public:
    static constexpr int s_nNumVoices = 32;
    // The speakers are fed 150 times a second, 40 samples each.
    static constexpr int64_t s_nSpeakerPeriodNs = 6666667;
    static constexpr int s_nSpeakerSamples = 40;
    static constexpr int s_nZeroBufferSize = 256;

    struct eAudioPlatformChannel {
        enum : uint32_t { FLAG_IN_USE = 0x1, FLAG_STREAMED = 0x2 };
        // Acquired at start-up, priority 1; null while a request of higher
        // priority (a movie's sound) has taken it: the record is then silent
        // and acquires a voice again when it is next started.
        AXVPB* m_pVoice;
        uint32_t m_nFlags;
    };

    // One remote's speaker encoder.
    struct eRemoteSpeakerInfo {
        WENCInfo m_encoder;
        // When set, the next encode starts afresh and clears it (nothing
        // sets it: encoding always continues).
        uint8_t m_nRestart;
    };

    // Brings up the service: eAudio::Initialize with no grace time, the
    // kit, the output mode from the console's setting, the voices, the zero
    // buffer, the streamer and its buffers, the frame callback and the
    // speaker alarm. True.
    static bool Initialize();
    // Frees the stream buffers.
    static void Uninitialize();

    // Sets up a voice: ADPCM parameters, current, end and loop addresses in
    // nibbles, looping, stream type, rate ratio (not clamped) and remote
    // (-1: the television). One-shot voices loop into the zero buffer.
    static void InitializeVoice(AXVPB* pVoice, AXPBADPCM const* pAdpcm, int nCurrentAddr, int nEndAddr, int nLoopAddr,
                                bool bLooping, bool bStreamed, float fRatio, int nRemote);
    // The speaker alarm's handler: 40 samples of each remote's mix, encoded
    // and sent to the remotes whose speaker is on.
    static void UpdateRemoteSpeaker(OSAlarm* pAlarm, OSContext* pContext);

    // The corner weights of a positional sound at pPosition with the
    // distances of pData, over the listeners: each corner keeps its largest
    // value.
    static void GetPositionalWeights(float const* pPosition, eSoundData const& data, int nListeners,
                                     mOCS const* pListeners, float weights[4]);
    // The mixer level (tenths of a dB) and pan (0..127) of the weights at
    // a volume.
    static int GetLevel(float const weights[4], float fVolume);
    static int GetPan(float const weights[4]);

    // The kit's callback for a voice taken from record pVoice->userContext:
    // the record lets go of the voice and its mixer channel.
    static void VoiceTaken(void* pVoice);

    static eAudioPlatformChannel s_channels[s_nNumVoices];
    // 256 zero bytes; one-shot voices loop here.
    static uint8_t* s_pZeroBuffer;
    static OSAlarm s_remoteSpeakerUpdateAlarm;
    static eRemoteSpeakerInfo s_remoteSpeakerInfo[4];
};

// The kit's per-audio-frame callback: MIXUpdateSettings.
void eAudioAXCallback();
