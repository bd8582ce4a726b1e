/*
 * Stands in for the remotes: it holds a pad state and a command record for each channel and
 * answers the WPAD calls from them. WPADHostBeginFrame drives it, keeping the last pad, applying
 * the script records that are due or else the window's input, counting the frame and then running
 * the queued callbacks. Between frames, library calls read the pads and note their commands, and
 * host calls set pads or inspect the records. All of s_host is used without a lock and so belongs
 * to one thread; stream data has its own gate and lock because it is sent from another.
 */
#include "sdk/wpad.h"

#include "sdk/os.h"
#include "sdk/vi_window.h"
#include "sdk/wpad_host.h"
#include "sdk/wpad_script.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Bytes of a speaker's work buffer, taken from the registered allocator while
// the speaker is on.
constexpr uint32_t kSpeakerBufferSize = 1024;
// Entries queued while callbacks run count against this limit too, since the queue is emptied only
// when the pass ends.
constexpr int kMaxPending = 64;
constexpr int kSpeakerLog = 8;

// A callback put off until WPADHostRunCallbacks. A Completion carries its own function; an
// Extension leaves it null and uses the one registered for the channel when it runs.
struct Pending {
    enum Kind : uint8_t { Extension, Completion } m_kind;
    int32_t m_nChannel;
    int32_t m_nValue;
    WPADCallback m_pCompletion;
};

// One remote: what it reports, what it was told to do, and the speaker buffer it owns. The speaker
// log is a ring whose next slot is the command count modulo kSpeakerLog.
struct Channel {
    WPADHostFrameState m_state;
    WPADHostRecord m_record;
    WPADExtensionCallback m_pExtension = nullptr;
    uint32_t m_speakerLog[kSpeakerLog] = {};
    void* m_pSpeakerBuffer = nullptr;
};

struct Host {
    Channel m_channels[WPAD_MAX_CONTROLLERS];
    uint32_t m_nFrame = 0;
    std::vector<WPADScriptRecord> m_script;
    // Index of the first script record not yet applied; it only moves forward until a script is
    // loaded or the host is reset.
    size_t m_nNextRecord = 0;
    // A script was given: it alone drives the controllers, the window never.
    bool m_bScriptGiven = false;
    // The file the window's input is recorded into (null: none), and the
    // input frame that is its frame 0.
    std::FILE* m_pRecording = nullptr;
    uint32_t m_nRecordingStart = 0;
    Pending m_pending[kMaxPending];
    int m_nPending = 0;
    WPADAllocFunc m_pAlloc = nullptr;
    WPADFreeFunc m_pFree = nullptr;
    // Speaker buffers taken and not yet given back: up by one for a successful allocation, down by
    // one when the free function is called.
    int32_t m_nLiveBlocks = 0;
    uint32_t m_nShutdowns = 0;
};

Host s_host;

// The speakers' stream data, which the speaker alarm sends from its own
// thread: whether each speaker takes data (mirrored from the main thread's
// records whenever they change) and what it took.
struct StreamChannel {
    // Atomic because it is read without s_streamLock; the counters and bytes below are touched
    // under that lock.
    std::atomic<bool> m_bOpen{false};
    uint32_t m_nPackets = 0;
    uint32_t m_nBytes = 0;
    uint16_t m_nLastSize = 0;
    uint8_t m_last[WPAD_STREAM_DATA_MAX] = {};
};
StreamChannel s_stream[WPAD_MAX_CONTROLLERS];
std::mutex s_streamLock;

// Has to be called after any change to the connection or to the speaker flags, or the sending
// thread acts on an old answer. The index comes from the channel's address, so the argument must
// be an element of s_host.m_channels and not a copy.
void RefreshStreamGate(Channel const& channel)
{
    size_t const n = static_cast<size_t>(&channel - s_host.m_channels);
    s_stream[n].m_bOpen =
        channel.m_state.m_pad.m_bConnected && channel.m_record.m_bSpeakerOn && channel.m_record.m_bSpeakerPlaying;
}

