#include "core/cSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace {

// The set deletes through the base pointer, so only a virtual destructor
// reaches the helper's own.
struct Helper {
    virtual ~Helper() = default;
};

struct Journal {
    std::vector<Helper const*> deleted;
};

struct CountedHelper : Helper {
    explicit CountedHelper(Journal* pJournal) : m_pJournal(pJournal) {}
    ~CountedHelper() override { m_pJournal->deleted.push_back(this); }
    Journal* m_pJournal;
};

// Nodes from the host heap, counting those not yet given back.
struct CountingAllocator {
    static inline int s_nLive = 0;
    void* Allocate(unsigned int nSize)
    {
        ++s_nLive;
        return std::malloc(nSize);
    }
    void Free(void* pNode)
    {
        --s_nLive;
        std::free(pNode);
    }
};

using CountedSet = cSet<Helper*, CountingAllocator, Helper*, cRedBlackTreeCompare>;
using HelperSet = cSet<Helper*, cRedBlackTreeAllocator, Helper*, cRedBlackTreeCompare>;

} // namespace

// Every object is deleted once, every node given back, and a node's object
// only after the objects of both its subtrees.
TEST(cSet, DestructionDeletesObjectsChildrenFirstAndFreesNodes)
{
    for (int nObjects : {0, 1, 2, 3, 10, 200}) {
        SCOPED_TRACE(nObjects);
        Journal journal;
        std::map<Helper const*, Helper const*> parentOf;
        {
            CountedSet set;
            std::vector<Helper*> helpers;
            for (int i = 0; i < nObjects; ++i) {
                helpers.push_back(new CountedHelper(&journal));
                ASSERT_NE(set.Add(helpers.back()), nullptr);
            }
            ASSERT_TRUE(set.Validate());
            ASSERT_EQ(CountingAllocator::s_nLive, nObjects);
            for (Helper* pHelper : helpers) {
                auto* pNode = set.Find(pHelper);
                parentOf[pHelper] = pNode->IsRoot() ? nullptr : pNode->GetParent()->m_value;
            }
        }
        EXPECT_EQ(CountingAllocator::s_nLive, 0);
        ASSERT_EQ(journal.deleted.size(), size_t(nObjects));
        EXPECT_EQ(std::set<Helper const*>(journal.deleted.begin(), journal.deleted.end()).size(), size_t(nObjects));
        // Walking the journal backwards, a parent always comes before its children.
        std::set<Helper const*> seen;
        for (auto it = journal.deleted.rbegin(); it != journal.deleted.rend(); ++it) {
            Helper const* pParent = parentOf.at(*it);
            EXPECT_TRUE(pParent == nullptr || seen.count(pParent)) << "deleted after its parent";
            seen.insert(*it);
        }
    }
}

// The set as it is used: helpers on the platform heap's nodes.
TEST(cSet, PlatformHeapNodesComeAndGo)
{
    Journal journal;
    {
        HelperSet set;
        for (int i = 0; i < 300; ++i)
            ASSERT_NE(set.Add(new CountedHelper(&journal)), nullptr);
        EXPECT_EQ(set.GetCount(), 300);
        EXPECT_TRUE(set.Validate());
    }
    EXPECT_EQ(journal.deleted.size(), 300u);
}
