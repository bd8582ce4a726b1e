#pragma once
// One view of the screen: up to four split-screen views and one that
// renders into a texture, five in one static array for the whole run. The
// static operations are the frame loop's entry points for everything that
// concerns views.
//
// Only the array, the flags, each view's game camera (as far as the map's
// frame reads it) and the frame loop's entry points are here so far: the
// views have no interface layers of their own yet, so updating, drawing and
// the views' parts of a saved game find nothing to work on, and the pausing
// dialog and the dialogs closed at a map's end are the full-screen layer's.
// ResetAll lays the views out as one full-screen view. The views are made
// by the first Initialize.
#include "camera/gcCamera.h"
#include "core/cBase.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"

class cMemPool;
class eWorld;
class gcReplicationVisitor;
class gcUIDialog;
class mOCS;

class gcViewport : public cBase {
public:
    // Type id 238 under cBase, no folder.
    C_TYPE(gcViewport)

    static constexpr int s_nNumViewports = 5;
    // The view that renders into a texture.
    static constexpr int s_nRenderTargetViewport = 4;

    // The five views; null before the first Initialize.
    static gcViewport* s_viewports;
    // True when at most one split-screen view is active.
    static bool s_bFullscreen;

    // Inactive, with the world drawn for it.
    explicit gcViewport(cBase* pOwner);

    // The flags, from another viewport.
    void AssignCopy(cBase const* pSource) override;

    // Points s_viewports at the five views, then ResetAll; true.
    static bool Initialize();
    // Every view draws the world again; one full-screen view: viewport 0
    // active, 1 to 4 inactive.
    static void ResetAll();
    // The per-frame update of the active views' cameras and interfaces.
    static void UpdateAll(cTimeValue step);
    // The interfaces over the drawn world, then the mouse cursor.
    static void Draw();
    static void DrawMouse();
    // The views' interfaces' dynamic part of a saved game.
    static void MemoryCardReplicateDynamic(gcReplicationVisitor& visitor);
    // The full-screen interface's and the cameras' part of a saved game.
    static void MemCardReplicate(gcReplicationVisitor& visitor);
    // The open dialog that pauses the game, or null: the full-screen layer's
    // topmost one (the views have no layers of their own yet).
    static gcUIDialog* GetPausingDialog();
    // Every view's render camera looks into the world, from no room.
    static void AddToWorld(eWorld* pWorld);
    // Prepares the render-target view for the frame: when it is active and
    // its render camera's target resolves, the target is cleared (to 0 for a
    // camera target, else opaque black) and its camera's viewport becomes
    // the target's size, the frustum kept.
    static void Clear();
    // The camera-to-world frames of the active views that show the world,
    // in view order, into pListeners (room for s_nNumViewports); their
    // number.
    static int GetListeners(mOCS* pListeners);
    // At a map's end: every dialog closes (and the dynamic instances waiting
    // to be released would be deleted).
    static void OnMapEnded();
    // Closes every dialog of every layer.
    static void CloseAllDialogs();
    // Before the pool (or the objects with the flags) goes: a render camera
    // forgets a room that goes with it.
    static void OnMemPoolResetAll(cMemPool const* pPool, unsigned int nFlags);

    bool m_bActive = false;
    // The world is culled and drawn for this view and it gives an audio
    // listener.
    bool m_bWorldView = true;
    // The view's game camera.
    gcCamera m_camera;
};
