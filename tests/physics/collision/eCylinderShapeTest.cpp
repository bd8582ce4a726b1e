/*
 * Exercises a cylinder that keeps an exact radius and half height next to a ten-sided convex prism
 * built from them. The file tests write big-endian bytes, read them into a cylinder and check both
 * the result and the pool's used size, so a leaked prism shows up as a changed count. The geometry
 * tests set sizes directly. Bounds, support, volume and inertia are checked against the exact
 * cylinder, while ray casts and submerged volume are checked against the prism and find nothing
 * until one exists.
 */
#include "physics/collision/eCylinderShape.h"

#include "core/cMemPool.h"
#include "math/mBox.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "physics/collision/eConvexHullShape.h"
#include "physics/collision/eDragAreaUtil.h"
#include "physics/eCollisionInfo.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/Owned.h"
#include "tests/physics/collision/ShapeBlocks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

namespace {

class eCylinderShapeFileTest : public ShapeFileTest {};

BigEndianBytes CylinderFile(float radius, float halfHeight)
{
    BigEndianBytes bytes;
    bytes.FileHeader();
    TwoFloatBlock(bytes, 8, radius, halfHeight);
    return bytes;
}

TEST_F(eCylinderShapeFileTest, ReadBuildsThePrismInThePoolGiven)
{
    eCylinderShape written(nullptr);
    PlaceAsShapeBlock(written);
    ASSERT_TRUE(written.Set(1, 1));
    BigEndianBytes const expected = CylinderFile(1, 1);
    EXPECT_TRUE(WritesAs(written, expected));

    cMemPool* pPool = TestRecordPool();
    // Taken before the inner scope and compared after it: the cylinder's destructor must return
    // the second prism, and the second read must already have returned the first.
    unsigned int const nUsed = pPool->GetAllocator()->GetUsedSize();
    {
        eCylinderShape cylinder(nullptr);
        EXPECT_EQ(cylinder.GetHull(), nullptr);
        ASSERT_TRUE(ReadFrom(cylinder, expected, pPool));
        ASSERT_NE(cylinder.GetHull(), nullptr);
        EXPECT_EQ(cMemPool::GetPoolFromPtr(cylinder.GetHull()), pPool);
        // Ten sides and two caps.
        EXPECT_EQ(cylinder.GetHull()->GetFaceCount(), 12);
        // The bounding radius reaches the rim corners: sqrt(1² + 1²) for radius 1 and half height
        // 1.
        EXPECT_NEAR(cylinder.GetRadius(), std::sqrt(2.0f), 1e-3f);
        EXPECT_FLOAT_EQ(cylinder.GetRadius(), cylinder.GetHull()->GetRadius());
        EXPECT_FLOAT_EQ(cylinder.GetMinAxis(), 0.98f);
        // Reading again replaces the prism.
        ASSERT_TRUE(ReadFrom(cylinder, CylinderFile(2, 1), pPool));
        EXPECT_NEAR(cylinder.GetHull()->m_vertices[2].x, 2.0f, 1e-6f);
    }
    EXPECT_EQ(pPool->GetAllocator()->GetUsedSize(), nUsed);
}

TEST_F(eCylinderShapeFileTest, RefusedSizesOrAPoolWithoutRoomLeaveTheCylinder)
{
    cDynamicMemPool tiny("eCylinderShapeTest.tiny", 256, 0);
    struct Case {
        char const* name;
        float radius;
        float halfHeight;
        cMemPool* pPool;
    };
    // The 3e38 sizes are finite floats themselves, but a rim corner lies sqrt(2) times as far out,
    // about 4.2e38, beyond FLT_MAX. The last case has valid sizes and fails only for lack of
    // memory.
    Case const cases[] = {
        {"negative radius", -1, 1, TestRecordPool()},
        {"infinite height", 1, std::numeric_limits<float>::infinity(), TestRecordPool()},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 1, TestRecordPool()},
        {"corners past every float", 3e38f, 3e38f, TestRecordPool()},
        {"pool without room for the prism", 2, 2, &tiny},
    };
    for (Case const& c : cases) {
        eCylinderShape cylinder(nullptr);
        ASSERT_TRUE(cylinder.Set(0.5f, 0.25f, TestRecordPool()));
        eConvexHullShape const* pHull = cylinder.GetHull();
        uint32_t nPos = 0;
        EXPECT_FALSE(ReadFrom(cylinder, CylinderFile(c.radius, c.halfHeight), c.pPool, &nPos)) << c.name;
        // The position ends at the same place whichever check refuses the data.
        EXPECT_EQ(nPos, 132u) << c.name;
        // The same pointer means the old prism is kept until a new one has been built
        // successfully.
        EXPECT_EQ(cylinder.GetHull(), pHull) << c.name;
        EXPECT_FLOAT_EQ(cylinder.m_fCylinderRadius, 0.5f) << c.name;
        EXPECT_FLOAT_EQ(cylinder.m_fHalfHeight, 0.25f) << c.name;
        EXPECT_EQ(cylinder.m_nSurfaceIndex, 0) << c.name;
    }
    // A build that runs out of room must give back whatever it had already taken.
    EXPECT_EQ(tiny.GetAllocator()->GetUsedSize(), 0u);
}

