/*
 * Exercises the dynamic bounding-box tree, its nodes and its node pool with rigid bodies as the
 * stored objects. A body is linked into its node's circular list through its own fields, so the
 * tests read a body's place in the tree straight from m_pTreeNode, m_pTreeNext and m_pTreePrev.
 * Adding a body does not split a node; the tests call Balance or SplitNode for that, and then
 * compare the children with the expected ones. Several tests build nodes by hand from the
 * fixture's pool to get a shape that adding bodies would not give directly. CheckTree walks the
 * result and accounts for both bodies and pool nodes, so it suits the end of a sequence of
 * changes.
 */
#include "physics/dynamics/eDynamicAABBTree.h"

#include "physics/collision/eSphereShape.h"
#include "physics/dynamics/eBroadphaseCompareBodies.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "tests/fixtures/MathApprox.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace {

using Node = eDynamicAABBTreeNode<eRigidBodyState>;
using Allocator = eDynamicAABBTreeAllocator<eRigidBodyState>;
using Tree = eDynamicAABBTree<eRigidBodyState>;

mBox Box(float x0, float y0, float z0, float x1, float y1, float z1) { return {{x0, y0, z0}, {x1, y1, z1}}; }

// A cube of side 2 x h centred on (x, y, z).
mBox Cube(float x, float y, float z, float h = 0.1f) { return Box(x - h, y - h, z - h, x + h, y + h, z + h); }

// Faces that coincide count as enclosed, and there is no tolerance: extents must be built from the
// very floats of the boxes they hold, or a rounding step would fail here.
bool Encloses(mBox const& outer, mBox const& inner)
{
    for (int i = 0; i < 3; ++i)
        if (outer.min[i] > inner.min[i] || outer.max[i] < inner.max[i])
            return false;
    return true;
}

// Bodies with given boxes, a tree over a pool of a given size, and a walk
// that checks every invariant of the tree.
class DynamicAABBTreeTest : public testing::Test {
protected:
    // The default of 32 nodes leaves room for the small trees here; a derived fixture passes a
    // lower count to run the pool dry.
    explicit DynamicAABBTreeTest(int nNodes = 32) : m_allocator(nNodes), m_tree(&m_allocator)
    {
        m_sphere.SetRadius(0.1f);
    }

    // Makes a body but does not put it in the tree. The returned pointer stays good while more
    // bodies are made, since a deque does not move its elements when it grows at the end; a vector
    // would leave the tree's links dangling.
    eRigidBodyState* MakeBody(mBox const& box)
    {
        eRigidBodyState& body = m_bodies.emplace_back();
        body.m_pShape = &m_sphere;
        body.m_box = box;
        // Position starts at the box's centre, so the two agree. Tests that later assign m_box
        // alone leave the position behind.
        for (int i = 0; i < 3; ++i)
            body.m_localToWorld.position[i] = (box.min[i] + box.max[i]) * 0.5f;
        return &body;
    }

    // Walks the subtree: parent links, ring lengths against the counts, the
    // bodies' back links, no children without a split, valid extents
    // holding their bodies and children. Adds the bodies and nodes seen.
    void Check(Node* pNode, int* pnBodies, int* pnNodes)
    {
        // Totals go out through pointers because the ASSERT macros return from the function and
        // therefore need it to return void. Such a return ends only this call; the callers up the
        // recursion carry on.
        ++*pnNodes;
        int nRing = 0;
        if (eRigidBodyState* pFirst = pNode->GetFirstObject()) {
            eRigidBodyState* p = pFirst;
            do {
                ++nRing;
                ASSERT_EQ(p->m_pTreeNode, pNode);
                ASSERT_EQ(p->m_pTreeNext->m_pTreePrev, p);
                // Stale extents are a legal state between changes, so containment is only demanded
                // of nodes whose flag says they are up to date.
                if (pNode->m_bExtentsValid) {
                    EXPECT_TRUE(Encloses(pNode->m_extents, p->m_box));
                }
                p = p->m_pTreeNext;
                // Bounds the walk: no ring can hold more bodies than the fixture made, and a
                // damaged ring that never comes back to pFirst would otherwise loop forever.
                ASSERT_LE(nRing, int(m_bodies.size()));
            } while (p != pFirst);
        }
        // The count is stored apart from the ring, so an insert or removal that changes one
        // without the other shows up here.
        EXPECT_EQ(nRing, pNode->m_nObjectCount);
        *pnBodies += nRing;
        for (int i = 0; i < pNode->GetChildCount(); ++i) {
            Node* pChild = pNode->GetChild(i);
            if (!pChild)
                continue;
            // The rule runs one way only: a child requires a split parent, but a split node may
            // have no children at all.
            EXPECT_TRUE(pNode->m_bSplit);
            ASSERT_EQ(pChild->GetParent(), pNode);
            if (pNode->m_bExtentsValid && pChild->m_bExtentsValid) {
                EXPECT_TRUE(Encloses(pNode->m_extents, pChild->m_extents));
            }
            Check(pChild, pnBodies, pnNodes);
        }
    }

