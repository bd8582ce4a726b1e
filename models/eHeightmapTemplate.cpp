/*
 * Loads, saves and copies the description of a tiled terrain, together with the collision shape
 * that copies hold in common. Reading gathers the plain fields in locals, commits them once they
 * have all arrived, then settles the shape, makes flat heights where none are present, and ends
 * with the platform block. HoldShape and ReleaseShape keep the shape's holder count, and the last
 * release deletes it. Read also handles the pointer and the count directly while a stored shape is
 * being read.
 */
#include "models/eHeightmapTemplate.h"

#include "core/cFilename.h"
#include "core/cMemBlockAllocation.h"
#include "core/cReferenceWalk.h"
#include "models/eHeightmap.h"
#include "physics/collision/eHeightmapShape.h"

#include <cstdint>
#include <optional>

namespace {
constexpr unsigned int kTemplateVersion = 6;
// The oldest version read: it stores no collision shape.
constexpr unsigned int kFirstTemplateVersion = 5;
constexpr unsigned int kPlatformVersion = 1;
} // namespace

C_TYPE_DEFINE(eHeightmapTemplate, eStaticGeomTemplate, .m_nTypeId = 84);

// ---------------------------------------------------------------------------
// Tiles

void eHeightmapTile::Write(cWriteBlock& block) const
{
    // The order of these calls is the file layout. Read below takes the fields in the same order,
    // so the two must change together.
    block.Write(m_fMinHeight);
    block.Write(m_fMaxHeight);
    m_material.Write(block);
    m_surface.Write(block);
    block.Write(m_nTileWord);
}

void eHeightmapTile::Read(cReadBlock& block, cMemPool* pPool)
{
    block.Read(m_fMinHeight);
    block.Read(m_fMaxHeight);
    m_material.Read(block, pPool);
    m_surface.Read(block, pPool);
    block.Read(m_nTileWord);
}

// ---------------------------------------------------------------------------
// Template

eHeightmapTemplate::~eHeightmapTemplate()
{
    ReleaseShape();
    PlatformFree();
}

void eHeightmapTemplate::HoldShape(eHeightmapShape* pShape)
{
    if (pShape == m_pShape)
        return;
    // Copying a template that alone holds its shape takes the count from 1 to 2; a newly made
    // shape goes from 0 to 1.
    if (pShape)
        ++pShape->m_nHolders;
    ReleaseShape();
    m_pShape = pShape;
}

void eHeightmapTemplate::ReleaseShape()
{
    // The member is cleared before the delete, so the template does not point at a shape that is
    // being destroyed.
    eHeightmapShape* const pShape = m_pShape;
    m_pShape = nullptr;
    if (pShape && --pShape->m_nHolders <= 0)
        delete pShape;
}

void eHeightmapTemplate::Write(cFile& file) const
{
    cWriteBlock block(file, kTemplateVersion);
    eStaticGeomTemplate::Write(file);
    m_rawName.Write(block);
    block.Write(m_nSpare1);
    block.Write(m_nSpare2);
    block.Write(m_nVertsPerSide);
    block.Write(m_nTilesPerSide);
    block.Write(m_fSpacing);
    m_texture.Write(block);
    m_tiles.Write(block);
    block.Write(m_fMaxHeight);
    block.Write(m_fMinHeight);
    block.WriteBase(m_pShape);
    // The reader always opens a platform block; an empty one (no marker)
    // lets what this system writes read back.
    cWriteBlock platform(file, kPlatformVersion);
    platform.Write(static_cast<unsigned char>(0));
    // The platform block lies inside the template's block, so it is ended first.
    platform.End();
    block.End();
}

