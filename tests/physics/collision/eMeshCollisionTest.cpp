#include "physics/collision/eCollision.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eSoupCollision.h"

#include "tests/fixtures/MathApprox.h"
#include "tests/physics/collision/ConvexFixtures.h"
#include "tests/physics/collision/MeshFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

namespace {

eCollisionContactInfo Empty()
{
    eCollisionContactInfo info{};
    info.separatingAxis = mVec3(0, 0, 0);
    return info;
}

// A mesh of the triangles in one list.
struct Mesh : eMeshShape {
    explicit Mesh(std::vector<MeshTri> const& tris, std::vector<uint16_t> const& flags = {}) : eMeshShape(nullptr)
    {
        BuildMesh(*this, tris, flags);
    }
};

// The triangle (0, 0, 0), (2, 0, 0), (0, 2, 0), facing +Z.
std::vector<MeshTri> Corner() { return {MeshTri{mVec3(0, 0, 0), mVec3(2, 0, 0), mVec3(0, 2, 0)}}; }

// The dedicated driver of the shape's class.
bool Driver(eShape const* pShape, eMeshShape const& mesh, mOCS const& frame, mOCS const& meshFrame,
            eCollisionContactInfo* pInfo)
{
    if (pShape->IsA(eSphereShape::Type()))
        return eCollision::SphereMesh(static_cast<eSphereShape const*>(pShape), &mesh, 0, frame, meshFrame, pInfo);
    if (pShape->IsA(eBoxShape::Type()))
        return eCollision::BoxMesh(static_cast<eBoxShape const*>(pShape), &mesh, 0, frame, meshFrame, pInfo);
    if (pShape->IsA(eCapsuleShape::Type()))
        return eCollision::CapsuleMesh(static_cast<eCapsuleShape const*>(pShape), &mesh, 0, frame, meshFrame, pInfo);
    return eCollision::ConvexHullMesh(static_cast<eConvexHullShape const*>(pShape), &mesh, 0, frame, meshFrame, pInfo);
}

} // namespace

// ---------------------------------------------------------------------------
// Triangle tests

// Seeded random placements of each shape against a triangle: the shape's
// own triangle test and the generic test through ShapeMesh agree on
// overlap, away from touching; both normals point from the shape toward
// the triangle.
TEST(eTriangleTests, DedicatedAndGenericAgreeOnRandomPlacements)
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> unit(-1, 1);
    Sphere const sphere(0.6f);
    Box const box(0.5f, 0.3f, 0.7f);
    Capsule const capsule(0.3f, 0.8f);
    BoxHull const hull(mVec3(0.4f, 0.6f, 0.3f));
    eShape const* shapes[4] = {&sphere, &box, &capsule, &hull};
    char const* names[4] = {"sphere", "box", "capsule", "hull"};
    int overlaps[4] = {}, misses[4] = {};
    for (int trial = 0; trial < 4000; ++trial) {
        int const kind = trial % 4;
        SCOPED_TRACE(testing::Message() << names[kind] << " trial " << trial);
        mVec3 const a = DrawnVec3([&] { return unit(rng); });
        mVec3 const b = DrawnVec3([&] { return unit(rng); });
        mVec3 const c = DrawnVec3([&] { return unit(rng); });
        MeshTri tri{mVec3(a.x, a.y, 0.3f * a.z), mVec3(2 + b.x, b.y, 0.3f * b.z), mVec3(c.x, 2 + c.y, 0.3f * c.z)};
        Mesh const mesh({tri});
        mOCS const meshFrame = RandomFrame(rng, 3.0f);
        mOCS local = RandomFrame(rng, 1.0f);
        local.position.AddScaled(mVec3(0.6f, 0.6f, 0.4f), 1.0f);
        mOCS frame;
        frame.Xform(local, meshFrame);

        eCollisionContactInfo dedicated = Empty(), generic = Empty();
        bool const bDedicated = Driver(shapes[kind], mesh, frame, meshFrame, &dedicated);
        bool const bGeneric = eCollision::ShapeMesh(shapes[kind], &mesh, 0, frame, meshFrame, &generic);
        if (bDedicated && dedicated.contacts[0].depth < 2e-3f)
            continue;
        if (bGeneric && generic.contacts[0].depth < 2e-3f)
            continue;
        ASSERT_EQ(bDedicated, bGeneric);
        if (!bDedicated) {
            ++misses[kind];
            continue;
        }
        ++overlaps[kind];
        // The polytope search ends near, not on, a rounded surface.
        EXPECT_TRUE(VecNear(generic.contacts[0].normal, dedicated.contacts[0].normal, 0.05f));
        EXPECT_NEAR(generic.contacts[0].depth, dedicated.contacts[0].depth, 0.025f);
    }
    for (int kind = 0; kind < 4; ++kind) {
        EXPECT_GT(overlaps[kind], 50) << names[kind];
        EXPECT_GT(misses[kind], 50) << names[kind];
    }
}