    // Checks the whole tree (the tree object's, or one built by hand at
    // pRoot) and that every node is either in it or free; the number of
    // bodies in the tree.
    int CheckTree(Node* pRoot = nullptr)
    {
        // Uses EXPECT rather than ASSERT because it returns a value; a caller that must stop on a
        // bad tree has to check HasFailure itself.
        int nBodies = 0;
        int nNodes = 0;
        // Before the first body is added the tree may have no root. Nothing is walked then, and
        // the sum below demands that the whole pool be free.
        if (!pRoot)
            pRoot = m_tree.GetRoot();
        if (pRoot) {
            EXPECT_EQ(pRoot->GetParent(), nullptr);
            Check(pRoot, &nBodies, &nNodes);
        }
        // A leaked node makes the sum too small, one both linked and freed makes it too large. A
        // root with two children from a pool of 32 gives 3 + 29 = 32.
        EXPECT_EQ(nNodes + m_allocator.GetFreeCount(), m_allocator.GetNodeCount());
        return nBodies;
    }

    // One shape serves all bodies of MakeBody. The order of these members matters: the tree is
    // given the allocator's address, so the allocator is built before it and destroyed after it,
    // and the bodies outlive both.
    eSphereShape m_sphere{nullptr};
    std::deque<eRigidBodyState> m_bodies;
    Allocator m_allocator;
    Tree m_tree;
};

// Two nodes are enough for a root and one child, so a split that wants two children cannot get
// them both.
class SmallPoolTreeTest : public DynamicAABBTreeTest {
protected:
    SmallPoolTreeTest() : DynamicAABBTreeTest(2) {}
};

} // namespace

TEST(eDynamicAABBTreeAllocator, HandsOutTheLastNodeFirstAndResetsFreedOnes)
{
    Allocator allocator(3);
    ASSERT_EQ(allocator.GetNodeCount(), 3);
    Node* pA = allocator.AllocNode(nullptr);
    Node* pB = allocator.AllocNode(pA);
    Node* pC = allocator.AllocNode(pA);
    EXPECT_EQ(pB, pA - 1);
    EXPECT_EQ(pC, pA - 2);
    EXPECT_EQ(pB->GetParent(), pA);
    // An empty pool answers with null, which callers must expect, rather than growing.
    EXPECT_EQ(allocator.AllocNode(nullptr), nullptr);
    EXPECT_EQ(allocator.GetFreeCount(), 0);

    // Fields are dirtied first so that the checks after FreeNode prove a reset and not just the
    // values of a fresh node.
    pB->m_bSplit = true;
    pB->m_nSplitAxis = 2;
    pB->m_splitPoint.Set(1.0f, 2.0f, 3.0f);
    pB->m_bExtentsValid = true;
    allocator.FreeNode(pB);
    EXPECT_EQ(pB->GetParent(), nullptr);
    EXPECT_FALSE(pB->m_bSplit);
    EXPECT_FALSE(pB->m_bExtentsValid);
    EXPECT_EQ(pB->m_nSplitAxis, 0);
    EXPECT_EQ(pB->m_splitPoint.z, 0.0f);
    EXPECT_TRUE(math_detail::IsEmpty(pB->m_extents));
    // The pool was exhausted before pB was freed, so pB is the one node it can hand out.
    EXPECT_EQ(allocator.AllocNode(pC), pB);
}

