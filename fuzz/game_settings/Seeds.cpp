// Seeds of the game-settings target: settings blocks as the settings write
// themselves (version 9): empty, with profiles, save files and buffers,
// with float sets for profiles and saved games, shown keys and a lobby
// string table.
#include "fuzz/support/FuzzSaveGames.h"

#include "script/gcDesiredStringTable.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FuzzSaveGame& game = FuzzSaveGames();
    {
        gcGameSettings settings(&game.Game());
        seeds.Add("empty", FuzzDisc::Written(settings));
    }
    gcGameSettings settings(&game.Game());
    settings.m_profiles.SetSize(2);
    settings.m_saveHeaders.SetSize(3, gcSaveGameHeader{});
    settings.m_saveBuffers.SetSize(2, cArray<unsigned char>());
    for (cBaseArrayT<gcFloatSet*>* pSets : {&settings.m_profileVariableSets, &settings.m_saveGameVariableSets}) {
        auto* pSet = new (&gcGame::s_gamePool) gcFloatSet(&settings);
        FuzzCheck(pSet && pSet->m_values.SetSize(3, 0.25f), "a seed set cannot be made");
        pSets->Add(pSet);
    }
    settings.m_shownVariableKeys[0].m_subHandle.m_nSubHandle = 0x10001;
    settings.m_lobbyStringTables[1].Set(new (&gcGame::s_gamePool) gcDesiredStringTable(&settings));
    seeds.Add("full", FuzzDisc::Written(settings));
}
