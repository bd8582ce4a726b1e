#include "models/eDynamicModelLookAtTemplate.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "math/mBasis.h"
#include "math/mOCS.h"
#include "math/mQuat.h"
#include "models/eDynamicMesh.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

mOCS Frame(mBasis const& basis, mVec3 const& position)
{
    mOCS frame;
    static_cast<mBasis&>(frame) = basis;
    frame.position = position;
    return frame;
}

mBasis HP(float h, float p)
{
    mBasis b;
    b.SetHP(h, p);
    return b;
}

mBasis HPR(float h, float p, float r)
{
    mBasis b;
    b.SetHPR(h, p, r);
    return b;
}

// v carried through a basis as a row vector: v.x*right + v.y*forward + v.z*up.
mVec3 Through(mVec3 const& v, mBasis const& b)
{
    mVec3 r;
    r.XformVec(v, Frame(b, {0.0f, 0.0f, 0.0f}));
    return r;
}

// How far apart two headings are, a whole turn counting as none: a target
// straight behind reads 180 or, rounded the other way, just above -180.
float HeadingGap(float a, float b) { return std::fabs(std::remainder(a - b, 360.0f)); }

mQuat const kIdentityQuat = {0.0f, 0.0f, 0.0f, 1.0f};

// One look-at point with its template and controller, the node's parent at
// the world's origin unless a test places it.
class LookAtTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_template.m_bHeadingLimited = false;
        m_template.m_fPitchMin = -89.0f;
        m_template.m_fPitchMax = 89.0f;
        m_lookAt.m_frame.position.Set(0.25f, 0.5f, 1.5f);
        m_controller.m_nFlags = eModelLookAtController::FLAG_LOOK | eModelLookAtController::FLAG_ACTIVE;
        m_controller.m_nBlend = eModelLookAtController::s_nBlendTicks;
    }

    // A wanted heading and pitch, not a world position.
    void WantAngles(float h, float p)
    {
        m_controller.m_nFlags &= ~eModelLookAtController::FLAG_WORLD_TARGET;
        m_controller.m_target.Set(h, p, 0.0f);
    }
    void WantPoint(mVec3 const& target)
    {
        m_controller.m_nFlags |= eModelLookAtController::FLAG_WORLD_TARGET;
        m_controller.m_target = target;
    }

    mOCS Update(int nTicks = 20, mQuat const& q = kIdentityQuat, bool bScaled = false)
    {
        mOCS out = Frame(HP(11.0f, 22.0f), {9.0f, 9.0f, 9.0f});
        m_controller.LookAt(m_parent, q, cTimeValue(nTicks), &m_template, &m_lookAt, bScaled, &out);
        return out;
    }

    mOCS m_parent = mOCS::Identity();
    eDynamicModelLookAtTemplate m_template{nullptr};
    eDynamicMeshLookAt m_lookAt;
    eModelLookAtController m_controller;
};

// The angle convention, read off the node: with no rest orientation and no
// look-at frame rotation, the node's forward axis is the look direction.
TEST_F(LookAtTest, HeadingZeroFacesYPositiveTurnsTowardsMinusXAndPitchTowardsZ)
{
    struct Case {
        float h, p;
        mVec3 forward;
    } const cases[] = {
        {0.0f, 0.0f, {0.0f, 1.0f, 0.0f}},          {90.0f, 0.0f, {-1.0f, 0.0f, 0.0f}},
        {-90.0f, 0.0f, {1.0f, 0.0f, 0.0f}},        {0.0f, 60.0f, {0.0f, 0.5f, 0.8660254f}},
        {0.0f, -60.0f, {0.0f, 0.5f, -0.8660254f}}, {45.0f, 30.0f, {-0.6123724f, 0.6123724f, 0.5f}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ", " << c.p);
        WantAngles(c.h, c.p);
        mOCS const out = Update();
        EXPECT_TRUE(VecNear(Through({0.0f, 1.0f, 0.0f}, out), c.forward, 1e-6f));
        EXPECT_TRUE(VecNear(out.position, m_lookAt.m_frame.position, 0.0f)) << "the look-at frame places the node";
    }
}

