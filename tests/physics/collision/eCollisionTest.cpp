/*
 * Checks eCollision's contact functions by feeding them small hand-built features whose contacts
 * can be worked out on paper. The helpers at the top fill in eCollisionSupport values: points with
 * their indices for kinds 0 to 3, a centre, radius and axes for kind 4. Most tests hand two of
 * these to one clipping or pair function and check the count, points and feature ids it writes to
 * a 32-entry array. The GenerateContacts tests go a level higher, where the pair is put in order,
 * contacts are moved to world space and appended to an eCollisionContactInfo.
 */
#include "physics/collision/eCollision.h"

#include "tests/fixtures/MathApprox.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace {

// A feature made of the given points, listed in order.
eCollisionSupport Feature(int kind, std::initializer_list<mVec3> points, int faceIndex = 0)
{
    // Begin comes before the field writes, so whatever it sets cannot overwrite the feature built
    // here.
    eCollisionSupport s;
    s.Begin();
    s.kind = kind;
    s.faceIndex = faceIndex;
    int i = 0;
    for (mVec3 const& p : points) {
        s.points[i] = p;
        // A point's index equals its place in the list, so ids expected below can be read off the
        // list: vertex 2 of Square(1, z, f) is (1, 1, z).
        s.indices[i] = i;
        ++i;
    }
    s.numIndices = i;
    s.numPoints = i;
    return s;
}

eCollisionSupport Square(float h, float z, int faceIndex, bool bClockwise = false)
{
    // Both orders start at (-h, -h), so the reversed winding swaps vertices 1 and 3 and leaves 0
    // and 2 in place.
    if (bClockwise)
        return Feature(3, {{-h, -h, z}, {-h, h, z}, {h, h, z}, {h, -h, z}}, faceIndex);
    return Feature(3, {{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, h, z}}, faceIndex);
}

// A face of n vertices on a circle of the radius in the plane z = 0.
eCollisionSupport Ring(int n, float radius)
{
    // Filled by a loop because the vertex count is a runtime value, which Feature's list cannot
    // express. The caller keeps n within the support's arrays.
    eCollisionSupport s;
    s.Begin();
    s.kind = 3;
    s.numIndices = n;
    s.numPoints = n;
    for (int i = 0; i < n; ++i) {
        float const a = 6.2831853f * i / n;
        s.points[i] = mVec3(radius * std::cos(a), radius * std::sin(a), 0);
        s.indices[i] = i;
    }
    return s;
}

// The circle lies parallel to the XY plane with U along X and V along Y, so its axis points are
// the centre plus or minus the radius in x or y.
eCollisionSupport Circle(mVec3 const& centre, float radius, int faceIndex)
{
    eCollisionSupport s;
    s.Begin();
    s.kind = 4;
    s.circleCentre = centre;
    s.circleRadius = radius;
    s.circleNormal = mVec3(0, 0, 1);
    s.circleAxisU = mVec3(1, 0, 0);
    s.circleAxisV = mVec3(0, 1, 0);
    s.faceIndex = faceIndex;
    return s;
}

// Sets just the flag and the count. The contact entries and the separating axis are meaningful
// only after a call has raised count or set separated.
eCollisionContactInfo EmptyInfo()
{
    eCollisionContactInfo info;
    info.separated = false;
    info.count = 0;
    return info;
}

TEST(eCollisionTest, FeatureIdsPackKindAndIndices)
{
    // The kind starts at bit 13, the first index at bit 7 and the second at bit 1, with six bits
    // per index. For (3, 5) that is 24576 + 640 = 25216.
    EXPECT_EQ(eFeatureId(3, 5), (3 << 13) | (5 << 7));
    EXPECT_EQ(eFeatureId(1, 63, 63), (1 << 13) | (63 << 7) | (63 << 1));
    EXPECT_EQ(eFeatureId(4, 0, 2) & 1, 0);
}

TEST(eCollisionTest, TableHoldsTheUpperTriangle)
{
    int filled = 0;
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b) {
            // An entry exists only where the first kind is not greater than the second, 5 + 4 + 3
            // + 2 + 1 = 15 in total. Code that looks up a pair must put the lower kind first or it
            // gets a null pointer.
            EXPECT_EQ(eCollision::s_contactFunc[a][b] != nullptr, a <= b) << a << "," << b;
            filled += eCollision::s_contactFunc[a][b] != nullptr;
        }
    EXPECT_EQ(filled, 15);
    EXPECT_EQ(eCollision::s_contactFunc[1][3], &eCollision::GetEdgeFaceContacts);
}

