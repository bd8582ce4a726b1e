/*
 * Loads, stores and copies sound assets together with their samples in audio memory. Read takes
 * the settings by version and then hands over to PlatformRead, which builds a record in the audio
 * pool and fills it only when the stored sizes fit the block. The record belongs to one object:
 * PlatformFree releases it before a new read or copy and on destruction, and AssignCopy duplicates
 * it instead of sharing it. A missing pool or a failed allocation leaves the sound without samples
 * but does not make the read fail.
 */
#include "platform/eSoundData.h"

#include "core/cBuildInfo.h"
#include "core/cFile.h"
#include "core/cMemAllocator.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "sdk/os.h"

#include <climits>
#include <cstring>
#include <new>
#include <optional>

// Sound data block, big-endian:
//   the cObject block; length (int32 ticks); two integers (int32); volume
//   (float); looping, spare (version 5 on) and streamed flags (a byte each);
//   maximum distance (float); minimum distance (float, version 4 on);
//   instance limit (u8, version 3 on); in data files the platform block.

namespace {

constexpr unsigned int kSoundDataVersion = 5;
constexpr unsigned int kOldestSoundDataVersion = 2;
constexpr unsigned int kSoundDataMapVersion = 2;
constexpr unsigned int kPlatformBlockVersion = 1;
// Every loaded sound reaches this far, whatever its file says.
constexpr float kLoadedMaxDistance = 200.0f;
// Language 12 and platform 9 stand for none in the source file's name.
constexpr unsigned int kNoLanguage = 12;
constexpr unsigned int kNoPlatform = 9;
constexpr int kSampleAlignment = 32;

// Returns null for a missing pool or allocator as well as for a refused allocation, so callers
// need only one test.
void* AllocAudio(cMemPool* pPool, unsigned int nBytes)
{
    cMemAllocator* pAllocator = pPool ? pPool->GetAllocator() : nullptr;
    return pAllocator ? pAllocator->Malloc(nBytes, kSampleAlignment, __FILE__, __LINE__) : nullptr;
}

// The pool a reading pool keeps its audio data in; null when it names none.
cMemPool* AudioPoolOf(cMemPool* pPool)
{
    void* pValue = nullptr;
    return pPool && pPool->GetValue(cMemPool::s_audioPoolKey, &pValue) ? static_cast<cMemPool*>(pValue) : nullptr;
}

// Points a record at its samples in the console's nibble addressing.
void SetSamples(eSoundDataPlatform* pData, uint8_t* pSamples, uint32_t nSize, uint32_t nEndOffset)
{
    pData->m_pSamples = pSamples;
    pData->m_nSize = nSize;
    // Each byte holds two nibbles, hence the doubling: samples at physical 0x1000 start at 0x2000,
    // and an end offset of 30 gives 0x201E.
    pData->m_nStartAddr = OSCachedToPhysical(pSamples) * 2;
    pData->m_nEndAddr = pData->m_nStartAddr + nEndOffset;
}

} // namespace

C_TYPE_DEFINE(eSoundData, cObject, .m_nTypeId = 38, .m_pDataDir = "Sounds", .m_pFileExt = "snd", .m_nFlags = 1);
C_TYPE_DEFINE(eSoundDataMap, eSoundData, .m_nTypeId = 42);

eSoundData::eSoundData(cBase* pOwner) : cObject(pOwner) {}

eSoundData::~eSoundData() { PlatformFree(); }

void eSoundData::Write(cFile& file) const
{
    // The fields have no tags, so their order and widths must match Read; a change to either needs
    // a new version number.
    cWriteBlock block(file, kSoundDataVersion);
    cObject::Write(file);
    block.Write(static_cast<int>(m_length));
    block.Write(static_cast<int>(m_nFirstInt));
    block.Write(static_cast<int>(m_nSecondInt));
    block.Write(m_fVolume);
    block.Write(m_bLooping);
    block.Write(m_bSpareFlag);
    block.Write(m_bStreamed);
    block.Write(m_fMaxDistance);
    block.Write(m_fMinDistance);
    block.Write(static_cast<unsigned char>(m_nInstanceLimit));
    block.End();
}