// A world target, seen through a rotated and moved parent and look-at
// frame, with a rest orientation that makes the node's +X its eye: the eye
// axis of the node's world frame (the output composed with the parent)
// points at the target. The composition order of the eye, and of
// rest . look . frame, is what makes it hit.
TEST_F(LookAtTest, AWorldTargetTurnsTheRestAxisOntoTheTarget)
{
    m_parent = Frame(HP(30.0f, 10.0f), {1.0f, 2.0f, 3.0f});
    m_lookAt.m_frame = Frame(HPR(-50.0f, 5.0f, 20.0f), {0.5f, 0.0f, 1.0f});
    // (1, 0, 0) . rest = (0, 1, 0): the node's +X becomes the look direction.
    m_lookAt.m_rest = HP(90.0f, 0.0f);
    mOCS eye;
    eye.Xform(m_lookAt.m_frame, m_parent);
    mVec3 const targets[] = {{10.0f, 2.0f, 3.0f}, {-4.0f, -6.0f, 5.0f}, {1.0f, 9.0f, -2.0f}, {0.0f, -20.0f, 4.0f}};
    for (mVec3 const& target : targets) {
        SCOPED_TRACE(testing::Message() << target);
        WantPoint(target);
        mOCS const out = Update();
        mOCS node;
        node.Xform(out, m_parent);
        EXPECT_TRUE(VecNear(node.position, eye.position, 1e-5f));
        mVec3 wanted;
        wanted.Sub(target, eye.position);
        wanted.Normalize();
        EXPECT_TRUE(VecNear(Through({1.0f, 0.0f, 0.0f}, node), wanted, 1e-5f));
    }
}

