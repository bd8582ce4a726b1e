#include "math/mCollideInfo.h"

#include <random>

#include <gtest/gtest.h>

#include "math/mBox.h"
#include "math/mCapsule.h"
#include "math/mSphere.h"
#include "math/mTriangle.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/SweepReference.h"
#include "tests/fixtures/TriangleBuilder.h"

namespace ref = sweep_reference;

namespace {

mCollideInfo Move(mVec3 const& start, mVec3 const& end)
{
    mCollideInfo m;
    m.start = start;
    m.end = end;
    m.dir.Sub(end, start);
    m.length = m.dir.Normalize();
    return m;
}

mBox Box(mVec3 const& min, mVec3 const& max)
{
    mBox b;
    b.min = min;
    b.max = max;
    return b;
}

// The right triangle (0,0,0), (4,0,0), (0,4,0), normal +z.
mTriangle Ground(unsigned int mask = 0x3f) { return MakeTriangle({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, mask); }

mVec3 Unit(mVec3 v)
{
    v.Normalize();
    return v;
}

} // namespace

// --- sphere against sphere -------------------------------------------------

TEST(mSphereCollideSphere, Cases)
{
    mSphere const obstacle(mVec3(0, 0, 0), 1);
    struct Case {
        char const* name;
        mVec3 start, end;
        bool hits, embedded;
        float t;
    } const cases[] = {
        {"no movement, overlapping", {0.5f, 0, 0}, {0.5f, 0, 0}, false, false, 0},
        {"moving away while overlapping", {1.5f, 0, 0}, {3, 0, 0}, false, false, 0},
        {"moving toward while overlapping", {1.5f, 0, 0}, {1, 0, 0}, true, true, 0},
        {"head on", {5, 0, 0}, {0, 0, 0}, true, false, 3},
        // Chosen so that the root is exactly 1 in single precision.
        {"touching exactly at the end", {6, 0, 0}, {2, 0, 0}, true, false, 4},
        {"short of touching", {6, 0, 0}, {2.01f, 0, 0}, false, false, 0},
        {"passing beside", {5, 2.01f, 0}, {-5, 2.01f, 0}, false, false, 0},
    };
    for (Case const& c : cases) {
        mCollideHit hit;
        mCollideInfo const move = Move(c.start, c.end);
        ASSERT_EQ(mSphere(c.start, 1).Collide(move, obstacle, &hit), c.hits) << c.name;
        if (!c.hits)
            continue;
        EXPECT_EQ(hit.embedded, c.embedded) << c.name;
        EXPECT_FLOAT_EQ(hit.t, c.t) << c.name;
    }

    // Contact values: the centre at contact, the point on the obstacle and
    // the normal from it toward the centre.
    mCollideHit hit;
    ASSERT_TRUE(mSphere(mVec3(5, 0, 0), 1).Collide(Move({5, 0, 0}, {-5, 0, 0}), obstacle, &hit));
    EXPECT_TRUE(VecNear(hit.position, mVec3(2, 0, 0)));
    EXPECT_TRUE(VecNear(hit.point, mVec3(1, 0, 0)));
    EXPECT_TRUE(VecNear(hit.normal, mVec3(1, 0, 0)));

    // Concentric: no approach (W.D = 0), so no contact, whichever way it moves.
    EXPECT_FALSE(mSphere(mVec3(0, 0, 0), 1).Collide(Move({0, 0, 0}, {1, 0, 0}), obstacle, &hit));
}

// --- sphere against capsule ------------------------------------------------

TEST(mSphereCollideCapsule, Cases)
{
    mCapsule const cap{{0, 0, 0}, {0, 0, 4}, 1};
    mCollideHit hit;

    // The side: stops with the sphere's surface on the capsule's.
    ASSERT_TRUE(mSphere(mVec3(-5, 0, 2), 0.5f).Collide(Move({-5, 0, 2}, {5, 0, 2}), cap, &hit));
    EXPECT_FALSE(hit.embedded);
    EXPECT_NEAR(hit.t, 3.5f, 1e-5f);
    EXPECT_TRUE(VecNear(hit.position, mVec3(-1.5f, 0, 2)));
    EXPECT_TRUE(VecNear(hit.point, mVec3(-1, 0, 2)));
    EXPECT_TRUE(VecNear(hit.normal, mVec3(-1, 0, 0)));

    // An end.
    ASSERT_TRUE(mSphere(mVec3(0, 0, 9), 0.5f).Collide(Move({0, 0, 9}, {0, 0, 0}), cap, &hit));
    EXPECT_NEAR(hit.t, 3.5f, 1e-5f);
    EXPECT_TRUE(VecNear(hit.point, mVec3(0, 0, 5)));
    EXPECT_TRUE(VecNear(hit.normal, mVec3(0, 0, 1)));

    // Overlapping the capsule at the start: pushed out, distance 0.
    ASSERT_TRUE(mSphere(mVec3(1.2f, 0, 2), 0.5f).Collide(Move({1.2f, 0, 2}, {3, 0, 2}), cap, &hit));
    EXPECT_TRUE(hit.embedded);
    EXPECT_EQ(hit.t, 0.0f);
    EXPECT_TRUE(VecNear(hit.position, mVec3(1.2f, 0, 2)));
    EXPECT_TRUE(VecNear(hit.normal, mVec3(1, 0, 0)));
    EXPECT_TRUE(VecNear(hit.point, mVec3(0.7f, 0, 2)));

    // The centre inside the capsule itself: no direction out.
    EXPECT_FALSE(mSphere(mVec3(0.5f, 0, 2), 0.5f).Collide(Move({0.5f, 0, 2}, {3, 0, 2}), cap, &hit));
    // Missing, and stopping short.
    EXPECT_FALSE(mSphere(mVec3(-5, 1.6f, 2), 0.5f).Collide(Move({-5, 1.6f, 2}, {5, 1.6f, 2}), cap, &hit));
    EXPECT_FALSE(mSphere(mVec3(-5, 0, 2), 0.5f).Collide(Move({-5, 0, 2}, {-2, 0, 2}), cap, &hit));
}

// --- sphere against box ----------------------------------------------------

TEST(mSphereCollideBox, FaceHits)
{
    mBox const b = Box({-1, -1, -1}, {1, 1, 1});
    mCollideHit hit;
    // Straight down onto the top face.
    ASSERT_TRUE(mSphere(mVec3(0.3f, 0.2f, 5), 0.5f).Collide(Move({0.3f, 0.2f, 5}, {0.3f, 0.2f, -5}), b, &hit));
    EXPECT_FALSE(hit.embedded);
    EXPECT_TRUE(BitEqual(hit.normal, mVec3(0, 0, 1)));
    EXPECT_FLOAT_EQ(hit.position.z, 1.5f);
    EXPECT_FLOAT_EQ(hit.t, 3.5f);
    EXPECT_TRUE(VecNear(hit.point, mVec3(0.3f, 0.2f, 1)));

    // Each face from its own side.
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            mVec3 start(0.1f, 0.2f, 0.3f), n(0, 0, 0);
            start[axis] = 4 * side;
            n[axis] = side;
            mVec3 end = start;
            end[axis] = 0;
            ASSERT_TRUE(mSphere(start, 1).Collide(Move(start, end), b, &hit)) << axis << side;
            EXPECT_TRUE(BitEqual(hit.normal, n)) << axis << side;
            EXPECT_FLOAT_EQ(hit.t, 2) << axis << side;
        }

