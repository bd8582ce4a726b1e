/*
 * Checks that video settings wait for VIFlush before they show, and that retraces are counted and
 * paced. One fixture resets the video state around each test. The retrace test first uses virtual
 * retraces, then the host's clock.
 */
#include "sdk/vi.h"

#include "sdk/gx.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class VITest : public testing::Test {
protected:
    void SetUp() override { VIHostReset(); }
    void TearDown() override
    {
        // Returns to the host's clock, since the test may end early with virtual retraces still
        // on.
        VIHostSetVirtualRetrace(false);
        VIHostReset();
    }
};

TEST_F(VITest, SettingsTakeEffectAtTheFlush)
{
    VIInit();
    EXPECT_TRUE(VIHostIsBlack());
    // Only the two addresses matter: a flush counts a new frame when the buffer differs from the
    // one shown.
    int buffers[2];
    VIConfigure(&GXNtsc480ProgSoft);
    VISetNextFrameBuffer(&buffers[0]);
    VISetBlack(false);
    EXPECT_EQ(VIHostGetShownBuffer(), nullptr);
    EXPECT_EQ(VIHostGetMode(), nullptr);
    VIFlush();
    EXPECT_EQ(VIHostGetShownBuffer(), &buffers[0]);
    EXPECT_FALSE(VIHostIsBlack());
    EXPECT_EQ(VIGetScanMode(), VI_PROGRESSIVE);
    EXPECT_EQ(VIHostGetFrameCount(), 1u);
    VIFlush();
    EXPECT_EQ(VIHostGetFrameCount(), 1u) << "the same buffer is no new frame";
    VISetNextFrameBuffer(&buffers[1]);
    VIFlush();
    EXPECT_EQ(VIHostGetFrameCount(), 2u);
    VIHostSetDTVStatus(1);
    EXPECT_EQ(VIGetDTVStatus(), 1u);
}

TEST_F(VITest, RetracesComeAtTheConsolesRate)
{
    VIHostSetVirtualRetrace(true);
    uint32_t const nBefore = VIGetRetraceCount();
    uint32_t const nField = VIGetNextField();
    VIWaitForRetrace();
    EXPECT_EQ(VIGetRetraceCount(), nBefore + 1);
    EXPECT_NE(VIGetNextField(), nField) << "fields alternate";

    // On the host's clock each wait lasts until the next retrace: three
    // take at least three periods (a loaded machine may make them longer),
    // and each counts one retrace.
    VIHostSetVirtualRetrace(false);
    VIInit();
    uint32_t const nRealBefore = VIGetRetraceCount();
    auto const t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i)
        VIWaitForRetrace();
    double const fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Three periods are about 50 ms. Asking for 2.9 allows roughly 1.7 ms for time that passed
    // between VIInit and t0.
    EXPECT_GE(fSeconds, 2.9 / 59.94);
    EXPECT_EQ(VIGetRetraceCount(), nRealBefore + 3);
}

} // namespace
