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
    int const nIndex = static_cast<int>(key.m_subHandle.m_nSubHandle & 0xFFFFu);
    if (key.m_subHandle.m_nSubHandle == 0 || nIndex >= pTable->m_strings.GetSize())
        return nullptr;
    gcString const* pString = pTable->m_strings[nIndex];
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
    for (unsigned int i = 0; i < nLength; ++i) {
        unsigned int nChar = 0;
        stream.Read(nChar, 16, false);
        if (i < static_cast<unsigned int>(gcProfile::s_nTextLength))
            text[i] = static_cast<char16_t>(nChar);
        if (stream.m_bOverflow)
            break;
    }
    text[std::min<unsigned int>(nLength, gcProfile::s_nTextLength - 1)] = 0;
}

// The controller record of the profile's controller; null when it has none.
eInputJoystick::eInputState* ControllerState(gcProfile const& profile)
{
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
    while (nLength < nMax && pText[nLength])
        ++nLength;
    stream.Write(static_cast<unsigned int>(nLength), 16, true);
    for (int i = 0; i < nLength; ++i)
        stream.Write(static_cast<unsigned int>(pText[i]), 16, false);
}

// The configured profile data size, within the scratch area.
int32_t ProfileDataSize()
{
    int32_t const nSize = gcConfig::s_pInstance ? gcConfig::s_pInstance->m_nProfileDataSize : 0;
    return std::clamp<int32_t>(nSize, 0, gcProfile::s_nScratchSize);
}

// Yields until the time base shows fSeconds passed since nStart.
void WaitOutSince(OSTime nStart, float fSeconds)
{
    OSTime const nTicks = static_cast<OSTime>(fSeconds * static_cast<double>(OSGetBusClock() / 4));
    while (OSGetTime() - nStart < nTicks)
        cThread::Yield();
}

} // namespace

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
    SetVolumes({1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    if (eInputJoystick::eInputState* pState = ControllerState(*this))
        pState->m_bRumbleEnabled = true;
    gcPlayer::s_players[0].m_nPlayTime = 0;
    if (gcGameSettings const* pSettings = gcGameSettings::Get()) {
        ResetVariables(m_profileVariables, pSettings->m_profileVariableSets);
        ResetStrings(m_profileStrings, pSettings->m_profileStringSets);
        ResetVariables(m_saveGameVariables, pSettings->m_saveGameVariableSets);
        ResetStrings(m_saveGameStrings, pSettings->m_saveGameStringSets);
    } else {
        cBaseArrayT<gcFloatSet*> const noFloatSets(nullptr);
        cBaseArrayT<gcStringSet*> const noStringSets(nullptr);
        for (auto* pValues : {&m_profileVariables, &m_saveGameVariables})
            ResetVariables(*pValues, noFloatSets);
        for (auto* pStrings : {&m_profileStrings, &m_saveGameStrings})
            ResetStrings(*pStrings, noStringSets);
    }
    if (bFire && gcGame::s_pGame) {
        ForgetRegionStates();
        gcGame::s_pGame->FireEvent(gcGame::EVENT_PROFILE_RESET);
    }
    m_nSavedCRC = 0;
}

void gcProfile::ResetVariables(cArray<cArray<float>>& values, cBaseArrayT<gcFloatSet*> const& sets)
{
    int const nSets = sets.GetSize();
    if (!values.SetSize(nSets, cArray<float>()))
        return;
    for (int i = 0; i < nSets; ++i) {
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
            std::fill(std::begin(strings[i][j].m_sText), std::end(strings[i][j].m_sText), u'\0');
            if (pText)
                for (int k = 0; k < cStrW::s_nSize - 1 && pText[k]; ++k)
                    strings[i][j].m_sText[k] = pText[k];
        }
    }
}

void gcProfile::ForgetRegionStates() const
{
    gcGameSettings const* pSettings = gcGameSettings::Get();
    gcMap* pMap = gcMap::Get();
    if (pSettings && pMap && pSettings->GetCurrentProfile() == this)
        pMap->ResetRegionStates();
}

int gcProfile::GetControllerId() const
{
    gcGameSettings const* pSettings = gcGameSettings::Get();
    if (!pSettings)
        return -1;
    for (int i = 0; i < pSettings->m_profiles.GetSize() && i < gcPlayer::s_nNumPlayers; ++i)
        if (pSettings->m_profiles[i] == this)
            return gcPlayer::s_players[i].m_nController;
    return -1;
}

