/*
 * Checks quaternion product, interpolation and conversion to axis and angle or heading, pitch and
 * roll. Most inputs are built through mBasis, and products are turned back into a basis, so the
 * quaternion conventions are tested against those of the matrices. As q and -q stand for the same
 * rotation, some comparisons ignore the sign while others compare w to pin which of the two came
 * out.
 */
#include "math/mQuat.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "math/mBasis.h"
#include "math/mMath.h"
#include "tests/fixtures/MathApprox.h"

namespace {

// Goes through the basis so that the sign convention of the angle, given in degrees, is the one
// SetAxisAngle uses.
mQuat AxisAngleQuat(mVec3 const& a, float angle)
{
    mBasis b;
    b.SetAxisAngle(a, angle);
    mQuat q;
    b.GetQuat(&q);
    return q;
}

mBasis QuatBasis(mQuat const& q)
{
    mBasis b;
    b.SetQuat(q);
    return b;
}

// Unlike a comparison of rotations, this treats q and -q as different, which suits checks that an
// in-place call repeats the same arithmetic.
bool ExactlyEqual(mQuat const& a, mQuat const& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

} // namespace

TEST(mQuat, ProductAppliesTheRightOperandFirst)
{
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    for (int i = 0; i < 200; ++i) {
        mBasis ba, bb;
        ba.SetHPR(angle(rng), angle(rng), angle(rng));
        bb.SetHPR(angle(rng), angle(rng), angle(rng));
        mQuat qa, qb;
        ba.GetQuat(&qa);
        bb.GetQuat(&qb);
        mQuat ab;
        ab.Mult(qa, qb);
        mBasis expected;
        // Xform applies its first argument first, so bb leads here although qb is the second
        // operand of Mult.
        expected.Xform(bb, ba);
        ASSERT_TRUE(BasisNear(QuatBasis(ab), expected, 2e-5f)) << "draw " << i;

        // Into either operand.
        mQuat r = qa;
        r.Mult(r, qb);
        ASSERT_TRUE(ExactlyEqual(r, ab));
        r = qb;
        r.Mult(qa, r);
        ASSERT_TRUE(ExactlyEqual(r, ab));
    }
}

TEST(mQuat, SlerpEndsAndSpecialCases)
{
    mQuat const a = AxisAngleQuat(mVec3(0.0f, 0.0f, 1.0f), 20.0f);
    mQuat const b = AxisAngleQuat(mVec3(0.0f, 0.0f, 1.0f), 100.0f);
    mQuat r;

    // Equal operands: exactly a, whatever t.
    for (float t : {0.0f, 0.3f, 1.0f, 7.0f}) {
        // A t of 7 lies far outside 0 to 1 and still must not disturb the result.
        r.Slerp(a, a, t);
        EXPECT_TRUE(ExactlyEqual(r, a));
    }
    // -a is a flipped to a: the linear branch returns a up to rounding.
    mQuat const na = {-a.x, -a.y, -a.z, -a.w};
    r.Slerp(a, na, 0.3f);
    EXPECT_TRUE(QuatNearUpToSign(r, a, 1e-6f));
    EXPECT_NEAR(r.w, a.w, 1e-6f) << "flipped toward a, not -a";

    r.Slerp(a, b, 0.0f);
    EXPECT_TRUE(QuatNearUpToSign(r, a, 1e-6f));
    r.Slerp(a, b, 1.0f);
    EXPECT_TRUE(QuatNearUpToSign(r, b, 1e-6f));
    r.Slerp(a, b, 0.25f);
    // A quarter of the way from 20 to 100 degrees is 20 + 0.25 * 80 = 40.
    EXPECT_TRUE(QuatNearUpToSign(r, AxisAngleQuat(mVec3(0.0f, 0.0f, 1.0f), 40.0f), 1e-5f));

    // The shorter arc: b and -b interpolate to the same rotation.
    mQuat const nb = {-b.x, -b.y, -b.z, -b.w};
    mQuat r2;
    r.Slerp(a, b, 0.6f);
    r2.Slerp(a, nb, 0.6f);
    EXPECT_TRUE(QuatNearUpToSign(r, r2, 1e-6f));
    // The check above accepts either sign; this one requires both calls to end on the same sign.
    EXPECT_NEAR(r.w, r2.w, 1e-6f);

    // Into an operand.
    r.Slerp(a, b, 0.4f);
    r2 = a;
    r2.Slerp(r2, b, 0.4f);
    EXPECT_TRUE(ExactlyEqual(r, r2));
    r2 = b;
    r2.Slerp(a, r2, 0.4f);
    EXPECT_TRUE(ExactlyEqual(r, r2));
}

TEST(mQuat, SlerpNearlyEqualIsLinearAndUnnormalised)
{
    // Within 0.0001 of each other the weights are 1 - t and t.
    mQuat const a = {0.0f, 0.0f, 0.0f, 1.0f};
    mQuat const b = AxisAngleQuat(mVec3(1.0f, 0.0f, 0.0f), 1.0f);
    // Guards the premise: w is cos(0.5 degrees), about 0.999962, so the gap is about 0.000038 and
    // the linear branch applies.
    ASSERT_LE(1.0f - b.w, 0.0001f);
    mQuat r;
    r.Slerp(a, b, 0.5f);
    // Exact equality holds only because the blend is not rescaled to unit length.
    EXPECT_EQ(r.x, 0.5f * b.x);
    EXPECT_EQ(r.w, 0.5f + 0.5f * b.w);
}

TEST(mQuat, AxisAngleTable)
{
    // w is the cosine of half the angle, and a positive vector part reads as a negative angle: w =
    // 0.8 gives 2 * 36.87 = 73.74 degrees, hence -73.74 about +X. The second row, with w =
    // 0.999995, already counts as no rotation and gets the default axis +Z.
    struct Case {
        mQuat q;
        mVec3 axis;
        float angle;
    } const cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, 0.0f},
        {{0.0f, 0.0f, 0.000001f, 0.999995f}, {0.0f, 0.0f, 1.0f}, 0.0f},
        {{0.6f, 0.0f, 0.0f, 0.8f}, {1.0f, 0.0f, 0.0f}, -73.739795f},
        {{0.0f, -1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, -180.0f},
        // Choices where no axis is left: a full turn, and |w| > 1 (clamped).
        {{0.0f, 0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}, -360.0f},
        {{0.0f, 0.0f, 0.0f, -1.5f}, {0.0f, 0.0f, 1.0f}, -360.0f},
        {{0.3f, 0.0f, 0.0f, 1.2f}, {0.0f, 0.0f, 1.0f}, 0.0f},
    };
    for (Case const& c : cases) {
        mVec3 axis;
        float angle;
        c.q.GetAxisAngle(&axis, &angle);
        EXPECT_TRUE(VecNear(axis, c.axis, 1e-5f)) << c.q;
        EXPECT_NEAR(angle, c.angle, 1e-4f) << c.q;
        // Rejects infinities or NaN from dividing by a vanishing sine.
        EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z));
    }
}

TEST(mQuat, HeadingPitchRoll)
{
    mBasis b;
    b.SetHPR(30.0f, 20.0f, 10.0f);
    mQuat q;
    b.GetQuat(&q);
    mVec3 hpr;
    // Heading comes back in x, pitch in y and roll in z.
    q.GetHPR(&hpr);
    EXPECT_TRUE(VecNear(hpr, mVec3(30.0f, 20.0f, 10.0f), 1e-3f));

    mQuat const id = {0.0f, 0.0f, 0.0f, 1.0f};
    id.GetHPR(&hpr);
    EXPECT_TRUE(VecNear(hpr, mVec3(0.0f, 0.0f, 0.0f), 0.0f));
}
