#pragma once
// One playing cinematic: its clock, the events fired so far, the voice-over
// line and subtitle being shown, and the cinematic queued to follow it.
// Every playing instance is on one global circular list from
// s_pFirstActive, which the map's frame update walks once per frame. Main
// thread only.
//
// Saved games: the playing instances that are not a streamed cinematic's,
// each as a record (a set bit, the cinematic's handle, the initiator, the
// parameter, elapsed time, line end, next event index in 32 bits, the next
// cinematic, initiator and parameter), then a clear bit.
//
// Not built yet (they come with the cinematic classes): the cinematic's own
// list of instances, its events and their scripts, the notices to the
// game's script, voice-over and subtitles and the successor. Until then
// every cinematic counts as one without events: Play ends the instance at
// once (it is deleted), as does its first Update with a non-zero step; a
// restored record is read whole and gives no instance.
#include "core/cBase.h"
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class gcReplicationVisitor;
class gcUI;
class gcUITextControl;

class gcCinematicInstance : public cBase {
public:
    // Type id 361 under cBase, no folder.
    C_ABSTRACT_TYPE(gcCinematicInstance)

    // The first instance of the global list; null when none plays.
    static gcCinematicInstance* s_pFirstActive;

    // Owned by the cinematic it plays, unlinked, the fields' initial values;
    // the instance of a streamed cinematic's cinematic becomes that
    // package's instance.
    explicit gcCinematicInstance(cBase* pCinematic);
    // Unlinks the instance; the instance of a streamed cinematic leaves its
    // package, which is marked for deletion.
    ~gcCinematicInstance() override;

    // Starts the owner cinematic from time 0 for the initiator with the
    // parameter: false when the cinematic has no events, the instance then
    // stopped (and gone) as Stop does.
    bool Play(cHandle const& initiator, float fParameter, bool bNotify);
    // Ends playback: false when the instance deleted itself or was already
    // stopping. The caller must not touch the instance after false.
    bool Stop(bool bNotify);
    // Advances by one step: true, except in the step in which the instance
    // ends, which returns what Stop returned.
    bool Update(cTimeValue step);
    // Captures (writing visitor) or restores (reading visitor: the playing
    // instances are stopped without notices first) the playing instances of
    // a saved game.
    static void MemCardReplicate(gcReplicationVisitor& visitor);

    void AssignCopy(cBase const* pSource) override;

    cTimeValue GetElapsed() const { return m_elapsed; }
    // A chained streamed cinematic may be skipped at once.
    bool IsChained() const { return m_bChained; }
    // The instance after this one on the circular list; null when unlinked.
    gcCinematicInstance* GetNextActive() const { return m_pNextActive; }

    cHandle m_initiator;
    float m_fParameter = 0.0f;
    cTimeValue m_elapsed = 0;
    // When the current subtitle and voice line end.
    cTimeValue m_lineEnd = 0;
    // The next event to fire; -1 until Play.
    int32_t m_nNextEvent = -1;
    gcUI* m_pUI = nullptr;
    cHandle m_speaker;
    bool m_bVoicePlaying = false;
    int32_t m_nVoiceChannel = -1;
    int32_t m_nVoiceSlot = -1;
    gcUITextControl* m_pSubtitleControl = nullptr;
    gcUITextControl* m_pSpeakerNameControl = nullptr;
    bool m_bStopping = false;
    bool m_bChained = false;
    // The successor: the cinematic queued to play when this one ends, its
    // initiator and parameter. Written by the callers that start cinematics.
    cHandle m_nextCinematic;
    cHandle m_nextInitiator;
    float m_fNextParameter = 0.0f;

private:
    // Appends to the global list (before the first); unlinks from it.
    void Link();
    void Unlink();

    gcCinematicInstance* m_pPrevActive = nullptr;
    gcCinematicInstance* m_pNextActive = nullptr;
};
