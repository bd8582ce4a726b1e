// The path and navigation-mesh values: their stored forms through the family
// checks and the navigation value's block (its bare target member) against
// its bytes spelled out; the texts; the path measures and directions of a
// follower (the points, the reverse run, the way across the meshes), and the
// navigation search (the temporaries, message 18 and the mover's heading on
// failure, the saved destination, a stationary target's kept clamp).
#include "values/gcValEntityPathDistance.h"

#include "entity/controllers/gcStationaryController.h"
#include "game/gcStateMessages.h"
#include "script/gcDesiredPoint.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/values/SpelledBlocks.h"
#include "tests/fixtures/values/EntitySpace.h"
#include "tests/fixtures/values/ValueFamily.h"
#include "world/ePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using PD = gcValEntityPathDistance;
using PH = gcValEntityPathDirection;
using N = gcValNavMeshDirection;
using cs = gcEntityControllerCommonState;

template <class T>
T* Reference(cMemPool* pPool, cBase& owner)
{
    return static_cast<T*>(T::New(pPool, &owner));
}

} // namespace

TEST_F(ValueFamilyTest, PathAndNavigationValues)
{
    CheckFamily({
        {"gcValEntityPathDistance", "<Initiator>.Path???To???",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<PD&>(base);
             v.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             v.m_nReserved = 0xA5A5u;
             v.m_nMeasure = PD::PathUnits;
             v.m_nPoint = PD::ValuePoint;
             v.m_parameter.Set(test.Literal(2.5f, v));
         },
         "<Participant1>.Path???To???", 1},
        {"gcValEntityPathDirection", "<Initiator>.Path??????",
         [](cBase& base, ActionFamilyTest&) {
             auto& v = static_cast<PH&>(base);
             v.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityIterator;
             v.m_nDirection = PH::PathPitch;
             v.m_nPoint = PD::CurrentPoint;
             v.m_nReserved = 7;
         },
         "<Iterator>.Path??????", 0},
        {"gcValNavMeshDirection", "<Initiator>.NavMeshHeading[<none>]",
         [](cBase& base, ActionFamilyTest& test) {
             auto& v = static_cast<N&>(base);
             v.m_mover.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             auto* const pTarget = Reference<gcDesiredEntity>(test.Pool(), v);
             pTarget->m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
             v.m_pTarget.Set(pTarget);
             v.m_nLookAheadSteps = 3;
             v.m_nOptions = N::StoreDistance | N::SaveDestination | N::DropOntoStartMesh;
             v.m_targetNode.Set("Head");
             v.m_nTempIndex = 2;
         },
         "<Participant1>.NavMeshHeading[( <Participant2> )] ( node: Head )( store dist in Temp3 )( save dest )", 0},
    });
}

TEST_F(ValueFamilyTest, NavigationTexts)
{
    Owned<N> const pValue(Make<N>());
    pValue->m_nOptions = N::ToStoredDestination | N::StoreDistance;
    pValue->m_nTempIndex = -1;
    EXPECT_EQ(Text(*pValue), "<Initiator>.NavMeshHeading( To Stored NavMesh Dest )( store dist in Temp0 )");
    pValue->m_nOptions = N::StoreDistance;
    pValue->m_nTempIndex = 0x7FFFFFFF;
    EXPECT_EQ(Text(*pValue), "<Initiator>.NavMeshHeading[<none>]( store dist in Temp2147483648 )");
    pValue->m_nOptions = 0;
    pValue->m_pTarget.Set(Reference<gcDesiredPoint>(&m_pool, *pValue));
    EXPECT_EQ(Text(*pValue), "<Initiator>.NavMeshHeading[( <none> )]");
}

