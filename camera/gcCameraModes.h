#pragma once
// The per-mode updates of the game camera's states (gcCamera::s_Update) and
// the handlers that rebuild a follow state after its entity was teleported
// (gcCamera::s_EntitySnapped). Each update writes the state's position and
// base orientation from the step in ticks; a state whose entity is gone is
// left as it is.
#include "camera/gcCamera.h"

class gcCameraModes {
public:
    // Mode 1: the position and orientation stay as set.
    static void UpdateLookFromPoint(gcCamera& camera, gcCamera::gcState& state, cTimeValue step);
    // Mode 2: turns toward the entity's look point from the fixed position.
    static void UpdateLookFromPointAtEntity(gcCamera& camera, gcCamera::gcState& state, cTimeValue step);
    // Mode 3: rides the entity's node, unsmoothed.
    static void UpdateLookFromEntityNode(gcCamera& camera, gcCamera::gcState& state, cTimeValue step);
    // Mode 4: follows the entity keeping the look direction.
    static void UpdateFollowFixedDirection(gcCamera& camera, gcCamera::gcState& state, cTimeValue step);
    // Mode 5: follows at the desired distance, kept out of walls.
    static void UpdateFollow(gcCamera& camera, gcCamera::gcState& state, cTimeValue step);
    // Mode 6: follows and steers around obstacles between eye and entity.
    static void UpdateFollowWithAvoidance(gcCamera& camera, gcCamera::gcState& state, cTimeValue step);
    // Rebuild the single state at once through Follow or FollowWithAvoidance.
    static void OnEntitySnappedFollow(gcCamera& camera, gcCamera::gcState& state);
    static void OnEntitySnappedFollowWithAvoidance(gcCamera& camera, gcCamera::gcState& state);
};