Channel* Find(int32_t nChannel)
{
    if (nChannel < 0 || nChannel >= WPAD_MAX_CONTROLLERS)
        return nullptr;
    return &s_host.m_channels[nChannel];
}

// Returns false and stores nothing when the queue is full.
bool Queue(Pending const& pending)
{
    if (s_host.m_nPending == kMaxPending)
        return false;
    s_host.m_pending[s_host.m_nPending++] = pending;
    return true;
}

// A connected controller whose device type changed tells its extension
// callback at the next run of the callbacks.
void SetPad(Channel& channel, WPADHostPad const& pad)
{
    WPADHostPad& current = channel.m_state.m_pad;
    // Both states must be connected, so a remote that drops out and later returns with another
    // device type queues no notice.
    bool const bExtensionChanged =
        current.m_bConnected && pad.m_bConnected && current.m_nDeviceType != pad.m_nDeviceType;
    // The pad is replaced before the gate is refreshed below, since the gate is worked out from
    // the stored pad.
    current = pad;
    if (bExtensionChanged) {
        int32_t const nChannel = static_cast<int32_t>(&channel - s_host.m_channels);
        Queue({Pending::Extension, nChannel, static_cast<int32_t>(pad.m_nDeviceType), nullptr});
    }
    RefreshStreamGate(channel);
}

// Infinities and NaN are refused along with values outside the limits, both of which are allowed
// themselves.
bool InRange(float f, float fMin, float fMax) { return std::isfinite(f) && f >= fMin && f <= fMax; }

// Checks the whole pad before WPADHostSetPad stores any of it, so a refused pad leaves the channel
// as it was.
bool Valid(WPADHostPad const& pad)
{
    for (float f : pad.m_fStick)
        if (!InRange(f, -1.0f, 1.0f))
            return false;
    for (float f : pad.m_fPointer)
        if (!InRange(f, -1.0f, 1.0f))
            return false;
    for (int i = 0; i < 3; ++i)
        if (!InRange(pad.m_fAcc[i], -8.0f, 8.0f) || !InRange(pad.m_fNunchukAcc[i], -8.0f, 8.0f))
            return false;
    // Error codes run from WPAD_ERR_INVALID up to 0, and the buttons must fit in 16 bits.
    return InRange(pad.m_fDistance, 0.0f, 10.0f) && pad.m_nDeviceType <= 255 && pad.m_nHold <= 0xFFFF &&
        pad.m_nError >= WPAD_ERR_INVALID && pad.m_nError <= 0 && pad.m_nSpeakerResult >= WPAD_ERR_INVALID &&
        pad.m_nSpeakerResult <= 0 && pad.m_nSamples >= 1 && pad.m_nSamples <= 16;
}

// Works on a copy of the current pad, so a record changes just the fields it names and the others
// hold until a later record. The channel number is used as an index without a check and must
// already be in range.
void Apply(WPADScriptRecord const& record)
{
    Channel& channel = s_host.m_channels[record.m_nChannel];
    WPADHostPad pad = channel.m_state.m_pad;
    float const* f = record.m_fValue;
    switch (record.m_command) {
    case WPADScriptCommand::Connect:
        pad.m_bConnected = true;
        pad.m_nDeviceType = static_cast<uint32_t>(record.m_nValue);
        break;
    // Buttons, stick and device type stay as they were and show again after a reconnect.
    case WPADScriptCommand::Disconnect: pad.m_bConnected = false; break;
    case WPADScriptCommand::Hold: pad.m_nHold = static_cast<uint32_t>(record.m_nValue); break;
    case WPADScriptCommand::Stick:
        pad.m_fStick[0] = f[0];
        pad.m_fStick[1] = f[1];
        break;
    case WPADScriptCommand::Acc:
        for (int i = 0; i < 3; ++i)
            pad.m_fAcc[i] = f[i];
        break;
    case WPADScriptCommand::NunchukAcc:
        for (int i = 0; i < 3; ++i)
            pad.m_fNunchukAcc[i] = f[i];
        break;
    case WPADScriptCommand::Pointer:
        pad.m_fPointer[0] = f[0];
        pad.m_fPointer[1] = f[1];
        // Giving a position also brings the pointer back after a PointerOff; that record leaves
        // the last position in place.
        pad.m_bPointerValid = true;
        break;
    case WPADScriptCommand::PointerOff: pad.m_bPointerValid = false; break;
    case WPADScriptCommand::Distance: pad.m_fDistance = f[0]; break;
    case WPADScriptCommand::Error: pad.m_nError = record.m_nValue; break;
    case WPADScriptCommand::Busy: pad.m_bBusy = record.m_nValue != 0; break;
    case WPADScriptCommand::Battery: pad.m_bLowBattery = record.m_nValue != 0; break;
    case WPADScriptCommand::Samples: pad.m_nSamples = record.m_nValue; break;
    case WPADScriptCommand::Speaker: pad.m_nSpeakerResult = record.m_nValue; break;
    }
    // Going through SetPad is what queues the extension notice and updates the stream gate.
    SetPad(channel, pad);
}