// Version 10: the target straight in the value's block as its type id and
// its own block, no nested block around it; then steps, options, the node
// and the temporary index.
TEST_F(ValueFamilyTest, ANavigationValueAgainstItsBytes)
{
    Owned<N> const pValue(Make<N>());
    pValue->m_pTarget.Set(Reference<gcDesiredPoint>(&m_pool, *pValue));
    pValue->m_nOptions = N::StoreDistance | N::ToStoredDestination;
    pValue->m_nTempIndex = 4;
    std::vector<uint8_t> const bytes = Written(*pValue);

    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(0, 10);
    expected.BlockBegin(48, 1).BlockBegin(44, 1).BlockEnd().BlockEnd();
    CopyBlock(expected, bytes);
    ASSERT_FALSE(HasFatalFailure());
    // The point reference's type id, then its block.
    expected.U32(333);
    CopyBlock(expected, bytes);
    ASSERT_FALSE(HasFatalFailure());
    expected.U32(15).U32(9);
    expected.U32(20);
    for (int i = 0; i < 20; ++i)
        expected.U8(0);
    expected.U16(0).U16(0).U32(4);
    EXPECT_TRUE(BeginsWith(bytes, EndOuterBlock(expected)));

    Owned<N> const pRead(Make<N>());
    ASSERT_TRUE(ReadBytes(bytes, *pRead));
    ASSERT_NE(pRead->m_pTarget.Get(), nullptr);
    EXPECT_TRUE(pRead->m_pTarget.Get()->IsA(gcDesiredPoint::Type()));
    EXPECT_EQ(pRead->m_nOptions, 9u);
    EXPECT_EQ(pRead->m_nTempIndex, 4);
    EXPECT_EQ(pRead->m_nLookAheadSteps, 15);
}

namespace {

// A follower of a path of 5 points 5 units apart along +y at height 0.
class PathValueTest : public EntitySpaceTest {
protected:
    void SetUp() override
    {
        EntitySpaceTest::SetUp();
        Map();
        m_pEntity = Controlled(1, {0.0f, 0.0f, 0.0f});
        m_pPath = static_cast<ePath*>(m_pFactory->CreateObject(ePath::Type(), cGUID(0x5054, 1), false, 0, true));
        m_pPath->SetLoadResult(true);
        m_pPath->m_points.SetSize(5, ePathPoint{});
        for (int i = 0; i < 5; ++i) {
            m_pPath->m_points[i].m_position.Set(0.0f, 5.0f * static_cast<float>(i), 0.0f);
            m_pPath->m_points[i].m_fDistance = 5.0f * static_cast<float>(i);
        }
        m_pPath->m_fTotalLength = 20.0f;
        Follower().m_path = cHandleT<ePath>(m_pPath);
        m_frame.m_params.m_pInitiator = m_pEntity;
    }
    ePathController& Follower() { return Common(*m_pEntity).m_pathFollower; }
    float Distance(int32_t nMeasure, int32_t nPoint)
    {
        Owned<PD> const pValue = New<PD>();
        pValue->m_nMeasure = nMeasure;
        pValue->m_nPoint = nPoint;
        if (m_bParameter)
            Set(pValue->m_parameter, *pValue, m_fParameter);
        return pValue->Evaluate();
    }
    float Direction(int32_t nDirection, int32_t nPoint)
    {
        Owned<PH> const pValue = New<PH>();
        pValue->m_nDirection = nDirection;
        pValue->m_nPoint = nPoint;
        return pValue->Evaluate();
    }

    gcEntity* m_pEntity = nullptr;
    ePath* m_pPath = nullptr;
    bool m_bParameter = false;
    float m_fParameter = 0.0f;
};

} // namespace

