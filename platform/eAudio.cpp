/*
 * Runs the logical channels that stand between the game's calls and the console voices. Play,
 * pause, resume and fading stop calls only set flags and aim a channel's fade; the channel's next
 * update acts on them and starts or releases the voice. A stop without a fade time is the
 * exception and frees the channel at once. The state is static and shared, so Initialize has to
 * lay out the groups first; until then every group is empty and nothing can be started. Write and
 * Read mirror each other field by field and have to change together.
 */
#include "platform/eAudio.h"

#include "core/cInStream.h"
#include "core/cMemAllocator.h"
#include "core/cMemPool.h"
#include "core/cObject.h"
#include "core/cOutStream.h"
#include "core/cSaturate.h"
#include "math/mOCS.h"
#include "platform/eConfigBase.h"
#include "platform/eSound.h"
#include "platform/eSoundData.h"
#include "world/eWorld.h"

#include <new>

namespace {

// A stream's fade-out while the next stream starts on the other channel.
constexpr int kStreamCrossFade = 3 * cTimeValue::TICKS_PER_SECOND;
// Group sizes without an engine configuration.
constexpr int kDefaultGroupSizes[eAudio::NUM_GROUPS] = {2, 2, 4, 24};
// Four bits hold 0..15, so NUM_GROUPS may grow to 16 before the snapshot layout has to change.
constexpr int kSnapshotGroupBits = 4;

// v clamped to lo..hi; NaN gives lo.
float Clamp(float v, float lo, float hi)
{
    // Negated on purpose: a comparison with NaN is false, so NaN ends here, while a plain v < lo
    // would let it through to the next line, which would return hi.
    if (!(v > lo))
        return lo;
    return v < hi ? v : hi;
}

// A positive ticks modulo; the sound's length is positive wherever used.
int Wrap(int nPosition, int nLength)
{
    // The remainder takes the sign of nPosition: with length 100, 250 gives 50, but -30 gives -30
    // and needs the length added to become 70.
    int const n = nPosition % nLength;
    return n < 0 ? n + nLength : n;
}

} // namespace

int eAudio::s_nChannels = 0;
eAudioChannel* eAudio::s_channels = nullptr;
// Points into the same block as s_channels, so it is never freed on its own.
eSound** eAudio::s_ppAudible = nullptr;
int eAudio::s_nCapacity = 0;
constinit eAudioGroup eAudio::s_groups[eAudio::NUM_GROUPS];
constinit cTimeValue eAudio::s_extraPlayTime = 0;
int eAudio::s_nNextStreamChannel = 0;
int eAudio::s_nAllPausedCount = 0;
float eAudio::s_fMasterVolume = 1.0f;

int eAudioLength(cTimeValue length, float fPitch)
{
    // A higher pitch plays faster and so shortens the sound: 600 ticks become 300 at pitch 2 and
    // 1200 at pitch 0.5, apart from float rounding.
    float const fTicks = (1.0f / fPitch) * (static_cast<float>(length.m_nTicks) * cTimeValue::SECONDS_PER_TICK) *
        static_cast<float>(cTimeValue::TICKS_PER_SECOND);
    return cTruncSat<int>(fTicks);
}

// ---------------------------------------------------------------------------
// Faders and groups

void eAudioFader::RampTo(float fTarget, cTimeValue t)
{
    m_fTarget = fTarget;
    // The sign of the ramp time records the direction for Update. Equal values count as falling,
    // and the first update then snaps the value back to the target.
    m_rampTime = m_fValue < fTarget ? t.m_nTicks : -t.m_nTicks;
    m_bActive = true;
    if (t.m_nTicks == 0)
        m_fValue = fTarget;
}

// Moves the value by a share of the full swing, not of the remaining distance, so a fade that
// begins part way ends early. Rising to 1 over 100 ticks, a step of 10 adds 0.1; from 0.4 the
// target is reached after about 60 ticks.
bool eAudioFader::Update(cTimeValue dt)
{
    if (!m_bActive)
        return false;
    // A jump still reports completion once, which is what lets a pause with time 0 reach the
    // suspended state. It also keeps the zero out of the division below.
    if (m_rampTime.m_nTicks == 0) {
        m_fValue = m_fTarget;
        m_bActive = false;
        return true;
    }
    float const k = static_cast<float>(dt.m_nTicks) / static_cast<float>(m_rampTime.m_nTicks);
    bool bDone;
    if (m_rampTime.m_nTicks > 0) {
        m_fValue += m_fTarget * k;
        bDone = m_fValue >= m_fTarget;
    } else {
        // k is negative here, so this subtracts: falling to 0.5 over 100 ticks, a step of 10 takes
        // away 0.05.
        m_fValue += (1.0f - m_fTarget) * k;
        bDone = m_fValue <= m_fTarget;
    }
    if (!bDone)
        return false;
    // The last step usually overshoots, so the exact target is stored.
    m_fValue = m_fTarget;
    m_bActive = false;
    return true;
}

