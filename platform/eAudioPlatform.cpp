/*
 * Keeps a fixed table of voice records and runs sounds on them. PlayChannel claims a free record
 * and returns its index plus one; the stop, volume and frequency calls find the record again from
 * that number. In-memory sounds start at once, while streamed ones are handed to the streamer,
 * which starts the voice when its first half buffer is filled. The mixer library can take a voice
 * away at any time through VoiceTaken, so code that uses a record must allow for a null voice.
 * Initialize must come before the rest, and a separate periodic alarm carries the remotes' mix to
 * their speakers.
 */
#include "platform/eAudioPlatform.h"

#include "core/cFile.h"
#include "core/cFilename.h"
#include "core/cPlatformMalloc.h"
#include "core/cSaturate.h"
#include "math/mOCS.h"
#include "platform/eAudio.h"
#include "platform/eAudioStreamer.h"
#include "platform/eInputJoystick.h"
#include "platform/eSound.h"
#include "platform/eSoundData.h"
#include "sdk/ai.h"
#include "sdk/mix.h"
#include "sdk/sc.h"
#include "sdk/wpad.h"

#include <cmath>
#include <cstring>

namespace {

// The console plays in-memory ADPCM at 32,000 samples a second.
constexpr float kSampleRate = 32000.0f;
// With its two header nibbles, a frame of 14 samples takes 16 nibbles, or 8 bytes.
constexpr int kSamplesPerFrame = 14;
// Must stay a power of two, because the code rounds addresses and offsets by masking with this
// value minus one.
constexpr uint32_t kStreamAlignment = 32;
// SetChannelFrequency holds ratios to this range; InitializeVoice takes the ratio it is given.
constexpr float kMinRatio = 1.0f / 512.0f;
constexpr float kMaxRatio = 4.0f;
constexpr int kNumRemotes = 4;
// The silent start of every mixer channel: input and auxiliary levels, pan,
// span, fader.
constexpr int32_t kSilent = MIX_LEVEL_SILENT;
constexpr int32_t kCentrePan = 64;
constexpr int32_t kFrontSpan = 127;

void InitSilentChannel(AXVPB* pVoice)
{
    MIXInitChannel(pVoice, 0, kSilent, kSilent, kSilent, kSilent, kCentrePan, kFrontSpan, 0);
}

// Gives record nIndex a voice of priority 1, silent, if the kit has one free.
void AcquireVoice(int nIndex)
{
    eAudioPlatform::eAudioPlatformChannel& record = eAudioPlatform::s_channels[nIndex];
    // The index travels with the voice as its user context, which is how VoiceTaken finds the
    // record to clear.
    record.m_pVoice = AXAcquireVoice(AX_PRIORITY_LOWEST, eAudioPlatform::VoiceTaken, static_cast<uint32_t>(nIndex));
    if (record.m_pVoice)
        InitSilentChannel(record.m_pVoice);
}

// The stream buffers, 32-byte aligned inside their heap blocks.
void* s_pBufferBlocks[2];

eAudioPlatform::eAudioPlatformChannel* RecordOf(eAudioChannel const* pChannel)
{
    // Voice numbers are one-based, so 0, the result of a failed PlayChannel, becomes -1 here and
    // yields no record.
    int const nVoice = pChannel->m_nVoice - 1;
    if (nVoice < 0 || nVoice >= eAudioPlatform::s_nNumVoices)
        return nullptr;
    return &eAudioPlatform::s_channels[nVoice];
}

// The weights of a channel: positional ones for a positional channel with a
// bound sound, else 0.25 each.
void ChannelWeights(eAudioChannel const* pChannel, eSoundData const* pData, int nListeners, mOCS const* pListeners,
                    float weights[4])
{
    if ((pChannel->m_nFlags & eAudioChannel::CHANNEL_POSITIONAL) && pData && pChannel->m_pSound) {
        eAudioPlatform::GetPositionalWeights(pChannel->m_pSound->m_position, *pData, nListeners, pListeners, weights);
        return;
    }
    for (int i = 0; i < 4; ++i)
        weights[i] = 0.25f;
}

void SetLevelAndPan(AXVPB* pVoice, float const weights[4], float fVolume)
{
    MIXSetInput(pVoice, eAudioPlatform::GetLevel(weights, fVolume));
    MIXSetPan(pVoice, eAudioPlatform::GetPan(weights));
}

// The sample the channel's position falls on, at 32,000 a second.
int64_t StartSample(eAudioChannel const* pChannel)
{
    // One second of ticks gives sample 32000. The saturating conversion keeps a huge position
    // within int, and a negative one starts at sample 0.
    int const n =
        cTruncSat<int>(kSampleRate * cTimeValue::SECONDS_PER_TICK * static_cast<float>(pChannel->m_position.m_nTicks));
    return n > 0 ? n : 0;
}

// The nibble offset of sample n: two header nibbles before each frame's 14.
int64_t NibbleOffset(int64_t n) { return n + 2 * (n / kSamplesPerFrame) + 2; }

} // namespace

