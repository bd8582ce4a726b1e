#include "physics/dynamics/eBroadphase.h"

#include "tests/fixtures/BroadphaseBodies.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using Bodies = BroadphaseBodies;

// Sleeping spheres have exact boxes: radius 1 at x = 0 and x = 2 touch at
// x = 1.
eRigidBodyState* Asleep(eRigidBodyState* pBody)
{
    pBody->m_nFlags |= eRigidBodyState::FLAG_ASLEEP;
    return pBody;
}

TEST(BroadphaseTest, BothOrdersOfTwoBodiesGiveOnePairWithTheFirstMadeBodyAsA)
{
    Bodies bodies;
    eBroadphase& bp = bodies.Broadphase();
    eRigidBodyState* pX = bodies.AddSphere({0, 0, 0});
    eRigidBodyState* pY = bodies.AddSphere({0.5f, 0, 0});
    pX->m_nFlags |= eRigidBodyState::FLAG_REGISTERED;
    pY->m_nFlags |= eRigidBodyState::FLAG_REGISTERED;

    eCollisionPair* pXY = bp.AddDynamicPair(pX, pY);
    ASSERT_NE(pXY, nullptr);
    // Body A follows the geometries' creation order, not the call's.
    EXPECT_EQ(pXY->m_pBodyA, pX);
    EXPECT_EQ(pXY->m_pBodyB, pY);
    pXY->m_nFlags |= eCollisionPair::FLAG_STALE | eCollisionPair::FLAG_AXIS_VALID;
    pXY->m_nLastStamp = 7;
    eCollisionPair* pYX = bp.AddDynamicPair(pY, pX);
    EXPECT_EQ(pYX, pXY);
    // Found again: only the stale flag changes.
    EXPECT_EQ(pYX->m_nFlags, eCollisionPair::FLAG_AXIS_VALID);
    EXPECT_EQ(pYX->m_nLastStamp, 7);
    EXPECT_EQ(bp.GetPairSet()->GetCount(), 1);
    EXPECT_EQ(Bodies::PairsOf(pX).size(), 1u);
    EXPECT_EQ(Bodies::PairsOf(pY).size(), 1u);
    EXPECT_TRUE(bp.Validate());
}

TEST(BroadphaseTest, BodiesThatCannotCollideGetNoPair)
{
    Bodies bodies;
    eRigidBodyState* pX = bodies.AddSphere({0, 0, 0});
    eRigidBodyState* pY = bodies.AddSphere({0.5f, 0, 0});
    pX->m_nFlags = pY->m_nFlags = 0;
    EXPECT_EQ(bodies.Broadphase().AddDynamicPair(pX, pY), nullptr);
    EXPECT_EQ(bodies.Broadphase().GetPairSet()->GetCount(), 0);
    EXPECT_EQ(pX->m_pPairs, nullptr);
}

