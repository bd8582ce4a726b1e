/*
 * Checks the 4x4 product, row scaling and the conversion from a frame against matrices worked out
 * beforehand, and repeats the product and the scaling with the result stored in an operand. The
 * last test ties the matrix layout to the frame transform: a point taken as a row vector must land
 * where mVec3::Xform puts it.
 */
#include "math/mMatrix4.h"

#include "math/mOCS.h"
#include "tests/fixtures/MathApprox.h"

#include <gtest/gtest.h>

namespace {

// The entries are small integers, which floats multiply and add without rounding, so products can
// be compared exactly.
mMatrix4 const kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
mMatrix4 const kA = {{{1, 2, 0, -1}, {0, 1, 3, 2}, {4, 0, 1, 0}, {5, -2, 0, 1}}};
mMatrix4 const kB = {{{2, 0, 1, 0}, {1, 1, 0, -1}, {0, 3, 1, 2}, {0, 0, 0, 1}}};
// kA * kB worked by hand.
mMatrix4 const kAB = {{{4, 2, 1, -3}, {1, 10, 3, 7}, {8, 3, 5, 2}, {8, -2, 5, 3}}};

// Compares with no tolerance. Since 0 and -0 compare equal, a zero scaled by -1 still matches a
// plain 0 in an expected matrix.
bool Same(mMatrix4 const& a, mMatrix4 const& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (a.m[i][j] != b.m[i][j])
                return false;
    return true;
}

} // namespace

TEST(mMatrix4, ProductAndAliasing)
{
    ExpectAliasSafe([](mMatrix4& r, mMatrix4 const& x, mMatrix4 const& y) { r.Xform(x, y); }, kA, kB, kAB, Same);
    // Here the result is both operands at once, so an element written too early would spoil later
    // sums.
    mMatrix4 r = kA;
    r.Xform(r, r);
    mMatrix4 sq;
    sq.Xform(kA, kA);
    EXPECT_TRUE(Same(r, sq));

    r.Xform(kIdentity, kA);
    EXPECT_TRUE(Same(r, kA));
    r.Xform(kA, kIdentity);
    EXPECT_TRUE(Same(r, kA));
}

TEST(mMatrix4, ScaleMultipliesTheFirstThreeRows)
{
    mMatrix4 r;
    r.Scale(kA, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(Same(r, kA));

    r.Scale(kA, 2.0f, -1.0f, 0.5f);
    mMatrix4 const expected = {{{2, 4, 0, -2}, {0, -1, -3, -2}, {2, 0, 0.5f, 0}, {5, -2, 0, 1}}};
    EXPECT_TRUE(Same(r, expected));

    // The same as diag(sx, sy, sz, 1) * m.
    mMatrix4 const diag = {{{2, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0.5f, 0}, {0, 0, 0, 1}}};
    mMatrix4 product;
    product.Xform(diag, kA);
    EXPECT_TRUE(Same(r, product));

    r = kA;
    r.Scale(r, 2.0f, -1.0f, 0.5f);
    EXPECT_TRUE(Same(r, expected));
}

// A frame's rows with the fourth column of a point transform; a point
// carried through the matrix lands where the frame places it.
TEST(mMatrix4, SetFrameLaysTheFrameOutInRows)
{
    mOCS frame = mOCS::Identity();
    frame.right = mVec3(0.0f, 2.0f, 0.0f);
    frame.forward = mVec3(-1.0f, 0.0f, 0.5f);
    frame.up = mVec3(0.0f, 0.0f, 3.0f);
    frame.position = mVec3(4.0f, -5.0f, 6.0f);
    mMatrix4 r;
    // Every element is written, whatever was there before.
    r = kA;
    r.SetFrame(frame);
    mMatrix4 const expected = {{{0, 2, 0, 0}, {-1, 0, 0.5f, 0}, {0, 0, 3, 0}, {4, -5, 6, 1}}};
    EXPECT_TRUE(Same(r, expected));

    mVec3 const p(1.0f, 2.0f, -1.0f);
    mVec3 placed;
    placed.Xform(p, frame);
    // The point is a row vector with w = 1, which lets the fourth row add the position. For x: 1*0
    // + 2*(-1) + (-1)*0 + 4 = 2.
    float const row[4] = {p.x, p.y, p.z, 1.0f};
    float out[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            out[c] += row[k] * r.m[k][c];
    EXPECT_EQ(out[0], placed.x);
    EXPECT_EQ(out[1], placed.y);
    EXPECT_EQ(out[2], placed.z);
    EXPECT_EQ(out[3], 1.0f);
}