// ---------------------------------------------------------------------------
// Geometry

TEST(eCylinderShapeTest, BoundsUprightAndTilted)
{
    eCylinderShape cylinder(nullptr);
    ASSERT_TRUE(cylinder.Set(1, 2));
    mBox box;
    cylinder.GetAABB(&box, mOCS::Identity());
    EXPECT_TRUE(VecNear(box.min, mVec3(-1, -1, -2)));
    EXPECT_TRUE(VecNear(box.max, mVec3(1, 1, 2)));

    // Turned 90 degrees about X: the axis along world -Y.
    mOCS tilted = mOCS::Identity();
    // With X kept, Y goes to +Z and Z to -Y, so the frame stays right-handed. The half height 2
    // then spans world Y, and the radius 1 spans X about 5 and Z about 0.
    tilted.forward = mVec3(0, 0, 1);
    tilted.up = mVec3(0, -1, 0);
    tilted.position = mVec3(5, 0, 0);
    cylinder.GetAABB(&box, tilted);
    EXPECT_TRUE(VecNear(box.min, mVec3(4, -2, -1)));
    EXPECT_TRUE(VecNear(box.max, mVec3(6, 2, 1)));

    // Along a slanted axis the disc reaches r |a - u (a . u)|.
    float lo, hi;
    // Here a . u is 0.8, leaving a remainder of length 0.6, so the reach is 2 * 0.8 + 1 * 0.6 =
    // 2.2 either way.
    mVec3 const a(0.6f, 0, 0.8f);
    cylinder.GetProjectedMinMax(a, mOCS::Identity(), &lo, &hi);
    EXPECT_NEAR(hi, 0.8f * 2 + 0.6f, 1e-5f);
    EXPECT_NEAR(lo, -hi, 1e-5f);
}

TEST(eCylinderShapeTest, SupportOfCapsSideAndRim)
{
    eCylinderShape cylinder(nullptr);
    ASSERT_TRUE(cylinder.Set(1, 2));
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(0, 0, 10);

    mVec3 p;
    // The whole top cap ties in this direction; the answer is a rim point on +X, not the cap's
    // centre.
    cylinder.GetSupport(mVec3(0, 0, 1), frame, &p);
    EXPECT_TRUE(VecNear(p, mVec3(1, 0, 12)));
    cylinder.GetSupport(mVec3(0, 0.6f, -0.8f), frame, &p);
    EXPECT_TRUE(VecNear(p, mVec3(0, 1, 8)));

    struct Case {
        mVec3 dir;
        int kind;
        mVec3 centre; // circle centre, or the first point
        // Compared only for circles; the -1 in the other rows goes unchecked.
        int faceIndex;
    };
    Case const cases[] = {
        // The cap facing -dir, with the +Z normal for both caps.
        {{0, 0, 1}, eCollisionSupport::kCircle, {0, 0, 8}, 1},
        {{0, 0, -1}, eCollisionSupport::kCircle, {0, 0, 12}, 0},
        {{1, 0, 0}, eCollisionSupport::kEdge, {-1, 0, 12}, -1},
        {{0, 0.6f, 0.8f}, eCollisionSupport::kPoint, {0, -1, 8}, -1},
    };
    for (Case const& c : cases) {
        eCollisionSupport s;
        s.Begin();
        // This overload returns the feature furthest against the direction, whereas the
        // single-point overload above goes along it: +Z gives the cap at z = 8 here but a point at
        // z = 12 there.
        cylinder.GetSupport(c.dir, frame, &s);
        EXPECT_EQ(s.kind, c.kind) << c.dir;
        if (c.kind == eCollisionSupport::kCircle) {
            EXPECT_TRUE(VecNear(s.circleCentre, c.centre)) << c.dir;
            EXPECT_TRUE(VecNear(s.circleNormal, mVec3(0, 0, 1)));
            EXPECT_TRUE(VecNear(s.circleAxisU, mVec3(1, 0, 0)));
            EXPECT_FLOAT_EQ(s.circleRadius, 1.0f);
            EXPECT_EQ(s.faceIndex, c.faceIndex);
            // A cap is described by centre, normal, axis and radius alone, so code that reads only
            // the points would see an empty feature.
            EXPECT_EQ(s.numPoints, 0);
        } else {
            EXPECT_TRUE(VecNear(s.points[0], c.centre)) << c.dir;
        }
    }
    eCollisionSupport side;
    side.Begin();
    cylinder.GetSupport(mVec3(1, 0, 0), frame, &side);
    // The side edge runs from the top rim at z = 12 to the bottom rim at z = 8.
    EXPECT_TRUE(VecNear(side.points[1], mVec3(-1, 0, 8)));
    EXPECT_EQ(side.edgeMask, 255u);
}