TEST_F(DynamicAABBTreeTest, SplitsOnTheFourthBodyAlongTheLongestAxis)
{
    float const xs[] = {0.0f, 1.0f, 10.0f, 11.0f};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_tree.AddObject(MakeBody(Cube(xs[i], 0.0f, 0.0f)), true));
    // The root stays the same node through the split below, so the pointer can be held across
    // Balance.
    Node* pRoot = m_tree.GetRoot();
    EXPECT_FALSE(pRoot->NeedsSplit());
    m_tree.AddObject(MakeBody(Cube(xs[3], 0.0f, 0.0f)), true);
    // Three bodies are left alone and the fourth raises the need, yet AddObject itself does not
    // act on it.
    EXPECT_TRUE(pRoot->NeedsSplit());
    pRoot->Balance(&m_allocator);

    EXPECT_TRUE(pRoot->m_bSplit);
    EXPECT_EQ(pRoot->m_nSplitAxis, 0);
    // The cubes reach from -0.1 to 11.1 along x, and the middle of that is 5.5: the cubes at 0 and
    // 1 lie wholly below it, those at 10 and 11 wholly above.
    EXPECT_FLOAT_EQ(pRoot->m_splitPoint.x, 5.5f);
    EXPECT_FALSE(pRoot->HasObjects());
    // Slot 0 takes bodies that straddle the split, slot 1 those below and slot 2 those above.
    // Nothing straddles here, so no node is spent on slot 0.
    EXPECT_EQ(pRoot->GetChild(0), nullptr);
    ASSERT_NE(pRoot->GetChild(1), nullptr);
    ASSERT_NE(pRoot->GetChild(2), nullptr);
    EXPECT_EQ(m_bodies[0].m_pTreeNode, pRoot->GetChild(1));
    EXPECT_EQ(m_bodies[1].m_pTreeNode, pRoot->GetChild(1));
    EXPECT_EQ(m_bodies[3].m_pTreeNode, pRoot->GetChild(2));
    EXPECT_TRUE(pRoot->GetChild(2)->m_bExtentsValid);
    EXPECT_EQ(CheckTree(), 4);

    // A later body descends to the child on its side.
    m_tree.AddObject(MakeBody(Cube(12.0f, 0.0f, 0.0f)), true);
    EXPECT_EQ(m_bodies[4].m_pTreeNode, pRoot->GetChild(2));
    EXPECT_EQ(CheckTree(), 5);
}

TEST_F(DynamicAABBTreeTest, ABodyOverAnEighthOfTheVolumeStaysInTheSplitNode)
{
    m_tree.AddObject(MakeBody(Box(0, 0, 0, 1, 1, 1)), true);
    m_tree.AddObject(MakeBody(Box(9, 9, 9, 10, 10, 10)), true);
    m_tree.AddObject(MakeBody(Box(0, 9, 0, 1, 10, 1)), true);
    // 216 of the extents' 1,000 is more than 125.
    m_tree.AddObject(MakeBody(Box(0, 0, 0, 6, 6, 6)), true);
    Node* pRoot = m_tree.GetRoot();
    pRoot->Balance(&m_allocator);
    // The extents are 10 long on all three axes, and a tie goes to z. With the split at z = 5,
    // bodies 0 and 2 end at 1 and go below, and body 1 starts at 9 and goes above.
    EXPECT_EQ(pRoot->m_nSplitAxis, 2);
    EXPECT_EQ(pRoot->m_nObjectCount, 1);
    // The large box spans z from 0 to 6 and so straddles the split as well, but the size rule
    // comes first and keeps it out of slot 0.
    EXPECT_EQ(pRoot->GetFirstObject(), &m_bodies[3]);
    EXPECT_EQ(m_bodies[0].m_pTreeNode, pRoot->GetChild(1));
    EXPECT_EQ(m_bodies[1].m_pTreeNode, pRoot->GetChild(2));
    EXPECT_EQ(CheckTree(), 4);
}

