/*
 * Loads, saves and copies a triangle mesh under a box tree, gives its bounds, and answers casts,
 * contact queries and pair tests one triangle list at a time. A read fills the arrays, checks the
 * indices and the tree, reorders old triangles, and takes the radius from the root box. The
 * queries index the arrays with no range checks beyond the list number, so whoever changes the
 * arrays must keep what the read established. Casts and contact queries pick their list by the
 * element number in the collision info and loop over its triangles. Pair tests do no geometry
 * here: the overloads either swap the two sides and forward, or answer false.
 */
#include "physics/collision/eMeshShape.h"

#include "math/mCollideInfo.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "math/mTriangle.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eCylinderShape.h"
#include "physics/collision/eTriangleShape.h"
#include "physics/eCollisionInfo.h"

#include <cfloat>
#include <cmath>

C_TYPE_DEFINE(eMeshShape, eShape, .m_nTypeId = 556);

namespace {

// Writing uses kVersion alone, while reading accepts both. The two differ in how triangles are
// treated after the read: those of kOldVersion go through RotateTriangles.
constexpr unsigned int kVersion = 4;
constexpr unsigned int kOldVersion = 3;

// Local axis k of the frame, x as right, y as forward, z as up, so that index k pairs with
// component k of a box's half extents.
mVec3 const& Row(mOCS const& frame, int k) { return k == 0 ? frame.right : (k == 1 ? frame.forward : frame.up); }

// An element count of the block: false when it is negative or more
// elements of nBytes each than the rest of the block holds.
bool ReadCount(cReadBlock& block, int nBytes, int* pnCount)
{
    // Bytes left for the elements once the count itself is taken off. With 40 bytes to the end of
    // the block, 36 remain, so at most 3 vertices of 12 bytes can follow.
    int64_t const nLeft = int64_t{block.GetEndOffset()} - block.GetFile().GetCurrentPos() - int64_t{sizeof(int32_t)};
    if (nLeft < 0)
        return false;
    int n = 0;
    block.Read(n);
    // The product is formed in 64 bits, since a large count times the element size would overflow
    // an int and could pass the comparison.
    if (n < 0 || int64_t{n} * nBytes > nLeft)
        return false;
    *pnCount = n;
    return true;
}

// Reads a count and that many elements of nBytes each through readOne.
template <class T, class ReadOne>
bool ReadArray(cReadBlock& block, cArray<T>& array, int nBytes, ReadOne readOne)
{
    int n = 0;
    // The count is checked before the array is sized, so a corrupt count cannot ask for more
    // elements than the block has bytes to fill.
    if (!ReadCount(block, nBytes, &n) || !array.SetSize(n, T{}))
        return false;
    for (int i = 0; i < n; ++i)
        readOne(array[i]);
    return true;
}

// The counterpart of ReadArray: an int count, then the elements. The count is written even for an
// empty array, because the reader expects one for each array.
template <class T, class WriteOne>
void WriteArray(cWriteBlock& block, cArray<T> const& array, WriteOne writeOne)
{
    int const n = array.GetSize();
    block.Write(n);
    for (int i = 0; i < n; ++i)
        writeOne(array[i]);
}

void ReadVec(cReadBlock& block, mVec3& v)
{
    block.Read(v.x);
    block.Read(v.y);
    block.Read(v.z);
}

void WriteVec(cWriteBlock& block, mVec3 const& v)
{
    block.Write(v.x);
    block.Write(v.y);
    block.Write(v.z);
}

void ReadBox(cReadBlock& block, mBox& box)
{
    ReadVec(block, box.min);
    ReadVec(block, box.max);
}

void WriteBox(cWriteBlock& block, mBox const& box)
{
    WriteVec(block, box.min);
    WriteVec(block, box.max);
}

// One step of the version-3 rotation (vertex 2 to the front) on a flag
// word: each edge and vertex flag follows its edge or vertex.
uint16_t RotateFlags(uint16_t flags)
{
    // With vertex 2 moved to the front, old vertex 0 becomes vertex 1 and old edge 0 becomes edge
    // 1, so both three-bit groups rotate left by one. Flags 0x0C (edge 2, vertex 0) become 0x11
    // (edge 0, vertex 1).
    unsigned int const edges = flags & 7u;
    unsigned int const verts = (flags >> 3) & 7u;
    unsigned int const rotatedEdges = ((edges << 1) | (edges >> 2)) & 7u;
    unsigned int const rotatedVerts = ((verts << 1) | (verts >> 2)) & 7u;
    return static_cast<uint16_t>((flags & ~0x3Fu) | rotatedEdges | (rotatedVerts << 3));
}

} // namespace