    // Touching a face at the start: embedded, distance 0, the nearest point.
    ASSERT_TRUE(mSphere(mVec3(1.4f, 0, 0), 0.5f).Collide(Move({1.4f, 0, 0}, {5, 0, 0}), b, &hit));
    EXPECT_TRUE(hit.embedded);
    EXPECT_EQ(hit.t, 0.0f);
    EXPECT_TRUE(VecNear(hit.point, mVec3(1, 0, 0)));
    EXPECT_TRUE(VecNear(hit.normal, mVec3(1, 0, 0)));
}

TEST(mSphereCollideBox, EdgesAndCorners)
{
    // A box thin in z, approached along -x past the +x face: the sphere meets
    // an edge of that face, the nearer of the top and bottom ones. The bottom
    // edge comes first in the edge order, so the top one must replace it.
    mBox const thin = Box({-1, -1, -0.1f}, {1, 1, 0.1f});
    struct Case {
        float z;
        mVec3 point;
        float t;
    } const cases[] = {
        {0.5f, {1, 0, 0.1f}, 4 - 1 - 0.9165151f}, // (x - 1)^2 + 0.4^2 = 1
        {-0.5f, {1, 0, -0.1f}, 4 - 1 - 0.9165151f},
    };
    for (Case const& c : cases) {
        mVec3 const start(4, 0, c.z);
        mCollideHit hit;
        ASSERT_TRUE(mSphere(start, 1).Collide(Move(start, {-4, 0, c.z}), thin, &hit)) << c.z;
        EXPECT_FALSE(hit.embedded);
        EXPECT_NEAR(hit.t, c.t, 1e-5f) << c.z;
        EXPECT_TRUE(VecNear(hit.point, c.point)) << c.z << ": " << hit.point;
        EXPECT_NEAR(hit.position.Distance(hit.point), 1.0f, 1e-5f);
    }

    // Aimed along the diagonal at a corner: the corner itself.
    mBox const b = Box({-1, -1, -1}, {1, 1, 1});
    mVec3 const start(4, 4, 4);
    mCollideHit hit;
    ASSERT_TRUE(mSphere(start, 1).Collide(Move(start, {0, 0, 0}), b, &hit));
    EXPECT_FALSE(hit.embedded);
    EXPECT_TRUE(BitEqual(hit.point, mVec3(1, 1, 1)));
    EXPECT_NEAR(hit.t, 3 * 1.7320508f - 1, 1e-5f);
    EXPECT_TRUE(VecNear(hit.normal, Unit(mVec3(1, 1, 1))));
}