// One row holds the projections of shapes A and B on an axis and the outcome expected when the
// best depth so far is 0.75.
struct AxisCase {
    float minA, maxA, minB, maxB;
    bool bKeepBest;
    bool bOverlap;
    float depth;    // best depth afterwards
    float axisSign; // +1 the axis kept, -1 its negation, 0 unchanged
};

class eSeparationAxisTest : public ::testing::TestWithParam<AxisCase> {};

TEST_P(eSeparationAxisTest, KeepsTheAxisOfLeastOverlap)
{
    AxisCase const& c = GetParam();
    eCollisionContactInfo info = EmptyInfo();
    // The starting depth lies between the overlaps that must replace it (0 and 0.5) and those that
    // must not (0.8 and 1). The (9, 9, 9) axis is a marker that shows whether bestAxis was written
    // at all.
    float best = 0.75f;
    mVec3 bestAxis(9, 9, 9);
    // The length of 2 is deliberate: a separating axis comes back normalised, while a kept best
    // axis keeps its length and the depth is not divided by it.
    mVec3 const axis(0, 2, 0);
    EXPECT_EQ(
        eCollision::TestSeperationAxis(c.minA, c.maxA, c.minB, c.maxB, axis, &best, &bestAxis, &info, c.bKeepBest),
        c.bOverlap);
    EXPECT_EQ(info.separated, !c.bOverlap);
    if (!c.bOverlap) {
        // Both separated rows expect +Y, whether B lies beyond A or before it, so the sign of this
        // axis does not tell which side B is on.
        EXPECT_TRUE(VecNear(info.separatingAxis, mVec3(0, 1, 0)));
    }
    EXPECT_FLOAT_EQ(best, c.depth);
    if (c.axisSign == 0)
        EXPECT_TRUE(VecNear(bestAxis, mVec3(9, 9, 9)));
    else
        EXPECT_TRUE(VecNear(bestAxis, mVec3(0, 2 * c.axisSign, 0)));
}

// The depth is the smaller of maxA - minB and maxB - minA, and the smaller one picks the sign. For
// A 0 to 1 and B 0.5 to 2 these are 0.5 and 2, so the axis is kept; with the intervals exchanged
// they are 2 and 0.5, so it is negated.
INSTANTIATE_TEST_SUITE_P(
    Cases, eSeparationAxisTest,
    ::testing::Values(AxisCase{0, 1, 1.5f, 2, true, false, 0.75f, 0},   // B beyond A
                      AxisCase{1.5f, 2, 0, 1, true, false, 0.75f, 0},   // B before A
                      AxisCase{0, 1, 1, 2, true, true, 0.0f, 1},        // touching: lo = 0 overlaps
                      AxisCase{0, 1, 0.5f, 2, true, true, 0.5f, 1},     // B on the positive side
                      AxisCase{0.5f, 2, 0, 1, true, true, 0.5f, -1},    // B on the negative side
                      AxisCase{0, 1, 0.2f, 1.2f, true, true, 0.75f, 0}, // deeper than the best: kept
                      AxisCase{0, 1, 0, 1, true, true, 0.75f, 0},       // tie -lo == hi: the negative side
                      AxisCase{0, 1, 0.5f, 2, false, true, 0.75f, 0})); // not keeping the best

TEST(eCollisionTest, TieBetweenSidesTakesTheNegatedAxis)
{
    eCollisionContactInfo info = EmptyInfo();
    // FLT_MAX lets the overlap of 1 be recorded. In the table's tie row 1 loses to 0.75, so that
    // row cannot show which side a tie takes.
    float best = FLT_MAX;
    mVec3 bestAxis(0, 0, 0);
    ASSERT_TRUE(eCollision::TestSeperationAxis(0, 1, 0, 1, mVec3(1, 0, 0), &best, &bestAxis, &info, true));
    EXPECT_FLOAT_EQ(best, 1.0f);
    EXPECT_TRUE(VecNear(bestAxis, mVec3(-1, 0, 0)));
}

