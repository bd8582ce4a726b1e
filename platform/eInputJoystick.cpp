/*
 * Turns each controller's raw bytes into button states, stick angles and spins, a pointer
 * position, idle time and battery timers, once per frame. Update copies a controller's record,
 * lets PlatformUpdate fill in new raws, then derives sticks, button ranges, pointer, idle time and
 * rumble in that order, comparing against the copy to find changes. Two tables, s_thumbSticks and
 * s_buttonRanges, say which channels get which treatment. The remaining methods mostly query or
 * reset the same s_state records, or draw the pointer at the screen position that Update stored.
 */
#include "platform/eInputJoystick.h"

#include "core/cBuildInfo.h"
#include "core/cSaturate.h"
#include "effects/eSprite.h"
#include "math/mMath.h"
#include "math/mOCS.h"
#include "platform/eConfigBase.h"
#include "platform/eVideo.h"

#include <algorithm>
#include <cmath>

constinit eInputJoystick::eInputState eInputJoystick::s_state[s_nNumControllers];
constinit eInputJoystick::eInputState eInputJoystick::s_savedState[s_nNumControllers];
constinit bool eInputJoystick::s_bSimulatedPointer = false;
constinit bool eInputJoystick::s_bControllerStateChanged = false;
constinit bool eInputJoystick::s_bMasterRumbleEnabled = true;

// The row number also indexes m_fThumbSpin, which holds two entries, so another stick needs a
// larger array as well.
eInputJoystick::eThumbStick const eInputJoystick::s_thumbSticks[] = {
    {BUTTON_STICK0_X, BUTTON_STICK0_Y, BUTTON_STICK0_MAGNITUDE, BUTTON_STICK0_ANGLE, BUTTON_STICK0_CW,
     BUTTON_STICK0_CCW},
    {BUTTON_STICK1_X, BUTTON_STICK1_Y, BUTTON_STICK1_MAGNITUDE, BUTTON_STICK1_ANGLE, BUTTON_STICK1_CW,
     BUTTON_STICK1_CCW},
    {-1, -1, -1, -1, -1, -1},
};

// Only channels whose value comes from their raw byte belong here, since the one-sided update
// overwrites m_fValue: a motion or pointer value with raw 0 would become 0. Spins 22 to 25 are
// updated with their stick instead.
eInputJoystick::eButtonRange const eInputJoystick::s_buttonRanges[] = {
    {4, 21, false}, {30, 33, false}, {34, 39, true}, {40, 41, false}, {86, 86, false}, {-1, -1, false},
};

namespace {

constexpr float kRadToDeg = 180.0f / 3.14159265358979f;
constexpr int kBatteryCheckPeriod = 120 * cTimeValue::TICKS_PER_SECOND;

// The configured dead zones and speeds; the configuration's defaults while
// there is no configuration record.
struct InputConfig {
    uint8_t m_nStickDeadZone = 25;
    uint8_t m_nAnalogDeadZone = 10;
    float m_fPointerSpeed = 0.12f;
    // Seconds in one low-battery warning period; 0 turns the battery code off. How often the
    // battery is queried is set by kBatteryCheckPeriod.
    float m_fBatteryCheckInterval = 300.0f;
};

InputConfig Config()
{
    InputConfig config;
    if (eConfigBase const* p = eConfigBase::s_pInstance) {
        config.m_nStickDeadZone = p->m_nStickDeadZone;
        config.m_nAnalogDeadZone = p->m_nAnalogDeadZone;
        config.m_fPointerSpeed = p->m_fPointerSpeed;
        config.m_fBatteryCheckInterval = p->m_fBatteryCheckInterval;
    }
    return config;
}

// Counts a countdown down by dt, not below 0.
void CountDown(cTimeValue& time, cTimeValue dt) { time = std::max(static_cast<int>(time) - static_cast<int>(dt), 0); }

// A raw byte as a centred value, as the button rule reads it.
float CentredValue(unsigned char nRaw, unsigned char nDeadZone)
{
    eInput::eButtonState state{};
    state.m_nRaw = nRaw;
    // The state serves as its own previous frame, so no edge can arise; only the value is used.
    state.Update(state, false, true, nDeadZone);
    return state.m_fValue;
}

// While the battery is low, the warning countdown is reloaded in the same call that brings it to
// 0, so readers see it jump back up to the period. The first low reading starts a full period too.
void UpdateBattery(eInputJoystick::eInputState& s, int i, cTimeValue dt, float fPeriod)
{
    if (fPeriod == 0.0f)
        return;
    if (s.m_batteryCheckTime == 0) {
        s.m_bBatteryLow = eInputJoystick::PlatformControllerBatteryLow(i);
        s.m_batteryCheckTime = kBatteryCheckPeriod;
    } else {
        CountDown(s.m_batteryCheckTime, dt);
    }
    if (s.m_bBatteryLow) {
        CountDown(s.m_batteryWarningTime, dt);
        // The period comes from the configuration file: a negative or huge one
        // must not turn into an undefined conversion.
        if (s.m_batteryWarningTime == 0)
            s.m_batteryWarningTime = cTruncSat<int32_t>(fPeriod * static_cast<float>(cTimeValue::TICKS_PER_SECOND));
    } else {
        s.m_batteryWarningTime = 0;
    }
}

} // namespace