TEST_F(DynamicAABBTreeTest, ASplitSendingEveryBodyOneWayKeepsThemAndMakesNoChild)
{
    // Four rods along z straddle any z split.
    for (int i = 0; i < 4; ++i)
        m_tree.AddObject(MakeBody(Box(float(i), 0, 0, float(i) + 0.1f, 0.1f, 4)), true);
    Node* pRoot = m_tree.GetRoot();
    pRoot->Balance(&m_allocator);
    // The extents are 3.1 by 0.1 by 4, so z wins. Each rod has a volume of 0.04 against an eighth
    // of 0.155, so it is the straddling and not the size that gives them all one destination.
    EXPECT_EQ(pRoot->m_nSplitAxis, 2);
    EXPECT_TRUE(pRoot->m_bSplit);
    // The split flag is what quiets the node: it still holds four bodies, but a node already split
    // does not ask again.
    EXPECT_FALSE(pRoot->NeedsSplit());
    EXPECT_EQ(pRoot->m_nObjectCount, 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pRoot->GetChild(i), nullptr);
    // Only the root is taken; a child holding the same four bodies would add depth without
    // separating anything.
    EXPECT_EQ(m_allocator.GetFreeCount(), m_allocator.GetNodeCount() - 1);
    // The ring keeps its order.
    EXPECT_EQ(pRoot->GetFirstObject(), &m_bodies[0]);
    EXPECT_EQ(m_bodies[0].m_pTreeNext, &m_bodies[1]);
    EXPECT_EQ(CheckTree(), 4);
}

TEST_F(DynamicAABBTreeTest, SplitAxisPrefersZOnTies)
{
    // An axis is chosen as x or y only when it is strictly the longest. Any tie for the longest
    // falls to z, even in the first case, where x and y are both 2 and z is the shortest at 1.
    struct Case {
        float sx, sy, sz;
        int nAxis;
    } const cases[] = {{2, 2, 1, 2}, {2, 1, 1, 0}, {1, 2, 2, 2}, {1, 2, 1, 1}, {1, 1, 1, 2}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << "," << c.sz);
        // A pool for each case, with room for the node and its three possible children. The bodies
        // of earlier cases keep links into pools that are gone, so they must not be used again.
        Allocator allocator(4);
        Node* pNode = allocator.AllocNode(nullptr);
        // Point boxes at the two corners span the extents.
        pNode->InsertObject(MakeBody(Box(0, 0, 0, 0, 0, 0)));
        pNode->InsertObject(MakeBody(Box(0, 0, 0, 0, 0, 0)));
        pNode->InsertObject(MakeBody(Box(c.sx, c.sy, c.sz, c.sx, c.sy, c.sz)));
        pNode->InsertObject(MakeBody(Box(c.sx, c.sy, c.sz, c.sx, c.sy, c.sz)));
        // Called directly, without Balance's decision whether a split is due.
        pNode->SplitNode(&allocator);
        EXPECT_EQ(pNode->m_nSplitAxis, c.nAxis);
    }
}

