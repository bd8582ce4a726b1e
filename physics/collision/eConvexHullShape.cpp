/*
 * Holds a convex polyhedron as vertices, an index list and byte-sized face and edge records, and
 * answers casts, contacts, bounds, mass, support and buoyancy queries on it. A hull is filled by
 * building from plain lists, by reading a file block or by copying; a failed build or refused read
 * ends in Clear, so the queries do not meet half a hull. Casts and contacts walk the faces as
 * triangle fans in shape space, while queries that take a frame usually turn the direction or
 * plane into shape space once instead of moving every vertex. The volume is computed on first
 * demand and kept until the hull is rebuilt, read or cleared. Pair tests go to eCollision, after
 * an empty hull has been turned away.
 */
#include "physics/collision/eConvexHullShape.h"

#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "math/mTriangle.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eConvexHullUtil.h"
#include "physics/collision/eDragAreaUtil.h"
#include "physics/eCollisionInfo.h"

#include <cfloat>
#include <cmath>
#include <cstring>

C_TYPE_DEFINE(eConvexHullShape, eShape, .m_nTypeId = 558);

namespace {

// Two directions stand for one when they are parallel in either sense.
constexpr float kSameDirection = 9.999999747378752e-06f;
// The most distinct normals or directions 8-bit indices reach.
constexpr int kMaxDistinct = 256;

// The ring of the prism: unit-circle positions, ten steps clockwise seen
// from above, starting near +Y.
constexpr float kRing[10][2] = {{0.309f, 0.951f},  {0.809f, 0.588f},   {1.0f, 0.0f},       {0.809f, -0.588f},
                                {0.309f, -0.951f}, {-0.309f, -0.951f}, {-0.809f, -0.588f}, {-1.0f, 0.0f},
                                {-0.809f, 0.588f}, {-0.309f, 0.951f}};

// Rotates a world direction into shape space by projecting it on the frame's axes, which inverts
// the frame's rotation as long as those axes are orthonormal. The position is left out, so this
// suits directions and plane normals but not points.
mVec3 ToShape(mVec3 const& d, mOCS const& frame)
{
    return mVec3(d.Dot(frame.right), d.Dot(frame.forward), d.Dot(frame.up));
}

// The index of the entry of list parallel to v in either sense; appended
// when none is (while the list has room). *pbFound says which.
int FindOrAdd(mVec3* pList, int* pnList, mVec3 const& v, bool* pbFound)
{
    for (int i = 0; i < *pnList; ++i) {
        // Both vectors must be of unit length, so that a dot product of 1 or -1 means parallel.
        // The tolerance of about 0.00001 admits an angle of roughly a quarter of a degree, since 1
        // - cos(0.0045 rad) is about 0.00001.
        if (std::fabs(std::fabs(v.Dot(pList[i])) - 1.0f) <= kSameDirection) {
            *pbFound = true;
            return i;
        }
    }
    *pbFound = false;
    if (*pnList == kMaxDistinct)
        return kMaxDistinct - 1;
    pList[*pnList] = v;
    return (*pnList)++;
}

// Resizes the array and copies n values in; false means the array could not take that size, and
// MakeShape then clears the whole hull.
bool Fill(cArray<mVec3>& array, mVec3 const* pValues, int n)
{
    if (!array.SetSize(n, mVec3(0, 0, 0)))
        return false;
    for (int i = 0; i < n; ++i)
        array[i] = pValues[i];
    return true;
}

// An element count of the block: false when it is below nMin, above nMax,
// or more elements of nBytes each than the rest of the block holds.
bool ReadCount(cReadBlock& block, int nBytes, int nMin, int nMax, int* pnCount)
{
    // Bytes that remain after the count itself has been read. With 100 bytes to the end of the
    // block this is 96, which admits at most 8 vectors of 12 bytes.
    int64_t const nLeft = int64_t{block.GetEndOffset()} - block.GetFile().GetCurrentPos() - int64_t{sizeof(int32_t)};
    if (nLeft < 0)
        return false;
    int n = 0;
    block.Read(n);
    // The product is formed in 64 bits because a count near INT32_MAX times 12 would overflow an
    // int and could pass the test. Checking against the block before the caller sizes its array
    // keeps a bad count from asking for a huge allocation.
    if (n < nMin || n > nMax || int64_t{n} * nBytes > nLeft)
        return false;
    *pnCount = n;
    return true;
}

// Reads a count and then that many vectors of three floats, 12 bytes each, the layout WriteVectors
// produces.
bool ReadVectors(cReadBlock& block, cArray<mVec3>& array, int nMin, int nMax)
{
    int n = 0;
    if (!ReadCount(block, 12, nMin, nMax, &n) || !array.SetSize(n, mVec3(0, 0, 0)))
        return false;
    // One read fills the whole array through its first component, which relies on mVec3 being
    // three packed floats in the order x, y, z. An empty array has no element 0 to point at, hence
    // the guard.
    if (n > 0)
        block.Read(3 * n, &array[0].x);
    return true;
}

void WriteVectors(cWriteBlock& block, cArray<mVec3> const& array)
{
    int const n = array.GetSize();
    block.Write(n);
    for (int i = 0; i < n; ++i) {
        block.Write(array[i].x);
        block.Write(array[i].y);
        block.Write(array[i].z);
    }
}

// The distance of the farthest vertex from the origin, in double so that
// far but finite vertices keep a finite distance where one exists.
double FarthestOf(cArray<mVec3> const& vertices)
{
    double best = 0.0;
    for (int i = 0; i < vertices.GetSize(); ++i) {
        double const x = vertices[i].x, y = vertices[i].y, z = vertices[i].z;
        // Squaring in double matters here: a coordinate of 3e38 fits a float, but its square,
        // 9e76, does not, while a double holds it easily.
        double const d = std::sqrt(x * x + y * y + z * z);
        best = d > best ? d : best;
    }
    return best;
}

} // namespace