TEST(eCylinderShapeTest, MassIsTheCylindersWhileBuoyancyIsThePrisms)
{
    eCylinderShape cylinder(nullptr);
    ASSERT_TRUE(cylinder.Set(1, 1));
    EXPECT_NEAR(cylinder.GetVolume(), 2 * 3.14159265f, 1e-5f);
    mVec3 inertia;
    cylinder.GetInertialTensor(12.0f, &inertia);
    // For mass 12, radius 1 and full height 2: 12 * (3 + 4) / 12 = 7 across the axis and 12 / 2 =
    // 6 along it.
    EXPECT_TRUE(VecNear(inertia, mVec3(7, 7, 6), 1e-5f));

    auto pDrag = std::make_unique<eDragAreaUtil>();
    pDrag->triangleCount = 0;
    float volume = 0;
    mVec3 centre;
    cylinder.GetVolumeUnderPlane(pDrag.get(), mPlane{{0, 0, 1}, 5}, mOCS::Identity(), &volume, &centre);
    // The plane at z = 5 clears the top at z = 1, so the whole prism counts: 10 * 0.5 * sin(36°) *
    // 2 = 5.878, less than the cylinder's 6.283.
    EXPECT_NEAR(volume, 5.878f, 2e-3f);
    // Ten quads and two decagons.
    EXPECT_EQ(pDrag->triangleCount, 20 + 16);

    eCollisionInfo const info;
    mVec3 point, normal;
    float distance = 0;
    ASSERT_TRUE(cylinder.CastRay(mRay{{5, 0, 0}, {-1, 0, 0}, 10}, info, &point, &normal, &distance));
    // The prism's ring has a corner at (r, 0), where the ray meets it.
    EXPECT_NEAR(distance, 4.0f, 1e-4f);
}

TEST(eCylinderShapeTest, CopyOwnsAPrismOfItsOwn)
{
    cMemPool* pPool = TestRecordPool();
    unsigned int const nUsed = pPool->GetAllocator()->GetUsedSize();
    {
        auto pSource = Own(new (pPool) eCylinderShape(nullptr));
        ASSERT_TRUE(pSource->Set(2, 3));
        auto pCopy = Own(new (pPool) eCylinderShape(nullptr));
        pCopy->AssignCopy(pSource.get());
        ASSERT_NE(pCopy->GetHull(), nullptr);
        EXPECT_NE(pCopy->GetHull(), pSource->GetHull());
        // The source goes first, so the checks below would read freed memory if the copy shared
        // its prism.
        pSource.reset();
        EXPECT_FLOAT_EQ(pCopy->m_fHalfHeight, 3.0f);
        // Corner 12 is on the lower ring, at z = -3, on the +X axis.
        EXPECT_TRUE(VecNear(pCopy->GetHull()->m_vertices[12], mVec3(2, 0, -3)));
    }
    EXPECT_EQ(pPool->GetAllocator()->GetUsedSize(), nUsed);

    // A cylinder never read has no prism: nothing to hit or to float.
    eCylinderShape bare(nullptr);
    eCollisionInfo const info;
    mVec3 point, normal;
    float distance = 0;
    EXPECT_FALSE(bare.CastRay(mRay{{5, 0, 0}, {-1, 0, 0}, 10}, info, &point, &normal, &distance));
    // Starts non-zero so that the call has to write the zero itself.
    float volume = 1;
    mVec3 centre;
    bare.GetVolumeUnderPlane(nullptr, mPlane{{0, 0, 1}, 5}, mOCS::Identity(), &volume, &centre);
    EXPECT_EQ(volume, 0.0f);
}

} // namespace
