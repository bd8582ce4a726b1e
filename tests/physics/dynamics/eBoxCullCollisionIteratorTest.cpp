/*
 * Checks how a cull box classifies boxes and spheres, how it is carried into a model's local
 * frame, and which triangle lists a world traversal then reports. The containment and frame tests
 * query the iterator directly, without a world. The last test builds a scene and reads the results
 * from the bins handed to the iterator.
 */
#include "physics/dynamics/eBoxCullCollisionIterator.h"

#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

namespace {

// The expected result describes box as seen from query, and swapping the two can change it: a
// query lying within the box is only an overlap.
struct BoxCase {
    char const* pName;
    mBox query;
    mBox box;
    mVolume::mContainment expected;
};

mBox const kUnit{{0, 0, 0}, {1, 1, 1}};

BoxCase const kBoxCases[] = {
    {"holds it", {{-1, -1, -1}, {2, 2, 2}}, kUnit, mVolume::kInside},
    {"holds it exactly", kUnit, kUnit, mVolume::kInside},
    {"apart on x", {{2, 0, 0}, {3, 1, 1}}, kUnit, mVolume::kOutside},
    {"apart below", {{0, 0, -3}, {1, 1, -0.5f}}, kUnit, mVolume::kOutside},
    {"touching faces", {{1, 0, 0}, {2, 1, 1}}, kUnit, mVolume::kOverlapping},
    {"in part", {{0.5f, 0.5f, 0.5f}, {3, 3, 3}}, kUnit, mVolume::kOverlapping},
    {"inside it", {{0.25f, 0.25f, 0.25f}, {0.75f, 0.75f, 0.75f}}, kUnit, mVolume::kOverlapping},
};

struct SphereCase {
    char const* pName;
    mBox query;
    mSphere sphere;
    mVolume::mContainment expected;
};

// Outside the box, the distance to its nearest point counts, not each axis alone. A centre at
// (1.5, 1.5, 0.5) is 0.5 away on x and y, so about 0.71 in all, beyond a radius of 0.6.
SphereCase const kSphereCases[] = {
    // The centre in the box decides, however far the sphere reaches.
    {"centre inside, reaching far out", kUnit, mSphere({0.5f, 0.5f, 0.5f}, 50.0f), mVolume::kInside},
    {"centre outside, within reach", kUnit, mSphere({1.5f, 0.5f, 0.5f}, 0.6f), mVolume::kOverlapping},
    {"centre outside, out of reach", kUnit, mSphere({1.5f, 1.5f, 0.5f}, 0.6f), mVolume::kOutside},
    {"empty query box", {{1, 1, 1}, {0, 0, 0}}, mSphere({0.5f, 0.5f, 0.5f}, 5.0f), mVolume::kOutside},
};

} // namespace

TEST(BoxCullCollisionIteratorTest, ContainmentTables)
{
    for (BoxCase const& c : kBoxCases) {
        // Null world and bins are enough here because nothing is traversed.
        eBoxCullCollisionIterator cull(nullptr, nullptr, 1, 0, nullptr, c.query);
        EXPECT_EQ(cull.ContainsWorldBox(c.box), c.expected) << c.pName;
    }
    for (SphereCase const& c : kSphereCases) {
        eBoxCullCollisionIterator cull(nullptr, nullptr, 1, 0, nullptr, c.query);
        EXPECT_EQ(cull.ContainsWorldSphere(c.sphere), c.expected) << c.pName;
    }
}

TEST(BoxCullCollisionIteratorTest, LocalBoxBoundsTheCornersInTheFrame)
{
    mOCS frame = mOCS::Identity();
    frame.right.Set(0, 1, 0);
    frame.forward.Set(-1, 0, 0);
    frame.position.Set(10, 0, 0);
    eBoxCullCollisionIterator cull(nullptr, nullptr, 1, 0, nullptr, {{10, 1, 0}, {12, 2, 1}});
    // The reference point is the middle of the world box: (10 + 12) / 2 = 11 and (1 + 2) / 2 =
    // 1.5.
    EXPECT_FLOAT_EQ(cull.GetReferencePoint().x, 11.0f);
    EXPECT_FLOAT_EQ(cull.GetReferencePoint().y, 1.5f);
    cull.SetLocalToWorld(frame);
    // World (10..12, 1..2) is local x = world y, local y = 10 - world x.
    EXPECT_FLOAT_EQ(cull.m_localBox.min.x, 1.0f);
    EXPECT_FLOAT_EQ(cull.m_localBox.max.x, 2.0f);
    // The turned axis swaps the ends: world x 12 gives the local minimum 10 - 12 = -2, and world x
    // 10 gives the maximum 0.
    EXPECT_FLOAT_EQ(cull.m_localBox.min.y, -2.0f);
    EXPECT_FLOAT_EQ(cull.m_localBox.max.y, 0.0f);
    EXPECT_EQ(cull.ContainsLocalBox({{1.2f, -1, 0.2f}, {1.8f, -0.5f, 0.8f}}), mVolume::kInside);
}

// A box holding the centre of a model's bounding sphere takes the model as
// wholly inside: every list is reported, also one far outside the box.
TEST(BoxCullCollisionIteratorTest, ABoxHoldingTheCentreReportsEveryList)
{
    CollisionWalkScene scene;
    std::vector<MeshTri> tris = Floor(-0.5f, -0.5f, 0.5f, 0.5f);
    // With the model at x = 5 this patch spans world x 8 to 9, well clear of both query boxes.
    std::vector<MeshTri> const far = Floor(3, -0.5f, 4, 0.5f);
    tris.insert(tris.end(), far.begin(), far.end());
    eStaticModel* pModel = scene.AddStaticModel({5, 5, 5}, tris, 4.0f, 2);
    ASSERT_NE(pModel->GetMesh(), nullptr);

    eCollisionCullBins bins;
    eBoxCullCollisionIterator cull(&scene.World(), nullptr, 1, 0, &bins, {{4.6f, 4.6f, 4.9f}, {5.4f, 5.4f, 5.1f}});
    cull.TraverseWorld();
    ASSERT_EQ(bins.m_nStaticCount, 2);
    EXPECT_EQ(bins.m_staticInfos[0].m_nElement, 0);
    EXPECT_EQ(bins.m_staticInfos[1].m_nElement, 1);

    // Moved off the centre, the box meets the bounding sphere only: the
    // tree is walked and the far list left out.
    eCollisionCullBins off;
    // x now stops at 4.9, short of the centre at 5, but still crosses the near floor, which spans
    // 4.5 to 5.5.
    eBoxCullCollisionIterator walk(&scene.World(), nullptr, 1, 0, &off, {{4.6f, 4.6f, 4.9f}, {4.9f, 5.4f, 5.1f}});
    walk.TraverseWorld();
    ASSERT_EQ(off.m_nStaticCount, 1);
    EXPECT_EQ(off.m_staticInfos[0].m_nElement, 0);
}