// Entry i belongs to voice number i + 1. A record can be in use with a null voice, so the flag and
// the pointer have to be tested separately.
eAudioPlatform::eAudioPlatformChannel eAudioPlatform::s_channels[eAudioPlatform::s_nNumVoices];
uint8_t* eAudioPlatform::s_pZeroBuffer = nullptr;
OSAlarm eAudioPlatform::s_remoteSpeakerUpdateAlarm;
eAudioPlatform::eRemoteSpeakerInfo eAudioPlatform::s_remoteSpeakerInfo[4];

void eAudioAXCallback() { MIXUpdateSettings(); }

bool eAudioPlatform::Initialize()
{
    eAudio::Initialize(0);
    // The order matters: AX runs on top of AI, and MIX on top of AX. The voices acquired below
    // need both AX and MIX ready, since each one gets a mixer channel at once.
    AIInit(nullptr);
    AXInit();
    MIXInit();
    eAudio::SetOutputMode(SCGetSoundMode() == SC_SOUND_MODE_MONO ? eAudio::OUTPUT_MONO : eAudio::OUTPUT_STEREO);
    for (int i = 0; i < s_nNumVoices; ++i) {
        s_channels[i].m_nFlags = 0;
        AcquireVoice(i);
    }
    // Uninitialize keeps this buffer, so a second start-up reuses it and only clears it again.
    if (!s_pZeroBuffer)
        s_pZeroBuffer = static_cast<uint8_t*>(cPlatformMalloc(s_nZeroBufferSize, true));
    if (s_pZeroBuffer)
        std::memset(s_pZeroBuffer, 0, s_nZeroBufferSize);

    // Made here, not at static initialisation: no thread exists before main.
    static eAudioStreamer s_audioStreamer;
    eAudioStreamer::s_pInstance = &s_audioStreamer;
    for (int i = 0; i < 2; ++i) {
        // Each block is 32 bytes larger than the buffer, so rounding its address up still leaves
        // room for the whole buffer. For example, a block at 0x1008 gives a buffer at 0x1020.
        if (!s_pBufferBlocks[i])
            s_pBufferBlocks[i] = cPlatformMalloc(eAudioStreamer::s_nBufferSize + kStreamAlignment, true);
        auto const nAddress = reinterpret_cast<uintptr_t>(s_pBufferBlocks[i]);
        s_audioStreamer.m_pBuffers[i] = s_pBufferBlocks[i]
            ? reinterpret_cast<uint8_t*>((nAddress + kStreamAlignment - 1) & ~uintptr_t{kStreamAlignment - 1})
            : nullptr;
    }
    // Has to follow the loop above, because it derives the two half pointers from the buffer
    // addresses just stored.
    s_audioStreamer.SelectBuffer();

    // The callback and the alarm come last, so that neither runs before the voices and the mixer
    // are set up.
    AXRegisterCallback(eAudioAXCallback);
    OSCreateAlarm(&s_remoteSpeakerUpdateAlarm);
    // 150 calls a second of 40 samples each make 6,000 samples a second for each remote.
    OSSetPeriodicAlarm(&s_remoteSpeakerUpdateAlarm, OSGetTime(), OSNanosecondsToTicks(s_nSpeakerPeriodNs),
                       UpdateRemoteSpeaker);
    return true;
}