eConvexHullShape::~eConvexHullShape() { ReleaseRecords(); }

// Drops both record blocks and zeroes the pointers and counts together, so a second call finds
// nothing left to free and IsEmpty holds afterwards.
void eConvexHullShape::ReleaseRecords()
{
    cMemPool::FreeToOwner(m_pFaces);
    cMemPool::FreeToOwner(m_pEdges);
    m_pFaces = nullptr;
    m_pEdges = nullptr;
    m_nFaceCount = 0;
    m_nEdgeCount = 0;
}

namespace {

// A zero-filled block of n records of nSize bytes from the pool; null for
// no records or when the pool cannot supply them.
void* TakeBlock(cMemPool* pPool, int n, unsigned int nSize)
{
    cMemAllocator* pAllocator = pPool ? pPool->GetAllocator() : nullptr;
    // Null stands both for a request of no records and for a failure, so callers compare the
    // result with the count they asked for before treating it as an error.
    if (n <= 0 || !pAllocator)
        return nullptr;
    size_t const nBytes = static_cast<size_t>(n) * nSize;
    void* p = pAllocator->Malloc(static_cast<unsigned int>(nBytes), 4, __FILE__, __LINE__);
    if (p)
        std::memset(p, 0, nBytes);
    return p;
}

} // namespace

bool eConvexHullShape::TakeRecords(cMemPool* pPool, int nFaces, int nEdges)
{
    // The old records go first, so nothing passed in by a caller may point into this hull's own
    // records.
    ReleaseRecords();
    m_pFaces = static_cast<eConvexHullFace*>(TakeBlock(pPool, nFaces, sizeof(eConvexHullFace)));
    m_pEdges = static_cast<eConvexHullEdge*>(TakeBlock(pPool, nEdges, sizeof(eConvexHullEdge)));
    // Either both blocks are held or neither is: if one of them fails, the other is given back and
    // the counts stay at zero.
    if ((nFaces > 0 && !m_pFaces) || (nEdges > 0 && !m_pEdges)) {
        ReleaseRecords();
        return false;
    }
    m_nFaceCount = nFaces > 0 ? nFaces : 0;
    m_nEdgeCount = nEdges > 0 ? nEdges : 0;
    return true;
}

// The radius and the smallest axis extent are not touched here; Read resets them itself when it
// refuses a hull.
void eConvexHullShape::Clear()
{
    ReleaseRecords();
    m_vertices.RemoveAll();
    m_faceNormals.RemoveAll();
    m_edgeDirections.RemoveAll();
    m_faceIndices.RemoveAll();
    m_fVolume = 0.0f;
}

mVec3 eConvexHullShape::FaceNormal(int f) const
{
    // Works on a copy, because the stored entry may be shared with the opposite face and must keep
    // its sign.
    mVec3 n = m_faceNormals[m_pFaces[f].normal];
    if (m_pFaces[f].negated)
        n.Scale(-1.0f);
    return n;
}

// ---------------------------------------------------------------------------
// Building

