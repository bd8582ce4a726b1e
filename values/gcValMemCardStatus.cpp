/*
 * Answers script questions about save storage, the disc drive, saved games and profiles, loading,
 * and streamed cinematics. Each value reads the global state afresh when evaluated and returns a
 * count, an index, a time in seconds or a truth as a float. The save-game value goes through a
 * SettingsView, which checks indexes and stands in for a missing game with empty lists; helpers
 * decode the big-endian numbers in the save and profile headers. Name lookups all pass through
 * FindNamedProfile, whose -1 becomes a null header and then the case's fallback answer.
 */
#include "values/gcValMemCardStatus.h"

#include "camera/gcStreamedCinematic.h"
#include "camera/gcStreamedCinematicConfig.h"
#include "core/cEndian.h"
#include "core/cFileSystem.h"
#include "core/cStr.h"
#include "core/cTimeValue.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcGameSettings.h"
#include "game/gcMap.h"
#include "game/gcRegionBase.h"
#include "platform/eMemCard.h"

#include <algorithm>

C_TYPE_DEFINE(gcValMemCardStatus, gcValue, .m_nTypeId = 449);
C_TYPE_DEFINE(gcValDriveStatus, gcValue, .m_nTypeId = 523);
C_TYPE_DEFINE(gcValSaveGame, gcValue, .m_nTypeId = 438);
C_TYPE_DEFINE(gcValMapLoading, gcValue, .m_nTypeId = 400);
C_TYPE_DEFINE(gcValCinematicInfo, gcValue, .m_nTypeId = 477);

namespace {

using Card = gcValMemCardStatus;
using Drive = gcValDriveStatus;
using Save = gcValSaveGame;
using Loading = gcValMapLoading;
using Cinematic = gcValCinematicInfo;

constexpr gcActionField<Card> s_cardFields[] = {gcField<&Card::m_nSelector>(), gcField<&Card::m_nStatus>()};
constexpr gcActionField<Drive> s_driveFields[] = {gcField<&Drive::m_nStatus>()};
// The order follows the stored block: selector, the two child values, then the name. Moving an
// entry would change how existing data is read.
constexpr gcActionField<Save> s_saveFields[] = {
    gcField<&Save::m_nSelector>(),
    gcField<&Save::m_first>(),
    gcField<&Save::m_second>(),
    gcField<&Save::m_name>(),
};
constexpr gcActionField<Loading> s_loadingFields[] = {gcField<&Loading::m_nSelector>(),
                                                      gcField<&Loading::m_bInitial>()};
// The 2 given to each field is the first block version that holds it. A version 1 block therefore
// leaves the selector at its default, IsFullscreenPlaying, and the two children as constructed.
constexpr gcActionField<Cinematic> s_cinematicFields[] = {
    gcField<&Cinematic::m_nSelector>(2),
    gcField<&Cinematic::m_group>(2),
    gcField<&Cinematic::m_entry>(2),
};

float Flag(bool b) { return b ? 1.0f : 0.0f; }

// The characters of a profile name.
constexpr int kNameLength = 8;

// Seconds of a play time stored big-endian in ticks.
float PlayTimeSeconds(uint8_t const (&bytes)[4])
{
    // The four bytes are read as an unsigned number, most significant first, so 00 00 01 00 is 256
    // ticks. The count becomes a float before scaling, so very long times lose their finest ticks.
    return static_cast<float>(cLoadBigEndian<uint32_t>(bytes)) * cTimeValue::SECONDS_PER_TICK;
}

// Whether the two names agree in their first 8 characters, ASCII letters
// of either case alike.
bool SameName(char const* pA, char const* pB)
{
    // Folds A to Z by arithmetic, independent of the locale: 'B' is 66, and 66 - 65 + 97 gives 98,
    // 'b'. Other characters must match exactly.
    auto const Lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (int i = 0; i < kNameLength; ++i) {
        if (Lower(pA[i]) != Lower(pB[i]))
            return false;
        // The characters were just found equal, so a zero here ends both names and nothing past
        // the terminators is read. "Max" and "MAX" match at index 3; "Max" and "Maxi" already
        // differ there. Names filling all 8 places need no terminator.
        if (pA[i] == 0)
            return true;
    }
    return true;
}

// The name argument's text, empty without one.
void NameText(cBasePtrT<gcStringValue> const& name, char16_t (&text)[gcStringValue::s_nSetCapacity])
{
    // Set first so that the caller gets a terminated, empty text when there is no name object to
    // fill it.
    text[0] = 0;
    if (gcStringValue const* const pName = name.Get())
        pName->Get(text, gcStringValue::s_nSetCapacity);
}

// What the save-game value reads of the running game's settings: empty
// lists without a game.
struct SettingsView {
    // Taken once when the view is built. The views here are locals of a single call, so the
    // pointer is not carried from one evaluation to the next.
    gcGameSettings const* m_pSettings = gcGameSettings::Get();

