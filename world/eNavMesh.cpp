/*
 * Finds where a point lies on meshes of triangles and moves positions across them. Triangle and
 * vertex coordinates are local to a mesh and positions are in world space, so queries subtract
 * m_origin on entry and add it again to a result. Point lookups search the table of active meshes,
 * which Activate fills on the main thread. The planar tests rest on ClampToEdge, which cuts a
 * segment at a triangle's edges; containment, clamping and movement are built on it. A movement
 * walks from neighbour to neighbour within one mesh, and ClampMovement carries it on when a portal
 * hands the position to another mesh.
 */
#include "world/eNavMesh.h"

#include "core/cAssert.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cReferenceWalk.h"
#include "core/cThread.h"
#include "math/mRay.h"
#include "render/eNestedBlock.h"
#include "world/eWorldBlocks.h"

#include <cmath>
#include <climits>

namespace {
constexpr unsigned int kNavMeshVersion = 3;
// Parallel test, same-point and on-the-edge tolerance.
constexpr float kEpsilon = 1e-5f;
// The height above everything, and the initial best distance.
constexpr float kFar = 10000.0f;
// Inset along an edge when a point is moved onto it.
constexpr float kEdgeInset = 0.02f;
// Triangle steps of one local movement.
constexpr int kMaxWalkSteps = 50;
// Three vertex indices, three neighbour indices, the flags and the reserved byte, one byte each;
// Write and Read must both keep to this layout.
constexpr unsigned int kStoredTriangleSize = 8;
constexpr unsigned int kStoredVertexSize = 6;

// Skips the square root, so results may only be compared with other squared distances. A limit of
// 1e-5 on this value means a real distance of about 0.003.
float DistanceSquared(mVec3 const& a, mVec3 const& b)
{
    mVec3 d;
    d.Sub(a, b);
    return d.Dot(d);
}

// The centroid lies inside its triangle, so a segment from it to a point in the plane meets an
// edge just when the point is on or beyond that edge. The containment tests start their segments
// here for that reason.
mVec3 Centroid(mVec3 const* pCorners, float fThird)
{
    return {(pCorners[0].x + pCorners[1].x + pCorners[2].x) * fThird,
            (pCorners[0].y + pCorners[1].y + pCorners[2].y) * fThird,
            (pCorners[0].z + pCorners[1].z + pCorners[2].z) * fThird};
}

// Whether every corner lies more than the tolerance above the point.
bool AllAbove(mVec3 const* pCorners, mVec3 const& point)
{
    for (int i = 0; i < 3; ++i)
        if (pCorners[i].z <= point.z + kEpsilon)
            return false;
    return true;
}

// The corner indices (0 to 2) of an edge's ends, in edge order; any value
// other than 1 and 2 is edge 3.
void EdgeEnds(int nEdge, int& rnFirst, int& rnSecond)
{
    // Edge 1 runs from corner 0 to 1, edge 2 from 1 to 2 and edge 3 from 2 back to 0. Neighbour k
    // of a triangle belongs to edge k + 1.
    rnFirst = nEdge == 1 ? 0 : nEdge == 2 ? 1 : 2;
    rnSecond = nEdge == 1 ? 1 : nEdge == 2 ? 2 : 0;
}
} // namespace

C_TYPE_DEFINE(eNavMesh, cObject, .m_nTypeId = 196, .m_pDataDir = "NavMeshes", .m_pFileExt = "nav", .m_nFlags = 4);

// Slots are emptied in place and not closed up, so null entries can stand between used ones and a
// walk over the table must skip them.
eNavMesh* eNavMesh::s_pActiveNavMeshes[eNavMesh::s_nMaxActive];
// -1 until the first Activate call clears the table; the lookups test for <= 0, which covers both
// that state and an empty table.
int eNavMesh::s_nActiveNavMeshes = -1;

// ---------------------------------------------------------------------------
// Positions

bool eNavMeshPos::IsValid() const { return m_nTriangle != eNavMesh::s_nNone && m_mesh.Get() != nullptr; }

// One leading bit tells whether the position is on a mesh; off a mesh nothing follows it. The
// field order and widths must stay the same as in Read, since the stream holds nothing to tell the
// fields apart.
void eNavMeshPos::Write(cOutStream& stream) const
{
    bool const bOn = m_nTriangle != eNavMesh::s_nNone;
    stream.Write(bOn ? 1u : 0u, 1, false);
    if (!bOn)
        return;
    m_mesh.Write(stream);
    stream.Write(m_position.x, 14, 10, true);
    stream.Write(m_position.y, 14, 10, true);
    stream.Write(m_position.z, 14, 10, true);
    stream.Write(static_cast<unsigned int>(m_nTriangle), 8, false);
}