bool eConvexHullShape::MakeShape(int nVertices, int nEdges, int nIndices, int nFaces, mVec3 const* pVertices,
                                 unsigned char const* pEdgeVertices, unsigned char const* pFaceIndices,
                                 unsigned char const* pFaceSizes)
{
    Clear();
    if (!Fill(m_vertices, pVertices, nVertices))
        return false;
    // The radius is measured from the shape's origin, not from the middle of the vertices, so a
    // hull built off centre gets a correspondingly larger one.
    m_fRadius = static_cast<float>(FarthestOf(m_vertices));

    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    if (!TakeRecords(pPool, nFaces, nEdges)) {
        Clear();
        return false;
    }
    // Scratch list used twice, first for the edge directions and then for the face normals. It is
    // copied into the member array between the two uses.
    mVec3 distinct[kMaxDistinct];
    int nDistinct = 0;
    for (int e = 0; e < nEdges; ++e) {
        int const a = pEdgeVertices[2 * e];
        int const b = pEdgeVertices[2 * e + 1];
        mVec3 dir;
        // The direction is normalized before the lookup because FindOrAdd compares unit vectors;
        // the two ends of an edge must therefore be different points.
        dir.Sub(pVertices[a], pVertices[b]);
        dir.Normalize();
        bool bFound;
        int const index = FindOrAdd(distinct, &nDistinct, dir, &bFound);
        m_pEdges[e] = eConvexHullEdge{static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(index)};
    }
    bool bFilled = Fill(m_edgeDirections, distinct, nDistinct);

    // SetSize stands first so that it runs even after an earlier failure. Failures are gathered in
    // bFilled and handled once at the end, which is possible because the face loop below reads the
    // caller's lists and not the member arrays.
    bFilled = m_faceIndices.SetSize(nIndices, 0) && bFilled;
    for (int i = 0; i < nIndices && bFilled; ++i)
        m_faceIndices[i] = pFaceIndices[i];

    // Restarts the scratch list for the normals; without it the edge directions would be kept as
    // face normals and the indices would be shifted.
    nDistinct = 0;
    int offset = 0;
    for (int f = 0; f < nFaces; ++f) {
        unsigned char const* pFace = pFaceIndices + offset;
        mVec3 n;
        // The first three corners alone fix the face's plane, so they must not lie on one line,
        // and their counter-clockwise order decides which side is outside.
        n.MakeNormal(pVertices[pFace[0]], pVertices[pFace[1]], pVertices[pFace[2]]);
        bool bFound;
        int const index = FindOrAdd(distinct, &nDistinct, n, &bFound);
        // A match is stored as negated without looking at the sign of the dot product. This holds
        // because two separate faces of a convex hull cannot have the same outward normal, so a
        // parallel one must point the opposite way; a flat side split into two coplanar faces
        // would break the rule.
        m_pFaces[f] = eConvexHullFace{static_cast<uint8_t>(offset), pFaceSizes[f], static_cast<uint8_t>(index),
                                      static_cast<uint8_t>(bFound ? 1 : 0)};
        offset += pFaceSizes[f];
    }
    bFilled = Fill(m_faceNormals, distinct, nDistinct) && bFilled;
    if (!bFilled) {
        Clear();
        return false;
    }
    return true;
}

// Vertices 0 to 9 form the top ring and 10 to 19 the bottom ring, with vertex 10 + k straight
// below k. The 30 edges are the top ring, the bottom ring and the uprights, ten each. Opposite
// sides are parallel, so 12 faces need 6 stored normals: sides 5 to 9 reuse entries 0 to 4
// negated, and the bottom cap reuses that of the top.
bool eConvexHullShape::MakeCylinder(float radius, float halfHeight)
{
    mVec3 vertices[20];
    unsigned char edges[60];
    unsigned char indices[60];
    unsigned char sizes[12];
    for (int k = 0; k < 10; ++k) {
        // The modulo closes the ring: after vertex 9 comes vertex 0, so the last side face is 9,
        // 0, 10, 19.
        int const next = (k + 1) % 10;
        vertices[k].Set(radius * kRing[k][0], radius * kRing[k][1], halfHeight);
        vertices[10 + k].Set(radius * kRing[k][0], radius * kRing[k][1], -halfHeight);
        unsigned char const top[2] = {static_cast<unsigned char>(k), static_cast<unsigned char>(next)};
        edges[2 * k] = top[0];
        edges[2 * k + 1] = top[1];
        edges[20 + 2 * k] = static_cast<unsigned char>(10 + k);
        edges[20 + 2 * k + 1] = static_cast<unsigned char>(10 + next);
        edges[40 + 2 * k] = static_cast<unsigned char>(k);
        edges[40 + 2 * k + 1] = static_cast<unsigned char>(10 + k);
        // Side face k runs along the top edge, down, and back along the bottom, as in 0, 1, 11, 10
        // for k = 0. As the ring goes clockwise seen from above, this order is counter-clockwise
        // seen from outside.
        indices[4 * k] = static_cast<unsigned char>(k);
        indices[4 * k + 1] = static_cast<unsigned char>(next);
        indices[4 * k + 2] = static_cast<unsigned char>(10 + next);
        indices[4 * k + 3] = static_cast<unsigned char>(10 + k);
        // The top cap lists the ring backwards, 9 down to 0, to be counter-clockwise from above.
        // The bottom cap keeps the ring's order, which is already counter-clockwise when seen from
        // below.
        indices[40 + k] = static_cast<unsigned char>(9 - k);
        indices[50 + k] = static_cast<unsigned char>(10 + k);
        sizes[k] = 4;
    }
    sizes[10] = 10;
    sizes[11] = 10;
    return MakeShape(20, 30, 60, 12, vertices, edges, indices, sizes);
}

// ---------------------------------------------------------------------------
// File block, copy

void eConvexHullShape::Write(cFile& file) const
{
    // The order and widths here must match ReadFields field by field, since the block carries no
    // tags between the lists. The cached volume is not written; Read sets it back to zero and it
    // is computed again on demand.
    WriteClassBlock(file, [&](cWriteBlock& block) {
        WriteVectors(block, m_vertices);
        WriteVectors(block, m_faceNormals);
        WriteVectors(block, m_edgeDirections);
        int const nIndices = m_faceIndices.GetSize();
        block.Write(nIndices);
        for (int i = 0; i < nIndices; ++i)
            block.Write(m_faceIndices[i]);
        block.Write(static_cast<int>(m_nFaceCount));
        for (int f = 0; f < m_nFaceCount; ++f) {
            block.Write(m_pFaces[f].first);
            block.Write(m_pFaces[f].count);
            block.Write(m_pFaces[f].normal);
            block.Write(m_pFaces[f].negated);
        }
        block.Write(static_cast<int>(m_nEdgeCount));
        for (int e = 0; e < m_nEdgeCount; ++e) {
            block.Write(m_pEdges[e].a);
            block.Write(m_pEdges[e].b);
            block.Write(m_pEdges[e].direction);
        }
    });
}

