#include "math/mMatrix4.h"

#include "tests/fixtures/MathApprox.h"

#include <gtest/gtest.h>

namespace {

mMatrix4 const kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
mMatrix4 const kA = {{{1, 2, 0, -1}, {0, 1, 3, 2}, {4, 0, 1, 0}, {5, -2, 0, 1}}};
mMatrix4 const kB = {{{2, 0, 1, 0}, {1, 1, 0, -1}, {0, 3, 1, 2}, {0, 0, 0, 1}}};
// kA * kB worked by hand.
mMatrix4 const kAB = {{{4, 2, 1, -3}, {1, 10, 3, 7}, {8, 3, 5, 2}, {8, -2, 5, 3}}};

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