void eNavMeshPos::Read(cInStream& stream)
{
    unsigned int nOn = 0;
    stream.Read(nOn, 1, false);
    if (!nOn) {
        // Only the triangle is reset. The mesh handle and the coordinates keep their earlier
        // values, and IsValid reports false because of the triangle alone.
        m_nTriangle = eNavMesh::s_nNone;
        return;
    }
    m_mesh.Read(stream);
    stream.Read(m_position.x, 14, 10, true);
    stream.Read(m_position.y, 14, 10, true);
    stream.Read(m_position.z, 14, 10, true);
    unsigned int nTriangle = 0;
    stream.Read(nTriangle, 8, false);
    // The index is not compared with the mesh here; queries that use it go through IsTriangle or
    // Corners first.
    m_nTriangle = static_cast<unsigned char>(nTriangle & 0xFF);
}

// ---------------------------------------------------------------------------
// Object

// The active table belongs to the main thread, which alone activates: meshes
// are built and released on the loader thread too, so neither construction
// nor destruction there touches it.
eNavMesh::eNavMesh(cBase* pOwner) : cObject(pOwner) {}

eNavMesh::~eNavMesh()
{
    // Off the main thread a mesh is in no slot: only the main thread
    // activates. On it, a mesh released while still active must not stay
    // reachable.
    if (cThread::InPrimary()) {
        // The loop runs on after a match because Activate takes a new slot on each call, so one
        // mesh may stand in several.
        for (eNavMesh*& pSlot : s_pActiveNavMeshes) {
            if (pSlot == this) {
                pSlot = nullptr;
                --s_nActiveNavMeshes;
            }
        }
    }
    m_portals.RemoveAll();
    m_nextHops.RemoveAll();
    m_vertices.RemoveAll();
    m_triangles.RemoveAll();
}

void eNavMesh::Write(cFile& file) const
{
    eWriteNestedBlock(file, kNavMeshVersion, [&](cWriteBlock& block) {
        // The base part goes through the file inside the nested block, ahead of the mesh's own
        // data, and Read takes it back at the same place.
        cObject::Write(file);
        int const nTriangles = m_triangles.GetSize();
        block.Write(nTriangles);
        for (int i = 0; i < nTriangles; ++i) {
            eNavTri const& tri = m_triangles[i];
            unsigned char const bytes[8] = {tri.m_verts[0],      tri.m_verts[1],      tri.m_verts[2],
                                            tri.m_neighbours[0], tri.m_neighbours[1], tri.m_neighbours[2],
                                            tri.m_nFlags,        tri.m_nReserved};
            block.Write(8, bytes);
        }
        int const nVertices = m_vertices.GetSize();
        block.Write(nVertices);
        for (int i = 0; i < nVertices; ++i) {
            block.Write(m_vertices[i].x);
            block.Write(m_vertices[i].y);
            block.Write(m_vertices[i].z);
        }
        m_nextHops.Write(block);
        eWriteBox(block, m_bounds);
        eWriteVec3(block, m_origin);
        int const nPortals = m_portals.GetSize();
        block.Write(nPortals);
        for (int i = 0; i < nPortals; ++i) {
            eNavPortal const& portal = m_portals[i];
            portal.m_mesh.Write(block);
            block.Write(portal.m_nEdge);
            block.Write(portal.m_nTriangle);
            block.Write(portal.m_nTargetTriangle);
        }
    });
}

