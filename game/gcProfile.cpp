/*
 * Saves and loads a player's profile: two display texts, the volumes, the rumble switch, and the
 * floats, strings and tables laid out by the game settings. Values sit in arrays parallel to the
 * settings' set lists, so a key reaches its element through the position of its set. Save writes a
 * header and then the stream form into a scratch buffer; Load resets everything to defaults before
 * reading the same layout back, and on success both keep a checksum of the stream form. Volumes,
 * rumble and play time are not members but live in the audio, movie, controller and player 0
 * state.
 */
#include "game/gcProfile.h"

#include "core/cBuildInfo.h"
#include "core/cEndian.h"
#include "core/cCRC.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cReadBlock.h"
#include "core/cStr.h"
#include "core/cThread.h"
#include "core/cWriteBlock.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcGameSettings.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "platform/eAudio.h"
#include "platform/eInputJoystick.h"
#include "platform/eMemCard.h"
#include "platform/eMovie.h"
#include "script/gcNamedSet.h"
#include "script/gcStringTable.h"
#include "script/gcTableTemplate.h"
#include "sdk/os.h"
#include "sdk/vi.h"
#include "sdk/virtual_time.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

C_TYPE_DEFINE(gcProfile, cNamed, .m_nTypeId = 502);

namespace {

constexpr unsigned int s_nBlockVersion = 1;

// The audio groups in the order the stream form keeps their volumes.
constexpr eAudio::eGroup s_volumeOrder[] = {eAudio::GROUP_STREAM, eAudio::GROUP_SOUND, eAudio::GROUP_SOUND3D,
                                            eAudio::GROUP_VOICEOVER};

// Sets the four group volumes (fader 0) at once and the movie volume.
void SetVolumes(float const (&fVolumes)[5])
{
    // Position i of the argument goes to group s_volumeOrder[i], so the order of that table is
    // part of the stored format. Position 4, after the groups, is the movie volume.
    for (int i = 0; i < 4; ++i)
        eAudio::SetGroupVolume(s_volumeOrder[i], eAudioGroup::FADER_PROFILE, fVolumes[i], cTimeValue(0));
    eMovie::s_fVolume = fVolumes[4];
}

// The text of a string key: the string its sub-handle names in the table;
// null when the table does not resolve, the string is gone or has no text.
char16_t const* TextOf(gcStringKey const& key)
{
    gcStringTable const* pTable = key.Get();
    if (!pTable)
        return nullptr;
    // The low 16 bits of the sub-handle are the position in the table: 0x00030005 looks at entry
    // 5.
    int const nIndex = static_cast<int>(key.m_subHandle.m_nSubHandle & 0xFFFFu);
    if (key.m_subHandle.m_nSubHandle == 0 || nIndex >= pTable->m_strings.GetSize())
        return nullptr;
    gcString const* pString = pTable->m_strings[nIndex];
    // Comparing the whole sub-handle, not just its low half, rejects an entry whose position now
    // holds a different string.
    if (!pString || pString->GetHandle().m_nSubHandle != key.m_subHandle.m_nSubHandle)
        return nullptr;
    return pString->GetText();
}

// Reads a display text of the stream form: the first s_nTextLength
// characters are kept, ended at the 127th.
void ReadText(cInStream& stream, char16_t (&text)[gcProfile::s_nTextLength])
{
    unsigned int nLength = 0;
    stream.Read(nLength, 16, true);
    // Characters that do not fit are still read, so that the stream ends up at the next field.
    for (unsigned int i = 0; i < nLength; ++i) {
        unsigned int nChar = 0;
        stream.Read(nChar, 16, false);
        if (i < static_cast<unsigned int>(gcProfile::s_nTextLength))
            text[i] = static_cast<char16_t>(nChar);
        // A damaged length can claim up to 65535 characters; the loop ends as soon as the stream
        // has run out.
        if (stream.m_bOverflow)
            break;
    }
    // A length of 5 puts the terminator at index 5; a length that fills or exceeds the array puts
    // it in the last element, over the character kept there.
    text[std::min<unsigned int>(nLength, gcProfile::s_nTextLength - 1)] = 0;
}

// The controller record of the profile's controller; null when it has none.
eInputJoystick::eInputState* ControllerState(gcProfile const& profile)
{
    // The id is -1 when the settings do not list the profile or its player has no controller, so
    // it must be checked before it indexes the state table.
    int const nController = profile.GetControllerId();
    if (nController < 0 || nController >= eInputJoystick::s_nNumControllers)
        return nullptr;
    return &eInputJoystick::s_state[nController];
}

// Writes a text of the stream form: its length (16 bits, shortcut), then
// each character in 16 bits.
void WriteText(cOutStream& stream, char16_t const* pText, int nMax)
{
    int nLength = 0;
    // The nMax bound is tested first, so a text without a terminator is not read past its room.
    // The terminator itself is not counted or written.
    while (nLength < nMax && pText[nLength])
        ++nLength;
    stream.Write(static_cast<unsigned int>(nLength), 16, true);
    for (int i = 0; i < nLength; ++i)
        stream.Write(static_cast<unsigned int>(pText[i]), 16, false);
}

// The configured profile data size; -1 when it is negative or beyond the
// scratch area (the profile file is then refused).
int32_t ProfileDataSize()
{
    // Without a configuration the size is 0, which is a valid result here; Save and Load refuse
    // only a negative one.
    int32_t const nSize = gcConfig::s_pInstance ? gcConfig::s_pInstance->m_nProfileDataSize : 0;
    return nSize >= 0 && nSize <= gcProfile::s_nScratchSize ? nSize : -1;
}

// The position of the first set whose enumeration is the key's; -1 when
// none is.
template <class Set>
int FindSet(gcEnumerationKey const& key, cBaseArrayT<Set*> const& sets)
{
    // Null sets are skipped but still count as a position, because the result also indexes the
    // value arrays, which hold an empty entry for a null set.
    for (int i = 0; i < sets.GetSize(); ++i)
        if (Set const* pSet = sets[i]; pSet && pSet->m_enumeration == key.m_handle)
            return i;
    return -1;
}

// The element of a keyed access: the key's entry j of the first profile
// set, else of the first save-game set, using the key's enumeration; null
// when the key does not resolve, no set uses it, or j lies beyond the
// array of the set found.
template <class Set, class Values>
auto FindKeyed(gcEnumerationKey const& key, cBaseArrayT<Set*> const& profileSets, Values& profileValues,
               cBaseArrayT<Set*> const& saveGameSets, Values& saveGameValues) -> decltype(&profileValues[0][0])
{
    // For a key with entry 2 whose enumeration belongs to profile set 1, the result is the address
    // of profileValues[1][2]. Const callers deduce a const Values and so get a pointer to const.
    int const nEntry = key.GetSubObjectIndex(0);
    if (nEntry < 0)
        return nullptr;
    Values* pValues = &profileValues;
    int nSet = FindSet(key, profileSets);
    // The save-game sets are searched only when no profile set matches, so an enumeration used in
    // both lists always means the profile's value.
    if (nSet < 0) {
        pValues = &saveGameValues;
        nSet = FindSet(key, saveGameSets);
    }
    // The value arrays are sized only by a reset, so they can be shorter than the settings' lists;
    // both positions are checked against the arrays themselves.
    if (nSet < 0 || nSet >= pValues->GetSize() || nEntry >= (*pValues)[nSet].GetSize())
        return nullptr;
    return &(*pValues)[nSet][nEntry];
}

// Yields until the time base shows fSeconds passed since nStart. The
// deterministic run's clock moves only at a retrace: there the wait waits
// for retraces, or it would never end.
void WaitOutSince(OSTime nStart, float fSeconds)
{
    // The time base ticks at a quarter of the bus clock. As the wait counts from nStart, work
    // already done is included: a minimum of 3 seconds after 1 second of saving leaves 2 to wait.
    OSTime const nTicks = static_cast<OSTime>(fSeconds * static_cast<double>(OSGetBusClock() / 4));
    bool const bVirtual = HostIsVirtualTime();
    while (OSGetTime() - nStart < nTicks) {
        if (bVirtual)
            VIWaitForRetrace();
        else
            cThread::Yield();
    }
}

} // namespace

