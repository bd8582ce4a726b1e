/*
 * Checks a capsule shape from its file form to its contacts, against values worked out by hand.
 * The file tests build blocks with the shared byte helpers and pass them through the test disc, so
 * reading and writing are held to the same bytes. The handler tests ask a capsule for a swept or
 * an embedded row of spheres and compare the row with the capsule's segment. The geometry tests
 * call the shape directly with a frame or a collector that they fill in first. The usual capsule
 * has radius 0.5 and half length 1, so it reaches 1.5 from its centre along its own Z axis.
 */
#include "physics/collision/eCapsuleShape.h"

#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eDragAreaUtil.h"
#include "physics/eCollisionHandler.h"
#include "physics/eCollisionInfo.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/physics/collision/ShapeBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class eCapsuleShapeFileTest : public ShapeFileTest {};

TEST_F(eCapsuleShapeFileTest, BlockLayoutAndBounds)
{
    eCapsuleShape capsule(nullptr);
    PlaceAsShapeBlock(capsule);
    capsule.Set(0.5f, 1.0f);

    BigEndianBytes expected;
    expected.FileHeader();
    // The block starts at 8, behind the file header, and its two floats are the radius and then
    // the half length. Swapping the two fields would still round-trip, so the explicit bytes are
    // what pins their order.
    TwoFloatBlock(expected, 8, 0.5f, 1.0f);
    EXPECT_TRUE(WritesAs(capsule, expected));

    eCapsuleShape again(nullptr);
    ASSERT_TRUE(ReadFrom(again, expected));
    EXPECT_FLOAT_EQ(again.m_fCapsuleRadius, 0.5f);
    EXPECT_FLOAT_EQ(again.m_fHalfLength, 1.0f);
    // GetRadius is the reach from the centre, 0.5 + 1.0, not the radius of the rounding. The read
    // has to bring it up to date along with the two sizes.
    EXPECT_FLOAT_EQ(again.GetRadius(), 1.5f);
    // Its box is 1 by 1 by 3.
    EXPECT_FLOAT_EQ(again.GetMinAxis(), 0.49f);
    EXPECT_EQ(again.m_nNodeIndex, 2);
}

// A rejected block must still be consumed whole, so that the reader stands at the next block and
// can go on from there.
TEST_F(eCapsuleShapeFileTest, SizesThatAreNotFiniteAndNonNegativeFailTheRead)
{
    struct Case {
        float radius;
        float halfLength;
    };
    // Even a tiny negative half length is refused. In the last case both sizes are finite, but
    // their sum of 6e38 overflows a float to infinity, so checking each size alone would not catch
    // it.
    Case const cases[] = {{-0.5f, 1}, {0.5f, -1e-30f}, {kNaN, 1}, {1, kInf}, {3e38f, 3e38f}};
    for (Case const& c : cases) {
        BigEndianBytes bytes;
        bytes.FileHeader();
        TwoFloatBlock(bytes, 8, c.radius, c.halfLength);
        // A good block follows at 132, which is 8 plus the 124 bytes of the first.
        TwoFloatBlock(bytes, 132, 2, 3);
        // ReadFrom closes its file after one read; here two reads must share one open file, so the
        // file is handled directly.
        m_disc.PutFile("two.bin", bytes.Get());
        cFile file;
        ASSERT_TRUE(file.Open("two.bin"));
        eCapsuleShape capsule(nullptr);
        EXPECT_FALSE(capsule.Read(file, TestRecordPool())) << c.radius << " " << c.halfLength;
        EXPECT_FLOAT_EQ(capsule.m_fCapsuleRadius, 1.0f);
        // GetRadius stays at -1 instead of becoming a sum of the rejected sizes. The good block
        // then gives 2 + 3 = 5 on the same object.
        EXPECT_FLOAT_EQ(capsule.GetRadius(), -1.0f);
        EXPECT_EQ(file.GetCurrentPos(), 132u);
        EXPECT_TRUE(capsule.Read(file, TestRecordPool()));
        EXPECT_FLOAT_EQ(capsule.GetRadius(), 5.0f);
        file.Close(false);
    }
    // Zero sizes are sound.
    BigEndianBytes zero;
    zero.FileHeader();
    TwoFloatBlock(zero, 8, 0, 0);
    eCapsuleShape point(nullptr);
    EXPECT_TRUE(ReadFrom(point, zero));
}