TEST(eCollisionTest, BigSquareClippedToSmallSquareGivesItsCorners)
{
    // Runs with both windings because the result must not depend on the order of the clipper's
    // vertices.
    for (bool bClockwise : {false, true}) {
        eCollisionSupport const clipper = Square(0.5f, 0.0f, 2, bClockwise);
        eCollisionSupport const subject = Square(2.0f, 0.1f, 4);
        eContactResult results[32];
        int const n = eCollision::Clip(&clipper, &subject, results, 0xFFFFFFFFu);
        // The subject's corners at 2 all fall outside the clipper, which reaches 0.5, so what
        // remains is the clipper's own outline.
        ASSERT_EQ(n, 4) << bClockwise;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(std::fabs(results[i].pointA.x), 0.5f, 1e-5f);
            EXPECT_NEAR(std::fabs(results[i].pointA.y), 0.5f, 1e-5f);
            EXPECT_NEAR(results[i].pointA.z, 0.0f, 1e-6f);
            EXPECT_NEAR(results[i].pointB.z, 0.1f, 1e-6f);
            // The clipper's vertex, the subject's face.
            int const v = (results[i].featureA >> 7) & 63;
            // Rebuilding the id from the extracted index also proves that its kind and second
            // index are zero.
            EXPECT_EQ(results[i].featureA, eFeatureId(0, v));
            EXPECT_TRUE(VecNear(results[i].pointA, clipper.points[v], 1e-5f));
            EXPECT_EQ(results[i].featureB, eFeatureId(3, 4));
        }
    }
}

