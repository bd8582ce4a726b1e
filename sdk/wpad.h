#pragma once
// The kit's remote-controller connection library on this host: probing,
// disconnection, data formats, extension changes, the rumble motor, the
// battery, the allocator pair and the remotes' speakers.
//
// The controllers of this host are WPADHostPad records, one per channel.
// They are driven by a scripted input file (sdk/wpad_script.h; the file
// named by the environment variable ENGINE_INPUT_SCRIPT is loaded by KPADInit)
// or set directly by tests. While the window is open (sdk/vi.h) and no
// script was given, the window's keyboard and game controllers drive them
// instead, at each input frame: the keyboard remote 0, which is always
// connected; each of up to four controllers, in the order they came, the
// remote of its place (0 to 3, with a nunchuk; the first shares remote 0
// with the keyboard); a remote neither drives is disconnected (its device
// type kept). That input can be recorded as a script (WPADHostRecordScript). docs/input.md
// has the table of keys and buttons. The host has no background: one input frame
// passes at each WPADHostBeginFrame, which the input service calls once per
// engine frame before it reads the controllers. Extension and speaker
// completion callbacks run there too (WPADHostRunCallbacks), in the order
// their causes happened, never inside the call that caused them.
//
// Functions named WPADHost... exist only on this host: the input frame, the
// script, and the test face (the pads, and a recorder of what the system asked
// of the motors, formats, speakers and connections).
#include <cstddef>
#include <cstdint>

constexpr int32_t WPAD_MAX_CONTROLLERS = 4;

// Results of the library's calls.
constexpr int32_t WPAD_ERR_NONE = 0;
constexpr int32_t WPAD_ERR_NO_CONTROLLER = -1;
constexpr int32_t WPAD_ERR_BUSY = -2;
constexpr int32_t WPAD_ERR_TRANSFER = -3;
constexpr int32_t WPAD_ERR_INVALID = -4;

// Device types: the remote alone, with a nunchuk, with a classic controller;
// an extension of an unknown future kind, one not supported, one being
// identified.
constexpr uint32_t WPAD_DEV_CORE = 0;
constexpr uint32_t WPAD_DEV_NUNCHUK = 1;
constexpr uint32_t WPAD_DEV_CLASSIC = 2;
constexpr uint32_t WPAD_DEV_FUTURE = 251;
constexpr uint32_t WPAD_DEV_NOT_SUPPORTED = 252;
constexpr uint32_t WPAD_DEV_UNKNOWN = 255;

// Data formats the input service asks for: buttons and accelerations, and the
// same with the pointer's camera data.
constexpr uint32_t WPAD_FMT_ACC = 7;
constexpr uint32_t WPAD_FMT_ACC_POINTER = 8;

// Rumble motor commands.
constexpr uint32_t WPAD_MOTOR_STOP = 0;
constexpr uint32_t WPAD_MOTOR_RUMBLE = 1;

// Speaker commands.
constexpr uint32_t WPAD_SPEAKER_OFF = 0;
constexpr uint32_t WPAD_SPEAKER_ON = 1;
constexpr uint32_t WPAD_SPEAKER_MUTE = 2;
constexpr uint32_t WPAD_SPEAKER_UNMUTE = 3;
constexpr uint32_t WPAD_SPEAKER_PLAY = 4;

// Hold bits of a remote and its extension (KPADStatus::m_nHold).
constexpr uint32_t WPAD_BUTTON_LEFT = 0x0001;
constexpr uint32_t WPAD_BUTTON_RIGHT = 0x0002;
constexpr uint32_t WPAD_BUTTON_DOWN = 0x0004;
constexpr uint32_t WPAD_BUTTON_UP = 0x0008;
constexpr uint32_t WPAD_BUTTON_PLUS = 0x0010;
constexpr uint32_t WPAD_BUTTON_2 = 0x0100;
constexpr uint32_t WPAD_BUTTON_1 = 0x0200;
constexpr uint32_t WPAD_BUTTON_B = 0x0400;
constexpr uint32_t WPAD_BUTTON_A = 0x0800;
constexpr uint32_t WPAD_BUTTON_MINUS = 0x1000;
constexpr uint32_t WPAD_BUTTON_Z = 0x2000;
constexpr uint32_t WPAD_BUTTON_C = 0x4000;
constexpr uint32_t WPAD_BUTTON_HOME = 0x8000;