// ---------------------------------------------------------------------------
// Handlers

TEST(eCapsuleShapeTest, HandlersStandTwoToFourSpheresAlongWorldZ)
{
    struct Case {
        float radius;
        float halfLength;
        std::vector<float> heights; // about the position
    };
    // The count is the full length 2 * (radius + halfLength) over 1.2 * radius, truncated and held
    // between 2 and 4. With 0.5 and 0 that is 1 / 0.6 = 1.67, raised to 2. The centres are spread
    // evenly from one segment end to the other.
    Case const cases[] = {
        {0.5f, 1.0f, {-1.0f, -1.0f / 3.0f, 1.0f / 3.0f, 1.0f}}, // 3 / 0.6 = 5, lowered to 4
        {1.0f, 0.5f, {-0.5f, 0.5f}},                            // 2.5 truncated to 2
        {0.5f, 0.0f, {0.0f, 0.0f}},                             // no length: both at the position
        {0.5f, 0.35f, {-0.35f, 0.35f}},                         // 1.7 / 0.6 = 2.83: 2
        {0.5f, 0.45f, {-0.45f, 0.0f, 0.45f}},                   // 1.9 / 0.6 = 3.17: 3
        // A radius of 0: the count saturates instead of dividing by zero.
        {0.0f, 1.0f, {-1.0f, -1.0f / 3.0f, 1.0f / 3.0f, 1.0f}},
        {0.0f, 0.0f, {0.0f, 0.0f}},
    };
    // A frame turned on its side: the handlers ignore the shape's axis.
    mVec3 const at(1, 2, 3);
    for (Case const& c : cases) {
        eCapsuleShape capsule(nullptr);
        capsule.Set(c.radius, c.halfLength);
        mCollideInfo const move{at, {1, 2, 0}, {0, 0, -1}, 3};
        // The argument picks the handler: a sweep gives the swept one, a bare position the
        // embedding one. Different capsules get the same handler object, so a row has to be
        // checked before the next capsule fills it.
        auto* pSwept = static_cast<eSweptMultiSphereCollisionHandler*>(capsule.GetCollisionHandler(move));
        auto* pEmbed = static_cast<eEmbedMultiSphereCollisionHandler*>(capsule.GetCollisionHandler(at));
        ASSERT_EQ(pSwept, &eCapsuleShape::SweptHandler());
        ASSERT_EQ(pEmbed, &eCapsuleShape::EmbedHandler());
        // Both handlers share the row as a base, and the casts give the list one element type, so
        // one set of checks serves both.
        for (eMultiSphereRow const* pRow :
             {static_cast<eMultiSphereRow const*>(pSwept), static_cast<eMultiSphereRow const*>(pEmbed)}) {
            ASSERT_EQ(pRow->m_nSpheres, static_cast<int>(c.heights.size())) << c.radius << " " << c.halfLength;
            EXPECT_TRUE(VecNear(pRow->m_segmentStart, mVec3(1, 2, 3 - c.halfLength)));
            EXPECT_TRUE(VecNear(pRow->m_segmentEnd, mVec3(1, 2, 3 + c.halfLength)));
            EXPECT_FLOAT_EQ(pRow->m_fRadius, c.radius);
            for (int i = 0; i < pRow->m_nSpheres; ++i) {
                EXPECT_TRUE(VecNear(pRow->m_worldSpheres[i].GetCenter(), mVec3(1, 2, 3 + c.heights[i]), 1e-5f))
                    << c.radius << " " << c.halfLength << " sphere " << i;
                EXPECT_FLOAT_EQ(pRow->m_worldSpheres[i].GetRadius(), c.radius);
            }
        }
    }
}

