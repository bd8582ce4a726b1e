#include "core/cRedBlackTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using IntNode = cRedBlackTreeNode<int>;
template <class TAllocator>
using IntTreeT = cRedBlackTree<int, TAllocator, int, cRedBlackTreeCompare>;
using IntTree = IntTreeT<cFixedSizeAllocator<IntNode, 200>>;

// A tree drawing its nodes from a caller-given block of nCapacity slots.
struct BlockTree {
    explicit BlockTree(int nCapacity) : m_nodes(nCapacity)
    {
        m_tree.GetAllocator().SetBlock(m_nodes.data(), nCapacity);
    }
    std::vector<IntNode> m_nodes;
    IntTreeT<cFixedSizeAllocatorBase<IntNode>> m_tree;
};

// The subtree as text, "value colour(left,right)", checking every parent link on the way.
std::string Shape(IntNode const* pNode)
{
    if (!pNode)
        return "";
    std::string text = std::to_string(pNode->m_value) + (pNode->IsRed() ? "R" : "B");
    if (!pNode->GetLeftChild() && !pNode->GetRightChild())
        return text;
    for (IntNode const* pChild : {pNode->GetLeftChild(), pNode->GetRightChild()})
        if (pChild && pChild->GetParent() != pNode)
            return text + "<broken link>";
    return text + "(" + Shape(pNode->GetLeftChild()) + "," + Shape(pNode->GetRightChild()) + ")";
}

template <class TTree>
void InsertAll(TTree& tree, std::vector<int> const& values)
{
    for (int nValue : values)
        tree.Insert(nValue, false, false);
}

} // namespace

// Each case drives one path of the rebalancing; the shapes are what any
// red-black insertion in that order gives.
TEST(cRedBlackTree, InsertRebalancesToKnownShapes)
{
    struct Case {
        std::vector<int> values;
        char const* shape;
    };
    Case const cases[] = {
        {{1}, "1B"},
        {{1, 2, 3}, "2B(1R,3R)"},         // right-right: one rotation at the grandparent
        {{3, 2, 1}, "2B(1R,3R)"},         // left-left
        {{1, 3, 2}, "2B(1R,3R)"},         // right-left: rotate at the parent first
        {{3, 1, 2}, "2B(1R,3R)"},         // left-right
        {{2, 1, 3, 4}, "2B(1B,3B(,4R))"}, // red uncle: recolour, root stays black
        {{4, 2, 6, 1, 3, 5, 7}, "4B(2B(1R,3R),6B(5R,7R))"},
        {{1, 2, 3, 4, 5}, "2B(1B,4B(3R,5R))"}, // recolour, then rotate below the root
        {{1, 2, 3, 4, 5, 6, 7, 8}, "4B(2R(1B,3B),6R(5B,7B(,8R)))"},
    };
    for (Case const& c : cases) {
        IntTree tree;
        InsertAll(tree, c.values);
        EXPECT_EQ(Shape(tree.GetRoot()), c.shape);
        EXPECT_TRUE(tree.Validate());
        EXPECT_EQ(tree.GetCount(), static_cast<int>(c.values.size()));
    }
}

// Random, rising, falling and zigzag orders, with repeats, against std::set.
TEST(cRedBlackTree, KeepsInvariantsAfterRandomInserts)
{
    struct Case {
        char const* name;
        std::function<int(int, std::mt19937&)> value;
    };
    Case const cases[] = {
        {"random, many repeats", [](int, std::mt19937& rng) { return int(rng() % 300); }},
        {"random, wide", [](int, std::mt19937& rng) { return int(rng() % 100000) - 50000; }},
        {"rising", [](int i, std::mt19937&) { return i; }},
        {"falling", [](int i, std::mt19937&) { return -i; }},
        {"zigzag", [](int i, std::mt19937&) { return i % 2 ? i : 100000 - i; }},
    };
    for (Case const& c : cases) {
        for (unsigned nSeed : {7u, 8u}) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(nSeed));
            std::mt19937 rng(nSeed);
            auto pTree = std::make_unique<BlockTree>(1000);
            auto& tree = pTree->m_tree;
            std::set<int> oracle;
            for (int i = 0; i < 1000; ++i) {
                int const nValue = c.value(i, rng);
                bool const bStored = oracle.count(nValue) != 0;
                // Mix the entry points: they share the walk and the rebalancing.
                IntNode* const pStored = tree.Find(nValue);
                ASSERT_EQ(pStored != nullptr, bStored);
                IntNode* pNode = nullptr;
                bool const bReturnExisting = rng() % 2;
                if (bReturnExisting)
                    pNode = tree.Insert(nValue, false, true);
                else
                    pNode = rng() % 2 ? tree.Add(nValue) : tree.Insert(nValue, false, false);
                if (bStored) {
                    ASSERT_EQ(pNode, bReturnExisting ? pStored : nullptr);
                } else {
                    ASSERT_NE(pNode, nullptr);
                    ASSERT_EQ(pNode->m_value, nValue);
                }
                oracle.insert(nValue);
                ASSERT_TRUE(tree.Validate()) << "after inserting " << nValue;
            }
            ASSERT_EQ(tree.GetCount(), static_cast<int>(oracle.size()));
            for (int nValue : oracle) {
                IntNode* pFound = tree.Find(nValue);
                ASSERT_NE(pFound, nullptr) << nValue;
                EXPECT_EQ(pFound->m_value, nValue);
            }
            EXPECT_EQ(tree.Find(*oracle.begin() - 1), nullptr);
            EXPECT_EQ(tree.Find(*oracle.rbegin() + 1), nullptr);
        }
    }
}

