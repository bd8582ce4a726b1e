/*
 * Checks mTriangle on one right triangle whose weights can be worked out by hand: w1 = x / 4, w2 =
 * y / 4, w0 = 1 - w1 - w2. The barycentric test fixes these weights, and the closest-point tests
 * build on them, since their signs choose the face, edge or vertex that answers. Triangles without
 * area and the normal made from three points are covered as well.
 */
#include "math/mTriangle.h"

#include <gtest/gtest.h>

#include "tests/fixtures/MathApprox.h"

namespace {

// The right triangle (0,0,0), (4,0,0), (0,4,0) in the plane z = 0.
mTriangle RightTriangle()
{
    mTriangle t;
    t.v[0].Set(0, 0, 0);
    t.v[1].Set(4, 0, 0);
    t.v[2].Set(0, 4, 0);
    // Plane and vertices are set separately, so they must be kept in step by hand:
    // counter-clockwise order seen from +z gives +z.
    t.plane.normal.Set(0, 0, 1);
    t.plane.dist = 0;
    t.mask = 0x3f;
    return t;
}

} // namespace

TEST(mTriangle, BarycentricWeights)
{
    mTriangle const t = RightTriangle();
    struct Case {
        mVec3 p;
        float w0, w1, w2;
    } const cases[] = {
        {{0, 0, 0}, 1, 0, 0},
        {{4, 0, 0}, 0, 1, 0},
        {{0, 4, 0}, 0, 0, 1},
        {{1, 2, 0}, 0.25f, 0.25f, 0.5f},
        {{1, 2, 7}, 0.25f, 0.25f, 0.5f}, // off the plane: projected
        {{-4, 2, 0}, 1.5f, -1, 0.5f},
    };
    for (Case const& c : cases) {
        float w0, w1, w2;
        ASSERT_TRUE(t.GetBarycentricCoordinate(c.p, &w0, &w1, &w2)) << c.p;
        EXPECT_FLOAT_EQ(w0, c.w0) << c.p;
        EXPECT_FLOAT_EQ(w1, c.w1) << c.p;
        EXPECT_FLOAT_EQ(w2, c.w2) << c.p;
    }

    mTriangle flat = t;
    // Just the vertex moves; the plane taken over from t is still a valid one, so the refusal has
    // to come from the vertices.
    flat.v[2].Set(8, 0, 0); // all three on a line
    float w0 = 9, w1 = 9, w2 = 9;
    EXPECT_FALSE(flat.GetBarycentricCoordinate(mVec3(1, 1, 0), &w0, &w1, &w2));
    EXPECT_EQ(w0, 0.0f);
    EXPECT_EQ(w1, 0.0f);
    EXPECT_EQ(w2, 0.0f);
}

TEST(mTriangle, FindClosestPointRegions)
{
    mTriangle const t = RightTriangle();
    struct Case {
        char const* name;
        mVec3 q;
        // One negative weight selects the edge opposite that vertex, two select the remaining
        // vertex. (2, -3) has w2 = -0.75 alone, hence edge v0-v1; (6, -1) has w0 = w2 = -0.25,
        // hence v1.
        mTriangle::mTriColPos part;
        mVec3 closest;
    } const cases[] = {
        {"interior", {1, 1, 0}, mTriangle::kFace, {1, 1, 0}},
        {"on an edge (a zero weight is no edge region)", {2, 0, 0}, mTriangle::kFace, {2, 0, 0}},
        {"beyond v0: two negative weights", {-1, -2, 0}, mTriangle::kVertex0, {0, 0, 0}},
        {"beyond v1", {6, -1, 0}, mTriangle::kVertex1, {4, 0, 0}},
        {"beyond v2", {-1, 6, 0}, mTriangle::kVertex2, {0, 4, 0}},
        {"outside edge v0-v1", {2, -3, 0}, mTriangle::kEdge01, {2, 0, 0}},
        {"outside edge v1-v2", {3, 3, 0}, mTriangle::kEdge12, {2, 2, 0}},
        {"outside edge v2-v0", {-3, 1, 0}, mTriangle::kEdge20, {0, 1, 0}},
        // In the region of edge v0-v1 by its weights, but projecting beyond
        // an end of the edge: that end.
        {"edge region v0-v1, past its end v1", {4.5f, -1, 0}, mTriangle::kVertex1, {4, 0, 0}},
        {"edge region v1-v2, past its end v2", {0.5f, 5, 0}, mTriangle::kVertex2, {0, 4, 0}},
        {"edge region v2-v0, before its start v2", {-1, 4.5f, 0}, mTriangle::kVertex2, {0, 4, 0}},
    };
    for (Case const& c : cases) {
        mVec3 closest(9, 9, 9);
        // Starts at true to show that a triangle with area clears it.
        bool degenerate = true;
        EXPECT_EQ(t.FindClosestPoint(c.q, c.q, &closest, &degenerate), c.part) << c.name;
        EXPECT_FALSE(degenerate) << c.name;
        EXPECT_TRUE(VecNear(closest, c.closest)) << c.name;
    }
}

