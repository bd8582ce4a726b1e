// The convex shapes against one heightmap tile, through the pair-test
// table and through the shapes' Collide dispatch.
#include "core/cManager.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eHeightmapShape.h"
#include "tests/fixtures/HeightmapTerrain.h"
#include "tests/physics/collision/ConvexFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The tile of T 3 and spacing 1 whose samples are x, y 0 to 4.
constexpr int kTile = 4;

std::unique_ptr<eCollisionContactInfo> FreshInfo()
{
    auto pInfo = std::make_unique<eCollisionContactInfo>();
    pInfo->separated = false;
    pInfo->count = 0;
    return pInfo;
}

class HeightmapCollisionTest : public testing::Test {
protected:
    cDynamicMemPool m_pool{"HeightmapCollisionTest", 256 * 1024, 0};
    HeightmapTerrain m_flat{&m_pool, 3, 1.0f};
};

// Each convex kind resting 0.1 deep on flat terrain: contacts with normals
// from the shape toward the terrain and points on both surfaces; the
// cylinder and a hull of many features take the generic test.
TEST_F(HeightmapCollisionTest, EachKindRestingOnFlatTerrain)
{
    Sphere sphere(0.5f);
    Box box(0.5f, 0.4f, 0.3f);
    Capsule capsule(0.3f, 0.6f);
    Cylinder cylinder(0.4f, 0.5f);
    BoxHull hull(mVec3(0.5f, 0.5f, 0.5f));
    Prism prism(0.5f, 0.5f);
    ASSERT_GT(prism.m_faceNormals.GetSize() + 3 * prism.m_edgeDirections.GetSize() + 1, 24);
    struct Case {
        char const* pName;
        eShape const* pShape;
        mOCS frame;
    };
    // The capsule lies on its side (its axis along X).
    Case const cases[] = {
        {"sphere", &sphere, At(2.23f, 1.61f, 0.4f)},
        {"box", &box, At(2.23f, 1.61f, 0.2f)},
        {"capsule", &capsule, Turned(mVec3(0, 1, 0), 90.0f, mVec3(2.23f, 1.61f, 0.2f))},
        {"cylinder", &cylinder, At(2.23f, 1.61f, 0.4f)},
        {"hull", &hull, At(2.23f, 1.61f, 0.4f)},
        {"prism", &prism, At(2.23f, 1.61f, 0.4f)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        auto pInfo = FreshInfo();
        // The shape's untyped Collide lands in the terrain's typed half:
        // normals from the shape toward the terrain.
        ASSERT_TRUE(c.pShape->Collide(static_cast<eShape const*>(&m_flat.Shape()), 0, kTile, c.frame, mOCS::Identity(),
                                      pInfo.get()));
        ASSERT_GT(pInfo->count, 0);
        // Triangles under the shape press up by 0.1; one the shape's
        // footprint only clips may part along a shallower side axis, never
        // upward into the shape.
        int nUnder = 0;
        for (int i = 0; i < pInfo->count; ++i) {
            eCollisionContactInfo::Contact const& k = pInfo->contacts[i];
            EXPECT_LE(k.normal.z, 1e-4f) << i;
            EXPECT_LE(k.depth, 0.1f + 2e-3f) << i;
            EXPECT_LT(k.partKey, 32) << i;
            nUnder += std::fabs(k.normal.z + 1.0f) <= 2e-3f && std::fabs(k.depth - 0.1f) <= 2e-3f;
        }
        EXPECT_GT(nUnder, 0);
    }
}

// Normals turn with the dispatch: the untyped Collide of the terrain gives
// them from the terrain toward the argument, the sphere's from the sphere
// toward the terrain; terrain meets neither meshes nor terrain.
TEST_F(HeightmapCollisionTest, TheDispatchOrientsTheNormals)
{
    Sphere sphere(0.5f);
    mOCS const at = At(2.0f, 2.0f, 0.4f);
    auto pInfo = FreshInfo();
    ASSERT_TRUE(
        m_flat.Shape().Collide(static_cast<eShape const*>(&sphere), kTile, 0, mOCS::Identity(), at, pInfo.get()));
    ASSERT_GT(pInfo->count, 0);
    EXPECT_NEAR(pInfo->contacts[0].normal.z, 1.0f, 1e-4f);

    pInfo = FreshInfo();
    ASSERT_TRUE(
        sphere.Collide(static_cast<eShape const*>(&m_flat.Shape()), 0, kTile, at, mOCS::Identity(), pInfo.get()));
    EXPECT_NEAR(pInfo->contacts[0].normal.z, -1.0f, 1e-4f);

    HeightmapTerrain other(&m_pool, 3, 1.0f);
    pInfo = FreshInfo();
    EXPECT_FALSE(m_flat.Shape().Collide(static_cast<eShape const*>(&other.Shape()), kTile, kTile, mOCS::Identity(),
                                        mOCS::Identity(), pInfo.get()));
    EXPECT_FALSE(m_flat.Shape().Collide(static_cast<eMeshShape const*>(nullptr), kTile, 0, mOCS::Identity(),
                                        mOCS::Identity(), pInfo.get()));
    EXPECT_EQ(pInfo->count, 0);
}

// Triangles are one-sided: a centre on the plane is tested, one a hair
// behind it skips every triangle of the tile.
TEST_F(HeightmapCollisionTest, ACentreOnThePlaneIsTestedAHairBehindIsNot)
{
    Sphere sphere(0.5f);
    auto pInfo = FreshInfo();
    EXPECT_TRUE(eCollision::SphereHeightmap(&sphere, &m_flat.Shape(), kTile, At(2.3f, 1.6f, 0.0f), mOCS::Identity(),
                                            pInfo.get()));
    EXPECT_GT(pInfo->count, 0);
    pInfo = FreshInfo();
    EXPECT_FALSE(eCollision::SphereHeightmap(&sphere, &m_flat.Shape(), kTile, At(2.3f, 1.6f, -1e-4f), mOCS::Identity(),
                                             pInfo.get()));
    EXPECT_EQ(pInfo->count, 0);
}

// Every terrain edge may produce contacts: a sphere on a ridge that runs
// along the tile's column 2 touches the ridge edge itself.
TEST_F(HeightmapCollisionTest, ARidgeGivesAnEdgeContact)
{
    HeightmapTerrain ridge(&m_pool, 3, 1.0f, [](float x, float) { return 1.0f - std::fabs(x - 2.0f); });
    Sphere sphere(0.5f);
    auto pInfo = FreshInfo();
    ASSERT_TRUE(eCollision::SphereHeightmap(&sphere, &ridge.Shape(), kTile, At(2.0f, 2.0f, 1.45f), mOCS::Identity(),
                                            pInfo.get()));
    bool bEdge = false;
    for (int i = 0; i < pInfo->count; ++i)
        bEdge = bEdge || (pInfo->contacts[i].featureB >> 13) == eCollisionSupport::kEdge;
    EXPECT_TRUE(bEdge);
    EXPECT_NEAR(pInfo->contacts[0].normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(pInfo->contacts[0].depth, 0.05f, 1e-3f);
}

// A small sphere inside the tile's third triangle (cell (0, 1), first
// half): its contacts carry the key 2; the world frame of the terrain
// carries them.
TEST_F(HeightmapCollisionTest, ContactsCarryTheTrianglesPositionInTheTile)
{
    Sphere sphere(0.2f);
    mOCS const terrain = At(10.0f, 0.0f, 5.0f);
    auto pInfo = FreshInfo();
    ASSERT_TRUE(eCollision::SphereHeightmap(&sphere, &m_flat.Shape(), kTile, At(11.0f + 1.0f / 3.0f, 2.0f / 3.0f, 5.1f),
                                            terrain, pInfo.get()));
    ASSERT_GT(pInfo->count, 0);
    for (int i = 0; i < pInfo->count; ++i) {
        EXPECT_EQ(pInfo->contacts[i].partKey, 2) << i;
        EXPECT_NEAR(pInfo->contacts[i].pointB.z, 5.0f, 1e-4f) << "on the terrain, in the world";
    }
}

// The caller's info is only appended to, up to 32: with 32 held a touching
// tile adds nothing and the result is true; a tile the shape cannot answer
// (its template gone) adds nothing, true only for what was there before.
TEST_F(HeightmapCollisionTest, TheCallersInfoIsAppendedToUpTo32)
{
    Sphere sphere(0.5f);
    mOCS const at = At(2.0f, 2.0f, 0.4f);
    auto pInfo = FreshInfo();
    pInfo->count = eCollisionContactInfo::kMaxContacts;
    for (auto& c : pInfo->contacts)
        c.partKey = 0xBEEF;
    EXPECT_TRUE(eCollision::SphereHeightmap(&sphere, &m_flat.Shape(), kTile, at, mOCS::Identity(), pInfo.get()));
    EXPECT_EQ(pInfo->count, 32);
    EXPECT_EQ(pInfo->contacts[31].partKey, 0xBEEF);

    cManager::Remove(&m_flat.Template());
    pInfo = FreshInfo();
    EXPECT_FALSE(eCollision::SphereHeightmap(&sphere, &m_flat.Shape(), kTile, at, mOCS::Identity(), pInfo.get()));
    Cylinder cylinder(0.4f, 0.5f);
    EXPECT_FALSE(eCollision::ShapeHeightmap(&cylinder, &m_flat.Shape(), kTile, at, mOCS::Identity(), pInfo.get()));
    EXPECT_EQ(pInfo->count, 0);
    pInfo->count = 1;
    Box box(0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(eCollision::BoxHeightmap(&box, &m_flat.Shape(), kTile, at, mOCS::Identity(), pInfo.get()));
    EXPECT_EQ(pInfo->count, 1);
    cManager::Add(&m_flat.Template());
}

} // namespace