int eAudioGroup::FindAvailableChannel(int nLimit, cHandleT<eSoundData> soundData) const
{
    if (nLimit <= 0) {
        for (int i = m_nFirstChannel; i <= m_nLastChannel; ++i)
            if (!eAudio::s_channels[i].IsOccupied())
                return i;
        return -1;
    }
    // With a limit the whole range has to be counted before a channel may be given out. Walking
    // downwards lets each free channel replace the previous one, so the lowest remains. With limit
    // 2, the second match returns -1 even if a free channel was already seen.
    int nFree = -1;
    int nPlaying = 0;
    for (int i = m_nLastChannel; i >= m_nFirstChannel; --i) {
        eAudioChannel const& channel = eAudio::s_channels[i];
        if (!channel.IsOccupied()) {
            nFree = i;
        } else if (channel.m_soundData == soundData && ++nPlaying >= nLimit) {
            return -1;
        }
    }
    return nFree;
}

// ---------------------------------------------------------------------------
// Channels

int eAudioChannel::GetLength() const
{
    eSoundData const* pData = m_soundData.Get();
    return pData ? eAudioLength(pData->m_length, m_fPitch) : 0;
}

void eAudioChannel::Stop()
{
    // The voice is released while m_nVoice still names it; the number is cleared only at the end.
    eAudio::StopChannel(this);
    if (eSound* pSound = m_pSound) {
        // The link is cut on both sides before the sound's flags change, so that call already sees
        // a sound without a channel.
        m_pSound = nullptr;
        pSound->m_nChannel = -1;
        eSoundData const* pData = m_soundData.Get();
        if (pData && !pData->m_bLooping)
            pSound->SetSoundFlagsOnOff(0, eSound::FLAG_ON);
    }
    // The positional and remote flags may stay, since PlaySound sets or clears both for the next
    // sound.
    m_nFlags &= ~(CHANNEL_PLAYING | CHANNEL_SUSPENDED | CHANNEL_START | CHANNEL_PAUSING | CHANNEL_STOPPING);
    m_position = 0;
    m_soundData = cHandleT<eSoundData>();
    m_nVoice = 0;
}

