#pragma once
// Geometry generated every frame (debug lines, trails, screen quads, shadow
// volumes) is written straight into the frame's dynamic display list as a
// chunk and drawn by calling that piece of the list. A chunk can be kept by
// handle and drawn again later in the same frame.
//
// The two display lists are double-buffered with the frame pipeline: each
// flip makes the other one current and rewinds it, so the graphics
// processor reads frame N's list while frame N+1 writes the other.
//
// Chunk layout in the list, 32-byte aligned, its length (count x 24 + 4)
// rounded up to 32: a no-operation byte, the primitive code OR 2 (vertex
// format 2), the vertex count big-endian, the vertices, zero bytes (more
// no-operations). A vertex is 24 bytes: position x, y, z as big-endian
// floats, colour bytes red, green, blue, alpha, texture s, t as big-endian
// floats.
#include "core/cEndian.h"
#include "core/cMemPool.h"
#include "platform/eColor.h"
#include "sdk/gx.h"

#include <cstddef>
#include <cstdint>

struct mVec3;

// One dynamic display list: memory, the next free byte and the capacity.
class eDisplayList {
public:
    static constexpr uint32_t s_nVertexSize = 24;
    // The largest vertex budget the sizes are computed for: lists of at most
    // 65,536 x 32 bytes, whose offsets fit a handle's 16 bits.
    static constexpr int s_nMaxVerts = 87360;

    // The static pool "Dynamic Display List"; its memory comes at Initialize.
    static cMemPool& GetPool();
    static eDisplayList s_displayList[2];
    static eDisplayList* s_pCurDisplayList;

    // The pool memory and the two lists, sized from the configuration's
    // m_nDisplayListVerts (the default without one), clamped to
    // 0..s_nMaxVerts for the sizes. False when memory is missing.
    static bool Initialize();
    static void Uninitialize();
    // Makes the other list current and rewinds it.
    static void Flip();
    // The byte sizes for a vertex budget (clamped as above).
    static uint32_t ListSize(int nVerts);
    static uint32_t PoolSize(int nVerts);

    uint8_t* m_pStart = nullptr;
    uint8_t* m_pCursor = nullptr;
    uint32_t m_nSize = 0;
};

// A chunk kept for later in the frame: four 16-bit fields, 8 bytes.
struct eDynamicChunkHandle {
    uint16_t m_nPrimitive;
    uint16_t m_nVertexCount;
    // From the list's start, in 32-byte units.
    uint16_t m_nOffset;
    // Low 16 bits of the frame number.
    uint16_t m_nFrame;
};
static_assert(sizeof(eDynamicChunkHandle) == 8, "a chunk handle is 8 bytes");

class eDynamicVertChunk {
public:
    // Bytes of a chunk of nVerts vertices (header and padding included).
    static uint32_t ChunkLength(int nVerts) { return (static_cast<uint32_t>(nVerts) * 24 + 4 + 31) & ~31u; }

    eDynamicVertChunk() = default;
    // A drawable chunk from a handle of this frame: no write pointer. A
    // handle whose chunk would pass the current list's cursor (a stale one)
    // gives a chunk that draws nothing.
    explicit eDynamicVertChunk(eDynamicChunkHandle const& handle);

    // Reserves nVerts vertices of a primitive in the current list. False (no
    // write pointer; draw nothing) for a count outside 0 to 65,535 or when
    // the chunk would not end strictly before the list's end.
    bool Begin(GXPrimitive primitive, int nVerts);
    // The typed openers: quads 4n, strips n, fans n + 2, triangle lists 3n,
    // line lists 2n vertices. The float and the vector have no effect on
    // this console.
    bool BeginQuads(int n, float f, mVec3 const& v);
    bool BeginStrip(int n, float f, mVec3 const& v);
    bool BeginFan(int n, float f, mVec3 const& v);
    bool BeginTriList(int n, float f, mVec3 const& v);
    bool BeginPositionTriList(int n, float f, mVec3 const& v);
    bool BeginLineList(int n, float f, mVec3 const& v);

    // Writes the next vertex; nothing past the reserved count or without a
    // write pointer. The colour as eColor or packed 0xRRGGBBAA.
    void AddVertex(float x, float y, float z, eColor color, float s, float t)
    {
        AddVertexRGBA(x, y, z, color.GetRGBA(), s, t);
    }
    // Inline: text and particles write four of these per quad.
    void AddVertexRGBA(float x, float y, float z, uint32_t nRGBA, float s, float t)
    {
        if (!m_pWrite || m_pWrite >= VertexEnd())
            return;
        StoreVertex(m_pWrite, x, y, z, nRGBA, s, t);
        m_pWrite += eDisplayList::s_nVertexSize;
    }
    // The four vertices of a rectangle in the x-z plane at height y, as
    // four AddVertexRGBA calls write them: (x0, z0), (x1, z0), (x1, z1),
    // (x0, z1), with texture s0 or s1 and t0 or t1 alike. Checked once and
    // written through a local pointer when all four fit (the stores cannot
    // then make the compiler reload the write pointer).
    void AddRectRGBA(float x0, float z0, float x1, float z1, float y, uint32_t nRGBA, float s0, float t0, float s1,
                     float t1)
    {
        uint8_t* const p = m_pWrite;
        if (!p || VertexEnd() - p < static_cast<std::ptrdiff_t>(4 * eDisplayList::s_nVertexSize)) {
            AddVertexRGBA(x0, y, z0, nRGBA, s0, t0);
            AddVertexRGBA(x1, y, z0, nRGBA, s1, t0);
            AddVertexRGBA(x1, y, z1, nRGBA, s1, t1);
            AddVertexRGBA(x0, y, z1, nRGBA, s0, t1);
            return;
        }
        StoreVertex(p, x0, y, z0, nRGBA, s0, t0);
        StoreVertex(p + eDisplayList::s_nVertexSize, x1, y, z0, nRGBA, s1, t0);
        StoreVertex(p + 2 * eDisplayList::s_nVertexSize, x1, y, z1, nRGBA, s1, t1);
        StoreVertex(p + 3 * eDisplayList::s_nVertexSize, x0, y, z1, nRGBA, s0, t1);
        m_pWrite = p + 4 * eDisplayList::s_nVertexSize;
    }

    // Closes the chunk and fills the handle when one is given.
    void End(eDynamicChunkHandle* pHandle);
    // Vertex format 2, then the chunk as a display list.
    void Draw();

    // Whether the handle was made this frame (low 16 bits of the frame).
    static bool IsHandleValid(eDynamicChunkHandle const& handle);

    uint8_t* m_pWrite = nullptr;
    uint8_t* m_pVertexStart = nullptr;
    uint8_t* m_pChunkStart = nullptr;
    int m_nVertexCount = 0;
    int m_nPrimitive = 0;
    int m_nFrame = 0;

private:
    // Just past the reserved vertices.
    uint8_t* VertexEnd() const
    {
        return m_pVertexStart + static_cast<uint32_t>(m_nVertexCount) * eDisplayList::s_nVertexSize;
    }
    static void StoreVertex(uint8_t* p, float x, float y, float z, uint32_t nRGBA, float s, float t)
    {
        cStoreBigEndian(p, x);
        cStoreBigEndian(p + 4, y);
        cStoreBigEndian(p + 8, z);
        cStoreBigEndian(p + 12, nRGBA);
        cStoreBigEndian(p + 16, s);
        cStoreBigEndian(p + 20, t);
    }
    bool BeginTimes(GXPrimitive primitive, int n, int64_t nPer, int64_t nExtra);
};
