#pragma once
// The game's configuration record, one of the configuration container's
// four: the sizes of the game's named memory pools, the map pool sizes of
// each map region preset, the region pool size, the sizes of saved-game and
// profile data, and the gameplay time scale.
//
// Stored fields come from the file; derived fields (the audio pool sizes and
// the sizes of each preset) are recomputed by CalcPresetSizes from the
// stored ones and the engine record's audio rate, and never stored.
//
// Stored form: one block of version 1 (the only version read) of 14
// big-endian 32-bit fields: game pool, game video pool, game audio seconds,
// loading/cinematic pool, loading/cinematic video pool, loading/cinematic
// audio seconds, map pool base, map video pool base, map audio seconds,
// region pool, dynamic instances pool (unsigned), saved-game data size,
// region-state size, profile data size (signed).
#include "core/cBase.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class gcConfig : public cBase {
public:
    // Type id 653 under cBase; New makes the new record the current one.
    C_TYPE(gcConfig)

    // The map's region preset, carried in a map file's header: it picks the
    // sizes of the "Map", "Map Video" and "Map Audio" pools.
    enum gcMapRegionPreset : int32_t {
        // The map pool holds two regions besides the map.
        gcMapRegionPreset_Regions = 0,
        // Each region has a pool of its own.
        gcMapRegionPreset_RegionPools = 1,
        // Fixed small sizes.
        gcMapRegionPreset_Small = 2,
        // Fixed large sizes.
        gcMapRegionPreset_Large = 3,
        gcMapRegionPreset_Count = 4,
    };

    // The current record; null when there is none.
    static gcConfig* s_pInstance;
    // The gameplay time scale; 1.0 at first.
    static float s_fUpdateTimeScale;
    // The gameplay step in ticks: the engine step times the time scale,
    // rounded to the nearest tick with halves away from zero; 0 until the
    // first Reset.
    static cTimeValue s_updateTimeScaled;

    // The stored defaults and their derived sizes; the new record becomes
    // the current one.
    explicit gcConfig(cBase* pOwner);
    // Clears s_pInstance.
    ~gcConfig() override;

    // Sets the gameplay time scale and recomputes the gameplay step from the
    // engine step (eConfigBase::s_updateTime).
    static void SetUpdateTimeScale(float fScale);

    // The derived sizes from the stored fields, with the engine record's
    // audio rate read anew for each product (0 without an engine record).
    void CalcPresetSizes();
    // CalcPresetSizes, time scale 1.0, gameplay step recomputed.
    void Reset(cMemPool* pPool, bool bFlag) override;
    void Write(cFile& file) const override;
    // Version 1 only, then Reset; another version is skipped and gives
    // false, the fields as they were.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies every field, stored and derived as they are, from another game
    // record; any other object changes nothing.
    void AssignCopy(cBase const* pSource) override;

    // Pool sizes in bytes; audio in seconds of the engine's audio rate.
    uint32_t m_nGamePoolSize = 0x300000;
    uint32_t m_nGameVideoPoolSize = 0x200000;
    uint32_t m_nGameAudioSeconds = 100;
    uint32_t m_nGameAudioPoolSize = 0; // derived
    uint32_t m_nLoadingPoolSize = 0x60000;
    uint32_t m_nLoadingVideoPoolSize = 0x60000;
    uint32_t m_nLoadingAudioSeconds = 30;
    uint32_t m_nLoadingAudioPoolSize = 0; // derived
    uint32_t m_nMapPoolBaseSize = 0x400000;
    uint32_t m_nMapPoolSize[gcMapRegionPreset_Count] = {}; // derived
    uint32_t m_nMapVideoPoolBaseSize = 0xC00000;
    uint32_t m_nMapVideoPoolSize[gcMapRegionPreset_Count] = {}; // derived
    uint32_t m_nMapAudioSeconds = 100;
    uint32_t m_nMapAudioPoolSize[gcMapRegionPreset_Count] = {}; // derived
    // Each region pool of preset 1.
    uint32_t m_nRegionPoolSize = 0x60000;
    uint32_t m_nDynamicInstancesPoolSize = 0x60000;
    // The saved-game snapshot buffers, with the region-state size.
    int32_t m_nSaveGameDataSize = 0x4000;
    // The map's region-state buffer.
    int32_t m_nRegionStateSize = 0x18000;
    // Profile data and save files.
    int32_t m_nProfileDataSize = 4096;
};
