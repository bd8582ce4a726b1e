#include "effects/eGeomCurve.h"

#include "core/cRand.h"
#include "math/mBSpline.h"
#include "math/mIRand.h"
#include "tests/fixtures/effects/StripEffectFixture.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/IRandAt.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A frame at p whose forward row is +x (right -y, up +z), or -x.
mOCS AlongX(mVec3 const& p, bool bPlus = true)
{
    mOCS f = mOCS::Identity();
    f.right = bPlus ? mVec3(0.0f, -1.0f, 0.0f) : mVec3(0.0f, 1.0f, 0.0f);
    f.forward = bPlus ? mVec3(1.0f, 0.0f, 0.0f) : mVec3(-1.0f, 0.0f, 0.0f);
    f.up = {0.0f, 0.0f, 1.0f};
    f.position = p;
    return f;
}

mVec3 Mid(DrawnVertex const& a, DrawnVertex const& b)
{
    mVec3 m;
    m.AddScaled(a.position, 0.5f, b.position, 0.5f);
    return m;
}

float Gap(DrawnVertex const& a, DrawnVertex const& b) { return a.position.Distance(b.position); }

// A curve made by its template with the test material: from (0, 5, 0)
// heading +x to an end frame at (4, 5, 0) arriving from +x, so that the
// control points lie on one line, 1 and 3 units along it. The camera is at
// the origin looking along +y.
class CurveTest : public StripInstanceTest<eGeomCurveTemplate> {
protected:
    eGeomCurve& Curve()
    {
        if (!m_pGeom) {
            eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, &m_template, &m_pGeom);
            m_pGeom->ApplyLocalToWorld(AlongX({0.0f, 5.0f, 0.0f}));
            Curve().m_endFrame = AlongX({4.0f, 5.0f, 0.0f}, false);
            Curve().m_bTarget = true;
        }
        return *static_cast<eGeomCurve*>(m_pGeom);
    }
};

// Defaults: 51 points, so 102 vertices; the first pair straddles the
// geometry's position and the last the end frame's, with coordinate 0 on
// the first vertex of each pair and 1 on the second. The side is not
// normalised: the full width at the first pair (seen head-on), narrower at
// the last, seen at an angle.
TEST_F(CurveTest, DefaultsDrawFiftyOnePointsAsOneHundredAndTwoVertices)
{
    Curve().Update(cTimeValue(10));
    std::vector<DrawnVertex> const v = Draw(Curve());
    ASSERT_EQ(v.size(), 102u);
    ExpectNearVec(Mid(v[0], v[1]), {0.0f, 5.0f, 0.0f});
    ExpectNearVec(Mid(v[100], v[101]), {4.0f, 5.0f, 0.0f});
    EXPECT_NEAR(Gap(v[0], v[1]), 0.25f, 1e-5f);
    float const fView = 5.0f / std::sqrt(41.0f); // |view x d| at (4, 5, 0)
    EXPECT_NEAR(Gap(v[100], v[101]), 0.25f * fView, 1e-4f);
    for (size_t i = 0; i < v.size(); i += 2) {
        EXPECT_EQ(v[i].t, 0.0f);
        EXPECT_EQ(v[i + 1].t, 1.0f);
        EXPECT_EQ(v[i].rgba[0], 255);
        EXPECT_EQ(v[i].rgba[1], 255);
        EXPECT_EQ(v[i].rgba[2], 255);
    }
    // The strip is drawn after the material's per-draw call, in world space.
    ASSERT_EQ(StripTestMtl::Calls().size(), 1u);
    StripTestMtl::Call const& call = StripTestMtl::Calls()[0];
    EXPECT_EQ(call.pCamera, &m_camera);
    EXPECT_EQ(call.fScale, 1.0f);
    EXPECT_EQ(call.fOpacity, 1.0f);
    EXPECT_EQ(std::memcmp(&call.frame, &mOCS::Identity(), sizeof(mOCS)), 0);
}

TEST_F(CurveTest, AlphaIsTheRecordOpacityHeldToOneAndZero)
{
    struct Case {
        float fOpacity;
        uint8_t nAlpha;
    } const cases[] = {{1.5f, 255}, {-0.2f, 0}, {0.5f, 127}, {1.0f, 255}};
    Curve().Update(cTimeValue(10));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fOpacity);
        std::vector<DrawnVertex> const v = Draw(Curve(), c.fOpacity);
        ASSERT_EQ(v.size(), 102u);
        EXPECT_EQ(v[0].rgba[3], c.nAlpha);
        EXPECT_EQ(v[101].rgba[3], c.nAlpha);
    }
}

