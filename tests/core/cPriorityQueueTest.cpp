#include "core/cPriorityQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

// Shaped like the polytope expansion's face entries: a face and its distance.
struct Face {
    float fDistance;
    int nFace;
    bool operator<(Face const& other) const { return fDistance < other.fDistance; }
};

template <int N>
using FaceQueue = cPriorityQueue<Face, N, cPriorityQueueCompare>;

// Every entry orders no earlier than its parent.
template <int N>
::testing::AssertionResult IsHeap(FaceQueue<N> const& queue)
{
    for (int i = 1; i < queue.GetCount(); ++i)
        if (queue[i] < queue[(i - 1) / 2])
            return ::testing::AssertionFailure() << "entry " << i << " before its parent";
    return ::testing::AssertionSuccess();
}

template <int N>
std::vector<int> Faces(FaceQueue<N> const& queue)
{
    std::vector<int> faces;
    for (int i = 0; i < queue.GetCount(); ++i)
        faces.push_back(queue[i].nFace);
    std::sort(faces.begin(), faces.end());
    return faces;
}

} // namespace

TEST(cPriorityQueue, SmallestKeyComesFirst)
{
    FaceQueue<8> queue;
    EXPECT_EQ(queue.GetCount(), 0);
    for (float fKey : {5.0f, 3.0f, 8.0f})
        ASSERT_TRUE(queue.Push({fKey, static_cast<int>(fKey)}));
    EXPECT_EQ(queue.GetCount(), 3);
    EXPECT_EQ(queue[0].fDistance, 3.0f);
    EXPECT_TRUE(IsHeap(queue));
}

// Only a strictly nearer entry passes its parent: of two equal distances the
// one pushed first stays on top.
TEST(cPriorityQueue, EqualKeysDoNotPassEachOther)
{
    FaceQueue<8> queue;
    queue.Push({2.0f, 1});
    queue.Push({2.0f, 2});
    queue.Push({2.0f, 3});
    EXPECT_EQ(queue[0].nFace, 1);
    EXPECT_EQ(queue[1].nFace, 2);
    EXPECT_EQ(queue[2].nFace, 3);
}

TEST(cPriorityQueue, KeepsHeapOrderUnderRandomPushes)
{
    for (unsigned nSeed : {1u, 2u, 3u}) {
        SCOPED_TRACE(nSeed);
        std::mt19937 rng(nSeed);
        // Few distinct keys, so that ties are common.
        std::uniform_int_distribution<int> key(0, 50);
        FaceQueue<1000> queue;
        float fSmallest = 1e9f;
        for (int i = 0; i < 1000; ++i) {
            float const fKey = key(rng) * 0.25f;
            fSmallest = std::min(fSmallest, fKey);
            ASSERT_TRUE(queue.Push({fKey, i}));
            ASSERT_EQ(queue[0].fDistance, fSmallest);
        }
        EXPECT_TRUE(IsHeap(queue));
        std::vector<int> expected(1000);
        for (int i = 0; i < 1000; ++i)
            expected[i] = i;
        EXPECT_EQ(Faces(queue), expected);
    }
}

// A push onto a full queue must not write past the elements (the count lies
// right behind them): it is refused and the queue stays as it was.
TEST(cPriorityQueue, RefusesPushOntoFullQueue)
{
    FaceQueue<4> queue;
    for (float fKey : {4.0f, 3.0f, 2.0f, 1.0f})
        ASSERT_TRUE(queue.Push({fKey, static_cast<int>(fKey)}));
    EXPECT_FALSE(queue.Push({0.0f, 0}));
    EXPECT_EQ(queue.GetCount(), 4);
    EXPECT_EQ(queue[0].nFace, 1);
    EXPECT_TRUE(IsHeap(queue));
    EXPECT_EQ(Faces(queue), (std::vector<int>{1, 2, 3, 4}));
}

// Pops come out nearest first, whatever the order of the pushes, with pushes
// and pops mixed, and the queue can be emptied and filled again.
TEST(cPriorityQueue, PopsComeOutInOrder)
{
    for (unsigned nSeed : {4u, 5u}) {
        SCOPED_TRACE(nSeed);
        std::mt19937 rng(nSeed);
        std::uniform_int_distribution<int> key(0, 40);
        FaceQueue<1000> queue;
        std::multiset<float> oracle;
        for (int i = 0; i < 3000; ++i) {
            if (oracle.empty() || rng() % 3 != 0) {
                if (queue.GetCount() == 1000)
                    continue;
                float const fKey = key(rng) * 0.5f;
                ASSERT_TRUE(queue.Push({fKey, i}));
                oracle.insert(fKey);
            } else {
                Face top{};
                ASSERT_TRUE(queue.Pop(&top));
                ASSERT_EQ(top.fDistance, *oracle.begin());
                oracle.erase(oracle.begin());
            }
            ASSERT_TRUE(IsHeap(queue));
        }
        float fLast = -1.0f;
        Face top{};
        while (queue.Pop(&top)) {
            ASSERT_GE(top.fDistance, fLast);
            fLast = top.fDistance;
        }
        EXPECT_EQ(queue.GetCount(), 0);
    }
    FaceQueue<4> queue;
    Face untouched{7.0f, 7};
    EXPECT_FALSE(queue.Pop(&untouched));
    EXPECT_EQ(untouched.nFace, 7);
    queue.Push({1.0f, 1});
    queue.Push({2.0f, 2});
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Pop(&untouched));
}

// The sift-down among equal distances: the last entry moves down only past
// a strictly nearer child, and of two equal children the left one rises.
// Which face comes out next shows both.
TEST(cPriorityQueue, PopSiftsThroughTheLeftChildOnTiesAndOnlyPastNearer)
{
    struct Case {
        std::vector<Face> pushes;
        std::vector<int> order;
    };
    Case const cases[] = {
        // Heap [1, 2b, 2c, 3]: after the top, 2b and 2c tie: the left one (b) rises.
        {{{1, 1}, {2, 2}, {2, 3}, {3, 4}}, {1, 2, 3, 4}},
        // Heap [1, 2b, 3, 2d]: the last entry d ties with b and stays on top.
        {{{1, 1}, {2, 2}, {3, 3}, {2, 4}}, {1, 4, 2, 3}},
    };
    for (Case const& c : cases) {
        FaceQueue<8> queue;
        for (Face const& face : c.pushes)
            queue.Push(face);
        std::vector<int> order;
        Face top{};
        while (queue.Pop(&top))
            order.push_back(top.nFace);
        EXPECT_EQ(order, c.order);
    }
}