// Fills the members straight from the block and returns at the first bad count or failed
// allocation, leaving partial data behind. Read, its caller, does the clearing, so this must not
// be used on its own.
bool eConvexHullShape::ReadFields(cReadBlock& block, cMemPool* pPool)
{
    int nIndices = 0, nFaces = 0, nEdges = 0;
    // The vertex count is bounded by what a support record holds. The normals, directions and
    // indices have no limit of their own beyond the bytes left in the block; IndicesInRange later
    // checks that the records refer to existing entries.
    if (!ReadVectors(block, m_vertices, 1, kMaxVertices) || !ReadVectors(block, m_faceNormals, 0, INT32_MAX) ||
        !ReadVectors(block, m_edgeDirections, 0, INT32_MAX) || !ReadCount(block, 1, 0, INT32_MAX, &nIndices) ||
        !m_faceIndices.SetSize(nIndices, 0))
        return false;
    if (nIndices > 0)
        block.Read(nIndices, &m_faceIndices[0]);
    // The face records are read before the edge count is known: each takes
    // its own block from the pool given to the read.
    ReleaseRecords();
    if (!ReadCount(block, 4, 1, kMaxFaces, &nFaces))
        return false;
    m_pFaces = static_cast<eConvexHullFace*>(TakeBlock(pPool, nFaces, sizeof(eConvexHullFace)));
    if (!m_pFaces)
        return false;
    m_nFaceCount = nFaces;
    // A single read of 4 bytes per face matches the four single-byte writes in Write because the
    // record's members lie in that same order.
    block.Read(4 * nFaces, reinterpret_cast<unsigned char*>(m_pFaces));
    if (!ReadCount(block, 3, 0, INT32_MAX, &nEdges))
        return false;
    m_pEdges = static_cast<eConvexHullEdge*>(TakeBlock(pPool, nEdges, sizeof(eConvexHullEdge)));
    // Having no edges is allowed and also yields a null block, so null counts as a failure only
    // when edges were announced.
    if (nEdges > 0 && !m_pEdges)
        return false;
    m_nEdgeCount = nEdges;
    if (nEdges > 0)
        block.Read(3 * nEdges, reinterpret_cast<unsigned char*>(m_pEdges));

    // Each coordinate is tested before the distance, because a NaN would slip through FarthestOf:
    // its comparison with the best value is false and the vertex would simply be passed over.
    for (int i = 0; i < m_vertices.GetSize(); ++i)
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(m_vertices[i][k]))
                return false;
    // Finite vertices can still lie too far out: x = y = 3e38 gives a distance of about 4.2e38,
    // above the largest float of about 3.4e38, and the radius stored by Read would become
    // infinite.
    return FarthestOf(m_vertices) <= FLT_MAX && IndicesInRange();
}

bool eConvexHullShape::IndicesInRange() const
{
    int const nVertices = m_vertices.GetSize();
    int const nIndices = m_faceIndices.GetSize();
    // Faces lie face after face in the index list: the buoyancy and drag
    // walk them by their sizes alone.
    int offset = 0;
    for (int f = 0; f < m_nFaceCount; ++f) {
        eConvexHullFace const& face = m_pFaces[f];
        // Each face must start exactly where the one before it ended; after faces of 4 and 3
        // vertices the third has to start at 7. As the start is a byte, a face beginning past
        // index 255 cannot pass.
        if (face.first != offset || face.count < 3 || face.count > nVertices || face.first + face.count > nIndices ||
            face.normal >= m_faceNormals.GetSize())
            return false;
        offset += face.count;
        for (int i = 0; i < face.count; ++i)
            if (m_faceIndices[face.first + i] >= nVertices)
                return false;
    }
    for (int e = 0; e < m_nEdgeCount; ++e) {
        eConvexHullEdge const& edge = m_pEdges[e];
        if (edge.a >= nVertices || edge.b >= nVertices || edge.direction >= m_edgeDirections.GetSize())
            return false;
    }
    return true;
}

bool eConvexHullShape::Read(cFile& file, cMemPool* pPool)
{
    // Records whether the block's contents were reached at all. If the read fails before that, the
    // hull keeps what it held.
    bool bTouched = false;
    bool const bRead = ReadClassBlock(file, pPool, [&](cReadBlock& block) {
        bTouched = true;
        return ReadFields(block, pPool ? pPool : cMemPool::GetPoolFromPtrOrFallback(this));
    });
    if (!bRead) {
        // Whatever was read of a refused hull goes, and its bounds with it:
        // never half a hull.
        if (bTouched) {
            Clear();
            m_fRadius = -1.0f;
            m_fMinAxis = 0.0f;
        }
        return false;
    }
    // A volume cached for the previous contents would otherwise be returned for the new hull.
    m_fVolume = 0.0f;
    m_fRadius = static_cast<float>(FarthestOf(m_vertices));
    ComputeMinAxis();
    return true;
}

