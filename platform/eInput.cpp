/*
 * Keeps the shared input clock and turns a channel's raw byte into a value, press and release
 * edges, double taps and repeats. Update moves the clock on before it calls the joystick, mouse
 * and keyboard classes, because button states stamp and compare press times with s_curTime.
 * Start-up runs joystick, mouse, keyboard, and shutdown runs the reverse.
 */
#include "platform/eInput.h"

#include "core/cTimeSteps.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputKeyboard.h"
#include "platform/eInputMouse.h"

#include <algorithm>

// Constant-initialised, so that any static initialiser that reads them sees
// the start values.
constinit cTimeValue eInput::s_curTime(0);
constinit cTimeValue eInput::s_doubleTapTime(cTimeSteps::s_nDoubleTapTime);
constinit cTimeValue eInput::s_repeatDelayTime(cTimeSteps::s_nRepeatDelayTime);
constinit cTimeValue eInput::s_repeatTime(cTimeSteps::s_nRepeatTime);
constinit cTimeValue eInput::s_savedCurTime(0);
constinit bool eInput::s_bStateSaved = false;

void eInput::eButtonState::Update(eButtonState const& prev, bool bAllowRepeat, bool bCentred, unsigned char nDeadZone)
{
    if (bCentred) {
        int const r = static_cast<int>(m_nRaw) - 128;
        // The zone is cut from both sides of the centre, so the value grows from 0 at its edge.
        // With a zone of 25, raw 255 gives 102/102 = 1, while raw 0 gives -103/102, which the
        // clamp brings to -1.
        int const v = r < 0 ? std::min(r + nDeadZone, 0) : std::max(r - nDeadZone, 0);
        int const nRange = 127 - static_cast<int>(nDeadZone);
        // A dead zone that leaves no range gives no value rather than 0/0.
        m_fValue = nRange > 0 ? std::clamp(static_cast<float>(v) / static_cast<float>(nRange), -1.0f, 1.0f) : 0.0f;
    } else {
        // The reduced raw is stored, so the edges below compare it with a prev that was reduced
        // too: with a zone of 10, raw 8 counts as released and 0xFF becomes 245/245 = 1.
        m_nRaw = static_cast<uint8_t>(std::max(static_cast<int>(m_nRaw) - nDeadZone, 0));
        int const nRange = 255 - static_cast<int>(nDeadZone);
        m_fValue = nRange > 0 ? static_cast<float>(m_nRaw) / static_cast<float>(nRange) : 0.0f;
    }

    int const now = s_curTime;
    m_bPressed = prev.m_nRaw == 0 && m_nRaw != 0;
    if (m_bPressed) {
        m_bDoubleTap = m_bPressedBefore && now - m_pressTime < s_doubleTapTime;
        m_pressTime = now;
        m_repeatTime = now;
        m_bPressedBefore = true;
    } else {
        m_bDoubleTap = false;
    }
    m_bReleased = prev.m_nRaw != 0 && m_nRaw == 0;
    m_bRepeat = false;

    if (m_nRaw != 0) {
        m_heldTime = now - m_pressTime;
        // The first repeat waits for the full delay, later ones are timed from m_repeatTime.
        // m_pressTime stays put, so the held time keeps growing.
        if (bAllowRepeat && m_heldTime > s_repeatDelayTime && now - m_repeatTime > s_repeatTime) {
            m_bRepeat = true;
            m_bPressed = true;
            m_repeatTime = now;
        }
    } else {
        m_heldTime = 0;
    }
}

bool eInput::Initialize()
{
    if (!eInputJoystick::Initialize() || !eInputMouse::Initialize() || !eInputKeyboard::Initialize())
        return false;
    Reset();
    return true;
}

void eInput::Uninitialize()
{
    eInputKeyboard::Uninitialize();
    eInputMouse::Uninitialize();
    eInputJoystick::Uninitialize();
}

void eInput::Reset()
{
    eInputJoystick::Reset();
    eInputMouse::Reset();
    eInputKeyboard::Reset();
    s_bStateSaved = false;
}

void eInput::Update(cTimeValue dt, bool bRead, bool bCountIdle)
{
    s_curTime += dt;
    eInputJoystick::Update(dt, bRead, bCountIdle);
    eInputMouse::Update(dt, bRead, bCountIdle);
    eInputKeyboard::Update(dt, bRead, bCountIdle);
}

void eInput::ResetIdleTime()
{
    eInputJoystick::ResetIdleTime(-1);
    eInputMouse::s_state.m_idleTime = 0;
    eInputKeyboard::s_state.m_idleTime = 0;
}

void eInput::RecheckPresent()
{
    eInputJoystick::RecheckPresent();
    eInputMouse::RecheckPresent();
    eInputKeyboard::RecheckPresent();
}
