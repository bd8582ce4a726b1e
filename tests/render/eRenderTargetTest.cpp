// Render targets: the file block and its platform block, and the borrowed
// corner of the frame buffer (Select, Unselect, Apply) through the software
// pipeline.
#include "render/eRenderTarget.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "math/mVec3.h"
#include "core/cManager.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestObjects.h"
#include "tests/fixtures/TextureEncoder.h"
#include "tests/platform/FullScreenFixture.h"
#include "tests/render/RenderTargetFixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using P = eVideoPlatform;

using RenderTargetTest = RenderTargetFixture;

TEST_F(RenderTargetTest, WriterSpellsTheBlockOut)
{
    eRenderTarget target(nullptr);
    target.m_nWidth = 64;
    target.m_nHeight = 32;
    target.m_bExtraFlag = true;
    target.m_bCameraTarget = true;
    std::vector<uint8_t> expected = TargetFile(3, TextureBlock(64, 32), {1, 0, 1});
    // The writer's file ends after the platform block.
    expected.resize(expected.size() - 16 - 4);
    BigEndianBytes trailer;
    trailer.FileTrailer();
    expected.insert(expected.end(), trailer.Get().begin(), trailer.Get().end());
    EXPECT_EQ(m_disc.Written(target), expected);
}

// A read that leaves the target without platform data fails, as a damaged
// block does; no target keeps a size past 256 unless it is the stencil
// target, and the file goes on after the target's blocks.
TEST_F(RenderTargetTest, VersionsSizesAndPlatformBlocks)
{
    struct Case {
        char const* pName;
        uint32_t nVersion;
        int16_t nWidth, nHeight;
        std::vector<uint8_t> flags;
        uint32_t nPlatformVersion;
        bool bRead, bData, bStencil, bCamera;
        int16_t nReadWidth, nReadHeight;
    } const cases[] = {
        {"version 1: the extra flag only", 1, 64, 64, {1}, 1, true, true, false, false, 64, 64},
        {"version 2: the stencil flag", 2, 64, 64, {0, 1}, 1, true, true, true, false, 64, 64},
        {"version 3: the camera flag", 3, 64, 64, {0, 0, 1}, 1, true, true, false, true, 64, 64},
        {"512 x 128 is lowered to 256 x 128", 3, 512, 128, {0, 0, 1}, 1, true, true, false, true, 256, 128},
        {"the stencil target keeps its size", 3, 640, 456, {0, 1, 0}, 1, true, true, true, false, 640, 456},
        {"platform block version 0 is skipped and fails", 3, 64, 64, {0, 0, 0}, 0, false, false, false, false, 64, 64},
        {"512 x 512 without platform data is lowered and fails",
         3,
         512,
         512,
         {0, 0, 0},
         0,
         false,
         false,
         false,
         false,
         256,
         256},
        {"width 0 gets no data and fails", 3, 0, 64, {0, 0, 0}, 1, false, false, false, false, 0, 64},
        {"negative height gets no data and fails", 3, 64, -8, {0, 0, 0}, 1, false, false, false, false, 64, -8},
        {"version 4 fails", 4, 64, 64, {0, 0, 0}, 1, false, false, false, false, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        eRenderTarget target(nullptr);
        bool bSentinel = false;
        bool const bRead = Read(
            target, TargetFile(c.nVersion, TextureBlock(c.nWidth, c.nHeight), c.flags, c.nPlatformVersion), &bSentinel);
        EXPECT_EQ(bRead, c.bRead);
        // A refused version leaves the platform block unread, before the
        // sentinel.
        if (c.nVersion <= 3) {
            EXPECT_TRUE(bSentinel) << "the reader left the file elsewhere";
        }
        EXPECT_EQ(target.m_nWidth, c.nReadWidth);
        EXPECT_EQ(target.m_nHeight, c.nReadHeight);
        if (c.bRead) {
            EXPECT_EQ(target.m_bExtraFlag, c.flags[0] != 0);
            EXPECT_EQ(target.m_bStencilTarget, c.bStencil);
            EXPECT_EQ(target.m_bCameraTarget, c.bCamera);
        }
        ASSERT_EQ(target.m_pData != nullptr, c.bData);
        if (!c.bData) {
            // Nothing to select or apply.
            target.Select(cHandleT<eTexture>(), false, false, 0, nullptr);
            EXPECT_FALSE(target.m_bSelected);
            continue;
        }
        EXPECT_EQ(cMemPool::GetPoolFromPtr(target.m_pData), &m_video);
        if (c.bStencil) {
            EXPECT_EQ(target.m_pData->m_pPixels, nullptr);
            continue;
        }
        EXPECT_EQ(cMemPool::GetPoolFromPtr(target.m_pData->m_pPixels), &P::GetPool());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(target.m_pData->m_pPixels) % 32, 0u);
        GXTexObj const& t = target.m_pData->m_texture;
        EXPECT_EQ(t.nWidth, uint16_t(c.nReadWidth));
        EXPECT_EQ(t.nHeight, uint16_t(c.nReadHeight));
        EXPECT_EQ(t.nFormat, uint32_t(GX_TF_RGBA8));
    }
}

