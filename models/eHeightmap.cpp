#include "models/eHeightmap.h"

#include "core/cFile.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cSaturate.h"
#include "core/cWriteBlock.h"
#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mFrustum.h"
#include "math/mRay.h"
#include "models/eHeightmapData.h"
#include "models/eHeightmapTemplate.h"
#include "models/eMeshRead.h"
#include "models/eNormalTable.h"
#include "physics/collision/eShape.h"
#include "physics/eCollisionInfo.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eHeightmapMtl.h"
#include "sdk/gx.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

namespace {

constexpr unsigned int kHeightmapVersion = 1;
constexpr unsigned int kPlatformVersion = 1;
// Clip flags of a volume known to lie inside every plane.
constexpr unsigned int kAllInside = 0x7F;
// A draw queue with this geometry cull bit takes only tiles whose material
// has it too.
constexpr unsigned int kCullBit10 = 0x10;
// The inverse of the static position scale: positions are 1/128 units.
constexpr float kPositionScale = 1.0f / 128.0f;
// Strides of the bound arrays (vertex format 1): three s16 positions, the
// normal table's four floats, two s16 texture coordinates, an RGB565 colour.
constexpr uint8_t kPositionStride = 6;
constexpr uint8_t kTexCoordStride = 4;
constexpr uint8_t kColorStride = 2;
// A tile is drawn as four strips of ten vertices: two rows of five each.
constexpr int kTileStrips = 4;
constexpr int kTileSide = 5;

void ReadFloats(cReadBlock& block, mVec3* pVec)
{
    block.Read(pVec->x);
    block.Read(pVec->y);
    block.Read(pVec->z);
}

void WriteFloats(cWriteBlock& block, mVec3 const& v)
{
    block.Write(v.x);
    block.Write(v.y);
    block.Write(v.z);
}

// The radius of the farthest corner of the terrain's local box. The grid is
// centred on the origin (tile (tx, ty) starts at 4s(tx - floor(T/2))) and
// its heights run from the minimum to the maximum, so the box spans x and y
// from -4s floor(T/2) to 4s(T - floor(T/2)). Damaged data whose extent has
// no finite radius leaves the terrain unlocated (-1).
float FarthestCornerRadius(eHeightmapTemplate const& heightmap)
{
    int const nTiles = std::max(heightmap.m_nTilesPerSide, 0);
    int const nHalf = nTiles / 2;
    float const fCell = 4.0f * heightmap.m_fSpacing;
    float const fX =
        std::max(std::fabs(fCell * static_cast<float>(nHalf)), std::fabs(fCell * static_cast<float>(nTiles - nHalf)));
    float const fZ = std::max(std::fabs(heightmap.m_fMinHeight), std::fabs(heightmap.m_fMaxHeight));
    float const fRadius = std::sqrt(fX * fX + fX * fX + fZ * fZ);
    return std::isfinite(fRadius) ? fRadius : -1.0f;
}

// The frustum carried into the frame's local coordinates.
mFrustum LocalFrustum(mFrustum const& frustum, mOCS const& frame)
{
    mFrustum local;
    for (int i = 0; i < mFrustum::kPlaneCount; ++i)
        local.planes[i].XformInv(frustum.planes[i], frame);
    return local;
}

// A grid coordinate of the tile range: trunc(v k + h), plus nAdd, clamped to
// [0, T]. Saturating, so a view box far off the grid (or NaN) stays in range.
int TileBound(float fValue, float fScale, float fHalf, int nAdd, int nTiles)
{
    int64_t const n = int64_t{cTruncSat<int32_t>(fValue * fScale + fHalf)} + nAdd;
    return static_cast<int>(std::clamp<int64_t>(n, 0, nTiles));
}

// Every index of every batch's display list inside the arrays it draws from
// (positions, the normal table, colours and texture coordinates share the
// vertex count), and every vertex's own normal index inside the table: the
// pipeline's arrays carry no length, so a stray index would read past one.
bool CheckData(eHeightmapData const& data)
{
    eMeshListIndex const format[] = {
        {2, data.m_nPositions}, {1, eNormalTable::s_nNumNormals}, {2, data.m_nPositions}, {2, data.m_nPositions}};
    for (uint32_t i = 0; i < data.m_nBatches; ++i) {
        eHeightmapTriList const& batch = data.m_pBatches[i];
        if (!eMeshCheckDisplayList(batch.m_pDisplayList, batch.m_nDisplayListSize, format, 4,
                                   eVideoPlatform::VERTEX_FORMAT_STATIC))
            return false;
    }
    for (uint32_t i = 0; i < data.m_nPositions; ++i)
        if (data.m_pNormals[i] >= eNormalTable::s_nNumNormals)
            return false;
    return true;
}

} // namespace

