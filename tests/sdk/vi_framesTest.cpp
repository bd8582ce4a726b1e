/*
 * Checks that presented frames can be saved as numbered PNG files and that a frame limit can press
 * the power button. The fixture sets up a tiny video mode with virtual retrace, and its present
 * helper alternates two buffers and flushes. The tests read the frame counters, the folder or the
 * recorded presses right after that flush, with no wait in between. Frame numbers start at 1 after
 * a video reset, so a case that expects its own numbering resets, initialises and configures again
 * first.
 */
#include "sdk/vi.h"

#include "sdk/gx.h"
#include "sdk/gx/DisplayCopy.h"
#include "sdk/gx/FrameBuffer.h"
#include "sdk/os.h"
#include "tests/fixtures/PngReader.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

class VIFramesTest : public testing::Test {
protected:
    // The width is even because the drawing loop fills pixels two at a time, and the frame is
    // small enough to compare every pixel.
    static constexpr uint16_t kWidth = 24, kLines = 8;

    void SetUp() override
    {
        VIHostReset();
        VIHostSetVirtualRetrace(true);
        GXHostReset();
        mode.fbWidth = kWidth;
        mode.efbHeight = mode.xfbHeight = mode.viHeight = kLines;
        VIInit();
        VIConfigure(&mode);
        // A black screen saves zero pixels whatever the buffer holds, so it is lifted before any
        // frame is presented.
        VISetBlack(false);
    }
    void TearDown() override
    {
        // These settings belong to the process and not to the fixture, so they are put back for
        // the tests that follow.
        VIHostSetVirtualRetrace(false);
        VIHostReset();
        GXHostReset();
    }

    // Presents the next of the two buffers.
    void Present()
    {
        // The increment comes first, so a test's first call shows buffers[1] and its second
        // buffers[0]. A video reset does not touch this counter.
        VISetNextFrameBuffer(buffers[++nNext % 2].data());
        VIFlush();
    }

    GXRenderModeObj mode{};
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(GXHostGetXfbStride(kWidth) * kLines),
                                       std::vector<uint8_t>(GXHostGetXfbStride(kWidth) * kLines)};
    int nNext = 0;
    TempDir temp;
};

// What the game draws, through the display copy into the buffer shown, to a
// PNG file read back with libpng: black and white exact, colours within the
// round trip's 3.
TEST_F(VIFramesTest, APresentedFrameIsSavedAsPngAndReadsBack)
{
    // The top two rows alternate black and white pairs: x 0 and 1 are black, 2 and 3 white. Below
    // them the values stay within a byte: x = 22, y = 7 gives red 220 and green 115.
    auto color = [](uint32_t x, uint32_t y) {
        if (y < 2)
            return (x / 2) % 2 ? GXColor{255, 255, 255, 255} : GXColor{0, 0, 0, 255};
        return GXColor{uint8_t(x * 10), uint8_t(255 - y * 20), uint8_t(100), 255};
    };
    gx::FrameBuffer& efb = gx::GetFrameBuffer();
    for (uint32_t y = 0; y < kLines; ++y) {
        for (uint32_t x = 0; x < kWidth; x += 2) {
            // Pairs of one colour, as the 4:2:2 chroma keeps them.
            for (uint32_t i = 0; i < 2; ++i)
                efb.Clear(x + i, y, 1, 1, color(x, y), 0);
        }
    }
    GXSetDispCopySrc(0, 0, kWidth, kLines);
    GXSetDispCopyDst(kWidth, kLines);
    // The copy goes to buffers[1] because that is the one the first present shows.
    GXCopyDisp(buffers[1].data(), GX_TRUE);

    std::filesystem::path const folder = temp.Path() / "frames";
    VIHostSetSaveFrames(1, 1, folder.c_str());
    Present();
    ASSERT_EQ(VIHostGetSavedFrameCount(), 1u);
    TestPng const png = ReadTestPng(folder / "frame-000001.png");
    ASSERT_EQ(png.nWidth, kWidth);
    ASSERT_EQ(png.nHeight, kLines);
    for (uint32_t y = 0; y < kLines; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            // Both pixels of a pair were drawn with the even one's colour, so x = 5 is compared
            // with color(4, y).
            GXColor const want = color(x - x % 2, y);
            uint8_t const* p = &png.rgb[(y * kWidth + x) * 3];
            int const nTolerance = y < 2 ? 0 : 3;
            ASSERT_LE(std::abs(p[0] - want.r), nTolerance) << x << ", " << y;
            ASSERT_LE(std::abs(p[1] - want.g), nTolerance) << x << ", " << y;
            ASSERT_LE(std::abs(p[2] - want.b), nTolerance) << x << ", " << y;
        }
    }
}

