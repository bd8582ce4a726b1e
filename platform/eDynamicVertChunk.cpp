/*
 * Builds draw commands with their vertices directly in memory, in one of two display lists that
 * take turns by frame. Begin reserves a chunk in the current list and writes its header, the
 * caller fills in the vertices, and End flushes the chunk and can return a compact handle. Draw
 * sends the chunk to the graphics processor, either from the same object or from one rebuilt from
 * the handle. Chunks and handles refer to the current list, so they must be finished and drawn
 * before eDisplayList::Flip.
 */
#include "platform/eDynamicVertChunk.h"

#include "platform/eConfigBase.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "sdk/os.h"

#include <cstring>

eDisplayList eDisplayList::s_displayList[2];
constinit eDisplayList* eDisplayList::s_pCurDisplayList = &eDisplayList::s_displayList[0];

namespace {

constexpr uint32_t kPoolFlags = 5;
constexpr int kDefaultVerts = 24576;

int Clamp(int n, int nMax) { return n < 0 ? 0 : n > nMax ? nMax : n; }

// Handles have 16 bits for the frame, so the counter is cut to the same width before it is stored
// or compared.
uint16_t CurrentFrame16() { return static_cast<uint16_t>(eVideo::s_nCurFrame & 0xFFFF); }

} // namespace

// ---------------------------------------------------------------------------
// eDisplayList

cMemPool& eDisplayList::GetPool()
{
    static cStaticMemPool s_pool("Dynamic Display List", 0, kPoolFlags);
    return s_pool;
}

uint32_t eDisplayList::ListSize(int nVerts)
{
    // Rounds up to a multiple of 32: zero vertices give 543 & ~31 = 512 bytes.
    return (static_cast<uint32_t>(Clamp(nVerts, s_nMaxVerts)) * s_nVertexSize + 512 + 31) & ~31u;
}

uint32_t eDisplayList::PoolSize(int nVerts)
{
    // Rounding in ListSize can add up to 31 bytes to each list; the final 1024 absorb that.
    return (static_cast<uint32_t>(Clamp(nVerts, s_nMaxVerts)) * s_nVertexSize + 512) * 2 + 1024;
}

bool eDisplayList::Initialize()
{
    int const nVerts = eConfigBase::s_pInstance ? eConfigBase::s_pInstance->m_nDisplayListVerts : kDefaultVerts;
    cMemAllocator* pAllocator = GetPool().GetAllocator();
    pAllocator->AllocPoolMemory(PoolSize(nVerts), nullptr);
    uint32_t const nSize = ListSize(nVerts);
    for (eDisplayList& list : s_displayList) {
        list.m_pStart = list.m_pCursor = static_cast<uint8_t*>(pAllocator->Malloc(nSize, 32, nullptr, 0));
        // A list without memory gets size 0, and Begin refuses to write to it.
        list.m_nSize = list.m_pStart ? nSize : 0;
    }
    s_pCurDisplayList = &s_displayList[0];
    return s_displayList[0].m_pStart && s_displayList[1].m_pStart;
}

void eDisplayList::Uninitialize()
{
    for (eDisplayList& list : s_displayList)
        list = eDisplayList{};
    s_pCurDisplayList = &s_displayList[0];
    GetPool().GetAllocator()->FreePoolMemory();
}

void eDisplayList::Flip()
{
    s_pCurDisplayList = s_pCurDisplayList == &s_displayList[0] ? &s_displayList[1] : &s_displayList[0];
    // Only the list becoming current is rewound; the other keeps its bytes and cursor until its
    // next turn.
    s_pCurDisplayList->m_pCursor = s_pCurDisplayList->m_pStart;
}

// ---------------------------------------------------------------------------
// eDynamicVertChunk

eDynamicVertChunk::eDynamicVertChunk(eDynamicChunkHandle const& handle)
    : m_nVertexCount(handle.m_nVertexCount), m_nPrimitive(handle.m_nPrimitive), m_nFrame(handle.m_nFrame)
{
    eDisplayList const& list = *eDisplayList::s_pCurDisplayList;
    if (!list.m_pStart)
        return;
    // A handle from an earlier frame may name bytes past what this frame has
    // written: such a chunk draws nothing.
    uint64_t const nEnd = uint64_t{handle.m_nOffset} * 32 + ChunkLength(m_nVertexCount);
    if (nEnd > static_cast<uint64_t>(list.m_pCursor - list.m_pStart))
        return;
    // Offsets count 32-byte units, so 5 means byte 160. The vertices start after the 4-byte header
    // that Begin writes.
    m_pChunkStart = list.m_pStart + uint32_t{handle.m_nOffset} * 32;
    m_pVertexStart = m_pChunkStart + 4;
}

