// The draw queue's camera targets: a camera that names a render target
// draws into it, selected once for a run of its records and unselected when
// the next camera draws elsewhere or the queue ends.
#include "core/cManager.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "math/mVec3.h"
#include "platform/eVideo.h"
#include "tests/fixtures/TestObjects.h"
#include "tests/render/RenderTargetFixture.h"
#include "tests/render/RenderTestObjects.h"

#include <memory>
#include <vector>

namespace {

using P = eVideoPlatform;

// Whether each target was selected when a record was drawn.
struct TargetDraw {
    eDrawInfo const* pInfo;
    int nActive;
    bool bAlphaWrite;
    float viewport[4];
};
std::vector<TargetDraw>& TargetDraws()
{
    static std::vector<TargetDraw> s_draws;
    return s_draws;
}

class TargetGeom : public TestDrawGeom {
public:
    void Draw(eDrawInfo const& info) const override
    {
        GXHostState const& kit = GXHostGetState();
        TargetDraws().push_back({&info,
                                 P::s_nRenderTargetActive,
                                 P::s_rstate.bAlphaWrite != 0,
                                 {kit.viewport[0], kit.viewport[1], kit.viewport[2], kit.viewport[3]}});
    }
};

class CameraBinsTargetTest : public RenderTargetFixture {
protected:
    void SetUp() override
    {
        RenderTargetFixture::SetUp();
        TargetDraws().clear();
        eMaterial::s_pLastMaterial = nullptr;
        eCameraBins::s_pLastRenderTarget = nullptr;
        m_pBins = std::make_unique<eCameraBins>(0x81, nullptr);
        m_pMaterial = static_cast<TestGeomMtl*>(TestGeomMtl::New(TestObjectPool(), nullptr));
        m_pMaterial->SetGUID(cGUID(0x6E100000u, 7));
        ASSERT_TRUE(cManager::Add(m_pMaterial));
        m_pMaterial->m_nDrawLayer = 2;
    }
    void TearDown() override
    {
        m_pBins.reset();
        delete m_pMaterial;
        eMaterial::s_pLastMaterial = nullptr;
        eCameraBins::s_pLastRenderTarget = nullptr;
        RenderTargetFixture::TearDown();
    }

    // A registered target of that size for cameras to name.
    void Register(eRenderTarget& target, int16_t nSize, bool bCameraTarget, uint32_t nGuid, int8_t nFilter = 1)
    {
        Load(target, nSize, nSize, false, nFilter);
        target.m_bCameraTarget = bCameraTarget;
        target.SetGUID(cGUID(0x52000000u + nGuid, 1));
        ASSERT_TRUE(cManager::Add(&target));
    }
    static void Aim(eCamera& camera, eRenderTarget const* pTarget, eViewport const& viewport)
    {
        camera.m_renderTarget = cHandleT<eRenderTarget>(pTarget);
        camera.m_viewport = viewport;
    }
    void Add(eCamera const& camera, int nGeom)
    {
        ASSERT_NE(m_pBins->AddDrawInfo(m_pMaterial, nullptr, 1, 0, &camera, &m_geom[nGeom], 0, 0.0f, 1.0f, 1.0f),
                  nullptr);
    }

    std::unique_ptr<eCameraBins> m_pBins;
    TestGeomMtl* m_pMaterial = nullptr;
    TargetGeom m_geom[4];
};

// A camera target clears to transparent black and keeps alpha writes on for
// every record (the queue's cull flag 0x80 would turn them off); any other
// target clears to opaque black. Both draw in the camera's viewport, in
// frame-buffer pixels, and are unselected when the queue ends.
TEST_F(CameraBinsTargetTest, ACameraDrawsIntoItsTarget)
{
    struct Case {
        bool bCameraTarget;
        GXColor clear;
        bool bAlphaWrite;
    } const cases[] = {{true, {0, 0, 0, 0}, true}, {false, {0, 0, 0, 255}, false}};
    uint32_t nGuid = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.bCameraTarget);
        TargetDraws().clear();
        m_pBins = std::make_unique<eCameraBins>(0x81, nullptr);
        eRenderTarget target(nullptr);
        Register(target, 64, c.bCameraTarget, nGuid++);
        eCamera camera;
        Aim(camera, &target, eViewport(0, 0, 64, 48));
        Add(camera, 0);
        Add(camera, 1);
        GXHostClearRecord();
        m_pBins->Draw(false);

