// The video interface's window, under SDL2's offscreen driver: frames
// presented are shown one pixel for one, the window follows the mode's size,
// a black screen shows black, the close box presses the power button, and a
// window that cannot open leaves the run going.
#include "sdk/vi_window.h"

#include "sdk/gx.h"
#include "sdk/gx/DisplayCopy.h"
#include "sdk/os.h"
#include "sdk/vi.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <vector>

#if defined(ENGINE_HAVE_SDL2)
#include <SDL.h>
#endif

namespace {

class VIWindowTest : public testing::Test {
protected:
    static constexpr uint16_t kWidth = 24, kLines = 8;

    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        VIHostReset();
        VIHostSetVirtualRetrace(true);
        mode.fbWidth = kWidth;
        mode.efbHeight = mode.xfbHeight = mode.viHeight = kLines;
        VIInit();
        VIConfigure(&mode);
        VISetBlack(false);
        // Left half white, right half a red pair, as the display copy
        // writes them.
        for (auto& buffer : buffers) {
            buffer.assign(GXHostGetXfbStride(kWidth) * kLines, 0);
            for (uint32_t y = 0; y < kLines; ++y)
                for (uint32_t x = 0; x < kWidth; x += 2) {
                    GXColor const c = x < kWidth / 2 ? GXColor{255, 255, 255, 255} : GXColor{255, 0, 0, 255};
                    GXHostRgbToYuv422(c, c, &buffer[y * GXHostGetXfbStride(kWidth) + 2 * x]);
                }
        }
    }
    void TearDown() override
    {
        VIHostReset();
        VIHostSetVirtualRetrace(false);
        OSSetPowerCallback(nullptr);
        unsetenv("SDL_VIDEODRIVER");
    }

    void Present()
    {
        VISetNextFrameBuffer(buffers[++nNext % 2].data());
        VIFlush();
    }
    static std::array<int, 3> WindowPixel(uint32_t x, uint32_t y)
    {
        uint8_t rgb[3] = {};
        EXPECT_TRUE(VIHostGetWindowPixel(x, y, rgb)) << x << ", " << y;
        return {rgb[0], rgb[1], rgb[2]};
    }

    GXRenderModeObj mode{};
    std::vector<uint8_t> buffers[2];
    int nNext = 0;
};

#if defined(ENGINE_HAVE_SDL2)

std::atomic<int> s_nPowerPresses{0};
void OnPower() { ++s_nPowerPresses; }

TEST_F(VIWindowTest, PresentedFramesAreShownInAWindowOfTheModesSize)
{
    char const* argv[] = {"game", "--vi-window"};
    ASSERT_TRUE(VIHostLoad(2, argv));
    EXPECT_FALSE(VIHostIsWindowOpen()) << "it opens with the first frame";
    Present();
    ASSERT_TRUE(VIHostIsWindowOpen());
    EXPECT_EQ(VIHostGetWindowFrameCount(), 1u);
    // White and the red pair's round trip (255, 1, 0).
    EXPECT_EQ(WindowPixel(0, 0), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(WindowPixel(kWidth - 1, kLines - 1), (std::array<int, 3>{255, 1, 0}));
    uint8_t rgb[3];
    EXPECT_FALSE(VIHostGetWindowPixel(kWidth, 0, rgb)) << "the window is the frame's size";

    VISetBlack(true);
    Present();
    EXPECT_EQ(VIHostGetWindowFrameCount(), 2u);
    EXPECT_EQ(WindowPixel(0, 0), (std::array<int, 3>{0, 0, 0})) << "a black screen shows black";

    // A flush that shows no new buffer shows nothing new.
    VIFlush();
    EXPECT_EQ(VIHostGetWindowFrameCount(), 2u);

    // A mode of another size resizes the window.
    GXRenderModeObj wide = mode;
    wide.fbWidth = 32;
    wide.xfbHeight = 4;
    std::vector<uint8_t> buffer(GXHostGetXfbStride(32) * 4);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = (i & 1) ? 128 : 235; // white
    VIConfigure(&wide);
    VISetBlack(false);
    VISetNextFrameBuffer(buffer.data());
    VIFlush();
    EXPECT_EQ(WindowPixel(31, 3), (std::array<int, 3>{255, 255, 255}));
    EXPECT_FALSE(VIHostGetWindowPixel(0, 4, rgb));

    VIHostSetWindow(false);
    EXPECT_FALSE(VIHostIsWindowOpen());
}

TEST_F(VIWindowTest, TheCloseBoxPressesThePowerButton)
{
    OSSetPowerCallback(&OnPower);
    s_nPowerPresses = 0;
    VIHostSetWindow(true);
    Present();
    ASSERT_TRUE(VIHostIsWindowOpen());
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    Present();
    EXPECT_EQ(s_nPowerPresses.load(), 1);
    Present();
    EXPECT_EQ(s_nPowerPresses.load(), 1) << "once a close";
}

TEST_F(VIWindowTest, AWindowThatCannotOpenLeavesTheRunGoing)
{
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    VIHostSetWindow(true);
    testing::internal::CaptureStderr();
    Present();
    Present();
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(VIHostIsWindowOpen());
    EXPECT_EQ(VIHostGetFrameCount(), 2u) << "frames are still presented";
    EXPECT_EQ(err.find("vi: no window"), 0u) << err;
    EXPECT_EQ(err.find("vi: no window", 1), std::string::npos) << "said once";
}

#else

TEST_F(VIWindowTest, WithoutSdl2NoWindowOpensAndTheRunGoesOn)
{
    VIHostSetWindow(true);
    testing::internal::CaptureStderr();
    Present();
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(VIHostIsWindowOpen());
    EXPECT_EQ(VIHostGetFrameCount(), 1u);
    EXPECT_NE(err.find("no SDL2"), std::string::npos) << err;
}

#endif

} // namespace
