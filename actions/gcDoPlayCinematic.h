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
#include "core/cGUID.h"
#include "platform/eAudio.h"
#include "script/gcDesiredPoint.h"

#include <cstdint>

class gcCinematic;
class gcExternalCinematic;
class gcRegionBase;
class gcStreamedCinematic;
class gcStreamedCinematicConfig;
class gcStringValue;

// The cinematic pointer with all bits set: it stands for the running map's
// queued streamed cinematic and is never dereferenced.
inline gcCinematic* const s_pQueuedStreamedCinematic = reinterpret_cast<gcCinematic*>(UINTPTR_MAX);

// The streamed-cinematic configuration that a group and an index (0 when
// unset) name in the configuration groups of the region or map holding
// pAction, else of the running map; null when either is missing.
gcStreamedCinematicConfig* gcFindStreamedCinematicConfig(cBase const* pAction, gcDesiredValue const& group,
                                                         gcDesiredValue const& index);

// gcDoPlayCinematic plays and stops cinematics for an initiator (one
// already in a cinematic gets the new one chained after it) and queues
// streamed cinematics on the running map.
//
// Its block, version 5 (read: 2 to 5): the op, the cinematic, from 3 the
// external cinematic, the streamed cinematic's GUID, the initiator (bare
// member), the parameter list (its one expression is the action's child),
// from 5 the streamed group value, from 4 the streamed index value.
class gcDoPlayCinematic : public gcArgumentActionT<gcDoPlayCinematic> {
    // Type id 362, parent gcAction, created by New.
    C_TYPE(gcDoPlayCinematic)

public:
    enum : int32_t {
        Play = 0,
        PlayStreamed = 1,
        StopStreamed = 2,
        PlayExternal = 3,
        PlayStreamedByIndex = 4,
        Stop = 5,
        StopExternal = 6,
    };

    explicit gcDoPlayCinematic(cBase* pOwner);

    // Applies the network-client gate, then runs the op. Always 0.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoPlayCinematic> const s_form;

    int32_t m_nOp = Play;
    cHandleT<gcCinematic> m_cinematic;
    cHandleT<gcExternalCinematic> m_externalCinematic;
    // A gcStreamedCinematic.
    cGUID m_streamedCinematic;
    cBasePtrT<gcDesiredObject> m_pInitiator;
    gcActionArgumentsT<1> m_arguments;
    gcDesiredValue m_streamedGroup;
    gcDesiredValue m_streamedIndex;

private:
    // The cinematic of ops Play, Stop and their external forms; null when
    // it does not resolve.
    gcCinematic* ChosenCinematic() const;
    void StopInstances(gcCinematic const* pCinematic, cHandle const& initiator) const;
};

// gcDoPlayMovie plays a fullscreen movie through the game's movie loop,
// optionally with a cinematic alongside it, and tells the peers to play the
// same movie.
//
// Its block, version 4 (read: 1 to 4): the movie name, the skippable flag;
// from 2 the op, the cinematic, the external cinematic, the streamed
// cinematic's GUID, the initiator (bare member), the parameter value; from 4
// the streamed group value; from 3 the streamed index value and the movie
// name value (bare member).
class gcDoPlayMovie : public gcActionT<gcDoPlayMovie> {
    // Type id 338, parent gcAction, created by New.
    C_TYPE(gcDoPlayMovie)

public:
    // Values of m_nOp: the cinematic that runs alongside the movie.
    enum : int32_t {
        Movie = 0,
        MovieWithCinematic = 1,
        MovieWithExternalCinematic = 2,
        MovieWithStreamedCinematic = 3,
        MovieWithStreamedCinematicByIndex = 4,
    };
    // The characters of a name value's text that name the movie.
    static constexpr int s_nNameCapacity = 256;

    explicit gcDoPlayMovie(cBase* pOwner);

    // Tells the peers (not on a client), applies the network-client gate,
    // then plays the movie and returns when it ends. A name that is not a
    // plain one (a path, "..") plays nothing. Always 0.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    // The name the movie plays under: the name value's text (at most 255
    // characters) when set, else the name field.
    void GetMovieName(char (&name)[s_nNameCapacity]) const;

    static gcActionForm<gcDoPlayMovie> const s_form;

    cName m_name;
    bool m_bSkippable = true;
    int32_t m_nOp = Movie;
    cHandleT<gcCinematic> m_cinematic;
    cHandleT<gcExternalCinematic> m_externalCinematic;
    // A gcStreamedCinematic.
    cGUID m_streamedCinematic;
    cBasePtrT<gcDesiredObject> m_pInitiator;
    gcDesiredValue m_parameter;
    gcDesiredValue m_streamedGroup;
    gcDesiredValue m_streamedIndex;
    cBasePtrT<gcStringValue> m_pNameValue;
};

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
