#include "math/mTriangle.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eCollisionPolytope.h"
#include "physics/collision/eSphereShape.h"

#include "tests/fixtures/MathApprox.h"
#include "tests/physics/collision/ConvexFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

float Volume(mVec3 const& a, mVec3 const& b, mVec3 const& c, mVec3 const& d)
{
    mVec3 ab, ac, ad, n;
    ab.Sub(b, a);
    ac.Sub(c, a);
    ad.Sub(d, a);
    n.Cross(ab, ac);
    return n.Dot(ad);
}

// True when the origin lies inside the tetrahedron or on its boundary: it
// is on the same side of each face as the opposite vertex.
bool EnclosesOrigin(mVec3 const* t)
{
    mVec3 const o(0, 0, 0);
    int const faces[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
    for (auto const& f : faces) {
        float const opposite = Volume(t[f[0]], t[f[1]], t[f[2]], t[f[3]]);
        float const origin = Volume(t[f[0]], t[f[1]], t[f[2]], o);
        if (opposite * origin < 0.0f)
            return false;
    }
    return true;
}

// GJK's simplex, then EPA's normal and depth.
struct Penetration {
    bool bOverlap = false;
    mVec3 simplex[4];
    int count = 0;
    mVec3 normal{0, 0, 0};
    float depth = -1.0f;
    int iterations = 0;
};

Penetration Penetrate(eShape const& a, eShape const& b, mOCS const& fa, mOCS const& fb, int maxEpa = 100)
{
    Penetration p;
    mVec3 v;
    int gjkIterations = 0;
    p.bOverlap = eCollision::GJK(&a, &b, fa, fb, false, 100, p.simplex, &v, &p.count, &gjkIterations);
    if (p.bOverlap)
        eCollision::EPA(&a, &b, fa, fb, p.simplex, &p.normal, &p.depth, maxEpa, 0, nullptr, &p.iterations);
    return p;
}

} // namespace

// ---------------------------------------------------------------------------
// GJK

TEST(eCollisionGJK, SpheresApartGiveTheDirectionFromAToB)
{
    Sphere const sa(1), sb(1);
    mVec3 simplex[4];
    mVec3 closest(9, 9, 9);
    int count = -1, iterations = -1;
    EXPECT_FALSE(
        eCollision::GJK(&sa, &sb, At(0, 0, 0), At(3, 0, 0), false, 100, simplex, &closest, &count, &iterations));
    // The first step along the support difference finds the gap at once.
    EXPECT_EQ(iterations, 1);
    EXPECT_EQ(count, 1);
    ASSERT_GT(closest.x, 0.0f);
    closest.Normalize();
    EXPECT_TRUE(VecNear(closest, mVec3(1, 0, 0)));

    // Along a diagonal, with B on the other side: the direction separates
    // every point of A - B (the sphere round -offset of radius 2).
    mVec3 const offset(-2, 1.5f, -1);
    EXPECT_FALSE(eCollision::GJK(&sa, &sb, At(0, 0, 0), At(offset.x, offset.y, offset.z), false, 100, nullptr, &closest,
                                 nullptr, nullptr));
    closest.Normalize();
    EXPECT_LT(-closest.Dot(offset) + 2.0f, 0.0f);
}

