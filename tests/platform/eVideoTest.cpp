/*
 * Checks the frame loop, set-up and screen geometry of eVideo and eVideoPlatform by reading back
 * what the host versions of GX, VI and OS recorded. A frame runs from PreFlip and BeginFrame to
 * EndFrame, which copies the picture out, and Flip, which shows the picture copied one frame
 * earlier. One fixture brings video up whole, one leaves set-up to its tests, and one works on the
 * state cache. The video state is static and shared, so the first two fixtures reset it before and
 * after each test.
 */
#include "platform/eDynamicVertChunk.h"
#include "platform/eIVideoRegisterInit.h"
#include "render/eCamera.h"
#include "render/eRenderTarget.h"
#include "sdk/gx/FrameBuffer.h"
#include "tests/fixtures/PngReader.h"
#include "tests/fixtures/TempDir.h"
#include "tests/platform/VideoFixture.h"

#include <climits>
#include <cstdio>
#include <optional>

namespace {

using P = eVideoPlatform;

// Video brought up as the game shell does, on a clock that stands still
// unless the test moves it.
class VideoFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetVideoStatics();
        // The test clock goes in before set-up, so no time measured from here on depends on the
        // real machine.
        OSHostSetTimeSource(VideoTestClock::Now);
        ASSERT_TRUE(P::Preinitialize());
        ASSERT_TRUE(P::Initialize());
        // Recording starts with an empty record after set-up, so a test finds just the calls and
        // copies of its own frames.
        GXHostSetRecording(true);
        GXHostClearRecord();
    }
    void TearDown() override
    {
        P::Uninitialize();
        ResetVideoStatics();
    }

    static void Frame()
    {
        eVideo::PreFlip();
        eVideo::BeginFrame();
        eVideo::EndFrame();
        eVideo::Flip();
    }
    // A frame whose picture is one colour over the whole frame buffer.
    static void ColorFrame(GXColor c)
    {
        eVideo::PreFlip();
        eVideo::BeginFrame();
        // The fill has to fall between BeginFrame and EndFrame: EndFrame's copy takes the picture
        // and clears the frame buffer, so a colour written later would belong to the next frame.
        gx::GetFrameBuffer().Clear(0, 0, gx::kEfbWidth, gx::kEfbHeight, c, 0);
        eVideo::EndFrame();
        eVideo::Flip();
    }
};

TEST_F(VideoFrameTest, FlipAdvancesTheClockByTheConfiguredStep)
{
    // Engine time runs at 600 ticks a second in both modes: 20 ticks x 30 frames or 10 ticks x 60
    // frames.
    struct Case {
        char const* pWhat;
        int nFrameRateMode; // -1: no configuration
        int nTicks;
        uint32_t nRetraces;
    } const cases[] = {
        {"no configuration: 30 frames a second", -1, 20, 2},
        {"30 frames a second", 0, 20, 2},
        {"60 frames a second: no extra retrace", 1, 10, 1},
    };
    for (Case const& c : cases) {
        std::optional<eConfigWii> config;
        if (c.nFrameRateMode >= 0) {
            config.emplace(nullptr);
            // The mode is written before the call to Reset, so that Reset already finds it.
            config->m_nFrameRateMode = c.nFrameRateMode;
            config->Reset(nullptr, false);
        }
        int const nTimeBefore = eVideo::s_engineTime;
        int const nFrameBefore = eVideo::s_nCurFrame;
        uint32_t const nRetracesBefore = VIGetRetraceCount();
        Frame();
        EXPECT_EQ(eVideo::s_engineTime - nTimeBefore, c.nTicks) << c.pWhat;
        EXPECT_EQ(eVideo::s_nCurFrame, nFrameBefore + 1) << c.pWhat;
        EXPECT_EQ(VIGetRetraceCount() - nRetracesBefore, c.nRetraces) << c.pWhat;
        // The maximum frame time is a static that outlives the configuration, so it is put back by
        // hand; otherwise the 60-frame case would carry over into the check after the loop.
        config.reset();
        eConfigBase::s_fMaxFrameTime = eConfigBase::s_fFrameTime30;
    }
    // A CPU that took most of a frame gets no extra retrace at 30 frames a
    // second.
    uint32_t const nRetracesBefore = VIGetRetraceCount();
    // The timer runs at a quarter of the bus clock, so this is 1/40 second: 25 ms, more than one
    // retrace of 16.7 ms but less than the 33.3 ms of a frame.
    VideoTestClock::s_nNow += OSGetBusClock() / 4 / 40;
    Frame();
    EXPECT_EQ(VIGetRetraceCount() - nRetracesBefore, 1u);
}

