#include "physics/dynamics/eRigidBodyState.h"

#include "core/cArray.h"
#include "core/cMemPool.h"
#include "math/mMath.h"
#include "physics/collision/eSphereShape.h"
#include "tests/fixtures/BroadphaseBodies.h"
#include "tests/fixtures/MathApprox.h"
#include "world/eGeom.h"

#include <gtest/gtest.h>

namespace {

// The smallest geometry: what a body reads of its model is whether it is in
// a world.
using TestBodyGeom = BodyGeom;

// A sphere of radius 0.5 at (2, 3, 4): its exact box is [1.5, 2.5] x
// [2.5, 3.5] x [3.5, 4.5].
class RigidBodyStateTest : public testing::Test {
protected:
    RigidBodyStateTest()
    {
        m_sphere.SetRadius(0.5f);
        m_body.m_pGeom = &m_geom;
        m_body.m_pShape = &m_sphere;
        m_body.m_localToWorld.position.Set(2.0f, 3.0f, 4.0f);
    }

    void PutInWorld() { m_geom.SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0); }
    // The tree comes with the broadphase; until then a stand-in address,
    // never followed, puts the body in it. (With the tree built, a test that
    // needs a body in the tree makes a real node.)
    void PutInTree() { m_body.m_pTreeNode = reinterpret_cast<eDynamicAABBTreeNode<eRigidBodyState>*>(&m_treeStandIn); }

    static mBox Exact() { return {{1.5f, 2.5f, 3.5f}, {2.5f, 3.5f, 4.5f}}; }

    static ::testing::AssertionResult BoxNear(mBox const& a, mBox const& b)
    {
        if (VecNear(a.min, b.min) && VecNear(a.max, b.max))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << a.min << "-" << a.max << " vs " << b.min << "-" << b.max;
    }

    TestBodyGeom m_geom;
    eSphereShape m_sphere{nullptr};
    eRigidBodyState m_body;
    int m_treeStandIn = 0;
};

