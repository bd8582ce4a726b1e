/*
 * Keeps mixer settings for each voice and turns them into the gains that the voice layer plays
 * with. The setters only store values and mark the channel dirty; MIXUpdateSettings does the
 * arithmetic and passes on the result, so a change has no effect until that call. A channel takes
 * part only between MIXInitChannel and MIXReleaseChannel. Access to the shared channel table and
 * sound mode is made under an interrupt guard.
 */
#include "sdk/mix.h"

#include "sdk/ax.h"

#include <cmath>

namespace {

struct Channel {
    // Silent, centred and in front until the channel is set up.
    MIXHostChannel settings = {
        false,          0, MIX_LEVEL_SILENT, MIX_LEVEL_SILENT, MIX_LEVEL_SILENT, MIX_LEVEL_SILENT, MIX_PAN_CENTRE,
        MIX_SPAN_FRONT, 0};
    // Set by a change and cleared when MIXUpdateSettings has taken it; a channel that is not set
    // up keeps it.
    bool bDirty = false;
};

constinit Channel s_channels[AX_MAX_VOICES] = {};
constinit uint32_t s_nSoundMode = MIX_SOUND_MODE_STEREO;
// Makes the next update recompute every channel that is set up, since the pan factors depend on
// the mode.
constinit bool s_bModeChanged = false;

// The channel of a voice record of the kit's, or null.
Channel* Find(_AXVPB const* pVoice)
{
    // The index is checked before it is used for a lookup. Comparing the pointers then refuses a
    // copy of a record that merely carries a valid index.
    if (pVoice == nullptr || pVoice->index >= AX_MAX_VOICES || AXHostGetVoiceRecord(pVoice->index) != pVoice)
        return nullptr;
    return &s_channels[pVoice->index];
}

int32_t ClampLevel(int32_t nLevel) { return nLevel > MIX_LEVEL_MAX ? MIX_LEVEL_MAX : nLevel; }

uint16_t ToGain(double dGain)
{
    // Adding 0.5 before the floor rounds to nearest. The limits are applied before the cast
    // because converting an out-of-range double to uint16_t is undefined.
    double const dFixed = std::floor(dGain * AX_GAIN_UNITY + 0.5);
    return static_cast<uint16_t>(dFixed <= 0.0 ? 0.0 : (dFixed >= 65535.0 ? 65535.0 : dFixed));
}

double LevelToLinear(int32_t nLevel)
{
    // Gives true zero rather than a tiny remainder. Above it the factor is 10^(level/200), tenths
    // of a decibel: level 0 gives 1, and every 60 steps down roughly halve the amplitude.
    if (nLevel <= MIX_LEVEL_SILENT)
        return 0.0;
    return std::pow(10.0, ClampLevel(nLevel) / 200.0);
}

// Left and right factors of a pan (power-preserving; the centre in mono).
void PanFactors(int32_t nPan, double& dLeft, double& dRight)
{
    constexpr double kQuarterTurn = 1.5707963267948966;
    nPan = nPan < MIX_PAN_LEFT ? MIX_PAN_LEFT : (nPan > MIX_PAN_RIGHT ? MIX_PAN_RIGHT : nPan);
    // Halfway to MIX_PAN_RIGHT the angle is 45 degrees and both factors are about 0.7071, whose
    // squares add up to 1. Any mode but mono uses the pan.
    double const dAngle =
        s_nSoundMode == MIX_SOUND_MODE_MONO ? kQuarterTurn / 2.0 : nPan * kQuarterTurn / MIX_PAN_RIGHT;
    dLeft = std::cos(dAngle);
    dRight = std::sin(dAngle);
}

template <typename T>
void Set(_AXVPB* pVoice, T MIXHostChannel::*pField, T value)
{
    // Values are stored as given and limited only when gains are computed, so a getter returns
    // exactly what was set. A voice that Find refuses is ignored.
    OSHostInterruptGuard guard;
    if (Channel* pChannel = Find(pVoice)) {
        pChannel->settings.*pField = value;
        pChannel->bDirty = true;
    }
}

template <typename T>
T Get(_AXVPB const* pVoice, T MIXHostChannel::*pField)
{
    OSHostInterruptGuard guard;
    Channel const* pChannel = Find(pVoice);
    // An unknown voice reads as 0, which cannot be told from a setting of 0.
    return pChannel ? pChannel->settings.*pField : T{};
}

} // namespace

