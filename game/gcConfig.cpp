/*
 * Keeps the sizes of the game's memory pools and saved data, and works out further sizes from
 * them. Read takes the stored fields from a file block and then calls Reset, which recalculates
 * the derived sizes and puts the update time scale back to 1. Audio pools are stored as seconds
 * and turned into bytes with the engine configuration's rate, so the derived sizes hold only for
 * the rate and fields present when CalcPresetSizes last ran. The time scale is static and belongs
 * to no single configuration.
 */
#include "game/gcConfig.h"

#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mMath.h"
#include "platform/eConfigBase.h"

#include <cstring>

constinit gcConfig* gcConfig::s_pInstance = nullptr;
constinit float gcConfig::s_fUpdateTimeScale = 1.0f;
// Stays 0 until SetUpdateTimeScale first runs; the constructor does not call it, but Reset does.
constinit cTimeValue gcConfig::s_updateTimeScaled = 0;

C_TYPE_DEFINE(gcConfig, cBase, .m_nTypeId = 653);

namespace {

// The stored audio rate of this console's data: the engine record's bytes a
// second for platform 8.
constexpr unsigned int kAudioPlatform = 8;

// Without an engine configuration the rate is 0, and so is every audio pool size until
// CalcPresetSizes runs again with one present.
uint32_t AudioRate()
{
    eConfigBase const* pEngine = eConfigBase::s_pInstance;
    return pEngine ? static_cast<uint32_t>(pEngine->GetAudioBytesPerSecond(kAudioPlatform)) : 0;
}

// The fixed sizes of presets 2 and 3, and their audio in seconds.
constexpr uint32_t kSmallMapPool = 0x20454;
constexpr uint32_t kSmallMapVideoPool = 0x2000;
// Seconds, unlike the byte sizes beside it: CalcPresetSizes multiplies it by AudioRate.
constexpr uint32_t kSmallMapAudioSeconds = 1;
constexpr uint32_t kLargeMapPool = 0x8000454;
constexpr uint32_t kLargeMapVideoPool = 0x8000000;
constexpr uint32_t kLargeMapAudioSeconds = 2000;

} // namespace

gcConfig::gcConfig(cBase* pOwner) : cBase(pOwner)
{
    s_pInstance = this;
    CalcPresetSizes();
}

gcConfig::~gcConfig() { s_pInstance = nullptr; }

// Always starts from the unscaled engine time, so repeated calls do not build up: with an update
// time of 40, a scale of 0.5 gives 20 however often it is set. A later change of the engine's time
// takes effect only at the next call.
void gcConfig::SetUpdateTimeScale(float fScale)
{
    s_fUpdateTimeScale = fScale;
    s_updateTimeScaled = mRound(static_cast<float>(static_cast<int>(eConfigBase::s_updateTime)) * fScale);
}

void gcConfig::CalcPresetSizes()
{
    // Sizes are 32-bit as stored: outside values wrap as the console's do.
    m_nGameAudioPoolSize = m_nGameAudioSeconds * AudioRate();
    m_nLoadingAudioPoolSize = m_nLoadingAudioSeconds * AudioRate();
    // This preset makes room for two regions inside the map pool, while the next one leaves them
    // out. A base of 1000000 and a region size of 300000 give 1600000 here and 1000000 there.
    m_nMapPoolSize[gcMapRegionPreset_Regions] = m_nMapPoolBaseSize + 2 * m_nRegionPoolSize;
    m_nMapPoolSize[gcMapRegionPreset_RegionPools] = m_nMapPoolBaseSize;
    m_nMapPoolSize[gcMapRegionPreset_Small] = kSmallMapPool;
    m_nMapPoolSize[gcMapRegionPreset_Large] = kLargeMapPool;
    m_nMapVideoPoolSize[gcMapRegionPreset_Regions] = m_nMapVideoPoolBaseSize;
    m_nMapVideoPoolSize[gcMapRegionPreset_RegionPools] = m_nMapVideoPoolBaseSize;
    m_nMapVideoPoolSize[gcMapRegionPreset_Small] = kSmallMapVideoPool;
    m_nMapVideoPoolSize[gcMapRegionPreset_Large] = kLargeMapVideoPool;
    // The first two presets share the stored seconds: 60 seconds at 4000 bytes a second make
    // 240000 bytes.
    m_nMapAudioPoolSize[gcMapRegionPreset_Regions] = m_nMapAudioSeconds * AudioRate();
    m_nMapAudioPoolSize[gcMapRegionPreset_RegionPools] = m_nMapAudioSeconds * AudioRate();
    m_nMapAudioPoolSize[gcMapRegionPreset_Small] = kSmallMapAudioSeconds * AudioRate();
    m_nMapAudioPoolSize[gcMapRegionPreset_Large] = kLargeMapAudioSeconds * AudioRate();
}