void eConvexHullShape::AssignCopy(cBase const* pSource)
{
    // Copying onto itself must stop here: TakeRecords below releases this hull's records first,
    // which would then also be the source.
    if (!pSource || !pSource->IsA(Type()) || pSource == this)
        return;
    auto const* pHull = static_cast<eConvexHullShape const*>(pSource);
    eShape::operator=(*pHull);
    m_vertices = pHull->m_vertices;
    m_faceNormals = pHull->m_faceNormals;
    m_edgeDirections = pHull->m_edgeDirections;
    m_faceIndices = pHull->m_faceIndices;
    if (!TakeRecords(cMemPool::GetPoolFromPtrOrFallback(this), pHull->m_nFaceCount, pHull->m_nEdgeCount)) {
        Clear();
        return;
    }
    // With a count of zero the pointers are null, and memcpy may not be given null even for zero
    // bytes.
    if (m_nFaceCount > 0)
        std::memcpy(m_pFaces, pHull->m_pFaces, sizeof(eConvexHullFace) * static_cast<size_t>(m_nFaceCount));
    if (m_nEdgeCount > 0)
        std::memcpy(m_pEdges, pHull->m_pEdges, sizeof(eConvexHullEdge) * static_cast<size_t>(m_nEdgeCount));
    m_fVolume = pHull->m_fVolume;
}

// ---------------------------------------------------------------------------
// Casts and contacts

namespace {

// The fan triangles of every face in order: visit(face, triangle number,
// corner indices).
template <class Visit>
void ForEachFanTriangle(eConvexHullFace const* pFaces, int nFaces, cArray<unsigned char> const& indices, Visit visit)
{
    for (int f = 0; f < nFaces; ++f) {
        unsigned char const* p = &indices[pFaces[f].first];
        // A face of n corners gives n - 2 triangles that share its first corner: five corners 0 to
        // 4 yield 0 1 2, 0 2 3 and 0 3 4. The fan covers the face exactly because the face is
        // convex.
        for (int i = 0; i + 2 < pFaces[f].count; ++i)
            visit(f, i, p[0], p[i + 1], p[i + 2]);
    }
}

} // namespace

// Tests the ray against the vertices as stored, so the ray must be in shape space and the point
// and normal come back in it. On a miss the distance is FLT_MAX and the point and normal are left
// as they were.
bool eConvexHullShape::CastRay(mRay const& ray, eCollisionInfo const&, mVec3* pPoint, mVec3* pNormal,
                               float* pDistance) const
{
    float best = FLT_MAX;
    bool bHit = false;
    ForEachFanTriangle(m_pFaces, m_nFaceCount, m_faceIndices, [&](int, int, int a, int b, int c) {
        unsigned short const tri[3] = {static_cast<unsigned short>(a), static_cast<unsigned short>(b),
                                       static_cast<unsigned short>(c)};
        mRayTriHit hit;
        // The strict comparison keeps the first triangle found when a ray meets a shared edge at
        // equal distance.
        if (ray.Intersect(m_vertices.GetData(), tri, 1, false, &hit) && hit.t < best) {
            best = hit.t;
            *pPoint = hit.point;
            *pNormal = hit.normal;
            bHit = true;
        }
    });
    *pDistance = best;
    return bHit;
}

namespace {

mTriangle FanTriangle(mVec3 const* pVertices, int a, int b, int c, mVec3 const& normal, unsigned int mask)
{
    mTriangle tri;
    tri.v[0] = pVertices[a];
    tri.v[1] = pVertices[b];
    tri.v[2] = pVertices[c];
    tri.plane.normal = normal;
    // The plane is the set of points x with normal . x = dist, so any corner of the face would do
    // here.
    tri.plane.dist = normal.Dot(pVertices[a]);
    tri.mask = mask;
    return tri;
}

// Which parts of a fan triangle sweeps and overlaps may touch: the first
// triangle of a face holds the face's first edge, the others do not.
unsigned int ContactMask(int triangle) { return triangle == 0 ? 0x57u : 0x56u; }

} // namespace

// Keeps the earliest hit of the moving sphere over all fan triangles. As in CastRay, a miss writes
// FLT_MAX and leaves the other results alone.
bool eConvexHullShape::CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const&, mVec3* pPoint,
                                  mVec3* pNormal, float* pHit) const
{
    float best = FLT_MAX;
    bool bHit = false;
    ForEachFanTriangle(m_pFaces, m_nFaceCount, m_faceIndices, [&](int f, int, int a, int b, int c) {
        mTriangle const tri = FanTriangle(m_vertices.GetData(), a, b, c, FaceNormal(f), 0xFF);
        mCollideHit hit;
        mTriangle::mTriColPos part;
        if (sphere.Collide(move, tri, &hit, &part) && hit.t < best) {
            best = hit.t;
            *pPoint = hit.position;
            *pNormal = hit.normal;
            bHit = true;
        }
    });
    *pHit = best;
    return bHit;
}

