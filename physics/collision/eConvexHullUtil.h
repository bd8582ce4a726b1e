#pragma once
// Exact volume, centroid and diagonal inertia of a closed polyhedron from
// its surface triangles (surface integrals by the divergence theorem), and
// the clip of a convex polyhedron by a plane that keeps the part below it.
#include "math/mVec3.h"

class eDragAreaUtil;
struct mPlane;

class eConvexHullUtil {
public:
    static constexpr int kMaxWorking = 256;

    // Zeroes the seven integrals.
    void Begin();
    // One surface triangle, counter-clockwise seen from outside.
    void AddTriangle(mVec3 const& p0, mVec3 const& p1, mVec3 const& p2);
    // A convex polygon given by count indices, as the fan of its first.
    void AddPolygon(mVec3 const* pVertices, unsigned char const* pIndices, int count);
    // Volume, centroid, and the inertia about the frame's origin and axes
    // for the mass.
    void Finish(float mass);
    void TensorSubExpression(float w0, float w1, float w2, float& f1, float& f2, float& f3) const;

    // Keeps the part where n . v - d <= 0, accumulates it into pUtil
    // (finished for mass 1) and hands its submerged faces, not the cap, to
    // pDrag when given. False when it refuses its input: more than 256
    // vertices, a clipped face of more than 256 points, more than 256 cut
    // segments; pUtil then holds what was added, unfinished.
    static bool ClipHull(mPlane const& plane, mVec3 const* pVertices, int nVertices, unsigned char const* pFaceIndices,
                         unsigned char const* pFaceSizes, int nFaces, eConvexHullUtil* pUtil, eDragAreaUtil* pDrag);

    // Six times the volume while accumulating; the volume after Finish.
    float integral1;
    float integralX, integralY, integralZ;
    float integralX2, integralY2, integralZ2;
    mVec3 centroid;
    mVec3 inertia;
    float volume;
};