TEST_F(DynamicAABBTreeTest, WhichChildCountsTouchingTheSplitAsStraddling)
{
    Node* pNode = m_allocator.AllocNode(nullptr);
    // -1 means the body stays in the node itself, which is the only answer for a node that has not
    // been split.
    EXPECT_EQ(pNode->WhichChild(Cube(0, 0, 0)), -1) << "not split";
    pNode->m_bSplit = true;
    pNode->m_nSplitAxis = 1;
    pNode->m_splitPoint.Set(0.0f, 5.0f, 0.0f);
    pNode->m_extents = Box(-10, -10, -10, 10, 10, 10);
    pNode->m_bExtentsValid = true;
    // The extents hold 8,000, so the size limit is 1,000. The box of 10 x 1 x 18 = 180 goes above,
    // while 18 x 4 x 18 = 1,296 and 20 x 4 x 20 = 1,600 stay in the node although they too lie
    // above the split. A box whose face is exactly at 5 goes to slot 0 from either side.
    struct Case {
        mBox box;
        int nChild;
    } const cases[] = {
        {Box(0, 4, 0, 1, 4.9f, 1), 1},  {Box(0, 4, 0, 1, 5, 1), 0},         {Box(0, 5, 0, 1, 6, 1), 0},
        {Box(0, 5.1f, 0, 1, 6, 1), 2},  {Box(0, 4, 0, 1, 6, 1), 0},         {Box(-9, 6, -9, 1, 7, 9), 2},
        {Box(-9, 6, -9, 9, 10, 9), -1}, {Box(-10, 6, -10, 10, 10, 10), -1},
    };
    for (Case const& c : cases)
        EXPECT_EQ(pNode->WhichChild(c.box), c.nChild) << c.box.min << "-" << c.box.max;
}

TEST_F(DynamicAABBTreeTest, RemovingTheLastBodyFreesEmptyNodesUpToTheRoot)
{
    // This root belongs to the test and not to m_tree, whose own root is still null.
    Node* pRoot = m_allocator.AllocNode(nullptr);
    pRoot->m_bSplit = true;
    Node* pMiddle = pRoot->GetOrAllocChild(0, &m_allocator);
    pMiddle->m_bSplit = true;
    Node* pLeaf = pMiddle->GetOrAllocChild(1, &m_allocator);
    eRigidBodyState* pBody = MakeBody(Cube(0, 0, 0));
    pLeaf->InsertObject(pBody);
    ASSERT_EQ(m_allocator.GetFreeCount(), m_allocator.GetNodeCount() - 3);

    // With the last argument true, the removal also gives back nodes it leaves empty: first the
    // leaf, then the middle node, which then has neither bodies nor children. The root is kept
    // though it is empty too.
    EXPECT_TRUE(pLeaf->RemoveObject(pBody, &m_allocator, true));
    EXPECT_EQ(pBody->m_pTreeNode, nullptr);
    EXPECT_EQ(pBody->m_pTreeNext, nullptr);
    EXPECT_EQ(m_allocator.GetFreeCount(), m_allocator.GetNodeCount() - 1);
    EXPECT_EQ(pRoot->GetChild(0), nullptr);
    // With its last child gone the root drops its split flag, so it can gather bodies and split
    // afresh.
    EXPECT_FALSE(pRoot->m_bSplit);

    // A body that is not linked comes out harmlessly.
    pRoot->InsertObject(pBody);
    // With false the body is only unlinked and no node is given back.
    pRoot->RemoveObject(pBody, &m_allocator, false);
    pRoot->RemoveObject(pBody, &m_allocator, true);
    // The second removal must not count the body again, which would leave -1 here.
    EXPECT_EQ(pRoot->m_nObjectCount, 0);
    EXPECT_EQ(m_allocator.GetFreeCount(), m_allocator.GetNodeCount() - 1);
}

TEST_F(DynamicAABBTreeTest, ANodeLeftWithOneChildGivesWayToIt)
{
    Node* pRoot = m_allocator.AllocNode(nullptr);
    pRoot->m_bSplit = true;
    Node* pMiddle = pRoot->GetOrAllocChild(2, &m_allocator);
    pMiddle->m_bSplit = true;
    Node* pBelow = pMiddle->GetOrAllocChild(1, &m_allocator);
    Node* pAbove = pMiddle->GetOrAllocChild(0, &m_allocator);
    eRigidBodyState* pOwn = MakeBody(Cube(1, 0, 0));
    eRigidBodyState* pGone = MakeBody(Cube(2, 0, 0));
    eRigidBodyState* pKept = MakeBody(Cube(3, 0, 0));
    eRigidBodyState* pRootBody = MakeBody(Cube(4, 0, 0));
    pRoot->InsertObject(pRootBody);
    pMiddle->InsertObject(pOwn);
    pBelow->InsertObject(pGone);
    pAbove->InsertObject(pKept);
    // Makes the root's extents valid beforehand, so that finding them invalid later is proof that
    // the removal marked them.
    pRoot->UpdateExtents();

    // Emptying pBelow frees it, and pMiddle is left with pAbove alone. pAbove then moves into
    // pMiddle's slot 2 under the root, pMiddle's own body goes up to the root, and pMiddle is
    // freed: two nodes remain of four.
    pBelow->RemoveObject(pGone, &m_allocator, true);
    EXPECT_EQ(pRoot->GetChild(2), pAbove);
    EXPECT_EQ(pAbove->GetParent(), pRoot);
    EXPECT_EQ(pOwn->m_pTreeNode, pRoot);
    EXPECT_EQ(pRoot->m_nObjectCount, 2);
    EXPECT_FALSE(pRoot->m_bExtentsValid);
    EXPECT_EQ(m_allocator.GetFreeCount(), m_allocator.GetNodeCount() - 2);
    EXPECT_EQ(CheckTree(pRoot), 3);
}

