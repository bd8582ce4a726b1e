#pragma once
// The collision view of heightmap terrain. The shape holds the heights of
// every tile, 25 per tile (a 5 x 5 grid of samples, four cells of the
// template's spacing on each side), and answers each query on one tile, the
// one the caller's grid walk names: the tile becomes 25 vertices and 32
// triangles on the stack, nothing else is kept. Grid size, spacing and the
// tile records (for the surface of contacts) belong to the owning
// eHeightmapTemplate, reached through a handle the template sets.
//
// Shape space: tile (tx, ty) has index tx + ty T; its sample (row j,
// column k) lies at x = 4s(tx - T/2) + ks, y = 4s(ty - T/2) + js (T/2 an
// integer division), z = heights[25 (tx + ty T) + 5j + k].
//
// The grid size and the heights come from files, so a tile query checks
// what the data promises: a template that does not resolve, a grid of no
// tiles (T <= 0), a tile outside the T x T grid, or a tile whose 25 heights
// or whose tile record lie beyond the stored arrays all answer as a dead
// template does (false, 0 triangles, outputs untouched).
//
// File block, version 1: the shape block, the height count (s32), the
// heights (floats). The template handle is not stored.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "physics/collision/eShape.h"

class eHeightmapTemplate;
class eSurface;

class eHeightmapShape : public eShape {
    // Type id 743, parent eShape, no folder or extension.
    C_TYPE(eHeightmapShape)

public:
    static constexpr int kTileSamples = 25;
    static constexpr int kTileTriangles = 32;

    // No heights, no template handle.
    explicit eHeightmapShape(cBase* pOwner) : eShape(pOwner) {}
    ~eHeightmapShape() override;

    void Write(cFile& file) const override;
    // False, at the block's end and with the shape as it was, for a version
    // other than 1, a refused shape block or a height count the block
    // cannot hold.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The shape part, the heights and the template handle of a heightmap
    // shape; any other source changes nothing.
    void AssignCopy(cBase const* pSource) override;

    // The nearest front-face hit on the info's tile (its element index).
    bool CastRay(mRay const& ray, eCollisionInfo const& info, mVec3* pPoint, mVec3* pNormal,
                 float* pDistance) const override;
    // The earliest hit of the swept sphere on the info's tile: the centre
    // at the hit, the normal and the time.
    bool CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const& info, mVec3* pPoint,
                    mVec3* pNormal, float* pHit) const override;
    // Every hit of every swept sphere on the tile's triangles, as triangle
    // contacts with the tile's surface.
    bool GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves, eCollisionInfo const& info,
                          eContactCollector* pCollector) const override;
    // Every tile triangle each sphere overlaps, as embedded contacts.
    bool GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,
                          eContactCollector* pCollector) const override;
    // Terrain bounds come from the template: the box is left as given.
    void GetAABB(mBox* pBox, mOCS const& frame) const override;
    // The projection is left as given, as the box is.
    void GetProjectedMinMax(mVec3 const& axis, mOCS const& frame, float* pMin, float* pMax) const override;
    // No mass: (0, 0, 0) and volume 0.
    void GetInertialTensor(float mass, mVec3* pDiagonal) const override;
    float GetVolume() const override { return 0.0f; }

    // Calls pOther's Collide for heightmaps with the parts and frames
    // swapped.
    using eShape::Collide;
    bool Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                 eCollisionContactInfo* pInfo) const override;
    // The typed halves: the argument's test against this shape's tile nPart;
    // meshes and heightmaps never collide with terrain.
    E_SHAPE_TYPED_OVERRIDE(eBoxShape)
    E_SHAPE_TYPED_OVERRIDE(eSphereShape)
    E_SHAPE_TYPED_OVERRIDE(eMultiSphereShape)
    E_SHAPE_TYPED_OVERRIDE(eCapsuleShape)
    E_SHAPE_TYPED_OVERRIDE(eCylinderShape)
    E_SHAPE_TYPED_OVERRIDE(eConvexHullShape)
    E_SHAPE_TYPED_OVERRIDE(eCompoundShape)
    E_SHAPE_TYPED_OVERRIDE(eMeshShape)
    E_SHAPE_TYPED_OVERRIDE(eHeightmapShape)

    // The 25 samples of tile (tx, ty) in sample order, in shape space;
    // nothing written for a tile the shape cannot answer (see the top).
    bool GetTileVerts(mVec3* pVerts, int tx, int ty) const;
    // The shared table of 96 indices: 32 triangles of a tile, cell by cell,
    // columns fastest, (a, a+6, a+5) then (a+6, a, a+1) for cell corner a.
    unsigned short const* GetTileIndex() const;
    int GetTileTriCount() const { return kTileTriangles; }
    // Tile nTile (tx = nTile mod T, ty = nTile / T): its 25 vertices, the
    // shared table and 32; 0 with nothing written when it cannot answer.
    int GetTriangles(int nTile, mVec3* pVerts, unsigned short** ppIndices) const;
    // The support feature of one triangle against dir (three corners, their
    // unit edge directions, the unit normal, the edge flag word): the
    // triangle when dir is along the normal, else the first edge
    // perpendicular to dir, else the corner lowest along dir.
    void GetLocalSupport(mVec3 const* pCorners, mVec3 const* pEdges, mVec3 const& normal, unsigned int nFlags,
                         mVec3 const& dir, eCollisionSupport* pSupport) const;

    // The surface of tile nTile's record, null when it does not resolve or
    // the tile cannot answer.
    eSurface const* GetTileSurface(int nTile) const;

    // The heights of all tiles, 25 per tile.
    cArray<float> m_heights;
    // The eHeightmapTemplate that owns the shape; set by it, not stored.
    cHandle m_heightmap;
    // Run-time only: how many templates hold this shape (a template and the
    // copies made from it share it); the last one to let go deletes it.
    int m_nHolders = 0;

private:
    // The resolved template and the first height of tile (tx, ty), when the
    // shape can answer for it.
    eHeightmapTemplate const* ResolveTile(int tx, int ty, int* pnFirstHeight) const;
    // The tile's vertices and triangles as mTriangles (mask 0xFF, planes
    // from the corners); false when the tile cannot answer.
    bool BuildTriangles(int nTile, mTriangle* pTriangles) const;
    // Runs test(k, triangle, hit, part) for every tile triangle and sphere k
    // and adds each hit to the collector as a contact of kind nKind with the
    // tile's surface; true when any was added.
    template <class SphereTest>
    bool AddTileContacts(int nKind, int count, eCollisionInfo const& info, eContactCollector* pCollector,
                         SphereTest test) const;
};