// Pair rings append before the head; removing the head makes its successor
// head. Body rings append at their tail too, through the side of each pair
// the body is on.
TEST(BroadphaseTest, RingsAppendAtTheTailAndUnlinkingTheHeadPromotesItsSuccessor)
{
    Bodies bodies;
    eBroadphase& bp = bodies.Broadphase();
    eRigidBodyState* pHub = bodies.AddSphere({0, 0, 0});
    eRigidBodyState* pFirst = bodies.AddSphere({0, 0, 0});
    eRigidBodyState* pSecond = bodies.AddSphere({0, 0, 0});
    eRigidBodyState* pThird = bodies.AddSphere({0, 0, 0});
    eCollisionPair* pA = bp.AddDynamicPair(pHub, pFirst);
    eCollisionPair* pB = bp.AddDynamicPair(pSecond, pHub);
    eCollisionPair* pC = bp.AddDynamicPair(pThird, pHub);
    ASSERT_TRUE(pA && pB && pC);
    EXPECT_EQ(Bodies::Ring(bp.GetAwakePairs()), (std::vector<eCollisionPair*>{pA, pB, pC}));
    EXPECT_EQ(Bodies::PairsOf(pHub), (std::vector<eCollisionPair*>{pA, pB, pC}));
    // The hub is body A of all three (made first): its A links carry its ring.
    EXPECT_EQ(pC->m_pANext, pA);
    EXPECT_EQ(pA->m_pAPrev, pC);

    bp.UnlinkPair(pA);
    EXPECT_EQ(bp.GetAwakePairs(), pB);
    EXPECT_EQ(Bodies::Ring(bp.GetAwakePairs()), (std::vector<eCollisionPair*>{pB, pC}));
    EXPECT_EQ(pA->m_pRingNext, nullptr);
    EXPECT_EQ(pA->m_pRingPrev, nullptr);
    // A pair out of every ring is left alone.
    bp.UnlinkPair(pA);
    EXPECT_EQ(Bodies::Ring(bp.GetAwakePairs()).size(), 2u);
    bp.UnlinkPair(pB);
    bp.UnlinkPair(pC);
    EXPECT_EQ(bp.GetAwakePairs(), nullptr);

    // Both bodies asleep: the sleeping ring, with its flag.
    for (eRigidBodyState* p : {pHub, pFirst})
        Asleep(p);
    bp.LinkPair(pA);
    EXPECT_EQ(bp.GetSleepingPairs(), pA);
    EXPECT_TRUE(pA->HasFlags(eCollisionPair::FLAG_IN_SLEEPING_RING));
    bp.UnlinkPair(pA);
    pHub->m_nFlags &= ~eRigidBodyState::FLAG_ASLEEP;
    bp.LinkPair(pA);
    EXPECT_EQ(bp.GetAwakePairs(), pA);
    EXPECT_FALSE(pA->HasFlags(eCollisionPair::FLAG_IN_SLEEPING_RING));
    bp.LinkPair(pB);
    bp.LinkPair(pC);
    EXPECT_TRUE(bp.Validate());
}

// Re-pairing: overlapping boxes make the pair, touching ones keep it, and
// parted ones lose it with its collision constraints.
TEST(BroadphaseTest, UpdatePairsFollowsTheBoxesAndFreesTheConstraintsOfLostPairs)
{
    Bodies bodies;
    eBroadphase& bp = bodies.Broadphase();
    eRigidBodyState* pX = Asleep(bodies.AddSphere({0, 0, 0}, 1.0f));
    eRigidBodyState* pY = Asleep(bodies.AddSphere({1.5f, 0, 0}, 1.0f));
    eRigidBodyState* pFar = Asleep(bodies.AddSphere({10, 0, 0}, 1.0f));
    bodies.Place(pX);
    bodies.Place(pY);
    bodies.Place(pFar);
    ASSERT_EQ(Bodies::PairsOf(pX).size(), 1u);
    eCollisionPair* pPair = pX->m_pPairs;
    EXPECT_EQ(pPair->m_pBodyB, pY);
    EXPECT_EQ(pFar->m_pPairs, nullptr);
    // Asleep on both sides: filed as sleeping.
    EXPECT_EQ(bp.GetSleepingPairs(), pPair);

    bodies.MoveTo(pY, {2, 0, 0});
    EXPECT_EQ(pX->m_pPairs, pPair) << "touching boxes keep their pair";
    EXPECT_FALSE(pPair->HasFlags(eCollisionPair::FLAG_STALE));

    Bodies::GiveConstraints(pPair, 3);
    ASSERT_EQ(Bodies::FreeConstraints(), Bodies::kConstraints - 3);
    bodies.MoveTo(pY, {2.01f, 0, 0});
    EXPECT_EQ(pX->m_pPairs, nullptr);
    EXPECT_EQ(pY->m_pPairs, nullptr);
    EXPECT_EQ(bp.GetSleepingPairs(), nullptr);
    EXPECT_EQ(bp.GetPairSet()->GetCount(), 0);
    EXPECT_EQ(Bodies::FreeConstraints(), Bodies::kConstraints);

    // Back next to the far body: a new pair with it, found from either side.
    bodies.MoveTo(pY, {9, 0, 0});
    ASSERT_EQ(Bodies::PairsOf(pFar).size(), 1u);
    EXPECT_EQ(pFar->m_pPairs->m_pBodyA, pY);
    EXPECT_TRUE(bp.Validate());
}

