// The profile and save lists (gcGameSettings::ProfileList, then the current
// profile loaded from the first entry and SaveGameListGames) over a save
// storage whose folders and files, names included, come from the input,
// each file in the storage's container with a valid CRC.
//
// Input: the settings' shape byte (fuzz/support/FuzzSaveGames.h), then up
// to 24 parts (FuzzParts), each a file: its folder and name on the first
// line as "folder/file", its data after (a profile file zero-filled or cut
// to the profile data size, a save file to the buffer size). Checks: at most
// three profiles are listed, each with an ended name of a folder; the
// profile subscriber was told exactly of the entries listed; the entry a
// profile loads from names it; a
// listing that runs to its end leaves the storage's status 0.
#include "fuzz/support/FuzzSaveGames.h"

#include "core/cListSubscriber.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kMaxParts = 25;

// Counts what a list tells it.
class Counter : public cListSubscriber {
public:
    explicit Counter(cListSubscriber*& rpHead) : cListSubscriber(nullptr), m_rpHead(rpHead) { Attach(); }
    ~Counter() override
    {
        Unlink(m_rpHead, this);
        Detach();
    }
    void AssignCopy(cBase const*) override {}
    int GetIndex(void* pItem) const override { return static_cast<int>(reinterpret_cast<intptr_t>(pItem)) - 1; }
    void* GetItem(int nIndex) const override { return reinterpret_cast<void*>(intptr_t{nIndex + 1}); }
    void OnAdded(void* pItem) override
    {
        FuzzCheck(GetIndex(pItem) == m_nCount, "an entry is added anywhere but at the end");
        ++m_nCount;
    }
    void OnRemoved(void* pItem) override
    {
        // Entries past the ones found go, each as the one after them.
        FuzzCheck(GetIndex(pItem) >= 0 && GetIndex(pItem) < m_nCount, "an entry is removed that is not there");
        --m_nCount;
    }
    void OnCleared() override { m_nCount = 0; }

    int m_nCount = 0;

private:
    cListSubscriber*& m_rpHead;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    FuzzSaveGame& game = FuzzSaveGames();
    game.Begin(pData[0], true);
    gcGameSettings& settings = game.Settings();
    int32_t const nProfileSize = game.Config().m_nProfileDataSize;
    int32_t const nSaveSize = settings.GetFirstBufferSize();
    FuzzParts const parts(pData + 1, nSize - 1, kMaxParts);
    for (int i = 0; i < parts.Count(); ++i) {
        std::string_view part = parts.Part(i);
        size_t const nLine = std::min(part.find('\n'), part.size());
        std::string const path(part.substr(0, nLine));
        part.remove_prefix(std::min(nLine + 1, part.size()));
        size_t const nSlash = path.find('/');
        if (nSlash == std::string::npos)
            continue;
        std::string const folder = path.substr(0, nSlash), file = path.substr(nSlash + 1);
        int32_t const nData = file == folder ? nProfileSize
            : file.rfind("Save", 0) == 0     ? nSaveSize
                                             : static_cast<int32_t>(part.size());
        std::vector<uint8_t> data(static_cast<size_t>(nData));
        std::copy_n(part.begin(), std::min(part.size(), data.size()), data.begin());
        FuzzSaveGame::Store(folder.c_str(), file.c_str(), data.data(), nData);
    }

    Counter counter(settings.m_pProfileSubscribers);
    settings.Subscribe(gcGameSettings::gcSubscription_Profiles, &counter);
    settings.ProfileList();
    FuzzCheck(settings.m_nProfileCount >= 0 && settings.m_nProfileCount <= gcGameSettings::s_nNumProfileHeaders,
              "more profiles are listed than the list holds");
    FuzzCheck(counter.m_nCount == settings.m_nProfileCount, "the subscriber was told of other entries");
    FuzzCheck(settings.m_nLatestProfile == -1, "a profile is latest without times");
    for (int i = 0; i < settings.m_nProfileCount; ++i) {
        gcProfileHeader const& header = settings.m_profileHeaders[i];
        FuzzCheck(std::memchr(header.m_szName, 0, sizeof header.m_szName) != nullptr, "a listed name is not ended");
    }
    gcProfile& profile = *settings.m_profiles[0];
    if (settings.m_nProfileCount > 0) {
        profile.Load(0);
        if (eMemCard::s_status == eMemCard::eStatus_OK)
            FuzzCheck(std::strncmp(profile.GetName(), settings.m_profileHeaders[0].m_szName, 9) == 0,
                      "a profile loaded from an entry is not named by it");
    }
    // A file that loads gives its header raw, its flag byte included; only
    // an entry the list marks itself has the flag 1.
    settings.SaveGameListGames();
    FuzzCheck(eMemCard::s_status == eMemCard::eStatus_OK || eMemCard::s_status == 3, "a save listing leaves a status");
    FuzzCheck(settings.m_nLatestSave == -1, "a save is latest without times");
    gcPlayer::s_players[0].m_nPlayTime = 0;
    return 0;
}
