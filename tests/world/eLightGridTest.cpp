#include "world/eLightGrid.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "math/mVec3.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

// Node words: a split on axis (0, 1, 2 = x, y, z) with its first child and
// its stored coordinate (world units times 7), or a leaf.
uint32_t Split(uint32_t nAxis, uint32_t nFirstChild, int16_t nCoordinate)
{
    return nAxis << 30 | nFirstChild << 16 | static_cast<uint16_t>(nCoordinate);
}
uint32_t Leaf(uint32_t nCount, uint32_t nFirstSample) { return 3u << 30 | nCount << 24 | nFirstSample; }

// Grid positions in whole world units (stored times 7, so they are exact).
eLightGridSample At(int x, int y, int z)
{
    return {{static_cast<int16_t>(x * 7), static_cast<int16_t>(y * 7), static_cast<int16_t>(z * 7)}, 0};
}

void Fill(eLightGrid& grid, std::initializer_list<uint32_t> nodes, std::initializer_list<eLightGridSample> samples)
{
    grid.m_nodes.SetSize(static_cast<int>(nodes.size()), eLightGridNode());
    int i = 0;
    for (uint32_t n : nodes)
        grid.m_nodes[i++].m_nWord = n;
    grid.m_samples.SetSize(static_cast<int>(samples.size()), eLightGridSample());
    i = 0;
    for (eLightGridSample const& s : samples)
        grid.m_samples[i++] = s;
}

// The search as a dynamic model makes it: limit 1024, nothing found yet.
std::pair<int, float> Nearest(eLightGrid const& grid, mVec3 const& p, float fLimit = 1024.0f, unsigned int nNode = 0)
{
    float fBest = fLimit;
    int nBest = -1;
    grid.Locate(nNode, p, &fBest, &nBest);
    return {nBest, fBest};
}

// Four leaves under three splits: x at 5, then y at 5 below it and z at 5
// above it.
//   leaf 3 (x < 5, y < 5):  0 (0, 0, 0), 1 (0, 0, 10)
//   leaf 4 (x < 5, y >= 5): 2 (0, 10, 0)
//   leaf 5 (x >= 5, z < 5): 3 (10, 0, 0), 4 (10, 10, 0)
//   leaf 6 (x >= 5, z >= 5): 5 (10, 10, 10)
class LightGridLocateTest : public testing::Test {
protected:
    void SetUp() override
    {
        Fill(m_grid,
             {Split(0, 1, 35), Split(1, 3, 35), Split(2, 5, 35), Leaf(2, 0), Leaf(1, 2), Leaf(2, 3), Leaf(1, 5)},
             {At(0, 0, 0), At(0, 0, 10), At(0, 10, 0), At(10, 0, 0), At(10, 10, 0), At(10, 10, 10)});
    }

    eLightGrid m_grid{nullptr};
};

TEST_F(LightGridLocateTest, FindsTheNearestSample)
{
    struct Case {
        mVec3 position;
        int nExpected;
        float fDistanceSquared;
    } const cases[] = {
        {{1, 1, 1}, 0, 3},
        {{0, 1, 9}, 1, 2},
        {{1, 9, 0}, 2, 2},
        // The near leaf's best (98) is beaten across the x split.
        {{4, 9, 9}, 5, 38},
        {{6, 1, 1}, 3, 18},
        {{9, 9, 1}, 4, 3},
        // Either side of the x split, close to it.
        {{4.5f, 0, 0}, 0, 20.25f},
        {{5.5f, 0, 0}, 3, 20.25f},
        {{40, 10, 10}, 5, 900},
        // Nothing within the limit of 1024 (a radius of 32).
        {{100, 100, 100}, -1, 1024},
        {{-33, 0, 0}, -1, 1024},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y << ", " << c.position.z);
        auto const [nSample, fBest] = Nearest(m_grid, c.position);
        EXPECT_EQ(nSample, c.nExpected);
        EXPECT_EQ(fBest, c.fDistanceSquared);
    }
}

// The pruned search answers as a scan of every sample does, within the
// limit and beyond it.
TEST_F(LightGridLocateTest, AgreesWithAFullScan)
{
    std::mt19937 random(442);
    std::uniform_real_distribution<float> coordinate(-25.0f, 35.0f);
    for (int i = 0; i < 2000; ++i) {
        mVec3 const p(coordinate(random), coordinate(random), coordinate(random));
        float fBest = 1024.0f;
        int nBest = -1;
        for (int s = 0; s < m_grid.m_samples.GetSize(); ++s) {
            float const dx = p.x - m_grid.m_samples[s].m_position[0] / 7.0f;
            float const dy = p.y - m_grid.m_samples[s].m_position[1] / 7.0f;
            float const dz = p.z - m_grid.m_samples[s].m_position[2] / 7.0f;
            float const d = dx * dx + dy * dy + dz * dz;
            if (d < fBest) {
                fBest = d;
                nBest = s;
            }
        }
        auto const [nSample, fFound] = Nearest(m_grid, p);
        ASSERT_EQ(nSample, nBest) << p.x << ", " << p.y << ", " << p.z;
        ASSERT_EQ(fFound, fBest);
    }
}