// The hold bits as the script names them: names joined by '+' when every bit
// has one, else a hex number.
void FormatButtons(uint32_t nHold, char* pText, size_t nSize)
{
    static constexpr struct {
        char const* m_pName;
        uint32_t m_nBit;
    } kNames[] = {
        {"left", WPAD_BUTTON_LEFT}, {"right", WPAD_BUTTON_RIGHT}, {"down", WPAD_BUTTON_DOWN}, {"up", WPAD_BUTTON_UP},
        {"plus", WPAD_BUTTON_PLUS}, {"2", WPAD_BUTTON_2},         {"1", WPAD_BUTTON_1},       {"b", WPAD_BUTTON_B},
        {"a", WPAD_BUTTON_A},       {"minus", WPAD_BUTTON_MINUS}, {"z", WPAD_BUTTON_Z},       {"c", WPAD_BUTTON_C},
        {"home", WPAD_BUTTON_HOME},
    };
    if (nHold == 0) {
        std::snprintf(pText, nSize, "none");
        return;
    }
    std::string names;
    // Collects the bits that found a name. If one is left over, the joined names would lose it, so
    // the whole value is written in hex instead.
    uint32_t nNamed = 0;
    for (auto const& name : kNames) {
        if (nHold & name.m_nBit) {
            names += names.empty() ? "" : "+";
            names += name.m_pName;
            nNamed |= name.m_nBit;
        }
    }
    if (nNamed == nHold)
        std::snprintf(pText, nSize, "%s", names.c_str());
    else
        std::snprintf(pText, nSize, "0x%04x", static_cast<unsigned>(nHold));
}

// The shortest decimal that reads back as the same float, in the script's
// number form (no '+', no "nan" or "inf": the window's values are finite).
std::string FormatFloat(float f)
{
    char text[32];
    // to_chars writes no terminating zero, so the string is built from the end pointer it returns.
    auto const [pEnd, error] = std::to_chars(text, text + sizeof text, f);
    return error == std::errc() ? std::string(text, pEnd) : std::string("0");
}

// Compares the bits, so 0 and -0 count as different and a recording reproduces the sign as well.
bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Writes, as script records of the current input frame, what took the
// channel's pad from before to after; what the window drives (connection,
// device type, buttons, stick) is all a record can name.
void RecordChange(int32_t nChannel, WPADHostPad const& before, WPADHostPad const& after)
{
    // Must not be null; ApplyWindowInput calls this only while a recording is open.
    std::FILE* pFile = s_host.m_pRecording;
    // The frame is not yet counted when window input is applied, so the first one recorded is 0.
    // With a recording begun at count 120, a change in the third frame after it is written as 122
    // - 120 = 2. When played back from count 50 it applies at 52, again in the third frame.
    uint32_t const nFrame = s_host.m_nFrame - s_host.m_nRecordingStart;
    // A change of device type is written as another "connect", because that command sets both the
    // connection and the type.
    if (after.m_bConnected && (!before.m_bConnected || before.m_nDeviceType != after.m_nDeviceType)) {
        static constexpr char const* kTypes[] = {"core", "nunchuk", "classic"};
        if (after.m_nDeviceType < std::size(kTypes))
            std::fprintf(pFile, "%u %d connect %s\n", nFrame, nChannel, kTypes[after.m_nDeviceType]);
        else
            std::fprintf(pFile, "%u %d connect %u\n", nFrame, nChannel, after.m_nDeviceType);
    } else if (!after.m_bConnected && before.m_bConnected)
        std::fprintf(pFile, "%u %d disconnect\n", nFrame, nChannel);
    if (after.m_nHold != before.m_nHold) {
        char buttons[96];
        FormatButtons(after.m_nHold, buttons, sizeof buttons);
        std::fprintf(pFile, "%u %d hold %s\n", nFrame, nChannel, buttons);
    }
    // Both axes are written even when one changed, since the script's stick command sets the pair.
    if (!SameFloat(after.m_fStick[0], before.m_fStick[0]) || !SameFloat(after.m_fStick[1], before.m_fStick[1]))
        std::fprintf(pFile, "%u %d stick %s %s\n", nFrame, nChannel, FormatFloat(after.m_fStick[0]).c_str(),
                     FormatFloat(after.m_fStick[1]).c_str());
}

