#pragma once
// The machine values: console facts (command-line keys, video mode,
// languages, restart state, aspect ratio and screen size), a keyboard key's
// record and a mouse button's record with the cursor and the drag box.
// Each picks its fact by a stored selector; none has an effect.
//
// Blocks:
// - gcValConsoleInfo, version 3 (read: 1 to 3): the value block, the
//   selector; from version 2 the argument kind, the value argument (a
//   version-1 block of one polymorphic member) and the object argument (a
//   bare polymorphic member); from version 3 the two further integers.
// - gcValKeyboardState and gcValMouseState, version 1 (read: exactly 1):
//   the value block, the selector, the key or button.
#include "core/cBasePtr.h"
#include "core/cNamed.h"
#include "values/gcValuePattern.h"

#include <cstdint>

class gcValConsoleInfo : public gcValueT<gcValConsoleInfo> {
    // Type id 480, parent gcValue, created by New.
    C_TYPE(gcValConsoleInfo)

public:
    enum gcSelector : int32_t {
        // The command line holds the key "demo" (any letter case).
        IsDemo = 0,
        IsVideoMode2 = 1,
        IsVideoMode1 = 2,
        IsVideoMode0 = 3,
        CanDisplayVideoMode2 = 4,
        CanDisplayVideoMode1 = 5,
        CanDisplayVideoMode0 = 6,
        IsEurope = 7,
        // The text and voice language indices.
        Language = 8,
        VoiceLanguage = 9,
        IsRestarting = 15,
        IsRestarted = 16,
        IsWidescreen = 26,
        // 854 at 16:9, else 640.
        ScreenWidth = 34,
        ScreenHeight = 35,
        IsQuickStarted = 39,
    };

    explicit gcValConsoleInfo(cBase* pOwner) : gcValueT(pOwner), m_value(this), m_object(this) {}

    // The screen size itself, every other fact by EvaluateCommon.
    float Evaluate() const override;
    // The facts shared by every screen: 0.0 for the codes this console
    // does not answer.
    float EvaluateCommon() const;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValConsoleInfo> const s_form;

    // A gcSelector.
    int32_t m_nSelector = IsDemo;
    // 0: the value argument shows; otherwise the object argument.
    int32_t m_nArgumentKind = 0;
    gcDesiredValue m_value;
    // Shown by its name.
    cBasePtrT<cNamed> m_object;
    // Stored and copied; no fact reads them.
    int32_t m_nExtra1 = 0;
    int32_t m_nExtra2 = 0;
};

// What the keyboard and the mouse values read of a button-state record or
// of the device (the codes they share).
enum gcInputStateSelector : int32_t {
    gcInputPressed = 0,
    gcInputDown = 1,
    gcInputReleased = 2,
    gcInputDoubleTapped = 3,
    gcInputAnalogValue = 4,
    gcInputHeldTime = 5,
    // The device's idle time in seconds.
    gcInputIdleTime = 6,
    gcInputIsPresent = 7,
    gcInputPresenceChanged = 8,
};

class gcValKeyboardState : public gcValueT<gcValKeyboardState> {
    // Type id 525, parent gcValue, created by New.
    C_TYPE(gcValKeyboardState)

public:
    explicit gcValKeyboardState(cBase* pOwner) : gcValueT(pOwner) {}

    // A gcInputStateSelector of the key's record or the keyboard; a key
    // outside 0 to 106 names no record (0.0 for the record codes) and a
    // code above 8 gives 0.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValKeyboardState> const s_form;

    int32_t m_nSelector = gcInputPressed;
    int32_t m_nKey = 72;
};

class gcValMouseState : public gcValueT<gcValMouseState> {
    // Type id 526, parent gcValue, created by New.
    C_TYPE(gcValMouseState)

public:
    // The mouse's own codes after the shared ones.
    enum gcSelector : int32_t {
        // Pixels from the screen centre.
        CursorX = 9,
        CursorY = 10,
        IsDragging = 11,
        IsDragEmpty = 12,
        HasMoved = 13,
        // This frame's movement in pixels.
        MoveX = 14,
        MoveY = 15,
        // The record's spare counter is above zero.
        CounterPositive = 16,
    };

    explicit gcValMouseState(cBase* pOwner) : gcValueT(pOwner) {}

    // A gcInputStateSelector of the button's record or the mouse, or one of
    // the mouse's own codes; a button outside 0 to 4 names no record (0.0
    // for the record codes) and a code above 16 gives 0.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValMouseState> const s_form;

    int32_t m_nSelector = gcInputPressed;
    int32_t m_nButton = 1;
};
