#pragma once
// The submerged surface of a shape, as triangles in its shape space plus an
// area that counts for every direction (round shapes), and the area of it
// that faces a direction of motion. At most 256 triangles; later ones are
// dropped.
#include "math/mOCS.h"
#include "math/mVec3.h"

class eDragAreaUtil {
public:
    static constexpr int kMaxTriangles = 256;

    struct Triangle {
        mVec3 p[3];
    };

    // Adds a polyhedron's whole surface: face f is faceSizes[f] consecutive
    // vertex indices of pFaceIndices, counter-clockwise seen from outside,
    // split into the fan of its first vertex.
    void AddHull(mVec3 const* pVertices, int nVertices, unsigned char const* pFaceIndices,
                 unsigned char const* pFaceSizes, int nFaces);
    // Stores one triangle while fewer than 256 are held.
    void AddTriangle(mVec3 const& p0, mVec3 const& p1, mVec3 const& p2);
    // The area facing the world direction: each triangle's area times the
    // cosine between its outward normal and the direction where that is
    // positive, plus extraArea.
    float ComputeDrag(mVec3 const& dir) const;

    // The world frame of the collected shape; its rows take a world
    // direction into shape space. Set by the user, never by the shapes.
    mOCS frame;
    float extraArea;
    int triangleCount;
    Triangle triangles[kMaxTriangles];
};
