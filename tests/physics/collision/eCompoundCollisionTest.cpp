// The compound pair tests: which child each contact came from, which way its
// normal points, the axis left when nothing touches, and which test each
// pairing with a compound reaches.
#include "physics/collision/eCollision.h"
#include "physics/collision/eCompoundShape.h"
#include "physics/collision/eHeightmapShape.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eMultiSphereShape.h"
#include "tests/fixtures/HeightmapTerrain.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/physics/collision/CompoundFixtures.h"
#include "tests/physics/collision/ConvexFixtures.h"
#include "tests/physics/collision/MeshFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Three unit boxes along X at 0, 3 and 6 of the compound's shape space.
void ThreeBoxes(eCompoundShape& compound)
{
    for (int i = 0; i < 3; ++i)
        AddBox(compound, At(3.0f * i, 0, 0), mVec3(1, 1, 1));
}

float Length(mVec3 const& v) { return std::sqrt(v.Dot(v)); }

// A shape as the untyped argument of Collide (a pointer of its own class
// would pick the typed half, which the partner's dispatch calls).
eShape const* AsShape(eShape const& shape) { return &shape; }

TEST(eCompoundCollisionTest, ConvexShapesTouchingOneChildGetItsContactsTowardTheCompound)
{
    struct Case {
        char const* name;
        eShape const* pShape;
        // Whether the key is the child's index or what its test left (0).
        bool bChildKey;
    };
    Box const box(1, 1, 1);
    Sphere const sphere(1);
    Capsule const capsule(0.5f, 0.5f);
    BoxHull const hull(mVec3(1, 1, 1));
    Cylinder const cylinder(1, 1);
    Case const cases[] = {
        {"box", &box, true},    {"sphere", &sphere, true},      {"capsule", &capsule, true},
        {"hull", &hull, false}, {"cylinder", &cylinder, false},
    };
    eCompoundShape compound(nullptr);
    ThreeBoxes(compound);
    // Child 1 spans x 7 to 9 and z -1 to 1; each shape, 1 deep below its
    // centre, sits over it 0.1 into its top.
    mOCS const compoundFrame = At(5, 0, 0);
    mOCS const touching = At(8, 0, 1.9f);
    for (Case const& c : cases) {
        eCollisionContactInfo info{};
        ASSERT_TRUE(c.pShape->Collide(AsShape(compound), 0, 0, touching, compoundFrame, &info)) << c.name;
        ASSERT_GT(info.count, 0) << c.name;
        for (int k = 0; k < info.count; ++k) {
            EXPECT_EQ(info.contacts[k].partKey, c.bChildKey ? 1 : 0) << c.name;
            EXPECT_LT(info.contacts[k].normal.z, -0.9f) << c.name;
            EXPECT_NEAR(info.contacts[k].depth, 0.1f, 1e-2f) << c.name;
        }
        // Asked from the compound's side, the normals point to the shape.
        eCollisionContactInfo back{};
        ASSERT_TRUE(compound.Collide(c.pShape, 0, 0, compoundFrame, touching, &back)) << c.name;
        ASSERT_EQ(back.count, info.count) << c.name;
        EXPECT_GT(back.contacts[0].normal.z, 0.9f) << c.name;
    }
}

TEST(eCompoundCollisionTest, NothingTouchingLeavesTheAxisAgainstTheCompoundsBox)
{
    Box const box(1, 1, 1);
    Sphere const sphere(1);
    Capsule const capsule(0.5f, 0.5f);
    BoxHull const hull(mVec3(1, 1, 1));
    Cylinder const cylinder(1, 1);
    eShape const* const shapes[] = {&box, &sphere, &capsule, &hull, &cylinder};
    eCompoundShape compound(nullptr);
    ThreeBoxes(compound);
    // Under the middle of the compound's box, clear of it in Z.
    mOCS const compoundFrame = At(0, 0, 5);
    for (eShape const* pShape : shapes) {
        eCollisionContactInfo info{};
        EXPECT_FALSE(pShape->Collide(AsShape(compound), 0, 0, At(3, 0, 0), compoundFrame, &info)) << pShape->GetType();
        EXPECT_EQ(info.count, 0);
        ASSERT_TRUE(info.separated);
        EXPECT_NEAR(Length(info.separatingAxis), 1.0f, 1e-5f);
        // From the shape toward the compound's box above it.
        EXPECT_GT(info.separatingAxis.z, 0.5f);
    }
    // An empty compound touches nothing and has no box to be apart from.
    eCompoundShape empty(nullptr);
    eCollisionContactInfo info{};
    EXPECT_FALSE(box.Collide(AsShape(empty), 0, 0, At(0, 0, 0), At(0, 0, 0), &info));
    EXPECT_FALSE(info.separated);
}