TEST(eCollisionTest, InactiveClipperEdgesAddNoCrossings)
{
    // A triangle clipper with no active edge keeps only the subject's
    // vertices inside its prism.
    eCollisionSupport clipper = Feature(2, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    eCollisionSupport const subject = Square(1.0f, 0.5f, 1);
    eContactResult results[32];
    int const n = eCollision::Clip(&clipper, &subject, results, 0);
    // Of the square's corners only (1, 1) has x and y of at least 0 and a sum of at most 4. It is
    // vertex 2 in Square's order.
    ASSERT_EQ(n, 1);
    EXPECT_TRUE(VecNear(results[0].pointB, mVec3(1, 1, 0.5f)));
    EXPECT_EQ(results[0].featureB, eFeatureId(0, 2));

    // All edges active: the crossings join, the corner at the clipper's
    // vertex 0 snapped to it.
    ASSERT_EQ(eCollision::Clip(&clipper, &subject, results, 7), 4);
    // The overlap is the square from (0, 0) to (1, 1): the subject's corner (1, 1), crossings at
    // (1, 0) and (0, 1), and the clipper's vertex 0, which comes last.
    EXPECT_EQ(results[3].featureA, eFeatureId(0, 0));
}

TEST(eCollisionTest, EdgeSubjectCrossingOneSideGivesTheCrossingTwice)
{
    eCollisionSupport const clipper = Square(1.0f, 0.0f, 0);
    eCollisionSupport const edge = Feature(1, {{0, 0, 0.2f}, {3, 0, 0.2f}});
    eContactResult results[32];
    int const n = eCollision::Clip(&clipper, &edge, results, 0xFFFFFFFFu);
    // The two points act as a closed loop that leaves through x = 1 towards (3, 0) and re-enters
    // there on the way back. With the inner end that makes three records, so callers must expect
    // duplicates.
    ASSERT_EQ(n, 3);
    EXPECT_TRUE(VecNear(results[0].pointB, mVec3(0, 0, 0.2f)));
    EXPECT_TRUE(VecNear(results[1].pointB, mVec3(1, 0, 0.2f)));
    EXPECT_TRUE(VecNear(results[2].pointB, mVec3(1, 0, 0.2f)));
    EXPECT_EQ((results[1].featureA >> 13), 1);
}

// A triangle clipped by a square around its middle becomes a hexagon: the
// crossings past the third polygon position name the subject's edge with 0
// where the feature has no index, whatever the rest of its list holds.
TEST(eCollisionTest, CrossingsPastTheSubjectsIndicesNameNoStaleIndex)
{
    eCollisionSupport const clipper = Square(1.0f, 0.0f, 0);
    eCollisionSupport subject = Feature(3, {{-1.6f, -1.2f, 0.1f}, {1.6f, -1.2f, 0.1f}, {0, 1.9f, 0.1f}}, 5);
    // Fills the slots after the triangle's three indices with 63, the largest value six bits hold,
    // so a read past numIndices shows up in the feature id.
    for (int i = subject.numIndices; i < eCollisionSupport::kMaxPoints; ++i)
        subject.indices[i] = 63;
    eContactResult results[32];
    int const n = eCollision::Clip(&clipper, &subject, results, 0xFFFFFFFFu);
    ASSERT_GT(n, 3);
    int crossings = 0;
    for (int i = 0; i < n; ++i) {
        // The shift binds tighter than the comparison, so this tests the kind bits and skips
        // records that do not name a subject edge.
        if (results[i].featureB >> 13 != 1)
            continue;
        ++crossings;
        EXPECT_LE((results[i].featureB >> 7) & 63, 2) << i;
        EXPECT_LE((results[i].featureB >> 1) & 63, 2) << i;
    }
    // Without this the loop would pass even if no crossing had been produced.
    EXPECT_GT(crossings, 0);
}

TEST(eCollisionTest, SubjectOfMoreThan32VerticesStopsAt32)
{
    eCollisionSupport const subject = Ring(40, 0.5f);
    eCollisionSupport const clipper = Square(2.0f, 0.0f, 0);
    eContactResult results[32];
    // The ring lies wholly inside the square, so clipping removes nothing and the limit alone
    // brings 40 down to 32, the size of the results array.
    EXPECT_EQ(eCollision::Clip(&clipper, &subject, results, 0xFFFFFFFFu), 32);
}

TEST(eCollisionTest, EdgePairsParallelAndCrossing)
{
    eContactResult results[32];
    struct Case {
        mVec3 a0, a1, b0, b1;
        int expected;
    };
    // B lies at z = 1 and A at z = 0 in each row, so the count depends on how the edges overlap
    // seen along Z, not on the gap between them.
    Case const cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {1, 0, 1}, {3, 0, 1}, 2},  // parallel, overlapping
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 0, 1}, 0},  // parallel, apart
        {{0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}, 1}, // crossing
        {{0, 0, 0}, {4, 0, 0}, {3, 0, 1}, {1, 0, 1}, 2},  // B inside A, reversed
    };
    for (Case const& c : cases) {
        eCollisionSupport const a = Feature(1, {c.a0, c.a1});
        eCollisionSupport const b = Feature(1, {c.b0, c.b1});
        EXPECT_EQ(eCollision::GetEdgeEdgeContacts(&a, &b, results), c.expected);
    }
    eCollisionSupport const a = Feature(1, {{0, 0, 0}, {2, 0, 0}});
    eCollisionSupport const b = Feature(1, {{1, 0, 1}, {3, 0, 1}});
    ASSERT_EQ(eCollision::GetEdgeEdgeContacts(&a, &b, results), 2);
    // The edges share x from 1 to 2, and each end of that stretch gives a contact with pointA on A
    // at z = 0 and pointB on B at z = 1.
    EXPECT_TRUE(VecNear(results[0].pointA, mVec3(1, 0, 0)));
    EXPECT_TRUE(VecNear(results[1].pointA, mVec3(2, 0, 0)));
    EXPECT_TRUE(VecNear(results[1].pointB, mVec3(2, 0, 1)));

    eCollisionSupport masked = b;
    // The same edges gave two contacts above, so the cleared mask on B alone suppresses them.
    masked.edgeMask = 0;
    EXPECT_EQ(eCollision::GetEdgeEdgeContacts(&a, &masked, results), 0);
}