TEST_F(PathValueTest, MeasuresAtThePointsOfThePath)
{
    Follower().m_fLead = 1.5f;
    Follower().m_fCurrent = 1.0f;
    Place(*m_pEntity, {0.0f, 5.0f, 3.0f});
    struct Case {
        int32_t nMeasure;
        int32_t nPoint;
        bool bParameter;
        float fParameter;
        float fExpected;
    } const cases[] = {
        // 3 straight above the current point.
        {PD::Distance, PD::CurrentPoint, false, 0.0f, 3.0f},
        {PD::HorizontalDistance, PD::CurrentPoint, false, 0.0f, 0.0f},
        {PD::HorizontalDistance, PD::LeadPoint, false, 0.0f, 2.5f},
        {PD::PathT, PD::LeadPoint, false, 0.0f, 1.5f},
        {PD::PathT, PD::LastPoint, false, 0.0f, 4.0f},
        {PD::PathUnits, PD::LastPoint, false, 0.0f, 20.0f},
        {PD::PathUnits, PD::LeadPoint, false, 0.0f, 7.5f},
        // The parameter clamped to the points; unset, the first one.
        {PD::PathT, PD::ValuePoint, true, 7.5f, 4.0f},
        {PD::PathT, PD::ValuePoint, true, 2.25f, 2.25f},
        {PD::PathT, PD::ValuePoint, true, -3.0f, 0.0f},
        {PD::PathT, PD::ValuePoint, true, std::nanf(""), 0.0f},
        {PD::PathT, PD::ValuePoint, false, 0.0f, 0.0f},
        {PD::HorizontalDistance, PD::ValuePoint, false, 0.0f, 5.0f},
        // A point outside the table is the first; a measure outside, -1.
        {PD::PathT, 4, false, 0.0f, 0.0f},
        {PD::HorizontalDistance, -1, false, 0.0f, 5.0f},
        {4, PD::LeadPoint, false, 0.0f, -1.0f},
        {-1, PD::LeadPoint, false, 0.0f, -1.0f},
    };
    for (Case const& c : cases) {
        m_bParameter = c.bParameter;
        m_fParameter = c.fParameter;
        EXPECT_NEAR(Distance(c.nMeasure, c.nPoint), c.fExpected, 1e-4f) << c.nMeasure << " at " << c.nPoint;
    }
}

// No path, controller, state or map: -1.0 for the distance, 0.0 for the
// direction.
TEST_F(PathValueTest, WithoutAFollowedPath)
{
    Place(*m_pEntity, {3.0f, 0.0f, 0.0f});
    ASSERT_NEAR(Direction(PH::HeadingToPoint, PD::LeadPoint), 90.0f, 1e-3f);
    Follower().m_path = cHandleT<ePath>();
    EXPECT_EQ(Distance(PD::PathT, PD::LastPoint), -1.0f);
    EXPECT_EQ(Direction(PH::HeadingToPoint, PD::LeadPoint), 0.0f);
    Follower().m_path = cHandleT<ePath>(m_pPath);

    m_frame.m_params.m_pInitiator = Bare(2, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Distance(PD::PathT, PD::LastPoint), -1.0f);
    EXPECT_EQ(Direction(PH::HeadingToPoint, PD::LeadPoint), 0.0f);
    m_frame.m_params.m_pInitiator = nullptr;
    EXPECT_EQ(Distance(PD::PathT, PD::LastPoint), -1.0f);
    m_frame.m_params.m_pInitiator = m_pEntity;
    EXPECT_EQ(Distance(PD::PathT, PD::LastPoint), 4.0f);
}

TEST_F(PathValueTest, NoMapNoPath)
{
    gcMap* const pMap = gcMap::s_pMap.exchange(nullptr);
    EXPECT_EQ(Distance(PD::PathT, PD::LastPoint), -1.0f);
    EXPECT_EQ(Direction(PH::PathHeading, PD::LeadPoint), 0.0f);
    gcMap::s_pMap = pMap;
}

