/*
 * Checks how mBox grows, lists its corners, moves into a frame and classifies a sphere. The tests
 * share one idea of emptiness: a box is empty when min exceeds max on all three axes, and
 * CanonicalEmpty is the standard form of that. Results are mostly compared exactly through BoxEq,
 * since growing a box only picks existing coordinates and rounds nothing.
 */
#include "math/mBox.h"

#include <gtest/gtest.h>

#include "math/mMath.h"
#include "math/mOCS.h"
#include "math/mSphere.h"
#include "tests/fixtures/MathApprox.h"

namespace {

// Stores the corners as given, without sorting them, because several tests need inverted boxes.
mBox Box(mVec3 const& min, mVec3 const& max)
{
    mBox b;
    b.min = min;
    b.max = max;
    return b;
}

mBox CanonicalEmpty()
{
    // With min at the largest float and max at its negative, the first point wins each comparison
    // and becomes both corners, so no special case is needed.
    return Box(mVec3(mFLOAT_MAX, mFLOAT_MAX, mFLOAT_MAX), mVec3(-mFLOAT_MAX, -mFLOAT_MAX, -mFLOAT_MAX));
}

::testing::AssertionResult BoxEq(mBox const& a, mBox const& b)
{
    if (BitEqual(a.min, b.min) && BitEqual(a.max, b.max))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << '[' << a.min << ' ' << a.max << "] vs [" << b.min << ' ' << b.max << ']';
}

} // namespace

TEST(mBox, ExtendByPoints)
{
    mVec3 const pts[3] = {{1, 2, 3}, {-1, 5, 0}, {0, 0, 4}};

    mBox b = CanonicalEmpty();
    b.Extend(1, pts, sizeof(mVec3));
    EXPECT_TRUE(BoxEq(b, Box(pts[0], pts[0]))) << "a first point makes the box that point";
    b.Extend(3, pts, sizeof(mVec3));
    EXPECT_TRUE(BoxEq(b, Box({-1, 0, 0}, {1, 5, 4})));

    // A count of zero or less must leave the box as it was.
    for (int count : {0, -1}) {
        mBox same = Box({0, 0, 0}, {1, 1, 1});
        same.Extend(count, pts, sizeof(mVec3));
        EXPECT_TRUE(BoxEq(same, Box({0, 0, 0}, {1, 1, 1}))) << count;
    }
}

TEST(mBox, ExtendByPointsHonoursTheStride)
{
    // Points inside 16-byte records, the fourth float being other data that
    // must not be read as a point.
    struct Record {
        mVec3 p;
        float other;
    };
    // The values of 100 and -100 lie far outside the expected bounds, so reading one as a
    // coordinate would show in the result.
    Record const records[3] = {{{1, 1, 1}, 100}, {{2, -3, 0}, -100}, {{0, 4, -5}, 100}};
    mBox b = CanonicalEmpty();
    b.Extend(3, &records[0].p, sizeof(Record));
    EXPECT_TRUE(BoxEq(b, Box({0, -3, -5}, {2, 4, 1})));

    // A stride of two records skips every other one.
    mBox skip = CanonicalEmpty();
    // Reads records 0 and 2 only; the -3 in record 1 must not reach min.y.
    skip.Extend(2, &records[0].p, 2 * sizeof(Record));
    EXPECT_TRUE(BoxEq(skip, Box({0, 1, -5}, {1, 4, 1})));
}

TEST(mBox, ExtendByBox)
{
    mBox const unit = Box({0, 0, 0}, {1, 1, 1});
    // Only x inverted: not empty.
    mBox const oneAxisInverted = Box({0, 0, 0}, {-1, 1, 1});
    // In the last row x runs from 3 down to 2. Combining gives min(-5, 3) = -5 and max(-4, 2) = 2;
    // treating the two corners as plain points would give a max of 3.
    struct Case {
        char const* name;
        mBox self, other, expect;
    } const cases[] = {
        {"empty other changes nothing", unit, CanonicalEmpty(), unit},
        {"other empty but not canonical", unit, Box({2, 2, 2}, {1, 1, 1}), unit},
        {"empty this becomes a copy", CanonicalEmpty(), Box({-2, 3, 4}, {5, 6, 7}), Box({-2, 3, 4}, {5, 6, 7})},
        {"an inverted axis is copied as it is", CanonicalEmpty(), oneAxisInverted, oneAxisInverted},
        {"union", unit, Box({-1, 0.5f, 0.5f}, {0.5f, 0.5f, 3}), Box({-1, 0, 0}, {1, 1, 3})},
        // Mins with mins and maxes with maxes, even where other is inverted.
        {"inverted other combines axis by axis", Box({-5, 0, 0}, {-4, 1, 1}), Box({3, 0, 0}, {2, 1, 1}),
         Box({-5, 0, 0}, {2, 1, 1})},
    };
    for (Case const& c : cases) {
        mBox b = c.self;
        b.Extend(c.other);
        EXPECT_TRUE(BoxEq(b, c.expect)) << c.name;
    }
}

