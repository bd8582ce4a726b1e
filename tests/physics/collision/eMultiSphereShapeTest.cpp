/*
 * Checks a capsule-like shape whose collision surface is a row of two to four equal spheres along
 * its local Z axis. The file tests build a block byte by byte, read it, and check that the row is
 * worked out from the two stored floats. The other tests call Set and then query handlers, bounds,
 * mass, casts and contacts. Casts and contacts look at the separate spheres, while volume and
 * inertia follow the capsule formulas. The collision handlers are static objects shared with the
 * capsule shape, so a handler's contents last until the next request for the same kind.
 */
#include "physics/collision/eMultiSphereShape.h"

#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eDragAreaUtil.h"
#include "physics/eCollisionHandler.h"
#include "physics/eCollisionInfo.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/physics/collision/CollisionDoubles.h"
#include "tests/physics/collision/ConvexFixtures.h"
#include "tests/physics/collision/ShapeBlocks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kPi = 3.14159265f;

// The heights of the spheres in use, from -Z to +Z.
std::vector<float> Heights(eMultiSphereShape const& shape)
{
    // Reads through the public count and accessor, so the vector's size is the number of spheres
    // in use and can itself be compared.
    std::vector<float> z;
    for (int i = 0; i < shape.GetSphereCount(); ++i)
        z.push_back(shape.GetSphere(i).GetCenter().z);
    return z;
}

// Has a suite name of its own because googletest does not let one suite mix TEST_F with the plain
// TEST used further down.
class eMultiSphereShapeFileTest : public ShapeFileTest {};

TEST_F(eMultiSphereShapeFileTest, BlockLayoutBoundsAndTheSpheresBuiltOnRead)
{
    eMultiSphereShape shape(nullptr);
    // Gives the shape the base fields that the expected block carries, among them surface index 3
    // and node index 2, so that the bytes can match.
    PlaceAsShapeBlock(shape);
    shape.Set(0.5f, 1.0f);

    BigEndianBytes expected;
    expected.FileHeader();
    // The block follows the 8-byte file header and holds the sphere radius first, then the half
    // length.
    TwoFloatBlock(expected, 8, 0.5f, 1.0f);
    EXPECT_TRUE(WritesAs(shape, expected));

    eMultiSphereShape again(nullptr);
    ASSERT_TRUE(ReadFrom(again, expected.Get()));
    EXPECT_FLOAT_EQ(again.m_fSphereRadius, 0.5f);
    EXPECT_FLOAT_EQ(again.m_fHalfLength, 1.0f);
    // The bounding radius reaches from the centre to the tip of an end sphere: half length 1 plus
    // radius 0.5.
    EXPECT_FLOAT_EQ(again.GetRadius(), 1.5f);
    // This is 0.98 times the sphere radius of 0.5; the half length plays no part.
    EXPECT_FLOAT_EQ(again.GetMinAxis(), 0.49f);
    EXPECT_EQ(again.m_nNodeIndex, 2);
    // The spheres are not in the file, so Read has to lay out the row itself once it has both
    // sizes.
    EXPECT_EQ(again.GetSphereCount(), 4);
    EXPECT_TRUE(again.CanSweep());
}