TEST(mTriangle, FindClosestPointProjectsPOntoTheEdgeQChose)
{
    // q picks the region of edge v0-v1; the point on it comes from p.
    mTriangle const t = RightTriangle();
    mVec3 closest;
    bool degenerate;
    // q has w2 = -1 / 4 as its one negative weight and so names the edge; p then drops to x = 3 on
    // it, although p's own weights would name edge v1-v2.
    EXPECT_EQ(t.FindClosestPoint(mVec3(3, 5, 2), mVec3(1, -1, 0), &closest, &degenerate), mTriangle::kEdge01);
    EXPECT_TRUE(VecNear(closest, mVec3(3, 0, 0))) << closest;
    // q in the region of edge v2-v0, p beyond v0 along it.
    EXPECT_EQ(t.FindClosestPoint(mVec3(-1, -1, 0), mVec3(-1, 1, 0), &closest, &degenerate), mTriangle::kVertex0);
    EXPECT_TRUE(VecNear(closest, mVec3(0, 0, 0))) << closest;
}

TEST(mTriangle, FindClosestPointOfZeroAreaTriangle)
{
    mTriangle t = RightTriangle();
    t.v[1] = t.v[0];
    // Compared bit for bit below: a degenerate result leaves the caller's point untouched.
    mVec3 closest(7, 8, 9);
    bool degenerate = false;
    EXPECT_EQ(t.FindClosestPoint(mVec3(1, 1, 0), mVec3(1, 1, 0), &closest, &degenerate), mTriangle::kDegenerate);
    EXPECT_TRUE(degenerate);
    EXPECT_TRUE(BitEqual(closest, mVec3(7, 8, 9)));
}

TEST(mTriangle, MakeNormal)
{
    mVec3 n;
    n.MakeNormal(mVec3(0, 0, 0), mVec3(4, 0, 0), mVec3(0, 4, 0));
    EXPECT_TRUE(VecNear(n, mVec3(0, 0, 1), 0.0f)) << "counter-clockwise from above: +z";
    n.MakeNormal(mVec3(0, 0, 0), mVec3(0, 4, 0), mVec3(4, 0, 0));
    EXPECT_TRUE(VecNear(n, mVec3(0, 0, -1), 0.0f));
    n.MakeNormal(mVec3(1, 2, 3), mVec3(1, 2, 3), mVec3(5, 0, 0));
    EXPECT_TRUE(VecNear(n, mVec3(0, 0, 0), 0.0f)) << "degenerate: zero";

    // The result may alias an operand.
    mVec3 a(0, 0, 0);
    // a is both the first corner and the result. (0, 3, 0) x (0, 0, 3) = (9, 0, 0), which scales
    // to +x.
    a.MakeNormal(a, mVec3(0, 3, 0), mVec3(0, 0, 3));
    EXPECT_TRUE(VecNear(a, mVec3(1, 0, 0))) << a;
}
