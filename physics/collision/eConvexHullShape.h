#pragma once
// A convex polyhedron given by its vertices and its polygonal faces, each
// face counter-clockwise seen from outside and split into the fan of its
// first vertex wherever triangles are needed. Beside them it keeps the
// distinct face-normal directions and the distinct edge directions, each
// listed once up to its sign, for the separating-axis tests.
//
// Its block is the shape block, then the vertices, normals, edge
// directions, the face index list, the face records and the edge records.
// The block is outside input: a hull of no or more than 64 vertices, no
// face or more than 256, a face of fewer than 3 vertices, of more vertices
// than the hull has, reaching past the index list or not starting where the
// face before it ends, an index of a vertex,
// normal or direction that does not exist, a vertex that is not finite or
// so far out that no float holds its distance, or records the pool cannot
// supply, fail the read and leave the hull empty, never half built; an
// empty hull has no feature to offer and collides with nothing.
#include "core/cArray.h"
#include "physics/collision/eShape.h"

#include <cstdint>

struct eConvexHullFace {
    // Offset of the face's first vertex index in the face index list.
    uint8_t first;
    // Its number of vertices (at least 3).
    uint8_t count;
    // Index into the face normals.
    uint8_t normal;
    // 1 when the face's outward normal is the negation of that entry.
    uint8_t negated;
};

struct eConvexHullEdge {
    uint8_t a;
    uint8_t b;
    // Index into the edge directions; that entry is parallel to a - b.
    uint8_t direction;
};

// Records of bytes only: stored and copied as runs of bytes.
static_assert(sizeof(eConvexHullFace) == 4 && sizeof(eConvexHullEdge) == 3);

class eConvexHullShape : public eShape {
    // Type id 558, parent eShape.
    C_TYPE(eConvexHullShape)

public:
    // The most vertices a hull holds: every support query copies them all
    // into its record.
    static constexpr int kMaxVertices = eCollisionSupport::kMaxPoints;
    // The most faces a hull read from a file holds: the face-size list of
    // the buoyancy query is a fixed record.
    static constexpr int kMaxFaces = 256;

    // Empty: no vertices, faces or edges, volume not computed.
    explicit eConvexHullShape(cBase* pOwner) : eShape(pOwner) {}
    ~eConvexHullShape() override;

    E_SHAPE_QUERY_OVERRIDES();
    E_SHAPE_PAIR_TEST_OVERRIDES()
    // The base's generic test, unless the hull is empty.
    E_SHAPE_TYPED_OVERRIDE(eCylinderShape)

    // No vertices or no faces: never built, or refused by its read. An empty
    // hull touches nothing: every Collide reports no contact.
    bool IsEmpty() const { return m_vertices.GetSize() == 0 || m_nFaceCount == 0; }

    float GetVolume() const override;

    // The feature extreme along -dir, dir a unit direction in shape space;
    // the points stay in shape space.
    void GetLocalSupport(mVec3 const& dir, eCollisionSupport* pSupport) const;

    // Builds the whole hull from plain lists: edgeVertices holds two vertex
    // indices per edge, faceIndices the faces' vertex indices face after
    // face, faceSizes each face's count. The input is not checked. False
    // when the pool that holds the hull cannot supply the face or edge
    // records; the hull is then empty.
    bool MakeShape(int nVertices, int nEdges, int nIndices, int nFaces, mVec3 const* pVertices,
                   unsigned char const* pEdgeVertices, unsigned char const* pFaceIndices,
                   unsigned char const* pFaceSizes);
    // The 10-sided prism that stands in for a cylinder standing along Z.
    bool MakeCylinder(float radius, float halfHeight);

    int GetFaceCount() const { return m_nFaceCount; }
    int GetEdgeCount() const { return m_nEdgeCount; }
    eConvexHullFace const* GetFaces() const { return m_pFaces; }
    eConvexHullEdge const* GetEdges() const { return m_pEdges; }
    // The outward normal of face f.
    mVec3 FaceNormal(int f) const;

    cArray<mVec3> m_vertices;
    cArray<mVec3> m_faceNormals;
    cArray<mVec3> m_edgeDirections;
    cArray<unsigned char> m_faceIndices;

private:
    // Releases the records and empties the arrays.
    void Clear();
    // Takes the records for the counts from pPool; false, holding none,
    // when it cannot supply them.
    bool TakeRecords(cMemPool* pPool, int nFaces, int nEdges);
    void ReleaseRecords();
    bool ReadFields(cReadBlock& block, cMemPool* pPool);
    // Whether every index the records hold names an existing entry.
    bool IndicesInRange() const;
    // The support choice in shape space; with bLowerEnd an edge's value is
    // the lower of its two ends, else its second end's.
    void ChooseFeature(mVec3 const& dir, bool bLowerEnd, eCollisionSupport* pSupport) const;
    // The faces' vertex counts into pSizes (at least kMaxFaces entries).
    void FaceSizes(unsigned char* pSizes) const;

    int32_t m_nFaceCount = 0;
    eConvexHullFace* m_pFaces = nullptr;
    int32_t m_nEdgeCount = 0;
    eConvexHullEdge* m_pEdges = nullptr;
    // 0 until the first volume or inertia query computes it.
    mutable float m_fVolume = 0.0f;
};