    int Slots() const { return m_pSettings ? m_pSettings->m_saveHeaders.GetSize() : 0; }
    gcSaveGameHeader const* Slot(int nSlot) const
    {
        // Points into the settings' own list, and is null for an index outside it, so callers with
        // an index from a script must test the result.
        return nSlot >= 0 && nSlot < Slots() ? &m_pSettings->m_saveHeaders[nSlot] : nullptr;
    }
    // The list's capacity, which profile indexes are checked against.
    int Capacity() const { return m_pSettings ? m_pSettings->m_profileHeaders.GetSize() : 0; }
    // The listed profiles, never more than the list holds.
    int Listed() const { return m_pSettings ? std::clamp(m_pSettings->m_nProfileCount, 0, Capacity()) : 0; }
    gcProfileHeader const* Profile(int nProfile) const
    {
        // With a capacity of 8 and 3 listed profiles, index 5 still yields a header and index 8
        // yields null. A failed name search passes -1 and also gets null.
        return nProfile >= 0 && nProfile < Capacity() ? &m_pSettings->m_profileHeaders[nProfile] : nullptr;
    }
    int CaptureSize() const
    {
        // The first buffer's size is the one used for the size estimates; with no buffers it is 0.
        return m_pSettings && m_pSettings->m_saveBuffers.GetSize() > 0 ? m_pSettings->m_saveBuffers[0].GetSize() : 0;
    }
};

// gcGame::GetMapIndex of the map, -1 without a game.
int MapIndex(cGUIDT<gcMap> const& map) { return gcGame::s_pGame ? gcGame::s_pGame->GetMapIndex(map) : -1; }

cGUIDT<gcMap> SavedMap(gcSaveGameHeader const& header)
{
    // The eight stored bytes form two big-endian halves, bytes 0 to 3 and then 4 to 7, passed in
    // that order.
    return cGUIDT<gcMap>(cLoadBigEndian<uint32_t>(header.m_map), cLoadBigEndian<uint32_t>(header.m_map + 4));
}

// Shown profile variable k (0 or 1) of a profile header, 0.0 for others.
float HeaderValue(gcProfileHeader const* pHeader, int k)
{
    // Checking k keeps the array index in range. A missing profile and a stored value of 0.0 give
    // the same answer, so a script that must tell them apart has to ask for the profile first.
    return pHeader && (k == 0 || k == 1) ? cLoadBigEndian<float>(pHeader->m_shownVariables[k]) : 0.0f;
}

} // namespace

gcActionForm<gcValMemCardStatus> const gcValMemCardStatus::s_form{2, 2, 2, s_cardFields};
gcActionForm<gcValDriveStatus> const gcValDriveStatus::s_form{1, 1, 1, s_driveFields};
gcActionForm<gcValSaveGame> const gcValSaveGame::s_form{3, 3, 3, s_saveFields};
gcActionForm<gcValMapLoading> const gcValMapLoading::s_form{2, 2, 2, s_loadingFields};
// The middle 1 is the oldest version still read, which lets version 1 blocks load; the other forms
// here accept a single version.
gcActionForm<gcValCinematicInfo> const gcValCinematicInfo::s_form{2, 1, 2, s_cinematicFields};

