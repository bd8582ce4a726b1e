/*
 * Casts rays at spheres, planes, boxes, capsules and triangles and checks distance, point and
 * normal against values worked out from the geometry. Most tests loop a table over an Intersect
 * overload. For spheres and boxes the yes-or-no form accepts an origin inside the shape, while the
 * form with a hit record reports no hit and sets the inside flag instead. The meaning of zero,
 * negative and exactly reached lengths also changes between shapes and forms, so a rule seen in
 * one table must not be carried over to another.
 */
#include "math/mRay.h"

#include <gtest/gtest.h>

#include "math/mBox.h"
#include "math/mCapsule.h"
#include "math/mPlane.h"
#include "math/mSphere.h"
#include "math/mTriangle.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/TriangleBuilder.h"

namespace {

// The direction is taken by value and normalized here, so hit.t is a distance in world units and
// the caller's vector stays as it was. A zero direction has no meaning here.
mRay Ray(mVec3 const& o, mVec3 d, float length)
{
    d.Normalize();
    return mRay{o, d, length};
}

// The corners are stored unsorted, so min must not exceed max on any axis.
mBox Box(mVec3 const& min, mVec3 const& max)
{
    mBox b;
    b.min = min;
    b.max = max;
    return b;
}

} // namespace

// --- spheres --------------------------------------------------------------

TEST(mRaySphere, LengthsAndStarts)
{
    // From the origin along +Y the first surface point is at 500 - 1 = 499 for this sphere and at
    // 10 - 1 = 9 for the next. The third reaches from y = -0.5 to 1.5 and so contains the origin.
    mSphere const far(mVec3(0, 500, 0), 1);
    mSphere const near(mVec3(0, 10, 0), 1);
    mSphere const around(mVec3(0, 0.5f, 0), 1);
    mVec3 const o(0, 0, 0), fwd(0, 1, 0);
    // Two columns hold the answers of the two forms because they disagree twice: for an origin
    // inside with a positive length, and for a sphere beyond 1,000,000 with a negative length,
    // where the yes-or-no form has no limit but the recording form stops searching. With length 0
    // both answer no, yet the inside flag is still set.
    struct Case {
        char const* name;
        mRay ray;
        mSphere s;
        bool reaches; // the yes-or-no test
        bool hits;    // the test with a hit record
        bool inside;  // its start-inside output
        float t;      // hit distance when hits
    } const cases[] = {
        {"ahead within the length", {o, fwd, 20}, near, true, true, false, 9},
        {"ahead beyond the length", {o, fwd, 5}, near, false, false, false, 0},
        {"behind", {o, {0, -1, 0}, 100}, near, false, false, false, 0},
        {"passing beside", {{2.5f, 0, 0}, fwd, 100}, near, false, false, false, 0},
        {"length 0, sphere ahead", {o, fwd, 0}, near, false, false, false, 0},
        {"length 0, origin inside", {o, fwd, 0}, around, false, false, true, 0},
        {"origin inside", {o, fwd, 20}, around, true, false, true, 0},
        {"length -1: unbounded", {o, fwd, -1}, far, true, true, false, 499},
        {"length -2: unbounded", {o, fwd, -2}, far, true, true, false, 499},
        {"length -1 beyond 1,000,000", {o, fwd, -1}, mSphere(mVec3(0, 2e6f, 0), 1), true, false, false, 0},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.ray.Intersect(c.s), c.reaches) << c.name;
        mRayVolHit hit;
        // Starting from the opposite of the expected value proves that the call writes the flag on
        // hits and misses alike.
        bool inside = !c.inside;
        EXPECT_EQ(c.ray.Intersect(c.s, &hit, &inside), c.hits) << c.name;
        EXPECT_EQ(inside, c.inside) << c.name;
        // A miss gives no distance to compare, so the 0 in those rows is only a filler.
        if (c.hits) {
            EXPECT_FLOAT_EQ(hit.t, c.t) << c.name;
        }
    }
}

