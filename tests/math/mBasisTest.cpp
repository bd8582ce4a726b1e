/*
 * Checks the rotation conventions of mBasis and its conversions to and from heading/pitch/roll,
 * axis and angle, direction and quaternion. Vectors are rows, so in Xform(a, b) the rotation a
 * applies first, and angles are in degrees. Fixed cases pin signs, poles and degenerate input,
 * while seeded random draws check that a conversion and its reverse describe the same rotation.
 * ExactlyEqual serves where no rounding is allowed, BasisNear where it is.
 */
#include "math/mBasis.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "math/mMath.h"
#include "math/mQuat.h"
#include "tests/fixtures/MathApprox.h"

namespace {

mBasis const kIdentity = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

bool ExactlyEqual(mBasis const& a, mBasis const& b)
{
    // Compares with ==, so 0 and -0 count as equal and a NaN matches nothing.
    auto eq = [](mVec3 const& u, mVec3 const& v) { return u.x == v.x && u.y == v.y && u.z == v.z; };
    return eq(a.right, b.right) && eq(a.forward, b.forward) && eq(a.up, b.up);
}

mBasis AxisAngle(mVec3 const& a, float angle)
{
    mBasis b;
    b.SetAxisAngle(a, angle);
    return b;
}

mBasis HPR(float h, float p, float r)
{
    mBasis b;
    b.SetHPR(h, p, r);
    return b;
}

// A random unit quaternion, from four normal deviates.
mQuat RandomQuat(std::mt19937& rng)
{
    // Four independent normal deviates have no preferred direction in four dimensions, so dividing
    // by the length spreads the rotations evenly. The standard fixes the output of mt19937 but not
    // of this distribution, so a reported draw number can mean another quaternion under another
    // standard library.
    std::normal_distribution<float> n;
    mQuat q = {n(rng), n(rng), n(rng), n(rng)};
    float const l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / l, q.y / l, q.z / l, q.w / l};
}

} // namespace

