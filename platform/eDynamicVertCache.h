#pragma once
// The skinned-vertex cache: per-frame buffers of deformed positions (6 bytes
// a vertex), normals (3 bytes) and alternate positions (6 bytes), two of
// each, switched at every flip with the frame pipeline. Locks are bump
// allocations; a lock handle is (frame number x 65,536) OR the first vertex.
#include "core/cMemPool.h"
#include "models/eDynamicMeshSkinData.h"

#include <cstdint>

class eDynamicVertCache {
public:
    // The largest vertex count a buffer is sized for: the handle's 16-bit
    // first vertex.
    static constexpr int s_nMaxVerts = 65535;

    // The static pool "Physique Cache"; its memory comes at Initialize.
    static cMemPool& GetPool();
    static int s_nAllocatedVerts;
    static int16_t* s_pPosCache[2];
    static int8_t* s_pNormCache[2];
    static eDynamicMeshVisPos* s_pAltCache[2];
    static int s_nCurBuffer;
    static int s_nNext;
    static int s_nNextAlt;
    static bool s_bLocked;

    // M from the configuration's m_nVertexCacheVerts (the default without
    // one), clamped to 0..s_nMaxVerts; the pool memory and six buffers.
    static bool Initialize();
    static void Uninitialize();
    // Both cursors to 0, the other buffer.
    static void Flip();

    static bool CanAllocate(int nVerts);
    // False (handle 0, outputs null) for a negative count or one past the
    // buffer's end.
    static bool LockVertices(int nVerts, uint32_t* pHandle, eDynamicMeshSkinData* pData);
    static void UnlockVertices(uint32_t nHandle);
    static bool LockAltVertices(int nVerts, eDynamicMeshVisPos** ppVerts);
    static void UnlockAltVertices(int nVerts, eDynamicMeshVisPos* pVerts);
};
