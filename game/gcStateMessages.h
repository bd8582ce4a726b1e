#pragma once
// The system messages: entry i of the game globals' "Events" enumeration is
// the key of message i, which the code sends by index and scripts, state
// machines and message handlers compare with the keys of their own data.
#include <cstdint>

class gcStateMessages {
public:
    enum gcSystemMessage : int32_t {
        // Sent to the new state after a machine changed state.
        gcSystemMessage_EnterState = 0,
        // Sent to the old state before a machine changes state.
        gcSystemMessage_LeaveState = 1,
        // Every frame, to the state machines of entity and partial controllers.
        gcSystemMessage_Update = 2,
        // A state machine's timer ran out.
        gcSystemMessage_StateTimer = 3,
        // The only message delivered while a machine has no state.
        gcSystemMessage_Start = 4,
        gcSystemMessage_ControllerDeselected = 5,
        gcSystemMessage_AddedToWorld = 6,
        // Also sent to the requester once dynamically loaded objects are deleted.
        gcSystemMessage_Destroyed = 7,
        gcSystemMessage_Attached = 8,
        gcSystemMessage_Detached = 9,
        gcSystemMessage_ControllerActivated = 10,
        gcSystemMessage_ControllerDeactivated = 11,
        // Per frame, to entities that asked for it and to dialog handlers.
        gcSystemMessage_EntityUpdate = 12,
        gcSystemMessage_ProjectileMove = 13,
        gcSystemMessage_AnimationState = 14,
        gcSystemMessage_AnimationState2 = 15,
        gcSystemMessage_FollowPath = 16,
        gcSystemMessage_Unused17 = 17,
        // The entity's position cannot be placed on a navigation mesh.
        gcSystemMessage_OffNavMesh = 18,
        gcSystemMessage_Unused19 = 19,
        gcSystemMessage_UIConfirm = 20,
        gcSystemMessage_UIBack = 21,
        gcSystemMessage_UIShown = 22,
        gcSystemMessage_UIHidden = 23,
        gcSystemMessage_UIFocused = 24,
        gcSystemMessage_Unused25 = 25,
        gcSystemMessage_UIUIUpdate = 26,
        gcSystemMessage_UIUpdate = 27,
        gcSystemMessage_UIFocusChanged = 28,
        gcSystemMessage_UIListSelection = 29,
        gcSystemMessage_UICheckBoxChanged = 30,
        // 31 to 43: the mouse-button messages of a dialog's mouse handling.
        gcSystemMessage_UIMouseFirst = 31,
        gcSystemMessage_UIMouseLast = 43,
        // One per object loaded at run time, then one without an object.
        gcSystemMessage_ObjectLoaded = 44,
        gcSystemMessage_CameraNewState = 45,
        gcSystemMessage_CameraMotion = 46,
        gcSystemMessage_UIMouseEnter = 47,
        gcSystemMessage_UIMouseExit = 48,
        gcSystemMessage_Count = 49,
    };
};
