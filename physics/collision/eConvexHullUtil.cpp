/*
 * Accumulates seven surface integrals over outward-wound triangles and turns them into volume,
 * centroid and diagonal inertia. The order is Begin, then triangles through AddTriangle or
 * AddPolygon, then one Finish, which scales the integrals in place. ClipHull drives that whole
 * sequence itself: it cuts each face at the plane, adds the kept pieces as fans, joins the cut
 * edges into a cap that closes the solid, and finishes for mass 1. The sums mean a volume only if
 * the surface is closed, which is why the cap matters.
 */
#include "physics/collision/eConvexHullUtil.h"

#include "math/mPlane.h"
#include "physics/collision/eDragAreaUtil.h"

#include <cmath>

namespace {

// The tolerance is absolute and per component. Two faces sharing an edge walk it in opposite
// directions, so their crossing points can differ by rounding and an exact comparison would break
// the cap chain.
bool SamePoint(mVec3 const& a, mVec3 const& b)
{
    return std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f && std::fabs(a.z - b.z) <= 1e-5f;
}

// Adds a polygon as the fan of its first point, to the util and, when
// given, to the drag collector.
void AddFan(mVec3 const* pPoints, int count, eConvexHullUtil* pUtil, eDragAreaUtil* pDrag)
{
    for (int i = 0; i + 2 < count; ++i) {
        pUtil->AddTriangle(pPoints[0], pPoints[i + 1], pPoints[i + 2]);
        if (pDrag)
            pDrag->AddTriangle(pPoints[0], pPoints[i + 1], pPoints[i + 2]);
    }
}

struct Segment {
    mVec3 a, b;
};

} // namespace

void eConvexHullUtil::Begin()
{
    integral1 = 0.0f;
    integralX = integralY = integralZ = 0.0f;
    integralX2 = integralY2 = integralZ2 = 0.0f;
}

// Builds the sums of all products of degree 1, 2 and 3 of the three coordinates, each from the one
// before. For 1, 2, 3: f1 = 6, t2 = 1 + 2 * 3 = 7, f2 = 7 + 3 * 6 = 25, f3 = 1 + 2 * 7 + 3 * 25 =
// 90.
void eConvexHullUtil::TensorSubExpression(float w0, float w1, float w2, float& f1, float& f2, float& f3) const
{
    float const t0 = w0 + w1;
    f1 = t0 + w2;
    float const t1 = w0 * w0;
    float const t2 = t1 + w1 * t0;
    f2 = t2 + w2 * f1;
    f3 = w0 * t1 + w1 * t2 + w2 * f2;
}

void eConvexHullUtil::AddTriangle(mVec3 const& p0, mVec3 const& p1, mVec3 const& p2)
{
    mVec3 e1, e2, d;
    e1.Sub(p1, p0);
    e2.Sub(p2, p0);
    // The cross product is left unnormalised: its length is twice the triangle's area, which
    // weights each term. Reversed winding flips its sign and subtracts the triangle instead.
    d.Cross(e1, e2);
    float f1x, f2x, f3x, f1y, f2y, f3y, f1z, f2z, f3z;
    TensorSubExpression(p0.x, p1.x, p2.x, f1x, f2x, f3x);
    TensorSubExpression(p0.y, p1.y, p2.y, f1y, f2y, f3y);
    TensorSubExpression(p0.z, p1.z, p2.z, f1z, f2z, f3z);
    integral1 += d.x * f1x;
    integralX += d.x * f2x;
    integralY += d.y * f2y;
    integralZ += d.z * f2z;
    integralX2 += d.x * f3x;
    integralY2 += d.y * f3y;
    integralZ2 += d.z * f3z;
}

void eConvexHullUtil::AddPolygon(mVec3 const* pVertices, unsigned char const* pIndices, int count)
{
    // Four indices give the triangles 0-1-2 and 0-2-3; fewer than three add nothing.
    for (int i = 0; i + 2 < count; ++i)
        AddTriangle(pVertices[pIndices[0]], pVertices[pIndices[i + 1]], pVertices[pIndices[i + 2]]);
}

void eConvexHullUtil::Finish(float mass)
{
    // The constant factors left out of AddTriangle are applied here. For the tetrahedron of the
    // origin and the three unit points, integral1 is 1 and the volume 1/6; integralX becomes 1/24,
    // so the centroid's x is 1/4.
    volume = integral1 / 6.0f;
    integral1 = volume;
    integralX /= 24.0f;
    integralY /= 24.0f;
    integralZ /= 24.0f;
    integralX2 /= 60.0f;
    integralY2 /= 60.0f;
    integralZ2 /= 60.0f;
    // An empty polyhedron has no centre and no density: both stay 0 rather
    // than becoming 0 / 0.
    if (volume == 0.0f) {
        centroid.Set(0.0f, 0.0f, 0.0f);
        inertia.Set(0.0f, 0.0f, 0.0f);
        return;
    }
    float const density = mass / volume;
    inertia.Set(density * (integralY2 + integralZ2), density * (integralX2 + integralZ2),
                density * (integralX2 + integralY2));
    centroid.Set(integralX / volume, integralY / volume, integralZ / volume);
}

