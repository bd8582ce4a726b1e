#include "world/eBspTree.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mBox.h"
#include "physics/collision/eSphereShape.h"
#include "tests/fixtures/RoomWorld.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <vector>

namespace {

class BspTreeTest : public testing::Test {
protected:
    // A file holding one block of nVersion as the writer stores it, with the
    // nodes and planes given (unchecked) and a platform block of
    // nPlatformVersion holding nPlatformWords words of content.
    void WriteTree(std::vector<eBspNode> const& nodes, int nPlanes, unsigned int nVersion = 1,
                   unsigned int nPlatformVersion = 1, int nPlatformWords = 0)
    {
        cFile file;
        ASSERT_TRUE(file.Create("t.bin"));
        {
            cWriteBlock block(file, nVersion);
            block.Write(static_cast<int>(nodes.size()));
            for (eBspNode const& node : nodes)
                node.Write(block);
            block.Write(nPlanes);
            for (int i = 0; i < nPlanes; ++i)
                block.Write(mPlane{{1.0f, 0.0f, 0.0f}, static_cast<float>(i)});
            cWriteBlock platform(file, nPlatformVersion);
            for (int i = 0; i < nPlatformWords; ++i)
                platform.Write(0x12345678u);
        }
        cWriteBlock after(file, 9);
        after.Write(0xA5A5A5A5u);
        after.End();
        file.Close(false);
    }
    // Reads the tree back; the word after it must read as stored whatever
    // the tree's fate.
    bool ReadTree(eBspTree& tree)
    {
        cFile file;
        EXPECT_TRUE(file.Open("t.bin"));
        bool const bRead = tree.Read(file, &m_pool);
        unsigned int nAfter = 0;
        {
            cReadBlock after(file, 9, true);
            after.Read(nAfter);
        }
        EXPECT_EQ(nAfter, 0xA5A5A5A5u);
        EXPECT_FALSE(file.HasFailed());
        file.Close(false);
        return bRead;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"BspTreeTest", 256 * 1024, 0};
};

TEST_F(BspTreeTest, PointsOnAPlaneGoToTheFront)
{
    eBspTree tree(nullptr);
    SetBoxBsp(&tree, RoomBox(0, 0, 0, 10, 10, 10));
    struct Case {
        mVec3 p;
        int nLeaf;
    } const cases[] = {
        {{5, 5, 5}, eBspTree::s_nInside},        {{0, 5, 5}, eBspTree::s_nInside},
        {{10, 10, 10}, eBspTree::s_nInside},     {{-0.001f, 5, 5}, eBspTree::s_nOutside},
        {{5, 10.001f, 5}, eBspTree::s_nOutside}, {{5, 5, -3}, eBspTree::s_nOutside},
    };
    for (Case const& c : cases)
        EXPECT_EQ(tree.GetLeaf(c.p), c.nLeaf) << c.p.x << " " << c.p.y << " " << c.p.z;
    eBspTree empty(nullptr);
    EXPECT_EQ(empty.GetLeaf({0, 0, 0}), eBspTree::s_nNoLeaf) << "an empty tree is neither inside nor outside";
}

// The writer stores an empty platform block after the planes, which the
// reader always opens: a written tree reads back.
TEST_F(BspTreeTest, AWrittenTreeReadsBackAsStoredBytes)
{
    eBspTree tree(nullptr);
    eBspNode const node{0, eBspTree::s_nOutside, eBspTree::s_nInside};
    mPlane const plane{{0.0f, 0.0f, 1.0f}, 2.5f};
    ASSERT_TRUE(tree.Set(1, &node, 1, &plane));
    {
        cFile file;
        ASSERT_TRUE(file.Create("w.bin"));
        tree.Write(file);
        file.Close(false);
    }
    BigEndianBytes expected;
    // Header 8, block header 12, node count, one 3-byte node, plane count,
    // one plane (the values are not aligned); the platform block starts at
    // the next multiple of 4 (48) and ends at 60; the tree block at 64.
    expected.FileHeader().BlockBegin(64, 1).U32(1).Bytes({0, 255, 254}).U32(1);
    expected.U32(0).U32(0).U32(std::bit_cast<uint32_t>(1.0f)).U32(std::bit_cast<uint32_t>(2.5f)).Pad4();
    expected.BlockBegin(60, 1).BlockEnd().BlockEnd();
    std::vector<uint8_t> const written = m_disc.GetFile("w.bin");
    ASSERT_GE(written.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + static_cast<long>(expected.Size())),
              expected.Get());

