/*
 * Builds one keyboard record per Update from the raw key states that a platform hook writes.
 * Update keeps a copy of the last record, clears and refills the raws, derives the combined and
 * navigation keys, and only then works out each key's transitions, the typed character and the
 * idle time. That order matters, because the derived keys get their own transitions from raws that
 * must be final by then.
 */
#include "platform/eInputKeyboard.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

// constinit fixes both records before any dynamic initialiser runs, so other static objects can
// rely on them.
constinit eInputKeyboard::eInputState eInputKeyboard::s_state;
constinit eInputKeyboard::eInputState eInputKeyboard::s_savedState;
// While this is null PlatformUpdate does nothing, and a read leaves the raws at the zero Update
// has just given them.
void (*eInputKeyboard::s_pPlatformFill)(eInputState&) = nullptr;

namespace {

// Keys that press another while num lock is up: keypad key, navigation key.
constexpr uint8_t kPadNavigation[][2] = {
    {95, eInputKeyboard::KEY_INSERT}, {102, eInputKeyboard::KEY_HOME}, {104, eInputKeyboard::KEY_PAGE_UP},
    {92, eInputKeyboard::KEY_DELETE}, {96, eInputKeyboard::KEY_END},   {98, eInputKeyboard::KEY_PAGE_DOWN},
    {103, eInputKeyboard::KEY_UP},    {99, eInputKeyboard::KEY_LEFT},  {97, eInputKeyboard::KEY_DOWN},
    {101, eInputKeyboard::KEY_RIGHT},
};

// Overwrites the target: 0xFF if at least one source is down, otherwise 0. Whatever the platform
// wrote to the target itself is lost.
void Combine(eInput::eButtonState* pKeys, int nTarget, std::initializer_list<int> sources)
{
    bool bDown = false;
    for (int k : sources)
        bDown = bDown || pKeys[k].m_nRaw != 0;
    pKeys[nTarget].m_nRaw = bDown ? 0xFF : 0;
}

void ResetRecord(eInputKeyboard::eInputState& s)
{
    for (eInput::eButtonState& key : s.m_buttons)
        key = eInput::eButtonState();
    // Starting as present means that m_bChanged stays false on the first read if a keyboard is
    // attached.
    s.m_bPresent = true;
    s.m_bChanged = false;
    s.m_nChar = 0;
    s.m_idleTime = 0;
}

} // namespace

