#pragma once
// The pieces the tests of convex shapes against triangle soups (mesh
// triangle lists, heightmap tiles) are built from. Everything runs in the
// soup's own frame: the convex shape is placed there by its relative frame,
// and the contacts go to the world by the soup's frame.
//
// Per piece a driver computes the relative frame, the shape's box and the
// shape-side data of its triangle test once (eSoupSphereTest and its
// siblings), then hands every triangle of the piece to eCollideTriangles
// (the shape's own separating-axis test) or eCollideTrianglesGeneric (GJK
// and EPA against a temporary triangle shape). Triangles are one-sided: a
// shape whose centre lies behind a triangle's plane skips it. Each contact
// carries the triangle's position in its piece as its part key, and is
// appended to the caller's info while that holds fewer than 32; the result
// is whether the caller's info holds any contact.
#include "math/mBox.h"
#include "math/mOCS.h"
#include "math/mPlane.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eConvexHullShape.h"
#include "physics/collision/eSphereShape.h"
#include "physics/collision/eTriangleShape.h"

#include <cfloat>

// One triangle of a soup as the tests see it, in the soup's frame.
struct eSoupTriangle {
    mVec3 v[3];
    // Unit normal (the front side) and offset.
    mPlane plane;
    // Edge flags in bits 0-2 (edge i from vertex i to vertex i+1).
    unsigned int flags;
};

// The frame of a shape carried into the soup's frame.
inline mOCS eSoupRelativeFrame(mOCS const& shapeFrame, mOCS const& soupFrame)
{
    mOCS relative;
    relative.mBasis::XformInv(shapeFrame, soupFrame);
    relative.position.XformInv(shapeFrame.position, soupFrame);
    return relative;
}

// Whether the two boxes are apart on some axis.
inline bool eSoupBoxesApart(mBox const& a, mBox const& b)
{
    for (int k = 0; k < 3; ++k)
        if (a.max[k] < b.min[k] || b.max[k] < a.min[k])
            return true;
    return false;
}

// The triangle test of each convex kind, with what it needs of the shape
// computed once per piece. Each is called as test(vertices, edge directions
// to write, plane, depth, normal, info) and runs the shape's
// eCollision::...Triangle.
class eSoupSphereTest {
public:
    eSoupSphereTest(eSphereShape const& sphere, mOCS const& relative) : m_sphere(sphere), m_relative(relative) {}
    bool operator()(mVec3 const* pVerts, mVec3* pEdges, mPlane const& plane, float* pDepth, mVec3* pNormal,
                    eCollisionContactInfo* pInfo) const
    {
        return eCollision::SphereTriangle(pVerts, pEdges, plane, m_sphere, m_relative, pDepth, pNormal, pInfo);
    }

private:
    eSphereShape const& m_sphere;
    mOCS const& m_relative;
};

class eSoupBoxTest {
public:
    // The box's interval along each of its own axes: centre . axis -+ the
    // half extent.
    eSoupBoxTest(eBoxShape const& box, mOCS const& relative) : m_box(box), m_relative(relative)
    {
        mVec3 const* rows[3] = {&relative.right, &relative.forward, &relative.up};
        for (int k = 0; k < 3; ++k) {
            float const c = relative.position.Dot(*rows[k]);
            m_min[k] = c - box.m_halfExtents[k];
            m_max[k] = c + box.m_halfExtents[k];
        }
    }
    bool operator()(mVec3 const* pVerts, mVec3* pEdges, mPlane const& plane, float* pDepth, mVec3* pNormal,
                    eCollisionContactInfo* pInfo) const
    {
        return eCollision::BoxTriangle(pVerts, pEdges, plane, m_box, m_relative, m_min, m_max, pDepth, pNormal, pInfo);
    }

private:
    eBoxShape const& m_box;
    mOCS const& m_relative;
    float m_min[3];
    float m_max[3];
};

class eSoupCapsuleTest {
public:
    // The end points: centre + and - the half length along the axis.
    eSoupCapsuleTest(eCapsuleShape const& capsule, mOCS const& relative) : m_capsule(capsule), m_relative(relative)
    {
        m_ends[0].AddScaled(relative.position, relative.up, capsule.m_fHalfLength);
        m_ends[1].AddScaled(relative.position, relative.up, -capsule.m_fHalfLength);
    }
    bool operator()(mVec3 const* pVerts, mVec3* pEdges, mPlane const& plane, float* pDepth, mVec3* pNormal,
                    eCollisionContactInfo* pInfo) const
    {
        return eCollision::CapsuleTriangle(pVerts, pEdges, plane, m_capsule, m_relative, m_ends, pDepth, pNormal,
                                           pInfo);
    }

private:
    eCapsuleShape const& m_capsule;
    mOCS const& m_relative;
    mVec3 m_ends[2];
};

class eSoupHullTest {
public:
    // The most face-normal and edge directions a hull that has a triangle
    // test of its own can have (F + 3E + 1 <= 24).
    static constexpr int kMaxDirections = 24;

    // Whether the hull is tested against triangles by its own test: F + 3E +
    // 1 axes per triangle at most 24; otherwise the generic test serves.
    static bool HasOwnTest(eConvexHullShape const& hull)
    {
        return hull.m_faceNormals.GetSize() + 3 * hull.m_edgeDirections.GetSize() + 1 <= kMaxDirections;
    }