// Works in two passes: first the arrays are filled, with each count checked before storage is
// sized by it, then the stored indices are checked against the final counts. The index checks have
// to wait because triangles name vertices and neighbours that are read after them.
bool eNavMesh::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead = eReadNestedBlock(file, kNavMeshVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        int nTriangles = 0;
        if (!cArrayReadCount(block, kStoredTriangleSize, INT_MAX, &nTriangles))
            return false;
        // The limit is tested before SetSize, so an excessive count allocates nothing.
        if (nTriangles > s_nMaxTriangles || !m_triangles.SetSize(nTriangles, eNavTri()))
            return false;
        for (int i = 0; i < nTriangles; ++i) {
            unsigned char bytes[8];
            block.Read(8, bytes);
            eNavTri& tri = m_triangles[i];
            for (int k = 0; k < 3; ++k) {
                tri.m_verts[k] = bytes[k];
                tri.m_neighbours[k] = bytes[3 + k];
            }
            tri.m_nFlags = bytes[6];
            tri.m_nReserved = bytes[7];
        }
        int nVertices = 0;
        if (!cArrayReadCount(block, kStoredVertexSize, INT_MAX, &nVertices))
            return false;
        if (nVertices > s_nMaxVertices || !m_vertices.SetSize(nVertices, eNavVert()))
            return false;
        for (int i = 0; i < nVertices; ++i) {
            block.Read(m_vertices[i].x);
            block.Read(m_vertices[i].y);
            block.Read(m_vertices[i].z);
        }
        int nBytes = 0;
        if (!cArrayReadCount(block, 1, INT_MAX, &nBytes) || !m_nextHops.SetSize(nBytes, 0))
            return false;
        if (nBytes > 0)
            block.Read(nBytes, m_nextHops.GetData());
        eReadBox(block, m_bounds);
        eReadVec3(block, m_origin);
        int nPortals = 0;
        // A portal takes at least its handle record and three bytes.
        if (!cArrayReadCount(block, 4, INT_MAX, &nPortals) || !m_portals.SetSize(nPortals, eNavPortal()))
            return false;
        for (int i = 0; i < nPortals; ++i) {
            eNavPortal& portal = m_portals[i];
            portal.m_mesh.Read(block, pPool);
            block.Read(portal.m_nEdge);
            block.Read(portal.m_nTriangle);
            block.Read(portal.m_nTargetTriangle);
        }
        // The single reads above are not checked one by one. This test catches a failure in any of
        // them before the values are judged.
        if (file.HasFailed())
            return false;
        // Every index must name something this mesh holds; a route table
        // shorter than T * T entries would be read past its end.
        for (int i = 0; i < nTriangles; ++i) {
            eNavTri const& tri = m_triangles[i];
            for (int k = 0; k < 3; ++k) {
                if (tri.m_verts[k] >= nVertices)
                    return false;
                // s_nNone marks an edge without a neighbour and is let through; other values must
                // name a triangle of this mesh.
                if (tri.m_neighbours[k] != s_nNone && tri.m_neighbours[k] >= nTriangles)
                    return false;
            }
        }
        // One byte holds four route entries. With 9 triangles there are 81 entries, so 21 bytes
        // are enough (84 entries) and 20 are refused (80). The products are formed in 64 bits so
        // that a large byte count cannot overflow.
        if (static_cast<long long>(nBytes) * 4 < static_cast<long long>(nTriangles) * nTriangles)
            return false;
        // The target triangle belongs to another mesh and cannot be checked against this one;
        // ClampLocalMovement checks it when the portal is crossed.
        for (int i = 0; i < nPortals; ++i)
            if (m_portals[i].m_nEdge > 3 || m_portals[i].m_nTriangle >= nTriangles)
                return false;
        return true;
    });
    if (!bRead) {
        // A refused mesh holds nothing that a query could trip over.
        m_portals.RemoveAll();
        m_nextHops.RemoveAll();
        m_vertices.RemoveAll();
        m_triangles.RemoveAll();
    }
    return bRead;
}

void eNavMesh::AssignCopy(cBase const* pSource)
{
    auto const* pMesh = dcast<eNavMesh const*>(pSource);
    if (!pMesh)
        return;
    cObject::operator=(*pMesh);
    m_triangles = pMesh->m_triangles;
    m_vertices = pMesh->m_vertices;
    m_nextHops = pMesh->m_nextHops;
    m_bounds = pMesh->m_bounds;
    m_origin = pMesh->m_origin;
    m_portals = pMesh->m_portals;
    m_nActive = pMesh->m_nActive;
}

void eNavMesh::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                               unsigned int nFlags)
{
    // The base reports its own references first; then each portal's mesh is reported with this
    // mesh as the holder.
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_portals.GetSize(); ++i)
        cVisitReference(nMask, this, static_cast<cHandle const&>(m_portals[i].m_mesh).Get(), pVisitor, pData, nFlags);
}

// ---------------------------------------------------------------------------
// Activation and lookup

void eNavMesh::Activate(bool bOn)
{
    // The table has no lock. It relies on changes coming from the main thread alone, which is also
    // why the destructor touches it only there.
    cAssert(cThread::InPrimary());
    if (s_nActiveNavMeshes < 0) {
        for (eNavMesh*& pSlot : s_pActiveNavMeshes)
            pSlot = nullptr;
        s_nActiveNavMeshes = 0;
    }
    if (bOn) {
        // A full table leaves the mesh inactive, and the caller is not told; m_nActive then keeps
        // its value.
        if (s_nActiveNavMeshes >= s_nMaxActive)
            return;
        for (eNavMesh*& pSlot : s_pActiveNavMeshes) {
            if (!pSlot) {
                pSlot = this;
                ++s_nActiveNavMeshes;
                m_nActive = 1;
                return;
            }
        }
        return;
    }
    // Clears the first slot that holds this mesh. A mesh in no slot changes neither the count nor
    // m_nActive.
    for (eNavMesh*& pSlot : s_pActiveNavMeshes) {
        if (pSlot == this) {
            pSlot = nullptr;
            --s_nActiveNavMeshes;
            m_nActive = 0;
            return;
        }
    }
}

// Of the meshes with a surface at or below the point, the one with the least height between them
// wins. With floors at 0 and 3 and a point at 3.5 the heights are 3.5 and 0.5, so the upper floor
// is chosen. On equal heights the earlier slot stays. rnTriangle is written only when a mesh is
// found.
eNavMesh* eNavMesh::FindNavMeshFromPoint(mVec3 const* pPoint, unsigned char& rnTriangle)
{
    if (s_nActiveNavMeshes <= 0)
        return nullptr;
    eNavMesh* pBest = nullptr;
    float fBest = kFar;
    for (eNavMesh* pMesh : s_pActiveNavMeshes) {
        if (!pMesh)
            continue;
        float fHeight = 0.0f;
        unsigned char nTriangle = s_nNone;
        if (pMesh->Contains(*pPoint, fHeight, nTriangle, false) && fHeight < fBest) {
            pBest = pMesh;
            rnTriangle = nTriangle;
            fBest = fHeight;
        }
    }
    return pBest;
}

