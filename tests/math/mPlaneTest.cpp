/*
 * Checks planes stored as a normal and a distance d, where a point p lies at signed distance n.p -
 * d. The tests cover the memory layout, the common point of three planes, the reflection frame and
 * carrying a plane between a local and a parent frame. Fixed cases pin exact answers and failures;
 * seeded random planes then check the geometric property itself, with Distance as the measuring
 * tool.
 */
#include "math/mPlane.h"

#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "math/mOCS.h"
#include "tests/fixtures/MathApprox.h"

namespace {

// The normal is stored as given, without normalizing, so callers that want true distances must
// pass a unit normal.
mPlane Plane(float nx, float ny, float nz, float d)
{
    mPlane p;
    p.normal.Set(nx, ny, nz);
    p.dist = d;
    return p;
}

// Draws from a cube and keeps points with squared length from 0.01 to 1. The upper limit stops
// directions from crowding toward the cube's corners; the lower one keeps Normalize away from
// near-zero lengths.
mVec3 RandomUnit(std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    mVec3 v;
    do {
        v.Set(u(rng), u(rng), u(rng));
    } while (v.Dot(v) < 0.01f || v.Dot(v) > 1.0f);
    v.Normalize();
    return v;
}

} // namespace

TEST(mPlane, LayoutIsNormalThenDistance)
{
    mPlane const p = Plane(1.0f, 2.0f, 3.0f, 4.0f);
    float f[4];
    // Copying the bytes checks that the four floats lie side by side in this order, which code
    // reading a plane as a float array depends on.
    std::memcpy(f, &p, sizeof f);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], 2.0f);
    EXPECT_EQ(f[2], 3.0f);
    EXPECT_EQ(f[3], 4.0f);
    // n.p - d = 1 + 2 + 3 - 4 = 2.
    EXPECT_EQ(p.Distance(mVec3(1.0f, 1.0f, 1.0f)), 2.0f);
}

TEST(mPlane, IntersectionOfAxisPlanes)
{
    mVec3 out(9.0f, 9.0f, 9.0f);
    ASSERT_TRUE(mPlane::Intersection(Plane(1, 0, 0, 1), Plane(0, 1, 0, 2), Plane(0, 0, 1, 3), &out));
    EXPECT_TRUE(BitEqual(out, mVec3(1.0f, 2.0f, 3.0f))) << out;
}

TEST(mPlane, IntersectionFailsWithoutCommonPointAndKeepsOutput)
{
    struct Case {
        char const* name;
        mPlane a, b, c;
    } const cases[] = {
        {"two parallel normals", Plane(1, 0, 0, 1), Plane(1, 0, 0, 5), Plane(0, 0, 1, 3)},
        {"opposite normals", Plane(0, 1, 0, 1), Plane(1, 0, 0, 5), Plane(0, -1, 0, 3)},
        {"three normals in one plane", Plane(1, 0, 0, 0), Plane(0, 1, 0, 0), Plane(0.6f, 0.8f, 0, 0)},
        // det = 0.000008: within the tolerance.
        {"nearly coplanar", Plane(1, 0, 0, 0), Plane(0, 1, 0, 0), Plane(0.6f, 0.8f, 0.000008f, 0)},
    };
    for (Case const& c : cases) {
        // A failed intersection must leave these values untouched to the bit.
        mVec3 out(7.0f, 8.0f, 9.0f);
        EXPECT_FALSE(mPlane::Intersection(c.a, c.b, c.c, &out)) << c.name;
        EXPECT_TRUE(BitEqual(out, mVec3(7.0f, 8.0f, 9.0f))) << c.name;
    }
}

