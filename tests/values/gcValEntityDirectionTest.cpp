// The direction value: its stored form through the family checks (versions
// 9 and 10 without the newer fields) and its texts; headings and pitches
// toward each kind of target, the lead, the lob under the map's gravity
// (the low and high arcs, out of reach), the aim adjustments, the frame of
// the source node, the roll and the gravity selectors.
#include "values/gcValEntityDirection.h"

#include "camera/gcCamera.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/values/EntitySpace.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using V = gcValEntityDirection;

} // namespace

TEST_F(ValueFamilyTest, DirectionValue)
{
    CheckFamily({
        {"gcValEntityDirection", "<Initiator>.???",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<V&>(base);
             v.m_nSelector = V::Pitch;
             v.m_source.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             v.m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
             v.m_targetPoint.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant3;
             v.m_targetCamera.m_nMode = gcDesiredCamera::ModeCurrent;
             v.m_sourceNode.Set("Gun");
             v.m_sourceNodeIndex.Set(test.Literal(1.0f, v));
             v.m_targetNode.Set("Head");
             v.m_targetNodeIndex.Set(test.Literal(2.0f, v));
             v.m_nTargetKind = V::Entity;
             v.m_nLead = 1;
             v.m_nAdjustment = V::AroundTarget;
             v.m_speed.Set(test.Literal(20.0f, v));
             v.m_gravityScale.Set(test.Literal(1.0f, v));
             v.m_offset.Set(test.Literal(3.0f, v));
             v.m_angle.Set(test.Literal(45.0f, v));
             v.m_bRelative = true;
             v.m_bHighArc = true;
             v.m_bArcCorrection = true;
         },
         "<Participant1>.Gun1.000.Relative???To( <Participant2>.Head2.000 )", 6},
    });
}

TEST_F(ValueFamilyTest, DirectionTexts)
{
    Owned<V> const pValue(Make<V>());
    pValue->m_targetCamera.m_nMode = gcDesiredCamera::ModeMain;
    struct Case {
        int32_t nKind;
        char const* pText;
    } const cases[] = {
        {V::Facing, "<Initiator>.???"},
        {V::Entity, "<Initiator>.???To( <Initiator> )"},
        {V::Point, "<Initiator>.???To( <none> )"},
        {V::EventLocation, "<Initiator>.???To( EventLocation )"},
        {V::Camera, "<Initiator>.???To( Camera[ ???.Camera ] )"},
        {5, "<Initiator>.???To(  )"},
    };
    for (Case const& c : cases) {
        pValue->m_nTargetKind = c.nKind;
        EXPECT_EQ(Text(*pValue), c.pText);
    }
}

// A version-9 block has no camera and no source node index: they keep
// their defaults.
TEST_F(ValueFamilyTest, AVersion9DirectionKeepsTheNewerFieldsDefault)
{
    gcValueClass const* const pEntry = FindValueClass("gcValEntityDirection");
    ASSERT_NE(pEntry, nullptr);
    Owned<V> const pSource(static_cast<V*>(New(*pEntry)));
    pSource->m_nTargetKind = V::Camera;
    pSource->m_targetCamera.m_nMode = gcDesiredCamera::ModeViewport2;
    pSource->m_sourceNodeIndex.Set(Literal(3.0f, *pSource));
    Owned<V> const pRead(static_cast<V*>(New(*pEntry)));
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 9), *pRead));
    EXPECT_EQ(pRead->m_nTargetKind, V::Camera);
    EXPECT_EQ(pRead->m_targetCamera.m_nMode, gcDesiredCamera::ModeEntity);
    EXPECT_EQ(pRead->m_sourceNodeIndex.Get(), nullptr);
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 10), *pRead));
    EXPECT_EQ(pRead->m_targetCamera.m_nMode, gcDesiredCamera::ModeViewport2);
    EXPECT_EQ(pRead->m_sourceNodeIndex.Get(), nullptr);
}

namespace {

class DirectionTest : public EntitySpaceTest {
protected:
    void SetUp() override
    {
        EntitySpaceTest::SetUp();
        m_pSource = Controlled(1, {0.0f, 0.0f, 0.0f});
        m_pTarget = Controlled(2, {0.0f, 10.0f, 0.0f});
        m_frame.m_params.m_pInitiator = m_pSource;
        m_frame.m_params.m_pParticipants[0] = m_pTarget;
        m_pValue = New<V>();
        m_pValue->m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
        m_pValue->m_nTargetKind = V::Entity;
    }
    float Evaluate(int32_t nSelector)
    {
        m_pValue->m_nSelector = nSelector;
        return m_pValue->Evaluate();
    }