eMeshShape::~eMeshShape() { Clear(); }

// Empties the arrays only. The reserved word, the stored bounds and the radius keep their values,
// which is why Read resets the first two itself after a failure.
void eMeshShape::Clear()
{
    m_triLists.RemoveAll();
    m_nodes.RemoveAll();
    m_boxes.RemoveAll();
    m_triangles.RemoveAll();
    m_planes.RemoveAll();
    m_vertices.RemoveAll();
}

// ---------------------------------------------------------------------------
// File block, copy

void eMeshShape::Write(cFile& file) const
{
    // The order and width of these fields must match ReadFields exactly. A shape read from version
    // 3 is saved as version 4 with its triangles already rotated, so the next read does not rotate
    // them again.
    WriteClassBlock(
        file,
        [&](cWriteBlock& block) {
            block.Write(m_nReserved);
            WriteBox(block, m_storedBounds);
            WriteArray(block, m_vertices, [&](mVec3 const& v) { WriteVec(block, v); });
            WriteArray(block, m_planes, [&](mPlane const& p) {
                WriteVec(block, p.normal);
                block.Write(p.dist);
            });
            WriteArray(block, m_triangles, [&](eMeshShapeTriangle const& t) {
                block.Write(3, t.vertex);
                block.Write(t.plane);
                block.Write(t.flags);
            });
            WriteArray(block, m_boxes, [&](mBox const& b) { WriteBox(block, b); });
            WriteArray(block, m_nodes, [&](eMeshShapeNode const& n) {
                block.Write(n.code);
                block.Write(n.box);
            });
            // The order in the block differs from the order in the struct: firstTriangle comes
            // before surface. The fields therefore go out one by one, 6 bytes per list, and not as
            // a copy of the struct.
            WriteArray(block, m_triLists, [&](eMeshShapeTriList const& l) {
                block.Write(l.countAndLast);
                block.Write(l.firstTriangle);
                block.Write(l.surface);
                block.Write(l.box);
            });
        },
        kVersion);
}

bool eMeshShape::ReadFields(cReadBlock& block, unsigned int nVersion)
{
    block.Read(m_nReserved);
    ReadBox(block, m_storedBounds);
    // The numbers are the bytes one element takes in the block, for example 10 for a triangle:
    // three vertex indices, a plane and the flags at 2 bytes each. A field added to an element
    // must change its number too. The chain stops at the first array that fails, and Read then
    // clears the arrays already filled.
    bool const bRead = ReadArray(block, m_vertices, 12, [&](mVec3& v) { ReadVec(block, v); }) &&
        ReadArray(block, m_planes, 16,
                  [&](mPlane& p) {
                      ReadVec(block, p.normal);
                      block.Read(p.dist);
                  }) &&
        ReadArray(block, m_triangles, 10,
                  [&](eMeshShapeTriangle& t) {
                      block.Read(3, t.vertex);
                      block.Read(t.plane);
                      block.Read(t.flags);
                  }) &&
        ReadArray(block, m_boxes, 24, [&](mBox& b) { ReadBox(block, b); }) &&
        ReadArray(block, m_nodes, 4,
                  [&](eMeshShapeNode& n) {
                      block.Read(n.code);
                      block.Read(n.box);
                  }) &&
        ReadArray(block, m_triLists, 6, [&](eMeshShapeTriList& l) {
                           block.Read(l.countAndLast);
                           block.Read(l.firstTriangle);
                           block.Read(l.surface);
                           block.Read(l.box);
                       });
    // The check has to come before the rotation, which looks up vertices by the triangles' indices
    // without testing them.
    if (!bRead || !IsSound())
        return false;
    if (nVersion == kOldVersion)
        RotateTriangles();
    return true;
}