TEST(mRaySphere, HitPointAndNormal)
{
    // The ray passes 0.6 from the centre, so half the chord is sqrt(1 - 0.36) = 0.8 and the entry
    // lies at 10 - 0.8 = 9.2. On a unit sphere at the origin the hit point and the normal are the
    // same vector.
    mRay const ray = Ray(mVec3(-10, 0.6f, 0), mVec3(1, 0, 0), 100);
    mRayVolHit hit;
    bool inside;
    ASSERT_TRUE(ray.Intersect(mSphere(mVec3(0, 0, 0), 1), &hit, &inside));
    EXPECT_FLOAT_EQ(hit.t, 9.2f);
    EXPECT_TRUE(VecNear(hit.point, mVec3(-0.8f, 0.6f, 0)));
    EXPECT_TRUE(VecNear(hit.normal, mVec3(-0.8f, 0.6f, 0)));
}

// --- planes ---------------------------------------------------------------

TEST(mRayPlane, HitsMissesAndLengths)
{
    // The plane z = 0 with its normal up: a ray from z = 5 going down meets it at t = 5, and the
    // same origin going up gives t = -5.
    mPlane ground;
    ground.normal.Set(0, 0, 1);
    ground.dist = 0;
    mVec3 const down(0, 0, -1), up(0, 0, 1);
    // Reaching the plane at exactly the ray's length counts as a hit, unlike the box test with a
    // hit record. A negative length is not turned into a long search; t = -5 passes with length -1
    // only because hits behind are allowed and -5 is not greater than -1.
    struct Case {
        char const* name;
        mRay ray;
        bool allowBehind;
        bool hits;
        float t; // hit.t, written hit or not (but for a parallel ray)
    } const cases[] = {
        {"ahead", {{1, 2, 5}, down, 10}, false, true, 5},
        {"from below: both sides count", {{1, 2, -5}, up, 10}, false, true, 5},
        {"beyond the length", {{1, 2, 5}, down, 4}, false, false, 5},
        {"at exactly the length", {{1, 2, 5}, down, 5}, false, true, 5},
        {"behind", {{1, 2, 5}, up, 10}, false, false, -5},
        {"behind, allowed", {{1, 2, 5}, up, 10}, true, true, -5},
        // The length is taken as it is: a negative one rejects hits ahead.
        {"negative length, ahead", {{1, 2, 5}, down, -1}, false, false, 5},
        {"negative length, behind allowed", {{1, 2, 5}, up, -1}, true, true, -5},
    };
    for (Case const& c : cases) {
        mRayVolHit hit;
        // A value no row expects, so the check of t on misses shows that the distance was written
        // before the ray was rejected.
        hit.t = 99;
        EXPECT_EQ(c.ray.Intersect(ground, &hit, true, c.allowBehind), c.hits) << c.name;
        EXPECT_FLOAT_EQ(hit.t, c.t) << c.name;
        if (c.hits) {
            EXPECT_TRUE(VecNear(hit.point, mVec3(1, 2, 0))) << c.name;
            // The plane's own normal is returned even when the ray comes from below; it is not
            // turned to face the ray.
            EXPECT_TRUE(BitEqual(hit.normal, ground.normal)) << c.name;
        }
    }

    // Parallel: no hit, and hit.t untouched.
    mRayVolHit hit;
    hit.t = 99;
    // The ray runs level at z = 1, so allowing hits behind cannot help: there is no crossing in
    // either direction.
    EXPECT_FALSE(Ray(mVec3(0, 0, 1), mVec3(1, 0, 0), 10).Intersect(ground, &hit, true, true));
    EXPECT_EQ(hit.t, 99.0f);

    // Without set normal the normal is left as it was.
    hit.normal.Set(7, 7, 7);
    ASSERT_TRUE(Ray(mVec3(0, 0, 1), down, 10).Intersect(ground, &hit, false, false));
    EXPECT_TRUE(BitEqual(hit.normal, mVec3(7, 7, 7)));
}