void gcProfile::Load(int nIndex)
{
    OSTime const nStart = OSGetTime();
    float const fMinTime = eMemCard::GetMinLoadTime();
    gcGameSettings const* pSettings = gcGameSettings::Get();
    if (nIndex >= 0) {
        if (!pSettings || nIndex >= pSettings->m_nProfileCount || nIndex >= pSettings->m_profileHeaders.GetSize()) {
            WaitOutSince(nStart, fMinTime);
            return;
        }
        char szName[sizeof pSettings->m_profileHeaders[nIndex].m_szName] = {};
        std::memcpy(szName, pSettings->m_profileHeaders[nIndex].m_szName, sizeof szName - 1);
        cName name;
        name.Set("%s", szName);
        SetName(name);
    }
    std::vector<uint8_t> scratch(s_nScratchSize);
    eMemCard::eLoadParams const params{GetName(), GetName(), cGetBuildId(), scratch.data(), ProfileDataSize()};
    if (++eMemCard::s_nLoadLevel == 1)
        eMemCard::BeginLoad(params);
    eMemCard::Load(params);
    if (eMemCard::s_status == eMemCard::eStatus_OK) {
        Reset(true);
        // The header record comes first; its play time belongs to player 0.
        cInStream stream(scratch.data(), params.m_nSize);
        uint8_t header[sizeof(gcProfileHeader)] = {};
        for (uint8_t& nByte : header) {
            unsigned int nValue = 0;
            stream.Read(nValue, 8, false);
            nByte = static_cast<uint8_t>(nValue);
        }
        gcPlayer::s_players[0].m_nPlayTime = cLoadBigEndian<uint32_t>(header + offsetof(gcProfileHeader, m_playTime));
        Read(stream);
        ForgetRegionStates();
        m_nSavedCRC = CalcCRC();
    }
    if (--eMemCard::s_nLoadLevel == 0)
        eMemCard::EndLoad(params);
    WaitOutSince(nStart, fMinTime);
}

void gcProfile::Write(cOutStream& stream) const
{
    WriteText(stream, m_displayName, s_nTextLength - 1);
    WriteText(stream, m_displayText, s_nTextLength - 1);
    for (eAudio::eGroup group : s_volumeOrder)
        stream.Write(eAudio::GetGroupVolume(group, eAudioGroup::FADER_PROFILE), true);
    stream.Write(eMovie::s_fVolume, true);
    eInputJoystick::eInputState const* pState = ControllerState(*this);
    stream.Write(pState && pState->m_bRumbleEnabled ? 1u : 0u, 1, false);
    WriteVariables(stream, m_profileVariables);
    WriteStrings(stream, m_profileStrings);
    if (gcGameSettings const* pSettings = gcGameSettings::Get())
        WriteTables(stream, pSettings->m_profileTables);
    else
        WriteTables(stream, cArray<cHandleT<gcTableTemplate>>());
}

uint32_t gcProfile::CalcCRC() const
{
    std::vector<uint8_t> scratch(s_nScratchSize);
    int32_t const nSize = ProfileDataSize();
    cOutStream stream(scratch.data(), nSize);
    Write(stream);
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
        pState->m_bRumbleEnabled = nRumble != 0;
        if (!nRumble)
            eInputJoystick::StopRumble(GetControllerId());
    }
    ReadVariables(stream, m_profileVariables);
    ReadStrings(stream, m_profileStrings);
    if (gcGameSettings* pSettings = gcGameSettings::Get())
        ReadTables(stream, pSettings->m_profileTables);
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
        for (int j = 0; j < strings[i].GetSize(); ++j)
            WriteText(stream, strings[i][j].Get(), cStrW::s_nSize - 1);
    }
}

void gcProfile::WriteTables(cOutStream& stream, cArray<cHandleT<gcTableTemplate>> const& tables)
{
    stream.Write(tables.GetSize(), 32, true);
    for (int i = 0; i < tables.GetSize(); ++i) {
        gcTableTemplate const* pTable = tables[i].Get();
        stream.Write(pTable ? 1u : 0u, 1, false);
        if (pTable)
            pTable->Write(stream);
    }
}

void gcProfile::ReadVariables(cInStream& stream, cArray<cArray<float>>& values)
{
    ReadNested(stream, values, [&stream](float* pValue) {
        float fValue = 0.0f;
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
        gcTableTemplate* pTable = i < tables.GetSize() ? tables[i].Get() : nullptr;
        // A stored table without a table here to take it carries no length
        // to step over: the rest of the stream cannot be placed.
        if (nPresent && !pTable)
            return;
        if (nPresent)
            pTable->Read(stream);
    }
}
