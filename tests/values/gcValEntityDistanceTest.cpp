// The distance and velocity values: their stored forms through the family
// checks and the distance's block against its bytes spelled out; the
// measures of the offset (squared, relative, by target kind), the node
// names, the height over the navigation mesh (the stored position clamped
// where it is kept), and the velocity's selectors.
#include "values/gcValEntityDistance.h"

#include "tests/fixtures/Owned.h"
#include "tests/fixtures/values/SpelledBlocks.h"
#include "tests/fixtures/values/EntitySpace.h"
#include "tests/fixtures/values/ValueFamily.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using D = gcValEntityDistance;
using V = gcValEntityVelocity;
using cs = gcEntityControllerCommonState;

} // namespace

TEST_F(ValueFamilyTest, DistanceAndVelocityValues)
{
    CheckFamily({
        {"gcValEntityDistance", "<Initiator>.DistanceTo( <Initiator> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<D&>(base);
             v.m_source.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             v.m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
             v.m_targetPoint.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant3;
             v.m_sourceNode.Set("Hip");
             v.m_targetNode.Set("Head");
             v.m_nComponent = D::XY;
             v.m_bSquared = true;
             v.m_bRelative = true;
             v.m_sourceNodeIndex.Set(test.Literal(2.0f, v));
             v.m_targetNodeIndex.Set(test.Literal(1.0f, v));
         },
         "<Participant1>.Hip2.000.RelativeSquaredDistanceToXY( <Participant2>.Head1.000 )", 2},
        {"gcValEntityVelocity", "<Initiator>.???",
         [](cBase& base, ActionFamilyTest&) {
             auto& v = static_cast<V&>(base);
             v.m_nSelector = V::Heading;
             v.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityPlayer1;
         },
         "<Player1>.???", 0},
    });
}

TEST_F(ValueFamilyTest, DistanceTexts)
{
    Owned<D> const pValue(Make<D>());
    struct Case {
        int32_t nKind;
        int32_t nComponent;
        bool bSquared;
        char const* pText;
    } const cases[] = {
        {D::Entity, D::X, false, "<Initiator>.DistanceToX( <Initiator> )"},
        {D::Point, D::Z, true, "<Initiator>.SquaredDistanceToZ( <none> )"},
        {D::EventLocation, D::Y, false, "<Initiator>.DistanceToY( EventLocation )"},
        {D::HeightOverNavMesh, D::Length, false, "<Initiator>.DistanceTo( HeightOverNavMesh )"},
        // Outside the tables: no target, no axis.
        {4, 5, false, "<Initiator>.DistanceTo(  )"},
        {-1, -1, true, "<Initiator>.SquaredDistanceTo(  )"},
    };
    for (Case const& c : cases) {
        pValue->m_nTargetKind = c.nKind;
        pValue->m_nComponent = c.nComponent;
        pValue->m_bSquared = c.bSquared;
        EXPECT_EQ(Text(*pValue), c.pText);
    }
}

namespace {

// A cName record: the text size 20, the text padded with zeros, the length
// and the hash.
void Name(BigEndianBytes& expected, char const* pText, uint16_t nHash)
{
    expected.U32(20);
    size_t const nLength = std::strlen(pText);
    for (size_t i = 0; i < 20; ++i)
        expected.U8(i < nLength ? static_cast<uint8_t>(pText[i]) : 0);
    expected.U16(static_cast<uint16_t>(nLength)).U16(nHash);
}

// An unset child value: a version-1 block holding all ones.
void Unset(BigEndianBytes& expected)
{
    expected.Pad4();
    uint32_t const nEnd = static_cast<uint32_t>(expected.Size()) + 16;
    expected.BlockBegin(nEnd, 1).U32(0xFFFFFFFFu).BlockEnd();
}

} // namespace