// A vertex of the triangle next to the middle of a capsule that clears it:
// only the perpendicular from the segment toward the vertex separates them
// (the generic test agrees).
TEST(eTriangleTests, CapsulePassingAVertexIsApart)
{
    // Standing in the plane y = 0, facing +Y, its apex at the origin.
    mVec3 const v[3] = {mVec3(0, 0, 0), mVec3(-1, 0, -3), mVec3(1, 0, -3)};
    mPlane const plane{mVec3(0, 1, 0), 0};
    Capsule const capsule(0.5f, 5);
    eTriangleShape triangle(nullptr);
    for (int k = 0; k < 3; ++k)
        triangle.m_vertices[k] = v[k];
    // Lying across the apex, tilted; its axis passes 0.3 in front and 0.5
    // above the apex (0.58 away), then 0.4 from it.
    mVec3 tilt(1, 0, 0.4f);
    tilt.Normalize();
    for (float const scale : {1.0f, 0.69f}) {
        SCOPED_TRACE(scale);
        mOCS relative = mOCS::Identity();
        relative.up = tilt;
        relative.right = mVec3(-tilt.z, 0, tilt.x);
        relative.forward.Cross(relative.up, relative.right);
        relative.position = mVec3(0, 0.3f * scale, 0.5f * scale);
        mVec3 ends[2];
        ends[0].AddScaled(relative.position, relative.up, 5);
        ends[1].AddScaled(relative.position, relative.up, -5);
        eCollisionContactInfo info = Empty();
        float depth = FLT_MAX;
        mVec3 normal, edges[3];
        bool const bApart = !eCollision::GJK(&triangle, &capsule, mOCS::Identity(), relative, false, 100, nullptr,
                                             nullptr, nullptr, nullptr);
        EXPECT_EQ(bApart, scale == 1.0f);
        EXPECT_EQ(eCollision::CapsuleTriangle(v, edges, plane, capsule, relative, ends, &depth, &normal, &info),
                  !bApart);
        EXPECT_EQ(info.separated, bApart);
        // The edge directions are written: edge i = vertex i - vertex i+1.
        mVec3 e0(1, 0, 3);
        e0.Normalize();
        EXPECT_TRUE(VecNear(edges[0], e0));
    }
}

// ---------------------------------------------------------------------------
// Mesh drivers

// One-sided triangles: a sphere centred on the plane is tested, one whose
// centre lies a hair behind it is not.
TEST(eMeshDrivers, CentreOnThePlaneIsTestedBehindIsNot)
{
    Mesh const mesh(Corner());
    Sphere const sphere(0.5f);
    eCollisionContactInfo info = Empty();
    ASSERT_TRUE(eCollision::SphereMesh(&sphere, &mesh, 0, At(0.5f, 0.5f, 0), mOCS::Identity(), &info));
    ASSERT_EQ(info.count, 1);
    EXPECT_NEAR(info.contacts[0].depth, 0.5f, 1e-5f);
    info = Empty();
    EXPECT_FALSE(eCollision::SphereMesh(&sphere, &mesh, 0, At(0.5f, 0.5f, -1e-4f), mOCS::Identity(), &info));
    EXPECT_EQ(info.count, 0);
}

// A sphere beside edge 0 (vertices 0 and 1) touches the edge alone: the
// contact is there while the edge's flag is set and not when it is clear.
TEST(eMeshDrivers, ClearedEdgeFlagGivesNoEdgeContact)
{
    Sphere const sphere(0.5f);
    mOCS const beside = At(1, -0.3f, 0);
    Mesh const flagged(Corner(), {0x3F});
    eCollisionContactInfo info = Empty();
    ASSERT_TRUE(eCollision::SphereMesh(&sphere, &flagged, 0, beside, mOCS::Identity(), &info));
    ASSERT_EQ(info.count, 1);
    EXPECT_TRUE(VecNear(info.contacts[0].normal, mVec3(0, 1, 0)));
    EXPECT_NEAR(info.contacts[0].depth, 0.2f, 1e-5f);
    EXPECT_TRUE(VecNear(info.contacts[0].pointB, mVec3(1, 0, 0)));

    Mesh const cleared(Corner(), {0x3E});
    info = Empty();
    EXPECT_FALSE(eCollision::SphereMesh(&sphere, &cleared, 0, beside, mOCS::Identity(), &info));
    EXPECT_EQ(info.count, 0);
}