bool eNavMesh::FindNavMeshFromPoint(eNavMeshPos* pPos)
{
    // The triangle goes in by reference and is set directly by the search; a failed search leaves
    // the whole position as it was.
    eNavMesh* pMesh = FindNavMeshFromPoint(&pPos->m_position, pPos->m_nTriangle);
    if (!pMesh)
        return false;
    pPos->m_mesh = cHandleT<eNavMesh>(pMesh);
    return true;
}

bool eNavMesh::ClampToClosest(eNavMeshPos* pPos)
{
    if (s_nActiveNavMeshes <= 0)
        return false;
    eNavMeshPos best;
    bool bHave = false;
    bool bBestInside = false;
    float fBest = 0.0f;
    // The position's own mesh is tried first, with its current triangle as a starting hint, and
    // need not be in the active table. If the clamped point has hardly moved, the other meshes are
    // not searched at all; otherwise it becomes the first candidate.
    if (eNavMesh const* pOwn = pPos->m_mesh.Get()) {
        eNavMeshPos copy = *pPos;
        bool bInside = false;
        if (pOwn->ClampPoint(&copy, false, &bInside)) {
            float const fMoved = DistanceSquared(copy.m_position, pPos->m_position);
            if (fMoved <= kEpsilon) {
                *pPos = copy;
                return true;
            }
            best = copy;
            fBest = fMoved;
            bHave = true;
        }
    }
    for (eNavMesh const* pMesh : s_pActiveNavMeshes) {
        if (!pMesh)
            continue;
        if (bHave) {
            // The bounds are mesh-local, so their midpoint is shifted by the origin before it is
            // compared with the world position.
            mVec3 centre;
            centre.AddScaled(pMesh->m_bounds.min, 0.5f, pMesh->m_bounds.max, 0.5f);
            centre.AddScaled(pMesh->m_origin, 1.0f);
            float const fHalfDiagonal = 0.5f * std::sqrt(DistanceSquared(pMesh->m_bounds.max, pMesh->m_bounds.min));
            if (DistanceSquared(pPos->m_position, centre) - fHalfDiagonal * fHalfDiagonal > fBest)
                continue;
        }
        eNavMeshPos probe;
        probe.m_position = pPos->m_position;
        bool bInside = false;
        if (!pMesh->ClampPoint(&probe, true, &bInside))
            continue;
        // Once a candidate came from inside a triangle, results that were merely pulled to a
        // border no longer compete, however near they are.
        if (bBestInside && !bInside)
            continue;
        float const fScore = DistanceSquared(probe.m_position, pPos->m_position);
        // The first inside result discards the best so far whatever its distance: an inside score
        // of 4 replaces an outside score of 0.5. After that, inside results compete by distance
        // among themselves.
        if (bInside && !bBestInside) {
            bBestInside = true;
            bHave = false;
        }
        if (!bHave || fScore < fBest) {
            best = probe;
            fBest = fScore;
            bHave = true;
        }
    }
    if (!bHave)
        return false;
    *pPos = best;
    return true;
}

// ---------------------------------------------------------------------------
// Queries

mVec3 eNavMesh::Vertex(int nIndex) const
{
    // Stored coordinates are scaled numbers; the result is in mesh-local units, and the caller
    // adds m_origin if it needs world space. The index is not checked here, which is left to
    // Corners.
    eNavVert const& v = m_vertices[nIndex];
    float const s = eNavVert::s_fNavVertInvScale;
    return {static_cast<float>(v.x) * s, static_cast<float>(v.y) * s, static_cast<float>(v.z) * s};
}

// The common guard of the geometric queries: it refuses a bad triangle or vertex index before
// anything is read with it. After a false result pCorners may be partly filled and must not be
// used.
bool eNavMesh::Corners(int nTriangle, mVec3* pCorners) const
{
    if (!IsTriangle(nTriangle))
        return false;
    eNavTri const& tri = m_triangles[nTriangle];
    for (int k = 0; k < 3; ++k) {
        if (tri.m_verts[k] >= m_vertices.GetSize())
            return false;
        pCorners[k] = Vertex(tri.m_verts[k]);
    }
    return true;
}

// The table is a square of 2-bit entries, one row per source, four entries to a byte from the low
// bits up. With 5 triangles, source 2 and destination 3 give entry 13, which is byte 3, bits 2 and
// 3. Arguments out of range give 0, which a stored entry can hold too.
int eNavMesh::GetNextHop(int nSource, int nDestination) const
{
    int const n = m_triangles.GetSize();
    if (nSource < 0 || nDestination < 0 || nSource >= n || nDestination >= n)
        return 0;
    int const k = nSource * n + nDestination;
    if (k / 4 >= m_nextHops.GetSize())
        return 0;
    return (m_nextHops[k / 4] >> (2 * (k % 4))) & 3;
}

