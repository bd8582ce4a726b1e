#pragma once
// The four remote controllers. The console-independent half (this header's
// Update, sticks, spins, idle, battery timers, rumble request, the simulated
// pointer and the pointer sprite) is in eInputJoystick.cpp; the console half
// that talks to KPAD and WPAD (the Platform... functions, rumble modulation,
// motion integration, speakers, connection limit and callbacks) is in
// eInputJoystickPlatform.cpp.
//
// Each controller's record is a public static (s_state) that the game shell,
// entities, the user interface, the menus and the script read and write
// field by field.
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "math/mVec3.h"
#include "platform/eInput.h"

#include <atomic>
#include <cstdint>

class eCamera;
class eSprite;
struct KPADStatus;

class eInputJoystick {
public:
    static constexpr int s_nNumControllers = 4;
    static constexpr int s_nNumButtons = 87;
    static constexpr int s_nNumRecorded = 60;

    // The 87 channels of a controller. Digital slots are raw 0 or 0xFF;
    // value slots are written by the console layer as m_fValue with raw 0.
    enum eButton : int32_t {
        // Centred axes (stick 1 held at the centre on this console).
        BUTTON_STICK0_X = 0,
        BUTTON_STICK1_X = 1,
        BUTTON_STICK0_Y = 2,
        BUTTON_STICK1_Y = 3,
        // 4, 5 and 10-13: digital slots never set on this console.
        BUTTON_PAD_UP = 6,
        BUTTON_PAD_DOWN = 7,
        BUTTON_PAD_LEFT = 8,
        BUTTON_PAD_RIGHT = 9,
        BUTTON_A = 14,
        BUTTON_B = 15,
        BUTTON_C = 16,
        BUTTON_Z = 17,
        BUTTON_1 = 18,
        BUTTON_2 = 19,
        BUTTON_PLUS = 20,
        BUTTON_MINUS = 21,
        // Spins of each stick: clockwise, counter-clockwise.
        BUTTON_STICK0_CW = 22,
        BUTTON_STICK0_CCW = 23,
        BUTTON_STICK1_CW = 24,
        BUTTON_STICK1_CCW = 25,
        // Values: magnitude 0..1, angle in degrees (-180, 180], 0 pushed up,
        // counter-clockwise positive.
        BUTTON_STICK0_MAGNITUDE = 26,
        BUTTON_STICK1_MAGNITUDE = 27,
        BUTTON_STICK0_ANGLE = 28,
        BUTTON_STICK1_ANGLE = 29,
        // Copies: A, B, Plus, Plus again (not Minus), and 1 and 2 with
        // auto-repeat.
        BUTTON_COPY_A = 30,
        BUTTON_COPY_B = 31,
        BUTTON_COPY_PLUS = 32,
        BUTTON_COPY_PLUS2 = 33,
        BUTTON_COPY_1 = 34,
        BUTTON_COPY_2 = 35,
        // Menu directions, auto-repeat: the pad or stick 0.
        BUTTON_MENU_LEFT = 36,
        BUTTON_MENU_RIGHT = 37,
        BUTTON_MENU_UP = 38,
        BUTTON_MENU_DOWN = 39,
        // A or Plus; any of 10-21.
        BUTTON_ACCEPT = 40,
        BUTTON_ANY = 41,
        // Remote motion values (m/s^2, m/s, m, degrees): acceleration x y z
        // and magnitude, linear acceleration x y z and magnitude, 50 unused,
        // velocity x y z and speed, position x y z and distance, pitch, roll.
        BUTTON_REMOTE_ACC_X = 42,
        BUTTON_REMOTE_LINEAR_X = 46,
        BUTTON_REMOTE_VEL_X = 51,
        BUTTON_REMOTE_POS_X = 55,
        BUTTON_REMOTE_PITCH = 59,
        BUTTON_REMOTE_ROLL = 60,
        // The same eighteen for the nunchuk, 61-78.
        BUTTON_NUNCHUK_ACC_X = 61,
        // Pointer values: x, y (-1..1, up positive), distance, its speed,
        // valid (1 or 0), screen x and y (virtual units from the centre).
        BUTTON_POINTER_X = 79,
        BUTTON_POINTER_Y = 80,
        BUTTON_POINTER_DIST = 81,
        BUTTON_POINTER_DIST_SPEED = 82,
        BUTTON_POINTER_VALID = 83,
        BUTTON_POINTER_SCREEN_X = 84,
        BUTTON_POINTER_SCREEN_Y = 85,
        BUTTON_HOME = 86,
    };