// The mesh placed by a turned and moved frame: contacts come out in the
// world, normals from the shape toward the mesh, each keyed by its
// triangle's position in the list.
TEST(eMeshDrivers, ContactsAreInTheWorldAndKeyedByTriangle)
{
    std::vector<MeshTri> tris = FloorGrid(1, 3, 2.0f); // x from -3 to 3, two triangles a cell
    Mesh const mesh(tris);
    mOCS const meshFrame = Turned(mVec3(1, 0, 0), 90, mVec3(5, 0, 0));
    // Into the floor: its -Z, in the world.
    mVec3 down;
    down.XformVec(mVec3(0, 0, -1), meshFrame);
    ASSERT_NEAR(std::fabs(down.y), 1.0f, 1e-6f);
    Sphere const sphere(0.5f);
    // Over the middle cell's first triangle (index 2), 0.4 in front of it.
    mVec3 local(0.6f, -0.6f, 0.4f), world;
    world.Xform(local, meshFrame);
    eCollisionContactInfo info = Empty();
    ASSERT_TRUE(eCollision::SphereMesh(&sphere, &mesh, 0, At(world.x, world.y, world.z), meshFrame, &info));
    ASSERT_EQ(info.count, 1);
    EXPECT_EQ(info.contacts[0].partKey, 2);
    EXPECT_TRUE(VecNear(info.contacts[0].normal, down, 1e-5f));
    EXPECT_NEAR(info.contacts[0].depth, 0.1f, 1e-5f);
    mVec3 onFloor;
    onFloor.Xform(mVec3(0.6f, -0.6f, 0), meshFrame);
    EXPECT_TRUE(VecNear(info.contacts[0].pointB, onFloor, 1e-5f));

    // The same through the shapes' dispatch, both ways round.
    info = Empty();
    ASSERT_TRUE(
        sphere.Collide(static_cast<eShape const*>(&mesh), 0, 0, At(world.x, world.y, world.z), meshFrame, &info));
    EXPECT_TRUE(VecNear(info.contacts[0].normal, down, 1e-5f));
    info = Empty();
    ASSERT_TRUE(
        mesh.Collide(static_cast<eShape const*>(&sphere), 0, 0, meshFrame, At(world.x, world.y, world.z), &info));
    EXPECT_TRUE(VecNear(info.contacts[0].normal, mVec3(-down.x, -down.y, -down.z), 1e-5f));
}

TEST(eMeshDrivers, BoxAndCapsuleRestOnTheFloor)
{
    Mesh const mesh(FloorGrid(2, 2, 2.0f));
    Box const box(0.5f, 0.5f, 0.5f);
    eCollisionContactInfo info = Empty();
    ASSERT_TRUE(eCollision::BoxMesh(&box, &mesh, 0, At(0.3f, 0.2f, 0.45f), mOCS::Identity(), &info));
    ASSERT_GE(info.count, 4);
    for (int i = 0; i < info.count; ++i) {
        EXPECT_TRUE(VecNear(info.contacts[i].normal, mVec3(0, 0, -1)));
        EXPECT_NEAR(info.contacts[i].depth, 0.05f, 1e-5f);
        // The box's face and the triangle meet with their kinds exchanged:
        // the first point lies on the triangle, the second on the box.
        EXPECT_NEAR(info.contacts[i].pointA.z, 0.0f, 1e-5f);
        EXPECT_NEAR(info.contacts[i].pointB.z, -0.05f, 1e-5f);
        EXPECT_LE(std::fabs(info.contacts[i].pointB.x - 0.3f), 0.5f + 1e-5f);
    }

    Capsule const capsule(0.25f, 0.5f);
    info = Empty();
    // Lying along X, sunk 0.05.
    ASSERT_TRUE(eCollision::CapsuleMesh(&capsule, &mesh, 0, Turned(mVec3(0, 1, 0), 90, mVec3(0.1f, 0.3f, 0.2f)),
                                        mOCS::Identity(), &info));
    ASSERT_GE(info.count, 1);
    for (int i = 0; i < info.count; ++i) {
        EXPECT_TRUE(VecNear(info.contacts[i].normal, mVec3(0, 0, -1)));
        EXPECT_NEAR(info.contacts[i].depth, 0.05f, 1e-5f);
    }
}

