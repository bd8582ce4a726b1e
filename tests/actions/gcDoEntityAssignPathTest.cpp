// The path and navigation-mesh actions: their stored forms through the
// family checks and their texts; the path handed to the controller (the
// options passed in order, the end of 1.0), cancelling (revalidating a
// navigation position), the end event forgotten with the action's pool;
// the mesh queries on strips of cells: the ray's length and where it stops,
// the random destination, the same-mesh test and the entity without
// controllers.
#include "actions/gcDoEntityAssignPath.h"

#include "core/cManager.h"
#include "core/cRand.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "math/mOCS.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionControllers.h"
#include "tests/world/eNavMeshTestMeshes.h"
#include "world/ePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Path = gcDoEntityAssignPath;
using Query = gcDoQueryNavMesh;
using cs = gcEntityControllerCommonState;

gcDesiredEntity* EntityReference(cMemPool* pPool, cBase& owner, gcDesiredEntityHelper::gcPrimary ePrimary)
{
    auto* const pReference = static_cast<gcDesiredEntity*>(gcDesiredEntity::New(pPool, &owner));
    pReference->m_entity.m_nPrimary = ePrimary;
    return pReference;
}

} // namespace

TEST_F(ActionFamilyTest, PathsAndNavigationQueries)
{
    CheckFamily({
        {"gcDoEntityAssignPath", 0, 11, "<Initiator>.AssignPath( <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Path&>(base);
             a.m_nOptions = Path::s_nSnap | Path::s_nEndless;
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             a.m_path.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant1;
             a.m_start.Set(test.Literal(0.25f, a));
             a.m_end.Set(test.Literal(0.75f, a));
             a.m_onCompleted.GetActions().SetFirst(static_cast<gcExpression*>(gcTestStatement::New(test.Pool(), &a)));
         },
         "<Participant1>.AssignPath( ?\?\?, onCompleted )", 2},
        {"gcDoQueryNavMesh", 128, 11, "<none>.CastNavMeshRay(  )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Query&>(base);
             a.m_pSubject.Set(EntityReference(test.Pool(), a, gcDesiredEntityHelper::EntityParticipant1));
             a.m_pOther.Set(EntityReference(test.Pool(), a, gcDesiredEntityHelper::EntityParticipant2));
             a.m_headingOffset.Set(test.Literal(45.0f, a));
             a.m_distance.Set(test.Literal(3.0f, a));
             a.m_subjectNode.Set("Feet");
             a.m_otherNode.Set("Head");
             a.m_nQuery = Query::QuerySameMesh;
         },
         "<Participant1>.VerifySameNavMeshAs( <Participant2> )", 2},
    });
}

TEST_F(ActionFamilyTest, PathAndQueryTexts)
{
    Owned<Path> const pPath(static_cast<Path*>(Path::New(&m_pool, nullptr)));
    pPath->m_nOptions |= Path::s_nCancel;
    EXPECT_EQ(Text(*pPath), "<Initiator>.CancelActivePath");

    Owned<Query> const pQuery(static_cast<Query*>(Query::New(&m_pool, nullptr)));
    pQuery->m_pSubject.Set(EntityReference(&m_pool, *pQuery, gcDesiredEntityHelper::EntityInitiator));
    struct Case {
        int32_t nQuery;
        bool bOther;
        char const* pText;
    } const cases[] = {
        {Query::QueryCastRay, false, "<Initiator>.CastNavMeshRay( Offset heading 90.000 dist 2.000m  )"},
        {Query::QueryCastRay, true,
         "<Initiator>.CastNavMeshRay( Towards [?\?\?( <Participant1> )] Offset heading 90.000 dist 2.000m  )"},
        {Query::QueryRandomPos, false, "<Initiator>.FindRandomNavMeshPos( 2.000 m )"},
        {Query::QueryRandomPosLinked, true, "<Initiator>.FindRandomNavMeshPos( 2.000 m away from <Participant1> )"},
        {Query::QuerySameMesh, false, "<Initiator>.VerifySameNavMeshAs( <none> )"},
        {3, true, "???"},
        {-1, false, "???"},
    };
    pQuery->m_headingOffset.Set(Literal(90.0f, *pQuery));
    pQuery->m_distance.Set(Literal(2.0f, *pQuery));
    for (Case const& c : cases) {
        pQuery->m_nQuery = c.nQuery;
        pQuery->m_pOther.Set(c.bOther ? EntityReference(&m_pool, *pQuery, gcDesiredEntityHelper::EntityParticipant1)
                                      : nullptr);
        EXPECT_EQ(Text(*pQuery), c.pText) << c.nQuery;
    }
}