TEST_F(SmallPoolTreeTest, AnExhaustedPoolLosesNoBody)
{
    // The seed fixes the engine's numbers, but the standard leaves both the distribution's
    // algorithm and the order in which the three arguments are evaluated open. Positions may
    // differ between toolchains, so the checks are on rules that hold for any of them.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    for (int i = 0; i < 40; ++i) {
        m_tree.AddObject(MakeBody(Cube(coordinate(rng), coordinate(rng), coordinate(rng))), true);
        m_bodies.back().m_pTreeNode->Balance(&m_allocator);
        // If the one spare node became the straddling child, it is asked to split as well. No node
        // is left by then, so its bodies have to stay where they are.
        if (m_tree.GetRoot()->GetChild(0))
            m_tree.GetRoot()->GetChild(0)->Balance(&m_allocator);
    }
    EXPECT_EQ(m_allocator.GetFreeCount(), 0);
    EXPECT_EQ(CheckTree(), 40);
    for (eRigidBodyState& body : m_bodies)
        EXPECT_NE(body.m_pTreeNode, nullptr);
}

TEST_F(DynamicAABBTreeTest, SortOrdersByPositionAndTakesTheSecondRunOnTies)
{
    Node* pNode = m_allocator.AllocNode(nullptr);
    float const positions[][3] = {{1, 0, 0}, {0, 5, 0}, {0, 1, 9}};
    for (auto const& p : positions)
        pNode->InsertObject(MakeBody(Cube(p[0], p[1], p[2])));
    pNode->SortObjects<eBroadphaseCompareBodies>();
    eRigidBodyState* p = pNode->GetFirstObject();
    // Positions compare by x first, then y: bodies 2 and 1 share x = 0 and are ordered by y, 1
    // before 5, in spite of body 2's larger z. Body 0 has x = 1 and comes last.
    EXPECT_EQ(p, &m_bodies[2]);
    EXPECT_EQ(p->m_pTreeNext, &m_bodies[1]);
    EXPECT_EQ(p->m_pTreeNext->m_pTreeNext, &m_bodies[0]);
    // Sorting has to close the ring again in both directions, from the last body to the new first
    // one.
    EXPECT_EQ(p->m_pTreePrev, &m_bodies[0]);
    EXPECT_EQ(m_bodies[0].m_pTreeNext, p);

    // Two bodies at one place swap: the second run's is taken first.
    Node* pTie = m_allocator.AllocNode(nullptr);
    eRigidBodyState* pFirst = MakeBody(Cube(3, 3, 3));
    eRigidBodyState* pSecond = MakeBody(Cube(3, 3, 3));
    pTie->InsertObject(pFirst);
    pTie->InsertObject(pSecond);
    // The sort is therefore not stable, and code after it cannot count on insertion order among
    // bodies at equal positions.
    pTie->SortObjects<eBroadphaseCompareBodies>();
    EXPECT_EQ(pTie->GetFirstObject(), pSecond);
    EXPECT_EQ(pSecond->m_pTreeNext, pFirst);
    EXPECT_EQ(pFirst->m_pTreeNext, pSecond);
}

