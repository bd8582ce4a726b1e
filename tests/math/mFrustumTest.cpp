#include "math/mFrustum.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "math/mBox.h"
#include "math/mSphere.h"
#include "tests/fixtures/FrustumReference.h"
#include "tests/fixtures/MathApprox.h"

namespace {

mFrustum Ortho()
{
    mFrustum f;
    f.SetOrtho(1.0f, 100.0f, -4.0f, 4.0f, 3.0f, -3.0f);
    return f;
}

mFrustum Perspective()
{
    mFrustum f;
    f.SetFOV(90.0f, 60.0f, 1.0f, 100.0f);
    return f;
}

mBox Box(mVec3 const& lo, mVec3 const& hi)
{
    mBox b;
    b.min = lo;
    b.max = hi;
    return b;
}

unsigned int const kAll = mFrustum::kAllPlaneBits;
unsigned int const kStart = mFrustum::kClipStart;

} // namespace

TEST(mFrustum, PlaneBitsFollowThePlaneOrder)
{
    EXPECT_EQ(mFrustum::kNearBit, 1u);
    EXPECT_EQ(mFrustum::kFarBit, 2u);
    EXPECT_EQ(mFrustum::kLeftBit, 4u);
    EXPECT_EQ(mFrustum::kRightBit, 8u);
    EXPECT_EQ(mFrustum::kTopBit, 16u);
    EXPECT_EQ(mFrustum::kBottomBit, 32u);
    // Every normal points into the volume: the centre of the view is inside all.
    mFrustum const f = Perspective();
    for (mPlane const& p : f.planes)
        EXPECT_GT(p.Distance(mVec3(0.0f, 50.0f, 0.0f)), 0.0f);
}

TEST(mFrustum, ClipSphere)
{
    mFrustum const f = Ortho();
    struct Case {
        mVec3 c;
        float r;
        unsigned int mask, expected;
    } const cases[] = {
        {{0.0f, 50.0f, 0.0f}, 1.0f, 0u, kAll},
        {{0.0f, 50.0f, 0.0f}, 1.0f, kStart, kStart | kAll},
        {{0.0f, 50.0f, 0.0f}, 1.0f, kStart | 256u, kStart | 256u | kAll},
        // Behind the near plane by more than the radius.
        {{0.0f, -1.5f, 0.0f}, 1.0f, kStart, 0u},
        // Touching the near plane from outside (s + r == d) is kept, its bit
        // stays clear.
        {{0.0f, 0.0f, 0.0f}, 1.0f, kStart, kStart | (kAll & ~mFrustum::kNearBit)},
        // s - r == d exactly: wholly inside that plane.
        {{0.0f, 2.0f, 0.0f}, 1.0f, kStart, kStart | kAll},
        // Straddling the far plane.
        {{0.0f, 100.0f, 0.0f}, 1.0f, 0u, kAll & ~mFrustum::kFarBit},
        // Outside the right plane; a mask with the right bit skips that test.
        {{5.5f, 50.0f, 0.0f}, 1.0f, kStart, 0u},
        {{5.5f, 50.0f, 0.0f}, 1.0f, mFrustum::kRightBit, kAll},
        {{5.5f, 50.0f, 0.0f}, 1.5f, kStart, kStart | (kAll & ~mFrustum::kRightBit)},
        // All six bits given: nothing is tested, the mask comes back unchanged.
        {{0.0f, -1000.0f, 0.0f}, 1.0f, kAll, kAll},
        {{0.0f, -1000.0f, 0.0f}, 1.0f, kAll | kStart, kAll | kStart},
        // Larger than the whole volume: overlaps every plane.
        {{0.0f, 50.0f, 0.0f}, 500.0f, kStart, kStart},
    };
    for (Case const& c : cases)
        EXPECT_EQ(f.Clip(mSphere(c.c, c.r), c.mask), c.expected)
            << "centre " << c.c << " radius " << c.r << " mask " << c.mask;
}

TEST(mFrustum, ClipBox)
{
    mFrustum const f = Ortho();
    struct Case {
        mBox b;
        unsigned int mask, expected;
    } const cases[] = {
        {Box({-1.0f, 10.0f, -1.0f}, {1.0f, 20.0f, 1.0f}), 0u, kAll},
        {Box({-1.0f, 10.0f, -1.0f}, {1.0f, 20.0f, 1.0f}), kStart, kStart | kAll},
        {Box({-1.0f, -5.0f, -1.0f}, {1.0f, -2.0f, 1.0f}), kStart, 0u},
        // Straddling the near plane.
        {Box({-1.0f, 0.0f, -1.0f}, {1.0f, 5.0f, 1.0f}), kStart, kStart | (kAll & ~mFrustum::kNearBit)},
        // Near corner exactly on the plane: wholly inside it.
        {Box({-1.0f, 1.0f, -1.0f}, {1.0f, 5.0f, 1.0f}), kStart, kStart | kAll},
        // Far corner exactly on the plane from outside: kept, bit clear.
        {Box({-1.0f, -3.0f, -1.0f}, {1.0f, 1.0f, 1.0f}), kStart, kStart | (kAll & ~mFrustum::kNearBit)},
        // Outside the right plane (negative normal: the corners swap).
        {Box({4.5f, 10.0f, -1.0f}, {6.0f, 20.0f, 1.0f}), kStart, 0u},
        {Box({4.5f, 10.0f, -1.0f}, {6.0f, 20.0f, 1.0f}), mFrustum::kRightBit, kAll},
        // Below the bottom plane.
        {Box({-1.0f, 10.0f, -9.0f}, {1.0f, 20.0f, -3.5f}), kStart, 0u},
        {Box({-1.0f, -1000.0f, -1.0f}, {1.0f, -900.0f, 1.0f}), kAll, kAll},
    };
    for (Case const& c : cases)
        EXPECT_EQ(f.Clip(c.b, c.mask), c.expected) << "box " << c.b.min << '-' << c.b.max << " mask " << c.mask;
}