// Picks one action per frame from the flags and the fade, then applies volume and pitch and moves
// the position. The order of the tests matters: a pause comes before a pending start, so a channel
// paused before its first update is suspended without ever getting a voice.
void eAudioChannel::Update(cTimeValue dt, float fGroupVolume, int nListeners, mOCS const* pListeners)
{
    if (!(m_nFlags & CHANNEL_PLAYING))
        return;
    eSoundData const* pData = m_soundData.Get();
    // The handle no longer leads to sound data, so there is neither a length nor a volume to go on
    // with.
    if (!pData) {
        Stop();
        return;
    }
    // True only in the frame in which the fade ends. The end of a fade-in is ignored, as only the
    // pause and stop branches look at it.
    bool const bDone = m_fade.Update(dt);
    bool bNeedStart = false, bNeedVolume = false;
    // In the same unit as m_position: ticks at the channel's pitch, without the frequency offset.
    // The end test below adds the grace time in 64 bits because a saturated length plus that time
    // would overflow an int.
    int const nLength = eAudioLength(pData->m_length, m_fPitch);
    if (m_nFlags & CHANNEL_PAUSING) {
        if (bDone) {
            // Only the voice goes. Sound data, position and sound link stay, so the channel
            // remains occupied and can be resumed.
            eAudio::StopChannel(this);
            m_nVoice = 0;
            m_nFlags = (m_nFlags | CHANNEL_SUSPENDED) & ~(CHANNEL_PLAYING | CHANNEL_PAUSING);
        } else {
            bNeedVolume = true;
        }
    } else if ((m_nFlags & CHANNEL_STOPPING) && bDone) {
        Stop();
    } else if (!pData->m_bLooping &&
               int64_t{m_position.m_nTicks} > int64_t{nLength} + eAudio::s_extraPlayTime.m_nTicks) {
        // The one-shot sound has ended.
        Stop();
    } else if (m_nFlags & CHANNEL_START) {
        bNeedStart = true;
    } else {
        bNeedVolume = true;
    }

    float const fSoundVolume = m_pSound ? m_pSound->m_fVolume : 1.0f;
    // The factors multiply: group 0.5, offset 1, data 0.8, fade 0.5 and sound 1 give 0.2.
    float const fVolume = fGroupVolume * m_fVolumeOffset * pData->m_fVolume * m_fade.m_fValue * fSoundVolume;
    if (bNeedStart) {
        // The voice starts before the position moves on, so it begins exactly at the stored
        // offset. If it returns 0, the channel still counts as playing and a one-shot frees itself
        // when its time is over.
        m_nVoice = eAudio::PlayChannel(this, fVolume, m_fPitch, nListeners, pListeners);
        m_nFlags = (m_nFlags | CHANNEL_PLAYING) & ~(CHANNEL_SUSPENDED | CHANNEL_START | CHANNEL_STOPPING);
    }
    // A channel just stopped or suspended leaves before the position advances; a resume therefore
    // continues from where the pause completed.
    if (!(m_nFlags & CHANNEL_PLAYING))
        return;
    if (bNeedVolume) {
        eAudio::SetChannelVolume(this, fVolume, nListeners, pListeners);
        eAudio::SetChannelFrequency(this, m_fPitch + m_fFrequencyOffset);
    }
    m_position += dt;
    // Keeps a looping position within 0..nLength-1 however long the sound runs; the length test
    // keeps a zero out of the modulo. A one-shot is not wrapped, because its end is found by
    // running past its length.
    if (pData->m_bLooping && nLength > 0)
        m_position = Wrap(m_position.m_nTicks, nLength);
}

// ---------------------------------------------------------------------------
// The service

bool eAudio::Initialize(cTimeValue extraPlayTime)
{
    s_extraPlayTime = extraPlayTime;
    eConfigBase const* pConfig = eConfigBase::s_pInstance;
    int const sizes[NUM_GROUPS] = {
        pConfig ? pConfig->m_nStreamChannels : kDefaultGroupSizes[0],
        pConfig ? pConfig->m_nStreamChannels : kDefaultGroupSizes[1],
        pConfig ? pConfig->m_nSoundChannels : kDefaultGroupSizes[2],
        pConfig ? pConfig->m_nAltSoundChannels : kDefaultGroupSizes[3],
    };
    int nTotal = 0;
    for (int g = 0; g < NUM_GROUPS; ++g) {
        // A negative count from the configuration would overlap the groups
        // and make the total negative: it counts as 0.
        int const nSize = sizes[g] > 0 ? sizes[g] : 0;
        // Sizes 2, 2, 4 and 24 give the ranges 0..1, 2..3, 4..7 and 8..31, 32 in total. A size of
        // 0 puts the last channel just before the first, so loops over the group do nothing.
        s_groups[g].m_nFirstChannel = nTotal;
        s_groups[g].m_nLastChannel = nTotal + nSize - 1;
        nTotal += nSize;
    }
    // The channels, then the list of audible sounds Update fills. A later
    // call (the host starts up again in one process) keeps an array that is
    // large enough: the global pool does not take memory back.
    if (nTotal > s_nCapacity) {
        // Pointers and capacity are cleared before the new allocation, so a failure leaves nothing
        // pointing at the old block and a later call tries again.
        cMemPool::FreeToOwner(s_channels);
        s_channels = nullptr;
        s_ppAudible = nullptr;
        s_nCapacity = 0;
        cMemPool* pGlobal = cMemPool::s_pGlobalPool;
        cMemAllocator* pAllocator = pGlobal ? pGlobal->GetAllocator() : nullptr;
        // One block holds both arrays. The pointers can follow the channels directly because a
        // channel itself contains a pointer, so its size and alignment suit them.
        size_t const nChannelBytes = sizeof(eAudioChannel) * static_cast<size_t>(nTotal);
        size_t const nBytes = nChannelBytes + sizeof(eSound*) * static_cast<size_t>(nTotal);
        void* pBlock = pAllocator && nBytes <= UINT32_MAX
            ? pAllocator->Malloc(static_cast<unsigned int>(nBytes), alignof(eAudioChannel), __FILE__, __LINE__)
            : nullptr;
        if (!pBlock) {
            // No channels: every group is empty.
            for (eAudioGroup& group : s_groups) {
                group.m_nFirstChannel = 0;
                group.m_nLastChannel = -1;
            }
            // With a count of 0, IsValidChannel rejects every index.
            s_nChannels = 0;
            return false;
        }
        s_channels = static_cast<eAudioChannel*>(pBlock);
        s_ppAudible = reinterpret_cast<eSound**>(static_cast<uint8_t*>(pBlock) + nChannelBytes);
        s_nCapacity = nTotal;
    }
    // Done for a kept array too, so each call begins with free channels in their default state.
    // The group faders are left as they are.
    for (int i = 0; i < nTotal; ++i)
        ::new (&s_channels[i]) eAudioChannel();
    s_nChannels = nTotal;
    s_nNextStreamChannel = 0;
    s_nAllPausedCount = 0;
    return true;
}