// The count is the whole length over 1.2 radii, n = 2 * (halfLength + radius) / (1.2 * radius),
// cut to an integer and held between 2 and 4. Radius 1 with half length 0.5 gives 3 / 1.2 = 2.5,
// so 2 spheres. The centres are spread evenly from -halfLength to +halfLength: four spheres over a
// half length of 1 are 2/3 apart.
TEST_F(eMultiSphereShapeFileTest, SphereRowCoversBothEndsWithTwoToFourSpheres)
{
    struct Case {
        float radius;
        float halfLength;
        std::vector<float> heights;
    };
    // For the radius of 1e-30 the quotient is about 1.7e30. It has to be limited before it becomes
    // an int, since converting a float outside the range of int is undefined.
    Case const cases[] = {
        {0.5f, 0.0f, {0.0f, 0.0f}},                             // n = 1 / 0.6: 2, both at the origin
        {0.5f, 0.5f, {-0.5f, 0.0f, 0.5f}},                      // n = 2 / 0.6 = 3.33: 3
        {0.5f, 1.0f, {-1.0f, -1.0f / 3.0f, 1.0f / 3.0f, 1.0f}}, // n = 5: held to 4
        {1.0f, 0.5f, {-0.5f, 0.5f}},                            // n = 2.5: 2
        {0.5f, 0.7f, {-0.7f, -0.7f / 3.0f, 0.7f / 3.0f, 0.7f}}, // L = 2.8 r: just 4
        // A radius far below the length: the quotient saturates.
        {1e-30f, 1.0f, {-1.0f, -1.0f / 3.0f, 1.0f / 3.0f, 1.0f}},
    };
    for (Case const& c : cases) {
        BigEndianBytes bytes;
        bytes.FileHeader();
        TwoFloatBlock(bytes, 8, c.radius, c.halfLength);
        eMultiSphereShape shape(nullptr);
        ASSERT_TRUE(ReadFrom(shape, bytes.Get())) << c.radius << " " << c.halfLength;
        std::vector<float> const z = Heights(shape);
        // This must stop the test on a mismatch, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(z.size(), c.heights.size()) << c.radius << " " << c.halfLength;
        for (size_t i = 0; i < z.size(); ++i) {
            EXPECT_NEAR(z[i], c.heights[i], 1e-5f) << c.radius << " " << c.halfLength << " sphere " << i;
            EXPECT_FLOAT_EQ(shape.GetSphere(static_cast<int>(i)).GetRadius(), c.radius);
            EXPECT_FLOAT_EQ(shape.GetSphere(static_cast<int>(i)).GetCenter().x, 0.0f);
        }
    }
}

// A refused block must change nothing in the shape and must still leave the file at the next
// block, so that reading can go on.
TEST_F(eMultiSphereShapeFileTest, BadSizesFailTheReadAndLeaveTheFileAtTheBlockEnd)
{
    struct Case {
        float radius;
        float halfLength;
    };
    // A radius of 0 would divide the sphere count by zero.
    Case const cases[] = {{0.0f, 1.0f},    {-0.0f, 1.0f}, {-0.5f, 1.0f}, {kNaN, 1.0f},  {kInf, 1.0f},
                          {0.5f, -1e-30f}, {0.5f, kNaN},  {0.5f, kInf},  {3e38f, 3e38f}};
    // NaN compares false with every number, so a check for radius <= 0 would not catch it. In the
    // last case both sizes are finite, but their sum of 6e38 is above the largest float, about
    // 3.4e38, and the bounding radius would be infinite.
    for (Case const& c : cases) {
        BigEndianBytes bytes;
        bytes.FileHeader();
        TwoFloatBlock(bytes, 8, c.radius, c.halfLength);
        // The first block takes 124 bytes, from 8 to 132, and a valid one follows it directly.
        TwoFloatBlock(bytes, 132, 2.0f, 3.0f);
        m_disc.PutFile("two.bin", bytes.Get());
        cFile file;
        ASSERT_TRUE(file.Open("two.bin"));
        eMultiSphereShape shape(nullptr);
        EXPECT_FALSE(shape.Read(file, TestRecordPool())) << c.radius << " " << c.halfLength;
        // Sphere radius 1, bounding radius -1 and no spheres are the state before any sizes are
        // set, so a half-applied read would show here.
        EXPECT_FLOAT_EQ(shape.m_fSphereRadius, 1.0f);
        EXPECT_FLOAT_EQ(shape.GetRadius(), -1.0f);
        EXPECT_EQ(shape.GetSphereCount(), 0);
        EXPECT_EQ(file.GetCurrentPos(), 132u);
        // The same shape reads on from the same open file. The bounding radius is 2 + 3 = 5, and
        // 10 / 2.4 = 4.2 gives four spheres.
        EXPECT_TRUE(shape.Read(file, TestRecordPool()));
        EXPECT_FLOAT_EQ(shape.GetRadius(), 5.0f);
        EXPECT_EQ(shape.GetSphereCount(), 4);
        file.Close(false);
    }
    // Another block version is skipped whole.
    BigEndianBytes other;
    other.FileHeader();
    // The last argument is the block version. Both sizes are good, so the version is the one
    // reason to refuse.
    TwoFloatBlock(other, 8, 0.5f, 1.0f, 2);
    uint32_t nPos = 0;
    eMultiSphereShape shape(nullptr);
    EXPECT_FALSE(ReadFrom(shape, other.Get(), TestRecordPool(), &nPos));
    EXPECT_EQ(nPos, 132u);
}

