// A sound data map read from its file as a sound group reads it: the sound
// data block, then the platform block into the audio pool that the loading
// pool lists under the audio-pool key.
//
// Input: the file. What was read is exercised: samples only when the block
// held them, in the audio pool, 32-byte aligned, with an end address inside
// the stored nibbles; the source file names; a copy. Everything is deleted:
// both pools must be as they were.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cFilename.h"
#include "core/cMemPool.h"
#include "platform/eSoundData.h"

#include <cstring>

namespace {

constexpr char const* kInputPath = "Sounds/fuzz.snd";

struct Pools {
    cDynamicMemPool m_loading{"Fuzz sound load", 64 * 1024, 0};
    cDynamicMemPool m_audio{"Fuzz sound audio", 1u << 20, 0};
    Pools() { m_loading.SetValue(cMemPool::s_audioPoolKey, &m_audio); }
};

Pools& GetPools()
{
    static Pools s_pools;
    return s_pools;
}

void CheckRecord(eSoundData const& sound, Pools& pools)
{
    eSoundDataPlatform const* pData = sound.m_pPlatformData;
    if (!pData)
        return;
    FuzzCheck(cMemPool::GetPoolFromPtr(pData) == &pools.m_audio, "a record outside the audio pool");
    if (!pData->m_pSamples)
        return;
    FuzzCheck(!sound.m_bStreamed, "samples for a streamed sound");
    FuzzCheck(cMemPool::GetPoolFromPtr(pData->m_pSamples) == &pools.m_audio, "samples outside the audio pool");
    FuzzCheck(reinterpret_cast<uintptr_t>(pData->m_pSamples) % 32 == 0, "samples not 32-byte aligned");
    FuzzCheck(pData->m_nSize > 0, "samples of no size");
    FuzzCheck(pData->m_nEndAddr > pData->m_nStartAddr &&
                  pData->m_nEndAddr - pData->m_nStartAddr <= 2 * uint64_t{pData->m_nSize},
              "an end address past the stored nibbles");
    // Every stored byte is readable.
    unsigned int nSum = 0;
    for (uint32_t i = 0; i < pData->m_nSize; ++i)
        nSum += pData->m_pSamples[i];
    FuzzCheck(nSum + 1 != 0, "unreachable");
}

void Exercise(eSoundDataMap& sound, bool bRead, Pools& pools)
{
    FuzzCheck(!bRead || sound.m_fMaxDistance == 200.0f, "a loaded distance other than 200");
    FuzzCheck(bRead || sound.m_pPlatformData == nullptr, "a record from a sound that failed");
    CheckRecord(sound, pools);
    for (unsigned int nPlatform : {1u, 8u, 9u})
        for (int nLanguage : {0, 11, 12}) {
            cFilename const name = sound.GetRelativeFilename(nPlatform, static_cast<cLanguage::cLanguages>(nLanguage));
            FuzzCheck(std::memchr(name.Get(), 0, cFilename::s_nSize) != nullptr, "a file name without its end");
        }
    if (sound.GetNumExternalDependencies() > 0) {
        cFilename path;
        sound.GetExternalDependency(0, &path);
    }
    eSoundDataMap copy(nullptr);
    copy.AssignCopy(&sound);
    FuzzCheck(copy.m_length == sound.m_length && copy.m_bLooping == sound.m_bLooping &&
                  copy.m_nInstanceLimit == sound.m_nInstanceLimit,
              "a copy holds other settings");
    FuzzCheck((copy.m_pPlatformData == nullptr) == (sound.m_pPlatformData == nullptr) &&
                  (!sound.m_pPlatformData || sound.m_pPlatformData->m_pSamples == nullptr ||
                   copy.m_pPlatformData->m_pSamples != sound.m_pPlatformData->m_pSamples),
              "a copy shares the samples or lost its record");
    CheckRecord(copy, pools);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    Pools& pools = GetPools();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck loadingCheck(pools.m_loading);
        FuzzPoolCheck audioCheck(pools.m_audio);
        cFile file;
        if (file.Open(kInputPath)) {
            eSoundDataMap* pSound = new (&pools.m_loading) eSoundDataMap(nullptr);
            FuzzCheck(pSound != nullptr, "the sound cannot be made");
            bool const bRead = pSound->Read(file, &pools.m_loading);
            file.Close(false);
            Exercise(*pSound, bRead, pools);
            delete pSound;
        }
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
