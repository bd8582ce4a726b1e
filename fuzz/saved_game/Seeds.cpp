// Seeds of the saved-game target: snapshots captured by
// gcGameSettings::SaveGameCapture in the running map for several settings
// shapes, play times and save-game values; one with its header naming the
// other listed map and one naming a map the game does not list.
#include "fuzz/support/FuzzSaveGames.h"

#include "core/cEndian.h"

#include <string>

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FuzzSaveGame& game = FuzzSaveGames();
    for (uint8_t nShape : {0x00, 0x0B, 0x3F}) {
        game.Begin(nShape);
        game.Map();
        gcGameSettings& settings = game.Settings();
        gcProfile& profile = *settings.m_profiles[0];
        for (int i = 0; i < profile.m_saveGameVariables.GetSize(); ++i)
            for (int j = 0; j < profile.m_saveGameVariables[i].GetSize(); ++j)
                profile.m_saveGameVariables[i][j] = 1.5f * static_cast<float>(j + 1);
        gcPlayer::s_players[0].m_nPlayTime = 6000u + nShape;
        settings.SaveGameCapture(0);
        settings.SaveGameCapture();
        FuzzCheck(settings.m_bufferValid[0], "a seed snapshot cannot be captured");
        std::vector<uint8_t> const bytes = BufferBytes(settings.m_saveBuffers[0]);
        // The shape byte, then the snapshot's written part; the rest reads as
        // zeros.
        size_t nUsed = bytes.size();
        while (nUsed > 56 && bytes[nUsed - 1] == 0)
            --nUsed;
        FuzzBytes input(bytes.begin(), bytes.begin() + static_cast<long>(nUsed));
        input.insert(input.begin(), nShape);
        seeds.Add("shape" + std::to_string(nShape), input);
        if (nShape == 0x0B) {
            cStoreBigEndian(&input[1 + 4], s_otherMap.m_nFirst);
            cStoreBigEndian(&input[1 + 8], s_otherMap.m_nSecond);
            seeds.Add("other_map", input);
            cStoreBigEndian(&input[1 + 4], 0x4D410003u);
            seeds.Add("unlisted_map", input);
        }
        gcPlayer::s_players[0].m_nPlayTime = 0;
    }
}
