/*
 * Runs the closest-point query for a segment and for the endless line through it over one table,
 * so a row with the point past an end shows the segment answer held at that end while the line
 * answer moves on.
 */
#include "math/mLine.h"

#include <gtest/gtest.h>

#include "tests/fixtures/MathApprox.h"

TEST(mLine, ClosestPointOnSegmentAndLine)
{
    struct Case {
        char const* name;
        mVec3 a, b, p;
        bool between;
        mVec3 onSegment, onLine;
    } const cases[] = {
        {"between the ends", {0, 0, 0}, {4, 0, 0}, {1, 3, 0}, true, {1, 0, 0}, {1, 0, 0}},
        {"beyond b", {0, 0, 0}, {4, 0, 0}, {6, -1, 2}, false, {4, 0, 0}, {6, 0, 0}},
        {"before a", {1, 1, 1}, {1, 1, 3}, {0, 0, -2}, false, {1, 1, 1}, {1, 1, -2}},
        {"exactly at b", {0, 0, 0}, {0, 2, 0}, {5, 2, 0}, false, {0, 2, 0}, {0, 2, 0}},
        {"a equals b", {2, 2, 2}, {2, 2, 2}, {5, 5, 5}, false, {2, 2, 2}, {2, 2, 2}},
    };
    for (Case const& c : cases) {
        // A start value that no row expects makes a call that leaves the output unwritten fail the
        // comparison below.
        mVec3 out(9, 9, 9);
        EXPECT_EQ(mLine::FindClosestPointOnSegment(c.a, c.b, c.p, &out), c.between) << c.name;
        EXPECT_TRUE(VecNear(out, c.onSegment)) << c.name;
        mVec3 line(9, 9, 9);
        mLine::FindClosestPointOnLine(c.a, c.b, c.p, &line);
        EXPECT_TRUE(VecNear(line, c.onLine)) << c.name;
    }
}