// A limit of 0 admits nothing, not even a sample at the very position; the
// sample index is left as the caller set it.
TEST_F(LightGridLocateTest, ALimitOfZeroFindsNothing)
{
    for (int nPreset : {-1, 4}) {
        float fBest = 0.0f;
        int nBest = nPreset;
        m_grid.Locate(0, mVec3(0, 0, 0), &fBest, &nBest);
        EXPECT_EQ(nBest, nPreset);
        EXPECT_EQ(fBest, 0.0f);
    }
}

// Equal distances keep the sample found first: in a leaf the earlier one;
// across a split the one on the position's side, which a position on the
// split's coordinate takes to be above it.
TEST_F(LightGridLocateTest, EqualDistancesKeepTheSampleFoundFirst)
{
    EXPECT_EQ(Nearest(m_grid, mVec3(0, 0, 5)).first, 0);
    EXPECT_EQ(Nearest(m_grid, mVec3(5, 0, 0)).first, 3);
}

// A search from another node stays in its subtree.
TEST_F(LightGridLocateTest, StartsAtTheGivenNode)
{
    EXPECT_EQ(Nearest(m_grid, mVec3(1, 1, 1), 1024.0f, 2), (std::pair<int, float>(3, 83.0f)));
    EXPECT_EQ(Nearest(m_grid, mVec3(1, 1, 1), 1024.0f, 4), (std::pair<int, float>(2, 83.0f)));
}

// The coordinate is a signed 16-bit value: -32768 is -4681.14 units. Both
// children hold a sample at the origin, so the one searched first (the
// position's side) is the answer.
TEST(LightGridLocate, TheLowestSplitCoordinate)
{
    eLightGrid grid(nullptr);
    Fill(grid, {Split(0, 1, -32768), Leaf(1, 0), Leaf(1, 1)}, {At(0, 0, 0), At(0, 0, 0)});
    EXPECT_EQ(Nearest(grid, mVec3(-4681.2f, 0, 0), 1e9f).first, 0);
    EXPECT_EQ(Nearest(grid, mVec3(-4681.1f, 0, 0), 1e9f).first, 1);
}

// A leaf holds up to 63 samples: all of them are searched, and the sample
// after them is not.
TEST(LightGridLocate, TheLargestLeaf)
{
    eLightGrid grid(nullptr);
    grid.m_nodes.SetSize(1, eLightGridNode{Leaf(63, 0)});
    grid.m_samples.SetSize(64, At(30, 0, 0));
    grid.m_samples[62] = At(1, 0, 0);
    grid.m_samples[63] = At(0, 0, 0);
    EXPECT_EQ(Nearest(grid, mVec3(0, 0, 0)).first, 62);
}

