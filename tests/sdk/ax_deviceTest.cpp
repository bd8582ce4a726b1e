// The sound device under SDL2's dummy audio driver: the program's window
// option opens it and the mix is queued on it frame by frame, never more
// than a quarter of a second ahead; a headless run never opens it; a device
// that cannot open leaves the mix going.
#include "sdk/ax.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#if defined(ENGINE_HAVE_SDL2)
#include <SDL.h>
#endif

namespace {

class AXDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        AXHostReset();
        AXHostSetMixerThread(false);
    }
    void TearDown() override
    {
        AXHostReset();
        AXHostSetMixerThread(true);
        unsetenv("SDL_AUDIODRIVER");
    }
};

#if defined(ENGINE_HAVE_SDL2)

TEST_F(AXDeviceTest, TheWindowsRunPlaysTheMixOnTheDevice)
{
    char const* headless[] = {"game", "--vi-save-frames=1:frames"};
    ASSERT_TRUE(AXHostLoad(2, headless));
    AXInit();
    AXHostMixFrames(4);
    EXPECT_EQ(AXHostGetDeviceFrames(), 0u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a headless run opens no device";
    AXQuit();

    char const* window[] = {"game", "--vi-window"};
    ASSERT_TRUE(AXHostLoad(2, window));
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    AXInit();
    EXPECT_EQ(AXHostMixFrames(10), 10u);
    EXPECT_EQ(AXHostGetDeviceFrames(), 10u);
    // Two seconds mixed at once: the device takes about a quarter of a
    // second of them (50 frames), however fast its driver plays.
    AXHostMixFrames(400);
    EXPECT_GE(AXHostGetDeviceFrames(), 50u);
    EXPECT_LT(AXHostGetDeviceFrames(), 200u);
    EXPECT_EQ(AXHostGetFrameCount(), 410u) << "every frame is still mixed";

    AXHostSetSoundDevice(false);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "closed";
    AXHostMixFrames(2);
    EXPECT_EQ(AXHostGetDeviceFrames(), 0u);
}

TEST_F(AXDeviceTest, ADeviceThatCannotOpenLeavesTheMixGoing)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    AXHostSetSoundDevice(true);
    AXHostSetSoundDevice(true);
    std::string const err = testing::internal::GetCapturedStderr();
    size_t const nAt = err.find(": no sound device (");
    EXPECT_NE(nAt, std::string::npos) << err;
    EXPECT_EQ(err.find(": no sound device (", nAt + 1), std::string::npos) << "said once";
    AXInit();
    EXPECT_EQ(AXHostMixFrames(3), 3u);
    EXPECT_EQ(AXHostGetDeviceFrames(), 0u);
}

#else

TEST_F(AXDeviceTest, WithoutSdl2NoDeviceOpensAndTheMixGoesOn)
{
    testing::internal::CaptureStderr();
    AXHostSetSoundDevice(true);
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no SDL2"), std::string::npos) << err;
    AXInit();
    EXPECT_EQ(AXHostMixFrames(3), 3u);
    EXPECT_EQ(AXHostGetDeviceFrames(), 0u);
}

#endif

} // namespace