// --- boxes ----------------------------------------------------------------

TEST(mRayBox, YesOrNo)
{
    // The unit box at the origin makes each slab 0 to 1, so a ray can be followed axis by axis.
    mBox const b = Box({0, 0, 0}, {1, 1, 1});
    // A ray hits when the stretches it spends inside the three slabs overlap. Starting at z = 1.2
    // and falling 0.2 per unit of x, it reaches x = 0 at z = 0.8 and enters. Starting at z = 3, it
    // is still at 2.4 when it leaves at x = 1 and misses. A zero direction component leaves that
    // axis to be decided by the origin alone. Length 0 means unbounded in this form.
    struct Case {
        char const* name;
        mRay ray;
        bool reaches;
    } const cases[] = {
        {"origin inside", Ray({0.5f, 0.5f, 0.5f}, {1, 0, 0}, 0.01f), true},
        {"origin on a corner", Ray({1, 1, 1}, {1, 0, 0}, 1), true},
        {"ahead within the length", Ray({-2, 0.5f, 0.5f}, {1, 0, 0}, 3), true},
        {"ahead beyond the length", Ray({-2, 0.5f, 0.5f}, {1, 0, 0}, 1.5f), false},
        {"length 0 is unbounded", Ray({-2, 0.5f, 0.5f}, {1, 0, 0}, 0), true},
        {"negative length is unbounded", Ray({-200, 0.5f, 0.5f}, {1, 0, 0}, -2), true},
        {"behind", Ray({-2, 0.5f, 0.5f}, {-1, 0, 0}, 10), false},
        {"parallel, outside the y slab", Ray({-2, 1.5f, 0.5f}, {1, 0, 0}, 10), false},
        {"parallel, inside the y slab, missing on z", Ray({-2, 0.5f, 3}, {1, 0, -0.2f}, 10), false},
        {"parallel, inside the y slab, hitting", Ray({-2, 0.5f, 1.2f}, {1, 0, -0.2f}, 10), true},
        {"diagonal miss", Ray({-1, -1, 0.5f}, {1, -1, 0}, 10), false},
        {"diagonal hit", Ray({-1, -1, 0.5f}, {1, 1, 0}, 10), true},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.ray.Intersect(b), c.reaches) << c.name;
}

TEST(mRayBox, HitNormalIsTheFaceEntered)
{
    // With faces at -1 and 1, the coordinate of a face equals the matching component of its
    // outward normal, which the check at the end of the loop uses.
    mBox const b = Box({-1, -1, -1}, {1, 1, 1});
    // In the last row the y slab is entered after 1 unit of x and the x slab after 2, so x is last
    // and the normal is -X. In the row before, y = 1 is reached after falling 3, at x = 0.8 and z
    // = -0.1, already within the other slabs, so the normal is +Y.
    struct Case {
        mVec3 origin, dir, normal;
    } const cases[] = {
        {{-5, 0.2f, 0.3f}, {1, 0, 0}, {-1, 0, 0}},
        {{5, 0.2f, 0.3f}, {-1, 0, 0}, {1, 0, 0}},
        {{0.2f, -5, 0.3f}, {0, 1, 0}, {0, -1, 0}},
        {{0.2f, 5, 0.3f}, {0, -1, 0}, {0, 1, 0}},
        {{0.2f, 0.3f, -5}, {0, 0, 1}, {0, 0, -1}},
        {{0.2f, 0.3f, 5}, {0, 0, -1}, {0, 0, 1}},
        // Slanted: the axis on which the entry distance was raised last.
        {{0.5f, 4, 0.5f}, {0.1f, -1, -0.2f}, {0, 1, 0}},
        {{-3, 1.5f, 0}, {1, -0.5f, 0}, {-1, 0, 0}},
    };
    for (Case const& c : cases) {
        mRay const ray = Ray(c.origin, c.dir, 100);
        mRayVolHit hit;
        // Preset to true so that the check below fails unless the call clears it.
        bool inside = true;
        ASSERT_TRUE(ray.Intersect(b, &hit, &inside)) << c.origin;
        EXPECT_FALSE(inside);
        EXPECT_TRUE(BitEqual(hit.normal, c.normal)) << c.origin << ": " << hit.normal;
        mVec3 expectPoint;
        // Rebuilding the point from the returned t with the same formula allows a comparison to
        // the bit.
        expectPoint.AddScaled(ray.origin, ray.dir, hit.t);
        EXPECT_TRUE(BitEqual(hit.point, expectPoint));
        // The point lies on the face the normal names.
        for (int i = 0; i < 3; ++i)
            if (c.normal[i] != 0.0f) {
                // Both components that are zero in the normal are skipped, since the hit may lie
                // anywhere along them.
                EXPECT_NEAR(hit.point[i], c.normal[i], 1e-5f);
            }
    }
}

