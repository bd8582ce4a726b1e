#pragma once
// What the map targets and their seeds share: one game made on first use
// and kept to the end (the engine record, the game configuration that sizes
// the region-state store, the game's pools), and maps built in a pool of
// their own, one at a time.
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "game/gcMap.h"
#include "tests/fixtures/game/TestGame.h"

inline TestGame& FuzzMapGame()
{
    static TestGame s_game;
    FuzzCheck(s_game.Get() != nullptr, "the game cannot be made");
    return s_game;
}

// A map of the preset (0 unless given) in the pool, with the GUID the map
// files are put at; the current map until it is deleted.
inline gcMap* FuzzNewMap(cMemPool& pool, gcConfig::gcMapRegionPreset nPreset = gcConfig::gcMapRegionPreset_Regions)
{
    FuzzMapGame();
    gcMap* pMap = cNewAligned<gcMap>(&pool, nullptr, nPreset);
    FuzzCheck(pMap != nullptr, "the map cannot be made");
    pMap->SetGUID(cGUID{0x4D, 1});
    return pMap;
}