// The drawn length here is 4: tiled by length 1 the last first coordinate
// is 4; untiled with texture length 2 it is 2.
TEST_F(CurveTest, TextureCoordinatesTileByLengthOrSpanTheCurve)
{
    Curve().Update(cTimeValue(10));
    std::vector<DrawnVertex> v = Draw(Curve());
    ASSERT_EQ(v.size(), 102u);
    EXPECT_EQ(v[0].s, 0.0f);
    EXPECT_NEAR(v[101].s, 4.0f, 1e-4f);
    m_template.m_bTileByLength = false;
    m_template.m_fTextureLength = 2.0f;
    v = Draw(Curve());
    ASSERT_EQ(v.size(), 102u);
    EXPECT_NEAR(v[101].s, 2.0f, 1e-4f);
    EXPECT_NEAR(v[50].s, 2.0f * v[50].position.x / 4.0f, 1e-3f);
}

// Taper percent 0 collapses the narrow end's pair onto its point; the other
// end keeps the full width.
TEST_F(CurveTest, TaperNarrowsTheChosenEnd)
{
    m_template.m_bTaper = true;
    m_template.m_fTaperPercent = 0.0f;
    Curve().Update(cTimeValue(10));
    for (uint32_t nEnd : {0u, 1u, 7u}) {
        SCOPED_TRACE(nEnd);
        m_template.m_nNarrowEnd = nEnd;
        std::vector<DrawnVertex> const v = Draw(Curve());
        ASSERT_EQ(v.size(), 102u);
        bool const bStartNarrow = nEnd == 0;
        EXPECT_NEAR(Gap(v[0], v[1]), bStartNarrow ? 0.0f : 0.25f, 1e-5f);
        EXPECT_EQ(Gap(v[100], v[101]) < 1e-6f, !bStartNarrow);
    }
    m_template.m_fTaperPercent = 50.0f;
    m_template.m_nNarrowEnd = 0;
    std::vector<DrawnVertex> const v = Draw(Curve());
    ASSERT_EQ(v.size(), 102u);
    EXPECT_NEAR(Gap(v[0], v[1]), 0.125f, 1e-5f);
}

// Subdivisions outside 1 to 409 are held there: the points never pass the
// 2,048-point array and the first pair has a direction.
TEST_F(CurveTest, SubdivisionsAreHeldToTheScratchArray)
{
    struct Case {
        int nSubdivisions;
        size_t nVertices;
    } const cases[] = {{1, 12}, {0, 12}, {-5, 12}, {409, 4092}, {410, 4092}, {100000, 4092}};
    Curve().Update(cTimeValue(10));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nSubdivisions);
        m_template.m_nSubdivisions = c.nSubdivisions;
        std::vector<DrawnVertex> const v = Draw(Curve());
        ASSERT_EQ(v.size(), c.nVertices);
        EXPECT_TRUE(std::isfinite(v[0].position.z));
        ExpectNearVec(Mid(v[c.nVertices - 2], v[c.nVertices - 1]), {4.0f, 5.0f, 0.0f});
    }
}

// Three draws per point after point 0 on every draw, jitter 0 included;
// with jitter, the first drawn to z, then y, then x; point 0 never moves.
TEST_F(CurveTest, JitterTakesThreeDrawsPerPointFirstToZ)
{
    Curve().Update(cTimeValue(10));
    IRandAt at(0x1234u, 0u);
    uint32_t const nBefore = nIRandCounter;
    std::vector<DrawnVertex> const plain = Draw(Curve());
    EXPECT_EQ(nIRandCounter - nBefore, 150u);

    float draws[3];
    {
        IRandAt replay(0x1234u, 0u);
        for (float& f : draws)
            f = mIRandTol();
    }
    m_template.m_fJitter = 0.5f;
    IRandAt again(0x1234u, 0u);
    std::vector<DrawnVertex> const jittered = Draw(Curve());
    ASSERT_EQ(jittered.size(), 102u);
    ExpectNearVec(Mid(jittered[0], jittered[1]), Mid(plain[0], plain[1]));
    mVec3 const moved = Mid(jittered[2], jittered[3]);
    mVec3 const still = Mid(plain[2], plain[3]);
    EXPECT_NEAR(moved.x - still.x, 0.5f * draws[2], 1e-4f);
    EXPECT_NEAR(moved.y - still.y, 0.5f * draws[1], 1e-4f);
    EXPECT_NEAR(moved.z - still.z, 0.5f * draws[0], 1e-4f);
}