// Allocation of the library's work memory (the speakers' buffers): size in
// bytes; the free function returns 1 when it took the block back.
using WPADAllocFunc = void* (*)(uint32_t nSize);
using WPADFreeFunc = int32_t (*)(void* pBlock);
// Called when a connected controller's device type changes: channel, type.
using WPADExtensionCallback = void (*)(int32_t nChannel, int32_t nDeviceType);
// Completion of an asynchronous command: channel, result (WPAD_ERR_...).
using WPADCallback = void (*)(int32_t nChannel, int32_t nResult);

struct WPADInfo {
    // The battery is low (the remote's own warning level).
    bool m_bLowBattery;
    // Battery level 0 (empty) to 4 (full).
    uint8_t m_nBattery;
    // The speaker is switched on.
    bool m_bSpeaker;
    // An extension is attached.
    bool m_bAttached;
};

// The allocator pair the library takes its work memory from.
void WPADRegisterAllocator(WPADAllocFunc pAlloc, WPADFreeFunc pFree);
// WPAD_ERR_NONE with the device type for a connected controller, WPAD_ERR_BUSY
// (also with the type) while it is being identified, WPAD_ERR_NO_CONTROLLER
// otherwise or for a channel outside 0-3. pType may be null.
int32_t WPADProbe(int32_t nChannel, uint32_t* pType);
// Drops the controller's connection; it stays away until it connects again
// (the script's next "connect" or the test face).
void WPADDisconnect(int32_t nChannel);
// The data format the controller reports in.
void WPADSetDataFormat(int32_t nChannel, uint32_t nFormat);
// Installs the extension callback of a channel; returns the previous one.
WPADExtensionCallback WPADSetExtensionCallback(int32_t nChannel, WPADExtensionCallback pCallback);
// Shuts the library down before the console takes over (a reset, power-off
// or menu request): every rumble motor stops.
void WPADShutdown();
// Starts or stops the rumble motor (WPAD_MOTOR_...).
void WPADControlMotor(int32_t nChannel, uint32_t nCommand);
// The controller's status; WPAD_ERR_NO_CONTROLLER (info unchanged) when it is
// not connected.
int32_t WPADGetInfo(int32_t nChannel, WPADInfo* pInfo);
// Sends a speaker command (WPAD_SPEAKER_...). WPAD_ERR_NONE when it was taken:
// the callback, if any, then runs at the next WPADHostRunCallbacks with the
// command's result. WPAD_ERR_NO_CONTROLLER when the controller is not
// connected, WPAD_ERR_BUSY when the callback queue is full (no callback then).
int32_t WPADControlSpeaker(int32_t nChannel, uint32_t nCommand, WPADCallback pCallback);

// Speaker data: 20 bytes of encoded samples (sdk/wenc.h) a packet.
constexpr uint16_t WPAD_STREAM_DATA_MAX = 20;
// Whether the speaker of a channel takes stream data now: connected, on and
// playing. Safe from any thread (the speaker alarm asks it).
bool WPADCanSendStreamData(int32_t nChannel);
// Sends one packet of at most WPAD_STREAM_DATA_MAX bytes to the speaker:
// WPAD_ERR_NONE when taken (counted by the test face),
// WPAD_ERR_NO_CONTROLLER when the speaker does not take data now,
// WPAD_ERR_INVALID for a null packet or a bad size. Safe from any thread.
int32_t WPADSendStreamData(int32_t nChannel, void const* pData, uint16_t nSize);

// ---------------------------------------------------------------------------
// Host: the input frame and the script

// One input frame passes: the script's records of the frame (frame number =
// WPADHostGetFrame()) take effect, the frame number advances, then the
// pending callbacks run. Allocates nothing.
void WPADHostBeginFrame();
// The number of the next input frame (0 after a reset).
uint32_t WPADHostGetFrame();
// Runs the pending callbacks in order, including those they queue.
void WPADHostRunCallbacks();

// Replaces the script by the records of a scripted input file; the script's
// frame 0 is the next input frame. From then on until WPADHostReset the
// window's input is never read. False, with the script unchanged, when the text holds a bad record
// (sdk/wpad_script.h); pLine and ppWhy, when given, receive its line number
// and what is wrong with it.
bool WPADHostLoadScriptText(char const* pText, size_t nSize, uint32_t* pLine = nullptr, char const** ppWhy = nullptr);
// The same for a host file; false also when it cannot be read (line 0).
bool WPADHostLoadScriptFile(char const* pHostPath, uint32_t* pLine = nullptr, char const** ppWhy = nullptr);
// Reports a script that did not load (OSHostReport): pSource names where it
// was given ("--input=run.txt"), then the line and what is wrong with it.
void WPADHostReportScriptError(char const* pSource, uint32_t nLine, char const* pWhy);

