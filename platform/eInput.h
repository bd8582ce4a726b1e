#pragma once
// The input service: one static service over the remote controllers
// (eInputJoystick), a mouse (eInputMouse) and a keyboard (eInputKeyboard).
// Each device keeps its whole state in public static records of button
// states that the rest of the system reads field by field every frame.
//
// A button state is one input channel, a digital button, an analog axis or a
// derived value: the device layer writes this frame's raw byte, and Update
// turns it into the value, the edges (pressed, released, double tap,
// auto-repeat) and the held time against the previous frame's copy.
#include "core/cTimeValue.h"

#include <cstdint>

class eInput {
public:
    class eButtonState {
    public:
        // Every field 0 (the owner's reset sets the record as it needs).
        constexpr eButtonState() = default;

        // This frame's state from m_nRaw (already written) and prev, the
        // previous frame's copy. bAllowRepeat: auto-repeat while held;
        // bCentred: a centred axis (raw 128 the centre, value -1..1) rather
        // than a one-sided channel (raw 0 released, value 0..1). A one-sided
        // channel's stored raw is reduced by the dead zone.
        void Update(eButtonState const& prev, bool bAllowRepeat, bool bCentred, unsigned char nDeadZone);
        // Field by field (the idle rule's "changed in any byte").
        bool operator==(eButtonState const& other) const = default;

        // 0 or 1 for a digital button, 0..1 one-sided, -1..1 centred; derived
        // channels hold other units.
        float m_fValue = 0.0f;
        // 0 released, 0xFF pressed, 0..255 analog, 128 an axis's centre.
        uint8_t m_nRaw = 0;
        // Went down this frame, or auto-repeated.
        bool m_bPressed = false;
        bool m_bReleased = false;
        // This press came within s_doubleTapTime of the previous one.
        bool m_bDoubleTap = false;
        // An auto-repeat fired this frame.
        bool m_bRepeat = false;
        // Ticks since the last press while down, else 0.
        cTimeValue m_heldTime = 0;
        // s_curTime at the last press, and at the last press or repeat.
        cTimeValue m_pressTime = 0;
        cTimeValue m_repeatTime = 0;
        // The channel has been pressed since its reset: the first press after
        // a reset has no previous press to be a double tap of (the reset
        // leaves m_pressTime at 0, which would make any press in the first
        // 150 ticks one).
        bool m_bPressedBefore = false;
    };

    // The device classes in order (joystick, mouse, keyboard); false when one
    // fails, else Reset() and true.
    static bool Initialize();
    // Keyboard, mouse, joystick.
    static void Uninitialize();
    // All devices' live and saved state to their reset values;
    // s_bStateSaved cleared.
    static void Reset();
    // One frame: the clock advances by dt, then each device updates with the
    // same arguments. bRead: read the devices (false keeps what is held, with
    // no edges); bCountIdle: let idle times grow.
    static void Update(cTimeValue dt, bool bRead, bool bCountIdle);
    // Every device's idle time to 0.
    static void ResetIdleTime();
    // Every device counted present, so that the next update finds out again.
    static void RecheckPresent();

    // The input clock, in ticks.
    static cTimeValue s_curTime;
    // A press within this time of the previous one is a double tap (150).
    static cTimeValue s_doubleTapTime;
    // Held this long before auto-repeat starts (300), then this interval (37).
    static cTimeValue s_repeatDelayTime;
    static cTimeValue s_repeatTime;
    // The save/restore facility this console never uses.
    static cTimeValue s_savedCurTime;
    static bool s_bStateSaved;
};