void eAudioPlatform::Uninitialize()
{
    // The host runs start-up again in one process (tests): the alarm and
    // the voices go too, so that the next Initialize finds them free.
    OSCancelAlarm(&s_remoteSpeakerUpdateAlarm);
    AXRegisterCallback(nullptr);
    // The reader thread writes into the stream buffers, so it must finish, and the streamer must
    // forget its pointers, before the blocks are freed below.
    if (eAudioStreamer* pStreamer = eAudioStreamer::Get()) {
        pStreamer->WaitForFinish();
        pStreamer->Reset();
    }
    for (int i = 0; i < 2; ++i) {
        cPlatformFree(s_pBufferBlocks[i], true);
        // The null makes the next Initialize allocate a new block.
        s_pBufferBlocks[i] = nullptr;
    }
    for (eAudioPlatformChannel& channel : s_channels) {
        if (channel.m_pVoice)
            AXFreeVoice(channel.m_pVoice);
        channel = {};
    }
}

void eAudioPlatform::VoiceTaken(void* pVoice)
{
    auto* const pTaken = static_cast<AXVPB*>(pVoice);
    // The context is used as an array index, so a value outside the table is ignored.
    if (pTaken->userContext >= static_cast<uint32_t>(s_nNumVoices))
        return;
    eAudioPlatformChannel& record = s_channels[pTaken->userContext];
    // If the record no longer holds this voice, the notice is out of date and must not clear
    // whatever the record holds now.
    if (record.m_pVoice != pTaken)
        return;
    // The mixer channel stops writing the voice's mix, which is the new
    // owner's now; a channel playing on the record goes on silently.
    MIXReleaseChannel(pTaken);
    // PlayChannel sees the null and tries to acquire another voice the next time it picks this
    // record.
    record.m_pVoice = nullptr;
}

void eAudio::SetOutputMode(eOutputMode mode)
{
    MIXSetSoundMode(mode == OUTPUT_MONO ? MIX_SOUND_MODE_MONO : MIX_SOUND_MODE_STEREO);
    // AX stays in stereo for both modes; the mono case is handled by the mixer setting above.
    AXSetMode(AX_MODE_STEREO);
}

void eAudioPlatform::InitializeVoice(AXVPB* pVoice, AXPBADPCM const* pAdpcm, int nCurrentAddr, int nEndAddr,
                                     int nLoopAddr, bool bLooping, bool bStreamed, float fRatio, int nRemote)
{
    // The ratio as unsigned 16.16; out of range (a pitch of 0 or less, or
    // NaN) saturates instead of being undefined.
    uint32_t const nRatio = cTruncSat<uint32_t>(fRatio * 65536.0f);
    // The integer part goes in the high half and the fraction in the low half: 1.5 becomes
    // 0x18000, so ratioHi is 1 and ratioLo is 0x8000.
    AXPBSRC src = {};
    src.ratioHi = static_cast<uint16_t>(nRatio >> 16);
    src.ratioLo = static_cast<uint16_t>(nRatio & 0xFFFF);

    // With interrupts off, the audio frame callback cannot run between these calls and meet a
    // voice that is only partly set up.
    bool const bEnabled = OSDisableInterrupts();
    AXSetVoiceAdpcm(pVoice, pAdpcm);
    AXSetVoiceEndAddr(pVoice, static_cast<uint32_t>(nEndAddr));
    AXSetVoiceSrc(pVoice, &src);
    AXSetVoiceSrcType(pVoice, AX_SRC_TYPE_LINEAR);
    AXSetVoiceType(pVoice, bStreamed ? AX_PB_TYPE_STREAM : AX_PB_TYPE_NORMAL);
    if (bLooping) {
        AXSetVoiceLoopAddr(pVoice, static_cast<uint32_t>(nLoopAddr));
        AXSetVoiceLoop(pVoice, AXPBADDR_LOOP_ON);
    } else {
        // Voice addresses count nibbles, hence the physical byte address times two. A one-shot
        // that reaches its end is pointed at zeros instead of at whatever follows its samples.
        AXSetVoiceLoopAddr(pVoice, OSCachedToPhysical(s_pZeroBuffer) * 2);
        AXSetVoiceLoop(pVoice, AXPBADDR_LOOP_OFF);
    }
    // The mixer channel is released first, since MIXUpdateSettings would otherwise write over the
    // zero television mix set here. A remote number outside 0..3 leaves all remote gains at zero,
    // so the voice is silent.
    if (nRemote != -1) {
        MIXReleaseChannel(pVoice);
        AXPBMIX const mix = {};
        AXSetVoiceMix(pVoice, &mix);
        AXSetVoiceRmtOn(pVoice, AX_PB_REMOTE_ON);
        AXPBRMTMIX rmtMix = {};
        if (nRemote >= 0 && nRemote < kNumRemotes) {
            rmtMix.vMain[nRemote] = AX_GAIN_UNITY;
            rmtMix.vAux[nRemote] = AX_GAIN_UNITY;
        }
        AXSetVoiceRmtMix(pVoice, &rmtMix);
    } else {
        InitSilentChannel(pVoice);
    }
    OSRestoreInterrupts(bEnabled);
    AXSetVoiceCurrentAddr(pVoice, static_cast<uint32_t>(nCurrentAddr));
}