// Toward the path point: headings from +y toward -x, the pitch; a point
// at the entity's own position gives 0.
TEST_F(PathValueTest, HeadingAndPitchTowardThePoint)
{
    Follower().m_fLead = 1.0f;
    struct Case {
        mVec3 entity;
        float fHeading;
        float fPitch;
    } const cases[] = {
        {{5.0f, 5.0f, 0.0f}, 90.0f, 0.0f},  {{-5.0f, 5.0f, 0.0f}, -90.0f, 0.0f}, {{0.0f, 10.0f, 0.0f}, 180.0f, 0.0f},
        {{0.0f, 5.0f, -4.0f}, 0.0f, 90.0f}, {{0.0f, 5.0f, 0.0f}, 0.0f, 0.0f},
    };
    for (Case const& c : cases) {
        Place(*m_pEntity, c.entity);
        EXPECT_NEAR(Direction(PH::HeadingToPoint, PD::LeadPoint), c.fHeading, 1e-3f) << c.entity.x;
        EXPECT_NEAR(Direction(PH::PitchToPoint, PD::LeadPoint), c.fPitch, 1e-3f) << c.entity.x;
    }
    // The current point, and a point code outside the table: the first.
    Follower().m_fCurrent = 3.0f;
    Place(*m_pEntity, {0.0f, 10.0f, 0.0f});
    EXPECT_NEAR(Direction(PH::HeadingToPoint, PD::CurrentPoint), 0.0f, 1e-3f);
    EXPECT_NEAR(Direction(PH::HeadingToPoint, PD::LastPoint), 180.0f, 1e-3f);
    EXPECT_EQ(Direction(5, PD::LeadPoint), 0.0f);
    EXPECT_EQ(Direction(-1, PD::LeadPoint), 0.0f);
}

// The path's own orientation: run backward (end below current), its
// heading is the opposite one.
TEST_F(PathValueTest, ThePathsOrientationAsTheFollowerRunsIt)
{
    Follower().m_fLead = 1.5f;
    Follower().m_fCurrent = 1.5f;
    Follower().m_fEnd = 4.0f;
    EXPECT_NEAR(Direction(PH::PathHeading, PD::LeadPoint), 0.0f, 1e-3f);
    EXPECT_NEAR(Direction(PH::PathPitch, PD::LeadPoint), 0.0f, 1e-3f);
    EXPECT_NEAR(Direction(PH::PathRoll, PD::LeadPoint), 0.0f, 1e-3f);
    Follower().m_fEnd = 0.0f;
    EXPECT_NEAR(Direction(PH::PathHeading, PD::LeadPoint), 180.0f, 1e-3f);
}

// On a navigation mesh, with a destination where the entity joins its
// path, the heading is the way found there, not toward the path point.
TEST_F(PathValueTest, TheHeadingFollowsTheWayToTheStoredDestination)
{
    Strip(4, {-1.0f, -1.0f, 0.0f});
    Follower().m_fLead = 1.0f;
    Place(*m_pEntity, {0.5f, 0.25f, 0.0f});
    cs& common = Common(*m_pEntity);
    common.m_navDestination.m_position.Set(6.0f, 0.25f, 0.0f);
    ASSERT_TRUE(eNavMesh::FindNavMeshFromPoint(&common.m_navDestination));
    // From (0.5, 0.25) to the lead point (0, 5).
    float const kToPathPoint = std::atan2(0.5f, 4.75f) * 57.29578f;
    EXPECT_NEAR(Direction(PH::HeadingToPoint, PD::LeadPoint), kToPathPoint, 1e-3f) << "no flag: the path point";
    common.m_nFlags |= cs::FLAG_NAV_DESTINATION;
    EXPECT_NEAR(Direction(PH::HeadingToPoint, PD::LeadPoint), -90.0f, 1e-3f);
    EXPECT_NEAR(Direction(PH::PitchToPoint, PD::LeadPoint), 0.0f, 1e-3f) << "the pitch is the path point's";
    // No way to the destination: the path point.
    common.m_navDestination = eNavMeshPos();
    EXPECT_NEAR(Direction(PH::HeadingToPoint, PD::LeadPoint), kToPathPoint, 1e-3f);
}