C_TYPE_DEFINE(eHeightmap, eStaticGeom, .m_nTypeId = 85);

eHeightmap::~eHeightmap() { PlatformFree(); }

// ---------------------------------------------------------------------------
// Blocks

void eHeightmap::Write(cFile& file) const
{
    cWriteBlock block(file, kHeightmapVersion);
    eStaticGeom::Write(file);
    WriteFloats(block, m_localToWorld.position);
    WriteFloats(block, m_localToWorld.right);
    WriteFloats(block, m_localToWorld.forward);
    WriteFloats(block, m_localToWorld.up);
    eMeshWriteNoPlatform(file);
    block.End();
}

bool eHeightmap::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kHeightmapVersion, true);
    if (block.GetVersion() != kHeightmapVersion || !eStaticGeom::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    uint32_t const nFailures = file.GetFailureCount();
    mOCS frame = m_localToWorld;
    ReadFloats(block, &frame.position);
    ReadFloats(block, &frame.right);
    ReadFloats(block, &frame.forward);
    ReadFloats(block, &frame.up);
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    m_localToWorld = frame;
    PlatformRead(file, pPool);
    if (file.GetFailureCount() != nFailures) {
        PlatformFree();
        block.Skip();
        return false;
    }
    return true;
}

void eHeightmap::PlatformRead(cFile& file, cMemPool* pPool)
{
    PlatformFree();
    // The data comes from the video pool of the heightmap's own pool (of
    // the reading pool for a heightmap that lies in none).
    cMemPool* pOwnPool = cMemPool::GetPoolFromPtr(this);
    if (!pOwnPool)
        pOwnPool = pPool;
    // The drawing data is no part of the pool's block bookkeeping.
    std::optional<cMemBlockSuspend> suspend;
    if (pOwnPool && pOwnPool->GetAllocator())
        suspend.emplace(pOwnPool);
    cReadBlock block(file, kPlatformVersion, true);
    // Version 0, and any other platform's block, carry content to step over.
    if (block.GetVersion() != kPlatformVersion) {
        block.Skip();
        return;
    }
    unsigned char nPresent = 0;
    block.Read(nPresent);
    void* pValue = nullptr;
    if (nPresent == 0 || !pOwnPool || !pOwnPool->GetValue(cMemPool::s_videoPoolKey, &pValue) || !pValue) {
        block.Skip();
        return;
    }
    auto* pVideo = static_cast<cMemPool*>(pValue);
    auto* pData = new (pVideo) eHeightmapData();
    // Damaged data is dropped; the rest of the file stays readable.
    if (!pData || !pData->Read(block, pVideo) || !CheckData(*pData)) {
        delete pData;
        block.Skip();
        return;
    }
    block.Skip();
    m_pData = pData;
}

void eHeightmap::PlatformFree()
{
    if (eMeshDropShare(m_pDataShare))
        delete m_pData;
    m_pData = nullptr;
}

// ---------------------------------------------------------------------------
// Reset and copies

eHeightmapTemplate const* eHeightmap::GetHeightmapTemplate() const
{
    return dcast<eHeightmapTemplate const*>(GetTemplate());
}

void eHeightmap::Reset(cMemPool* pPool, bool bFlag)
{
    eHeightmapTemplate const* pTemplate = GetHeightmapTemplate();
    float const fRadius = pTemplate ? FarthestCornerRadius(*pTemplate) : -1.0f;
    if (fRadius != m_fRadius) {
        m_fRadius = fRadius;
        SetGeomFlagsOnOff(FLAG_NEEDS_UPDATE, 0);
    }
    if (pTemplate) {
        unsigned int nBits = 0;
        for (int i = 0; i < pTemplate->m_tiles.GetSize(); ++i)
            if (eHeightmapMtl const* pMaterial = pTemplate->m_tiles[i].m_material.Get())
                nBits |= pMaterial->m_nBinMask;
        m_nCullMask = static_cast<uint8_t>(nBits);
    }
    PlatformReset(pPool, bFlag);
}

void eHeightmap::AssignCopy(cBase const* pSource)
{
    auto const* pHeightmap = dcast<eHeightmap const*>(pSource);
    if (!pHeightmap || pHeightmap == this)
        return;
    eStaticGeom::operator=(*pHeightmap);
    PlatformFree();
    if (pHeightmap->m_pData &&
        eMeshJoinShare(pHeightmap->m_pDataShare, m_pDataShare, cMemPool::GetPoolFromPtrOrFallback(this)))
        m_pData = pHeightmap->m_pData;
}