// An equal value (same key, other payload) under each combination of flags.
TEST(cRedBlackTree, InsertOfEqualValueFollowsTheFlags)
{
    struct Entry {
        int nKey;
        int nPayload;
        bool operator<(Entry const& other) const { return nKey < other.nKey; }
    };
    using EntryNode = cRedBlackTreeNode<Entry>;
    using EntryTree = cRedBlackTree<Entry, cFixedSizeAllocator<EntryNode, 200>, Entry, cRedBlackTreeCompare>;

    struct Case {
        bool bReplace;
        bool bReturnExisting;
        bool bReturnsNode;
        int nPayloadAfter;
    };
    Case const cases[] = {
        {false, false, false, 0},
        {true, false, true, 1},
        {false, true, true, 0},
        {true, true, true, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "replace " << c.bReplace << " existing " << c.bReturnExisting);
        EntryTree tree;
        for (int i = 0; i < 10; ++i)
            tree.Add({i, 0});
        EntryNode* pStored = tree.Find({7, -1});
        ASSERT_NE(pStored, nullptr);
        EntryNode* pRoot = tree.GetRoot();

        bool bAdded = true;
        EntryNode* pResult = tree.InsertNode({7, 1}, c.bReplace, c.bReturnExisting, &bAdded);
        EXPECT_FALSE(bAdded);
        EXPECT_EQ(pResult, c.bReturnsNode ? pStored : nullptr);
        EXPECT_EQ(tree.Insert({7, 1}, c.bReplace, c.bReturnExisting), pResult);
        EXPECT_EQ(pStored->m_value.nPayload, c.nPayloadAfter);
        EXPECT_EQ(tree.GetCount(), 10);
        EXPECT_EQ(tree.GetRoot(), pRoot);
        EXPECT_TRUE(tree.Validate());
    }
}

// The allocator runs dry: Insert gives null and the tree, count included,
// stays as it was; values already stored can still be looked up through it.
TEST(cRedBlackTree, FailedAllocationLeavesTreeAsItWas)
{
    IntTree tree;
    for (int i = 0; i < 200; ++i)
        ASSERT_NE(tree.Add(i * 2), nullptr);
    std::string const shape = Shape(tree.GetRoot());

    EXPECT_EQ(tree.Insert(-1, false, false), nullptr);
    EXPECT_EQ(tree.Add(401), nullptr);
    bool bAdded = true;
    EXPECT_EQ(tree.InsertNode(77, true, true, &bAdded), nullptr);
    EXPECT_FALSE(bAdded);
    EXPECT_EQ(tree.GetCount(), 200);
    EXPECT_EQ(Shape(tree.GetRoot()), shape);
    EXPECT_TRUE(tree.Validate());
    EXPECT_EQ(tree.Find(77), nullptr);
    EXPECT_EQ(tree.Insert(100, false, true), tree.Find(100));

    // With no storage at all the tree stays empty.
    BlockTree empty(0);
    EXPECT_EQ(empty.m_tree.Insert(1, false, false), nullptr);
    EXPECT_EQ(empty.m_tree.GetRoot(), nullptr);
    EXPECT_EQ(empty.m_tree.GetCount(), 0);
    EXPECT_TRUE(empty.m_tree.Validate());
}

