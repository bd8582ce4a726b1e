/*
 * Answers casts, contact queries and pair tests against one terrain tile at a time, rebuilding its
 * vertices from the stored heights on each query. A tile number is split into a column and a row,
 * checked by ResolveTile against the template and both arrays, and turned into vertices that a
 * shared index table joins into triangles. Ray casts use those vertices directly, while sphere
 * casts and contacts first build full triangles with planes. Pair tests build nothing here: they
 * hand the shape and tile number to eCollision. The template handle must be set before any tile
 * can answer.
 */
#include "physics/collision/eHeightmapShape.h"

#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "math/mTriangle.h"
#include "models/eHeightmapTemplate.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eCylinderShape.h"
#include "physics/collision/eTriangleShape.h"
#include "physics/eCollisionInfo.h"

#include <array>
#include <cfloat>
#include <cmath>

C_TYPE_DEFINE(eHeightmapShape, eShape, .m_nTypeId = 743);

namespace {

// Cell (row r, column c) of a tile has the corner sample a = 5r + c and is
// cut along a..a+6 into (a, a+6, a+5) and (a+6, a, a+1), both
// counter-clockwise seen from +Z; cells in rows, columns fastest.
constexpr std::array<unsigned short, 96> MakeTileIndex()
{
    std::array<unsigned short, 96> table{};
    int n = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Row 1, column 2 gives a = 7 and the triangles (7, 13, 12) and (13, 7, 8). Rows and
            // columns stop at 3, so the largest corner is 18 and a + 6 reaches 24, the last sample
            // of the tile.
            int const a = 5 * r + c;
            for (int v : {a, a + 6, a + 5, a + 6, a, a + 1})
                table[n++] = static_cast<unsigned short>(v);
        }
    return table;
}

constexpr std::array<unsigned short, 96> s_tileIndex = MakeTileIndex();

// Every face, edge and corner of a terrain triangle may be hit.
constexpr unsigned int kAllParts = 0xFF;

} // namespace

eHeightmapShape::~eHeightmapShape() = default;

// ---------------------------------------------------------------------------
// File block and copies

void eHeightmapShape::Write(cFile& file) const
{
    WriteClassBlock(file, [&](cWriteBlock& block) { m_heights.Write(block); });
}

bool eHeightmapShape::Read(cFile& file, cMemPool* pPool)
{
    // The heights are read into a local array and copied over only once the whole block has
    // succeeded, so a failed read leaves the shape's own heights alone.
    cArray<float> heights;
    bool const bRead = ReadClassBlock(file, pPool, [&](cReadBlock& block) {
        // The file's failure count is compared before and after, so a failure counted earlier in
        // the same file is not blamed on this array.
        uint32_t const nFailures = block.GetFile().GetFailureCount();
        heights.Read(block);
        return block.GetFile().GetFailureCount() == nFailures;
    });
    if (bRead)
        m_heights = heights;
    return bRead;
}

void eHeightmapShape::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eHeightmapShape const*>(pSource);
    if (!pOther || pOther == this)
        return;
    // The holder count is left out on purpose of the copy: it tells how many templates share this
    // object, which taking over another shape's contents does not change.
    eShape::operator=(*pOther);
    m_heights = pOther->m_heights;
    m_heightmap = pOther->m_heightmap;
}

// ---------------------------------------------------------------------------
// Tiles

eHeightmapTemplate const* eHeightmapShape::ResolveTile(int tx, int ty, int* pnFirstHeight) const
{
    auto const* pTemplate = dcast<eHeightmapTemplate const*>(m_heightmap.Get());
    if (!pTemplate)
        return nullptr;
    int const nTiles = pTemplate->m_nTilesPerSide;
    if (nTiles <= 0 || tx < 0 || ty < 0 || tx >= nTiles || ty >= nTiles)
        return nullptr;
    // The record is looked at first: an array holds fewer than 2^30
    // elements, so the sample index of a tile that has one fits.
    int64_t const nTile = tx + int64_t{ty} * nTiles;
    // With 2 tiles per side, tile (1, 1) is number 3: it needs a fourth tile record and at least
    // 100 heights, and its own start at 75. The order matters, because the record test bounds the
    // tile number before it is multiplied.
    if (nTile >= pTemplate->m_tiles.GetSize() || (nTile + 1) * kTileSamples > m_heights.GetSize())
        return nullptr;
    *pnFirstHeight = static_cast<int>(nTile * kTileSamples);
    return pTemplate;
}