bool eHeightmap::CanAddressTiles() const
{
    eHeightmapTemplate const* pTemplate = GetHeightmapTemplate();
    if (!pTemplate || !m_pData)
        return false;
    int const nTiles = pTemplate->m_nTilesPerSide;
    if (nTiles <= 0 || nTiles > s_nMaxTileSide)
        return false;
    int const nTileCount = nTiles * nTiles;
    return pTemplate->m_tiles.GetSize() >= nTileCount &&
        m_pData->m_nPositions >= static_cast<uint32_t>(s_nTileVerts * nTileCount);
}

eSurface* eHeightmap::GetSurface(int nTile) const
{
    eHeightmapTemplate const* pTemplate = GetHeightmapTemplate();
    if (!pTemplate || nTile < 0 || nTile >= pTemplate->m_tiles.GetSize())
        return nullptr;
    return pTemplate->m_tiles[nTile].m_surface.Get();
}

// ---------------------------------------------------------------------------
// Collision: the world's queries name the heightmap shape in the collision
// info and pass their queries in the shape's own coordinates.

bool eHeightmap::CastRay(eCollisionInfo const& info, mRay const& ray, mCollideHit* pHit) const
{
    return info.CastRay(ray, pHit);
}

bool eHeightmap::CastSphere(eCollisionInfo const& info, mRay const& ray, float fRadius, mCollideHit* pHit) const
{
    return info.CastSphere(ray, fRadius, pHit);
}

int eHeightmap::GetSweptContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres,
                                 mCollideInfo const* pMoves, eContactCollector* pCollector) const
{
    return info.GetSweptContacts(nSpheres, pSpheres, pMoves, pCollector);
}

int eHeightmap::GetEmbedContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres,
                                 eContactCollector* pCollector) const
{
    return info.GetEmbedContacts(nSpheres, pSpheres, pCollector);
}

// ---------------------------------------------------------------------------
// Culling

void eHeightmap::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
                      unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
                      float fOpacity) const
{
    // Reached through several portals in one world cull, the terrain queues
    // itself once.
    if (nCullId == m_nCullMark)
        return;
    m_nCullMark = nCullId;
    mOCS const& frame = GetLocalToWorld();
    float fDistance = 0.0f;
    if (!camera.IsOrtho())
        fDistance = camera.m_cameraToWorld.position.Distance(frame.position) * camera.m_fFOVScale;
    if (nNumOverrides <= 0)
        PlatformCullBatched(camera, frustum, pBins, nClipFlags, nNumOverrides, pOverrides, fOpacity, fDistance);
    else
        CullTile(camera, frustum, pBins, nClipFlags, nNumOverrides, pOverrides, fOpacity, fDistance);
}

void eHeightmap::PlatformCullBatched(eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
                                     unsigned int nClipFlags, int, cHandleT<eMaterial> const*, float fOpacity,
                                     float fDistance) const
{
    mFrustum const local = LocalFrustum(frustum, GetLocalToWorld());
    if (!m_pData)
        return;
    // Batch indices past 15 bits have no user value.
    uint32_t const nBatches = std::min<uint32_t>(m_pData->m_nBatches, s_nBatchBit);
    for (uint32_t i = 0; i < nBatches; ++i) {
        eHeightmapTriList const& batch = m_pData->m_pBatches[i];
        if (nClipFlags != kAllInside && local.Clip(batch.m_bounds, nClipFlags) == 0)
            continue;
        eHeightmapMtl const* pMaterial = batch.m_material.Get();
        if (!pMaterial)
            continue;
        pBins->AddDrawInfo(pMaterial, pMaterial->m_pVertexShader, pMaterial->m_nBinMask, 0, &camera, this,
                           static_cast<unsigned short>(i | s_nBatchBit), fDistance, fOpacity, 1.0f);
    }
}

