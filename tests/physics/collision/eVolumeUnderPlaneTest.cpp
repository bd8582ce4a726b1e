/*
 * Checks hull mass properties, hull clipping, drag area and the submerged volume of spheres and
 * boxes against values worked out by hand. A plane is a normal n and a distance d, and the part
 * kept is where n.p is below d. The hull tests feed the unit cube through the box shape's own face
 * tables, while the shape tests go through Under, which takes a world-space plane and a frame that
 * places the shape. Drag collects in an eDragAreaUtil as triangles for flat faces and as extraArea
 * for spheres, so a test that reuses one resets the field it checks next.
 */
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eConvexHullUtil.h"
#include "physics/collision/eDragAreaUtil.h"
#include "physics/collision/eSphereShape.h"

#include "math/mBox.h"
#include "math/mPlane.h"
#include "tests/fixtures/MathApprox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr float kPi = 3.14159265f;

// The unit cube from the origin, in the corner numbering of the box's hull.
struct UnitCube {
    UnitCube()
    {
        mBox box;
        box.min = mVec3(0, 0, 0);
        box.max = mVec3(1, 1, 1);
        box.GetCorners(corners);
    }
    mVec3 corners[8];
};

// The identity frame makes world and shape directions agree, and the zero area and count let the
// checks read both as totals for one call.
std::unique_ptr<eDragAreaUtil> EmptyDrag()
{
    auto pDrag = std::make_unique<eDragAreaUtil>();
    pDrag->frame = mOCS::Identity();
    pDrag->extraArea = 0;
    pDrag->triangleCount = 0;
    return pDrag;
}

TEST(eConvexHullUtilTest, UnitCubeMassProperties)
{
    UnitCube const cube;
    eConvexHullUtil util{};
    util.Begin();
    int first = 0;
    // The index table is one flat run, so each face starts where the counts of the faces before it
    // add up to.
    for (int f = 0; f < 6; ++f) {
        util.AddPolygon(cube.corners, eBoxShape::s_boxIndices + first, eBoxShape::s_counts[f]);
        first += eBoxShape::s_counts[f];
    }
    util.Finish(3.0f);
    EXPECT_NEAR(util.volume, 1.0f, 1e-5f);
    EXPECT_TRUE(VecNear(util.centroid, mVec3(0.5f, 0.5f, 0.5f)));
    // Inertia is about the origin, a corner of the cube, not the centroid: 3 * (1/3 + 1/3) = 2,
    // where the centroid would give 3 / 6 = 0.5.
    EXPECT_TRUE(VecNear(util.inertia, mVec3(2, 2, 2), 1e-4f));
}

TEST(eConvexHullUtilTest, ClipHullKeepsThePartBelow)
{
    UnitCube const cube;
    struct Case {
        mPlane plane;
        float volume;
        mVec3 centroid;
    };
    Case const cases[] = {
        {{{0, 0, 1}, 0.5f}, 0.5f, {0.5f, 0.5f, 0.25f}},
        // Normal down: the upper half is kept, its cap found wound the
        // other way and reversed.
        {{{0, 0, -1}, -0.5f}, 0.5f, {0.5f, 0.5f, 0.75f}},
        // Above everything: all of it, no cap.
        {{{0, 0, 1}, 2.0f}, 1.0f, {0.5f, 0.5f, 0.5f}},
        // Below everything: nothing.
        {{{0, 0, 1}, -1.0f}, 0.0f, {0, 0, 0}},
    };
    for (Case const& c : cases) {
        eConvexHullUtil util{};
        auto pDrag = EmptyDrag();
        // Clipping away everything is still a success with volume 0; false is kept for input that
        // is refused. With normal (0, 0, -1) and distance -0.5, -z < -0.5 keeps z > 0.5, hence the
        // centroid at z 0.75.
        ASSERT_TRUE(eConvexHullUtil::ClipHull(c.plane, cube.corners, 8, eBoxShape::s_boxIndices, eBoxShape::s_counts, 6,
                                              &util, pDrag.get()));
        EXPECT_NEAR(util.volume, c.volume, 1e-5f) << c.plane.dist;
        EXPECT_TRUE(VecNear(util.centroid, c.centroid, 1e-5f)) << c.plane.dist;
    }
}

