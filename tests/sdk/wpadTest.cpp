/*
 * Drives the controller calls from short text scripts and checks what they report. A script line
 * gives a frame, a channel and a command, and WPADHostBeginFrame applies the lines due at its
 * frame; probes, sample reads and the host getters then show the outcome. Speaker and extension
 * callbacks wait in a queue until a frame begins or WPADHostRunCallbacks is called. The state
 * behind these calls is global to the process, so the order of load, frame and read matters and
 * the fixture resets it around each test.
 */
#include "sdk/kpad.h"
#include "sdk/wpad.h"

#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Callbacks here are plain function pointers with no user argument, so they cannot reach the
// fixture object; whatever they log goes through static members.
class WPADTest : public testing::Test {
protected:
    void SetUp() override
    {
        WPADHostReset();
        KPADReset();
        // The list is static and outlives the fixture object made for each test, so entries of an
        // earlier test would otherwise show up in a later comparison.
        s_calls.clear();
    }
    void TearDown() override { WPADHostReset(); }

    static bool Load(std::string const& text) { return WPADHostLoadScriptText(text.data(), text.size()); }

    // One callback run: 'e' is an extension change with the device type as value, 'o' and 'p' are
    // the completions of speaker on and play with their result. The defaulted comparison lets
    // whole lists be compared at once.
    struct Call {
        char m_kind;
        int32_t m_nChannel;
        int32_t m_nValue;
        bool operator==(Call const&) const = default;
    };
    static inline std::vector<Call> s_calls;
    static void OnExtension(int32_t nChannel, int32_t nType) { s_calls.push_back({'e', nChannel, nType}); }
    // Sends the play command whatever nResult says, so a failed switch-on is also followed by a
    // play command.
    static void OnSpeakerOn(int32_t nChannel, int32_t nResult)
    {
        s_calls.push_back({'o', nChannel, nResult});
        // A completion may send the next command, as the input service does.
        WPADControlSpeaker(nChannel, WPAD_SPEAKER_PLAY, OnSpeakerPlay);
    }
    // Ends the chain: it only logs and sends nothing more.
    static void OnSpeakerPlay(int32_t nChannel, int32_t nResult) { s_calls.push_back({'p', nChannel, nResult}); }
};