TEST(mRayBox, HitLengthsAndStarts)
{
    mBox const b = Box({0, 0, 0}, {1, 1, 1});
    // A box at exactly the ray's length is a miss here, as is length 0, while the yes-or-no form
    // takes length 0 as unbounded. An origin on the face counts as inside, so it gives no hit
    // either.
    struct Case {
        char const* name;
        mRay ray;
        bool hits, inside;
        float t;
    } const cases[] = {
        {"within the length", Ray({-2, 0.5f, 0.5f}, {1, 0, 0}, 3), true, false, 2},
        {"beyond the length", Ray({-2, 0.5f, 0.5f}, {1, 0, 0}, 1.5f), false, false, 0},
        {"exactly at the length", Ray({-2, 0.5f, 0.5f}, {1, 0, 0}, 2), false, false, 0},
        {"length 0", Ray({-2, 0.5f, 0.5f}, {1, 0, 0}, 0), false, false, 0},
        {"length -1 searches 1,000,000", Ray({-5000, 0.5f, 0.5f}, {1, 0, 0}, -1), true, false, 5000},
        {"origin inside", Ray({0.5f, 0.5f, 0.5f}, {1, 0, 0}, 3), false, true, 0},
        {"origin on the face", Ray({0, 0.5f, 0.5f}, {1, 0, 0}, 3), false, true, 0},
    };
    for (Case const& c : cases) {
        mRayVolHit hit;
        // Preset to the wrong answer, so rows that miss also show that the flag is written.
        bool inside = !c.inside;
        EXPECT_EQ(c.ray.Intersect(b, &hit, &inside), c.hits) << c.name;
        EXPECT_EQ(inside, c.inside) << c.name;
        if (c.hits) {
            EXPECT_FLOAT_EQ(hit.t, c.t) << c.name;
        }
    }
}

// --- capsules -------------------------------------------------------------