bool eHeightmapTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTemplateVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so the inner block is not read for a layout this code does not
    // know.
    if (nVersion < kFirstTemplateVersion || nVersion > kTemplateVersion || !eStaticGeomTemplate::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Earlier reads from the same file may already have counted failures, so damage is judged by a
    // change from this value, not by a nonzero count.
    uint32_t const nFailures = file.GetFailureCount();
    auto failed = [&] { return file.GetFailureCount() != nFailures; };

    cName rawName;
    int32_t nSpare1 = 0, nSpare2 = 0, nVertsPerSide = 0, nTilesPerSide = 0;
    float fSpacing = 0.0f, fMaxHeight = 0.0f, fMinHeight = 0.0f;
    rawName.Read(block);
    block.Read(nSpare1);
    block.Read(nSpare2);
    block.Read(nVertsPerSide);
    block.Read(nTilesPerSide);
    block.Read(fSpacing);
    cHandleT<eTexture> texture;
    texture.Read(block, pPool);
    // The tiles are read straight into the member, unlike the fields around them. The test leaves
    // them untouched when an earlier field is already damaged.
    if (!failed())
        m_tiles.Read(block);
    block.Read(fMaxHeight);
    block.Read(fMinHeight);
    if (failed()) {
        block.Skip();
        return false;
    }
    m_rawName = rawName;
    m_nSpare1 = nSpare1;
    m_nSpare2 = nSpare2;
    m_nVertsPerSide = nVertsPerSide;
    m_nTilesPerSide = nTilesPerSide;
    m_fSpacing = fSpacing;
    m_texture = texture;
    m_fMaxHeight = fMaxHeight;
    m_fMinHeight = fMinHeight;

    // A shape shared with a copy is not read into: the copy keeps it as it
    // is, and this template takes its own.
    eHeightmapShape* pShape = m_pShape;
    if (pShape && pShape->m_nHolders > 1) {
        // With one copy sharing the shape, the count falls from 2 to 1 here, so nothing is
        // deleted.
        ReleaseShape();
        pShape = nullptr;
    }
    bool bSound = true;
    // Version 5 stores no shape, so this step is skipped and the test for heights further down
    // decides whether flat data is made.
    if (nVersion >= 6) {
        // The held shape is read into, replaced or deleted by the member's
        // read; whatever it leaves is this template's alone.
        m_pShape = nullptr;
        bSound = block.ReadBaseAs(pPool, this, pShape) && !failed();
        // HoldShape adds one, so the count ends at 1 both for a new shape and for a reused one
        // that already stood at 1. The hold is taken even after a failed read, so that the
        // destructor still frees whatever the read left.
        if (pShape)
            pShape->m_nHolders = 0;
        HoldShape(pShape);
    }
    if (!bSound) {
        block.Skip();
        return false;
    }
    if (!m_pShape || m_pShape->m_heights.GetSize() == 0)
        CreateColData();
    // CreateColData sets this handle itself; a shape that already had heights gets it only here.
    if (m_pShape)
        m_pShape->m_heightmap = cHandle(this);
    PlatformRead(file, pPool);
    if (failed()) {
        block.Skip();
        return false;
    }
    return true;
}

void eHeightmapTemplate::PlatformRead(cFile& file, cMemPool* pPool)
{
    // The marker comes from the video pool of the template's own pool (of the
    // reading pool for a template that lies in none).
    cMemPool* pOwnPool = cMemPool::GetPoolFromPtr(this);
    if (!pOwnPool)
        pOwnPool = pPool;
    cReadBlock block(file, kPlatformVersion, true);
    if (block.GetVersion() == kPlatformVersion) {
        unsigned char nPresent = 0;
        block.Read(nPresent);
        void* pValue = nullptr;
        // The video pool is looked up by key in the template's pool. Without one the marker stays
        // as it was, and the read does not fail for it.
        if (nPresent != 0 && pOwnPool && pOwnPool->GetValue(cMemPool::s_videoPoolKey, &pValue) && pValue) {
            // Built only for a pool with an allocator; it lives to the end of this branch and so
            // spans the Malloc below.
            std::optional<cMemBlockSuspend> suspend;
            if (pOwnPool->GetAllocator())
                suspend.emplace(pOwnPool);
            if (cMemAllocator* pVideo = static_cast<cMemPool*>(pValue)->GetAllocator())
                m_pPlatformMarker = static_cast<uint8_t*>(pVideo->Malloc(1, 1, __FILE__, __LINE__));
        }
    }
    // Version 0 carries content to step over, as may a block of another
    // platform: the end offset serves every case.
    block.Skip();
}