TEST(eCompoundCollisionTest, CompoundPairsTagContactsWithBothChildren)
{
    eCompoundShape first(nullptr);
    eCompoundShape second(nullptr);
    for (int i = 0; i < 6; ++i) {
        AddSphere(first, At(0, 3.0f * i, 0), 0.5f);
        AddSphere(second, At(3.0f * i, 0, 0), 0.5f);
    }
    // First's child 2 at (0, 6, 0); second's child 5 at (15, 0, 0) placed
    // at (-15 + 0.9, 6, 0).
    mOCS const secondFrame = At(-14.1f, 6, 0);
    eCollisionContactInfo info{};
    ASSERT_TRUE(first.Collide(AsShape(second), 0, 0, mOCS::Identity(), secondFrame, &info));
    ASSERT_EQ(info.count, 1);
    EXPECT_EQ(info.contacts[0].partKey, 0x0205);
    EXPECT_TRUE(VecNear(info.contacts[0].normal, mVec3(1, 0, 0), 1e-5f));

    eCollisionContactInfo apart{};
    EXPECT_FALSE(first.Collide(AsShape(second), 0, 0, mOCS::Identity(), At(0, 0, 10), &apart));
    ASSERT_TRUE(apart.separated);
    EXPECT_NEAR(Length(apart.separatingAxis), 1.0f, 1e-5f);
    EXPECT_GT(apart.separatingAxis.z, 0.5f);
}

TEST(eCompoundCollisionTest, ContactsBeyondThirtyTwoAreDropped)
{
    eCompoundShape compound(nullptr);
    for (int i = 0; i < 40; ++i)
        AddSphere(compound, At(0.2f * i - 4, 0, 0), 0.5f);
    Box const floor(10, 10, 1);
    eCollisionContactInfo info{};
    ASSERT_TRUE(floor.Collide(AsShape(compound), 0, 0, At(0, 0, -1.4f), mOCS::Identity(), &info));
    EXPECT_EQ(info.count, eCollisionContactInfo::kMaxContacts);
    EXPECT_EQ(info.contacts[31].partKey, 31);
}

TEST(eCompoundCollisionTest, MultiSphereTagsSphereAndChild)
{
    // Spheres of radius 0.5 at z -1, -1/3, 1/3 and 1; only the top one
    // reaches child 1, 0.1 deep.
    eMultiSphereShape multi(nullptr);
    multi.Set(0.5f, 1.0f);
    ASSERT_EQ(multi.GetSphereCount(), 4);
    eCompoundShape compound(nullptr);
    AddBox(compound, At(-5, 0, 0), mVec3(0.5f, 0.5f, 0.5f));
    AddBox(compound, At(0.9f, 0, 1.3f), mVec3(0.5f, 0.5f, 0.5f));
    eCollisionContactInfo info{};
    ASSERT_TRUE(multi.Collide(AsShape(compound), 0, 0, mOCS::Identity(), mOCS::Identity(), &info));
    ASSERT_EQ(info.count, 1);
    EXPECT_EQ(info.contacts[0].partKey, 0x0301);
    EXPECT_TRUE(VecNear(info.contacts[0].normal, mVec3(1, 0, 0), 1e-5f));
    EXPECT_NEAR(info.contacts[0].depth, 0.1f, 1e-5f);
    eCollisionContactInfo back{};
    ASSERT_TRUE(compound.Collide(AsShape(multi), 0, 0, mOCS::Identity(), mOCS::Identity(), &back));
    ASSERT_EQ(back.count, 1);
    EXPECT_TRUE(VecNear(back.contacts[0].normal, mVec3(-1, 0, 0), 1e-5f));

    // Apart: the axis from the multi-sphere's capsule toward the box.
    eCollisionContactInfo apart{};
    EXPECT_FALSE(multi.Collide(AsShape(compound), 0, 0, mOCS::Identity(), At(0, 0, 8), &apart));
    ASSERT_TRUE(apart.separated);
    EXPECT_NEAR(Length(apart.separatingAxis), 1.0f, 1e-5f);
    EXPECT_GT(apart.separatingAxis.z, 0.5f);
}

struct Floor4 : eMeshShape {
    // A row of four 2 x 2 cells from x = -4 to 4, triangles 2c and 2c + 1
    // in cell c.
    Floor4() : eMeshShape(nullptr) { BuildMesh(*this, FloorGrid(1, 4, 2)); }
};

