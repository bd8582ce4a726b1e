#pragma once
// The shared, authored description of one heightmap terrain: T x T equal
// tiles of 5 x 5 vertices (four cells of spacing s per side), one record per
// tile, the height range, a texture for the whole terrain, the collision
// shape and the name of the raw height file it lists as an external
// dependency (the system never opens that file). Its instances are
// eHeightmap geometries.
//
// File block, version 6 (versions 5 and 6 read):
//   the eStaticGeomTemplate block; the raw file name; first spare, second
//   spare, vertices per side, tiles per side (s32 each); cell spacing
//   (float); the texture (handle); the tiles (s32 count, then per tile:
//   lowest and highest height, material and surface handles, tile word);
//   maximum height, then minimum height (floats); version 6 only: the
//   collision shape as a polymorphic member (of class eHeightmapShape, or
//   none); the platform block (version 1: a presence byte).
// Write produces the platform block too, with presence 0, so that every
// template this system writes reads back.
//
// The collision shape and the copies: AssignCopy makes the copy refer to the
// source's shape, as the copy refers to its texture. The shape counts its
// holders (eHeightmapShape::m_nHolders); each template lets go of it once,
// in its destructor or when it reads a new shape, and the last to let go
// deletes it, whichever of source and copy is destroyed first. The platform
// marker is never freed by a template: it goes with the video pool as a
// whole, so a copy may share it freely.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cName.h"
#include "render/eHeightmapMtl.h"
#include "render/eTexture.h"
#include "world/eStaticGeomTemplate.h"
#include "world/eSurface.h"

#include <cstdint>

class eHeightmapShape;

// One tile's record.
struct eHeightmapTile {
    // Lowest and highest vertex height of the tile (local Z).
    float m_fMinHeight = 0.0f;
    float m_fMaxHeight = 0.0f;
    cHandleT<eHeightmapMtl> m_material;
    // The ground of collision contacts on this tile.
    cHandleT<eSurface> m_surface;
    // Stored, copied and written back; nothing reads it.
    uint32_t m_nTileWord = 0;

    void Write(cWriteBlock& block) const;
    void Read(cReadBlock& block, cMemPool* pPool);
};

class eHeightmapTemplate : public eStaticGeomTemplate {
    // Type id 84, parent eStaticGeomTemplate; "GeomTemplates", "gt", flags 5
    // from eGeomTemplate.
    C_TYPE(eHeightmapTemplate)

public:
    static constexpr char const* s_pRawFolder = "Heightmaps";

    explicit eHeightmapTemplate(cBase* pOwner) : eStaticGeomTemplate(pOwner) {}
    // Lets go of the collision shape, frees the tiles, then the object part.
    ~eHeightmapTemplate() override;

    void Write(cFile& file) const override;
    // Versions 5 and 6. False, at the block's end, for another version, a
    // refused inner block, a damaged field or a stored shape that is not an
    // eHeightmapShape. On success the template has a collision shape (the
    // stored one, or a flat one when none or one without heights was
    // stored) that carries the template's handle.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part, then every tile's material and surface, then the
    // texture.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // From another heightmap template: the object part and every field; the
    // shape, marker and texture shared (see the top). Anything else changes
    // nothing.
    void AssignCopy(cBase const* pSource) override;
    // "Heightmaps/<raw name>.raw", or the empty text without a raw name; the
    // index is not looked at.
    void GetExternalDependency(int nIndex, cFilename* pPath) const override;
    // 1 with a raw file name, else 0.
    int GetNumExternalDependencies() const override;
    // eHeightmap.
    cType const* GetInstanceType() const override;

    // x + y T, unchecked.
    int GetTileIndex(int x, int y) const { return x + y * m_nTilesPerSide; }
    // Flat collision data: a shape (made when there is none, owned by the
    // template) with the template's handle and (vertices per side - 1) / 4
    // squared tiles of 25 heights 0.0.
    void CreateColData();
    // The platform block: with a nonzero presence byte a one-byte marker
    // from the video pool that the template's pool names.
    void PlatformRead(cFile& file, cMemPool* pPool);
    // Nothing: the marker goes with the video pool.
    void PlatformFree() {}

    eHeightmapShape* GetShape() const { return m_pShape; }

    cName m_rawName;
    int32_t m_nSpare1 = 0;
    int32_t m_nSpare2 = 0;
    // Not stored; copied.
    int32_t m_nSpare3 = 0;
    // 4T + 1; the collision data is sized from it.
    int32_t m_nVertsPerSide = 65;
    // T: tile indices and culling.
    int32_t m_nTilesPerSide = 16;
    // Distance between neighbouring vertices, local units.
    float m_fSpacing = 4.0f;
    float m_fMaxHeight = 0.0f;
    float m_fMinHeight = 0.0f;
    // T x T records by tile index.
    cArray<eHeightmapTile> m_tiles;
    // Present when the platform block said so; nothing reads its content.
    uint8_t* m_pPlatformMarker = nullptr;
    cHandleT<eTexture> m_texture;

private:
    // Takes pShape as this template's (counting the hold), letting go of the
    // one held before.
    void HoldShape(eHeightmapShape* pShape);
    // Lets go of the shape: deleted when no other template holds it.
    void ReleaseShape();

    eHeightmapShape* m_pShape = nullptr;
};
