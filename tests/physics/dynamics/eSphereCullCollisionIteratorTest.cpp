#include "physics/dynamics/eSphereCullCollisionIterator.h"

#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

namespace {

using C = mVolume::mContainment;

struct BoxCase {
    char const* pName;
    mSphere sphere;
    mBox box;
    C expected;
};

// The box test rejects axis by axis and counts the box inside when its
// farthest corner is within the radius.
BoxCase const kBoxCases[] = {
    {"apart along x", mSphere({-3, 0.5f, 0.5f}, 2.0f), {{0, 0, 0}, {1, 1, 1}}, mVolume::kOutside},
    {"apart above", mSphere({0.5f, 0.5f, 4}, 2.9f), {{0, 0, 0}, {1, 1, 1}}, mVolume::kOutside},
    {"just reaching a face", mSphere({-2, 0.5f, 0.5f}, 2.0f), {{0, 0, 0}, {1, 1, 1}}, mVolume::kOverlapping},
    {"every corner inside", mSphere({0.5f, 0.5f, 0.5f}, 0.9f), {{0, 0, 0}, {1, 1, 1}}, mVolume::kInside},
    {"from outside, far corner inside", mSphere({-0.5f, 0.5f, 0.5f}, 1.9f), {{0, 0, 0}, {1, 1, 1}}, mVolume::kInside},
    {"centre inside, a corner out", mSphere({0.5f, 0.5f, 0.5f}, 0.8f), {{0, 0, 0}, {1, 1, 1}}, mVolume::kOverlapping},
    // Within reach on every axis alone, though the corner is 1.73 away.
    {"missing only near a corner", mSphere({-1, -1, -1}, 1.2f), {{0, 0, 0}, {1, 1, 1}}, mVolume::kOverlapping},
    {"a box around the sphere", mSphere({0, 0, 0}, 1.0f), {{-5, -5, -5}, {5, 5, 5}}, mVolume::kOverlapping},
};

struct SphereCase {
    char const* pName;
    mSphere query;
    mSphere geom;
    C expected;
};

SphereCase const kSphereCases[] = {
    {"geometry of radius 0", mSphere({0, 0, 0}, 5.0f), mSphere({0, 0, 0}, 0.0f), mVolume::kOutside},
    {"apart", mSphere({0, 0, 0}, 1.0f), mSphere({3, 0, 0}, 1.5f), mVolume::kOutside},
    {"touching", mSphere({0, 0, 0}, 1.0f), mSphere({2.5f, 0, 0}, 1.5f), mVolume::kOverlapping},
    {"enclosing the geometry", mSphere({0, 0, 0}, 3.0f), mSphere({1, 0, 0}, 1.5f), mVolume::kInside},
    {"inside the geometry", mSphere({0, 0, 0}, 1.0f), mSphere({0.5f, 0, 0}, 4.0f), mVolume::kOverlapping},
};

} // namespace

TEST(SphereCullCollisionIteratorTest, ContainmentTables)
{
    for (BoxCase const& c : kBoxCases) {
        EXPECT_EQ(eSphereCullCollisionIterator::Contains(c.sphere, c.box), c.expected) << c.pName;
        // The local test is the same test in the visited frame.
        mOCS frame = mOCS::Identity();
        frame.position.Set(10, 20, 30);
        eSphereCullCollisionIterator cull(
            nullptr, nullptr, 1, 0, nullptr,
            mSphere({c.sphere.GetCenter().x + 10, c.sphere.GetCenter().y + 20, c.sphere.GetCenter().z + 30},
                    c.sphere.GetRadius()));
        cull.SetLocalToWorld(frame);
        EXPECT_EQ(cull.ContainsLocalBox(c.box), c.expected) << c.pName << " (local)";
    }
    for (SphereCase const& c : kSphereCases) {
        eSphereCullCollisionIterator cull(nullptr, nullptr, 1, 0, nullptr, c.query);
        EXPECT_EQ(cull.ContainsWorldSphere(c.geom), c.expected) << c.pName;
    }
}

// The cull in a turned frame: the centre is carried into it, the radius kept.
TEST(SphereCullCollisionIteratorTest, LocalSphereFollowsTheFrame)
{
    mOCS frame = mOCS::Identity();
    frame.right.Set(0, 1, 0);
    frame.forward.Set(-1, 0, 0);
    frame.position.Set(5, 0, 0);
    eSphereCullCollisionIterator cull(nullptr, nullptr, 1, 0, nullptr, mSphere({5, 2, 1}, 0.5f));
    cull.SetLocalToWorld(frame);
    EXPECT_FLOAT_EQ(cull.m_localSphere.GetCenter().x, 2.0f);
    EXPECT_FLOAT_EQ(cull.m_localSphere.GetCenter().y, 0.0f);
    EXPECT_FLOAT_EQ(cull.m_localSphere.GetCenter().z, 1.0f);
    EXPECT_EQ(cull.m_localSphere.GetRadius(), 0.5f);
}