TEST(eMultiSphereShapeTest, AssignCopyTakesEveryFieldAndSphere)
{
    eMultiSphereShape source(nullptr);
    PlaceAsShapeBlock(source);
    source.Set(0.5f, 1.0f);
    eMultiSphereShape copy(nullptr);
    copy.AssignCopy(&source);
    EXPECT_EQ(copy.m_nSurfaceIndex, 3);
    EXPECT_FLOAT_EQ(copy.GetRadius(), 1.5f);
    EXPECT_FLOAT_EQ(copy.m_fHalfLength, 1.0f);
    EXPECT_EQ(Heights(copy), Heights(source));
    // Another class is ignored.
    eCapsuleShape capsule(nullptr);
    // The capsule's radius of 2 differs from the copy's 0.5, so a copy that went through would be
    // noticed.
    capsule.Set(2, 2);
    copy.AssignCopy(&capsule);
    EXPECT_FLOAT_EQ(copy.m_fSphereRadius, 0.5f);
}

// ---------------------------------------------------------------------------
// Handlers

TEST(eMultiSphereShapeTest, HandlersAreTheSharedRowsStandingAlongWorldZ)
{
    eMultiSphereShape shape(nullptr);
    shape.Set(0.5f, 1.0f);
    // The shape's own frame never reaches the handlers: a tilted body still
    // sweeps an upright row around the sweep's start or the position.
    mVec3 const at(1, 2, 3);
    mCollideInfo const move{at, {1, 2, 0}, {0, 0, -1}, 3};
    // A move selects the swept handler and a bare position the embedding one. The static casts are
    // unchecked; the address comparisons below confirm the types they assume.
    auto* pSwept = static_cast<eSweptMultiSphereCollisionHandler*>(shape.GetCollisionHandler(move));
    auto* pEmbed = static_cast<eEmbedMultiSphereCollisionHandler*>(shape.GetCollisionHandler(at));
    ASSERT_EQ(pSwept, &eCapsuleShape::SweptHandler());
    ASSERT_EQ(pEmbed, &eCapsuleShape::EmbedHandler());
    float const heights[4] = {-1.0f, -1.0f / 3.0f, 1.0f / 3.0f, 1.0f};
    for (eMultiSphereRow const* pRow :
         {static_cast<eMultiSphereRow const*>(pSwept), static_cast<eMultiSphereRow const*>(pEmbed)}) {
        ASSERT_EQ(pRow->m_nSpheres, 4);
        // The segment joins the centres of the end spheres, 3 - 1 and 3 + 1, and does not include
        // the radius.
        EXPECT_TRUE(VecNear(pRow->m_segmentStart, mVec3(1, 2, 2)));
        EXPECT_TRUE(VecNear(pRow->m_segmentEnd, mVec3(1, 2, 4)));
        EXPECT_FLOAT_EQ(pRow->m_fRadius, 0.5f);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(VecNear(pRow->m_worldSpheres[i].GetCenter(), mVec3(1, 2, 3 + heights[i]), 1e-5f)) << i;
    }
    // The next call overwrites the one handler of its kind.
    eMultiSphereShape small(nullptr);
    small.Set(0.5f, 0.0f);
    EXPECT_EQ(small.GetCollisionHandler(mVec3(0, 0, 0)), pEmbed);
    // pEmbed was obtained from the first shape but now shows the second one's row of two, so a
    // caller must finish with a handler before asking for another.
    EXPECT_EQ(pEmbed->m_nSpheres, 2);
}

// ---------------------------------------------------------------------------
// Geometry and mass