TEST(eConvexHullUtilTest, ClipHullRefusesMoreThan256Vertices)
{
    static mVec3 vertices[257];
    unsigned char const indices[3] = {0, 1, 2};
    unsigned char const sizes[1] = {3};
    eConvexHullUtil util{};
    // The indices are valid here, so it is the vertex count alone that causes the refusal.
    EXPECT_FALSE(eConvexHullUtil::ClipHull(mPlane{{0, 0, 1}, 0}, vertices, 257, indices, sizes, 1, &util, nullptr));
    // A face naming a vertex that is not there is refused too.
    unsigned char const outside[3] = {0, 1, 9};
    EXPECT_FALSE(eConvexHullUtil::ClipHull(mPlane{{0, 0, 1}, 0}, vertices, 3, outside, sizes, 1, &util, nullptr));
}

TEST(eDragAreaUtilTest, CubeFacingTheFlow)
{
    UnitCube const cube;
    auto pDrag = EmptyDrag();
    pDrag->AddHull(cube.corners, 8, eBoxShape::s_boxIndices, eBoxShape::s_counts, 6);
    // Six quads, each split into a fan of two triangles.
    EXPECT_EQ(pDrag->triangleCount, 12);
    EXPECT_NEAR(pDrag->ComputeDrag(mVec3(1, 0, 0)), 1.0f, 1e-5f);
    // Drag is the area seen along the flow. The diagonal sees two unit faces at 0.7071 each,
    // 1.4142 together; the faces turned away add nothing.
    EXPECT_NEAR(pDrag->ComputeDrag(mVec3(0.7071068f, 0.7071068f, 0)), 1.4142135f, 1e-4f);
    pDrag->extraArea = 0.5f;
    // A zero direction projects every triangle to nothing and leaves just the extra area.
    EXPECT_NEAR(pDrag->ComputeDrag(mVec3(0, 0, 0)), 0.5f, 1e-6f);

    // The frame's rows take the world direction into the cube's space.
    pDrag->extraArea = 0;
    pDrag->frame.right = mVec3(0, 1, 0);
    pDrag->frame.forward = mVec3(-1, 0, 0);
    // World y dotted with the rows right (0, 1, 0) and forward (-1, 0, 0) is (1, 0, 0) in the
    // cube's space, so one face is again square to the flow.
    EXPECT_NEAR(pDrag->ComputeDrag(mVec3(0, 1, 0)), 1.0f, 1e-5f);
}

TEST(eDragAreaUtilTest, The257thTriangleIsNotStored)
{
    auto pDrag = EmptyDrag();
    for (int i = 0; i < 257; ++i)
        pDrag->AddTriangle(mVec3(0, 0, 0), mVec3(1, 0, 0), mVec3(0, 1, 0));
    EXPECT_EQ(pDrag->triangleCount, 256);
}

// ---------------------------------------------------------------------------
// Shapes

struct Submerged {
    float volume = 0;
    // No case expects this point, so a centre that was never written cannot pass for a computed
    // one.
    mVec3 centre{9, 9, 9};
};

// pDrag may be null when just the volume and centre are wanted.
Submerged Under(eShape const& shape, mPlane const& plane, mOCS const& frame, eDragAreaUtil* pDrag)
{
    Submerged s;
    shape.GetVolumeUnderPlane(pDrag, plane, frame, &s.volume, &s.centre);
    return s;
}

