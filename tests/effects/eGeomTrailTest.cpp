#include "effects/eGeomTrail.h"

#include "core/cSaturate.h"
#include "tests/fixtures/effects/StripEffectFixture.h"
#include "tests/fixtures/GoldenFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A trail made by its template with the test material, at (0, 5, 0) with
// the identity basis (up +z); the camera is at the origin looking +y.
class TrailTest : public StripInstanceTest<eGeomTrailTemplate> {
protected:
    eGeomTrail& Trail()
    {
        if (!m_pGeom) {
            eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, &m_template, &m_pGeom);
            m_pGeom->ApplyLocalToWorld(At({0.0f, 5.0f, 0.0f}));
        }
        return *static_cast<eGeomTrail*>(m_pGeom);
    }
    // Moves to p and updates one step of 10 ticks.
    void StepTo(mVec3 const& p)
    {
        Trail().ApplyLocalToWorld(At(p));
        Trail().Update(cTimeValue(10));
    }
    // nUpdates moving updates along +x, 0.5 apart, from x0.
    void Run(int nUpdates, float x0 = 0.0f)
    {
        for (int i = 0; i < nUpdates; ++i)
            StepTo({x0 + 0.5f * static_cast<float>(i), 5.0f, 0.0f});
    }
    // The alpha a cross-section gets for a start value a and the record's
    // opacity: 255 x a held to 0..1 truncated, then faded by the opacity.
    static uint8_t Alpha(float a, float fOpacity = 1.0f)
    {
        uint8_t const b = cTruncSat<uint8_t>(255.0f * std::clamp(a, 0.0f, 1.0f));
        return cTruncSat<uint8_t>(255.0f * (static_cast<float>(b) / 255.0f) * fOpacity);
    }
};

// A full trail at the defaults (capacity 8, subdivisions 3, fade fraction
// 0.8): 2 x 3 x 9 + 2 = 56 vertices. Recorded edges: cross-sections 0 to 5
// hold the start alpha, then it falls by 1 / 19.2 per cross-section and is 0
// from 25 on. Facing the camera the same, except that cross-section 0 is
// clear.
TEST_F(TrailTest, AFullTrailAtTheDefaultsFadesFromCrossSectionSix)
{
    for (int nMode : {1, 0}) {
        SCOPED_TRACE(nMode);
        m_template.m_nEdgeMode = nMode;
        delete m_pGeom;
        m_pGeom = nullptr;
        Run(10);
        ASSERT_EQ(Trail().m_nLiveCount, 8);
        std::vector<DrawnVertex> const v = Draw(Trail());
        ASSERT_EQ(v.size(), 56u);
        for (int k = 0; k < 28; ++k) {
            SCOPED_TRACE(k);
            float const a = k <= 5 ? 1.0f : 1.0f - static_cast<float>(k - 5) / 19.2f;
            uint8_t const nExpected = nMode == 0 && k == 0 ? 0 : Alpha(a);
            EXPECT_NEAR(v[2 * k].rgba[3], nExpected, 1);
            EXPECT_EQ(v[2 * k].rgba[3], v[2 * k + 1].rgba[3]);
            EXPECT_EQ(v[2 * k].t, 0.0f);
            EXPECT_EQ(v[2 * k + 1].t, 1.0f);
        }
        EXPECT_EQ(v[2 * 5].rgba[3], 255);
        EXPECT_LT(v[2 * 6].rgba[3], 255);
        EXPECT_GT(v[2 * 24].rgba[3], 0);
        EXPECT_EQ(v[2 * 25].rgba[3], 0);
    }
}