TEST(eMultiSphereShapeTest, BoundsAndProjectionsFollowTheTiltedSegment)
{
    eMultiSphereShape shape(nullptr);
    shape.Set(0.5f, 1.0f);
    // Lying along world Y.
    mOCS frame = mOCS::Identity();
    // Local Z follows the frame's up axis, so the row lies between y = 1 and y = 3 around the
    // centre at y = 2. The radius of 0.5 widens that to 0.5 and 3.5.
    frame.forward = mVec3(0, 0, 1);
    frame.up = mVec3(0, -1, 0);
    frame.position = mVec3(1, 2, 3);
    mBox box;
    shape.GetAABB(&box, frame);
    EXPECT_TRUE(VecNear(box.min, mVec3(0.5f, 0.5f, 2.5f)));
    EXPECT_TRUE(VecNear(box.max, mVec3(1.5f, 3.5f, 3.5f)));
    float lo = 0, hi = 0;
    // The direction has unit length. The centre projects to 0.6 * 2 + 0.8 * 3 = 3.6, the half
    // length adds 0.6 to either side and the radius its full 0.5, which gives 2.5 and 4.7.
    shape.GetProjectedMinMax(mVec3(0, 0.6f, 0.8f), frame, &lo, &hi);
    EXPECT_NEAR(lo, 0.6f * 1 + 2.4f - 0.5f, 1e-5f);
    EXPECT_NEAR(hi, 0.6f * 3 + 2.4f + 0.5f, 1e-5f);
}

TEST(eMultiSphereShapeTest, VolumeAndInertiaAreTheExactCapsule)
{
    eMultiSphereShape ball(nullptr);
    // Without a half length the cylinder part vanishes and a ball remains: volume 4/3 * pi, and
    // inertia 2/5 * 5 * 1 = 2 about each axis.
    ball.Set(1.0f, 0.0f);
    EXPECT_NEAR(ball.GetVolume(), 4.18879f, 1e-5f);
    mVec3 inertia;
    ball.GetInertialTensor(5.0f, &inertia);
    EXPECT_TRUE(VecNear(inertia, mVec3(2, 2, 2), 1e-5f));

    eMultiSphereShape shape(nullptr);
    shape.Set(0.5f, 1.0f);
    // The cylinder part and the two half balls, taken as one sphere, have volumes in the ratio 3
    // to 1. A mass of 10 therefore splits into 7.5 and 2.5.
    float const vc = 2 * kPi * 0.25f, vs = 4.0f / 3.0f * kPi * 0.125f;
    EXPECT_NEAR(shape.GetVolume(), vc + vs, 1e-5f);
    shape.GetInertialTensor(10.0f, &inertia);
    float const mc = 10 * vc / (vc + vs), ms = 10 * vs / (vc + vs);
    // End caps at the origin: no parallel-axis term.
    EXPECT_NEAR(inertia.x, mc / 12 * (0.75f + 4) + 0.4f * ms * 0.25f, 1e-4f);
    EXPECT_NEAR(inertia.y, inertia.x, 1e-6f);
    EXPECT_NEAR(inertia.z, 0.5f * mc * 0.25f + 0.4f * ms * 0.25f, 1e-4f);
}