namespace {

// A mover at (1, 3) on a mesh of 4 cells of 10 units along +x from the
// origin, its second machine recording the system messages. (Positions
// stay off the cells' diagonals, on which the mesh finds no triangle.)
class NavigationTest : public EntitySpaceTest {
protected:
    void SetUp() override
    {
        EntitySpaceTest::SetUp();
        Map();
        m_pMesh = Strip(4, {0.0f, 0.0f, 0.0f}, 10.0f);
        m_pMover = SecondMachineEntity(1, {1.0f, 3.0f, 0.0f});
        Common(*m_pMover).m_desiredHPR[0] = 33.0f;
        m_frame.m_params.m_pInitiator = m_pMover;
        m_pValue = New<N>();
        std::fill(std::begin(m_frame.m_data.m_fTemps), std::end(m_frame.m_data.m_fTemps), 7.0f);
    }
    // The target: participant 1 through a reference of class T.
    template <class T>
    void Target(cBase* pObject)
    {
        m_frame.m_params.m_pParticipants[0] = pObject;
        auto* const pReference = Reference<T>(&m_pool, *m_pValue);
        if constexpr (std::is_same_v<T, gcDesiredEntity>)
            pReference->m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
        else
            pReference->m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant1;
        m_pValue->m_pTarget.Set(pReference);
    }
    int OffMeshMessages() const
    {
        std::vector<int> const messages = MessagesTo(m_pMover->GetCurrentController()->m_stateInfos[1]);
        return static_cast<int>(std::count(messages.begin(), messages.end(), 18));
    }
    float const* Temps() const { return m_frame.m_data.m_fTemps; }

    eNavMesh* m_pMesh = nullptr;
    gcEntity* m_pMover = nullptr;
    Owned<N> m_pValue;
};

} // namespace

// To a point 3 along x, 4 along y and 10 above the mover: the way's heading, the
// horizontal distance 5 in Temp3.
TEST_F(NavigationTest, TheWayToAPointAndItsDistance)
{
    Target<gcDesiredPoint>(Point({4.0f, 7.0f, 10.0f}));
    m_pValue->m_nOptions = N::StoreDistance;
    m_pValue->m_nTempIndex = 2;
    EXPECT_NEAR(m_pValue->Evaluate(), std::atan2(-3.0f, 4.0f) * 57.29578f, 1e-3f);
    EXPECT_FLOAT_EQ(Temps()[2], 5.0f);
    EXPECT_EQ(Temps()[1], 7.0f);
    EXPECT_EQ(OffMeshMessages(), 0);

    // An index outside the five writes none of them.
    for (int32_t nIndex : {5, -1, 0x7FFFFFFF}) {
        m_pValue->m_nTempIndex = nIndex;
        EXPECT_NE(m_pValue->Evaluate(), 0.0f);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Temps()[i], i == 2 ? 5.0f : 7.0f) << nIndex;
    }
}

// No target and no stored destination: 0.0 and nothing else; a target
// that is neither an entity nor a point: 0.0 and -1 stored, no message.
TEST_F(NavigationTest, TargetsThatCannotBeHeadedFor)
{
    m_pValue->m_nOptions = N::StoreDistance;
    EXPECT_EQ(m_pValue->Evaluate(), 0.0f);
    EXPECT_EQ(Temps()[0], 7.0f);
    Target<gcDesiredPoint>(nullptr);
    EXPECT_EQ(m_pValue->Evaluate(), 0.0f);
    EXPECT_EQ(Temps()[0], 7.0f);

    ePath* const pPath = static_cast<ePath*>(m_pFactory->CreateObject(ePath::Type(), cGUID(0x5054, 2), false, 0, true));
    Target<gcDesiredPath>(pPath);
    EXPECT_EQ(m_pValue->Evaluate(), 0.0f);
    EXPECT_EQ(Temps()[0], -1.0f);
    EXPECT_EQ(OffMeshMessages(), 0);

    // No mover, or no map.
    Target<gcDesiredPoint>(Point({4.0f, 5.0f, 0.0f}));
    gcMap* const pMap = gcMap::s_pMap.exchange(nullptr);
    EXPECT_EQ(m_pValue->Evaluate(), 0.0f);
    gcMap::s_pMap = pMap;
    m_pValue->m_mover.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityNone;
    EXPECT_EQ(m_pValue->Evaluate(), 0.0f);
}