void eHeightmapTemplate::CreateColData()
{
    // 65 vertices a side give (65 - 1) / 4 = 16 tiles a side, so 16 x 16 x 25 = 6400 heights. Zero
    // or negative sizes give none. The arithmetic is 64-bit, which holds the result even for the
    // largest 32-bit side.
    int64_t const n = m_nVertsPerSide > 0 ? (int64_t{m_nVertsPerSide} - 1) / 4 : 0;
    int64_t const nHeights = n * n * eHeightmapShape::kTileSamples;
    if (!m_pShape) {
        cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
        auto* pShape = new (pPool) eHeightmapShape(this);
        // Without memory the template stays without a shape, which is why Read tests m_pShape
        // again afterwards.
        if (!pShape)
            return;
        HoldShape(pShape);
    }
    m_pShape->m_heightmap = cHandle(this);
    // A size no array can hold leaves the shape without heights: every tile
    // query then answers nothing.
    if (nHeights > cArrayBase<float>::s_nMaxSize || !m_pShape->m_heights.SetSize(static_cast<int>(nHeights), 0.0f))
        m_pShape->m_heights.SetSize(0, 0.0f);
    // An existing shape may arrive with heights of its own, so every sample is set to 0.0 whatever
    // SetSize kept. Other templates holding the same shape see the flat data too.
    for (int i = 0; i < m_pShape->m_heights.GetSize(); ++i)
        m_pShape->m_heights[i] = 0.0f;
}

void eHeightmapTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_tiles.GetSize(); ++i) {
        // References held here are reported with this template as their source, while pFrom goes
        // only to the object part. A material used by several tiles is passed once for each of
        // them.
        cVisitReference(nMask, this, m_tiles[i].m_material.Get(), pVisitor, pData, nFlags);
        cVisitReference(nMask, this, m_tiles[i].m_surface.Get(), pVisitor, pData, nFlags);
    }
    cVisitReference(nMask, this, m_texture.Get(), pVisitor, pData, nFlags);
}

void eHeightmapTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eHeightmapTemplate const*>(pSource);
    // Catches a source of another class as well as assignment to itself, before any field changes.
    if (!pOther || pOther == this)
        return;
    cObject::operator=(*pOther);
    m_rawName = pOther->m_rawName;
    m_nSpare1 = pOther->m_nSpare1;
    m_nSpare2 = pOther->m_nSpare2;
    m_nSpare3 = pOther->m_nSpare3;
    m_nVertsPerSide = pOther->m_nVertsPerSide;
    m_nTilesPerSide = pOther->m_nTilesPerSide;
    m_fSpacing = pOther->m_fSpacing;
    m_fMaxHeight = pOther->m_fMaxHeight;
    m_fMinHeight = pOther->m_fMinHeight;
    m_tiles = pOther->m_tiles;
    m_pPlatformMarker = pOther->m_pPlatformMarker;
    // A plain pointer copy would leave two holders behind one count, and the first template
    // destroyed would delete the shape under the other. The shape's m_heightmap handle is not
    // changed here.
    HoldShape(pOther->m_pShape);
    m_texture = pOther->m_texture;
}

void eHeightmapTemplate::GetExternalDependency(int, cFilename* pPath) const
{
    *pPath = m_rawName.IsEmpty() ? cFilename() : cFilename("%s/%s.raw", s_pRawFolder, m_rawName.Get());
}

// A caller that loops up to this count does not meet the empty path that GetExternalDependency
// gives without a raw name.
int eHeightmapTemplate::GetNumExternalDependencies() const { return m_rawName.IsEmpty() ? 0 : 1; }

cType const* eHeightmapTemplate::GetInstanceType() const { return eHeightmap::Type(); }