// A centre inside the box touches no face from outside; it is pushed out
// through the face of least penetration (ties to the earlier of -x, +x, -y,
// +y, -z, +z), by the sweep with distance 0 and by the overlap query with
// the depth r + the centre's distance below that face.
TEST(mSphereCollideBox, CentreInsideIsPushedOutThroughTheNearestFace)
{
    mBox const cube = Box({-1, -1, -1}, {1, 1, 1});
    // Thin in z, as a floor a fast character may sink into.
    mBox const slab = Box({-5, -5, -0.1f}, {5, 5, 0.1f});
    struct Case {
        char const* name;
        mBox box;
        mVec3 c;
        mVec3 normal, point;
        float below; // centre's distance below the face
    } const cases[] = {
        {"the centre of a cube: all tie, -x", cube, {0, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, 1},
        {"+x and +y tie: +x", cube, {0.5f, 0.5f, 0}, {1, 0, 0}, {1, 0.5f, 0}, 0.5f},
        {"+y and +z tie: +y", cube, {0, 0.5f, 0.5f}, {0, 1, 0}, {0, 1, 0.5f}, 0.5f},
        {"-y and -z tie: -y", cube, {0, -0.5f, -0.5f}, {0, -1, 0}, {0, -1, -0.5f}, 0.5f},
        {"nearest -z", cube, {0.2f, -0.3f, -0.9f}, {0, 0, -1}, {0.2f, -0.3f, -1}, 0.1f},
        // Near a corner: the face, not the corner (whose direction would
        // point into the box).
        {"near a corner", cube, {0.9f, 0.8f, 0.7f}, {1, 0, 0}, {1, 0.8f, 0.7f}, 0.1f},
        {"in a thin slab, above the middle", slab, {2, 3, 0.05f}, {0, 0, 1}, {2, 3, 0.1f}, 0.05f},
        {"in a thin slab, below the middle", slab, {2, 3, -0.02f}, {0, 0, -1}, {2, 3, -0.1f}, 0.08f},
    };
    float const r = 0.5f;
    for (Case const& c : cases) {
        mSphere const s(c.c, r);
        mCollideHit hit;
        ASSERT_TRUE(s.Collide(Move(c.c, {c.c.x + 3, c.c.y, c.c.z}), c.box, &hit)) << c.name;
        EXPECT_TRUE(hit.embedded) << c.name;
        EXPECT_EQ(hit.t, 0.0f) << c.name;
        EXPECT_TRUE(BitEqual(hit.position, c.c)) << c.name;
        EXPECT_TRUE(VecNear(hit.normal, c.normal, 0.0f)) << c.name << ": " << hit.normal;
        EXPECT_TRUE(VecNear(hit.point, c.point)) << c.name << ": " << hit.point;

        mCollideHit overlap;
        ASSERT_TRUE(s.CalcEmbeddedContact(c.box, &overlap)) << c.name;
        EXPECT_TRUE(overlap.embedded) << c.name;
        EXPECT_NEAR(overlap.t, r + c.below, 1e-6f) << c.name;
        EXPECT_TRUE(BitEqual(overlap.position, c.c)) << c.name;
        EXPECT_TRUE(VecNear(overlap.normal, c.normal, 0.0f)) << c.name;
        EXPECT_TRUE(VecNear(overlap.point, c.point)) << c.name;
    }
}

// --- sphere against triangle -----------------------------------------------

TEST(mSphereCollideTriangle, RejectionsFirst)
{
    mTriangle const t = Ground();
    mCollideHit hit;
    auto part = static_cast<mTriangle::mTriColPos>(0);
    // Moving parallel to the face, within the approach tolerance.
    mVec3 const flatStart(1, 1, 0.5f);
    EXPECT_FALSE(mSphere(flatStart, 1).Collide(Move(flatStart, {9, 1, 0.5f - 0.0004f}), t, &hit, &part));
    // Moving away from the face, even when overlapping it.
    EXPECT_FALSE(mSphere(flatStart, 1).Collide(Move(flatStart, {1, 1, 3}), t, &hit, &part));
    // Starting behind the plane.
    mVec3 const behind(1, 1, -0.5f);
    EXPECT_FALSE(mSphere(behind, 1).Collide(Move(behind, {1, 1, -3}), t, &hit, &part));
    // Out of reach of the movement.
    mVec3 const high(1, 1, 5);
    EXPECT_FALSE(mSphere(high, 1).Collide(Move(high, {1, 1, 2.1f}), t, &hit, &part));
}

TEST(mSphereCollideTriangle, FaceAndEmbeddedStart)
{
    mTriangle const t = Ground();
    mCollideHit hit;
    mTriangle::mTriColPos part;
    mVec3 const high(1, 1, 3);
    ASSERT_TRUE(mSphere(high, 1).Collide(Move(high, {1, 1, -2}), t, &hit, &part));
    EXPECT_EQ(part, mTriangle::kFace);
    EXPECT_FALSE(hit.embedded);
    EXPECT_FLOAT_EQ(hit.t, 2);
    EXPECT_TRUE(VecNear(hit.position, mVec3(1, 1, 1)));
    EXPECT_TRUE(VecNear(hit.point, mVec3(1, 1, 0)));
    EXPECT_TRUE(VecNear(hit.normal, mVec3(0, 0, 1)));

    mVec3 const low(1, 1, 0.5f);
    ASSERT_TRUE(mSphere(low, 1).Collide(Move(low, {1, 1, -2}), t, &hit, &part));
    EXPECT_EQ(part, mTriangle::kFace);
    EXPECT_TRUE(hit.embedded);
    EXPECT_EQ(hit.t, 0.0f);
    EXPECT_TRUE(VecNear(hit.point, mVec3(1, 1, 0)));
    EXPECT_TRUE(VecNear(hit.normal, mVec3(0, 0, 1)));
}

TEST(mSphereCollideTriangle, FeatureMask)
{
    mCollideHit hit;
    mTriangle::mTriColPos part;

    // Overlapping edge v0-v1 at the start: embedded when the edge may be
    // collided with, false (with the part still reported) when it may not.
    mVec3 const nearEdge(2, -0.5f, 0.5f);
    mCollideInfo const down = Move(nearEdge, {2, -0.5f, -1});
    ASSERT_TRUE(mSphere(nearEdge, 1).Collide(down, Ground(0x3f), &hit, &part));
    EXPECT_EQ(part, mTriangle::kEdge01);
    EXPECT_TRUE(hit.embedded);
    EXPECT_TRUE(VecNear(hit.point, mVec3(2, 0, 0)));
    part = mTriangle::kFace;
    EXPECT_FALSE(mSphere(nearEdge, 1).Collide(down, Ground(0x3e), &hit, &part));
    EXPECT_EQ(part, mTriangle::kEdge01);

    // Skimming just above the plane toward edge v0-v1 (the face is never
    // reached first): with every part enabled the edge is met; with only
    // vertex v0 enabled the edges are skipped and v0 is out of reach.
    mVec3 const skim(2, -2, 0.3f);
    mCollideInfo const across = Move(skim, {2, 3, 0.25f});
    ASSERT_TRUE(mSphere(skim, 1).Collide(across, Ground(0x3f), &hit, &part));
    EXPECT_EQ(part, mTriangle::kEdge01);
    EXPECT_FALSE(hit.embedded);
    EXPECT_NEAR(hit.position.Distance(hit.point), 1.0f, 1e-5f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-6f);
    EXPECT_FALSE(mSphere(skim, 1).Collide(across, Ground(0x08), &hit, &part));

    // The same skim past v0: only v0 enabled, v0 is what is met.
    mVec3 const skimV0(-0.5f, -2, 0.3f);
    ASSERT_TRUE(mSphere(skimV0, 1).Collide(Move(skimV0, {-0.5f, 3, 0.25f}), Ground(0x08), &hit, &part));
    EXPECT_EQ(part, mTriangle::kVertex0);
    EXPECT_FALSE(hit.embedded);
    EXPECT_TRUE(BitEqual(hit.point, mVec3(0, 0, 0)));
    EXPECT_NEAR(hit.position.Distance(hit.point), 1.0f, 1e-5f);
    // With v0 disabled, the part nearest the start may not be collided with:
    // nothing is tried at all.
    EXPECT_FALSE(mSphere(skimV0, 1).Collide(Move(skimV0, {-0.5f, 3, 0.25f}), Ground(0x10), &hit, &part));
}

// --- embedded contacts -----------------------------------------------------

TEST(mSphereEmbeddedContact, Sphere)
{
    mSphere const obstacle(mVec3(0, 0, 0), 1);
    mCollideHit hit;
    ASSERT_TRUE(mSphere(mVec3(1.5f, 0, 0), 1).CalcEmbeddedContact(obstacle, &hit));
    EXPECT_TRUE(hit.embedded);
    EXPECT_FLOAT_EQ(hit.t, 0.5f);
    EXPECT_TRUE(VecNear(hit.normal, mVec3(1, 0, 0)));
    EXPECT_TRUE(VecNear(hit.point, mVec3(1, 0, 0)));
    EXPECT_TRUE(BitEqual(hit.position, mVec3(1.5f, 0, 0)));
    EXPECT_FALSE(mSphere(mVec3(2, 0, 0), 1).CalcEmbeddedContact(obstacle, &hit)) << "touching is no overlap";

    // Concentric: a zero normal (callers normalise only a non-zero one), the
    // point at the obstacle's centre, the depth the sum of the radii.
    ASSERT_TRUE(mSphere(mVec3(0, 0, 0), 0.5f).CalcEmbeddedContact(obstacle, &hit));
    EXPECT_TRUE(VecNear(hit.normal, mVec3(0, 0, 0), 0.0f));
    EXPECT_TRUE(VecNear(hit.point, mVec3(0, 0, 0), 0.0f));
    EXPECT_FLOAT_EQ(hit.t, 1.5f);
}

TEST(mSphereEmbeddedContact, Capsule)
{
    mCapsule const cap{{0, 0, 0}, {0, 0, 4}, 1};
    struct Case {
        char const* name;
        mVec3 c;
        bool overlaps;
        float t;
        mVec3 normal;
    } const cases[] = {
        {"beside the middle", {1.2f, 0, 2}, true, 0.3f, {1, 0, 0}},
        {"beyond end B", {0, 0.6f, 4.8f}, true, 0.5f, {0, 0.6f, 0.8f}},
        {"before end A", {0, 0, -1.25f}, true, 0.25f, {0, 0, -1}},
        {"out of reach", {1.5f, 0, 2}, false, 0, {}},
    };
    for (Case const& c : cases) {
        mCollideHit hit;
        ASSERT_EQ(mSphere(c.c, 0.5f).CalcEmbeddedContact(cap, &hit), c.overlaps) << c.name;
        if (!c.overlaps)
            continue;
        EXPECT_TRUE(hit.embedded);
        EXPECT_NEAR(hit.t, c.t, 1e-5f) << c.name;
        EXPECT_TRUE(VecNear(hit.normal, c.normal)) << c.name;
        mVec3 point;
        point.AddScaled(c.c, hit.normal, -0.5f);
        EXPECT_TRUE(VecNear(hit.point, point)) << c.name;
    }
}

TEST(mSphereEmbeddedContact, Box)
{
    mBox const b = Box({-1, -1, -1}, {1, 1, 1});
    mCollideHit hit;
    // Touching the +x face from outside with depth 0.1.
    ASSERT_TRUE(mSphere(mVec3(1.4f, 0.2f, 0), 0.5f).CalcEmbeddedContact(b, &hit));
    EXPECT_TRUE(hit.embedded);
    EXPECT_NEAR(hit.t, 0.1f, 1e-6f);
    EXPECT_TRUE(VecNear(hit.normal, mVec3(1, 0, 0)));
    EXPECT_TRUE(VecNear(hit.point, mVec3(1, 0.2f, 0)));
    // Off an edge.
    ASSERT_TRUE(mSphere(mVec3(1.3f, 1.4f, 0), 0.6f).CalcEmbeddedContact(b, &hit));
    EXPECT_NEAR(hit.t, 0.1f, 1e-6f);
    EXPECT_TRUE(VecNear(hit.normal, mVec3(0.6f, 0.8f, 0)));
    EXPECT_TRUE(VecNear(hit.point, mVec3(1, 1, 0)));
    // Out of reach.
    EXPECT_FALSE(mSphere(mVec3(1.5f, 0, 0), 0.5f).CalcEmbeddedContact(b, &hit));
    // The centre exactly on a face: a contact with a zero normal, as for
    // concentric spheres (the centre inside is covered above).
    ASSERT_TRUE(mSphere(mVec3(1, 0.5f, 0), 0.5f).CalcEmbeddedContact(b, &hit));
    EXPECT_TRUE(VecNear(hit.normal, mVec3(0, 0, 0), 0.0f));
    EXPECT_FLOAT_EQ(hit.t, 0.5f);
}

TEST(mSphereEmbeddedContact, Triangle)
{
    mCollideHit hit;
    mTriangle::mTriColPos part;
    ASSERT_TRUE(mSphere(mVec3(1, 1, 0.4f), 0.5f).CalcEmbeddedContact(Ground(), &hit, &part));
    EXPECT_EQ(part, mTriangle::kFace);
    EXPECT_NEAR(hit.t, 0.1f, 1e-6f);
    EXPECT_TRUE(VecNear(hit.normal, mVec3(0, 0, 1)));
    EXPECT_TRUE(VecNear(hit.point, mVec3(1, 1, 0)));

    // Off vertex v1, enabled and not.
    mVec3 const offV1(4.3f, -0.4f, 0.1f);
    ASSERT_TRUE(mSphere(offV1, 0.6f).CalcEmbeddedContact(Ground(), &hit, &part));
    EXPECT_EQ(part, mTriangle::kVertex1);
    EXPECT_TRUE(BitEqual(hit.point, mVec3(4, 0, 0)));
    EXPECT_FALSE(mSphere(offV1, 0.6f).CalcEmbeddedContact(Ground(0x2f), &hit, &part));
    EXPECT_EQ(part, mTriangle::kVertex1);

    // Behind the plane, too far, and a zero-area triangle.
    EXPECT_FALSE(mSphere(mVec3(1, 1, -0.1f), 0.5f).CalcEmbeddedContact(Ground(), &hit, &part));
    EXPECT_FALSE(mSphere(mVec3(1, 1, 0.5f), 0.5f).CalcEmbeddedContact(Ground(), &hit, &part));
    mTriangle flat = Ground();
    flat.v[2] = flat.v[1];
    EXPECT_FALSE(mSphere(mVec3(1, 0, 0.1f), 0.5f).CalcEmbeddedContact(flat, &hit, &part));
    EXPECT_EQ(part, mTriangle::kDegenerate);
}

// --- against a fine-stepped reference sweep --------------------------------
//
// Seeded random movements, each compared with sweep_reference::FirstContact
// (2,048 steps, then bisection). Movements that only graze the obstacle
// (least gap within kGraze of 0) or touch it at the very end are left out:
// neither side can decide them reliably in single precision.

namespace {

constexpr int kSteps = 2048;
constexpr float kGraze = 1e-3f;
constexpr float kTol = 2e-3f; // on distances moved, positions and contact points

struct Rng {
    std::mt19937 gen;
    explicit Rng(unsigned seed) : gen(seed) {}
    float operator()(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    mVec3 Vec(float lo, float hi) { return mVec3((*this)(lo, hi), (*this)(lo, hi), (*this)(lo, hi)); }
};

mVec3 Add(mVec3 const& a, mVec3 const& b) { return mVec3(a.x + b.x, a.y + b.y, a.z + b.z); }

// What the reference says about one movement.
struct Reference {
    bool contact = false; // clearly reaches the obstacle before the end
    bool clear = false;   // clearly stays apart
    float t = 0;          // distance moved at first contact
};

template <class Gap>
Reference Classify(mCollideInfo const& move, Gap gap)
{
    Reference r;
    float s, minGap;
    bool const touched = ref::FirstContact(move.start, move.end, kSteps, gap, &s, &minGap);
    if (!touched) {
        r.clear = minGap > kGraze;
        return r;
    }
    r.contact = minGap < -kGraze && s < 1.0f - kGraze;
    r.t = s * move.length;
    return r;
}

// A sweep that the reference sees reaching the obstacle: the hit is the first
// contact, not embedded, with the sphere touching the obstacle at the point;
// offSurface(point) is how far the point lies from the obstacle's surface.
template <class OffSurface>
void ExpectFirstContact(bool hits, mCollideHit const& hit, Reference const& want, float r, OffSurface offSurface, int i)
{
    if (!hits) {
        ADD_FAILURE() << "no hit where the reference touches, case " << i;
        return;
    }
    EXPECT_FALSE(hit.embedded) << i;
    EXPECT_NEAR(hit.t, want.t, kTol) << i;
    EXPECT_NEAR(offSurface(hit.point), 0.0f, kTol) << i;
    EXPECT_NEAR(ref::Dist(hit.position, hit.point), r, kTol) << i;
}

} // namespace

TEST(mSphereCollideProperty, SphereAgreesWithReference)
{
    Rng rng(101);
    int contacts = 0, clears = 0, embedded = 0;
    for (int i = 0; i < 3000; ++i) {
        mSphere const obstacle(rng.Vec(-2, 2), rng(0.2f, 2));
        float const r = rng(0.2f, 1.5f);
        float const reach = i % 4 ? 6.0f : 2.0f;
        mCollideInfo const move =
            Move(Add(obstacle.GetCenter(), rng.Vec(-reach, reach)), Add(obstacle.GetCenter(), rng.Vec(-3, 3)));
        mSphere const s(move.start, r);
        auto gap = [&](mVec3 const& p) { return ref::Dist(p, obstacle.GetCenter()) - obstacle.GetRadius() - r; };
        mCollideHit hit;
        bool const hits = s.Collide(move, obstacle, &hit);
        float const startGap = gap(move.start);
        if (startGap < -kGraze) {
            // Overlapping at the start: embedded when approaching.
            mVec3 w, d;
            w.Sub(move.start, obstacle.GetCenter());
            d.Sub(move.end, move.start);
            EXPECT_EQ(hits, w.Dot(d) < 0.0f) << i;
            if (hits) {
                EXPECT_TRUE(hit.embedded && hit.t == 0.0f) << i;
                ++embedded;
            }
            continue;
        }
        if (startGap < kGraze)
            continue;
        Reference const want = Classify(move, gap);
        if (want.contact) {
            ++contacts;
            ExpectFirstContact(
                hits, hit, want, r,
                [&](mVec3 const& p) { return ref::Dist(p, obstacle.GetCenter()) - obstacle.GetRadius(); }, i);
        } else if (want.clear) {
            ++clears;
            EXPECT_FALSE(hits) << i;
        }
    }
    EXPECT_GT(contacts, 300);
    EXPECT_GT(clears, 300);
    EXPECT_GT(embedded, 100);
}

TEST(mSphereCollideProperty, CapsuleAgreesWithReference)
{
    Rng rng(202);
    int contacts = 0, clears = 0, embedded = 0;
    for (int i = 0; i < 3000; ++i) {
        mCapsule const cap{rng.Vec(-3, 3), rng.Vec(-3, 3), rng(0.2f, 1.5f)};
        float const r = rng(0.2f, 1.5f);
        mVec3 const mid = ref::Lerp(cap.a, cap.b, 0.5f);
        float const reach = i % 4 ? 6.0f : 2.0f;
        mCollideInfo const move = Move(Add(mid, rng.Vec(-reach, reach)), Add(mid, rng.Vec(-3, 3)));
        mSphere const s(move.start, r);
        auto axisDist = [&](mVec3 const& p) { return ref::Dist(p, ref::ClosestOnSegment(cap.a, cap.b, p)); };
        auto gap = [&](mVec3 const& p) { return axisDist(p) - cap.radius - r; };
        mCollideHit hit;
        bool const hits = s.Collide(move, cap, &hit);
        float const startGap = gap(move.start);
        if (startGap < -kGraze) {
            // Overlapping at the start: pushed out unless the centre lies in
            // the capsule itself.
            float const inner = axisDist(move.start) - cap.radius;
            if (std::fabs(inner) < kGraze)
                continue;
            EXPECT_EQ(hits, inner > 0.0f) << i;
            if (hits) {
                ++embedded;
                EXPECT_TRUE(hit.embedded && hit.t == 0.0f) << i;
                mVec3 out;
                out.Sub(move.start, ref::ClosestOnSegment(cap.a, cap.b, move.start));
                EXPECT_TRUE(VecNear(hit.normal, Unit(out), kTol)) << i;
            }
            continue;
        }
        if (startGap < kGraze)
            continue;
        Reference const want = Classify(move, gap);
        if (want.contact) {
            ++contacts;
            ExpectFirstContact(
                hits, hit, want, r, [&](mVec3 const& p) { return axisDist(p) - cap.radius; }, i);
        } else if (want.clear) {
            ++clears;
            EXPECT_FALSE(hits) << i;
        }
    }
    EXPECT_GT(contacts, 300);
    EXPECT_GT(clears, 300);
    EXPECT_GT(embedded, 100);
}

// From outside a box the sweep is exact: any face it reports is the first
// contact (the box is convex and the face separates it from the sphere), and
// every edge and corner candidate is a real contact, of which it keeps the
// nearest. A centre inside the box is pushed out through the nearest face.
TEST(mSphereCollideProperty, BoxAgreesWithReference)
{
    Rng rng(303);
    int contacts = 0, clears = 0, touching = 0, inside = 0;
    int firstOn[3] = {};
    for (int i = 0; i < 4000; ++i) {
        mVec3 const min = rng.Vec(-3, 3);
        mBox const box = Box(min, Add(min, rng.Vec(0.1f, 4)));
        float const r = rng(0.2f, 1.5f);
        mVec3 const mid = ref::Lerp(box.min, box.max, 0.5f);
        float const reach = i % 4 ? 5.0f : 1.5f;
        mCollideInfo const move = Move(Add(mid, rng.Vec(-reach, reach)), Add(mid, rng.Vec(-3, 3)));
        mSphere const s(move.start, r);
        auto gap = [&](mVec3 const& p) { return ref::Dist(p, ref::ClosestOnBox(box, p)) - r; };
        mCollideHit hit;
        bool const hits = s.Collide(move, box, &hit);

        mVec3 const q = ref::ClosestOnBox(box, move.start);
        if (BitEqual(q, move.start)) {
            ++inside;
            ASSERT_TRUE(hits) << i;
            EXPECT_TRUE(hit.embedded && hit.t == 0.0f) << i;
            // The point is on the box's surface, straight out along the normal.
            mVec3 out;
            out.Sub(hit.point, move.start);
            EXPECT_NEAR(std::fabs(out.Dot(hit.normal)), ref::Length(out), 1e-5f) << i;
            EXPECT_GE(out.Dot(hit.normal), 0.0f) << i;
            for (int axis = 0; axis < 3; ++axis) {
                float const below = std::min(move.start[axis] - box.min[axis], box.max[axis] - move.start[axis]);
                EXPECT_LE(ref::Length(out), below + 1e-6f) << i << " not the least penetration";
            }
            continue;
        }
        float const startGap = gap(move.start);
        if (startGap < -kGraze) {
            ++touching;
            ASSERT_TRUE(hits) << i;
            EXPECT_TRUE(hit.embedded && hit.t == 0.0f) << i;
            EXPECT_TRUE(VecNear(hit.point, q, kTol)) << i;
            continue;
        }
        if (startGap < kGraze)
            continue;
        Reference const want = Classify(move, gap);
        if (want.contact) {
            ++contacts;
            ExpectFirstContact(
                hits, hit, want, r, [&](mVec3 const& p) { return ref::Dist(p, ref::ClosestOnBox(box, p)); }, i);
            mVec3 expectPos;
            expectPos.AddScaled(move.start, move.dir, hit.t);
            EXPECT_TRUE(VecNear(hit.position, expectPos, kTol)) << i;
            ref::Feature f;
            ref::ClosestOnBox(box, ref::Lerp(move.start, move.end, want.t / move.length), &f);
            ++firstOn[f];
        } else if (want.clear) {
            ++clears;
            EXPECT_FALSE(hits) << i;
        }
    }
    EXPECT_GT(contacts, 400);
    EXPECT_GT(clears, 300);
    EXPECT_GT(touching, 100);
    EXPECT_GT(inside, 100);
    for (int n : firstOn)
        EXPECT_GT(n, 20) << "faces, edges and corners are each met first";
}

// The triangle sweep agrees with the reference where it is meant to: moving
// against the front of the face, with the centre in front of the plane and
// not overlapping at the start. There a first contact on the face or inside
// an edge is found exactly. A first contact at a vertex is found exactly
// when no edge offers a candidate; otherwise the sweep keeps the edge
// candidate (edges are tried before vertices, and a centre that starts within
// reach of an edge's line yields that line's exit point), which is a real
// contact but a later one. Back faces and centres behind the plane give no
// contact at all, whatever the reference says.
TEST(mSphereCollideProperty, TriangleAgreesWithReferenceWhereMeantTo)
{
    Rng rng(404);
    int exact[3] = {}, laterEdge = 0, clears = 0, embedded = 0, ignoredBack = 0;
    for (int i = 0; i < 6000; ++i) {
        mTriangle const tri = MakeTriangle(rng.Vec(-4, 4), rng.Vec(-4, 4), rng.Vec(-4, 4), 0x3f);
        mVec3 area;
        {
            mVec3 e1, e2;
            e1.Sub(tri.v[1], tri.v[0]);
            e2.Sub(tri.v[2], tri.v[0]);
            area.Cross(e1, e2);
        }
        if (ref::Length(area) < 2.0f)
            continue;
        float const r = rng(0.2f, 1.5f);
        mVec3 const mid = ref::Lerp(ref::Lerp(tri.v[0], tri.v[1], 0.5f), tri.v[2], 1.0f / 3.0f);
        float const reach = i % 4 ? 6.0f : 2.0f;
        mCollideInfo const move = Move(Add(mid, rng.Vec(-reach, reach)), Add(mid, rng.Vec(-3, 3)));
        mSphere const s(move.start, r);
        auto gap = [&](mVec3 const& p) { return ref::Dist(p, ref::ClosestOnTriangle(tri, p)) - r; };
        mCollideHit hit;
        mTriangle::mTriColPos part;
        bool const hits = s.Collide(move, tri, &hit, &part);

        float const facing = move.dir.Dot(tri.plane.normal);
        float const side = tri.plane.Distance(move.start);
        Reference const want = Classify(move, gap);
        if (facing >= -0.0001f || side < 0.0f) {
            EXPECT_FALSE(hits) << i;
            ignoredBack += want.contact;
            continue;
        }
        if (facing > -0.01f || side < kGraze)
            continue;
        float const startGap = gap(move.start);
        if (startGap < -kGraze) {
            // Overlapping at the start. Over the face the nearest point is
            // found exactly; beyond a vertex the part nearest the start comes
            // from clamped weights, which may name a farther point, so there
            // only what is reported is checked.
            ref::Feature nearest;
            mVec3 const q = ref::ClosestOnTriangle(tri, move.start, &nearest);
            if (nearest == ref::kFace) {
                ++embedded;
                ASSERT_TRUE(hits) << i;
                EXPECT_TRUE(hit.embedded && hit.t == 0.0f && part == mTriangle::kFace) << i;
                EXPECT_TRUE(VecNear(hit.point, q, kTol)) << i;
            } else if (hits && hit.embedded) {
                EXPECT_NEAR(ref::Dist(hit.point, ref::ClosestOnTriangle(tri, hit.point)), 0.0f, kTol) << i;
                EXPECT_LE(ref::Dist(hit.position, hit.point), r + kTol) << i;
            }
            continue;
        }
        if (startGap < kGraze)
            continue;
        if (want.clear) {
            ++clears;
            EXPECT_FALSE(hits) << i;
            continue;
        }
        if (!want.contact)
            continue;

        // Every reported contact is a real one, never before the first.
        ASSERT_TRUE(hits) << i;
        EXPECT_FALSE(hit.embedded) << i;
        EXPECT_GE(hit.t, want.t - kTol) << i;
        mVec3 expectPos;
        expectPos.AddScaled(move.start, move.dir, hit.t);
        EXPECT_TRUE(VecNear(hit.position, expectPos, kTol)) << i;
        EXPECT_NEAR(ref::Dist(hit.point, ref::ClosestOnTriangle(tri, hit.point)), 0.0f, kTol) << i;
        EXPECT_NEAR(ref::Dist(hit.position, hit.point), r, kTol) << i;

        ref::Feature first;
        int index = -1;
        ref::ClosestOnTriangle(tri, ref::Lerp(move.start, move.end, want.t / move.length), &first, &index, 0.01f);
        bool const vertexReported = part >= mTriangle::kVertex0 && part <= mTriangle::kVertex2;
        if (first == ref::kVertex && !vertexReported) {
            ++laterEdge;
            continue;
        }
        ++exact[first];
        EXPECT_NEAR(hit.t, want.t, kTol) << i;
        mTriangle::mTriColPos const expectPart = first == ref::kFace ? mTriangle::kFace
            : first == ref::kEdge                                    ? static_cast<mTriangle::mTriColPos>(2 << index)
                                                                     : static_cast<mTriangle::mTriColPos>(16 << index);
        EXPECT_EQ(part, expectPart) << i;
    }
    for (int n : exact)
        EXPECT_GT(n, 50) << "first contacts on the face, an edge and a vertex";
    EXPECT_GT(clears, 300);
    EXPECT_GT(embedded, 100);
    EXPECT_GT(ignoredBack, 100) << "back faces the reference would touch";
    EXPECT_GT(laterEdge, 0);
}