TEST(eCollisionGJK, OverlappingShapesEndOnATetrahedronAroundTheOrigin)
{
    Box const ba(mVec3(1, 1, 1)), bb(mVec3(0.5f, 2, 1));
    Sphere const sa(1), sb(0.5f);
    struct Case {
        char const* name;
        eShape const* a;
        eShape const* b;
        mOCS fa, fb;
    };
    Case const cases[] = {
        {"boxes", &ba, &bb, At(0, 0, 0), At(0.7f, 0.3f, -0.4f)},
        {"turned boxes", &ba, &bb, Turned(mVec3(1, 1, 0), 30, mVec3(0, 0, 0)),
         Turned(mVec3(0, 0, 1), 45, mVec3(1.2f, 0.1f, 0.2f))},
        {"spheres", &sa, &sb, At(0, 0, 0), At(0.2f, 1.1f, 0.3f)},
        {"box and sphere", &ba, &sb, At(0, 0, 0), At(1.2f, 0.3f, 0.2f)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        mVec3 simplex[4];
        mVec3 closest(9, 9, 9);
        int count = 0, iterations = 0;
        ASSERT_TRUE(eCollision::GJK(c.a, c.b, c.fa, c.fb, false, 100, simplex, &closest, &count, &iterations));
        EXPECT_EQ(count, 4);
        EXPECT_TRUE(EnclosesOrigin(simplex));
        // On overlap the direction stays the zero it started as.
        EXPECT_TRUE(VecNear(closest, mVec3(0, 0, 0)));
        EXPECT_LE(iterations, 100);
    }
}

// The support difference takes the direction at unit length: unnormalised,
// the sphere's support would lie beyond its surface.
TEST(eCollisionGJK, SupportNormalisesTheDirection)
{
    Sphere const sa(1), sb(1);
    mVec3 w;
    eCollision::GJKGetSupport(mVec3(2, 0, 0), &sa, &sb, At(0, 0, 0), At(3, 0, 0), &w);
    EXPECT_TRUE(VecNear(w, mVec3(1 - 2, 0, 0)));
    eCollision::GJKGetSupport(mVec3(0, 0, 0), &sa, &sb, At(0, 0, 0), At(3, 0, 0), &w);
    EXPECT_TRUE(VecNear(w, mVec3(-3, 0, 0)));
}

// The triangle [c, b, a] against the origin from each region: two edge
// regions, the region beyond a, and the two sides of the face.
TEST(eCollisionGJK, TriangleCaseKeepsTheFeatureNearestTheOrigin)
{
    struct Case {
        char const* name;
        mVec3 c, b, a;
        int count;
        mVec3 first, second, third;
        mVec3 dirSign; // the direction, normalised
    };
    // Over the face the triangle stays, wound so that its normal faces the
    // origin: the first two entries change places when it faces away.
    Case const cases[] = {
        {"above the face", {1, -1, -1}, {-1, -1, -1}, {0, 1, -1}, 3, {1, -1, -1}, {-1, -1, -1}, {0, 1, -1}, {0, 0, 1}},
        {"below the face", {1, -1, 1}, {-1, -1, 1}, {0, 1, 1}, 3, {-1, -1, 1}, {1, -1, 1}, {0, 1, 1}, {0, 0, -1}},
        {"beyond edge a-c", {1, 1, 0}, {3, 1, 0}, {1, -1, 0}, 2, {1, 1, 0}, {1, -1, 0}, {0, 0, 0}, {-1, 0, 0}},
        {"beyond edge a-b", {3, 1, 0}, {1, 1, 0}, {1, -1, 0}, 2, {1, 1, 0}, {1, -1, 0}, {0, 0, 0}, {-1, 0, 0}},
        {"beyond a",
         {2, 2, 0},
         {3, 1, 0},
         {1, 1, 0},
         1,
         {1, 1, 0},
         {0, 0, 0},
         {0, 0, 0},
         {-0.70710678f, -0.70710678f, 0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        mVec3 simplex[4] = {c.c, c.b, c.a, {}};
        int count = 3;
        mVec3 dir;
        eCollision::UpdateSimplexTri(simplex, &count, &dir);
        ASSERT_EQ(count, c.count);
        mVec3 const expected[3] = {c.first, c.second, c.third};
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(VecNear(simplex[i], expected[i])) << i;
        dir.Normalize();
        EXPECT_TRUE(VecNear(dir, c.dirSign));
    }
}

TEST(eCollisionGJK, TetrahedronCaseEnclosesOrCutsDown)
{
    // The origin inside: kept whole.
    {
        // Wound as GJK leaves it: the base's (b - a) x (c - a) faces the newest point.
        mVec3 simplex[4] = {{1, -1, -1}, {-1, -1, -1}, {0, 1, -1}, {0, 0, 2}};
        mVec3 const before[4] = {simplex[0], simplex[1], simplex[2], simplex[3]};
        int count = 4;
        mVec3 dir(7, 7, 7);
        EXPECT_TRUE(eCollision::UpdateSimplexTetra(simplex, &count, &dir));
        EXPECT_EQ(count, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(VecNear(simplex[i], before[i]));
    }
    // The whole tetrahedron above the origin: cut down to the feature
    // through the newest point nearest the origin, heading towards it.
    {
        mVec3 simplex[4] = {{-1, -1, 1}, {1, -1, 1}, {0, 2, 1}, {0, 0, 3}};
        int count = 4;
        mVec3 dir;
        EXPECT_FALSE(eCollision::UpdateSimplexTetra(simplex, &count, &dir));
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 3);
        // Whatever feature it kept, the direction leads to the origin.
        mVec3 const& newest = simplex[count - 1];
        EXPECT_LT(dir.Dot(newest), 0.0f);
    }
    // Flat: all four in the plane z = 0 with the origin in it; no face
    // through the newest point has the origin in front, so it counts as
    // enclosing.
    {
        mVec3 simplex[4] = {{1, 0, 0}, {0, 1, 0}, {-1, -1, 0}, {3, 3, 0}};
        int count = 4;
        mVec3 dir(0, 0, 0);
        EXPECT_TRUE(eCollision::UpdateSimplexTetra(simplex, &count, &dir));
        EXPECT_EQ(count, 4);
    }
}

// The distance mode converges on the closest point of A - B.
TEST(eCollisionGJK, DistanceModeFindsTheClosestPoint)
{
    Box const ba(mVec3(1, 1, 1)), bb(mVec3(1, 1, 1));
    mVec3 closest;
    EXPECT_FALSE(
        eCollision::GJK(&ba, &bb, At(0, 0, 0), At(3, 0.5f, 0.25f), true, 100, nullptr, &closest, nullptr, nullptr));
    // The faces at x = 1 and x = 2 face each other 1 apart.
    EXPECT_TRUE(VecNear(closest, mVec3(-1, 0, 0), 1e-4f));
}

TEST(eCollisionGJK, SeparationAxisOnlyWhenApart)
{
    Sphere const sa(1), sb(1);
    mVec3 axis(5, 6, 7);
    EXPECT_FALSE(eCollision::GetSeperationAxis(&sa, &sb, At(0, 0, 0), At(1, 0, 0), &axis));
    EXPECT_TRUE(VecNear(axis, mVec3(5, 6, 7)));
    ASSERT_TRUE(eCollision::GetSeperationAxis(&sa, &sb, At(0, 0, 0), At(0, 0, 4), &axis));
    // Not normalised, pointing from a toward b.
    EXPECT_GT(axis.z, 0.0f);
    EXPECT_GT(std::sqrt(axis.Dot(axis)), 1.0f);
}

// ---------------------------------------------------------------------------
// EPA

TEST(eCollisionEPA, SpheresGiveTheCentreLineAndTheOverlap)
{
    Sphere const sa(1), sb(1);
    Penetration p = Penetrate(sa, sb, At(0, 0, 0), At(1.5f, 0, 0));
    ASSERT_TRUE(p.bOverlap);
    EXPECT_TRUE(VecNear(p.normal, mVec3(1, 0, 0), 0.02f));
    EXPECT_NEAR(p.depth, 0.5f, 0.01f);
    EXPECT_NEAR(std::sqrt(p.normal.Dot(p.normal)), 1.0f, 1e-5f);
    EXPECT_GE(p.iterations, 1);
    EXPECT_LE(p.iterations, 100);
}

TEST(eCollisionEPA, BoxesGiveTheFaceNormalAndExactDepth)
{
    struct Case {
        mVec3 halfB;
        mOCS fb;
        mVec3 normal;
        float depth;
    };
    Case const cases[] = {
        {{1, 1, 1}, At(0, 0, 0.1f), {0, 0, 1}, 1.9f},
        {{1, 1, 1}, At(0, 0, -0.1f), {0, 0, -1}, 1.9f},
        {{1, 1, 1}, At(1.5f, 0.2f, -0.3f), {1, 0, 0}, 0.5f},
        {{0.5f, 0.5f, 0.5f}, At(0.2f, -1.3f, 0.1f), {0, -1, 0}, 0.2f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fb.position);
        Box const ba(mVec3(1, 1, 1)), bb(c.halfB);
        Penetration p = Penetrate(ba, bb, At(0, 0, 0), c.fb);
        ASSERT_TRUE(p.bOverlap);
        EXPECT_TRUE(VecNear(p.normal, c.normal, 1e-5f));
        EXPECT_NEAR(p.depth, c.depth, 1e-5f);
    }
}

// With no support evaluation allowed the result is the simplex point
// nearest the origin, as a direction and a length.
TEST(eCollisionEPA, OutOfIterationsGivesTheClosestSupportPoint)
{
    Box const ba(mVec3(1, 1, 1)), bb(mVec3(1, 1, 1));
    Penetration p = Penetrate(ba, bb, At(0, 0, 0), At(0.3f, 0.2f, 0.1f), 0);
    ASSERT_TRUE(p.bOverlap);
    EXPECT_EQ(p.iterations, 0);
    mVec3 nearest = p.simplex[0];
    for (mVec3 const& q : p.simplex)
        if (q.Dot(q) < nearest.Dot(nearest))
            nearest = q;
    float const length = std::sqrt(nearest.Dot(nearest));
    EXPECT_NEAR(p.depth, length, 1e-5f);
    nearest.Normalize();
    EXPECT_TRUE(VecNear(p.normal, nearest));
}

// Far more iterations than the polytope has room for: it fills its 200
// faces (and may run out of edges) and must end on its best point without
// writing past its storage; the answer stays close.
TEST(eCollisionEPA, ExhaustedPolytopeEndsOnItsBestPoint)
{
    Sphere const sa(1), sb(1);
    Penetration p = Penetrate(sa, sb, At(0, 0, 0), At(0.4f, 1.2f, 0.3f), 100000);
    ASSERT_TRUE(p.bOverlap);
    EXPECT_LT(p.iterations, 200);
    mVec3 expected(0.4f, 1.2f, 0.3f);
    float const distance = expected.Normalize();
    EXPECT_TRUE(VecNear(p.normal, expected, 0.02f));
    EXPECT_NEAR(p.depth, 2 - distance, 0.01f);
}

// The final polytope as triangles: only faces still on it, wound outward
// (the origin behind every one), flags 255, no more than asked for.
TEST(eCollisionEPA, WritesTheFinalPolytopeAsTriangles)
{
    Box const ba(mVec3(1, 1, 1)), bb(mVec3(1, 1, 1));
    mOCS const fb = Turned(mVec3(1, 2, 3), 20, mVec3(0.5f, 0.4f, 0.3f));
    Penetration p = Penetrate(ba, bb, At(0, 0, 0), fb);
    ASSERT_TRUE(p.bOverlap);
    std::vector<mTriangle> tris(300);
    mVec3 normal;
    float depth;
    int iterations;
    eCollision::EPA(&ba, &bb, At(0, 0, 0), fb, p.simplex, &normal, &depth, 100, 300, tris.data(), &iterations);
    int written = 0;
    for (mTriangle const& t : tris) {
        if (t.mask != 255)
            break;
        ++written;
        mVec3 n;
        n.MakeNormal(t.v[0], t.v[1], t.v[2]);
        EXPECT_GE(n.Dot(t.v[0]), -1e-5f) << written;
    }
    EXPECT_GE(written, 4);
    // The search ended on a face at the depth.
    EXPECT_NEAR(depth, p.depth, 1e-6f);

    std::vector<mTriangle> two(3);
    two[2].mask = 0;
    eCollision::EPA(&ba, &bb, At(0, 0, 0), fb, p.simplex, &normal, &depth, 100, 2, two.data(), &iterations);
    EXPECT_EQ(two[0].mask, 255u);
    EXPECT_EQ(two[1].mask, 255u);
    EXPECT_EQ(two[2].mask, 0u);
}

TEST(eCollisionPolytope, IdenticalPointsAreOneVertexAndEdgesAreUndirected)
{
    eCollisionPolytope poly;
    mVec3* a = poly.AddVertex(mVec3(1, 2, 3));
    mVec3* b = poly.AddVertex(mVec3(1, 2, 4));
    EXPECT_EQ(poly.AddVertex(mVec3(1, 2, 3)), a);
    EXPECT_NE(a, b);
    // Exact comparison: -0 and +0 are one point, a hair's difference is not.
    mVec3* z = poly.AddVertex(mVec3(0, 0, 0));
    EXPECT_EQ(poly.AddVertex(mVec3(-0.0f, 0, -0.0f)), z);
    EXPECT_NE(poly.AddVertex(mVec3(0, 0, 1e-30f)), z);
    EXPECT_EQ(poly.GetVertexCount(), 4);

    eCollisionPolytope::eEdge* ab = poly.AddEdge(a, b);
    EXPECT_EQ(poly.AddEdge(b, a), ab);
    EXPECT_EQ(ab->first, a);
    EXPECT_EQ(ab->second, b);
    EXPECT_EQ(poly.GetEdgeCount(), 1);

    // A face links in as face0 where it runs the edge's way, face1 where not.
    mVec3* c = z;
    eCollisionPolytope::eEdge* bc = poly.AddEdge(b, c);
    eCollisionPolytope::eEdge* ca = poly.AddEdge(c, a);
    eCollisionPolytope::eFace* f = poly.NewFace();
    f->Set(ab, bc, ca, a, b, c);
    EXPECT_EQ(ab->face0, f);
    eCollisionPolytope::eFace* g = poly.NewFace();
    g->Set(ab, poly.AddEdge(a, z), poly.AddEdge(z, b), b, a, z);
    EXPECT_EQ(ab->face1, g);
    EXPECT_EQ(f->valid, 1);
    EXPECT_EQ(f->visited, 0);
    EXPECT_NEAR(f->normal.Dot(f->normal), 1.0f, 1e-5f);

    // Emptying gives every node back: the pools hold 200 again.
    poly.Empty();
    EXPECT_EQ(poly.GetVertexCount(), 0);
    EXPECT_EQ(poly.GetFaceCount(), 0);
    for (int i = 0; i < eCollisionPolytope::kMaxVertices; ++i)
        ASSERT_NE(poly.AddVertex(mVec3(float(i), 0, 0)), nullptr) << i;
    EXPECT_EQ(poly.AddVertex(mVec3(-1, 0, 0)), nullptr);
    EXPECT_NE(poly.AddVertex(mVec3(5, 0, 0)), nullptr);
}

// The working sets of one expansion step run out: the step reports it and
// writes nothing past them (EPA then ends on its best point).
TEST(eCollisionPolytope, ExhaustedWorkingSetsAreReportedNotOverrun)
{
    // A double pyramid over a ring of 66 vertices: 132 faces, 198 edges.
    // Seen from high above the apex, the 66 upper faces go and their 66
    // ring edges are the horizon, two more than the list holds.
    auto build = [](eCollisionPolytope& poly, int n) {
        mVec3* apex = poly.AddVertex(mVec3(0, 0, 1));
        mVec3* base = poly.AddVertex(mVec3(0, 0, -1));
        std::vector<mVec3*> ring;
        for (int i = 0; i < n; ++i) {
            float const a = 6.2831853f * i / n;
            ring.push_back(poly.AddVertex(mVec3(std::cos(a), std::sin(a), 0)));
        }
        bool bAll = true;
        for (int i = 0; i < n; ++i) {
            bAll &= poly.AddFace(nullptr, apex, ring[i], ring[(i + 1) % n]);
            bAll &= poly.AddFace(nullptr, base, ring[(i + 1) % n], ring[i]);
        }
        return bAll;
    };
    {
        eCollisionPolytope poly;
        ASSERT_TRUE(build(poly, 66));
        ASSERT_EQ(poly.GetEdgeCount(), 198);
        eCollisionPolytope::eEdge* horizon[eCollisionPolytope::kMaxHorizon + 1];
        horizon[eCollisionPolytope::kMaxHorizon] = nullptr;
        int nHorizon = 0;
        eCollisionPolytope::eFace* start = &poly.GetFace(0);
        EXPECT_FALSE(poly.RemoveVisibleFaces(start, mVec3(0, 0, 10), horizon, &nHorizon));
        EXPECT_EQ(nHorizon, eCollisionPolytope::kMaxHorizon);
        EXPECT_EQ(horizon[eCollisionPolytope::kMaxHorizon], nullptr);
    }
    {
        // With 30 the horizon fits: every upper face goes, the ring stays.
        eCollisionPolytope poly;
        ASSERT_TRUE(build(poly, 30));
        eCollisionPolytope::eEdge* horizon[eCollisionPolytope::kMaxHorizon];
        int nHorizon = 0;
        eCollisionPolytope::eFace* start = &poly.GetFace(0);
        EXPECT_TRUE(poly.RemoveVisibleFaces(start, mVec3(0, 0, 10), horizon, &nHorizon));
        EXPECT_EQ(nHorizon, 30);
        EXPECT_EQ(poly.GetEdgeCount(), 60);
        for (int i = 0; i < poly.GetFaceCount(); ++i)
            EXPECT_EQ(poly.GetFace(i).valid, i % 2 == 0 ? 0 : 1) << i;
    }
    {
        // The edge pool runs dry: a face that cannot have its edges is not
        // made. Past 200 faces none is made, and that is no failure.
        eCollisionPolytope poly;
        EXPECT_FALSE(build(poly, 70));
        int const faces = poly.GetFaceCount();
        EXPECT_EQ(poly.GetEdgeCount(), eCollisionPolytope::kMaxEdges);
        for (int i = 0; i < faces; ++i)
            for (auto* e : poly.GetFace(i).edges)
                EXPECT_NE(e, nullptr);
        poly.Empty();
        mVec3* a = poly.AddVertex(mVec3(0, 0, 0));
        mVec3* b = poly.AddVertex(mVec3(1, 0, 0));
        mVec3* c = poly.AddVertex(mVec3(0, 1, 0));
        for (int i = 0; i < eCollisionPolytope::kMaxFaces; ++i)
            ASSERT_TRUE(poly.AddFace(nullptr, a, b, c));
        EXPECT_TRUE(poly.AddFace(nullptr, a, c, b));
        EXPECT_EQ(poly.GetFaceCount(), eCollisionPolytope::kMaxFaces);
    }
}

namespace {

// FNV-1a over the bits of every value given.
struct BitHash {
    uint64_t h = 14695981039346656037ull;
    void Add(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    void Add(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Add(bits);
    }
    void Add(mVec3 const& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
};

} // namespace

// Every result of GJK, EPA (with its final polytope) and the generic test
// over many seeded pairs of every convex kind, hashed bit for bit: a change
// of the polytope's structures or of the support searches must leave each
// one as it was. The iteration limits of 100 and of 1,000 (which runs the
// polytope into its face and edge limits) are both covered.
TEST(eCollisionEPA, ResultsOverSeededPairsStayBitForBit)
{
    Sphere const sphere(0.6f);
    Box const box(1, 0.7f, 0.5f);
    Capsule const capsule(0.4f, 0.6f);
    Cylinder const cylinder(0.6f, 0.8f);
    Prism const prismA(0.8f, 0.6f), prismB(0.6f, 0.9f);
    eShape const* const shapes[] = {&sphere, &box, &capsule, &cylinder, &prismA, &prismB};
    int const nShapes = sizeof shapes / sizeof shapes[0];
    std::mt19937 rng(57);
    BitHash hash;
    std::vector<mTriangle> tris(eCollisionPolytope::kMaxFaces);
    int overlaps = 0;
    for (int pair = 0; pair < 3000; ++pair) {
        eShape const& a = *shapes[pair % nShapes];
        eShape const& b = *shapes[(pair / nShapes) % nShapes];
        mOCS const fa = RandomFrame(rng, 0.2f), fb = RandomFrame(rng, 1.2f);
        int const maxEpa = pair % 7 == 0 ? 1000 : 100;
        Penetration const p = Penetrate(a, b, fa, fb, maxEpa);
        hash.Add(uint32_t(p.bOverlap));
        hash.Add(uint32_t(p.count));
        for (int i = 0; i < p.count; ++i)
            hash.Add(p.simplex[i]);
        if (p.bOverlap) {
            ++overlaps;
            hash.Add(p.normal);
            hash.Add(p.depth);
            hash.Add(uint32_t(p.iterations));
            for (mTriangle& t : tris)
                t.mask = 0;
            mVec3 normal;
            float depth;
            int iterations;
            eCollision::EPA(&a, &b, fa, fb, p.simplex, &normal, &depth, maxEpa, int(tris.size()), tris.data(),
                            &iterations);
            for (mTriangle const& t : tris) {
                hash.Add(t.mask);
                if (t.mask)
                    for (mVec3 const& v : t.v)
                        hash.Add(v);
            }
        }
        eCollisionContactInfo info{};
        bool const bHit = eCollision::GenericConvexCollide(&a, &b, fa, fb, &info);
        hash.Add(uint32_t(bHit));
        hash.Add(uint32_t(info.separated));
        hash.Add(info.separatingAxis);
        hash.Add(uint32_t(info.count));
        for (int i = 0; i < info.count; ++i) {
            auto const& c = info.contacts[i];
            hash.Add(c.normal);
            hash.Add(c.pointA);
            hash.Add(c.pointB);
            hash.Add(c.depth);
            hash.Add(uint32_t(c.featureA) | uint32_t(c.featureB) << 16);
            hash.Add(uint32_t(c.partKey));
        }
    }
    EXPECT_GT(overlaps, 1000);
    EXPECT_EQ(hash.h, 1193493006274063409ull);
}

namespace {

// The edge set's reference: the ordered set of edges by key, in a pool of
// as many nodes as the edge set holds edges.
struct EdgeByKey {
    eCollisionPolytope::eEdge edge;
    bool operator<(EdgeByKey const& o) const
    {
        auto const &a = edge.key, &b = o.edge.key;
        return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi;
    }
};
using ReferenceEdges =
    cRedBlackTree<EdgeByKey, cFixedSizeAllocator<cRedBlackTreeNode<EdgeByKey>, eCollisionPolytope::kMaxEdges>,
                  EdgeByKey, cRedBlackTreeCompare>;

} // namespace

// Seeded runs of adds (either direction) and removes over few enough
// vertices that edges meet again, driven to the edge limit and back, on the
// edge set and on the ordered set: every add finds or makes the same edge
// (or fails) in both, and every stored edge keeps its place and direction
// while it exists.
TEST(eCollisionPolytope, EdgeSetAgreesWithAnOrderedSet)
{
    mVec3 vertices[40];
    std::mt19937 rng(5701);
    int nFull = 0;
    for (int run = 0; run < 40; ++run) {
        eCollisionPolytope::eEdgeSet set;
        ReferenceEdges reference;
        std::vector<eCollisionPolytope::eEdge*> live;
        int const nVertices = run % 2 ? 40 : 24;
        for (int step = 0; step < 4000; ++step) {
            // Phases that mostly add, then mostly remove, so both ends are reached.
            bool const bAdding = (step / 500) % 2 == 0;
            std::uniform_int_distribution<int> pick(0, nVertices - 1);
            if (live.empty() || int(rng() % 10) < (bAdding ? 8 : 2)) {
                int const i = pick(rng);
                int j = pick(rng);
                if (j == i)
                    j = (i + 1) % nVertices;
                mVec3* a = &vertices[i];
                mVec3* b = &vertices[j];
                EdgeByKey const e{{a, b, nullptr, nullptr, eCollisionPolytope::eEdgeKey::Of(a, b)}};
                cRedBlackTreeNode<EdgeByKey>* node = reference.Insert(e, false, true);
                eCollisionPolytope::eEdge* edge = set.Add(a, b);
                ASSERT_EQ(edge == nullptr, node == nullptr) << run << " " << step;
                if (!edge) {
                    ++nFull;
                    continue;
                }
                EXPECT_EQ(edge->first, node->m_value.edge.first);
                EXPECT_EQ(edge->second, node->m_value.edge.second);
                if (reference.GetCount() > int(live.size()))
                    live.push_back(edge);
            } else {
                size_t const k = rng() % live.size();
                eCollisionPolytope::eEdge* edge = live[k];
                live[k] = live.back();
                live.pop_back();
                cRedBlackTreeNode<EdgeByKey>* node = reference.Find(EdgeByKey{*edge});
                ASSERT_NE(node, nullptr);
                reference.Remove(node);
                set.Remove(edge);
            }
            ASSERT_EQ(set.GetCount(), reference.GetCount());
        }
        // Every edge still there is found where it was.
        for (eCollisionPolytope::eEdge* edge : live) {
            mVec3* const first = edge->first;
            mVec3* const second = edge->second;
            EXPECT_EQ(set.Add(second, first), edge);
            EXPECT_EQ(edge->first, first);
        }
        reference.RemoveAll();
    }
    EXPECT_GT(nFull, 100);
}