TEST(eCapsuleShapeTest, SweptHandlerCarriesEverySphereIntoTheCandidateFrame)
{
    eCapsuleShape capsule(nullptr);
    capsule.Set(0.5f, 1.0f);
    mCollideInfo const move{{0, 0, 5}, {0, 0, 1}, {0, 0, -1}, 4};
    auto* pSwept = static_cast<eSweptMultiSphereCollisionHandler*>(capsule.GetCollisionHandler(move));
    // The world sweep is stored before SetLocalToWorld, because the local sweeps checked below are
    // derived from it.
    pSwept->m_worldSweep = move;
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(0, 0, 2);
    pSwept->SetLocalToWorld(frame);
    // Sphere 0, for example, is at world height 4, so it starts at 2 in the candidate's frame and
    // ends at 2 - 4 = -2.
    for (int i = 0; i < 4; ++i) {
        mCollideInfo const& sweep = pSwept->m_localSweeps[i];
        EXPECT_TRUE(VecNear(sweep.start, pSwept->m_localSpheres[i].GetCenter()));
        EXPECT_NEAR(sweep.start.z, pSwept->m_worldSpheres[i].GetCenter().z - 2.0f, 1e-5f);
        EXPECT_TRUE(VecNear(sweep.end, mVec3(0, 0, sweep.start.z - 4), 1e-5f));
        EXPECT_FLOAT_EQ(sweep.length, 4.0f);
    }
    pSwept->MoveVolume(mVec3(1, 0, 0));
    EXPECT_TRUE(VecNear(pSwept->m_segmentStart, mVec3(1, 0, 4)));
    EXPECT_TRUE(VecNear(pSwept->m_worldSpheres[3].GetCenter(), mVec3(1, 0, 6)));
}

// ---------------------------------------------------------------------------
// Geometry

TEST(eCapsuleShapeTest, SupportFeatureIsTheSideLineOrAnEnd)
{
    eCapsuleShape capsule(nullptr);
    capsule.Set(0.5f, 1.0f);
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(0, 0, 10);
    struct Case {
        mVec3 dir;
        int kind;
        std::vector<mVec3> points;
    };
    // This overload looks against dir: for +X the feature lies at x = -0.5, and for -Z it is the
    // top at 10 + 1 + 0.5 = 11.5.
    Case const cases[] = {
        {{1, 0, 0}, eCollisionSupport::kEdge, {{-0.5f, 0, 11}, {-0.5f, 0, 9}}},
        // Just past the tolerance: the end centre at -hl, pushed back.
        {{1, 0, 1e-4f}, eCollisionSupport::kPoint, {{-0.5f, 0, 9 - 0.5e-4f}}},
        {{0, 0, -1}, eCollisionSupport::kPoint, {{0, 0, 11.5f}}},
    };
    for (Case const& c : cases) {
        eCollisionSupport s;
        s.Begin();
        capsule.GetSupport(c.dir, frame, &s);
        EXPECT_EQ(s.kind, c.kind) << c.dir;
        ASSERT_EQ(s.numPoints, static_cast<int>(c.points.size())) << c.dir;
        for (int i = 0; i < s.numPoints; ++i) {
            EXPECT_TRUE(VecNear(s.points[i], c.points[i], 1e-4f)) << c.dir << " " << s.points[i];
            EXPECT_EQ(s.indices[i], i);
        }
    }
    // The single-point overload looks along dir instead: the upper end centre at 11 plus 0.5 *
    // (0.6, 0, 0.8) gives (0.3, 0, 11.4).
    mVec3 p;
    capsule.GetSupport(mVec3(0.6f, 0, 0.8f), frame, &p);
    EXPECT_TRUE(VecNear(p, mVec3(0.3f, 0, 11.4f)));
    // Square to the axis both ends are equally far, and one point has to be chosen: the lower end,
    // at 9.
    capsule.GetSupport(mVec3(1, 0, 0), frame, &p);
    EXPECT_TRUE(VecNear(p, mVec3(0.5f, 0, 9)));
}

