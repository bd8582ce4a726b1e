#pragma once
// The game the values target evaluates under (the UI targets' game, which
// the widget scene needs too), set up on first use and kept for the run:
// its settings hold two loaded profiles (the second current),
// a profile list of three headers of which two are listed, three save
// slots (one damaged, one of a listed map) and two capture buffers of
// which the second holds a game; so that selectors, slot, profile and
// buffer indexes, names and faders read from the input meet live records.
#include "core/cEndian.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzUIGame.h"
#include "game/gcGame.h"
#include "game/gcGameSettings.h"

#include <cstring>

inline gcGame& FuzzValueGame()
{
    static bool const s_bReady = [] {
        gcGame* const pGame = &FuzzUIGame();
        pGame->m_maps.SetSize(2, cGUIDT<gcMap>());
        pGame->m_maps[0] = cGUIDT<gcMap>(0xF0A0, 1);
        pGame->m_maps[1] = cGUIDT<gcMap>(0xF0A1, 1);
        pGame->m_startMap = pGame->m_maps[1];
        gcGameSettings& settings = pGame->m_settings;
        settings.m_profiles.SetSize(2);
        settings.m_saveBuffers.SetSize(2, cArray<unsigned char>());
        settings.m_saveHeaders.SetSize(3, gcSaveGameHeader{});
        settings.Reset(&gcGame::s_gamePool, false);
        for (gcProfile* pProfile : {settings.m_profiles[0], settings.m_profiles[1]})
            if (!pProfile)
                return false;
        settings.m_saveHeaders[0].m_nFlag = 1;
        cStoreBigEndian(settings.m_saveHeaders[1].m_map, uint32_t{0xF0A1});
        cStoreBigEndian(settings.m_saveHeaders[1].m_map + 4, uint32_t{1});
        cStoreBigEndian(settings.m_saveHeaders[1].m_playTime, uint32_t{6000});
        char const* const names[] = {"Ann", "BOBBYTAB", "Cy"};
        for (int i = 0; i < settings.m_profileHeaders.GetSize() && i < 3; ++i)
            std::memcpy(settings.m_profileHeaders[i].m_szName, names[i], std::strlen(names[i]));
        settings.m_nProfileCount = 2;
        settings.m_nCurrentProfile = 1;
        settings.m_nLatestSave = 1;
        if (settings.m_bufferValid.GetSize() > 1)
            settings.m_bufferValid[1] = true;
        return true;
    }();
    FuzzCheck(s_bReady, "the game cannot be made");
    return FuzzUIGame();
}
