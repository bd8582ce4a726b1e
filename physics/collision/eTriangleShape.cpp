/*
 * Answers the shape queries for a single triangle, mostly straight from its three vertices; only
 * the inertia uses the radius instead. Ray casts go to the math library's triangle test, while
 * sphere casts, contact gathering and the pair test report nothing. The box query is the one that
 * applies the frame it is given. The feature support query derives edge directions and a normal,
 * then hands them to a static routine that callers already holding those values can use directly.
 */
#include "physics/collision/eTriangleShape.h"

#include "math/mBox.h"
#include "math/mRay.h"
#include "math/mTriangle.h"
#include "physics/collision/eCollision.h"

#include <cfloat>
#include <cmath>

C_TYPE_DEFINE(eTriangleShape, eShape, .m_nTypeId = 725);

void eTriangleShape::Write(cFile& file) const
{
    // Vertices and edge flags are not stored, so a triangle that was read back needs both set
    // before it is queried.
    WriteClassBlock(file, [](cWriteBlock&) {});
}

bool eTriangleShape::Read(cFile& file, cMemPool* pPool)
{
    return ReadClassBlock(file, pPool, [](cReadBlock&) { return true; });
}

void eTriangleShape::AssignCopy(cBase const* pSource)
{
    if (!pSource || !pSource->IsA(Type()))
        return;
    // The type check above makes this downcast valid; a null source or another type leaves the
    // triangle unchanged.
    auto const* pTri = static_cast<eTriangleShape const*>(pSource);
    eShape::operator=(*pTri);
    for (int i = 0; i < 3; ++i)
        m_vertices[i] = pTri->m_vertices[i];
    m_nEdgeFlags = pTri->m_nEdgeFlags;
}

bool eTriangleShape::CastRay(mRay const& ray, eCollisionInfo const&, mVec3* pPoint, mVec3* pNormal,
                             float* pDistance) const
{
    *pDistance = FLT_MAX;
    mTriangle tri{};
    for (int i = 0; i < 3; ++i)
        tri.v[i] = m_vertices[i];
    mRayTriHit hit;
    // The triangle is passed as an array of one. Point and normal are written only on a hit, so
    // after a miss just the distance may be read.
    if (!ray.Intersect(&tri, 1, true, &hit))
        return false;
    *pPoint = hit.point;
    *pNormal = hit.normal;
    *pDistance = hit.t;
    return true;
}

bool eTriangleShape::CastSphere(mSphere const&, mCollideInfo const&, eCollisionInfo const&, mVec3*, mVec3*,
                                float*) const
{
    return false;
}

bool eTriangleShape::GetSweptContacts(int, mSphere const*, mCollideInfo const*, eCollisionInfo const&,
                                      eContactCollector*) const
{
    return false;
}

bool eTriangleShape::GetEmbedContacts(int, mSphere const*, eCollisionInfo const&, eContactCollector*) const
{
    return false;
}

void eTriangleShape::GetAABB(mBox* pBox, mOCS const& frame) const
{
    // Starting inverted lets the first vertex replace both bounds: x values 2, -1 and 5 end as the
    // range -1 to 5.
    pBox->min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
    pBox->max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (mVec3 const& v : m_vertices) {
        mVec3 p;
        p.Xform(v, frame);
        for (int k = 0; k < 3; ++k) {
            pBox->min[k] = p[k] < pBox->min[k] ? p[k] : pBox->min[k];
            pBox->max[k] = p[k] > pBox->max[k] ? p[k] : pBox->max[k];
        }
    }
}

bool eTriangleShape::Collide(eShape const*, int, int, mOCS const&, mOCS const&, eCollisionContactInfo*) const
{
    return false;
}

void eTriangleShape::GetInertialTensor(float mass, mVec3* pDiagonal) const
{
    // The inertia of a solid sphere of this radius, equal on all axes: mass 10 and radius 2 give
    // 0.4 * 10 * 4 = 16.
    float const i = 0.4f * mass * m_fRadius * m_fRadius;
    pDiagonal->Set(i, i, i);
}

void eTriangleShape::GetVolumeUnderPlane(eDragAreaUtil*, mPlane const&, mOCS const&, float*, mVec3*) const {}

void eTriangleShape::GetProjectedMinMax(mVec3 const& axis, mOCS const&, float* pMin, float* pMax) const
{
    float lo = axis.Dot(m_vertices[0]);
    float hi = lo;
    for (int i = 1; i < 3; ++i) {
        float const d = axis.Dot(m_vertices[i]);
        lo = d < lo ? d : lo;
        hi = d > hi ? d : hi;
    }
    *pMin = lo;
    *pMax = hi;
}

void eTriangleShape::GetSupport(mVec3 const& dir, mOCS const&, mVec3* pPoint) const
{
    // Picks the vertex farthest along dir, the lower index on ties. The feature routine below
    // picks the lowest one, so the two take opposite senses of dir.
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (dir.Dot(m_vertices[i]) > dir.Dot(m_vertices[best]))
            best = i;
    *pPoint = m_vertices[best];
}

void eTriangleShape::GetSupport(mVec3 const& dir, mOCS const&, eCollisionSupport* pSupport) const
{
    mVec3 n;
    n.MakeNormal(m_vertices[0], m_vertices[1], m_vertices[2]);
    mVec3 edges[3];
    for (int i = 0; i < 3; ++i) {
        // The order of subtraction does not matter, because only the absolute dot product with dir
        // is tested.
        edges[i].Sub(m_vertices[i], m_vertices[(i + 1) % 3]);
        edges[i].Normalize();
    }
    GetTriangleSupport(m_vertices, edges, n, m_nEdgeFlags, dir, pSupport);
}

void eTriangleShape::GetTriangleSupport(mVec3 const* pVerts, mVec3 const* pEdgeDirs, mVec3 const& normal,
                                        unsigned int flags, mVec3 const& dir, eCollisionSupport* pSupport)
{
    for (int i = 0; i < 3; ++i)
        pSupport->points[i] = pVerts[i];
    pSupport->numPoints = 3;
    // Both vectors must be unit length for the comparison with 1. This test has to precede the
    // edge loop: a dir along the normal is perpendicular to all three edges, so edge 0 would match
    // first.
    if (std::fabs(std::fabs(normal.Dot(dir)) - 1.0f) <= kParallelTolerance) {
        pSupport->kind = eCollisionSupport::kTriangle;
        pSupport->numIndices = 3;
        for (int i = 0; i < 3; ++i)
            pSupport->indices[i] = i;
        pSupport->faceIndex = 0;
        pSupport->edgeMask = flags & 7u;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(pEdgeDirs[i].Dot(dir)) <= kParallelTolerance) {
            pSupport->kind = eCollisionSupport::kEdge;
            pSupport->numIndices = 2;
            // Edge 2 joins vertices 2 and 0, so its indices are 0 and 2. With flags 5 it keeps
            // mask 4, while edge 1 gets mask 0.
            pSupport->indices[0] = (i + 1) % 3;
            pSupport->indices[1] = i;
            pSupport->edgeMask = flags & (1u << i);
            return;
        }
    }
    int lowest = 0;
    for (int i = 1; i < 3; ++i)
        if (dir.Dot(pVerts[i]) < dir.Dot(pVerts[lowest]))
            lowest = i;
    pSupport->kind = eCollisionSupport::kPoint;
    pSupport->numIndices = 1;
    pSupport->indices[0] = lowest;
}