// Version 7: the target kind before the node names and squared before the
// component, the unsigned words as the file holds them.
TEST_F(ValueFamilyTest, ADistanceAgainstItsBytes)
{
    Owned<D> const pValue(Make<D>());
    pValue->m_nTargetKind = D::EventLocation;
    pValue->m_sourceNode.Set("Hip");
    pValue->m_bSquared = true;
    pValue->m_nComponent = D::XY;
    std::vector<uint8_t> const bytes = Written(*pValue);

    BigEndianBytes expected;
    // The outer end is patched below, once the length is known.
    expected.FileHeader().BlockBegin(0, 7);
    // The value block: version 1 holding an empty version-1 block.
    expected.BlockBegin(48, 1).BlockBegin(44, 1).BlockEnd().BlockEnd();
    ASSERT_EQ(expected.Size(), 52u);
    // Source, target entity, target point: each the reference's own block.
    for (int i = 0; i < 3; ++i)
        CopyBlock(expected, bytes);
    ASSERT_FALSE(HasFatalFailure());
    expected.U32(2);
    // "Hip": 72 x 7 + 105 x 3 + 112 x 7.
    Name(expected, "Hip", 1603);
    Name(expected, "", 0);
    expected.U8(1).U32(4).U8(0);
    Unset(expected);
    Unset(expected);
    EXPECT_TRUE(BeginsWith(bytes, EndOuterBlock(expected)));

    Owned<D> const pRead(Make<D>());
    ASSERT_TRUE(ReadBytes(bytes, *pRead));
    EXPECT_EQ(pRead->m_nTargetKind, D::EventLocation);
    EXPECT_EQ(pRead->m_nComponent, D::XY);
    EXPECT_TRUE(pRead->m_bSquared);
    EXPECT_FALSE(pRead->m_bRelative);
    EXPECT_STREQ(pRead->m_sourceNode.Get(), "Hip");
}

namespace {

class DistanceTest : public EntitySpaceTest {
protected:
    void SetUp() override
    {
        EntitySpaceTest::SetUp();
        // Heading 90: facing -x.
        m_pSource = Controlled(1, {1.0f, 2.0f, 0.0f}, 90.0f);
        m_pTarget = Bare(2, {4.0f, 6.0f, -1.0f});
        m_frame.m_params.m_pInitiator = m_pSource;
        m_frame.m_params.m_pParticipants[0] = m_pTarget;
        m_pValue = New<D>();
        m_pValue->m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
    }

    gcEntity* m_pSource = nullptr;
    gcEntity* m_pTarget = nullptr;
    Owned<D> m_pValue;
};

} // namespace

// The offset (3, 4, -1) measured by every component, squared or not, and
// along the source's axes; nothing outside the tables.
TEST_F(DistanceTest, TheComponentsOfTheOffset)
{
    struct Case {
        int32_t nComponent;
        bool bSquared;
        bool bRelative;
        float fExpected;
    } const cases[] = {
        {D::X, false, false, 3.0f},
        {D::X, true, false, 9.0f},
        {D::Y, false, false, 4.0f},
        {D::Z, false, false, -1.0f},
        {D::Z, true, false, 1.0f},
        {D::Length, false, false, std::sqrt(26.0f)},
        {D::Length, true, false, 26.0f},
        {D::XY, false, false, 5.0f},
        {D::XY, true, false, 25.0f},
        // Facing -x: ahead is -x, the right +y.
        {D::Y, false, true, -3.0f},
        {D::X, false, true, 4.0f},
        {D::Z, false, true, -1.0f},
        {D::Length, false, true, std::sqrt(26.0f)},
        {5, false, false, 0.0f},
        {-1, true, false, 0.0f},
    };
    for (Case const& c : cases) {
        m_pValue->m_nComponent = c.nComponent;
        m_pValue->m_bSquared = c.bSquared;
        m_pValue->m_bRelative = c.bRelative;
        EXPECT_NEAR(m_pValue->Evaluate(), c.fExpected, 1e-5f)
            << c.nComponent << " squared " << c.bSquared << " relative " << c.bRelative;
    }
}

// Relative Y is how far ahead the target lies, whichever way the source
// faces.
TEST_F(DistanceTest, RelativeYIsHowFarAhead)
{
    m_pValue->m_nComponent = D::Y;
    m_pValue->m_bRelative = true;
    for (float fHeading : {0.0f, 45.0f, 135.0f, -100.0f}) {
        Place(*m_pSource, {0.0f, 0.0f, 0.0f}, fHeading);
        mVec3 ahead;
        ahead.SetH(fHeading);
        ahead.Scale(5.0f);
        Place(*m_pTarget, ahead);
        EXPECT_NEAR(m_pValue->Evaluate(), 5.0f, 1e-4f) << fHeading;
    }
}

