#pragma once
// Fixture of the full-screen pass and render-target tests: the state cache
// after ResetState, the dynamic display lists of video start-up, the whole
// screen as viewport (4:3, so 640 x 480 full-screen pixels onto the 640 x 456
// frame buffer), the dynamic vertex format and the stage-0 colour register
// white, so that an untextured quad draws in its vertex colour.
#include "platform/eDynamicVertChunk.h"
#include "tests/platform/FrameImage.h"
#include "tests/platform/VideoFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

class FullScreenTest : public StateCacheTest {
protected:
    static constexpr int kWidth = frame_image::kWidth, kHeight = frame_image::kHeight;
    using Rgba = frame_image::Rgba;
    static constexpr Rgba kSkip = frame_image::kSkip;

    void SetUp() override
    {
        StateCacheTest::SetUp();
        GXHostSetRecording(false);
        ASSERT_TRUE(eDisplayList::Initialize());
        eVideo::SetViewport(nullptr);
        eVideoPlatform::SetVertexFormat(eVideoPlatform::VERTEX_FORMAT_DYNAMIC);
        eVideoPlatform::SetMaterialColor(eColor(0xFFFFFFFFu));
        GXSetTevColor(GX_TEVREG0, GXColor{255, 255, 255, 255});
        GXSetDispCopySrc(0, 0, kWidth, kHeight);
        GXHostSetRecording(true);
        GXHostClearRecord();
    }
    void TearDown() override
    {
        eDisplayList::Uninitialize();
        StateCacheTest::TearDown();
    }

    // The frame cleared by a clearing display copy to nColor (0xAARRGGBB) and
    // depth far; the record cleared after it.
    void Clear(uint32_t nColor)
    {
        bool const bRecording = GXHostIsRecording();
        eVideo::Clear(true, true, nColor, 1.0f, nullptr);
        GXCopyDisp(m_xfb.data(), GX_TRUE);
        GXHostClearRecord();
        GXHostSetRecording(bRecording);
    }

    static Rgba Pixel(int x, int y) { return frame_image::Pixel(x, y); }
    static void ExpectImage(std::function<Rgba(int, int)> const& expected, int nTolerance = 0)
    {
        frame_image::ExpectImage(expected, nTolerance);
    }

    // Fills the current display list so that no further chunk fits.
    static void FillDisplayList()
    {
        eDisplayList& list = *eDisplayList::s_pCurDisplayList;
        list.m_pCursor = list.m_pStart + list.m_nSize - 32;
    }

    std::vector<uint8_t> m_xfb = std::vector<uint8_t>(kWidth * kHeight * 2);
};
