#pragma once
// What the map benchmarks stand on: the game as the game run makes it
// (engine record, default configuration, the "Game" pool with its configured
// memory) on a test disc, with a map of a preset built in the game's "Map"
// pool and handed over to the game, or loaded from the disc as the game
// loads it; and such a map filled with rooms, running timers and enabled
// triggers.
#include "core/cMemPool.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "platform/eConfigBase.h"
#include "script/gcTimer.h"
#include "script/gcTrigger.h"
#include "tests/fixtures/TestDisc.h"
#include "world/eRoom.h"
#include "world/eWorld.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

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

// A map of the preset with nRooms rooms in its world, nTimers repeating
// timers running and nTriggers triggers enabled, made in its pool; the
// gameplay step is the engine step while it lives.
class BenchFilledMap {
public:
    BenchFilledMap(gcConfig::gcMapRegionPreset nPreset, int nRooms, int nTimers, int nTriggers) : m_base(nPreset)
    {
        gcMap* const pMap = &m_base.Map();
        cMemPool* const pPool = &m_base.Game().m_mapPool;
        m_savedScaled = gcConfig::s_updateTimeScaled;
        gcConfig::s_updateTimeScaled = eConfigBase::s_updateTime;
        for (int i = 0; i < nRooms; ++i) {
            auto* pRoom = new (pPool) eRoom(pMap);
            pMap->GetWorld()->AddRoom(pRoom);
            m_rooms.push_back(pRoom);
        }
        for (int i = 0; i < nTimers; ++i) {
            auto* pTimer = new (pPool) gcTimer(pMap);
            pTimer->m_duration = 600 + i;
            pTimer->m_nFlags = gcTimer::FLAG_REPEAT;
            pTimer->Activate(true, true);
            m_timers.push_back(pTimer);
        }
        for (int i = 0; i < nTriggers; ++i) {
            auto* pTrigger = new (pPool) gcTrigger(pMap);
            pTrigger->Activate(true);
            m_triggers.push_back(pTrigger);
        }
    }
    ~BenchFilledMap()
    {
        for (gcTrigger* pTrigger : m_triggers)
            delete pTrigger;
        gcTimer::DeactivateAll(&m_base.Game().m_mapPool);
        for (gcTimer* pTimer : m_timers)
            delete pTimer;
        for (eRoom* pRoom : m_rooms) {
            m_base.Map().GetWorld()->RemoveRoom(pRoom);
            delete pRoom;
        }
        gcConfig::s_updateTimeScaled = m_savedScaled;
    }
    BenchFilledMap(BenchFilledMap const&) = delete;
    BenchFilledMap& operator=(BenchFilledMap const&) = delete;

    gcGame& Game() { return m_base.Game(); }
    gcMap& Map() { return m_base.Map(); }

private:
    BenchMap m_base;
    cTimeValue m_savedScaled = 0;
    std::vector<eRoom*> m_rooms;
    std::vector<gcTimer*> m_timers;
    std::vector<gcTrigger*> m_triggers;
};