// Edge mode 1 draws the recorded edges: cross-section 0 is record 0's edges
// half the width above and below the position; width 0 gives a strip of no
// width. The first coordinate steps by 1 / S per cross-section from 0.
TEST_F(TrailTest, RecordedEdgesAcrossTheUpAxis)
{
    m_template.m_nEdgeMode = 1;
    m_template.m_fWidth = 0.5f;
    Run(10);
    std::vector<DrawnVertex> v = Draw(Trail());
    ASSERT_EQ(v.size(), 56u);
    ExpectNearVec(v[0].position, {4.5f, 5.0f, 0.25f});
    ExpectNearVec(v[1].position, {4.5f, 5.0f, -0.25f});
    EXPECT_EQ(v[0].s, 0.0f);
    EXPECT_NEAR(v[2].s, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(v[54].s, 27.0f / 3.0f, 1e-4f);
    // The oldest end rests on the last record, 3.5 units back.
    ExpectNearVec(v[54].position, {1.0f, 5.0f, 0.25f});

    m_template.m_fWidth = 0.0f;
    delete m_pGeom;
    m_pGeom = nullptr;
    Run(10);
    v = Draw(Trail());
    ASSERT_EQ(v.size(), 56u);
    for (size_t i = 0; i < v.size(); i += 2)
        ExpectNearVec(v[i].position, v[i + 1].position, 1e-6f);
}

// Texture per point off: the start is 1 - n / (N + 1) and the step
// 1 / (N x S).
TEST_F(TrailTest, TextureOverTheCapacity)
{
    m_template.m_bTexturePerPoint = false;
    Run(4); // 4 live records
    std::vector<DrawnVertex> const v = Draw(Trail());
    ASSERT_EQ(v.size(), 2u * 3u * 5u + 2u);
    EXPECT_NEAR(v[0].s, 1.0f - 4.0f / 9.0f, 1e-6f);
    EXPECT_NEAR(v[2].s - v[0].s, 1.0f / 24.0f, 1e-6f);
}

// Movement of 0.00001 or less on every axis is rest, 0.000011 is not. At
// rest the live count falls by one per update, but only from capacity
// updates after a reset on; below 2 records nothing is drawn.
TEST_F(TrailTest, RestIsWithinTheToleranceAndShrinksAfterCapacityUpdates)
{
    StepTo({1.0f, 5.0f, 0.0f});
    StepTo({0.0f, 5.0f, 0.0f});
    ASSERT_EQ(Trail().m_nLiveCount, 2);
    StepTo({0.00001f, 5.0f, 0.0f});
    EXPECT_EQ(Trail().m_nLiveCount, 2) << "resting, but only 3 updates since the reset";
    EXPECT_EQ(Trail().m_records[0].first.x, 0.0f);
    StepTo({0.000011f, 5.0f, 0.0f});
    EXPECT_EQ(Trail().m_nLiveCount, 3) << "0.000011 moved: a record was pushed";
    EXPECT_FLOAT_EQ(Trail().m_records[0].first.x, 0.000011f);
    EXPECT_FLOAT_EQ(Trail().m_records[1].first.x, 0.0f);

    for (int i = 0; i < 3; ++i)
        StepTo({2.0f + static_cast<float>(i), 5.0f, 0.0f});
    ASSERT_EQ(Trail().m_nLiveCount, 6);
    ASSERT_EQ(Trail().m_nUpdateCounter, 7);
    StepTo({4.0f, 5.0f, 0.0f}); // the 8th update: resting, now counted
    EXPECT_EQ(Trail().m_nLiveCount, 5);
    for (int n = 4; n >= 1; --n) {
        StepTo({4.0f, 5.0f, 0.00001f});
        EXPECT_EQ(Trail().m_nLiveCount, n);
    }
    EXPECT_TRUE(Draw(Trail()).empty());
    EXPECT_TRUE(StripTestMtl::Calls().empty());

    // A reset restarts the delay but keeps the records.
    Trail().Reset(&m_pool, true);
    EXPECT_EQ(Trail().m_nLiveCount, 1);
    EXPECT_EQ(Trail().m_nUpdateCounter, 0);
    StepTo({4.0f, 5.0f, 0.0f});
    EXPECT_EQ(Trail().m_nLiveCount, 1);
}

// While a full trail shrinks at rest the whole of it fades once m - n
// exceeds F = 1.6: at n = 6 (m - n = 2) the start alpha is
// 1 - 0.4 / 6.4.
TEST_F(TrailTest, AShrinkingTrailFadesAsAWhole)
{
    m_template.m_nEdgeMode = 1;
    Run(10);
    std::vector<uint8_t> starts;
    for (int i = 0; i < 3; ++i) {
        StepTo({4.5f, 5.0f, 0.0f});
        std::vector<DrawnVertex> const v = Draw(Trail());
        ASSERT_FALSE(v.empty());
        starts.push_back(v[0].rgba[3]);
    }
    EXPECT_EQ(Trail().m_nLiveCount, 5);
    EXPECT_EQ(starts[0], 255) << "n = 7, m - n = 1";
    EXPECT_NEAR(starts[1], Alpha(1.0f - 0.4f / 6.4f), 1);
    EXPECT_NEAR(starts[2], Alpha(1.0f - 1.4f / 6.4f), 1);
}

// A fade-in time makes the start alpha elapsed / fade-in time; the record's
// opacity multiplies every alpha.
TEST_F(TrailTest, FadeInAndTheRecordOpacity)
{
    m_template.m_nEdgeMode = 1;
    m_template.m_nFadeInTime = 200;
    Run(10); // 100 ticks
    std::vector<DrawnVertex> v = Draw(Trail());
    ASSERT_EQ(v.size(), 56u);
    EXPECT_EQ(v[0].rgba[3], Alpha(0.5f));
    m_template.m_nFadeInTime = 0;
    v = Draw(Trail(), 0.5f);
    EXPECT_EQ(v[0].rgba[3], Alpha(1.0f, 0.5f));
}

// A zero step changes nothing, counters included.
TEST_F(TrailTest, AZeroStepLeavesTheTrailUntouched)
{
    Run(3);
    Trail().ApplyLocalToWorld(At({9.0f, 5.0f, 0.0f}));
    Trail().Update(cTimeValue(0));
    EXPECT_EQ(Trail().m_nLiveCount, 3);
    EXPECT_EQ(Trail().m_nUpdateCounter, 3);
    EXPECT_EQ(Trail().m_nElapsed, 30);
    EXPECT_EQ(Trail().m_records[0].first.x, 1.0f);
}

// The box covers the live records' edges, grown by the width in edge mode
// 0; the radius follows it both ways.
TEST_F(TrailTest, TheRadiusFollowsTheLiveRecords)
{
    Run(3); // records at x = 1, 0.5, 0; the geometry at x = 1
    float const fGrown = std::sqrt(1.25f * 1.25f + 2.0f * 0.25f * 0.25f);
    EXPECT_NEAR(Trail().GetRadius(), fGrown, 1e-5f);
    for (int i = 0; i < 3; ++i)
        StepTo({1.0f, 5.0f, 0.0f});
    // Resting after the first capacity updates is not reached: still 3 live.
    EXPECT_NEAR(Trail().GetRadius(), fGrown, 1e-5f);
    m_template.m_nCapacity = 2;
    Trail().Reset(&m_pool, true);
    EXPECT_EQ(Trail().m_nLiveCount, 2) << "a reset limits the live count to the capacity";
    EXPECT_EQ(Trail().m_records.GetSize(), 3);
    StepTo({1.0f, 5.0f, 0.0f});
    StepTo({1.0f, 5.0f, 0.0f}); // 2 updates since the reset: resting shrinks
    EXPECT_EQ(Trail().m_nLiveCount, 1);
    EXPECT_NEAR(Trail().GetRadius(), std::sqrt(3.0f * 0.25f * 0.25f), 1e-5f);
}

// A negative capacity, or records the pool cannot hold (the old array is
// kept), leave fewer than capacity + 1 records: the trail records and draws
// nothing, and the value still round-trips.
TEST_F(TrailTest, ACapacityTheRecordsCannotHoldRecordsNothing)
{
    for (int nCapacity : {-1, -100, 0x7FFFFFFF, 50000000}) {
        SCOPED_TRACE(nCapacity);
        delete m_pGeom;
        m_pGeom = nullptr;
        m_template.m_nCapacity = 8;
        Run(3);
        m_template.m_nCapacity = nCapacity;
        Trail().Reset(&m_pool, true);
        int const nLive = Trail().m_nLiveCount;
        Run(5, 10.0f);
        EXPECT_EQ(Trail().m_nLiveCount, nLive);
        EXPECT_LE(nLive, std::max(nCapacity, 0));
        EXPECT_EQ(Trail().m_nUpdateCounter, 0);
        EXPECT_TRUE(Draw(Trail()).empty());
    }
    TestDisc disc;
    m_template.m_nCapacity = -1;
    m_template.m_material = cHandleT<eMaterial>();
    eGeomTrailTemplate read(nullptr);
    ASSERT_TRUE(StripReadInto(disc, read, StripWritten(disc, m_template)));
    EXPECT_EQ(read.m_nCapacity, -1);
}

// Subdivisions below 1 leave no step along the spline: nothing is drawn.
// Edge modes other than 0 and 1 record two edges and face the camera.
TEST_F(TrailTest, SubdivisionsBelowOneDrawNothingAndOtherEdgeModes)
{
    Run(5);
    for (int nSubdivisions : {0, -3}) {
        m_template.m_nSubdivisions = nSubdivisions;
        EXPECT_TRUE(Draw(Trail()).empty()) << nSubdivisions;
    }
    m_template.m_nSubdivisions = 3;
    m_template.m_nEdgeMode = 5;
    m_template.m_fWidth = 1.0f;
    Run(2, 10.0f);
    EXPECT_FLOAT_EQ(Trail().m_records[0].first.z, 0.5f);
    EXPECT_FLOAT_EQ(Trail().m_records[0].second.z, -0.5f);
    std::vector<DrawnVertex> const v = Draw(Trail());
    ASSERT_EQ(v.size(), 2u * 3u * 8u + 2u);
    EXPECT_EQ(v[0].rgba[3], 0) << "facing the camera, cross-section 0 is clear";
}

// Strip sizes that would overflow the vertex count fail the strip instead.
TEST_F(TrailTest, HugeSubdivisionsFailTheStrip)
{
    Run(5);
    for (int nSubdivisions : {11000, 0x7FFFFFFF}) {
        m_template.m_nSubdivisions = nSubdivisions;
        EXPECT_TRUE(Draw(Trail()).empty()) << nSubdivisions;
    }
    EXPECT_TRUE(StripTestMtl::Calls().empty());
}

TEST_F(TrailTest, CullQueuesOneRecordWithATrailMaterial)
{
    Run(3);
    ASSERT_EQ(Culled(Trail(), 1), 1);
    EXPECT_EQ(m_pBins->GetDrawInfo(0).m_pMaterial, m_pMaterial);
    EXPECT_TRUE(m_pBins->GetDrawInfo(0).m_nSortKey & eDrawInfo::KEY_DEPTH_SORT);
    EXPECT_EQ(Culled(Trail(), 1), 0);
    EXPECT_EQ(Culled(Trail(), 2, 1), 0);
    m_template.m_material = cHandleT<eMaterial>();
    EXPECT_EQ(Culled(Trail(), 3), 0);
    Trail().Reset(&m_pool, true);
    EXPECT_EQ(Trail().m_nCullMask, 0);
}

TEST_F(TrailTest, AssignCopyCopiesTheRecordsDeeply)
{
    Run(4);
    std::unique_ptr<eGeomTrail> pCopy(static_cast<eGeomTrail*>(eGeomTrail::New(&m_pool, nullptr)));
    pCopy->AssignCopy(&Trail());
    ASSERT_EQ(pCopy->m_records.GetSize(), 9);
    EXPECT_NE(pCopy->m_records.GetData(), Trail().m_records.GetData());
    EXPECT_EQ(pCopy->m_nLiveCount, 4);
    EXPECT_EQ(pCopy->m_nUpdateCounter, 4);
    EXPECT_EQ(pCopy->m_nElapsed, 40);
    EXPECT_EQ(pCopy->m_records[0].first.x, 1.5f);
}

// A trail made by New, or read from a file, has no template: updates do
// nothing.
TEST(TrailInstance, WithoutATemplateUpdatesDoNothing)
{
    cDynamicMemPool pool{"Trail", 64 * 1024, 0};
    std::unique_ptr<eGeomTrail> pTrail(static_cast<eGeomTrail*>(eGeomTrail::New(&pool, nullptr)));
    TestDisc disc;
    std::vector<uint8_t> const written = StripWritten(disc, *pTrail);
    EXPECT_TRUE(StripReadInto(disc, *pTrail, written));
    EXPECT_EQ(written.size(), 60u);
    pTrail->Update(cTimeValue(10));
    pTrail->Reset(&pool, true);
    pTrail->Update(cTimeValue(10));
    EXPECT_EQ(pTrail->m_nLiveCount, 0);
    EXPECT_EQ(pTrail->m_nUpdateCounter, 0);
    EXPECT_EQ(pTrail->m_records.GetSize(), 0);
    EXPECT_EQ(pTrail->GetRadius(), -1.0f);
}

// ---------------------------------------------------------------------------
// The template's file

BigEndianBytes SpellTrail(unsigned int nVersion, int nCapacity)
{
    BigEndianBytes b;
    b.U32(0xFFFFFFFF).U32(1).U32(static_cast<uint32_t>(nCapacity)).U32(4);
    F32(F32(b, 0.5f), 0.6f).U8(0);
    if (nVersion >= 2)
        b.U32(45);
    return b;
}

TEST(TrailTemplateFile, VersionTwoInFileOrderAndVersionOneFadesInOverTheFill)
{
    TestDisc disc;
    eGeomTrailTemplate source(nullptr);
    source.m_nEdgeMode = 1;
    source.m_nCapacity = 12;
    source.m_nSubdivisions = 4;
    source.m_fWidth = 0.5f;
    source.m_fFadeFraction = 0.6f;
    source.m_bTexturePerPoint = false;
    source.m_nFadeInTime = 45;
    NestedTemplateFile const file(StripWritten(disc, source));
    EXPECT_EQ(file.Written(), file.Spelled(2, SpellTrail(2, 12)));

    eGeomTrailTemplate read(nullptr);
    ASSERT_TRUE(StripReadInto(disc, read, file.Written()));
    EXPECT_EQ(read.m_nEdgeMode, 1);
    EXPECT_EQ(read.m_nCapacity, 12);
    EXPECT_EQ(read.m_nSubdivisions, 4);
    EXPECT_EQ(read.m_fWidth, 0.5f);
    EXPECT_EQ(read.m_fFadeFraction, 0.6f);
    EXPECT_FALSE(read.m_bTexturePerPoint);
    EXPECT_EQ(read.m_nFadeInTime, 45);

    // trunc(capacity / 30 x 600) in float: 8 gives 160, 12 gives 240.
    for (int nCapacity : {8, 12, 1}) {
        SCOPED_TRACE(nCapacity);
        eGeomTrailTemplate old(nullptr);
        ASSERT_TRUE(StripReadInto(disc, old, file.Spelled(1, SpellTrail(1, nCapacity), true), true));
        EXPECT_EQ(old.m_nFadeInTime, nCapacity * 20);
    }
    for (unsigned int nVersion : {0u, 3u}) {
        eGeomTrailTemplate other(nullptr);
        EXPECT_FALSE(StripReadInto(disc, other, file.Spelled(nVersion, SpellTrail(2, 12), true), true));
        EXPECT_EQ(other.m_nCapacity, 8);
    }
    std::vector<uint8_t> nested = file.Spelled(2, SpellTrail(2, 12), true);
    nested[NestedTemplateFile::s_nNestedVersion + 3] = 1;
    eGeomTrailTemplate other(nullptr);
    EXPECT_FALSE(StripReadInto(disc, other, nested, true));
    EXPECT_EQ(other.m_nCapacity, 8);
}

TEST(TrailTemplate, DefaultsCopyAndTypes)
{
    eGeomTrailTemplate t(nullptr);
    EXPECT_EQ(t.m_fFadeDistance, 1000.0f);
    EXPECT_EQ(t.m_nCapacity, 8);
    EXPECT_EQ(t.m_nSubdivisions, 3);
    EXPECT_EQ(t.m_fFadeFraction, 0.8f);
    EXPECT_TRUE(t.m_bTexturePerPoint);
    EXPECT_EQ(t.GetInstanceType(), eGeomTrail::Type());
    EXPECT_EQ(eGeomTrail::Type()->GetTypeId(), 52u);
    EXPECT_EQ(eGeomTrailTemplate::Type()->GetTypeId(), 53u);
    eGeomTrailTemplate source(nullptr);
    source.m_nEdgeMode = 1;
    source.m_nCapacity = 3;
    source.m_nFadeInTime = 9;
    source.m_fFadeDistance = 5.0f;
    t.AssignCopy(&source);
    EXPECT_EQ(t.m_nEdgeMode, 1);
    EXPECT_EQ(t.m_nCapacity, 3);
    EXPECT_EQ(t.m_nFadeInTime, 9);
    EXPECT_EQ(t.m_fFadeDistance, 5.0f);
}

// ---------------------------------------------------------------------------

// A trail left by a geometry swinging across the view 8 units ahead,
// facing the camera, drawn through the queue with the untextured material
// blending by alpha: transparent at its head (right), opaque behind it, and
// fading out over the older records towards its tail (left).
TEST_F(TrailTest, DrawsATrailAsAGoldenFrame)
{
    m_pMaterial->m_nCullMode = eGeomMtl::s_nCullBoth;
    m_pMaterial->m_color = eColor(0xFFFFA030u);
    m_pMaterial->m_nBlendMode = eMaterial::BLEND_ALPHA_1;
    m_template.m_nCapacity = 12;
    m_template.m_nSubdivisions = 4;
    m_template.m_fWidth = 0.8f;
    for (int i = 0; i < 14; ++i) {
        float const a = 0.25f * static_cast<float>(i);
        StepTo({-4.0f + 0.6f * static_cast<float>(i), 8.0f, 2.0f * std::sin(a) - 1.0f});
    }
    ASSERT_EQ(Trail().m_nLiveCount, 12);
    SetUpGoldenScreen(m_camera);
    m_pBins = std::make_unique<eCameraBins>(0x04, nullptr);
    ASSERT_TRUE(m_pBins->AddCamera(&m_camera));
    Trail().Cull(1, m_camera, m_camera.m_worldFrustum, m_pBins.get(), 0, 0, nullptr, 1.0f);
    ASSERT_EQ(m_pBins->GetNumDrawInfos(), 1);
    m_pBins->Draw(true);
    GXColor const background = GXHostGetFrameBufferPixel(20, 20);
    EXPECT_NEAR(background.b, 64, 4);
    EXPECT_GOLDEN_FRAME("trail_swing");
}

} // namespace
