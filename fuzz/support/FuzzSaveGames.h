#pragma once
// What the targets of profiles, saved games, the game settings and the save
// lists share: one game (the default configuration and the "Game" pool with
// its memory) whose settings have a shape an input picks, and on demand a
// map (preset 0, GUID s_map, which the game lists with s_otherMap) in its
// "Map" pool; both made again once their pools, which only grow, are half
// used; a save storage in the disc folder; a clock that moves a second each
// time it is read, so that the storage's minimum times pass at once; and
// the storage's container around outside bytes.
#include "fuzz/support/FuzzSupport.h"

#include "core/cBuildInfo.h"
#include "core/cMemPool.h"
#include "game/gcGame.h"
#include "game/gcGameSettings.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "platform/eMemCard.h"
#include "platform/eMemCardPlatform.h"
#include "script/gcNamedSet.h"
#include "sdk/nand.h"
#include "sdk/os.h"
#include "tests/fixtures/game/TestGame.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

inline constexpr cGUID s_map(0x4D410001, 0x10);
inline constexpr cGUID s_otherMap(0x4D410002, 0x20);

class FuzzSaveGame {
public:
    FuzzSaveGame()
    {
        std::filesystem::path const root = std::filesystem::path(FuzzDisc::Folder()) / "nand";
        std::filesystem::create_directories(root);
        m_root = root.native();
        OSHostSetTimeSource(SecondClock);
        Renew();
    }

    // For an input: the game (and the map) made again when their pools are
    // half used, an empty save storage, and settings of nShape's form (bit
    // 0: a second profile variable set; bits 1 and 2: the sets' lengths 1
    // to 4; bit 3: a save-game set; bits 4 and 5: 1 to 4 save files) with
    // one profile and two buffers, reset, and the profile reset. With
    // bSmallBuffers the buffers hold 1,024 bytes (512 of saved-game data
    // and 512 of region states), for targets that only store and list
    // them.
    void Begin(uint8_t nShape, bool bSmallBuffers = false)
    {
        gcConfig const& config = m_game->m_config;
        if (gcGame::s_gamePool.GetAllocator()->GetUsedSize() > config.m_nGamePoolSize / 2 ||
            (m_pMap &&
             m_pGame->m_mapPool.GetAllocator()->GetUsedSize() >
                 config.m_nMapPoolSize[gcConfig::gcMapRegionPreset_Regions] / 2))
            Renew();
        ClearStorage();
        // Else the configuration's defaults.
        Config().m_nSaveGameDataSize = bSmallBuffers ? 512 : 16384;
        Config().m_nRegionStateSize = bSmallBuffers ? 512 : 98304;
        gcGameSettings& settings = Settings();
        settings.m_profileVariableSets.RemoveAll();
        settings.m_saveGameVariableSets.RemoveAll();
        int const nLength = 1 + ((nShape >> 1) & 3);
        AddSet(settings.m_profileVariableSets, nLength);
        if (nShape & 1)
            AddSet(settings.m_profileVariableSets, nLength + 1);
        if (nShape & 8)
            AddSet(settings.m_saveGameVariableSets, nLength);
        settings.m_profiles.SetSize(1);
        settings.m_saveHeaders.SetSize(1 + ((nShape >> 4) & 3), gcSaveGameHeader{});
        settings.m_saveBuffers.SetSize(2, cArray<unsigned char>());
        settings.Reset(&gcGame::s_gamePool, false);
        settings.m_profiles[0]->Reset(false);
        settings.m_nRequestFlags = 0;
    }

    gcGame& Game() { return *m_pGame; }
    gcConfig& Config() { return m_game->m_config; }
    gcGameSettings& Settings() { return m_pGame->m_settings; }
    // The map, made on first use.
    gcMap& Map()
    {
        if (!m_pMap) {
            m_pGame->m_mapPool.GetAllocator()->AllocPoolMemory(
                Config().m_nMapPoolSize[gcConfig::gcMapRegionPreset_Regions], nullptr);
            m_pMap = cNewAligned<gcMap>(&m_pGame->m_mapPool, m_pGame, gcConfig::gcMapRegionPreset_Regions);
            FuzzCheck(m_pMap != nullptr, "the map cannot be made");
            m_pMap->SetGUID(s_map);
        }
        return *m_pMap;
    }

    // Stores the bytes in the storage's container (a valid CRC, this
    // build's id) as the file in the folder; false when the storage
    // refuses them.
    static bool Store(char const* pFolder, char const* pFile, void const* pData, int32_t nSize)
    {
        eMemCard::eSaveParams params{};
        params.m_pDirectory = pFolder;
        params.m_pFile = pFile;
        params.m_nId = cGetBuildId();
        params.m_pData = pData;
        params.m_nSize = nSize;
        params.m_bOverwrite = true;
        eMemCard::Save(params);
        return eMemCard::s_status == eMemCard::eStatus_OK;
    }

private:
    void ClearStorage()
    {
        std::error_code ec;
        for (auto const& entry : std::filesystem::directory_iterator(m_root, ec))
            std::filesystem::remove_all(entry.path(), ec);
        FuzzCheck(NANDHostSetRoot(m_root.c_str()), "the storage root cannot be set");
        eMemCardPlatform::s_bFindingFiles = false;
        FuzzCheck(eMemCard::Initialize(), "the save storage cannot be brought up");
    }
    void Renew()
    {
        if (m_pMap)
            m_pGame->DeleteMap();
        m_pMap = nullptr;
        m_game.reset();
        m_game.emplace();
        m_pGame = m_game->Get();
        FuzzCheck(m_pGame != nullptr, "the game cannot be made");
        FuzzCheck(m_pGame->m_maps.SetSize(2, cGUIDT<gcMap>()), "the map list cannot be made");
        m_pGame->m_maps[0] = cGUIDT<gcMap>(s_map);
        m_pGame->m_maps[1] = cGUIDT<gcMap>(s_otherMap);
    }

    static OSTime SecondClock()
    {
        static OSTime s_nNow = 0;
        return s_nNow += OSGetBusClock() / 4;
    }
    static void AddSet(cBaseArrayT<gcFloatSet*>& sets, int nLength)
    {
        auto* pSet = new (&gcGame::s_gamePool) gcFloatSet(&gcGame::s_pGame->m_settings);
        FuzzCheck(pSet && pSet->m_values.SetSize(nLength, 0.5f), "a set cannot be made");
        sets.Add(pSet);
    }

    std::optional<TestGame> m_game;
    gcGame* m_pGame = nullptr;
    gcMap* m_pMap = nullptr;
    std::string m_root;
};

// The bytes of a save buffer.
inline std::vector<uint8_t> BufferBytes(cArray<unsigned char> const& buffer)
{
    return buffer.GetSize() > 0 ? std::vector<uint8_t>(&buffer[0], &buffer[0] + buffer.GetSize())
                                : std::vector<uint8_t>();
}

inline FuzzSaveGame& FuzzSaveGames()
{
    static FuzzSaveGame s_game;
    return s_game;
}
