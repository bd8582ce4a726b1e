#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eSphereShape.h"

#include "tests/fixtures/MathApprox.h"
#include "tests/physics/collision/ConvexFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <random>

namespace {

eCollisionContactInfo Empty()
{
    eCollisionContactInfo info{};
    info.separatingAxis = mVec3(0, 0, 0);
    return info;
}

// Every contact of the info shares the normal and the depth.
void ExpectAllContacts(eCollisionContactInfo const& info, mVec3 const& normal, float depth, float tol = 1e-5f)
{
    for (int i = 0; i < info.count; ++i) {
        EXPECT_TRUE(VecNear(info.contacts[i].normal, normal, tol)) << "contact " << i;
        EXPECT_NEAR(info.contacts[i].depth, depth, tol) << "contact " << i;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The result contract, shown on the sphere pair

TEST(eConvexPairTests, SpheresCoincidentTouchingAndOverlapping)
{
    Sphere const a(1), b(0.5f);
    struct Case {
        char const* name;
        mVec3 at;
        mVec3 normal;
        float depth;
    };
    Case const cases[] = {
        // The axis stays zero: the normal is zero, the depth the sum of radii.
        {"coincident", {0, 0, 0}, {0, 0, 0}, 1.5f},
        {"touching", {0, 1.5f, 0}, {0, 1, 0}, 0.0f},
        {"overlapping", {0, 0, -1}, {0, 0, -1}, 0.5f},
        {"diagonal", {0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}, 0.5f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        eCollisionContactInfo info = Empty();
        ASSERT_TRUE(eCollision::SphereSphere(&a, &b, At(0, 0, 0), At(c.at.x, c.at.y, c.at.z), &info));
        ASSERT_EQ(info.count, 1);
        EXPECT_FALSE(info.separated);
        ExpectAllContacts(info, c.normal, c.depth);
        // The points lie on the two surfaces facing each other.
        if (c.normal.Dot(c.normal) > 0) {
            EXPECT_TRUE(VecNear(info.contacts[0].pointA, c.normal));
            mVec3 onB = c.at;
            onB.AddScaled(c.normal, -0.5f);
            EXPECT_TRUE(VecNear(info.contacts[0].pointB, onB));
        }
    }
}

TEST(eConvexPairTests, AGapRecordsTheAxisAndAddsNothing)
{
    Sphere const a(1), b(1);
    eCollisionContactInfo info = Empty();
    info.count = 3;
    info.contacts[2].depth = 42;
    EXPECT_FALSE(eCollision::SphereSphere(&a, &b, At(0, 0, 0), At(0, 0, -2.5f), &info));
    EXPECT_TRUE(info.separated);
    EXPECT_TRUE(VecNear(info.separatingAxis, mVec3(0, 0, -1)));
    EXPECT_EQ(info.count, 3);
    EXPECT_EQ(info.contacts[2].depth, 42);

    Box const box(1, 1, 1);
    info = Empty();
    EXPECT_FALSE(eCollision::BoxBox(&box, &box, At(0, 0, 0), Turned(mVec3(0, 0, 1), 30, mVec3(0, 3, 0)), &info));
    EXPECT_TRUE(info.separated);
    EXPECT_NEAR(info.separatingAxis.Dot(info.separatingAxis), 1.0f, 1e-5f);
    EXPECT_EQ(info.count, 0);
}

TEST(eConvexPairTests, AFullInfoTakesNoMoreContacts)
{
    Box const box(1, 1, 1);
    Sphere const sphere(1);
    eCollisionContactInfo info = Empty();
    info.count = eCollisionContactInfo::kMaxContacts;
    EXPECT_TRUE(eCollision::BoxBox(&box, &box, At(0, 0, 0), At(0, 0, 1.5f), &info));
    EXPECT_TRUE(eCollision::BoxSphere(&box, &sphere, At(0, 0, 0), At(0, 0, 1.5f), &info));
    EXPECT_TRUE(eCollision::SphereSphere(&sphere, &sphere, At(0, 0, 0), At(0, 0, 1.5f), &info));
    EXPECT_EQ(info.count, eCollisionContactInfo::kMaxContacts);
}

// ---------------------------------------------------------------------------
// Box and sphere: the region of the centre chooses the axis

TEST(eConvexPairTests, BoxSphereAxisByRegionOfTheCentre)
{
    Box const box(1, 2, 3);
    Sphere const sphere(0.5f);
    float const s = 0.70710678f;
    struct Case {
        char const* name;
        mVec3 centre;
        mVec3 normal;
        float depth;
    };
    Case const cases[] = {
        {"over the top", {0.5f, 1, 3.25f}, {0, 0, 1}, 0.25f},
        {"under the bottom", {0, 0, -3.4f}, {0, 0, -1}, 0.1f},
        {"beside +x", {1.25f, 0.5f, 1}, {1, 0, 0}, 0.25f},
        {"beside -y", {0.2f, -2.3f, -1}, {0, -1, 0}, 0.2f},
        {"edge x-y", {1 + 0.3f * s, 2 + 0.3f * s, 0}, {s, s, 0}, 0.2f},
        {"edge y-z", {0.5f, -2 - 0.3f * s, 3 + 0.3f * s}, {0, -s, s}, 0.2f},
        {"corner", {1.2f, 2.2f, 3.2f}, {0.57735027f, 0.57735027f, 0.57735027f}, 0.5f - 0.34641016f},
        // Inside, nearest the +x face: still pushed along the third row,
        // whose overlap is the distance to the top plus the radius.
        {"inside", {0.9f, 0, 1}, {0, 0, 1}, 2.5f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        eCollisionContactInfo info = Empty();
        ASSERT_TRUE(eCollision::BoxSphere(&box, &sphere, At(0, 0, 0), At(c.centre.x, c.centre.y, c.centre.z), &info));
        ASSERT_GE(info.count, 1);
        ExpectAllContacts(info, c.normal, c.depth);
    }
    // A turned box: the rows are the frame's, the depth the same.
    mOCS const turned = Turned(mVec3(1, 1, 1), 50, mVec3(1, 2, 3));
    mVec3 centre;
    centre.Xform(mVec3(1.25f, 0.5f, 1), turned);
    eCollisionContactInfo info = Empty();
    ASSERT_TRUE(eCollision::BoxSphere(&box, &sphere, turned, At(centre.x, centre.y, centre.z), &info));
    ExpectAllContacts(info, turned.right, 0.25f);
    // Beyond an edge but clear of it: apart, the edge's perpendicular recorded.
    info = Empty();
    EXPECT_FALSE(eCollision::BoxSphere(&box, &sphere, At(0, 0, 0), At(1.4f, 2.4f, 0), &info));
    EXPECT_TRUE(VecNear(info.separatingAxis, mVec3(s, s, 0)));
}

// ---------------------------------------------------------------------------
// Box and box

TEST(eConvexPairTests, BoxesFaceToFaceClipToTheirCommonArea)
{
    Box const a(1, 1, 1), b(1, 1, 0.5f);
    struct Case {
        char const* name;
        mOCS fb;
        int count;
        float depth;
    };
    Case const cases[] = {
        // B's bottom square over A's top square: four corners.
        {"stacked", At(0.2f, 0.1f, 1.4f), 4, 0.1f},
        // Turned 45 degrees about Z: the two squares cross in an octagon.
        {"crossed", Turned(mVec3(0, 0, 1), 45, mVec3(0, 0, 1.4f)), 8, 0.1f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        eCollisionContactInfo info = Empty();
        ASSERT_TRUE(eCollision::BoxBox(&a, &b, At(0, 0, 0), c.fb, &info));
        EXPECT_EQ(info.count, c.count);
        ExpectAllContacts(info, mVec3(0, 0, 1), c.depth);
        for (int i = 0; i < info.count; ++i) {
            EXPECT_NEAR(info.contacts[i].pointA.z, 1.0f, 1e-5f);
            EXPECT_NEAR(info.contacts[i].pointB.z, 0.9f, 1e-5f);
        }
    }
}

// Two boxes turned so that an edge of each meets the other's edge: the
// least overlap is on a cross-product axis and one edge-edge contact comes
// out. Parallel rows give no cross axis (no NaN from a zero axis).
TEST(eConvexPairTests, BoxesEdgeToEdgeUseTheCrossAxis)
{
    Box const box(1, 1, 1);
    mOCS fa = mOCS::Identity();
    fa.SetAxisAngle(mVec3(1, 0, 0), 45);
    mOCS fb = mOCS::Identity();
    fb.SetAxisAngle(mVec3(0, 1, 0), 45);
    // A's top edge runs along X at z = sqrt 2, B's bottom edge along Y.
    float const edge = 1.41421356f;
    fb.position = mVec3(0, 0, 2 * edge - 0.1f);
    eCollisionContactInfo info = Empty();
    ASSERT_TRUE(eCollision::BoxBox(&box, &box, fa, fb, &info));
    ASSERT_EQ(info.count, 1);
    ExpectAllContacts(info, mVec3(0, 0, 1), 0.1f, 1e-4f);
    EXPECT_TRUE(VecNear(info.contacts[0].pointA, mVec3(0, 0, edge), 1e-4f));

    info = Empty();
    ASSERT_TRUE(eCollision::BoxBox(&box, &box, At(0, 0, 0), At(0.5f, 0.5f, 0.5f), &info));
    for (int i = 0; i < info.count; ++i)
        EXPECT_FALSE(std::isnan(info.contacts[i].normal.x));
    ExpectAllContacts(info, info.contacts[0].normal, 1.5f);
}

// ---------------------------------------------------------------------------
// Capsules

TEST(eConvexPairTests, CapsulePairs)
{
    Sphere const sphere(0.5f);
    Capsule const capsule(0.5f, 1), lying(0.5f, 0.5f);
    Box const box(1, 1, 1);
    mOCS const alongX = Turned(mVec3(0, 1, 0), 90, mVec3(0, 0, 0));
    mOCS const alongY = Turned(mVec3(1, 0, 0), 90, mVec3(0, 0, 0.9f));
    mOCS lyingOnBox = alongX;
    lyingOnBox.position = mVec3(0.2f, 0, 1.4f);
    struct Case {
        char const* name;
        std::function<bool(eCollisionContactInfo*)> test;
        mVec3 normal;
        float depth;
        int count;
    };
    Case const cases[] = {
        {"sphere beside the middle",
         [&](eCollisionContactInfo* p) {
             return eCollision::SphereCapsule(&sphere, &capsule, At(0.8f, 0, 0.3f), At(0, 0, 0), p);
         },
         {-1, 0, 0},
         0.2f,
         1},
        {"sphere over the top",
         [&](eCollisionContactInfo* p) {
             return eCollision::SphereCapsule(&sphere, &capsule, At(0, 0, 1.8f), At(0, 0, 0), p);
         },
         {0, 0, -1},
         0.2f,
         1},
        // The centre on the segment: the first axis stays zero and wins.
        {"sphere centre on the segment",
         [&](eCollisionContactInfo* p) {
             return eCollision::SphereCapsule(&sphere, &capsule, At(0, 0, 0.5f), At(0, 0, 0), p);
         },
         {0, 0, 0},
         1.0f,
         1},
        // Parallel: no cross axis; the nearest end pair gives the normal and
        // the two sides touch along a stretch.
        {"parallel capsules",
         [&](eCollisionContactInfo* p) {
             return eCollision::CapsuleCapsule(&capsule, &capsule, At(0, 0, 0), At(0.8f, 0, 0.2f), p);
         },
         {1, 0, 0},
         0.2f,
         2},
        {"crossed capsules",
         [&](eCollisionContactInfo* p) { return eCollision::CapsuleCapsule(&capsule, &capsule, alongX, alongY, p); },
         {0, 0, 1},
         0.1f,
         1},
        {"capsule lying on a box",
         [&](eCollisionContactInfo* p) { return eCollision::BoxCapsule(&box, &lying, At(0, 0, 0), lyingOnBox, p); },
         {0, 0, 1},
         0.1f,
         2},
        {"capsule standing on a box",
         [&](eCollisionContactInfo* p) {
             return eCollision::BoxCapsule(&box, &capsule, At(0, 0, 0), At(0.2f, 0.3f, 2.4f), p);
         },
         {0, 0, 1},
         0.1f,
         1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        eCollisionContactInfo info = Empty();
        ASSERT_TRUE(c.test(&info));
        EXPECT_EQ(info.count, c.count);
        ExpectAllContacts(info, c.normal, c.depth, 1e-4f);
    }
}

// A capsule held across a box's corner: its ends lie in edge regions clear
// of the box and the segment passes the corner 0.05 beyond the radius.
// Without the corner-to-segment axes the test took this for a contact.
TEST(eConvexPairTests, CapsulePassingACornerIsApart)
{
    Box const box(1, 1, 1);
    Capsule const capsule(0.5f, 3);
    BoxHull const hull(mVec3(1, 1, 1));
    // The segment runs along (1, -1, 0) through the point 0.55 from the
    // corner (1, 1, 1) along (1, 1, 1)/sqrt 3.
    mVec3 dir(1, -1, 0);
    dir.Normalize();
    mVec3 out(1, 1, 1);
    out.Normalize();
    mOCS frame = mOCS::Identity();
    frame.up = dir;
    frame.right = out;
    frame.forward.Cross(frame.up, frame.right);
    frame.position = mVec3(1, 1, 1);
    frame.position.AddScaled(out, 0.55f);
    eCollisionContactInfo info = Empty();
    EXPECT_FALSE(eCollision::BoxCapsule(&box, &capsule, At(0, 0, 0), frame, &info));
    EXPECT_TRUE(info.separated);
    EXPECT_TRUE(VecNear(info.separatingAxis, out, 1e-4f) ||
                VecNear(info.separatingAxis, mVec3(-out.x, -out.y, -out.z), 1e-4f));
    info = Empty();
    EXPECT_FALSE(eCollision::CapsuleConvexHull(&capsule, &hull, frame, At(0, 0, 0), &info));
    // Moved 0.1 closer it touches the corner, once, 0.05 deep.
    frame.position.AddScaled(out, -0.1f);
    info = Empty();
    ASSERT_TRUE(eCollision::BoxCapsule(&box, &capsule, At(0, 0, 0), frame, &info));
    ExpectAllContacts(info, out, 0.05f, 1e-4f);
    info = Empty();
    ASSERT_TRUE(eCollision::CapsuleConvexHull(&capsule, &hull, frame, At(0, 0, 0), &info));
    ExpectAllContacts(info, mVec3(-out.x, -out.y, -out.z), 0.05f, 1e-4f);
}

// ---------------------------------------------------------------------------
// Hulls: a box-shaped hull answers as the box does; many features go to
// the generic test with the normal still from a to b

TEST(eConvexPairTests, BoxShapedHullAnswersAsTheBox)
{
    Box const box(1, 0.5f, 0.75f), other(0.6f, 0.6f, 0.4f);
    BoxHull const hull(mVec3(1, 0.5f, 0.75f)), otherHull(mVec3(0.6f, 0.6f, 0.4f));
    Sphere const sphere(0.4f);
    mOCS const fBox = Turned(mVec3(1, 2, 3), 35, mVec3(0.1f, 0.2f, 0.3f));
    struct Case {
        char const* name;
        mOCS fOther;
    };
    Case const cases[] = {
        {"face", Turned(mVec3(0, 0, 1), 10, mVec3(0.2f, 0, 1.0f))},
        {"edge", Turned(mVec3(1, 1, 0), 40, mVec3(1.2f, 0.6f, 0.3f))},
        {"corner", Turned(mVec3(1, -1, 2), 70, mVec3(1.1f, 0.7f, 0.9f))},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        mOCS fOther = c.fOther;
        fOther.position.Xform(c.fOther.position, fBox);
        eCollisionContactInfo expected = Empty(), got = Empty();
        bool const bBox = eCollision::BoxBox(&other, &box, fOther, fBox, &expected);
        ASSERT_EQ(eCollision::BoxConvexHull(&other, &hull, fOther, fBox, &got), bBox);
        ASSERT_TRUE(bBox);
        ASSERT_EQ(got.count, expected.count);
        ExpectAllContacts(got, expected.contacts[0].normal, expected.contacts[0].depth, 1e-4f);

        got = Empty();
        ASSERT_TRUE(eCollision::ConvexHullConvexHull(&otherHull, &hull, fOther, fBox, &got));
        ASSERT_EQ(got.count, expected.count);
        ExpectAllContacts(got, expected.contacts[0].normal, expected.contacts[0].depth, 1e-4f);

        // The sphere at the other box's centre, from the far side of the pair.
        expected = Empty();
        got = Empty();
        ASSERT_TRUE(eCollision::BoxSphere(&box, &sphere, fBox, fOther, &expected));
        ASSERT_TRUE(eCollision::SphereConvexHull(&sphere, &hull, fOther, fBox, &got));
        ASSERT_EQ(got.count, 1);
        mVec3 n = expected.contacts[0].normal;
        n.Scale(-1);
        ExpectAllContacts(got, n, expected.contacts[0].depth, 1e-4f);
        // The same two points; which comes first follows the feature kinds.
        auto const& g = got.contacts[0];
        auto const& e = expected.contacts[0];
        EXPECT_TRUE((VecNear(g.pointA, e.pointA, 1e-4f) && VecNear(g.pointB, e.pointB, 1e-4f)) ||
                    (VecNear(g.pointA, e.pointB, 1e-4f) && VecNear(g.pointB, e.pointA, 1e-4f)));
    }
}

TEST(eConvexPairTests, ManyFeaturesGoToTheGenericTest)
{
    // The prism: 6 normal and 6 edge directions, over 24 axes with a box
    // (6 + 18 + 3) and with another hull (6 + 3 + 18).
    Prism const prism(1, 1);
    ASSERT_EQ(prism.m_faceNormals.GetSize(), 6);
    ASSERT_EQ(prism.m_edgeDirections.GetSize(), 6);
    Box const box(1, 1, 1);
    BoxHull const boxHull(mVec3(1, 1, 1));
    mOCS const fBox = At(0.3f, 0.2f, -1.9f);
    mOCS const fPrism = Turned(mVec3(0, 0, 1), 10, mVec3(0, 0, 0));

    eCollisionContactInfo got = Empty(), expected = Empty();
    bool const bGeneric = eCollision::GenericConvexCollide(&prism, &box, fPrism, fBox, &expected);
    ASSERT_TRUE(bGeneric);
    ASSERT_TRUE(eCollision::BoxConvexHull(&box, &prism, fBox, fPrism, &got));
    ASSERT_EQ(got.count, expected.count);
    for (int i = 0; i < got.count; ++i) {
        EXPECT_TRUE(VecNear(got.contacts[i].normal, expected.contacts[i].normal, 0));
        EXPECT_TRUE(VecNear(got.contacts[i].pointA, expected.contacts[i].pointA, 0));
    }
    // The box below the prism: the normal from the box (a) up to the prism.
    ExpectAllContacts(got, mVec3(0, 0, 1), 0.1f, 1e-4f);

    got = Empty();
    ASSERT_TRUE(eCollision::ConvexHullConvexHull(&boxHull, &prism, fBox, fPrism, &got));
    ASSERT_EQ(got.count, expected.count);
    ExpectAllContacts(got, mVec3(0, 0, 1), 0.1f, 1e-4f);
}

// A cylinder standing on a box, asked from the box: the cylinder has no
// test of its own, so the generic test runs as (cylinder, box) and the
// normals point from the box up into the cylinder.
TEST(eGenericConvexCollide, CylinderRestingOnABox)
{
    Box const box(2, 2, 0.5f);
    Cylinder const cylinder(0.5f, 1);
    eShape const* pBox = &box;
    eShape const* pCylinder = &cylinder;
    eCollisionContactInfo info = Empty();
    ASSERT_TRUE(pBox->Collide(pCylinder, 0, 0, At(0, 0, 0), At(0.3f, 0.2f, 1.45f), &info));
    ASSERT_GE(info.count, 3);
    ExpectAllContacts(info, mVec3(0, 0, 1), 0.05f, 1e-4f);
    // The cap's circle against the box's top face, 0.05 apart.
    for (int i = 0; i < info.count; ++i)
        EXPECT_NEAR(std::fabs(info.contacts[i].pointA.z - info.contacts[i].pointB.z), 0.05f, 1e-4f);

    info = Empty();
    ASSERT_TRUE(pCylinder->Collide(pBox, 0, 0, At(0.3f, 0.2f, 1.45f), At(0, 0, 0), &info));
    ExpectAllContacts(info, mVec3(0, 0, -1), 0.05f, 1e-4f);
}

// ---------------------------------------------------------------------------
// Dispatch through the shapes, now reaching the real tests

TEST(eConvexPairTests, DispatchOfBoxAndSphereInBothOrders)
{
    Box const box(1, 1, 1);
    Sphere const sphere(0.5f);
    mOCS const fBox = At(0, 0, 0), fSphere = At(0, 0, 1.25f);
    eShape const* pBox = &box;
    eShape const* pSphere = &sphere;

    eCollisionContactInfo info = Empty();
    ASSERT_TRUE(pBox->Collide(pSphere, 0, 0, fBox, fSphere, &info));
    ASSERT_EQ(info.count, 1);
    ExpectAllContacts(info, mVec3(0, 0, 1), 0.25f);

    info = Empty();
    ASSERT_TRUE(pSphere->Collide(pBox, 0, 0, fSphere, fBox, &info));
    ASSERT_EQ(info.count, 1);
    ExpectAllContacts(info, mVec3(0, 0, -1), 0.25f);

    // Box on box from either side: normals from the box called first.
    info = Empty();
    ASSERT_TRUE(pBox->Collide(pBox, 0, 0, fBox, At(0, 0, 1.9f), &info));
    ExpectAllContacts(info, mVec3(0, 0, 1), 0.1f);
    info = Empty();
    ASSERT_TRUE(pBox->Collide(pBox, 0, 0, At(0, 0, 1.9f), fBox, &info));
    ExpectAllContacts(info, mVec3(0, 0, -1), 0.1f);

    // Sphere on sphere.
    info = Empty();
    ASSERT_TRUE(pSphere->Collide(pSphere, 0, 0, fSphere, At(0.9f, 0, 1.25f), &info));
    ExpectAllContacts(info, mVec3(1, 0, 0), 0.1f);
}

// ---------------------------------------------------------------------------
// The generic test

TEST(eGenericConvexCollide, ApartGivesTheUnitAxisFromFirstToSecond)
{
    Box const box(1, 1, 1);
    Sphere const sphere(1);
    eCollisionContactInfo info = Empty();
    info.count = 2;
    EXPECT_FALSE(eCollision::GenericConvexCollide(&box, &sphere, At(0, 0, 0), At(0, 4, 0), &info));
    EXPECT_TRUE(info.separated);
    EXPECT_NEAR(info.separatingAxis.Dot(info.separatingAxis), 1.0f, 1e-5f);
    EXPECT_GT(info.separatingAxis.y, 0.7f);
    EXPECT_EQ(info.count, 2);
}

// Normals from the second shape toward the first, pointA on the first.
TEST(eGenericConvexCollide, NormalsFromSecondToFirst)
{
    Box const a(1, 1, 1), b(1, 1, 0.5f);
    eCollisionContactInfo info = Empty();
    ASSERT_TRUE(
        eCollision::GenericConvexCollide(&a, &b, At(0, 0, 0), Turned(mVec3(0, 0, 1), 45, mVec3(0, 0, 1.4f)), &info));
    // Face against face: the clip of two crossed squares.
    EXPECT_EQ(info.count, 8);
    ExpectAllContacts(info, mVec3(0, 0, -1), 0.1f);
    for (int i = 0; i < info.count; ++i)
        EXPECT_NEAR(info.contacts[i].pointA.z, 1.0f, 1e-5f);
}

// ---------------------------------------------------------------------------
// Property: the dedicated tests and the generic test agree

namespace {

// The overlap of two boxes on the 15 axes, from their corners: the least
// and the next least, by brute force.
void BoxOverlaps(eBoxShape const& a, mOCS const& fa, eBoxShape const& b, mOCS const& fb, float* pLeast, float* pSecond,
                 mVec3* pAxis)
{
    mVec3 corners[2][8];
    eBoxShape const* boxes[2] = {&a, &b};
    mOCS const* frames[2] = {&fa, &fb};
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 8; ++i) {
            mVec3 const& h = boxes[s]->m_halfExtents;
            mVec3 const local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
            corners[s][i].Xform(local, *frames[s]);
        }
    mVec3 axes[15];
    mVec3 const rows[2][3] = {{fa.right, fa.forward, fa.up}, {fb.right, fb.forward, fb.up}};
    int n = 0;
    for (int i = 0; i < 3; ++i)
        axes[n++] = rows[0][i];
    for (int i = 0; i < 3; ++i)
        axes[n++] = rows[1][i];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            mVec3 c;
            c.Cross(rows[0][i], rows[1][j]);
            if (c.Normalize() > 1e-3f)
                axes[n++] = c;
        }
    *pLeast = *pSecond = FLT_MAX;
    for (int k = 0; k < n; ++k) {
        float lo[2] = {FLT_MAX, FLT_MAX}, hi[2] = {-FLT_MAX, -FLT_MAX};
        for (int s = 0; s < 2; ++s)
            for (mVec3 const& p : corners[s]) {
                lo[s] = std::fmin(lo[s], axes[k].Dot(p));
                hi[s] = std::fmax(hi[s], axes[k].Dot(p));
            }
        float const overlap = std::fmin(hi[0] - lo[1], hi[1] - lo[0]);
        mVec3 axis = axes[k];
        if (hi[1] - lo[0] <= hi[0] - lo[1])
            axis.Scale(-1);
        if (overlap < *pLeast - 1e-6f) {
            *pSecond = *pLeast;
            *pLeast = overlap;
            *pAxis = axis;
        } else if (overlap < *pSecond && !(std::fabs(std::fabs(axis.Dot(*pAxis)) - 1) < 1e-4f)) {
            *pSecond = overlap;
        }
    }
}

} // namespace

// The pairs with a test of their own, each drawn at random many times.
enum PairKind {
    kBoxBox,
    kBoxSphere,
    kSphereSphere,
    kSphereCapsule,
    kCapsuleCapsule,
    kBoxCapsule,
    kSphereHull,
    kBoxHull,
    kCapsuleHull,
    kHullHull,
    kPairKinds
};

char const* const kPairNames[kPairKinds] = {"BoxBox",         "BoxSphere",  "SphereSphere", "SphereCapsule",
                                            "CapsuleCapsule", "BoxCapsule", "SphereHull",   "BoxHull",
                                            "CapsuleHull",    "HullHull"};

// The dedicated test of the kind on shapes a and b.
bool Dedicated(int kind, eShape const* a, eShape const* b, mOCS const& fa, mOCS const& fb, eCollisionContactInfo* p)
{
    auto box = [](eShape const* s) { return static_cast<eBoxShape const*>(s); };
    auto sphere = [](eShape const* s) { return static_cast<eSphereShape const*>(s); };
    auto capsule = [](eShape const* s) { return static_cast<eCapsuleShape const*>(s); };
    auto hull = [](eShape const* s) { return static_cast<eConvexHullShape const*>(s); };
    switch (kind) {
    case kBoxBox: return eCollision::BoxBox(box(a), box(b), fa, fb, p);
    case kBoxSphere: return eCollision::BoxSphere(box(a), sphere(b), fa, fb, p);
    case kSphereSphere: return eCollision::SphereSphere(sphere(a), sphere(b), fa, fb, p);
    case kSphereCapsule: return eCollision::SphereCapsule(sphere(a), capsule(b), fa, fb, p);
    case kCapsuleCapsule: return eCollision::CapsuleCapsule(capsule(a), capsule(b), fa, fb, p);
    case kBoxCapsule: return eCollision::BoxCapsule(box(a), capsule(b), fa, fb, p);
    case kSphereHull: return eCollision::SphereConvexHull(sphere(a), hull(b), fa, fb, p);
    case kBoxHull: return eCollision::BoxConvexHull(box(a), hull(b), fa, fb, p);
    case kCapsuleHull: return eCollision::CapsuleConvexHull(capsule(a), hull(b), fa, fb, p);
    default: return eCollision::ConvexHullConvexHull(hull(a), hull(b), fa, fb, p);
    }
}

// Seeded random pairs of every kind: the dedicated test and the generic
// test agree on overlap; where the least-overlap axis is unique they agree
// on normal and depth. Unique means: for two polyhedra (boxes, box-shaped
// hulls) the next-least overlap of the 15 axes is clearly larger; for pairs
// with a sphere or capsule, their cores (centre, segment) stand clear of
// the other shape's core, so one shortest direction exists.
TEST(eConvexPairTests, DedicatedAndGenericTestsAgreeOnRandomPairs)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> size(0.3f, 1.5f);
    int overlaps[kPairKinds] = {}, compared[kPairKinds] = {};
    for (int trial = 0; trial < 3000; ++trial) {
        int const kind = trial % kPairKinds;
        SCOPED_TRACE(testing::Message() << kPairNames[kind] << " trial " << trial);
        mVec3 const ha = DrawnVec3([&] { return size(rng); }), hb = DrawnVec3([&] { return size(rng); });
        float const ra = size(rng) * 0.7f, rb = size(rng) * 0.7f, la = size(rng), lb = size(rng);
        mOCS const fa = RandomFrame(rng, 0.5f);
        mOCS const fb = RandomFrame(rng, 2.5f);
        Box const boxA(ha), boxB(hb);
        BoxHull const hullA(ha), hullB(hb);
        Sphere const sphereA(ra), sphereB(rb), coreSphere(0.02f);
        Capsule const capsuleA(ra, la), capsuleB(rb, lb), coreA(0.02f, la), coreB(0.02f, lb);

        eShape const* a = nullptr;
        eShape const* b = nullptr;
        eShape const* cores[2] = {nullptr, nullptr};
        switch (kind) {
        case kBoxBox: a = &boxA, b = &boxB; break;
        case kBoxSphere: a = &boxA, b = &sphereB, cores[0] = &boxA, cores[1] = &coreSphere; break;
        case kSphereSphere: a = &sphereA, b = &sphereB, cores[0] = &coreSphere, cores[1] = &coreSphere; break;
        case kSphereCapsule: a = &sphereA, b = &capsuleB, cores[0] = &coreSphere, cores[1] = &coreB; break;
        case kCapsuleCapsule: a = &capsuleA, b = &capsuleB, cores[0] = &coreA, cores[1] = &coreB; break;
        case kBoxCapsule: a = &boxA, b = &capsuleB, cores[0] = &boxA, cores[1] = &coreB; break;
        case kSphereHull: a = &sphereA, b = &hullB, cores[0] = &coreSphere, cores[1] = &hullB; break;
        case kBoxHull: a = &boxA, b = &hullB; break;
        case kCapsuleHull: a = &capsuleA, b = &hullB, cores[0] = &coreA, cores[1] = &hullB; break;
        default: a = &hullA, b = &hullB; break;
        }

        eCollisionContactInfo dedicated = Empty(), generic = Empty();
        bool const bDedicated = Dedicated(kind, a, b, fa, fb, &dedicated);
        bool const bGeneric = eCollision::GenericConvexCollide(b, a, fb, fa, &generic);

        bool bUnique = false;
        if (cores[0]) {
            mVec3 v;
            bUnique = !eCollision::GJK(cores[0], cores[1], fa, fb, false, 100, nullptr, &v, nullptr, nullptr) &&
                v.Dot(v) > 0.0f;
        } else {
            float least = 0, next = 0;
            mVec3 axis(0, 0, 0);
            BoxOverlaps(boxA, fa, boxB, fb, &least, &next, &axis);
            if (std::fabs(least) < 1e-3f)
                continue;
            bUnique = next - least > 0.05f;
        }
        // Near touching the two may part on rounding.
        if (bDedicated && dedicated.contacts[0].depth < 1e-3f)
            continue;
        ASSERT_EQ(bDedicated, bGeneric);
        if (!bDedicated)
            continue;
        ++overlaps[kind];
        ASSERT_GT(dedicated.count, 0);
        ASSERT_GT(generic.count, 0);
        if (!bUnique)
            continue;
        // The polytope search ends near, not on, a rounded surface.
        float const tol = cores[0] ? 0.05f : 1e-3f;
        EXPECT_TRUE(VecNear(generic.contacts[0].normal, dedicated.contacts[0].normal, tol));
        EXPECT_NEAR(generic.contacts[0].depth, dedicated.contacts[0].depth, tol * 0.5f);
        ++compared[kind];
    }
    // Every kind met both outcomes often enough to mean something.
    for (int kind = 0; kind < kPairKinds; ++kind) {
        EXPECT_GT(overlaps[kind], 20) << kPairNames[kind];
        EXPECT_GT(compared[kind], 10) << kPairNames[kind];
    }
}
