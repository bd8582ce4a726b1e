// Seeds of the profile-file target: the data areas of profiles saved by
// gcProfile::Save, for several settings shapes, with their variables
// changed, a display text of every length up to the buffer's and volumes
// other than the defaults.
#include "fuzz/support/FuzzSaveGames.h"

#include "platform/eAudio.h"

#include <string>

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FuzzSaveGame& game = FuzzSaveGames();
    for (uint8_t nShape : {0x00, 0x07, 0x0E, 0x39}) {
        game.Begin(nShape, true);
        gcProfile& profile = *game.Settings().m_profiles[0];
        for (int i = 0; i < profile.m_profileVariables.GetSize(); ++i)
            for (int j = 0; j < profile.m_profileVariables[i].GetSize(); ++j)
                profile.m_profileVariables[i][j] = static_cast<float>(i * 10 + j) - 2.25f;
        int const nText = nShape == 0x39 ? gcProfile::s_nTextLength - 1 : nShape;
        for (int i = 0; i < nText; ++i)
            profile.m_displayText[i] = static_cast<char16_t>(u'a' + i % 26);
        eAudio::SetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_PROFILE, 0.25f * (nShape & 3), cTimeValue(0));
        gcPlayer::s_players[0].m_nPlayTime = 600u * nShape;
        profile.Save(false, true, false);
        FuzzCheck(eMemCard::s_status == eMemCard::eStatus_OK, "a seed profile does not save");
        FuzzBytes const file = FuzzDisc::Get("nand/title/00010000/00000001/data/Profile1/Profile1");
        // The shape byte, then the file past its 32-byte container header.
        FuzzBytes input(file.size() > 32 ? file.begin() + 32 : file.end(), file.end());
        input.insert(input.begin(), nShape);
        seeds.Add("shape" + std::to_string(nShape), input);
        eAudio::SetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_PROFILE, 1.0f, cTimeValue(0));
        gcPlayer::s_players[0].m_nPlayTime = 0;
    }
}