// Unshifted and shifted character per key code, eight codes a line.
// clang-format off
uint8_t const eInputKeyboard::s_keyToCharMap[s_nNumKeys][2] = {
    /*   0 */ {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    /*   8 */ {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {'0', ')'}, {'1', '!'},
    /*  16 */ {'2', '@'}, {'3', '#'}, {'4', '$'}, {'5', '%'}, {'6', '^'}, {'7', '&'}, {'8', '*'}, {'9', '('},
    /*  24 */ {'a', 'A'}, {'b', 'B'}, {'c', 'C'}, {'d', 'D'}, {'e', 'E'}, {'f', 'F'}, {'g', 'G'}, {'h', 'H'},
    /*  32 */ {'i', 'I'}, {'j', 'J'}, {'k', 'K'}, {'l', 'L'}, {'m', 'M'}, {'n', 'N'}, {'o', 'O'}, {'p', 'P'},
    /*  40 */ {'q', 'Q'}, {'r', 'R'}, {'s', 'S'}, {'t', 'T'}, {'u', 'U'}, {'v', 'V'}, {'w', 'W'}, {'x', 'X'},
    /*  48 */ {'y', 'Y'}, {'z', 'Z'}, {'`', '~'}, {'-', '_'}, {'=', '+'}, {'\b', '\b'}, {'\t', '\t'}, {'[', '{'},
    /*  56 */ {']', '}'}, {'\\', '|'}, {0, 0}, {';', ':'}, {'\'', '"'}, {0, 0}, {0, 0}, {0, 0},
    /*  64 */ {',', '<'}, {'.', '>'}, {'/', '?'}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    /*  72 */ {' ', ' '}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    /*  80 */ {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    /*  88 */ {0, 0}, {'/', '/'}, {'*', '*'}, {'-', '-'}, {'.', '.'}, {'+', '+'}, {0, 0}, {'0', '0'},
    /*  96 */ {'1', '1'}, {'2', '2'}, {'3', '3'}, {'4', '4'}, {'5', '5'}, {'6', '6'}, {'7', '7'}, {'8', '8'},
    /* 104 */ {'9', '9'}, {0, 0}, {0, 0},
};
// clang-format on

void eInputKeyboard::PlatformUpdate()
{
    if (s_pPlatformFill)
        s_pPlatformFill(s_state);
}

void eInputKeyboard::Reset()
{
    ResetRecord(s_state);
    ResetRecord(s_savedState);
}

void eInputKeyboard::Update(cTimeValue dt, bool bRead, bool bCountIdle)
{
    eInputState& s = s_state;
    // Copied before anything is cleared, since the presence test, the key transitions and the idle
    // comparison need the old record.
    eInputState const prev = s;
    eInput::eButtonState* keys = s.m_buttons;
    PlatformPreUpdate();
    if (bRead) {
        for (eInput::eButtonState& key : s.m_buttons)
            key.m_nRaw = 0;
        s.m_bPresent = PlatformPresent();
        s.m_bChanged = s.m_bPresent != prev.m_bPresent;
        PlatformUpdate();
    } else {
        // Without a read the raws keep their last values and the steps below run on them again.
        for (eInput::eButtonState& key : s.m_buttons)
            key.m_pressTime = eInput::s_curTime;
    }

    Combine(keys, 68, {70, 74});
    Combine(keys, 69, {71, 73});
    Combine(keys, KEY_SHIFT, {KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT});
    Combine(keys, KEY_ACCEPT, {1, KEY_ENTER, KEY_PAD_ENTER, KEY_SPACE});
    Combine(keys, KEY_ACCEPT2, {1, KEY_ENTER, KEY_PAD_ENTER, KEY_SPACE});
    // Must follow the fill and precede the transition loop. With num lock up, code 102, which
    // types '7', also presses KEY_HOME.
    if (keys[KEY_NUM_LOCK].m_nRaw == 0) {
        // The navigation key keeps its own state when the keypad key is up.
        for (auto const& alias : kPadNavigation) {
            if (keys[alias[0]].m_nRaw != 0)
                keys[alias[1]].m_nRaw = 0xFF;
        }
    }

    s.m_nChar = 0;
    for (int k = 0; k < s_nNumKeys; ++k) {
        // One character is kept per call, and the highest key code wins: codes 24 and 25 pressed
        // together leave 'b'.
        keys[k].Update(prev.m_buttons[k], true, false, 0);
        if (!keys[k].m_bPressed || s_keyToCharMap[k][0] == 0)
            continue;
        bool bShift = keys[KEY_SHIFT].m_nRaw != 0;
        // Caps lock inverts shift for letters only, so caps lock with shift types 'a', while the
        // '1' key still gives '1' without shift.
        if (k >= KEY_A && k <= KEY_Z && keys[KEY_CAPS_LOCK].m_nRaw != 0)
            bShift = !bShift;
        if (k >= KEY_NUM_LOCK && k <= KEY_PAD_9 && keys[KEY_NUM_LOCK].m_nRaw == 0)
            s.m_nChar = 0;
        else
            s.m_nChar = s_keyToCharMap[k][bShift ? 1 : 0];
    }

    // A difference in any key restarts the idle time. Otherwise it grows by dt, or stands still
    // when bCountIdle is false.
    if (!std::equal(std::begin(s.m_buttons), std::end(s.m_buttons), std::begin(prev.m_buttons)))
        s.m_idleTime = 0;
    else if (bCountIdle)
        s.m_idleTime += dt;
}