// Limits, through targets in the eye's own axes (world targets) and wanted
// angles. The lower bound is tested first, so crossed limits hand every
// angle above the minimum the maximum.
TEST_F(LookAtTest, LimitsHoldTheAnglesAtTheirBounds)
{
    m_parent = Frame(HP(-120.0f, 15.0f), {4.0f, -3.0f, 2.0f});
    m_lookAt.m_frame = Frame(HP(25.0f, -10.0f), {0.0f, 1.0f, 0.5f});
    mOCS eye;
    eye.Xform(m_lookAt.m_frame, m_parent);
    struct Case {
        char const* pWhat;
        bool bLimited;
        float hMin, hMax, pMin, pMax;
        bool bWorld;
        mVec3 v; // the target in the eye's axes, or (heading, pitch, -)
        float h, p;
    } const cases[] = {
        {"target at heading 90 held at 45", true, -45.0f, 45.0f, -30.0f, 30.0f, true, {-3.0f, 0.0f, 0.0f}, 45.0f, 0.0f},
        {"target at heading -90 held at -45",
         true,
         -45.0f,
         45.0f,
         -30.0f,
         30.0f,
         true,
         {2.0f, 0.0f, 0.0f},
         -45.0f,
         0.0f},
        {"inside the limits", true, -45.0f, 45.0f, -30.0f, 30.0f, true, {-1.0f, 4.0f, 1.0f}, 14.036243f, 13.63302f},
        {"pitch 45 held at 30", true, -45.0f, 45.0f, -30.0f, 30.0f, true, {0.0f, 1.0f, 1.0f}, 0.0f, 30.0f},
        {"pitch -45 held at -30", true, -45.0f, 45.0f, -30.0f, 30.0f, true, {0.0f, 1.0f, -1.0f}, 0.0f, -30.0f},
        {"straight behind, not limited", false, 0.0f, 0.0f, -30.0f, 30.0f, true, {0.0f, -5.0f, 0.0f}, 180.0f, 0.0f},
        {"wanted 200 wraps to -160", false, 0.0f, 0.0f, -30.0f, 30.0f, false, {200.0f, 10.0f, 0.0f}, -160.0f, 10.0f},
        {"wanted -200 wraps to 160", false, 0.0f, 0.0f, -30.0f, 30.0f, false, {-200.0f, 0.0f, 0.0f}, 160.0f, 0.0f},
        {"crossed limits, at the minimum", true, 10.0f, -10.0f, 5.0f, -5.0f, false, {0.0f, 0.0f, 0.0f}, 10.0f, 5.0f},
        {"crossed limits, above the minimum",
         true,
         10.0f,
         -10.0f,
         5.0f,
         -5.0f,
         false,
         {20.0f, 7.0f, 0.0f},
         -10.0f,
         -5.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        m_template.m_bHeadingLimited = c.bLimited;
        m_template.m_fHeadingMin = c.hMin;
        m_template.m_fHeadingMax = c.hMax;
        m_template.m_fPitchMin = c.pMin;
        m_template.m_fPitchMax = c.pMax;
        m_controller.m_fHeading = 0.0f;
        m_controller.m_fPitch = 0.0f;
        if (c.bWorld) {
            mVec3 target;
            target.Xform(c.v, eye);
            WantPoint(target);
        } else {
            WantAngles(c.v.x, c.v.y);
        }
        mOCS const out = Update();
        EXPECT_LE(HeadingGap(m_controller.m_fHeading, c.h), 1e-4f) << m_controller.m_fHeading;
        EXPECT_NEAR(m_controller.m_fPitch, c.p, 1e-4f);
        mBasis expected;
        expected.Xform(HP(m_controller.m_fHeading, m_controller.m_fPitch), m_lookAt.m_frame);
        EXPECT_TRUE(BasisNear(out, expected, 1e-6f));
    }
}

// A scaled pose inverts the eye in full; otherwise the target is read by
// dot products with the eye's rows, which a stretched eye skews.
TEST_F(LookAtTest, AScaledPoseInvertsTheWholeEyeFrame)
{
    // The parent stretches its forward axis twice.
    m_parent = Frame(mBasis{{1.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, {0.0f, 0.0f, 0.0f});
    m_lookAt.m_frame = mOCS::Identity();
    // In the eye's own (stretched) axes the target lies at (-1, 1, 0).
    WantPoint({-1.0f, 2.0f, 0.0f});
    Update(20, kIdentityQuat, true);
    EXPECT_NEAR(m_controller.m_fHeading, 45.0f, 1e-4f);
    m_controller.m_fHeading = 0.0f;
    Update(20, kIdentityQuat, false);
    EXPECT_NEAR(m_controller.m_fHeading, std::atan2(1.0f, 4.0f) / kDegToRad, 1e-4f);
}

// A target at the eye has no direction: heading 0 and pitch 0, even when the
// zeros' signs would make atan2 read 180 (an eye whose forward row is all
// negative gives -0 products).
TEST_F(LookAtTest, ATargetAtTheEyeGivesHeadingAndPitchZero)
{
    m_lookAt.m_frame = Frame(HP(150.0f, -20.0f), {1.0f, 2.0f, 3.0f});
    m_controller.m_fHeading = 0.0f;
    WantPoint(m_lookAt.m_frame.position);
    mOCS const out = Update();
    EXPECT_EQ(m_controller.m_fHeading, 0.0f);
    EXPECT_EQ(m_controller.m_fPitch, 0.0f);
    EXPECT_TRUE(BasisNear(out, m_lookAt.m_frame, 0.0f));
}

// Smoothing keeps its share of the previous angle once a call, whatever the
// step; the heading turns the shorter way round, across 180 when that is
// shorter, and wraps into (-180, 180].
TEST_F(LookAtTest, SmoothingCoversItsShareOfTheRemainingAngleEachUpdate)
{
    struct Case {
        char const* pWhat;
        float s, h0, p0, h, p;
        std::vector<float> headings, pitches;
    } const cases[] = {
        {"smoothing 0 turns at once", 0.0f, 0.0f, 0.0f, 60.0f, 20.0f, {60.0f, 60.0f}, {20.0f, 20.0f}},
        {"smoothing 0.5 halves the rest", 0.5f, 0.0f, 0.0f, 60.0f, 20.0f, {30.0f, 45.0f, 52.5f}, {10.0f, 15.0f, 17.5f}},
        {"170 to -170 through 180", 0.5f, 170.0f, 0.0f, -170.0f, 0.0f, {180.0f, -175.0f, -172.5f}, {0.0f, 0.0f, 0.0f}},
        // -180 is kept: only headings below it wrap.
        {"-170 to 170 through -180", 0.5f, -170.0f, 0.0f, 170.0f, 0.0f, {-180.0f, 175.0f, 172.5f}, {0.0f, 0.0f, 0.0f}},
        {"at once from 170 to -170", 0.0f, 170.0f, 0.0f, -170.0f, 0.0f, {-170.0f}, {0.0f}},
    };
    int const steps[] = {20, 0, 600};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        m_template.m_fSmoothing = c.s;
        m_controller.m_fHeading = c.h0;
        m_controller.m_fPitch = c.p0;
        WantAngles(c.h, c.p);
        for (size_t i = 0; i < c.headings.size(); ++i) {
            Update(steps[i % 3]);
            EXPECT_FLOAT_EQ(m_controller.m_fHeading, c.headings[i]) << "update " << i;
            EXPECT_FLOAT_EQ(m_controller.m_fPitch, c.pitches[i]) << "update " << i;
        }
    }
}

// Blending in from 0 by 20 ticks: the output turns from the animated
// rotation towards the look by blend / 150 a step, and the eighth step (160)
// is clamped to 150 and gives the look basis itself.
TEST_F(LookAtTest, BlendingInReachesTheFullLookAfterEightStepsOfTwentyTicks)
{
    m_controller.m_nBlend = 0;
    WantAngles(90.0f, 0.0f);
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        mOCS const out = Update(20);
        EXPECT_EQ(m_controller.m_nFlags, eModelLookAtController::FLAG_LOOK | eModelLookAtController::FLAG_ACTIVE);
        if (i < 8) {
            EXPECT_EQ(m_controller.m_nBlend, 20 * i);
            // Identity to heading 90 about +Z: heading 90 x blend / 150.
            float const a = 90.0f * (20.0f * static_cast<float>(i) / 150.0f) * kDegToRad;
            EXPECT_TRUE(VecNear(Through({0.0f, 1.0f, 0.0f}, out), {-std::sin(a), std::cos(a), 0.0f}, 1e-5f));
        } else {
            EXPECT_EQ(m_controller.m_nBlend, 150);
            mBasis const look = HP(90.0f, 0.0f);
            EXPECT_TRUE(BasisNear(out, look, 0.0f)) << "the look basis itself, not a quaternion of it";
        }
        EXPECT_TRUE(VecNear(out.position, m_lookAt.m_frame.position, 0.0f));
    }
    Update(20);
    EXPECT_EQ(m_controller.m_nBlend, 150);
}

// Blending out: at blend 0 the output is the animated rotation and the
// controller still runs; the next step below 0 stops it, blend 0, and
// hands back the animated rotation. The other flags stay.
TEST_F(LookAtTest, BlendingOutBelowZeroStopsTheControllerOnTheAnimatedRotation)
{
    mBasis animated = HPR(-30.0f, 12.0f, 5.0f);
    mQuat q;
    animated.GetQuat(&q);
    m_controller.m_nFlags = eModelLookAtController::FLAG_ACTIVE;
    m_controller.m_nBlend = 40;
    WantPoint({5.0f, 5.0f, 5.0f});
    struct Step {
        int16_t nBlend;
        bool bActive;
    } const steps[] = {{20, true}, {0, true}, {0, false}};
    for (Step const& step : steps) {
        SCOPED_TRACE(step.nBlend);
        mOCS const out = Update(20, q);
        EXPECT_EQ(m_controller.m_nBlend, step.nBlend);
        EXPECT_EQ((m_controller.m_nFlags & eModelLookAtController::FLAG_ACTIVE) != 0, step.bActive);
        EXPECT_TRUE(m_controller.m_nFlags & eModelLookAtController::FLAG_WORLD_TARGET);
        EXPECT_TRUE(VecNear(out.position, m_lookAt.m_frame.position, 0.0f));
        if (step.nBlend == 0)
            EXPECT_TRUE(BasisNear(out, animated, 1e-5f));
        else
            EXPECT_FALSE(BasisNear(out, animated, 1e-3f));
    }
}

// The template: its record, its block against the bytes written out here,
// and its copy.
class LookAtTemplateTest : public testing::Test {
protected:
    // The template's block at the file's start: heading limited as one
    // byte, then the five floats unaligned; the block ends at 44.
    static BigEndianBytes Block(uint32_t nVersion, bool bLimited, std::vector<float> const& values, uint32_t nEnd = 44)
    {
        BigEndianBytes b;
        b.FileHeader().BlockBegin(nEnd, nVersion).U8(bLimited ? 1 : 0);
        for (float f : values)
            b.U32(std::bit_cast<uint32_t>(f));
        return b.Pad4().BlockEnd();
    }
    // Stores bytes, then a marker block and the trailer.
    void Put(BigEndianBytes bytes)
    {
        uint32_t const nAt = static_cast<uint32_t>(bytes.Size());
        m_disc.PutFile("t.bin", bytes.BlockBegin(nAt + 12, kMarkerBlockVersion).BlockEnd().FileTrailer());
    }
    // Reads the template; the marker block must follow whatever the outcome.
    bool Read(eDynamicModelLookAtTemplate& t)
    {
        cFile file;
        EXPECT_TRUE(file.Open("t.bin"));
        bool const bRead = t.Read(file, &m_pool);
        ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }
    static void Set(eDynamicModelLookAtTemplate& t, bool bLimited, float hMin, float hMax, float pMin, float pMax,
                    float s)
    {
        t.m_bHeadingLimited = bLimited;
        t.m_fHeadingMin = hMin;
        t.m_fHeadingMax = hMax;
        t.m_fPitchMin = pMin;
        t.m_fPitchMax = pMax;
        t.m_fSmoothing = s;
    }
    static void ExpectValues(eDynamicModelLookAtTemplate const& t, bool bLimited, float hMin, float hMax, float pMin,
                             float pMax, float s)
    {
        EXPECT_EQ(t.m_bHeadingLimited, bLimited);
        EXPECT_EQ(t.m_fHeadingMin, hMin);
        EXPECT_EQ(t.m_fHeadingMax, hMax);
        EXPECT_EQ(t.m_fPitchMin, pMin);
        EXPECT_EQ(t.m_fPitchMax, pMax);
        EXPECT_EQ(t.m_fSmoothing, s);
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"LookAtTemplateTest", 64 * 1024, 0};
};

TEST_F(LookAtTemplateTest, RegistersAndStartsLimitedAtZero)
{
    EXPECT_EQ(eDynamicModelLookAtTemplate::Type()->GetTypeId(), 72u);
    EXPECT_EQ(eDynamicModelLookAtTemplate::Type()->GetParentType(), cBase::Type());
    EXPECT_EQ(eDynamicModelLookAtTemplate::Type()->GetFlags(), 0u);
    Owned<cBase> pBase(eDynamicModelLookAtTemplate::GetNewFunc()(&m_pool, nullptr));
    auto* pTemplate = dcast<eDynamicModelLookAtTemplate*>(pBase.get());
    ASSERT_NE(pTemplate, nullptr);
    ExpectValues(*pTemplate, true, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    char name[32] = "x";
    pTemplate->GetName(name);
    EXPECT_STREQ(name, "");
}

// Written, the block is the spelled-out bytes (the name is not stored); read
// from them, the values return.
TEST_F(LookAtTemplateTest, TheBlockIsOneByteThenFiveFloats)
{
    eDynamicModelLookAtTemplate written(nullptr);
    Set(written, false, -30.0f, 60.5f, -10.0f, 20.25f, 0.75f);
    written.m_name.Set("head");
    {
        cFile file;
        ASSERT_TRUE(file.Create("w.bin"));
        written.Write(file);
        file.Close(false);
    }
    BigEndianBytes const expected = Block(2, false, {-30.0f, 60.5f, -10.0f, 20.25f, 0.75f});
    std::vector<uint8_t> const bytes = m_disc.GetFile("w.bin");
    ASSERT_GE(bytes.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())), expected.Get());

    for (bool bLimited : {false, true}) {
        SCOPED_TRACE(bLimited);
        Put(Block(2, bLimited, {-30.0f, 60.5f, -10.0f, 20.25f, 0.75f}));
        eDynamicModelLookAtTemplate read(nullptr);
        Set(read, !bLimited, 1.0f, 2.0f, 3.0f, 4.0f, 0.5f);
        ASSERT_TRUE(Read(read));
        ExpectValues(read, bLimited, -30.0f, 60.5f, -10.0f, 20.25f, 0.75f);
    }
}