// Damaged blocks: the platform block's marker, the target block's flags
// running past its end. Both fail the read.
TEST_F(RenderTargetTest, ADamagedBlockFailsTheRead)
{
    std::vector<uint8_t> const sound = TargetFile(3, TextureBlock(64, 64), {0, 0, 0});
    // The target block ends at its end marker's offset plus 4; the platform
    // block's marker follows.
    size_t const nPlatform = BE32(sound, 8 + 4) + 4;
    std::vector<uint8_t> badMarker = sound;
    badMarker[nPlatform] = 0;
    // Version 3 asks for three flags; the block ends after the texture's.
    std::vector<uint8_t> const shortFlags = TargetFile(3, TextureBlock(64, 64), {});
    for (auto const& [pName, bytes] : {std::pair{"platform marker", badMarker}, std::pair{"flags", shortFlags}}) {
        SCOPED_TRACE(pName);
        eRenderTarget target(nullptr);
        bool bSentinel = false;
        EXPECT_FALSE(Read(target, bytes, &bSentinel));
    }
    eRenderTarget target(nullptr);
    bool bSentinel = false;
    EXPECT_TRUE(Read(target, sound, &bSentinel));
}

TEST_F(RenderTargetTest, DescriptorTakesTheWrapAndFilterBytes)
{
    struct Case {
        int8_t nWrap, nFilter;
        GXTexWrapMode s, t;
        GXTexFilter filter;
    } const cases[] = {
        {0, 1, GX_REPEAT, GX_REPEAT, GX_LINEAR},
        {1, 0, GX_CLAMP, GX_CLAMP, GX_NEAR},
        {2, 2, GX_CLAMP, GX_REPEAT, GX_NEAR},
        {3, 1, GX_REPEAT, GX_CLAMP, GX_LINEAR},
    };
    for (Case const& c : cases) {
        eRenderTarget target(nullptr);
        bool bSentinel = false;
        ASSERT_TRUE(Read(target, TargetFile(3, TextureBlock(32, 32, c.nWrap, c.nFilter), {0, 0, 0}), &bSentinel));
        ASSERT_NE(target.m_pData, nullptr);
        GXTexObj const& t = target.m_pData->m_texture;
        EXPECT_EQ(t.nWrapS, uint8_t(c.s)) << int(c.nWrap);
        EXPECT_EQ(t.nWrapT, uint8_t(c.t)) << int(c.nWrap);
        EXPECT_EQ(t.nMinFilter, uint8_t(c.filter)) << int(c.nFilter);
        EXPECT_EQ(t.nMagFilter, uint8_t(c.filter)) << int(c.nFilter);
        EXPECT_EQ(t.bMipmap, GX_FALSE);
    }
}