TEST(BroadphaseTest, AnUnregisteredBodyIsNotRepaired)
{
    Bodies bodies;
    eRigidBodyState* pX = Asleep(bodies.AddSphere({0, 0, 0}, 1.0f));
    eRigidBodyState* pY = Asleep(bodies.AddSphere({1, 0, 0}, 1.0f));
    bodies.Place(pX);
    bodies.Place(pY);
    ASSERT_NE(pX->m_pPairs, nullptr);
    pY->m_localToWorld.position.Set(50, 0, 0);
    pY->UpdateAABB();
    pY->m_nFlags &= ~eRigidBodyState::FLAG_REGISTERED;
    bodies.Broadphase().UpdatePairs(pY);
    ASSERT_NE(pX->m_pPairs, nullptr);
    EXPECT_FALSE(pX->m_pPairs->HasFlags(eCollisionPair::FLAG_STALE)) << "not even marked stale";
}

TEST(BroadphaseTest, RemoveRigidBodyTakesTheBodyOutOfEverything)
{
    Bodies bodies;
    eBroadphase& bp = bodies.Broadphase();
    eRigidBodyState* pX = bodies.AddSphere({0, 0, 0});
    eRigidBodyState* pY = bodies.AddSphere({0.5f, 0, 0});
    eRigidBodyState* pZ = bodies.AddSphere({0, 0.5f, 0});
    for (eRigidBodyState* p : {pX, pY, pZ})
        bodies.Place(p);
    ASSERT_EQ(Bodies::PairsOf(pX).size(), 2u);
    bp.RemoveRigidBody(pX);
    EXPECT_FALSE(pX->HasFlags(eRigidBodyState::FLAG_REGISTERED));
    EXPECT_EQ(pX->m_pTreeNode, nullptr);
    EXPECT_EQ(pX->m_pPairs, nullptr);
    EXPECT_TRUE(math_detail::IsEmpty(pX->m_box));
    // The others keep the pair between them.
    ASSERT_EQ(Bodies::PairsOf(pY).size(), 1u);
    EXPECT_EQ(Bodies::PairsOf(pY)[0], pZ->m_pPairs);
    EXPECT_EQ(bp.GetPairSet()->GetCount(), 1);
    EXPECT_TRUE(bp.Validate());
}

// A mesh-shaped body pairs per triangle list, whatever the lists' boxes.
TEST(BroadphaseTest, AMeshShapedBodyGetsOnePairPerTriangleList)
{
    Bodies bodies;
    eBroadphase& bp = bodies.Broadphase();
    eRigidBodyState* pMesh = bodies.AddMeshBody({0, 0, 0}, 3);
    eRigidBodyState* pBall = bodies.AddSphere({0.5f, 0, 0});
    EXPECT_EQ(bp.AddDynamicPair(pBall, pMesh), nullptr);
    std::vector<eCollisionPair*> const pairs = Bodies::PairsOf(pMesh);
    ASSERT_EQ(pairs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pairs[static_cast<size_t>(i)]->m_pBodyA, pBall);
        EXPECT_EQ(pairs[static_cast<size_t>(i)]->m_pBodyB, pMesh);
        EXPECT_EQ(pairs[static_cast<size_t>(i)]->m_nSubShape, i);
    }
    // Through the tree: re-pairing either body finds the same three again.
    bodies.Place(pMesh);
    bodies.Place(pBall);
    std::vector<eCollisionPair*> const placed = Bodies::PairsOf(pMesh);
    ASSERT_EQ(placed.size(), 3u);
    bodies.Broadphase().UpdatePairs(pMesh);
    bodies.Broadphase().UpdatePairs(pBall);
    EXPECT_EQ(Bodies::PairsOf(pMesh), placed);
    for (eCollisionPair const* pPair : placed)
        EXPECT_FALSE(pPair->HasFlags(eCollisionPair::FLAG_STALE));
    EXPECT_EQ(bp.GetPairSet()->GetCount(), 3);
    EXPECT_TRUE(bp.Validate());
}

// Over 4,096 stale pairs of one body are all dropped: the remove pass
// collects again until none is left.
TEST(BroadphaseTest, MoreStalePairsThanOneCollectionAreAllRemoved)
{
    int const nLists = eBroadphase::kMaxCollected + 100;
    Bodies bodies(16, nLists + 10);
    eBroadphase& bp = bodies.Broadphase();
    eRigidBodyState* pMesh = bodies.AddMeshBody({0, 0, 0}, nLists);
    eRigidBodyState* pBall = bodies.AddSphere({0.5f, 0, 0});
    bodies.Place(pMesh);
    bodies.Place(pBall);
    ASSERT_EQ(bp.GetPairSet()->GetCount(), nLists);
    bodies.MoveTo(pBall, {20, 0, 0});
    EXPECT_EQ(bp.GetPairSet()->GetCount(), 0);
    EXPECT_EQ(pMesh->m_pPairs, nullptr);
    EXPECT_EQ(bp.GetAwakePairs(), nullptr);
}