    // Binding parameters; no rebinding on this console.
    enum eAnalog : int32_t { ANALOG_STICK0 = 0, ANALOG_STICK1 = 1 };
    enum eAxis : int32_t { AXIS_X = 0, AXIS_Y = 1 };
    enum eAxisElement : int32_t { AXIS_ELEMENT_FULL = 0, AXIS_ELEMENT_POSITIVE = 1, AXIS_ELEMENT_NEGATIVE = 2 };

    // One stick's channels; a table of them ends with a negative x.
    struct eThumbStick {
        int32_t m_nX, m_nY, m_nMagnitude, m_nAngle, m_nSpinCW, m_nSpinCCW;
    };
    // A run of digital buttons updated alike; a table ends with a negative
    // first.
    struct eButtonRange {
        int32_t m_nFirst, m_nLast;
        bool m_bRepeat;
    };

    class eInputState {
    public:
        // All 87 buttons zero, the other fields their reset values; the
        // pointer sprite, the pulse time and the recorded ring are kept.
        void Reset();

        eInput::eButtonState m_buttons[s_nNumButtons];
        // The last pressed of the digital ranges (the highest index wins
        // within a frame).
        int32_t m_lastPressedButton = BUTTON_ANY;
        bool m_bPresent = true;
        // Presence changed this frame, or the extension type changed.
        bool m_bChanged = false;
        bool m_bBatteryLow = false;
        // Countdown of the low-battery warning period, and to the next query.
        cTimeValue m_batteryWarningTime = 0;
        cTimeValue m_batteryCheckTime = 0;
        // Rumble allowed (a profile setting).
        bool m_bRumbleEnabled = true;
        bool m_bPointerEnabled = false;
        bool m_bPointerMoved = false;
        cHandleT<eSprite> m_pointerSprite;
        // Driven by stick 1 when s_bSimulatedPointer is on, -1..1 each.
        mVec2 m_simulatedPointer{};
        // Ticks since any channel last changed.
        cTimeValue m_idleTime = 0;
        // Rumble strength asked for this frame; entities add to it, the
        // console layer consumes it.
        float m_fRumble = 0.0f;
        // Signed rotation of each stick, degrees.
        float m_fThumbSpin[2] = {0.0f, 0.0f};
        // While positive, 1.0 is added to m_fRumble every frame.
        cTimeValue m_rumblePulseTime = 0;
        float m_fRecorded[s_nNumRecorded] = {};
        int32_t m_nRecordIndex = 0;
    };

    static eInputState s_state[s_nNumControllers];
    static eInputState s_savedState[s_nNumControllers];
    static bool s_bSimulatedPointer;
    // A controller appeared, vanished or changed extension while the
    // home-button menu was shown; the game shell reads and clears it.
    static bool s_bControllerStateChanged;
    static bool s_bMasterRumbleEnabled;
    static eThumbStick const s_thumbSticks[];
    static eButtonRange const s_buttonRanges[];

    // PlatformInitialize; s_bSimulatedPointer on only on platform 8.
    static bool Initialize();
    static void Uninitialize();
    // Live and saved records reset, then StopRumble(-1).
    static void Reset();
    static void RecheckPresent();
    // The frame update: dt in ticks, bRead to read the controllers,
    // bCountIdle to let idle time grow.
    static void Update(cTimeValue dt, bool bRead, bool bCountIdle);
    // The lowest present index, else -1.
    static int GetFirstPresentController();
    // A controller's idle time; for a negative index the least of the four.
    static cTimeValue GetIdleTime(int nController);
    // For a negative index, all four.
    static void ResetIdleTime(int nController);
    // The 60 recorded samples to 0, if the controller is present.
    static void ResetRecordedData(int nController);
    // The pointers of the four controllers.
    static void Draw(eCamera const& camera);
    // The pointer sprite at the pointer's screen position, when present,
    // enabled and the sprite is live.
    static void DrawPointer(int nController, eCamera const& camera);
    // The simulated pointer: raws as centred values with the stick dead zone,
    // moved by the configured pointer speed, kept in -1..1; both outputs
    // receive the new position.
    static void UpdatePointerPos(mVec2& pos, unsigned char nRawX, unsigned char nRawY, float* pX, float* pY);
    // The stick's spin after this frame (degrees; ±270 fires a spin button
    // and restarts).
    static float CheckThumb360(float fSpin, eInputState* pState, eInputState* pPrev, eThumbStick const& stick);