    gcEntity* m_pSource = nullptr;
    gcEntity* m_pTarget = nullptr;
    Owned<V> m_pValue;
};

} // namespace

// Headings from +y toward -x, 180 straight behind, never -180; pitch 90
// straight above.
TEST_F(DirectionTest, HeadingsAndPitchesTowardTheTarget)
{
    struct Case {
        mVec3 target;
        float fHeading;
        float fPitch;
    } const cases[] = {
        {{0.0f, 10.0f, 0.0f}, 0.0f, 0.0f},  {{0.0f, -10.0f, 0.0f}, 180.0f, 0.0f},
        {{-4.0f, 0.0f, 0.0f}, 90.0f, 0.0f}, {{4.0f, 0.0f, 0.0f}, -90.0f, 0.0f},
        {{0.0f, 0.0f, 3.0f}, 0.0f, 90.0f},  {{-5.0f, 5.0f, -7.0710678f}, 45.0f, -45.0f},
        {{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
    };
    for (Case const& c : cases) {
        Place(*m_pTarget, c.target);
        EXPECT_NEAR(Evaluate(V::Heading), c.fHeading, 1e-3f) << c.target.x << " " << c.target.y;
        EXPECT_NEAR(Evaluate(V::Pitch), c.fPitch, 1e-3f) << c.target.x << " " << c.target.y;
    }
    // Any other selector reads nothing.
    EXPECT_EQ(Evaluate(5), 0.0f);
    EXPECT_EQ(Evaluate(-1), 0.0f);
}

// Facing: the node's own forward axis, which in its own frame is ahead.
TEST_F(DirectionTest, FacingAndTheNodesOwnFrame)
{
    m_pValue->m_nTargetKind = V::Facing;
    Place(*m_pSource, {1.0f, 1.0f, 0.0f}, 120.0f, 20.0f);
    EXPECT_NEAR(Evaluate(V::Heading), 120.0f, 1e-3f);
    EXPECT_NEAR(Evaluate(V::Pitch), 20.0f, 1e-3f);
    m_pValue->m_bRelative = true;
    EXPECT_NEAR(Evaluate(V::Heading), 0.0f, 1e-3f);
    EXPECT_NEAR(Evaluate(V::Pitch), 0.0f, 1e-3f);

    // A target straight ahead of a source turned by 120: relative 0, and
    // one to its left 90.
    m_pValue->m_nTargetKind = V::Entity;
    Place(*m_pSource, {0.0f, 0.0f, 0.0f}, 120.0f);
    mVec3 ahead;
    ahead.SetH(120.0f);
    Place(*m_pTarget, ahead);
    EXPECT_NEAR(Evaluate(V::Heading), 0.0f, 1e-3f);
    ahead.SetH(210.0f);
    Place(*m_pTarget, ahead);
    EXPECT_NEAR(Evaluate(V::Heading), 90.0f, 1e-3f);
}

// A level target 10 away under gravity (0, 0, -9.8): at speed 20 the low
// arc climbs 7.09 and the high one 82.91; at speed 5 it is out of reach
// and the straight elevation stands.
TEST_F(DirectionTest, TheLobUnderTheMapsGravity)
{
    ASSERT_EQ(Map().m_gravity.z, -9.8f);
    Set(m_pValue->m_gravityScale, *m_pValue, 1.0f);
    Set(m_pValue->m_speed, *m_pValue, 20.0f);
    EXPECT_NEAR(Evaluate(V::Pitch), 7.0909f, 1e-3f);
    EXPECT_NEAR(Evaluate(V::Heading), 0.0f, 1e-3f) << "the heading stays";
    m_pValue->m_bHighArc = true;
    EXPECT_NEAR(Evaluate(V::Pitch), 82.9091f, 1e-3f);
    Set(m_pValue->m_speed, *m_pValue, 5.0f);
    EXPECT_NEAR(Evaluate(V::Pitch), 0.0f, 1e-3f);
    // Out of reach toward a raised aim point: its elevation.
    m_pValue->m_nAdjustment = V::AddHeight;
    Set(m_pValue->m_offset, *m_pValue, 10.0f);
    EXPECT_NEAR(Evaluate(V::Pitch), 45.0f, 1e-3f);
    // Lobbing sideways keeps the heading of the aim.
    Place(*m_pTarget, {-10.0f, 0.0f, 0.0f});
    EXPECT_NEAR(Evaluate(V::Heading), 90.0f, 1e-3f);
}

// The lead meets a crossing target: 10 ahead moving 5 along +x, shot at 10.
TEST_F(DirectionTest, TheLeadMeetsAMovingTarget)
{
    Common(*m_pTarget).m_velocity.Set(5.0f, 0.0f, 0.0f);
    Set(m_pValue->m_speed, *m_pValue, 10.0f);
    EXPECT_NEAR(Evaluate(V::Heading), 0.0f, 1e-3f) << "without the lead";
    m_pValue->m_nLead = 1;
    EXPECT_NEAR(Evaluate(V::Heading), -30.0f, 1e-3f);
}

// AroundTarget: angle 0 puts the aim point the radius above the target as
// seen from the source, 90 to its left; a radius of 0 or less changes
// nothing; AddHeight raises the aim.
TEST_F(DirectionTest, TheAimAdjustments)
{
    m_pValue->m_nAdjustment = V::AroundTarget;
    Set(m_pValue->m_offset, *m_pValue, 10.0f);
    Set(m_pValue->m_angle, *m_pValue, 0.0f);
    EXPECT_NEAR(Evaluate(V::Pitch), 45.0f, 1e-3f);
    EXPECT_NEAR(Evaluate(V::Heading), 0.0f, 1e-3f);
    Set(m_pValue->m_angle, *m_pValue, 90.0f);
    EXPECT_NEAR(Evaluate(V::Heading), 45.0f, 1e-3f);
    EXPECT_NEAR(Evaluate(V::Pitch), 0.0f, 1e-3f);
    Set(m_pValue->m_angle, *m_pValue, -90.0f);
    EXPECT_NEAR(Evaluate(V::Heading), -45.0f, 1e-3f);
    for (float fRadius : {0.0f, -3.0f}) {
        Set(m_pValue->m_offset, *m_pValue, fRadius);
        EXPECT_NEAR(Evaluate(V::Heading), 0.0f, 1e-3f) << fRadius;
    }
    // The circle is around the target entity, whatever is aimed at: no
    // target entity, no value.
    m_pValue->m_nTargetKind = V::Facing;
    m_pValue->m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityNone;
    Place(*m_pSource, {0.0f, 0.0f, 0.0f}, 30.0f);
    EXPECT_EQ(Evaluate(V::Heading), 0.0f);

    m_pValue->m_nAdjustment = V::AddHeight;
    m_pValue->m_nTargetKind = V::Point;
    m_frame.m_params.m_pParticipants[1] = Point({0.0f, 5.0f, 0.0f});
    m_pValue->m_targetPoint.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant2;
    Set(m_pValue->m_offset, *m_pValue, 5.0f);
    EXPECT_NEAR(Evaluate(V::Pitch), 45.0f, 1e-3f);
}

// The event's location and what does not resolve.
TEST_F(DirectionTest, TargetsThatDoNotResolveGiveZero)
{
    mOCS location = mOCS::Identity();
    location.position.Set(-3.0f, 0.0f, 0.0f);
    m_pValue->m_nTargetKind = V::EventLocation;
    Place(*m_pSource, {0.0f, 0.0f, 0.0f}, 45.0f);
    EXPECT_EQ(Evaluate(V::Heading), 0.0f) << "no location";
    m_frame.m_params.m_pLocation = &location;
    EXPECT_NEAR(Evaluate(V::Heading), 90.0f, 1e-3f);

    m_pValue->m_nTargetKind = V::Point;
    m_frame.m_params.m_pParticipants[1] = m_pTarget;
    m_pValue->m_targetPoint.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant2;
    EXPECT_EQ(Evaluate(V::Heading), 0.0f) << "an entity is no point";
    m_pValue->m_nTargetKind = V::Camera;
    m_pValue->m_targetCamera.m_nMode = 99;
    EXPECT_EQ(Evaluate(V::Heading), 0.0f) << "no camera";
    m_pValue->m_nTargetKind = V::Entity;
    m_pValue->m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityNone;
    EXPECT_EQ(Evaluate(V::Heading), 0.0f);
    // Even the gravity selectors, which aim at nothing.
    EXPECT_EQ(Evaluate(V::GravityPitch), 0.0f);
    m_pValue->m_nTargetKind = 9;
    EXPECT_EQ(Evaluate(V::Pitch), 0.0f) << "a kind outside the table aims nowhere";
    m_pValue->m_source.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityNone;
    EXPECT_EQ(Evaluate(V::Roll), 0.0f);
}

// Without a simulated or biped physics controller the gravity points
// straight down.
TEST_F(DirectionTest, GravityWithoutAPhysicsControllerIsStraightDown)
{
    EXPECT_EQ(Evaluate(V::GravityPitch), -90.0f);
    EXPECT_EQ(Evaluate(V::GravityHeading), 0.0f);
}

// The roll of the node: the usual formula, and the other one when the node
// points straight up, which does not look at the target.
TEST_F(DirectionTest, TheRollOfTheNode)
{
    Place(*m_pSource, {0.0f, 0.0f, 0.0f}, 30.0f, 0.0f, 25.0f);
    float const fRoll = Evaluate(V::Roll);
    EXPECT_NEAR(std::fabs(fRoll), 25.0f, 1e-3f);
    Place(*m_pSource, {0.0f, 0.0f, 0.0f}, 30.0f, 20.0f, -25.0f);
    EXPECT_NEAR(Evaluate(V::Roll), -fRoll, 1e-3f) << "the other way";

    // Straight up, with heading 30: right (cos 30, sin 30, 0), up (sin 30,
    // -cos 30, 0) turned back: atan2(up.x, right.x).
    Place(*m_pSource, {0.0f, 0.0f, 0.0f}, 30.0f, 90.0f, 0.0f);
    mOCS const& frame = m_pSource->GetModel().GetLocalToWorld();
    float const fExpected = std::atan2(frame.up.x, frame.right.x) * 57.29578f;
    m_pValue->m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityNone;
    EXPECT_NEAR(Evaluate(V::Roll), fExpected, 1e-3f);
    EXPECT_GT(std::fabs(fExpected), 1.0f) << "not the usual formula's 0";
}

// A camera target: its current eye position, here the camera whose update
// runs.
TEST_F(DirectionTest, TheCameraIsAimedAtItsEye)
{
    auto const pCamera = std::make_unique<gcCamera>();
    pCamera->m_eyePosition.Set(-6.0f, 0.0f, 6.0f);
    m_pValue->m_nTargetKind = V::Camera;
    m_pValue->m_targetCamera.m_nMode = gcDesiredCamera::ModeCurrent;
    EXPECT_EQ(Evaluate(V::Heading), 0.0f) << "no update runs";
    gcCamera::s_pCurCamera = pCamera.get();
    EXPECT_NEAR(Evaluate(V::Heading), 90.0f, 1e-3f);
    EXPECT_NEAR(Evaluate(V::Pitch), 45.0f, 1e-3f);
    gcCamera::s_pCurCamera = nullptr;
}

// The node names take the index as the distance value's do; a node the
// model lacks aims from the entity itself.
TEST_F(DirectionTest, NodeNamesTakeTheTruncatedIndex)
{
    m_pValue->m_sourceNode.Set("N");
    Set(m_pValue->m_sourceNodeIndex, *m_pValue, 2.7f);
    cName name;
    m_pValue->GetNodeName(m_pValue->m_sourceNode, m_pValue->m_sourceNodeIndex, &name);
    EXPECT_STREQ(name.Get(), "N2");
    Set(m_pValue->m_sourceNodeIndex, *m_pValue, -0.5f);
    m_pValue->GetNodeName(m_pValue->m_sourceNode, m_pValue->m_sourceNodeIndex, &name);
    EXPECT_STREQ(name.Get(), "N0");
    m_pValue->GetNodeName(m_pValue->m_targetNode, m_pValue->m_targetNodeIndex, &name);
    EXPECT_STREQ(name.Get(), "");
    Place(*m_pTarget, {-3.0f, 0.0f, 0.0f});
    EXPECT_NEAR(Evaluate(V::Heading), 90.0f, 1e-3f);
}
