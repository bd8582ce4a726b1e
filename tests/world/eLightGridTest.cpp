#include "world/eLightGrid.h"

#include "math/mVec3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <utility>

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

} // namespace