// The part of the bounding box below the plane is scaled by capsule volume over box volume. Here
// the box is 1 by 1 by 3 and the factor 2.094 / 3, so a cut through the middle turns a box part of
// 1.5 into 1.047.
TEST(eMultiSphereShapeTest, VolumeUnderAPlaneIsTheBoxShareOfTheCapsule)
{
    eMultiSphereShape shape(nullptr);
    shape.Set(0.5f, 1.0f);
    mOCS const frame = At(1, 2, 3);
    float const full = shape.GetVolume();
    struct Case {
        char const* name;
        mPlane plane;
        float volume;
        mVec3 centre;
        int triangles;
    };
    // A plane is a unit normal and its distance along that normal. The box spans z = 1.5 to 4.5,
    // so the first two planes touch its top and bottom. With nothing below the plane the centre is
    // the frame's position. A triangle count of -1 means that some are expected but their number
    // is left open.
    Case const cases[] = {
        {"above everything", {{0, 0, 1}, 4.5f}, full, {1, 2, 3}, 12},
        {"below everything", {{0, 0, 1}, 1.5f}, 0.0f, {1, 2, 3}, 0},
        // The lower half of the box, scaled to the capsule: half its volume,
        // centred a quarter of the box's height below the frame.
        {"through the middle", {{0, 0, 1}, 3.0f}, 0.5f * full, {1, 2, 3 - 0.75f}, -1},
        // Within the box's corner but outside the capsule's lowest point.
        {"under the lowest point", {{0, 0.6f, 0.8f}, 0.6f * 2 + 0.8f * 3 - 0.8f * 1.5f - 0.5f}, 0.0f, {1, 2, 3}, 0},
    };
    for (Case const& c : cases) {
        auto pDrag = std::make_unique<eDragAreaUtil>();
        pDrag->triangleCount = 0;
        // No volume is negative, so a call that failed to write its result would show.
        float volume = -1;
        mVec3 centre;
        shape.GetVolumeUnderPlane(pDrag.get(), c.plane, frame, &volume, &centre);
        EXPECT_NEAR(volume, c.volume, 1e-4f) << c.name;
        EXPECT_TRUE(VecNear(centre, c.centre, 1e-4f)) << c.name << " " << centre;
        if (c.triangles >= 0)
            EXPECT_EQ(pDrag->triangleCount, c.triangles) << c.name;
        else
            EXPECT_GT(pDrag->triangleCount, 0) << c.name;
    }
    // Tilted on its side, cut through its axis: still half.
    float volume = 0;
    mVec3 centre;
    // The drag collector may be null when the triangles are not wanted. On its side the box
    // reaches 0.5 below the plane, which puts the centre of the lower half at -0.25.
    shape.GetVolumeUnderPlane(nullptr, mPlane{{0, 0, 1}, 0}, Turned({1, 0, 0}, 90, {0, 0, 0}), &volume, &centre);
    EXPECT_NEAR(volume, 0.5f * full, 1e-4f);
    EXPECT_NEAR(centre.z, -0.25f, 1e-4f);
}

// ---------------------------------------------------------------------------
// Casts and contacts

TEST(eMultiSphereShapeTest, CastsTakeTheNearestSphereAndAMissLeavesTheLargestFloat)
{
    eMultiSphereShape shape(nullptr);
    shape.Set(0.5f, 1.0f);
    eCollisionInfo const info;
    mVec3 point, normal;
    float distance = 0;
    // Down the axis: the top sphere first.
    ASSERT_TRUE(shape.CastRay(mRay{{0, 0, 5}, {0, 0, -1}, 10}, info, &point, &normal, &distance));
    // The top sphere ends at 1 + 0.5 = 1.5, and the ray starts at 5.
    EXPECT_NEAR(distance, 3.5f, 1e-5f);
    EXPECT_TRUE(VecNear(point, mVec3(0, 0, 1.5f), 1e-5f));
    EXPECT_TRUE(VecNear(normal, mVec3(0, 0, 1), 1e-5f));
    // Up from below: the bottom sphere, though it comes first in the row.
    ASSERT_TRUE(shape.CastRay(mRay{{0, 0, -5}, {0, 0, 1}, 10}, info, &point, &normal, &distance));
    EXPECT_NEAR(distance, 3.5f, 1e-5f);
    EXPECT_TRUE(VecNear(normal, mVec3(0, 0, -1), 1e-5f));
    EXPECT_FALSE(shape.CastRay(mRay{{2, 0, 5}, {0, 0, -1}, 10}, info, &point, &normal, &distance));
    // The miss overwrites the 3.5 left by the hit before it.
    EXPECT_EQ(distance, FLT_MAX);

    mSphere const probe(mVec3(5, 0, 1.0f / 3.0f), 0.25f);
    mCollideInfo const move{probe.GetCenter(), {-5, 0, 1.0f / 3.0f}, {-1, 0, 0}, 10};
    float t = 0;
    ASSERT_TRUE(shape.CastSphere(probe, move, info, &point, &normal, &t));
    // The radii add up to 0.75, so the probe's centre stops at x = 0.75 after 4.25. The
    // neighbours, 2/3 above and below, are also in the way but would be met later, at about 4.66.
    // The point returned is the probe's centre on contact, not the touching point at x = 0.5.
    EXPECT_NEAR(t, 4.25f, 1e-4f);
    EXPECT_TRUE(VecNear(point, mVec3(0.75f, 0, 1.0f / 3.0f), 1e-4f));
    EXPECT_TRUE(VecNear(normal, mVec3(1, 0, 0), 1e-4f));
    // This path runs 2 above the top sphere's centre, well beyond the 0.75 needed to touch.
    mCollideInfo const over{{5, 0, 3}, {-5, 0, 3}, {-1, 0, 0}, 10};
    EXPECT_FALSE(shape.CastSphere(mSphere({5, 0, 3}, 0.25f), over, info, &point, &normal, &t));
    EXPECT_EQ(t, FLT_MAX);
}