// Trees from damaged files: the search skips what lies outside the arrays
// and ends on cycles and on shared children, with an answer that is a
// sample of the grid or none.
TEST(LightGridLocate, DamagedTreesAnswerWithoutCrashing)
{
    struct Case {
        char const* pWhat;
        std::initializer_list<uint32_t> nodes;
        std::initializer_list<eLightGridSample> samples;
        unsigned int nStart;
        mVec3 position;
        int nExpected; // -2: any answer
    } const cases[] = {
        {"no nodes", {}, {At(0, 0, 0)}, 0, {0, 0, 0}, -1},
        {"start past the nodes", {Leaf(1, 0)}, {At(0, 0, 0)}, 1, {0, 0, 0}, -1},
        {"start far past the nodes", {Leaf(1, 0)}, {At(0, 0, 0)}, 0xFFFFFFFFu, {0, 0, 0}, -1},
        {"second child past the nodes", {Split(0, 1, 0), Leaf(1, 0)}, {At(0, 0, 0)}, 0, {1, 0, 0}, 0},
        {"both children past the nodes", {Split(1, 0x3FFF, 0)}, {At(0, 0, 0)}, 0, {0, 0, 0}, -1},
        {"a split its own child", {Split(0, 0, 0), Leaf(1, 0)}, {At(0, 0, 0)}, 0, {-1, 0, 0}, -2},
        {"a split its own second child", {Split(0, 1, 0), Split(2, 0, 0)}, {At(0, 0, 0)}, 0, {1, 0, 0}, -2},
        {"two splits in a cycle", {Split(0, 1, 0), Split(1, 0, 0), Leaf(1, 0)}, {At(0, 0, 0)}, 0, {1, 1, 0}, -2},
        {"leaf running past the samples", {Leaf(5, 1)}, {At(0, 0, 0), At(9, 0, 0), At(3, 0, 0)}, 0, {0, 0, 0}, 2},
        {"leaf far past the samples", {Leaf(63, 0xFFFFFF)}, {At(0, 0, 0)}, 0, {0, 0, 0}, -1},
        {"no samples", {Leaf(3, 0)}, {}, 0, {0, 0, 0}, -1},
        {"not a number",
         {Split(0, 1, 0), Leaf(1, 0), Leaf(1, 0)},
         {At(0, 0, 0)},
         0,
         {std::numeric_limits<float>::quiet_NaN(), 0, 0},
         -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        eLightGrid grid(nullptr);
        Fill(grid, c.nodes, c.samples);
        int const nSample = Nearest(grid, c.position, 1024.0f, c.nStart).first;
        if (c.nExpected == -2)
            EXPECT_TRUE(nSample >= -1 && nSample < grid.m_samples.GetSize()) << nSample;
        else
            EXPECT_EQ(nSample, c.nExpected);
    }
}

// Splits whose children overlap (node k's children are k + 1 and k + 2)
// would be searched exponentially often, each node reached along every path
// to it; the search enters no more nodes than the tree holds and ends at
// once.
TEST(LightGridLocate, SharedChildrenAreNotSearchedExponentially)
{
    constexpr int kNodes = 200;
    eLightGrid grid(nullptr);
    grid.m_nodes.SetSize(kNodes, eLightGridNode{Leaf(0, 0)});
    for (int k = 0; k < kNodes - 2; ++k)
        grid.m_nodes[k].m_nWord = Split(0, static_cast<uint32_t>(k + 1), 0);
    grid.m_samples.SetSize(1, At(30, 30, 30));
    // Half a unit from every split: both sides are always worth searching.
    EXPECT_EQ(Nearest(grid, mVec3(0.5f, 0, 0)).first, -1);
}

// ---------------------------------------------------------------------------
// The grid's block

class LightGridBlockTest : public testing::Test {
protected:
    // Stores bytes, then a marker block and the trailer.
    void Put(char const* pPath, BigEndianBytes bytes)
    {
        uint32_t const nAt = static_cast<uint32_t>(bytes.Size());
        m_disc.PutFile(pPath, bytes.BlockBegin(nAt + 12, kMarkerBlockVersion).BlockEnd().FileTrailer());
    }
    // Reads the grid; the marker block must follow whatever the outcome,
    // and a refused grid is not a damaged file.
    bool Read(eLightGrid& grid, char const* pPath)
    {
        cFile file;
        EXPECT_TRUE(file.Open(pPath));
        bool const bRead = grid.Read(file, &m_pool);
        ExpectMarkerBlock(file);
        EXPECT_FALSE(file.HasFailed());
        file.Close(false);
        return bRead;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"LightGridBlockTest", 256 * 1024, 0};
};

// A stored node: the kind, then a leaf's count and first sample or a
// split's child and coordinate, one word each.
struct StoredNode {
    uint32_t nKind;
    uint32_t nFirst;
    uint32_t nSecond;
};

// A grid block holding the nodes and the samples as stored, from offset 8
// of a file; the block ends after them.
BigEndianBytes GridFile(std::vector<StoredNode> const& nodes, std::vector<eLightGridSample> const& samples,
                        uint32_t nVersion = 2)
{
    uint32_t const nEnd = static_cast<uint32_t>(8 + 12 + 4 + 12 * nodes.size() + 4 + 12 * samples.size());
    BigEndianBytes b;
    b.FileHeader().BlockBegin(nEnd, nVersion).U32(static_cast<uint32_t>(nodes.size()));
    for (StoredNode const& n : nodes)
        b.U32(n.nKind).U32(n.nFirst).U32(n.nSecond);
    b.U32(static_cast<uint32_t>(samples.size()));
    for (eLightGridSample const& s : samples) {
        for (int16_t n : s.m_position)
            b.U16(static_cast<uint16_t>(n));
        b.U16(s.m_nColor >> 11).U16((s.m_nColor >> 5) & 0x3F).U16(s.m_nColor & 0x1F);
    }
    return b.BlockEnd();
}

// The sample of At with a colour.
eLightGridSample Colored(int x, int y, int z, uint16_t nColor)
{
    eLightGridSample s = At(x, y, z);
    s.m_nColor = nColor;
    return s;
}

TEST_F(LightGridBlockTest, AGridInBytes)
{
    // A split on y at -1 (stored -7) over a leaf of two samples and an
    // empty leaf.
    std::vector<StoredNode> const nodes = {{1, 1, 0xFFFFFFF9u}, {3, 2, 0}, {3, 0, 2}};
    std::vector<eLightGridSample> const samples = {Colored(1, -2, 3, 0xF800), Colored(-4, 5, -6, 0x07FF)};
    BigEndianBytes const expected = GridFile(nodes, samples);

    eLightGrid grid(nullptr);
    Fill(grid, {Split(1, 1, -7), Leaf(2, 0), Leaf(0, 2)}, {samples[0], samples[1]});
    {
        cFile file;
        ASSERT_TRUE(file.Create("g.bin"));
        grid.Write(file);
        file.Close(false);
    }
    std::vector<uint8_t> const written = m_disc.GetFile("g.bin");
    ASSERT_GE(written.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + static_cast<long>(expected.Size())),
              expected.Get());

    Put("in.bin", expected);
    eLightGrid read(nullptr);
    ASSERT_TRUE(Read(read, "in.bin"));
    ASSERT_EQ(read.m_nodes.GetSize(), 3);
    EXPECT_EQ(read.m_nodes[0].m_nWord, Split(1, 1, -7));
    EXPECT_EQ(read.m_nodes[1].m_nWord, Leaf(2, 0));
    EXPECT_EQ(read.m_nodes[2].m_nWord, Leaf(0, 2));
    ASSERT_EQ(read.m_samples.GetSize(), 2);
    EXPECT_EQ(read.m_samples[1].m_position[2], -42);
    EXPECT_EQ(read.m_samples[1].m_nColor, 0x07FF);
    EXPECT_EQ(Nearest(read, mVec3(1, -2, 3)).first, 0);
}