TEST_F(WPADTest, AScriptConnectsPressesAndDisconnectsAController)
{
    ASSERT_TRUE(Load("0 1 connect nunchuk\n"
                     "1 1 hold a+b\n"
                     "1 1 stick 0.5 -1\n"
                     "3 1 disconnect\n"));
    uint32_t nType = 99;
    // Loading applies nothing by itself; even a record for frame 0 waits for the first
    // WPADHostBeginFrame.
    EXPECT_EQ(WPADProbe(1, &nType), WPAD_ERR_NO_CONTROLLER);

    WPADHostBeginFrame(); // frame 0
    EXPECT_EQ(WPADProbe(1, &nType), WPAD_ERR_NONE);
    EXPECT_EQ(nType, WPAD_DEV_NUNCHUK);
    EXPECT_EQ(WPADProbe(0, &nType), WPAD_ERR_NO_CONTROLLER);
    KPADStatus samples[KPAD_MAX_READ_BUFS];
    // One sample per frame is what a pad gives when its script has no samples command.
    ASSERT_EQ(KPADRead(1, samples, KPAD_MAX_READ_BUFS), 1);
    EXPECT_EQ(samples[0].m_nHold, 0u);
    EXPECT_EQ(samples[0].m_nError, WPAD_ERR_NONE);
    // The frame's samples come once.
    EXPECT_EQ(KPADRead(1, samples, KPAD_MAX_READ_BUFS), 0);

    WPADHostBeginFrame(); // frame 1
    ASSERT_EQ(KPADRead(1, samples, KPAD_MAX_READ_BUFS), 1);
    EXPECT_EQ(samples[0].m_nHold, WPAD_BUTTON_A | WPAD_BUTTON_B);
    EXPECT_FLOAT_EQ(samples[0].m_stick.x, 0.5f);
    EXPECT_FLOAT_EQ(samples[0].m_stick.y, -1.0f);

    WPADHostBeginFrame(); // frame 2: nothing new, the state holds
    ASSERT_EQ(KPADRead(1, samples, KPAD_MAX_READ_BUFS), 1);
    EXPECT_EQ(samples[0].m_nHold, WPAD_BUTTON_A | WPAD_BUTTON_B);

    WPADHostBeginFrame(); // frame 3
    EXPECT_EQ(WPADProbe(1, &nType), WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(KPADRead(1, samples, KPAD_MAX_READ_BUFS), 0);
    // The counter holds the number of frames begun, so after frames 0 to 3 it reads 4.
    EXPECT_EQ(WPADHostGetFrame(), 4u);
}

TEST_F(WPADTest, SamplesAreSpacedFromTheLastFrameNewestFirst)
{
    ASSERT_TRUE(Load("0 0 connect core\n"
                     "0 0 samples 4\n"
                     "0 0 acc 0 -1 0\n"
                     "0 0 dist 1\n"
                     "1 0 acc 0 -3 0\n"
                     "1 0 dist 2\n"));
    KPADStatus samples[KPAD_MAX_READ_BUFS];
    WPADHostBeginFrame();
    ASSERT_EQ(KPADRead(0, samples, KPAD_MAX_READ_BUFS), 4);
    WPADHostBeginFrame();
    ASSERT_EQ(KPADRead(0, samples, 3), 3) << "a read takes no more than the buffer holds";
    WPADHostBeginFrame();
    // Four samples come back and all of them belong to frame 2: the one that the read of three
    // left behind in frame 1 does not turn up here.
    ASSERT_EQ(KPADRead(0, samples, KPAD_MAX_READ_BUFS), 4);
    // Frame 2 holds what frame 1 set: every sample equal, no speed.
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(samples[k].m_acc.y, -3.0f);
        EXPECT_FLOAT_EQ(samples[k].m_fAccSpeed, 0.0f);
    }

    WPADHostReset();
    // Frame 0 sets no acc this time, so the movement starts from the pad's own resting value, -1
    // on y. The frame numbers count from 0 again after the reset.
    ASSERT_TRUE(Load("0 0 connect core\n0 0 samples 4\n0 0 dist 1\n1 0 dist 2\n1 0 acc 0 -3 0\n"));
    WPADHostBeginFrame();
    KPADRead(0, samples, KPAD_MAX_READ_BUFS);
    WPADHostBeginFrame();
    ASSERT_EQ(KPADRead(0, samples, KPAD_MAX_READ_BUFS), 4);
    // The way from -1 to -3 is cut into four equal steps of 0.5, giving -1.5, -2, -2.5 and -3 in
    // time order; the buffer holds them newest first, so index 0 is the value the script set.
    float const expected[4] = {-3.0f, -2.5f, -2.0f, -1.5f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(samples[k].m_acc.y, expected[k]) << k;
        // The value is the length of the acceleration vector; x and z are 0, so it is y without
        // its sign.
        EXPECT_FLOAT_EQ(samples[k].m_fAccValue, -expected[k]) << k;
        // Speed is the change from the sample before. The oldest one is measured against the
        // previous frame's last: 1.5 - 1 = 0.5, the same as inside the frame.
        EXPECT_FLOAT_EQ(samples[k].m_fAccSpeed, 0.5f) << k;
        // Distance goes from 1 to 2 in four steps, 0.25 each.
        EXPECT_FLOAT_EQ(samples[k].m_fDistSpeed, 0.25f) << k;
    }
    EXPECT_FLOAT_EQ(samples[0].m_fDist, 2.0f);
}