// Rotations move links only: colours stay with their nodes, the parent's
// child (or the root) follows, and a rotation undoes its mirror.
TEST(cRedBlackTree, RotationsKeepColoursAndLinks)
{
    struct Case {
        int nAt;
        bool bLeft;
        char const* shape;
    };
    Case const cases[] = {
        {4, true, "6B(4B(2B(1R,3R),5R),7R)"},                                               // at the root
        {4, false, "2B(1R,4B(3R,6B(5R,7R)))"},    {2, false, "4B(1R(,2B(,3R)),6B(5R,7R))"}, // at a left child
        {6, true, "4B(2B(1R,3R),7R(6B(5R,),))"},                                            // at a right child
        {6, false, "4B(2B(1R,3R),5R(,6B(,7R)))"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.nAt << (c.bLeft ? " left" : " right"));
        IntTree tree;
        InsertAll(tree, {4, 2, 6, 1, 3, 5, 7});
        std::string const before = Shape(tree.GetRoot());
        IntNode* pAt = tree.Find(c.nAt);
        c.bLeft ? tree.RotateLeft(pAt) : tree.RotateRight(pAt);
        EXPECT_EQ(Shape(tree.GetRoot()), c.shape);
        EXPECT_TRUE(tree.GetRoot()->IsRoot());

        IntNode* pRisen = pAt->GetParent();
        ASSERT_NE(pRisen, nullptr);
        EXPECT_TRUE(c.bLeft ? pAt->IsLeftChild() : pAt->IsRightChild());
        c.bLeft ? tree.RotateRight(pRisen) : tree.RotateLeft(pRisen);
        EXPECT_EQ(Shape(tree.GetRoot()), before);
        EXPECT_TRUE(tree.Validate());
    }
}

TEST(cRedBlackTree, IteratorsReachTheStoredValue)
{
    IntTree tree;
    InsertAll(tree, {5, 1, 9});
    IntTree::cIterator it = tree.Find(9);
    EXPECT_EQ(*it, 9);
    it = tree.Insert(3, false, true);
    EXPECT_EQ(*it, 3);
    EXPECT_TRUE(IntTree::cConstIterator(tree.Find(1)).IsValid());
    EXPECT_FALSE(IntTree::cConstIterator(tree.Find(2)).IsValid());
}

// The validator must see each kind of damage on its own, or a passing
// Validate proves nothing. The fixture is valid until a case damages it.
struct SevenTree {
    SevenTree() { InsertAll(m_tree, {4, 2, 6, 1, 3, 5, 7}); }
    IntNode* At(int nValue) { return m_tree.Find(nValue); }
    IntTree m_tree;
};

TEST(cRedBlackTree, ValidateSeesEachKindOfDamage)
{
    {
        SevenTree fixture;
        ASSERT_EQ(Shape(fixture.m_tree.GetRoot()), "4B(2B(1R,3R),6B(5R,7R))");
        ASSERT_TRUE(fixture.m_tree.Validate());
    }
    struct Case {
        char const* name;
        std::function<void(SevenTree&)> damage;
    };
    Case const cases[] = {
        {"red root", [](SevenTree& f) { f.At(4)->SetRed(); }},
        // 2 and 6 red: every path still holds two black nodes, only red meets red.
        {"red child of a red node",
         [](SevenTree& f) {
             f.At(2)->SetRed();
             f.At(6)->SetRed();
         }},
        {"unequal black paths", [](SevenTree& f) { f.At(1)->SetBlack(); }},
        {"values out of order",
         [](SevenTree& f) {
             f.At(1)->m_value = 3;
             f.At(3)->m_value = 1;
         }},
        {"equal values", [](SevenTree& f) { f.At(5)->m_value = 6; }},
        {"parent link astray", [](SevenTree& f) { f.At(5)->SetParent(f.At(2)); }},
        {"root with a parent", [](SevenTree& f) { f.At(4)->SetParent(f.At(7)); }},
        {"cycle", [](SevenTree& f) { f.At(7)->m_pRight = f.At(6); }},
        // 5 and 7 cut off, 6 made red so that the black paths still agree.
        {"nodes lost",
         [](SevenTree& f) {
             IntNode* pSix = f.At(6);
             pSix->m_pLeft = pSix->m_pRight = nullptr;
             pSix->SetRed();
         }},
    };
    for (Case const& c : cases) {
        SevenTree fixture;
        c.damage(fixture);
        EXPECT_FALSE(fixture.m_tree.Validate()) << c.name;
    }
}

TEST(cFixedSizeAllocator, HandsOutTheBlockInOrderThenNull)
{
    IntNode nodes[2];
    cFixedSizeAllocatorBase<IntNode> allocator;
    allocator.SetBlock(nodes, 2);
    EXPECT_EQ(allocator.Allocate(sizeof(IntNode)), &nodes[0]);
    EXPECT_EQ(allocator.Allocate(sizeof(IntNode)), &nodes[1]);
    EXPECT_EQ(allocator.Allocate(sizeof(IntNode)), nullptr);
}