// Chooses a group and a channel, then fills in the channel's fields; no voice is started here. The
// sound's own m_nChannel is not written either: the index reaches the caller only as the return
// value.
int eAudio::PlaySound(cHandleT<eSoundData> soundData, eSound* pSound, cTimeValue fadeIn, cTimeValue startOffset,
                      bool bPositional, float fPitch, int nRemote)
{
    eSoundData const* pData = soundData.Get();
    if (!pData)
        return -1;
    // A pitch of 0 or less makes the length infinite or negative: such a
    // sound has no length to play.
    int const nLength = eAudioLength(pData->m_length, fPitch);
    if (nLength <= 0)
        return -1;
    // The first match wins: streamed data goes to the stream group even when it is a voice-over or
    // positional. The positional flag further down is set independently of the group.
    eGroup const group = pData->m_bStreamed ? GROUP_STREAM
        : pData->IsVoiceOver()              ? GROUP_VOICEOVER
        : bPositional                       ? GROUP_SOUND3D
                                            : GROUP_SOUND;
    // Wrap needs the positive length checked above. A one-shot keeps its offset, and one beyond
    // the length plus the grace time is stopped at its first update without being heard.
    if (pData->m_bLooping)
        startOffset = Wrap(startOffset.m_nTicks, nLength);

    int nChannel = -1;
    eAudioGroup const& rGroup = s_groups[group];
    if (group == GROUP_STREAM) {
        int const n = s_nNextStreamChannel;
        // The cross-fade needs two channels; with fewer, the indices below would reach into the
        // next group.
        if (rGroup.m_nLastChannel - rGroup.m_nFirstChannel < 1)
            return -1;
        // Starting A, B and C in a row: A takes the first channel; B takes the second while A
        // fades; C fades B and takes the first channel again.
        StopChannelIndex(rGroup.m_nFirstChannel + (1 - n), kStreamCrossFade);
        nChannel = rGroup.m_nFirstChannel + n;
        s_nNextStreamChannel = 1 - n;
        // The older stream may still be fading here if the starts follow each other within the
        // cross-fade time. It is cut at once, because the channel is needed now.
        if (s_channels[nChannel].IsOccupied())
            StopChannelIndex(nChannel, 0);
    } else {
        nChannel = rGroup.FindAvailableChannel(pData->m_nInstanceLimit, soundData);
    }
    if (nChannel < 0)
        return -1;

    eAudioChannel& channel = s_channels[nChannel];
    channel.m_soundData = soundData;
    channel.m_pSound = pSound;
    channel.m_position = startOffset;
    // The value left from the channel's last use is dropped first, so that RampTo sees a rise and
    // a fade-in takes its full time. With fadeIn 0 the value becomes 1 at once.
    channel.m_fade.m_fValue = 0.0f;
    channel.m_fade.RampTo(1.0f, fadeIn);
    channel.m_fPitch = fPitch;
    channel.m_fFrequencyOffset = 0.0f;
    channel.m_fVolumeOffset = 1.0f;
    channel.m_nRemote = nRemote;
    // Adding flags is enough: Stop has already removed any pause or stop flag from a free channel.
    channel.m_nFlags |= eAudioChannel::CHANNEL_PLAYING | eAudioChannel::CHANNEL_START;
    if (bPositional)
        channel.m_nFlags |= eAudioChannel::CHANNEL_POSITIONAL;
    else
        channel.m_nFlags &= ~eAudioChannel::CHANNEL_POSITIONAL;
    if (nRemote != -1)
        channel.m_nFlags |= eAudioChannel::CHANNEL_REMOTE;
    else
        channel.m_nFlags &= ~eAudioChannel::CHANNEL_REMOTE;
    return nChannel;
}

