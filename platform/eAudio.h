#pragma once
// The static sound service: a fixed array of logical channels in four
// contiguous groups, each group with three volume faders. PlaySound picks
// the group from the kind of sound data and a free channel inside it and
// returns the channel's index; later control (stop, pause, resume,
// frequency offset) addresses channels by that index, by sound data or by
// group. Once a frame Update starts the world's audible sounds, advances the
// faders and runs each channel's state machine, which reaches the console
// voices only through the platform half (PlayChannel, StopChannel,
// SetChannelVolume, SetChannelFrequency, in eAudioPlatform.cpp), and lets
// the stream feeder run (PlatformUpdate, eAudioStreamer.cpp).
//
// Everything here runs on the main thread; the stream reader and the
// speaker alarm never touch the channels.
#include "core/cHandle.h"
#include "core/cTimeValue.h"

#include <cstdint>

class cInStream;
class cMemPool;
class cOutStream;
class eSound;
class eSoundData;
class eWorld;
struct mOCS;

// A volume factor moving towards a target.
class eAudioFader {
public:
    constexpr eAudioFader() = default;

    // Ramps to fTarget in time t: a positive ramp time when rising, negative
    // when falling; with t = 0 the value is the target at once (the fader
    // stays active until its next update reports completion).
    void RampTo(float fTarget, cTimeValue t);
    // Advances by dt; true when the fade completed in this call.
    bool Update(cTimeValue dt);

    // Moving towards the target.
    bool m_bActive = false;
    // 0..1.
    float m_fValue = 1.0f;
    float m_fTarget = 1.0f;
    // Its magnitude is the time of a full swing (rising: from 0 to the
    // target; falling: from 1 to the target); 0: jump.
    cTimeValue m_rampTime = 0;
};

// A contiguous, inclusive range of channels and its faders.
class eAudioGroup {
public:
    enum eFader : int {
        FADER_PROFILE = 0, // the player's setting; never reset, not in snapshots
        FADER_GAME1 = 1,   // set by the game; reset by eAudio::Reset
        FADER_GAME2 = 2,
        NUM_FADERS = 3,
    };

    constexpr eAudioGroup() = default;

    // The lowest free channel of the range, or -1; with an instance limit
    // nLimit above 0, also -1 as soon as nLimit occupied channels of the
    // range play the given data.
    int FindAvailableChannel(int nLimit, cHandleT<eSoundData> soundData) const;

    int m_nFirstChannel = 0;
    int m_nLastChannel = -1;
    eAudioFader m_faders[NUM_FADERS];
};

// One logical channel and its state machine.
class eAudioChannel {
public:
    enum : uint32_t {
        CHANNEL_PLAYING = 0x001,    // active; updated every frame
        CHANNEL_SUSPENDED = 0x002,  // a pause completed: no voice, the rest kept
        CHANNEL_START = 0x004,      // the voice starts at the next update
        CHANNEL_PAUSING = 0x008,    // fading out towards suspended
        CHANNEL_STOPPING = 0x010,   // fading out towards a stop
        CHANNEL_POSITIONAL = 0x080, // panned and attenuated by its sound's position
        CHANNEL_REMOTE = 0x100,     // routed to the speaker of m_nRemote
    };

    // Releases the voice and cuts the sound's link (a bound one-shot sound
    // is switched off); the channel becomes free.
    void Stop();
    // One frame of dt with the group's volume and the listener frames.
    void Update(cTimeValue dt, float fGroupVolume, int nListeners, mOCS const* pListeners);

    // Playing or suspended.
    bool IsOccupied() const { return (m_nFlags & (CHANNEL_PLAYING | CHANNEL_SUSPENDED)) != 0; }
    // The length in ticks of the channel's sound data at its pitch.
    int GetLength() const;

    uint32_t m_nFlags = 0;
    // The play position; the start offset when the voice starts.
    cTimeValue m_position = 0;
    // Start, stop and pause fades.
    eAudioFader m_fade;
    // The fade target a pause saved for the resume.
    float m_fResumeTarget = 1.0f;
    float m_fPitch = 1.0f;
    // Added to the pitch; -1..1, looping sounds only.
    float m_fFrequencyOffset = 0.0f;
    // 0..1.
    float m_fVolumeOffset = 1.0f;
    // The remote whose speaker plays the sound, 0..3, or -1.
    int m_nRemote = -1;
    // The world sound that owns the channel, or null.
    eSound* m_pSound = nullptr;
    cHandleT<eSoundData> m_soundData;
    // The console voice number + 1; 0 without a voice.
    int m_nVoice = 0;
};

class eAudio {
public:
    enum eGroup : int {
        GROUP_STREAM = 0,    // streamed data, two channels used in turn
        GROUP_VOICEOVER = 1, // data whose IsVoiceOver answers true
        GROUP_SOUND = 2,     // other sounds started as non-positional
        GROUP_SOUND3D = 3,   // other sounds started as positional
        NUM_GROUPS = 4,
    };
    enum eOutputMode : int { OUTPUT_MONO = 1, OUTPUT_STEREO = 2 };