TEST(eCompoundCollisionTest, CompoundOnAMeshTagsChildAndTriangle)
{
    Floor4 const mesh;
    eCompoundShape compound(nullptr);
    AddBox(compound, At(0, 0, 3), mVec3(0.2f, 0.2f, 0.2f));
    // Over triangle 0 (cell 0) and triangle 6 (cell 3), 0.1 deep.
    AddSphere(compound, At(-2.5f, -0.5f, 0), 0.5f);
    AddSphere(compound, At(3.5f, -0.5f, 0), 0.5f);
    mOCS const frame = At(0, 0, 0.4f);
    eCollisionContactInfo info{};
    ASSERT_TRUE(compound.Collide(AsShape(mesh), 0, 0, frame, mOCS::Identity(), &info));
    ASSERT_EQ(info.count, 2);
    EXPECT_EQ(info.contacts[0].partKey, 0x0100);
    EXPECT_EQ(info.contacts[1].partKey, 0x0206);
    for (int k = 0; k < info.count; ++k) {
        EXPECT_TRUE(VecNear(info.contacts[k].normal, mVec3(0, 0, -1), 1e-5f));
        EXPECT_NEAR(info.contacts[k].depth, 0.1f, 1e-4f);
    }
    eCollisionContactInfo back{};
    ASSERT_TRUE(mesh.Collide(AsShape(compound), 0, 0, mOCS::Identity(), frame, &back));
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(back.contacts[1].partKey, 0x0206);
    EXPECT_TRUE(VecNear(back.contacts[0].normal, mVec3(0, 0, 1), 1e-5f));
    // No fallback against a soup.
    eCollisionContactInfo apart{};
    EXPECT_FALSE(compound.Collide(AsShape(mesh), 0, 0, At(0, 0, 5), mOCS::Identity(), &apart));
    EXPECT_FALSE(apart.separated);
}

TEST(eCompoundCollisionTest, CompoundOnAHeightmapTagsChildAndTriangle)
{
    cDynamicMemPool pool("eCompoundCollisionTest", 256 * 1024, 0);
    HeightmapTerrain const flat(&pool, 3, 1.0f);
    // Tile 4 holds the samples x, y 0 to 4; child 1 rests 0.1 deep on it.
    eCompoundShape compound(nullptr);
    AddSphere(compound, At(0, 0, 3), 0.5f);
    AddSphere(compound, At(0.23f, -0.39f, 0), 0.5f);
    mOCS const frame = At(2, 2, 0.4f);
    eCollisionContactInfo info{};
    ASSERT_TRUE(compound.Collide(AsShape(flat.Shape()), 0, 4, frame, mOCS::Identity(), &info));
    ASSERT_GT(info.count, 0);
    // Down into the terrain, straight down where the triangle lies under
    // the sphere (one the sphere only clips may part along a side axis).
    int nUnder = 0;
    for (int k = 0; k < info.count; ++k) {
        EXPECT_EQ(info.contacts[k].partKey >> 8, 1) << k;
        EXPECT_LT(info.contacts[k].normal.z, 0.0f) << k;
        nUnder += info.contacts[k].normal.z < -0.999f;
    }
    EXPECT_GT(nUnder, 0);
    eCollisionContactInfo back{};
    ASSERT_TRUE(flat.Shape().Collide(AsShape(compound), 4, 0, mOCS::Identity(), frame, &back));
    ASSERT_EQ(back.count, info.count);
    for (int k = 0; k < info.count; ++k) {
        mVec3 turned = info.contacts[k].normal;
        turned.Scale(-1);
        EXPECT_TRUE(VecNear(back.contacts[k].normal, turned)) << k;
        EXPECT_EQ(back.contacts[k].partKey, info.contacts[k].partKey) << k;
    }
}

// The pair tests replaced by recorders while the fixture lives: each
// stores one contact with the normal +X (from its first shape to its
// second) and remembers its shapes and the piece index.
class eCompoundDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = eCollision::s_pairTests;
        eCollisionPairTests& t = eCollision::s_pairTests;
        t.BoxCompound = &Recorded<eBoxShape>;
        t.SphereCompound = &Recorded<eSphereShape>;
        t.CapsuleCompound = &Recorded<eCapsuleShape>;
        t.ConvexHullCompound = &Recorded<eConvexHullShape>;
        t.ShapeCompound = &Recorded<eShape>;
        t.CompoundCompound = &Recorded<eCompoundShape>;
        t.MultiSphereCompound = &Recorded<eMultiSphereShape>;
        t.CompoundMesh = &RecordedSoup<eMeshShape>;
        t.CompoundHeightmap = &RecordedSoup<eHeightmapShape>;
    }
    void TearDown() override { eCollision::s_pairTests = m_saved; }

    static void Record(void const* a, void const* b, int piece, eCollisionContactInfo* info)
    {
        s_pFirst = a;
        s_pSecond = b;
        s_nPiece = piece;
        info->contacts[info->count].normal = mVec3(1, 0, 0);
        ++info->count;
    }
    template <class A>
    static bool Recorded(A const* a, eCompoundShape const* b, mOCS const&, mOCS const&, eCollisionContactInfo* info)
    {
        Record(a, b, -1, info);
        return true;
    }
    template <class Soup>
    static bool RecordedSoup(eCompoundShape const* a, Soup const* b, int piece, mOCS const&, mOCS const&,
                             eCollisionContactInfo* info)
    {
        Record(a, b, piece, info);
        return true;
    }

    static inline void const* s_pFirst;
    static inline void const* s_pSecond;
    static inline int s_nPiece;
    eCollisionPairTests m_saved;
};

