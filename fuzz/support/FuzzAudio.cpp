/*
 * Builds five test sounds on an audio service started once, then steps and silences that service
 * between inputs. The first FuzzAudio call does the whole set-up and later calls return the same
 * table, so it comes before any frame is run. FuzzAudioQuiet drives FuzzAudioFrame with zero ticks
 * until the streamer lets go of its file.
 */
#include "fuzz/support/FuzzAudio.h"

#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "platform/eAudio.h"
#include "platform/eAudioPlatform.h"
#include "platform/eAudioStreamer.h"
#include "sdk/ax.h"
#include "sdk/os.h"
#include "tests/fixtures/TestSoundFiles.h"

#include <cstdio>

namespace {

struct VoiceOver : eSoundDataMap {
    explicit VoiceOver(cBase* pOwner) : eSoundDataMap(pOwner) {}
    bool IsVoiceOver() const override { return true; }
};

cDynamicMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz audio", 256 * 1024, 0);
    return s_pool;
}

eSoundDataMap* Make(eSoundDataMap* pSound, uint32_t nId, int nLength, bool bLooping, bool bStreamed, uint8_t nLimit)
{
    pSound->m_length = nLength;
    pSound->m_bLooping = bLooping;
    pSound->m_bStreamed = bStreamed;
    pSound->m_nInstanceLimit = nLimit;
    // nId must differ for each sound: it is added to the GUID's first word, so 1 to 5 give
    // 0xA0D10001 to 0xA0D10005.
    FuzzCheck(SetUpTestSound(*pSound, cGUID{0xA0D10000u + nId, 0x00F022u}, Pool(), 256, 0x23, 0x5A),
              "the fuzz sounds cannot be made");
    return pSound;
}

} // namespace

FuzzAudioSounds const& FuzzAudio()
{
    static FuzzAudioSounds const s_sounds = [] {
        cMemPool::AllocGlobalPool();
        // Both threads are turned off before Initialize, so the service starts with neither
        // running.
        AXHostSetMixerThread(false);
        OSHostSetAlarmThread(false);
        eAudioPlatform::Initialize();
        eAudioStreamer::Get()->m_bRunJobsInline = true;
        cMemPool* pPool = &Pool();
        FuzzAudioSounds sounds;
        sounds.m_pLoop = Make(new (pPool) eSoundDataMap(nullptr), 1, 1200, true, false, 0);
        sounds.m_pOneShot = Make(new (pPool) eSoundDataMap(nullptr), 2, 300, false, false, 1);
        sounds.m_pVoiceOver = Make(new (pPool) VoiceOver(nullptr), 3, 900, false, false, 0);
        sounds.m_pStreamLoop = Make(new (pPool) eSoundDataMap(nullptr), 4, 6000, true, true, 0);
        sounds.m_pStreamOneShot = Make(new (pPool) eSoundDataMap(nullptr), 5, 6000, false, true, 0);
        return sounds;
    }();
    return s_sounds;
}

void FuzzAudioFrame(int nTicks)
{
    eAudio::Update(nTicks, 0, nullptr, nullptr);
    eAudioStreamer::Get()->WaitForFinish();
}

bool FuzzAudioQuiet()
{
    eAudio::StopAllSounds();
    eAudioStreamer* pStreamer = eAudioStreamer::Get();
    // Stops early once the file is closed and no stop is pending; the limit of four frames keeps a
    // stuck streamer from hanging the run.
    for (int i = 0; i < 4 && (pStreamer->m_pFile || pStreamer->m_bStopRequest.load()); ++i)
        FuzzAudioFrame(0);
    // A request still waiting is dropped: the next input starts afresh.
    pStreamer->m_bStartRequest = false;
    pStreamer->m_bBufferReady = false;
    return pStreamer->m_pFile == nullptr && !pStreamer->IsRunning();
}

void FuzzAudioStreamPath(eSoundData const* pSound, char* pPath, int nSize)
{
    // Sound 4 gives "Sounds/A0D100040000F022.mus", which needs 28 bytes with its terminator; a
    // smaller nSize truncates the path.
    std::snprintf(pPath, static_cast<size_t>(nSize), "Sounds/%08X%08X.mus", pSound->GetGUID().m_nFirst,
                  pSound->GetGUID().m_nSecond);
}
