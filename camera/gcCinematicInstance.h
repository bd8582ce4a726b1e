#pragma once
// One playing cinematic: its clock, the events fired so far, the voice-over
// line and subtitle being shown, and the cinematic queued to follow it.
// Every playing instance is on one global circular list from
// s_pFirstActive, which the map's frame update walks once per frame
// (UpdateActive), and on the circular list of the cinematic it plays. Main
// thread only.
//
// A script run by an instance (an event's script, a notice, a voice-over
// event) may stop or delete that instance or any other. Unlinking keeps the
// walk of UpdateActive on the instances still playing, and Update notices
// when its own instance was deleted or went on to its successor during a
// script and then touches nothing more of it.
//
// Saved games: the playing instances that are not a streamed cinematic's,
// each as a record (a set bit, the cinematic's handle, the initiator, the
// parameter, elapsed time, line end, next event index in 32 bits, the next
// cinematic, initiator and parameter), then a clear bit.
#include "core/cBase.h"
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class gcCinematic;
class cInStream;
class cOutStream;
class gcCinematicEvent;
class gcEvent;
class gcReplicationVisitor;
class gcUI;
class gcUITextControl;
class gcVoiceOver;

class gcCinematicInstance : public cBase {
public:
    // Type id 361 under cBase, no folder.
    C_TYPE(gcCinematicInstance)

    // The kinds of notice OnCinematicEvent raises.
    enum gcCinematicEventType : int {
        gcCinematicEventType_Started = 0,
        gcCinematicEventType_Ending = 1,
        gcCinematicEventType_Ended = 2,
    };

    // The first instance of the global list; null when none plays.
    static gcCinematicInstance* s_pFirstActive;

    // Owned by the cinematic it plays, unlinked, the fields' initial values;
    // the instance of a streamed cinematic's cinematic becomes that
    // package's instance.
    explicit gcCinematicInstance(cBase* pCinematic);
    // Stops the voice-over, closes the subtitle dialogs and unlinks the
    // instance, without notices; the instance of a streamed cinematic
    // leaves its package, which is marked for deletion.
    ~gcCinematicInstance() override;

    // An empty block of version 1.
    void Write(cFile& file) const override;
    // Accepts version 1 only.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Nothing.
    void Reset(cMemPool*, bool) override {}
    // The playback fields, initiator to next parameter; the copy joins no
    // list.
    void AssignCopy(cBase const* pSource) override;

    // Starts the owner cinematic from time 0 for the initiator with the
    // parameter: false when the cinematic has no events, the instance then
    // stopped (and gone) as Stop does.
    bool Play(cHandle const& initiator, float fParameter, bool bNotify);
    // Ends playback: true when the instance went on to its successor,
    // false when it deleted itself or was already stopping. The caller must
    // not touch the instance after false.
    bool Stop(bool bNotify);
    // Advances by one step: true, except in the step in which the instance
    // ends, which returns what Stop returned (false: the instance is gone).
    bool Update(cTimeValue step);
    // Raises the started, ending or ended notice to the game's script.
    void OnCinematicEvent(gcCinematicEventType nType);
    // Updates every playing instance once by the step, in list order; an
    // instance stopped or deleted by another's script is not visited.
    static void UpdateActive(cTimeValue step);
    // Captures (writing visitor) or restores (reading visitor: the playing
    // instances are stopped without notices first) the playing instances of
    // a saved game.
    static void MemCardReplicate(gcReplicationVisitor& visitor);

    // A saved instance: the fields after its cinematic's handle, in stream
    // order (initiator, parameter, elapsed, line end, next event in 32
    // bits, next cinematic, next initiator, next parameter).
    struct cRecord {
        cHandle m_initiator;
        float m_fParameter = 0.0f;
        cTimeValue m_elapsed = 0;
        cTimeValue m_lineEnd = 0;
        int m_nNextEvent = 0;
        cHandle m_nextCinematic;
        cHandle m_nextInitiator;
        float m_fNextParameter = 0.0f;