TEST_F(WPADTest, ErrorsBusyAndBatteryReachTheCalls)
{
    ASSERT_TRUE(Load("0 2 connect classic\n0 2 error -3\n0 2 busy 1\n0 2 battery low\n1 2 busy 0\n"));
    WPADHostBeginFrame();
    uint32_t nType = 0;
    // Busy and error travel separately: the probe reports busy and still fills in the type, while
    // the scripted error -3 arrives in the sample.
    EXPECT_EQ(WPADProbe(2, &nType), WPAD_ERR_BUSY);
    EXPECT_EQ(nType, WPAD_DEV_CLASSIC);
    KPADStatus sample;
    ASSERT_EQ(KPADRead(2, &sample, 1), 1);
    EXPECT_EQ(sample.m_nError, WPAD_ERR_TRANSFER);
    WPADInfo info{};
    ASSERT_EQ(WPADGetInfo(2, &info), WPAD_ERR_NONE);
    EXPECT_TRUE(info.m_bLowBattery);
    EXPECT_TRUE(info.m_bAttached);
    EXPECT_EQ(WPADGetInfo(0, &info), WPAD_ERR_NO_CONTROLLER);
    WPADHostBeginFrame();
    // Only busy was cleared; error -3 still stands in the script, yet the probe succeeds. The type
    // pointer may be null.
    EXPECT_EQ(WPADProbe(2, nullptr), WPAD_ERR_NONE);
    EXPECT_EQ(WPADProbe(4, nullptr), WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(KPADRead(-1, &sample, 1), 0);
}

TEST_F(WPADTest, CallbacksRunAtTheFrameInTheOrderOfTheirCauses)
{
    ASSERT_TRUE(Load("0 0 connect core\n1 0 connect nunchuk\n"));
    WPADHostBeginFrame();
    // The setter returns the callback that was registered before: null at first, then the function
    // itself.
    EXPECT_EQ(WPADSetExtensionCallback(0, OnExtension), nullptr);
    EXPECT_EQ(WPADSetExtensionCallback(0, OnExtension), &OnExtension);
    EXPECT_EQ(WPADControlSpeaker(0, WPAD_SPEAKER_ON, OnSpeakerOn), WPAD_ERR_NONE);
    EXPECT_TRUE(s_calls.empty()) << "no callback runs inside the call that caused it";
    WPADHostBeginFrame();
    // Switch-on was queued before the frame, the nunchuk's arrival by the frame itself, and play
    // by OnSpeakerOn while the queue was running. Play therefore lands behind the extension
    // change, but still runs within the same frame.
    std::vector<Call> const expected = {{'o', 0, 0}, {'e', 0, 1}, {'p', 0, 0}};
    EXPECT_EQ(s_calls, expected);
    WPADHostRecord const& record = *WPADHostGetRecord(0);
    EXPECT_TRUE(record.m_bSpeakerOn);
    EXPECT_TRUE(record.m_bSpeakerPlaying);
    uint32_t nCommand = 0;
    // Index 0 is the latest command and higher indexes go back in time; two were sent, so index 2
    // has nothing.
    ASSERT_TRUE(WPADHostGetSpeakerCommand(0, 0, &nCommand));
    EXPECT_EQ(nCommand, WPAD_SPEAKER_PLAY);
    ASSERT_TRUE(WPADHostGetSpeakerCommand(0, 1, &nCommand));
    EXPECT_EQ(nCommand, WPAD_SPEAKER_ON);
    EXPECT_FALSE(WPADHostGetSpeakerCommand(0, 2, &nCommand));

    // A failing speaker completes with its error and switches nothing on.
    s_calls.clear();
    ASSERT_TRUE(Load("0 1 connect core\n0 1 speaker -3\n"));
    WPADHostBeginFrame();
    WPADControlSpeaker(1, WPAD_SPEAKER_ON, OnSpeakerOn);
    WPADHostRunCallbacks();
    // Only the first entry is compared, because OnSpeakerOn goes on to send a play command that
    // can add its own.
    EXPECT_EQ(s_calls.front(), (Call{'o', 1, WPAD_ERR_TRANSFER}));
    EXPECT_FALSE(WPADHostGetRecord(1)->m_bSpeakerOn);
    EXPECT_EQ(WPADControlSpeaker(3, WPAD_SPEAKER_ON, OnSpeakerOn), WPAD_ERR_NO_CONTROLLER);
}

// Allocations minus frees, not a total: 1 means one buffer is out, 0 that all came back, and a
// negative number would reveal a free too many.
int s_nAllocs = 0;
void* CountingAlloc(uint32_t nSize)
{
    ++s_nAllocs;
    return std::malloc(nSize);
}
int32_t CountingFree(void* p)
{
    --s_nAllocs;
    std::free(p);
    return 1;
}

TEST_F(WPADTest, ASpeakerHoldsItsBufferFromTheAllocatorWhileOn)
{
    // Must come before the speaker is switched on, since that call takes the buffer at once,
    // without waiting for a frame.
    WPADRegisterAllocator(CountingAlloc, CountingFree);
    ASSERT_TRUE(Load("0 0 connect core\n"));
    WPADHostBeginFrame();
    WPADControlSpeaker(0, WPAD_SPEAKER_ON, nullptr);
    EXPECT_EQ(s_nAllocs, 1);
    EXPECT_EQ(WPADHostGetLiveBlocks(), 1);
    WPADControlSpeaker(0, WPAD_SPEAKER_OFF, nullptr);
    EXPECT_EQ(s_nAllocs, 0);
    // Switched on again so that the disconnect below has a buffer to give back.
    WPADControlSpeaker(0, WPAD_SPEAKER_ON, nullptr);
    WPADDisconnect(0);
    EXPECT_EQ(s_nAllocs, 0) << "a disconnected speaker gives its buffer back";
    EXPECT_EQ(WPADHostGetRecord(0)->m_nDisconnects, 1u);
    EXPECT_EQ(WPADProbe(0, nullptr), WPAD_ERR_NO_CONTROLLER);
    WPADHostBeginFrame();
    EXPECT_EQ(WPADProbe(0, nullptr), WPAD_ERR_NO_CONTROLLER) << "it stays away until it connects again";
}

TEST_F(WPADTest, SpeakerTakesStreamDataOnlyWhileOnAndPlaying)
{
    uint8_t const packet[WPAD_STREAM_DATA_MAX] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_FALSE(WPADCanSendStreamData(1));
    EXPECT_EQ(WPADSendStreamData(1, packet, 20), WPAD_ERR_NO_CONTROLLER);
    ASSERT_TRUE(Load("0 1 connect core\n"));
    WPADHostBeginFrame();
    EXPECT_FALSE(WPADCanSendStreamData(1)) << "connected, speaker off";
    WPADControlSpeaker(1, WPAD_SPEAKER_ON, nullptr);
    EXPECT_FALSE(WPADCanSendStreamData(1)) << "on, not playing";
    WPADControlSpeaker(1, WPAD_SPEAKER_PLAY, nullptr);
    EXPECT_TRUE(WPADCanSendStreamData(1));
    EXPECT_FALSE(WPADCanSendStreamData(0));
    EXPECT_FALSE(WPADCanSendStreamData(4));

    EXPECT_EQ(WPADSendStreamData(1, packet, 20), WPAD_ERR_NONE);
    EXPECT_EQ(WPADSendStreamData(1, packet, 5), WPAD_ERR_NONE);
    EXPECT_EQ(WPADSendStreamData(1, packet, 21), WPAD_ERR_INVALID);
    EXPECT_EQ(WPADSendStreamData(1, packet, 0), WPAD_ERR_INVALID);
    EXPECT_EQ(WPADSendStreamData(1, nullptr, 20), WPAD_ERR_INVALID);
    EXPECT_EQ(WPADHostGetStreamPackets(1), 2u);
    // Only the two accepted packets count, 20 + 5 bytes; the refused lengths 21 and 0 and the null
    // data leave both counters alone.
    EXPECT_EQ(WPADHostGetStreamBytes(1), 25u);
    uint8_t last[WPAD_STREAM_DATA_MAX] = {};
    // Returns the length of the latest packet, not the size of the buffer passed in.
    EXPECT_EQ(WPADHostGetLastStreamData(1, last, sizeof(last)), 5);
    EXPECT_EQ(std::vector<uint8_t>(last, last + 5), std::vector<uint8_t>(packet, packet + 5));

    WPADDisconnect(1);
    EXPECT_FALSE(WPADCanSendStreamData(1)) << "a disconnected speaker takes nothing";
    EXPECT_EQ(WPADSendStreamData(1, packet, 20), WPAD_ERR_NO_CONTROLLER);
    WPADHostReset();
    EXPECT_EQ(WPADHostGetStreamPackets(1), 0u);
}

TEST_F(WPADTest, MotorFormatAndParametersAreRecorded)
{
    // No script is loaded, so no controller is connected; motor commands and settings are recorded
    // all the same.
    WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
    WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
    EXPECT_EQ(WPADHostGetRecord(0)->m_nMotorState, WPAD_MOTOR_RUMBLE);
    WPADControlMotor(0, WPAD_MOTOR_STOP);
    // Each command counts, also the repeated rumble that changed nothing: rumble, rumble, stop.
    EXPECT_EQ(WPADHostGetRecord(0)->m_nMotorCommands, 3u);
    EXPECT_EQ(WPADHostGetRecord(0)->m_nMotorState, WPAD_MOTOR_STOP);
    WPADSetDataFormat(3, WPAD_FMT_ACC_POINTER);
    EXPECT_EQ(WPADHostGetRecord(3)->m_nDataFormat, WPAD_FMT_ACC_POINTER);
    EXPECT_EQ(WPADHostGetRecord(4), nullptr);
    KPADSetPosParam(2, 0.05f, 0.8f);
    KPADEnableDPD(2);
    EXPECT_FLOAT_EQ(KPADHostGetParams(2)->m_fPos[1], 0.8f);
    EXPECT_TRUE(KPADHostGetParams(2)->m_bPointerOn);
    EXPECT_EQ(KPADHostGetParams(-1), nullptr);
}

TEST_F(WPADTest, ShutdownStopsEveryMotorAndIsCounted)
{
    WPADControlMotor(1, WPAD_MOTOR_RUMBLE);
    WPADControlMotor(3, WPAD_MOTOR_RUMBLE);
    EXPECT_EQ(WPADHostGetShutdowns(), 0u);
    WPADShutdown();
    EXPECT_EQ(WPADHostGetShutdowns(), 1u);
    for (int32_t i = 0; i < WPAD_MAX_CONTROLLERS; ++i)
        EXPECT_EQ(WPADHostGetRecord(i)->m_nMotorState, WPAD_MOTOR_STOP) << i;
    WPADHostReset();
    EXPECT_EQ(WPADHostGetShutdowns(), 0u);
}

TEST_F(WPADTest, TheTestFaceRefusesValuesOutOfRange)
{
    WPADHostPad pad;
    pad.m_bConnected = true;
    // Gives NaN, for which every ordered comparison is false; a range check written as "below -1
    // or above 1" would let it through.
    pad.m_fStick[0] = 0.0f / 0.0f;
    EXPECT_FALSE(WPADHostSetPad(0, pad));
    pad.m_fStick[0] = 1.0f;
    pad.m_nSamples = 0;
    EXPECT_FALSE(WPADHostSetPad(0, pad));
    pad.m_nSamples = 2;
    // The pad itself is valid by now, so only channel 4 can be the reason for the refusal.
    EXPECT_FALSE(WPADHostSetPad(4, pad));
    EXPECT_TRUE(WPADHostSetPad(0, pad));
    // A pad set directly counts at once; no frame has begun in this test.
    EXPECT_EQ(WPADProbe(0, nullptr), WPAD_ERR_NONE);
}

TEST_F(WPADTest, KPADInitLoadsTheScriptTheEnvironmentNames)
{
    TempDir dir;
    std::string const path = (dir.Path() / "input.txt").string();
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // KPADInit reads it.
    std::ofstream(path) << "0 3 connect classic\n";
    setenv("ENGINE_INPUT_SCRIPT", path.c_str(), 1);
    KPADInit();
    // The variable belongs to the whole process and must not reach a later KPADInit, whose script
    // path would lie in a deleted directory.
    unsetenv("ENGINE_INPUT_SCRIPT");
    WPADHostBeginFrame();
    uint32_t nType = 0;
    EXPECT_EQ(WPADProbe(3, &nType), WPAD_ERR_NONE);
    EXPECT_EQ(nType, WPAD_DEV_CLASSIC);

    uint32_t nLine = 0;
    // Opening the file again empties it first. The second line is the bad one, as a stick value of
    // 2 lies outside -1 to 1.
    std::ofstream(path) << "0 3 connect core\n0 3 stick 2 0\n";
    EXPECT_FALSE(WPADHostLoadScriptFile(path.c_str(), &nLine));
    EXPECT_EQ(nLine, 2u);
    EXPECT_FALSE(WPADHostLoadScriptFile((dir.Path() / "missing").c_str()));
}

} // namespace
