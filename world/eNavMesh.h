#pragma once
// Navigation meshes: where characters may walk. A mesh is a small triangle
// mesh of quantised vertices (1/128 units, relative to its origin) with
// neighbour links across triangle edges, per-triangle flags, a next-hop
// routing table and portals that join its triangles to triangles of other
// meshes. Active meshes sit in a process-wide table of 64 slots; lookups
// find the mesh under a point, place points onto a mesh and move positions
// along it, so that walls stop them and portals hand them to the mesh
// beyond. Height is z: above and below always mean z, and edges are crossed
// in the x-y plane.
//
// Block, version 3: the cObject block; the triangle count (int32) and 8
// bytes a triangle (3 vertex indices, 3 neighbours, flags, reserved); the
// vertex count and three int16 a vertex; the next-hop byte count and its
// bytes; bounds minimum, maximum and origin (3 floats each); the portal
// count and a portal each (target handle, edge, own triangle, target
// triangle). Files are outside input: a read refuses more than 255
// triangles or 256 vertices, a vertex index at or past the vertex count, a
// neighbour (other than 255) at or past the triangle count, a portal edge
// above 3 or a portal's own triangle at or past the triangle count, and a
// next-hop table shorter than ceil(T * T / 4) bytes; a refused mesh is left
// empty.
#include "core/cHandle.h"
#include "core/cArray.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "core/cTypedGroup.h"
#include "math/mBox.h"
#include "math/mVec3.h"

class cInStream;
class cOutStream;
class eNavMesh;

// A vertex, in 1/128 units relative to the mesh's origin.
struct eNavVert {
    static constexpr float s_fNavVertInvScale = 0.0078125f;
    short x = 0;
    short y = 0;
    short z = 0;
};

// A triangle, 8 bytes as stored.
struct eNavTri {
    // Flag bits: vertex 0, 1, 2 solid; edge 1, 2, 3 linked (bits 4 to 7
    // all count as linked for the whole triangle).
    static constexpr unsigned char s_nSolidVert0 = 0x01;
    static constexpr unsigned char s_nLinkedEdge1 = 0x10;
    static constexpr unsigned char s_nLinkedMask = 0xF0;

    unsigned char m_verts[3] = {0, 0, 0};
    // Across edges 1, 2, 3; 255 for a boundary edge.
    unsigned char m_neighbours[3] = {255, 255, 255};
    unsigned char m_nFlags = 0;
    // Stored and loaded, read by nothing.
    unsigned char m_nReserved = 255;
};

// One link from a triangle of this mesh into another mesh.
struct eNavPortal {
    cHandleT<eNavMesh> m_mesh;
    // The eNavEdge the link leaves through; 0 for the whole triangle.
    unsigned char m_nEdge = 0;
    unsigned char m_nTriangle = 0;
    unsigned char m_nTargetTriangle = 0;
};

// A position on a mesh: mesh handle (null for none), world position and
// triangle (255 for none).
struct eNavMeshPos {
    cHandleT<eNavMesh> m_mesh;
    mVec3 m_position{0.0f, 0.0f, 0.0f};
    unsigned char m_nTriangle = 255;

    // Whether the handle names a live mesh and the triangle is not 255.
    bool IsValid() const;
    // One bit (triangle not 255), then the handle, x, y, z as 14.10 fixed
    // point with the zero-or-one shortcut, and the triangle in 8 bits.
    void Write(cOutStream& stream) const;
    // A 0 bit sets the triangle to 255 and keeps the other fields.
    void Read(cInStream& stream);
};

class eNavMesh : public cObject {
    // Type id 196, parent cObject, "NavMeshes", "nav", flags 4.
    C_TYPE(eNavMesh)

public:
    enum eNavEdge { NAV_EDGE_NONE = 0, NAV_EDGE_1 = 1, NAV_EDGE_2 = 2, NAV_EDGE_3 = 3 };