TEST(mRayCapsule, SideEndsAndStarts)
{
    // Axis along z from 0 to 4, radius 1.
    mCapsule const cap{{0, 0, 0}, {0, 0, 4}, 1};
    // The slanted ray reaches y = -1 after 4 units of y, having risen 0.4 to z = 2.4; its length
    // is 4 * sqrt(1.01) = 4.01995. The ray at x = 0.6 meets the lower end sphere at z = -0.8, so t
    // = 5 - 0.8 = 4.2. In each hit row the axis point is the point of the axis from which the
    // normal leads out to the surface.
    struct Case {
        char const* name;
        mRay ray;
        bool sideOnly;
        bool hits, inside;
        float t;
        mVec3 normal, axisPoint;
    } const cases[] = {
        {"side", Ray({-5, 0, 2}, {1, 0, 0}, 10), false, true, false, 4, {-1, 0, 0}, {0, 0, 2}},
        {"side, slanted", Ray({0, -5, 2}, {0, 1, 0.1f}, 10), false, true, false, 4.0199504f, {0, -1, 0}, {0, 0, 2.4f}},
        {"end sphere B from above", Ray({0, 0, 9}, {0, 0, -1}, 10), false, true, false, 4, {0, 0, 1}, {0, 0, 4}},
        {"end sphere A from below",
         Ray({0.6f, 0, -5}, {0, 0, 1}, 10),
         false,
         true,
         false,
         4.2f,
         {0.6f, 0, -0.8f},
         {0, 0, 0}},
        {"end sphere, side only", Ray({0, 0, 9}, {0, 0, -1}, 10), true, false, false, 0, {}, {}},
        {"side beyond the length", Ray({-5, 0, 2}, {1, 0, 0}, 3.9f), false, false, false, 0, {}, {}},
        {"length 0", Ray({-5, 0, 2}, {1, 0, 0}, 0), false, false, false, 0, {}, {}},
        {"origin inside", Ray({0.5f, 0, 3}, {1, 0, 0}, 10), false, false, true, 0, {}, {}},
        {"origin inside an end sphere", Ray({0, 0.5f, 4.5f}, {1, 0, 0}, 10), false, false, true, 0, {}, {}},
        {"missing beside", Ray({-5, 1.5f, 2}, {1, 0, 0}, 10), false, false, false, 0, {}, {}},
        // Every negative length searches to 1,000,000, as the other ray tests
        // do: -2 as well as -1.
        {"length -1, side", Ray({-5000, 0, 2}, {1, 0, 0}, -1), false, true, false, 4999, {-1, 0, 0}, {0, 0, 2}},
        {"length -2, side", Ray({-5000, 0, 2}, {1, 0, 0}, -2), false, true, false, 4999, {-1, 0, 0}, {0, 0, 2}},
        {"length -2, end", Ray({0, 0, 5000}, {0, 0, -1}, -2), false, true, false, 4995, {0, 0, 1}, {0, 0, 4}},
        {"length -2 beyond 1,000,000", Ray({0, 0, 2e6f}, {0, 0, -1}, -2), false, false, false, 0, {}, {}},
    };
    for (Case const& c : cases) {
        mRayVolHit hit;
        bool inside = !c.inside;
        mVec3 axisPoint;
        // The last argument leaves out the rounded ends; a ray coming straight down the axis then
        // has nothing to hit.
        EXPECT_EQ(c.ray.Intersect(cap, &hit, &inside, &axisPoint, c.sideOnly), c.hits) << c.name;
        EXPECT_EQ(inside, c.inside) << c.name;
        // The remaining columns are empty fillers in rows without a hit.
        if (!c.hits)
            continue;
        // The tolerance grows with the distance, from 0.0004 at t = 4 to about 0.5 at t = 4999,
        // because float rounding grows with the numbers involved. It needs a positive t, which
        // each hit row has.
        EXPECT_NEAR(hit.t, c.t, 1e-4f * c.t) << c.name;
        EXPECT_TRUE(VecNear(hit.normal, c.normal, 1e-5f)) << c.name << ": " << hit.normal;
        EXPECT_TRUE(VecNear(axisPoint, c.axisPoint, 1e-4f)) << c.name << ": " << axisPoint;
        // The point is checked against the returned t, not the table's, so an allowed error in t
        // does not count twice.
        mVec3 expectPoint;
        expectPoint.AddScaled(c.ray.origin, c.ray.dir, hit.t);
        EXPECT_TRUE(VecNear(hit.point, expectPoint)) << c.name;
    }
}