class SphereCullWalkTest : public ::testing::Test {
protected:
    // Two floor squares 4 apart, one list each, under one leaf.
    eDynamicModel* TwoListModel(mVec3 const& p, float fRadius)
    {
        std::vector<MeshTri> tris = Floor(-2.5f, -0.5f, -1.5f, 0.5f);
        std::vector<MeshTri> const right = Floor(1.5f, -0.5f, 2.5f, 0.5f);
        tris.insert(tris.end(), right.begin(), right.end());
        return m_scene.AddDynamicModel(p, {m_scene.NewMeshShape(tris, 2)}, fRadius);
    }
    std::vector<int> Lists(mSphere const& sphere)
    {
        eCollisionCullBins bins;
        eSphereCullCollisionIterator cull(&m_scene.World(), nullptr, 1, 0, &bins, sphere);
        cull.PreTraverse();
        cull.TraverseWorld();
        std::vector<int> out;
        for (WalkCandidate const& c : DynamicCandidates(bins))
            out.push_back(c.nElement);
        return out;
    }

    CollisionWalkScene m_scene;
};

// A sphere inside the geometry's bounding sphere tests the tree; one that
// encloses it reports every list without box tests, also a list its own
// box would keep out.
TEST_F(SphereCullWalkTest, ContainmentOfTheBoundingSphereChoosesTheTreeWalk)
{
    // The bounding sphere (radius 1) is smaller than the mesh on purpose.
    TwoListModel({5, 5, 5}, 1.0f);
    EXPECT_EQ(Lists(mSphere({7, 5, 5.1f}, 1.2f)), (std::vector<int>{1})) << "meets the sphere: tree walked";
    EXPECT_EQ(Lists(mSphere({5.5f, 5, 5}, 1.6f)), (std::vector<int>{0, 1})) << "encloses it: every list";
}

// Bins: static candidates stop at 1,000 while dynamic ones still go in;
// skip-dynamic leaves the dynamic bin empty; a second walk appends.
TEST_F(SphereCullWalkTest, BinsFillSeparatelyAndAppend)
{
    std::vector<MeshTri> tris;
    for (int i = 0; i < eCollisionCullBins::kMaxInfos + 1; ++i) {
        std::vector<MeshTri> const cell = Floor(-1, -1, 1, 1, 0.001f * static_cast<float>(i));
        tris.push_back(cell[0]);
    }
    eStaticModel* pFloor = m_scene.AddStaticModel({5, 5, 1}, tris, 1.5f, 1);
    ASSERT_NE(pFloor->GetMesh(), nullptr);
    ASSERT_EQ(pFloor->GetMesh()->GetCollisionShape()->m_triLists.GetSize(), 1001);
    // Surfaces are the lists' surface bytes: every list uses surface 1 here.
    for (int i = 0; i < 1001; ++i)
        pFloor->GetMesh()->GetCollisionShape()->m_triLists[i].surface = 1;
    eDynamicModel* pBall = m_scene.AddDynamicModel({6, 5, 2}, {m_scene.NewSphere(0.5f)}, 0.5f);

    eCollisionCullBins bins;
    eSphereCullCollisionIterator all(&m_scene.World(), nullptr, 1, 0, &bins, mSphere({5, 5, 2}, 5.0f));
    all.TraverseWorld();
    EXPECT_EQ(bins.m_nStaticCount, eCollisionCullBins::kMaxInfos);
    EXPECT_EQ(bins.m_staticInfos[999].m_nElement, 999) << "in the order found, the last dropped";
    ASSERT_EQ(bins.m_nDynamicCount, 1);
    EXPECT_EQ(bins.m_dynamicInfos[0].m_pGeom, pBall);

    // In B, a one-list floor beside another ball.
    eStaticModel* pSmall = m_scene.AddStaticModel({15, 5, 1}, Floor(-1, -1, 1, 1), 1.5f);
    m_scene.AddDynamicModel({15.5f, 5, 1.5f}, {m_scene.NewSphere(0.5f)}, 0.5f);
    eCollisionCullBins noDynamic;
    for (int nWalk = 1; nWalk <= 2; ++nWalk) {
        eSphereCullCollisionIterator skip(&m_scene.World(), nullptr, 1, eSphereCullCollisionIterator::FLAG_SKIP_DYNAMIC,
                                          &noDynamic, mSphere({15, 5, 1.5f}, 1.0f));
        skip.TraverseWorld();
        EXPECT_EQ(noDynamic.m_nDynamicCount, 0);
        ASSERT_EQ(noDynamic.m_nStaticCount, nWalk) << "counts are the caller's to reset";
        EXPECT_EQ(noDynamic.m_staticInfos[nWalk - 1].m_pGeom, pSmall);
    }
}