TEST_F(DynamicAABBTreeTest, SortOfAnOddRingMatchesTheOrder)
{
    Node* pNode = m_allocator.AllocNode(nullptr);
    std::mt19937 rng(11);
    // An odd count makes the runs being merged uneven, and coordinates of 0 to 4 make equal keys
    // likely.
    for (int i = 0; i < 37; ++i)
        pNode->InsertObject(MakeBody(Cube(float(rng() % 5), float(rng() % 5), float(rng() % 5))));
    pNode->SortObjects<eBroadphaseCompareBodies>();
    eRigidBodyState* p = pNode->GetFirstObject();
    for (int i = 0; i < 36; ++i, p = p->m_pTreeNext) {
        // Asks that the next body does not come before this one, so equal neighbours pass in
        // either order.
        EXPECT_FALSE(eBroadphaseCompareBodies::Before(*p->m_pTreeNext, *p)) << i;
        EXPECT_EQ(p->m_pTreeNext->m_pTreePrev, p);
    }
    // After 36 steps p is the last of the 37 bodies, whose link must lead back to the start.
    EXPECT_EQ(p->m_pTreeNext, pNode->GetFirstObject());
}

TEST_F(DynamicAABBTreeTest, UpdateObjectKeepsAStayingBodyAndMovesADepartingOne)
{
    float const xs[] = {0.0f, 1.0f, 10.0f, 11.0f};
    for (float x : xs)
        m_tree.AddObject(MakeBody(Cube(x, 0, 0)), true);
    Node* pRoot = m_tree.GetRoot();
    pRoot->Balance(&m_allocator);
    // Holds the bodies at 0 and 1, so its extents run from -0.1 to 1.1 along x; the move to 0.5
    // spans 0.4 to 0.6 and stays inside.
    Node* pBelow = pRoot->GetChild(1);
    eRigidBodyState& body = m_bodies[0];

    // A small move inside the child's extents keeps the body where it is.
    body.m_box = Cube(0.5f, 0, 0);
    pBelow->UpdateObject(&body, &m_allocator);
    EXPECT_EQ(body.m_pTreeNode, pBelow);
    EXPECT_EQ(CheckTree(), 4);

    // Across the split it goes to the other child once the extents are up
    // to date: a stale node would first take in the body's new box.
    pRoot->UpdateExtents();
    // Only the box moves and the position is still 0, so arriving in child 2 shows that the box
    // decides the side.
    body.m_box = Cube(12.0f, 0, 0);
    pBelow->UpdateObject(&body, &m_allocator);
    EXPECT_EQ(body.m_pTreeNode, pRoot->GetChild(2));
    EXPECT_EQ(CheckTree(), 4);
    mBox extents;
    pRoot->GetExtents(&extents);
    EXPECT_TRUE(Encloses(extents, body.m_box));
    // The body that reached lowest has left for 12, and the next one, centred on 1, starts at 0.9:
    // the extents shrink when a body departs and do not merely grow.
    EXPECT_FLOAT_EQ(extents.min.x, 0.9f);
}

TEST_F(DynamicAABBTreeTest, MoveToRootAndRemoveAllChildrenLeaveOneFlatRing)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    for (int i = 0; i < 30; ++i) {
        m_tree.AddObject(MakeBody(Cube(coordinate(rng), coordinate(rng), coordinate(rng))), true);
        m_bodies.back().m_pTreeNode->Balance(&m_allocator);
    }
    Node* pRoot = m_tree.GetRoot();
    // Guards the test itself: without any child nodes, the two calls below would have nothing to
    // flatten.
    ASSERT_LT(m_allocator.GetFreeCount(), m_allocator.GetNodeCount() - 1);
    // Bodies are brought up first and the children freed second, so that no freed node still holds
    // a body.
    m_tree.MoveToRoot(pRoot);
    m_tree.RemoveAllChildren(pRoot);
    EXPECT_EQ(m_tree.GetRoot(), pRoot);
    EXPECT_EQ(pRoot->m_nObjectCount, 30);
    EXPECT_FALSE(pRoot->m_bSplit);
    EXPECT_EQ(m_allocator.GetFreeCount(), m_allocator.GetNodeCount() - 1);
    EXPECT_EQ(CheckTree(), 30);

    // Without placing, a body joins the root's ring and the extents stay.
    pRoot->UpdateExtents();
    // The earlier bodies end at 20.1 at most, while the new one reaches 100.1, so extents that
    // took it in would differ clearly.
    mBox const before = pRoot->m_extents;
    m_tree.AddObject(MakeBody(Cube(100, 100, 100)), false);
    // In a ring the first body's predecessor is the last one, so the new body was appended at the
    // tail.
    EXPECT_EQ(pRoot->GetFirstObject()->m_pTreePrev, &m_bodies.back());
    EXPECT_EQ(pRoot->m_extents.max.x, before.max.x);
}