// With the window open and no script given, the window's keyboard drives
// remote 0 (always connected, a remote alone, whose stick its stick keys
// push) and its game controllers the
// remotes they took (with a nunchuk, the controller's left stick its stick);
// a remote without either is disconnected, keeping its device type until it
// connects again, as a script's "disconnect" does. What changed is recorded
// when a recording is on.
void ApplyWindowInput()
{
    VIHostWindowInput input;
    if (s_host.m_bScriptGiven || !VIHostGetWindowInput(&input))
        return;
    for (int32_t i = 0; i < WPAD_MAX_CONTROLLERS; ++i) {
        // The index runs to WPAD_MAX_CONTROLLERS, which must therefore not exceed
        // VI_HOST_WINDOW_CONTROLLERS.
        VIHostWindowInput::Controller const& controller = input.controllers[i];
        Channel& channel = s_host.m_channels[i];
        // Copied, because SetPad overwrites the stored pad before RecordChange compares the two.
        WPADHostPad const before = channel.m_state.m_pad;
        WPADHostPad pad = before;
        pad.m_bConnected = i == 0 || controller.bConnected;
        // Remote 0 stays connected when its game controller comes or goes, so its type switches
        // between core and nunchuk and SetPad queues an extension notice.
        if (pad.m_bConnected)
            pad.m_nDeviceType = controller.bConnected ? WPAD_DEV_NUNCHUK : WPAD_DEV_CORE;
        pad.m_nHold = (i == 0 ? input.nKeyHold : 0) | controller.nHold;
        // Remote 0's stick adds the keyboard's stick keys to the
        // controller's stick, each axis kept within -1 to 1.
        for (int nAxis = 0; nAxis < 2; ++nAxis)
            pad.m_fStick[nAxis] = i == 0 ? std::clamp(controller.fStick[nAxis] + input.fKeyStick[nAxis], -1.0f, 1.0f)
                                         : controller.fStick[nAxis];
        SetPad(channel, pad);
        if (s_host.m_pRecording)
            RecordChange(i, before, pad);
    }
    // Flushed each frame so that the file holds the input so far even if the program ends without
    // closing it.
    if (s_host.m_pRecording)
        std::fflush(s_host.m_pRecording);
}

// Needs the free function still registered, so it has to run before the allocator is cleared. A
// channel without a buffer is left alone, which lets it be called repeatedly.
void FreeSpeakerBuffer(Channel& channel)
{
    if (channel.m_pSpeakerBuffer && s_host.m_pFree) {
        s_host.m_pFree(channel.m_pSpeakerBuffer);
        --s_host.m_nLiveBlocks;
    }
    channel.m_pSpeakerBuffer = nullptr;
}

} // namespace

// The pointer leads to the live state. Writing the pad through it bypasses SetPad, so no extension
// notice is queued and the stream gate is not refreshed.
WPADHostFrameState* WPADHostGetFrameState(int32_t nChannel)
{
    Channel* pChannel = Find(nChannel);
    return pChannel ? &pChannel->m_state : nullptr;
}

