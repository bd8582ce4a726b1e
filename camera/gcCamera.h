#pragma once
// The game camera of a viewport: a plain class without virtual operations,
// constructed in place inside its viewport.
//
// Only what the map's frame reads is here so far: the pause-mode switch,
// the free-look flag (the paused free look shows the camera's pause-mode
// view) and the viewport's render camera, which the map culls the world
// with and which gives the view's audio listener. The motions, the states
// and their updates (which place the render camera) and the paused free
// look itself come with the camera's own code.
#include "render/eCamera.h"

class gcCamera {
public:
    // Whether the camera's pause mode may be entered; false at start, set by
    // the console script operation.
    static bool s_bPauseModeEnabled;

    // The paused free look is active; false.
    bool m_bFreeLook = false;
    // The shake level entities cause this frame (rumble effects add to it,
    // at most 1.0).
    float m_fShakeAmount = 0.0f;
    // The viewport's camera of the scene.
    eCamera m_renderCamera;
};