void MIXInit()
{
    OSHostInterruptGuard guard;
    // Only the table is reset; no gains are sent to the voices.
    for (Channel& channel : s_channels)
        channel = Channel{};
    s_nSoundMode = MIX_SOUND_MODE_STEREO;
    s_bModeChanged = false;
}

void MIXQuit() { MIXInit(); }

void MIXInitChannel(_AXVPB* pVoice, uint32_t nMode, int32_t nInput, int32_t nAuxA, int32_t nAuxB, int32_t nAuxC,
                    int32_t nPan, int32_t nSpan, int32_t nFader)
{
    OSHostInterruptGuard guard;
    Channel* pChannel = Find(pVoice);
    if (pChannel == nullptr)
        return;
    // The one place that sets bInitialized. All settings are replaced, including values set before
    // this call.
    pChannel->settings = {true, nMode, nInput, nAuxA, nAuxB, nAuxC, nPan, nSpan, nFader};
    pChannel->bDirty = true;
}

void MIXReleaseChannel(_AXVPB* pVoice)
{
    OSHostInterruptGuard guard;
    // The other settings stay readable, but later changes no longer reach the voice until the
    // channel is set up again.
    if (Channel* pChannel = Find(pVoice))
        pChannel->settings.bInitialized = false;
}

void MIXSetInput(_AXVPB* pVoice, int32_t nLevel) { Set(pVoice, &MIXHostChannel::nInput, nLevel); }

void MIXAdjustInput(_AXVPB* pVoice, int32_t nDelta)
{
    OSHostInterruptGuard guard;
    if (Channel* pChannel = Find(pVoice)) {
        // Read and written under one guard, which a separate get and set would not give. The sum
        // is not limited, so raising past MIX_LEVEL_MAX and lowering by the same amount returns to
        // the starting level.
        pChannel->settings.nInput += nDelta;
        pChannel->bDirty = true;
    }
}

int32_t MIXGetInput(_AXVPB const* pVoice) { return Get(pVoice, &MIXHostChannel::nInput); }
void MIXSetPan(_AXVPB* pVoice, int32_t nPan) { Set(pVoice, &MIXHostChannel::nPan, nPan); }
int32_t MIXGetPan(_AXVPB const* pVoice) { return Get(pVoice, &MIXHostChannel::nPan); }
void MIXSetSPan(_AXVPB* pVoice, int32_t nSpan) { Set(pVoice, &MIXHostChannel::nSpan, nSpan); }
int32_t MIXGetSPan(_AXVPB const* pVoice) { return Get(pVoice, &MIXHostChannel::nSpan); }
void MIXSetFader(_AXVPB* pVoice, int32_t nLevel) { Set(pVoice, &MIXHostChannel::nFader, nLevel); }
int32_t MIXGetFader(_AXVPB const* pVoice) { return Get(pVoice, &MIXHostChannel::nFader); }
void MIXSetAuxA(_AXVPB* pVoice, int32_t nLevel) { Set(pVoice, &MIXHostChannel::nAuxA, nLevel); }
void MIXSetAuxB(_AXVPB* pVoice, int32_t nLevel) { Set(pVoice, &MIXHostChannel::nAuxB, nLevel); }
void MIXSetAuxC(_AXVPB* pVoice, int32_t nLevel) { Set(pVoice, &MIXHostChannel::nAuxC, nLevel); }