bool eSoundData::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kSoundDataVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so the base part of an unknown layout is never parsed.
    if (nVersion < kOldestSoundDataVersion || nVersion > kSoundDataVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    int nLength = 0;
    block.Read(nLength);
    m_length = nLength;
    int nInt = 0;
    block.Read(nInt);
    m_nFirstInt = nInt;
    block.Read(nInt);
    m_nSecondInt = nInt;
    block.Read(m_fVolume);
    block.Read(m_bLooping);
    // Older blocks lack this byte; reading it anyway would shift every later field by one.
    if (nVersion >= 5)
        block.Read(m_bSpareFlag);
    block.Read(m_bStreamed);
    block.Read(m_fMaxDistance);
    // Versions 2 and 3 get a quarter of the stored maximum. This must come before the maximum is
    // replaced below: a stored 40 gives 10, not 50.
    if (nVersion >= 4)
        block.Read(m_fMinDistance);
    else
        m_fMinDistance = 0.25f * m_fMaxDistance;
    // A version 2 block leaves the limit as it was, which is 0 (no limit) in a new object.
    if (nVersion >= 3)
        block.Read(m_nInstanceLimit);
    m_fMaxDistance = kLoadedMaxDistance;
    CreateData();
    // A block that ends after the fields has no platform block: opening one
    // there would mark the whole file damaged.
    unsigned int const nPlatformStart = (file.GetCurrentPos() + 3) & ~3u;
    if (nPlatformStart < block.GetEndOffset())
        PlatformRead(file, pPool);
    // Whatever was or was not consumed, the file ends up at the end of this block.
    block.Skip();
    return true;
}

void eSoundData::PlatformRead(cFile& file, cMemPool* pPool)
{
    // The samples are no part of the pool's block bookkeeping.
    std::optional<cMemBlockSuspend> suspend;
    // The suspension lasts until the function returns and so covers both allocations below.
    if (pPool && pPool->GetAllocator())
        suspend.emplace(pPool);
    // Reading into an object that already has a record would otherwise leak it.
    PlatformFree();
    cReadBlock block(file, kPlatformBlockVersion, true);
    // Stays 0 when the version is too low, which then counts as no platform data.
    unsigned char nPresent = 0;
    if (block.GetVersion() >= kPlatformBlockVersion)
        block.Read(nPresent);
    cMemPool* pAudioPool = AudioPoolOf(pPool);
    void* pRecord = nPresent ? AllocAudio(pAudioPool, sizeof(eSoundDataPlatform)) : nullptr;
    if (!pRecord) {
        block.Skip();
        return;
    }
    // Value-initialisation makes the sample pointer null, so each early exit below leaves a record
    // that PlatformFree and AssignCopy can handle.
    m_pPlatformData = ::new (pRecord) eSoundDataPlatform{};
    // A streamed sound keeps an empty record: neither parameters nor samples are taken from the
    // block.
    if (m_bStreamed) {
        block.Skip();
        return;
    }
    // Comparing this count later reveals a failed read of the parameters or sizes without being
    // misled by earlier failures.
    uint32_t const nFailures = file.GetFailureCount();
    for (uint16_t& nWord : m_pPlatformData->m_adpcm)
        block.Read(nWord);
    uint32_t nSize = 0, nEndOffset = 0;
    block.Read(nSize);
    block.Read(nEndOffset);
    // The size and end offset are outside input: samples the block does not
    // hold, or an end past the last stored nibble, leave the sound without
    // samples (it plays nothing) and the rest of the file readable.
    unsigned int const nPos = file.GetCurrentPos();
    // The test avoids an unsigned wrap when the position is already past the block's end.
    uint64_t const nLeft = block.GetEndOffset() > nPos ? block.GetEndOffset() - nPos : 0;
    // Sixteen bytes hold 32 nibbles, so an end offset of 32 passes and 33 fails. Doubling in 64
    // bits cannot wrap, and the INT_MAX limit protects the cast to int in the read below.
    bool const bValid = file.GetFailureCount() == nFailures && nSize > 0 && nSize <= nLeft && nSize <= INT_MAX &&
        nEndOffset > 0 && uint64_t{nEndOffset} <= 2 * uint64_t{nSize};
    auto* pSamples = bValid ? static_cast<uint8_t*>(AllocAudio(pAudioPool, nSize)) : nullptr;
    if (pSamples) {
        block.Read(static_cast<int>(nSize), pSamples);
        // The audio hardware reads main memory, not the processor's cache, so the flush has to
        // follow the read.
        DCFlushRange(pSamples, nSize);
        SetSamples(m_pPlatformData, pSamples, nSize, nEndOffset);
    }
    block.Skip();
}

