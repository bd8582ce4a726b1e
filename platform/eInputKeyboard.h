#pragma once
// The keyboard: 107 keys, combined and aliased keys, and the character typed
// each frame. This console has no keyboard: its console half is empty, so the
// record reports no keyboard after the first reading update.
#include "core/cTimeValue.h"
#include "platform/eInput.h"

#include <cstdint>

class eInputKeyboard {
public:
    static constexpr int s_nNumKeys = 107;

    // The key codes the character table and the combination rules fix.
    enum : int {
        KEY_0 = 14,
        KEY_9 = 23,
        KEY_A = 24,
        KEY_Z = 49,
        KEY_BACKSPACE = 53,
        KEY_TAB = 54,
        KEY_CAPS_LOCK = 58,
        KEY_ENTER = 61,
        // Either shift: 63 left, 67 right.
        KEY_SHIFT = 62,
        KEY_LEFT_SHIFT = 63,
        KEY_RIGHT_SHIFT = 67,
        KEY_SPACE = 72,
        KEY_INSERT = 78,
        KEY_HOME = 79,
        KEY_PAGE_UP = 80,
        KEY_DELETE = 81,
        KEY_END = 82,
        KEY_PAGE_DOWN = 83,
        KEY_UP = 84,
        KEY_LEFT = 85,
        KEY_DOWN = 86,
        KEY_RIGHT = 87,
        KEY_NUM_LOCK = 88,
        KEY_PAD_ENTER = 94,
        KEY_PAD_0 = 95,
        KEY_PAD_9 = 104,
        // Each: 1, enter, keypad enter or space.
        KEY_ACCEPT = 105,
        KEY_ACCEPT2 = 106,
    };

    struct eInputState {
        eInput::eButtonState m_buttons[s_nNumKeys];
        // The character typed this frame, 0 for none.
        uint8_t m_nChar = 0;
        bool m_bPresent = true;
        bool m_bChanged = false;
        cTimeValue m_idleTime = 0;
    };

    static eInputState s_state;
    static eInputState s_savedState;
    // Per key code: the character unshifted and shifted, 0 for none.
    static uint8_t const s_keyToCharMap[s_nNumKeys][2];

    static bool Initialize() { return PlatformInitialize(); }
    static void Uninitialize() { PlatformUninitialize(); }
    // Both records zeroed, present, unchanged, no character, idle 0.
    static void Reset();
    static void RecheckPresent() { s_state.m_bPresent = true; }
    // The frame update (dt in ticks, read, count idle).
    static void Update(cTimeValue dt, bool bRead, bool bCountIdle);

    // Console half: empty on this console (no keyboard).
    static bool PlatformInitialize() { return true; }
    static bool PlatformPresent() { return false; }
    static void PlatformPreUpdate() {}
    // Runs s_pPlatformFill when one is set.
    static void PlatformUpdate();
    static void PlatformUninitialize() {}

    // Where a keyboard's raws come from on a host that has one: called by
    // each reading update after the raws are cleared. Null on this console;
    // tests set it.
    static void (*s_pPlatformFill)(eInputState& state);
};