bool eMeshShape::Read(cFile& file, cMemPool* pPool)
{
    double radius = 0.0;
    // RootRadius runs inside the block callback, so a root box without a usable radius fails the
    // read just as a bad index does. It comes after ReadFields because it needs a checked root
    // node.
    bool const bRead = ReadClassBlock(
        file, pPool, [&](cReadBlock& block) { return ReadFields(block, block.GetVersion()) && RootRadius(&radius); },
        kOldVersion, kVersion);
    if (!bRead) {
        Clear();
        m_nReserved = 0;
        m_storedBounds = mBox{};
        return false;
    }
    // The cast cannot overflow, since RootRadius has already refused anything above FLT_MAX.
    m_fRadius = static_cast<float>(radius);
    return true;
}

bool eMeshShape::RootRadius(double* pRadius) const
{
    // In double, so that a far but finite box keeps a finite radius where a
    // float holds one.
    mVec3 corners[8];
    // The distance is measured from the mesh's origin, not from the box's centre. A corner at x =
    // 1e20 shows why doubles are used: its square, 1e40, is beyond a float, yet the radius 1e20
    // fits in one.
    GetRootBox().GetCorners(corners);
    double best = 0.0;
    for (mVec3 const& c : corners) {
        // Tested explicitly because a NaN distance would compare as not greater than best and so
        // slip through unnoticed.
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z))
            return false;
        double const d = std::sqrt(double{c.x} * c.x + double{c.y} * c.y + double{c.z} * c.z);
        best = d > best ? d : best;
    }
    *pRadius = best;
    // Finite corners can still fail here: three coordinates near FLT_MAX give a distance about 1.7
    // times as large.
    return best <= FLT_MAX;
}

bool eMeshShape::IsSound() const
{
    int const nVertices = m_vertices.GetSize();
    int const nPlanes = m_planes.GetSize();
    int const nTriangles = m_triangles.GetSize();
    int const nBoxes = m_boxes.GetSize();
    for (int i = 0; i < nTriangles; ++i) {
        eMeshShapeTriangle const& t = m_triangles[i];
        // The indices are unsigned, so only the upper end needs a test.
        if (t.vertex[0] >= nVertices || t.vertex[1] >= nVertices || t.vertex[2] >= nVertices || t.plane >= nPlanes)
            return false;
    }
    for (int i = 0; i < m_triLists.GetSize(); ++i) {
        eMeshShapeTriList const& l = m_triLists[i];
        // The sum is computed as int, so 65535 + 127 does not wrap around. An empty list may start
        // right at the end of the triangles.
        if (l.box >= nBoxes || l.firstTriangle + l.GetCount() > nTriangles)
            return false;
    }
    for (int i = 0; i < m_nodes.GetSize(); ++i)
        if (m_nodes[i].box >= nBoxes)
            return false;
    // The tree comes last. Together with the box check above, its demand for at least one node is
    // what lets GetRootBox index the boxes directly.
    return IsTreeSound();
}

