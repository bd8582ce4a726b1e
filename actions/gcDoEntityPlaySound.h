#pragma once
// The sound and rumble actions on an entity's template configuration:
// - gcDoEntityPlaySound plays a sound drawn from its list on one of the
//   entity's channels, at a volume and pitch that may be drawn from
//   ranges, maybe through a controller's speaker, or stops the channel. It
//   plays on every console, except that a console not controlling the
//   entity leaves alone a channel whose configuration is replicated. Its
//   result is the sound's duration at the chosen pitch (also when the
//   entity could not start it), 0.0 when it stopped or chose nothing.
// - gcDoEntityRumbleOp sets the target entity of one of the template's
//   rumble configurations: its rumble then reaches only that entity's
//   player. An index outside the template's list, or a template not
//   loaded, acts as an empty entry: 0.0.
//
// Blocks: the sound version 5 (read 3 to 5): the channel, the entity, the
// sound list, the volume and its range end, the pitch and its range end,
// the stop byte, the speaker byte and the controller; version 4 lacks the
// speaker and the controller; version 3 holds one sound reference as a
// bare block in place of the list and the four values. The rumble version
// 1 (read: exactly 1): the entity, the index, the target, the operation.
#include "actions/gcActionPattern.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredPoint.h"

#include <cstdint>

class gcDoEntityPlaySound : public gcActionT<gcDoEntityPlaySound> {
    // Type id 335, parent gcAction, created by New; its result is a value
    // (type flags 128).
    C_TYPE(gcDoEntityPlaySound)

public:
    explicit gcDoEntityPlaySound(cBase* pOwner)
        : gcActionT(pOwner), m_channel(this), m_entity(this), m_sounds(this), m_volume(this), m_volumeEnd(this),
          m_pitch(this), m_pitchEnd(this), m_controller(this)
    {
    }

    // The duration in seconds of the sound chosen, divided by its pitch
    // factor.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityPlaySound> const s_form;

    gcDesiredValue m_channel;
    gcDesiredEntity m_entity;
    // Entries may be empty.
    cBaseArrayT<gcDesiredSoundData*> m_sounds;
    // Empty: 1.0. With the range end: a draw between the two.
    gcDesiredValue m_volume;
    gcDesiredValue m_volumeEnd;
    // In semitones; empty: 0. With the range end: a draw between the two.
    gcDesiredValue m_pitch;
    gcDesiredValue m_pitchEnd;
    bool m_bStop = false;
    // Plays through the speaker of controller m_controller (0 to 3).
    bool m_bControllerSpeaker = false;
    gcDesiredValue m_controller;
};

class gcDoEntityRumbleOp : public gcActionT<gcDoEntityRumbleOp> {
    // Type id 617, parent gcAction, created by New.
    C_TYPE(gcDoEntityRumbleOp)

public:
    // The only value of m_nOperation that acts.
    static constexpr int32_t s_nOperationSetTarget = 0;

    explicit gcDoEntityRumbleOp(cBase* pOwner) : gcActionT(pOwner), m_entity(this), m_rumble(this), m_target(this) {}

    // 1.0 when the entity's template has the rumble configuration.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntityRumbleOp> const s_form;

    int32_t m_nOperation = s_nOperationSetTarget;
    gcDesiredEntity m_entity;
    // The index of the configuration in the entity's template.
    gcDesiredValue m_rumble;
    gcDesiredEntity m_target;
};
