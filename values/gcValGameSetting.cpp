/*
 * Reads and writes one setting, chosen by m_nSelector. Evaluate and Set first resolve a loaded
 * profile through GetProfile and give up without one, even for settings kept outside the profile,
 * such as the time scale. VolumeGroup then splits off the volume selectors, and a switch handles
 * the rest. Rumble also needs the position GetProfile hands back, since that leads to the player
 * and its controller.
 */
#include "values/gcValGameSetting.h"

#include "game/gcConfig.h"
#include "game/gcGameSettings.h"
#include "game/gcPlayer.h"
#include "game/gcProfile.h"
#include "math/mMath.h"
#include "net/gcNetGame.h"
#include "platform/eAudio.h"
#include "platform/eConfigBase.h"
#include "platform/eInputJoystick.h"
#include "platform/eMovie.h"

#include <algorithm>

C_TYPE_DEFINE(gcValGameSetting, gcLValue, .m_nTypeId = 436);

namespace {

using V = gcValGameSetting;

// The order is that of the stored block, so moving an entry changes how blocks are read.
constexpr gcActionField<V> s_fields[] = {
    gcField<&V::m_profile>(),
    gcField<&V::m_nSelector>(),
    gcField<&V::m_setting>(),
    gcField<&V::m_nFader>(),
};

float Flag(bool b) { return b ? 1.0f : 0.0f; }

// The audio group of a volume selector; false for the other selectors.
bool VolumeGroup(int32_t nSelector, eAudio::eGroup* pGroup)
{
    // Selector numbers do not follow group numbers: 2 is Group3Volume and 5 is Group2Volume.
    // *pGroup is written only when the result is true.
    switch (nSelector) {
    case V::Group0Volume: *pGroup = eAudio::GROUP_STREAM; return true;
    case V::Group1Volume: *pGroup = eAudio::GROUP_VOICEOVER; return true;
    case V::Group2Volume: *pGroup = eAudio::GROUP_SOUND; return true;
    case V::Group3Volume: *pGroup = eAudio::GROUP_SOUND3D; return true;
    default: return false;
    }
}

bool IsFader(int32_t nFader) { return nFader >= 0 && nFader < eAudioGroup::NUM_FADERS; }

// The local controller of the profile's player (the profile's position),
// -1 for none.
int ProfileController(int nPosition)
{
    // Only the upper bound is tested; GetProfile has already ensured a position of 0 or more.
    return nPosition < gcPlayer::s_nNumPlayers ? gcPlayer::s_players[nPosition].m_nController : -1;
}

} // namespace

gcActionForm<gcValGameSetting> const gcValGameSetting::s_form{3, 3, 3, s_fields};

namespace {
gcValueClass const s_classes[] = {gcValueClassOf<V, gcLValue>("gcValGameSetting")};
// Static objects in a file are initialised in order of definition, so the array must stay above
// the registrar that takes it.
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcProfile* gcValGameSetting::GetProfile(int* pPosition) const
{
    gcGameSettings const* const pSettings = gcGameSettings::Get();
    if (!pSettings)
        return nullptr;
    // In a network game a filled-in profile value is not even evaluated.
    bool const bCurrent = !m_profile.Get() || (gcNetGame::s_nFlags & 1) != 0;
    int const nPosition = bCurrent ? pSettings->m_nCurrentProfile : gcValueToInt(m_profile);
    // The test covers the current profile's index too. *pPosition stays untouched on failure.
    if (nPosition < 0 || nPosition >= pSettings->m_profiles.GetSize())
        return nullptr;
    *pPosition = nPosition;
    return pSettings->m_profiles[nPosition];
}

float gcValGameSetting::Evaluate() const
{
    int nPosition = 0;
    gcProfile const* const pProfile = GetProfile(&nPosition);
    if (!pProfile)
        return 0.0f;
    eAudio::eGroup group;
    if (VolumeGroup(m_nSelector, &group))
        return IsFader(m_nFader) ? eAudio::GetGroupVolume(group, static_cast<eAudioGroup::eFader>(m_nFader)) : 0.0f;
    switch (m_nSelector) {
    case ProfileVariable: {
        gcEnumerationKey key;
        m_setting.Get(&key);
        return pProfile->GetVariable(key);
    }
    case Rumble: {
        int const nController = ProfileController(nPosition);
        // A profile without a controller arrives here as -1 and must not index s_state.
        return nController >= 0 && nController < eInputJoystick::s_nNumControllers
            ? Flag(eInputJoystick::s_state[nController].m_bRumbleEnabled)
            : 0.0f;
    }
    case ProfileChanged: return Flag(pProfile->CalcCRC() != pProfile->m_nSavedCRC);
    // A saved CRC of 0 marks a new profile, which therefore also reads as changed unless its
    // computed CRC is 0.
    case ProfileIsNew: return Flag(pProfile->m_nSavedCRC == 0);
    case TimeScale: return gcConfig::s_fUpdateTimeScale;
    case MovieVolume: return eMovie::s_fVolume;
    default: return 0.0f;
    }
}

void gcValGameSetting::Set(float fValue)
{
    int nPosition = 0;
    gcProfile* const pProfile = GetProfile(&nPosition);
    if (!pProfile)
        return;
    eAudio::eGroup group;
    if (VolumeGroup(m_nSelector, &group)) {
        if (IsFader(m_nFader))
            eAudio::SetGroupVolume(group, static_cast<eAudioGroup::eFader>(m_nFader), std::clamp(fValue, 0.0f, 1.0f),
                                   0);
        // Leaves for a bad fader too, so no volume selector reaches the switch below.
        return;
    }
    switch (m_nSelector) {
    case ProfileVariable: {
        gcEnumerationKey key;
        m_setting.Get(&key);
        pProfile->SetVariable(key, fValue);
        break;
    }
    case Rumble: {
        int const nController = ProfileController(nPosition);
        if (nController < 0 || nController >= eInputJoystick::s_nNumControllers)
            break;
        bool const bEnable = fValue != 0.0f;
        eInputJoystick::s_state[nController].m_bRumbleEnabled = bEnable;
        if (!bEnable)
            eInputJoystick::StopRumble(nController);
        break;
    }
    // The written value plays no part: 0.0 marks the profile dirty just as 1.0 does.
    case ProfileChanged: pProfile->SetDirty(); break;
    case TimeScale:
        gcConfig::s_fUpdateTimeScale = fValue;
        // The scaled step is derived from the scale and must change with it. With an s_updateTime
        // of 33, a scale of 0.5 gives 16.5, stored as 17.
        gcConfig::s_updateTimeScaled = mRound(fValue * static_cast<float>(static_cast<int>(eConfigBase::s_updateTime)));
        break;
    case MovieVolume: eMovie::s_fVolume = fValue; break;
    default: break;
    }
}

void gcValGameSetting::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "GameSetting( ");
    gcAppendValueText(pBuffer, m_profile);
    AppendText(pBuffer, ", ?\?\?");
    eAudio::eGroup group;
    if (VolumeGroup(m_nSelector, &group))
        AppendText(pBuffer, "[?\?\?]");
    else if (m_nSelector == ProfileVariable) {
        AppendText(pBuffer, ", ");
        m_setting.GetText(pBuffer, false);
    }
    AppendText(pBuffer, " )");
}
