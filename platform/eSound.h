#pragma once
// A positioned sound owned by a game object. While it is switched on it
// sits in its world's sound ring; each frame the audio service asks the
// world which of its sounds a listener can reach and starts those that hold
// no channel, so a world sound plays only while someone can hear it.
//
// Only what the world's sound ring needs is here (the class, its fields and
// their starting values); playing, stopping, the block and the copy come
// with the audio service's world sounds, and until then no sound is created
// by type id.
#include "core/cBase.h"
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class eSoundData;
class eWorld;

class eSound : public cBase {
    // Type id 93, parent cBase.
    C_ABSTRACT_TYPE(eSound)

public:
    enum : uint16_t {
        FLAG_ON = 0x1,
        // The next update does not advance the play time.
        FLAG_JUST_STARTED = 0x2,
        // Smoothing asked for volume-offset and frequency-offset changes.
        FLAG_SMOOTH_VOLUME = 0x4,
        FLAG_SMOOTH_FREQUENCY = 0x8,
    };

    explicit eSound(cBase* pOwner) : cBase(pOwner) {}

    // The world whose sound ring holds the sound while it is on.
    eWorld* m_pWorld = nullptr;
    uint16_t m_nFlags = 0;
    // The owner's point index the position is taken from.
    int16_t m_nAttachment = -1;
    // x, y, z and a fourth component the audio does not use.
    float m_position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    cTimeValue m_playTime{0};
    // Links of the world's sound ring.
    eSound* m_pPrev = nullptr;
    eSound* m_pNext = nullptr;
    cHandleT<eSoundData> m_soundData;
    // The audio channel it holds, or -1.
    int16_t m_nChannel = -1;
    // Remote speaker 0 to 3, or -1 for the television.
    int16_t m_nRemote = -1;
    // -1 to 1, added to the pitch of looping sound data.
    float m_fFrequencyOffset = 0.0f;
    // 0 to 1.
    float m_fVolumeOffset = 1.0f;
    float m_fVolume = 1.0f;
    float m_fPitch = 0.0f;
};
