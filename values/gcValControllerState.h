#pragma once
// The script value that reads the game controllers, and the controller test
// the game code calls directly every frame (connection and battery
// reminders, movie and cinematic skips, dialog navigation). Only the static
// operations are here so far; the script form (the controller source, the
// entity and index references, the file and text forms) comes with the
// value's own code.
//
// A controller index is 0 to 3 for one controller; any negative index means
// all four: their results added, or the least idle time. The flag states are
// true on one frame only.
#include "platform/eInputJoystick.h"
#include "script/values/gcValue.h"

#include <cstdint>

class gcEntity;

class gcValControllerState : public gcValue {
    // Type id 137, parent gcValue.
    C_ABSTRACT_TYPE(gcValControllerState)

public:
    // What is read of a controller. The per-button states read the
    // controller's record of the value's button (0 to 86).
    enum gcState : int32_t {
        // Went down this frame, or auto-repeated: 1.0 or 0.0.
        Pressed = 0,
        // The record's analog value.
        Down = 1,
        // Went up this frame.
        Released = 2,
        DoubleTapped = 3,
        // The button is the controller's most recently pressed one.
        LastPressed = 4,
        AnalogValue = 5,
        // Seconds held, 0.0 while up.
        HeldTime = 6,
        // Seconds since the controller's input last changed.
        IdleTime = 7,
        IsPresent = 8,
        // The connection or extension changed this frame.
        PresenceChanged = 9,
        ControllerId = 10,
        // Restarts the controller's third-of-a-second rumble pulse; 0.0.
        RumblePulse = 11,
        ButtonBinding = 12,
        IsBatteryLow = 13,
        // True on the frame a low battery's reminder period starts.
        BatteryLowWarning = 14,
        // The extension type code (0 none, 1 nunchuk, 2 classic, -1 failed).
        Extension = 15,
        // The script form's own calculation: 0.0 here.
        Custom = 16,
    };

    // nController 0 or more: that controller's state; negative: the least
    // idle time of the four for IdleTime, else the four results added in
    // order 0 to 3 starting from 0.0 (ControllerId then gives 6.0).
    static float Evaluate(gcState state, eInputJoystick::eButton button, int nController);
    // One controller's state. -1 is meaningful only for IdleTime (the least
    // of the four). A controller outside 0 to 3, a button outside 0 to 86 or
    // a state outside 0 to 16 reads 0.0.
    static float EvaluateController(int nController, gcState state, eInputJoystick::eButton button);
    // The controller of the player owning the entity (or its nearest
    // ancestor with a player), -1 when none does; a null entity gives the
    // default controller.
    static int GetEntityControllerId(gcEntity* pEntity);
};