namespace {
gcValueClass const s_classes[] = {
    gcValueClassOf<Card>("gcValMemCardStatus"),      gcValueClassOf<Drive>("gcValDriveStatus"),
    gcValueClassOf<Save>("gcValSaveGame"),           gcValueClassOf<Loading>("gcValMapLoading"),
    gcValueClassOf<Cinematic>("gcValCinematicInfo"),
};
// Must follow s_classes, since its constructor is handed that table and initialisation runs in
// order of definition.
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

float gcValMemCardStatus::Evaluate() const
{
    switch (m_nSelector) {
    case StatusIs: return Flag(eMemCard::s_status == m_nStatus);
    case CardPresent: return Flag(eMemCard::CardPresent());
    case CardChanged: return Flag(eMemCard::CardChanged());
    case FreeSpace: return static_cast<float>(eMemCard::GetCardFreeSpace());
    case ClusterSize: return static_cast<float>(eMemCard::GetCardClusterSize());
    case CardDifferent: return Flag(eMemCard::CardDifferent());
    default: return 0.0f;
    }
}

void gcValMemCardStatus::GetText(char* pBuffer) const
{
    AppendText(pBuffer, m_nSelector == StatusIs ? "MemCard.Status == [?\?\?]" : "?\?\?");
}

float gcValDriveStatus::Evaluate() const
{
    // A code outside the known range leaves before the drive is asked, so it cannot match an
    // unexpected report.
    if (m_nStatus < cFileSystem::cFileStatus_Retry || m_nStatus > cFileSystem::cFileStatus_Ready)
        return 0.0f;
    return Flag(cFileSystem::GetFileStatus() == m_nStatus);
}

void gcValDriveStatus::GetText(char* pBuffer) const { AppendText(pBuffer, "DriveStatus( ) == [?\?\?]"); }

int gcValSaveGame::FindNamedProfile() const
{
    char16_t text[gcStringValue::s_nSetCapacity];
    NameText(m_name, text);
    char name[kNameLength + 1] = {};
    // Copies at most 8 characters, keeping the low byte of each 16-bit one. The array starts
    // zeroed and has a ninth place, so the result stays terminated: "Alexander" becomes
    // "Alexande".
    for (int i = 0; i < kNameLength && text[i] != 0; ++i)
        name[i] = static_cast<char>(text[i] & 0xFF);
    // Without this test an empty name would match the first listed profile whose stored name is
    // empty, because SameName accepts two names that end at once.
    if (name[0] == 0)
        return -1;
    SettingsView const view;
    // Listed() never exceeds Capacity(), so Profile(i) is not null here and can be dereferenced
    // directly. The lowest matching index wins.
    for (int i = 0; i < view.Listed(); ++i)
        if (SameName(view.Profile(i)->m_szName, name))
            return i;
    return -1;
}

float gcValSaveGame::Evaluate() const
{
    SettingsView const view;
    // Kept as a lambda so that the name is read and the profiles searched just for the selectors
    // that call it.
    auto const Named = [this, &view] { return view.Profile(FindNamedProfile()); };
    switch (m_nSelector) {
    case HasCapture: {
        int const nBuffer = gcValueToInt(m_first);
        // The order of the tests matters: the settings pointer, then both bounds, and last the
        // element itself.
        return Flag(view.m_pSettings && nBuffer >= 0 && nBuffer < view.m_pSettings->m_bufferValid.GetSize() &&
                    view.m_pSettings->m_bufferValid[nBuffer]);
    }
    case UsedSlotCount: {
        int nUsed = 0;
        // A slot counts when its flag is set or its saved map is known to the game. With three
        // slots, one flagged, one whose map has index 4 and one unflagged with index -1, the
        // result is 2.
        for (int i = 0; i < view.Slots(); ++i)
            if (view.Slot(i)->m_nFlag != 0 || MapIndex(SavedMap(*view.Slot(i))) >= 0)
                ++nUsed;
        return static_cast<float>(nUsed);
    }
    case SlotMapIndex: {
        gcSaveGameHeader const* const pSlot = view.Slot(gcValueToInt(m_first));
        // The answer is -1 for an absent slot as well as for a missing game, because 0 is a valid
        // map index.
        return static_cast<float>(pSlot ? MapIndex(SavedMap(*pSlot)) : -1);
    }
    case SlotPlayTime: {
        gcSaveGameHeader const* const pSlot = view.Slot(gcValueToInt(m_first));
        return pSlot ? PlayTimeSeconds(pSlot->m_playTime) : 0.0f;
    }
    case SaveSize:
        if (!gcConfig::s_pInstance)
            return 0.0f;
        // Without settings the slot count and capture size are both passed as 0, so the estimate
        // rests on the profile data size.
        return static_cast<float>(
            eMemCard::GetSaveSize(gcConfig::s_pInstance->m_nProfileDataSize, view.Slots(), view.CaptureSize()));
    case ProfileExists: return Flag(FindNamedProfile() >= 0);
    // Uses -1 for no game, since 0 would name the first profile.
    case CurrentProfile: return static_cast<float>(view.m_pSettings ? view.m_pSettings->m_nCurrentProfile : -1);
    case IsProfileDamaged: {
        gcProfileHeader const* const pProfile = view.Profile(gcValueToInt(m_first));
        return Flag(pProfile && pProfile->m_nDamaged != 0);
    }
    case RequiredFreeSpace: {
        char16_t text[gcStringValue::s_nSetCapacity];
        NameText(m_name, text);
        // An empty name has no profile folder to measure.
        if (text[0] == 0 || !gcConfig::s_pInstance)
            return 0.0f;
        char name[gcStringValue::s_nSetCapacity];
        // The whole name is converted, not cut to 8 characters as in FindNamedProfile. The target
        // has as many places as the source text.
        cStrCopy(name, text);
        return static_cast<float>(eMemCard::GetRequiredFreeSpace(
            name, "Save%i.sav", gcConfig::s_pInstance->m_nProfileDataSize, view.Slots(), view.CaptureSize()));
    }
    case IsSlotDamaged: {
        gcSaveGameHeader const* const pSlot = view.Slot(gcValueToInt(m_first));
        // The same field makes UsedSlotCount count the slot, so a damaged slot is also a used one.
        return Flag(pSlot && pSlot->m_nFlag != 0);
    }
    // The count as stored; the name search uses the one clamped to the list's capacity.
    case ProfileCount: return static_cast<float>(view.m_pSettings ? view.m_pSettings->m_nProfileCount : 0);
    case MaxProfiles: return static_cast<float>(view.Capacity());
    case NewestSlot: return static_cast<float>(view.m_pSettings ? view.m_pSettings->m_nLatestSave : -1);
    case IsNamedProfileDamaged: {
        gcProfileHeader const* const pProfile = Named();
        return Flag(pProfile && pProfile->m_nDamaged != 0);
    }
    case ProfileHeaderValue: {
        // Evaluated in its own statement, so the second child always runs before the first; as
        // arguments of one call, their order would be unspecified.
        int const k = gcValueToInt(m_second);
        return HeaderValue(view.Profile(gcValueToInt(m_first)), k);
    }
    case NamedProfileHeaderValue: {
        // The number is evaluated before the name is looked up, and even when no profile matches.
        int const k = gcValueToInt(m_second);
        return HeaderValue(Named(), k);
    }
    case FindProfile: return static_cast<float>(FindNamedProfile());
    case IsAutoSaveEnabled: return Flag(eMemCard::s_bAutoSaveEnabled);
    case ProfilePlayTime: {
        gcProfileHeader const* const pProfile = view.Profile(gcValueToInt(m_first));
        return pProfile ? PlayTimeSeconds(pProfile->m_playTime) : 0.0f;
    }
    case NamedProfilePlayTime: {
        gcProfileHeader const* const pProfile = Named();
        return pProfile ? PlayTimeSeconds(pProfile->m_playTime) : 0.0f;
    }
    default: return 0.0f;
    }
}

void gcValSaveGame::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "SaveGame( ");
    // These three lists mirror the cases of Evaluate that read m_first, m_second and the name, so
    // a new or changed selector must be updated in both. Selector 14 prints both numbers; 15
    // prints the second number and then the name.
    if (gcIsOneOf(m_nSelector, {0, 2, 3, 7, 9, 14, 18})) {
        gcAppendValueText(pBuffer, m_first);
        AppendText(pBuffer, ", ");
    }
    if (gcIsOneOf(m_nSelector, {14, 15})) {
        gcAppendValueText(pBuffer, m_second);
        AppendText(pBuffer, ", ");
    }
    if (gcIsOneOf(m_nSelector, {5, 8, 13, 15, 16, 19})) {
        if (gcStringValue const* const pName = m_name.Get()) {
            char name[s_nTextCapacity] = "";
            pName->GetName(name);
            AppendTextF(pBuffer, "%s, ", name);
        } else
            AppendText(pBuffer, "<none>, ");
    }
    AppendText(pBuffer, "?\?\? )");
}

