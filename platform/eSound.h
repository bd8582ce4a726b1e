#pragma once
// A positioned sound owned by a game object (an entity keeps one per sound
// slot). While switched on it sits in its world's sound ring; each frame
// the audio service asks the world which sounds a listener can hear and
// starts those that hold no channel, so a world sound plays only while
// someone can hear it, and starts again from its own play time when a
// listener comes back into range. Its owner sets the position every frame
// and calls Update, which advances the play time and passes the frequency
// and volume offsets on to the channel.
//
// File block: version 1 with no fields; only version 1 is read.
#include "core/cBase.h"
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class eSoundData;
class eWorld;

class eSound : public cBase {
    // Type id 93, parent cBase, created by type id in the owner's pool.
    C_TYPE(eSound)

public:
    enum : uint16_t {
        FLAG_ON = 0x1,            // in the world's sound ring
        FLAG_JUST_STARTED = 0x2,  // the next Update does not advance the play time
        FLAG_SMOOTH_VOLUME = 0x4, // smoothing asked for volume-offset changes
        FLAG_SMOOTH_FREQUENCY = 0x8,
    };

    explicit eSound(cBase* pOwner);
    // Leaves the world first (which stops the channel).
    ~eSound() override;

    void Write(cFile& file) const override;
    // Version 1 only; another is skipped and fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field, ring links and channel included: copy only a sound that
    // is switched off and unlinked.
    void AssignCopy(cBase const* pSource) override;
    // Reports the sound data.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // New flags = (flags | nSet) & ~nClear. Switching on (refused without
    // sound data) links the sound into its world's ring; switching off
    // unlinks it, which stops its channel, and resets the frequency offset.
    void SetSoundFlagsOnOff(unsigned int nSet, unsigned int nClear);
    // Starts a channel for the sound when it holds none (the audio service
    // calls it for the sounds in range).
    void Play();
    // Stops its channel at once; a looping sound stays on and starts again
    // at the next frame in range.
    void Stop();
    // Advances the play time by dt (not in the frame it was switched on)
    // and passes the offsets on to the channel.
    void Update(cTimeValue dt);

    // The world whose ring holds the sound while it is on.
    eWorld* m_pWorld = nullptr;
    uint16_t m_nFlags = 0;
    // The owner's point index the position comes from (the owner's use).
    int16_t m_nAttachment = -1;
    // x, y, z and a fourth component the audio does not use.
    float m_position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Time played; the start offset when the sound (re)starts.
    cTimeValue m_playTime = 0;
    // The world's sound ring (eWorld maintains them).
    eSound* m_pPrev = nullptr;
    eSound* m_pNext = nullptr;
    cHandleT<eSoundData> m_soundData;
    // The audio channel held, or -1.
    int16_t m_nChannel = -1;
    // Remote speaker 0..3, or -1 for the television.
    int16_t m_nRemote = -1;
    // -1..1, added to the pitch (looping data only).
    float m_fFrequencyOffset = 0.0f;
    // 0..1, the channel's volume offset.
    float m_fVolumeOffset = 1.0f;
    // The sound's own factor, read by its channel every frame.
    float m_fVolume = 1.0f;
    // Set by the owner before switching the sound on.
    float m_fPitch = 0.0f;

private:
    // The clamped volume offset becomes the channel's, and the frequency
    // offset goes to the service.
    void PassOffsets() const;
};