void MIXMute(_AXVPB* pVoice)
{
    OSHostInterruptGuard guard;
    if (Channel* pChannel = Find(pVoice)) {
        // Muting is a bit beside the levels, so MIXUnMute brings back the old mix, including
        // changes made meanwhile.
        pChannel->settings.nMode |= MIX_MODE_MUTE;
        pChannel->bDirty = true;
    }
}

void MIXUnMute(_AXVPB* pVoice)
{
    OSHostInterruptGuard guard;
    if (Channel* pChannel = Find(pVoice)) {
        pChannel->settings.nMode &= ~MIX_MODE_MUTE;
        pChannel->bDirty = true;
    }
}

void MIXSetSoundMode(uint32_t nMode)
{
    OSHostInterruptGuard guard;
    nMode = nMode > MIX_SOUND_MODE_DPL2 ? MIX_SOUND_MODE_STEREO : nMode;
    // The flag stays set until an update, even if the mode is switched back before then.
    s_bModeChanged = s_bModeChanged || nMode != s_nSoundMode;
    s_nSoundMode = nMode;
}

uint32_t MIXGetSoundMode()
{
    OSHostInterruptGuard guard;
    return s_nSoundMode;
}

void MIXUpdateSettings()
{
    OSHostInterruptGuard guard;
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) {
        Channel& channel = s_channels[i];
        MIXHostChannel const& settings = channel.settings;
        if (!settings.bInitialized || !(channel.bDirty || s_bModeChanged))
            continue;
        channel.bDirty = false;
        bool const bMuted = (settings.nMode & MIX_MODE_MUTE) != 0;
        // Adding levels multiplies their factors: -100 and -100 give -200, a factor of 0.1, if
        // that is still above MIX_LEVEL_SILENT. The upper limit applies to the sum, so a low fader
        // can offset an input above the maximum.
        double const dMain = bMuted ? 0.0 : LevelToLinear(settings.nInput + settings.nFader);
        double dLeft = 0.0;
        double dRight = 0.0;
        PanFactors(settings.nPan, dLeft, dRight);
        // Starts zeroed, so fields not filled in below are passed on as 0.
        AXPBMIX mix = {};
        mix.vL = ToGain(dMain * dLeft);
        mix.vR = ToGain(dMain * dRight);
        // The auxiliary sends follow the pan after the input level; their
        // own fader is the channel's unless sent before it.
        auto const aux = [&](int32_t nLevel, uint32_t nPreFader, uint16_t& vL, uint16_t& vR) {
            // With input -20, send -40 and fader -60 the level is -120, or -60 when the pre-fader
            // bit drops the fader.
            int32_t const nFader = (settings.nMode & nPreFader) ? 0 : settings.nFader;
            double const dAux = bMuted ? 0.0 : LevelToLinear(settings.nInput + nLevel + nFader);
            vL = ToGain(dAux * dLeft);
            vR = ToGain(dAux * dRight);
        };
        aux(settings.nAuxA, MIX_MODE_AUXA_PREFADER, mix.vAuxAL, mix.vAuxAR);
        aux(settings.nAuxB, MIX_MODE_AUXB_PREFADER, mix.vAuxBL, mix.vAuxBR);
        aux(settings.nAuxC, MIX_MODE_AUXC_PREFADER, mix.vAuxCL, mix.vAuxCR);
        AXSetVoiceMix(AXHostGetVoiceRecord(i), &mix);
    }
    // Cleared after the loop because each channel tests it. Channels not set up miss nothing:
    // MIXInitChannel marks them dirty.
    s_bModeChanged = false;
}

bool MIXHostGetChannel(_AXVPB const* pVoice, MIXHostChannel* pChannel)
{
    OSHostInterruptGuard guard;
    Channel const* pFound = Find(pVoice);
    if (pFound == nullptr || pChannel == nullptr)
        return false;
    *pChannel = pFound->settings;
    return true;
}

// Uses the same conversion as the update, so expected gains can be compared exactly; it touches no
// shared state and needs no guard.
uint16_t MIXHostLevelToGain(int32_t nLevel) { return ToGain(LevelToLinear(nLevel)); }
