/*
 * Checks which contacts a collector keeps for a sweep, an overlap or a plain query, and how a
 * velocity is slid along contacts. The collector tests share a fixture that clears it and sets a
 * sweep of 2 units down -Z; contacts are then pushed in one at a time, and in several tests the
 * order of the calls matters. The solver tests hand over bare normals and look at the velocity,
 * the forces and the failure flag.
 */
#include "physics/collision/eContactCollector.h"

#include "physics/collision/eContactForceSolver.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/physics/collision/CollisionDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The winding decides which way the normal points: the corners (0, 0, 0), (1, 0, 0), (0, 1, 0)
// give +Z.
mTriangle Tri(mVec3 const& a, mVec3 const& b, mVec3 const& c)
{
    mTriangle t{};
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    t.plane.normal.MakeNormal(a, b, c);
    t.plane.dist = t.plane.normal.Dot(a);
    return t;
}

// A collector sweeping down -Z over 2 units, in world space.
class eContactCollectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_collector.Clear();
        m_collector.dir = mVec3(0, 0, -1);
        m_collector.length = 2.0f;
        m_collector.toWorld = mOCS::Identity();
    }

    void Sweep(float distance, mVec3 const& normal = mVec3(0, 0, 1), bool bKeepAll = false,
               eSurface const* pSurface = nullptr)
    {
        m_collector.AddContactPoint(eContactCollector::kSwept, mVec3(0, 0, 0), normal, distance, nullptr, 0, nullptr,
                                    pSurface, bKeepAll);
    }

    void SweepTri(float distance, mTriangle::mTriColPos pos, mTriangle const& tri)
    {
        m_collector.AddContactPoint(eContactCollector::kSwept, tri.v[0], mVec3(0, 0, 1), distance, nullptr, 0, nullptr,
                                    nullptr, pos, tri, false);
    }

    // The lists are numbered 0 swept, 1 embedded, 2 contacts on pass-through surfaces whatever
    // kind they were added as, and 3 plain.
    int Count(int kind) const { return m_collector.count[kind]; }

    eContactCollector m_collector;
};

// A contact is kept when its normal opposes the sweep: (0, 0, 1) against the direction (0, 0, -1)
// gives -1, while a dot product of 0 or 1 is dropped.
TEST_F(eContactCollectorTest, SweepKeepsOnlyContactsItMovesInto)
{
    Sweep(0.5f, mVec3(1, 0, 0));  // perpendicular
    Sweep(0.5f, mVec3(0, 0, -1)); // along the sweep
    EXPECT_EQ(Count(0), 0);
    Sweep(0.5f);
    EXPECT_EQ(Count(0), 1);
}

TEST_F(eContactCollectorTest, SweepKeepsTheNearest)
{
    Sweep(0.5f);
    Sweep(0.3f);
    ASSERT_EQ(Count(0), 1);
    EXPECT_FLOAT_EQ(m_collector.contacts[0][0].distance, 0.3f);

    Sweep(0.3f, mVec3(0, 0.6f, 0.8f));
    ASSERT_EQ(Count(0), 2);
    // Equal distances stay in insertion order.
    EXPECT_TRUE(VecNear(m_collector.contacts[0][1].normal, mVec3(0, 0.6f, 0.8f)));

    // Keeping all turns off the rule that a nearer contact drives out farther ones, but not the
    // sorting: the list becomes 0.1, 0.3, 0.3, 0.7.
    Sweep(0.7f, mVec3(0, 0, 1), true);
    Sweep(0.1f, mVec3(0, 0, 1), true);
    ASSERT_EQ(Count(0), 4);
    EXPECT_FLOAT_EQ(m_collector.contacts[0][0].distance, 0.1f);
    EXPECT_FLOAT_EQ(m_collector.contacts[0][3].distance, 0.7f);
}