TEST(eMultiSphereShapeTest, ContactsGoToTheWorldAndPassThroughSurfacesToKindTwo)
{
    eMultiSphereShape shape(nullptr);
    shape.Set(0.5f, 1.0f);
    TestSurface solid(0), passThrough(eSurface::FLAG_PASS_THROUGH);
    TestGeom geom(nullptr);
    eCollisionInfo info;
    info.m_pGeom = &geom;
    info.m_nSubObject = 7;

    // Both rounds ask the same questions; the surface's flag decides which list receives the
    // contacts, and the return values stay the same.
    for (TestSurface* pSurface : {&solid, &passThrough}) {
        geom.m_pSurface = pSurface;
        bool const bPass = pSurface == &passThrough;
        auto pCollector = std::make_unique<eContactCollector>();
        pCollector->Clear();
        pCollector->toWorld = At(10, 0, 0);
        pCollector->dir = mVec3(-1, 0, 0);
        pCollector->length = 4;
        // Swept sideways at the height of the top sphere, clear of the
        // next; one passing above.
        mSphere const spheres[2] = {{mVec3(3, 0, 1), 0.1f}, {mVec3(3, 0, 5), 0.1f}};
        mCollideInfo moves[2];
        for (int i = 0; i < 2; ++i) {
            mVec3 const& c = spheres[i].GetCenter();
            moves[i] = mCollideInfo{c, {c.x - 4, c.y, c.z}, {-1, 0, 0}, 4};
        }
        EXPECT_TRUE(shape.GetSweptContacts(2, spheres, moves, info, pCollector.get()));
        int const swept = bPass ? eContactCollector::kPassThrough : eContactCollector::kSwept;
        ASSERT_EQ(pCollector->count[swept], 1);
        eContact const& hit = pCollector->contacts[swept][0];
        // The radii 0.5 + 0.1 stop the centre at x = 0.6, which is 2.4 from its start. The next
        // sphere is 2/3 lower, more than 0.6, so a single contact results. The position is the
        // touching point, 0.5 in the shape's frame, moved to 10.5 by the collector's toWorld.
        EXPECT_NEAR(hit.distance, 2.4f, 1e-4f);
        EXPECT_TRUE(VecNear(hit.normal, mVec3(1, 0, 0), 1e-5f));
        EXPECT_TRUE(VecNear(hit.position, mVec3(10.5f, 0, 1), 1e-4f));
        EXPECT_EQ(hit.geom, &geom);
        EXPECT_EQ(hit.surface, pSurface);
        EXPECT_EQ(hit.subIndex, 7);

        // Embedded in the middle spheres, and in nothing.
        mSphere const embedded[2] = {{mVec3(0.6f, 0, 0), 0.25f}, {mVec3(0, 3, 0), 0.25f}};
        // The first sphere's centre is sqrt(0.36 + 0.11) = 0.69 from the two middle centres,
        // within 0.5 + 0.25 = 0.75, but 1.17 from the outer ones.
        EXPECT_TRUE(shape.GetEmbedContacts(2, embedded, info, pCollector.get()));
        int const kind = bPass ? eContactCollector::kPassThrough : eContactCollector::kEmbedded;
        EXPECT_GE(pCollector->count[kind], 1);
        // The collector still holds earlier contacts, so the false result speaks for this call
        // alone.
        EXPECT_FALSE(shape.GetEmbedContacts(1, &embedded[1], info, pCollector.get()));
    }
}

} // namespace
