/*
 * Checks how an ignore list answers for a geometry that may hang below others. The fixture links
 * three models into a parent chain and keeps a fourth apart; each test fills a fresh list with Add
 * and then queries it through IsGeomIgnored, whose answer depends on entry order, attachment and
 * the out pointer.
 */
#include "physics/dynamics/eCollisionIgnore.h"

#include "models/eDynamicModel.h"

#include <gtest/gtest.h>

namespace {

// A chain top <- middle <- bottom and an unrelated model.
class CollisionIgnoreTest : public ::testing::Test {
protected:
    CollisionIgnoreTest()
    {
        m_middle.m_localFrame = mOCS::Identity();
        m_bottom.m_localFrame = mOCS::Identity();
        m_top.AddChild(&m_middle, -1);
        m_middle.AddChild(&m_bottom, -1);
    }
    ~CollisionIgnoreTest() override
    {
        // Runs before the members are destroyed, so the links are undone while all the models
        // still exist.
        m_bottom.Detach();
        m_middle.Detach();
    }

    eDynamicModel m_top{nullptr};
    eDynamicModel m_middle{nullptr};
    eDynamicModel m_bottom{nullptr};
    eDynamicModel m_other{nullptr};
};

} // namespace

TEST_F(CollisionIgnoreTest, FirstMatchingEntryDecides)
{
    struct Case {
        char const* pName;
        std::vector<eCollisionIgnore::eEntry> entries;
        eDynamicGeom const* pAsked;
        bool bIgnored;
        // A single-shape match returns false and gives its index here; -1 means no shape was
        // singled out. In the last case m_middle's entry covers m_bottom, so 3 is reported and the
        // later whole entry is not used.
        int nShape;
    } const cases[] = {
        {"empty list", {}, &m_bottom, false, -1},
        {"the geometry itself", {{&m_bottom, -1, false}}, &m_bottom, true, -1},
        {"its grandparent with attachments", {{&m_top, -1, true}}, &m_bottom, true, -1},
        {"its grandparent alone", {{&m_top, -1, false}}, &m_bottom, false, -1},
        {"a child does not cover its parent", {{&m_bottom, -1, true}}, &m_middle, false, -1},
        {"an unrelated entry, then a match", {{&m_other, -1, true}, {&m_middle, -1, true}}, &m_bottom, true, -1},
        {"one shape", {{&m_bottom, 2, true}}, &m_bottom, false, 2},
        {"one shape decides before a whole match", {{&m_middle, 3, true}, {&m_bottom, -1, true}}, &m_bottom, false, 3},
    };
    for (Case const& c : cases) {
        eCollisionIgnore ignore;
        for (eCollisionIgnore::eEntry const& e : c.entries)
            ASSERT_TRUE(ignore.Add(e.m_pGeom, e.m_nShape, e.m_bIncludeAttached));
        // No case expects 99, so a query that left the out value unwritten would fail, even with
        // an empty list.
        int nShape = 99;
        EXPECT_EQ(ignore.IsGeomIgnored(c.pAsked, &nShape), c.bIgnored) << c.pName;
        EXPECT_EQ(nShape, c.nShape) << c.pName;
    }
}

TEST_F(CollisionIgnoreTest, WithoutAnOutPointerAShapeEntryIgnoresTheWhole)
{
    eCollisionIgnore ignore;
    ignore.Add(&m_bottom, 1);
    EXPECT_TRUE(ignore.IsGeomIgnored(&m_bottom, nullptr));
    EXPECT_FALSE(ignore.IsGeomIgnored(&m_other, nullptr));
}

TEST_F(CollisionIgnoreTest, AFifthEntryIsRefused)
{
    eCollisionIgnore ignore;
    // Repeats of one geometry are not merged: each takes a slot.
    for (int i = 0; i < eCollisionIgnore::kMaxEntries; ++i)
        EXPECT_TRUE(ignore.Add(&m_top));
    EXPECT_FALSE(ignore.Add(&m_other));
    EXPECT_EQ(ignore.m_nCount, eCollisionIgnore::kMaxEntries);
    EXPECT_FALSE(ignore.IsGeomIgnored(&m_other, nullptr));
}

// An attach that would close a ring (the top below its own bottom) is
// refused, so the walk up from any geometry of the chain ends at the top.
TEST_F(CollisionIgnoreTest, TheWalkUpEndsWhereAnAttachWouldCloseARing)
{
    m_bottom.AddChild(&m_top, -1);
    EXPECT_EQ(m_top.GetParent(), nullptr);
    eCollisionIgnore ignore;
    // An unrelated entry never matches, so each query has to climb to the top of the chain.
    ASSERT_TRUE(ignore.Add(&m_other, -1, true));
    for (eDynamicGeom const* pAsked : {&m_top, &m_middle, &m_bottom})
        EXPECT_FALSE(ignore.IsGeomIgnored(pAsked, nullptr));
}
