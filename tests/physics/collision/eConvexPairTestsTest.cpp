#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eSphereShape.h"

#include "tests/fixtures/MathApprox.h"
#include "tests/physics/collision/ConvexFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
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
    ASSERT_TRUE(eCollision::GenericConvexCollide(&a, &b, At(0, 0, 0), Turned(mVec3(0, 0, 1), 45, mVec3(0, 0, 1.4f)),
                                                 &info));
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
void BoxOverlaps(eBoxShape const& a, mOCS const& fa, eBoxShape const& b, mOCS const& fb, float* pLeast,
                 float* pSecond, mVec3* pAxis)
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

mOCS RandomFrame(std::mt19937& rng, float spread)
{
    std::uniform_real_distribution<float> unit(-1, 1);
    std::uniform_real_distribution<float> angle(0, 180);
    mVec3 axis(unit(rng), unit(rng), unit(rng));
    if (axis.Normalize() == 0)
        axis = mVec3(0, 0, 1);
    return Turned(axis, angle(rng), mVec3(spread * unit(rng), spread * unit(rng), spread * unit(rng)));
}

} // namespace

TEST(eConvexPairTests, DedicatedAndGenericTestsAgreeOnRandomPairs)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> size(0.3f, 1.5f);
    int overlaps = 0, compared = 0;
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        bool const bBoxes = trial % 2 == 0;
        Box const a(size(rng), size(rng), size(rng));
        Box const b(size(rng), size(rng), size(rng));
        Sphere const sphere(size(rng));
        mOCS const fa = RandomFrame(rng, 0.5f);
        mOCS const fb = RandomFrame(rng, 2.5f);
        eShape const& second = bBoxes ? static_cast<eShape const&>(b) : sphere;

        eCollisionContactInfo dedicated = Empty(), generic = Empty();
        bool const bDedicated = bBoxes ? eCollision::BoxBox(&a, &b, fa, fb, &dedicated)
                                       : eCollision::BoxSphere(&a, &sphere, fa, fb, &dedicated);
        bool const bGeneric = eCollision::GenericConvexCollide(&second, &a, fb, fa, &generic);

        // Near touching the two may part on rounding; otherwise they agree.
        float least = 0, next = 0;
        mVec3 axis;
        if (bBoxes) {
            BoxOverlaps(a, fa, b, fb, &least, &next, &axis);
            if (std::fabs(least) < 1e-3f)
                continue;
        } else if (bDedicated && dedicated.contacts[0].depth < 1e-3f) {
            continue;
        }
        ASSERT_EQ(bDedicated, bGeneric);
        if (!bDedicated)
            continue;
        ++overlaps;
        ASSERT_GT(dedicated.count, 0);
        ASSERT_GT(generic.count, 0);
        mVec3 const& nD = dedicated.contacts[0].normal;
        mVec3 const& nG = generic.contacts[0].normal;
        float const dD = dedicated.contacts[0].depth, dG = generic.contacts[0].depth;
        if (bBoxes) {
            // The least-overlap axis is unique: both find it.
            if (next - least < 0.05f)
                continue;
            EXPECT_TRUE(VecNear(nD, axis, 1e-3f));
            EXPECT_TRUE(VecNear(nG, nD, 1e-3f));
            EXPECT_NEAR(dG, dD, 1e-3f);
        } else {
            // A centre inside the box takes the third row by rule, not the
            // least overlap; outside, the sphere's normal is unique.
            mVec3 local;
            local.XformInv(fb.position, fa);
            mVec3 const& h = a.m_halfExtents;
            if (std::fabs(local.x) <= h.x && std::fabs(local.y) <= h.y && std::fabs(local.z) <= h.z)
                continue;
            EXPECT_TRUE(VecNear(nG, nD, 0.02f));
            EXPECT_NEAR(dG, dD, 0.01f);
        }
        ++compared;
    }
    // The draw covers both outcomes and enough comparisons to mean something.
    EXPECT_GT(overlaps, 60);
    EXPECT_GT(compared, 40);
}