TEST(mFrustum, ClipAgreesWithAllPlanesReference)
{
    // Slanted side planes: the corner choice per axis must find the extreme
    // corners that the eight-corner reference finds.
    mFrustum const f = Perspective();
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> x(-120.0f, 120.0f), y(-20.0f, 130.0f), size(0.0f, 30.0f);
    std::uniform_int_distribution<unsigned int> mask(0u, 127u);
    for (int i = 0; i < 5000; ++i) {
        mVec3 const c(x(rng), y(rng), x(rng) * 0.6f);
        unsigned int const m = mask(rng);

        mSphere const s(c, size(rng));
        ASSERT_EQ(f.Clip(s, m), ReferenceClip(f, s, m)) << "sphere draw " << i;
        mBox const b = Box(c, mVec3(c.x + size(rng), c.y + size(rng), c.z + size(rng)));
        ASSERT_EQ(f.Clip(b, m), ReferenceClip(f, b, m)) << "box draw " << i;
    }
}

TEST(mFrustum, FieldOfViewRoundTrip)
{
    mFrustum const f = Perspective();
    float h, v;
    f.GetFOV(&h, &v);
    EXPECT_NEAR(h, 90.0f, 1e-4f);
    EXPECT_NEAR(v, 60.0f, 1e-4f);

    float n, fa, l, r, t, b;
    f.GetPerspective(&n, &fa, &l, &r, &t, &b);
    float const tan30 = 0.57735027f;
    EXPECT_EQ(n, 1.0f);
    EXPECT_EQ(fa, 100.0f);
    EXPECT_NEAR(l, -1.0f, 1e-6f);
    EXPECT_NEAR(r, 1.0f, 1e-6f);
    EXPECT_NEAR(t, tan30, 1e-6f);
    EXPECT_NEAR(b, -tan30, 1e-6f);

    mVec3 corners[8];
    f.GetCorners(corners);
    EXPECT_TRUE(VecNear(corners[0], mVec3(-1.0f, 1.0f, -tan30)));
    EXPECT_TRUE(VecNear(corners[3], mVec3(1.0f, 1.0f, tan30)));
    EXPECT_TRUE(VecNear(corners[7], mVec3(100.0f, 100.0f, 100.0f * tan30), 1e-4f));
}

TEST(mFrustum, OrthoRoundTripAndCorners)
{
    mFrustum const f = Ortho();
    float n, fa, l, r, t, b;
    f.GetOrtho(&n, &fa, &l, &r, &t, &b);
    EXPECT_EQ(n, 1.0f);
    EXPECT_EQ(fa, 100.0f);
    EXPECT_EQ(l, -4.0f);
    EXPECT_EQ(r, 4.0f);
    EXPECT_EQ(t, 3.0f);
    EXPECT_EQ(b, -3.0f);

    mVec3 corners[8];
    f.GetCorners(corners);
    mVec3 const expected[8] = {
        {-4.0f, 1.0f, -3.0f},   {4.0f, 1.0f, -3.0f},   {-4.0f, 1.0f, 3.0f},   {4.0f, 1.0f, 3.0f},
        {-4.0f, 100.0f, -3.0f}, {4.0f, 100.0f, -3.0f}, {-4.0f, 100.0f, 3.0f}, {4.0f, 100.0f, 3.0f},
    };
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(VecNear(corners[i], expected[i], 0.0f)) << "corner " << i;

    // Corners whose planes do not meet in one point keep what was there.
    mFrustum d = f;
    d.planes[mFrustum::kLeft].normal.Set(0.0f, 1.0f, 0.0f);
    mVec3 const sentinel(7.0f, 7.0f, 7.0f);
    for (mVec3& c : corners)
        c = sentinel;
    d.GetCorners(corners);
    for (int i = 0; i < 8; ++i) {
        if (i & 1)
            EXPECT_TRUE(VecNear(corners[i], expected[i], 0.0f)) << "corner " << i;
        else
            EXPECT_TRUE(VecNear(corners[i], sentinel, 0.0f)) << "corner " << i;
    }
}