        ASSERT_EQ(TargetDraws().size(), 2u);
        for (TargetDraw const& d : TargetDraws()) {
            EXPECT_EQ(d.nActive, 1);
            EXPECT_EQ(d.bAlphaWrite, c.bAlphaWrite);
            EXPECT_EQ((std::vector<float>(d.viewport, d.viewport + 4)), (std::vector<float>{0, 0, 64, 48}));
        }
        // Saved once (depth, colour with the clear), copied out once.
        std::vector<GXHostCopy> const& copies = GXHostGetCopies();
        ASSERT_EQ(copies.size(), 3u);
        EXPECT_TRUE(copies[1].clear);
        EXPECT_EQ((std::vector<int>{copies[1].clearColor.r, copies[1].clearColor.g, copies[1].clearColor.b,
                                    copies[1].clearColor.a}),
                  (std::vector<int>{c.clear.r, c.clear.g, c.clear.b, c.clear.a}));
        EXPECT_EQ(copies[2].pDest, target.m_pData->m_pPixels);
        EXPECT_FALSE(target.m_bSelected);
        EXPECT_EQ(m_pBins->m_pCurRenderTarget, nullptr);
        EXPECT_EQ(eCameraBins::s_pLastRenderTarget, nullptr);
        EXPECT_EQ(eRenderTargetData::s_nOffset, 0u);
        EXPECT_EQ(P::s_nRenderTargetActive, 0);
    }
}

// Two cameras on one target select it once; a camera on another target
// unselects the first before selecting its own; a camera on the screen
// unselects whatever was selected.
TEST_F(CameraBinsTargetTest, TargetsChangeOnlyWithTheCamerasTarget)
{
    eRenderTarget first(nullptr), second(nullptr);
    Register(first, 32, true, 11);
    Register(second, 16, true, 12);
    eCamera a, b, c, screen;
    Aim(a, &first, eViewport(0, 0, 32, 32));
    Aim(b, &first, eViewport(0, 0, 16, 16));
    Aim(c, &second, eViewport(0, 0, 16, 16));
    Aim(screen, nullptr, eViewport(0, 0, 640, 480));
    Add(a, 0);
    Add(b, 1);
    Add(c, 2);
    Add(screen, 3);
    GXHostClearRecord();
    m_pBins->Draw(false);

    ASSERT_EQ(TargetDraws().size(), 4u);
    EXPECT_EQ(TargetDraws()[0].nActive, 1);
    EXPECT_EQ(TargetDraws()[1].nActive, 1);
    EXPECT_EQ(TargetDraws()[2].nActive, 1);
    EXPECT_EQ(TargetDraws()[3].nActive, 0);
    EXPECT_EQ(TargetDraws()[3].viewport[3], 456.0f) << "the screen camera draws scaled again";
    std::vector<void const*> dests;
    for (GXHostCopy const& copy : GXHostGetCopies())
        dests.push_back(copy.pDest);
    uint8_t const* pStencil = static_cast<uint8_t const*>(P::s_pStencil);
    EXPECT_EQ(dests,
              (std::vector<void const*>{pStencil + 32 * 32 * 4, pStencil, first.m_pData->m_pPixels,
                                        pStencil + 16 * 16 * 4, pStencil, second.m_pData->m_pPixels}));
    EXPECT_FALSE(first.m_bSelected);
    EXPECT_FALSE(second.m_bSelected);
    EXPECT_EQ(eRenderTargetData::s_nOffset, 0u);
}

// A geometry that draws an untextured quad over the left half of the
// camera's viewport.
class HalfQuadGeom : public TestDrawGeom {
public:
    void Draw(eDrawInfo const&) const override
    {
        P::SetTextures(nullptr, nullptr, nullptr, nullptr);
        P::SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f);
        eVideo::DrawQuad(-1.0f, -1.0f, 0.0f, 1.0f, mVec4{0, 0, 1, 1}, 0x41C382FFu);
    }
};

// Golden image: a camera target drawn through the draw queue holds the
// camera's drawing on transparent black, the screen is untouched, and the
// target read back as a texture over the screen (alpha blending, nearest)
// shows the drawing where it is opaque and the screen elsewhere.
TEST_F(CameraBinsTargetTest, ACameraTargetDrawnThroughTheQueueReadsBackAsATexture)
{
    Clear(0xFF418282u);
    eRenderTarget target(nullptr);
    Register(target, 64, true, 21, 0);
    eCamera camera;
    Aim(camera, &target, eViewport(0, 0, 64, 64));
    HalfQuadGeom geom;
    ASSERT_NE(m_pBins->AddDrawInfo(m_pMaterial, nullptr, 1, 0, &camera, &geom, 0, 0.0f, 1.0f, 1.0f), nullptr);
    m_pBins->Draw(false);
    ExpectImage([](int, int) -> Rgba { return {0x41, 0x82, 0x82, 0xFF}; });

    eVideo::SetViewport(nullptr);
    P::SetZMode(false, false, GX_ALWAYS);
    ApplyTexture(&target.m_pData->m_texture);
    P::SetAlphaBlendEnable(true);
    P::SetBlendMode(1);
    P::SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f);
    eVideo::DrawQuad(-1.0f, -1.0f, 1.0f, 1.0f, mVec4{0, 0, 1, 1}, 0xFFFFFFFFu);
    // 10 x 7.125 pixels a texel; the bottom row of texels passed the
    // vertical copy filter and is not compared.
    ExpectImage([](int x, int y) -> Rgba {
        if (y >= 449)
            return kSkip;
        return x < 320 ? Rgba{0x41, 0xC3, 0x82, 0xFF} : Rgba{0x41, 0x82, 0x82, 0xFF};
    });
}

} // namespace