// A buffer is given back through the free function registered at that moment, not the one that
// matched its allocation, so change the pair while no speaker holds a buffer.
void WPADRegisterAllocator(WPADAllocFunc pAlloc, WPADFreeFunc pFree)
{
    s_host.m_pAlloc = pAlloc;
    s_host.m_pFree = pFree;
}

// The type is written for a busy remote as well, but left untouched when none is connected.
int32_t WPADProbe(int32_t nChannel, uint32_t* pType)
{
    Channel const* pChannel = Find(nChannel);
    if (!pChannel || !pChannel->m_state.m_pad.m_bConnected)
        return WPAD_ERR_NO_CONTROLLER;
    if (pType)
        *pType = pChannel->m_state.m_pad.m_nDeviceType;
    return pChannel->m_state.m_pad.m_bBusy ? WPAD_ERR_BUSY : WPAD_ERR_NONE;
}

// Unlike a disconnect by script or WPADHostSetPad, this also turns the speaker off, stops the
// motor and returns the buffer, so nothing resumes on reconnecting. With the window driving, the
// next frame may connect the remote again; remote 0 always is. The call is counted even if the
// remote was already gone.
void WPADDisconnect(int32_t nChannel)
{
    Channel* pChannel = Find(nChannel);
    if (!pChannel)
        return;
    ++pChannel->m_record.m_nDisconnects;
    pChannel->m_state.m_pad.m_bConnected = false;
    pChannel->m_record.m_bSpeakerOn = pChannel->m_record.m_bSpeakerPlaying = false;
    pChannel->m_record.m_nMotorState = WPAD_MOTOR_STOP;
    FreeSpeakerBuffer(*pChannel);
    RefreshStreamGate(*pChannel);
}

// Counts the call and stops the motors; connections, speakers and their buffers stay as they are.
void WPADShutdown()
{
    ++s_host.m_nShutdowns;
    for (Channel& channel : s_host.m_channels)
        channel.m_record.m_nMotorState = WPAD_MOTOR_STOP;
}

// Noted whether or not a remote is connected.
void WPADSetDataFormat(int32_t nChannel, uint32_t nFormat)
{
    if (Channel* pChannel = Find(nChannel)) {
        ++pChannel->m_record.m_nFormatCommands;
        pChannel->m_record.m_nDataFormat = nFormat;
    }
}

// Null means either that no callback was set before or that the channel is out of range.
WPADExtensionCallback WPADSetExtensionCallback(int32_t nChannel, WPADExtensionCallback pCallback)
{
    Channel* pChannel = Find(nChannel);
    if (!pChannel)
        return nullptr;
    WPADExtensionCallback const pOld = pChannel->m_pExtension;
    pChannel->m_pExtension = pCallback;
    return pOld;
}

void WPADControlMotor(int32_t nChannel, uint32_t nCommand)
{
    if (Channel* pChannel = Find(nChannel)) {
        ++pChannel->m_record.m_nMotorCommands;
        // Any command other than WPAD_MOTOR_RUMBLE is recorded as a stop.
        pChannel->m_record.m_nMotorState = nCommand == WPAD_MOTOR_RUMBLE ? WPAD_MOTOR_RUMBLE : WPAD_MOTOR_STOP;
    }
}

// A null pInfo gets the same answer as a missing remote.
int32_t WPADGetInfo(int32_t nChannel, WPADInfo* pInfo)
{
    Channel const* pChannel = Find(nChannel);
    if (!pChannel || !pChannel->m_state.m_pad.m_bConnected || !pInfo)
        return WPAD_ERR_NO_CONTROLLER;
    WPADHostPad const& pad = pChannel->m_state.m_pad;
    pInfo->m_bLowBattery = pad.m_bLowBattery;
    pInfo->m_nBattery = pad.m_bLowBattery ? 1 : 4;
    pInfo->m_bSpeaker = pChannel->m_record.m_bSpeakerOn;
    // Any type other than the bare remote counts as something attached.
    pInfo->m_bAttached = pad.m_nDeviceType != WPAD_DEV_CORE;
    return WPAD_ERR_NONE;
}