namespace {

class PathRunTest : public ActionControllerTest {
protected:
    void SetUp() override
    {
        ActionControllerTest::SetUp();
        m_pEntity = ControlledEntity(1);
        m_pBare = Entity(2, *Template(2));
        m_pPath = static_cast<ePath*>(m_pFactory->CreateObject(ePath::Type(), cGUID(0x5054, 1), false, 0, true));
        m_pPath->SetLoadResult(true);
        m_pPath->m_points.SetSize(3, ePathPoint{});
        for (int i = 0; i < 3; ++i) {
            m_pPath->m_points[i].m_position.Set(5.0f * static_cast<float>(i), 0.0f, 0.0f);
            m_pPath->m_points[i].m_fDistance = 5.0f * static_cast<float>(i);
        }
        m_pPath->m_fTotalLength = 10.0f;
        m_frame.m_params.m_pInitiator = m_pEntity;
        m_frame.m_params.m_pParticipants[0] = m_pPath;
        m_frame.m_params.m_pParticipants[1] = m_pBare;
    }
    void TearDown() override
    {
        for (eNavMesh* pMesh : m_meshes) {
            cManager::Remove(pMesh);
            delete pMesh;
        }
        for (eNavMesh*& pSlot : eNavMesh::s_pActiveNavMeshes)
            pSlot = nullptr;
        eNavMesh::s_nActiveNavMeshes = 0;
        ActionControllerTest::TearDown();
    }
    // An active strip of nCells cells of 2 units along +x from origin.
    eNavMesh* Strip(int nCells, mVec3 const& origin)
    {
        auto* const pMesh = new (&m_pool) eNavMesh(nullptr);
        cManager::Add(pMesh);
        MakeStrip(*pMesh, nCells, 2.0f, 0.0f, origin);
        pMesh->Activate(true);
        m_meshes.push_back(pMesh);
        return pMesh;
    }
    static void PlaceAt(gcEntity& entity, float x, float y, float fHeading = 0.0f)
    {
        mOCS frame = mOCS::Identity();
        frame.SetHPR(fHeading, 0.0f, 0.0f);
        frame.position.Set(x, y, 0.5f);
        entity.GetModel().PlaceAt(frame);
    }
    cs& Common() { return *m_pEntity->GetCommonControllerState(); }
    gcEntity* m_pEntity = nullptr;
    // An entity without controllers.
    gcEntity* m_pBare = nullptr;
    ePath* m_pPath = nullptr;
    std::vector<eNavMesh*> m_meshes;
};

} // namespace

// Options 6 by default: from the closest point, following the height, to
// the end (1.0 without an end value); snap and endless passed through.
TEST_F(PathRunTest, ThePathGoesToTheControllerWithItsOptions)
{
    Owned<Path> const pAction = New<Path>();
    pAction->m_path.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant1;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Common().m_nFlags & (cs::FLAG_FOLLOWING_PATH | cs::FLAG_PATH_HEIGHT | cs::FLAG_ENDLESS_PATH),
              cs::FLAG_FOLLOWING_PATH | cs::FLAG_PATH_HEIGHT);
    EXPECT_EQ(Common().m_pathFollower.m_path.Get(), m_pPath);
    EXPECT_FLOAT_EQ(Common().m_pathFollower.m_fEnd, 2.0f) << "the last point";
    EXPECT_EQ(Common().m_pPathEndEvent, nullptr) << "an empty OnCompleted is not kept";

    pAction->m_nOptions = Path::s_nEndless;
    Set(pAction->m_end, *pAction, 0.5f);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Common().m_nFlags & (cs::FLAG_PATH_HEIGHT | cs::FLAG_ENDLESS_PATH), cs::FLAG_ENDLESS_PATH);
    EXPECT_FLOAT_EQ(Common().m_pathFollower.m_fEnd, 1.0f) << "half way: the middle point";

    // No path, or something else: 0.0 and the following stays.
    for (auto ePrimary : {gcDesiredObjectHelper::PrimaryNone, gcDesiredObjectHelper::PrimaryParticipant2}) {
        pAction->m_path.m_nPrimary = ePrimary;
        EXPECT_EQ(pAction->Evaluate(), 0.0f);
        EXPECT_EQ(Common().m_pathFollower.m_path.Get(), m_pPath);
    }
    // An entity without a primary controller.
    pAction->m_path.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant1;
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
}

// Cancelling stops the path and gives 1.0, also when nothing was followed;
// on a navigation mesh the position is found again from the entity's.
TEST_F(PathRunTest, CancelStopsThePathAndRevalidates)
{
    Owned<Path> const pAction = New<Path>();
    pAction->m_nOptions = Path::s_nCancel;
    EXPECT_EQ(pAction->Evaluate(), 1.0f) << "nothing followed";

    Owned<Path> const pFollow = New<Path>();
    pFollow->m_path.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant1;
    ASSERT_EQ(pFollow->Evaluate(), 1.0f);
    Strip(4, {0.0f, 0.0f, 0.0f});
    PlaceAt(*m_pEntity, 3.0f, 0.5f);
    Common().m_nFlags |= cs::FLAG_NAV_CONSTRAINED | cs::FLAG_NAV_DESTINATION;
    Common().m_navPosition = eNavMeshPos();
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Common().m_nFlags & (cs::FLAG_FOLLOWING_PATH | cs::FLAG_NAV_DESTINATION), 0u);
    EXPECT_EQ(Common().m_pathFollower.m_path.Get(), nullptr);
    EXPECT_TRUE(Common().m_navPosition.IsValid()) << "found again under the entity";
    EXPECT_FLOAT_EQ(Common().m_navPosition.m_position.x, 3.0f);
}