// Unlike CastSphere this hands on every triangle hit of each sphere and not just the earliest, so
// one sphere can add several contacts, for instance at an edge two faces share.
bool eConvexHullShape::GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves,
                                        eCollisionInfo const& info, eContactCollector* pCollector) const
{
    bool bAdded = false;
    for (int k = 0; k < count; ++k) {
        ForEachFanTriangle(m_pFaces, m_nFaceCount, m_faceIndices, [&](int f, int i, int a, int b, int c) {
            mTriangle const tri = FanTriangle(m_vertices.GetData(), a, b, c, FaceNormal(f), ContactMask(i));
            mCollideHit hit;
            mTriangle::mTriColPos part = mTriangle::kFace;
            if (pSpheres[k].Collide(pMoves[k], tri, &hit, &part)) {
                pCollector->AddContactPoint(eContactCollector::kSwept, hit.point, hit.normal, hit.t, info.m_pGeom,
                                            info.m_nSubObject, OwnerOf(info), SurfaceOf(info), part, tri, false);
                bAdded = true;
            }
        });
    }
    return bAdded;
}

// Adds at most one contact for the whole group of spheres: the one with the greatest hit.t over
// all spheres and triangles. On a tie the first one found stays.
bool eConvexHullShape::GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,
                                        eContactCollector* pCollector) const
{
    bool bFound = false;
    mCollideHit deepest{};
    for (int k = 0; k < count; ++k) {
        ForEachFanTriangle(m_pFaces, m_nFaceCount, m_faceIndices, [&](int f, int i, int a, int b, int c) {
            mTriangle const tri = FanTriangle(m_vertices.GetData(), a, b, c, FaceNormal(f), ContactMask(i));
            mCollideHit hit;
            mTriangle::mTriColPos part;
            if (pSpheres[k].CalcEmbeddedContact(tri, &hit, &part) && (!bFound || hit.t > deepest.t)) {
                deepest = hit;
                bFound = true;
            }
        });
    }
    if (bFound)
        pCollector->AddContactPoint(eContactCollector::kEmbedded, deepest.point, deepest.normal, deepest.t,
                                    info.m_pGeom, info.m_nSubObject, OwnerOf(info), SurfaceOf(info), false);
    return bFound;
}

// ---------------------------------------------------------------------------
// Bounds, dispatch

void eConvexHullShape::GetAABB(mBox* pBox, mOCS const& frame) const
{
    for (int k = 0; k < 3; ++k) {
        // Component k of the three frame axes is world axis k seen from shape space, so projecting
        // the vertices on it gives their world coordinate k before the position is added. With
        // right = (0, 1, 0) and forward = (-1, 0, 0), world X becomes (0, -1, 0), and vertex (2,
        // 3, 0) lands at -3.
        mVec3 const axis(frame.right[k], frame.forward[k], frame.up[k]);
        float lo = 0.0f, hi = 0.0f;
        for (int i = 0; i < m_vertices.GetSize(); ++i) {
            float const d = axis.Dot(m_vertices[i]);
            lo = (i == 0 || d < lo) ? d : lo;
            hi = (i == 0 || d > hi) ? d : hi;
        }
        pBox->min[k] = lo + frame.position[k];
        pBox->max[k] = hi + frame.position[k];
    }
}

bool eConvexHullShape::Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame,
                               mOCS const& otherFrame, eCollisionContactInfo* pInfo) const
{
    if (IsEmpty())
        return false;
    // Second half of the double dispatch: here this has its exact type, so the other shape's
    // overload for hulls is chosen. Parts and frames change places along with the shapes.
    return pOther->Collide(this, nOtherPart, nPart, otherFrame, frame, pInfo);
}

// In the typed overloads pOther is the shape that began the query, so it is passed first with its
// own frame, and the result needs no turning.
bool eConvexHullShape::Collide(eBoxShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                               eCollisionContactInfo* pInfo) const
{
    if (IsEmpty())
        return false;
    return eCollision::BoxConvexHull(pOther, this, otherFrame, frame, pInfo);
}

bool eConvexHullShape::Collide(eSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                               eCollisionContactInfo* pInfo) const
{
    if (IsEmpty())
        return false;
    return eCollision::SphereConvexHull(pOther, this, otherFrame, frame, pInfo);
}

bool eConvexHullShape::Collide(eMultiSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                               eCollisionContactInfo* pInfo) const
{
    if (IsEmpty())
        return false;
    return eCollision::MultiSphereConvexHull(pOther, this, otherFrame, frame, pInfo);
}

bool eConvexHullShape::Collide(eCapsuleShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                               eCollisionContactInfo* pInfo) const
{
    if (IsEmpty())
        return false;
    return eCollision::CapsuleConvexHull(pOther, this, otherFrame, frame, pInfo);
}

bool eConvexHullShape::Collide(eConvexHullShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                               eCollisionContactInfo* pInfo) const
{
    if (IsEmpty())
        return false;
    return eCollision::ConvexHullConvexHull(pOther, this, otherFrame, frame, pInfo);
}

