/*
 * Checks frames, which are a basis plus a position, as transforms of points, vectors and other
 * frames. Table values fix the conventions first; random frames from fixed seeds then compare
 * independent routes to one result, such as composing two frames against transforming a point
 * twice, or a frame against its inverse. Calls that store into an operand are compared with
 * tolerance 0 against the same call with a separate result. The inverse is also tried on scaled,
 * sheared and singular bases, where a transpose would not do.
 */
#include "math/mOCS.h"

#include <random>

#include <gtest/gtest.h>

#include "math/mMath.h"
#include "tests/fixtures/MathApprox.h"

namespace {

mBasis const kIdentity = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// Angles are in degrees. SetHPR fills the basis part, so the position has to be assigned
// separately.
mOCS Frame(float h, float p, float r, mVec3 const& pos)
{
    mOCS o;
    o.SetHPR(h, p, r);
    o.position = pos;
    return o;
}

mOCS RandomFrame(std::mt19937& rng)
{
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f), coord(-100.0f, 100.0f);
    float const h = angle(rng), p = angle(rng), r = angle(rng);
    return Frame(h, p, r, mVec3(coord(rng), coord(rng), coord(rng)));
}

::testing::AssertionResult FrameNear(mOCS const& a, mOCS const& b, float tol)
{
    // The basis is compared first and its own failure message is returned; positions are looked at
    // once the bases agree.
    if (!BasisNear(a, b, tol))
        return BasisNear(a, b, tol);
    return VecNear(a.position, b.position, tol);
}

} // namespace

TEST(mOCS, VectorTransforms)
{
    // Heading 90 turns (1, 0, 0) into (0, 1, 0). As a point it also gains the position, giving (1,
    // 3, 3); as a vector it does not.
    mOCS const o = Frame(90.0f, 0.0f, 0.0f, mVec3(1.0f, 2.0f, 3.0f));
    mVec3 v(1.0f, 2.0f, 3.0f);
    mVec3 r;
    // Local +X is parent +Y after a heading of 90.
    r.Xform(mVec3(1.0f, 0.0f, 0.0f), o);
    EXPECT_TRUE(VecNear(r, mVec3(1.0f, 3.0f, 3.0f)));
    r.XformVec(mVec3(1.0f, 0.0f, 0.0f), o);
    EXPECT_TRUE(VecNear(r, mVec3(0.0f, 1.0f, 0.0f)));
    r.XformInv(mVec3(1.0f, 3.0f, 3.0f), o);
    EXPECT_TRUE(VecNear(r, mVec3(1.0f, 0.0f, 0.0f)));

    // Into the input vector.
    mVec3 expected;
    expected.Xform(v, o);
    // The result is also the input, so a component overwritten before its last use would change
    // the outcome.
    r = v;
    r.Xform(r, o);
    EXPECT_TRUE(VecNear(r, expected, 0.0f));
    expected.XformVec(v, o);
    r = v;
    r.XformVec(r, o);
    EXPECT_TRUE(VecNear(r, expected, 0.0f));
    expected.XformInv(v, o);
    r = v;
    r.XformInv(r, o);
    EXPECT_TRUE(VecNear(r, expected, 0.0f));

    std::mt19937 rng(9);
    for (int i = 0; i < 200; ++i) {
        mOCS const f = RandomFrame(rng);
        r.Xform(v, f);
        // Undoes the transform in place. The tolerance leaves room for rounding with positions as
        // large as 100 per axis.
        r.XformInv(r, f);
        ASSERT_TRUE(VecNear(r, v, 1e-4f)) << "draw " << i;
    }
}

TEST(mOCS, ComposeMatchesTransformingTwice)
{
    std::mt19937 rng(4);
    mVec3 const v(3.0f, -7.0f, 0.5f);
    for (int i = 0; i < 200; ++i) {
        mOCS const a = RandomFrame(rng);
        mOCS const b = RandomFrame(rng);
        mOCS ab;
        ab.Xform(a, b);
        mVec3 twice, once;
        // The order matters: a is applied first and b second, matching ab.Xform(a, b).
        twice.Xform(v, a);
        twice.Xform(twice, b);
        once.Xform(v, ab);
        ASSERT_TRUE(VecNear(once, twice, 1e-3f)) << "draw " << i;

        mOCS r = a;
        r.Xform(r, b);
        ASSERT_TRUE(FrameNear(r, ab, 0.0f));
        r = b;
        r.Xform(a, r);
        ASSERT_TRUE(FrameNear(r, ab, 0.0f));
    }
}