// Cuts the segment from pFrom to pTo at the triangle's edges, looking only at x and y. At a hit
// pFrom moves to the crossing, with its height interpolated along the edge, and the edge number is
// returned. Without a hit pFrom stays as it was and the result is NAV_EDGE_NONE. The edges are
// tried in the order 1 to 3 and the first hit is taken, not the nearest. Both points are
// mesh-local.
int eNavMesh::ClampToEdge(int nTriangle, mVec3* pFrom, mVec3 const* pTo, unsigned char* pNeighbour, bool* pLinked,
                          unsigned char nExcluded) const
{
    if (pLinked)
        *pLinked = false;
    if (pNeighbour)
        *pNeighbour = s_nNone;
    mVec3 corners[3];
    if (!Corners(nTriangle, corners))
        return NAV_EDGE_NONE;
    eNavTri const& tri = m_triangles[nTriangle];
    float const dx = pTo->x - pFrom->x;
    float const dy = pTo->y - pFrom->y;
    for (int nEdge = 1; nEdge <= 3; ++nEdge) {
        int a, b;
        EdgeEnds(nEdge, a, b);
        mVec3 const& A = corners[a];
        mVec3 const& B = corners[b];
        float const ex = B.x - A.x;
        float const ey = B.y - A.y;
        // The cross product of edge and movement. It is near zero when they are parallel or the
        // movement has no planar length, and such an edge is skipped before the divisions below.
        float const fDenom = dy * ex - dx * ey;
        if (std::fabs(fDenom) <= kEpsilon)
            continue;
        // from + u D = A + s E, solved in the plane.
        float const wx = A.x - pFrom->x;
        float const wy = A.y - pFrom->y;
        // u is the share of the movement and s the share of the edge at the crossing. From (0,0)
        // to (2,0) against an edge from (1,-1) to (1,1), fDenom is -4 and both come out as 0.5, so
        // the crossing is (1,0).
        float const u = (wy * ex - wx * ey) / fDenom;
        float const s = (wy * dx - wx * dy) / fDenom;
        if (s < 0.0f || s > 1.0f || u < 0.0f || u > 1.0f)
            continue;
        unsigned char const nNeighbour = tri.m_neighbours[nEdge - 1];
        // The test against s_nNone is needed because border edges carry that same value as their
        // neighbour; without it, a call that excludes nothing would skip them.
        if (nExcluded != s_nNone && nNeighbour == nExcluded)
            continue;
        if (pNeighbour)
            *pNeighbour = nNeighbour;
        if (pLinked)
            *pLinked = (tri.m_nFlags & (eNavTri::s_nLinkedEdge1 << (nEdge - 1))) != 0;
        pFrom->Set(A.x + s * (B.x - A.x), A.y + s * (B.y - A.y), A.z + s * (B.z - A.z));
        return nEdge;
    }
    return NAV_EDGE_NONE;
}

// Drops a vertical ray onto the triangle. It starts one unit above the highest corner, not at the
// point, so that a point below the surface is lifted onto it as well. If the ray misses, x and y
// stay and z becomes the mean corner height. The point is mesh-local.
void eNavMesh::GetPointOnNavTri(mVec3* pPoint, unsigned char nTriangle) const
{
    mVec3 corners[3];
    if (!Corners(nTriangle, corners))
        return;
    float fTop = corners[0].z;
    for (int k = 1; k < 3; ++k)
        fTop = corners[k].z > fTop ? corners[k].z : fTop;
    mRay ray;
    ray.origin.Set(pPoint->x, pPoint->y, fTop + 1.0f);
    ray.dir.Set(0.0f, 0.0f, -1.0f);
    ray.length = -1.0f;
    static constexpr unsigned short kIndices[3] = {0, 1, 2};
    mRayTriHit hit;
    if (ray.Intersect(corners, kIndices, 1, true, &hit))
        *pPoint = hit.point;
    else
        pPoint->z = 0.3333f * (corners[0].z + corners[1].z + corners[2].z);
}

// Takes a world point. Height counts only in that a triangle wholly above the point is refused; a
// point far above the triangle still passes.
bool eNavMesh::ContainsPointAtTri(mVec3 const& point, unsigned char nTriangle) const
{
    mVec3 corners[3];
    if (!Corners(nTriangle, corners))
        return false;
    mVec3 local;
    local.Sub(point, m_origin);
    if (AllAbove(corners, local))
        return false;
    mVec3 from = Centroid(corners, 0.3333333f);
    if (ClampToEdge(nTriangle, &from, &local, nullptr, nullptr, s_nNone) == NAV_EDGE_NONE)
        return true;
    // A point lying on an edge does produce a crossing, but at the point itself, and that counts
    // as inside.
    return std::fabs(from.x - local.x) <= kEpsilon && std::fabs(from.y - local.y) <= kEpsilon;
}

