/*
 * Hands out space for deformed vertices from buffers that are refilled each frame. Initialize
 * sizes one pool for two sets of positions, normals and alternate positions, and Flip switches
 * sets and rewinds the cursors. Between flips, a lock advances a cursor and the matching unlock
 * writes the filled range from the data cache to memory. Positions and normals share one cursor;
 * alternate positions have their own.
 */
#include "platform/eDynamicVertCache.h"

#include "platform/eConfigBase.h"
#include "platform/eVideo.h"
#include "sdk/os.h"

constinit int eDynamicVertCache::s_nAllocatedVerts = 0;
constinit int16_t* eDynamicVertCache::s_pPosCache[2] = {nullptr, nullptr};
constinit int8_t* eDynamicVertCache::s_pNormCache[2] = {nullptr, nullptr};
constinit eDynamicMeshVisPos* eDynamicVertCache::s_pAltCache[2] = {nullptr, nullptr};
constinit int eDynamicVertCache::s_nCurBuffer = 0;
constinit int eDynamicVertCache::s_nNext = 0;
constinit int eDynamicVertCache::s_nNextAlt = 0;
constinit bool eDynamicVertCache::s_bLocked = false;

namespace {

constexpr uint32_t kPoolFlags = 5;
constexpr int kDefaultVerts = 18432;

void* Take(uint32_t nSize)
{
    // A count of zero asks for no memory and leaves the pointer null, which the lock methods test.
    return nSize ? eDynamicVertCache::GetPool().GetAllocator()->Malloc(nSize, 32, nullptr, 0) : nullptr;
}

} // namespace

cMemPool& eDynamicVertCache::GetPool()
{
    static cStaticMemPool s_pool("Physique Cache", 0, kPoolFlags);
    return s_pool;
}

bool eDynamicVertCache::Initialize()
{
    int const nVerts = eConfigBase::s_pInstance ? eConfigBase::s_pInstance->m_nVertexCacheVerts : kDefaultVerts;
    int const m = nVerts < 0 ? 0 : nVerts > s_nMaxVerts ? s_nMaxVerts : nVerts;
    s_nAllocatedVerts = m;
    uint32_t const nVertsU = static_cast<uint32_t>(m);
    // Two sets of 6 + 3 + 6 bytes make 30 a vertex; the 1024 extra leave room for aligning the six
    // buffers to 32 bytes. For 18432 vertices that is 553984 bytes.
    GetPool().GetAllocator()->AllocPoolMemory(30 * nVertsU + 1024, nullptr);
    for (int i = 0; i < 2; ++i) {
        s_pPosCache[i] = static_cast<int16_t*>(Take(nVertsU * 6));
        s_pNormCache[i] = static_cast<int8_t*>(Take(nVertsU * 3));
        s_pAltCache[i] = static_cast<eDynamicMeshVisPos*>(Take(nVertsU * 6));
    }
    s_nCurBuffer = s_nNext = s_nNextAlt = 0;
    s_bLocked = false;
    return true;
}

void eDynamicVertCache::Uninitialize()
{
    for (int i = 0; i < 2; ++i) {
        s_pPosCache[i] = nullptr;
        s_pNormCache[i] = nullptr;
        s_pAltCache[i] = nullptr;
    }
    s_nAllocatedVerts = 0;
    s_nNext = s_nNextAlt = 0;
    GetPool().GetAllocator()->FreePoolMemory();
}

void eDynamicVertCache::Flip()
{
    s_nNext = s_nNextAlt = 0;
    // The set just filled stays untouched until the next Flip makes it current again.
    s_nCurBuffer = 1 - s_nCurBuffer;
}

bool eDynamicVertCache::CanAllocate(int nVerts)
{
    // The sum is 64-bit so that a huge count cannot wrap round and pass. Zero passes even with no
    // buffers, hence the pointer test in LockVertices.
    return nVerts >= 0 && s_nNext + int64_t{nVerts} <= s_nAllocatedVerts;
}

bool eDynamicVertCache::LockVertices(int nVerts, uint32_t* pHandle, eDynamicMeshSkinData* pData)
{
    pData->m_pPositions = nullptr;
    pData->m_pNormals = nullptr;
    // A negative count would move the cursor backwards over vertices already
    // handed out.
    if (!CanAllocate(nVerts) || !s_pPosCache[s_nCurBuffer]) {
        *pHandle = 0;
        return false;
    }
    pData->m_pPositions = s_pPosCache[s_nCurBuffer] + s_nNext * 3;
    pData->m_pNormals = s_pNormCache[s_nCurBuffer] + s_nNext * 3;
    *pHandle = static_cast<uint32_t>(eVideo::s_nCurFrame) * 65536u | static_cast<uint32_t>(s_nNext);
    s_bLocked = true;
    s_nNext += nVerts;
    return true;
}

void eDynamicVertCache::UnlockVertices(uint32_t nHandle)
{
    // The low half of the handle is the first vertex: 131372 is frame 2, vertex 300. The frame
    // half is not compared here, so unlock before the next Flip.
    int const nFirst = static_cast<int>(nHandle & 0xFFFF);
    if (nFirst < s_nNext && s_pPosCache[s_nCurBuffer]) {
        // The range runs up to the cursor, so it also covers vertices locked after this handle.
        uint32_t const nCount = static_cast<uint32_t>(s_nNext - nFirst);
        DCStoreRangeNoSync(s_pPosCache[s_nCurBuffer] + nFirst * 3, nCount * 6);
        DCStoreRangeNoSync(s_pNormCache[s_nCurBuffer] + nFirst * 3, nCount * 3);
    }
    s_bLocked = false;
}

bool eDynamicVertCache::LockAltVertices(int nVerts, eDynamicMeshVisPos** ppVerts)
{
    *ppVerts = nullptr;
    if (nVerts < 0 || s_nNextAlt + int64_t{nVerts} > s_nAllocatedVerts || !s_pAltCache[s_nCurBuffer])
        return false;
    *ppVerts = s_pAltCache[s_nCurBuffer] + s_nNextAlt;
    s_bLocked = true;
    s_nNextAlt += nVerts;
    return true;
}

void eDynamicVertCache::UnlockAltVertices(int nVerts, eDynamicMeshVisPos* pVerts)
{
    // Alternate locks have no handle, so the caller passes back the count and pointer it was
    // given.
    if (pVerts && nVerts > 0)
        DCStoreRangeNoSync(pVerts, static_cast<uint32_t>(nVerts) * 6);
    s_bLocked = false;
}