// Another version, or a block too short for its values, fails at the
// block's end and keeps the values the template had.
TEST_F(LookAtTemplateTest, AnotherVersionOrAShortBlockFailsAndKeepsTheValues)
{
    struct Case {
        char const* pWhat;
        BigEndianBytes bytes;
    } const cases[] = {
        {"version 1", Block(1, false, {-30.0f, 60.0f, -10.0f, 20.0f, 0.5f})},
        {"version 3", Block(3, false, {-30.0f, 60.0f, -10.0f, 20.0f, 0.5f})},
        {"two floats", Block(2, false, {-30.0f, 60.0f}, 32)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Put(c.bytes);
        eDynamicModelLookAtTemplate t(nullptr);
        Set(t, true, 1.0f, 2.0f, 3.0f, 4.0f, 0.25f);
        EXPECT_FALSE(Read(t));
        ExpectValues(t, true, 1.0f, 2.0f, 3.0f, 4.0f, 0.25f);
    }
}

// A copy carries the six values and the name, which GetName hands out.
TEST_F(LookAtTemplateTest, ACopyTakesTheValuesAndTheName)
{
    eDynamicModelLookAtTemplate source(nullptr);
    Set(source, false, -45.0f, 45.0f, -20.0f, 35.0f, 0.3f);
    source.m_name.Set("turret");
    Owned<cBase> pCopy(source.Copy(&m_pool, nullptr));
    auto* pTemplate = dcast<eDynamicModelLookAtTemplate*>(pCopy.get());
    ASSERT_NE(pTemplate, nullptr);
    ExpectValues(*pTemplate, false, -45.0f, 45.0f, -20.0f, 35.0f, 0.3f);
    char name[32] = {};
    pTemplate->GetName(name);
    EXPECT_STREQ(name, "turret");
}

} // namespace