TEST_F(eCompoundDispatchTest, EveryKindReachesItsTestWithNormalsFromCallerToPartner)
{
    eCompoundShape compound(nullptr);
    eCompoundShape other(nullptr);
    Box const box(1, 1, 1);
    Sphere const sphere(1);
    Capsule const capsule(1, 1);
    BoxHull const hull(mVec3(1, 1, 1));
    Cylinder const cylinder(1, 1);
    eMeshShape const mesh(nullptr);
    eHeightmapShape const heightmap(nullptr);
    eMultiSphereShape multi(nullptr);
    multi.Set(0.5f, 1.0f);
    struct Case {
        char const* name;
        eShape const* pPartner;
        // The test's first shape is the compound (soups) or the partner.
        bool bCompoundFirst;
    };
    Case const cases[] = {
        {"box", &box, false},   {"sphere", &sphere, false},      {"capsule", &capsule, false},
        {"hull", &hull, false}, {"cylinder", &cylinder, false},  {"compound", &other, false},
        {"mesh", &mesh, true},  {"heightmap", &heightmap, true}, {"multi-sphere", &multi, false},
    };
    for (Case const& c : cases) {
        for (bool bCompoundCalls : {true, false}) {
            s_pFirst = s_pSecond = nullptr;
            s_nPiece = -2;
            eCollisionContactInfo info{};
            eShape const* pCaller = bCompoundCalls ? &compound : c.pPartner;
            eShape const* pArgument = bCompoundCalls ? c.pPartner : &compound;
            // The partner's piece is 7, the compound's 0.
            int const nCallerPart = bCompoundCalls ? 0 : 7;
            int const nArgumentPart = bCompoundCalls ? 7 : 0;
            ASSERT_TRUE(pCaller->Collide(pArgument, nCallerPart, nArgumentPart, At(1, 0, 0), At(2, 0, 0), &info))
                << c.name;
            ASSERT_EQ(info.count, 1) << c.name;
            eShape const* pFirst = c.bCompoundFirst ? &compound : c.pPartner;
            eShape const* pSecond = c.bCompoundFirst ? c.pPartner : &compound;
            // Compound against compound: the caller is the test's first.
            if (c.pPartner == &other) {
                pFirst = pCaller;
                pSecond = pArgument;
            }
            EXPECT_EQ(s_pFirst, pFirst) << c.name;
            EXPECT_EQ(s_pSecond, pSecond) << c.name;
            if (c.bCompoundFirst) {
                EXPECT_EQ(s_nPiece, 7) << c.name;
            }
            float const sign = pFirst == pCaller ? 1.0f : -1.0f;
            EXPECT_TRUE(VecNear(info.contacts[0].normal, mVec3(sign, 0, 0))) << c.name << " " << bCompoundCalls;
        }
    }
}

TEST_F(eCompoundDispatchTest, APartThatReportsContactWithNothingAddedStillCounts)
{
    eCollision::s_pairTests.BoxCompound = m_saved.BoxCompound;
    eCollision::s_pairTests.BoxSphere = [](eBoxShape const*, eSphereShape const*, mOCS const&, mOCS const&,
                                           eCollisionContactInfo*) { return true; };
    eCompoundShape compound(nullptr);
    AddSphere(compound, At(40, 0, 0), 1);
    Box const box(1, 1, 1);
    eCollisionContactInfo info{};
    EXPECT_TRUE(box.Collide(AsShape(compound), 0, 0, mOCS::Identity(), mOCS::Identity(), &info));
    EXPECT_EQ(info.count, 0);
    EXPECT_FALSE(info.separated);
}

} // namespace

namespace {

TEST(eCollisionPairTable, EveryPairTestIsBuilt)
{
    eCollisionPairTests const& t = eCollision::s_pairTests;
#define E_PAIR_BUILT_(Name, A, B) EXPECT_NE(t.Name, nullptr) << #Name;
    E_COLLISION_PAIR_TESTS(E_PAIR_BUILT_, E_PAIR_BUILT_)
#undef E_PAIR_BUILT_
}

} // namespace