void eHeightmap::CullTile(eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins, unsigned int,
                          int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity,
                          float fDistance) const
{
    eHeightmapMtl const* pOverride = nullptr;
    if (nNumOverrides > 0) {
        for (int i = 0; i < nNumOverrides && pOverrides && !pOverride; ++i)
            pOverride = dcast<eHeightmapMtl const*>(pOverrides[i].Get());
        if (!pOverride)
            return;
    }
    eHeightmapTemplate const* pTemplate = GetHeightmapTemplate();
    if (!pTemplate || !CanAddressTiles())
        return;

    // The view volume's box in local coordinates; no plane is tested.
    mFrustum const local = LocalFrustum(frustum, GetLocalToWorld());
    mVec3 corners[8] = {};
    local.GetCorners(corners);
    mBox box{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
    box.Extend(8, corners, sizeof(mVec3));

    int const nTiles = pTemplate->m_nTilesPerSide;
    float const fScale = 1.0f / (4.0f * pTemplate->m_fSpacing);
    float const fHalf = static_cast<float>(nTiles / 2);
    int const nFirstColumn = TileBound(box.min.x, fScale, fHalf, 0, nTiles);
    int const nColumnBound = TileBound(box.max.x, fScale, fHalf, 1, nTiles);
    int const nFirstRow = TileBound(box.min.y, fScale, fHalf, 0, nTiles);
    int const nRowBound = TileBound(box.max.y, fScale, fHalf, 1, nTiles);
    bool const bNeedCullBit = (pBins->GetGeomCullFlags() & kCullBit10) != 0;
    for (int nRow = nFirstRow; nRow < nRowBound; ++nRow) {
        for (int nColumn = nFirstColumn; nColumn < nColumnBound; ++nColumn) {
            eHeightmapTile const& tile = pTemplate->m_tiles[pTemplate->GetTileIndex(nColumn, nRow)];
            if (tile.m_fMinHeight > box.max.z || tile.m_fMaxHeight < box.min.z)
                continue;
            eHeightmapMtl const* pMaterial = tile.m_material.Get();
            if (!pMaterial)
                continue;
            if (bNeedCullBit && !(pMaterial->m_nBinMask & kCullBit10))
                continue;
            eHeightmapMtl const* pDrawn = pOverride ? pOverride : pMaterial;
            pBins->AddDrawInfo(pDrawn, pDrawn->m_pVertexShader, pMaterial->m_nBinMask, 0, &camera, this,
                               static_cast<unsigned short>((nRow << 4) | nColumn), fDistance, fOpacity, 1.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing

void eHeightmap::Draw(eDrawInfo const& info) const
{
    mOCS const& frame = GetLocalToWorld();
    eHeightmapTemplate const* pTemplate = GetHeightmapTemplate();
    auto const* pMaterial = dcast<eHeightmapMtl const*>(info.m_pMaterial);
    if (!pMaterial || !info.m_pCamera || !m_pData)
        return;
    uint16_t const nValue = info.m_nUserValue;
    bool const bBatch = (nValue & s_nBatchBit) != 0;
    uint32_t const nBatch = nValue & ~uint32_t{s_nBatchBit};
    int const nColumn = nValue & 0xF;
    int const nRow = (nValue >> 4) & 0xFFF;
    // Records are checked against the data as it is now: a platform block
    // read since the cull may hold fewer batches or tiles.
    if (bBatch ? nBatch >= m_pData->m_nBatches
               : !CanAddressTiles() || nColumn >= pTemplate->m_nTilesPerSide || nRow >= pTemplate->m_nTilesPerSide)
        return;

    eTexture const* pTexture = pTemplate ? pTemplate->m_texture.Get() : nullptr;
    unsigned int const nFlags = this != eCameraBins::s_pLastDrawnGeom ? 1u : 0u;
    pMaterial->ApplyDynamic(*info.m_pCamera, m_pWorld, frame, kPositionScale * m_fScale, info.m_fOpacity,
                            mVec3(0.0f, 0.0f, 0.0f), 0.0f, 0, pTexture, nFlags);

    GXSetArray(GX_VA_POS, m_pData->m_pPositions, kPositionStride);
    GXSetArray(GX_VA_NRM, eNormalTable::s_normalTable, eNormalTable::s_nStride);
    GXSetArray(GX_VA_TEX0, m_pData->m_pTexCoords, kTexCoordStride);
    GXSetArray(GX_VA_CLR0, m_pData->m_pColors, kColorStride);
    eVideoPlatform::SetVertexFormat(eVideoPlatform::VERTEX_FORMAT_STATIC);

    if (bBatch) {
        eHeightmapTriList const& batch = m_pData->m_pBatches[nBatch];
        GXCallDisplayList(batch.m_pDisplayList, batch.m_nDisplayListSize);
        eVideo::s_nRenderedStaticTris += static_cast<int>(batch.m_nStatistic);
        return;
    }
    // Strip r zigzags between tile rows r + 1 and r, column by column.
    int const nBase = (nColumn + nRow * pTemplate->m_nTilesPerSide) * s_nTileVerts;
    for (int r = 0; r < kTileStrips; ++r) {
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT1, 2 * kTileSide);
        for (int c = 0; c < kTileSide; ++c) {
            for (int n : {(r + 1) * kTileSide + c, r * kTileSide + c}) {
                auto const nIndex = static_cast<uint16_t>(nBase + n);
                GXPosition1x16(nIndex);
                GXNormal1x8(m_pData->m_pNormals[nIndex]);
                GXColor1x16(nIndex);
                GXTexCoord1x16(nIndex);
            }
        }
        GXEnd();
    }
}