TEST_F(VideoFrameTest, FrameNumberWrapsToOneAndStatisticsClear)
{
    // One more than this would overflow a signed int; the count restarts at 1, not 0.
    eVideo::s_nCurFrame = INT_MAX;
    eVideo::s_nDrawCalls = 7;
    eVideo::s_nRenderedVerts = 9;
    Frame();
    EXPECT_EQ(eVideo::s_nCurFrame, 1);
    EXPECT_EQ(eVideo::s_nDrawCalls, 0);
    EXPECT_EQ(eVideo::s_nRenderedVerts, 0);
}

TEST_F(VideoFrameTest, TheBufferShownIsTheOneCopiedAFrameEarlier)
{
    // Frame N is copied at its EndFrame and shown at the flip that ends
    // frame N+1, once the graphics processor has executed it.
    void* pPrevCopied = nullptr;
    for (int i = 0; i < 5; ++i) {
        // The record is emptied on each pass, so copy 0 below is this frame's own.
        GXHostClearRecord();
        eVideo::BeginFrame();
        eVideo::EndFrame();
        ASSERT_EQ(GXHostGetCopies().size(), 1u);
        void* pCopied = GXHostGetCopies()[0].pDest;
        EXPECT_TRUE(GXHostGetCopies()[0].clear);
        EXPECT_NE(pCopied, pPrevCopied) << "the copies alternate";
        eVideo::Flip();
        // The first pass has no earlier copy from this test to compare with.
        if (pPrevCopied) {
            EXPECT_EQ(VIHostGetShownBuffer(), pPrevCopied) << "frame " << i;
        }
        // The buffer just copied stays off the screen until the next flip; showing it now would
        // put up a picture the graphics processor may not have finished.
        EXPECT_NE(VIHostGetShownBuffer(), pCopied) << "frame " << i;
        pPrevCopied = pCopied;
    }
}

TEST_F(VideoFrameTest, FlipWaitsOnlyForAFrameThatWasEnded)
{
    // After set-up the draw-done of the last cleared frame is outstanding in
    // the processor's FIFO; each frame's token is reached at the swap that
    // hands its FIFO over, and consumed by the next Flip.
    int32_t const nCount = OSGetSemaphoreCount(&P::s_drawDoneSema);
    eVideo::Flip(); // no EndFrame: no wait
    EXPECT_EQ(OSGetSemaphoreCount(&P::s_drawDoneSema), nCount);
    uint64_t const nDone = GXHostGetDrawDoneCount();
    Frame();
    Frame();
    EXPECT_EQ(GXHostGetDrawDoneCount(), nDone + 2);
    // Two more draw-dones were reached, yet the count is back where it began, so each signal was
    // used up by one wait.
    EXPECT_EQ(OSGetSemaphoreCount(&P::s_drawDoneSema), nCount);
    // EndFrame raises this flag and a completed Flip leaves it down, so a flip with no ended frame
    // has nothing to wait for.
    EXPECT_FALSE(P::s_bFrameDrawn);
    // The FIFOs swapped: the processor executes the one the CPU last wrote.
    GXFifoObj const* pCPU = GXHostGetCPUFifo();
    // The CPU's FIFO was noted before this frame because the swap happens inside it.
    Frame();
    EXPECT_EQ(GXHostGetGPFifo(), pCPU);
    EXPECT_NE(GXHostGetCPUFifo(), pCPU);
}