// Nodes given back wait until the block is used up, then come back last first.
TEST(cFixedSizeAllocator, ReusesGivenBackNodesAfterTheBlock)
{
    IntNode nodes[3];
    cFixedSizeAllocatorBase<IntNode> allocator;
    allocator.SetBlock(nodes, 3);
    void* pFirst = allocator.Allocate(sizeof(IntNode));
    allocator.Free(pFirst);
    EXPECT_EQ(allocator.Allocate(sizeof(IntNode)), &nodes[1]);
    EXPECT_EQ(allocator.Allocate(sizeof(IntNode)), &nodes[2]);
    allocator.Free(&nodes[2]);
    EXPECT_EQ(allocator.Allocate(sizeof(IntNode)), &nodes[2]);
    EXPECT_EQ(allocator.Allocate(sizeof(IntNode)), &nodes[0]);
    EXPECT_EQ(allocator.Allocate(sizeof(IntNode)), nullptr);
}

// Random inserts and removals against std::set, on the 200-node pool the
// polytope expansion uses: the tree stays valid after every removal, the
// pool keeps supplying nodes as long as fewer than 200 are in the tree, and
// removing never moves another value (callers keep pointers to values).
TEST(cRedBlackTree, RandomRemovalsKeepTheTreeValidAndReuseItsNodes)
{
    for (unsigned nSeed : {3u, 4u, 5u}) {
        SCOPED_TRACE(nSeed);
        std::mt19937 rng(nSeed);
        IntTree tree;
        std::set<int> oracle;
        std::vector<std::pair<int, IntNode*>> held;
        for (int nStep = 0; nStep < 4000; ++nStep) {
            // Grow towards the pool's size, then hover around it.
            bool const bInsert = oracle.empty() || (rng() % 100) < (oracle.size() < 190 ? 60u : 45u);
            if (bInsert) {
                int const nValue = int(rng() % 500);
                IntNode* pNode = tree.Add(nValue);
                if (oracle.count(nValue)) {
                    ASSERT_EQ(pNode, nullptr);
                } else if (oracle.size() < 200) {
                    ASSERT_NE(pNode, nullptr) << "pool ran dry with " << oracle.size() << " nodes in the tree";
                    oracle.insert(nValue);
                    held.push_back({nValue, pNode});
                } else {
                    ASSERT_EQ(pNode, nullptr);
                }
            } else {
                size_t const nPick = rng() % held.size();
                IntNode* pNode = tree.Find(held[nPick].first);
                ASSERT_EQ(pNode, held[nPick].second);
                tree.Remove(pNode);
                oracle.erase(held[nPick].first);
                held[nPick] = held.back();
                held.pop_back();
            }
            ASSERT_TRUE(tree.Validate()) << "step " << nStep;
            ASSERT_EQ(tree.GetCount(), static_cast<int>(oracle.size()));
        }
        for (auto const& [nValue, pNode] : held) {
            ASSERT_EQ(tree.Find(nValue), pNode);
            EXPECT_EQ(pNode->m_value, nValue);
        }
        for (int nValue = 0; nValue < 500; ++nValue)
            ASSERT_EQ(tree.Find(nValue) != nullptr, oracle.count(nValue) != 0) << nValue;
    }
}

// Removing each node of a full tree in turn, in every position (root, inner,
// leaf, with one or two children), leaves a valid tree of the rest.
TEST(cRedBlackTree, RemovesEveryPosition)
{
    for (int nRemoved = 1; nRemoved <= 15; ++nRemoved) {
        SCOPED_TRACE(nRemoved);
        IntTree tree;
        InsertAll(tree, {8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15});
        tree.Remove(tree.Find(nRemoved));
        EXPECT_TRUE(tree.Validate());
        EXPECT_EQ(tree.GetCount(), 14);
        for (int nValue = 1; nValue <= 15; ++nValue)
            EXPECT_EQ(tree.Find(nValue) != nullptr, nValue != nRemoved) << nValue;
    }
    IntTree single;
    single.Remove(single.Add(1));
    EXPECT_EQ(single.GetRoot(), nullptr);
    EXPECT_EQ(single.GetCount(), 0);
    EXPECT_TRUE(single.Validate());
}

// Emptying gives every node back: a full pool emptied holds 200 again, and
// each value is seen once on the way.
TEST(cRedBlackTree, RemoveAllGivesEveryNodeBack)
{
    IntTree tree;
    for (int nRound = 0; nRound < 3; ++nRound) {
        for (int i = 0; i < 200; ++i)
            ASSERT_NE(tree.Add(i * 7 % 200 + nRound), nullptr) << "round " << nRound << " value " << i;
        ASSERT_EQ(tree.Add(1000), nullptr);
        std::vector<int> seen;
        tree.RemoveAll([&](int& nValue) { seen.push_back(nValue); });
        EXPECT_EQ(tree.GetCount(), 0);
        EXPECT_EQ(tree.GetRoot(), nullptr);
        EXPECT_TRUE(tree.Validate());
        std::sort(seen.begin(), seen.end());
        ASSERT_EQ(seen.size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(seen[i], i + nRound);
    }
    tree.RemoveAll();
    EXPECT_EQ(tree.GetCount(), 0);
}