        void Write(cOutStream& out) const;
        void Read(cInStream& in);
    };
    void WriteRecord(cOutStream& out) const;
    // Takes the record's fields (the next event held to the timeline, a
    // successor that is no cinematic, or any for a streamed cinematic's
    // instance, dropped) and speaks the line of the last fired event again.
    void Restore(cRecord const& record);

    // Speaks the line of event nEvent: line end, speaker, sound, the
    // voice-over-started event and the texts.
    void PlayVoiceOver(int nEvent);
    // Shows the subtitle and speaker name of the event and its voice-over;
    // with no event, clears both texts.
    void UpdateText(gcCinematicEvent* pEvent, gcVoiceOver const* pVoiceOver);
    // Stops the playing line and raises the voice-over-ended event.
    void StopVoiceOver();
    // Closes the dialogs of the two text controls and forgets them.
    void CloseVoiceOverDialog();

    // The cinematic played, or null.
    gcCinematic* GetCinematic() const;
    cTimeValue GetElapsed() const { return m_elapsed; }
    // A chained streamed cinematic may be skipped at once.
    bool IsChained() const { return m_bChained; }
    // The instance after this one on the circular list; null when unlinked.
    gcCinematicInstance* GetNextActive() const { return m_pNextActive; }
    // The subtitle and speaker-name controls, resolved now; null when
    // unknown or gone.
    gcUITextControl* GetSubtitleControl();
    gcUITextControl* GetSpeakerNameControl();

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
    bool m_bStopping = false;
    bool m_bChained = false;
    // The successor: the cinematic queued to play when this one ends, its
    // initiator and parameter. Written by the callers that start cinematics.
    cHandle m_nextCinematic;
    cHandle m_nextInitiator;
    float m_fNextParameter = 0.0f;

private:
    // The operations running now that run scripts and go on afterwards,
    // innermost first: an instance deleted during one of the scripts clears
    // its entry, one that went on to its successor marks it, so that the
    // operation returns without touching it.
    class cUpdateGuard {
    public:
        explicit cUpdateGuard(gcCinematicInstance* pInstance);
        ~cUpdateGuard();
        cUpdateGuard(cUpdateGuard const&) = delete;
        cUpdateGuard& operator=(cUpdateGuard const&) = delete;

        // The instance is still the one the operation began with.
        bool Holds() const { return m_pInstance && !m_bRestarted; }
        // The instance still exists (perhaps playing its successor).
        bool Alive() const { return m_pInstance != nullptr; }
        static void OnDeleted(gcCinematicInstance const* pInstance);
        static void OnRestarted(gcCinematicInstance const* pInstance);

    private:
        gcCinematicInstance* m_pInstance;
        bool m_bRestarted = false;
        cUpdateGuard* m_pOuter;
        static cUpdateGuard* s_pInnermost;
    };

    // A text control kept between lines. Its dialog can be freed meanwhile
    // (a shared copy closed, a region unloaded), so it is held as the
    // dialog's handle and the widget's sub-handle and resolved on use.
    struct cControlRef {
        cHandle m_dialog;
        uint32_t m_nWidget = 0;
    };
    // Appends to the cinematic's list and the global list (at the tail);
    // unlinks from both.
    void Link();
    void Unlink();
    // Visits every instance on the global list once, in order, from the
    // first to the one last at the start; one that leaves the list before
    // its turn is not visited.
    static void WalkActive(void (*pVisit)(gcCinematicInstance*, void*), void* pData);
    // A tick count held to the 32-bit range.
    static int32_t SaturatedTicks(int64_t nTicks);
    // Runs one script in this instance's frame (initiator, parameter).
    void RunScript(gcEvent const& event) const;
    // The control ref names, resolved; a ref that no longer resolves is
    // forgotten.
    static gcUITextControl* Resolve(cControlRef& ref);
    static void Remember(cControlRef& ref, gcUITextControl* pControl);
    void CloseControlDialog(cControlRef& ref);

    cControlRef m_subtitleControl;
    cControlRef m_speakerNameControl;
    gcCinematicInstance* m_pPrevInCinematic = nullptr;
    gcCinematicInstance* m_pNextInCinematic = nullptr;
    gcCinematicInstance* m_pPrevActive = nullptr;
    gcCinematicInstance* m_pNextActive = nullptr;
};