bool eMeshShape::IsTreeSound() const
{
    int const nNodes = m_nodes.GetSize();
    int const nLists = m_triLists.GetSize();
    if (nNodes == 0)
        return false;
    // The walk as the iterators run it when every box passes: the most
    // entries it ever holds. A node reached a second time means the tree
    // has a cycle (or shares a subtree), which the walk would not survive.
    cArray<uint8_t> visited;
    // One mark per node. As a node is expanded at most once, the loop below ends whatever the
    // child indices are.
    if (!visited.SetSize(nNodes, 0))
        return false;
    int stack[kMaxWalkEntries];
    int nPending = 0;
    stack[nPending++] = 0;
    while (nPending > 0) {
        // Takes the newest entry, so the last child is walked first. The index is in range because
        // a run of children is pushed only after its end was checked against the node count.
        int const node = stack[--nPending];
        if (visited[node])
            return false;
        visited[node] = 1;
        eMeshShapeNode const& n = m_nodes[node];
        int const first = n.GetIndex();
        if (n.IsLeaf()) {
            // Follows the leaf's run to its closing flag. Without one before the end of the lists,
            // whoever walks the run would step past the array. Two leaves may share lists; only
            // nodes must be unique.
            int list = first;
            while (list < nLists && !m_triLists[list].IsLast())
                ++list;
            if (list >= nLists)
                return false;
            continue;
        }
        int const nChildren = n.GetChildCount();
        // The node itself has already been popped, so a node with three children adds two entries
        // net. With 30 others pending, two children just fit (32) and three fail. The test
        // precedes the pushes because the local stack has exactly that many places.
        if (first + nChildren > nNodes || nPending + nChildren > kMaxWalkEntries)
            return false;
        for (int c = 0; c < nChildren; ++c)
            stack[nPending++] = first + c;
    }
    return true;
}

void eMeshShape::RotateTriangles()
{
    // Only the three cyclic orders are tried, so the winding stays the same and the plane index
    // remains right. For each order the centroid is turned into barycentric weights and rebuilt
    // from them; in floats the rounding error depends on the order, and the smallest error wins.
    for (int i = 0; i < m_triangles.GetSize(); ++i) {
        eMeshShapeTriangle& t = m_triangles[i];
        mVec3 const p[3] = {m_vertices[t.vertex[0]], m_vertices[t.vertex[1]], m_vertices[t.vertex[2]]};
        mVec3 centroid;
        centroid.Set((p[0].x + p[1].x + p[2].x) * (1.0f / 3.0f), (p[0].y + p[1].y + p[2].y) * (1.0f / 3.0f),
                     (p[0].z + p[1].z + p[2].z) * (1.0f / 3.0f));
        // Rotation r starts with stored vertex (3 - r) mod 3: the stored
        // order, then third-first-second, then second-third-first.
        int best = 0;
        float bestError = FLT_MAX;
        for (int r = 0; r < 3; ++r) {
            mTriangle tri{};
            for (int k = 0; k < 3; ++k)
                tri.v[k] = p[(k + 3 - r) % 3];
            float w[3];
            tri.GetBarycentricCoordinate(centroid, &w[0], &w[1], &w[2]);
            mVec3 rebuilt(0.0f, 0.0f, 0.0f);
            for (int k = 0; k < 3; ++k)
                rebuilt.AddScaled(rebuilt, tri.v[k], w[k]);
            mVec3 miss;
            miss.Sub(rebuilt, centroid);
            float const error = std::sqrt(miss.Dot(miss));
            // Strictly smaller, so on a tie the earlier rotation stays, the stored order first. An
            // error that is NaN never wins, and if all three are NaN the triangle is left as it
            // was.
            if (error < bestError) {
                bestError = error;
                best = r;
            }
        }
        // The indices are copied first, since writing them in place would overwrite values still
        // to be read.
        uint16_t const stored[3] = {t.vertex[0], t.vertex[1], t.vertex[2]};
        for (int k = 0; k < 3; ++k)
            t.vertex[k] = stored[(k + 3 - best) % 3];
        // One call moves the flags one step, so they take as many steps as the vertices: for best
        // = 2 the order 0,1,2 goes through 2,0,1 to 1,2,0.
        for (int r = 0; r < best; ++r)
            t.flags = RotateFlags(t.flags);
    }
}