// Period 60 and steps of 10: the clock must exceed the period, so targets
// are drawn on every 7th update (six draws, z, y, x of each target); each
// offset reaches its target on the sixth update of the period and passes
// it by one step on the seventh. A period of 0 or less never wanders.
TEST_F(CurveTest, WanderDrawsTargetsEverySeventhUpdateAtPeriodSixty)
{
    m_template.m_fWanderAmplitude = 2.0f;
    m_template.m_nWanderPeriod = 60;
    float r[6];
    {
        IRandAt replay(0x4242u, 0u);
        for (float& f : r)
            f = 2.0f * mIRandTol();
    }
    IRandAt at(0x4242u, 0u);
    mVec3 const target0(r[2], r[1], r[0]), target1(r[5], r[4], r[3]);
    std::vector<int> redraws;
    for (int n = 1; n <= 21; ++n) {
        uint32_t const nBefore = nIRandCounter;
        Curve().Update(cTimeValue(10));
        if (nIRandCounter != nBefore) {
            EXPECT_EQ(nIRandCounter - nBefore, 6u);
            redraws.push_back(n);
        }
        if (n == 12) {
            ExpectNearVec(Curve().m_wanderOffsets[0], target0);
            ExpectNearVec(Curve().m_wanderOffsets[1], target1);
        }
        if (n == 13) {
            mVec3 past = target0;
            past.Scale(7.0f / 6.0f);
            ExpectNearVec(Curve().m_wanderOffsets[0], past);
        }
    }
    EXPECT_EQ(redraws, (std::vector<int>{7, 14, 21}));

    for (int nPeriod : {0, -60}) {
        SCOPED_TRACE(nPeriod);
        m_template.m_nWanderPeriod = nPeriod;
        mVec3 const before = Curve().m_wanderOffsets[1];
        mVec3 const step = Curve().m_wanderSteps[1];
        uint32_t const nBefore = nIRandCounter;
        for (int n = 0; n < 20; ++n)
            Curve().Update(cTimeValue(10));
        EXPECT_EQ(nIRandCounter, nBefore);
        // The last steps still apply; no new ones are drawn.
        mVec3 expected = before;
        expected.AddScaled(step, 20.0f);
        ExpectNearVec(Curve().m_wanderOffsets[1], expected, 1e-3f);
    }
}

// The box holds the control points without the wander offsets, grown by
// the width: here 4.25 by 0.25 by 0.25 from the start. A radius that
// shrinks is kept; one that grows past radius x scale replaces it and asks
// for a world-location update.
TEST_F(CurveTest, TheRadiusOmitsTheWanderAndOnlyGrows)
{
    float const fExpected = std::sqrt(4.25f * 4.25f + 2.0f * 0.25f * 0.25f);
    m_template.m_fWanderAmplitude = 100.0f;
    m_template.m_nWanderPeriod = 5;
    Curve().Update(cTimeValue(10));
    EXPECT_GT(std::fabs(Curve().m_wanderOffsets[0].x) + std::fabs(Curve().m_wanderOffsets[0].z), 1.0f);
    EXPECT_NEAR(Curve().GetRadius(), fExpected, 1e-4f);
    EXPECT_TRUE(Curve().GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);

    Curve().UpdateLocalToWorld();
    Curve().m_endFrame = AlongX({2.0f, 5.0f, 0.0f}, false);
    Curve().Update(cTimeValue(10));
    EXPECT_NEAR(Curve().GetRadius(), fExpected, 1e-4f) << "a shrinking curve keeps its radius";
    EXPECT_FALSE(Curve().GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);

    Curve().m_endFrame = AlongX({9.0f, 5.0f, 0.0f}, false);
    Curve().Update(cTimeValue(10));
    EXPECT_NEAR(Curve().GetRadius(), std::sqrt(9.25f * 9.25f + 2.0f * 0.25f * 0.25f), 1e-4f);
    EXPECT_TRUE(Curve().GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
}

// The queueing rule in order, each gate alone stopping the record.
TEST_F(CurveTest, CullQueuesOneDepthSortedRecordPastEveryGate)
{
    Curve().Update(cTimeValue(10));
    ASSERT_EQ(Culled(Curve(), 1), 1);
    eDrawInfo const& info = m_pBins->GetDrawInfo(0);
    EXPECT_EQ(info.m_pMaterial, m_pMaterial);
    EXPECT_EQ(info.m_pGeom, &Curve());
    EXPECT_EQ(info.m_nUserValue, 0);
    EXPECT_EQ(info.m_nDistanceKey, 25); // 5 x the distance 5
    EXPECT_TRUE(info.m_nSortKey & eDrawInfo::KEY_DEPTH_SORT);
    EXPECT_FLOAT_EQ(info.m_fOpacity, 1.0f) << "no fade within 1000";

    cHandleT<eMaterial> overrides[1];
    struct Case {
        char const* pName;
        void (*change)(CurveTest&, eGeomCurve&);
        int nOverrides;
        bool bList;
        float fOpacity;
    } const cases[] = {
        {"own opacity 0", [](CurveTest&, eGeomCurve& c) { c.m_fOpacityScale = 0.0f; }, 0, false, 1.0f},
        {"not drawable", [](CurveTest&, eGeomCurve& c) { c.m_bDrawable = false; }, 0, false, 1.0f},
        {"an override count", nullptr, 1, false, 1.0f},
        {"an override list", nullptr, 0, true, 1.0f},
        {"no material", [](CurveTest& t, eGeomCurve&) { t.m_template.m_material = cHandleT<eMaterial>(); }, 0, false,
         1.0f},
        {"opacity 0", nullptr, 0, false, 0.0f},
    };
    unsigned int nCullId = 10;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        m_template.m_material = cHandleT<eMaterial>(m_pMaterial);
        Curve().m_fOpacityScale = 1.0f;
        Curve().m_bDrawable = true;
        ASSERT_EQ(Culled(Curve(), ++nCullId), 1);
        if (c.change)
            c.change(*this, Curve());
        EXPECT_EQ(Culled(Curve(), ++nCullId, c.nOverrides, c.bList ? overrides : nullptr, c.fOpacity), 0);
    }
}

