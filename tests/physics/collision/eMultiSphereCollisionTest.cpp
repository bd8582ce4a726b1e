// The pair tests of the multi-sphere shape: which sphere touches, the part
// keys, the normals in both orders of the dispatch, the soups, and how the
// parts' records are gathered into the caller's.
#include "core/cManager.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eHeightmapShape.h"
#include "physics/collision/eMultiSphereShape.h"
#include "tests/fixtures/HeightmapTerrain.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/physics/collision/ConvexFixtures.h"
#include "tests/physics/collision/MeshFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace {

std::unique_ptr<eCollisionContactInfo> FreshInfo()
{
    auto pInfo = std::make_unique<eCollisionContactInfo>();
    pInfo->separatingAxis = mVec3(0, 0, 0);
    pInfo->separated = false;
    pInfo->count = 0;
    return pInfo;
}

std::set<int> Keys(eCollisionContactInfo const& info)
{
    std::set<int> keys;
    for (int i = 0; i < info.count; ++i)
        keys.insert(info.contacts[i].partKey);
    return keys;
}

// Radius 0.5, half length 1: spheres at z = -1, -1/3, 1/3 and 1.
struct Row : eMultiSphereShape {
    Row() : eMultiSphereShape(nullptr) { Set(0.5f, 1.0f); }
};

// Lying along world X.
mOCS Lying(float x, float y, float z) { return Turned(mVec3(0, 1, 0), 90.0f, mVec3(x, y, z)); }

// Each partner kind pressing 0.1 (or less) into the top sphere of an upright
// row from above, through both orders of the untyped Collide: normals from
// the caller toward the partner, keys naming the spheres that touch.
TEST(eMultiSphereCollisionTest, EachPartnerKindThroughTheTopSphereInBothOrders)
{
    Row row;
    Row other;
    Box box(0.5f, 0.5f, 0.5f);
    Sphere sphere(0.5f);
    Capsule capsule(0.5f, 0.5f);
    Cylinder cylinder(0.5f, 0.5f);
    BoxHull hull(mVec3(0.5f, 0.5f, 0.5f));
    struct Case {
        char const* name;
        eShape const* pPartner;
        mOCS frame;
        // Keys with the row calling, and with the partner calling.
        std::set<int> rowKeys;
        std::set<int> partnerKeys;
        // Normals from the row toward the partner point up; the exact
        // direction when straight up.
        bool bStraight;
    };
    Case const cases[] = {
        {"box", &box, At(0.2f, 0, 1.9f), {3}, {3}, true},
        {"sphere", &sphere, At(0, 0, 1.9f), {3}, {3}, true},
        {"capsule", &capsule, Lying(0, 0, 1.9f), {3}, {3}, true},
        {"cylinder", &cylinder, At(0.1f, 0, 1.9f), {3}, {3}, true},
        {"hull", &hull, At(0.2f, 0, 1.9f), {3}, {3}, true},
        // The other row's spheres at x = -1/3 and 1/3 reach the top one:
        // (first index, second index) whichever row starts.
        {"multi-sphere", &other, Lying(0, 0, 1.9f), {0x0301, 0x0302}, {0x0103, 0x0203}, false},
    };
    mOCS const rowFrame = At(0, 0, 0);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool bRowCalls : {true, false}) {
            auto pInfo = FreshInfo();
            bool const bHit = bRowCalls
                ? row.Collide(c.pPartner, 0, 0, rowFrame, c.frame, pInfo.get())
                : c.pPartner->Collide(static_cast<eShape const*>(&row), 0, 0, c.frame, rowFrame, pInfo.get());
            ASSERT_TRUE(bHit) << bRowCalls;
            ASSERT_GT(pInfo->count, 0);
            EXPECT_EQ(Keys(*pInfo), bRowCalls ? c.rowKeys : c.partnerKeys) << bRowCalls;
            float const sign = bRowCalls ? 1.0f : -1.0f;
            for (int i = 0; i < pInfo->count; ++i) {
                mVec3 const& n = pInfo->contacts[i].normal;
                if (c.bStraight)
                    EXPECT_TRUE(VecNear(n, mVec3(0, 0, sign), 2e-3f)) << bRowCalls << " " << n;
                else
                    EXPECT_GT(sign * n.z, 0.9f) << bRowCalls << " " << n;
                EXPECT_GT(pInfo->contacts[i].depth, 0.0f);
                EXPECT_LE(pInfo->contacts[i].depth, 0.1f + 2e-3f);
            }
        }
    }
}

TEST(eMultiSphereCollisionTest, NothingTouchingAddsNothing)
{
    Row row;
    Box box(0.5f, 0.5f, 0.5f);
    auto pInfo = FreshInfo();
    EXPECT_FALSE(eCollision::BoxMultiSphere(&box, &row, At(0, 0, 2.1f), At(0, 0, 0), pInfo.get()));
    EXPECT_FALSE(eCollision::MultiSphereMultiSphere(&row, &row, At(0, 0, 0), At(1.1f, 0, 0), pInfo.get()));
    EXPECT_EQ(pInfo->count, 0);
    EXPECT_FALSE(pInfo->separated);
}