void eMeshShape::AssignCopy(cBase const* pSource)
{
    // A null source or one of another type leaves this shape unchanged; the type test is also what
    // makes the cast below valid.
    if (!pSource || !pSource->IsA(Type()))
        return;
    auto const* pMesh = static_cast<eMeshShape const*>(pSource);
    // The inherited part goes through the base assignment. A field added to this class has to be
    // added to the list below as well, or copies will lack it.
    eShape::operator=(*pMesh);
    m_vertices = pMesh->m_vertices;
    m_planes = pMesh->m_planes;
    m_triangles = pMesh->m_triangles;
    m_boxes = pMesh->m_boxes;
    m_nodes = pMesh->m_nodes;
    m_triLists = pMesh->m_triLists;
    m_nReserved = pMesh->m_nReserved;
    m_storedBounds = pMesh->m_storedBounds;
}

// ---------------------------------------------------------------------------
// Bounds, mass

mBox eMeshShape::GetRootBox() const
{
    if (m_nodes.GetSize() == 0)
        return mBox{};
    return m_boxes[m_nodes[0].box];
}

namespace {

// The centre of the box placed by the frame, and the box's half extents.
void Placed(mBox const& box, mOCS const& frame, mVec3* pCentre, mVec3* pHalf)
{
    // Only the centre is moved by the frame. The half extents stay along the box's own axes, and
    // the callers combine them with the frame's axes.
    mVec3 const centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f);
    pHalf->Set((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f, (box.max.z - box.min.z) * 0.5f);
    pCentre->Xform(centre, frame);
}

} // namespace

void eMeshShape::GetAABB(mBox* pBox, mOCS const& frame) const
{
    mVec3 centre, half;
    Placed(GetRootBox(), frame, &centre, &half);
    // Each world extent sums the half extents weighted by how far the frame's axes lean that way.
    // Half extents (1, 2, 3) turned 90 degrees about up give (2, 1, 3). The result encloses the
    // turned root box, so it may be looser than the triangles themselves.
    for (int w = 0; w < 3; ++w) {
        float extent = 0.0f;
        for (int j = 0; j < 3; ++j)
            extent += std::fabs(Row(frame, j)[w]) * half[j];
        pBox->min[w] = centre[w] - extent;
        pBox->max[w] = centre[w] + extent;
    }
}

void eMeshShape::GetProjectedMinMax(mVec3 const& axis, mOCS const& frame, float* pMin, float* pMax) const
{
    mVec3 centre, half;
    Placed(GetRootBox(), frame, &centre, &half);
    // The axis need not have unit length, but the centre and the reach both scale with it, so
    // intervals are comparable only when taken along the same axis vector.
    float const c = axis.Dot(centre);
    float r = 0.0f;
    for (int j = 0; j < 3; ++j)
        r += std::fabs(axis.Dot(Row(frame, j))) * half[j];
    *pMin = c - r;
    *pMax = c + r;
}

void eMeshShape::GetInertialTensor(float, mVec3* pDiagonal) const { pDiagonal->Set(0.0f, 0.0f, 0.0f); }

// ---------------------------------------------------------------------------
// Triangles

void eMeshShape::GetTriangle(eMeshShapeTriList const& list, int i, mTriangle* pTriangle) const
{
    // Neither i nor the list is checked here; callers keep i below the list's count, and the read
    // made sure that the run and its indices exist.
    eMeshShapeTriangle const& t = m_triangles[list.firstTriangle + i];
    for (int k = 0; k < 3; ++k)
        pTriangle->v[k] = m_vertices[t.vertex[k]];
    pTriangle->plane = m_planes[t.plane];
    // The whole flag word is passed on, including the bits above the edge and vertex flags.
    pTriangle->mask = t.flags;
}

// Uses no data of the mesh: the caller supplies the triangle, and the work is done by the triangle
// shape, so both shapes choose support features by the same rule.
void eMeshShape::GetLocalSupport(mVec3 const* pVerts, mVec3 const* pEdgeDirs, mVec3 const& normal, unsigned int flags,
                                 mVec3 const& dir, eCollisionSupport* pSupport) const
{
    eTriangleShape::GetTriangleSupport(pVerts, pEdgeDirs, normal, flags, dir, pSupport);
}

// ---------------------------------------------------------------------------
// Casts and contact queries, each over the triangles of the info's list