bool eNavMesh::Contains(mVec3 const& point, float& rfHeight, unsigned char& rnTriangle, bool bQuick) const
{
    mVec3 local;
    local.Sub(point, m_origin);
    // There is no test against the upper bound in z: a point may hang far above the mesh and still
    // belong to it, up to kFar.
    if (local.x < m_bounds.min.x || local.x > m_bounds.max.x || local.y < m_bounds.min.y || local.y > m_bounds.max.y ||
        local.z < m_bounds.min.z - kEpsilon || local.z > kFar)
        return false;
    // The quick form answers from the bounds alone: the height is 0 and rnTriangle is left
    // untouched.
    if (bQuick) {
        rfHeight = 0.0f;
        return true;
    }
    rfHeight = -1.0f;
    rnTriangle = s_nNone;
    bool bFound = false;
    for (int i = 0; i < m_triangles.GetSize(); ++i) {
        mVec3 corners[3];
        if (!Corners(i, corners))
            continue;
        mVec3 from = Centroid(corners, 0.3333333f);
        if (ClampToEdge(i, &from, &local, nullptr, nullptr, s_nNone) != NAV_EDGE_NONE)
            continue;
        mVec3 surface = local;
        GetPointOnNavTri(&surface, static_cast<unsigned char>(i));
        float const d = local.z - surface.z;
        // Surfaces above the point give a negative height and are passed over; of the rest the
        // nearest one below wins.
        if (d >= 0.0f && (!bFound || d < rfHeight)) {
            rfHeight = d;
            rnTriangle = static_cast<unsigned char>(i);
            bFound = true;
        }
    }
    return bFound;
}

void eNavMesh::GetEdgeVerts(int nTriangle, eNavEdge edge, mVec3* pVerts, int* pIndices) const
{
    if (!IsTriangle(nTriangle))
        return;
    int a, b;
    EdgeEnds(edge, a, b);
    eNavTri const& tri = m_triangles[nTriangle];
    pIndices[0] = tri.m_verts[a];
    pIndices[1] = tri.m_verts[b];
    if (pVerts) {
        mVec3 corners[3];
        if (!Corners(nTriangle, corners))
            return;
        // The two ends come in the order of EdgeEnds, matching pIndices. pVerts may be null when
        // only the indices are wanted.
        pVerts[0] = corners[a];
        pVerts[1] = corners[b];
    }
}

void eNavMesh::GetEdgeNormal(unsigned char nTriangle, eNavEdge edge, mVec3& rNormal) const
{
    mVec3 corners[3];
    if (!Corners(nTriangle, corners))
        return;
    int a, b;
    EdgeEnds(edge, a, b);
    // The corner indices add up to 3, so this is the corner opposite the edge: for edge 2, 3 - 1 -
    // 2 = 0.
    int const o = 3 - a - b;
    mVec3 along;
    along.Sub(corners[b], corners[a]);
    along.Normalize();
    // Starting from the vector that leads from the opposite corner to the edge, the part along the
    // edge is removed. What remains is square to the edge, in the triangle's plane, and points out
    // of the triangle. For corners (0,0,0), (2,0,0), (0,2,0) and edge 1, (2,-2,0) becomes
    // (0,-1,0).
    rNormal.Sub(corners[b], corners[o]);
    rNormal.AddScaled(along, -rNormal.Dot(along));
    rNormal.Normalize();
}

bool eNavMesh::GetSolidVerts(unsigned char nTriangle, eNavEdge edge, int* pIndices) const
{
    // Both entries are preset, so a corner that is not solid, or a refused call, reads as -1.
    pIndices[0] = -1;
    pIndices[1] = -1;
    if (!IsTriangle(nTriangle) || edge < 1 || edge > 3)
        return false;
    int a, b;
    EdgeEnds(edge, a, b);
    eNavTri const& tri = m_triangles[nTriangle];
    // Solid flags belong to corners, not edges, so the shift uses the corner index that EdgeEnds
    // gave.
    if (tri.m_nFlags & (eNavTri::s_nSolidVert0 << a))
        pIndices[0] = tri.m_verts[a];
    if (tri.m_nFlags & (eNavTri::s_nSolidVert0 << b))
        pIndices[1] = tri.m_verts[b];
    return pIndices[0] >= 0 || pIndices[1] >= 0;
}

eNavPortal const* eNavMesh::IsLinkedTri(unsigned char nTriangle, eNavEdge edge) const
{
    if (!IsTriangle(nTriangle))
        return nullptr;
    unsigned char const nFlags = m_triangles[nTriangle].m_nFlags;
    // The flags decide first, which spares most triangles the portal scan. NAV_EDGE_NONE accepts a
    // link on any edge. The returned pointer leads into m_portals and holds only while that array
    // is unchanged.
    if (!(nFlags & eNavTri::s_nLinkedMask))
        return nullptr;
    if (edge != NAV_EDGE_NONE && !(nFlags & (eNavTri::s_nLinkedEdge1 << (edge - 1))))
        return nullptr;
    for (int i = 0; i < m_portals.GetSize(); ++i)
        if (m_portals[i].m_nTriangle == nTriangle)
            return &m_portals[i];
    return nullptr;
}