// The file block holds only the name. The values travel through the overload that takes a
// cOutStream.
void gcProfile::Write(cFile& file) const
{
    cWriteBlock block(file, s_nBlockVersion);
    cNamed::Write(file);
}

bool gcProfile::Read(cFile& file, cMemPool* pPool)
{
    return cReadVersionedBlock(file, s_nBlockVersion, s_nBlockVersion,
                               [this, &file, pPool](cReadBlock&, unsigned int) { return cNamed::Read(file, pPool); });
}

// A source of another type, or the profile itself, changes nothing. The saved checksum is copied
// along with the values it was computed from; volumes and rumble are shared state and are not
// touched.
void gcProfile::AssignCopy(cBase const* pSource)
{
    auto const* pProfile = dcast<gcProfile const*>(pSource);
    if (!pProfile || pProfile == this)
        return;
    cNamed::operator=(*pProfile);
    std::copy(std::begin(pProfile->m_displayName), std::end(pProfile->m_displayName), m_displayName);
    std::copy(std::begin(pProfile->m_displayText), std::end(pProfile->m_displayText), m_displayText);
    m_profileVariables = pProfile->m_profileVariables;
    m_profileStrings = pProfile->m_profileStrings;
    m_saveGameVariables = pProfile->m_saveGameVariables;
    m_saveGameStrings = pProfile->m_saveGameStrings;
    std::copy(std::begin(pProfile->m_szNewName), std::end(pProfile->m_szNewName), m_szNewName);
    m_nSavedCRC = pProfile->m_nSavedCRC;
}