// A tree too deep for the walk's stack: subtrees past it go unvisited, and
// then the body's pairs are kept rather than dropped as unvisited.
TEST(BroadphaseTest, AWalkPastItsStackKeepsThePairsItCouldNotVisit)
{
    int const nLevels = eBroadphase::kWalkStackSize / 2 + 8;
    Bodies bodies(3 * nLevels + 4, 16);
    eBroadphase& bp = bodies.Broadphase();
    eRigidBodyState* pMover = bodies.AddSphere({0, 0, 0});
    eRigidBodyState* pHidden = bodies.AddSphere({0.2f, 0, 0});
    pMover->m_nFlags |= eRigidBodyState::FLAG_REGISTERED;
    pMover->UpdateAABB();
    pHidden->UpdateAABB();
    ASSERT_TRUE(bp.GetTree().AddObject(pMover, false));
    // Each level: split, two empty leaves (children 0 and 1) left on the
    // stack, and the walk going on through child 2, which is popped first.
    using Node = eDynamicAABBTreeNode<eRigidBodyState>;
    mBox const everywhere{{-100, -100, -100}, {100, 100, 100}};
    Node* pNode = bp.GetTree().GetRoot();
    Node* pDeepLeaf = nullptr;
    for (int nLevel = 0; nLevel < nLevels; ++nLevel) {
        pNode->m_bSplit = true;
        for (int i = 0; i < 3; ++i) {
            Node* pChild = bp.GetTreeAllocator()->AllocNode(pNode);
            ASSERT_NE(pChild, nullptr);
            pChild->m_extents = everywhere;
            pChild->m_bExtentsValid = true;
            pNode->m_pChildren[i] = pChild;
        }
        pNode->m_extents = everywhere;
        pNode->m_bExtentsValid = true;
        pDeepLeaf = pNode->m_pChildren[0];
        pNode = pNode->m_pChildren[2];
    }
    // The hidden body sits in a child 0 of the deepest levels: its entry
    // finds the stack full.
    pDeepLeaf->InsertObject(pHidden);
    eCollisionPair* pPair = bp.AddDynamicPair(pMover, pHidden);
    ASSERT_NE(pPair, nullptr);
    bp.UpdatePairs(pMover);
    EXPECT_EQ(pMover->m_pPairs, pPair);
    EXPECT_TRUE(bp.Validate());
}

// A full storage makes no pair; a freed node makes room again.
TEST(BroadphaseTest, AFullPairStorageMakesNoPairUntilOneIsRemoved)
{
    Bodies bodies(16, 2);
    eBroadphase& bp = bodies.Broadphase();
    eRigidBodyState* pA = bodies.AddSphere({0, 0, 0});
    eRigidBodyState* pB = bodies.AddSphere({0, 0, 0});
    eRigidBodyState* pC = bodies.AddSphere({0, 0, 0});
    ASSERT_NE(bp.AddDynamicPair(pA, pB), nullptr);
    ASSERT_NE(bp.AddDynamicPair(pA, pC), nullptr);
    EXPECT_EQ(bp.AddDynamicPair(pB, pC), nullptr);
    EXPECT_EQ(Bodies::PairsOf(pB).size(), 1u);
    EXPECT_TRUE(bp.Validate());
    bp.RemovePairs(pA);
    EXPECT_NE(bp.AddDynamicPair(pB, pC), nullptr);
    EXPECT_TRUE(bp.Validate());
}