bool eDynamicVertChunk::Begin(GXPrimitive primitive, int nVerts)
{
    m_nVertexCount = nVerts;
    m_nPrimitive = primitive;
    // Cleared before any test, so after a failed Begin both End and Draw skip the chunk instead of
    // reusing the previous one.
    m_pChunkStart = m_pVertexStart = m_pWrite = nullptr;
    if (nVerts < 0 || nVerts > 65535)
        return false;
    eDisplayList& list = *eDisplayList::s_pCurDisplayList;
    uint32_t const nLength = ChunkLength(nVerts);
    // A chunk that would fill the list to its last byte is refused as well.
    if (!list.m_pStart || static_cast<uint64_t>(list.m_pCursor - list.m_pStart) + nLength >= list.m_nSize)
        return false;
    uint8_t* p = list.m_pCursor;
    // The draw command takes three bytes, so a leading no-op puts the vertices at offset 4. The
    // low three bits of the command select vertex format 2, and the count is stored high byte
    // first: 300 becomes 1, 44.
    p[0] = GX_NOP;
    p[1] = static_cast<uint8_t>(primitive | 2);
    p[2] = static_cast<uint8_t>(nVerts >> 8);
    p[3] = static_cast<uint8_t>(nVerts);
    uint32_t const nUsed = 4 + static_cast<uint32_t>(nVerts) * eDisplayList::s_nVertexSize;
    // The graphics processor reads the whole chunk length, so the tail after the last vertex must
    // hold no-ops rather than stale bytes.
    std::memset(p + nUsed, GX_NOP, nLength - nUsed);
    // The full length is claimed here, not in End, so another chunk can begin while this one is
    // being filled.
    list.m_pCursor += nLength;
    m_pChunkStart = p;
    m_pVertexStart = m_pWrite = p + 4;
    m_nFrame = CurrentFrame16();
    return true;
}

bool eDynamicVertChunk::BeginTimes(GXPrimitive primitive, int n, int64_t nPer, int64_t nExtra)
{
    // The product is taken wide: a count that overflows fails as any count
    // outside 0 to 65,535 does.
    int64_t const nVerts = int64_t{n} * nPer + nExtra;
    // 20000 quads need 80000 vertices and stop here. The call with -1 is made for its side effect
    // of clearing the chunk pointers.
    if (n < 0 || nVerts > 65535) {
        Begin(primitive, -1);
        return false;
    }
    return Begin(primitive, static_cast<int>(nVerts));
}

// For quads, triangles and lines n counts primitives; for a strip it counts vertices. A fan of n
// triangles needs n + 2 vertices, so 10 take 12. The float and vector arguments are ignored.
bool eDynamicVertChunk::BeginQuads(int n, float, mVec3 const&) { return BeginTimes(GX_QUADS, n, 4, 0); }
bool eDynamicVertChunk::BeginStrip(int n, float, mVec3 const&) { return BeginTimes(GX_TRIANGLESTRIP, n, 1, 0); }
bool eDynamicVertChunk::BeginFan(int n, float, mVec3 const&) { return BeginTimes(GX_TRIANGLEFAN, n, 1, 2); }
bool eDynamicVertChunk::BeginTriList(int n, float, mVec3 const&) { return BeginTimes(GX_TRIANGLES, n, 3, 0); }
bool eDynamicVertChunk::BeginPositionTriList(int n, float, mVec3 const&) { return BeginTimes(GX_TRIANGLES, n, 3, 0); }
bool eDynamicVertChunk::BeginLineList(int n, float, mVec3 const&) { return BeginTimes(GX_LINES, n, 2, 0); }

void eDynamicVertChunk::End(eDynamicChunkHandle* pHandle)
{
    m_pWrite = nullptr;
    uint32_t nOffset = 0;
    if (m_pChunkStart) {
        // The graphics processor reads main memory, not the data cache, so the chunk must be
        // written back before it is drawn.
        DCStoreRangeNoSync(m_pChunkStart, ChunkLength(m_nVertexCount));
        // Units of 32 bytes let the 16-bit field reach almost 2 MB into the list.
        nOffset = static_cast<uint32_t>(m_pChunkStart - eDisplayList::s_pCurDisplayList->m_pStart) / 32;
    }
    if (pHandle)
        *pHandle = {static_cast<uint16_t>(m_nPrimitive), static_cast<uint16_t>(m_pChunkStart ? m_nVertexCount : 0),
                    static_cast<uint16_t>(nOffset), static_cast<uint16_t>(m_nFrame)};
}

void eDynamicVertChunk::Draw()
{
    if (!m_pChunkStart)
        return;
    // The chunk holds only a draw command and vertices, so the vertex layout has to be set before
    // the call.
    eVideoPlatform::SetVertexFormat(eVideoPlatform::VERTEX_FORMAT_DYNAMIC);
    GXCallDisplayList(m_pChunkStart, ChunkLength(m_nVertexCount));
}

// A handle is current only in the frame whose Begin made it; the 16-bit number repeats after 65536
// frames.
bool eDynamicVertChunk::IsHandleValid(eDynamicChunkHandle const& handle) { return handle.m_nFrame == CurrentFrame16(); }
