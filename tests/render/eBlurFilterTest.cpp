// The bloom and blur filters: their blocks, the output they draw into, the
// bloom's threshold register and the pixel format they leave.
#include "render/eBlurFilter.h"

#include "tests/fixtures/GoldenFrame.h"
#include "tests/render/DerivedTextureFixture.h"

#include <vector>

namespace {

// The source of the pixel tests, 64 x 64: a red field whose blue is 110 in
// the top half and 90 in the bottom half, a white disc in the middle and a
// white bar along the bottom edge.
GXColor Source(uint32_t x, uint32_t y)
{
    int const dx = int(x) - 32, dy = int(y) - 32;
    if (dx * dx + dy * dy < 100 || (y >= 56 && y < 60 && x >= 8 && x < 56))
        return {255, 255, 255, 255};
    return {255, 0, uint8_t(y < 32 ? 110 : 90), 255};
}

class BlurFilterTest : public DerivedTextureTest {
protected:
    // The filter run on the painted source into the output. Register 2 is
    // white, so the bloom's stage gives texture less threshold.
    void RunOnSource(eTextureFilter& filter, eRenderTarget& source, eRenderTarget& output)
    {
        Paint(source, Source);
        filter.m_source = cHandleT<eTexture>(&source);
        eVideoPlatform::SetMaterialColor2(eColor(0xFFFFFFFFu));
        filter.Apply(cHandleT<eTexture>(&output), &m_camera, nullptr);
    }
};

// The bloom block spelled out: version 6 around the filter block (version 1,
// two empty handles) and the six floats.
TEST_F(BlurFilterTest, BloomBlockIsSpelledOut)
{
    eBloomFilter filter(nullptr);
    {
        cFile file;
        ASSERT_TRUE(file.Create("written.txr"));
        filter.Write(file);
        file.Close(true);
    }
    BigEndianBytes b;
    b.FileHeader();
    b.BlockBegin(8 + 12 + 12 + 8 + 4 + 24, 6);
    b.BlockBegin(8 + 12 + 12 + 8, 1).U32(0xFFFFFFFF).U32(0xFFFFFFFF).BlockEnd();
    for (uint32_t n : {0x40400000u, 0x3ECCCCCDu, 0x3F800000u, 0x3FA66666u, 0x3F800000u, 0x3F800000u})
        b.U32(n);
    b.BlockEnd().FileTrailer();
    EXPECT_EQ(m_disc.GetFile("written.txr"), b.Get());
}

// Threshold 0.4 takes 102 from every channel; far out of range the register
// keeps its 10 signed bits. Afterwards the frame's pixel format is back:
// RGBA6 with destination alpha, or RGB8 while a stencil pass counts.
TEST_F(BlurFilterTest, BloomRegisterAndThePixelFormatAfterwards)
{
    eRenderTarget source(nullptr), output(nullptr);
    Target(source, 32, 32, 1);
    Target(output, 32, 32, 2);
    struct Case {
        float fThreshold;
        bool bStencilOpen;
        int16_t nRegister;
        uint32_t nFormat;
    } const cases[] = {
        {0.4f, false, -102, GX_PF_RGBA6_Z24},
        {0.4f, true, -102, GX_PF_RGB8_Z24},
        {50.0f, false, -1024, GX_PF_RGBA6_Z24},
        {-0.5f, false, 127, GX_PF_RGBA6_Z24},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fThreshold);
        eVideoPlatform::s_nCurStencilState = 0;
        if (c.bStencilOpen)
            eVideoPlatform::EnableStencil(true);
        eBloomFilter filter(nullptr);
        filter.m_fThreshold = c.fThreshold;
        filter.m_source = cHandleT<eTexture>(&source);
        GXHostClearRecord();
        filter.Apply(cHandleT<eTexture>(&output), &m_camera, nullptr);
        // The register as the nine kernel copies were drawn.
        GXHostState const* pDrawn = nullptr;
        for (GXHostDraw const& draw : GXHostGetDraws())
            if (draw.vertexCount == 36)
                pDrawn = draw.pState.get();
        ASSERT_NE(pDrawn, nullptr);
        std::vector<GXHostCall> const set = Calls("GXSetTevColorS10");
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0].args[0], double(GX_TEVREG0));
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(set[0].args[i], double(c.nRegister));
        EXPECT_EQ(set[0].args[4], 0.0);
        // The kit keeps its registers by id: slot 0 is the previous-stage
        // register, GX_TEVREG0 is slot 1.
        EXPECT_EQ(pDrawn->tevColorS10[GX_TEVREG0].r, c.nRegister);
        EXPECT_EQ(pDrawn->tevColorS10[GX_TEVREG0].b, c.nRegister);
        EXPECT_EQ(pDrawn->swapTable[0][0], uint32_t(GX_CH_BLUE));
        EXPECT_EQ(pDrawn->tev[0].colorIn[3], uint32_t(GX_CC_C0));
        EXPECT_EQ(GXHostGetState().pixelFmt[0], c.nFormat);
        EXPECT_EQ(GXHostGetState().swapTable[0][0], uint32_t(GX_CH_RED));
        EXPECT_EQ(eCameraBins::s_nLastSortFlags, 0xFFFFu);
        EXPECT_FALSE(output.m_bSelected);
    }
}