bool eConvexHullUtil::ClipHull(mPlane const& plane, mVec3 const* pVertices, int nVertices,
                               unsigned char const* pFaceIndices, unsigned char const* pFaceSizes, int nFaces,
                               eConvexHullUtil* pUtil, eDragAreaUtil* pDrag)
{
    pUtil->Begin();
    // The check protects the fixed arrays below. Begin has already run, so even this refusal
    // leaves the integrals zeroed.
    if (nVertices > kMaxWorking)
        return false;
    float delta[kMaxWorking];
    for (int i = 0; i < nVertices; ++i)
        delta[i] = plane.normal.Dot(pVertices[i]) - plane.dist;

    mVec3 polygon[kMaxWorking];
    Segment segments[kMaxWorking];
    int nSegments = 0;
    int first = 0;
    for (int f = 0; f < nFaces; ++f) {
        int const size = pFaceSizes[f];
        unsigned char const* face = pFaceIndices + first;
        first += size;
        int nPoints = 0;
        mVec3 cuts[2];
        int nCuts = 0;
        for (int k = 0; k < size; ++k) {
            int const a = face[k];
            int const b = face[(k + 1) % size];
            // A face naming a vertex that is not there is refused, like an
            // oversized one.
            if (a >= nVertices || b >= nVertices)
                return false;
            // A vertex exactly on the plane counts as kept, so an edge lying in the plane makes no
            // cut.
            bool const bKeepA = delta[a] <= 0.0f;
            bool const bKeepB = delta[b] <= 0.0f;
            if (bKeepA) {
                if (nPoints >= kMaxWorking)
                    return false;
                polygon[nPoints++] = pVertices[a];
            }
            if (bKeepA != bKeepB) {
                // One delta is at most 0 and the other above 0, so the divisor cannot be zero.
                // With -1 at a and 3 at b, t = -1 / -4 = 0.25, a quarter of the way from a to b.
                float const t = delta[a] / (delta[a] - delta[b]);
                mVec3 cross;
                cross.Sub(pVertices[b], pVertices[a]);
                cross.AddScaled(pVertices[a], cross, t);
                if (nPoints >= kMaxWorking)
                    return false;
                polygon[nPoints++] = cross;
                if (nCuts < 2)
                    cuts[nCuts] = cross;
                ++nCuts;
            }
        }
        // A convex face the plane passes through is crossed exactly twice, and those two points
        // are its side of the cap.
        if (nCuts == 2) {
            if (nSegments >= kMaxWorking)
                return false;
            segments[nSegments++] = Segment{cuts[0], cuts[1]};
        }
        if (nPoints > 2)
            AddFan(polygon, nPoints, pUtil, pDrag);
    }

    if (nSegments > 2) {
        // Chains the cut segments into the cap, end to end.
        mVec3 cap[kMaxWorking + 1];
        bool chained[kMaxWorking] = {};
        int nCap = 0;
        cap[nCap++] = segments[0].a;
        mVec3 open = segments[0].b;
        chained[0] = true;
        for (bool bFound = true; bFound;) {
            bFound = false;
            // Segments come in face order, not in order round the cap, and may run either way, so
            // both ends are tried. Each match adds the shared point and moves the open end to the
            // other one; the last segment leads back to cap[0], which is therefore not stored
            // twice.
            for (int s = 1; s < nSegments && !bFound; ++s) {
                if (chained[s])
                    continue;
                if (SamePoint(segments[s].a, open)) {
                    cap[nCap++] = segments[s].a;
                    open = segments[s].b;
                    bFound = true;
                } else if (SamePoint(segments[s].b, open)) {
                    cap[nCap++] = segments[s].b;
                    open = segments[s].a;
                    bFound = true;
                }
                chained[s] = bFound;
            }
        }
        if (nCap > 2) {
            mVec3 n;
            n.MakeNormal(cap[0], cap[1], cap[2]);
            // The kept part lies below the plane, so the cap must face along plane.normal. The
            // chain's direction follows from its first segment; when the unit normals disagree,
            // the points are reversed, or the cap would be subtracted.
            if (std::fabs(n.Dot(plane.normal) - 1.0f) > 1e-5f) {
                for (int i = 0, j = nCap - 1; i < j; ++i, --j) {
                    mVec3 const t = cap[i];
                    cap[i] = cap[j];
                    cap[j] = t;
                }
            }
            AddFan(cap, nCap, pUtil, nullptr);
        }
    }
    pUtil->Finish(1.0f);
    return true;
}