// Points and the event's location; whatever does not resolve gives 0.0.
TEST_F(DistanceTest, TargetKindsAndWhatDoesNotResolve)
{
    ePoint* const pPoint = Point({1.0f, 2.0f, 7.0f});
    mOCS location = mOCS::Identity();
    location.position.Set(1.0f, -1.0f, 0.0f);
    m_frame.m_params.m_pParticipants[1] = pPoint;
    m_pValue->m_targetPoint.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant2;

    m_pValue->m_nTargetKind = D::Point;
    EXPECT_FLOAT_EQ(m_pValue->Evaluate(), 7.0f);
    m_pValue->m_nTargetKind = D::EventLocation;
    EXPECT_EQ(m_pValue->Evaluate(), 0.0f) << "no location";
    m_frame.m_params.m_pLocation = &location;
    EXPECT_FLOAT_EQ(m_pValue->Evaluate(), 3.0f);
    m_pValue->m_nTargetKind = 7;
    EXPECT_EQ(m_pValue->Evaluate(), 0.0f) << "a kind outside the table";

    // The point slot holding an entity, and no target or source.
    m_pValue->m_nTargetKind = D::Point;
    m_frame.m_params.m_pParticipants[1] = m_pTarget;
    EXPECT_EQ(m_pValue->Evaluate(), 0.0f);
    m_pValue->m_nTargetKind = D::Entity;
    m_pValue->m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityNone;
    EXPECT_EQ(m_pValue->Evaluate(), 0.0f);
    m_pValue->m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
    m_pValue->m_source.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityNone;
    EXPECT_EQ(m_pValue->Evaluate(), 0.0f);
    m_pValue->m_nTargetKind = D::HeightOverNavMesh;
    EXPECT_EQ(m_pValue->Evaluate(), 0.0f) << "no source: not over any mesh";
}

// The index value is truncated toward zero and appended; a node the model
// lacks measures from the entity itself.
TEST_F(DistanceTest, NodeNamesTakeTheTruncatedIndex)
{
    struct Case {
        char const* pNode;
        bool bIndex;
        float fIndex;
        char const* pExpected;
    } const cases[] = {
        {"N", true, 2.7f, "N2"}, {"N", true, -0.5f, "N0"}, {"N", true, -3.9f, "N-3"},
        {"", true, 3.0f, "3"},   {"N", false, 0.0f, "N"},  {"", false, 0.0f, ""},
    };
    for (Case const& c : cases) {
        m_pValue->m_targetNode.Set("%s", c.pNode);
        if (c.bIndex)
            Set(m_pValue->m_targetNodeIndex, *m_pValue, c.fIndex);
        else
            m_pValue->m_targetNodeIndex.Set(nullptr);
        cName name;
        m_pValue->GetNodeName(&name, false);
        EXPECT_STREQ(name.Get(), c.pExpected) << c.pNode << " " << c.fIndex;
        m_pValue->GetNodeName(&name, true);
        EXPECT_STREQ(name.Get(), "") << "the source side is apart";
    }
    m_pValue->m_sourceNode.Set("Muzzle");
    m_pValue->m_nComponent = D::XY;
    EXPECT_FLOAT_EQ(m_pValue->Evaluate(), 5.0f);
}

