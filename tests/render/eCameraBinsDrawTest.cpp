#include "render/eCameraBins.h"

#include "tests/render/CameraBinsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Five records in the order a, b, a, none, b give two runs, so each material has one Apply and one
// Unapply, the first run closed before the second opens.
TEST_F(CameraBinsTest, DrawAppliesEachMaterialOncePerRun)
{
    TestGeomMtl* a = Material(2);
    TestGeomMtl* b = Material(2);
    Add(a, &m_geom[0]);
    Add(b, &m_geom[1]);
    Add(a, &m_geom[2]);
    Add(nullptr, &m_geom[3]);
    Add(b, &m_geom[0]);
    m_pBins->Draw(true);
    // Records of one material are one run, whichever material's handle
    // sorts first; the record without a material keeps the last applied.
    std::vector<std::pair<int, void const*>> calls;
    for (RenderLogEntry const& e : RenderLog())
        if (e.m_kind != RenderLogEntry::DRAW)
            calls.emplace_back(e.m_kind, e.m_pWho);
    // The sort puts the lower handle first, so the expected order is worked out from the handles
    // instead of being assumed.
    void const* pFirst = a->GetHandle() < b->GetHandle() ? static_cast<void const*>(a) : b;
    void const* pSecond = pFirst == a ? static_cast<void const*>(b) : a;
    EXPECT_EQ(calls,
              (std::vector<std::pair<int, void const*>>{{RenderLogEntry::APPLY, pFirst},
                                                        {RenderLogEntry::UNAPPLY, pFirst},
                                                        {RenderLogEntry::APPLY, pSecond},
                                                        {RenderLogEntry::UNAPPLY, pSecond}}));
    EXPECT_EQ(eMaterial::s_pLastMaterial, nullptr);
    EXPECT_EQ(Draws().size(), 5u);
}

TEST_F(CameraBinsTest, DrawWithoutSortKeepsInsertionOrder)
{
    TestGeomMtl* a = Material(4);
    TestGeomMtl* b = Material(1);
    Add(a, &m_geom[0]);
    Add(b, &m_geom[1]);
    Add(a, &m_geom[2]);
    // Sorting would bring the two records of a together, so sequence 1, 2, 3 in the log shows that
    // the order was left alone.
    m_pBins->Draw(false);
    std::vector<RenderLogEntry> const draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(draws[i].m_info.m_nSequence, i + 1);
    EXPECT_EQ(draws[1].m_pLastMaterial, b);
    // Three runs: a, b, a.
    int nApplies = 0;
    for (RenderLogEntry const& e : RenderLog())
        nApplies += e.m_kind == RenderLogEntry::APPLY;
    EXPECT_EQ(nApplies, 3);
}

TEST_F(CameraBinsTest, DrawResetsTheStaticsAndACameraChangeForgetsTheGeometry)
{
    eCamera other;
    // Leftovers planted as if from an earlier queue; the null geometry seen by the first draw
    // shows that the pointer is reset before it.
    eCameraBins::s_pLastDrawnGeom = &m_geom[3];
    eCameraBins::s_nLastSortFlags = 0x1234;
    eCameraBins::s_nLastLayer = 4;
    Add(nullptr, &m_geom[0]);
    Add(nullptr, &m_geom[1]);
    Add(nullptr, &m_geom[2], 0, 0, 1.0f, &other);
    m_pBins->Draw(false);
    std::vector<RenderLogEntry> const draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].m_pLastDrawnGeom, nullptr);
    EXPECT_EQ(draws[1].m_pLastDrawnGeom, &m_geom[0]);
    EXPECT_EQ(draws[2].m_pLastDrawnGeom, nullptr) << "a new camera forgets the last geometry";
    EXPECT_EQ(eCameraBins::s_pLastCamera, &other);
    EXPECT_EQ(eCameraBins::s_pLastDrawnGeom, &m_geom[2]);
    EXPECT_EQ(eCameraBins::s_nLastLayer, 2);
    EXPECT_EQ(eCameraBins::s_nLastSortFlags, 0x0404u);
}

TEST_F(CameraBinsTest, AnEmptyQueueDrawsNothingAndLeavesTheStatics)
{
    // A marker: drawing even records without a material would have changed it to 2, as in the test
    // above.
    eCameraBins::s_nLastLayer = 4;
    m_pBins->Draw(true);
    EXPECT_EQ(eCameraBins::s_nLastLayer, 4);
    EXPECT_TRUE(RenderLog().empty());
}