// No way: message 18 to the mover, -1 stored, the heading the mover has.
TEST_F(NavigationTest, NoWayTellsTheMoverAndKeepsItsHeading)
{
    m_pValue->m_nOptions = N::StoreDistance;
    // A point off every mesh but clamped onto it: a way exists.
    Target<gcDesiredPoint>(Point({60.0f, 3.0f, 0.0f}));
    EXPECT_NEAR(m_pValue->Evaluate(), -90.0f, 1e-3f);
    // The mover off every active mesh.
    m_pMesh->Activate(false);
    EXPECT_FLOAT_EQ(m_pValue->Evaluate(), 33.0f);
    EXPECT_EQ(Temps()[0], -1.0f);
    EXPECT_EQ(OffMeshMessages(), 1);
    // The stored destination of a mover that has none.
    m_pMesh->Activate(true);
    m_pValue->m_nOptions = N::ToStoredDestination;
    m_pValue->m_pTarget.Set(nullptr);
    EXPECT_FLOAT_EQ(m_pValue->Evaluate(), 33.0f);
    EXPECT_EQ(OffMeshMessages(), 2);
}

// The destination saved, then headed for with no target at all.
TEST_F(NavigationTest, ASavedDestinationIsHeadedForLater)
{
    Target<gcDesiredPoint>(Point({31.0f, 3.0f, 0.0f}));
    m_pValue->m_nOptions = N::SaveDestination;
    Common(*m_pMover).m_nFlags |= cs::FLAG_NAV_DESTINATION;
    EXPECT_NEAR(m_pValue->Evaluate(), -90.0f, 1e-3f);
    EXPECT_EQ(Common(*m_pMover).m_nFlags & cs::FLAG_NAV_DESTINATION, 0u);
    EXPECT_FLOAT_EQ(Common(*m_pMover).m_navDestination.m_position.x, 31.0f);

    Owned<N> const pStored = New<N>();
    pStored->m_nOptions = N::ToStoredDestination;
    Place(*m_pMover, {35.0f, 3.0f, 0.0f});
    EXPECT_NEAR(pStored->Evaluate(), 90.0f, 1e-3f);
}

// An entity target: its own position clamped; a stationary target keeps
// the clamp as its navigation position and later evaluations take it.
TEST_F(NavigationTest, AStationaryTargetKeepsItsClamp)
{
    gcEntity* const pTarget = SecondMachineEntity<gcStationaryControllerTemplate>(2, {1.0f, 9.0f, 5.0f});
    ASSERT_NE(dcast<gcStationaryController*>(pTarget->GetCurrentController()), nullptr);
    Target<gcDesiredEntity>(pTarget);
    cs& common = Common(*pTarget);
    EXPECT_NEAR(m_pValue->Evaluate(), 0.0f, 1e-3f);
    EXPECT_EQ(common.m_nFlags & cs::FLAG_NAV_POSITION_KNOWN, 0u) << "it keeps no position";

    common.m_nFlags |= cs::FLAG_NAV_CONSTRAINED;
    EXPECT_NEAR(m_pValue->Evaluate(), 0.0f, 1e-3f);
    ASSERT_NE(common.m_nFlags & cs::FLAG_NAV_POSITION_KNOWN, 0u);
    EXPECT_FLOAT_EQ(common.m_navPosition.m_position.y, 9.0f);
    EXPECT_FLOAT_EQ(common.m_navPosition.m_position.z, 0.0f);
    // Taken as it is: the target's own position no longer counts.
    Place(*pTarget, {39.0f, 3.0f, 0.0f});
    EXPECT_NEAR(m_pValue->Evaluate(), 0.0f, 1e-3f);
    // A node of the target is clamped afresh.
    m_pValue->m_targetNode.Set("Head");
    EXPECT_NEAR(m_pValue->Evaluate(), -90.0f, 1e-3f);
}
