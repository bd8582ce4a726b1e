#pragma once
// What the map benchmarks stand on: the game as the game run makes it
// (engine record, default configuration, the "Game" pool with its configured
// memory) on a test disc, with a map of a preset built in the game's "Map"
// pool and handed over to the game, or loaded from the disc as the game
// loads it.
#include "core/cMemPool.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "platform/eConfigBase.h"
#include "tests/fixtures/TestDisc.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

class BenchMap {
public:
    explicit BenchMap(gcConfig::gcMapRegionPreset nPreset)
    {
        MakeGame();
        m_pGame->m_mapPool.GetAllocator()->AllocPoolMemory(m_config->m_nMapPoolSize[nPreset], nullptr);
        m_pMap = cNewAligned<gcMap>(&m_pGame->m_mapPool, m_pGame, nPreset);
        m_pMap->ClearStateBits(gcMap::STATE_NOT_HANDED_OVER);
    }
    // The disc filled by writeDisc (before the game exists), then the map
    // with the GUID loaded with its first regions as the game loads it,
    // handed over and started.
    BenchMap(std::function<bool(std::filesystem::path const&)> const& writeDisc, cGUIDT<gcMap> const& guid)
    {
        if (!writeDisc(m_disc.Path()))
            std::abort();
        MakeGame();
        m_pMap = m_pGame->LoadMap(guid, true);
        if (!m_pMap)
            std::abort();
        m_pMap->ClearStateBits(gcMap::STATE_NOT_HANDED_OVER);
        m_pMap->SetStateBits(gcMap::STATE_RUNNING);
        m_pMap->OnMapStarted();
    }
    ~BenchMap()
    {
        m_pGame->DeleteMap();
        delete m_pGame;
        gcGame::s_gamePool.GetAllocator()->FreePoolMemory();
        m_config.reset();
        m_engine.reset();
    }
    BenchMap(BenchMap const&) = delete;
    BenchMap& operator=(BenchMap const&) = delete;

    gcGame& Game() { return *m_pGame; }
    gcMap& Map() { return *m_pMap; }

private:
    void MakeGame()
    {
        m_engine.emplace(nullptr);
        m_config.emplace(nullptr);
        gcGame::s_gamePool.GetAllocator()->AllocPoolMemory(m_config->m_nGamePoolSize, nullptr);
        m_pGame = static_cast<gcGame*>(gcGame::New(&gcGame::s_gamePool, nullptr));
    }

    TestDisc m_disc;
    std::optional<eConfigWii> m_engine;
    std::optional<gcConfig> m_config;
    gcGame* m_pGame = nullptr;
    gcMap* m_pMap = nullptr;
};