TEST(eSphereShapeTest, BuoyancyOfAHalfSubmergedSphere)
{
    float const r = 2.0f;
    eSphereShape sphere(nullptr);
    sphere.SetRadius(r);
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(1, 2, 5);
    auto pDrag = EmptyDrag();
    Submerged const half = Under(sphere, mPlane{{0, 0, 1}, 5}, frame, pDrag.get());
    EXPECT_NEAR(half.volume, 2.0f / 3.0f * kPi * r * r * r, 1e-4f);
    // The centroid of a half ball lies 3r/8 from its flat side: 0.75 below the plane at z 5, so at
    // 4.25.
    EXPECT_TRUE(VecNear(half.centre, mVec3(1, 2, 5 - 3 * r / 8)));
    // A sphere looks the same from all sides, so its drag is a plain area: half the disc when half
    // submerged, the full disc when whole.
    EXPECT_NEAR(pDrag->extraArea, kPi * r * r / 2, 1e-4f);

    // Touching from above: nothing; the top just reaching the plane: all.
    pDrag->extraArea = 0;
    EXPECT_EQ(Under(sphere, mPlane{{0, 0, 1}, 3}, frame, pDrag.get()).volume, 0.0f);
    EXPECT_EQ(pDrag->extraArea, 0.0f);
    Submerged const whole = Under(sphere, mPlane{{0, 0, 1}, 7}, frame, pDrag.get());
    EXPECT_FLOAT_EQ(whole.volume, 4.188790321350098f * 8);
    EXPECT_TRUE(VecNear(whole.centre, frame.position));
    EXPECT_NEAR(pDrag->extraArea, kPi * r * r, 1e-4f);
}

TEST(eSphereShapeTest, TiltedFluidSurfaceMovesTheCentreAgainstItsNormal)
{
    eSphereShape sphere(nullptr);
    sphere.SetRadius(1);
    mVec3 const n(0, 0.6f, 0.8f);
    Submerged const half = Under(sphere, mPlane{n, 0}, mOCS::Identity(), nullptr);
    EXPECT_NEAR(half.volume, 2.0f / 3.0f * kPi, 1e-4f);
    // The plane passes through the centre, so the centroid moves 3/8 along -n, to (0, -0.225,
    // -0.3).
    EXPECT_TRUE(VecNear(half.centre, mVec3(0, -0.6f * 0.375f, -0.8f * 0.375f)));
}

TEST(eBoxShapeTest, BuoyancyOfABox)
{
    eBoxShape box(nullptr);
    box.SetHalfExtents(mVec3(1, 2, 3));
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(0, 0, 10);
    auto pDrag = EmptyDrag();
    Submerged const half = Under(box, mPlane{{0, 0, 1}, 10}, frame, pDrag.get());
    EXPECT_NEAR(half.volume, 24.0f, 1e-3f);
    // The box spans z 7 to 13; its lower half runs from 7 to 10 with its middle at 8.5, and holds
    // half of 2 * 4 * 6 = 48.
    EXPECT_TRUE(VecNear(half.centre, mVec3(0, 0, 10 - 1.5f), 1e-4f));
    // Four half sides and the bottom, as fan triangles; the cap is not drag.
    EXPECT_EQ(pDrag->triangleCount, 10);

    pDrag->triangleCount = 0;
    // The plane at z 7 just touches the bottom face, which must leave neither volume nor drag
    // triangles.
    EXPECT_EQ(Under(box, mPlane{{0, 0, 1}, 7}, frame, pDrag.get()).volume, 0.0f);
    EXPECT_EQ(pDrag->triangleCount, 0);
    Submerged const whole = Under(box, mPlane{{0, 0, 1}, 13}, frame, pDrag.get());
    EXPECT_FLOAT_EQ(whole.volume, 48.0f);
    EXPECT_EQ(pDrag->triangleCount, 12);

    // Turned a quarter about Z, cut through its centre by a plane leaning
    // along world X: the centre stays on the cut's side below.
    frame.right = mVec3(0, 1, 0);
    frame.forward = mVec3(-1, 0, 0);
    mVec3 n(1, 0, 1);
    n.Normalize();
    Submerged const tilted = Under(box, mPlane{n, n.Dot(frame.position)}, frame, nullptr);
    // Any plane through the centre of a box halves it by symmetry, whatever the tilt, so the
    // volume stays 24.
    EXPECT_NEAR(tilted.volume, 24.0f, 1e-3f);
    EXPECT_LT(n.Dot(tilted.centre) - n.Dot(frame.position), 0.0f);
}

} // namespace
