#pragma once
// What the audio targets share: the audio service brought up once as the
// program does, with the kit's mixer and alarms driven by the target and the
// stream reader's jobs run on the target's thread, and sound data
// registered under fixed GUIDs for the inputs to name. Inline: only the
// targets that link the engine include it.
#include "core/cMemPool.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/eAudio.h"
#include "platform/eAudioPlatform.h"
#include "platform/eAudioStreamer.h"
#include "platform/eSoundData.h"
#include "sdk/ax.h"
#include "sdk/os.h"
#include "tests/fixtures/TestSoundFiles.h"

#include <cstdio>

// The sound data the targets play: in memory (looping, one-shot with an
// instance limit of 1, a voice-over) and streamed (looping, one-shot).
struct FuzzAudioSounds {
    eSoundDataMap* m_pLoop;
    eSoundDataMap* m_pOneShot;
    eSoundDataMap* m_pVoiceOver;
    eSoundDataMap* m_pStreamLoop;
    eSoundDataMap* m_pStreamOneShot;
};

namespace fuzz_audio_detail {

struct VoiceOver : eSoundDataMap {
    explicit VoiceOver(cBase* pOwner) : eSoundDataMap(pOwner) {}
    bool IsVoiceOver() const override { return true; }
};

inline cDynamicMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz audio", 256 * 1024, 0);
    return s_pool;
}

inline eSoundDataMap* Make(eSoundDataMap* pSound, uint32_t nId, int nLength, bool bLooping, bool bStreamed,
                           uint8_t nLimit)
{
    pSound->m_length = nLength;
    pSound->m_bLooping = bLooping;
    pSound->m_bStreamed = bStreamed;
    pSound->m_nInstanceLimit = nLimit;
    FuzzCheck(SetUpTestSound(*pSound, cGUID{0xA0D10000u + nId, 0x00F022u}, Pool(), 256, 0x23, 0x5A),
              "the fuzz sounds cannot be made");
    return pSound;
}

} // namespace fuzz_audio_detail

// Brings the service up on first use; the sounds live until the end.
inline FuzzAudioSounds const& FuzzAudio()
{
    static FuzzAudioSounds const s_sounds = [] {
        cMemPool::AllocGlobalPool();
        AXHostSetMixerThread(false);
        OSHostSetAlarmThread(false);
        eAudioPlatform::Initialize();
        eAudioStreamer::Get()->m_bRunJobsInline = true;
        cMemPool* pPool = &fuzz_audio_detail::Pool();
        FuzzAudioSounds sounds;
        sounds.m_pLoop = fuzz_audio_detail::Make(new (pPool) eSoundDataMap(nullptr), 1, 1200, true, false, 0);
        sounds.m_pOneShot = fuzz_audio_detail::Make(new (pPool) eSoundDataMap(nullptr), 2, 300, false, false, 1);
        sounds.m_pVoiceOver =
            fuzz_audio_detail::Make(new (pPool) fuzz_audio_detail::VoiceOver(nullptr), 3, 900, false, false, 0);
        sounds.m_pStreamLoop = fuzz_audio_detail::Make(new (pPool) eSoundDataMap(nullptr), 4, 6000, true, true, 0);
        sounds.m_pStreamOneShot = fuzz_audio_detail::Make(new (pPool) eSoundDataMap(nullptr), 5, 6000, false, true, 0);
        return sounds;
    }();
    return s_sounds;
}

// A frame of the service without a world (the stream reader's job runs
// within it).
inline void FuzzAudioFrame(int nTicks)
{
    eAudio::Update(nTicks, 0, nullptr, nullptr);
    eAudioStreamer::Get()->WaitForFinish();
}

// Stops everything and runs frames until the stream reader has closed its
// file; false when it did not.
inline bool FuzzAudioQuiet()
{
    eAudio::StopAllSounds();
    eAudioStreamer* pStreamer = eAudioStreamer::Get();
    for (int i = 0; i < 4 && (pStreamer->m_pFile || pStreamer->m_bStopRequest.load()); ++i)
        FuzzAudioFrame(0);
    // A request still waiting is dropped: the next input starts afresh.
    pStreamer->m_bStartRequest = false;
    pStreamer->m_bBufferReady = false;
    return pStreamer->m_pFile == nullptr && !pStreamer->IsRunning();
}

// The disc path of a streamed sound's stream file.
inline void FuzzAudioStreamPath(eSoundData const* pSound, char* pPath, int nSize)
{
    std::snprintf(pPath, static_cast<size_t>(nSize), "Sounds/%08X%08X.mus", pSound->GetGUID().m_nFirst,
                  pSound->GetGUID().m_nSecond);
}