// Random bodies moving about: after every re-pairing the rings, the set
// (with its erasures) and the pairs agree with a brute-force overlap test.
TEST(BroadphaseTest, RandomMovesKeepThePairsThoseOfOverlappingBoxes)
{
    Bodies bodies(128, 2000);
    eBroadphase& bp = bodies.Broadphase();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(0.0f, 12.0f);
    std::vector<eRigidBodyState*> all;
    for (int i = 0; i < 40; ++i) {
        all.push_back(bodies.AddSphere({place(random), place(random), place(random)}, 1.0f));
        bodies.Place(all.back());
    }
    auto overlaps = [](eRigidBodyState const* a, eRigidBodyState const* b) {
        for (int i = 0; i < 3; ++i)
            if (a->m_box.max[i] < b->m_box.min[i] || a->m_box.min[i] > b->m_box.max[i])
                return false;
        return true;
    };
    // Re-pairing allocates nothing: pairs and nodes come from fixed storage.
    cMemAllocator const* pAllocator = cMemPool::GetPoolFromPtrOrFallback(&bp)->GetAllocator();
    unsigned int const nUsed = pAllocator->GetUsedSize();
    for (int nMove = 0; nMove < 300; ++nMove) {
        eRigidBodyState* pBody = all[random() % all.size()];
        bodies.MoveTo(pBody, {place(random), place(random), place(random)});
        ASSERT_TRUE(bp.Validate());
        // The moved body is paired with exactly the bodies its box meets.
        size_t nExpected = 0;
        for (eRigidBodyState const* pOther : all)
            nExpected += pOther != pBody && overlaps(pBody, pOther) ? 1 : 0;
        std::vector<eCollisionPair*> const pairs = Bodies::PairsOf(pBody);
        ASSERT_EQ(pairs.size(), nExpected) << "move " << nMove;
        for (eCollisionPair const* pPair : pairs)
            EXPECT_TRUE(overlaps(pPair->m_pBodyA, pPair->m_pBodyB));
    }
    EXPECT_EQ(pAllocator->GetUsedSize(), nUsed);
}

// After MakeDeterministic the awake ring runs in body A's x order and no
// warm-start state is left; the pairs themselves stay.
TEST(BroadphaseTest, MakeDeterministicOrdersTheRingsByPositionAndForgetsContactState)
{
    Bodies bodies;
    eBroadphase& bp = bodies.Broadphase();
    // Made (and so keyed) right to left, so the rings start out of x order.
    std::vector<eRigidBodyState*> all;
    for (int i = 5; i >= 0; --i)
        all.push_back(bodies.AddSphere({1.0f * static_cast<float>(i), 0.2f * static_cast<float>(i % 2), 0}, 0.8f));
    for (eRigidBodyState* p : all)
        bodies.Place(p);
    int const nPairs = bp.GetPairSet()->GetCount();
    ASSERT_GT(nPairs, 4);
    for (eCollisionPair* pPair : Bodies::Ring(bp.GetAwakePairs())) {
        Bodies::GiveConstraints(pPair, 1);
        pPair->m_nFlags |= eCollisionPair::FLAG_AXIS_VALID;
        pPair->m_friction[0] = pPair->m_friction[3] = 1.0f;
    }
    ASSERT_LT(Bodies::FreeConstraints(), Bodies::kConstraints);

    bp.MakeDeterministic();
    std::vector<eCollisionPair*> const ring = Bodies::Ring(bp.GetAwakePairs());
    ASSERT_EQ(static_cast<int>(ring.size()), nPairs);
    for (size_t i = 1; i < ring.size(); ++i)
        EXPECT_LE(ring[i - 1]->m_pBodyA->m_localToWorld.position.x, ring[i]->m_pBodyA->m_localToWorld.position.x);
    for (eCollisionPair const* pPair : ring) {
        EXPECT_EQ(pPair->m_pConstraints, nullptr);
        EXPECT_EQ(pPair->m_nContactCount, 0);
        EXPECT_FALSE(pPair->HasFlags(eCollisionPair::FLAG_AXIS_VALID));
        EXPECT_EQ(pPair->m_friction[0], 0.0f);
        EXPECT_EQ(pPair->m_friction[3], 0.0f);
    }
    EXPECT_EQ(Bodies::FreeConstraints(), Bodies::kConstraints);
    for (eRigidBodyState const* p : all) {
        EXPECT_NE(p->m_pTreeNode, nullptr);
        EXPECT_FALSE(math_detail::IsEmpty(p->m_box));
    }
    EXPECT_TRUE(bp.Validate());
}

