/*
 * Tests eConvexHullShape against hulls small enough to work out by hand: a cube of edge 1 and a
 * ten-sided prism. Cube() supplies plain lists and Make() hands them to MakeShape, which derives
 * the normals, edge directions and radius that the geometry, support, mass and cast tests then
 * check. For the file tests, FieldsOf() copies a built hull's records out and HullBlock() writes
 * them as a block, so a test can alter single fields before the hull reads them back. Many tests
 * start from a filled hull or odd seed values, so that a result left unwritten shows up.
 */
#include "physics/collision/eConvexHullShape.h"

#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCylinderShape.h"
#include "physics/collision/eSphereShape.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eDragAreaUtil.h"
#include "physics/eCollisionInfo.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"
#include "tests/physics/collision/ShapeBlocks.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A hull's plain lists, as MakeShape takes them and as its block stores
// them once the records are filled in.
struct HullLists {
    std::vector<mVec3> vertices;
    // Laid flat, so edge e joins entries 2e and 2e + 1. Make() halves the size of this list to get
    // the edge count.
    std::vector<uint8_t> edges; // two vertex indices per edge
    std::vector<uint8_t> indices;
    // One vertex count per face. Faces take their vertices from indices one after another, so the
    // sizes must add up to the length of indices.
    std::vector<uint8_t> sizes;
};

// The cube of edge 1 centred on centre. Faces: bottom, top, front (-Y),
// back, left (-X), right, each counter-clockwise seen from outside.
HullLists Cube(mVec3 const& centre = mVec3(0, 0, 0))
{
    HullLists c;
    // Vertices 0 to 3 go counter-clockwise round the bottom from (-0.5, -0.5), and 4 to 7 repeat
    // that ring above them, so vertex i + 4 is over vertex i. Vertex 6, for example, is centre +
    // (0.5, 0.5, 0.5). The index expectations in the tests below depend on this numbering.
    for (int i = 0; i < 8; ++i) {
        float const x = (i == 1 || i == 2 || i == 5 || i == 6) ? 0.5f : -0.5f;
        float const y = (i == 2 || i == 3 || i == 6 || i == 7) ? 0.5f : -0.5f;
        float const z = i >= 4 ? 0.5f : -0.5f;
        c.vertices.push_back(mVec3(centre.x + x, centre.y + y, centre.z + z));
    }
    // Edges 0 to 3 are the bottom ring, 4 to 7 the top ring and 8 to 11 the verticals. Tests
    // address edges by these positions: edge 8 is 0-4 and edge 11 is 3-7.
    c.edges = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    c.indices = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 2, 3, 7, 6, 3, 0, 4, 7, 1, 2, 6, 5};
    c.sizes = {4, 4, 4, 4, 4, 4};
    return c;
}

bool Make(eConvexHullShape& hull, HullLists const& l)
{
    return hull.MakeShape(static_cast<int>(l.vertices.size()), static_cast<int>(l.edges.size() / 2),
                          static_cast<int>(l.indices.size()), static_cast<int>(l.sizes.size()), l.vertices.data(),
                          l.edges.data(), l.indices.data(), l.sizes.data());
}

// Takes dir by value so that it can be normalised here, which lets tests pass directions such as
// (1, 1, 0). Begin() has to come before the query.
eCollisionSupport LocalSupport(eConvexHullShape const& hull, mVec3 dir)
{
    dir.Normalize();
    eCollisionSupport s;
    s.Begin();
    hull.GetLocalSupport(dir, &s);
    return s;
}

// Copies only the first numIndices entries, the ones that belong to the feature found.
std::vector<int> Indices(eCollisionSupport const& s) { return std::vector<int>(s.indices, s.indices + s.numIndices); }

// ---------------------------------------------------------------------------
// Building