void eInputJoystick::eInputState::Reset()
{
    for (eInput::eButtonState& button : m_buttons)
        button = eInput::eButtonState();
    m_lastPressedButton = BUTTON_ANY;
    m_bPresent = true;
    m_bChanged = false;
    m_bBatteryLow = false;
    m_batteryWarningTime = 0;
    m_batteryCheckTime = 0;
    m_bRumbleEnabled = true;
    m_bPointerEnabled = false;
    m_bPointerMoved = false;
    m_simulatedPointer = mVec2(0.0f, 0.0f);
    m_idleTime = 0;
    m_fRumble = 0.0f;
    m_fThumbSpin[0] = m_fThumbSpin[1] = 0.0f;
}

bool eInputJoystick::Initialize()
{
    if (!PlatformInitialize())
        return false;
    s_bSimulatedPointer = cGetCurrentPlatform() == 8;
    return true;
}

void eInputJoystick::Uninitialize() { PlatformUninitialize(); }

void eInputJoystick::Reset()
{
    for (int i = 0; i < s_nNumControllers; ++i) {
        s_state[i].Reset();
        s_savedState[i].Reset();
    }
    StopRumble(-1);
}

// An absent controller raises m_bChanged at the next read, because the copied record said it was
// present.
void eInputJoystick::RecheckPresent()
{
    for (eInputState& s : s_state)
        s.m_bPresent = true;
}