// Grids come from files: a value too wide for its field, a child pair past
// the nodes, a leaf past the samples or a cycle of splits fails the block
// and leaves the grid empty; the file stays readable after it.
TEST_F(LightGridBlockTest, DamagedGridsFail)
{
    std::vector<eLightGridSample> const three = {At(0, 0, 0), At(1, 0, 0), At(2, 0, 0)};
    struct Case {
        char const* pWhat;
        std::vector<StoredNode> nodes;
        std::vector<eLightGridSample> samples;
        bool bSound;
    } const cases[] = {
        {"sound", {{0, 1, 7}, {3, 2, 0}, {3, 1, 2}}, three, true},
        {"no nodes, no samples", {}, {}, true},
        {"children shared by two splits", {{0, 1, 0}, {1, 2, 0}, {3, 3, 0}, {3, 0, 0}}, three, true},
        {"lowest and highest split", {{2, 1, 0xFFFF8000u}, {1, 2, 32767}, {3, 0, 0}, {3, 3, 0}}, three, true},
        {"a leaf ending at the last sample", {{3, 3, 0}}, three, true},
        {"an unreached node past the arrays", {{3, 1, 0}, {3, 63, 0xFFFFFF}}, three, false},
        {"kind 4", {{4, 0, 0}}, three, false},
        {"kind far over 3", {{0x80000003u, 1, 0}}, three, false},
        {"child 16384", {{0, 16384, 0}}, three, false},
        {"split 32768", {{0, 1, 32768}, {3, 0, 0}, {3, 0, 0}}, three, false},
        {"split -32769", {{0, 1, 0xFFFF7FFFu}, {3, 0, 0}, {3, 0, 0}}, three, false},
        {"count 64", {{3, 64, 0}}, three, false},
        {"first sample 2^24", {{3, 0, 0x1000000}}, three, false},
        {"child pair past the nodes", {{0, 1, 0}, {3, 1, 0}}, three, false},
        {"child far past the nodes", {{1, 16383, 0}}, three, false},
        {"leaf past the samples", {{3, 3, 1}}, three, false},
        {"first sample past the samples", {{3, 0, 4}}, three, false},
        {"a split its own child", {{0, 0, 0}, {3, 1, 0}}, three, false},
        {"a cycle of splits", {{0, 1, 0}, {1, 0, 0}, {3, 1, 0}}, three, false},
        {"a deeper cycle", {{0, 1, 0}, {3, 1, 0}, {2, 3, 0}, {3, 1, 0}, {0, 0, 0}}, three, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Put("d.bin", GridFile(c.nodes, c.samples));
        eLightGrid grid(nullptr);
        EXPECT_EQ(Read(grid, "d.bin"), c.bSound);
        EXPECT_EQ(grid.m_nodes.GetSize(), c.bSound ? static_cast<int>(c.nodes.size()) : 0);
        EXPECT_EQ(grid.m_samples.GetSize(), c.bSound ? static_cast<int>(c.samples.size()) : 0);
        Nearest(grid, mVec3(0.5f, 0.5f, 0.5f));
    }
    // Only version 2 is read.
    for (uint32_t nVersion : {1u, 3u}) {
        Put("v.bin", GridFile({{3, 1, 0}}, {At(0, 0, 0)}, nVersion));
        eLightGrid grid(nullptr);
        EXPECT_FALSE(Read(grid, "v.bin"));
    }
}

} // namespace