TEST(mBasis, ZeroAnglesGiveTheExactIdentity)
{
    // Starting from a turned basis shows that the setter overwrites all three axes and not only
    // the ones it changes.
    mBasis b = HPR(10.0f, 20.0f, 30.0f);
    b.SetH(0.0f);
    EXPECT_TRUE(ExactlyEqual(b, kIdentity));
    b = HPR(10.0f, 20.0f, 30.0f);
    b.SetHP(0.0f, 0.0f);
    EXPECT_TRUE(ExactlyEqual(b, kIdentity));
    b = HPR(10.0f, 20.0f, 30.0f);
    b.SetHPR(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(ExactlyEqual(b, kIdentity));

    // A full turn takes the general form: identity only up to rounding.
    b.SetH(360.0f);
    // The exact identity belongs to an angle of exactly 0. 360 is not reduced to 0 first, and its
    // sine in single precision is a tiny non-zero value, which shows up in right.y.
    EXPECT_FALSE(ExactlyEqual(b, kIdentity));
    EXPECT_NE(b.right.y, 0.0f);
    EXPECT_TRUE(BasisNear(b, kIdentity));
}

TEST(mBasis, AngleConventions)
{
    // Heading turns forward toward -X; pitch raises forward toward +Z; roll
    // lowers the right side.
    mBasis b;
    // Each setter replaces the whole rotation, so b can be reused below without a reset.
    b.SetH(90.0f);
    EXPECT_TRUE(VecNear(b.forward, mVec3(-1.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(VecNear(b.right, mVec3(0.0f, 1.0f, 0.0f)));
    b.SetHP(0.0f, 90.0f);
    EXPECT_TRUE(VecNear(b.forward, mVec3(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(VecNear(b.up, mVec3(0.0f, -1.0f, 0.0f)));
    b.SetHPR(0.0f, 0.0f, 90.0f);
    EXPECT_TRUE(VecNear(b.right, mVec3(0.0f, 0.0f, -1.0f)));
    EXPECT_TRUE(VecNear(b.up, mVec3(1.0f, 0.0f, 0.0f)));

    // SetAxisAngle about +Z is a heading; SetHP and SetH agree with SetHPR.
    EXPECT_TRUE(BasisNear(AxisAngle(mVec3(0.0f, 0.0f, 1.0f), 37.0f), HPR(37.0f, 0.0f, 0.0f)));
    b.SetHP(-70.0f, 25.0f);
    EXPECT_TRUE(BasisNear(b, HPR(-70.0f, 25.0f, 0.0f)));
    b.SetH(-70.0f);
    EXPECT_TRUE(BasisNear(b, HPR(-70.0f, 0.0f, 0.0f)));
}

TEST(mBasis, HeadingPitchRollIsRollThenPitchThenHeading)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    for (int i = 0; i < 200; ++i) {
        float const h = angle(rng), p = angle(rng), r = angle(rng);
        // rp is roll then pitch, and rph adds heading last. Rotations do not commute, so swapping
        // any two of these steps gives another basis for general angles.
        mBasis rp, rph;
        rp.Xform(AxisAngle(mVec3(0.0f, 1.0f, 0.0f), r), AxisAngle(mVec3(1.0f, 0.0f, 0.0f), p));
        rph.Xform(rp, AxisAngle(mVec3(0.0f, 0.0f, 1.0f), h));
        EXPECT_TRUE(BasisNear(HPR(h, p, r), rph)) << h << ' ' << p << ' ' << r;
    }
}

TEST(mBasis, GetHeadingPitchRoll)
{
    // With forward vertical, heading and roll turn about the same line and only their combination
    // can be recovered. The expected rows give it all to roll and keep heading at 0: atan2(0.5,
    // 0.8660254) is 30 degrees.
    struct Case {
        mBasis b;
        float h, p, r;
    } const cases[] = {
        {kIdentity, 0.0f, 0.0f, 0.0f},
        {HPR(30.0f, 20.0f, 10.0f), 30.0f, 20.0f, 10.0f},
        {HPR(-150.0f, -45.0f, 170.0f), -150.0f, -45.0f, 170.0f},
        {HPR(179.0f, 5.0f, -90.0f), 179.0f, 5.0f, -90.0f},
        // Straight up: roll from atan2(U.x, R.x).
        {{{0.8660254f, 0.5f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.5f, -0.8660254f, 0.0f}}, 0.0f, 90.0f, 30.0f},
        // Straight down.
        {{{0.8660254f, -0.5f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.5f, 0.8660254f, 0.0f}}, 0.0f, -90.0f, 30.0f},
        // Forward rounding a little past vertical is clamped into asin's domain.
        {{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0000001f}, {0.0f, -1.0f, 0.0f}}, 0.0f, 90.0f, 0.0f},
    };
    for (Case const& c : cases) {
        float h, p, r;
        c.b.GetHPR(&h, &p, &r);
        EXPECT_NEAR(h, c.h, 1e-3f) << c.b;
        EXPECT_NEAR(p, c.p, 1e-3f) << c.b;
        EXPECT_NEAR(r, c.r, 1e-3f) << c.b;
    }
    float h, p, r;
    // The identity must read back as zeros without rounding, where the table above allows 1e-3.
    kIdentity.GetHPR(&h, &p, &r);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(p, 0.0f);
    EXPECT_EQ(r, 0.0f);
}

TEST(mBasis, HeadingPitchRollRoundTrip)
{
    std::mt19937 rng(5);
    // The ranges stay clear of the places where one rotation has several readings. A heading of
    // 180 is also -180, and a pitch of 100 alone is the same rotation as heading 180, pitch 80,
    // roll 180.
    std::uniform_real_distribution<float> hr(-179.0f, 179.0f), pitch(-89.0f, 89.0f);
    for (int i = 0; i < 500; ++i) {
        float const h0 = hr(rng), p0 = pitch(rng), r0 = hr(rng);
        float h, p, r;
        HPR(h0, p0, r0).GetHPR(&h, &p, &r);
        EXPECT_NEAR(h, h0, 2e-3f);
        EXPECT_NEAR(p, p0, 2e-3f);
        EXPECT_NEAR(r, r0, 2e-3f);
    }
}

TEST(mBasis, SetDir)
{
    // These lie on either side of the pole tolerance of 0.001: 1 - 0.9995 = 0.0005 is within it, 1
    // - 0.9985 = 0.0015 is not. s and s2 make the directions unit length.
    float const c = 0.9995f, s = std::sqrt(1.0f - c * c);
    float const c2 = 0.9985f, s2 = std::sqrt(1.0f - c2 * c2);
    mVec3 const poleRight = [&] {
        mVec3 v(c, 0.0f, -s);
        v.Normalize();
        return v;
    }();
    // Right is forward x provisional up, normalised, and up is then right x forward. For (s, 0, c)
    // with -Y that gives (c, 0, -s); for (s2, 0, c2) with +Z it gives (0, -s2, 0), which
    // normalises to -Y.
    struct Case {
        mVec3 d;
        mBasis expected;
    } const cases[] = {
        {{0.0f, 1.0f, 0.0f}, kIdentity},
        {{1.0f, 0.0f, 0.0f}, {{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}},
        {{0.0f, 0.0f, 1.0f}, {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}}},
        {{0.0f, 0.0f, -1.0f}, {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}}},
        // Within 0.001 of the pole: the provisional up is -Y, so right keeps
        // a z component.
        {{s, 0.0f, c}, {poleRight, {s, 0.0f, c}, {0.0f, -1.0f, 0.0f}}},
        // Outside the pole tolerance: the provisional up is +Z.
        {{s2, 0.0f, c2}, {{0.0f, -1.0f, 0.0f}, {s2, 0.0f, c2}, {-c2, 0.0f, s2}}},
    };
    for (Case const& cs : cases) {
        mBasis b;
        b.SetDir(cs.d);
        EXPECT_TRUE(BasisNear(b, cs.expected)) << "d = " << cs.d;
    }
    mBasis b;
    b.SetDir(mVec3(1.0f, 0.0f, 0.0f));
    mBasis h;
    // Heading 90 turns forward to -X, so facing +X takes -90.
    h.SetH(-90.0f);
    EXPECT_TRUE(BasisNear(b, h));
}

TEST(mBasis, QuaternionOfHalfTurnsTakesTheLargestDiagonal)
{
    // In a half turn the diagonal adds up to -1 and w is 0, so the other components cannot be
    // found by dividing by w. About X the diagonal is (1, -1, -1), and the largest entry gives x =
    // sqrt(1 + 1 + 1 + 1) / 2 = 1.
    struct Case {
        mVec3 axis;
        mQuat q;
    } const cases[] = {
        {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}},
        {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}},
    };
    for (Case const& c : cases) {
        // The exact half-turn matrix: 2 a a^T - I.
        mBasis b;
        // Written out from the axis, since the sine of a rounded 180 degrees would leave small
        // residues and the comparisons below are exact.
        b.right.Set(2 * c.axis.x * c.axis.x - 1, 2 * c.axis.x * c.axis.y, 2 * c.axis.x * c.axis.z);
        b.forward.Set(2 * c.axis.y * c.axis.x, 2 * c.axis.y * c.axis.y - 1, 2 * c.axis.y * c.axis.z);
        b.up.Set(2 * c.axis.z * c.axis.x, 2 * c.axis.z * c.axis.y, 2 * c.axis.z * c.axis.z - 1);
        mQuat q;
        b.GetQuat(&q);
        EXPECT_EQ(q.x, c.q.x) << c.axis;
        EXPECT_EQ(q.y, c.q.y) << c.axis;
        EXPECT_EQ(q.z, c.q.z) << c.axis;
        EXPECT_EQ(q.w, c.q.w) << c.axis;
    }
}

TEST(mBasis, QuaternionConvention)
{
    // A rotation of t about a is (-a sin(t/2), cos(t/2)).
    mVec3 a(2.0f, -1.0f, 2.0f);
    a.Normalize();
    mQuat q;
    AxisAngle(a, 60.0f).GetQuat(&q);
    // Half of 60 degrees gives s = 0.5. With a = (2/3, -1/3, 2/3) the vector part is (-1/3, 1/6,
    // -1/3).
    float const s = std::sin(30.0f * mDEG_TO_RAD), c = std::cos(30.0f * mDEG_TO_RAD);
    EXPECT_TRUE(QuatNearUpToSign(q, {-a.x * s, -a.y * s, -a.z * s, c}));

    mBasis b;
    b.SetQuat(q);
    EXPECT_TRUE(BasisNear(b, AxisAngle(a, 60.0f)));
}

TEST(mBasis, QuaternionRoundTripsUpToSign)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 1000; ++i) {
        mQuat const q = RandomQuat(rng);
        mBasis b;
        b.SetQuat(q);
        mQuat back;
        b.GetQuat(&back);
        ASSERT_TRUE(QuatNearUpToSign(back, q, 2e-5f)) << "draw " << i;

        // q and -q are the same rotation, so a flipped sign in back must still rebuild the same
        // basis, with no allowance for sign here.
        mBasis again;
        again.SetQuat(back);
        ASSERT_TRUE(BasisNear(again, b, 2e-5f)) << "draw " << i;
    }
}

