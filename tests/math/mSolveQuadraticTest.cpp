/*
 * Runs one table of coefficients through both overloads of mSolveQuadratic, the one that hands
 * back two roots and the one that picks the smallest root ahead of zero.
 */
#include "math/mSolveQuadratic.h"

#include <gtest/gtest.h>

TEST(mSolveQuadratic, RootsAndEarliestRoot)
{
    struct Case {
        char const* name;
        float a, b, c;
        bool ok;
        // r1 takes the plus sign of the square root: for -1, 3, -2 it is (-3 + 1) / -2 = 1, and r2
        // is (-3 - 1) / -2 = 2.
        float r1, r2;
        bool earliestOk;
        float earliest;
    } const cases[] = {
        {"no equation", 0, 0, 1, false, 0, 0, false, 0},
        {"linear", 0, 2, -4, true, 2, 2, true, 2},
        {"linear, root behind", 0, 2, 4, true, -2, -2, false, 0},
        {"a within tolerance is linear", 0.000009f, 1, -3, true, 3, 3, true, 3},
        {"a and b within tolerance", 0.00001f, -0.00001f, 1, false, 0, 0, false, 0},
        {"roots of opposite sign", 1, 0, -1, true, 1, -1, true, 1},
        {"both ahead: the smaller", 1, -3, 2, true, 2, 1, true, 1},
        {"both ahead, a negative", -1, 3, -2, true, 1, 2, true, 1},
        {"both behind", 1, 3, 2, true, -1, -2, false, 0},
        {"double root", 1, -4, 4, true, 2, 2, true, 2},
        {"no real root", 1, 0, 1, false, 0, 0, false, 0},
    };
    for (Case const& c : cases) {
        // The 9s prove that a failing call still writes zeros.
        float r1 = 9, r2 = 9;
        EXPECT_EQ(mSolveQuadratic(c.a, c.b, c.c, &r1, &r2), c.ok) << c.name;
        EXPECT_FLOAT_EQ(r1, c.r1) << c.name;
        EXPECT_FLOAT_EQ(r2, c.r2) << c.name;
        float t = 9;
        EXPECT_EQ(mSolveQuadratic(c.a, c.b, c.c, &t), c.earliestOk) << c.name;
        EXPECT_FLOAT_EQ(t, c.earliest) << c.name;
    }
}