    // The hull's directions turned into the soup's frame (HasOwnTest true).
    eSoupHullTest(eConvexHullShape const& hull, mOCS const& relative) : m_hull(hull), m_relative(relative)
    {
        m_nFaces = hull.m_faceNormals.GetSize();
        m_nEdges = hull.m_edgeDirections.GetSize();
        for (int f = 0; f < m_nFaces; ++f)
            m_faces[f].XformVec(hull.m_faceNormals[f], relative);
        for (int e = 0; e < m_nEdges; ++e)
            m_edges[e].XformVec(hull.m_edgeDirections[e], relative);
    }
    bool operator()(mVec3 const* pVerts, mVec3* pEdges, mPlane const& plane, float* pDepth, mVec3* pNormal,
                    eCollisionContactInfo* pInfo) const
    {
        return eCollision::ConvexHullTriangle(pVerts, pEdges, plane, m_hull, m_relative, m_nFaces, m_nEdges, m_faces,
                                              m_edges, pDepth, pNormal, pInfo);
    }

private:
    eConvexHullShape const& m_hull;
    mOCS const& m_relative;
    int m_nFaces;
    int m_nEdges;
    mVec3 m_faces[kMaxDirections];
    mVec3 m_edges[kMaxDirections];
};

// Appends the contacts of local to the caller's info, each with the part
// key, while the info holds fewer than 32.
inline void eSoupAppendContacts(eCollisionContactInfo const& local, int partKey, eCollisionContactInfo* pInfo)
{
    for (int i = 0; i < local.count && pInfo->count < eCollisionContactInfo::kMaxContacts; ++i) {
        eCollisionContactInfo::Contact& c = pInfo->contacts[pInfo->count++];
        c = local.contacts[i];
        c.partKey = static_cast<uint16_t>(partKey);
    }
}

// Whether the triangle can meet the shape at all: its box meets the shape's
// box and the shape's centre is not behind its plane (on it counts).
inline bool eSoupTriangleFacesShape(eSoupTriangle const& tri, mBox const& shapeBox, mVec3 const& centre)
{
    mVec3 const& a = tri.v[0];
    mVec3 const& b = tri.v[1];
    mVec3 const& c = tri.v[2];
    auto apart = [](float p, float q, float r, float lo, float hi) {
        return (p < lo && q < lo && r < lo) || (p > hi && q > hi && r > hi);
    };
    if (apart(a.x, b.x, c.x, shapeBox.min.x, shapeBox.max.x) || apart(a.y, b.y, c.y, shapeBox.min.y, shapeBox.max.y) ||
        apart(a.z, b.z, c.z, shapeBox.min.z, shapeBox.max.z))
        return false;
    return tri.plane.normal.Dot(centre) - tri.plane.dist >= 0.0f;
}

// The triangles 0 .. nTriangles - 1 of a piece (getTriangle(t, &tri) fills
// triangle t) against the shape placed by relative, whose box in the soup
// is shapeBox: each that faces the shape runs test, and on overlap the
// shape's feature (its GetSupport along -normal) and the triangle's
// (support(tri, edges, normal, &record)) become contacts, carried into the
// world by soupFrame. Normals point from the shape toward the triangles.
template <class GetTriangle, class Test, class TriangleSupport>
bool eCollideTriangles(eShape const& shape, mOCS const& relative, mBox const& shapeBox, mOCS const& soupFrame,
                       int nTriangles, GetTriangle getTriangle, Test const& test, TriangleSupport support,
                       eCollisionContactInfo* pInfo)
{
    for (int t = 0; t < nTriangles; ++t) {
        eSoupTriangle tri;
        getTriangle(t, &tri);
        if (!eSoupTriangleFacesShape(tri, shapeBox, relative.position))
            continue;
        float depth = FLT_MAX;
        mVec3 normal(0.0f, 0.0f, 0.0f);
        mVec3 edges[3];
        if (!test(tri.v, edges, tri.plane, &depth, &normal, pInfo))
            continue;
        eCollisionSupport shapeSupport, triangleSupport;
        shapeSupport.Begin();
        triangleSupport.Begin();
        shape.GetSupport(mVec3(-normal.x, -normal.y, -normal.z), relative, &shapeSupport);
        support(tri, edges, normal, &triangleSupport);
        if (triangleSupport.numIndices == 0)
            continue;
        eCollisionContactInfo local;
        local.separated = false;
        local.count = 0;
        eCollision::GenerateContacts(&shapeSupport, &triangleSupport, &local, normal, depth, true, soupFrame);
        eSoupAppendContacts(local, t, pInfo);
    }
    return pInfo->count > 0;
}

// The same for shapes without a triangle test: each triangle that faces
// the shape becomes a temporary triangle shape (identity frame) run through
// the generic convex test against the shape (relative frame).
template <class GetTriangle>
bool eCollideTrianglesGeneric(eShape const& shape, mOCS const& relative, mBox const& shapeBox, mOCS const& soupFrame,
                              int nTriangles, GetTriangle getTriangle, eCollisionContactInfo* pInfo)
{
    eTriangleShape triangle(nullptr);
    for (int t = 0; t < nTriangles; ++t) {
        eSoupTriangle tri;
        getTriangle(t, &tri);
        if (!eSoupTriangleFacesShape(tri, shapeBox, relative.position))
            continue;
        for (int k = 0; k < 3; ++k)
            triangle.m_vertices[k] = tri.v[k];
        triangle.m_nEdgeFlags = tri.flags;
        eCollisionContactInfo local;
        local.separated = false;
        local.count = 0;
        if (!eCollision::GenericConvexCollide(&triangle, &shape, mOCS::Identity(), relative, &local))
            continue;
        for (int i = 0; i < local.count; ++i) {
            eCollisionContactInfo::Contact& c = local.contacts[i];
            mVec3 const normal = c.normal, a = c.pointA, b = c.pointB;
            c.normal.XformVec(normal, soupFrame);
            c.pointA.Xform(a, soupFrame);
            c.pointB.Xform(b, soupFrame);
        }
        eSoupAppendContacts(local, t, pInfo);
    }
    return pInfo->count > 0;
}