bool eConvexHullShape::Collide(eCompoundShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                               eCollisionContactInfo* pInfo) const
{
    if (IsEmpty())
        return false;
    // This routine takes the hull first, the reverse of the box and sphere tests, so its result
    // passes through Negated to match the order of the shapes in the query. The mesh and heightmap
    // overloads do the same.
    return Negated(eCollision::ConvexHullCompound(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eConvexHullShape::Collide(eMeshShape const* pOther, int, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                               eCollisionContactInfo* pInfo) const
{
    if (IsEmpty())
        return false;
    // The part number belongs to the mesh and is passed on; the hull's own is ignored because a
    // hull is a single part.
    return Negated(eCollision::ConvexHullMesh(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}

bool eConvexHullShape::Collide(eHeightmapShape const* pOther, int, int nOtherPart, mOCS const& frame,
                               mOCS const& otherFrame, eCollisionContactInfo* pInfo) const
{
    if (IsEmpty())
        return false;
    return Negated(eCollision::ConvexHullHeightmap(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}

bool eConvexHullShape::Collide(eCylinderShape const* pOther, int nPart, int nOtherPart, mOCS const& frame,
                               mOCS const& otherFrame, eCollisionContactInfo* pInfo) const
{
    return !IsEmpty() && eShape::Collide(pOther, nPart, nOtherPart, frame, otherFrame, pInfo);
}

// ---------------------------------------------------------------------------
// Mass, projection, support, buoyancy

float eConvexHullShape::GetVolume() const
{
    if (m_fVolume != 0.0f)
        return m_fVolume;
    mVec3 inertia;
    // Called for its side effect: it stores the volume, which does not depend on the mass given. A
    // hull whose volume really is zero looks uncomputed and goes through this on each call.
    GetInertialTensor(1.0f, &inertia);
    return m_fVolume;
}

void eConvexHullShape::GetInertialTensor(float mass, mVec3* pDiagonal) const
{
    eConvexHullUtil util{};
    // The order matters: Begin, then one AddPolygon per face, then Finish, after which the inertia
    // and volume are read.
    util.Begin();
    for (int f = 0; f < m_nFaceCount; ++f)
        util.AddPolygon(m_vertices.GetData(), &m_faceIndices[m_pFaces[f].first], m_pFaces[f].count);
    util.Finish(mass);
    *pDiagonal = util.inertia;
    if (m_fVolume == 0.0f)
        m_fVolume = util.volume;
}

void eConvexHullShape::GetProjectedMinMax(mVec3 const& axis, mOCS const& frame, float* pMin, float* pMax) const
{
    // Projecting a placed vertex on the axis equals projecting the stored vertex on the turned
    // axis and adding axis . position. One rotation thus serves all vertices: a hull reaching from
    // -1 to 1 along X and placed at x = 5 gives 4 to 6.
    mVec3 const local = ToShape(axis, frame);
    float const c = axis.Dot(frame.position);
    float lo = 0.0f, hi = 0.0f;
    for (int i = 0; i < m_vertices.GetSize(); ++i) {
        float const d = local.Dot(m_vertices[i]);
        lo = (i == 0 || d < lo) ? d : lo;
        hi = (i == 0 || d > hi) ? d : hi;
    }
    *pMin = lo + c;
    *pMax = hi + c;
}

void eConvexHullShape::GetSupport(mVec3 const& dir, mOCS const& frame, mVec3* pPoint) const
{
    mVec3 const local = ToShape(dir, frame);
    int best = 0;
    float bestValue = 0.0f;
    for (int i = 0; i < m_vertices.GetSize(); ++i) {
        float const d = local.Dot(m_vertices[i]);
        // The first vertex is taken whatever its value, since the projections may all be negative;
        // on a tie the lower index stays.
        if (i == 0 || d > bestValue) {
            best = i;
            bestValue = d;
        }
    }
    if (m_vertices.GetSize() == 0) {
        *pPoint = frame.position;
        return;
    }
    pPoint->Xform(m_vertices[best], frame);
}

// Looks for the part of the hull lowest along dir, preferring a face, then an edge, then a vertex.
// An empty hull gets neither a kind nor indices, so callers must test IsEmpty first.
void eConvexHullShape::ChooseFeature(mVec3 const& dir, bool bLowerEnd, eCollisionSupport* pSupport) const
{
    int const nVertices = m_vertices.GetSize();
    // All vertices are copied, not just those of the feature, so the indices stored below are
    // plain vertex indices. The record has room for kMaxVertices points.
    for (int i = 0; i < nVertices; ++i)
        pSupport->points[i] = m_vertices[i];
    pSupport->numPoints = nVertices;

    for (int f = 0; f < m_nFaceCount; ++f) {
        // A face qualifies when its outward normal points straight against dir, which makes the
        // dot product -1. In a convex hull such a face is the lowest part, so nothing else needs
        // comparing.
        if (std::fabs(FaceNormal(f).Dot(dir) + 1.0f) <= kParallelTolerance) {
            eConvexHullFace const& face = m_pFaces[f];
            pSupport->kind = eCollisionSupport::kFace;
            pSupport->faceIndex = f;
            pSupport->numIndices = face.count;
            for (int i = 0; i < face.count; ++i)
                pSupport->indices[i] = m_faceIndices[face.first + i];
            return;
        }
    }

    bool bTaken = false;
    float best = 0.0f;
    for (int e = 0; e < m_nEdgeCount; ++e) {
        eConvexHullEdge const& edge = m_pEdges[e];
        // An edge can be the lowest feature only when it lies across dir, with both ends at nearly
        // the same height; a tilted one has a single lowest end, which the vertex pass finds.
        if (std::fabs(m_edgeDirections[edge.direction].Dot(dir)) > kParallelTolerance)
            continue;
        float value = m_vertices[edge.b].Dot(dir);
        // Taking the lower end keeps rounding from letting the edge's own end a undercut it in the
        // vertex pass and turn the edge into a point.
        if (bLowerEnd) {
            float const a = m_vertices[edge.a].Dot(dir);
            value = a < value ? a : value;
        }
        if (!bTaken || value < best) {
            bTaken = true;
            best = value;
            pSupport->kind = eCollisionSupport::kEdge;
            pSupport->numIndices = 2;
            pSupport->indices[0] = edge.a;
            pSupport->indices[1] = edge.b;
            pSupport->edgeMask = 0xFFFFFFFFu;
        }
    }
    for (int i = 0; i < nVertices; ++i) {
        float const d = m_vertices[i].Dot(dir);
        // The strict comparison lets an edge win over its own ends. For a cube of half size 1 and
        // dir (0.6, 0, 0.8), the edge along Y at x = z = -1 has the value -1.4, its two ends equal
        // that, and the edge stays; a vertex lower than the chosen edge replaces it.
        if (!bTaken || d < best) {
            bTaken = true;
            best = d;
            pSupport->kind = eCollisionSupport::kPoint;
            pSupport->numIndices = 1;
            pSupport->indices[0] = i;
        }
    }
}

void eConvexHullShape::GetLocalSupport(mVec3 const& dir, eCollisionSupport* pSupport) const
{
    ChooseFeature(dir, false, pSupport);
}

void eConvexHullShape::GetSupport(mVec3 const& dir, mOCS const& frame, eCollisionSupport* pSupport) const
{
    ChooseFeature(ToShape(dir, frame), true, pSupport);
    // The feature's points are the vertices, placed by the frame.
    for (int i = 0; i < pSupport->numPoints; ++i)
        pSupport->points[i].Xform(m_vertices[i], frame);
}

void eConvexHullShape::FaceSizes(unsigned char* pSizes) const
{
    // Stops at kMaxFaces because the callers' list has that fixed size, whatever the hull's own
    // face count.
    for (int f = 0; f < m_nFaceCount && f < kMaxFaces; ++f)
        pSizes[f] = m_pFaces[f].count;
}

void eConvexHullShape::GetVolumeUnderPlane(eDragAreaUtil* pDrag, mPlane const& plane, mOCS const& frame, float* pVolume,
                                           mVec3* pCentre) const
{
    *pVolume = 0.0f;
    *pCentre = frame.position;
    int const nVertices = m_vertices.GetSize();
    if (nVertices == 0)
        return;
    mVec3 const n = ToShape(plane.normal, frame);
    float lo = 0.0f, hi = 0.0f;
    for (int i = 0; i < nVertices; ++i) {
        float const d = n.Dot(m_vertices[i]);
        lo = (i == 0 || d < lo) ? d : lo;
        hi = (i == 0 || d > hi) ? d : hi;
    }
    // The hull spans lo + s to hi + s along the plane's normal, and the part under the plane is
    // where that projection is below plane.dist. A plane at or below the lower end leaves the zero
    // volume set above.
    float const s = plane.normal.Dot(frame.position);
    if (plane.dist <= lo + s)
        return;
    unsigned char sizes[kMaxFaces];
    FaceSizes(sizes);
    int const nFaces = m_nFaceCount < kMaxFaces ? m_nFaceCount : kMaxFaces;
    if (plane.dist >= hi + s) {
        *pVolume = GetVolume();
        if (pDrag)
            pDrag->AddHull(m_vertices.GetData(), nVertices, m_faceIndices.GetData(), sizes, nFaces);
        return;
    }
    // Moves the plane into shape space. For a hull reaching from -1 to 1 in height, placed at -0.5
    // under a level plane of dist 0, s is -0.5 and the cut lies 0.5 above the shape's origin,
    // which leaves three quarters of an upright prism under it.
    mPlane const local{n, plane.dist - s};
    eConvexHullUtil util{};
    if (!eConvexHullUtil::ClipHull(local, m_vertices.GetData(), nVertices, m_faceIndices.GetData(), sizes, nFaces,
                                   &util, pDrag))
        return;
    *pVolume = util.volume;
    // The clipped part's centroid comes out in shape space, like the vertices given to ClipHull,
    // and is placed in the world here.
    pCentre->Xform(util.centroid, frame);
}