void eInputJoystick::Update(cTimeValue dt, bool bRead, bool bCountIdle)
{
    InputConfig const config = Config();
    int nWidth = 0, nHeight = 0;
    eVideo::GetVirtualWidthHeight(nWidth, nHeight);
    float const fHalfWidth = static_cast<float>(nWidth / 2);
    float const fHalfHeight = static_cast<float>(nHeight / 2);

    // Runs before the loop because PlatformUpdate works from the stored status, and it runs on
    // frames with bRead false as well.
    PlatformPreUpdate();

    for (int i = 0; i < s_nNumControllers; ++i) {
        eInputState& s = s_state[i];
        // Taken before anything is written: edges, spins and the idle test all compare against
        // this copy.
        eInputState prev = s;

        if (bRead) {
            // Starting from released means a slot that PlatformUpdate leaves alone reads as up.
            for (eInput::eButtonState& b : s.m_buttons)
                b.m_nRaw = 0;
            s.m_bPresent = PlatformControllerPresent(i);
            s.m_bChanged = s.m_bPresent != prev.m_bPresent;
            if (s.m_bChanged && PlatformIsConsoleMenuShown())
                s_bControllerStateChanged = true;
            UpdateBattery(s, i, dt, config.m_fBatteryCheckInterval);
        }
        // Raw 0 on a centred axis means fully negative, so the sticks are put at 128 first. With
        // bRead false they stay centred, which also ends any spin in progress.
        for (int b = BUTTON_STICK0_X; b <= BUTTON_STICK1_Y; ++b)
            s.m_buttons[b].m_nRaw = 128;
        if (bRead) {
            PlatformUpdate(i);
        } else {
            // Held buttons stay down without edges, held time or repeats.
            for (eInput::eButtonState& b : s.m_buttons)
                b.m_pressTime = eInput::s_curTime;
        }

        for (int k = 0; s_thumbSticks[k].m_nX >= 0; ++k) {
            eThumbStick const& stick = s_thumbSticks[k];
            eInput::eButtonState& x = s.m_buttons[stick.m_nX];
            eInput::eButtonState& y = s.m_buttons[stick.m_nY];
            x.Update(prev.m_buttons[stick.m_nX], false, true, config.m_nStickDeadZone);
            y.Update(prev.m_buttons[stick.m_nY], false, true, config.m_nStickDeadZone);
            // A full diagonal of (1, 1) has length 1.414, hence the cap.
            s.m_buttons[stick.m_nMagnitude].m_fValue =
                std::min(std::sqrt(x.m_fValue * x.m_fValue + y.m_fValue * y.m_fValue), 1.0f);
            // Up gives 0, right -90 and left 90. Straight down can come out as -180, which the
            // fold turns into 180. A centred stick also gives 0, so only the magnitude tells it
            // from up.
            float fAngle = std::atan2(-x.m_fValue, y.m_fValue) * kRadToDeg;
            if (fAngle <= -180.0f)
                fAngle += 360.0f;
            s.m_buttons[stick.m_nAngle].m_fValue = fAngle;
            // Needs this frame's x and y values, and sets the spin raws that the next two updates
            // turn into edges.
            s.m_fThumbSpin[k] = CheckThumb360(s.m_fThumbSpin[k], &s, &prev, stick);
            s.m_buttons[stick.m_nSpinCW].Update(prev.m_buttons[stick.m_nSpinCW], false, false, 0);
            s.m_buttons[stick.m_nSpinCCW].Update(prev.m_buttons[stick.m_nSpinCCW], false, false, 0);
        }

        for (int r = 0; s_buttonRanges[r].m_nFirst >= 0; ++r) {
            eButtonRange const& range = s_buttonRanges[r];
            for (int b = range.m_nFirst; b <= range.m_nLast; ++b) {
                s.m_buttons[b].Update(prev.m_buttons[b], range.m_bRepeat, false, config.m_nAnalogDeadZone);
                // Repeats count as presses here. The ranges run upwards, so if 14 and 30 go down
                // together, 30 is kept.
                if (s.m_buttons[b].m_bPressed)
                    s.m_lastPressedButton = b;
            }
        }

        // Replaces the pointer values from the console layer, so it must come before the screen
        // position is worked out. The centred update leaves the stick raws whole, so the dead zone
        // is applied only once.
        if (s_bSimulatedPointer)
            UpdatePointerPos(s.m_simulatedPointer, s.m_buttons[BUTTON_STICK1_X].m_nRaw,
                             s.m_buttons[BUTTON_STICK1_Y].m_nRaw, &s.m_buttons[BUTTON_POINTER_X].m_fValue,
                             &s.m_buttons[BUTTON_POINTER_Y].m_fValue);

        // With a virtual width of 640 the half is 320, so a pointer x of 0.5 lands at 160; values
        // beyond -1..1 stop at the screen edge.
        float const fX = std::clamp(s.m_buttons[BUTTON_POINTER_X].m_fValue * fHalfWidth, -fHalfWidth, fHalfWidth);
        float const fY = std::clamp(s.m_buttons[BUTTON_POINTER_Y].m_fValue * fHalfHeight, -fHalfHeight, fHalfHeight);
        s.m_bPointerMoved =
            fX != s.m_buttons[BUTTON_POINTER_SCREEN_X].m_fValue || fY != s.m_buttons[BUTTON_POINTER_SCREEN_Y].m_fValue;
        s.m_buttons[BUTTON_POINTER_SCREEN_X].m_fValue = fX;
        s.m_buttons[BUTTON_POINTER_SCREEN_Y].m_fValue = fY;

        bool bIdle = true;
        // Any difference in any channel, motion values included, ends idleness, while a button
        // held without change counts as idle.
        for (int b = 0; b < s_nNumButtons && bIdle; ++b)
            bIdle = s.m_buttons[b].m_fValue == prev.m_buttons[b].m_fValue;
        if (!bIdle)
            s.m_idleTime = 0;
        else if (bCountIdle)
            s.m_idleTime += dt;
        PlatformUpdateIdle(i, bIdle);

        // The strength is added before the countdown, so a pulse shorter than one frame still
        // rumbles for one frame.
        if (s.m_rumblePulseTime > 0) {
            s.m_fRumble += 1.0f;
            CountDown(s.m_rumblePulseTime, dt);
        }
        if (s.m_bRumbleEnabled && s_bMasterRumbleEnabled)
            PlatformUpdateRumble(i);
    }
}