// The row lying on a floor: every sphere touches, and a tilted frame moves
// each sphere along its own up row.
class eMultiSphereSoupTest : public ::testing::Test {
protected:
    // Every sphere touches: each key has a contact pressing straight in by
    // 0.1; a triangle whose edge a sphere only clips may give a shallower
    // side normal, never one pointing back out of the soup.
    void Check(eCollisionContactInfo const& info, float sign)
    {
        EXPECT_EQ(Keys(info), (std::set<int>{0, 1, 2, 3}));
        std::set<int> straight;
        for (int i = 0; i < info.count; ++i) {
            eCollisionContactInfo::Contact const& c = info.contacts[i];
            EXPECT_GT(sign * c.normal.z, 0.5f) << c.normal;
            if (VecNear(c.normal, mVec3(0, 0, sign), 1e-4f) && std::fabs(c.depth - 0.1f) <= 1e-4f)
                straight.insert(c.partKey);
        }
        EXPECT_EQ(straight, (std::set<int>{0, 1, 2, 3}));
    }

    Row m_row;
    cDynamicMemPool m_pool{"eMultiSphereSoupTest", 256 * 1024, 0};
};

TEST_F(eMultiSphereSoupTest, FourSpheresOnAMeshAreTaggedBySphere)
{
    eMeshShape mesh(nullptr);
    BuildMesh(mesh, Floor(-3, -3, 3, 3));
    mOCS const frame = Lying(0.1f, 0.2f, 0.4f);
    auto pInfo = FreshInfo();
    ASSERT_TRUE(eCollision::MultiSphereMesh(&m_row, &mesh, 0, frame, mOCS::Identity(), pInfo.get()));
    Check(*pInfo, -1.0f);
    // Through the dispatch, both ways.
    pInfo = FreshInfo();
    ASSERT_TRUE(m_row.Collide(static_cast<eShape const*>(&mesh), 0, 0, frame, mOCS::Identity(), pInfo.get()));
    Check(*pInfo, -1.0f);
    pInfo = FreshInfo();
    ASSERT_TRUE(mesh.Collide(static_cast<eShape const*>(&m_row), 0, 0, mOCS::Identity(), frame, pInfo.get()));
    Check(*pInfo, 1.0f);
}

TEST_F(eMultiSphereSoupTest, FourSpheresOnATerrainTileAreTaggedBySphere)
{
    constexpr int kTile = 4; // samples x, y 0 to 4
    HeightmapTerrain flat(&m_pool, 3, 1.0f);
    mOCS const frame = Lying(2.1f, 2.2f, 0.4f);
    auto pInfo = FreshInfo();
    ASSERT_TRUE(eCollision::MultiSphereHeightmap(&m_row, &flat.Shape(), kTile, frame, mOCS::Identity(), pInfo.get()));
    Check(*pInfo, -1.0f);
    pInfo = FreshInfo();
    ASSERT_TRUE(
        flat.Shape().Collide(static_cast<eShape const*>(&m_row), kTile, 0, mOCS::Identity(), frame, pInfo.get()));
    Check(*pInfo, 1.0f);
}

// The sphere-sphere test replaced by a recorder: each part gets a fresh
// record, what a part reports is gathered while the caller holds fewer than
// 32, and a part that reports contact with nothing added still counts.
class eMultiSphereGatherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = eCollision::s_pairTests;
        eCollision::s_pairTests.SphereSphere = &Recorded;
        s_nCalls = 0;
        s_nFresh = 0;
    }
    void TearDown() override { eCollision::s_pairTests = m_saved; }

    static bool Recorded(eSphereShape const*, eSphereShape const*, mOCS const&, mOCS const&,
                         eCollisionContactInfo* pInfo)
    {
        s_nFresh += pInfo->count == 0 && !pInfo->separated;
        ++s_nCalls;
        for (int k = 0; k < s_nAdd; ++k) {
            eCollisionContactInfo::Contact& c = pInfo->contacts[pInfo->count++];
            c.normal = mVec3(1, 0, 0);
            c.partKey = 0xFFFF;
        }
        // A record that a later part must not see.
        pInfo->separated = true;
        return s_bReport;
    }

    static inline int s_nCalls = 0;
    static inline int s_nFresh = 0;
    static inline int s_nAdd = 0;
    static inline bool s_bReport = true;
    eCollisionPairTests m_saved;
    Row m_row;
};

TEST_F(eMultiSphereGatherTest, PartsAreGatheredIntoTheCallersRecord)
{
    struct Case {
        int add;
        bool report;
        bool result;
        int count;
    };
    // 16 sphere pairs of two rows.
    Case const cases[] = {
        {3, true, true, 32},  // 48 reported, the rest dropped
        {0, true, true, 0},   // contact with nothing added
        {2, false, false, 0}, // contacts of a part that reports none are not taken
    };
    for (Case const& c : cases) {
        s_nAdd = c.add;
        s_bReport = c.report;
        s_nCalls = s_nFresh = 0;
        auto pInfo = FreshInfo();
        EXPECT_EQ(eCollision::MultiSphereMultiSphere(&m_row, &m_row, At(0, 0, 0), At(0.5f, 0, 0), pInfo.get()),
                  c.result);
        EXPECT_EQ(s_nCalls, 16);
        EXPECT_EQ(s_nFresh, 16);
        ASSERT_EQ(pInfo->count, c.count);
        EXPECT_FALSE(pInfo->separated);
        // In order, first row outer; the receiving sphere's normals turned
        // into the pair's orientation.
        for (int i = 0; i < pInfo->count; ++i) {
            int const part = i / c.add;
            EXPECT_EQ(pInfo->contacts[i].partKey, ((part / 4) << 8) | (part % 4)) << i;
            EXPECT_TRUE(VecNear(pInfo->contacts[i].normal, mVec3(-1, 0, 0))) << i;
        }
    }
}

} // namespace
