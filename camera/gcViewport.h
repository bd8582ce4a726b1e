#pragma once
// One view of the screen: up to four split-screen views and one that
// renders into a texture, five in one static array for the whole run. Each
// owns a game camera, and through it the view's render camera and UI layer.
// The static operations are the frame loop's entry points for everything
// that concerns views: layout, the per-frame update of cameras and UI
// layers, drawing the layers and pointers over the world, audio listeners,
// dialog housekeeping and the views' part of a saved game (the full-screen
// layer's stack record, then each camera's record, viewports 0 to 4; the
// active flags and the configuration are not saved).
#include "camera/gcCamera.h"
#include "core/cBase.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"

class cMemPool;
class eWorld;
class gcEntity;
class gcReplicationVisitor;
class gcUIDialog;
struct mOCS;

class gcViewport : public cBase {
public:
    // Type id 238 under cBase, no folder.
    C_TYPE(gcViewport)

    // The split-screen layouts of viewports 0 to 3.
    enum gcConfig : int32_t {
        ConfigFull = 0,
        ConfigTopBottom = 1,
        ConfigSideBySide = 2,
        ConfigQuadrants = 3,
        ConfigMainPlusThree = 4,
    };

    static constexpr int s_nNumViewports = 5;
    // The view that renders into a texture.
    static constexpr int s_nRenderTargetViewport = 4;

    // The five views; null before the first Initialize.
    static gcViewport* s_viewports;
    static gcConfig s_curConfig;
    // Stored by ResetAll (and the viewport script action) before switching
    // to configuration 0.
    static gcConfig s_prevConfig;
    // True when at most one split-screen view is active.
    static bool s_bFullscreen;

    // Inactive, with the world drawn for it; its UI layer is owned by it.
    explicit gcViewport(cBase* pOwner);

    // The camera and both flags, from another viewport.
    void AssignCopy(cBase const* pSource) override;
    // "Viewport1" to "Viewport5" after the index in the array.
    void GetName(char* pBuffer) const override;
    // An empty block of version 1; Read skips any other version (false).
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;

    // Makes the five views on the first call, then ResetAll; true.
    static bool Initialize();
    // View i (0 to 4, not checked).
    static gcViewport* Get(int i) { return &s_viewports[i]; }
    // The first active view whose camera's top state follows pEntity (mode
    // 4, 5 or 6); null if none.
    static gcViewport* Get(gcEntity const* pEntity);
    // Lays out viewports 0 to 3; a value outside 0..4 deactivates them and
    // sets no rectangle.
    static void SetConfiguration(gcConfig nConfig);
    // Every camera back to its defaults, every view shows the world, the
    // full-screen layer's faders idle; configuration 0, the current one
    // kept as previous; the render-target view inactive.
    static void ResetAll();
    // The per-frame update of the active views (paused free look, camera
    // motion and environment unless the map is paused, effects, projection,
    // UI layer), then the full-screen layer unless viewport 0's camera is in
    // free look. Nothing for a step of 0 or less.
    static void UpdateAll(cTimeValue step);
    // The UI layers, the sun's lens flare and the pointers over the drawn
    // world.
    static void Draw();
    // The mouse cursor and the remote pointers, over the whole screen.
    static void DrawMouse();
    // The layers' dynamic part of a saved game: the full-screen layer, then
    // viewports 0 to 4.
    static void MemoryCardReplicateDynamic(gcReplicationVisitor& visitor);
    // The full-screen layer's stack record and the cameras' records.
    static void MemCardReplicate(gcReplicationVisitor& visitor);
    // The topmost dialog that pauses the game: the full-screen layer first,
    // then viewports 0 to 4; null if none.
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
    // At a map's end: every dialog closes and the closed dynamic instances
    // waiting in the layers are freed.
    static void OnMapEnded();
    // Closes every dialog of viewports 0 to 4, then of the full-screen layer.
    static void CloseAllDialogs();
    // Before the pool (or the objects with the flags) goes: the full-screen
    // layer, then per view the render camera forgets a room that goes and
    // the view's layer is told.
    static void OnMemPoolResetAll(cMemPool const* pPool, unsigned int nFlags);

    // The view's game camera.
    gcCamera m_camera;
    bool m_bActive = false;
    // The world is culled and drawn for this view and it gives an audio
    // listener.
    bool m_bWorldView = true;
};