TEST(mBox, CornersFollowTheIndexBits)
{
    mBox const b = Box({1, 2, 3}, {4, 5, 6});
    mVec3 corners[8];
    b.GetCorners(corners);
    // Bit 2 of the index selects x, bit 1 y and bit 0 z, a set bit taking max. Index 5 is binary
    // 101: max x, min y, max z, so (4, 2, 6).
    mVec3 const expect[8] = {{1, 2, 3}, {1, 2, 6}, {1, 5, 3}, {1, 5, 6}, {4, 2, 3}, {4, 2, 6}, {4, 5, 3}, {4, 5, 6}};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(BitEqual(corners[i], expect[i])) << i << ": " << corners[i];
}

TEST(mBox, XformInvBoundsTheCarriedCorners)
{
    mOCS f;
    f.SetH(90.0f); // local +Y is parent -X
    f.position.Set(10.0f, 0.0f, 0.0f);
    mBox const b = Box({10, 0, 0}, {12, 1, 3});

    mBox local;
    local.XformInv(b, f);
    // Relative to the frame's origin the box spans x 0..2, y 0..1; the local
    // axes are R = +Y and F = -X of the parent.
    mVec3 corners[8];
    b.GetCorners(corners);
    // Bounds the eight corners carried over one by one and must match bit for bit. The hand-worked
    // values after it guard against both routes sharing a mistake: local x is parent y, 0 to 1,
    // and local y is minus parent x, -2 to 0.
    mBox expect = CanonicalEmpty();
    for (mVec3 const& c : corners) {
        mVec3 l;
        l.XformInv(c, f);
        expect.Extend(1, &l, sizeof l);
    }
    EXPECT_TRUE(BoxEq(local, expect));
    EXPECT_TRUE(VecNear(local.min, mVec3(0, -2, 0))) << local.min;
    EXPECT_TRUE(VecNear(local.max, mVec3(1, 0, 3))) << local.max;

    // The operand may be the result.
    mBox alias = b;
    // All corners have to be taken from the box before its min and max are overwritten.
    alias.XformInv(alias, f);
    EXPECT_TRUE(BoxEq(alias, local));

    // An empty box stays the canonical empty box whatever the frame.
    mBox empty = Box({1, 1, 1}, {0, 0, 0});
    empty.XformInv(empty, f);
    EXPECT_TRUE(BoxEq(empty, CanonicalEmpty()));
}

TEST(mBox, ContainsSphere)
{
    mBox const unit = Box({0, 0, 0}, {1, 1, 1});
    // Only the centre decides kInside, faces included, however far the sphere reaches out.
    // Otherwise the squared distance to the box is compared with r^2, and equality still overlaps.
    // In the short case the offset is (1, 1, 1), so d^2 = 3 against 1.7^2 = 2.89.
    struct Case {
        char const* name;
        mBox box;
        mVec3 c;
        float r;
        mVolume::mContainment expect;
    } const cases[] = {
        {"centre inside, reaching far out", unit, {0.5f, 0.5f, 0.5f}, 10, mVolume::kInside},
        {"centre on a face", unit, {1, 0.5f, 0.5f}, 0.1f, mVolume::kInside},
        {"1 outside a face, radius 1", unit, {2, 0.5f, 0.5f}, 1, mVolume::kOverlapping},
        {"1 outside a face, radius 0.99", unit, {2, 0.5f, 0.5f}, 0.99f, mVolume::kOutside},
        // Off a corner by (1, 2, 2): d^2 = 9.
        {"off a corner, d^2 = r^2", unit, {2, 3, 3}, 3, mVolume::kOverlapping},
        {"off a corner, short", unit, {2, 2, -1}, 1.7f, mVolume::kOutside},
        {"empty box", CanonicalEmpty(), {0, 0, 0}, 100, mVolume::kOutside},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.box.Contains(mSphere(c.c, c.r)), c.expect) << c.name;
}
