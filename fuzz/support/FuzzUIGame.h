#pragma once
// What the UI targets share: the game (its "Dynamic Instances" pool holds
// the live copies of shared dialogs) and the game globals (the system
// messages), made on first use and kept for the run.
#include "core/cMemPool.h"
#include "fuzz/support/FuzzSupport.h"
#include "game/gcGame.h"
#include "game/gcGameGlobals.h"
#include "tests/fixtures/game/TestGame.h"

inline gcGame& FuzzUIGame()
{
    static TestGame s_game;
    static cDynamicMemPool s_globalsPool("Fuzz UI globals", 64 * 1024, 0);
    static bool const s_bGlobals = gcGameGlobals::New(&s_globalsPool, nullptr) != nullptr;
    FuzzCheck(s_game.Get() != nullptr && s_bGlobals, "the game cannot be made");
    return *s_game.Get();
}