TEST(mBasis, AxisAngleReadsBackNegated)
{
    mVec3 a(1.0f, 2.0f, -2.0f);
    a.Normalize();
    mVec3 axis;
    float angle;
    // Axis and angle both come back negated, and the two changes cancel: -50 degrees about -a is
    // 50 degrees about a.
    AxisAngle(a, 50.0f).GetAxisAngle(&axis, &angle);
    EXPECT_TRUE(VecNear(axis, mVec3(-a.x, -a.y, -a.z), 1e-5f));
    EXPECT_NEAR(angle, -50.0f, 1e-3f);

    // No turn has no axis of its own, so +Z with angle 0 is the fixed answer.
    kIdentity.GetAxisAngle(&axis, &angle);
    EXPECT_TRUE(VecNear(axis, mVec3(0.0f, 0.0f, 1.0f), 0.0f));
    EXPECT_EQ(angle, 0.0f);

    // Whatever the branch, the pair describes the rotation it came from.
    std::mt19937 rng(3);
    for (int i = 0; i < 500; ++i) {
        mQuat const q = RandomQuat(rng);
        mBasis b;
        b.SetQuat(q);
        b.GetAxisAngle(&axis, &angle);
        ASSERT_TRUE(BasisNear(AxisAngle(axis, angle), b, 5e-4f)) << "draw " << i;
    }
}