bool eMeshShape::CastRay(mRay const& ray, eCollisionInfo const& info, mVec3* pPoint, mVec3* pNormal,
                         float* pDistance) const
{
    *pDistance = FLT_MAX;
    // When the list does not exist, the distance is already FLT_MAX, while the point and the
    // normal are left as the caller had them.
    eMeshShapeTriList const* pList = GetTriList(info.m_nElement);
    if (!pList)
        return false;
    // A copy, because the loop shortens the ray and the caller's must stay as it is.
    mRay working = ray;
    bool bHit = false;
    for (int i = 0; i < pList->GetCount(); ++i) {
        eMeshShapeTriangle const& t = m_triangles[pList->firstTriangle + i];
        mRayTriHit hit;
        if (!working.Intersect(m_vertices.GetData(), t.vertex, 1, false, &hit))
            continue;
        *pPoint = hit.point;
        *pNormal = hit.normal;
        *pDistance = hit.t;
        // Each accepted hit overwrites the previous one without a comparison, so the nearest wins
        // only because the ray is cut here: after a hit at 5, a triangle at 7 is out of reach and
        // one at 3 still replaces it.
        working.length = hit.t;
        bHit = true;
    }
    return bHit;
}

bool eMeshShape::CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const& info, mVec3* pPoint,
                            mVec3* pNormal, float* pHit) const
{
    *pHit = FLT_MAX;
    eMeshShapeTriList const* pList = GetTriList(info.m_nElement);
    if (!pList)
        return false;
    bool bHit = false;
    // Unlike the ray, the move is not shortened after a hit. Each triangle is tested against the
    // full move and the times are compared instead.
    for (int i = 0; i < pList->GetCount(); ++i) {
        mTriangle tri;
        GetTriangle(*pList, i, &tri);
        mCollideHit hit;
        mTriangle::mTriColPos part;
        if (!sphere.Collide(move, tri, &hit, &part))
            continue;
        bHit = true;
        // On equal times the triangle that comes first in the list keeps the hit.
        if (hit.t < *pHit) {
            *pPoint = hit.position;
            *pNormal = hit.normal;
            *pHit = hit.t;
        }
    }
    return bHit;
}

// Runs hit(triangle, sphere index, &contact, &part) for every triangle of
// the info's list and every sphere, triangles outside; each hit becomes a
// contact of the kind. True when any was given.
template <class Hit>
bool eMeshShape::AddListContacts(eContactCollector::eContactType kind, int count, eCollisionInfo const& info,
                                 eContactCollector* pCollector, Hit hit) const
{
    eMeshShapeTriList const* pList = GetTriList(info.m_nElement);
    if (!pList)
        return false;
    bool bAdded = false;
    for (int i = 0; i < pList->GetCount(); ++i) {
        mTriangle tri;
        GetTriangle(*pList, i, &tri);
        // Each touching pair gives its own contact, not just the nearest: 3 triangles and 2
        // spheres can yield 6. The triangle is fetched once in the outer loop and reused for all
        // spheres.
        for (int s = 0; s < count; ++s) {
            mCollideHit contact;
            mTriangle::mTriColPos part;
            if (!hit(tri, s, &contact, &part))
                continue;
            pCollector->AddContactPoint(kind, contact.point, contact.normal, contact.t, info.m_pGeom, info.m_nSubObject,
                                        OwnerOf(info), SurfaceOf(info), part, tri, false);
            // Tells that a contact was handed to the collector; what the collector did with it is
            // not looked at.
            bAdded = true;
        }
    }
    return bAdded;
}

bool eMeshShape::GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves,
                                  eCollisionInfo const& info, eContactCollector* pCollector) const
{
    // Sphere s travels along move s, so both arrays must hold at least count elements.
    return AddListContacts(eContactCollector::kSwept, count, info, pCollector,
                           [&](mTriangle const& tri, int s, mCollideHit* pHit, mTriangle::mTriColPos* pPart) {
                               return pSpheres[s].Collide(pMoves[s], tri, pHit, pPart);
                           });
}

