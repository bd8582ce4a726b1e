/*
 * Checks that cPtr is a plain handle whose copies leave the object alone, while a set holding such
 * handles deletes the objects when it is destroyed. Handles order and compare by address, which is
 * what lets the set find an object and refuse a second handle to it.
 */
#include "core/cPtr.h"

#include "core/cRedBlackTree.h"
#include "core/cSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Records its own address on destruction, so a double delete would show up as a repeated entry.
struct Counted {
    explicit Counted(std::vector<Counted const*>* pDeleted) : m_pDeleted(pDeleted) {}
    virtual ~Counted() { m_pDeleted->push_back(this); }
    std::vector<Counted const*>* m_pDeleted;
};

using CountedSet = cSet<cPtr<Counted>, cRedBlackTreeAllocator, cPtr<Counted>, cRedBlackTreeCompare>;

} // namespace

// Copies of a cPtr share the object and never delete it; the set that holds
// them deletes each object exactly once when it goes.
TEST(cPtr, TheOwningSetDeletesEachObjectOnce)
{
    // Declared outside the inner block because the destructors append to it while the set is being
    // destroyed.
    std::vector<Counted const*> deleted;
    std::vector<Counted*> objects;
    {
        CountedSet set;
        for (int i = 0; i < 8; ++i) {
            objects.push_back(new Counted(&deleted));
            cPtr<Counted> const p(objects.back());
            cPtr<Counted> const copy = p;
            EXPECT_EQ(copy.Get(), objects.back());
            EXPECT_EQ(&*copy, objects.back());
            ASSERT_NE(set.Add(copy), nullptr);
            EXPECT_EQ(set.Add(p), nullptr) << "the same object twice";
        }
        EXPECT_TRUE(set.Validate());
        EXPECT_EQ(set.GetCount(), 8);
        EXPECT_NE(set.Find(cPtr<Counted>(objects[3])), nullptr);
        EXPECT_TRUE(deleted.empty());
    }
    ASSERT_EQ(deleted.size(), objects.size());
    // These pointers now dangle; only their values are compared.
    for (Counted* p : objects)
        EXPECT_EQ(std::count(deleted.begin(), deleted.end(), p), 1);
}

TEST(cPtr, OrdersAndComparesByAddress)
{
    int values[2] = {0, 0};
    // Taking both addresses from one array guarantees that a orders before b.
    cPtr<int> const a(&values[0]), b(&values[1]), none;
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < cPtr<int>(&values[0]));
    EXPECT_TRUE(a == cPtr<int>(&values[0]));
    EXPECT_FALSE(a == b);
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_TRUE(none < a);
}
