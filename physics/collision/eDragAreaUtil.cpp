/*
 * Gathers surface triangles in shape space, then sums how much of them faces a direction of
 * motion. The triangle count must be set before the first add, and the frame and extra area before
 * ComputeDrag, since nothing here resets them.
 */
#include "physics/collision/eDragAreaUtil.h"

#include <cmath>

void eDragAreaUtil::AddTriangle(mVec3 const& p0, mVec3 const& p1, mVec3 const& p2)
{
    if (triangleCount < 0 || triangleCount >= kMaxTriangles)
        return;
    triangles[triangleCount++] = Triangle{{p0, p1, p2}};
}

void eDragAreaUtil::AddHull(mVec3 const* pVertices, int, unsigned char const* pFaceIndices,
                            unsigned char const* pFaceSizes, int nFaces)
{
    int first = 0;
    for (int f = 0; f < nFaces; ++f) {
        int const size = pFaceSizes[f];
        unsigned char const* face = pFaceIndices + first;
        // A four-corner face gives (0, 1, 2) and (0, 2, 3); one with fewer than three corners
        // gives nothing.
        for (int i = 0; i + 2 < size; ++i)
            AddTriangle(pVertices[face[0]], pVertices[face[i + 1]], pVertices[face[i + 2]]);
        first += size;
    }
}

float eDragAreaUtil::ComputeDrag(mVec3 const& dir) const
{
    mVec3 const local(frame.right.Dot(dir), frame.forward.Dot(dir), frame.up.Dot(dir));
    float area = 0.0f;
    for (int i = 0; i < triangleCount && i < kMaxTriangles; ++i) {
        Triangle const& t = triangles[i];
        mVec3 e1, e2, n;
        e1.Sub(t.p[1], t.p[0]);
        e2.Sub(t.p[2], t.p[1]);
        n.Cross(e1, e2);
        float const twiceArea = std::sqrt(n.Dot(n));
        // A triangle without area has no normal, and dividing by its zero length would spoil the
        // sum.
        if (twiceArea == 0.0f)
            continue;
        float const cosine = n.Dot(local) / twiceArea;
        if (cosine > 0.0f)
            area += 0.5f * twiceArea * cosine;
    }
    return area + extraArea;
}