// Projects a mesh-local point onto an edge and keeps the result off the corners when it falls
// beyond an end. On an edge from x = 0 to x = 4, x = 3 stays, x = -1 becomes 0.02 and x = 5
// becomes 3.98. The height comes from the edge too.
bool eNavMesh::FindClosestPoint(mVec3* pPoint, unsigned char nTriangle, eNavEdge edge) const
{
    if (edge == NAV_EDGE_NONE || !IsTriangle(nTriangle))
        return false;
    mVec3 ends[2];
    int indices[2];
    mVec3 corners[3];
    if (!Corners(nTriangle, corners))
        return false;
    GetEdgeVerts(nTriangle, edge, ends, indices);
    mVec3 ab, ba, toA, toB;
    ab.Sub(ends[1], ends[0]);
    ab.Normalize();
    ba = ab;
    ba.Scale(-1.0f);
    toA.Sub(*pPoint, ends[0]);
    toB.Sub(*pPoint, ends[1]);
    float const fAlong = toA.Dot(ab);
    if (fAlong < kEpsilon)
        pPoint->AddScaled(ends[0], ab, kEdgeInset);
    else if (toB.Dot(ba) < kEpsilon)
        pPoint->AddScaled(ends[1], ba, kEdgeInset);
    else
        pPoint->AddScaled(ends[0], ab, fAlong);
    return true;
}

// Tries the triangle the position already names and its neighbours, which leaves the coordinates
// unchanged, and only then scans the whole mesh. pInside tells whether a triangle held the point
// or it was pulled to a border. The mesh handle is set even when the result is false.
bool eNavMesh::ClampPoint(eNavMeshPos* pPos, bool bProject, bool* pInside) const
{
    pPos->m_mesh = cHandleT<eNavMesh>(this);
    mVec3 local;
    local.Sub(pPos->m_position, m_origin);
    if (pPos->m_nTriangle != s_nNone && IsTriangle(pPos->m_nTriangle)) {
        if (pInside)
            *pInside = true;
        if (ContainsPointAtTri(pPos->m_position, pPos->m_nTriangle))
            return true;
        eNavTri const& tri = m_triangles[pPos->m_nTriangle];
        for (unsigned char nNeighbour : tri.m_neighbours) {
            if (nNeighbour != s_nNone && ContainsPointAtTri(pPos->m_position, nNeighbour)) {
                pPos->m_nTriangle = nNeighbour;
                return true;
            }
        }
    }
    if (pInside)
        *pInside = false;
    // A negative fBest means no score yet. bFound says that some triangle holds the point in the
    // plane; bHave says that there is any answer, including one on a border edge.
    float fBest = -1.0f;
    bool bFound = false;
    bool bHave = false;
    int nBestEdge = NAV_EDGE_NONE;
    int nBestTriangle = s_nNone;
    mVec3 answer = local;
    for (int i = 0; i < m_triangles.GetSize(); ++i) {
        mVec3 corners[3];
        if (!Corners(i, corners) || AllAbove(corners, local))
            continue;
        mVec3 from = Centroid(corners, 0.333333f);
        unsigned char nNeighbour = s_nNone;
        int const nEdge = ClampToEdge(i, &from, &local, &nNeighbour, nullptr, s_nNone);
        float fScore = -1.0f;
        mVec3 candidate;
        if (nEdge == NAV_EDGE_NONE) {
            // Without projection the first triangle holding the point is good enough and the point
            // keeps its height; with it, the scan goes on for the nearest surface.
            if (!bProject) {
                bFound = true;
                bHave = true;
                nBestTriangle = i;
                nBestEdge = NAV_EDGE_NONE;
                answer = local;
                break;
            }
            candidate = local;
            GetPointOnNavTri(&candidate, static_cast<unsigned char>(i));
            fScore = DistanceSquared(candidate, local);
            if (!bFound) {
                // The first inside hit drops the score of any border candidate, so that an edge
                // close by cannot beat a real surface.
                fBest = -1.0f;
                bFound = true;
            }
        } else if (!bFound && nNeighbour == s_nNone) {
            // Only edges without a neighbour get here, since an edge shared by two triangles is no
            // border of the mesh. Using the point's own height makes the score purely planar.
            candidate = from;
            candidate.z = local.z;
            fScore = DistanceSquared(candidate, local);
        }
        if (fScore >= 0.0f && (fBest < 0.0f || fScore < fBest)) {
            fBest = fScore;
            bHave = true;
            nBestTriangle = i;
            nBestEdge = nEdge;
            answer = candidate;
        }
    }
    if (!bFound && !bHave)
        return false;
    if (pInside)
        *pInside = bFound;
    pPos->m_nTriangle = static_cast<unsigned char>(nBestTriangle);
    if (!bFound && nBestEdge != NAV_EDGE_NONE) {
        // The crossing on the line to the centroid served to choose the edge but is not the
        // closest point on it, so the answer is projected afresh from the original point.
        answer = local;
        FindClosestPoint(&answer, static_cast<unsigned char>(nBestTriangle), static_cast<eNavEdge>(nBestEdge));
    }
    pPos->m_position.AddScaled(answer, m_origin, 1.0f);
    return true;
}

