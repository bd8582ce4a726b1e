// The separating-axis tests of the convex shapes against one triangle, in
// the triangle's frame. The shape is projected as in the pair tests, the
// triangle as the range of its three vertices (on its own normal the single
// value normal . vertex 0); the first gap ends a test.
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eConvexHullShape.h"
#include "physics/collision/eSphereShape.h"

#include "math/mPlane.h"

namespace {

// Cross-product and perpendicular axes this short or shorter say nothing.
constexpr float kShortAxis = 1e-5f;

mVec3 Diff(mVec3 const& a, mVec3 const& b) { return mVec3(a.x - b.x, a.y - b.y, a.z - b.z); }

mVec3 CrossOf(mVec3 const& a, mVec3 const& b)
{
    mVec3 c;
    c.Cross(a, b);
    return c;
}

// One triangle test: the triangle, the shape and where the least overlap
// so far is kept.
struct TriangleSat {
    mVec3 const* pVerts;
    eShape const& shape;
    mOCS const& relative;
    float* pDepth;
    mVec3* pNormal;
    eCollisionContactInfo* pInfo;

    // Writes the unit edge directions, edge i = vertex i - vertex i+1.
    void Edges(mVec3* pEdges) const
    {
        for (int i = 0; i < 3; ++i) {
            pEdges[i] = Diff(pVerts[i], pVerts[(i + 1) % 3]);
            pEdges[i].Normalize();
        }
    }
    bool Intervals(float minA, float maxA, float minB, float maxB, mVec3 const& axis) const
    {
        return eCollision::TestSeperationAxis(minA, maxA, minB, maxB, axis, pDepth, pNormal, pInfo, true);
    }
    // The shape's interval against the triangle's on a unit axis.
    bool Axis(mVec3 const& axis) const
    {
        float lo, hi;
        shape.GetProjectedMinMax(axis, relative, &lo, &hi);
        return WithInterval(lo, hi, axis);
    }
    bool WithInterval(float lo, float hi, mVec3 const& axis) const
    {
        float triLo = axis.Dot(pVerts[0]), triHi = triLo;
        for (int i = 1; i < 3; ++i) {
            float const d = axis.Dot(pVerts[i]);
            triLo = d < triLo ? d : triLo;
            triHi = d > triHi ? d : triHi;
        }
        return Intervals(lo, hi, triLo, triHi, axis);
    }
    // A built axis: normalised, and passed when too short to use.
    bool Built(mVec3 axis) const { return axis.Normalize() <= kShortAxis || Axis(axis); }
    // The triangle's own normal, on which it is one value.
    bool Plane(mPlane const& plane) const
    {
        float lo, hi;
        shape.GetProjectedMinMax(plane.normal, relative, &lo, &hi);
        float const d = plane.normal.Dot(pVerts[0]);
        return Intervals(lo, hi, d, d, plane.normal);
    }
    // From edge i toward the point c, in the plane of the two, square to
    // the edge: normalise(MakeNormal(vertex i, vertex i+1, c) x edge i).
    bool Perpendicular(mVec3 const* pEdges, int i, mVec3 const& c) const
    {
        mVec3 n;
        n.MakeNormal(pVerts[i], pVerts[(i + 1) % 3], c);
        return Built(CrossOf(n, pEdges[i]));
    }
};

} // namespace

bool eCollision::SphereTriangle(mVec3 const* pVerts, mVec3* pEdges, mPlane const& plane, eSphereShape const& sphere,
                                mOCS const& relative, float* pDepth, mVec3* pNormal, eCollisionContactInfo* pInfo)
{
    TriangleSat const sat{pVerts, sphere, relative, pDepth, pNormal, pInfo};
    sat.Edges(pEdges);
    mVec3 const& centre = relative.position;
    if (!sat.Plane(plane))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!sat.Built(Diff(pVerts[i], centre)))
            return false;
    for (int i = 0; i < 3; ++i)
        if (!sat.Perpendicular(pEdges, i, centre))
            return false;
    return true;
}

bool eCollision::BoxTriangle(mVec3 const* pVerts, mVec3* pEdges, mPlane const& plane, eBoxShape const& box,
                             mOCS const& relative, float const* pMin, float const* pMax, float* pDepth, mVec3* pNormal,
                             eCollisionContactInfo* pInfo)
{
    TriangleSat const sat{pVerts, box, relative, pDepth, pNormal, pInfo};
    sat.Edges(pEdges);
    mVec3 const* rows[3] = {&relative.right, &relative.forward, &relative.up};
    if (!sat.Plane(plane))
        return false;
    for (int k = 0; k < 3; ++k)
        if (!sat.WithInterval(pMin[k], pMax[k], *rows[k]))
            return false;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            if (!sat.Built(CrossOf(*rows[k], pEdges[i])))
                return false;
    return true;
}

bool eCollision::CapsuleTriangle(mVec3 const* pVerts, mVec3* pEdges, mPlane const& plane, eCapsuleShape const& capsule,
                                 mOCS const& relative, mVec3 const* pEnds, float* pDepth, mVec3* pNormal,
                                 eCollisionContactInfo* pInfo)
{
    TriangleSat const sat{pVerts, capsule, relative, pDepth, pNormal, pInfo};
    sat.Edges(pEdges);
    if (!sat.Plane(plane))
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            if (!sat.Built(Diff(pVerts[i], pEnds[j])))
                return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            if (!sat.Perpendicular(pEdges, i, pEnds[j]))
                return false;
    for (int i = 0; i < 3; ++i)
        if (!sat.Built(CrossOf(relative.up, pEdges[i])))
            return false;
    // A vertex against the middle of the segment: without these a vertex
    // that clears the capsule's side could still be taken for a contact.
    mVec3 axis = Diff(pEnds[1], pEnds[0]);
    axis.Normalize();
    for (int i = 0; i < 3; ++i) {
        mVec3 n;
        n.MakeNormal(pEnds[0], pEnds[1], pVerts[i]);
        if (!sat.Built(CrossOf(n, axis)))
            return false;
    }
    return true;
}

bool eCollision::ConvexHullTriangle(mVec3 const* pVerts, mVec3* pEdges, mPlane const& plane,
                                    eConvexHullShape const& hull, mOCS const& relative, int nFaces, int nEdges,
                                    mVec3 const* pFaceDirs, mVec3 const* pEdgeDirs, float* pDepth, mVec3* pNormal,
                                    eCollisionContactInfo* pInfo)
{
    TriangleSat const sat{pVerts, hull, relative, pDepth, pNormal, pInfo};
    sat.Edges(pEdges);
    if (!sat.Plane(plane))
        return false;
    for (int f = 0; f < nFaces; ++f)
        if (!sat.Axis(pFaceDirs[f]))
            return false;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < nEdges; ++k)
            if (!sat.Built(CrossOf(pEdges[i], pEdgeDirs[k])))
                return false;
    return true;
}