void eAudio::StopChannelIndex(int nChannel, cTimeValue t)
{
    if (!IsValidChannel(nChannel))
        return;
    eAudioChannel& channel = s_channels[nChannel];
    if (!channel.IsOccupied())
        return;
    if (t.m_nTicks > 0) {
        // PLAYING is set so that a suspended channel is updated again and can finish stopping; its
        // fade is already at 0, so that takes one update. PAUSING has to go because Update tests
        // it before STOPPING and would suspend the channel instead.
        channel.m_nFlags = (channel.m_nFlags | eAudioChannel::CHANNEL_PLAYING | eAudioChannel::CHANNEL_STOPPING) &
            ~(eAudioChannel::CHANNEL_SUSPENDED | eAudioChannel::CHANNEL_START | eAudioChannel::CHANNEL_PAUSING);
    } else {
        channel.Stop();
    }
    channel.m_fade.RampTo(0.0f, t);
}

void eAudio::StopSound(int nChannel, cTimeValue t) { StopChannelIndex(nChannel, t); }

void eAudio::StopSound(cHandleT<eSoundData> soundData, cTimeValue t)
{
    // Once the data is gone nothing is matched here; playing channels that used it stop themselves
    // in their own update.
    if (!soundData.Get())
        return;
    for (eAudioGroup const& group : s_groups)
        for (int i = group.m_nFirstChannel; i <= group.m_nLastChannel; ++i)
            if (s_channels[i].IsOccupied() && s_channels[i].m_soundData == soundData)
                StopChannelIndex(i, t);
}

void eAudio::StopGroup(eGroup group, cTimeValue t)
{
    for (int i = s_groups[group].m_nFirstChannel; i <= s_groups[group].m_nLastChannel; ++i)
        StopChannelIndex(i, t);
}

void eAudio::StopAllSounds()
{
    for (int i = 0; i < s_nChannels; ++i)
        StopChannelIndex(i, 0);
}

void eAudio::PauseChannel(eAudioChannel& channel, cTimeValue t)
{
    channel.m_nFlags |= eAudioChannel::CHANNEL_PAUSING;
    // The target is saved, not the current value, so a sound paused during its fade-in still comes
    // back to full level. This has to happen before RampTo replaces the target with 0.
    channel.m_fResumeTarget = channel.m_fade.m_fTarget;
    channel.m_fade.RampTo(0.0f, t);
}

void eAudio::ResumeChannel(eAudioChannel& channel, cTimeValue t)
{
    // A suspended channel has lost its voice and needs a new one at its stored position. One still
    // fading out has kept its voice, so clearing PAUSING is enough and the sound does not restart.
    if (channel.m_nFlags & eAudioChannel::CHANNEL_SUSPENDED)
        channel.m_nFlags = (channel.m_nFlags | eAudioChannel::CHANNEL_PLAYING | eAudioChannel::CHANNEL_START) &
            ~eAudioChannel::CHANNEL_SUSPENDED;
    else
        channel.m_nFlags = (channel.m_nFlags | eAudioChannel::CHANNEL_PLAYING) &
            ~(eAudioChannel::CHANNEL_SUSPENDED | eAudioChannel::CHANNEL_PAUSING);
    channel.m_fade.RampTo(Clamp(channel.m_fResumeTarget, 0.0f, 1.0f), t);
}

void eAudio::PauseGroup(eGroup group, cTimeValue t)
{
    for (int i = s_groups[group].m_nFirstChannel; i <= s_groups[group].m_nLastChannel; ++i)
        if (s_channels[i].IsOccupied())
            PauseChannel(s_channels[i], t);
}

void eAudio::ResumeGroup(eGroup group, cTimeValue t)
{
    for (int i = s_groups[group].m_nFirstChannel; i <= s_groups[group].m_nLastChannel; ++i)
        if (s_channels[i].IsOccupied())
            ResumeChannel(s_channels[i], t);
}

void eAudio::PauseAllSounds()
{
    // Only the outermost call pauses. Pausing again would save the target 0 set by the first
    // pause, and the sounds would come back silent.
    if (s_nAllPausedCount == 0)
        for (int i = 0; i < s_nChannels; ++i)
            if (s_channels[i].IsOccupied())
                PauseChannel(s_channels[i], 0);
    ++s_nAllPausedCount;
}