// The threshold decides which parts bloom: with register 2 white each of
// the nine copies adds (blue - 255 x threshold), clamped at 0, to every
// channel, so the blue-110 field gives 9 x 8 = 72 at 0.4, saturates at 0.3
// and vanishes at 0.5; the blue-90 field shows only at 0.3 (9 x 12: each
// copy's 14 kept in the frame's six bits); the white disc saturates at all
// three.
TEST_F(BlurFilterTest, BloomThresholdDecidesWhatBlooms)
{
    struct Case {
        float fThreshold;
        int nField110, nField90;
    } const cases[] = {{0.4f, 72, 0}, {0.3f, 255, 108}, {0.5f, 0, 0}};
    eRenderTarget source(nullptr), output(nullptr);
    Target(source, 64, 64, 1);
    Target(output, 64, 64, 2);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fThreshold);
        eBloomFilter filter(nullptr);
        filter.m_fThreshold = c.fThreshold;
        RunOnSource(filter, source, output);
        Show(output);
        struct Probe {
            uint32_t x, y;
            int nGrey;
        } const probes[] = {{80, 57, c.nField110}, {80, 350, c.nField90}, {320, 228, 255}};
        for (Probe const& p : probes) {
            GXColor const pixel = GXHostGetFrameBufferPixel(p.x, p.y);
            EXPECT_NEAR(pixel.r, p.nGrey, 6) << p.x << ", " << p.y;
            EXPECT_NEAR(pixel.g, p.nGrey, 6) << p.x << ", " << p.y;
            EXPECT_NEAR(pixel.b, p.nGrey, 6) << p.x << ", " << p.y;
        }
    }
}

// Golden frames of both filters on the same source: the bloom keeps the
// bright parts (grey: every channel read from blue), spread by the kernel's
// offsets; the blur is four dim (grey 19) copies of the whole source added.
TEST_F(BlurFilterTest, GoldenFrames)
{
    eRenderTarget source(nullptr), output(nullptr);
    Target(source, 64, 64, 1);
    Target(output, 64, 64, 2);
    eBloomFilter bloom(nullptr);
    bloom.m_fSpread = 6.0f;
    RunOnSource(bloom, source, output);
    Show(output);
    EXPECT_GOLDEN_FRAME("bloom_threshold_0_4");

    eBlurFilter blur(nullptr);
    blur.m_fSpread = 4.0f;
    RunOnSource(blur, source, output);
    Show(output);
    EXPECT_GOLDEN_FRAME("blur_spread_4");
}

// A filter told no target draws into its own; with neither, or without a
// source, it does nothing.
TEST_F(BlurFilterTest, OutputIsTheTargetGivenElseTheFiltersOwn)
{
    eRenderTarget source(nullptr), own(nullptr), given(nullptr);
    Target(source, 32, 32, 1);
    Target(own, 32, 32, 2);
    Target(given, 32, 32, 3);
    eBlurFilter filter(nullptr);
    filter.m_source = cHandleT<eTexture>(&source);
    filter.Apply(cHandleT<eTexture>(), &m_camera, nullptr);
    GXHostClearRecord();
    filter.Apply(cHandleT<eTexture>(), &m_camera, nullptr);
    EXPECT_TRUE(GXHostGetCalls().empty()) << "no output";

    filter.m_target = cHandleT<eRenderTarget>(&own);
    filter.Apply(cHandleT<eTexture>(), &m_camera, nullptr);
    EXPECT_EQ(own.m_nSelectHandle, own.GetHandle());
    filter.Apply(cHandleT<eTexture>(&given), &m_camera, nullptr);
    EXPECT_EQ(given.m_nSelectHandle, given.GetHandle());

    filter.m_source = cHandleT<eTexture>();
    own.m_nSelectHandle = 0;
    GXHostClearRecord();
    filter.Apply(cHandleT<eTexture>(), &m_camera, nullptr);
    EXPECT_TRUE(GXHostGetCalls().empty()) << "no source";
    EXPECT_EQ(own.m_nSelectHandle, 0u);
}

TEST_F(BlurFilterTest, BlocksRoundTripAndRefuseOtherVersions)
{
    eBlurFilter blur(nullptr);
    blur.m_fSpread = 2.0f;
    blur.m_nUnusedColor = 0x11223344;
    eBlurFilter copy(nullptr);
    bool bSentinel = false;
    ASSERT_TRUE(RoundTrip(blur, copy, &bSentinel));
    EXPECT_TRUE(bSentinel);
    EXPECT_EQ(copy.m_fSpread, 2.0f);
    EXPECT_EQ(copy.m_nUnusedColor, 0x11223344u);
    // A blur block where a bloom is expected: another version.
    eBloomFilter bloom(nullptr);
    {
        cFile file;
        ASSERT_TRUE(file.Create("rt.txr"));
        blur.Write(file);
        cWriteBlock sentinel(file, 9);
        sentinel.End();
        file.Close(true);
    }
    EXPECT_FALSE(ReadBack(bloom, &bSentinel));
    EXPECT_TRUE(bSentinel);
    EXPECT_EQ(bloom.m_fSpread, 3.0f);
}

} // namespace