void eAudioPlatform::GetPositionalWeights(float const* pPosition, eSoundData const& data, int nListeners,
                                          mOCS const* pListeners, float weights[4])
{
    for (int i = 0; i < 4; ++i)
        weights[i] = 0.0f;
    float const M = data.m_fMaxDistance;
    // Written as a negation so that a NaN maximum distance also leaves all four weights at zero.
    if (!(M > 0.0f))
        return;
    float const fSpan = M - data.m_fMinDistance;
    float const k2 = 2.0f * M;
    for (int i = 0; i < nListeners; ++i) {
        mOCS const& frame = pListeners[i];
        // The offset is projected onto the listener's own axes: x to the right, y forward, z up.
        // Height counts towards the distance but does not favour any corner.
        float const dx = pPosition[0] - frame.position.x;
        float const dy = pPosition[1] - frame.position.y;
        float const dz = pPosition[2] - frame.position.z;
        float const x = dx * frame.right.x + dy * frame.right.y + dz * frame.right.z;
        float const y = dx * frame.forward.x + dy * frame.forward.y + dz * frame.forward.z;
        float const z = dx * frame.up.x + dy * frame.up.y + dz * frame.up.z;
        float const fDistance = std::sqrt(x * x + y * y + z * z);
        // A listener out of range adds nothing; the negated test skips a NaN distance as well.
        if (!(fDistance <= M))
            continue;
        // Equal (or crossed) distances leave no ramp: full volume within the
        // maximum distance.
        float a = fSpan > 0.0f ? (M - fDistance) / fSpan : 1.0f;
        a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
        // Dividing by 4M² makes the four weights of one listener add up to a. With M = 10, minimum
        // 0 and a sound 5 to the right, a is 0.5 and the weights are 0.0625, 0.1875, 0.0625 and
        // 0.1875.
        float const k = a / (k2 * k2);
        float const w[4] = {(M + y) * (M - x) * k, (M + y) * (M + x) * k, (M - y) * (M - x) * k, (M - y) * (M + x) * k};
        // Taking the largest value per corner, not the sum, keeps a sound near several listeners
        // from growing louder with each one. The corners may come from different listeners, so
        // their total can exceed any single a.
        for (int c = 0; c < 4; ++c)
            if (w[c] > weights[c])
                weights[c] = w[c];
    }
}

int eAudioPlatform::GetLevel(float const weights[4], float fVolume)
{
    float fGain = (weights[0] + weights[1] + weights[2] + weights[3]) * fVolume;
    // A negative or NaN gain has no power: silence.
    if (!(fGain > 0.0f))
        fGain = 0.0f;
    // A gain of 1 gives level 0, 0.25 gives -129, and 0 gives -1000, the lowest result.
    auto const fPower = static_cast<float>(std::pow(static_cast<double>(fGain), static_cast<double>(0.1f)));
    return cTruncSat<int>(1000.0f * fPower - 1000.0f);
}

int eAudioPlatform::GetPan(float const weights[4])
{
    // Right-hand weights push the pan up and left-hand ones down. Four equal weights give 63, and
    // 0.0625, 0.1875, 0.0625, 0.1875 give 127 x 0.75, cut to 95.
    float const fPan = 0.5f + (weights[1] + weights[3]) - (weights[0] + weights[2]);
    int const nPan = cTruncSat<int>(127.0f * fPan);
    // A minimum distance above half the maximum can push the balance past
    // the mixer's range.
    return nPan < 0 ? 0 : (nPan > 127 ? 127 : nPan);
}