cHandleT<eTexture> Requester(uint32_t nHandle)
{
    cHandleT<eTexture> h;
    h.m_nHandle = nHandle;
    return h;
}

TEST_F(RenderTargetTest, SelectSavesTheCornerAndUnselectPutsItBack)
{
    eRenderTarget target(nullptr);
    Load(target, 64, 32);
    eViewport const screen(10, 20, 300, 200), scissor(15, 25, 100, 100);
    eVideo::SetViewport(&screen);
    eVideo::SetScissor(&scissor);
    uint32_t const nStamp = eRenderTarget::s_nMagicNum;
    GXHostClearRecord();

    target.Select(Requester(0x1234), true, true, 0x80112233u, nullptr);
    EXPECT_TRUE(target.m_bSelected);
    EXPECT_EQ(target.m_nSelectHandle, 0x1234u);
    EXPECT_EQ(target.m_nSelectStamp, nStamp);
    EXPECT_EQ(eRenderTargetData::s_nOffset, 2u * 64 * 32 * 4);
    EXPECT_EQ(P::s_nRenderTargetActive, 1);
    EXPECT_EQ(target.m_pData->m_pSavedColor, P::s_pStencil);
    EXPECT_EQ(target.m_pData->m_pSavedDepth, static_cast<uint8_t*>(P::s_pStencil) + 64 * 32 * 4);
    // Depth first without clearing, then colour with clearing, in the clear
    // colour, both with the vertical filter off; normal after.
    std::vector<GXHostCopy> copies = GXHostGetCopies();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].pDest, target.m_pData->m_pSavedDepth);
    EXPECT_FALSE(copies[0].clear);
    EXPECT_EQ(copies[1].pDest, target.m_pData->m_pSavedColor);
    EXPECT_TRUE(copies[1].clear);
    EXPECT_EQ((std::vector<int>{copies[1].clearColor.r, copies[1].clearColor.g, copies[1].clearColor.b,
                                copies[1].clearColor.a}),
              (std::vector<int>{0x11, 0x22, 0x33, 0x80}));
    std::vector<GXHostCall> const dst = Calls("GXSetTexCopyDst");
    ASSERT_EQ(dst.size(), 2u);
    EXPECT_EQ(dst[0].args[2], double(GX_TF_Z24X8));
    EXPECT_EQ(dst[1].args[2], double(GX_TF_RGBA8));
    std::vector<GXHostCall> const filters = Calls("GXSetCopyFilter");
    ASSERT_GE(filters.size(), 2u);
    EXPECT_LT(FirstIndexOf("GXSetCopyFilter"), FirstIndexOf("GXCopyTex"));
    EXPECT_GT(LastIndexOf("GXSetCopyFilter"), LastIndexOf("GXCopyTex"));
    GXHostState const& kit = GXHostGetState();
    EXPECT_EQ(kit.copyFilterVertical, 1u);
    EXPECT_EQ(kit.alphaUpdate, 1u);
    EXPECT_EQ(kit.copyClearZ, 0xFFFFFFu);
    // The corner, unscaled.
    EXPECT_EQ((std::vector<float>{kit.viewport[0], kit.viewport[1], kit.viewport[2], kit.viewport[3]}),
              (std::vector<float>{0, 0, 64, 32}));

    GXHostClearRecord();
    target.Unselect();
    EXPECT_FALSE(target.m_bSelected);
    copies = GXHostGetCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].pDest, target.m_pData->m_pPixels);
    EXPECT_FALSE(copies[0].clear);
    EXPECT_EQ((std::vector<int>{copies[0].clearColor.r, copies[0].clearColor.g, copies[0].clearColor.b,
                                copies[0].clearColor.a}),
              (std::vector<int>{0, 0, 0, 0}));
    EXPECT_GT(FirstIndexOf("GXInvalidateTexAll"), FirstIndexOf("GXCopyTex"));
    // The saved corner drawn back into the corner, colour and depth.
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostState const& at = *GXHostGetDraws()[0].pState;
    EXPECT_EQ((std::vector<float>{at.viewport[0], at.viewport[1], at.viewport[2], at.viewport[3]}),
              (std::vector<float>{0, 0, 64, 32}));
    EXPECT_EQ(at.texMaps[0].pImage, P::s_pStencil);
    EXPECT_EQ(at.texMaps[1].pImage, static_cast<uint8_t*>(P::s_pStencil) + 64 * 32 * 4);
    EXPECT_EQ(at.zTexture[0], uint32_t(GX_ZT_REPLACE));
    // Viewport, then scissor, as they were.
    EXPECT_EQ(P::s_viewport, screen);
    EXPECT_EQ(P::s_scissor, scissor);
    EXPECT_LT(LastIndexOf("GXSetViewport"), LastIndexOf("GXSetScissor"));
    EXPECT_EQ(kit.scissor[0], 15u);
    EXPECT_EQ(kit.viewport[2], 300.0f);
    EXPECT_EQ(eRenderTargetData::s_nOffset, 0u);
    EXPECT_EQ(P::s_nRenderTargetActive, 0);
}