TEST(mOCS, FramesComposeWithTheirInversesToIdentity)
{
    std::mt19937 rng(8);
    mOCS id;
    // Assigns the base-class part alone, so the position still needs its own Set.
    static_cast<mBasis&>(id) = kIdentity;
    id.position.Set(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 300; ++i) {
        mOCS const o = RandomFrame(rng);
        mOCS inv, r;
        inv.AffineInverse(o);
        r.Xform(o, inv);
        ASSERT_TRUE(FrameNear(r, id, 1e-4f)) << "draw " << i;
        // Both orders are tried, because an error in the inverted position can show differently on
        // each side.
        r.Xform(inv, o);
        ASSERT_TRUE(FrameNear(r, id, 1e-4f)) << "draw " << i;

        mOCS self = o;
        self.AffineInverse(self);
        ASSERT_TRUE(FrameNear(self, inv, 0.0f));
    }
}

TEST(mOCS, AffineInverseOfScaledShearedAndSingularFrames)
{
    mOCS scaled = {{{2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 2.0f}}, {4.0f, -6.0f, 8.0f}};
    mOCS inv;
    // The inverse basis scales by 0.5 and the position becomes -(4, -6, 8) * 0.5 = (-2, 3, -4).
    inv.AffineInverse(scaled);
    EXPECT_TRUE(
        FrameNear(inv, {{{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.5f}}, {-2.0f, 3.0f, -4.0f}}, 0.0f));

    // A sheared, non-uniformly scaled frame inverts fully.
    mOCS const sheared = {{{1.0f, 2.0f, 0.0f}, {0.0f, 3.0f, 1.0f}, {1.0f, 0.0f, 4.0f}}, {1.0f, 1.0f, 1.0f}};
    // The determinant of this basis is 14, far from the singular cutoff.
    inv.AffineInverse(sheared);
    mVec3 const v(0.25f, -3.0f, 5.0f);
    mVec3 r;
    r.Xform(v, sheared);
    r.Xform(r, inv);
    EXPECT_TRUE(VecNear(r, v, 1e-5f));

    struct Case {
        mBasis b;
        bool inverted;
    } const singular[] = {
        {{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, false},  // zero row
        {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1e-5f}}, false}, // det at the tolerance
        {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 2e-5f}}, true},  // just above it
    };
    for (Case const& c : singular) {
        mOCS o;
        static_cast<mBasis&>(o) = c.b;
        o.position.Set(1.0f, -2.0f, 3.0f);
        inv.AffineInverse(o);
        if (c.inverted) {
            // The row's scale 2e-5 inverts to 1 / 0.00002 = 50000; the margin of 1 covers float
            // rounding.
            EXPECT_NEAR(inv.up.z, 50000.0f, 1.0f);
            continue;
        }
        // A basis that cannot be inverted yields the identity basis, with the position merely
        // negated.
        EXPECT_TRUE(FrameNear(inv, {kIdentity, {-1.0f, 2.0f, -3.0f}}, 0.0f)) << c.b;
    }
}

TEST(mOCS, SharedIdentityFrame)
{
    // One object for every caller: the exact identity basis at the origin.
    mOCS const& id = mOCS::Identity();
    // Compares addresses, so returning an equal but separate object would fail.
    EXPECT_EQ(&id, &mOCS::Identity());
    EXPECT_TRUE(BasisNear(id, kIdentity, 0.0f));
    EXPECT_TRUE(VecNear(id.position, mVec3(0.0f, 0.0f, 0.0f), 0.0f));
    EXPECT_EQ(&mBasis::Identity(), &mBasis::Identity());
    EXPECT_TRUE(BasisNear(mBasis::Identity(), kIdentity, 0.0f));

    // Composing a frame with it, on either side, gives the frame back to the bit.
    std::mt19937 rng(5);
    for (int i = 0; i < 100; ++i) {
        mOCS const f = RandomFrame(rng);
        mOCS r;
        r.Xform(f, id);
        EXPECT_TRUE(FrameNear(r, f, 0.0f));
        r.Xform(id, f);
        EXPECT_TRUE(FrameNear(r, f, 0.0f));
    }
}
