// Seeds of the save-lists target: storages as the game fills them
// (profiles saved by gcProfile::Save with their save files from
// OnProfileSaved), four profiles, a save file cut short and a folder
// without its profile file; each file's container taken off again.
#include "fuzz/support/FuzzSaveGames.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

FuzzBytes Part(std::string const& folder, std::string const& file)
{
    std::string const head = folder + "/" + file + "\n";
    FuzzBytes part(head.begin(), head.end());
    FuzzBytes const stored = FuzzDisc::Get("nand/title/00010000/00000001/data/" + folder + "/" + file);
    if (stored.size() > 32)
        part.insert(part.end(), stored.begin() + 32, stored.end());
    return part;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FuzzSaveGame& game = FuzzSaveGames();
    game.Begin(0x10, true);
    gcGameSettings& settings = game.Settings();
    gcProfile& profile = *settings.m_profiles[0];
    std::vector<FuzzBytes> parts;
    for (char const* pName : {"Ann", "Bob", "Cat", "Dan"}) {
        std::memcpy(profile.m_szNewName, pName, std::strlen(pName) + 1);
        profile.Save(false, true, true);
        FuzzCheck(eMemCard::s_status == eMemCard::eStatus_OK, "a seed profile does not save");
        parts.push_back(Part(pName, pName));
        parts.push_back(Part(pName, "Save1.sav"));
    }
    FuzzBytes four{0x10};
    FuzzBytes const joined = FuzzParts::Join(parts);
    four.insert(four.end(), joined.begin(), joined.end());
    seeds.Add("four_profiles", four);

    // A save file cut short (zero-filled when stored) and a folder holding
    // only saves.
    std::vector<FuzzBytes> odd = {parts[0], parts[1], Part("Eve", "Save1.sav")};
    odd[1].resize(odd[1].size() / 2);
    std::string const head = "Eve/Save2.sav\n";
    odd.push_back(FuzzBytes(head.begin(), head.end()));
    FuzzBytes input{0x10};
    FuzzBytes const oddJoined = FuzzParts::Join(odd);
    input.insert(input.end(), oddJoined.begin(), oddJoined.end());
    seeds.Add("odd", input);
}
