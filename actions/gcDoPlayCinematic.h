#pragma once
// The actions that start and stop what the player hears outside the
// world's own sound sources: gcDoPlay2dSound plays or stops a
// non-positional sound, or fades out a whole audio group, with a pitch in
// semitones, and can tell the network peers to do the same.
//
// gcDoPlay2dSound's block, version 10 (read: 9 and 10; 9 lacks the network
// flag): the op, the sound reference, the time value, the audio group, the
// pitch value, the network flag.
#include "actions/gcActionPattern.h"
#include "platform/eAudio.h"
#include "script/gcDesiredPoint.h"

#include <cstdint>

class gcDoPlay2dSound : public gcActionT<gcDoPlay2dSound> {
    // Type id 249, parent gcAction, created by New; its record carries type
    // flag 128, as the values' do.
    C_TYPE(gcDoPlay2dSound)

public:
    // Values of m_nOp.
    enum : int32_t { PlaySound = 0, StopSound = 1, StopGroup = 2 };
    // Two to the power 1/12 as a float: the pitch ratio of one semitone.
    static constexpr double s_fSemitone = 1.0594631433486938;

    explicit gcDoPlay2dSound(cBase* pOwner);

    // PlaySound: the sound's length in seconds at its pitch; else 0.0 (also
    // without a sound). No network-client gate: every console runs it.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    // The ratio of fSemitones, computed in double and rounded to float.
    static float PitchRatio(float fSemitones);

    static gcActionForm<gcDoPlay2dSound> const s_form;

    int32_t m_nOp = PlaySound;
    // An eAudio::eGroup: the group StopGroup fades out.
    int32_t m_nGroup = eAudio::GROUP_SOUND;
    gcDesiredSoundData m_sound;
    // Seconds: the fade-in of a played sound, the fade-out of the stops.
    gcDesiredValue m_time;
    // Semitones.
    gcDesiredValue m_pitch;
    // The peers of a running network game play or stop the sound too.
    bool m_bNetwork = false;
};
