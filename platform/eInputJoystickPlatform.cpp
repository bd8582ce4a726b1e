// The console half of eInputJoystick: KPAD samples and WPAD connections turned
// into the controller records' raws and values, motion integration, rumble
// modulation, the connection limit, the speakers and the callbacks.
#include "platform/eInputJoystick.h"

#include "core/cMemPool.h"
#include "core/cSaturate.h"
#include "platform/eConfigBase.h"
#include "platform/eHomeButton.h"
#include "sdk/kpad.h"
#include "sdk/wpad.h"

#include <algorithm>
#include <cmath>

// Polls the controllers, folds each one's samples of a frame into one stored KPADStatus, and turns
// that into button raws, motion values and pointer values in s_state. PlatformPreUpdate has to run
// before PlatformUpdate, because it fills s_pKPadStatus and s_Wiimote_ext, which the latter only
// reads. Integrate carries acceleration, velocity and gravity from call to call in the static
// tables, one row per controller. The connect, extension and speaker callbacks write into the same
// status, extension and speaker arrays. Rumble has its own path: a request in m_fRumble is spent
// by PlatformUpdateRumble, which drives the motor through Motor.
KPADStatus s_pKPadStatus[eInputJoystick::s_nNumControllers];
// -1 means that no extension is known; eInputJoystickSetDataFormat stores 0 for a bare remote. The
// list names four entries, so a larger s_nNumControllers would start the rest at 0 until
// PlatformInitialize sets them.
int32_t s_Wiimote_ext[eInputJoystick::s_nNumControllers] = {-1, -1, -1, -1};
// Starts at 0, so the first extension other than 0 already counts as a change in PlatformUpdate.
int32_t s_Wiimote_last_ext[eInputJoystick::s_nNumControllers];
bool s_Wiimote_present[eInputJoystick::s_nNumControllers];
// Atomic because the WPAD speaker callbacks write it as well as EnableControllerSpeaker.
std::atomic<bool> s_Wiimote_speaker_active[eInputJoystick::s_nNumControllers];
eInputRumbleController s_rumbleController[eInputJoystick::s_nNumControllers];
mVec4 s_Wiimote_gravity[eInputJoystick::s_nNumControllers];
mVec4 s_Wiimote_last_acc[eInputJoystick::s_nNumControllers];
mVec4 s_Wiimote_calc_vel[eInputJoystick::s_nNumControllers];
mVec4 s_Wiimote_last_vel[eInputJoystick::s_nNumControllers];
mVec4 s_Wiimote_calc_pos[eInputJoystick::s_nNumControllers];
mVec4 s_Nunchuk_gravity[eInputJoystick::s_nNumControllers];
mVec4 s_Nunchuk_last_acc[eInputJoystick::s_nNumControllers];
mVec4 s_Nunchuk_calc_vel[eInputJoystick::s_nNumControllers];
mVec4 s_Nunchuk_last_vel[eInputJoystick::s_nNumControllers];
mVec4 s_Nunchuk_calc_pos[eInputJoystick::s_nNumControllers];

