#pragma once
// The game setting value: reads and sets the player's settings through one
// loaded profile: a profile variable, the audio groups' volumes, rumble on
// the profile's controller, whether the profile changed or is new, the
// game's time scale and the movie volume.
//
// The profile: the current local one when the profile value is empty or a
// network game runs, else the loaded profile the value indexes. Without
// that profile every selector reads 0.0 and every write does nothing. A
// profile at position 8 or beyond has no player: its rumble reads 0.0 and
// ignores writes. A fader outside 0 to 2 names none: the volume selectors
// read 0.0 and ignore writes.
//
// Block, version 3 (read: exactly 3): the settable-value block, the profile
// value, the selector, the setting name's own block, the fader.
#include "script/gcDesiredEnumerationEntry.h"
#include "values/gcValuePattern.h"

#include <cstdint>

class gcProfile;

class gcValGameSetting : public gcValueT<gcValGameSetting, gcLValue> {
    // Type id 436, parent gcLValue, created by New.
    C_TYPE(gcValGameSetting)

public:
    enum : int32_t {
        ProfileVariable = 0,
        Group0Volume = 1,
        Group3Volume = 2,
        Group1Volume = 3,
        Rumble = 4,
        Group2Volume = 5,
        ProfileChanged = 6,
        ProfileIsNew = 7,
        TimeScale = 8,
        MovieVolume = 9,
    };

    explicit gcValGameSetting(cBase* pOwner) : gcValueT(pOwner), m_profile(this), m_setting(this) {}

    float Evaluate() const override;
    // Volumes clamped to 0 to 1 without a fade; a rumble of 0.0 also stops
    // the controller's rumble; the time scale also sets the scaled step,
    // rounded half away from zero.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    // The profile the value works on and its position among the loaded
    // profiles; null when there is none.
    gcProfile* GetProfile(int* pPosition) const;

    static gcActionForm<gcValGameSetting> const s_form;

    gcDesiredValue m_profile;
    int32_t m_nSelector = ProfileVariable;
    // The profile variable of ProfileVariable.
    gcDesiredEnumerationEntry m_setting;
    // An eAudioGroup::eFader of the volume selectors.
    int32_t m_nFader = 0;
};