    // Stores the grace time, lays out the groups from the engine
    // configuration (2, 2, 4, 24 channels without one; a negative count
    // counts as 0) and allocates the channels from the global pool. False
    // only when that allocation fails. Once, at start-up.
    static bool Initialize(cTimeValue extraPlayTime);

    // Starts a sound: the sound data, the world sound or null, the fade-in
    // time, the start offset, positional or not, the pitch and the remote
    // (-1 for the television). The channel's index, or -1 when nothing was
    // started (data gone, no length, no free channel, instance limit). The
    // voice starts at the next Update.
    static int PlaySound(cHandleT<eSoundData> soundData, eSound* pSound, cTimeValue fadeIn, cTimeValue startOffset,
                         bool bPositional, float fPitch, int nRemote);
    // Stops a channel, fading out over t (t <= 0: at once).
    static void StopSound(int nChannel, cTimeValue t);
    // Stops every occupied channel playing the data.
    static void StopSound(cHandleT<eSoundData> soundData, cTimeValue t);
    static void StopGroup(eGroup group, cTimeValue t);
    // Every occupied channel, at once.
    static void StopAllSounds();

    // Fades the group's channels out over t into the suspended state.
    static void PauseGroup(eGroup group, cTimeValue t);
    // Fades them back in over t; suspended ones start again from their
    // positions.
    static void ResumeGroup(eGroup group, cTimeValue t);
    // Nested: the first call silences every channel at once.
    static void PauseAllSounds();
    // Resumes every channel only when the nesting count becomes exactly 0.
    static void ResumeAllSounds();

    // Ramps a group's fader to fVolume (clamped to 0..1) in t.
    static void SetGroupVolume(eGroup group, eAudioGroup::eFader fader, float fVolume, cTimeValue t);
    // The fader's current value.
    static float GetGroupVolume(eGroup group, eAudioGroup::eFader fader);

    // Stores a channel's frequency offset, clamped to -1..1; ignored for a
    // free channel and, unless 0, for a sound that does not loop. It reaches
    // the voice at the channel's next update.
    static void SetSoundFrequencyOffset(int nChannel, float fOffset, bool bSmooth);
    // Whether the channel is occupied.
    static bool IsPlayingSound(int nChannel);

    // Faders 1 and 2 of every group back to full volume.
    static void Reset();
    // Stops at once every channel whose sound data or sound goes with the pool.
    static void OnMemPoolReset(cMemPool const* pPool, unsigned int nFlags);

    // One frame: the world's audible sounds start, the faders move, every
    // channel updates, the stream feeder runs. No listeners means one, the
    // identity frame.
    static void Update(cTimeValue dt, int nListeners, mOCS const* pListeners, eWorld* pWorld);

    // The snapshot of the game faders and the non-positional, unbound
    // sounds, bit-packed.
    static void Write(cOutStream& stream);
    // Stops everything and restores a snapshot (outside input: a stream
    // that runs out reads as zeros and ends the list).
    static void Read(cInStream& stream);

    // The platform half (eAudioPlatform.cpp).
    static void SetOutputMode(eOutputMode mode);
    // Starts a console voice for the channel; its number + 1, 0 on failure.
    static int PlayChannel(eAudioChannel const* pChannel, float fVolume, float fPitch, int nListeners,
                           mOCS const* pListeners);
    static void StopChannel(eAudioChannel const* pChannel);
    static void SetChannelVolume(eAudioChannel const* pChannel, float fVolume, int nListeners, mOCS const* pListeners);
    // The playback rate ratio, clamped to 1/512..4.
    static void SetChannelFrequency(eAudioChannel const* pChannel, float fRatio);
    // The stream feeder (eAudioStreamer.cpp).
    static void PlatformUpdate();

    // The sum of the group sizes.
    static int s_nChannels;
    static eAudioChannel* s_channels;
    static eAudioGroup s_groups[NUM_GROUPS];
    // Added to a one-shot sound's length before its channel is freed.
    static cTimeValue s_extraPlayTime;
    // 0 or 1: the stream channel the next streamed sound takes.
    static int s_nNextStreamChannel;
    // Nesting depth of PauseAllSounds.
    static int s_nAllPausedCount;
    // On every group; 0 while a cinematic is skipped.
    static float s_fMasterVolume;

private:
    // Room for s_nChannels sounds, beside the channels.
    static eSound** s_ppAudible;
    // Channels the array has room for.
    static int s_nCapacity;
    // Stops one channel, fading over t.
    static void StopChannelIndex(int nChannel, cTimeValue t);
    // Pauses / resumes one occupied channel, fading over t.
    static void PauseChannel(eAudioChannel& channel, cTimeValue t);
    static void ResumeChannel(eAudioChannel& channel, cTimeValue t);
    static bool IsValidChannel(int nChannel) { return nChannel >= 0 && nChannel < s_nChannels; }
};

// The length in ticks of nLength ticks at pitch fPitch, in single precision;
// saturated where the pitch makes it infinite or out of range (pitch <= 0).
int eAudioLength(cTimeValue length, float fPitch);