void eAudio::ResumeAllSounds()
{
    if (--s_nAllPausedCount != 0)
        return;
    for (int i = 0; i < s_nChannels; ++i)
        if (s_channels[i].IsOccupied())
            ResumeChannel(s_channels[i], 0);
}

void eAudio::SetGroupVolume(eGroup group, eAudioGroup::eFader fader, float fVolume, cTimeValue t)
{
    s_groups[group].m_faders[fader].RampTo(Clamp(fVolume, 0.0f, 1.0f), t);
}

float eAudio::GetGroupVolume(eGroup group, eAudioGroup::eFader fader)
{
    return s_groups[group].m_faders[fader].m_fValue;
}

void eAudio::SetSoundFrequencyOffset(int nChannel, float fOffset, bool)
{
    if (!IsValidChannel(nChannel))
        return;
    eAudioChannel& channel = s_channels[nChannel];
    if (!channel.IsOccupied())
        return;
    eSoundData const* pData = channel.m_soundData.Get();
    // The end of a one-shot is worked out from its pitch alone, so an offset would make the voice
    // end at another time than its channel.
    if (pData && !pData->m_bLooping && fOffset != 0.0f)
        return;
    // NaN counts as the lower bound.
    float const fClamped = Clamp(fOffset, -1.0f, 1.0f);
    if (fClamped != channel.m_fFrequencyOffset)
        channel.m_fFrequencyOffset = fClamped;
}

bool eAudio::IsPlayingSound(int nChannel) { return IsValidChannel(nChannel) && s_channels[nChannel].IsOccupied(); }

void eAudio::Reset()
{
    for (eAudioGroup& group : s_groups)
        for (int f = eAudioGroup::FADER_GAME1; f <= eAudioGroup::FADER_GAME2; ++f) {
            eAudioFader& fader = group.m_faders[f];
            fader.m_fValue = 1.0f;
            fader.m_fTarget = 1.0f;
            // Drops any ramp in progress; with a zero ramp time, the next update completes the
            // fader and clears its active flag.
            fader.m_rampTime = 0;
            fader.m_bActive = true;
        }
}

// Has to run before the pool's objects are destroyed, since Stop still reads the sound data and
// writes to the sound. The sound link is a plain pointer, so unlike the handle it would not notice
// the deletion.
void eAudio::OnMemPoolReset(cMemPool const* pPool, unsigned int nFlags)
{
    for (int i = 0; i < s_nChannels; ++i) {
        eAudioChannel& channel = s_channels[i];
        if (!channel.IsOccupied())
            continue;
        cObject const* pData = channel.m_soundData.Get();
        if ((pData && cObject::WillBeDeleted(pData, pPool, nFlags)) ||
            (channel.m_pSound && cObject::WillBeDeleted(channel.m_pSound, pPool, nFlags)))
            channel.Stop();
    }
}

void eAudio::Update(cTimeValue dt, int nListeners, mOCS const* pListeners, eWorld* pWorld)
{
    if (nListeners <= 0 || !pListeners) {
        nListeners = 1;
        pListeners = &mOCS::Identity();
    }
    // World sounds come before the channel updates, so a channel taken in this step gets its voice
    // in the same frame. Without channels there may be no list to fill.
    if (pWorld && s_nChannels > 0) {
        // At most one sound per channel, into the list made with the
        // channels, so that the frame allocates nothing.
        int const nAudible = pWorld->CullSounds(nListeners, pListeners, s_nChannels, s_ppAudible);
        for (int i = 0; i < nAudible; ++i)
            s_ppAudible[i]->Play();
    }
    for (eAudioGroup& group : s_groups) {
        // The faders move before the product is formed, so the channels hear this frame's values:
        // master 1 and faders 0.5, 1 and 0.5 give 0.25.
        for (eAudioFader& fader : group.m_faders)
            fader.Update(dt);
        float const fVolume =
            s_fMasterVolume * group.m_faders[0].m_fValue * group.m_faders[1].m_fValue * group.m_faders[2].m_fValue;
        for (int i = group.m_nFirstChannel; i <= group.m_nLastChannel; ++i)
            s_channels[i].Update(dt, fVolume, nListeners, pListeners);
    }
    PlatformUpdate();
}