bool eHeightmapShape::GetTileVerts(mVec3* pVerts, int tx, int ty) const
{
    int nFirst = 0;
    eHeightmapTemplate const* pTemplate = ResolveTile(tx, ty, &nFirst);
    if (!pTemplate)
        return false;
    float const s = pTemplate->m_fSpacing;
    // The division drops the remainder, so an odd grid is not centred: with 3 tiles per side the
    // half is 1, and the tiles run from -4s to 8s. With 4 tiles they run evenly from -8s to 8s.
    int const nHalf = pTemplate->m_nTilesPerSide / 2;
    float const x0 = 4.0f * s * static_cast<float>(tx - nHalf);
    float const y0 = 4.0f * s * static_cast<float>(ty - nHalf);
    // The last column of one tile lies at the same x as the first column of the next, and rows do
    // likewise in y. Each tile stores its own copy of these border heights, so the seam is closed
    // only where both copies agree.
    for (int j = 0; j < 5; ++j)
        for (int k = 0; k < 5; ++k)
            pVerts[5 * j + k].Set(x0 + static_cast<float>(k) * s, y0 + static_cast<float>(j) * s,
                                  m_heights[nFirst + 5 * j + k]);
    return true;
}

unsigned short const* eHeightmapShape::GetTileIndex() const { return s_tileIndex.data(); }

int eHeightmapShape::GetTriangles(int nTile, mVec3* pVerts, unsigned short** ppIndices) const
{
    auto const* pTemplate = dcast<eHeightmapTemplate const*>(m_heightmap.Get());
    // The grid size is checked here as well as in ResolveTile because the division below comes
    // first and must not meet a zero.
    if (!pTemplate || pTemplate->m_nTilesPerSide <= 0 || nTile < 0)
        return 0;
    int const nTiles = pTemplate->m_nTilesPerSide;
    // With 4 tiles per side, number 6 becomes column 2, row 1. A number past the grid, such as 16,
    // becomes row 4 and is refused by ResolveTile.
    if (!GetTileVerts(pVerts, nTile % nTiles, nTile / nTiles))
        return 0;
    // The table is shared and never written through this pointer.
    *ppIndices = const_cast<unsigned short*>(GetTileIndex());
    return kTileTriangles;
}

eSurface const* eHeightmapShape::GetTileSurface(int nTile) const
{
    auto const* pTemplate = dcast<eHeightmapTemplate const*>(m_heightmap.Get());
    if (!pTemplate || pTemplate->m_nTilesPerSide <= 0 || nTile < 0)
        return nullptr;
    int const nTiles = pTemplate->m_nTilesPerSide;
    int nFirst = 0;
    // Only the check matters here, the first height is not used. It guarantees that the tile
    // number lies within the record array indexed below.
    if (!ResolveTile(nTile % nTiles, nTile / nTiles, &nFirst))
        return nullptr;
    return pTemplate->m_tiles[nTile].m_surface.Get();
}

bool eHeightmapShape::BuildTriangles(int nTile, mTriangle* pTriangles) const
{
    mVec3 verts[kTileSamples];
    unsigned short* pIndices = nullptr;
    if (GetTriangles(nTile, verts, &pIndices) == 0)
        return false;
    for (int t = 0; t < kTileTriangles; ++t) {
        mTriangle& tri = pTriangles[t];
        for (int i = 0; i < 3; ++i)
            tri.v[i] = verts[pIndices[3 * t + i]];
        // The normal has to be made before the offset, which is measured along it through the
        // first corner.
        tri.plane.normal.MakeNormal(tri.v[0], tri.v[1], tri.v[2]);
        tri.plane.dist = tri.plane.normal.Dot(tri.v[0]);
        tri.mask = kAllParts;
    }
    return true;
}

