/*
 * Lets the mixer run on its own thread and checks that frames advance unaided, during voice calls
 * too, and stand still while interrupts are disabled.
 */
#include "sdk/ax.h"

#include "tests/fixtures/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> s_nCallbacks{0};
void Count() { ++s_nCallbacks; }

TEST(AXMixerThread, MixesInRealTimeAndNeverWhileInterruptsAreDisabled)
{
    AXHostReset();
    AXHostSetMixerThread(true);
    s_nCallbacks = 0;
    // Registered before AXInit so that the first frame is counted too, which the closing equality
    // needs.
    AXRegisterCallback(Count);
    AXInit();
    EXPECT_TRUE(WaitFor([] { return AXHostGetFrameCount() >= 4; }));
    EXPECT_GE(s_nCallbacks, 1);
    // Voice set-up from this thread while the mixer runs.
    AXVPB* pVoice = AXAcquireVoice(1, nullptr, 0);
    ASSERT_NE(pVoice, nullptr);
    for (int i = 0; i < 50; ++i) {
        AXSetVoiceSrcRatio(pVoice, 1.0f + i * 0.01f);
        AXSetVoiceState(pVoice, AX_PB_STATE_RUN);
        (void)AXGetVoiceCurrentAddr(pVoice);
    }
    bool const bEnabled = OSDisableInterrupts();
    // Read only once interrupts are off, or a frame could still land after the reading.
    uint64_t const nHeld = AXHostGetFrameCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(AXHostGetFrameCount(), nHeld);
    OSRestoreInterrupts(bEnabled);
    EXPECT_TRUE(WaitFor([&] { return AXHostGetFrameCount() > nHeld; }));
    // The callback ran once per frame mixed.
    AXQuit();
    // Compared after AXQuit, as a running mixer could move either count between the two reads.
    EXPECT_EQ(static_cast<uint64_t>(s_nCallbacks), AXHostGetFrameCount());
    AXHostSetMixerThread(false);
    AXHostReset();
}

} // namespace
