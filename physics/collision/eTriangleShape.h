#pragma once
// One triangle as a shape, built at run time by the tests of shapes against
// triangle soups. Its vertices are already in the test's space: it is always
// evaluated with the identity frame, and its support and projection ignore
// the frame they are given. Files store only the shape block (its read
// leaves the vertices, the radius and the minimum axis alone). It never
// starts a pair test (Collide is false for any partner) and receives every
// one through the base; its casts are two-sided and write the float maximum
// as the distance whenever there is no hit; it has no volume, and its volume
// under a plane leaves the outputs and the drag utility alone.
#include "physics/collision/eShape.h"

class eTriangleShape : public eShape {
    // Type id 725, parent eShape.
    C_TYPE(eTriangleShape)

public:
    // Vertices and edge flags 0 until the builder writes them.
    explicit eTriangleShape(cBase* pOwner) : eShape(pOwner) {}

    E_SHAPE_QUERY_OVERRIDES();

    bool CanSweep() const override { return false; }
    float GetVolume() const override { return 0.0f; }

    // The support feature of a triangle along dir: the whole triangle when
    // dir is parallel to the normal (edge mask flags & 7), else the first
    // edge i perpendicular to it (vertices i+1 and i, mask flags & (1 << i)),
    // else the vertex lowest along dir (the first on ties; the mask left as
    // the caller set it). pEdgeDirs[i] is the unit direction of edge i.
    static void GetTriangleSupport(mVec3 const* pVerts, mVec3 const* pEdgeDirs, mVec3 const& normal, unsigned int flags,
                                   mVec3 const& dir, eCollisionSupport* pSupport);

    mVec3 m_vertices[3]{};
    // Bit i: edge i, from vertex i to the next, may produce contacts.
    uint32_t m_nEdgeFlags = 0;
};