// Records the input the window drives into a scripted input file at the
// host path (replaced), its frame 0 the next input frame: at each input frame,
// each remote's changes (connect with the device type, disconnect, hold,
// stick; floats written so that they read back bit for bit), flushed as the
// frame's are written. Loaded from the same point of a run
// (WPADHostLoadScriptFile), the file gives the remotes the same states at
// every input frame, and the same extension callbacks. A recording in
// progress ends first; false when the file cannot be made. A given script
// records nothing: the window drives no remote then.
bool WPADHostRecordScript(char const* pHostPath);
// Ends the recording, closing its file (also WPADHostReset).
void WPADHostStopRecording();

// ---------------------------------------------------------------------------
// Test face

// A controller as the host sees it. Ranges: stick and pointer -1..1,
// accelerations -8..8 g, distance 0..10 m, errors WPAD_ERR_INVALID..0,
// samples 1..16 a frame.
struct WPADHostPad {
    bool m_bConnected = false;
    uint32_t m_nDeviceType = WPAD_DEV_CORE;
    // Probes report WPAD_ERR_BUSY while this is set.
    bool m_bBusy = false;
    uint32_t m_nHold = 0;
    float m_fStick[2] = {0.0f, 0.0f};
    // Remote and nunchuk acceleration in g; at rest, face up, the remote reads
    // (0, -1, 0) and the nunchuk the same.
    float m_fAcc[3] = {0.0f, -1.0f, 0.0f};
    float m_fNunchukAcc[3] = {0.0f, -1.0f, 0.0f};
    float m_fPointer[2] = {0.0f, 0.0f};
    bool m_bPointerValid = false;
    float m_fDistance = 0.0f;
    // Error code of every sample read (WPAD_ERR_NONE normally).
    int32_t m_nError = WPAD_ERR_NONE;
    bool m_bLowBattery = false;
    // Result that speaker commands complete with.
    int32_t m_nSpeakerResult = WPAD_ERR_NONE;
    // KPAD samples a read returns for one frame, 1..16.
    int32_t m_nSamples = 1;
};

// What the system asked of one channel.
struct WPADHostRecord {
    uint32_t m_nMotorState = WPAD_MOTOR_STOP;
    // Calls of WPADControlMotor.
    uint32_t m_nMotorCommands = 0;
    // Calls of WPADDisconnect.
    uint32_t m_nDisconnects = 0;
    // Calls of WPADSetDataFormat, and the last format asked for (0 before).
    uint32_t m_nFormatCommands = 0;
    uint32_t m_nDataFormat = 0;
    // Calls of WPADControlSpeaker (the latest eight: WPADHostGetSpeakerCommand).
    uint32_t m_nSpeakerCommands = 0;
    // The speaker is on (after ON, until OFF), and it plays (after PLAY).
    bool m_bSpeakerOn = false;
    bool m_bSpeakerPlaying = false;
};

// Everything back to the start: no controller connected, no script, no
// callbacks installed or pending, recorder cleared, frame 0, no allocator.
void WPADHostReset();
// The controller of a channel (0-3); null for any other.
WPADHostPad const* WPADHostGetPad(int32_t nChannel);
// Replaces a controller's state; false for a channel outside 0-3 or a value
// out of range (nothing changes then). A connected controller whose device
// type changes queues its extension callback.
bool WPADHostSetPad(int32_t nChannel, WPADHostPad const& pad);
// The recorder of a channel; null outside 0-3.
WPADHostRecord const* WPADHostGetRecord(int32_t nChannel);
// The i-th latest speaker command of a channel (0 the latest); false when
// there is none that recent.
bool WPADHostGetSpeakerCommand(int32_t nChannel, uint32_t nBack, uint32_t* pCommand);
// Stream data taken by a channel's speaker since the last reset: packets,
// bytes, and a copy of the latest packet (its size returned; 0 when none).
uint32_t WPADHostGetStreamPackets(int32_t nChannel);
uint32_t WPADHostGetStreamBytes(int32_t nChannel);
uint16_t WPADHostGetLastStreamData(int32_t nChannel, uint8_t* pData, uint16_t nMax);
// Blocks taken from the registered allocator and not yet given back.
int32_t WPADHostGetLiveBlocks();
// Calls of WPADShutdown since the last reset.
uint32_t WPADHostGetShutdowns();