TEST_F(CurveTest, CullOncePerPassOrthographicAtDepthZero)
{
    Curve().Update(cTimeValue(10));
    ASSERT_EQ(Culled(Curve(), 3), 1);
    EXPECT_EQ(Culled(Curve(), 3), 0) << "the same pass again";
    m_camera.m_localFrustum.planes[mFrustum::kLeft].normal = {1.0f, 0.0f, 0.0f};
    m_camera.m_localFrustum.planes[mFrustum::kRight].normal = {-1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(m_camera.IsOrtho());
    ASSERT_EQ(Culled(Curve(), 4), 1);
    EXPECT_EQ(m_pBins->GetDrawInfo(0).m_nDistanceKey, 0);
}

// Nothing is drawable until an update has run with the target flag; a
// reset takes the material's bin mask and nothing else.
TEST_F(CurveTest, DrawableAfterAnUpdateWithATargetAndResetTakesTheBinMask)
{
    Curve().m_bTarget = false;
    Curve().Update(cTimeValue(10));
    EXPECT_FALSE(Curve().m_bDrawable);
    EXPECT_EQ(Culled(Curve(), 1), 0);
    Curve().m_bTarget = true;
    Curve().Update(cTimeValue(10));
    EXPECT_TRUE(Curve().m_bDrawable);
    EXPECT_EQ(Curve().m_nCullMask, 0x05);

    Curve().m_nWanderClock = 33;
    m_template.m_material = cHandleT<eMaterial>();
    Curve().Reset(&m_pool, true);
    EXPECT_EQ(Curve().m_nCullMask, 0);
    EXPECT_EQ(Curve().m_nWanderClock, 33);
    EXPECT_TRUE(Curve().m_bDrawable);
}

// A display list too full for the strip draws nothing and makes no
// material call.
TEST_F(CurveTest, AStripThatDoesNotFitIsNotDrawn)
{
    Curve().Update(cTimeValue(10));
    eDisplayList& list = *eDisplayList::s_pCurDisplayList;
    list.m_pCursor = list.m_pStart + list.m_nSize - 256;
    EXPECT_TRUE(Draw(Curve()).empty());
    EXPECT_TRUE(StripTestMtl::Calls().empty());
}

// A curve made by New, or read from a file, has no template: its update
// and draw do nothing.
TEST(CurveInstance, WithoutATemplateUpdateAndDrawDoNothing)
{
    cDynamicMemPool pool{"Curve", 64 * 1024, 0};
    std::unique_ptr<eGeomCurve> pCurve(static_cast<eGeomCurve*>(eGeomCurve::New(&pool, nullptr)));
    ASSERT_NE(pCurve, nullptr);
    pCurve->m_bTarget = true;
    pCurve->m_bCollide = true;
    pCurve->Update(cTimeValue(10));
    EXPECT_FALSE(pCurve->m_bDrawable);
    EXPECT_EQ(pCurve->GetRadius(), -1.0f);
    eDrawInfo info{};
    pCurve->Draw(info);
    pCurve->Reset(&pool, true);
    EXPECT_EQ(pCurve->m_nCullMask, 0);
}

// The instance block: version 1 around the dynamic geometry's version 1
// around the geometry's version 1; any other outer version is refused and
// skipped.
TEST(CurveInstance, WritesAndReadsTheThreeNestedBlocks)
{
    TestDisc disc;
    eGeomCurve curve(nullptr);
    std::vector<uint8_t> const written = StripWritten(disc, curve);
    BigEndianBytes expected;
    expected.FileHeader();
    expected.BlockBegin(52, 1).BlockBegin(48, 1).BlockBegin(44, 1).BlockEnd().BlockEnd().BlockEnd();
    expected.FileTrailer();
    EXPECT_EQ(written, expected.Get());
    eGeomCurve read(nullptr);
    EXPECT_TRUE(StripReadInto(disc, read, written));

    BigEndianBytes other;
    other.FileHeader();
    other.BlockBegin(52, 2).BlockBegin(48, 1).BlockBegin(44, 1).BlockEnd().BlockEnd().BlockEnd();
    other.BlockBegin(68, kMarkerBlockVersion).BlockEnd();
    other.FileTrailer();
    EXPECT_FALSE(StripReadInto(disc, read, other.Get(), true));
}

// ---------------------------------------------------------------------------
// The template's file

// A template whose every field differs from its default.
void SetDistinct(eGeomCurveTemplate& t)
{
    t.m_fFadeDistance = 250.0f;
    t.m_nSubdivisions = 7;
    t.m_fWidth = 0.5f;
    t.m_bTileByLength = true;
    t.m_fStartTangent = 2.0f;
    t.m_fEndTangent = 3.0f;
    t.m_fJitter = 0.125f;
    t.m_fWanderAmplitude = 0.75f;
    t.m_nWanderPeriod = 90;
    t.m_fTextureLength = 1.5f;
    t.m_bTaper = true;
    t.m_fTaperPercent = 40.0f;
    t.m_nNarrowEnd = 0;
}

// SetDistinct's fields after the nested block, as a block of nVersion
// stores them.
BigEndianBytes SpellCurve(unsigned int nVersion, bool bTile = true)
{
    BigEndianBytes b;
    b.U32(0xFFFFFFFF).U32(7); // no material, subdivisions
    F32(b, 0.5f).U8(bTile ? 1 : 0);
    F32(F32(F32(F32(b, 2.0f), 3.0f), 0.125f), 0.75f).U32(90);
    if (nVersion >= 2)
        F32(b, 1.5f);
    if (nVersion >= 3)
        F32(b.U8(1), 40.0f).U32(0);
    return b;
}

void ExpectSame(eGeomCurveTemplate const& a, eGeomCurveTemplate const& b)
{
    EXPECT_EQ(a.m_fFadeDistance, b.m_fFadeDistance);
    EXPECT_EQ(a.m_material.m_nHandle, b.m_material.m_nHandle);
    EXPECT_EQ(a.m_nSubdivisions, b.m_nSubdivisions);
    EXPECT_EQ(a.m_fWidth, b.m_fWidth);
    EXPECT_EQ(a.m_bTileByLength, b.m_bTileByLength);
    EXPECT_EQ(a.m_fStartTangent, b.m_fStartTangent);
    EXPECT_EQ(a.m_fEndTangent, b.m_fEndTangent);
    EXPECT_EQ(a.m_fJitter, b.m_fJitter);
    EXPECT_EQ(a.m_fWanderAmplitude, b.m_fWanderAmplitude);
    EXPECT_EQ(a.m_nWanderPeriod, b.m_nWanderPeriod);
    EXPECT_EQ(a.m_fTextureLength, b.m_fTextureLength);
    EXPECT_EQ(a.m_bTaper, b.m_bTaper);
    EXPECT_EQ(a.m_fTaperPercent, b.m_fTaperPercent);
    EXPECT_EQ(a.m_nNarrowEnd, b.m_nNarrowEnd);
}

class CurveTemplateFileTest : public testing::Test {
protected:
    TestDisc m_disc;
};

TEST_F(CurveTemplateFileTest, WritesVersionThreeInFileOrderAndReadsItBack)
{
    eGeomCurveTemplate source(nullptr);
    SetDistinct(source);
    NestedTemplateFile const file(StripWritten(m_disc, source));
    EXPECT_EQ(file.Written(), file.Spelled(3, SpellCurve(3)));
    eGeomCurveTemplate read(nullptr);
    ASSERT_TRUE(StripReadInto(m_disc, read, file.Spelled(3, SpellCurve(3))));
    ExpectSame(read, source);
}

// Version 1 has no texture length: with tiling it becomes the subdivisions
// (7), without it keeps its value; versions 1 and 2 keep the taper fields.
TEST_F(CurveTemplateFileTest, OlderVersionsFillOrKeepWhatTheyLack)
{
    eGeomCurveTemplate source(nullptr);
    SetDistinct(source);
    NestedTemplateFile const file(StripWritten(m_disc, source));
    struct Case {
        unsigned int nVersion;
        bool bTile;
        float fTextureLength;
    } const cases[] = {{1, true, 7.0f}, {1, false, 1.0f}, {2, true, 1.5f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nVersion << (c.bTile ? " tiled" : " untiled"));
        eGeomCurveTemplate read(nullptr);
        ASSERT_TRUE(StripReadInto(m_disc, read, file.Spelled(c.nVersion, SpellCurve(c.nVersion, c.bTile), true), true));
        EXPECT_EQ(read.m_fTextureLength, c.fTextureLength);
        EXPECT_FALSE(read.m_bTaper);
        EXPECT_EQ(read.m_fTaperPercent, 0.0f);
        EXPECT_EQ(read.m_nNarrowEnd, 1u);
        EXPECT_EQ(read.m_fWanderAmplitude, 0.75f);
    }
}

// Versions 0 and 4, or a nested block of version 3, are refused whole: the
// template keeps its values and the next block reads.
TEST_F(CurveTemplateFileTest, OtherVersionsAreSkippedWhole)
{
    eGeomCurveTemplate source(nullptr);
    SetDistinct(source);
    NestedTemplateFile const file(StripWritten(m_disc, source));
    for (unsigned int nVersion : {0u, 4u}) {
        SCOPED_TRACE(nVersion);
        eGeomCurveTemplate read(nullptr);
        EXPECT_FALSE(StripReadInto(m_disc, read, file.Spelled(nVersion, SpellCurve(3), true), true));
        ExpectSame(read, eGeomCurveTemplate(nullptr));
    }
    std::vector<uint8_t> bytes = file.Spelled(3, SpellCurve(3), true);
    bytes[NestedTemplateFile::s_nNestedVersion + 3] = 3;
    eGeomCurveTemplate read(nullptr);
    EXPECT_FALSE(StripReadInto(m_disc, read, bytes, true));
    ExpectSame(read, eGeomCurveTemplate(nullptr));
}

TEST(CurveTemplate, DefaultsCopyAndInstanceType)
{
    eGeomCurveTemplate t(nullptr);
    EXPECT_EQ(t.m_fFadeDistance, 1000.0f);
    EXPECT_EQ(t.m_nSubdivisions, 10);
    EXPECT_EQ(t.m_fWidth, 0.25f);
    EXPECT_TRUE(t.m_bTileByLength);
    EXPECT_EQ(t.m_nNarrowEnd, 1u);
    EXPECT_EQ(t.GetInstanceType(), eGeomCurve::Type());
    EXPECT_EQ(eGeomCurve::Type()->GetTypeId(), 468u);
    EXPECT_EQ(eGeomCurveTemplate::Type()->GetTypeId(), 467u);
    EXPECT_EQ(eGeomCurve::Type()->GetParentType(), eDynamicGeom::Type());
    EXPECT_EQ(eGeomCurveTemplate::Type()->GetParentType(), eDynamicGeomTemplate::Type());

    eGeomCurveTemplate source(nullptr);
    SetDistinct(source);
    t.AssignCopy(&source);
    ExpectSame(t, source);
}

TEST(CurveInstance, AssignCopyTakesTheWholeState)
{
    eGeomCurve source(nullptr);
    source.m_endFrame.position = {1.0f, 2.0f, 3.0f};
    source.m_controlPoints[2] = {4.0f, 5.0f, 6.0f};
    source.m_nWanderClock = 17;
    source.m_wanderOffsets[1] = {0.5f, 0.0f, 0.0f};
    source.m_wanderSteps[0] = {0.0f, 0.25f, 0.0f};
    source.m_bCollide = true;
    source.m_nRaySteps = 3;
    source.m_bHit = true;
    source.m_hitFrame.position = {7.0f, 0.0f, 0.0f};
    source.m_bTarget = true;
    source.m_bDrawable = true;
    source.m_nCollisionMask = 0x30;
    source.m_nIgnoreCount = 2;
    source.m_ignoreList[1] = &source;
    eGeomCurve copy(nullptr);
    copy.AssignCopy(&source);
    EXPECT_EQ(copy.m_endFrame.position.z, 3.0f);
    EXPECT_EQ(copy.m_controlPoints[2].y, 5.0f);
    EXPECT_EQ(copy.m_nWanderClock, 17);
    EXPECT_EQ(copy.m_wanderOffsets[1].x, 0.5f);
    EXPECT_EQ(copy.m_wanderSteps[0].y, 0.25f);
    EXPECT_TRUE(copy.m_bCollide && copy.m_bHit && copy.m_bTarget && copy.m_bDrawable);
    EXPECT_EQ(copy.m_nRaySteps, 3);
    EXPECT_EQ(copy.m_hitFrame.position.x, 7.0f);
    EXPECT_EQ(copy.m_nCollisionMask, 0x30u);
    EXPECT_EQ(copy.m_nIgnoreCount, 2);
    EXPECT_EQ(copy.m_ignoreList[1], &source);
}

// ---------------------------------------------------------------------------
// The collision search, in room A of the three-room world: a curve from
// (2, 5, 5) heading +x to an end frame at (8, 5, 7) arriving from +x, whose
// segment 2 runs from x = 3.5 to 6.5.

class CurveCollisionTest : public CurveTest {
protected:
    void SetUp() override
    {
        CurveTest::SetUp();
        m_pScene = std::make_unique<CollisionWalkScene>();
        Curve().ApplyLocalToWorld(AlongX({2.0f, 5.0f, 5.0f}));
        Curve().m_endFrame = AlongX({8.0f, 5.0f, 7.0f}, false);
        Curve().m_pWorld = &m_pScene->World();
        Curve().SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
        eGeom::CleanNeedsUpdateList();
        Curve().m_bCollide = true;
        Curve().m_nCollisionMask = 1;
    }
    void TearDown() override
    {
        delete m_pGeom;
        m_pGeom = nullptr;
        m_pScene.reset();
        CurveTest::TearDown();
    }
    // A wall in the plane x facing -x (towards the start).
    eStaticModel* Wall(float x, eSurface* pSurface = nullptr)
    {
        eMeshShape shape(nullptr);
        mVec3 const at(x, 5.0f, 5.0f);
        BuildMesh(shape, Around(WallX(x, 0.5f, 9.5f, 0.5f, 9.5f, false), at));
        return m_pScene->AddStaticModel(at, m_pScene->ReadStaticMesh(shape), 7.0f,
                                        pSurface ? m_pScene->AddSurfaceSet({pSurface}) : nullptr);
    }

    std::unique_ptr<CollisionWalkScene> m_pScene;
};

// The wall at x = 5 crosses segment 2: the hit is its nearest point on the
// chord, the hit frame's forward row is the wall's normal, and the drawn
// strip ends at the hit point arriving along the normal.
TEST_F(CurveCollisionTest, AWallAcrossSegmentTwoEndsTheStripAtTheHit)
{
    eStaticModel* pWall = Wall(5.0f);
    Curve().Update(cTimeValue(10));
    ASSERT_TRUE(Curve().m_bHit);
    EXPECT_EQ(Curve().m_pHitGeom, pWall);
    EXPECT_NE(Curve().m_hitSurface.Get(), nullptr);
    EXPECT_NEAR(Curve().m_hitFrame.position.x, 5.0f, 1e-4f);
    ExpectNearVec(Curve().m_hitFrame.forward, {-1.0f, 0.0f, 0.0f});
    std::vector<DrawnVertex> const v = Draw(Curve());
    ASSERT_EQ(v.size(), 102u);
    ExpectNearVec(Mid(v[100], v[101]), Curve().m_hitFrame.position);
    mVec3 d;
    d.Sub(Mid(v[100], v[101]), Mid(v[98], v[99]));
    d.Normalize();
    EXPECT_GT(d.x, 0.999f) << "the last chord runs against the wall's normal";

    // Without the collide flag the hit clears and the strip runs on.
    Curve().m_bCollide = false;
    Curve().Update(cTimeValue(10));
    EXPECT_FALSE(Curve().m_bHit);
    std::vector<DrawnVertex> const uncut = Draw(Curve());
    ASSERT_EQ(uncut.size(), 102u);
    ExpectNearVec(Mid(uncut[100], uncut[101]), {8.0f, 5.0f, 7.0f});
}

// Two walls on one chord: the nearer one is reported. A marked surface is
// passed over. Ray steps of 0 or less cast no ray.
TEST_F(CurveCollisionTest, TheNearestHitOfUnmarkedSurfacesAndNoRayWithoutSteps)
{
    WalkSurface* pMarked = m_pScene->AddSurface(1, 1);
    Wall(4.0f, pMarked);
    eStaticModel* pFar = Wall(6.0f);
    eStaticModel* pNear = Wall(5.0f);
    Curve().Update(cTimeValue(10));
    ASSERT_TRUE(Curve().m_bHit);
    EXPECT_EQ(Curve().m_pHitGeom, pNear);
    EXPECT_NE(Curve().m_pHitGeom, pFar);
    for (int nSteps : {0, -2}) {
        SCOPED_TRACE(nSteps);
        Curve().m_nRaySteps = nSteps;
        Curve().Update(cTimeValue(10));
        EXPECT_FALSE(Curve().m_bHit);
    }
    Curve().m_nRaySteps = 4;
    Curve().Update(cTimeValue(10));
    ASSERT_TRUE(Curve().m_bHit);
    EXPECT_NEAR(Curve().m_hitFrame.position.x, 5.0f, 1e-4f);
}

// The rays ignore the listed geometries (with their attachments), at most
// four: a fifth entry is not honoured.
TEST_F(CurveCollisionTest, TheRaysIgnoreAtMostFourGeometries)
{
    eDynamicModel* pBall = m_pScene->AddDynamicModel({5.0f, 5.0f, 5.5f}, {m_pScene->NewSphere(1.0f)}, 1.0f);
    Curve().Update(cTimeValue(10));
    ASSERT_TRUE(Curve().m_bHit);
    EXPECT_EQ(Curve().m_pHitGeom, pBall);

    Curve().m_nIgnoreCount = 1;
    Curve().m_ignoreList[0] = pBall;
    Curve().Update(cTimeValue(10));
    EXPECT_FALSE(Curve().m_bHit);

    eDynamicModel* pOther = m_pScene->AddDynamicModel({1.0f, 1.0f, 1.0f}, {m_pScene->NewSphere(0.1f)}, 0.1f);
    for (int i = 0; i < 4; ++i)
        Curve().m_ignoreList[i] = pOther;
    Curve().m_nIgnoreCount = 5; // the ball would be the fifth
    Curve().Update(cTimeValue(10));
    EXPECT_TRUE(Curve().m_bHit);
}

// ---------------------------------------------------------------------------

// A curve seen from 8 units back, arcing from left to right through a
// raised middle (wander offsets placed by hand), tapered to a point at its
// end, drawn through the queue with the untextured material.
TEST_F(CurveTest, DrawsACurveAsAGoldenFrame)
{
    m_pMaterial->m_nCullMode = eGeomMtl::s_nCullBoth;
    m_pMaterial->m_color = eColor(0xFF40E0FFu);
    m_template.m_fWidth = 0.6f;
    m_template.m_bTaper = true;
    m_template.m_fTaperPercent = 10.0f;
    m_template.m_fStartTangent = 3.0f;
    m_template.m_fEndTangent = 3.0f;
    Curve().ApplyLocalToWorld(AlongX({-4.0f, 8.0f, -1.5f}));
    Curve().m_endFrame = AlongX({4.0f, 8.0f, -1.5f}, false);
    Curve().m_wanderOffsets[0] = {0.0f, 0.0f, 3.0f};
    Curve().m_wanderOffsets[1] = {0.0f, 0.0f, 4.0f};
    Curve().Update(cTimeValue(10));
    SetUpGoldenScreen(m_camera);
    m_pBins = std::make_unique<eCameraBins>(0x04, nullptr);
    ASSERT_TRUE(m_pBins->AddCamera(&m_camera));
    Curve().Cull(1, m_camera, m_camera.m_worldFrustum, m_pBins.get(), 0, 0, nullptr, 1.0f);
    ASSERT_EQ(m_pBins->GetNumDrawInfos(), 1);
    m_pBins->Draw(true);
    GXColor const background = GXHostGetFrameBufferPixel(20, 20);
    EXPECT_NEAR(background.b, 64, 4);
    EXPECT_GOLDEN_FRAME("curve_arc");
}

} // namespace