// The return value says whether the command was taken, while the pad's m_nSpeakerResult goes to
// the callback. With a failing result set, the call still returns WPAD_ERR_NONE, the callback
// later gets the failure and the speaker stays as it was.
int32_t WPADControlSpeaker(int32_t nChannel, uint32_t nCommand, WPADCallback pCallback)
{
    Channel* pChannel = Find(nChannel);
    if (!pChannel)
        return WPAD_ERR_NO_CONTROLLER;
    WPADHostRecord& record = pChannel->m_record;
    // Logged and counted before any check, so refused commands can be seen through
    // WPADHostGetSpeakerCommand too.
    pChannel->m_speakerLog[record.m_nSpeakerCommands % kSpeakerLog] = nCommand;
    ++record.m_nSpeakerCommands;
    if (!pChannel->m_state.m_pad.m_bConnected)
        return WPAD_ERR_NO_CONTROLLER;
    int32_t const nResult = pChannel->m_state.m_pad.m_nSpeakerResult;
    // Queued before the speaker changes, so a full queue refuses the command with nothing half
    // done.
    if (pCallback && !Queue({Pending::Completion, nChannel, nResult, pCallback}))
        return WPAD_ERR_BUSY;
    if (nResult == WPAD_ERR_NONE) {
        switch (nCommand) {
        case WPAD_SPEAKER_ON:
            record.m_bSpeakerOn = true;
            // A second ON keeps the buffer already held. When the allocator returns null the
            // speaker is still on, and the live count does not move.
            if (!pChannel->m_pSpeakerBuffer && s_host.m_pAlloc) {
                pChannel->m_pSpeakerBuffer = s_host.m_pAlloc(kSpeakerBufferSize);
                s_host.m_nLiveBlocks += pChannel->m_pSpeakerBuffer ? 1 : 0;
            }
            break;
        case WPAD_SPEAKER_OFF:
            record.m_bSpeakerOn = record.m_bSpeakerPlaying = false;
            FreeSpeakerBuffer(*pChannel);
            break;
        // Playing needs the speaker on first; otherwise this leaves it not playing.
        case WPAD_SPEAKER_PLAY: record.m_bSpeakerPlaying = record.m_bSpeakerOn; break;
        default: break;
        }
        RefreshStreamGate(*pChannel);
    }
    return WPAD_ERR_NONE;
}

// Tests the range itself and reads just the atomic gate, so the sending thread stays out of
// s_host.
bool WPADCanSendStreamData(int32_t nChannel)
{
    return nChannel >= 0 && nChannel < WPAD_MAX_CONTROLLERS && s_stream[nChannel].m_bOpen;
}

int32_t WPADSendStreamData(int32_t nChannel, void const* pData, uint16_t nSize)
{
    // The size limit also keeps the copy below within m_last. Bad arguments are reported before
    // the channel is looked at.
    if (!pData || nSize == 0 || nSize > WPAD_STREAM_DATA_MAX)
        return WPAD_ERR_INVALID;
    if (!WPADCanSendStreamData(nChannel))
        return WPAD_ERR_NO_CONTROLLER;
    StreamChannel& stream = s_stream[nChannel];
    std::lock_guard<std::mutex> lock(s_streamLock);
    ++stream.m_nPackets;
    stream.m_nBytes += nSize;
    stream.m_nLastSize = nSize;
    std::memcpy(stream.m_last, pData, nSize);
    return WPAD_ERR_NONE;
}

// The old pads are saved before new input arrives, so m_previous and m_pad differ by this frame's
// input. A pad set by WPADHostSetPad before this call is therefore in both and shows no change.
void WPADHostBeginFrame()
{
    for (Channel& channel : s_host.m_channels) {
        channel.m_state.m_previous = channel.m_state.m_pad;
        channel.m_state.m_bRead = false;
    }
    // Stops at the first record for a later frame, so the records must be in frame order. Several
    // records for one frame are all applied, in their script order.
    while (s_host.m_nNextRecord < s_host.m_script.size() &&
           s_host.m_script[s_host.m_nNextRecord].m_nFrame <= s_host.m_nFrame)
        Apply(s_host.m_script[s_host.m_nNextRecord++]);
    ApplyWindowInput();
    // Counted before the callbacks run, so WPADHostGetFrame already gives them the next frame's
    // number.
    ++s_host.m_nFrame;
    WPADHostRunCallbacks();
}

