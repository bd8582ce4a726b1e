#include "world/eWorld.h"

#include "math/mFrustum.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/RoomWorld.h"
#include "world/eBspTree.h"
#include "world/eRoomAABBTree.h"
#include "world/eRoomSet.h"

#include <gtest/gtest.h>

namespace {

class WorldCullTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_rooms.RoundTrip());
        m_rooms.AddToWorld();
        m_rooms.PlaceCamera({5.0f, 5.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, m_rooms.m_pA);
    }
    void Cull(unsigned short nQueueFlags = 0x81, int nOverrides = 0)
    {
        RoomCullLog().clear();
        eCameraBins bins(nQueueFlags, &m_world);
        eCamera const& camera = m_rooms.m_camera;
        cHandleT<eMaterial> const overrides[1];
        m_world.Cull(camera, camera.m_worldFrustum, camera.m_cameraToWorld.position, &bins, nOverrides,
                     nOverrides ? overrides : nullptr, 1.0f);
        m_bLeftForcing = bins.IsForcingLayer();
        m_nLeftLayer = bins.GetForcedLayer();
    }
    RoomCullEntry const* Entry(eGeom const* pGeom) const
    {
        for (RoomCullEntry const& e : RoomCullLog())
            if (e.m_pGeom == pGeom)
                return &e;
        return nullptr;
    }

    ThreeRoomWorld m_rooms;
    eWorld& m_world = m_rooms.m_world;
    bool m_bLeftForcing = true;
    int m_nLeftLayer = -1;
};

// The bins are culled first, each with its layer setting and without a
// sphere test; bin-flag geometry sees the far plane at the projection's far
// distance; with override materials or queue flag 0x10 the bins are left
// out, and the queue ends as it was made.
TEST_F(WorldCullTest, BinsTakeTheirLayersAndAreLeftOutWhenAsked)
{
    TestRoomGeom bins[3];
    for (int i = 0; i < 3; ++i) {
        bins[i].m_localToWorld.position.Set(-500.0f, 0.0f, 0.0f); // far outside the view
        m_world.AddBinGeom(&bins[i], static_cast<eWorld::eWorldGeomBin>(i));
    }
    bins[2].m_nGeomFlags |= eGeom::FLAG_BIN;
    Cull();
    struct Expect {
        bool bForce;
        int nLayer;
    } const expected[3] = {{true, 0}, {true, 6}, {false, 2}};
    for (int i = 0; i < 3; ++i) {
        RoomCullEntry const* pEntry = Entry(&bins[i]);
        ASSERT_NE(pEntry, nullptr) << i;
        EXPECT_EQ(pEntry->m_bForceLayer, expected[i].bForce) << i;
        EXPECT_EQ(pEntry->m_nForcedLayer, expected[i].nLayer) << i;
        EXPECT_EQ(pEntry->m_nClipFlags, mFrustum::kClipStart) << i;
    }
    mFrustum const& view = m_rooms.m_camera.m_worldFrustum;
    EXPECT_EQ(Entry(&bins[1])->m_frustum.planes[mFrustum::kFar].dist, view.planes[mFrustum::kFar].dist);
    EXPECT_EQ(Entry(&bins[2])->m_frustum.planes[mFrustum::kFar].dist,
              -(view.planes[mFrustum::kNear].dist + m_rooms.m_camera.m_fProjectionFar));
    EXPECT_FALSE(m_bLeftForcing);
    EXPECT_EQ(m_nLeftLayer, 2);

    Cull(0x81, 1);
    EXPECT_EQ(Entry(&bins[0]), nullptr) << "override materials";
    Cull(0x91);
    EXPECT_EQ(Entry(&bins[0]), nullptr) << "queue flag 0x10";
    for (int i = 0; i < 3; ++i)
        m_world.RemoveBinGeom(&bins[i], static_cast<eWorld::eWorldGeomBin>(i));
}

