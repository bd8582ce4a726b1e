#pragma once
// A UI layer: the stack of the dialogs open in one screen space, which of
// them has focus and which pauses the game. The full-screen layer,
// s_fullscreenUI, holds the front end, the loading screens, the error
// screens and the prompts over the game; every game camera and every UI
// geometry of the world has a layer of its own.
//
// What is here so far is the stack and its searches, opening and closing
// (shared dialogs through their live copies), the faders, pointer
// availability, the per-frame pass over the dialogs with the release of
// closed dynamic instances, pool resets, the two saved-game passes and the
// (empty) file block and the pointer positions; drawing comes with the
// layer's own code.
#include "core/cBase.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "math/mVec3.h"
#include "ui/gcUIFader.h"

#include <cstdint>
#include <vector>

class cHandle;
class cInStream;
class cOutStream;
class eCamera;
struct mOCS;
struct eRect;
class gcDoUIShowDialog;
class gcReplicationVisitor;
class gcUIDialog;

class gcUI : public cBase {
public:
    // Type id 237, parent cBase, no folder or extension, flags 0; created
    // by type id with flags 0.
    C_TYPE_CUSTOM_NEW(gcUI)

    static constexpr int s_nMaxDialogs = 32;
    // Bits of m_nFlags.
    static constexpr uint32_t s_nWorldLayer = 0x1; // the layer of a UI geometry
    static constexpr uint32_t s_nMouseAvailable = 0x80000000u;

    // The layer currently worked on; null outside any layer operation.
    static gcUI* s_pCurUI;
    // The full-screen layer: no owner, flags 0.
    static gcUI s_fullscreenUI;

    // An empty layer of pOwner with the flags word nFlags.
    gcUI(cBase* pOwner, unsigned int nFlags);

    // Both faders, the flags, the stack with its top index, the release
    // queue and the pointer positions (not the owner), from another layer.
    gcUI& operator=(gcUI const& source);
    void AssignCopy(cBase const* pSource) override;

    // The saved-game stack record: per open dialog not hidden, bottom
    // first, a 1 bit, its handle and its state record; then a 0 bit. Read
    // pushes each dialog that resolves (events off meanwhile; nothing is
    // opened, shown or sent; one open on another layer leaves it) and reads
    // past the record of one that does not, of one already in the stack
    // and of any past a full stack. A stream that runs out ends the pass;
    // a dialog whose record it cuts is not pushed and keeps its state.
    void Write(cOutStream& stream) const;
    void Read(cInStream& stream);
    // The saved-game pass over the live copies of shared dialogs, run before
    // the stack pass: saving writes per open copy not hidden a 1 bit, its
    // source's handle and its object key, then a 0 bit; restoring closes
    // every dialog silently, frees the release queue and makes again each
    // copy whose source resolves and whose key no object has (events off),
    // at most as many as the stack holds: entries past those are read and
    // dropped, and a stream that runs out ends the pass.
    void MemoryCardReplicateDynamic(gcReplicationVisitor& visitor);

    // An empty block of version 1; Read accepts no other version.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Forgets a fader's end event that goes away with pPool, closes silently
    // the dialogs that go away with it (or whose source does), passes the reset on to the others and frees the release queue.
    void OnMemPoolReset(cMemPool const* pPool, unsigned int nFlags) override;

    // Resets both faders; the dialogs are not touched.
    void Reset();
    // The pool reset of every object stays callable beside it.
    using cBase::Reset;
    gcUIFader& GetLetterboxFader() { return m_letterboxFader; }
    gcUIFader& GetScreenFader() { return m_screenFader; }

    // Recomputes and returns the pointer-available bit: the mouse is present
    // and not dragging a box, or a remote is present with its pointer on.
    bool GetMouseAvailable();
    // Refreshes the pointer positions (the layer's UI units) while the
    // pointer-available bit is set: the mouse's cursor and each pointing
    // remote's pointer, projected onto the layer's plane on a world layer;
    // (0, 0) for a pointer that is missing. Called by the layer's drawing.
    void GetMousePositions(eCamera const& camera, mOCS const& frame) const;
    // Projects a screen position onto the plane (x, 0, y) of a layer placed
    // by frame, seen through camera; out is written only when the ray meets
    // the plane.
    static void CalcMousePos(mVec2 const& screen, eCamera const& camera, mOCS const& frame, mVec2* pOut);
    // The position of pointer nPointer: -1 the mouse, 0 to 3 the remotes.
    mVec2 const& GetPointerPos(int nPointer) const { return nPointer < 0 ? m_mousePos : m_remotePos[nPointer]; }
    uint32_t GetFlags() const { return m_nFlags; }