void eHeightmapShape::GetLocalSupport(mVec3 const* pCorners, mVec3 const* pEdges, mVec3 const& normal,
                                      unsigned int nFlags, mVec3 const& dir, eCollisionSupport* pSupport) const
{
    eTriangleShape::GetTriangleSupport(pCorners, pEdges, normal, nFlags, dir, pSupport);
}

// ---------------------------------------------------------------------------
// Casts and contact queries, one tile each

bool eHeightmapShape::CastRay(mRay const& ray, eCollisionInfo const& info, mVec3* pPoint, mVec3* pNormal,
                              float* pDistance) const
{
    mVec3 verts[kTileSamples];
    unsigned short* pIndices = nullptr;
    int const nTriangles = GetTriangles(info.m_nElement, verts, &pIndices);
    mRayTriHit hit;
    // The zero test must come first, since the index pointer is still null when the tile cannot
    // answer. The outputs are written only after a hit.
    if (nTriangles == 0 || !ray.Intersect(verts, pIndices, static_cast<unsigned int>(nTriangles), false, &hit))
        return false;
    *pPoint = hit.point;
    *pNormal = hit.normal;
    *pDistance = hit.t;
    return true;
}

bool eHeightmapShape::CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const& info,
                                 mVec3* pPoint, mVec3* pNormal, float* pHit) const
{
    mTriangle triangles[kTileTriangles];
    if (!BuildTriangles(info.m_nElement, triangles))
        return false;
    float best = FLT_MAX;
    bool bHit = false;
    for (mTriangle const& tri : triangles) {
        mCollideHit hit;
        mTriangle::mTriColPos part;
        // The strict comparison keeps the first triangle in table order when two are hit at the
        // same time, as on a shared edge. Each earlier hit overwrites the outputs, so they end up
        // describing the earliest one.
        if (sphere.Collide(move, tri, &hit, &part) && hit.t < best) {
            best = hit.t;
            *pPoint = hit.position;
            *pNormal = hit.normal;
            *pHit = best;
            bHit = true;
        }
    }
    return bHit;
}

bool eHeightmapShape::GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves,
                                       eCollisionInfo const& info, eContactCollector* pCollector) const
{
    return AddTileContacts(eContactCollector::kSwept, count, info, pCollector,
                           [&](int k, mTriangle const& tri, mCollideHit* pHit, mTriangle::mTriColPos* pPart) {
                               // Sphere k travels along move k, so both arrays must hold at least
                               // count entries.
                               return pSpheres[k].Collide(pMoves[k], tri, pHit, pPart);
                           });
}

bool eHeightmapShape::GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,
                                       eContactCollector* pCollector) const
{
    return AddTileContacts(eContactCollector::kEmbedded, count, info, pCollector,
                           [&](int k, mTriangle const& tri, mCollideHit* pHit, mTriangle::mTriColPos* pPart) {
                               // No movement is involved: the same walk over triangles and spheres
                               // runs with an overlap test in place of the swept one.
                               return pSpheres[k].CalcEmbeddedContact(tri, pHit, pPart);
                           });
}

template <class SphereTest>
bool eHeightmapShape::AddTileContacts(int nKind, int count, eCollisionInfo const& info, eContactCollector* pCollector,
                                      SphereTest test) const
{
    mTriangle triangles[kTileTriangles];
    if (!BuildTriangles(info.m_nElement, triangles))
        return false;
    // One lookup serves the whole tile, as all its triangles share the surface. It may be null,
    // and the contacts are then added with a null surface.
    eSurface const* pSurface = GetTileSurface(info.m_nElement);
    bool bAdded = false;
    for (mTriangle const& tri : triangles)
        for (int k = 0; k < count; ++k) {
            // Hit and part are fresh for each pair, so nothing carries over from the previous
            // test. Hits are not merged: two spheres that each touch three triangles add six
            // contacts.
            mCollideHit hit;
            mTriangle::mTriColPos part;
            if (!test(k, tri, &hit, &part))
                continue;
            pCollector->AddContactPoint(static_cast<eContactCollector::eContactType>(nKind), hit.point, hit.normal,
                                        hit.t, info.m_pGeom, info.m_nSubObject, OwnerOf(info), pSurface, part, tri,
                                        false);
            bAdded = true;
        }
    return bAdded;
}

// ---------------------------------------------------------------------------
// Bounds and mass