void gcProfile::Reset(bool bFire)
{
    ResetServices();
    ResetValues(bFire);
}

// Const because it changes no member, only the audio, movie and controller state. A profile
// without a controller still resets the volumes.
void gcProfile::ResetServices() const
{
    SetVolumes({1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    if (eInputJoystick::eInputState* pState = ControllerState(*this))
        pState->m_bRumbleEnabled = true;
}

void gcProfile::ResetValues(bool bFire)
{
    gcPlayer::s_players[0].m_nPlayTime = 0;
    if (gcGameSettings const* pSettings = gcGameSettings::Get()) {
        ResetVariables(m_profileVariables, pSettings->m_profileVariableSets);
        ResetStrings(m_profileStrings, pSettings->m_profileStringSets);
        ResetVariables(m_saveGameVariables, pSettings->m_saveGameVariableSets);
        ResetStrings(m_saveGameStrings, pSettings->m_saveGameStringSets);
    } else {
        // Without settings, empty set lists take the place of the real ones and shrink all four
        // arrays to no sets.
        cBaseArrayT<gcFloatSet*> const noFloatSets(nullptr);
        cBaseArrayT<gcStringSet*> const noStringSets(nullptr);
        for (auto* pValues : {&m_profileVariables, &m_saveGameVariables})
            ResetVariables(*pValues, noFloatSets);
        for (auto* pStrings : {&m_profileStrings, &m_saveGameStrings})
            ResetStrings(*pStrings, noStringSets);
    }
    // The event fires only after all values are back at their defaults, so its handlers see the
    // reset state.
    if (bFire && gcGame::s_pGame) {
        ForgetRegionStates();
        gcGame::s_pGame->FireEvent(gcGame::EVENT_PROFILE_RESET);
    }
    // The old checksum no longer describes the values; a successful save or load sets it again.
    m_nSavedCRC = 0;
}

void gcProfile::ResetVariables(cArray<cArray<float>>& values, cBaseArrayT<gcFloatSet*> const& sets)
{
    int const nSets = sets.GetSize();
    if (!values.SetSize(nSets, cArray<float>()))
        return;
    for (int i = 0; i < nSets; ++i) {
        // A null set gets an empty array instead of being left out, which keeps later sets at the
        // positions that FindKeyed expects.
        if (gcFloatSet const* pSet = sets[i])
            values[i] = pSet->m_values;
        else
            values[i].RemoveAll();
    }
}

void gcProfile::ResetStrings(cArray<cArray<cStrW>>& strings, cBaseArrayT<gcStringSet*> const& sets)
{
    int const nSets = sets.GetSize();
    if (!strings.SetSize(nSets, cArray<cStrW>()))
        return;
    for (int i = 0; i < nSets; ++i) {
        gcStringSet const* pSet = sets[i];
        int const nEntries = pSet ? pSet->m_values.GetSize() : 0;
        if (!strings[i].SetSize(nEntries, cStrW()))
            continue;
        for (int j = 0; j < nEntries; ++j) {
            char16_t const* pText = TextOf(pSet->m_values[j]);
            // The whole buffer is cleared first, and the copy below stops one short of its end, so
            // the result is always terminated and nothing of an older, longer text remains. A key
            // without text gives an empty string.
            std::fill(std::begin(strings[i][j].m_sText), std::end(strings[i][j].m_sText), u'\0');
            if (pText)
                for (int k = 0; k < cStrW::s_nSize - 1 && pText[k]; ++k)
                    strings[i][j].m_sText[k] = pText[k];
        }
    }
}

// Resets only what belongs to a saved game: the save-game values and the play time. The saved
// checksum can stay, because the stream form it covers contains neither.
void gcProfile::ResetSaveGame(bool bFire)
{
    gcPlayer::s_players[0].m_nPlayTime = 0;
    if (gcGameSettings const* pSettings = gcGameSettings::Get()) {
        ResetVariables(m_saveGameVariables, pSettings->m_saveGameVariableSets);
        ResetStrings(m_saveGameStrings, pSettings->m_saveGameStringSets);
    } else {
        m_saveGameVariables.RemoveAll();
        m_saveGameStrings.RemoveAll();
    }
    if (bFire && gcGame::s_pGame) {
        ForgetRegionStates();
        gcGame::s_pGame->FireEvent(gcGame::EVENT_PROFILE_RESET);
    }
}

// Yields 0 without settings or for a key that finds no element, which a caller cannot tell from a
// stored 0.
float gcProfile::GetVariable(gcEnumerationKey const& key) const
{
    gcGameSettings const* pSettings = gcGameSettings::Get();
    if (!pSettings)
        return 0.0f;
    float const* pValue = FindKeyed(key, pSettings->m_profileVariableSets, m_profileVariables,
                                    pSettings->m_saveGameVariableSets, m_saveGameVariables);
    return pValue ? *pValue : 0.0f;
}

// A value for a key that finds no element is dropped without notice.
void gcProfile::SetVariable(gcEnumerationKey const& key, float fValue)
{
    gcGameSettings const* pSettings = gcGameSettings::Get();
    if (!pSettings)
        return;
    if (float* pValue = FindKeyed(key, pSettings->m_profileVariableSets, m_profileVariables,
                                  pSettings->m_saveGameVariableSets, m_saveGameVariables))
        *pValue = fValue;
}

// When the key finds no string, pBuffer is left untouched, so the caller should give it a content
// beforehand.
void gcProfile::GetString(gcEnumerationKey const& key, char16_t* pBuffer, int nMax) const
{
    gcGameSettings const* pSettings = gcGameSettings::Get();
    if (!pSettings || !pBuffer || nMax <= 0)
        return;
    cStrW const* pString = FindKeyed(key, pSettings->m_profileStringSets, m_profileStrings,
                                     pSettings->m_saveGameStringSets, m_saveGameStrings);
    if (!pString)
        return;
    // The limit leaves room for the terminator: nMax 10 copies at most 9 characters.
    int const nLength = std::min(nMax - 1, cStrW::s_nSize - 1);
    int i = 0;
    for (; i < nLength && pString->m_sText[i]; ++i)
        pBuffer[i] = pString->m_sText[i];
    pBuffer[i] = 0;
}

void gcProfile::SetString(gcEnumerationKey const& key, char16_t const* pText)
{
    gcGameSettings const* pSettings = gcGameSettings::Get();
    if (!pSettings || !pText)
        return;
    cStrW* pString = FindKeyed(key, pSettings->m_profileStringSets, m_profileStrings, pSettings->m_saveGameStringSets,
                               m_saveGameStrings);
    if (!pString)
        return;
    // The old text is erased before the new one is copied, so pText must not point into the same
    // string. Text beyond the buffer is cut off.
    std::fill(std::begin(pString->m_sText), std::end(pString->m_sText), u'\0');
    for (int i = 0; i < cStrW::s_nSize - 1 && pText[i]; ++i)
        pString->m_sText[i] = pText[i];
}

bool gcProfile::IsFolderName(char const* pName)
{
    if (!pName)
        return false;
    // The search stops at s_nNewNameLength, so a name with no terminator within that room counts
    // as too long and is refused below.
    size_t const nLength = strnlen(pName, s_nNewNameLength);
    if (nLength == 0 || nLength >= static_cast<size_t>(s_nNewNameLength))
        return false;
    // These two would name the current folder or its parent instead of a folder of their own.
    if (std::strcmp(pName, ".") == 0 || std::strcmp(pName, "..") == 0)
        return false;
    return std::strpbrk(pName, "/\\") == nullptr;
}

void gcProfile::ForgetRegionStates() const
{
    gcGameSettings const* pSettings = gcGameSettings::Get();
    gcMap* pMap = gcMap::Get();
    // The region states belong to the running map, so only the profile currently in play may clear
    // them.
    if (pSettings && pMap && pSettings->GetCurrentProfile() == this)
        pMap->ResetRegionStates();
}

int gcProfile::GetControllerId() const
{
    gcGameSettings const* pSettings = gcGameSettings::Get();
    if (!pSettings)
        return -1;
    // Profiles and players are paired by position: profile i of the settings is played by player
    // record i, hence the limit of the player table.
    for (int i = 0; i < pSettings->m_profiles.GetSize() && i < gcPlayer::s_nNumPlayers; ++i)
        if (pSettings->m_profiles[i] == this)
            return gcPlayer::s_players[i].m_nController;
    return -1;
}

void gcProfile::Save(bool bCheckSpace, bool bOverwrite, bool bNew)
{
    // Taken before any work, so that the whole save counts towards the minimum time that each way
    // out of this method waits for.
    OSTime const nStart = OSGetTime();
    float const fMinTime = eMemCard::GetMinSaveTime();
    gcGameSettings* pSettings = gcGameSettings::Get();
    int32_t const nSize = ProfileDataSize();
    char szNewName[s_nNewNameLength] = {};
    // At most one character less than the room is copied, so the zeroed last one always ends the
    // name.
    std::memcpy(szNewName, m_szNewName, s_nNewNameLength - 1);
    // The name becomes a folder of save storage: one that names no single
    // folder (or a data size beyond the scratch area) saves nothing.
    if (!pSettings || nSize < 0 || !IsFolderName(bNew ? szNewName : GetName())) {
        eMemCard::s_status = eMemCard::eStatus_Corrupt;
        WaitOutSince(nStart, fMinTime);
        return;
    }
    // The new name and the defaults are in place before the space check, and they stay even if the
    // save then fails.
    if (bNew) {
        cName name;
        name.Set("%s", szNewName);
        SetName(name);
        OnNameChanged();
        Reset(true);
    }
    // The vector starts zeroed and the whole nSize bytes are stored, so the part behind the
    // stream's end is zeros. The stream is limited to nSize, not to the larger scratch area.
    std::vector<uint8_t> scratch(s_nScratchSize);
    cOutStream stream(scratch.data(), nSize);
    // The parameters only point to this text, so it must be a local that outlives the save scope
    // declared below.
    cStrW const comment = pSettings->GetSaveCommentText();
    eMemCard::eSaveParams params{};
    params.m_pDirectory = GetName();
    params.m_pTitle = comment.Get();
    gcMemCardSaveScope const scope(params);
    bool const bSpace = !bCheckSpace ||
        eMemCard::GetRequiredFreeSpace(GetName(), GetName(), nSize, pSettings->m_saveHeaders.GetSize(),
                                       std::max(gcGameSettings::GetBufferSize(), 0)) <= 0;
    if (bSpace) {
        gcProfileHeader header{};
        // Copying one byte less than the field keeps the terminator from the zeroed header.
        std::memcpy(header.m_szName, GetName(), strnlen(GetName(), sizeof header.m_szName - 1));
        // The header carries its own big-endian copies of these two values. A key that finds no
        // variable stores 0.
        for (int i = 0; i < 2; ++i)
            cStoreBigEndian(header.m_shownVariables[i], GetVariable(pSettings->m_shownVariableKeys[i]));
        cStoreBigEndian(header.m_playTime, gcPlayer::s_players[0].m_nPlayTime);
        stream.WriteRaw(sizeof header, &header);
        Write(stream);
        pSettings->SaveStorageFile(*this, GetName(), scratch.data(), nSize, bOverwrite);
        // The status is tested again after OnProfileSaved, so the checksum marks the values as
        // saved only if that step left it at OK too.
        if (eMemCard::s_status == eMemCard::eStatus_OK)
            pSettings->OnProfileSaved(this, bNew);
        if (eMemCard::s_status == eMemCard::eStatus_OK)
            m_nSavedCRC = CalcCRC();
    }
    WaitOutSince(nStart, fMinTime);
}

// An index of 0 or more loads the listed profile at that position; a negative one reloads the
// profile under its own name.
void gcProfile::Load(int nIndex)
{
    OSTime const nStart = OSGetTime();
    float const fMinTime = eMemCard::GetMinLoadTime();
    gcGameSettings const* pSettings = gcGameSettings::Get();
    // The file's name: the listed profile's, terminated, or the own one.
    char szName[cName::s_nMaxLength + 1] = {};
    if (nIndex >= 0) {
        if (!pSettings || nIndex >= pSettings->m_nProfileCount || nIndex >= pSettings->m_profileHeaders.GetSize()) {
            WaitOutSince(nStart, fMinTime);
            return;
        }
        std::memcpy(szName, pSettings->m_profileHeaders[nIndex].m_szName,
                    sizeof pSettings->m_profileHeaders[nIndex].m_szName - 1);
    } else {
        std::memcpy(szName, GetName(), strnlen(GetName(), cName::s_nMaxLength));
    }
    int32_t const nSize = ProfileDataSize();
    if (nSize < 0 || !IsFolderName(szName)) {
        eMemCard::s_status = eMemCard::eStatus_Corrupt;
        WaitOutSince(nStart, fMinTime);
        return;
    }
    std::vector<uint8_t> scratch(s_nScratchSize);
    // Only a file that loaded renames the profile: a failed load must not
    // leave it under another profile's name, which its next save would
    // overwrite.
    if (gcGameSettings::LoadStorageFile(szName, szName, scratch.data(), nSize) == eMemCard::eStatus_OK) {
        cName name;
        name.Set("%s", szName);
        SetName(name);
        // The reset must come before the reading: values missing from the stored file then keep
        // their defaults, and the play time it zeroes is set from the header afterwards.
        Reset(true);
        // The header record comes first; its play time belongs to player 0.
        cInStream stream(scratch.data(), nSize);
        gcProfileHeader header{};
        stream.ReadRaw(sizeof header, &header);
        gcPlayer::s_players[0].m_nPlayTime = cLoadBigEndian<uint32_t>(header.m_playTime);
        Read(stream);
        // Reset cleared these before its event fired, and only if a game exists; this call follows
        // once the stored values are in.
        ForgetRegionStates();
        // Computed by writing the values out again, not from the loaded bytes, so it matches what
        // CalcCRC returns later for unchanged values even if the file had a different set layout.
        m_nSavedCRC = CalcCRC();
    }
    WaitOutSince(nStart, fMinTime);
}

// The order and widths here are the format that the cInStream overload of Read expects, so the two
// must change together. Volumes and rumble are taken from the live state; without a controller the
// rumble bit is 0.
void gcProfile::Write(cOutStream& stream) const
{
    WriteText(stream, m_displayName, s_nTextLength - 1);
    WriteText(stream, m_displayText, s_nTextLength - 1);
    for (eAudio::eGroup group : s_volumeOrder)
        stream.Write(eAudio::GetGroupVolume(group, eAudioGroup::FADER_PROFILE), true);
    stream.Write(eMovie::s_fVolume, true);
    eInputJoystick::eInputState const* pState = ControllerState(*this);
    stream.Write(pState && pState->m_bRumbleEnabled ? 1u : 0u, 1, false);
    WriteValues(stream, m_profileVariables, m_profileStrings, &gcGameSettings::m_profileTables);
}

uint32_t gcProfile::CalcCRC() const
{
    std::vector<uint8_t> scratch(s_nScratchSize);
    int32_t const nSize = ProfileDataSize();
    cOutStream stream(scratch.data(), nSize);
    Write(stream);
    // A table-driven CRC-32 that starts with all bits set and is inverted at the end. It covers
    // all nSize bytes, and the zeroed buffer makes the unused tail the same each time. The header
    // is not included, so play time does not affect the result.
    uint32_t nRegister = 0xFFFFFFFFu;
    for (int32_t i = 0; i < nSize; ++i)
        nRegister = cCRC::s_nCRCTable[(nRegister ^ scratch[static_cast<size_t>(i)]) & 0xFFu] ^ (nRegister >> 8);
    return ~nRegister;
}

void gcProfile::Read(cInStream& stream)
{
    ReadText(stream, m_displayName);
    ReadText(stream, m_displayText);
    float fVolumes[5] = {};
    for (float& fVolume : fVolumes)
        stream.Read(fVolume, true);
    unsigned int nRumble = 0;
    stream.Read(nRumble, 1, false);
    SetVolumes(fVolumes);
    if (eInputJoystick::eInputState* pState = ControllerState(*this)) {
        // Switching the flag off does not end a rumble already under way, so that is stopped
        // separately.
        pState->m_bRumbleEnabled = nRumble != 0;
        if (!nRumble)
            eInputJoystick::StopRumble(GetControllerId());
    }
    ReadValues(stream, m_profileVariables, m_profileStrings, &gcGameSettings::m_profileTables);
}

void gcProfile::WriteSaveGameVariables(cOutStream& stream) const
{
    WriteValues(stream, m_saveGameVariables, m_saveGameStrings, &gcGameSettings::m_saveGameTables);
}

void gcProfile::ReadSaveGameVariables(cInStream& stream)
{
    ReadValues(stream, m_saveGameVariables, m_saveGameStrings, &gcGameSettings::m_saveGameTables);
}

void gcProfile::WriteValues(cOutStream& stream, cArray<cArray<float>> const& values,
                            cArray<cArray<cStrW>> const& strings,
                            cArray<cHandleT<gcTableTemplate>> gcGameSettings::*pTables)
{
    WriteVariables(stream, values);
    WriteStrings(stream, strings);
    // The pointer to member lets profile and save-game values share this code. Without settings an
    // empty list is written, so that the reader still finds a table count.
    if (gcGameSettings const* pSettings = gcGameSettings::Get())
        WriteTables(stream, pSettings->*pTables);
    else
        WriteTables(stream, cArray<cHandleT<gcTableTemplate>>());
}

void gcProfile::ReadValues(cInStream& stream, cArray<cArray<float>>& values, cArray<cArray<cStrW>>& strings,
                           cArray<cHandleT<gcTableTemplate>> gcGameSettings::*pTables)
{
    ReadVariables(stream, values);
    ReadStrings(stream, strings);
    // Without settings the table part stays unread in the stream.
    if (gcGameSettings* pSettings = gcGameSettings::Get())
        ReadTables(stream, pSettings->*pTables);
}

namespace {

// The nested stream form that variables and strings share: the set count,
// then per set its element count and elements (readElement reads one,
// into the slot when there is one, else dropping it).
template <class T, class ReadElement>
void ReadNested(cInStream& stream, cArray<cArray<T>>& sets, ReadElement readElement)
{
    int nSets = 0;
    if (!cArrayReadCount(stream, cArray<T>::s_nMaxSize, &nSets))
        return;
    for (int i = 0; i < nSets && !stream.m_bOverflow; ++i) {
        int nCount = 0;
        if (!cArrayReadCount(stream, cArray<T>::s_nMaxSize, &nCount))
            return;
        for (int j = 0; j < nCount && !stream.m_bOverflow; ++j) {
            // Extra elements are read and dropped, while slots the stream does not mention keep
            // their value. If the stream has two sets of 2 elements and there is one set of 1
            // here, only element [0][0] is stored and the other three are skipped.
            bool const bKept = i < sets.GetSize() && j < sets[i].GetSize();
            readElement(bKept ? &sets[i][j] : nullptr);
        }
    }
}

} // namespace

void gcProfile::WriteVariables(cOutStream& stream, cArray<cArray<float>> const& values)
{
    stream.Write(values.GetSize(), 32, true);
    for (int i = 0; i < values.GetSize(); ++i) {
        stream.Write(values[i].GetSize(), 32, true);
        for (int j = 0; j < values[i].GetSize(); ++j)
            stream.Write(values[i][j], true);
    }
}

void gcProfile::WriteStrings(cOutStream& stream, cArray<cArray<cStrW>> const& strings)
{
    stream.Write(strings.GetSize(), 32, true);
    for (int i = 0; i < strings.GetSize(); ++i) {
        stream.Write(strings[i].GetSize(), 32, true);
        // ReadStrings takes this text back through cStrW::Read, so the two forms must stay the
        // same.
        for (int j = 0; j < strings[i].GetSize(); ++j)
            WriteText(stream, strings[i][j].Get(), cStrW::s_nSize - 1);
    }
}

void gcProfile::WriteTables(cOutStream& stream, cArray<cHandleT<gcTableTemplate>> const& tables)
{
    stream.Write(tables.GetSize(), 32, true);
    for (int i = 0; i < tables.GetSize(); ++i) {
        gcTableTemplate const* pTable = tables[i].Get();
        // The bit is written for an unresolved handle too, so that later tables keep their
        // position in the list.
        stream.Write(pTable ? 1u : 0u, 1, false);
        if (pTable)
            pTable->Write(stream);
    }
}

void gcProfile::ReadVariables(cInStream& stream, cArray<cArray<float>>& values)
{
    ReadNested(stream, values, [&stream](float* pValue) {
        float fValue = 0.0f;
        // The value is read before the slot is checked, because a dropped element must still move
        // the stream on.
        stream.Read(fValue, true);
        if (pValue)
            *pValue = fValue;
    });
}

void gcProfile::ReadStrings(cInStream& stream, cArray<cArray<cStrW>>& strings)
{
    ReadNested(stream, strings, [&stream](cStrW* pString) {
        cStrW text;
        text.Read(stream);
        if (pString)
            *pString = text;
    });
}

void gcProfile::ReadTables(cInStream& stream, cArray<cHandleT<gcTableTemplate>>& tables)
{
    int nCount = 0;
    if (!cArrayReadCount(stream, cArray<cHandleT<gcTableTemplate>>::s_nMaxSize, &nCount))
        return;
    for (int i = 0; i < nCount && !stream.m_bOverflow; ++i) {
        unsigned int nPresent = 0;
        stream.Read(nPresent, 1, false);
        // Null both for positions beyond the list and for handles that no longer resolve. A table
        // here whose stored bit is 0 keeps its content.
        gcTableTemplate* pTable = i < tables.GetSize() ? tables[i].Get() : nullptr;
        // A stored table without a table here to take it carries no length
        // to step over: the rest of the stream cannot be placed.
        if (nPresent && !pTable)
            return;
        if (nPresent)
            pTable->Read(stream);
    }
}