TEST(eCapsuleShapeTest, BoundsMassAndTheBoxUnderAPlane)
{
    eCapsuleShape capsule(nullptr);
    capsule.Set(0.5f, 1.0f);
    // Lying along world Y.
    mOCS frame = mOCS::Identity();
    // The capsule's axis is the frame's up, here world -Y. The extents are therefore 1.5 along Y
    // and 0.5 along X and Z.
    frame.forward = mVec3(0, 0, 1);
    frame.up = mVec3(0, -1, 0);
    frame.position = mVec3(1, 2, 3);
    mBox box;
    capsule.GetAABB(&box, frame);
    EXPECT_TRUE(VecNear(box.min, mVec3(0.5f, 0.5f, 2.5f)));
    EXPECT_TRUE(VecNear(box.max, mVec3(1.5f, 3.5f, 3.5f)));
    float lo, hi;
    capsule.GetProjectedMinMax(mVec3(0, 1, 0), frame, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 0.5f);
    EXPECT_FLOAT_EQ(hi, 3.5f);

    float const pi = 3.14159265f;
    EXPECT_NEAR(capsule.GetVolume(), 2 * pi * 0.25f + 4.0f / 3.0f * pi * 0.125f, 1e-5f);
    mVec3 inertia;
    capsule.GetInertialTensor(10.0f, &inertia);
    // The mass is shared out by volume between the cylinder and the two caps, which count as one
    // sphere at the centre. For x the cylinder part is mc / 12 * (3 r^2 + h^2), with 3 r^2 = 0.75
    // and h = 2.
    float const vc = 2 * pi * 0.25f, vs = 4.0f / 3.0f * pi * 0.125f;
    float const mc = 10 * vc / (vc + vs), ms = 10 * vs / (vc + vs);
    EXPECT_NEAR(inertia.x, mc / 12 * (0.75f + 4) + 0.4f * ms * 0.25f, 1e-4f);
    EXPECT_NEAR(inertia.z, 0.5f * mc * 0.25f + 0.4f * ms * 0.25f, 1e-4f);
    float radius = 0;
    EXPECT_TRUE(capsule.NeedsRollingFriction(&radius));
    EXPECT_FLOAT_EQ(radius, 0.5f);

    // Wholly under: the enclosing box's volume, 8 r^2 (r + hl), not the
    // capsule's.
    auto pDrag = std::make_unique<eDragAreaUtil>();
    // Zeroed first so that the count afterwards is this call's alone: 12 triangles, two for each
    // face of the enclosing box.
    pDrag->triangleCount = 0;
    float volume = 0;
    mVec3 centre;
    capsule.GetVolumeUnderPlane(pDrag.get(), mPlane{{0, 0, 1}, 100}, frame, &volume, &centre);
    EXPECT_FLOAT_EQ(volume, 8 * 0.25f * 1.5f);
    EXPECT_TRUE(VecNear(centre, frame.position));
    EXPECT_EQ(pDrag->triangleCount, 12);
}

TEST(eCapsuleShapeTest, CastsAndContactsMeetTheRoundedEnds)
{
    eCapsuleShape capsule(nullptr);
    capsule.Set(0.5f, 1.0f);
    eCollisionInfo const info;
    mVec3 point, normal;
    float distance = 0;
    ASSERT_TRUE(capsule.CastRay(mRay{{0, 0, 5}, {0, 0, -1}, 10}, info, &point, &normal, &distance));
    EXPECT_FLOAT_EQ(distance, 3.5f);
    EXPECT_TRUE(VecNear(normal, mVec3(0, 0, 1)));

    auto pCollector = std::make_unique<eContactCollector>();
    pCollector->Clear();
    // With an identity frame the contacts can be compared in the capsule's own coordinates. The
    // direction and length set here match the moves built below.
    pCollector->toWorld = mOCS::Identity();
    pCollector->dir = mVec3(-1, 0, 0);
    pCollector->length = 4;
    // Two spheres swept sideways into the side, a third passing above.
    mSphere const spheres[3] = {{mVec3(3, 0, 0.5f), 0.25f}, {mVec3(3, 0, -0.5f), 0.25f}, {mVec3(3, 0, 5), 0.25f}};
    mCollideInfo moves[3];
    for (int i = 0; i < 3; ++i) {
        mVec3 const& c = spheres[i].GetCenter();
        moves[i] = mCollideInfo{c, {c.x - 4, c.y, c.z}, {-1, 0, 0}, 4};
    }
    // The first two spheres touch when their centres reach x = 0.5 + 0.25, after travelling 3 -
    // 0.75 = 2.25. The third passes at height 5, far above the 1.75 at which it could still touch.
    EXPECT_TRUE(capsule.GetSweptContacts(3, spheres, moves, info, pCollector.get()));
    EXPECT_EQ(pCollector->count[eContactCollector::kSwept], 2);
    EXPECT_NEAR(pCollector->contacts[0][0].distance, 2.25f, 1e-4f);

    // Both centres are 0.6 from the segment, the second measured from its end at z = -1, which is
    // within the 0.75 of the two radii together. Embedded contacts have their own count, so the
    // collector needs no clearing after the sweep.
    mSphere const embedded[2] = {{mVec3(0.6f, 0, 0), 0.25f}, {mVec3(0, 0, -1.6f), 0.25f}};
    EXPECT_TRUE(capsule.GetEmbedContacts(2, embedded, info, pCollector.get()));
    EXPECT_EQ(pCollector->count[eContactCollector::kEmbedded], 2);
}

} // namespace