// The caller's info is only appended to: a full one takes nothing more but
// the result is still true; a list whose box misses the shape's leaves it
// as it was; a separated triangle leaves its axis even when another of the
// list touches.
TEST(eMeshDrivers, TheCallersInfo)
{
    Mesh const mesh(Corner());
    Sphere const sphere(0.5f);
    eCollisionContactInfo info = Empty();
    info.count = 32;
    EXPECT_TRUE(eCollision::SphereMesh(&sphere, &mesh, 0, At(0.5f, 0.5f, 0.2f), mOCS::Identity(), &info));
    EXPECT_EQ(info.count, 32);

    info = Empty();
    info.separated = true;
    info.separatingAxis = mVec3(0, 1, 0);
    Box const box(0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(eCollision::BoxMesh(&box, &mesh, 0, At(0.5f, 0.5f, 0.6f), mOCS::Identity(), &info));
    EXPECT_TRUE(info.separated);
    EXPECT_TRUE(VecNear(info.separatingAxis, mVec3(0, 1, 0)));
    EXPECT_EQ(info.count, 0);
    // A list that does not exist.
    EXPECT_FALSE(eCollision::BoxMesh(&box, &mesh, 1, At(0.5f, 0.5f, 0.2f), mOCS::Identity(), &info));

    // The second triangle's box meets the sphere's but a vertex axis parts
    // them; the first touches.
    std::vector<MeshTri> tris = Corner();
    tris.push_back(MeshTri{mVec3(1.5f, 1.5f, 0), mVec3(3, 1.5f, 0), mVec3(3, 3, 0)});
    Mesh const two(tris);
    Sphere const ball(0.5f);
    info = Empty();
    ASSERT_TRUE(eCollision::SphereMesh(&ball, &two, 0, At(1.1f, 1.1f, 0), mOCS::Identity(), &info));
    EXPECT_EQ(info.count, 1);
    EXPECT_EQ(info.contacts[0].partKey, 0);
    EXPECT_TRUE(info.separated);
}

// Shapes without a triangle test of their own go to the generic test: the
// cylinder, and hulls with F + 3E + 1 > 24; an empty hull touches nothing.
TEST(eMeshDrivers, CylinderAndManyFeatureHullsUseTheGenericTest)
{
    Mesh const mesh(FloorGrid(2, 2, 2.0f));
    Cylinder const cylinder(0.5f, 0.5f);
    eCollisionContactInfo viaDispatch = Empty(), generic = Empty();
    mOCS const standing = At(0.2f, 0.3f, 0.45f);
    ASSERT_TRUE(cylinder.Collide(static_cast<eShape const*>(&mesh), 0, 0, standing, mOCS::Identity(), &viaDispatch));
    ASSERT_TRUE(eCollision::ShapeMesh(&cylinder, &mesh, 0, standing, mOCS::Identity(), &generic));
    ASSERT_EQ(viaDispatch.count, generic.count);
    EXPECT_TRUE(VecNear(viaDispatch.contacts[0].normal, mVec3(0, 0, -1), 1e-3f));
    EXPECT_NEAR(viaDispatch.contacts[0].depth, 0.05f, 1e-3f);

    Prism const prism(0.5f, 0.5f); // 6 face and 6 edge directions: 25 axes
    eCollisionContactInfo hull = Empty();
    generic = Empty();
    ASSERT_TRUE(eCollision::ConvexHullMesh(&prism, &mesh, 0, standing, mOCS::Identity(), &hull));
    ASSERT_TRUE(eCollision::ShapeMesh(&prism, &mesh, 0, standing, mOCS::Identity(), &generic));
    ASSERT_EQ(hull.count, generic.count);
    for (int i = 0; i < hull.count; ++i)
        EXPECT_TRUE(VecNear(hull.contacts[i].pointA, generic.contacts[i].pointA));

    eConvexHullShape const empty(nullptr);
    hull = Empty();
    EXPECT_FALSE(eCollision::ConvexHullMesh(&empty, &mesh, 0, standing, mOCS::Identity(), &hull));
    EXPECT_FALSE(mesh.Collide(static_cast<eShape const*>(&empty), 0, 0, mOCS::Identity(), standing, &hull));
    EXPECT_EQ(hull.count, 0);
}
