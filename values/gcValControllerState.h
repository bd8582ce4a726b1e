#pragma once
// The script value that reads the game controllers, and the controller test
// the game code calls directly every frame (connection and battery
// reminders, movie and cinematic skips, dialog navigation).
//
// A controller index is 0 to 3 for one controller; any negative index means
// all four: their results added, or the least idle time. The flag states are
// true on one frame only. An index of 4 or more names no controller and a
// button outside 0 to 86 no record: they read 0.0 and pulse nothing.
//
// Block, version 5 (read: 3 to 5): the value block, the source, the state,
// the button, the entity reference, the index value, the calculation kind
// (from version 4), the custom value (from version 5).
#include "platform/eInputJoystick.h"
#include "script/gcDesiredEntity.h"
#include "values/gcValuePattern.h"

#include <cstdint>

class gcEntity;

class gcValControllerState : public gcValueT<gcValControllerState> {
    // Type id 137, parent gcValue, created by New.
    C_TYPE(gcValControllerState)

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
        // The value's own calculation (EvaluateCustom).
        Custom = 16,
    };
    // How the controller index is chosen (m_nSource); any other code is All.
    enum gcSource : int32_t { Default = 0, Entity = 1, Controller = 2, All = 3, Player = 4 };

    explicit gcValControllerState(cBase* pOwner);

    // The state of the controller the source chooses: ControllerId the
    // index itself (-1.0 for all four), Custom EvaluateCustom, else as the
    // static Evaluate.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    // nController 0 or more: that controller's state; negative: the least
    // idle time of the four for IdleTime, else the four results added in
    // order 0 to 3 starting from 0.0 (ControllerId then gives 6.0).
    static float Evaluate(gcState state, eInputJoystick::eButton button, int nController);
    // One controller's state. -1 is meaningful only for IdleTime (the least
    // of the four). A controller outside 0 to 3, a button outside 0 to 86 or
    // a state outside 0 to 16 reads 0.0.
    static float EvaluateController(int nController, gcState state, eInputJoystick::eButton button);
    // Calculation kind 0: the custom value put through the input layer's
    // calculation for the controller; any other kind 0.0, evaluating
    // nothing.
    float EvaluateCustom(int nController) const;
    // The local controller of the player owning the entity, or of its
    // nearest ancestor with a player (-1 when none has one, or the player's
    // index is above 7); a null entity gives the default controller.
    static int GetEntityControllerId(gcEntity* pEntity);
    // A player's local controller: players 0 to 7; -1 for any other number.
    static int GetPlayerControllerId(int nPlayer);

    // The controller index the source chooses.
    int GetControllerIndex() const;

    static gcActionForm<gcValControllerState> const s_form;

    int32_t m_nSource = Entity;
    // A gcState.
    int32_t m_nState = Pressed;
    // Computes under kind 0 only, which new and old values carry.
    int32_t m_nKind = 0;
    // An eInputJoystick::eButton: the remote's A by default.
    int32_t m_nButton = eInputJoystick::BUTTON_A;
    gcDesiredEntity m_entity;
    // The controller index or player number; empty is 0.
    gcDesiredValue m_index;
    gcDesiredValue m_custom;
};