TEST(mRayCapsule, AxisPointOnAMissIsTheNearestAxisPoint)
{
    mCapsule const cap{{0, 0, 0}, {0, 0, 4}, 1};
    mRayVolHit hit;
    bool inside;
    mVec3 axisPoint;
    // This ray stays at z = 7, above the axis end at z = 4, so the nearest axis point is held at
    // that end.
    EXPECT_FALSE(Ray(mVec3(3, 0, 7), mVec3(0, 1, 0), 10).Intersect(cap, &hit, &inside, &axisPoint, false));
    EXPECT_TRUE(BitEqual(axisPoint, mVec3(0, 0, 4)));
    // From inside there is no hit either, but the axis point is still written, at the origin's own
    // height z = 1.
    EXPECT_FALSE(Ray(mVec3(0.5f, 0, 1), mVec3(1, 0, 0), 10).Intersect(cap, &hit, &inside, &axisPoint, false));
    EXPECT_TRUE(inside);
    EXPECT_TRUE(VecNear(axisPoint, mVec3(0, 0, 1)));
}

TEST(mRayCapsule, ZeroAxisIsASphere)
{
    // Both ends coincide, so the axis has length zero and gives no direction to divide by; the
    // shape is a ball of radius 2.
    mCapsule const ball{{1, 1, 1}, {1, 1, 1}, 2};
    mRayVolHit hit;
    bool inside;
    mVec3 axisPoint;
    // The ray starts 9 above the centre and meets the surface after 9 - 2 = 7.
    ASSERT_TRUE(Ray(mVec3(1, 1, 10), mVec3(0, 0, -1), 20).Intersect(ball, &hit, &inside, &axisPoint, false));
    EXPECT_FLOAT_EQ(hit.t, 7);
    EXPECT_TRUE(VecNear(hit.normal, mVec3(0, 0, 1)));
    // A capsule without length has no side, so leaving out the ends leaves nothing to hit.
    EXPECT_FALSE(Ray(mVec3(1, 1, 10), mVec3(0, 0, -1), 20).Intersect(ball, &hit, &inside, &axisPoint, true));
}

// --- triangles ------------------------------------------------------------

TEST(mRayTriangle, FrontAndBackFaces)
{
    // Normal +z.
    mTriangle const t = MakeTriangle({0, 0, 0}, {4, 0, 0}, {0, 4, 0});
    // Both rays cross the triangle's plane at (1, 2, 0), one against the normal and one along it.
    mRay const fromAbove = Ray({1, 2, 5}, {0, 0, -1}, 10);
    mRay const fromBelow = Ray({1, 2, -5}, {0, 0, 1}, 10);

    mRayTriHit hit;
    ASSERT_TRUE(fromAbove.Intersect(&t, 1, false, &hit));
    EXPECT_FLOAT_EQ(hit.t, 5);
    EXPECT_TRUE(VecNear(hit.point, mVec3(1, 2, 0)));
    EXPECT_TRUE(BitEqual(hit.normal, mVec3(0, 0, 1)));
    // u and v measure along the edges from the first corner: 1 / 4 = 0.25 toward the second and 2
    // / 4 = 0.5 toward the third. A point is inside while neither is negative and their sum is at
    // most 1.
    EXPECT_FLOAT_EQ(hit.u, 0.25f);
    EXPECT_FLOAT_EQ(hit.v, 0.5f);
    EXPECT_EQ(hit.index, 0);

    EXPECT_FALSE(fromBelow.Intersect(&t, 1, false, &hit)) << "one-sided: the back misses";
    // The flag admits back faces without changing the distance, u, v or the normal's direction.
    ASSERT_TRUE(fromBelow.Intersect(&t, 1, true, &hit));
    EXPECT_FLOAT_EQ(hit.t, 5);
    EXPECT_TRUE(BitEqual(hit.normal, mVec3(0, 0, 1))) << "still the geometric normal";
    EXPECT_FLOAT_EQ(hit.u, 0.25f);
    EXPECT_FLOAT_EQ(hit.v, 0.5f);

    // Outside the triangle, in its plane, too short, behind.
    EXPECT_FALSE(Ray({3, 3, 5}, {0, 0, -1}, 10).Intersect(&t, 1, true, &hit));
    // A ray lying in the plane has no single crossing point, so it misses even though it runs
    // across the triangle.
    EXPECT_FALSE(Ray({-1, 1, 0}, {1, 0, 0}, 10).Intersect(&t, 1, true, &hit));
    // The plane is 5 away, just past the length of 4.9.
    EXPECT_FALSE(Ray({1, 2, 5}, {0, 0, -1}, 4.9f).Intersect(&t, 1, true, &hit));
    EXPECT_FALSE(Ray({1, 2, 5}, {0, 0, 1}, 10).Intersect(&t, 1, true, &hit));
    // Negative length: searched to 1,000,000.
    ASSERT_TRUE(Ray({1, 2, 5000}, {0, 0, -1}, -1).Intersect(&t, 1, false, &hit));
    EXPECT_FLOAT_EQ(hit.t, 5000);
}