int eAudio::PlayChannel(eAudioChannel const* pChannel, float fVolume, float fPitch, int nListeners,
                        mOCS const* pListeners)
{
    eSoundData const* pData = pChannel->m_soundData.Get();
    if (!pData)
        return 0;
    eSoundDataPlatform const* pPlatform = pData->m_pPlatformData;
    // An empty nibble range has to be refused here, because the start position is later taken
    // modulo its length.
    if (!pData->m_bStreamed &&
        (!pPlatform || !pPlatform->m_pSamples || pPlatform->m_nEndAddr <= pPlatform->m_nStartAddr))
        return 0;
    eAudioStreamer* pStreamer = eAudioStreamer::Get();
    if (pData->m_bStreamed && !pStreamer)
        return 0;
    // The first record not in use wins. Nothing here frees a record when a one-shot runs out; it
    // stays claimed until StopChannel clears its flags.
    int nIndex = 0;
    while (nIndex < eAudioPlatform::s_nNumVoices &&
           (eAudioPlatform::s_channels[nIndex].m_nFlags & eAudioPlatform::eAudioPlatformChannel::FLAG_IN_USE))
        ++nIndex;
    if (nIndex == eAudioPlatform::s_nNumVoices)
        return 0;
    // The record may have lost its voice to VoiceTaken. If no voice can be had now, the call fails
    // and leaves the record unclaimed.
    if (!eAudioPlatform::s_channels[nIndex].m_pVoice)
        AcquireVoice(nIndex);
    if (!eAudioPlatform::s_channels[nIndex].m_pVoice)
        return 0;
    eAudioPlatform::eAudioPlatformChannel& record = eAudioPlatform::s_channels[nIndex];
    AXVPB* pVoice = record.m_pVoice;

    float weights[4];
    ChannelWeights(pChannel, pData, nListeners, pListeners, weights);
    bool const bRemote = (pChannel->m_nFlags & eAudioChannel::CHANNEL_REMOTE) != 0;
    if (bRemote && eInputJoystick::IsControllerSpeakerEnabled(pChannel->m_nRemote))
        WPADControlSpeaker(pChannel->m_nRemote, WPAD_SPEAKER_UNMUTE, nullptr);

    int64_t const n = StartSample(pChannel);
    if (pData->m_bStreamed) {
        cGUID const& guid = pData->GetGUID();
        cFilename const path("%s\\Sounds\\%08X%08X.mus", cFile::s_dataDir.Get(), guid.m_nFirst, guid.m_nSecond);
        // The frame holding the start sample, aligned down to 32 bytes.
        auto const nOffset = static_cast<uint32_t>((NibbleOffset(n) / 2) & ~int64_t{kStreamAlignment - 1});
        // The offset counts bytes from the start of the sample data. Sample 100 lies at nibble
        // 116, byte 58, which rounds down to 32, so playback begins at sample 56, the first of the
        // fifth frame.
        pStreamer->RequestStream(path.Get(), nOffset, pData->m_bLooping, &record, pChannel->m_nRemote);
        record.m_nFlags |= eAudioPlatform::eAudioPlatformChannel::FLAG_STREAMED;
    } else {
        uint32_t const nRange = pPlatform->m_nEndAddr - pPlatform->m_nStartAddr;
        // Sample 0 lies at nibble 2 and sample 14 at nibble 18, past the second frame's header.
        // The modulo wraps a position beyond the end back into the data, for one-shot sounds too.
        auto const nCurrent = pPlatform->m_nStartAddr + static_cast<uint32_t>(NibbleOffset(n) % nRange);
        AXPBADPCM adpcm;
        std::memcpy(&adpcm, pPlatform->m_adpcm, sizeof adpcm);
        eAudioPlatform::InitializeVoice(
            pVoice, &adpcm, static_cast<int>(nCurrent), static_cast<int>(pPlatform->m_nEndAddr),
            static_cast<int>(pPlatform->m_nStartAddr), pData->m_bLooping, false, fPitch, pChannel->m_nRemote);
    }
    // A remote voice has had its mixer channel released in InitializeVoice, so it gets no level or
    // pan here.
    if (!bRemote)
        SetLevelAndPan(pVoice, weights, fVolume);
    // A streamed voice has no data yet; the streamer's Feed sets it running after the first half
    // has been read.
    if (!pData->m_bStreamed)
        AXSetVoiceState(pVoice, AX_PB_STATE_RUN);
    // Set only once nothing can fail any more, so the early returns above never leave a record
    // claimed.
    record.m_nFlags |= eAudioPlatform::eAudioPlatformChannel::FLAG_IN_USE;
    return nIndex + 1;
}