TEST_F(RenderTargetTest, SelectSetsTheViewportGivenAfterTheCorner)
{
    eRenderTarget target(nullptr);
    Load(target, 64, 64);
    eViewport const inner(8, 8, 32, 16);
    target.Select(Requester(0), false, false, 0, &inner);
    EXPECT_EQ(P::s_viewport, inner);
    EXPECT_EQ(GXHostGetState().viewport[2], 32.0f) << "unscaled while a target is selected";
    target.Unselect();
}

// Selections nest last-in first-out in the 1,048,576-byte stencil area; one
// whose save areas would pass its end is refused, and its Unselect matches.
TEST_F(RenderTargetTest, NestedSelectionsThatDoNotFitAreRefused)
{
    eRenderTarget first(nullptr), second(nullptr), third(nullptr);
    Load(first, 256, 256);
    Load(second, 256, 256);
    Load(third, 4, 4);
    eViewport const screen(0, 0, 640, 480);
    eVideo::SetViewport(&screen);
    first.Select(Requester(1), false, false, 0, nullptr);
    second.Select(Requester(2), false, false, 0, nullptr);
    EXPECT_EQ(eRenderTargetData::s_nOffset, 1048576u);
    EXPECT_EQ(second.m_pData->m_pSavedColor, static_cast<uint8_t*>(P::s_pStencil) + 524288);

    GXHostClearRecord();
    third.Select(Requester(3), false, false, 0, nullptr);
    EXPECT_TRUE(third.m_bSelected);
    EXPECT_FALSE(third.m_pData->m_bReserved);
    EXPECT_EQ(GXHostGetCallCount(), 0u);
    EXPECT_EQ(eRenderTargetData::s_nOffset, 1048576u);
    EXPECT_EQ(P::s_nRenderTargetActive, 2);
    third.Unselect();
    EXPECT_FALSE(third.m_bSelected);
    EXPECT_EQ(GXHostGetCallCount(), 0u);
    EXPECT_EQ(P::s_nRenderTargetActive, 2);

    second.Unselect();
    EXPECT_EQ(eRenderTargetData::s_nOffset, 524288u);
    EXPECT_EQ(P::s_nRenderTargetActive, 1);
    first.Unselect();
    EXPECT_EQ(eRenderTargetData::s_nOffset, 0u);
    EXPECT_EQ(P::s_nRenderTargetActive, 0);
    EXPECT_EQ(P::s_viewport, screen);
}