// More bodies than one list of the re-pairing: every body is re-boxed,
// back in the tree and keeps the one neighbour its box meets.
TEST(BroadphaseTest, MakeDeterministicRepairsMoreBodiesThanOneList)
{
    int const nCells = eBroadphase::kMaxCollected / 2 + 60;
    Bodies bodies(4096, nCells + 10);
    eBroadphase& bp = bodies.Broadphase();
    std::vector<eRigidBodyState*> all;
    for (int i = 0; i < nCells; ++i) {
        float const x = 3.0f * static_cast<float>(i % 64);
        float const y = 3.0f * static_cast<float>(i / 64);
        for (float dz : {0.0f, 0.6f}) {
            all.push_back(bodies.AddSphere({x, y, dz}, 0.5f));
            bodies.Place(all.back());
        }
    }
    ASSERT_EQ(bp.GetPairSet()->GetCount(), nCells);
    // Without their pairs, only the re-pairing of every body, the last
    // ones too, brings them back.
    for (eRigidBodyState* p : all)
        bp.RemovePairs(p);
    bp.MakeDeterministic();
    EXPECT_EQ(bp.GetPairSet()->GetCount(), nCells);
    for (eRigidBodyState const* p : all) {
        ASSERT_NE(p->m_pTreeNode, nullptr);
        ASSERT_FALSE(math_detail::IsEmpty(p->m_box));
        ASSERT_FALSE(p->HasFlags(eRigidBodyState::FLAG_ISLAND_MARK));
        ASSERT_EQ(Bodies::PairsOf(p).size(), 1u);
    }
    EXPECT_TRUE(bp.Validate());
}

// Pairs of one body A sort by body B's position, then by sub-shape index.
TEST(BroadphaseTest, MakeDeterministicBreaksTiesByBodyBThenIndex)
{
    Bodies bodies;
    eBroadphase& bp = bodies.Broadphase();
    eRigidBodyState* pBall = bodies.AddSphere({0, 0, 0});
    eRigidBodyState* pMesh = bodies.AddMeshBody({3, 0, 0}, 3);
    eRigidBodyState* pNear = bodies.AddSphere({1, 0, 0});
    bp.AddDynamicPair(pBall, pMesh);
    bp.AddDynamicPair(pBall, pNear);
    bp.MakeDeterministic();
    std::vector<eCollisionPair*> const ring = Bodies::Ring(bp.GetAwakePairs());
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring[0]->m_pBodyB, pNear);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ring[static_cast<size_t>(i + 1)]->m_pBodyB, pMesh);
        EXPECT_EQ(ring[static_cast<size_t>(i + 1)]->m_nSubShape, i);
    }
}

// Static pairs come from the box cull of the body's world; RemoveGeomPairs
// takes a static model's pairs, awake or asleep, and ignores other models.
class BroadphaseWorldTest : public testing::Test {
protected:
    BroadphaseWorldTest() : m_broadphase(32, 64)
    {
        eCollisionConstraint::InitPool(m_constraints, 8);
        m_pFloor = m_scene.AddStaticModel({5, 5, 5}, Floor(-2, -2, 2, 2), 4.0f);
        m_pBall = m_scene.NewSphere(0.5f);
        m_pModel =
            m_scene.AddDynamicModel({5, 5, 5.3f}, {m_pBall, m_scene.NewSphere(0.5f)}, 2.0f, {{0, 0, 0}, {1, 0, 0}});
        for (int i = 0; i < m_pModel->m_colliders.GetSize(); ++i) {
            eRigidBodyState& body = m_pModel->m_colliders[i];
            body.m_pGeom = m_pModel;
            body.m_nFlags = eRigidBodyState::FLAG_SIMULATED | eRigidBodyState::FLAG_REGISTERED;
            body.m_nCollisionMask = 1;
            body.m_surface = cHandleT<eSurface>(m_scene.AddSurface());
            body.UpdateAABB();
            m_broadphase.GetTree().AddObject(&body, true);
        }
    }
    ~BroadphaseWorldTest() override { eCollisionConstraint::InitPool(nullptr, 0); }

    static std::vector<MeshTri> Floor(float x0, float y0, float x1, float y1)
    {
        return {MeshTri{{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}}}, MeshTri{{{x0, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}}};
    }
    int StaticPairs(eRigidBodyState const* pBody) const
    {
        int n = 0;
        for (eCollisionPair const* pPair : BroadphaseBodies::PairsOf(pBody))
            n += pPair->m_pGeom == m_pFloor ? 1 : 0;
        return n;
    }