// Fog: a camera change sets the camera's fog; a layer change sets it for
// layers 1 to 3 and turns it off otherwise, and only a layer change does.
TEST_F(CameraBinsTest, FogFollowsCameraChangesAndLayerChanges)
{
    eCamera other;
    m_camera.m_nFlags |= eCamera::FLAG_FOG;
    other.m_nFlags |= eCamera::FLAG_FOG;
    TestGeomMtl* pSky = Material(0);
    TestGeomMtl* pWorld = Material(2);
    TestGeomMtl* pOverlay = Material(6);
    Add(pSky, &m_geom[0]);
    // Layer 0 again: the new camera's fog is set and no layer change follows to turn it off,
    // unlike for the first record.
    Add(pSky, &m_geom[1], 0, 0, 1.0f, &other);
    Add(pWorld, &m_geom[2], 0, 0, 1.0f, &other);
    Add(pOverlay, &m_geom[3], 0, 0, 1.0f, &other);
    m_pBins->Draw(false);
    std::vector<RenderLogEntry> const draws = Draws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].m_pFogCamera, nullptr) << "layer 0 after the camera's fog";
    EXPECT_EQ(draws[1].m_pFogCamera, &other) << "a new camera with the same layer keeps its fog";
    EXPECT_EQ(draws[2].m_pFogCamera, &other);
    EXPECT_EQ(draws[3].m_pFogCamera, nullptr);
}

TEST_F(CameraBinsTest, BlendingAndAlphaWritesByKey)
{
    // In the rows with 0x80 in the cull flags, alpha writes are off unless the material has the
    // mode flag, and layer 0 or opacity 0.5 is enough to blend; the rows without it write alpha
    // and do not blend.
    struct Case {
        unsigned short nCullFlags;
        int nLayer;
        uint8_t nModeFlags;
        int32_t nBlendMode;
        float fOpacity;
        bool bBlend, bAlphaWrite;
    } const cases[] = {
        {0x81, 0, 0, 0, 1.0f, true, false}, {0x81, 2, 0, 0, 1.0f, false, false},
        {0x81, 2, 0, 0, 0.5f, true, false}, {0x81, 2, eGeomMtl::MODE_ALPHA_WRITE, 1, 1.0f, true, true},
        {0x01, 2, 0, 0, 1.0f, false, true}, {0x01, 4, 0, 0, 1.0f, false, true},
    };
    for (Case const& c : cases) {
        // Packs the case into one number for the failure message: 0x81 is 129, so the first row
        // reads 129000 and the last 1400.
        SCOPED_TRACE(c.nCullFlags * 1000 + c.nLayer * 100 + c.nModeFlags);
        // The log is shared by all cases; uncleared, the second case would find two draws.
        RenderLog().clear();
        eCameraBins bins(c.nCullFlags, nullptr);
        TestGeomMtl* pMaterial = Material(c.nLayer, c.nModeFlags);
        pMaterial->m_nBlendMode = c.nBlendMode;
        ASSERT_NE(bins.AddDrawInfo(pMaterial, nullptr, 1, 0, &m_camera, &m_geom[0], 0, 0, c.fOpacity, 1), nullptr);
        // The state the previous case left must not decide this one.
        eVideoPlatform::SetAlphaBlendEnable(!c.bBlend);
        eVideoPlatform::EnableAlphaWrite(!c.bAlphaWrite);
        bins.Draw(true);
        std::vector<RenderLogEntry> const draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].m_bAlphaBlend, c.bBlend);
        EXPECT_EQ(draws[0].m_bAlphaWrite, c.bAlphaWrite);
    }
}

// A camera whose target does not resolve draws to the screen.
TEST_F(CameraBinsTest, AStaleRenderTargetDrawsToTheScreen)
{
    // Written straight into the handle, so the camera does name a target but the lookup finds
    // none, which differs from a camera aimed at no target. The record must still be drawn.
    m_camera.m_renderTarget.m_nHandle = 0x00AB0042;
    Add(nullptr, &m_geom[0]);
    m_pBins->Draw(false);
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_EQ(m_pBins->m_pCurRenderTarget, nullptr);
    EXPECT_EQ(eCameraBins::s_pLastRenderTarget, nullptr);
}

} // namespace