float gcValMapLoading::Evaluate() const
{
    // Dereferenced for whatever selector is stored, so the loader must exist before any
    // evaluation. The game and the map may be null and are tested in each case.
    gcBackgroundLoader const& loader = *gcBackgroundLoader::Get();
    gcGame const* const pGame = gcGame::s_pGame;
    gcMap const* const pMap = gcMap::Get();
    // Without the initial flag any map counts; with it, the game's initial
    // map only.
    auto const Counts = [&](cGUID const& map) { return !m_bInitial || (pGame && map == pGame->m_startMap); };
    switch (m_nSelector) {
    case IsLoadingMap: return Flag(loader.IsLoadingMap() && Counts(loader.m_mapJob));
    case IsMapLoaded:
        // A map job in progress gives 0.0 even if the current map has its loaded flag. The pointer
        // test must come before the flag test.
        return Flag(!loader.IsLoadingMap() && pMap && (pMap->GetFlags() & cObject::FLAG_LOADED) &&
                    Counts(pMap->GetGUID()));
    case MapIndex:
        if (!pGame)
            return -1.0f;
        // With the initial flag the index is that of the game's start map, otherwise that of the
        // map in the game's map request, which need not be loaded yet.
        return static_cast<float>(pGame->GetMapIndex(m_bInitial ? pGame->m_startMap : pGame->m_mapRequest.m_map));
    case IsLoadingRegions: return Flag(pMap && pMap->m_nRegionsToLoad > 0);
    // The loader's object count is 0 or more from the moment it is handed
    // objects until it finishes.
    case IsLoadingObjects:
        // Either source is enough. The loader's count is considered just while it runs, so
        // whatever number an idle loader holds is ignored.
        return Flag(gcMap::s_nObjectsToLoad > 0 || (loader.IsRunning() && loader.m_nObjectCount >= 0));
    case IsLoadingGame: return Flag(loader.m_bLoadingGame);
    // Not the opposite of IsLoadingGame: without a game object this is 0.0 whether or not a game
    // is being loaded.
    case IsGameLoaded: return Flag(pGame && (pGame->GetFlags() & cObject::FLAG_LOADED));
    default: return 0.0f;
    }
}