bool eMeshShape::GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,
                                  eContactCollector* pCollector) const
{
    // Tests the spheres where they stand, without a move, and so needs no second array.
    return AddListContacts(eContactCollector::kEmbedded, count, info, pCollector,
                           [&](mTriangle const& tri, int s, mCollideHit* pHit, mTriangle::mTriColPos* pPart) {
                               return pSpheres[s].CalcEmbeddedContact(tri, pHit, pPart);
                           });
}

// ---------------------------------------------------------------------------
// Dispatch: the other shape starts every pair test against the mesh, so the
// tests' normals already point from the argument toward this shape.

bool eMeshShape::Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                         eCollisionContactInfo* pInfo) const
{
    // Second half of a double dispatch: the other shape now sees a mesh argument and can choose
    // the matching pair test. Part numbers and frames must be swapped together, or a part would be
    // looked up in the wrong shape.
    return pOther->Collide(this, nOtherPart, nPart, otherFrame, frame, pInfo);
}

// In this and the following overloads nPart is the mesh's triangle list index. The unnamed
// argument, the other shape's part number, is not passed on, and the other shape's frame goes
// first to match the order of the shapes.
bool eMeshShape::Collide(eBoxShape const* pOther, int nPart, int, mOCS const& frame, mOCS const& otherFrame,
                         eCollisionContactInfo* pInfo) const
{
    return eCollision::BoxMesh(pOther, this, nPart, otherFrame, frame, pInfo);
}

bool eMeshShape::Collide(eSphereShape const* pOther, int nPart, int, mOCS const& frame, mOCS const& otherFrame,
                         eCollisionContactInfo* pInfo) const
{
    return eCollision::SphereMesh(pOther, this, nPart, otherFrame, frame, pInfo);
}

bool eMeshShape::Collide(eMultiSphereShape const* pOther, int nPart, int, mOCS const& frame, mOCS const& otherFrame,
                         eCollisionContactInfo* pInfo) const
{
    return eCollision::MultiSphereMesh(pOther, this, nPart, otherFrame, frame, pInfo);
}

bool eMeshShape::Collide(eCapsuleShape const* pOther, int nPart, int, mOCS const& frame, mOCS const& otherFrame,
                         eCollisionContactInfo* pInfo) const
{
    return eCollision::CapsuleMesh(pOther, this, nPart, otherFrame, frame, pInfo);
}

bool eMeshShape::Collide(eCylinderShape const* pOther, int nPart, int, mOCS const& frame, mOCS const& otherFrame,
                         eCollisionContactInfo* pInfo) const
{
    // Cylinders use the general ShapeMesh entry, which takes any eShape and tests it against a
    // temporary triangle shape, instead of an entry of their own.
    return eCollision::ShapeMesh(pOther, this, nPart, otherFrame, frame, pInfo);
}

bool eMeshShape::Collide(eConvexHullShape const* pOther, int nPart, int, mOCS const& frame, mOCS const& otherFrame,
                         eCollisionContactInfo* pInfo) const
{
    // The registered hull test answers false for an empty hull and itself switches to the generic
    // test for hulls its own triangle test does not take.
    return eCollision::ConvexHullMesh(pOther, this, nPart, otherFrame, frame, pInfo);
}

bool eMeshShape::Collide(eCompoundShape const* pOther, int nPart, int, mOCS const& frame, mOCS const& otherFrame,
                         eCollisionContactInfo* pInfo) const
{
    return eCollision::CompoundMesh(pOther, this, nPart, otherFrame, frame, pInfo);
}

// Triangle soups do not collide with one another.
bool eMeshShape::Collide(eMeshShape const*, int, int, mOCS const&, mOCS const&, eCollisionContactInfo*) const
{
    // The contact info is left untouched, as it is for the heightmap below.
    return false;
}

bool eMeshShape::Collide(eHeightmapShape const*, int, int, mOCS const&, mOCS const&, eCollisionContactInfo*) const
{
    return false;
}