    // Updates both faders and the pointer-available bit, then every open
    // dialog by dt, bottom first, over a copy of the
    // stack taken before the pass, then frees the closed dynamic instances.
    void Update(cTimeValue dt);
    // Draws the layer into the screen rectangle: letterbox bars, dialogs,
    // upper-layer dialogs, the screen fader, then the dialogs above it.
    void Draw(eCamera const& camera, mOCS const& frame, eRect const& screen) const;

    // Opens pDialog in this layer, closing it silently first in a layer it
    // is open in; the participants are handed to the dialog's events and
    // fParam1..3 are its show parameters. The show action is null when the
    // game opens a dialog itself. Returns the dialog opened (a shared
    // dialog's live copy), or null with 32 dialogs open or when no copy can
    // be made.
    gcUIDialog* OpenDialog(gcUIDialog* pDialog, gcDoUIShowDialog const* pAction, cHandle const& participant1,
                           cHandle const& participant2, float fParam1, float fParam2, float fParam3);
    // Closes pDialog (or its live copy) through the dialog: pResult, when
    // given, becomes its return value; with bTransition false it is removed
    // at once and silently.
    void CloseDialog(gcUIDialog* pDialog, gcDoUIShowDialog const* pAction, float* pResult, bool bTransition);

    // Closes every open dialog silently (no transition, no events): at most
    // 10 passes over a copy of the stack, so a dialog that cannot be removed
    // ends the loop.
    void CloseAllDialogs();

    // The stack operations that the dialog's opening and closing call.
    // True when pDialog was not open and has been inserted: at the bottom
    // when it takes no focus, else on top of the dialogs below the run of
    // always-on-top ones (or on the top with flag 0x20000). An open dialog
    // is moved to the very top (false).
    bool ActualOpenDialog(gcUIDialog* pDialog);
    // True when pDialog was in the stack and has been removed; with
    // bNotify its hide events run and the dialog now on top is told it has
    // focus.
    bool ActualCloseDialog(gcUIDialog* pDialog, bool bNotify);

    // The topmost dialog that takes focus, or null.
    gcUIDialog* GetFocusedDialog() const;
    // The topmost dialog that pauses the game, or null.
    gcUIDialog* GetPausingDialog() const;
    // The live copy of pDialog on the current layer, or pDialog itself.
    static gcUIDialog* GetActiveSpawnedDialog(gcUIDialog const* pDialog);
    // How many dynamic instances of pDialog are open on the current layer.
    static int GetActiveSpawnedDialogCount(gcUIDialog const* pDialog);

    // The index of pDialog in the stack, -1 when it is not there.
    int FindDialog(gcUIDialog const* pDialog) const;
    // The dialog in stack slot nIndex (0 at the bottom, below
    // s_nMaxDialogs); null for an empty slot.
    gcUIDialog* GetDialogAt(int nIndex) const { return m_pDialogs[nIndex]; }
    // Frees every queued dynamic instance in queue order.
    void FreeReleaseQueue();

private:
    // Removes the entry at nIndex; the entries above move down by one.
    void RemoveAt(int nIndex);
    // Takes pDialog out of the release queue, if it waits there.
    void Unqueue(gcUIDialog* pDialog);
    // Makes this pDialog's layer: closed silently on another layer it is
    // open on, and out of its last layer's release queue.
    void Adopt(gcUIDialog* pDialog);

    gcUIFader m_letterboxFader; // two horizontal bars over the layer
    gcUIFader m_screenFader;    // a cover over the lower dialogs
    uint32_t m_nFlags;
    gcUIDialog* m_pDialogs[s_nMaxDialogs] = {}; // index 0 at the bottom
    int32_t m_nTopIndex = -1;                   // -1: empty
    // Closed dynamic instances waiting for the next update. More than 32 can
    // close in one frame (a copy re-opened after its close is a new copy),
    // so the queue grows past its first 32 places.
    std::vector<gcUIDialog*> m_releaseQueue;
    // Refreshed by drawing, read by the next update.
    mutable mVec2 m_mousePos{0.0f, 0.0f};
    mutable mVec2 m_remotePos[4] = {};
};