uint32_t WPADHostGetFrame() { return s_host.m_nFrame; }

void WPADHostRunCallbacks()
{
    // Callbacks may queue more (a completion that sends the next command);
    // those run in this pass too, after the ones before them.
    for (int i = 0; i < s_host.m_nPending; ++i) {
        // Taken by value, since the callback may reset the host and queue something new into this
        // slot.
        Pending const pending = s_host.m_pending[i];
        if (pending.m_kind == Pending::Extension) {
            // Looked up now, so a callback registered after the change is still told, and one
            // removed since is not called.
            if (WPADExtensionCallback pCallback = s_host.m_channels[pending.m_nChannel].m_pExtension)
                pCallback(pending.m_nChannel, pending.m_nValue);
        } else {
            pending.m_pCompletion(pending.m_nChannel, pending.m_nValue);
        }
    }
    s_host.m_nPending = 0;
}

// Replaces any current script, dropping its unapplied records. Frames are shifted by the current
// count: a record for frame 5 loaded at count 100 applies at 105. A sum past UINT32_MAX is held
// there instead of wrapping round to an early frame.
bool WPADHostLoadScriptText(char const* pText, size_t nSize, uint32_t* pLine, char const** ppWhy)
{
    // Read into a local list first, so a script that fails to load leaves the present one running.
    std::vector<WPADScriptRecord> records;
    if (!WPADScriptRead(pText, nSize, &records, pLine, ppWhy))
        return false;
    s_host.m_script = std::move(records);
    s_host.m_nNextRecord = 0;
    // Set even when the script has no records, and it stays set after the last one, so the window
    // does not take over.
    s_host.m_bScriptGiven = true;
    // A script counts its frames from the next one.
    for (WPADScriptRecord& record : s_host.m_script)
        record.m_nFrame =
            record.m_nFrame > UINT32_MAX - s_host.m_nFrame ? UINT32_MAX : record.m_nFrame + s_host.m_nFrame;
    return true;
}

bool WPADHostLoadScriptFile(char const* pHostPath, uint32_t* pLine, char const** ppWhy)
{
    if (pLine)
        *pLine = 0;
    std::ifstream in(pHostPath ? pHostPath : "", std::ios::binary);
    if (!in) {
        if (ppWhy)
            *ppWhy = "the file cannot be read";
        return false;
    }
    // Opened as binary, so the reader gets the file's line endings unchanged.
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return WPADHostLoadScriptText(text.data(), text.size(), pLine, ppWhy);
}

void WPADHostReportScriptError(char const* pSource, uint32_t nLine, char const* pWhy)
{
    if (nLine == 0)
        OSHostReport("%s: %s: name a readable input script", pSource, pWhy ? pWhy : "the script did not load");
    else
        OSHostReport("%s line %u: %s; the script is not used", pSource, nLine, pWhy ? pWhy : "a bad record");
}

// An open recording is closed first, so when the new file cannot be opened no recording is running
// at all.
bool WPADHostRecordScript(char const* pHostPath)
{
    WPADHostStopRecording();
    s_host.m_pRecording = std::fopen(pHostPath ? pHostPath : "", "w");
    if (!s_host.m_pRecording)
        return false;
    s_host.m_nRecordingStart = s_host.m_nFrame;
    std::fputs("# The remotes as the window drove them, frame by frame.\n", s_host.m_pRecording);
    std::fflush(s_host.m_pRecording);
    return true;
}

void WPADHostStopRecording()
{
    if (s_host.m_pRecording)
        std::fclose(s_host.m_pRecording);
    // Cleared so that a second stop does nothing and ApplyWindowInput no longer writes.
    s_host.m_pRecording = nullptr;
}