TEST(mBasis, Orthonormalize)
{
    mBasis b = {{1.0f, 0.3f, 0.2f}, {0.1f, 2.0f, 0.4f}, {0.0f, 0.2f, 3.0f}};
    mVec3 up = b.up;
    up.Normalize();
    b.Orthonormalize();
    // Up is only normalised, so it matches Normalize with tolerance 0. Forward and right give way
    // to it.
    EXPECT_TRUE(VecNear(b.up, up, 0.0f)) << "up keeps its direction";
    EXPECT_NEAR(b.right.Dot(b.forward), 0.0f, 1e-6f);
    EXPECT_NEAR(b.right.Dot(b.up), 0.0f, 1e-6f);
    EXPECT_NEAR(b.forward.Dot(b.up), 0.0f, 1e-6f);
    mVec3 r;
    r.Cross(b.forward, b.up);
    EXPECT_TRUE(VecNear(r, b.right, 1e-6f)) << "right-handed input stays right-handed";

    // Right is projected, not rebuilt: a left-handed basis stays left-handed.
    mBasis left = {{-1.0f, 0.1f, 0.0f}, {0.0f, 1.0f, 0.1f}, {0.0f, 0.0f, 1.0f}};
    // Forward loses its 0.1 along up, then right loses its 0.1 along forward, leaving (-1, 0, 0).
    // Rebuilding right as forward x up would give (1, 0, 0) and flip the handedness.
    left.Orthonormalize();
    EXPECT_TRUE(BasisNear(left, {{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}));

    // A zero up axis stays zero and projects nothing away.
    mBasis flat = {{2.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    flat.Orthonormalize();
    EXPECT_TRUE(BasisNear(flat, {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, 0.0f));
}

TEST(mBasis, ProductsAndAliasing)
{
    // Small whole numbers keep the products exact, so ExactlyEqual can be used. The first row of
    // a*b is 1*(0, 1, 2) + 2*(1, 0, 1) = (2, 1, 4).
    mBasis const a = {{1.0f, 2.0f, 0.0f}, {0.0f, 1.0f, -1.0f}, {3.0f, 0.0f, 1.0f}};
    mBasis const b = {{0.0f, 1.0f, 2.0f}, {1.0f, 0.0f, 1.0f}, {2.0f, -1.0f, 0.0f}};
    // a*b worked by hand.
    mBasis const ab = {{2.0f, 1.0f, 4.0f}, {-1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 6.0f}};
    ExpectAliasSafe([](mBasis& r, mBasis const& x, mBasis const& y) { r.Xform(x, y); }, a, b, ab, ExactlyEqual);

    // a * transpose(b) by hand.
    mBasis const abt = {{2.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, -1.0f}, {2.0f, 4.0f, 6.0f}};
    // b is not orthonormal, so this pins XformInv as a product with the transpose, not with a true
    // inverse.
    ExpectAliasSafe([](mBasis& r, mBasis const& x, mBasis const& y) { r.XformInv(x, y); }, a, b, abt, ExactlyEqual);

    // XformInv undoes Xform for an orthonormal b.
    mBasis const o = HPR(40.0f, -20.0f, 75.0f);
    mBasis const h = HPR(-10.0f, 60.0f, 5.0f);
    mBasis r;
    r.Xform(h, o);
    // r is both operand and result, so its old rows must be read before they are overwritten.
    r.XformInv(r, o);
    EXPECT_TRUE(BasisNear(r, h));
}