TEST(mPlane, IntersectionLiesOnAllThreePlanes)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> d(-50.0f, 50.0f);
    int solved = 0;
    for (int i = 0; i < 500; ++i) {
        // Braced initializers are evaluated left to right, so the draws keep a fixed order for the
        // seed.
        mPlane const p[3] = {{RandomUnit(rng), d(rng)}, {RandomUnit(rng), d(rng)}, {RandomUnit(rng), d(rng)}};
        mVec3 bc;
        bc.Cross(p[1].normal, p[2].normal);
        // Keep to well-conditioned triples; the point of a nearly singular one
        // is far away and only loosely determined.
        if (std::fabs(p[0].normal.Dot(bc)) < 0.2f)
            continue;
        mVec3 out;
        ASSERT_TRUE(mPlane::Intersection(p[0], p[1], p[2], &out));
        for (mPlane const& q : p)
            EXPECT_NEAR(q.Distance(out), 0.0f, 1e-3f);
        ++solved;
    }
    // Ensures that skipping ill-conditioned triples has not left the loop with too few real
    // checks.
    EXPECT_GT(solved, 200);
}

TEST(mPlane, MirrorFrameReflectsAcrossThePlane)
{
    struct Case {
        mPlane plane;
        mVec3 in, out;
    } const cases[] = {
        {Plane(0, 0, 1, 0), {1, 2, 3}, {1, 2, -3}},
        {Plane(0, 0, 1, 5), {0, 0, 0}, {0, 0, 10}},
        {Plane(1, 0, 0, -2), {1, 7, 7}, {-5, 7, 7}},
        {Plane(0.6f, 0.8f, 0, 0), {3, 4, 1}, {-3, -4, 1}},
    };
    for (Case const& c : cases) {
        mOCS m;
        // Worked for the third row: (1, 7, 7) is at distance 1 - (-2) = 3 from the plane, so x
        // moves by -6 to -5.
        c.plane.GetMirrorMatrix(&m);
        mVec3 p;
        p.Xform(c.in, m);
        EXPECT_TRUE(VecNear(p, c.out)) << c.in;
    }

    // Any plane: p maps to p - 2 (n.p - d) n, and twice back to p.
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    for (int i = 0; i < 100; ++i) {
        mPlane const plane{RandomUnit(rng), u(rng)};
        mOCS m;
        plane.GetMirrorMatrix(&m);
        mVec3 const p(u(rng), u(rng), u(rng));
        mVec3 expect;
        expect.AddScaled(p, plane.normal, -2.0f * plane.Distance(p));
        mVec3 once, twice;
        once.Xform(p, m);
        twice.Xform(once, m);
        EXPECT_TRUE(VecNear(once, expect, 1e-4f));
        EXPECT_TRUE(VecNear(twice, p, 1e-4f));
    }
}

TEST(mPlane, XformCarriesPointsOnThePlaneAlong)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    for (int i = 0; i < 100; ++i) {
        mOCS f;
        // Halving the second draw keeps pitch between -90 and 90 degrees.
        f.SetHPR(angle(rng), angle(rng) * 0.5f, angle(rng));
        f.position.Set(u(rng), u(rng), u(rng));
        mPlane const local{RandomUnit(rng), u(rng)};

        // A point on the local plane, carried to the parent, lies on the
        // carried plane; the side of an off-plane point is kept.
        mVec3 onLocal(u(rng), u(rng), u(rng)), offLocal;
        // Moving the point along the unit normal by minus its distance puts it on the plane; the
        // next line lifts a copy 2.5 off it.
        onLocal.AddScaled(local.normal, -local.Distance(onLocal));
        offLocal.AddScaled(onLocal, local.normal, 2.5f);
        mVec3 onParent, offParent;
        onParent.Xform(onLocal, f);
        offParent.Xform(offLocal, f);

        mPlane parent;
        parent.Xform(local, f);
        EXPECT_NEAR(parent.Distance(onParent), 0.0f, 1e-4f);
        // The frame only rotates and moves, so the signed distance of 2.5 must survive the change
        // of frame.
        EXPECT_NEAR(parent.Distance(offParent), 2.5f, 1e-4f);

        // XformInv undoes it, also when the result is the operand itself.
        mPlane back = parent;
        back.XformInv(back, f);
        EXPECT_TRUE(VecNear(back.normal, local.normal, 1e-5f));
        EXPECT_NEAR(back.dist, local.dist, 1e-4f);

        mPlane same = local;
        // The operand's normal and distance are both needed for the new distance, so writing in
        // place must not lose either.
        same.Xform(same, f);
        EXPECT_TRUE(BitEqual(same.normal, parent.normal));
        EXPECT_EQ(same.dist, parent.dist);
    }
}