TEST(eDynamicAABBTree, AddObjectFailsWithoutANodeForTheRoot)
{
    Allocator allocator(0);
    Tree tree(&allocator);
    eRigidBodyState body;
    body.m_box = Cube(0, 0, 0);
    EXPECT_FALSE(tree.AddObject(&body, true));
    EXPECT_EQ(body.m_pTreeNode, nullptr);
    // There is no root and the body is not linked; the test here is simply that the call returns.
    tree.RemoveObject(&body, true);
}

TEST_F(DynamicAABBTreeTest, RandomAddsMovesAndRemovesKeepTheTreeWhole)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
    std::uniform_real_distribution<float> size(0.05f, 4.0f);
    // Each body is in exactly one of these two lists, which mirror what the tree should hold.
    std::vector<eRigidBodyState*> inTree;
    std::vector<eRigidBodyState*> outside;
    for (int i = 0; i < 60; ++i)
        outside.push_back(MakeBody(Cube(0, 0, 0)));
    for (int nStep = 0; nStep < 3000; ++nStep) {
        unsigned const nOp = rng() % 10;
        // An empty tree forces an add, so the other branches always have a body to pick and never
        // take a remainder by zero. With no body outside, the numbers 0 to 3 fall through to a
        // move.
        if (!outside.empty() && (inTree.empty() || nOp < 4)) {
            eRigidBodyState* pBody = outside.back();
            outside.pop_back();
            pBody->m_box = Cube(coordinate(rng), coordinate(rng), coordinate(rng), size(rng));
            m_tree.AddObject(pBody, true);
            inTree.push_back(pBody);
        } else if (nOp < 8) {
            eRigidBodyState* pBody = inTree[rng() % inTree.size()];
            pBody->m_box = Cube(coordinate(rng), coordinate(rng), coordinate(rng), size(rng));
            // The update goes through the node that holds the body now, read afresh because
            // earlier steps may have moved it.
            pBody->m_pTreeNode->UpdateObject(pBody, &m_allocator);
        } else {
            size_t const nPick = rng() % inTree.size();
            eRigidBodyState* pBody = inTree[nPick];
            m_tree.RemoveObject(pBody, true);
            EXPECT_EQ(pBody->m_pTreeNode, nullptr);
            // The last entry fills the gap, as order in the list does not matter; this also works
            // when the picked entry is the last.
            inTree[nPick] = inTree.back();
            inTree.pop_back();
            outside.push_back(pBody);
        }
        // One node at most is balanced per step, so the tree also passes through states where
        // other nodes are still due for a split.
        if (!inTree.empty())
            inTree[rng() % inTree.size()]->m_pTreeNode->Balance(&m_allocator);
        ASSERT_EQ(CheckTree(), int(inTree.size())) << "step " << nStep;
        // Failures inside CheckTree do not end the test by themselves; stopping here names the
        // first bad step instead of reporting the thousands that follow.
        if (HasFailure())
            FAIL() << "step " << nStep;
    }
    // The last step may have left nodes stale, so the extents are requested through GetExtents and
    // not read from the root's field.
    mBox extents;
    m_tree.GetRoot()->GetExtents(&extents);
    for (eRigidBodyState* pBody : inTree)
        EXPECT_TRUE(Encloses(extents, pBody->m_box));
}