    eBspTree read(nullptr);
    cFile file;
    ASSERT_TRUE(file.Open("w.bin"));
    EXPECT_TRUE(read.Read(file, &m_pool));
    EXPECT_FALSE(file.HasFailed());
    file.Close(false);
    ASSERT_EQ(read.GetNumNodes(), 1);
    EXPECT_EQ(read.GetPlane(0).dist, 2.5f);
    EXPECT_EQ(read.GetLeaf({0, 0, 3}), eBspTree::s_nInside);
}

// Indices from files are checked: every case but the sound ones fails the
// read and leaves the tree empty, and the file stays readable after it.
TEST_F(BspTreeTest, DamagedIndicesFailTheReadAndLeaveNothing)
{
    uint8_t const kIn = eBspTree::s_nInside, kOut = eBspTree::s_nOutside;
    struct Case {
        char const* pName;
        std::vector<eBspNode> nodes;
        int nPlanes;
        bool bSound;
    } const cases[] = {
        {"a chain", {{0, kOut, 1}, {1, kOut, kIn}}, 2, true},
        {"a shared subtree", {{0, 2, 1}, {0, kOut, 2}, {1, kOut, kIn}}, 2, true},
        {"plane index at the count", {{0, kOut, 1}, {2, kOut, kIn}}, 2, false},
        {"no planes", {{0, kOut, kIn}}, 0, false},
        {"front child 255", {{0, kOut, kOut}}, 1, false},
        {"back child 254", {{0, kIn, kIn}}, 1, false},
        {"child beyond the nodes", {{0, kOut, 2}, {0, kOut, kIn}}, 1, false},
        {"a cycle", {{0, kOut, 1}, {0, 0, kIn}}, 1, false},
        {"a node its own child", {{0, 0, kIn}}, 1, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        WriteTree(c.nodes, c.nPlanes);
        eBspTree tree(nullptr);
        EXPECT_EQ(ReadTree(tree), c.bSound);
        EXPECT_EQ(tree.GetNumNodes(), c.bSound ? static_cast<int>(c.nodes.size()) : 0);
        EXPECT_EQ(tree.GetNumPlanes(), c.bSound ? c.nPlanes : 0);
        // A walk of whatever was kept ends.
        tree.GetLeaf({0.5f, 0, 0});
    }
}

// The platform block: content of version 0 and of later versions is
// stepped over; another tree version fails whole.
TEST_F(BspTreeTest, PlatformBlocksAreSkippedWhateverTheyHold)
{
    struct Case {
        unsigned int nTreeVersion;
        unsigned int nPlatformVersion;
        int nWords;
        bool bRead;
    } const cases[] = {{1, 0, 3, true}, {1, 1, 0, true},  {1, 1, 2, true},
                       {1, 7, 5, true}, {2, 1, 0, false}, {0, 1, 0, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nTreeVersion << " " << c.nPlatformVersion << " " << c.nWords);
        WriteTree({{0, eBspTree::s_nOutside, eBspTree::s_nInside}}, 1, c.nTreeVersion, c.nPlatformVersion, c.nWords);
        eBspTree tree(nullptr);
        EXPECT_EQ(ReadTree(tree), c.bRead);
        EXPECT_EQ(tree.GetNumNodes(), c.bRead ? 1 : 0);
    }
    eBspTree tree(nullptr);
    int nTriangles = -1;
    mVec3* pVertices = reinterpret_cast<mVec3*>(1);
    unsigned short* pIndices = reinterpret_cast<unsigned short*>(1);
    unsigned int nColor = 7;
    mVec3 const corners[3] = {};
    unsigned short const indices[3] = {0, 1, 2};
    tree.SetHullData(3, corners, 3, indices, 0x800000FF);
    tree.GetHullData(&nTriangles, &pVertices, &pIndices, &nColor);
    EXPECT_EQ(nTriangles, 0);
    EXPECT_EQ(pVertices, nullptr);
    EXPECT_EQ(pIndices, nullptr);
    EXPECT_EQ(nColor, 0u);
}

// A shape against the cells: wholly inside, wholly outside, straddling;
// and the surface search above a sphere in a pool of fluid whose top lies
// at z = 5 (the tree's inside cell is the air above, its outside the
// water below).
TEST_F(BspTreeTest, ShapesClassifyAgainstTheCellsAndFindTheSurface)
{
    eBspTree tree(nullptr);
    eBspNode const node{0, eBspTree::s_nOutside, eBspTree::s_nInside};
    mPlane const plane{{0.0f, 0.0f, 1.0f}, 5.0f};
    ASSERT_TRUE(tree.Set(1, &node, 1, &plane));
    eSphereShape sphere(nullptr);
    sphere.SetRadius(1.0f);
    auto at = [](float z) {
        mOCS frame = mOCS::Identity();
        frame.position.Set(0.0f, 0.0f, z);
        return frame;
    };
    EXPECT_EQ(tree.Contains(mOCS::Identity(), &sphere, at(10.0f), nullptr), 0);
    EXPECT_EQ(tree.Contains(mOCS::Identity(), &sphere, at(0.0f), nullptr), 2);
    EXPECT_EQ(tree.Contains(mOCS::Identity(), &sphere, at(5.5f), nullptr), 1);
    mPlane surface{};
    EXPECT_EQ(tree.Contains(mOCS::Identity(), &sphere, at(4.5f), &surface), 1);
    EXPECT_FLOAT_EQ(surface.normal.z, 1.0f);
    EXPECT_FLOAT_EQ(surface.dist, 5.0f);
    // The tree placed 2 units higher: the surface moves with it.
    EXPECT_EQ(tree.Contains(at(2.0f), &sphere, at(6.5f), &surface), 1);
    EXPECT_FLOAT_EQ(surface.dist, 7.0f);
}

// Hostile trees whose nodes all share both children (node i leads to node
// i + 1 on either side) hold 2^24 paths in 24 nodes. The shape walk
// classifies each node once. The segment walk enters a node only with the
// disjoint pieces its segment was cut into: one more per plane crossed,
// and where a plane is met again, at most one more from the rounding of
// the cut point, so node i sees at most i + 1 pieces.
TEST_F(BspTreeTest, SharedSubtreesCostTheirNodesNotTheirPaths)
{
    constexpr int kNodes = 24;
    auto chain = [](bool bSamePlane) {
        std::vector<eBspNode> nodes;
        for (int i = 0; i < kNodes; ++i) {
            auto const nNext = static_cast<uint8_t>(i + 1);
            bool const bLast = i == kNodes - 1;
            nodes.push_back({static_cast<uint8_t>(bSamePlane ? 0 : i), bLast ? eBspTree::s_nOutside : nNext,
                             bLast ? eBspTree::s_nInside : nNext});
        }
        return nodes;
    };
    // The planes of the file are x = 0, 1, 2 ...
    eSphereShape sphere(nullptr);
    sphere.SetRadius(20.0f);
    mOCS across = mOCS::Identity();
    across.position.Set(11.5f, 0.0f, 0.0f);
    mVec3 const a{-0.5f, 0.0f, 0.0f};
    mVec3 const b{30.0f, 0.0f, 0.0f};
    constexpr uint32_t kMaxSegmentVisits = kNodes * (kNodes + 1) / 2;
    for (bool const bSamePlane : {false, true}) {
        SCOPED_TRACE(bSamePlane ? "one plane for every node" : "a plane per node");
        WriteTree(chain(bSamePlane), kNodes);
        eBspTree tree(nullptr);
        ASSERT_TRUE(ReadTree(tree));
        ASSERT_EQ(tree.GetNumNodes(), kNodes);

        uint32_t const nBefore = eBspTree::s_nNodeVisits;
        bool bOutside = false, bInside = false;
        tree.Contains(0, &sphere, across, &bOutside, &bInside);
        EXPECT_TRUE(bOutside);
        EXPECT_TRUE(bInside);
        EXPECT_EQ(eBspTree::s_nNodeVisits - nBefore, static_cast<uint32_t>(kNodes)) << "each node once";

        uint32_t const nSegment = eBspTree::s_nNodeVisits;
        bool bHit = false;
        float fBest = FLT_MAX;
        mPlane found{};
        tree.Intersect(0, a, a, b, -1, -1, &bHit, &fBest, &found);
        EXPECT_LE(eBspTree::s_nNodeVisits - nSegment, kMaxSegmentVisits);
        ASSERT_TRUE(bHit);
        EXPECT_EQ(found.dist, 0.0f) << "the piece before x = 0 ends on that plane";
        EXPECT_FLOAT_EQ(fBest, 0.25f);

        // The fluid test with its surface search: one shape walk and five
        // vertical segments, none of which crosses a plane, so none meets
        // a boundary and the search reports none.
        uint32_t const nFluid = eBspTree::s_nNodeVisits;
        mPlane surface{};
        EXPECT_EQ(tree.Contains(mOCS::Identity(), &sphere, across, &surface), 0);
        EXPECT_LE(eBspTree::s_nNodeVisits - nFluid, static_cast<uint32_t>(kNodes * 6));
    }
}

} // namespace
