#pragma once
// The game camera of a viewport: a plain class without virtual operations,
// constructed in place inside its viewport.
//
// Only what the map's frame update reads is here so far: the pause-mode
// switch and the free-look flag (the paused free look shows the camera's
// pause-mode view). The motions, the states and their updates, the render
// camera and the paused free look itself come with the camera's own code.

class gcCamera {
public:
    // Whether the camera's pause mode may be entered; false at start, set by
    // the console script operation.
    static bool s_bPauseModeEnabled;

    // The paused free look is active; false.
    bool m_bFreeLook = false;
};