TEST(eConvexHullShapeTest, MakeCylinderBuildsTheDecagonalPrism)
{
    eConvexHullShape hull(nullptr);
    ASSERT_TRUE(hull.MakeCylinder(1, 1));
    // Two rings of 10 vertices give 20, and 10 edges in each ring plus 10 uprights give 30. Ten
    // side quads and two caps make 12 faces, with 10 * 4 + 2 * 10 = 60 indices. Opposite sides of
    // a decagon are parallel, so five side normals and the axis remain, and likewise five ring
    // directions and the upright.
    EXPECT_EQ(hull.m_vertices.GetSize(), 20);
    EXPECT_EQ(hull.GetEdgeCount(), 30);
    EXPECT_EQ(hull.GetFaceCount(), 12);
    EXPECT_EQ(hull.m_faceIndices.GetSize(), 60);
    EXPECT_EQ(hull.m_faceNormals.GetSize(), 6);
    EXPECT_EQ(hull.m_edgeDirections.GetSize(), 6);
    // The arguments are radius and half height, so a rim vertex lies sqrt(1 + 1) from the centre.
    // The decagon's area is 5 * sin 36 degrees = 2.939, and over a height of 2 that gives 5.878.
    EXPECT_NEAR(hull.GetRadius(), std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(hull.GetVolume(), 5.878f, 2e-3f);
    // Side quads 5 to 9 and the bottom share the normals of the opposite
    // faces; the top is the axis entry itself.
    for (int f = 0; f < 12; ++f) {
        bool const bNegated = (f >= 5 && f <= 9) || f == 11;
        EXPECT_EQ(hull.GetFaces()[f].negated, bNegated ? 1 : 0) << f;
        // Quads start every 4 indices, so the ten of them fill 0 to 39. The caps, faces 10 and 11,
        // then start at 40 and 50.
        EXPECT_EQ(hull.GetFaces()[f].first, f < 10 ? 4 * f : 40 + 10 * (f - 10)) << f;
    }
    // Faces 10 and 11 share one stored normal. FaceNormal() has to apply the negated flag for the
    // two to come out opposite.
    EXPECT_TRUE(VecNear(hull.FaceNormal(10), mVec3(0, 0, 1)));
    EXPECT_TRUE(VecNear(hull.FaceNormal(11), mVec3(0, 0, -1)));
    EXPECT_TRUE(VecNear(hull.m_vertices[12], mVec3(1, 0, -1)));
    // Every face normal points out: the centre lies below every face plane.
    for (int f = 0; f < 12; ++f) {
        mVec3 const& first = hull.m_vertices[hull.m_faceIndices[hull.GetFaces()[f].first]];
        // The hull is centred on the origin, so this product is the distance from the centre to
        // the face plane: 1 for the caps and cos 18 degrees, about 0.95, for the sides. A normal
        // with the wrong sign would give a negative value.
        EXPECT_GT(hull.FaceNormal(f).Dot(first), 0.5f) << f;
    }
}

TEST(eConvexHullShapeTest, MakeShapeMergesOppositeNormalsAndParallelEdges)
{
    eConvexHullShape hull(nullptr);
    ASSERT_TRUE(Make(hull, Cube()));
    ASSERT_EQ(hull.m_faceNormals.GetSize(), 3);
    ASSERT_EQ(hull.m_edgeDirections.GetSize(), 3);
    // The first face of an opposite pair supplies the stored normal. Face 0 is the bottom, hence
    // -Z, and the top refers to the same entry with negated set.
    EXPECT_TRUE(VecNear(hull.m_faceNormals[0], mVec3(0, 0, -1)));
    uint8_t const negated[6] = {0, 1, 0, 1, 0, 1};
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(hull.GetFaces()[f].negated, negated[f]) << f;
    // Edge 2-3 runs against edge 0-1: one entry, parallel to a - b.
    EXPECT_EQ(hull.GetEdges()[2].direction, hull.GetEdges()[0].direction);
    // Edge 8 runs from vertex 0 up to vertex 4, so a - b points down. The sign follows the order
    // of the edge's two vertices.
    EXPECT_TRUE(VecNear(hull.m_edgeDirections[hull.GetEdges()[8].direction], mVec3(0, 0, -1)));
    EXPECT_NEAR(hull.GetRadius(), std::sqrt(0.75f), 1e-6f);
}

// ---------------------------------------------------------------------------
// Supports

TEST(eConvexHullShapeTest, LocalSupportFacesThenEdgesThenVertices)
{
    eConvexHullShape hull(nullptr);
    ASSERT_TRUE(Make(hull, Cube()));
    struct Case {
        mVec3 dir;
        int kind;
        std::vector<int> indices;
    };
    // The support is the feature lying lowest along the direction, so +Z finds the bottom and -X
    // finds the right face. For (1, 1, 0) the lowest points are at x = y = -0.5, which is the
    // upright 0-4. The last two directions are perpendicular to no edge and opposite to no normal,
    // which leaves a single vertex.
    Case const cases[] = {
        // The face whose normal is opposite the direction, vertices in order.
        {{0, 0, 1}, eCollisionSupport::kFace, {0, 3, 2, 1}},
        {{0, 0, -1}, eCollisionSupport::kFace, {4, 5, 6, 7}},
        {{-1, 0, 0}, eCollisionSupport::kFace, {1, 2, 6, 5}},
        // Perpendicular to the vertical edges only: the lowest of them.
        {{1, 1, 0}, eCollisionSupport::kEdge, {0, 4}},
        {{-1, 1, 0}, eCollisionSupport::kEdge, {1, 5}},
        // General position: the lowest vertex.
        {{0.6f, 0.48f, 0.64f}, eCollisionSupport::kPoint, {0}},
        {{-0.6f, -0.48f, -0.64f}, eCollisionSupport::kPoint, {6}},
    };
    for (Case const& c : cases) {
        eCollisionSupport const s = LocalSupport(hull, c.dir);
        EXPECT_EQ(s.kind, c.kind) << c.dir;
        EXPECT_EQ(Indices(s), c.indices) << c.dir;
        // Every vertex travels with the feature, whatever its kind.
        ASSERT_EQ(s.numPoints, 8);
        // The points keep the hull's own vertex numbering, so the feature's indices can be used
        // directly to look them up.
        EXPECT_TRUE(VecNear(s.points[6], mVec3(0.5f, 0.5f, 0.5f)));
    }
    EXPECT_EQ(LocalSupport(hull, {0, 0, 1}).faceIndex, 0);
    EXPECT_EQ(LocalSupport(hull, {-1, 0, 0}).faceIndex, 5);
}

TEST(eConvexHullShapeTest, WorldSupportPlacesEveryPoint)
{
    eConvexHullShape hull(nullptr);
    ASSERT_TRUE(Make(hull, Cube()));
    // Turned a quarter about Z (shape X along world Y) and moved.
    mOCS frame = mOCS::Identity();
    // A shape point (x, y, z) goes to (10 - y, x, z) in the world. The hull has to turn a world
    // direction back into shape space before it searches.
    frame.right = mVec3(0, 1, 0);
    frame.forward = mVec3(-1, 0, 0);
    frame.position = mVec3(10, 0, 0);

    eCollisionSupport s;
    s.Begin();
    // World +Y is shape +X: the face at shape -X (left, face 4), which lies
    // at world -Y.
    hull.GetSupport(mVec3(0, 1, 0), frame, &s);
    EXPECT_EQ(s.kind, eCollisionSupport::kFace);
    EXPECT_EQ(s.faceIndex, 4);
    // The left face lists vertex 3 first. Its shape position (-0.5, 0.5, -0.5) becomes (10 - 0.5,
    // -0.5, -0.5).
    EXPECT_TRUE(VecNear(s.points[s.indices[0]], mVec3(9.5f, -0.5f, -0.5f)));

    mVec3 p;
    // This overload has the opposite sense to the one above: it returns the point furthest along
    // the direction, not the lowest feature. Swapping the two without negating the direction would
    // pick the wrong side of the hull.
    hull.GetSupport(mVec3(0.6f, 0.48f, 0.64f), frame, &p);
    EXPECT_TRUE(VecNear(p, mVec3(10.5f, 0.5f, 0.5f)));

    mBox box;
    hull.GetAABB(&box, frame);
    EXPECT_TRUE(VecNear(box.min, mVec3(9.5f, -0.5f, -0.5f)));
    EXPECT_TRUE(VecNear(box.max, mVec3(10.5f, 0.5f, 0.5f)));
    float lo, hi;
    hull.GetProjectedMinMax(mVec3(1, 0, 0), frame, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 9.5f);
    EXPECT_FLOAT_EQ(hi, 10.5f);
}

TEST(eConvexHullShapeTest, EmptyHullAnswersWithoutAFeature)
{
    eConvexHullShape hull(nullptr);
    eCollisionSupport s;
    s.Begin();
    hull.GetSupport(mVec3(1, 0, 0), mOCS::Identity(), &s);
    EXPECT_EQ(s.numPoints, 0);
    EXPECT_EQ(s.numIndices, 0);
    // Seeded with non-zero values, so the zeros expected below show that the call writes both
    // outputs even for a hull without vertices. The drag argument may be null.
    float volume = 1;
    mVec3 centre(1, 1, 1);
    hull.GetVolumeUnderPlane(nullptr, mPlane{{0, 0, 1}, 5}, mOCS::Identity(), &volume, &centre);
    EXPECT_EQ(volume, 0.0f);
    EXPECT_TRUE(VecNear(centre, mVec3(0, 0, 0)));
}

// ---------------------------------------------------------------------------
// Mass and buoyancy

TEST(eConvexHullShapeTest, UnitCubeMassAboutTheShapeOrigin)
{
    eConvexHullShape centred(nullptr);
    ASSERT_TRUE(Make(centred, Cube()));
    EXPECT_NEAR(centred.GetVolume(), 1.0f, 1e-5f);
    mVec3 inertia;
    centred.GetInertialTensor(6.0f, &inertia);
    // A solid cube of edge 1 and mass 6 has 6 * (1 + 1) / 12 = 1 about each axis through its
    // centre.
    EXPECT_TRUE(VecNear(inertia, mVec3(1, 1, 1), 1e-4f));

    // No shift to the centroid: a cube away from the origin turns harder.
    eConvexHullShape moved(nullptr);
    ASSERT_TRUE(Make(moved, Cube(mVec3(2, 0, 0))));
    moved.GetInertialTensor(6.0f, &inertia);
    EXPECT_NEAR(inertia.x, 1.0f, 1e-4f);
    // By the parallel axis rule, moving mass 6 a distance 2 along X adds 6 * 2 * 2 = 24 about Y.
    // The distance from the X axis is still zero, so inertia.x stays 1.
    EXPECT_NEAR(inertia.y, 1.0f + 6.0f * 4.0f, 1e-3f);
    EXPECT_NEAR(moved.GetVolume(), 1.0f, 1e-5f);
}

TEST(eConvexHullShapeTest, VolumeUnderPlane)
{
    eConvexHullShape hull(nullptr);
    ASSERT_TRUE(Make(hull, Cube()));
    mOCS frame = mOCS::Identity();
    // Puts the cube between z = 9.5 and z = 10.5, the range against which the plane levels below
    // are chosen.
    frame.position = mVec3(3, 4, 10);
    struct Case {
        float level;
        float volume;
        mVec3 centre;
        int triangles;
    };
    // With nothing submerged, the centre falls back to the frame position. At level 11 the six
    // quads give two triangles each, 12 in all. At level 10 the part from 9.5 to 10 is under, half
    // the volume with its centre at 9.75; the -1 there asks only for some triangles, not an exact
    // number.
    Case const cases[] = {
        {9.0f, 0.0f, {3, 4, 10}, 0},      // below every vertex
        {11.0f, 1.0f, {3, 4, 10}, 12},    // above: every face to the drag
        {10.0f, 0.5f, {3, 4, 9.75f}, -1}, // cut at half height
    };
    for (Case const& c : cases) {
        auto pDrag = std::make_unique<eDragAreaUtil>();
        pDrag->triangleCount = 0;
        pDrag->extraArea = 0;
        float volume = -1;
        mVec3 centre(0, 0, 0);
        hull.GetVolumeUnderPlane(pDrag.get(), mPlane{{0, 0, 1}, c.level}, frame, &volume, &centre);
        EXPECT_NEAR(volume, c.volume, 1e-5f) << c.level;
        EXPECT_TRUE(VecNear(centre, c.centre, 1e-4f)) << c.level << " " << centre;
        if (c.triangles >= 0) {
            EXPECT_EQ(pDrag->triangleCount, c.triangles) << c.level;
        } else {
            EXPECT_GT(pDrag->triangleCount, 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Casts and contacts

TEST(eConvexHullShapeTest, RayTakesTheNearerFaceAndAMissLeavesTheFloatMaximum)
{
    eConvexHullShape hull(nullptr);
    ASSERT_TRUE(Make(hull, Cube()));
    eCollisionInfo const info;
    // The sevens are markers: a miss has to leave point and normal alone while still setting the
    // distance to FLT_MAX. Callers therefore can't use the distance output to keep an earlier,
    // nearer hit.
    mVec3 point(7, 7, 7), normal(7, 7, 7);
    float distance = 0;
    EXPECT_FALSE(hull.CastRay(mRay{{5, 5, 5}, {0, 0, -1}, 20}, info, &point, &normal, &distance));
    EXPECT_EQ(distance, FLT_MAX);
    EXPECT_TRUE(VecNear(point, mVec3(7, 7, 7)));

    // Through the cube: the top is hit first, the bottom is a back face.
    EXPECT_TRUE(hull.CastRay(mRay{{0.1f, 0.2f, 3}, {0, 0, -1}, 20}, info, &point, &normal, &distance));
    EXPECT_FLOAT_EQ(distance, 2.5f);
    EXPECT_TRUE(VecNear(normal, mVec3(0, 0, 1)));
    EXPECT_TRUE(VecNear(point, mVec3(0.1f, 0.2f, 0.5f)));

    mSphere const sphere(mVec3(0, 0, 3), 0.5f);
    float t = 0;
    // The sphere starts at z = 3 and meets the top face, at 0.5, when its centre is at 0.5 + 0.5 =
    // 1, after moving 2. The point returned is that centre position, not the spot touched on the
    // face.
    EXPECT_TRUE(hull.CastSphere(sphere, mCollideInfo{{0, 0, 3}, {0, 0, -3}, {0, 0, -1}, 6}, info, &point, &normal, &t));
    EXPECT_NEAR(t, 2.0f, 1e-4f);
    EXPECT_TRUE(VecNear(point, mVec3(0, 0, 1), 1e-4f));
    EXPECT_FALSE(hull.CastSphere(sphere, mCollideInfo{{0, 0, 3}, {0, 0, 9}, {0, 0, 1}, 6}, info, &point, &normal, &t));
    EXPECT_EQ(t, FLT_MAX);
}

TEST(eConvexHullShapeTest, EmbeddedSpheresGiveOnlyTheDeepestContact)
{
    eConvexHullShape hull(nullptr);
    ASSERT_TRUE(Make(hull, Cube()));
    auto pCollector = std::make_unique<eContactCollector>();
    pCollector->Clear();
    pCollector->toWorld = mOCS::Identity();
    // Spheres are given in shape space and contacts come out in world space. The shift of 5 tells
    // the two apart: the top face at 0.5 is reported at 5.5.
    pCollector->toWorld.position = mVec3(0, 0, 5);
    // Three spheres over the top face, sunk 0.1, 0.3 and 0.2 into it.
    mSphere const spheres[3] = {{mVec3(-0.2f, 0, 0.9f), 0.5f}, {mVec3(0, 0, 0.7f), 0.5f}, {mVec3(0.2f, 0, 0.8f), 0.5f}};
    eCollisionInfo const info;
    ASSERT_TRUE(hull.GetEmbedContacts(3, spheres, info, pCollector.get()));
    ASSERT_EQ(pCollector->count[eContactCollector::kEmbedded], 1);
    eContact const& c = pCollector->contacts[eContactCollector::kEmbedded][0];
    // The middle sphere's lowest point is at 0.7 - 0.5 = 0.2, which is 0.3 below the top face. The
    // others reach down to 0.4 and 0.3, so they are shallower and are dropped.
    EXPECT_NEAR(c.distance, 0.3f, 1e-4f);
    EXPECT_TRUE(VecNear(c.normal, mVec3(0, 0, 1), 1e-4f));
    EXPECT_NEAR(c.position.z, 5.5f, 1e-4f);
    EXPECT_EQ(c.triColPos, 0u);

    mSphere const apart[1] = {{mVec3(0, 0, 3), 0.5f}};
    EXPECT_FALSE(hull.GetEmbedContacts(1, apart, info, pCollector.get()));
}

TEST(eConvexHullShapeTest, SweptSpheresHitTheFaceTriangles)
{
    eConvexHullShape hull(nullptr);
    ASSERT_TRUE(Make(hull, Cube()));
    auto pCollector = std::make_unique<eContactCollector>();
    pCollector->Clear();
    pCollector->toWorld = mOCS::Identity();
    pCollector->dir = mVec3(0, 0, -1);
    pCollector->length = 4;
    // The first lands inside one fan triangle of the top, off its diagonal.
    mSphere const spheres[2] = {{mVec3(0.2f, -0.1f, 3), 0.25f}, {mVec3(5, 5, 3), 0.25f}};
    mCollideInfo const moves[2] = {{{0.2f, -0.1f, 3}, {0.2f, -0.1f, -1}, {0, 0, -1}, 4},
                                   {{5, 5, 3}, {5, 5, -1}, {0, 0, -1}, 4}};
    eCollisionInfo const info;
    ASSERT_TRUE(hull.GetSweptContacts(2, spheres, moves, info, pCollector.get()));
    ASSERT_EQ(pCollector->count[eContactCollector::kSwept], 1);
    eContact const& c = pCollector->contacts[eContactCollector::kSwept][0];
    // The sphere's underside starts at 3 - 0.25 = 2.75 and the top face is at 0.5, which leaves
    // 2.25 to travel.
    EXPECT_NEAR(c.distance, 2.25f, 1e-4f);
    EXPECT_TRUE(VecNear(c.normal, mVec3(0, 0, 1)));
    EXPECT_EQ(c.triColPos, static_cast<uint32_t>(mTriangle::kFace));
    EXPECT_FALSE(hull.GetSweptContacts(1, spheres + 1, moves + 1, info, pCollector.get()));
}

// ---------------------------------------------------------------------------
// File block

// A hull block's fields as stored, records and all.
struct HullFields {
    std::vector<mVec3> vertices, normals, directions;
    std::vector<uint8_t> indices;
    // In stored order: first index, vertex count, normal index, negated flag. The damage cases
    // below address these by position.
    std::vector<std::array<uint8_t, 4>> faces;
    // The two vertex indices, then the direction index.
    std::vector<std::array<uint8_t, 3>> edges;
};

HullFields FieldsOf(eConvexHullShape const& hull)
{
    HullFields f;
    auto vectors = [](cArray<mVec3> const& a) { return std::vector<mVec3>(a.GetData(), a.GetData() + a.GetSize()); };
    f.vertices = vectors(hull.m_vertices);
    f.normals = vectors(hull.m_faceNormals);
    f.directions = vectors(hull.m_edgeDirections);
    f.indices.assign(hull.m_faceIndices.GetData(), hull.m_faceIndices.GetData() + hull.m_faceIndices.GetSize());
    for (int i = 0; i < hull.GetFaceCount(); ++i) {
        eConvexHullFace const& r = hull.GetFaces()[i];
        f.faces.push_back({r.first, r.count, r.normal, r.negated});
    }
    for (int i = 0; i < hull.GetEdgeCount(); ++i) {
        eConvexHullEdge const& r = hull.GetEdges()[i];
        f.edges.push_back({r.a, r.b, r.direction});
    }
    return f;
}

HullFields CubeFields()
{
    eConvexHullShape cube(nullptr);
    // EXPECT rather than ASSERT, because a fatal googletest assertion returns without a value and
    // so can't be used in a function that returns one.
    EXPECT_TRUE(Make(cube, Cube()));
    return FieldsOf(cube);
}

// The hull's block at nStart, spelled out field by field; it returns the
// position after it.
uint32_t HullBlock(BigEndianBytes& b, uint32_t nStart, HullFields const& f, uint32_t nVersion = 1)
{
    auto count = [](auto const& v) { return static_cast<uint32_t>(v.size()); };
    // Six lists, each with a 4-byte count in front. For the cube they take 100 + 40 + 40 + 28 + 28
    // + 40 = 276 bytes after the base shape's part. The sizes come from the lists as passed in, so
    // a damaged list still gets a block whose end is right.
    uint32_t const nContent = kShapeBlockSize + 4 + 12 * count(f.vertices) + 4 + 12 * count(f.normals) + 4 +
        12 * count(f.directions) + 4 + count(f.indices) + 4 + 4 * count(f.faces) + 4 + 3 * count(f.edges);
    // Rounded up to a multiple of 4 to agree with the Pad4() call below. If the two disagreed, the
    // end position given to BlockBegin() would not match the bytes written.
    uint32_t const nEnd = nStart + 12 + ((nContent + 3) & ~3u);
    b.BlockBegin(nEnd, nVersion);
    ShapeBlock(b, nStart + 12);
    for (auto const* pList : {&f.vertices, &f.normals, &f.directions}) {
        b.U32(count(*pList));
        // Coordinates are written as bit patterns, so a NaN or an infinity placed by a damage case
        // reaches the reader unchanged.
        for (mVec3 const& v : *pList)
            b.U32(Bits(v.x)).U32(Bits(v.y)).U32(Bits(v.z));
    }
    b.U32(count(f.indices));
    for (uint8_t i : f.indices)
        b.U8(i);
    b.U32(count(f.faces));
    for (auto const& r : f.faces)
        b.U8(r[0]).U8(r[1]).U8(r[2]).U8(r[3]);
    b.U32(count(f.edges));
    for (auto const& r : f.edges)
        b.U8(r[0]).U8(r[1]).U8(r[2]);
    b.Pad4().BlockEnd();
    return nEnd + 4;
}

// A separate suite name is needed because googletest doesn't allow TEST and TEST_F to be mixed
// under one name.
class eConvexHullShapeFileTest : public ShapeFileTest {};

TEST_F(eConvexHullShapeFileTest, BlockLayoutAndRoundTrip)
{
    eConvexHullShape cube(nullptr);
    ASSERT_TRUE(Make(cube, Cube()));
    PlaceAsShapeBlock(cube);
    BigEndianBytes expected;
    expected.FileHeader();
    HullBlock(expected, 8, FieldsOf(cube));
    EXPECT_TRUE(WritesAs(cube, expected));

    eConvexHullShape again(nullptr);
    // Reading into a filled hull, with its volume already computed, shows that the read replaces
    // everything. The prism's volume of 5.878 would stand out against the cube's 1.
    ASSERT_TRUE(again.MakeCylinder(1, 1));
    (void)again.GetVolume();
    ASSERT_TRUE(ReadFrom(again, expected));
    EXPECT_EQ(again.GetFaceCount(), 6);
    EXPECT_EQ(again.GetEdgeCount(), 12);
    EXPECT_EQ(again.m_faceNormals.GetSize(), 3);
    EXPECT_NEAR(again.GetRadius(), std::sqrt(0.75f), 1e-6f);
    EXPECT_FLOAT_EQ(again.GetMinAxis(), 0.49f);
    // The cached volume went with the old geometry.
    EXPECT_NEAR(again.GetVolume(), 1.0f, 1e-5f);
    EXPECT_EQ(Indices(LocalSupport(again, {0, 0, 1})), (std::vector<int>{0, 3, 2, 1}));
}

// Hull blocks are outside input: each damaged one fails the read, leaves
// the hull empty rather than half built, and the block after it reads.
TEST_F(eConvexHullShapeFileTest, DamagedHullsFailAndLeaveNoHalfBuiltHull)
{
    // Being constexpr, it can be read inside a lambda without a capture. The lambdas below have to
    // stay free of captures to convert to the plain function pointer in Case.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        char const* name;
        void (*damage)(HullFields&);
    };
    // Each entry breaks one rule of a cube that is otherwise valid. A face starting at 22 with 4
    // vertices would end at 26, past the 24 indices. A count of 8 on face 1 still ends at 12, but
    // the sizes then add up to 28. Face 2 has to start at 8, where face 1 ends, so 6 overlaps it.
    // In the last entry the coordinates are finite, yet squaring 3e38 overflows a float.
    Case const cases[] = {
        {"no vertex", [](HullFields& f) { f.vertices.clear(); }},
        {"65 vertices", [](HullFields& f) { f.vertices.resize(65, mVec3(0, 0, 0)); }},
        {"no face", [](HullFields& f) { f.faces.clear(); }},
        {"257 faces", [](HullFields& f) { f.faces.resize(257, f.faces[0]); }},
        {"a face of 2 vertices", [](HullFields& f) { f.faces[1][1] = 2; }},
        {"a face past the index list", [](HullFields& f) { f.faces[5][0] = 22; }},
        {"a face of more vertices than the hull", [](HullFields& f) { f.faces[0][1] = 9; }},
        // Found by the shape block target: faces within the list one by one
        // whose sizes together run past it, so that the drag of a submerged
        // hull, which walks the faces by their sizes, read beyond the list.
        {"faces not laid out face after face", [](HullFields& f) { f.faces[1][1] = 8; }},
        {"a face starting before the one ahead of it ends", [](HullFields& f) { f.faces[2][0] = 6; }},
        {"a face vertex out of range", [](HullFields& f) { f.indices[3] = 8; }},
        {"a normal index out of range", [](HullFields& f) { f.faces[2][2] = 3; }},
        {"an edge vertex out of range", [](HullFields& f) { f.edges[11][1] = 8; }},
        {"a direction index out of range", [](HullFields& f) { f.edges[0][2] = 3; }},
        {"a vertex not a number", [](HullFields& f) { f.vertices[4].y = kNaN; }},
        {"an infinite vertex", [](HullFields& f) { f.vertices[7].z = -std::numeric_limits<float>::infinity(); }},
        {"a vertex past any float distance", [](HullFields& f) { f.vertices[0] = mVec3(3e38f, 3e38f, 0); }},
    };
    for (Case const& c : cases) {
        // Built afresh for every case, so that damage from one does not carry into the next.
        HullFields fields = CubeFields();
        c.damage(fields);
        BigEndianBytes bytes;
        bytes.FileHeader();
        uint32_t const nNext = HullBlock(bytes, 8, fields);
        HullBlock(bytes, nNext, CubeFields());
        m_disc.PutFile("two.bin", bytes.Get());

        cFile file;
        ASSERT_TRUE(file.Open("two.bin"));
        // Starts as a prism, so the empty lists checked below are the work of the failed read and
        // not simply the initial state.
        eConvexHullShape hull(nullptr);
        ASSERT_TRUE(hull.MakeCylinder(1, 1));
        EXPECT_FALSE(hull.Read(file, TestRecordPool())) << c.name;
        // Even after a failure the file stands at the end of the block. The second read relies on
        // that to find the next hull.
        EXPECT_EQ(file.GetCurrentPos(), nNext) << c.name;
        EXPECT_EQ(hull.m_vertices.GetSize(), 0) << c.name;
        EXPECT_EQ(hull.GetFaceCount(), 0) << c.name;
        EXPECT_EQ(hull.GetEdgeCount(), 0) << c.name;
        // A hull without geometry reports a radius of -1.
        EXPECT_EQ(hull.GetRadius(), -1.0f) << c.name;
        EXPECT_TRUE(hull.Read(file, TestRecordPool())) << c.name;
        EXPECT_EQ(hull.GetFaceCount(), 6) << c.name;
        file.Close(false);
    }
}

TEST_F(eConvexHullShapeFileTest, RefusedVersionKeepsTheHullAndAPoolWithoutRoomFails)
{
    BigEndianBytes v2;
    v2.FileHeader();
    HullBlock(v2, 8, CubeFields(), 2);
    eConvexHullShape hull(nullptr);
    ASSERT_TRUE(hull.MakeCylinder(1, 1));
    // Unlike damaged content, an unknown version is refused before the hull is touched, so the
    // prism's 12 faces remain.
    EXPECT_FALSE(ReadFrom(hull, v2));
    EXPECT_EQ(hull.GetFaceCount(), 12);
    EXPECT_NEAR(hull.GetRadius(), std::sqrt(2.0f), 1e-3f);

    BigEndianBytes sound;
    sound.FileHeader();
    HullBlock(sound, 8, CubeFields());
    // The records come from the pool given to the read: pools from too
    // small for the face records to roomy enough for both. Each read either
    // gives the whole hull or fails with nothing left in the pool.
    int nFailed = 0, nRead = 0;
    for (unsigned int nSize = 8; nSize <= 512; nSize += 4) {
        // Declared before the hull that draws on it, so the hull is destroyed first and can still
        // give its records back to a living pool.
        cDynamicMemPool tiny("eConvexHullShapeTest.tiny", nSize, 0);
        eConvexHullShape inTiny(nullptr);
        if (ReadFrom(inTiny, sound, &tiny)) {
            ++nRead;
            EXPECT_EQ(inTiny.GetEdgeCount(), 12) << nSize;
            continue;
        }
        ++nFailed;
        EXPECT_EQ(inTiny.GetFaceCount(), 0) << nSize;
        EXPECT_EQ(inTiny.m_vertices.GetSize(), 0) << nSize;
        // Checked while the hull is still alive, so the memory must have been released by the
        // failed read itself and not by the destructor.
        EXPECT_EQ(tiny.GetAllocator()->GetUsedSize(), 0u) << nSize;
    }
    // The range of sizes has to produce both outcomes; otherwise one branch of the loop was never
    // exercised.
    EXPECT_GT(nFailed, 0);
    EXPECT_GT(nRead, 0);
}

// Found by the shape block target: a hull refused by its read is empty, and
// the pair tests read feature indices its support never set.
TEST_F(eConvexHullShapeFileTest, RefusedHullTouchesNothing)
{
    HullFields damaged = CubeFields();
    damaged.faces[0][1] = 2;
    BigEndianBytes bytes;
    bytes.FileHeader();
    HullBlock(bytes, 8, damaged);
    eConvexHullShape hull(nullptr);
    ASSERT_FALSE(ReadFrom(hull, bytes));
    ASSERT_TRUE(hull.IsEmpty());

    eSphereShape ball(nullptr);
    ball.SetRadius(0.75f);
    eBoxShape crate(nullptr);
    crate.SetHalfExtents(mVec3(0.5f, 0.5f, 0.5f));
    eCylinderShape drum(nullptr);
    ASSERT_TRUE(drum.Set(0.5f, 0.5f));
    eConvexHullShape never(nullptr);
    mOCS near = mOCS::Identity();
    // A small offset that keeps the centres well within reach of each other, so only the hull's
    // emptiness can explain a missing contact.
    near.position = mVec3(0.3f, 0.2f, 0.1f);
    for (eConvexHullShape const* pHull : {&hull, &never}) {
        // The list type is spelled out because the pointers have different types and no common one
        // would be deduced. The last partner is the refused hull itself, which covers empty
        // against empty.
        for (eShape const* pPartner : std::initializer_list<eShape const*>{&ball, &crate, &drum, &hull}) {
            // Each side's Collide() is asked in turn, with the frames swapped to match, since each
            // shape does its own dispatch.
            for (bool bHullFirst : {true, false}) {
                auto pInfo = std::make_unique<eCollisionContactInfo>();
                *pInfo = eCollisionContactInfo{};
                bool const bTouch = bHullFirst
                    ? pHull->Collide(pPartner, 0, 0, mOCS::Identity(), near, pInfo.get())
                    : pPartner->Collide(static_cast<eShape const*>(pHull), 0, 0, near, mOCS::Identity(), pInfo.get());
                EXPECT_FALSE(bTouch);
                EXPECT_EQ(pInfo->count, 0);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Copies

TEST(eConvexHullShapeTest, CopyOwnsItsOwnRecords)
{
    cMemPool* pPool = TestRecordPool();
    // Taken before either hull exists. The inner scope destroys both before the final comparison,
    // so records that were not returned would show as a difference.
    unsigned int const nUsed = pPool->GetAllocator()->GetUsedSize();
    {
        auto pSource = Own(new (pPool) eConvexHullShape(nullptr));
        ASSERT_TRUE(pSource->MakeCylinder(2, 1));
        (void)pSource->GetVolume();
        auto pCopy = Own(new (pPool) eConvexHullShape(nullptr));
        pCopy->AssignCopy(pSource.get());
        EXPECT_NE(pCopy->GetFaces(), pSource->GetFaces());
        EXPECT_NE(pCopy->GetEdges(), pSource->GetEdges());
        // The source goes first. A copy that shared its records would from here on be reading
        // released memory.
        pSource.reset();
        ASSERT_EQ(pCopy->GetFaceCount(), 12);
        // The last of the 30 edges ends at the last of the 20 vertices, so the copy reached the
        // end of the edge list.
        EXPECT_EQ(pCopy->GetEdges()[29].b, 19);
        // The unit decagon's area, 5.878 / 2, times 4 for the doubled radius and times 2 for the
        // full height: about 23.5.
        EXPECT_NEAR(pCopy->GetVolume(), 4.0f * 5.878f / 2.0f * 2.0f, 1e-2f);
        EXPECT_NEAR(pCopy->GetRadius(), std::sqrt(5.0f), 1e-3f);
    }
    EXPECT_EQ(pPool->GetAllocator()->GetUsedSize(), nUsed);
}

} // namespace