TEST(eCollisionTest, CircleCircleContacts)
{
    eContactResult results[32];
    // Rims crossing: both facing rim points and the two intersections.
    eCollisionSupport const a = Circle({0, 0, 0}, 1, 1);
    eCollisionSupport const b = Circle({1.5f, 0, 0}, 1, 2);
    ASSERT_EQ(eCollision::GetCircleCircleContacts(&a, &b, results), 4);
    EXPECT_TRUE(VecNear(results[0].pointA, mVec3(1, 0, 0), 1e-4f));
    EXPECT_TRUE(VecNear(results[1].pointA, mVec3(0.5f, 0, 0), 1e-4f));
    EXPECT_EQ(results[2].featureA, eFeatureId(1, 1, 2));
    // Equal unit circles 1.5 apart cross halfway, at x = 0.75, which leaves y at plus or minus
    // about 0.661.
    EXPECT_NEAR(std::fabs(results[2].pointA.y), std::sqrt(1 - 0.75f * 0.75f), 1e-3f);

    // A small disc inside a big one: its four axis points.
    eCollisionSupport const small = Circle({0.2f, 0, 0}, 0.5f, 0);
    eCollisionSupport const big = Circle({0, 0, 0.3f}, 2, 0);
    ASSERT_EQ(eCollision::GetCircleCircleContacts(&small, &big, results), 4);
    // The points are taken on the smaller rim: the centre x of 0.2 with +0.5 along V comes first,
    // and 0.2 - 0.5 = -0.3 along U last. Their partners are the same points moved to the big
    // disc's plane at z = 0.3.
    EXPECT_TRUE(VecNear(results[0].pointA, mVec3(0.2f, 0.5f, 0)));
    EXPECT_TRUE(VecNear(results[3].pointA, mVec3(-0.3f, 0, 0)));
    EXPECT_TRUE(VecNear(results[3].pointB, mVec3(-0.3f, 0, 0.3f)));
    // Apart.
    eCollisionSupport const far = Circle({5, 0, 0}, 1, 0);
    EXPECT_EQ(eCollision::GetCircleCircleContacts(&a, &far, results), 0);
}

TEST(eCollisionTest, CylinderAlongItsAxis)
{
    float t0 = 0, t1 = 0;
    mVec3 const axis(0, 0, 1);
    EXPECT_FALSE(eCollision::IntersectCylinder(axis, {0, 0, 0}, 1, {2, 0, 0}, axis, &t0, &t1));
    // A line parallel to the axis never leaves the cylinder once inside, so the interval is
    // unbounded. Callers must limit it to their own range, as the edge case below relies on.
    ASSERT_TRUE(eCollision::IntersectCylinder(axis, {0, 0, 0}, 1, {0.5f, 0, 0}, axis, &t0, &t1));
    EXPECT_TRUE(std::isinf(t0) && t0 < 0);
    EXPECT_TRUE(std::isinf(t1) && t1 > 0);
    // Across the axis.
    ASSERT_TRUE(eCollision::IntersectCylinder(axis, {0, 0, 0}, 1, {-3, 0, 5}, {1, 0, 0}, &t0, &t1));
    // Starting at x = -3 with unit speed, the line enters at x = -1 after 2 and leaves at x = 1
    // after 4. The start's z of 5 has no effect because the cylinder has no ends.
    EXPECT_NEAR(t0, 2.0f, 1e-5f);
    EXPECT_NEAR(t1, 4.0f, 1e-5f);

    // An edge along the circle's axis, inside it, keeps both its ends.
    eCollisionSupport const edge = Feature(1, {{0.1f, 0, -1}, {0.1f, 0, 1}});
    eCollisionSupport const circle = Circle({0, 0, 0}, 1, 3);
    eContactResult results[32];
    ASSERT_EQ(eCollision::GetEdgeCircleContacts(&edge, &circle, results), 2);
    EXPECT_TRUE(VecNear(results[0].pointA, mVec3(0.1f, 0, -1)));
    EXPECT_TRUE(VecNear(results[1].pointA, mVec3(0.1f, 0, 1)));
    EXPECT_TRUE(VecNear(results[1].pointB, mVec3(0.1f, 0, 0)));
}

TEST(eCollisionTest, ClipCircleOfManySidesStopsAt32)
{
    // A 40-sided polygon wholly inside a big circle: one record per vertex,
    // cut at 32.
    eCollisionSupport const poly = Ring(40, 1.0f);
    eCollisionSupport const circle = Circle({0, 0, 0.5f}, 5, 0);
    eContactResult results[32];
    EXPECT_EQ(eCollision::ClipCircle(&poly, &circle, results, 0xFFFFFFFFu), 32);

    // A square over a small circle: the circle's four rim points.
    eCollisionSupport const square = Square(2, 0, 1);
    eCollisionSupport const inner = Circle({0, 0, 0.5f}, 1, 0);
    // The square's corners are about 2.83 from the centre, outside the radius of 1, so they add
    // nothing and the rim points stand for the contact area.
    ASSERT_EQ(eCollision::ClipCircle(&square, &inner, results, 0xFFFFFFFFu), 4);
    EXPECT_TRUE(VecNear(results[0].pointB, mVec3(0, 1, 0.5f)));
    EXPECT_TRUE(VecNear(results[0].pointA, mVec3(0, 1, 0)));
}