TEST_F(eContactCollectorTest, FaceBeatsItsSharedEdge)
{
    // Corners 0 and 2 of b are corners 1 and 2 of a, so the edge 1-2 of a belongs to both
    // triangles.
    mTriangle const a = Tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    mTriangle const b = Tri({1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    // The edge first: the face that arrives later still suppresses it.
    SweepTri(0.4f, mTriangle::kEdge12, a);
    SweepTri(0.4f, mTriangle::kFace, b);
    ASSERT_EQ(Count(0), 1);
    EXPECT_EQ(m_collector.contacts[0][0].triColPos, static_cast<uint32_t>(mTriangle::kFace));
}

// The shared corner is number 0, 1 and 2 in turn, but the helper passes corner 0 as the position,
// so the three positions differ and the merge cannot rest on them.
TEST_F(eContactCollectorTest, VertexThroughThreeTrianglesKeptOnce)
{
    mVec3 const v(0, 0, 0);
    SweepTri(0.2f, mTriangle::kVertex0, Tri(v, {1, 0, 0}, {0, 1, 0}));
    SweepTri(0.2f, mTriangle::kVertex1, Tri({0, 1, 0}, v, {-1, 0, 0}));
    SweepTri(0.2f, mTriangle::kVertex2, Tri({-1, 0, 0}, {0, -1, 0}, v));
    EXPECT_EQ(Count(0), 1);
}

TEST_F(eContactCollectorTest, FaceHitTakesThePlaneNormal)
{
    mTriangle const t = Tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    m_collector.AddContactPoint(eContactCollector::kSwept, mVec3(0, 0, 0), mVec3(0, 0.6f, 0.8f), 0.1f, nullptr, 0,
                                nullptr, nullptr, mTriangle::kFace, t, false);
    ASSERT_EQ(Count(0), 1);
    EXPECT_TRUE(VecNear(m_collector.contacts[0][0].normal, mVec3(0, 0, 1)));
}

TEST_F(eContactCollectorTest, OtherKindsAndTheirDuplicates)
{
    TestSurface passThrough(eSurface::FLAG_PASS_THROUGH);
    // The owner is just an address to compare; there is no cBase behind it, so nothing may call
    // through the pointer.
    int owner = 0;
    cBase const* pOwner = reinterpret_cast<cBase const*>(&owner);
    auto add = [&](eContactCollector::eContactType kind, mVec3 const& n, eSurface const* s) {
        m_collector.AddContactPoint(kind, mVec3(0, 0, 0), n, 0.1f, nullptr, 0, pOwner, s, false);
    };
    add(eContactCollector::kEmbedded, mVec3(0, 0, 1), nullptr);
    add(eContactCollector::kEmbedded, mVec3(0, 0, 2), nullptr); // same normal once normalised
    add(eContactCollector::kEmbedded, mVec3(1, 0, 0), nullptr);
    EXPECT_EQ(Count(1), 2);

    add(eContactCollector::kSwept, mVec3(0, 0, 1), &passThrough);
    add(eContactCollector::kPlain, mVec3(0, 0, 1), &passThrough);
    EXPECT_EQ(Count(0), 0);
    EXPECT_EQ(Count(2), 1); // the same surface and owner once
    EXPECT_EQ(Count(3), 0);

    // Plain contacts are not merged as duplicates, so these 40 equal ones run into the limit of 32
    // and the rest are dropped.
    for (int i = 0; i < 40; ++i)
        add(eContactCollector::kPlain, mVec3(0, 0, 1), nullptr);
    EXPECT_EQ(Count(3), 32);
}

// Local X lies along world Y, so the point (1, 0, 0) lands at (5, 0, 0) + (0, 1, 0) = (5, 1, 0).
// The normal is turned but not shifted, and its length of 2 becomes 1.
TEST_F(eContactCollectorTest, LocalContactsReachTheWorld)
{
    m_collector.toWorld.position = mVec3(5, 0, 0);
    m_collector.toWorld.right = mVec3(0, 1, 0);
    m_collector.toWorld.forward = mVec3(-1, 0, 0);
    m_collector.AddContactPoint(eContactCollector::kPlain, mVec3(1, 0, 0), mVec3(2, 0, 0), 0.0f, nullptr, 3, nullptr,
                                nullptr, false);
    ASSERT_EQ(Count(3), 1);
    EXPECT_TRUE(VecNear(m_collector.contacts[3][0].position, mVec3(5, 1, 0)));
    EXPECT_TRUE(VecNear(m_collector.contacts[3][0].normal, mVec3(0, 1, 0)));
    EXPECT_EQ(m_collector.contacts[3][0].subIndex, 3);
}

TEST_F(eContactCollectorTest, ClampMakesASteepSlopeAWall)
{
    float const p = 30.0f * 0.017453292f;
    mVec3 const normal(0, -std::cos(p), std::sin(p)); // facing -Y, 30 degrees up
    m_collector.dir = mVec3(0, 1, 0);
    Sweep(0.5f, normal);
    ASSERT_EQ(Count(0), 1);
    // The normal's pitch of 30 degrees lies within 0 to 45, so a contact with pitch 0 is appended:
    // the upward part goes and (0, -1, 0) is left. The original stays in the list.
    EXPECT_TRUE(m_collector.ClampContactNormals(0, 45, 0, true));
    ASSERT_EQ(Count(0), 2);
    EXPECT_TRUE(VecNear(m_collector.contacts[0][1].normal, mVec3(0, -1, 0), 1e-5f));
    // Outside the pitch range nothing qualifies.
    EXPECT_FALSE(m_collector.ClampContactNormals(50, 90, 90, true));
    EXPECT_EQ(Count(0), 2);

    // With 32 held nothing is appended, and the call still qualifies.
    for (int i = Count(0); i < 32; ++i)
        m_collector.contacts[0][i] = m_collector.contacts[0][0];
    m_collector.count[0] = 32;
    EXPECT_TRUE(m_collector.ClampContactNormals(0, 45, 0, true));
    EXPECT_EQ(Count(0), 32);
}

TEST_F(eContactCollectorTest, ClampSkipsExemptSurfacesAndEdges)
{
    TestSurface exempt(eSurface::FLAG_NO_CLAMP);
    m_collector.dir = mVec3(0, 1, 0);
    // The pitch of this normal, about 37 degrees, would qualify, so it is the surface's flag that
    // stops the clamp.
    Sweep(0.5f, mVec3(0, -0.8f, 0.6f), false, &exempt);
    EXPECT_FALSE(m_collector.ClampContactNormals(0, 45, 0, true));
    EXPECT_EQ(Count(0), 1);
}

TEST_F(eContactCollectorTest, SlideWithoutContactsLeavesTheVelocity)
{
    mVec3 v(1, 2, 3);
    m_collector.FindSlideVelocity(&v);
    EXPECT_TRUE(VecNear(v, mVec3(1, 2, 3)));
    Sweep(0.5f);
    // The velocity leaves this floor at 3, yet that part goes as well: a lone contact takes out
    // the normal component whatever its sign.
    m_collector.FindSlideVelocity(&v);
    EXPECT_TRUE(VecNear(v, mVec3(1, 2, 0)));
}

// ---------------------------------------------------------------------------
// Solver

mVec3 Slide(mVec3 v, std::initializer_list<mVec3> normals)
{
    eContact contacts[32] = {};
    int n = 0;
    for (mVec3 const& nrm : normals)
        contacts[n++].normal = nrm;
    eContactForceSolver solver;
    solver.ComputeForces(&v, contacts, n);
    return v;
}

TEST(eContactForceSolverTest, OneContactRemovesTheNormalWhateverItsSign)
{
    EXPECT_TRUE(VecNear(Slide({1, 0, -1}, {{0, 0, 1}}), mVec3(1, 0, 0)));
    EXPECT_TRUE(VecNear(Slide({1, 0, 1}, {{0, 0, 1}}), mVec3(1, 0, 0)));
}

TEST(eContactForceSolverTest, FloorAndWall)
{
    EXPECT_TRUE(VecNear(Slide({1, 0, -1}, {{0, 0, 1}, {-1, 0, 0}}), mVec3(0, 0, 0)));
    EXPECT_TRUE(VecNear(Slide({1, 1, -1}, {{0, 0, 1}, {-1, 0, 0}}), mVec3(0, 1, 0)));
    // A contact the motion leaves gets no force.
    EXPECT_TRUE(VecNear(Slide({1, 1, -1}, {{0, 0, 1}, {0, 1, 0}}), mVec3(1, 1, 0)));
}

// The dot products between the two normals are all 1, which makes a singular pair, yet the solve
// must not fail: one contact carries the whole force and the other gets 0.
TEST(eContactForceSolverTest, DuplicateNormalsShareOneForce)
{
    eContact contacts[2] = {};
    contacts[0].normal = mVec3(0, 0, 1);
    contacts[1].normal = mVec3(0, 0, 1);
    mVec3 v(0, 0, -1);
    eContactForceSolver solver;
    solver.ComputeForces(&v, contacts, 2);
    EXPECT_FALSE(solver.failed);
    EXPECT_FLOAT_EQ(solver.force[0], 1.0f);
    EXPECT_FLOAT_EQ(solver.force[1], 0.0f);
    EXPECT_TRUE(VecNear(v, mVec3(0, 0, 0)));
}

TEST(eContactForceSolverTest, ThreeWallsOfACorner)
{
    mVec3 const v = Slide({1, 1, -1}, {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}});
    EXPECT_TRUE(VecNear(v, mVec3(0, 0, 0)));
    mVec3 const w = Slide({-1, 1, -1}, {{0, 0, 1}, {-1, 0, 0}, {0.7071068f, 0.7071068f, 0}});
    // Every contact is left or held.
    for (mVec3 const& n : {mVec3(0, 0, 1), mVec3(-1, 0, 0), mVec3(0.7071068f, 0.7071068f, 0)})
        EXPECT_GE(n.Dot(w), -1e-4f);
}

TEST(eContactForceSolverTest, RandomSetsNeverMoveIntoAContact)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int stopped = 0;
    for (int round = 0; round < 500; ++round) {
        eContact contacts[8] = {};
        int const n = 2 + round % 7;
        mVec3 v(u(rng), u(rng), -1.0f);
        for (int k = 0; k < n; ++k) {
            // A z of at least 0.2 before normalising keeps the normal from being zero and tilts it
            // upward, against the downward part of the velocity.
            mVec3 nrm(u(rng), u(rng), 0.2f + std::fabs(u(rng)));
            nrm.Normalize();
            contacts[k].normal = nrm;
        }
        eContactForceSolver solver;
        mVec3 w = v;
        solver.ComputeForces(&w, contacts, n);
        stopped += solver.failed;
        for (int k = 0; k < n; ++k) {
            // This has to hold for a failed solve too, while the forces are checked just for a
            // solve that went through.
            EXPECT_GE(contacts[k].normal.Dot(w), -1e-3f) << round;
            if (!solver.failed) {
                EXPECT_GE(solver.force[k], -1e-5f) << round;
            }
        }
    }
    // Breakdowns are the exception.
    EXPECT_LT(stopped, 25);
}

TEST(eContactForceSolverTest, EliminationFailsOnSingularSystems)
{
    float m[32][32] = {};
    float b[32] = {1, 2};
    float x[32] = {};
    m[0][0] = 1;
    m[0][1] = 2;
    m[1][0] = 2;
    m[1][1] = 4;
    // The second row is twice the first, so the determinant 1 * 4 - 2 * 2 is 0. With 5 in the
    // corner it is 1, and x + 2y = 1 with 2x + 5y = 2 gives x = 1, y = 0.
    EXPECT_FALSE(eContactForceSolver::GaussianElimination(m, x, b, 2));
    m[1][1] = 5;
    ASSERT_TRUE(eContactForceSolver::GaussianElimination(m, x, b, 2));
    EXPECT_NEAR(x[0], 1.0f, 1e-5f);
    EXPECT_NEAR(x[1], 0.0f, 1e-5f);
    float zero[32][32] = {};
    EXPECT_FALSE(eContactForceSolver::GaussianElimination(zero, x, b, 1));
}

} // namespace