// ---------------------------------------------------------------------------
// Movement

bool eNavMesh::ClampLocalMovement(eNavMeshPos* pPos, mVec3 const* pTarget, bool bSnap) const
{
    // True means that a portal has put the position on another mesh and the movement is to be
    // continued there; reaching the target, stopping at a border and a bad triangle all give
    // false.
    if (!IsTriangle(pPos->m_nTriangle))
        return false;
    if (ContainsPointAtTri(*pTarget, pPos->m_nTriangle)) {
        pPos->m_position = *pTarget;
        return false;
    }
    // Lifts a point that is less than s_fNavMeshTol above the current triangle; a higher point is
    // not pulled down.
    auto snap = [&](mVec3& point) {
        if (!bSnap)
            return;
        mVec3 surface = point;
        GetPointOnNavTri(&surface, pPos->m_nTriangle);
        if (point.z < surface.z + s_fNavMeshTol)
            point.z = surface.z + s_fNavMeshTol;
    };
    mVec3 from;
    from.Sub(pPos->m_position, m_origin);
    // Without planar movement there is no direction to cut edges with, so the walk is skipped and
    // the target's height is not taken over.
    if (std::fabs(pTarget->x - pPos->m_position.x) <= kEpsilon &&
        std::fabs(pTarget->y - pPos->m_position.y) <= kEpsilon) {
        snap(from);
        pPos->m_position.AddScaled(from, m_origin, 1.0f);
        return false;
    }
    mVec3 to;
    to.Sub(*pTarget, m_origin);
    // After a crossing the position lies on the edge just crossed, which
    // the segment touches again at its start: that edge is not crossed back
    // (it would pass the position to and fro until the steps run out, short
    // of the target).
    unsigned char nCameFrom = s_nNone;
    for (int nStep = 0; nStep < kMaxWalkSteps; ++nStep) {
        unsigned char nNeighbour = s_nNone;
        bool bLinked = false;
        int const nEdge = ClampToEdge(pPos->m_nTriangle, &from, &to, &nNeighbour, &bLinked, nCameFrom);
        // Must come before the triangle is replaced, as it names the one being left, whose edge
        // the next step excludes.
        nCameFrom = pPos->m_nTriangle;
        if (nNeighbour != s_nNone)
            pPos->m_nTriangle = nNeighbour;
        if (nEdge != NAV_EDGE_NONE && bLinked) {
            if (eNavPortal const* pPortal = IsLinkedTri(pPos->m_nTriangle, NAV_EDGE_NONE)) {
                eNavMesh const* pNext = pPortal->m_mesh.Get();
                // A portal into a mesh that is not loaded, or to a triangle
                // that mesh lacks, ends the movement at the linked edge.
                if (!pNext || pPortal->m_nTargetTriangle >= pNext->GetNumTriangles())
                    break;
                mVec3 step;
                step.Sub(to, from);
                step.Normalize();
                pPos->m_nTriangle = pPortal->m_nTargetTriangle;
                pPos->m_mesh = pPortal->m_mesh;
                // A small push along the movement carries the position off the linked edge. The
                // point is still local to this mesh, so its own origin converts it, although the
                // position already names the next mesh.
                from.AddScaled(step, s_fNavMeshTol);
                pPos->m_position.AddScaled(from, m_origin, 1.0f);
                return true;
            }
        }
        // No crossing means that the target lies in this triangle. ClampToEdge then reports no
        // neighbour either, so the test below ends the walk for an arrival as well as at a border.
        if (nEdge == NAV_EDGE_NONE)
            from = to;
        if (nNeighbour == s_nNone)
            break;
    }
    snap(from);
    pPos->m_position.AddScaled(from, m_origin, 1.0f);
    return false;
}

bool eNavMesh::ClampMovement(eNavMeshPos* pPos, mVec3 const* pTarget, bool bSnap)
{
    eNavMesh const* pMesh = pPos->m_mesh.Get();
    if (!pMesh || pPos->m_nTriangle == s_nNone)
        return false;
    // Each handover restarts the movement from the new position towards the same world target. The
    // limit ends a movement that portals would otherwise pass round without end: with a limit of
    // 3, the third handover returns true.
    for (int nHandovers = 0; pMesh->ClampLocalMovement(pPos, pTarget, bSnap); ++nHandovers) {
        pMesh = pPos->m_mesh.Get();
        if (!pMesh || nHandovers + 1 >= s_nMaxHandovers)
            return true;
    }
    // True means that the position differs from the target on some axis. A height changed by
    // snapping counts as well, even where x and y were reached.
    return std::fabs(pPos->m_position.x - pTarget->x) > kEpsilon ||
        std::fabs(pPos->m_position.y - pTarget->y) > kEpsilon || std::fabs(pPos->m_position.z - pTarget->z) > kEpsilon;
}