// The order matters: buffers go back while the channels still point to them and m_pFree is still
// set. Callbacks waiting in the queue are dropped without being called.
void WPADHostReset()
{
    WPADHostStopRecording();
    for (Channel& channel : s_host.m_channels)
        FreeSpeakerBuffer(channel);
    for (Channel& channel : s_host.m_channels)
        channel = Channel();
    {
        std::lock_guard<std::mutex> lock(s_streamLock);
        for (StreamChannel& stream : s_stream) {
            stream.m_bOpen = false;
            stream.m_nPackets = stream.m_nBytes = 0;
            // The old bytes in m_last may stay, because a size of 0 makes
            // WPADHostGetLastStreamData copy none of them.
            stream.m_nLastSize = 0;
        }
    }
    s_host.m_nFrame = 0;
    s_host.m_script.clear();
    s_host.m_nNextRecord = 0;
    s_host.m_bScriptGiven = false;
    s_host.m_nPending = 0;
    s_host.m_pAlloc = nullptr;
    s_host.m_pFree = nullptr;
    s_host.m_nLiveBlocks = 0;
    s_host.m_nShutdowns = 0;
}

// Points to the live pad, so what it shows changes with later frames.
WPADHostPad const* WPADHostGetPad(int32_t nChannel)
{
    Channel const* pChannel = Find(nChannel);
    return pChannel ? &pChannel->m_state.m_pad : nullptr;
}

bool WPADHostSetPad(int32_t nChannel, WPADHostPad const& pad)
{
    Channel* pChannel = Find(nChannel);
    if (!pChannel || !Valid(pad))
        return false;
    SetPad(*pChannel, pad);
    return true;
}

WPADHostRecord const* WPADHostGetRecord(int32_t nChannel)
{
    Channel const* pChannel = Find(nChannel);
    return pChannel ? &pChannel->m_record : nullptr;
}

// nBack 0 is the latest command. After 10 commands, the latest is in slot 9 % 8 = 1 and nBack 7,
// the oldest still kept, in slot 2. False when that many were not sent or the ring has overwritten
// it; pCommand must not be null.
bool WPADHostGetSpeakerCommand(int32_t nChannel, uint32_t nBack, uint32_t* pCommand)
{
    Channel const* pChannel = Find(nChannel);
    if (!pChannel || nBack >= kSpeakerLog || nBack >= pChannel->m_record.m_nSpeakerCommands)
        return false;
    *pCommand = pChannel->m_speakerLog[(pChannel->m_record.m_nSpeakerCommands - 1 - nBack) % kSpeakerLog];
    return true;
}

int32_t WPADHostGetLiveBlocks() { return s_host.m_nLiveBlocks; }

uint32_t WPADHostGetShutdowns() { return s_host.m_nShutdowns; }

uint32_t WPADHostGetStreamPackets(int32_t nChannel)
{
    if (nChannel < 0 || nChannel >= WPAD_MAX_CONTROLLERS)
        return 0;
    // The lock is needed because a packet may be arriving from the sending thread.
    std::lock_guard<std::mutex> lock(s_streamLock);
    return s_stream[nChannel].m_nPackets;
}

uint32_t WPADHostGetStreamBytes(int32_t nChannel)
{
    if (nChannel < 0 || nChannel >= WPAD_MAX_CONTROLLERS)
        return 0;
    std::lock_guard<std::mutex> lock(s_streamLock);
    return s_stream[nChannel].m_nBytes;
}

// Returns the packet's full size even when less was copied: for a packet of 10 bytes and nMax 4,
// it copies 4 and returns 10.
uint16_t WPADHostGetLastStreamData(int32_t nChannel, uint8_t* pData, uint16_t nMax)
{
    if (nChannel < 0 || nChannel >= WPAD_MAX_CONTROLLERS || !pData)
        return 0;
    std::lock_guard<std::mutex> lock(s_streamLock);
    StreamChannel const& stream = s_stream[nChannel];
    uint16_t const nSize = stream.m_nLastSize < nMax ? stream.m_nLastSize : nMax;
    std::memcpy(pData, stream.m_last, nSize);
    return stream.m_nLastSize;
}