void gcValMapLoading::GetText(char* pBuffer) const { AppendTextF(pBuffer, "?\?\?%s", m_bInitial ? "Initial" : ""); }

float gcValCinematicInfo::Evaluate() const
{
    if (m_nSelector == IsFullscreenPlaying)
        return Flag(gcStreamedCinematic::IsFullscreenPlaying());
    if (m_nSelector != HasStreamedCinematic)
        return 0.0f;
    gcRegionBase const* pRegion = nullptr;
    // Climbs the owner chain and stops at the nearest region. The IsA test comes before the cast
    // because owners can be of any class.
    for (cBase const* p = GetOwner(); p && !pRegion; p = p->GetOwner())
        if (p->IsA(gcRegionBase::Type()))
            pRegion = static_cast<gcRegionBase const*>(p);
    if (!pRegion)
        pRegion = gcMap::Get();
    // Reached with null when no owner is a region and there is no current map; the children are
    // then not evaluated.
    if (!pRegion)
        return 0.0f;
    int const nGroup = gcValueToInt(m_group);
    int const nEntry = gcValueToInt(m_entry);
    // Valid indexes run from 0 to the size less one: with 3 groups, 2 is accepted and 3 gives 0.0.
    if (nGroup < 0 || nGroup >= pRegion->m_cinematicConfigs.GetSize())
        return 0.0f;
    gcStreamedCinematicConfigGroup const* const pGroup = pRegion->m_cinematicConfigs[nGroup];
    // A group entry may be null, so it is tested before its list of entries is measured.
    if (!pGroup || nEntry < 0 || nEntry >= pGroup->m_entries.GetSize())
        return 0.0f;
    gcStreamedCinematicConfig const* const pConfig = pGroup->m_entries[nEntry];
    // Tells whether the entry refers to a cinematic, not whether one is loaded or playing.
    return Flag(pConfig && !pConfig->m_cinematic.IsNull());
}

void gcValCinematicInfo::GetText(char* pBuffer) const
{
    // The backslashes keep the question marks and the bracket from forming a trigraph in compilers
    // that still honour them; the text produced is three question marks and a bracket.
    AppendText(pBuffer, "?\?\?( ");
    // The children are shown just for the selector that evaluates them.
    if (m_nSelector == HasStreamedCinematic) {
        gcAppendValueText(pBuffer, m_group);
        AppendText(pBuffer, ", ");
        gcAppendValueText(pBuffer, m_entry);
        AppendText(pBuffer, " ");
    }
    AppendText(pBuffer, ")");
}