TEST_F(RenderTargetTest, StencilTargetOnlyMarksItsSelection)
{
    eRenderTarget target(nullptr);
    Load(target, 640, 456, true);
    GXHostClearRecord();
    target.Select(Requester(7), false, false, 0, nullptr);
    EXPECT_TRUE(target.m_bSelected);
    EXPECT_EQ(target.m_nSelectHandle, 7u);
    target.Unselect();
    EXPECT_FALSE(target.m_bSelected);
    EXPECT_EQ(GXHostGetCallCount(), 0u);
    EXPECT_EQ(eRenderTargetData::s_nOffset, 0u);
    EXPECT_EQ(P::s_nRenderTargetActive, 0);
}

TEST_F(RenderTargetTest, ApplyAddsOneStageOfTheTargetOrTheStencilImage)
{
    eRenderTarget target(nullptr), stencil(nullptr);
    Load(target, 32, 32);
    Load(stencil, 640, 456, true);
    P::eRenderState& rs = P::s_rstate;
    rs.nNumTevStages = rs.nNextTevStage = rs.nNextTexMap = 0;
    target.Apply(0, nullptr, nullptr);
    EXPECT_EQ(rs.nNumTevStages, 1);
    EXPECT_EQ(GXHostGetState().texMaps[0].pImage, target.m_pData->m_pPixels);
    // No stencil pass this frame: the stencil target adds nothing.
    P::s_nCurStencilState = 0;
    GXHostClearRecord();
    stencil.Apply(1, nullptr, nullptr);
    EXPECT_EQ(rs.nNumTevStages, 1);
    EXPECT_EQ(GXHostGetCallCount(), 0u);
    P::s_nCurStencilState = 2;
    stencil.Apply(1, nullptr, nullptr);
    EXPECT_EQ(rs.nNumTevStages, 2);
    EXPECT_EQ(GXHostGetState().texMaps[1].pImage, P::s_pStencil);
    P::s_nCurStencilState = 0;
    mVec4 coords{};
    target.GetFullTexCoords(&coords);
    EXPECT_EQ((std::vector<float>{coords.x, coords.y, coords.z, coords.w}), (std::vector<float>{0, 0, 1, 1}));
}

// A copy takes the texture fields and the target's settings and stamps; each
// target keeps its own pixels, and selections keep to the size the pixels
// were made for.
TEST_F(RenderTargetTest, CopyKeepsEachTargetsOwnPixels)
{
    eRenderTarget small(nullptr), big(nullptr);
    Load(small, 16, 16);
    Load(big, 256, 256);
    big.m_bCameraTarget = true;
    big.m_nSelectStamp = 77;
    big.m_nSelectHandle = 5;
    eRenderTargetData* const pData = small.m_pData;
    small.AssignCopy(&big);
    EXPECT_EQ(small.m_pData, pData);
    EXPECT_EQ(small.m_nWidth, 256);
    EXPECT_TRUE(small.m_bCameraTarget);
    EXPECT_EQ(small.m_nSelectStamp, 77u);
    EXPECT_EQ(small.m_nSelectHandle, 5u);
    small.Select(Requester(0), false, false, 0, nullptr);
    EXPECT_EQ(eRenderTargetData::s_nOffset, 2u * 16 * 16 * 4);
    ASSERT_EQ(Calls("GXSetTexCopySrc").size(), 2u);
    EXPECT_EQ(Calls("GXSetTexCopySrc")[1].args[2], 16.0);
    small.Unselect();
    EXPECT_EQ(eRenderTargetData::s_nOffset, 0u);
}

// A size that is no multiple of 4 takes whole 4 x 4 tiles, in the pixels and
// in the save areas, so that the copies stay inside.
TEST_F(RenderTargetTest, OddSizesReserveWholeTiles)
{
    eRenderTarget target(nullptr);
    Load(target, 5, 6);
    target.Select(Requester(0), false, false, 0, nullptr);
    EXPECT_EQ(eRenderTargetData::s_nOffset, 2u * 8 * 8 * 4);
    EXPECT_EQ(static_cast<uint8_t*>(target.m_pData->m_pSavedDepth) - static_cast<uint8_t*>(P::s_pStencil), 256);
    target.Unselect();
    EXPECT_EQ(eRenderTargetData::s_nOffset, 0u);
}