    static constexpr int s_nMaxActive = 64;
    static constexpr int s_nMaxTriangles = 255;
    static constexpr int s_nMaxVertices = 256;
    static constexpr unsigned char s_nNone = 255;
    // Height clearance above the surface, and the step into a linked mesh.
    static constexpr float s_fNavMeshTol = 0.01f;
    // ClampMovement hands a position between meshes at most this often:
    // two portals may pass it back and forth around a target in neither.
    static constexpr int s_nMaxHandovers = 64;

    // Non-owning pointers of the active meshes; the count is -1 until the
    // first activation. Main thread only: meshes are built and released on
    // the loader thread too, and neither touches the table.
    static eNavMesh* s_pActiveNavMeshes[s_nMaxActive];
    static int s_nActiveNavMeshes;

    explicit eNavMesh(cBase* pOwner);
    // On the main thread, also empties every slot of the active table that
    // still holds it.
    ~eNavMesh() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 3, an object block
    // that fails or a refused mesh (see above).
    bool Read(cFile& file, cMemPool* pPool) override;
    // Does nothing: a mesh keeps what it read.
    void Reset(cMemPool*, bool) override {}
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Activation and lookup, on the main thread. The first activation
    // empties the table and sets the count to 0.
    void Activate(bool bOn);
    static eNavMesh* FindNavMeshFromPoint(mVec3 const* pPoint, unsigned char& rnTriangle);
    static bool FindNavMeshFromPoint(eNavMeshPos* pPos);
    static bool ClampToClosest(eNavMeshPos* pPos);

    // Queries; points local unless said otherwise.
    int GetNumTriangles() const { return m_triangles.GetSize(); }
    bool IsTriangle(int nTriangle) const { return nTriangle >= 0 && nTriangle < m_triangles.GetSize(); }
    // point is a world point.
    bool Contains(mVec3 const& point, float& rfHeight, unsigned char& rnTriangle, bool bQuick) const;
    // point is a world point.
    bool ContainsPointAtTri(mVec3 const& point, unsigned char nTriangle) const;
    int ClampToEdge(int nTriangle, mVec3* pFrom, mVec3 const* pTo, unsigned char* pNeighbour, bool* pLinked,
                    unsigned char nExcluded) const;
    void GetPointOnNavTri(mVec3* pPoint, unsigned char nTriangle) const;
    bool FindClosestPoint(mVec3* pPoint, unsigned char nTriangle, eNavEdge edge) const;
    bool ClampPoint(eNavMeshPos* pPos, bool bProject, bool* pInside) const;
    void GetEdgeVerts(int nTriangle, eNavEdge edge, mVec3* pVerts, int* pIndices) const;
    void GetEdgeNormal(unsigned char nTriangle, eNavEdge edge, mVec3& rNormal) const;
    bool GetSolidVerts(unsigned char nTriangle, eNavEdge edge, int* pIndices) const;
    eNavPortal const* IsLinkedTri(unsigned char nTriangle, eNavEdge edge) const;
    // The routing entry for source and destination: the edge to leave the
    // source through, 0 for none and when either is not below the count.
    int GetNextHop(int nSource, int nDestination) const;

    // Movement; target is a world point. True when pos did not reach it.
    bool ClampMovement(eNavMeshPos* pPos, mVec3 const* pTarget, bool bSnap);
    // True when pos was handed to another mesh and must continue there.
    bool ClampLocalMovement(eNavMeshPos* pPos, mVec3 const* pTarget, bool bSnap) const;