// The controller points at the action's OnCompleted; resetting the pool
// that holds the action forgets it before the action goes.
TEST_F(PathRunTest, TheEndEventIsForgottenWithTheActionsPool)
{
    cDynamicMemPool scripts("Scripts", 64 * 1024, 0);
    Owned<Path> pAction = New<Path>(&scripts);
    pAction->m_path.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant1;
    Probe(pAction->m_onCompleted, 1);
    ASSERT_EQ(pAction->Evaluate(), 1.0f);
    ASSERT_EQ(Common().m_pPathEndEvent, &pAction->m_onCompleted);
    m_pEntity->OnMemPoolReset(&scripts, 0);
    EXPECT_EQ(Common().m_pPathEndEvent, nullptr);
    EXPECT_EQ(Common().m_pathFollower.m_path.Get(), m_pPath) << "the path itself is elsewhere";
    pAction.reset();
}

// The ray: its length when nothing stops it (whatever an other object's
// distance), where the mesh ends otherwise, 1.0 for a length of 0 or less;
// along the forward axis turned by the heading offset.
TEST_F(PathRunTest, TheMeshRayGivesItsLengthOrWhereItStops)
{
    Strip(4, {0.0f, 0.0f, 0.0f});
    PlaceAt(*m_pEntity, 1.0f, 0.5f, -90.0f);
    Owned<Query> const pAction = New<Query>();
    pAction->m_pSubject.Set(EntityReference(&m_pool, *pAction, gcDesiredEntityHelper::EntityInitiator));
    // Stopped short, the distance is measured from the subject half a unit
    // above the mesh to where the walk ended on it.
    struct Case {
        float fDistance;
        float fHeading;
        float fResult;
    } const cases[] = {
        {3.0f, 0.0f, 3.0f},
        {10.0f, 0.0f, std::sqrt(7.0f * 7.0f + 0.25f)},
        {0.0f, 0.0f, 1.0f},
        {-2.0f, 0.0f, 1.0f},
        {5.0f, 180.0f, std::sqrt(1.0f + 0.25f)},
        {5.0f, 90.0f, std::sqrt(1.5f * 1.5f + 0.25f)},
    };
    for (Case const& c : cases) {
        Set(pAction->m_distance, *pAction, c.fDistance);
        Set(pAction->m_headingOffset, *pAction, c.fHeading);
        EXPECT_NEAR(pAction->Evaluate(), c.fResult, 1e-3f) << c.fDistance << " " << c.fHeading;
    }
    // Towards another entity: the ray's length when the walk gets there.
    PlaceAt(*m_pBare, 6.0f, 0.5f);
    pAction->m_pOther.Set(EntityReference(&m_pool, *pAction, gcDesiredEntityHelper::EntityParticipant2));
    Set(pAction->m_distance, *pAction, 2.0f);
    EXPECT_NEAR(pAction->Evaluate(), 2.0f, 1e-3f);
    // No mesh under the subject or anywhere: 0.0.
    pAction->m_pSubject.Set(nullptr);
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
}

// The random destination goes to the subject's controller state; an entity
// without controllers has none: 0.0 and nothing changes. Kind 3: 0.0.
TEST_F(PathRunTest, RandomPositionsAndTheSameMesh)
{
    // The destination is a random point of the triangle reached, which
    // may lie past the distance: a fixed seed makes the draw this one.
    cSetRandomSeed(1, 0);
    eNavMesh* const pFirst = Strip(4, {0.0f, 0.0f, 0.0f});
    Strip(2, {20.0f, 0.0f, 0.0f});
    PlaceAt(*m_pEntity, 1.0f, 0.5f);
    PlaceAt(*m_pBare, 3.0f, 0.5f);
    Owned<Query> const pAction = New<Query>();
    pAction->m_pSubject.Set(EntityReference(&m_pool, *pAction, gcDesiredEntityHelper::EntityInitiator));
    pAction->m_nQuery = Query::QueryRandomPos;
    Set(pAction->m_distance, *pAction, 2.0f);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Common().m_navDestination.m_mesh.Get(), pFirst);
    EXPECT_LE(Common().m_navDestination.m_position.Distance({1.0f, 0.5f, 0.0f}), 2.5f);

    pAction->m_pSubject.Set(EntityReference(&m_pool, *pAction, gcDesiredEntityHelper::EntityParticipant2));
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "no controllers";
    EXPECT_EQ(m_pBare->GetCommonControllerState(), nullptr);
    pAction->m_nQuery = 3;
    EXPECT_EQ(pAction->Evaluate(), 0.0f);

    pAction->m_nQuery = Query::QuerySameMesh;
    pAction->m_pOther.Set(EntityReference(&m_pool, *pAction, gcDesiredEntityHelper::EntityInitiator));
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    PlaceAt(*m_pBare, 21.0f, 0.5f);
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    PlaceAt(*m_pBare, 50.0f, 0.5f);
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "on no mesh";
}
