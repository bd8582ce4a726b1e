#pragma once
// Fixture of the full-screen pass and render-target tests: video memory as
// the first stage of video start-up makes it, the state cache after
// ResetState, the dynamic display lists of video start-up, the whole
// screen as viewport (4:3, so 640 x 480 full-screen pixels onto the 640 x 456
// frame buffer), the dynamic vertex format and the stage-0 colour register
// white, so that an untextured quad draws in its vertex colour.
#include "platform/eDynamicVertChunk.h"
#include "tests/fixtures/TextureEncoder.h"
#include "tests/platform/FrameImage.h"
#include "tests/platform/VideoFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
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
        // The video memory: the frame copy and the stencil area.
        ASSERT_TRUE(eVideoPlatform::Preinitialize());
        eVideoPlatform::ResetState();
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
        eVideoPlatform::Uninitialize();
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

    // The calls of that name recorded since the last clear, in order.
    static std::vector<GXHostCall> Calls(char const* pName)
    {
        std::vector<GXHostCall> calls;
        for (GXHostCall const& call : GXHostGetCalls())
            if (std::string(call.pName) == pName)
                calls.push_back(call);
        return calls;
    }
    // The position of the first and of the last call of that name in the
    // record (-1 if none).
    static long FirstIndexOf(char const* pName)
    {
        std::vector<GXHostCall> const& calls = GXHostGetCalls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (std::string(calls[i].pName) == pName)
                return long(i);
        return -1;
    }
    static long LastIndexOf(char const* pName)
    {
        std::vector<GXHostCall> const& calls = GXHostGetCalls();
        for (size_t i = calls.size(); i-- > 0;)
            if (std::string(calls[i].pName) == pName)
                return long(i);
        return -1;
    }

    // Fills the current display list so that no further chunk fits.
    static void FillDisplayList()
    {
        eDisplayList& list = *eDisplayList::s_pCurDisplayList;
        list.m_pCursor = list.m_pStart + list.m_nSize - 32;
    }

    // A texture descriptor of an RGBA8 image kept by the test.
    static void Describe(GXTexObj* pTexture, std::vector<uint8_t>& pixels, int nWidth, int nHeight,
                         GXTexFilter filter = GX_NEAR)
    {
        GXInitTexObj(pTexture, pixels.data(), uint16_t(nWidth), uint16_t(nHeight), GX_TF_RGBA8, GX_CLAMP, GX_CLAMP,
                     GX_FALSE);
        GXInitTexObjLOD(pTexture, filter, filter, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    }

    // The texture as the only one applied, as a material applies it: one
    // stage with alpha, slot 0's generator from texture coordinate 0.
    static void ApplyTexture(GXTexObj const* pTexture)
    {
        eVideoPlatform::eRenderState& rs = eVideoPlatform::s_rstate;
        rs.nNumTevStages = rs.nNumTexGens = rs.nNextTevStage = rs.nNextTexMap = rs.nNextTexCoord = 0;
        eVideoPlatform::SetTextureMatrixType(0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        eVideoPlatform::SetTevStages(0, pTexture, true);
        GXSetNumTevStages(1);
        GXSetNumTexGens(1);
    }

    std::vector<uint8_t> m_xfb = std::vector<uint8_t>(kWidth * kHeight * 2);
};

// The console's 24-bit depth texture of w x h texels (w and h multiples of
// 4), spelled out: RGBA8's 4 x 4 tiles of 64 bytes, each texel a pair
// (0xFF, depth bits 23-16) in the first 32 bytes and a pair (bits 15-8,
// bits 7-0) in the second.
inline std::vector<uint8_t> SpellZ24X8(int nWidth, int nHeight, uint32_t (*depth)(int, int))
{
    std::vector<uint8_t> bytes(size_t(nWidth * nHeight * 4));
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            size_t const nTile = size_t((y / 4) * (nWidth / 4) + x / 4) * 64;
            size_t const nTexel = size_t((y % 4) * 4 + x % 4) * 2;
            uint32_t const d = depth(x, y);
            bytes[nTile + nTexel] = 0xFF;
            bytes[nTile + nTexel + 1] = uint8_t(d >> 16);
            bytes[nTile + 32 + nTexel] = uint8_t(d >> 8);
            bytes[nTile + 32 + nTexel + 1] = uint8_t(d);
        }
    return bytes;
}

// A frame to keep: a pattern of colours and depths over the whole screen,
// drawn by the frame restore, and the check that the frame holds it.
struct FramePattern {
    std::vector<uint8_t> colour, depth;
    GXTexObj colourTexture{}, depthTexture{};

    static GXColor Colour(int x, int y)
    {
        uint8_t const levels[5] = {0, 65, 130, 195, 255};
        return GXColor{levels[x % 5], levels[y % 5], levels[(x + 2 * y) % 5], 255};
    }
    static uint32_t Depth(int x, int y) { return uint32_t(0x400000 + x * 0x012345 + y * 0x000321) & 0xFFFFFFu; }

    // 32 x 24 texels, 20 x 19 pixels each.
    FramePattern()
    {
        colour =
            texture_encoder::Encode(GX_TF_RGBA8, 32, 24, [](uint32_t x, uint32_t y) { return Colour(int(x), int(y)); });
        depth = SpellZ24X8(32, 24, Depth);
        for (auto [pTexture, pBytes, format] :
             {std::tuple{&colourTexture, &colour, GX_TF_RGBA8}, std::tuple{&depthTexture, &depth, GX_TF_Z24X8}}) {
            GXInitTexObj(pTexture, pBytes->data(), 32, 24, format, GX_CLAMP, GX_CLAMP, GX_FALSE);
            GXInitTexObjLOD(pTexture, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        }
    }
    void Draw() const
    {
        eVideo::SetViewport(nullptr);
        eVideoPlatform::RestoreCopyBuffer(&colourTexture, &depthTexture);
    }
    static frame_image::Rgba At(int x, int y)
    {
        GXColor const c = Colour(x / 20, y / 19);
        return {c.r, c.g, c.b, c.a};
    }
    static void ExpectFrame()
    {
        frame_image::ExpectImage([](int x, int y) { return At(x, y); });
        int nBad = 0;
        for (int y = 0; y < 456; ++y)
            for (int x = 0; x < 640; ++x) {
                uint32_t const nExpected = Depth(x / 20, y / 19),
                               nDepth = GXHostGetFrameBufferDepth(uint32_t(x), uint32_t(y));
                if (nDepth != nExpected && nBad++ < 5)
                    ADD_FAILURE() << "depth at " << x << ',' << y << " is " << nDepth << " not " << nExpected;
            }
        EXPECT_EQ(nBad, 0);
    }
};