TEST(mRayTriangle, NearestOfManyAndItsIndex)
{
    // Four triangles stacked along z under a ray going down; 1 and 2 lie in
    // the same plane at the same distance: the later one is reported.
    mTriangle const tris[4] = {
        MakeTriangle({0, 0, -3}, {4, 0, -3}, {0, 4, -3}), MakeTriangle({0, 0, -1}, {4, 0, -1}, {0, 4, -1}),
        MakeTriangle({-1, -1, -1}, {5, -1, -1}, {-1, 5, -1}),
        MakeTriangle({10, 10, 0}, {14, 10, 0}, {10, 14, 0}), // off to the side
    };
    // At (1, 1) the ray meets triangle 0 after 8 and triangles 1 and 2 after 6. Triangle 3 is
    // never under it.
    mRay const ray = Ray({1, 1, 5}, {0, 0, -1}, 100);
    mRayTriHit hit;
    ASSERT_TRUE(ray.Intersect(tris, 4, false, &hit));
    EXPECT_FLOAT_EQ(hit.t, 6);
    EXPECT_EQ(hit.index, 2) << "the triangle's position in the array";
    // This also tells triangle 2 from triangle 1 at the same distance: its edge runs from -1 to 5,
    // so u is (1 + 1) / 6, where triangle 1 would give 1 / 4.
    EXPECT_FLOAT_EQ(hit.u, 2.0f / 6.0f);

    mRayTriHit none;
    // A count of zero or less is an empty list and gives a plain miss.
    EXPECT_FALSE(ray.Intersect(tris, 0, false, &none));
    EXPECT_FALSE(ray.Intersect(tris, -1, false, &none));

    // The indexed form: the same triangles through a vertex list; the index
    // reported is the position of the triangle's first index, 3k.
    mVec3 verts[12];
    // Entry j holds 11 - j and the vertex list is stored backwards, so looking up entry j gives
    // back vertex j. Code that ignored the indices would read the triangles in the wrong order and
    // report another one.
    unsigned short indices[12];
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) {
            verts[3 * k + i] = tris[k].v[i];
            indices[3 * k + i] = static_cast<unsigned short>(11 - (3 * k + i)); // reversed storage
        }
    mVec3 reversed[12];
    for (int i = 0; i < 12; ++i)
        reversed[11 - i] = verts[i];
    mRayTriHit indexed;
    // The count is in triangles, not in indices: 4 here for 12 entries.
    ASSERT_TRUE(ray.Intersect(reversed, indices, 4, false, &indexed));
    // Triangle 2 starts at entry 3 * 2 = 6, so callers must divide by 3 to get the triangle's
    // number.
    EXPECT_EQ(indexed.index, 6);
    // The same corners in the same order go through the same arithmetic, so the results must agree
    // exactly rather than within a tolerance.
    EXPECT_EQ(indexed.t, hit.t);
    EXPECT_TRUE(BitEqual(indexed.point, hit.point));
    EXPECT_TRUE(BitEqual(indexed.normal, hit.normal));
    EXPECT_EQ(indexed.u, hit.u);
    EXPECT_EQ(indexed.v, hit.v);
    EXPECT_FALSE(ray.Intersect(reversed, indices, 0, false, &none));
}
