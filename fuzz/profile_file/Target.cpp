// A profile file through gcProfile::Load: the data area (the header record,
// the stream form, zero bits) in the storage's container with a valid CRC,
// so that damage reaches the reader, against settings with profile sets of
// the shape the first byte picks.
//
// Input: the shape byte (fuzz/support/FuzzSaveGames.h), then the data area
// (cut or zero-filled to the profile data size). Checks: the file loads,
// the profile keeps its name and ends its texts inside their buffers, and
// its saved CRC is that of what it holds; saved and loaded again, it has
// the same CRC.
#include "fuzz/support/FuzzSaveGames.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    FuzzSaveGame& game = FuzzSaveGames();
    game.Begin(pData[0], true);
    int32_t const nAreaSize = game.Config().m_nProfileDataSize;
    std::vector<uint8_t> area(static_cast<size_t>(nAreaSize));
    std::copy_n(pData + 1, std::min(nSize - 1, area.size()), area.begin());
    FuzzCheck(FuzzSaveGame::Store("Profile1", "Profile1", area.data(), nAreaSize), "the storage refuses a profile");

    gcProfile& profile = *game.Settings().m_profiles[0];
    profile.Load(-1);
    FuzzCheck(eMemCard::s_status == eMemCard::eStatus_OK, "a stored profile file does not load");
    FuzzCheck(std::string_view(profile.GetName()) == "Profile1", "a loaded profile changed its name");
    for (char16_t const* pText : {profile.m_displayName, profile.m_displayText})
        FuzzCheck(std::find(pText, pText + gcProfile::s_nTextLength, u'\0') != pText + gcProfile::s_nTextLength,
                  "a display text is not ended inside its buffer");
    uint32_t const nCRC = profile.m_nSavedCRC;
    FuzzCheck(nCRC == profile.CalcCRC(), "the saved CRC is not that of the profile loaded");

    profile.Save(false, true, false);
    FuzzCheck(eMemCard::s_status == eMemCard::eStatus_OK, "a loaded profile does not save");
    FuzzCheck(profile.m_nSavedCRC == nCRC, "a loaded profile saves with another CRC");
    profile.Load(-1);
    FuzzCheck(eMemCard::s_status == eMemCard::eStatus_OK, "a saved profile does not load");
    FuzzCheck(profile.m_nSavedCRC == nCRC, "a saved profile loads again with another CRC");
    gcPlayer::s_players[0].m_nPlayTime = 0;
    return 0;
}