TEST_F(RigidBodyStateTest, ANewRecordIsAnAsleepBodyWithNothingLinked)
{
    eRigidBodyState const body;
    EXPECT_TRUE(BasisNear(body.m_localToWorld, mBasis::Identity(), 0.0f));
    EXPECT_TRUE(VecNear(body.m_localToWorld.position, {0, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(body.m_linearVelocity, {0, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(body.m_angularVelocity, {0, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(body.m_unembedVelocity, {0, 0, 0}, 0.0f));
    // The canonical empty box.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(body.m_box.min[i], mFLOAT_MAX);
        EXPECT_EQ(body.m_box.max[i], -mFLOAT_MAX);
    }
    EXPECT_EQ(body.m_pGeom, nullptr);
    EXPECT_EQ(body.m_pController, nullptr);
    EXPECT_EQ(body.m_nFlags, eRigidBodyState::FLAG_ASLEEP);
    EXPECT_EQ(body.m_nIndex, 0);
    EXPECT_EQ(body.m_pPairs, nullptr);
    EXPECT_EQ(body.m_surface.m_nHandle, 0u);
    EXPECT_EQ(body.m_pShape, nullptr);
    EXPECT_EQ(body.m_nCollisionMask, 0u);
    EXPECT_EQ(body.m_nSameModelMask, 0u);
    EXPECT_EQ(body.m_pTreePrev, nullptr);
    EXPECT_EQ(body.m_pTreeNext, nullptr);
    EXPECT_EQ(body.m_pTreeNode, nullptr);
}

// A model's array of records copies every field, also when the copy has to
// reallocate.
TEST_F(RigidBodyStateTest, ArraysOfRecordsCopyFieldByField)
{
    cDynamicMemPool pool("RigidBodyStateTest", 64 * 1024, 0);
    auto* pSource = new (&pool) cArray<eRigidBodyState>();
    auto* pTarget = new (&pool) cArray<eRigidBodyState>();
    ASSERT_TRUE(pSource->SetSize(2, eRigidBodyState()));
    ASSERT_TRUE(pTarget->SetSize(1, eRigidBodyState()));
    eRigidBodyState& body = (*pSource)[1];
    body = m_body;
    body.m_linearVelocity.Set(1, 2, 3);
    body.m_nFlags = eRigidBodyState::FLAG_MESH_SHAPE | eRigidBodyState::FLAG_UNPLACED;
    body.m_nIndex = 7;
    body.m_nCollisionMask = 0x30;
    body.m_nSameModelMask = 0x5;
    body.UpdateAABB();
    *pTarget = *pSource;
    ASSERT_EQ(pTarget->GetSize(), 2);
    eRigidBodyState const& copy = (*pTarget)[1];
    EXPECT_TRUE(VecNear(copy.m_localToWorld.position, {2, 3, 4}, 0.0f));
    EXPECT_TRUE(VecNear(copy.m_linearVelocity, {1, 2, 3}, 0.0f));
    EXPECT_TRUE(BoxNear(copy.m_box, body.m_box));
    EXPECT_EQ(copy.m_pGeom, &m_geom);
    EXPECT_EQ(copy.m_pShape, &m_sphere);
    EXPECT_EQ(copy.m_nFlags, body.m_nFlags);
    EXPECT_EQ(copy.m_nIndex, 7);
    EXPECT_EQ(copy.m_nCollisionMask, 0x30u);
    EXPECT_EQ(copy.m_nSameModelMask, 0x5u);
    delete pSource;
    delete pTarget;
}

// The fat box: the shape's box grown by 0.1 on every side, united with
// itself moved along the velocity by a tenth of the speed, at most 0.5; an
// asleep body's box is exact.
TEST_F(RigidBodyStateTest, TheFatBoxGrowsAndLooksAheadAlongTheVelocity)
{
    struct Case {
        char const* m_pName;
        mVec3 m_velocity;
        bool m_bAsleep;
        // What the box reaches beyond the exact box on the low and the high
        // side of each axis.
        mVec3 m_low;
        mVec3 m_high;
    };
    constexpr float g = 0.1f;
    Case const cases[] = {
        {"at rest", {0, 0, 0}, false, {g, g, g}, {g, g, g}},
        {"3 units/s along +x", {3, 0, 0}, false, {g, g, g}, {g + 0.3f, g, g}},
        {"3 units/s along -x", {-3, 0, 0}, false, {g + 0.3f, g, g}, {g, g, g}},
        {"5 units/s: the cap", {0, 0, 5}, false, {g, g, g}, {g, g, g + 0.5f}},
        {"50 units/s: still the cap", {0, 0, -50}, false, {g, g, g + 0.5f}, {g, g, g}},
        {"diagonal at 5 units/s", {3, 4, 0}, false, {g, g, g}, {g + 0.3f, g + 0.4f, g}},
        {"asleep and moving", {3, 0, 0}, true, {0, 0, 0}, {0, 0, 0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.m_pName);
        m_body.m_linearVelocity = c.m_velocity;
        // The flag is the box's own: set or cleared by every recomputation.
        m_body.m_nFlags = c.m_bAsleep ? eRigidBodyState::FLAG_ASLEEP : eRigidBodyState::FLAG_BOX_EXACT;
        m_body.UpdateAABB();
        mBox expected = Exact();
        for (int i = 0; i < 3; ++i) {
            expected.min[i] -= c.m_low[i];
            expected.max[i] += c.m_high[i];
        }
        EXPECT_TRUE(BoxNear(m_body.m_box, expected));
        EXPECT_EQ(m_body.HasFlags(eRigidBodyState::FLAG_BOX_EXACT), c.m_bAsleep);
    }
}

TEST_F(RigidBodyStateTest, UpdateOutsideAWorldDoesNothing)
{
    m_body.m_nFlags = 0;
    PutInTree();
    m_body.Update();
    EXPECT_EQ(m_body.m_nFlags, 0);
    EXPECT_TRUE(math_detail::IsEmpty(m_body.m_box));
    // A record no model has taken yet.
    eRigidBodyState unowned;
    unowned.Update();
    EXPECT_EQ(unowned.m_nFlags, eRigidBodyState::FLAG_ASLEEP);
}

TEST_F(RigidBodyStateTest, UpdateOutsideTheTreeOnlyRegisters)
{
    PutInWorld();
    m_body.m_nFlags = 0;
    m_body.Update();
    EXPECT_EQ(m_body.m_nFlags, eRigidBodyState::FLAG_REGISTERED);
    EXPECT_TRUE(math_detail::IsEmpty(m_body.m_box));
}

// In the tree, an awake body is re-boxed only once its shape leaves its fat
// box; an empty box or sleep re-box it at once.
TEST_F(RigidBodyStateTest, UpdateReboxesOnlyABodyThatLeftItsFatBox)
{
    PutInWorld();
    PutInTree();
    m_body.m_nFlags = 0;
    // An empty box is filled.
    m_body.Update();
    EXPECT_TRUE(m_body.HasFlags(eRigidBodyState::FLAG_REGISTERED));
    mBox const fat = m_body.m_box;
    EXPECT_TRUE(BoxNear(fat, {{1.4f, 2.4f, 3.4f}, {2.6f, 3.6f, 4.6f}}));

    // Resting or moving less than the margin: nothing changes.
    m_body.m_localToWorld.position.x += 0.05f;
    m_body.m_linearVelocity.Set(3, 0, 0);
    m_body.Update();
    EXPECT_TRUE(BoxNear(m_body.m_box, fat));

    // Out of the box: re-boxed at the new place, looking ahead.
    m_body.m_localToWorld.position.x = 3.0f;
    m_body.Update();
    EXPECT_TRUE(BoxNear(m_body.m_box, {{2.4f, 2.4f, 3.4f}, {3.9f, 3.6f, 4.6f}}));

    // Asleep: the exact box, even without moving.
    m_body.m_nFlags |= eRigidBodyState::FLAG_ASLEEP;
    m_body.Update();
    EXPECT_TRUE(BoxNear(m_body.m_box, {{2.5f, 2.5f, 3.5f}, {3.5f, 3.5f, 4.5f}}));
    EXPECT_TRUE(m_body.HasFlags(eRigidBodyState::FLAG_BOX_EXACT));

    // Woken, the exact box still holds the shape (touching counts as
    // inside), so it stays until the body moves; then it is fattened again.
    m_body.m_nFlags &= static_cast<uint16_t>(~eRigidBodyState::FLAG_ASLEEP);
    m_body.Update();
    EXPECT_TRUE(m_body.HasFlags(eRigidBodyState::FLAG_BOX_EXACT));
    m_body.m_localToWorld.position.z += 0.01f;
    m_body.Update();
    EXPECT_FALSE(m_body.HasFlags(eRigidBodyState::FLAG_BOX_EXACT));
    EXPECT_TRUE(BoxNear(m_body.m_box, {{2.4f, 2.4f, 3.41f}, {3.9f, 3.6f, 4.61f}}));
    m_geom.SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
}

} // namespace

// With a broadphase, the full update also moves the body in the tree and
// re-pairs it; a body inside its fat box keeps its node and its pairs.
TEST(RigidBodyStateBroadphaseTest, TheFullUpdateReplacesAndRepairsTheBody)
{
    BroadphaseBodies bodies;
    eBroadphase& bp = bodies.Broadphase();
    eRigidBodyState* pMover = bodies.AddSphere({0, 0, 0}, 0.5f);
    eRigidBodyState* pNear = bodies.AddSphere({1.1f, 0, 0}, 0.5f);
    eRigidBodyState* pFar = bodies.AddSphere({8, 0, 0}, 0.5f);
    for (eRigidBodyState* p : {pMover, pNear, pFar})
        bodies.Place(p);
    ASSERT_EQ(BroadphaseBodies::PairsOf(pMover).size(), 1u);
    eCollisionPair* pPair = pMover->m_pPairs;

    // A small step stays inside the fat box: same pair, no re-pairing (a
    // stale mark would survive it).
    pPair->m_nFlags |= eCollisionPair::FLAG_STALE;
    pMover->m_localToWorld.position.x = 0.05f;
    pMover->Update(&bp);
    EXPECT_EQ(pMover->m_pPairs, pPair);
    EXPECT_TRUE(pPair->HasFlags(eCollisionPair::FLAG_STALE));

    // Out of it, next to the far body: the old pair goes, a new one comes.
    pMover->m_localToWorld.position.x = 7.2f;
    pMover->Update(&bp);
    ASSERT_EQ(BroadphaseBodies::PairsOf(pMover).size(), 1u);
    EXPECT_EQ(pMover->m_pPairs->m_pBodyB, pFar);
    EXPECT_EQ(pNear->m_pPairs, nullptr);
    mBox extents;
    pMover->m_pTreeNode->GetExtents(&extents);
    EXPECT_TRUE(extents.Encloses(pMover->m_box));
    EXPECT_TRUE(bp.Validate());

    // Without a broadphase the body is only re-boxed.
    pMover->m_localToWorld.position.x = 0.0f;
    pMover->Update();
    EXPECT_EQ(pMover->m_pPairs->m_pBodyB, pFar);
    EXPECT_LT(pMover->m_box.min.x, 0.0f);
}