void CountVisit(cBase*, cBase* pChild, void* pData)
{
    auto* pVisits = static_cast<std::vector<cBase*>*>(pData);
    pVisits->push_back(pChild);
}

TEST_F(RenderTargetTest, VisitsTheLiveRequesterOfTheLastSelect)
{
    eRenderTarget target(nullptr);
    auto pRequester = Own(static_cast<eRenderTarget*>(eRenderTarget::New(TestObjectPool(), nullptr)));
    pRequester->SetGUID(cGUID(0x52540001u, 3));
    ASSERT_TRUE(cManager::Add(pRequester.get()));
    target.m_nSelectHandle = pRequester->GetHandle();
    std::vector<cBase*> visits;
    target.VisitReferences(0x0200, nullptr, CountVisit, &visits, 0);
    EXPECT_NE(std::find(visits.begin(), visits.end(), pRequester.get()), visits.end());
    size_t const nWithRequester = visits.size();
    pRequester.reset();
    visits.clear();
    target.VisitReferences(0x0200, nullptr, CountVisit, &visits, 0);
    EXPECT_EQ(visits.size(), nWithRequester - 1) << "a dead requester is not visited";
}

// The colour of texel (x, y) of a target's RGBA8 pixels.
GXColor TargetTexel(eRenderTarget const& target, int x, int y)
{
    return GXHostDecodeTexel(static_cast<uint8_t const*>(target.m_pData->m_pPixels), uint32_t(target.m_nWidth),
                             GX_TF_RGBA8, uint32_t(x), uint32_t(y));
}

// An untextured quad over the left half of the current viewport, nearer
// than the far depth.
void DrawLeftHalf(uint32_t nRGBA)
{
    P::SetTextures(nullptr, nullptr, nullptr, nullptr);
    P::SetZMode(true, true, GX_LEQUAL);
    P::SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f);
    eVideo::DrawQuad(-1.0f, -1.0f, 0.0f, 1.0f, mVec4{0, 0, 1, 1}, nRGBA);
}

// Golden image: the corner of the frame is the target's while it is
// selected, and afterwards the frame is as it was, colour and depth, and
// the target holds what was drawn on its clear colour. The copy into the
// target passes the vertical copy filter, which reads one row past the
// corner's bottom: the last row is not compared.
TEST_F(RenderTargetTest, SelectUnselectKeepsTheFrameAndFillsTheTarget)
{
    FramePattern const pattern;
    pattern.Draw();
    eRenderTarget target(nullptr);
    Load(target, 64, 32);
    P::SetZMode(false, false, GX_LEQUAL);
    target.Select(Requester(0), false, false, 0xFF000000u, nullptr);
    // The corner is cleared to the clear colour and the far depth.
    EXPECT_EQ(GXHostGetFrameBufferDepth(10, 10), 0xFFFFFFu);
    EXPECT_EQ(Pixel(63, 31).r, 0);
    DrawLeftHalf(0xC34182FFu);
    target.Unselect();

    pattern.ExpectFrame();
    int nBad = 0;
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 64; ++x) {
            GXColor const c = TargetTexel(target, x, y);
            GXColor const e = x < 32 ? GXColor{0xC3, 0x41, 0x82, 0xFF} : GXColor{0, 0, 0, 0xFF};
            if ((c.r != e.r || c.g != e.g || c.b != e.b || c.a != e.a) && nBad++ < 5)
                ADD_FAILURE() << "texel " << x << ',' << y << " is " << int(c.r) << ',' << int(c.g) << ',' << int(c.b)
                              << ',' << int(c.a);
        }
    EXPECT_EQ(nBad, 0);
}

} // namespace