void eHeightmapShape::GetAABB(mBox*, mOCS const&) const {}

// A caller that reads the interval afterwards must have given it a value beforehand.
void eHeightmapShape::GetProjectedMinMax(mVec3 const&, mOCS const&, float*, float*) const {}

void eHeightmapShape::GetInertialTensor(float, mVec3* pDiagonal) const { pDiagonal->Set(0.0f, 0.0f, 0.0f); }

// ---------------------------------------------------------------------------
// Pair tests: the argument is the pair's first shape, the tile is this
// shape's part, and the tests' normals already point from the argument
// toward the terrain, as a typed Collide reports them.

bool eHeightmapShape::Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame,
                              mOCS const& otherFrame, eCollisionContactInfo* pInfo) const
{
    // This is the second half of a double dispatch. The virtual call finds the other shape's type,
    // and passing this shape by its own type selects the overload for heightmaps. That shape now
    // sees itself as the receiver, so parts and frames change places.
    return pOther->Collide(this, nOtherPart, nPart, otherFrame, frame, pInfo);
}

bool eHeightmapShape::Collide(eBoxShape const* pOther, int nPart, int, mOCS const& frame, mOCS const& otherFrame,
                              eCollisionContactInfo* pInfo) const
{
    // The box goes first and so does its frame, which arrives here as otherFrame; swapping only
    // one of the two pairs would place the box with the terrain's frame. The box's part number is
    // not needed. The overloads below follow the same order.
    return eCollision::BoxHeightmap(pOther, this, nPart, otherFrame, frame, pInfo);
}

bool eHeightmapShape::Collide(eSphereShape const* pOther, int nPart, int, mOCS const& frame, mOCS const& otherFrame,
                              eCollisionContactInfo* pInfo) const
{
    return eCollision::SphereHeightmap(pOther, this, nPart, otherFrame, frame, pInfo);
}

bool eHeightmapShape::Collide(eMultiSphereShape const* pOther, int nPart, int, mOCS const& frame,
                              mOCS const& otherFrame, eCollisionContactInfo* pInfo) const
{
    return eCollision::MultiSphereHeightmap(pOther, this, nPart, otherFrame, frame, pInfo);
}

bool eHeightmapShape::Collide(eCapsuleShape const* pOther, int nPart, int, mOCS const& frame, mOCS const& otherFrame,
                              eCollisionContactInfo* pInfo) const
{
    return eCollision::CapsuleHeightmap(pOther, this, nPart, otherFrame, frame, pInfo);
}

bool eHeightmapShape::Collide(eCylinderShape const* pOther, int nPart, int, mOCS const& frame, mOCS const& otherFrame,
                              eCollisionContactInfo* pInfo) const
{
    // Cylinders have no terrain test of their own and take the general one for any shape, which
    // works on the tile through a temporary triangle shape.
    return eCollision::ShapeHeightmap(pOther, this, nPart, otherFrame, frame, pInfo);
}

bool eHeightmapShape::Collide(eConvexHullShape const* pOther, int nPart, int, mOCS const& frame, mOCS const& otherFrame,
                              eCollisionContactInfo* pInfo) const
{
    // The choice between the hull's own triangle test and the general one is made behind this
    // call, by the number of features of the hull.
    return eCollision::ConvexHullHeightmap(pOther, this, nPart, otherFrame, frame, pInfo);
}

bool eHeightmapShape::Collide(eCompoundShape const* pOther, int nPart, int, mOCS const& frame, mOCS const& otherFrame,
                              eCollisionContactInfo* pInfo) const
{
    // The compound's part number is dropped, so the call does not single out one of its children.
    return eCollision::CompoundHeightmap(pOther, this, nPart, otherFrame, frame, pInfo);
}

// Terrain never collides with meshes or with other terrain.
bool eHeightmapShape::Collide(eMeshShape const*, int, int, mOCS const&, mOCS const&, eCollisionContactInfo*) const
{
    return false;
}

bool eHeightmapShape::Collide(eHeightmapShape const*, int, int, mOCS const&, mOCS const&, eCollisionContactInfo*) const
{
    // Two heightmaps that meet through the untyped Collide end here as well, before any tile is
    // built.
    return false;
}