    // Console half ------------------------------------------------------

    // Allocator pair, KPAD, the home-button menu's connect callback, rumble
    // and extension tables; true.
    static bool PlatformInitialize();
    // Every motor stopped.
    static void PlatformUninitialize();
    // Once a frame: the home-button check, then each allowed controller read.
    static void PlatformPreUpdate();
    // Fills one controller's raws and values from its stored status.
    static void PlatformUpdate(int nController);
    static bool PlatformControllerPresent(int nController);
    static bool PlatformControllerBatteryLow(int nController);
    // The rumble motor by pulse-width modulation of m_fRumble.
    static void PlatformUpdateRumble(int nController);
    static void PlatformUpdateIdle(int nController, bool bIdle);
    static void PlatformCapture(int nController);
    static bool PlatformIsConsoleMenuShown();

    // Motor off; -1 for all four.
    static void StopRumble(int nController);
    static void SetPointerParam(int nController, float fPlayRadius, float fSensitivity);
    static void SetAccelParam(int nController, float fPlayRadius, float fSensitivity);
    // Integrated position and velocity to 0 (the previous velocity is kept).
    static void ZeroMainAccelPosVel(int nController);
    static void ZeroExtAccelPosVel(int nController);
    static void EnablePointer(int nController, bool bEnable);
    static void EnableAimingMode(int nController, bool bEnable);
    // The extension's device type.
    static float GetControllerExtension(int nController);
    static void EnableControllerSpeaker(int nController, bool bEnable);
    static bool IsControllerSpeakerEnabled(int nController);
    static void BindReset(int nController);
    static void BindAnalog(int nController, eAnalog analog, eAxis axis, eAxisElement element);
    static void BindButton(int nController, eButton button, bool bFlag);
    static eButton GetButtonBinding(int nController, eButton button);
    static void GetCalculation(int nController, int nWhich, float fValue);
};

// The console layer's per-controller tables.
struct eInputRumbleController {
    float m_fAccumulator;
    int32_t m_nMotorState;
};
extern KPADStatus s_pKPadStatus[eInputJoystick::s_nNumControllers];
extern int32_t s_Wiimote_ext[eInputJoystick::s_nNumControllers];
extern int32_t s_Wiimote_last_ext[eInputJoystick::s_nNumControllers];
extern bool s_Wiimote_present[eInputJoystick::s_nNumControllers];
// Read by the audio service's speaker alarm, which runs on the kit's alarm
// thread.
extern std::atomic<bool> s_Wiimote_speaker_active[eInputJoystick::s_nNumControllers];
extern eInputRumbleController s_rumbleController[eInputJoystick::s_nNumControllers];
// Motion, m/s^2, m/s and m: (x, y, z, spare).
extern mVec4 s_Wiimote_gravity[eInputJoystick::s_nNumControllers];
extern mVec4 s_Wiimote_last_acc[eInputJoystick::s_nNumControllers];
extern mVec4 s_Wiimote_calc_vel[eInputJoystick::s_nNumControllers];
extern mVec4 s_Wiimote_last_vel[eInputJoystick::s_nNumControllers];
extern mVec4 s_Wiimote_calc_pos[eInputJoystick::s_nNumControllers];
extern mVec4 s_Nunchuk_gravity[eInputJoystick::s_nNumControllers];
extern mVec4 s_Nunchuk_last_acc[eInputJoystick::s_nNumControllers];
extern mVec4 s_Nunchuk_calc_vel[eInputJoystick::s_nNumControllers];
extern mVec4 s_Nunchuk_last_vel[eInputJoystick::s_nNumControllers];
extern mVec4 s_Nunchuk_calc_pos[eInputJoystick::s_nNumControllers];

// Callbacks given to the console libraries and the home-button menu.
void* eInputJoystickWPADAlloc(uint32_t nSize);
int32_t eInputJoystickWPADFree(void* pBlock);
void eInputJoystickExtensionCallback(int32_t nChannel, int32_t nDeviceType);
void eInputJoystickSpeakerOnCallback(int32_t nChannel, int32_t nResult);
void eInputJoystickSpeakerPlayCallback(int32_t nChannel, int32_t nResult);
void eInputJoystickConnectCallback(int32_t nChannel, int32_t nReason);
void eInputJoystickSetDataFormat(int32_t nChannel, int32_t nDeviceType);
// The stored status of a controller for the home-button menu.
void eInputJoystickGetKPADStatus(int32_t nChannel, KPADStatus** ppStatus);