// Leaves the stored fields as they are and renews only what is derived from them, which is why
// Read can call it straight after loading.
void gcConfig::Reset(cMemPool*, bool)
{
    CalcPresetSizes();
    SetUpdateTimeScale(1.0f);
}

// Only stored fields are written, never derived sizes. Read must take them in exactly this order,
// so a new field has to be added to both lists at the same place.
void gcConfig::Write(cFile& file) const
{
    cWriteBlock block(file, 1);
    for (uint32_t nField :
         {m_nGamePoolSize, m_nGameVideoPoolSize, m_nGameAudioSeconds, m_nLoadingPoolSize, m_nLoadingVideoPoolSize,
          m_nLoadingAudioSeconds, m_nMapPoolBaseSize, m_nMapVideoPoolBaseSize, m_nMapAudioSeconds, m_nRegionPoolSize,
          m_nDynamicInstancesPoolSize})
        block.Write(nField);
    // A loop of its own because these fields are signed, and a braced list needs a single element
    // type.
    for (int32_t nField : {m_nSaveGameDataSize, m_nRegionStateSize, m_nProfileDataSize})
        block.Write(nField);
}

bool gcConfig::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead = cReadVersionedBlock(file, 1, 1, [this](cReadBlock& block, unsigned int) {
        for (uint32_t* pField :
             {&m_nGamePoolSize, &m_nGameVideoPoolSize, &m_nGameAudioSeconds, &m_nLoadingPoolSize,
              &m_nLoadingVideoPoolSize, &m_nLoadingAudioSeconds, &m_nMapPoolBaseSize, &m_nMapVideoPoolBaseSize,
              &m_nMapAudioSeconds, &m_nRegionPoolSize, &m_nDynamicInstancesPoolSize})
            block.Read(*pField);
        for (int32_t* pField : {&m_nSaveGameDataSize, &m_nRegionStateSize, &m_nProfileDataSize})
            block.Read(*pField);
        return true;
    });
    // After a failed read Reset is skipped, so the derived sizes and the time scale keep their
    // earlier values.
    if (bRead)
        Reset(pPool, false);
    return bRead;
}

void gcConfig::AssignCopy(cBase const* pSource)
{
    // A source of another class, a null cast result or the object itself leaves everything
    // unchanged.
    auto const* pConfig = dcast<gcConfig const*>(pSource);
    if (!pConfig || pConfig == this)
        return;
    m_nGamePoolSize = pConfig->m_nGamePoolSize;
    m_nGameVideoPoolSize = pConfig->m_nGameVideoPoolSize;
    m_nGameAudioSeconds = pConfig->m_nGameAudioSeconds;
    m_nGameAudioPoolSize = pConfig->m_nGameAudioPoolSize;
    m_nLoadingPoolSize = pConfig->m_nLoadingPoolSize;
    m_nLoadingVideoPoolSize = pConfig->m_nLoadingVideoPoolSize;
    m_nLoadingAudioSeconds = pConfig->m_nLoadingAudioSeconds;
    m_nLoadingAudioPoolSize = pConfig->m_nLoadingAudioPoolSize;
    m_nMapPoolBaseSize = pConfig->m_nMapPoolBaseSize;
    // Derived sizes are copied, not recalculated, so the copy matches its source even if the audio
    // rate has changed since.
    std::memcpy(m_nMapPoolSize, pConfig->m_nMapPoolSize, sizeof m_nMapPoolSize);
    m_nMapVideoPoolBaseSize = pConfig->m_nMapVideoPoolBaseSize;
    std::memcpy(m_nMapVideoPoolSize, pConfig->m_nMapVideoPoolSize, sizeof m_nMapVideoPoolSize);
    m_nMapAudioSeconds = pConfig->m_nMapAudioSeconds;
    std::memcpy(m_nMapAudioPoolSize, pConfig->m_nMapAudioPoolSize, sizeof m_nMapAudioPoolSize);
    m_nRegionPoolSize = pConfig->m_nRegionPoolSize;
    m_nDynamicInstancesPoolSize = pConfig->m_nDynamicInstancesPoolSize;
    m_nSaveGameDataSize = pConfig->m_nSaveGameDataSize;
    m_nRegionStateSize = pConfig->m_nRegionStateSize;
    m_nProfileDataSize = pConfig->m_nProfileDataSize;
}