    // Path finding (eNavMeshFindPath.cpp). Directions are horizontal unit
    // vectors; positions are world positions, start in the cone operations
    // is local.
    //
    // The direction in which to walk from from toward to, through at most
    // maxSteps triangles, keeping width from wall corners.
    static bool FindPath(mVec3* pDirection, eNavMeshPos const* pFrom, eNavMeshPos const* pTo, int nMaxSteps,
                         float fWidth);
    // The same within this mesh, which both positions must name.
    bool FindLocalPath(mVec3* pDirection, eNavMeshPos const* pFrom, eNavMeshPos const* pTo, int nMaxSteps,
                       float fWidth) const;
    // The sight cone from start through an edge: rays[0], rays[1], their
    // bisector and the cosine of the half angle. False when neither end of
    // the edge is solid.
    bool InitializeTestRays(unsigned char nTriangle, eNavEdge edge, mVec3 const& start, mVec3& rBisector,
                            float& rfCosHalf, mVec3* pRays, float fWidth) const;
    // Narrows the cone by one more edge; false when the edge does not
    // narrow it (the cone then stays).
    bool ConstrainTestRays(unsigned char nTriangle, eNavEdge edge, mVec3 const& start, mVec3& rBisector,
                           float& rfCosHalf, mVec3* pRays, float fWidth) const;
    // The portal of this mesh by which to leave for target, searching
    // through at most depth meshes in between; cost, when given, receives
    // the route's sum of squared distances from position. The search
    // remembers each mesh's answer at each depth up to
    // s_nPortalSearchDepth, so it examines each portal of a mesh visited
    // a few times per depth, however many routes lead there.
    eNavPortal const* FindBestPortal(mVec3 const& position, eNavMesh const* pTarget, int nDepth, float* pCost,
                                     unsigned char nExcluded) const;
    // Moves pos by distance (along direction, or a random heading), places
    // it on its mesh (following a portal with followLinks) and then onto a
    // random point of its triangle. False for an invalid position, a mesh
    // without triangles, or a portal to a mesh or triangle that is missing.
    bool FindRandomPos(eNavMeshPos* pPos, float fDistance, mVec3* pDirection, bool bFollowLinks);

    cArray<eNavTri> m_triangles;
    cArray<eNavVert> m_vertices;
    cArray<unsigned char> m_nextHops;
    mBox m_bounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    mVec3 m_origin{0.0f, 0.0f, 0.0f};
    cArray<eNavPortal> m_portals;
    unsigned char m_nActive = 0;

    // The depth of the search FindPath makes between meshes.
    static constexpr int s_nPortalSearchDepth = 5;
    // Portals examined by the searches between meshes since start-up: a
    // statistic the tests read to bound what hostile links cost.
    static inline uint32_t s_nPortalsSearched = 0;

    // The three local corners; false when the triangle or one of its vertex
    // indices is out of range.
    bool Corners(int nTriangle, mVec3* pCorners) const;

private:
    // The local position of a vertex.
    mVec3 Vertex(int nIndex) const;
    // Steps 1 to 3 of the cone operations: start and the edge's ends, all
    // with height 0 and the ends shrunk by width (planar: start, A, B), and
    // which ends are solid; false when neither is.
    bool ConeEdge(unsigned char nTriangle, eNavEdge edge, mVec3 const& start, float fWidth, mVec3* pPlanar,
                  bool* pSolid) const;
    // Where a portal aims in this mesh (world): its edge's midpoint, or its
    // triangle's centroid for edge 0; false when its triangle is missing.
    bool PortalAim(eNavPortal const& portal, mVec3& rAim) const;

    // The mesh's answer to one search (query) with a depth left: the best
    // portal and the best of those that lead to another triangle than the
    // best's target, which is the answer when that triangle is excluded
    // (a direct link ignores the exclusion: both are that link).
    struct ePortalSearch {
        uint32_t m_nQuery = 0;
        eNavPortal const* m_pBest = nullptr;
        float m_fBest = 0.0f;
        eNavPortal const* m_pOther = nullptr;
        float m_fOther = 0.0f;

        // The answer with the portals to that target triangle excluded.
        eNavPortal const* Answer(unsigned char nExcluded, float* pfCost) const;
    };
    // The search of FindBestPortal for every excluded triangle at once,
    // remembered per depth left for the query.
    ePortalSearch SearchPortals(mVec3 const& position, eNavMesh const* pTarget, int nDepth, uint32_t nQuery) const;

    mutable ePortalSearch m_portalSearches[s_nPortalSearchDepth + 1];
    static inline uint32_t s_nLastPortalQuery = 0;
};

// The navigation meshes of a factory.
using eNavMeshGroup = cTypedGroup<197>;