TEST_F(VideoFrameTest, EndFrameCopiesAndForgetsTheTextures)
{
    // The address serves as a non-null mark in slot 0, so that a slot which was emptied can be
    // told from one that was never filled.
    P::s_rstate.pTextures[0] = reinterpret_cast<eTexture const*>(&P::s_rstate);
    eVideo::BeginFrame();
    EXPECT_TRUE(P::s_bBuildingFrame);
    // The colour is 0xAARRGGBB: alpha 0x80 is 128 and red 0xFF is 255. Depth 1.0 becomes the
    // largest 24-bit value, 0xFFFFFF.
    eVideo::Clear(true, true, 0x80FF0000, 1.0f, nullptr);
    // This is a reference to the live state, so the depth check further down reads what EndFrame
    // left and not what stood here.
    GXHostState const& s = GXHostGetState();
    EXPECT_EQ(s.copyClearColor.r, 255);
    EXPECT_EQ(s.copyClearColor.a, 128);
    EXPECT_EQ(s.copyClearZ, 0xFFFFFFu);
    eVideo::EndFrame();
    EXPECT_EQ(GXHostGetCopies()[0].clearColor.r, 0) << "EndFrame clears to black";
    // The frame's first SetTextures applies even with no textures: the stages
    // a textured draw left are not what the shadow would say.
    GXHostClearRecord();
    P::SetTextures(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(GXHostGetCalls().empty());
    EXPECT_EQ(P::s_rstate.pTextures[0], nullptr);
    GXHostClearRecord();
    P::SetTextures(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(GXHostGetCalls().empty()) << "then the shadow holds no textures";
    EXPECT_FALSE(P::s_bBuildingFrame);
    EXPECT_TRUE(P::s_bFrameDrawn);
    EXPECT_EQ(s.zMode[1], uint32_t(GX_LEQUAL));
    // The frame ended above is still pending; this flip completes it before TearDown shuts video
    // down.
    eVideo::Flip();
}

TEST_F(VideoFrameTest, RegistrantsRunInTheirRingOrder)
{
    char const* const names[] = {"eDynamicVertCacheInit", "eRenderTargetInit", "eDisplayListInit"};
    // The walk starts at the head and checks at each node that the next one links back. Three
    // steps have to return to the head, so a missing or an extra registrant fails the test.
    eIVideoRegisterInit* p = eVideo::s_pRegisterInit;
    ASSERT_NE(p, nullptr);
    for (char const* pName : names) {
        EXPECT_STREQ(p->GetName(), pName);
        EXPECT_EQ(p->m_pNext->m_pPrev, p);
        p = p->m_pNext;
    }
    EXPECT_EQ(p, eVideo::s_pRegisterInit) << "exactly three, in a ring";
    // Each flip switches the display list and stamps the render targets.
    eDisplayList const* pList = eDisplayList::s_pCurDisplayList;
    uint32_t const nMagic = eRenderTarget::s_nMagicNum;
    Frame();
    EXPECT_NE(eDisplayList::s_pCurDisplayList, pList);
    EXPECT_EQ(eRenderTarget::s_nMagicNum, nMagic + 1);
}

TEST_F(VideoFrameTest, FlushPresentsTwoClearedFrames)
{
    uint32_t const nFrames = VIHostGetFrameCount();
    // Two frames are needed because a copy is shown one flip late: after a single frame the old
    // picture would still be on the screen.
    eVideo::Flush();
    EXPECT_EQ(VIHostGetFrameCount(), nFrames + 2);
    EXPECT_EQ(GXHostGetCopies().size(), 2u);
}

// Set-up itself, in each mode.
class VideoSetUpTest : public testing::Test {
protected:
    // Set-up is left to the tests, which choose the aspect ratio or the scan mode before they call
    // Preinitialize.
    void SetUp() override { ResetVideoStatics(); }
    void TearDown() override
    {
        P::Uninitialize();
        ResetVideoStatics();
    }
};

TEST_F(VideoSetUpTest, RenderModeIsPatchedForTheScreen)
{
    // The origins centre the picture in 720 columns and 480 lines: (720 - 640) / 2 = 40, (720 -
    // 710) / 2 = 5, and vertically (480 - 456) / 2 = 12.
    struct Case {
        bool bWide;
        uint16_t nWidth, nOrigin;
    } const cases[] = {{false, 640, 40}, {true, 710, 5}};
    for (Case const& c : cases) {
        SCHostSetAspectRatio(c.bWide ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3);
        ASSERT_TRUE(P::Preinitialize());
        GXRenderModeObj const* pMode = VIHostGetMode();
        // The mode in use is the library's GXNtsc480IntDf object itself, changed in place and not
        // a copy.
        ASSERT_EQ(pMode, &GXNtsc480IntDf);
        EXPECT_EQ(pMode->viWidth, c.nWidth);
        EXPECT_EQ(pMode->viXOrigin, c.nOrigin);
        EXPECT_EQ(pMode->viYOrigin, 12);
        EXPECT_EQ(pMode->efbHeight, 456);
        EXPECT_EQ(pMode->xfbHeight, 456);
        EXPECT_EQ(P::s_nBufferWidth, 640);
        EXPECT_EQ(P::s_nBufferHeight, 456);
        EXPECT_FALSE(VIHostIsBlack());
        EXPECT_TRUE(VIHostIsDimmingEnabled());
        GXHostState const& s = GXHostGetState();
        EXPECT_EQ(s.pixelFmt[0], uint32_t(GX_PF_RGBA6_Z24));
        EXPECT_EQ(s.dispCopyDst[1], 456u);
        EXPECT_EQ(s.scissor[2], 640u);
        // Video goes down here so that the next aspect can be set up afresh. TearDown calls
        // Uninitialize once more, so it has to accept video that is already down.
        P::Uninitialize();
        EXPECT_EQ(P::s_pStencil, nullptr);
    }
    int nWidth = 0, nHeight = 0;
    // Asked after Uninitialize, so the size has to outlast it. The next line checks both numbers
    // at once: 640 x 1000 + 456 = 640456.
    P::GetFrameBufferWidthHeight(nWidth, nHeight);
    EXPECT_EQ(nWidth * 1000 + nHeight, 640456);
    EXPECT_EQ(P::GetAuxiliaryMemorySize(), 2215936u);
}

TEST_F(VideoSetUpTest, ProgressiveStartUpRunsItsBlankFramesOnceThePipelineRuns)
{
    // The screen must stay black over 100 cleared frames while the mode
    // changes; those frames wait for draw-done, so they can only run once
    // the FIFOs and the semaphore exist.
    SCHostSetProgressiveMode(SC_PROGRESSIVE_MODE_ON);
    // Progressive output takes both the user's setting and a display connection that reports it
    // can carry the signal.
    VIHostSetDTVStatus(1);
    uint32_t const nFrames = VIHostGetFrameCount();
    // Preinitialize alone builds the pipeline and runs the blank frames; Initialize is not called
    // in this test.
    ASSERT_TRUE(P::Preinitialize());
    EXPECT_EQ(VIHostGetMode(), &GXNtsc480ProgSoft);
    // The first buffer shown, the 100 blank frames and the 4 cleared ones.
    EXPECT_EQ(VIHostGetFrameCount() - nFrames, 105u);
    EXPECT_FALSE(VIHostIsBlack());
    EXPECT_EQ(GXHostGetState().copyFilterVertical, 0u) << "no vertical filter on a progressive screen";
}

// Viewports, scissors and screen sizes.
class VideoViewportTest : public StateCacheTest {};

TEST_F(VideoViewportTest, WholeScreenViewportCoversTheFrameBufferInBothAspects)
{
    for (uint8_t nAspect : {SC_ASPECT_RATIO_4x3, SC_ASPECT_RATIO_16x9}) {
        // SetUp is run again by hand so that the second aspect starts from a fresh state cache and
        // not from the first one's rectangles.
        SetUp();
        SCHostSetAspectRatio(nAspect);
        eVideo::SetViewport(nullptr);
        GXHostState const& s = GXHostGetState();
        EXPECT_EQ(s.viewport[0], 0.0f);
        EXPECT_EQ(s.viewport[2], 640.0f) << int(nAspect);
        // The screen space is 480 lines high and the frame buffer 456, a factor of 0.95 in both
        // aspects; the width is scaled by 640/640 or 640/854.
        EXPECT_EQ(s.viewport[3], 456.0f) << int(nAspect);
        EXPECT_EQ(s.viewport[5], 1.0f);
        EXPECT_EQ(s.scissor[2], 640u) << "640/854 in float: 854 of them make 640, not 639";
        EXPECT_EQ(s.scissor[3], 456u);
        eViewport v;
        // The viewport comes back in screen units as the caller would set it, not in frame-buffer
        // pixels.
        eVideo::GetViewport(&v);
        EXPECT_EQ(v, eViewport(0, 0, nAspect ? 854 : 640, 480));
    }
}

TEST_F(VideoViewportTest, RepeatedRectanglesMakeNoCall)
{
    eViewport const v(10, 20, 300, 200);
    eVideo::SetViewport(&v);
    eVideo::SetViewport(&v);
    eVideo::SetScissor(&v); // the viewport set the scissor too
    // One SetViewport makes both calls; the second SetViewport and the equal scissor add none.
    EXPECT_EQ(Names(), (std::vector<std::string>{"GXSetViewport", "GXSetScissor"}));
    GXHostState const& s = GXHostGetState();
    // Screen lines scale by 456 / 480: 20 becomes 19 and the height of 200 becomes 190.
    EXPECT_EQ(s.viewport[1], 19.0f);
    EXPECT_EQ(s.scissor[3], 190u);
    eViewport const w(0, 0, 100, 100);
    eVideo::SetScissor(&w);
    eViewport got;
    eVideo::GetScissor(&got);
    EXPECT_EQ(got, w);
    eVideo::GetViewport(&got);
    EXPECT_EQ(got, v);
    // The two calls from before plus one for the new scissor. Setting it left the viewport alone,
    // and the getters made no call.
    EXPECT_EQ(GXHostGetCalls().size(), 3u);
}

TEST_F(VideoViewportTest, RenderTargetsDrawInFrameBufferPixels)
{
    SCHostSetAspectRatio(SC_ASPECT_RATIO_16x9);
    // With a render target active the rectangle is taken as pixels. On the wide screen, 256 x 256
    // would otherwise shrink to about 192 x 243.
    P::s_nRenderTargetActive = 1;
    eViewport const v(0, 0, 256, 256);
    eVideo::SetViewport(&v);
    EXPECT_EQ(GXHostGetState().viewport[2], 256.0f);
    EXPECT_EQ(GXHostGetState().viewport[3], 256.0f);
}

TEST_F(VideoViewportTest, VirtualSizeFollowsTheConfiguration)
{
    // Without a configuration, or with bUse off, the size is the screen's. Fitting enlarges one
    // side to reach the screen's shape and shrinks neither: at 4:3, 1280 x 720 grows to 1280 x
    // 960, while 640 x 720 grows to 960 x 720. The wide shape is 854:480 and not 16:9, and
    // fractions are dropped: 1024 x 854 / 480 = 1821.9 gives 1821.
    struct Case {
        bool bConfig, bUse, bFit, bWide;
        int nVirtualW, nVirtualH;
        int nWidth, nHeight;
    } const cases[] = {
        {false, false, false, true, 0, 0, 854, 480},      {true, false, true, true, 640, 480, 854, 480},
        {true, true, true, true, 640, 480, 854, 480},     {true, true, false, true, 640, 480, 640, 480},
        {true, true, true, false, 1280, 720, 1280, 960},  {true, true, true, false, 640, 720, 960, 720},
        {true, true, true, true, 1280, 1024, 1821, 1024},
    };
    for (Case const& c : cases) {
        SCHostSetAspectRatio(c.bWide ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3);
        // The optional lives for one pass, so its configuration is gone before the next case
        // begins.
        std::optional<eConfigWii> config;
        if (c.bConfig)
            config.emplace(nullptr);
        if (eConfigWii* pConfig = config ? &*config : nullptr) {
            pConfig->m_bUseVirtualSize = c.bUse;
            pConfig->m_bFitVirtualAspect = c.bFit;
            pConfig->m_nVirtualWidth = c.nVirtualW;
            pConfig->m_nVirtualHeight = c.nVirtualH;
        }
        int nWidth = 0, nHeight = 0;
        eVideo::GetVirtualWidthHeight(nWidth, nHeight);
        EXPECT_EQ(nWidth, c.nWidth) << c.nVirtualW << "x" << c.nVirtualH;
        EXPECT_EQ(nHeight, c.nHeight) << c.nVirtualW << "x" << c.nVirtualH;
    }
    // Both variables carry the ratio in and the size out. For 16:9 around 640 x 480 the height
    // stays and the width is 480 x 16 / 9 = 853.3, cut to 853; for 4:3 around 854 x 480 the width
    // stays and the height is 854 x 3 / 4 = 640.5, cut to 640.
    int nWidth = 16, nHeight = 9;
    eVideo::GetAspectWidthHeight(640, 480, nWidth, nHeight);
    EXPECT_EQ(nWidth, 853);
    EXPECT_EQ(nHeight, 480);
    nWidth = 4;
    nHeight = 3;
    eVideo::GetAspectWidthHeight(854, 480, nWidth, nHeight);
    EXPECT_EQ(nWidth, 854);
    EXPECT_EQ(nHeight, 640);
}

} // namespace

namespace {

TEST_F(VideoViewportTest, CameraLoadsItsProjectionAndView)
{
    eCamera camera;
    camera.SetFOV(60.0f, 1.0f, 100.0f);
    // The far distance differs from SetFOV's 100 so that the two can be told apart: with near 1,
    // the last projection term is -500 / 499 here and would be -100 / 99 with the other.
    camera.m_fProjectionFar = 500.0f;
    eVideo::SetCamera(camera);
    EXPECT_FALSE(camera.m_nFlags & eCamera::FLAG_STALE) << "the camera brought its matrices up to date";
    float const* p = P::s_rstate.projection;
    EXPECT_EQ(p[0], float(GX_PERSPECTIVE));
    EXPECT_FLOAT_EQ(p[6], -500.0f / 499.0f) << "the projection far distance, not the frustum's";
    // Seven floats are the projection type and its six terms; the cached copy has to match the
    // loaded one bit for bit.
    EXPECT_EQ(std::memcmp(p, GXHostGetState().projection, sizeof(float) * 7), 0);
    EXPECT_EQ(std::memcmp(&P::s_rstate.viewMatrix, &camera.m_worldToCamera, sizeof(mMatrix4)), 0);

    camera.SetOrtho(10.0f);
    // The same camera is set again after its change to orthographic, so the new projection has to
    // replace the cached one.
    eVideo::SetCamera(camera);
    EXPECT_EQ(P::s_rstate.projection[0], float(GX_ORTHOGRAPHIC));
}

TEST_F(VideoViewportTest, FogFollowsTheCamerasFlagAndColour)
{
    eCamera camera;
    camera.SetFOV(60.0f, 1.0f, 100.0f);
    camera.m_nFlags |= eCamera::FLAG_FOG;
    camera.m_fFogStart = 10.0f;
    camera.m_fFogEnd = 50.0f;
    // The colour is 0xAARRGGBB, so alpha is 0x80 and red 0x10.
    camera.m_fogColor = eColor(0x80102030);
    eVideo::SetFogInfo(&camera);
    eVideo::SetFogInfo(&camera);
    EXPECT_EQ(Names(), (std::vector<std::string>{"GXSetFog"})) << "the same camera again makes no call";
    GXHostState const& s = GXHostGetState();
    EXPECT_EQ(s.fogType, uint32_t(GX_FOG_PERSP_LIN));
    EXPECT_EQ(s.fog[0], 10.0f);
    EXPECT_EQ(s.fog[1], 50.0f);
    EXPECT_EQ(s.fogColor.r, 0x10);
    EXPECT_EQ(s.fogColor.a, 0x80);
    // A null camera turns fog off; s refers to the live state, so the check below sees the change.
    eVideo::SetFogInfo(nullptr);
    EXPECT_EQ(s.fogType, uint32_t(GX_FOG_NONE));
}

// Frames presented are saved as PNG by the headless path: the display copy
// into the service's own frame buffers and the conversion back to RGB.
// A frame is shown at the flip after the one that ends it, so the frame
// drawn red is the second one presented from here.
TEST_F(VideoFrameTest, TheFrameDrawnIsSavedWholeWhenItIsShown)
{
    TempDir temp;
    uint32_t const nFirst = VIHostGetFrameCount() + 1;
    std::filesystem::path const folder = temp.Path() / "frames";
    // The range includes both ends, which makes three files.
    VIHostSetSaveFrames(nFirst, nFirst + 2, folder.c_str());
    ColorFrame(GXColor{255, 0, 0, 255});
    ColorFrame(GXColor{0, 0, 255, 255});
    // Pictures appear one flip late, so this frame is here to bring the blue one to the screen.
    // Its own black is not shown within the saved range; the first file holds the picture from
    // before the red frame.
    ColorFrame(GXColor{0, 0, 0, 255});
    ASSERT_EQ(VIHostGetSavedFrameCount(), 3u);

    struct Expect {
        uint32_t nFrame;
        int r, g, b; // after the round trip through YUV
    } const expected[] = {{nFirst, 0, 0, 0}, {nFirst + 1, 255, 1, 0}, {nFirst + 2, 0, 0, 255}};
    for (Expect const& e : expected) {
        SCOPED_TRACE(testing::Message() << "frame " << e.nFrame);
        char name[32];
        // The number is padded to six digits, so frame 7 would be frame-000007.png.
        std::snprintf(name, sizeof name, "frame-%06u.png", e.nFrame);
        TestPng const png = ReadTestPng(folder / name);
        ASSERT_EQ(png.nWidth, 640u);
        ASSERT_EQ(png.nHeight, 456u);
        // Three bytes make a pixel. The assertions stop at the first wrong one and do not report
        // up to 291840 pixels.
        for (size_t i = 0; i < png.rgb.size(); i += 3) {
            ASSERT_EQ(png.rgb[i], e.r) << "pixel " << i / 3;
            ASSERT_EQ(png.rgb[i + 1], e.g) << "pixel " << i / 3;
            ASSERT_EQ(png.rgb[i + 2], e.b) << "pixel " << i / 3;
        }
    }
}

} // namespace