TEST(eCollisionTest, GenerateContactsExchangesWithoutSwappingBack)
{
    eCollisionSupport face = Square(1, 0, 5);
    eCollisionSupport point = Feature(0, {{0.5f, 0.5f, 0.25f}});
    eCollisionContactInfo info = EmptyInfo();
    // The kinds arrive as 3 and 0, and the table has no entry for that order, so the pair is
    // exchanged for the lookup. Which shape pointA lies on therefore follows the kinds, not the
    // argument order.
    eCollision::GenerateContacts(&face, &point, &info, mVec3(0, 0, 1), 0.25f, false, mOCS::Identity());
    ASSERT_EQ(info.count, 1);
    // The point-face function ran with the point first: pointA is on the
    // point's shape although the point was the second argument.
    EXPECT_TRUE(VecNear(info.contacts[0].pointA, mVec3(0.5f, 0.5f, 0.25f)));
    EXPECT_TRUE(VecNear(info.contacts[0].pointB, mVec3(0.5f, 0.5f, 0)));
    EXPECT_EQ(info.contacts[0].featureB, eFeatureId(3, 5));
    EXPECT_FLOAT_EQ(info.contacts[0].depth, 0.25f);
}

TEST(eCollisionTest, GenerateContactsInLocalSpace)
{
    mOCS frame = mOCS::Identity();
    // A quarter turn about Z: local X becomes world Y and local Y becomes world -X. With the
    // offset of 10, (1, 0, 0) lands at (10, 1, 0) and (0, 2, 0) at (8, 0, 0).
    frame.right = mVec3(0, 1, 0);
    frame.forward = mVec3(-1, 0, 0);
    frame.position = mVec3(10, 0, 0);
    eCollisionSupport a = Feature(0, {{1, 0, 0}});
    eCollisionSupport b = Feature(0, {{0, 2, 0}});
    eCollisionContactInfo info = EmptyInfo();
    eCollision::GenerateContacts(&a, &b, &info, mVec3(1, 0, 0), 0.1f, true, frame);
    ASSERT_EQ(info.count, 1);
    // The normal is only rotated; adding the frame's position to it would give a wrong direction.
    EXPECT_TRUE(VecNear(info.contacts[0].normal, mVec3(0, 1, 0)));
    EXPECT_TRUE(VecNear(info.contacts[0].pointA, mVec3(10, 1, 0)));
    EXPECT_TRUE(VecNear(info.contacts[0].pointB, mVec3(8, 0, 0)));
}

TEST(eCollisionTest, The33rdContactIsDropped)
{
    eCollisionSupport face = Square(2, 0, 0);
    eCollisionSupport sub = Square(1, 0.1f, 1);
    eCollisionContactInfo info = EmptyInfo();
    // Contacts are appended to what info already holds. The smaller square lies inside the face
    // and gives four per call, so eight calls fill the list exactly.
    for (int i = 0; i < 8; ++i)
        eCollision::GenerateContacts(&face, &sub, &info, mVec3(0, 0, 1), 0.1f, false, mOCS::Identity());
    EXPECT_EQ(info.count, 32);
    eCollision::GenerateContacts(&face, &sub, &info, mVec3(0, 0, 1), 0.1f, false, mOCS::Identity());
    EXPECT_EQ(info.count, 32);
}

TEST(eCollisionTest, PointAgainstFaceProjectsOutsideTheFace)
{
    eCollisionSupport const point = Feature(0, {{5, 5, 1}});
    eCollisionSupport const face = Square(1, 0, 2);
    eContactResult results[32];
    // The point is far outside the square, which ends at 1, yet still yields a contact: the
    // function drops it onto the face's plane without testing the outline. Choosing a suitable
    // face is up to the caller.
    ASSERT_EQ(eCollision::GetPointFaceContacts(&point, &face, results), 1);
    EXPECT_TRUE(VecNear(results[0].pointB, mVec3(5, 5, 0)));
}

} // namespace