// A camera whose room has children starts from that room even with the eye
// in a child: from A the eye in C faces AC from C's side, so C is not
// walked into and its model is not culled.
TEST_F(WorldCullTest, TheCamerasRoomStaysTheStartWithTheEyeInAChild)
{
    auto* pModel = new (&m_rooms.m_pool) TestRoomGeom(m_rooms.m_pC);
    m_rooms.m_pC->m_pStaticModel = pModel;
    TestRoomGeom* pInA = m_rooms.MakeGeom({8.0f, 3.0f, 3.0f}, 0.3f);
    m_rooms.PlaceCamera({3.0f, 3.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, m_rooms.m_pA);
    Cull();
    EXPECT_NE(Entry(pInA), nullptr);
    EXPECT_EQ(Entry(pModel), nullptr);
    m_rooms.PlaceCamera({2.5f, 3.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, m_rooms.m_pC);
    Cull();
    EXPECT_NE(Entry(pModel), nullptr) << "started in C";
    EXPECT_NE(Entry(pInA), nullptr) << "C -> AC -> A";
}

// A camera in no room culls the rooms its frustum meets through the room
// sets' trees, without narrowing, and then the world's own ring.
TEST_F(WorldCullTest, ACameraInNoRoomCullsByTheRoomTrees)
{
    TestRoomGeom* pInB = m_rooms.MakeGeom({15.0f, 9.5f, 9.5f}, 0.2f);
    TestRoomGeom* pOutside = m_rooms.MakeGeom({30.0f, 5.0f, 5.0f}, 0.5f);
    ASSERT_EQ(pInB->m_pRoom, m_rooms.m_pB);
    m_rooms.PlaceCamera({-5.0f, 5.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, nullptr);
    Cull();
    EXPECT_NE(Entry(pInB), nullptr);
    EXPECT_NE(Entry(pOutside), nullptr);
    // From A the same geometry is hidden beside the opening.
    m_rooms.PlaceCamera({5.0f, 5.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, m_rooms.m_pA);
    Cull();
    EXPECT_EQ(Entry(pInB), nullptr);
}

// Without a start room the camera culls every room whose box meets the
// frustum through a room tree, with no portal narrowing.
TEST_F(WorldCullTest, ARoomTreeCullsTheRoomsInView)
{
    TestRoomGeom* pInB = m_rooms.MakeGeom({15.0f, 9.5f, 9.5f}, 0.2f);
    eRoomAABBTree tree;
    eRoomTreeNode nodes[3];
    nodes[0].m_nCountOrChild = eRoomTreeNode::s_nInnerBit | 1;
    nodes[0].m_box = RoomBox(0, 0, 0, 20, 10, 10);
    nodes[1].m_nFirst = 0;
    nodes[1].m_nCountOrChild = 1;
    nodes[1].m_box = m_rooms.m_pA->m_box;
    nodes[2].m_nFirst = 1;
    nodes[2].m_nCountOrChild = 1;
    nodes[2].m_box = m_rooms.m_pB->m_box;
    cHandleT<eRoom> const rooms[2] = {cHandleT<eRoom>(m_rooms.m_pA), cHandleT<eRoom>(m_rooms.m_pB)};
    ASSERT_TRUE(tree.Set(3, nodes, 2, rooms));
    eCameraBins bins(0x81, &m_world);
    eCamera const& camera = m_rooms.m_camera;
    RoomCullLog().clear();
    tree.Cull(eWorld::GetNextCullId(), camera, camera.m_worldFrustum, &bins, 0, nullptr, 1.0f);
    EXPECT_NE(Entry(pInB), nullptr) << "seen beside the opening: no narrowing";
    EXPECT_EQ(tree.Contains({3, 3, 3}).Get(), m_rooms.m_pC) << "the child of a listed room";
    EXPECT_EQ(tree.Contains({15, 5, 5}).Get(), m_rooms.m_pB);
    EXPECT_EQ(tree.Contains({25, 5, 5}).Get(), nullptr) << "outside the root box";
}

// Tree indices from files are checked; the walks never pass their stack.
TEST(RoomTreeRead, DamagedTreesAreRefusedAndDeepOnesWalkedSafely)
{
    auto inner = [](uint16_t nChild) {
        eRoomTreeNode n;
        n.m_nCountOrChild = static_cast<uint16_t>(eRoomTreeNode::s_nInnerBit | nChild);
        n.m_box = RoomBox(0, 0, 0, 1, 1, 1);
        return n;
    };
    auto leaf = [](uint16_t nFirst, uint16_t nCount) {
        eRoomTreeNode n;
        n.m_nFirst = nFirst;
        n.m_nCountOrChild = nCount;
        n.m_box = RoomBox(0, 0, 0, 1, 1, 1);
        return n;
    };
    cHandleT<eRoom> const rooms[2];
    struct Case {
        char const* pName;
        std::vector<eRoomTreeNode> nodes;
        int nRooms;
        bool bSound;
    } const cases[] = {
        {"a leaf", {leaf(0, 2)}, 2, true},
        {"shared children", {inner(1), inner(2), leaf(0, 1), leaf(1, 1)}, 2, true},
        {"the second child beyond the nodes", {inner(1), leaf(0, 1)}, 2, false},
        {"a run beyond the rooms", {leaf(1, 2)}, 2, false},
        {"a cycle", {inner(1), inner(0), leaf(0, 1)}, 2, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        eRoomAABBTree tree;
        EXPECT_EQ(tree.Set(static_cast<int>(c.nodes.size()), c.nodes.data(), c.nRooms, rooms), c.bSound);
        EXPECT_EQ(tree.GetNumNodes(), c.bSound ? static_cast<int>(c.nodes.size()) : 0);
    }
    // A chain 200 levels deep: every inner node's first child is a leaf,
    // the second the next inner node. The walk ends, within its stack.
    std::vector<eRoomTreeNode> deep;
    for (int i = 0; i < 200; ++i) {
        deep.push_back(inner(static_cast<uint16_t>(2 * i + 1)));
        deep.push_back(leaf(0, 1));
    }
    deep.back() = leaf(1, 1);
    deep.push_back(leaf(0, 1));
    eRoomAABBTree tree;
    ASSERT_TRUE(tree.Set(static_cast<int>(deep.size()), deep.data(), 2, rooms));
    EXPECT_EQ(tree.Contains({0.5f, 0.5f, 0.5f}).Get(), nullptr);
}

// Hostile room trees reach the walks as files give them (the rooms and the
// set written by their writers and read back): each walk enters a node
// once, however many parents share it, and the innermost-room search asks
// a room once, however often it is listed.
class RoomTreeWalkTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_rooms.RoundTrip());
        m_rooms.AddToWorld();
    }
    // The innermost rooms of a point in B, one in C and one in A but not C
    // are B, C and A, each found entering at most nMaxVisits nodes.
    void ExpectInnermostRooms(eRoomAABBTree const& tree, uint32_t nMaxVisits)
    {
        struct Case {
            mVec3 point;
            eRoom const* pRoom;
        } const cases[] = {{{15, 5, 5}, m_rooms.m_pB}, {{3, 3, 3}, m_rooms.m_pC}, {{5, 5, 5}, m_rooms.m_pA}};
        for (Case const& c : cases) {
            uint32_t const nBefore = eRoomAABBTree::s_nNodeVisits;
            EXPECT_EQ(tree.Contains(c.point).Get(), c.pRoom);
            EXPECT_LE(eRoomAABBTree::s_nNodeVisits - nBefore, nMaxVisits);
        }
    }

    ThreeRoomWorld m_rooms;
};

// 29 nodes: the root, then 14 levels of two nodes whose children are both
// the next level's pair, the last pair leaves listing B and A. 2^15 - 1
// paths, one walk of 29 nodes.
TEST_F(RoomTreeWalkTest, SharedChildrenAreWalkedOnce)
{
    constexpr int kLevels = 14;
    std::vector<eRoomTreeNode> nodes(1 + 2 * kLevels);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].m_box = RoomBox(0, 0, 0, 20, 10, 10);
        bool const bLeaf = i + 2 >= nodes.size();
        int const nPair = i == 0 ? 1 : 2 * static_cast<int>((i + 1) / 2) + 1;
        nodes[i].m_nFirst = bLeaf ? static_cast<uint16_t>(nodes.size() - 1 - i) : 0;
        nodes[i].m_nCountOrChild = bLeaf ? 1 : static_cast<uint16_t>(eRoomTreeNode::s_nInnerBit | nPair);
    }
    cHandleT<eRoom> const rooms[2] = {cHandleT<eRoom>(m_rooms.m_pA), cHandleT<eRoom>(m_rooms.m_pB)};
    m_rooms.RemoveFromWorld();
    eRoomAABBTree& tree = m_rooms.m_pRoomSet->m_roomTree;
    ASSERT_TRUE(tree.Set(static_cast<int>(nodes.size()), nodes.data(), 2, rooms));
    ASSERT_TRUE(m_rooms.RoundTrip());
    m_rooms.AddToWorld();
    ASSERT_EQ(tree.GetNumNodes(), 29);

    // A's child tree adds its one node when A is asked.
    ExpectInnermostRooms(tree, 30);
    eCamera& camera = m_rooms.m_camera;
    m_rooms.PlaceCamera({5.0f, 5.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, nullptr);
    eCameraBins bins(0x81, &m_rooms.m_world);
    uint32_t const nCull = eRoomAABBTree::s_nNodeVisits;
    tree.Cull(eWorld::GetNextCullId(), camera, camera.m_worldFrustum, &bins, 0, nullptr, 1.0f);
    EXPECT_EQ(eRoomAABBTree::s_nNodeVisits - nCull, 29u);
}

// A lists itself three times in its own child tree, beside its child C:
// the search asks A once, where each listing used to search A's child tree
// again, 16 nestings deep (3^15 searches).
TEST_F(RoomTreeWalkTest, ARoomListedInItsOwnChildTreeIsAskedOnce)
{
    m_rooms.RemoveFromWorld();
    eRoomTreeNode leaf;
    leaf.m_nCountOrChild = 4;
    leaf.m_box = m_rooms.m_pA->m_box;
    cHandleT<eRoom> const a(m_rooms.m_pA);
    cHandleT<eRoom> const children[4] = {a, a, a, cHandleT<eRoom>(m_rooms.m_pC)};
    ASSERT_TRUE(m_rooms.m_pA->m_childTree.Set(1, &leaf, 4, children));
    // A's cell is the lower corner [0, 5]^3 of its box: the rest of the box
    // is in no room, and a search there asks every listing.
    SetBoxBsp(m_rooms.m_pA->m_pBspTree, RoomBox(0, 0, 0, 5, 5, 5));
    ASSERT_TRUE(m_rooms.RoundTrip());
    m_rooms.AddToWorld();
    // The set's three nodes and A's one.
    ExpectInnermostRooms(m_rooms.m_pRoomSet->m_roomTree, 4);
    uint32_t const nBefore = eRoomAABBTree::s_nNodeVisits;
    EXPECT_EQ(m_rooms.m_pRoomSet->m_roomTree.Contains({8, 8, 8}).Get(), nullptr);
    EXPECT_LE(eRoomAABBTree::s_nNodeVisits - nBefore, 4u);
    EXPECT_EQ(m_rooms.m_world.GetRoomFromPos(nullptr, {3, 3, 3}), m_rooms.m_pC);
}

} // namespace