void eSoundData::PlatformFree()
{
    if (!m_pPlatformData)
        return;
    // The samples go first, because their address is held in the record.
    cMemPool::FreeToOwner(m_pPlatformData->m_pSamples);
    cMemPool::FreeToOwner(m_pPlatformData);
    m_pPlatformData = nullptr;
}

// Leaves out the platform pointer, since two objects holding one record would both free it.
void eSoundData::CopySettings(eSoundData const& source)
{
    m_length = source.m_length;
    m_nFirstInt = source.m_nFirstInt;
    m_nSecondInt = source.m_nSecondInt;
    m_fVolume = source.m_fVolume;
    m_bLooping = source.m_bLooping;
    m_bSpareFlag = source.m_bSpareFlag;
    m_bStreamed = source.m_bStreamed;
    m_fMaxDistance = source.m_fMaxDistance;
    m_fMinDistance = source.m_fMinDistance;
    m_nInstanceLimit = source.m_nInstanceLimit;
}

cFilename eSoundData::GetRelativeFilename(unsigned int nPlatform, cLanguage::cLanguages language) const
{
    if (GetName()[0] == '\0')
        return cFilename();
    // An unnamed language, like an out-of-range one, drops its folder together with the slash:
    // "beep" with neither language nor platform gives "WAVs/beep.wav".
    char const* pLanguage =
        static_cast<unsigned int>(language) < kNoLanguage ? cLanguage::GetLanguageShortName(language) : nullptr;
    char const* pPlatform = nPlatform < kNoPlatform ? cGetPlatformName(nPlatform) : nullptr;
    return cFilename("WAVs/%s%s%s%s%s.wav", pLanguage ? pLanguage : "", pLanguage ? "/" : "",
                     pPlatform ? pPlatform : "", pPlatform ? "/" : "", GetName());
}

void eSoundData::GetExternalDependency(int, cFilename* pPath) const
{
    auto const language =
        (GetFlags() & FLAG_LANGUAGE_DATA) ? cLanguage::s_languages[1] : static_cast<cLanguage::cLanguages>(kNoLanguage);
    unsigned int const nPlatform = (GetFlags() & FLAG_PLATFORM) ? cGetCurrentPlatform() : kNoPlatform;
    *pPath = GetRelativeFilename(nPlatform, language);
}

int eSoundData::GetNumExternalDependencies() const { return GetName()[0] != '\0' ? 1 : 0; }

eSoundDataMap::eSoundDataMap(cBase* pOwner) : eSoundData(pOwner) {}

eSoundDataMap::~eSoundDataMap() = default;

void eSoundDataMap::Write(cFile& file) const
{
    cWriteBlock block(file, kSoundDataMapVersion);
    eSoundData::Write(file);
    block.End();
}

bool eSoundDataMap::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kSoundDataMapVersion, true);
    // The inner read runs only for the right outer version; if it fails, the skip still moves past
    // the outer block.
    if (block.GetVersion() != kSoundDataMapVersion || !eSoundData::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    return true;
}

void eSoundDataMap::AssignCopy(cBase const* pSource)
{
    auto const* pSound = dcast<eSoundData const*>(pSource);
    // Copying onto itself must stop here, or PlatformFree would release the samples about to be
    // copied.
    if (!pSound || pSound == this)
        return;
    cObject::operator=(*pSound);
    CopySettings(*pSound);
    PlatformFree();
    eSoundDataPlatform const* pFrom = pSound->m_pPlatformData;
    if (!pFrom)
        return;
    // The source's own pool is used because this object may have no record to take one from.
    void* pRecord = AllocAudio(cMemPool::GetPoolFromPtr(pFrom), sizeof(eSoundDataPlatform));
    if (!pRecord)
        return;
    m_pPlatformData = ::new (pRecord) eSoundDataPlatform{};
    std::memcpy(m_pPlatformData->m_adpcm, pFrom->m_adpcm, sizeof pFrom->m_adpcm);
    if (!pFrom->m_pSamples)
        return;
    auto* pSamples = static_cast<uint8_t*>(AllocAudio(cMemPool::GetPoolFromPtr(pFrom->m_pSamples), pFrom->m_nSize));
    if (!pSamples)
        return;
    std::memcpy(pSamples, pFrom->m_pSamples, pFrom->m_nSize);
    // The copy lies at another address, so only the distance carries over: a source from 0x2000 to
    // 0x201E gives 30, added to the new start.
    SetSamples(m_pPlatformData, pSamples, pFrom->m_nSize, pFrom->m_nEndAddr - pFrom->m_nStartAddr);
}
