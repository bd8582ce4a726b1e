/*
 * Checks which control points mBSpline::Interpolate reads and how it weighs them. Segment s uses
 * the points s-2 to s+1, with indices outside the array clamped to its ends. Spline wraps the form
 * that takes t, with kPoints as the default curve, and its results are compared with hand-worked
 * values or with the same points stored at another stride.
 */
#include "math/mBSpline.h"

#include <gtest/gtest.h>

#include "math/mVec3.h"
#include "tests/fixtures/AssertCatcher.h"
#include "tests/fixtures/MathApprox.h"

namespace {

// Every coordinate is a multiple of 6, so the division in Knot comes out whole: points 1, 2 and 3
// give (12, 4, -2).
mVec3 const kPoints[5] = {
    {0.0f, 0.0f, 0.0f}, {6.0f, 0.0f, 12.0f}, {12.0f, 6.0f, -6.0f}, {18.0f, 0.0f, 0.0f}, {24.0f, -12.0f, 6.0f},
};

mVec3 Spline(int segment, float t, mVec3 const* points = kPoints, int count = 5, int stride = sizeof(mVec3))
{
    mVec3 out;
    mBSpline::Interpolate(segment, t, points, count, stride, &out);
    return out;
}

// (a + 4b + c) / 6, the curve at the start of a segment.
mVec3 Knot(mVec3 const& a, mVec3 const& b, mVec3 const& c)
{
    return mVec3((a.x + 4 * b.x + c.x) / 6, (a.y + 4 * b.y + c.y) / 6, (a.z + 4 * b.z + c.z) / 6);
}

} // namespace

TEST(mBSpline, SegmentStartsAndClampedEnds)
{
    EXPECT_TRUE(VecNear(Spline(3, 0.0f), Knot(kPoints[1], kPoints[2], kPoints[3])));
    EXPECT_TRUE(VecNear(Spline(2, 1.0f), Knot(kPoints[1], kPoints[2], kPoints[3]))) << "segments join";
    // The curve runs into the first and last points.
    EXPECT_TRUE(VecNear(Spline(0, 0.0f), kPoints[0]));
    EXPECT_TRUE(VecNear(Spline(5, 1.0f), kPoints[4], 2e-5f));
    // Far outside, every index clamps to an end.
    EXPECT_TRUE(VecNear(Spline(-10, 0.4f), kPoints[0]));
    EXPECT_TRUE(VecNear(Spline(40, 0.4f), kPoints[4], 2e-5f));

    mVec3 const same[3] = {{1.5f, -2.0f, 3.0f}, {1.5f, -2.0f, 3.0f}, {1.5f, -2.0f, 3.0f}};
    for (float t : {0.0f, 0.3f, 1.0f})
        EXPECT_TRUE(VecNear(Spline(2, t, same, 3), same[0], 2e-6f));

    // Segment 0 of three points uses the points 0, 0, 0, 1: only t^3/6 of
    // point 1 reaches it.
    mVec3 const three[3] = {{0.0f, 0.0f, 0.0f}, {48.0f, 0.0f, 0.0f}, {96.0f, 0.0f, 0.0f}};
    // At t = 0.5 the weight t^3/6 is 1/48, and 48 times that is 1.
    EXPECT_TRUE(VecNear(Spline(0, 0.5f, three, 3), mVec3(1.0f, 0.0f, 0.0f)));
}

TEST(mBSpline, WeightsForm)
{
    float const weights[4] = {0.5f, 0.25f, 0.0f, 0.25f};
    mVec3 out;
    // Segment 3 weighs the points 1 to 4.
    mBSpline::Interpolate(3, weights, kPoints, 5, sizeof(mVec3), &out);
    // x is 0.5*6 + 0.25*12 + 0*18 + 0.25*24 = 12. These weights are binary fractions, so nothing
    // rounds and tolerance 0 holds.
    EXPECT_TRUE(VecNear(out, mVec3(12.0f, -1.5f, 6.0f), 0.0f));
}

TEST(mBSpline, StrideInBytes)
{
    struct Record {
        mVec3 p;
        float extra;
    };
    // The strides 32 and 16 below are literal byte counts, right only while a record takes 16
    // bytes.
    static_assert(sizeof(Record) == 16);
    Record records[10];
    for (int i = 0; i < 10; ++i) {
        records[i].p = kPoints[i / 2];
        records[i].extra = -1.0f;
    }
    // Stride 32 takes every other 16-byte record: the points 0 to 4 again.
    for (int s = 0; s <= 5; ++s)
        EXPECT_TRUE(VecNear(Spline(s, 0.3f, &records[0].p, 5, 32), Spline(s, 0.3f), 0.0f));

    Record packed[5];
    for (int i = 0; i < 5; ++i)
        packed[i] = {kPoints[i], 99.0f};
    for (int s = 0; s <= 5; ++s)
        EXPECT_TRUE(VecNear(Spline(s, 0.7f, &packed[0].p, 5, 16), Spline(s, 0.7f), 0.0f));
}

TEST(mBSpline, OutputMayBeAControlPoint)
{
    mVec3 points[5];
    for (int i = 0; i < 5; ++i)
        points[i] = kPoints[i];
    // Computed from kPoints because the call below overwrites points[2], one of the points segment
    // 3 reads.
    mVec3 const expected = Spline(3, 0.6f);
    mBSpline::Interpolate(3, 0.6f, points, 5, sizeof(mVec3), &points[2]);
    EXPECT_TRUE(VecNear(points[2], expected, 0.0f));
}

TEST(mBSpline, NoPointsIsAProgrammerError)
{
    AssertCatcher asserts;
    // With no points there is no index to clamp to: the call must assert once and leave this value
    // alone.
    mVec3 out(7.0f, 7.0f, 7.0f);
    mBSpline::Interpolate(3, 0.5f, kPoints, 0, sizeof(mVec3), &out);
    EXPECT_EQ(asserts.Count(), 1);
    EXPECT_TRUE(VecNear(out, mVec3(7.0f, 7.0f, 7.0f), 0.0f));
}