// Measures the turn between the previous and current stick directions from the cross product of
// their unit vectors. From up (0, 1) to right (1, 0), s is 1 and the step 90, so a spin of 0
// becomes -90. The arcsine cannot exceed 90 degrees, so a jump of 120 in one frame counts as 60.
float eInputJoystick::CheckThumb360(float fSpin, eInputState* pState, eInputState* pPrev, eThumbStick const& stick)
{
    mVec3 v(pState->m_buttons[stick.m_nX].m_fValue, pState->m_buttons[stick.m_nY].m_fValue, 0.0f);
    mVec3 q(pPrev->m_buttons[stick.m_nX].m_fValue, pPrev->m_buttons[stick.m_nY].m_fValue, 0.0f);
    float const fLength = v.Normalize();
    q.Normalize();
    eInput::eButtonState& cw = pState->m_buttons[stick.m_nSpinCW];
    eInput::eButtonState& ccw = pState->m_buttons[stick.m_nSpinCCW];
    // Cleared on every call, so a spin button stays down for a single frame.
    cw.m_nRaw = ccw.m_nRaw = 0;
    // A stick back inside its dead zone loses the rotation gathered so far.
    if (fLength <= 0.00001f)
        return 0.0f;
    // Rounding can push the product just past 1, where the arcsine is not a number.
    float const s = std::clamp(v.x * q.y - v.y * q.x, -1.0f, 1.0f);
    float const fStep = std::asin(s) * kRadToDeg;
    // Counter-clockwise motion adds, clockwise subtracts, and a reversal
    // starts the count again.
    if (s > 0.0f)
        fSpin = fSpin > 0.0f ? -fStep : fSpin - fStep;
    else if (s < 0.0f)
        fSpin = fSpin < 0.0f ? -fStep : fSpin - fStep;
    // The excess is dropped: 250 plus a step of 25 fires and restarts from 0, not 5.
    if (fSpin >= 270.0f) {
        ccw.m_nRaw = 0xFF;
        fSpin = 0.0f;
    } else if (fSpin <= -270.0f) {
        cw.m_nRaw = 0xFF;
        fSpin = 0.0f;
    }
    return fSpin;
}

void eInputJoystick::UpdatePointerPos(mVec2& pos, unsigned char nRawX, unsigned char nRawY, float* pX, float* pY)
{
    InputConfig const config = Config();
    float const vx = CentredValue(nRawX, config.m_nStickDeadZone);
    float const vy = CentredValue(nRawY, config.m_nStickDeadZone);
    // The step is per call and not scaled by time: at the default speed of 0.12, a full push takes
    // the pointer from the centre to the edge in nine calls.
    pos.x = std::clamp(pos.x + config.m_fPointerSpeed * vx, -1.0f, 1.0f);
    pos.y = std::clamp(pos.y + config.m_fPointerSpeed * vy, -1.0f, 1.0f);
    *pX = pos.x;
    *pY = pos.y;
}

int eInputJoystick::GetFirstPresentController()
{
    for (int i = 0; i < s_nNumControllers; ++i) {
        // Asks the console layer directly, so the presence that RecheckPresent assumes does not
        // count here.
        if (PlatformControllerPresent(i))
            return i;
    }
    return -1;
}

cTimeValue eInputJoystick::GetIdleTime(int nController)
{
    if (nController >= 0)
        return s_state[nController].m_idleTime;
    // The least idle time wins, so one active controller keeps the result low. Presence is not
    // checked.
    int nLeast = s_state[0].m_idleTime;
    for (eInputState const& s : s_state)
        nLeast = std::min(nLeast, static_cast<int>(s.m_idleTime));
    return nLeast;
}

void eInputJoystick::ResetIdleTime(int nController)
{
    if (nController >= 0) {
        s_state[nController].m_idleTime = 0;
        return;
    }
    for (eInputState& s : s_state)
        s.m_idleTime = 0;
}

void eInputJoystick::ResetRecordedData(int nController)
{
    // Unlike ResetIdleTime, this takes no negative index. m_nRecordIndex keeps its place.
    eInputState& s = s_state[nController];
    if (s.m_bPresent)
        std::fill(std::begin(s.m_fRecorded), std::end(s.m_fRecorded), 0.0f);
}

void eInputJoystick::Draw(eCamera const& camera)
{
    for (int i = 0; i < s_nNumControllers; ++i)
        DrawPointer(i, camera);
}

void eInputJoystick::DrawPointer(int nController, eCamera const& camera)
{
    eInputState const& s = s_state[nController];
    if (!s.m_bPresent || !s.m_bPointerEnabled)
        return;
    // The handle can outlive its sprite, so it is looked up again at each draw.
    eSprite const* pSprite = s.m_pointerSprite.Get();
    if (!pSprite)
        return;
    mOCS frame = mOCS::Identity();
    // The screen's vertical position goes into the third coordinate and the second stays 0.
    frame.position.Set(s.m_buttons[BUTTON_POINTER_SCREEN_X].m_fValue, 0.0f,
                       s.m_buttons[BUTTON_POINTER_SCREEN_Y].m_fValue);
    pSprite->Draw(camera, frame, nullptr, nullptr, 1.0f);
}