void eAudio::StopChannel(eAudioChannel const* pChannel)
{
    eAudioPlatform::eAudioPlatformChannel* pRecord = RecordOf(pChannel);
    if (!pRecord)
        return;
    if ((pChannel->m_nFlags & eAudioChannel::CHANNEL_REMOTE) &&
        eInputJoystick::IsControllerSpeakerEnabled(pChannel->m_nRemote))
        WPADControlSpeaker(pChannel->m_nRemote, WPAD_SPEAKER_MUTE, nullptr);
    // If the streamer is already on this record, the stream is stopped. Otherwise the request may
    // still be waiting, and an empty path replaces it, which Feed discards without opening a file.
    if (pRecord->m_nFlags & eAudioPlatform::eAudioPlatformChannel::FLAG_STREAMED) {
        if (eAudioStreamer* pStreamer = eAudioStreamer::Get()) {
            if (pStreamer->IsCurrentRecord(pRecord))
                pStreamer->StopStream();
            else
                pStreamer->RequestStream("", 0, false, nullptr, -1);
        }
    }
    if (pRecord->m_pVoice)
        AXSetVoiceState(pRecord->m_pVoice, AX_PB_STATE_STOP);
    // Clears the streamed flag together with the in-use one; PlayChannel only adds flags, so a
    // leftover would mark the next sound as streamed.
    pRecord->m_nFlags = 0;
}

void eAudio::SetChannelVolume(eAudioChannel const* pChannel, float fVolume, int nListeners, mOCS const* pListeners)
{
    eAudioPlatform::eAudioPlatformChannel* pRecord = RecordOf(pChannel);
    if (!pRecord || !pRecord->m_pVoice)
        return;
    float weights[4];
    // The weights are worked out afresh from the sound's present position and the given listeners,
    // so this call also carries movement into level and pan, even at an unchanged volume.
    ChannelWeights(pChannel, pChannel->m_soundData.Get(), nListeners, pListeners, weights);
    SetLevelAndPan(pRecord->m_pVoice, weights, fVolume);
}

void eAudio::SetChannelFrequency(eAudioChannel const* pChannel, float fRatio)
{
    eAudioPlatform::eAudioPlatformChannel* pRecord = RecordOf(pChannel);
    if (!pRecord || !pRecord->m_pVoice)
        return;
    // The first test is negated so that NaN falls to the minimum. A ratio of 0 becomes 1/512 and 8
    // becomes 4.
    float const fClamped = !(fRatio > kMinRatio) ? kMinRatio : (fRatio < kMaxRatio ? fRatio : kMaxRatio);
    AXSetVoiceSrcRatio(pRecord->m_pVoice, fClamped);
}

void eAudioPlatform::UpdateRemoteSpeaker(OSAlarm*, OSContext*)
{
    int16_t samples[kNumRemotes][s_nSpeakerSamples];
    // The encoder packs each 16-bit sample into 4 bits, two to a byte, so 40 samples fill 20
    // bytes.
    uint8_t encoded[s_nSpeakerSamples / 2];
    bool bAny = false;
    for (int nRemote = 0; nRemote < kNumRemotes; ++nRemote) {
        // A remote without a full block of 40 samples is passed over for this period.
        if (AXRmtGetSamples(nRemote, samples[nRemote], s_nSpeakerSamples) != s_nSpeakerSamples)
            continue;
        // Set before the speaker test, so that the samples are consumed below even when the
        // speakers are off.
        bAny = true;
        if (!eInputJoystick::IsControllerSpeakerEnabled(nRemote))
            continue;
        bool const bEnabled = OSDisableInterrupts();
        // The block is encoded only if it can be sent, because encoding moves the encoder's state
        // on and the remote's decoder must follow the same sequence.
        if (WPADCanSendStreamData(nRemote)) {
            eRemoteSpeakerInfo& info = s_remoteSpeakerInfo[nRemote];
            uint32_t const nFlag = info.m_nRestart ? WENC_FLAG_FIRST : WENC_FLAG_CONT;
            info.m_nRestart = 0;
            WENCGetEncodeData(&info.m_encoder, nFlag, samples[nRemote], s_nSpeakerSamples, encoded);
            WPADSendStreamData(nRemote, encoded, sizeof encoded);
        }
        OSRestoreInterrupts(bEnabled);
    }
    // Reading does not consume samples. The one advance serves all remotes, so it has to wait
    // until each has been read.
    if (bAny)
        AXRmtAdvancePtr(s_nSpeakerSamples);
}
