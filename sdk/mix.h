#pragma once
// The kit's mixer-channel library on this host: a level, pan, span, fader
// and auxiliary sends for each voice, turned into the voice's television mix
// (AXSetVoiceMix, sdk/ax.h) by MIXUpdateSettings, which the program calls
// once per audio frame from its AX callback.
//
// Levels are in tenths of a decibel: 0 is unity, -960 or less is silence,
// at most +60. The gain of a level is 10^(level / 200) in 1.15 fixed point.
// A channel's heard level is input + fader.
//
// Pan runs from 0 (left) to 127 (right), 64 the centre; values outside are
// taken as the nearer bound. The pan law keeps the power: left gain
// cos(pan / 127 x pi / 2), right gain sin(pan / 127 x pi / 2). Span (0 rear
// to 127 front) feeds the surround output, which this host does not play.
// In the mono sound mode the pan is not applied: both sides get the centre
// gain cos(pi / 4).
//
// A voice's mix is written only when its channel's settings changed since
// the last update, or the sound mode did. MIXReleaseChannel hands the voice
// back to its owner: the channel's settings are still taken (a call on a
// released channel is tolerated) but reach the voice only after the next
// MIXInitChannel.
#include <cstdint>

struct _AXVPB;

// Sound modes (MIXSetSoundMode).
constexpr uint32_t MIX_SOUND_MODE_MONO = 0;
constexpr uint32_t MIX_SOUND_MODE_STEREO = 1;
constexpr uint32_t MIX_SOUND_MODE_SURROUND = 2;
constexpr uint32_t MIX_SOUND_MODE_DPL2 = 3;

// Levels and pans.
constexpr int32_t MIX_LEVEL_SILENT = -960;
constexpr int32_t MIX_LEVEL_MAX = 60;
constexpr int32_t MIX_PAN_LEFT = 0;
constexpr int32_t MIX_PAN_CENTRE = 64;
constexpr int32_t MIX_PAN_RIGHT = 127;
constexpr int32_t MIX_SPAN_FRONT = 127;

// Channel mode bits (MIXInitChannel): auxiliary sends before the fader, and
// muting; recorded, the mute bit also silences the channel.
constexpr uint32_t MIX_MODE_AUXA_PREFADER = 0x1;
constexpr uint32_t MIX_MODE_AUXB_PREFADER = 0x2;
constexpr uint32_t MIX_MODE_AUXC_PREFADER = 0x4;
constexpr uint32_t MIX_MODE_MUTE = 0x8;

// Brings up the channel table in the stereo mode: every channel released,
// silent (input and sends -960, fader 0), pan 64, span 127.
void MIXInit();
void MIXQuit();

// Sets up the channel of a voice and takes the voice's mix over.
void MIXInitChannel(_AXVPB* pVoice, uint32_t nMode, int32_t nInput, int32_t nAuxA, int32_t nAuxB, int32_t nAuxC,
                    int32_t nPan, int32_t nSpan, int32_t nFader);
// Hands the voice's mix back to its owner (see above).
void MIXReleaseChannel(_AXVPB* pVoice);

void MIXSetInput(_AXVPB* pVoice, int32_t nLevel);
void MIXAdjustInput(_AXVPB* pVoice, int32_t nDelta);
int32_t MIXGetInput(_AXVPB const* pVoice);
void MIXSetPan(_AXVPB* pVoice, int32_t nPan);
int32_t MIXGetPan(_AXVPB const* pVoice);
void MIXSetSPan(_AXVPB* pVoice, int32_t nSpan);
int32_t MIXGetSPan(_AXVPB const* pVoice);
void MIXSetFader(_AXVPB* pVoice, int32_t nLevel);
int32_t MIXGetFader(_AXVPB const* pVoice);
void MIXSetAuxA(_AXVPB* pVoice, int32_t nLevel);
void MIXSetAuxB(_AXVPB* pVoice, int32_t nLevel);
void MIXSetAuxC(_AXVPB* pVoice, int32_t nLevel);
void MIXMute(_AXVPB* pVoice);
void MIXUnMute(_AXVPB* pVoice);

void MIXSetSoundMode(uint32_t nMode);
uint32_t MIXGetSoundMode();

// Writes the television mix of every channel whose settings changed.
void MIXUpdateSettings();

// ---------------------------------------------------------------------------
// Test face

// A channel's settings as last set.
struct MIXHostChannel {
    bool bInitialized; // after MIXInitChannel, until MIXReleaseChannel
    uint32_t nMode;
    int32_t nInput;
    int32_t nAuxA, nAuxB, nAuxC;
    int32_t nPan;
    int32_t nSpan;
    int32_t nFader;
};
// False for a voice the kit does not know.
bool MIXHostGetChannel(_AXVPB const* pVoice, MIXHostChannel* pChannel);
// The 1.15 gain of a level in tenths of a decibel (0 at or below -960).
uint16_t MIXHostLevelToGain(int32_t nLevel);