namespace {

using eButton = eInputJoystick::eButton;

constexpr float kGravity = 9.8f;
// Motion is integrated over the console's sample step, not the frame step.
constexpr float kStep = 1.0f / 60.0f;
// |a| within this band on two frames running is a controller at rest.
constexpr float kRestMin = 8.33f;
// The band is 9.8 plus or minus 15 percent: 9.8 * 0.85 = 8.33 and 9.8 * 1.15 = 11.27.
constexpr float kRestMax = 11.27f;
constexpr float kRumbleOn = 0.95f;
// Also the value the accumulator restarts from after a pulse. The stop test is a strict less-than,
// so a fresh restart does not trigger it.
constexpr float kRumbleOff = 0.095f;

bool Valid(int i) { return i >= 0 && i < eInputJoystick::s_nNumControllers; }

// Without an eConfigWii the limit is one remote, which leaves index 0 as the only one allowed.
int MaxRemotes()
{
    eConfigWii const* pConfig = dcast<eConfigWii const*>(eConfigBase::s_pInstance);
    return pConfig ? pConfig->m_nMaxRemotes : 1;
}

bool MenuShown() { return eHomeButton::s_bHomeMenuShown; }

// The limit is lifted while the HOME menu is shown. With a limit of 2, indexes 2 and 3 pass only
// during the menu.
bool Allowed(int i) { return i < MaxRemotes() || MenuShown(); }

float Length3(mVec4 const& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

mVec4 Sub3(mVec4 const& a, mVec4 const& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

// The motion tables of the remote or the nunchuk.
struct Motion {
    // Each pointer is the start of a table indexed by controller number, so one Integrate serves
    // both accelerometers.
    mVec4* m_pGravity;
    mVec4* m_pLastAcc;
    mVec4* m_pVel;
    mVec4* m_pLastVel;
    mVec4* m_pPos;
    void (*m_pZero)(int);
};

// The order must follow the fields of Motion. The five tables have the same type, so the compiler
// would accept two of them swapped.
Motion const kRemote = {s_Wiimote_gravity,  s_Wiimote_last_acc, s_Wiimote_calc_vel,
                        s_Wiimote_last_vel, s_Wiimote_calc_pos, eInputJoystick::ZeroMainAccelPosVel};
Motion const kNunchuk = {s_Nunchuk_gravity,  s_Nunchuk_last_acc, s_Nunchuk_calc_vel,
                         s_Nunchuk_last_vel, s_Nunchuk_calc_pos, eInputJoystick::ZeroExtAccelPosVel};

// Integrates one accelerometer (acc in g, the kit's axes) and writes its
// eighteen values from slot nFirst: acceleration, linear acceleration,
// velocity and position with their lengths (the remote leaves slot 50, the
// one after its linear acceleration, unfilled), pitch and roll.
void Integrate(int i, Motion const& m, KPADVec3 const& acc, eInput::eButtonState* pButtons, int nFirst, int nSkip)
{
    // Scales g to metres per second squared and changes axes: a reading of (0, -1, 0) becomes (0,
    // 0, 9.8).
    mVec4 const a = {acc.x * kGravity, -acc.z * kGravity, -acc.y * kGravity, 0.0f};
    float const fA = Length3(a);
    float const fLast = Length3(m.m_pLastAcc[i]);
    // Both the current and the previous length must lie in the band, so a single sample passing
    // through it during a swing does not reset gravity. At rest the reading itself becomes the
    // gravity estimate and the drift gathered in velocity and position is dropped.
    if (fA >= kRestMin && fA <= kRestMax && fLast >= kRestMin && fLast <= kRestMax) {
        m.m_pGravity[i] = a;
        m.m_pZero(i);
    }
    // Bound after the rest test, so a frame at rest already uses the new gravity and its linear
    // acceleration is zero. Until the first rest gravity is zero, and the whole reading counts as
    // linear acceleration.
    mVec4 const& g = m.m_pGravity[i];
    mVec4 const lin = Sub3(a, g);
    mVec4 const prevLin = Sub3(m.m_pLastAcc[i], g);
    mVec4& vel = m.m_pVel[i];
    mVec4& pos = m.m_pPos[i];
    mVec4 const& lastVel = m.m_pLastVel[i];
    vel.x += (lin.x + prevLin.x) * kStep;
    vel.y += (lin.y + prevLin.y) * kStep;
    vel.z += (lin.z + prevLin.z) * kStep;
    pos.x += (vel.x + lastVel.x) * kStep;
    pos.y += (vel.y + lastVel.y) * kStep;
    pos.z += (vel.z + lastVel.z) * kStep;
    // Stored last, since the sums above still need the previous velocity and acceleration.
    m.m_pLastVel[i] = vel;
    m.m_pLastAcc[i] = a;

    float const fGravity = Length3(g);
    // The zero test avoids a division by zero before the first rest, and the clamp keeps rounding
    // from pushing asin out of its domain into NaN. If g.y is half of the length, the pitch is 30
    // degrees; the same share in g.x gives a roll of -30.
    float const fPitch = fGravity != 0.0f ? std::asin(std::clamp(g.y / fGravity, -1.0f, 1.0f)) : 0.0f;
    float const fRoll = fGravity != 0.0f ? -std::asin(std::clamp(g.x / fGravity, -1.0f, 1.0f)) : 0.0f;
    constexpr float kRadToDeg = 180.0f / 3.14159265358979f;

    float const values[] = {
        a.x,   a.y,   a.z,          fA,    lin.x, lin.y, lin.z,        Length3(lin),       vel.x,
        vel.y, vel.z, Length3(vel), pos.x, pos.y, pos.z, Length3(pos), fPitch * kRadToDeg, fRoll * kRadToDeg};
    // Slots rise from nFirst and step over nSkip, so the eighteen values then span nineteen slots.
    // An nSkip of -1 is never reached and leaves no gap.
    int nSlot = nFirst;
    for (int k = 0; k < 18; ++k) {
        if (nSlot == nSkip)
            ++nSlot;
        pButtons[nSlot++].m_fValue = values[k];
    }
}

// A stick coordinate -1..1 as the raw byte trunc(x * 127) + 127.
uint8_t StickRaw(float x) { return static_cast<uint8_t>(std::clamp(cTruncSat<int>(x * 127.0f) + 127, 0, 255)); }

// Records the state together with the command, so PlatformUpdateRumble can compare against
// m_nMotorState and send a command only on a change.
void Motor(int i, int32_t nState)
{
    s_rumbleController[i].m_nMotorState = nState;
    WPADControlMotor(i, nState ? WPAD_MOTOR_RUMBLE : WPAD_MOTOR_STOP);
}

struct HoldBit {
    uint32_t m_nBit;
    eButton m_button;
};
constexpr HoldBit kHoldBits[] = {
    {WPAD_BUTTON_LEFT, eInputJoystick::BUTTON_PAD_LEFT}, {WPAD_BUTTON_RIGHT, eInputJoystick::BUTTON_PAD_RIGHT},
    {WPAD_BUTTON_DOWN, eInputJoystick::BUTTON_PAD_DOWN}, {WPAD_BUTTON_UP, eInputJoystick::BUTTON_PAD_UP},
    {WPAD_BUTTON_PLUS, eInputJoystick::BUTTON_PLUS},     {WPAD_BUTTON_2, eInputJoystick::BUTTON_2},
    {WPAD_BUTTON_1, eInputJoystick::BUTTON_1},           {WPAD_BUTTON_B, eInputJoystick::BUTTON_B},
    {WPAD_BUTTON_A, eInputJoystick::BUTTON_A},           {WPAD_BUTTON_MINUS, eInputJoystick::BUTTON_MINUS},
    {WPAD_BUTTON_Z, eInputJoystick::BUTTON_Z},           {WPAD_BUTTON_C, eInputJoystick::BUTTON_C},
    {WPAD_BUTTON_HOME, eInputJoystick::BUTTON_HOME},
};

// The copies: source, copy.
constexpr eButton kCopies[][2] = {
    {eInputJoystick::BUTTON_A, eInputJoystick::BUTTON_COPY_A},
    {eInputJoystick::BUTTON_B, eInputJoystick::BUTTON_COPY_B},
    {eInputJoystick::BUTTON_1, eInputJoystick::BUTTON_COPY_1},
    {eInputJoystick::BUTTON_2, eInputJoystick::BUTTON_COPY_2},
    {eInputJoystick::BUTTON_PLUS, eInputJoystick::BUTTON_COPY_PLUS},
    {eInputJoystick::BUTTON_PLUS, eInputJoystick::BUTTON_COPY_PLUS2},
};

// Called when a controller appears, from PlatformPreUpdate or the connect callback. The speaker is
// not switched on while the HOME menu is shown.
void Configure(int i, uint32_t nType)
{
    eInputJoystickSetDataFormat(i, static_cast<int32_t>(nType));
    WPADSetExtensionCallback(i, eInputJoystickExtensionCallback);
    if (!MenuShown())
        eInputJoystick::EnableControllerSpeaker(i, true);
}

} // namespace

void* eInputJoystickWPADAlloc(uint32_t nSize) { return cPlatformMalloc(nSize, false); }

int32_t eInputJoystickWPADFree(void* pBlock)
{
    cPlatformFree(pBlock, false);
    return 1;
}

bool eInputJoystick::PlatformInitialize()
{
    // Must come before KPADInit, which starts WPAD and needs the allocator by then.
    WPADRegisterAllocator(eInputJoystickWPADAlloc, eInputJoystickWPADFree);
    KPADInit();
    KPADReset();
    eHomeButton::s_controllerCallback = eInputJoystickConnectCallback;
    for (int i = 0; i < s_nNumControllers; ++i) {
        s_rumbleController[i] = {0.0f, 0};
        s_Wiimote_ext[i] = -1;
    }
    return true;
}

void eInputJoystick::PlatformUninitialize()
{
    // Stops the motors so that no remote goes on rumbling after shutdown.
    for (int i = 0; i < s_nNumControllers; ++i)
        Motor(i, 0);
}

void eInputJoystick::PlatformPreUpdate()
{
    // The host kit's controllers move on by one input frame per engine frame.
    WPADHostBeginFrame();
    eHomeButton::CheckHomeButtonPressed();

    for (int i = 0; i < s_nNumControllers; ++i) {
        // Allowed compares the index with a single limit, so once it fails it fails for the higher
        // indexes too and none of them is read.
        if (!Allowed(i)) {
            WPADDisconnect(i);
            break;
        }
        KPADStatus samples[KPAD_MAX_READ_BUFS];
        int32_t const n = KPADRead(i, samples, KPAD_MAX_READ_BUFS);
        if (n <= 0 || samples[0].m_nError != WPAD_ERR_NONE) {
            // The stored status stays. A controller that is gone is recorded
            // as gone, so that it is configured again when it comes back.
            if (WPADProbe(i, nullptr) == WPAD_ERR_NO_CONTROLLER)
                s_Wiimote_present[i] = false;
            continue;
        }
        uint32_t nType = 0;
        // A busy remote still counts as connected. Only WPAD_ERR_NO_CONTROLLER clears the flag,
        // and the next good read then runs Configure again.
        bool const bConnected = WPADProbe(i, &nType) != WPAD_ERR_NO_CONTROLLER;
        bool const bWasConnected = s_Wiimote_present[i];
        s_Wiimote_present[i] = bConnected;
        if (bConnected) {
            s_Wiimote_ext[i] = static_cast<int32_t>(nType);
            if (!bWasConnected) {
                if (!Allowed(i))
                    WPADDisconnect(i);
                Configure(i, nType);
            }
        }

        KPADStatus& status = s_pKPadStatus[i];
        // Buttons, stick, pointer and error come from the first sample as they are; only the
        // motion fields are replaced below.
        status = samples[0];
        KPADVec3 acc = {0.0f, 0.0f, 0.0f}, nunchukAcc = {0.0f, 0.0f, 0.0f};
        float fAccValue = 0.0f, fNunchukAccValue = 0.0f;
        float fAccSpeed = 0.0f, fNunchukAccSpeed = 0.0f, fDistSpeed = 0.0f;
        for (int k = 0; k < n; ++k) {
            KPADStatus const& s = samples[k];
            acc.x += s.m_acc.x, acc.y += s.m_acc.y, acc.z += s.m_acc.z;
            nunchukAcc.x += s.m_nunchukAcc.x, nunchukAcc.y += s.m_nunchukAcc.y, nunchukAcc.z += s.m_nunchukAcc.z;
            fAccValue += s.m_fAccValue;
            fNunchukAccValue += s.m_fNunchukAccValue;
            fAccSpeed += s.m_fAccSpeed;
            fNunchukAccSpeed += s.m_fNunchukAccSpeed;
            fDistSpeed += s.m_fDistSpeed;
        }
        // n is at least 1 here, so the division is defined. Accelerations are averaged and speeds
        // are summed: samples with an acc.x of 0.9, 1.0 and 1.1 store 1.0, while speeds of 0.1,
        // 0.2 and 0.3 store 0.6.
        float const fN = static_cast<float>(n);
        status.m_acc = {acc.x / fN, acc.y / fN, acc.z / fN};
        status.m_fAccValue = fAccValue / fN;
        status.m_nunchukAcc = {nunchukAcc.x / fN, nunchukAcc.y / fN, nunchukAcc.z / fN};
        status.m_fNunchukAccValue = fNunchukAccValue / fN;
        status.m_fAccSpeed = fAccSpeed;
        status.m_fNunchukAccSpeed = fNunchukAccSpeed;
        status.m_fDistSpeed = fDistSpeed;
    }
}

void eInputJoystick::PlatformUpdate(int i)
{
    // The error is nonzero after eInputJoystickConnectCallback has reported a loss, which stops
    // the fill until a good read or a new connection clears it.
    if (!Valid(i) || !Allowed(i) || s_pKPadStatus[i].m_nError != WPAD_ERR_NONE)
        return;
    eInputState& s = s_state[i];
    // The stored status of a controller that has gone is its last good one:
    // filling from it would keep its buttons held. An absent controller's
    // raws stay zero and its sticks centred.
    if (!s.m_bPresent)
        return;
    eInput::eButtonState* b = s.m_buttons;
    KPADStatus const& status = s_pKPadStatus[i];

    // s_Wiimote_ext may be changed by the polling or by a callback; comparing it here reports
    // either kind once, on the controller's next update.
    if (s_Wiimote_ext[i] != s_Wiimote_last_ext[i]) {
        s_Wiimote_last_ext[i] = s_Wiimote_ext[i];
        s.m_bChanged = true;
        if (MenuShown())
            s_bControllerStateChanged = true;
    }

    // A centred stick gives 127, full left 0 and full right 254; 0.5 gives 63 + 127 = 190.
    b[BUTTON_STICK0_X].m_nRaw = StickRaw(status.m_stick.x);
    b[BUTTON_STICK0_Y].m_nRaw = StickRaw(status.m_stick.y);
    b[BUTTON_STICK1_X].m_nRaw = 127;
    b[BUTTON_STICK1_Y].m_nRaw = 127;

    for (HoldBit const& bit : kHoldBits)
        b[bit.m_button].m_nRaw = (status.m_nHold & bit.m_nBit) ? 0xFF : 0;
    // Only the raw is copied: the copy's own times must stay its own, or
    // the auto-repeating copies of 1 and 2 would repeat every frame.
    for (auto const& copy : kCopies)
        b[copy[1]].m_nRaw = b[copy[0]].m_nRaw;

    uint8_t const nX = b[BUTTON_STICK0_X].m_nRaw;
    uint8_t const nY = b[BUTTON_STICK0_Y].m_nRaw;
    // The pad and the stick both steer menus. The stick has to leave a dead zone of raws 96 to
    // 160, which is roughly a quarter of its travel: -0.25 gives 96 and is still ignored, -0.26
    // gives 94 and counts as left.
    bool bLeft = b[BUTTON_PAD_LEFT].m_nRaw != 0 || nX < 96;
    bool bRight = b[BUTTON_PAD_RIGHT].m_nRaw != 0 || nX > 160;
    bool bUp = b[BUTTON_PAD_UP].m_nRaw != 0 || nY > 160;
    bool bDown = b[BUTTON_PAD_DOWN].m_nRaw != 0 || nY < 96;
    // Opposite directions cancel out, for instance pad left held with the stick pushed right, so a
    // menu never receives both at once.
    if (bLeft && bRight)
        bLeft = bRight = false;
    if (bUp && bDown)
        bUp = bDown = false;
    b[BUTTON_MENU_LEFT].m_nRaw = bLeft ? 0xFF : 0;
    b[BUTTON_MENU_RIGHT].m_nRaw = bRight ? 0xFF : 0;
    b[BUTTON_MENU_UP].m_nRaw = bUp ? 0xFF : 0;
    b[BUTTON_MENU_DOWN].m_nRaw = bDown ? 0xFF : 0;
    // Built from raws that were set above, so this has to stay behind the hold bit loop.
    b[BUTTON_ACCEPT].m_nRaw = (b[BUTTON_A].m_nRaw > 128 || b[BUTTON_PLUS].m_nRaw > 128) ? 0xFF : 0;
    bool bAny = false;
    for (int k = 10; k <= BUTTON_MINUS; ++k)
        bAny = bAny || b[k].m_nRaw > 0;
    b[BUTTON_ANY].m_nRaw = bAny ? 0xFF : 0;

    // Runs once per update even when the nunchuk is missing; the nunchuk tables then integrate
    // whatever the stored status holds.
    Integrate(i, kRemote, status.m_acc, b, BUTTON_REMOTE_ACC_X, 50);
    Integrate(i, kNunchuk, status.m_nunchukAcc, b, BUTTON_NUNCHUK_ACC_X, -1);

    b[BUTTON_POINTER_X].m_fValue = status.m_pos.x;
    b[BUTTON_POINTER_Y].m_fValue = -status.m_pos.y;
    b[BUTTON_POINTER_DIST].m_fValue = status.m_fDist;
    b[BUTTON_POINTER_DIST_SPEED].m_fValue = status.m_fDistSpeed;
    b[BUTTON_POINTER_VALID].m_fValue = status.m_nPointerValid ? 1.0f : 0.0f;

    // The ring keeps the remote's acceleration magnitude of each frame.
    if (s.m_nRecordIndex < 0 || s.m_nRecordIndex >= s_nNumRecorded)
        s.m_nRecordIndex = 0;
    // The index is the next slot to write. It may be left at s_nNumRecorded here, which the range
    // test above wraps to 0 on the next call. Slot +3 holds the length of the acceleration, the
    // fourth value Integrate wrote.
    s.m_fRecorded[s.m_nRecordIndex++] = b[BUTTON_REMOTE_ACC_X + 3].m_fValue;
}

// A busy channel counts as present, because a controller has to be there to be busy.
bool eInputJoystick::PlatformControllerPresent(int i)
{
    if (!Valid(i))
        return false;
    int32_t const nResult = WPADProbe(i, nullptr);
    return nResult == WPAD_ERR_NONE || nResult == WPAD_ERR_BUSY;
}

// False also covers a bad index, an absent controller and a failed query, so it does not prove
// that the battery is full.
bool eInputJoystick::PlatformControllerBatteryLow(int i)
{
    WPADInfo info{};
    return Valid(i) && PlatformControllerPresent(i) && WPADGetInfo(i, &info) == WPAD_ERR_NONE && info.m_bLowBattery;
}

void eInputJoystick::PlatformUpdateRumble(int i)
{
    if (!Valid(i))
        return;
    eInputRumbleController& r = s_rumbleController[i];
    if (r.m_fAccumulator >= kRumbleOn && r.m_nMotorState != 1) {
        Motor(i, 1);
    } else if (r.m_fAccumulator < kRumbleOff && r.m_nMotorState != 0) {
        Motor(i, 0);
    } else {
        // Pulse-width modulation: the request fills the accumulator, and each
        // time it overflows the motor runs for one frame.
        r.m_fAccumulator += s_state[i].m_fRumble;
        if (r.m_fAccumulator >= kRumbleOn) {
            r.m_fAccumulator = kRumbleOff;
            if (r.m_nMotorState != 1)
                Motor(i, 1);
        } else if (r.m_nMotorState != 0) {
            Motor(i, 0);
        }
    }
    // A request lasts for one call, so a longer rumble has to be asked for again each frame.
    s_state[i].m_fRumble = 0.0f;
}

void eInputJoystick::PlatformUpdateIdle(int, bool) {}

void eInputJoystick::PlatformCapture(int) {}

bool eInputJoystick::PlatformIsConsoleMenuShown() { return MenuShown(); }

// A negative number stops all controllers; one past the end is ignored.
void eInputJoystick::StopRumble(int nController)
{
    if (nController < 0) {
        for (int i = 0; i < s_nNumControllers; ++i)
            Motor(i, 0);
    } else if (Valid(nController)) {
        Motor(nController, 0);
    }
}

void eInputJoystick::SetPointerParam(int i, float fPlayRadius, float fSensitivity)
{
    if (!Valid(i))
        return;
    KPADSetPosParam(i, fPlayRadius, fSensitivity);
    KPADSetHoriParam(i, fPlayRadius, fSensitivity);
    KPADSetDistParam(i, fPlayRadius, fSensitivity);
}

void eInputJoystick::SetAccelParam(int i, float fPlayRadius, float fSensitivity)
{
    KPADSetAccParam(i, fPlayRadius, fSensitivity);
}

// Clears only position and velocity. Gravity and the last samples stay, so Integrate can carry on
// from them. It is also the m_pZero of kRemote.
void eInputJoystick::ZeroMainAccelPosVel(int i)
{
    if (Valid(i))
        s_Wiimote_calc_pos[i] = s_Wiimote_calc_vel[i] = mVec4{0.0f, 0.0f, 0.0f, 0.0f};
}

void eInputJoystick::ZeroExtAccelPosVel(int i)
{
    if (Valid(i))
        s_Nunchuk_calc_pos[i] = s_Nunchuk_calc_vel[i] = mVec4{0.0f, 0.0f, 0.0f, 0.0f};
}

void eInputJoystick::EnablePointer(int i, bool bEnable)
{
    if (!Valid(i))
        return;
    if (bEnable)
        KPADEnableDPD(i);
    else
        KPADDisableDPD(i);
    // Read by eInputJoystickSetDataFormat when it decides whether to ask for pointer data.
    s_state[i].m_bPointerEnabled = bEnable;
}

void eInputJoystick::EnableAimingMode(int i, bool bEnable)
{
    if (bEnable)
        KPADEnableAimingMode(i);
    else
        KPADDisableAimingMode(i);
}

// -1 is returned both for a bad index and for a controller whose extension is not known.
float eInputJoystick::GetControllerExtension(int i) { return Valid(i) ? static_cast<float>(s_Wiimote_ext[i]) : -1.0f; }

// Switching on only starts a chain: ON, then PLAY from its callback, then MUTE from the next. The
// active flag is set in the first callback, so IsControllerSpeakerEnabled may still be false right
// after this call. Switching off clears the flag at once.
void eInputJoystick::EnableControllerSpeaker(int i, bool bEnable)
{
    if (!Valid(i))
        return;
    if (bEnable) {
        WPADControlSpeaker(i, WPAD_SPEAKER_ON, eInputJoystickSpeakerOnCallback);
    } else {
        WPADControlSpeaker(i, WPAD_SPEAKER_OFF, nullptr);
        s_Wiimote_speaker_active[i] = false;
    }
}

bool eInputJoystick::IsControllerSpeakerEnabled(int i) { return Valid(i) && s_Wiimote_speaker_active[i]; }

void eInputJoystick::BindReset(int) {}

void eInputJoystick::BindAnalog(int, eAnalog, eAxis, eAxisElement) {}

void eInputJoystick::BindButton(int, eButton, bool) {}

// Bindings are fixed here: the Bind methods do nothing, so each button is its own binding.
eInputJoystick::eButton eInputJoystick::GetButtonBinding(int, eButton button) { return button; }

void eInputJoystick::GetCalculation(int, int, float) {}

void eInputJoystickSetDataFormat(int32_t nChannel, int32_t nDeviceType)
{
    if (!Valid(nChannel))
        return;
    uint32_t const nType = static_cast<uint32_t>(nDeviceType);
    bool const bBare = nType == WPAD_DEV_CORE || nType == WPAD_DEV_FUTURE || nType == WPAD_DEV_NOT_SUPPORTED ||
        nType == WPAD_DEV_UNKNOWN;
    if (bBare)
        s_Wiimote_ext[nChannel] = 0;
    if (bBare || nType == WPAD_DEV_NUNCHUK || nType == WPAD_DEV_CLASSIC) {
        // Pointer data is requested only for a present controller with its pointer enabled;
        // otherwise the format carries acceleration alone.
        eInputJoystick::eInputState const& s = eInputJoystick::s_state[nChannel];
        WPADSetDataFormat(nChannel, s.m_bPresent && s.m_bPointerEnabled ? WPAD_FMT_ACC_POINTER : WPAD_FMT_ACC);
    } else {
        WPADSetDataFormat(nChannel, nType);
    }
}

void eInputJoystickExtensionCallback(int32_t nChannel, int32_t nDeviceType)
{
    if (!Valid(nChannel))
        return;
    // Stored before the format call, which may replace it with 0 for a bare remote.
    s_Wiimote_ext[nChannel] = nDeviceType;
    eInputJoystickSetDataFormat(nChannel, nDeviceType);
}

void eInputJoystickSpeakerOnCallback(int32_t nChannel, int32_t nResult)
{
    if (!Valid(nChannel))
        return;
    if (nResult == WPAD_ERR_NONE) {
        WPADControlSpeaker(nChannel, WPAD_SPEAKER_PLAY, eInputJoystickSpeakerPlayCallback);
        s_Wiimote_speaker_active[nChannel] = true;
    } else {
        // A failed switch-on ends the chain and turns the speaker off, so that the flag and the
        // hardware agree.
        WPADControlSpeaker(nChannel, WPAD_SPEAKER_OFF, nullptr);
        s_Wiimote_speaker_active[nChannel] = false;
    }
}

void eInputJoystickSpeakerPlayCallback(int32_t nChannel, int32_t nResult)
{
    if (!Valid(nChannel))
        return;
    if (nResult == WPAD_ERR_NONE) {
        // Muted until the audio layer unmutes and feeds it.
        WPADControlSpeaker(nChannel, WPAD_SPEAKER_MUTE, nullptr);
    } else {
        WPADControlSpeaker(nChannel, WPAD_SPEAKER_OFF, nullptr);
        s_Wiimote_speaker_active[nChannel] = false;
    }
}

void eInputJoystickConnectCallback(int32_t nChannel, int32_t nReason)
{
    if (!Valid(nChannel))
        return;
    // Zero means connected. Any other reason marks the stored status as failed, so PlatformUpdate
    // leaves the controller alone.
    if (nReason != 0) {
        s_pKPadStatus[nChannel].m_nError = -1;
        return;
    }
    if (!Allowed(nChannel))
        WPADDisconnect(nChannel);
    uint32_t nType = 0;
    // Without a successful probe the type is unknown, and -1 goes both into the table and on to
    // Configure.
    bool const bProbed = WPADProbe(nChannel, &nType) == WPAD_ERR_NONE;
    s_Wiimote_ext[nChannel] = bProbed ? static_cast<int32_t>(nType) : -1;
    s_pKPadStatus[nChannel].m_nError = WPAD_ERR_NONE;
    Configure(nChannel, bProbed ? nType : static_cast<uint32_t>(-1));
}

// Hands out a pointer into the table, not a copy, so the caller sees later updates through it. A
// bad channel yields null.
void eInputJoystickGetKPADStatus(int32_t nChannel, KPADStatus** ppStatus)
{
    if (ppStatus)
        *ppStatus = Valid(nChannel) ? &s_pKPadStatus[nChannel] : nullptr;
}
