#pragma once
// Cinematics as data: a timeline of timed script steps (gcCinematicEvent)
// that a gcCinematicInstance plays over the running map, and the external
// cinematic that keeps one in a file of its own for the movie player.
//
// File blocks (each reader accepts exactly its version, else skips the
// block and fails):
// - gcCinematicEvent, version 5: note length (s32) and its bytes, time
//   (s32 ticks), "OnCinematicEvent", voice-over (handle), subtitle (table
//   handle, string sub-handle), speaker (handle), relationship
//   (enumeration handle, entry sub-handle), sound slot (value block),
//   unattached (bool), animation count (s32) and handles. A count of 0 or
//   less reads as empty; one beyond what the block holds fails the file.
// - gcCinematic, version 5: the cObject record, events (owned array),
//   option 1, interruptible and fullscreen subtitles (bools), the subtitle
//   and speaker-name widgets (dialog handle, widget sub-handle each),
//   "OnEnded".
// - gcExternalCinematic, version 1: the cObject record, then the embedded
//   cinematic's block; it reads whatever that inner read answers.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "script/gcEnumeration.h"
#include "script/gcEvent.h"
#include "script/gcLValue.h"
#include "script/gcStringTable.h"

class gcCinematicInstance;
class gcEntityCustomAnimation;
class gcUIDialog;
class gcUIWidget;
class gcVoiceOver;

using gcUIWidgetKey = cHandlePairT<gcUIDialog, cSubHandleT<gcUIWidget>>;

class gcCinematicEvent : public cBase {
    // Type id 356 under cBase, no folder.
    C_TYPE(gcCinematicEvent)

public:
    // Time 0, an empty note, script and references, no animations.
    explicit gcCinematicEvent(cBase* pOwner);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Deep copy of another event (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The visitor call, then every handle and the owned script and value.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Free text kept with the step; never interpreted.
    cArray<char> m_note;
    // From the start of the cinematic.
    cTimeValue m_time = 0;
    gcEvent m_onCinematicEvent;
    cHandleT<gcVoiceOver> m_voiceOver;
    // When it names no string, the voice-over's own subtitle is shown.
    gcStringKey m_subtitle;
    // An entity, or empty.
    cHandle m_speaker;
    // When valid, the voice comes from the entity the speaker holds under
    // this relationship.
    gcEnumerationKey m_speakerRelationship;
    // The speaker's sound slot, evaluated at speaking time.
    gcDesiredValue m_soundSlot;
    // A plain (non-positional) sound even with a speaker.
    bool m_bUnattached = false;
    // The first two are the voice-over-started event's participants.
    cArray<cHandleT<gcEntityCustomAnimation>> m_animations;
};

class gcCinematic : public cObject {
    // Type id 355 under cObject, "Cinematics"/"cin", files of their own.
    C_TYPE(gcCinematic)

public:
    // No events, every flag false, both widgets empty.
    explicit gcCinematic(cBase* pOwner);
    // Deletes every instance still playing it (without notices) first.
    ~gcCinematic() override;
    // Deep copy: events and "OnEnded" copied into this cinematic's pool.
    gcCinematic& operator=(gcCinematic const& source);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Nothing.
    void Reset(cMemPool*, bool) override {}
    // operator= from another cinematic (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, the events, the two widget dialogs, "OnEnded".
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    int GetNumEvents() const { return m_events.GetSize(); }
    gcCinematicEvent* GetEvent(int i) const { return m_events[i]; }

    // In firing order.
    cBaseArrayT<gcCinematicEvent*> m_events;
    // Stored and copied; nothing uses it.
    bool m_bOption1 = false;
    // The cinematic of a streamed cinematic: the map may cancel the package
    // or drop it for one queued meanwhile.
    bool m_bInterruptible = false;
    // Its subtitles always open on the full-screen layer.
    bool m_bFullscreenSubtitles = false;
    // Empty or unresolvable: the game's default.
    gcUIWidgetKey m_subtitleWidget;
    gcUIWidgetKey m_speakerNameWidget;
    gcEvent m_onEnded;
    // First of the circular list of instances playing it; run time only.
    gcCinematicInstance* m_pFirstInstance = nullptr;
};

class gcExternalCinematic : public cObject {
    // Type id 521 under cObject, "Cinematics"/"ecn", files of their own.
    C_TYPE(gcExternalCinematic)

public:
    explicit gcExternalCinematic(cBase* pOwner) : cObject(pOwner), m_cinematic(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The embedded cinematic takes this object's name, then hears of it.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The object part, then the embedded cinematic (another class is
    // refused).
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, then the embedded cinematic.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The movie's timeline.
    gcCinematic m_cinematic;
};