TEST_F(VIFramesTest, OnlyTheFramesAskedForAreSavedAndABlackScreenSavesBlack)
{
    // Neither folder level exists yet, so the saving has to create both.
    std::filesystem::path const folder = temp.Path() / "made" / "on demand";
    std::string const option = "--vi-save-frames=2-3:" + folder.string();
    // An option of another kind stands in front, and the load must still succeed and find its own.
    char const* argv[] = {"game", "--sc-language=german", option.c_str()};
    ASSERT_TRUE(VIHostLoad(3, argv));
    std::fill(buffers[0].begin(), buffers[0].end(), uint8_t(200));
    std::fill(buffers[1].begin(), buffers[1].end(), uint8_t(200));
    Present();
    Present();
    // Frames 1 and 2 are already out, so frame 3, the last in the range, is the first black one.
    VISetBlack(true);
    Present();
    Present();
    EXPECT_EQ(VIHostGetSavedFrameCount(), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder / "frame-000001.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "frame-000004.png"));
    TestPng const second = ReadTestPng(folder / "frame-000002.png");
    TestPng const third = ReadTestPng(folder / "frame-000003.png");
    // The sizes are asserted first, since indexing an empty image would be invalid and all_of on
    // an empty range would be true.
    ASSERT_EQ(second.rgb.size(), size_t{kWidth} * kLines * 3);
    ASSERT_EQ(third.rgb.size(), second.rgb.size());
    EXPECT_NE(second.rgb[0], 0);
    EXPECT_TRUE(std::all_of(third.rgb.begin(), third.rgb.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(VIFramesTest, TheOptionNamesARangeAndAFolder)
{
    // A range ending in a colon gets the case's folder appended; the last two entries have no
    // colon and so test an option without a folder. "5-:" has no upper end, so of six frames it
    // saves 5 and 6.
    struct Case {
        char const* pRange;
        bool bOk;
        uint32_t nFirstSaved, nLastSaved; // of frames 1 to 6; 0 for none
    } const cases[] = {
        {"2-4:", true, 2, 4},  {"5-:", true, 5, 6},  {"3:", true, 3, 3},    {"0-3:", false, 0, 0},
        {"4-2:", false, 0, 0}, {"-3:", false, 0, 0}, {"a-b:", false, 0, 0}, {"2x-3:", false, 0, 0},
        {"2-3", false, 0, 0},  {"", false, 0, 0},
    };
    int nCase = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pRange);
        // The reset drops the previous case's range and restarts the numbering. Black is not
        // lifted again, as only the files' existence is checked here.
        VIHostReset();
        VIInit();
        VIConfigure(&mode);
        // Each case has its own folder, so files saved by an earlier case cannot satisfy or spoil
        // a later one.
        std::filesystem::path const folder = temp.Path() / std::to_string(nCase++);
        std::string option = std::string("--vi-save-frames=") + c.pRange;
        if (option.back() == ':')
            option += folder.string();
        char const* argv[] = {"game", option.c_str()};
        EXPECT_EQ(VIHostLoad(2, argv), c.bOk);
        for (int i = 0; i < 6; ++i)
            Present();
        for (uint32_t n = 1; n <= 6; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06u.png", n);
            bool const bWanted = c.nFirstSaved > 0 && n >= c.nFirstSaved && n <= c.nLastSaved;
            EXPECT_EQ(std::filesystem::exists(folder / name), bWanted) << "frame " << n;
        }
    }
    // A folder that cannot be made saves nothing and is no failure of the run.
    std::filesystem::path const blocked = temp.Path() / "file";
    // A regular file takes the place of the parent folder, so no "frames" folder can be made
    // beneath it.
    std::fclose(std::fopen(blocked.c_str(), "w"));
    VIHostReset();
    VIInit();
    VIConfigure(&mode);
    VIHostSetSaveFrames(1, 10, (blocked / "frames").c_str());
    Present();
    EXPECT_EQ(VIHostGetSavedFrameCount(), 0u);
}

// The power button as the frame limit presses it: the frames presented and
// saved at each press.
std::vector<std::pair<uint32_t, uint32_t>> g_powerPresses;
// The callback takes no argument, so it records into a global. Reading both counters at the moment
// of the press is what shows whether the save came first.
void RecordPowerPress() { g_powerPresses.emplace_back(VIHostGetFrameCount(), VIHostGetSavedFrameCount()); }

// The limit presses the button once, right after its frame is presented and
// saved; a malformed limit is refused and sets none; a reset clears it.
TEST_F(VIFramesTest, TheFrameLimitPressesThePowerButtonOnceAfterItsFrame)
{
    g_powerPresses.clear();
    OSPowerCallback const pPrevious = OSSetPowerCallback(RecordPowerPress);
    struct Case {
        char const* pOption;
        bool bOk;
        uint32_t nPressedAt; // 0: no press in 6 frames
    } const cases[] = {
        {"--vi-frames=3", true, 3}, {"--vi-frames=1", true, 1},   {"--vi-frames=0", false, 0},
        {"--vi-frames=", false, 0}, {"--vi-frames=2x", false, 0}, {"--vi-frames=-2", false, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pOption);
        VIHostReset();
        VIInit();
        VIConfigure(&mode);
        g_powerPresses.clear();
        std::filesystem::path const folder = temp.Path() / "limit";
        // Saving from frame 1 keeps the saved count equal to the frame number: a limit of 3 must
        // record (3, 3), while a press before the save would record (3, 2).
        VIHostSetSaveFrames(1, 6, folder.c_str());
        char const* argv[] = {"game", c.pOption};
        EXPECT_EQ(VIHostLoad(2, argv), c.bOk);
        for (int i = 0; i < 6; ++i)
            Present();
        if (c.nPressedAt == 0) {
            EXPECT_TRUE(g_powerPresses.empty());
            continue;
        }
        // All six frames have been presented by now, so a single entry also shows that the frames
        // after the limit do not press again.
        ASSERT_EQ(g_powerPresses.size(), 1u);
        EXPECT_EQ(g_powerPresses[0].first, c.nPressedAt);
        EXPECT_EQ(g_powerPresses[0].second, c.nPressedAt) << "the frame is saved before the press";
    }
    // The limit is set and then reset before any frame; three frames follow, enough to pass 2 if
    // it were still in force.
    VIHostSetFrameLimit(2);
    VIHostReset();
    VIInit();
    VIConfigure(&mode);
    g_powerPresses.clear();
    for (int i = 0; i < 3; ++i)
        Present();
    EXPECT_TRUE(g_powerPresses.empty()) << "a reset clears the limit";
    OSSetPowerCallback(pPrevious);
}

} // namespace
