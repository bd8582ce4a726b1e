#pragma once
// A placed piece of heightmap terrain: an instance of an eHeightmapTemplate
// with its own frame and its own drawing data (eHeightmapData). It queues
// itself in one of two ways: whole batches of tiles with ready display
// lists, each after a box test against the frustum; or, when the caller
// replaces the materials, tile by tile from the grid cells under the view
// volume's box, each tile drawn with immediate triangle strips.
//
// Draw records carry a 16-bit user value: with bit 15 set, bits 0 to 14 are
// a batch index; with bit 15 clear, bits 0 to 3 are the tile's column and
// bits 4 to 15 its row. The tile form therefore addresses at most 16 tiles a
// side: a larger terrain (or one whose template or drawing data hold fewer
// tiles than its grid promises) queues no tiles at all.
//
// File block, version 1: the eStaticGeom block; the frame's position, then
// its basis rows right, forward, up (three floats each); the platform block
// (version 1: a presence byte, then with a nonzero byte the drawing data).
// Write produces the platform block with presence 0, so that every heightmap
// this system writes reads back; the drawing data is the authoring tools'.
//
// Copies: a copy refers to its source's drawing data. The holders are
// counted (eMeshShare, as the meshes share theirs), and whichever of source
// and copies lets go last (destroyed, reading a new platform block or
// assigned another heightmap) frees the data.
#include "world/eStaticGeom.h"

#include <cstdint>

class eHeightmapData;
class eHeightmapMtl;
class eHeightmapTemplate;
struct eMeshShare;

class eHeightmap : public eStaticGeom {
    // Type id 85, parent eStaticGeom, no folder or extension, flags 0.
    C_TYPE(eHeightmap)

public:
    // The user value bit of a batch record.
    static constexpr uint16_t s_nBatchBit = 0x8000;
    // The most tiles a side the tile form can address (4 bits of column).
    static constexpr int s_nMaxTileSide = 16;
    // Vertices of one tile: 5 x 5, row by row.
    static constexpr int s_nTileVerts = 25;

    // No drawing data.
    explicit eHeightmap(cBase* pOwner) : eStaticGeom(pOwner) {}
    // Lets go of the drawing data, then the geometry part.
    ~eHeightmap() override;

    void Write(cFile& file) const override;
    // Version 1 only. False, at the block's end, for another version or a
    // refused eStaticGeom block (the heightmap as it was), or for a block
    // cut short (then without drawing data).
    bool Read(cFile& file, cMemPool* pPool) override;
    // From the template: the radius of the farthest corner of the terrain's
    // local box (a location update when it changed) and the material cull
    // bits of every tile's material; -1 without a template.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // From another heightmap: the geometry part, and a share of its drawing
    // data (see the top). Anything else changes nothing.
    void AssignCopy(cBase const* pSource) override;

    // Collision queries go to the heightmap shape the collision info names,
    // in that shape's coordinates; without a shape, no hit.
    bool CastRay(eCollisionInfo const& info, mRay const& ray, mCollideHit* pHit) const override;
    bool CastSphere(eCollisionInfo const& info, mRay const& ray, float fRadius, mCollideHit* pHit) const override;
    int GetSweptContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres, mCollideInfo const* pMoves,
                         eContactCollector* pCollector) const override;
    int GetEmbedContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres,
                         eContactCollector* pCollector) const override;

    // Once per cull id: the batches without overrides, the tiles with them,
    // at the camera's distance (0 for an orthographic camera, else scaled
    // by its field-of-view scalar).
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // One record per batch whose box the frustum reaches (every batch for
    // clip flags 0x7F) and whose material resolves; user value i | 0x8000.
    void PlatformCullBatched(eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
                             unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
                             float fOpacity, float fDistance) const;
    // One record per tile under the box of the view volume (in the grid and
    // in height), drawn with the first override that is a heightmap
    // material; user value (row << 4) | column. Nothing when overrides are
    // given and none is a heightmap material, or the tile form cannot
    // address the terrain.
    void CullTile(eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins, unsigned int nClipFlags,
                  int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity, float fDistance) const;
    // Draws one record: its material's heightmap set-up, the vertex arrays
    // (vertex format 1), then the batch's display list or the tile's four
    // strips. A record that no longer fits the data draws nothing.
    void Draw(eDrawInfo const& info) const override;
    // The surface of the template's tile nTile; null for an index outside
    // the tiles or a handle that does not resolve.
    eSurface* GetSurface(int nTile) const override;

    // Reads the platform block: with a nonzero presence byte, the drawing
    // data in the video pool that the heightmap's pool names. Data whose
    // display lists index past the vertex arrays or the normal table, or
    // whose normal indices pass the table, is dropped.
    void PlatformRead(cFile& file, cMemPool* pPool);
    // Nothing to prepare on this platform.
    void PlatformReset(cMemPool*, bool) {}
    // Lets go of the drawing data (freed by its last holder).
    void PlatformFree();

    // The template as a heightmap template, or null.
    eHeightmapTemplate const* GetHeightmapTemplate() const;
    // Whether the tile form can address this terrain: at most 16 tiles a
    // side, T x T tile records and 25 T x T vertices of drawing data.
    bool CanAddressTiles() const;

    // Drawing data from the platform block; none when the block has none.
    eHeightmapData* m_pData = nullptr;

private:
    // Null while this heightmap is the only holder of the data; a copy made
    // from a const source sets the source's, hence mutable.
    mutable eMeshShare* m_pDataShare = nullptr;
};