// Over a level mesh at z = 0: the mesh's height minus the entity's, squared
// when asked; over no mesh -1.0, never squared.
TEST_F(DistanceTest, HeightOverTheNavigationMesh)
{
    m_pValue->m_nTargetKind = D::HeightOverNavMesh;
    Place(*m_pSource, {3.0f, 0.5f, 2.0f});
    m_pValue->m_bSquared = true;
    EXPECT_EQ(m_pValue->Evaluate(), -1.0f) << "no mesh";
    Strip(4, {0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(m_pValue->Evaluate(), 4.0f, 1e-4f);
    m_pValue->m_bSquared = false;
    EXPECT_NEAR(m_pValue->Evaluate(), -2.0f, 1e-4f);
    // Component and relative play no part.
    m_pValue->m_nComponent = D::X;
    m_pValue->m_bRelative = true;
    EXPECT_NEAR(m_pValue->Evaluate(), -2.0f, 1e-4f);
    // Off the strip, the closest point of it.
    Place(*m_pSource, {-5.0f, 0.5f, 1.0f});
    EXPECT_NEAR(m_pValue->Evaluate(), -1.0f, 1e-4f);
}

// A kept navigation position is clamped in the controller state itself;
// one whose mesh is gone is found again under the entity.
TEST_F(DistanceTest, AKeptNavigationPositionIsClampedWhereItIsKept)
{
    eNavMesh* const pMesh = Strip(4, {0.0f, 0.0f, 1.0f});
    m_pValue->m_nTargetKind = D::HeightOverNavMesh;
    Place(*m_pSource, {3.0f, 0.5f, 4.0f});
    cs& common = Common(*m_pSource);
    common.m_nFlags |= cs::FLAG_NAV_CONSTRAINED | cs::FLAG_NAV_POSITION_KNOWN;
    common.m_navPosition.m_mesh = cHandleT<eNavMesh>(pMesh);
    // No triangle yet: the clamp searches the mesh and lands on its surface.
    common.m_navPosition.m_position.Set(5.0f, 0.5f, 9.0f);
    EXPECT_NEAR(m_pValue->Evaluate(), -3.0f, 1e-4f);
    EXPECT_NEAR(common.m_navPosition.m_position.z, 1.0f, 1e-4f) << "the clamp is written back";

    // A node is measured from a fresh position under the entity.
    common.m_navPosition.m_position.Set(5.0f, 0.5f, 9.0f);
    common.m_navPosition.m_nTriangle = eNavMesh::s_nNone;
    m_pValue->m_sourceNode.Set("Head");
    EXPECT_NEAR(m_pValue->Evaluate(), -3.0f, 1e-4f);
    EXPECT_EQ(common.m_navPosition.m_position.z, 9.0f) << "the kept one untouched";

    m_pValue->m_sourceNode = cName();
    common.m_navPosition.m_mesh = cHandleT<eNavMesh>();
    EXPECT_NEAR(m_pValue->Evaluate(), -3.0f, 1e-4f) << "no live mesh: found again";
}

namespace {

class VelocityTest : public EntitySpaceTest {
protected:
    void SetUp() override
    {
        EntitySpaceTest::SetUp();
        // Facing +x: ahead is +x, the right -y.
        m_pEntity = Controlled(1, {0.0f, 0.0f, 0.0f}, -90.0f);
        m_frame.m_params.m_pInitiator = m_pEntity;
        m_pValue = New<V>();
    }
    float Evaluate(int32_t nSelector, mVec3 const& velocity)
    {
        Common(*m_pEntity).m_velocity = velocity;
        m_pValue->m_nSelector = nSelector;
        return m_pValue->Evaluate();
    }

    gcEntity* m_pEntity = nullptr;
    Owned<V> m_pValue;
};

} // namespace

TEST_F(VelocityTest, TheSelectorsOfTheVelocity)
{
    struct Case {
        int32_t nSelector;
        mVec3 velocity;
        float fExpected;
    } const cases[] = {
        {V::X, {3.0f, -4.0f, 12.0f}, 3.0f},
        {V::Y, {3.0f, -4.0f, 12.0f}, -4.0f},
        {V::Z, {3.0f, -4.0f, 12.0f}, 12.0f},
        {V::Speed, {3.0f, -4.0f, 12.0f}, 13.0f},
        {V::HorizontalSpeed, {3.0f, -4.0f, 12.0f}, 5.0f},
        {V::Heading, {-2.0f, 0.0f, 0.0f}, 90.0f},
        {V::Heading, {2.0f, 0.0f, 0.0f}, -90.0f},
        {V::Heading, {0.0f, -2.0f, 0.0f}, 180.0f},
        {V::Heading, {0.0f, 0.0f, 0.0f}, 0.0f},
        {V::Pitch, {0.0f, 0.0f, 7.0f}, 90.0f},
        {V::Pitch, {0.0f, 1.0f, -1.0f}, -45.0f},
        {V::Pitch, {0.0f, 0.0f, 0.0f}, 0.0f},
        {V::RelativeX, {3.0f, -4.0f, 12.0f}, 4.0f},
        {V::RelativeY, {3.0f, -4.0f, 12.0f}, 3.0f},
        {V::RelativeZ, {3.0f, -4.0f, 12.0f}, 12.0f},
        {10, {3.0f, -4.0f, 12.0f}, 0.0f},
        {-1, {3.0f, -4.0f, 12.0f}, 0.0f},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(Evaluate(c.nSelector, c.velocity), c.fExpected, 1e-4f) << c.nSelector;
}

TEST_F(VelocityTest, NoEntityOrNoControllerStateIsAtRest)
{
    EXPECT_EQ(Evaluate(V::Speed, {1.0f, 0.0f, 0.0f}), 1.0f);
    m_frame.m_params.m_pInitiator = Bare(2, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Evaluate(V::Speed, {1.0f, 0.0f, 0.0f}), 0.0f);
    m_pValue->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityNone;
    EXPECT_EQ(Evaluate(V::X, {1.0f, 0.0f, 0.0f}), 0.0f);
}