// ---------------------------------------------------------------------------
// Snapshots

namespace {

// The active flag takes one bit, followed by value, target and ramp time; ReadFader relies on this
// order.
void WriteFader(cOutStream& stream, eAudioFader const& fader)
{
    stream.Write(fader.m_bActive ? 1u : 0u, 1, false);
    stream.Write(fader.m_fValue, true);
    stream.Write(fader.m_fTarget, true);
    fader.m_rampTime.Write(stream);
}

void ReadFader(cInStream& stream, eAudioFader& fader)
{
    unsigned int nActive = 0;
    stream.Read(nActive, 1, false);
    fader.m_bActive = nActive != 0;
    stream.Read(fader.m_fValue, true);
    stream.Read(fader.m_fTarget, true);
    fader.m_rampTime.Read(stream);
}

} // namespace

void eAudio::Write(cOutStream& stream)
{
    for (eAudioGroup const& group : s_groups)
        for (int f = eAudioGroup::FADER_GAME1; f <= eAudioGroup::FADER_GAME2; ++f)
            WriteFader(stream, group.m_faders[f]);
    for (int g = 0; g < NUM_GROUPS; ++g) {
        for (int i = s_groups[g].m_nFirstChannel; i <= s_groups[g].m_nLastChannel; ++i) {
            eAudioChannel const& channel = s_channels[i];
            if (!channel.IsOccupied() || (channel.m_nFlags & eAudioChannel::CHANNEL_POSITIONAL) || channel.m_pSound)
                continue;
            // A 1 bit precedes each record and a single 0 bit ends the list, so no count has to be
            // known beforehand.
            stream.Write(1u, 1, false);
            stream.Write(static_cast<unsigned int>(g), kSnapshotGroupBits, false);
            stream.Write((channel.m_nFlags & eAudioChannel::CHANNEL_SUSPENDED) ? 1u : 0u, 1, false);
            channel.m_soundData.Write(stream);
            channel.m_position.Write(stream);
            stream.Write(channel.m_fResumeTarget, true);
            stream.Write(channel.m_fPitch, true);
            stream.Write(channel.m_fFrequencyOffset, true);
            stream.Write(channel.m_fVolumeOffset, true);
        }
    }
    stream.Write(0u, 1, false);
}

void eAudio::Read(cInStream& stream)
{
    StopAllSounds();
    // No time passes and no world sound starts; the call lets the stream feeder run once with all
    // channels free before new sounds take them.
    Update(0, 0, nullptr, nullptr);
    for (eAudioGroup& group : s_groups)
        for (int f = eAudioGroup::FADER_GAME1; f <= eAudioGroup::FADER_GAME2; ++f)
            ReadFader(stream, group.m_faders[f]);
    for (;;) {
        unsigned int nMore = 0;
        stream.Read(nMore, 1, false);
        if (!nMore || stream.m_bOverflow)
            break;
        // The group index and the resume target are stored but not used:
        // PlaySound chooses the group again.
        unsigned int nGroup = 0, nSuspended = 0;
        // Every field is read before PlaySound decides, so a sound that cannot start is skipped
        // and the stream stands at the next record.
        stream.Read(nGroup, kSnapshotGroupBits, false);
        stream.Read(nSuspended, 1, false);
        cHandleT<eSoundData> soundData;
        soundData.Read(stream);
        cTimeValue position = 0;
        position.Read(stream);
        float fResumeTarget = 0.0f, fPitch = 0.0f, fFrequencyOffset = 0.0f, fVolumeOffset = 0.0f;
        stream.Read(fResumeTarget, true);
        stream.Read(fPitch, true);
        stream.Read(fFrequencyOffset, true);
        stream.Read(fVolumeOffset, true);
        int const nChannel = PlaySound(soundData, nullptr, 0, position, false, fPitch, -1);
        if (nChannel < 0)
            continue;
        // The offsets come after PlaySound, which resets them to 0 and 1.
        SetSoundFrequencyOffset(nChannel, fFrequencyOffset, true);
        eAudioChannel& channel = s_channels[nChannel];
        channel.m_fVolumeOffset = Clamp(fVolumeOffset, 0.0f, 1.0f);
        // PlaySound has only marked the voice to start. Pausing with time 0 now makes the next
        // update suspend the channel first, so it stays silent at the restored position until it
        // is resumed.
        if (nSuspended)
            PauseChannel(channel, 0);
    }
}