    CollisionWalkScene m_scene;
    eBroadphase m_broadphase;
    eCollisionConstraint m_constraints[8];
    eStaticModel* m_pFloor;
    eSphereShape* m_pBall;
    eDynamicModel* m_pModel;
};

TEST_F(BroadphaseWorldTest, StaticPairsComeFromTheCullAndLeaveWithTheirModel)
{
    eRigidBodyState* pLow = &m_pModel->m_colliders[0];
    eRigidBodyState* pHigh = &m_pModel->m_colliders[1];
    m_broadphase.UpdatePairs(pLow);
    EXPECT_GT(StaticPairs(pLow), 0);
    for (eCollisionPair const* pPair : BroadphaseBodies::PairsOf(pLow)) {
        EXPECT_EQ(pPair->m_pBodyB, nullptr);
        EXPECT_NE(pPair->m_pShape, nullptr);
    }
    // The second body sleeps: its static pairs are filed as sleeping.
    pHigh->m_nFlags |= eRigidBodyState::FLAG_ASLEEP;
    m_broadphase.UpdatePairs(pHigh);
    EXPECT_GT(StaticPairs(pHigh), 0);
    ASSERT_NE(m_broadphase.GetSleepingPairs(), nullptr);

    m_broadphase.RemoveGeomPairs(m_pModel);
    EXPECT_GT(StaticPairs(pLow), 0) << "an animated model is ignored";
    m_broadphase.RemoveGeomPairs(m_pFloor);
    EXPECT_EQ(StaticPairs(pLow), 0);
    EXPECT_EQ(StaticPairs(pHigh), 0);
    EXPECT_EQ(m_broadphase.GetSleepingPairs(), nullptr);
    EXPECT_TRUE(m_broadphase.Validate());

    // Lifted off the floor the body loses its static pairs at its next
    // re-pairing.
    m_broadphase.UpdatePairs(pLow);
    ASSERT_GT(StaticPairs(pLow), 0);
    pLow->m_localToWorld.position.z += 3.0f;
    pLow->UpdateAABB();
    m_broadphase.UpdatePairs(pLow);
    EXPECT_EQ(StaticPairs(pLow), 0);
}

// A static model with more pairs than one collection loses them all.
TEST_F(BroadphaseWorldTest, RemoveGeomPairsTakesMoreThanOneCollection)
{
    std::vector<MeshTri> tris;
    for (int i = 0; i < 1100; ++i) {
        float const x = 0.01f * static_cast<float>(i);
        tris.push_back(MeshTri{{{x, 0, 0}, {x + 0.01f, 0, 0}, {x, 0.01f, 0}}});
    }
    eStaticModel* pField = m_scene.AddStaticModel({5, 5, 5}, tris, 12.0f, 1);
    eMeshShape const* pMesh = pField->GetMesh()->GetCollisionShape();
    ASSERT_NE(pMesh, nullptr);
    ASSERT_EQ(pMesh->m_triLists.GetSize(), 1100);
    // Every list on the set's first surface, so that every pair can collide.
    for (int i = 0; i < 1100; ++i)
        const_cast<eMeshShapeTriList&>(*pMesh->GetTriList(i)).surface = 0;
    BroadphaseBodies bodies(16, 5000);
    eBroadphase& bp = bodies.Broadphase();
    std::vector<eRigidBodyState*> all;
    for (int k = 0; k < 4; ++k) {
        all.push_back(bodies.AddSphere({0, 0, 0}));
        if (k % 2)
            all.back()->m_nFlags |= eRigidBodyState::FLAG_ASLEEP;
        for (int i = 0; i < 1100; ++i)
            bp.AddStaticPair(all.back(), pField, pMesh, static_cast<unsigned short>(i));
    }
    ASSERT_EQ(bp.GetPairSet()->GetCount(), 4400);
    bp.RemoveGeomPairs(pField);
    EXPECT_EQ(bp.GetPairSet()->GetCount(), 0);
    for (eRigidBodyState const* p : all)
        EXPECT_EQ(p->m_pPairs, nullptr);
    EXPECT_EQ(bp.GetAwakePairs(), nullptr);
    EXPECT_EQ(bp.GetSleepingPairs(), nullptr);
}

} // namespace
