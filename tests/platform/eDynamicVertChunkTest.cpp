/*
 * Exercises the per-frame vertex memory: chunks carved from the current display list and locks
 * taken from the vertex cache. A chunk passes through an opener, which reserves its bytes and
 * moves the list's cursor, then vertex writes, End and Draw, and the GX host recorder shows what
 * was drawn. The list and the cache counters are static state, so the fixture builds and releases
 * them around a test. A test that needs another size has to uninitialise, set a configuration and
 * initialise again.
 */
#include "platform/eDynamicVertCache.h"
#include "platform/eDynamicVertChunk.h"
#include "tests/platform/VideoFixture.h"

#include "math/mVec3.h"

#include <optional>
#include <vector>

namespace {

using P = eVideoPlatform;

// The display lists and the cache of the registrants, as video start-up
// makes them, with the state cache and recorder reset.
class DynamicChunkTest : public StateCacheTest {
protected:
    void SetUp() override
    {
        StateCacheTest::SetUp();
        // A fatal failure here skips the test body, but googletest still runs TearDown, so both
        // Uninitialize calls must cope with a start-up that stopped halfway.
        ASSERT_TRUE(eDisplayList::Initialize());
        ASSERT_TRUE(eDynamicVertCache::Initialize());
    }
    void TearDown() override
    {
        eDisplayList::Uninitialize();
        eDynamicVertCache::Uninitialize();
        StateCacheTest::TearDown();
    }

    // Looked up at each call, because Flip and a new Initialize change which list is current; a
    // reference kept across either would go stale.
    static eDisplayList& List() { return *eDisplayList::s_pCurDisplayList; }
    // Bytes reserved so far in the current list. Tests compare it before and after a refused
    // request to prove that the cursor stayed put.
    static size_t Used() { return static_cast<size_t>(List().m_pCursor - List().m_pStart); }
    static mVec3 const& V()
    {
        static mVec3 const v(0, 0, 0);
        return v;
    }
};

TEST_F(DynamicChunkTest, ListsAreSizedFromTheConfiguration)
{
    // 24,576 vertices of 24 bytes plus 512 spare bytes: 589,824 + 512 = 590,336.
    EXPECT_EQ(List().m_nSize, 590336u);
    EXPECT_EQ(eDisplayList::PoolSize(24576), (24576u * 24 + 512) * 2 + 1024);
    // A budget from the file that would overflow the sizes or pass the
    // handle's 16-bit offset is clamped; the record keeps what it read.
    struct Case {
        // The limit is 65,536 offsets of 32 bytes, or 2,097,152 bytes. 87,360 x 24 + 512 reaches
        // it exactly, so 87,361 is the first budget to be clamped. Negative budgets count as zero
        // and leave the spare 512 bytes.
        int nVerts;
        uint32_t nListSize;
    } const cases[] = {{-5, 512}, {0, 512}, {100, 2912}, {87360, 2097152}, {87361, 2097152}, {0x7FFFFFFF, 2097152}};
    for (Case const& c : cases) {
        EXPECT_EQ(eDisplayList::ListSize(c.nVerts), c.nListSize) << c.nVerts;
        // The pool holds two lists, plus up to 31 bytes lost when its start is moved to a 32-byte
        // boundary.
        EXPECT_GE(eDisplayList::PoolSize(c.nVerts), 2 * c.nListSize + 31) << c.nVerts;
    }
    eDisplayList::Uninitialize();
    eConfigWii config(nullptr);
    // Initialize takes no argument but sizes the lists from this object, so the value has to be
    // set before the call.
    config.m_nDisplayListVerts = -1000;
    ASSERT_TRUE(eDisplayList::Initialize());
    EXPECT_EQ(List().m_nSize, 512u);
    EXPECT_EQ(config.m_nDisplayListVerts, -1000);
}

TEST_F(DynamicChunkTest, ChunkIsLaidOutInTheConsolesEncoding)
{
    eDynamicVertChunk chunk;
    ASSERT_TRUE(chunk.BeginStrip(3, 0.0f, V()));
    EXPECT_EQ(Used(), 96u) << "3 x 24 + 4 rounded up to 32";
    // eColor packs alpha first (0x80 is alpha here), while AddVertexRGBA takes alpha last. Both
    // must end up as red, green, blue, alpha in the list.
    chunk.AddVertex(1.0f, 2.0f, -3.0f, eColor(0x80112233), 0.5f, 0.25f);
    chunk.AddVertexRGBA(0.0f, 0.0f, 0.0f, 0x44556677, 0.0f, 0.0f);
    chunk.AddVertex(0.0f, 0.0f, 0.0f, eColor(0), 0.0f, 0.0f);
    chunk.AddVertex(9.0f, 9.0f, 9.0f, eColor(0xFFFFFFFF), 9.0f, 9.0f); // past the reserved count: ignored
    eDynamicChunkHandle handle;
    chunk.End(&handle);
    uint8_t const* p = List().m_pStart;
    // The first 32 bytes hold the 4-byte header, one full 24-byte vertex and the first 4 bytes of
    // the next, which shows that vertices follow each other without gaps.
    std::vector<uint8_t> const head(p, p + 32);
    std::vector<uint8_t> const expected = {
        0x00, 0x9A, 0x00, 0x03,                         // no-op, strip | format 2, count 3
        0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, // 1.0, 2.0
        0xC0, 0x40, 0x00, 0x00,                         // -3.0
        0x11, 0x22, 0x33, 0x80,                         // red, green, blue, alpha
        0x3F, 0x00, 0x00, 0x00, 0x3E, 0x80, 0x00, 0x00, // 0.5, 0.25
        0x00, 0x00, 0x00, 0x00,                         // the next vertex
    };
    EXPECT_EQ(head, expected);
    // The second vertex starts at byte 28 and its colour follows 12 bytes of position, so red is
    // byte 40 and alpha byte 43.
    EXPECT_EQ(p[4 + 24 + 12], 0x44);
    EXPECT_EQ(p[4 + 24 + 15], 0x77);
    // Bytes 76 to 95 round the chunk up to 32. They must be zero, the no-op command, because the
    // graphics processor reads them as commands after the last vertex.
    for (size_t i = 4 + 3 * 24; i < 96; ++i)
        EXPECT_EQ(p[i], 0) << "padding " << i;
    EXPECT_EQ(handle.m_nPrimitive, GX_TRIANGLESTRIP);
    EXPECT_EQ(handle.m_nVertexCount, 3);
    EXPECT_EQ(handle.m_nOffset, 0);
    EXPECT_EQ(handle.m_nFrame, 1);

    // The recorder decodes the chunk into the vertices written.
    GXHostClearRecord();
    chunk.Draw();
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostDraw const& draw = GXHostGetDraws()[0];
    EXPECT_EQ(draw.primitive, GX_TRIANGLESTRIP);
    EXPECT_EQ(draw.vtxFmt, 2);
    ASSERT_EQ(draw.vertices.size(), 3u);
    EXPECT_EQ(draw.vertices[0].pos[2], -3.0f);
    EXPECT_EQ(draw.vertices[0].clr[0], 0x11);
    EXPECT_EQ(draw.vertices[0].clr[3], 0x80);
    EXPECT_EQ(draw.vertices[0].tex[1], 0.25f);
    EXPECT_EQ(draw.vertices[1].clr[3], 0x77);
    // Draw goes through the state cache, which must now name the dynamic format, or later draws
    // would compare against a wrong one.
    EXPECT_EQ(P::s_rstate.vertexFormat, P::VERTEX_FORMAT_DYNAMIC);
}

// A rectangle writes what its four vertices written one by one write, at
// every fill of the chunk: all four fitting, some, none, and no chunk.
TEST_F(DynamicChunkTest, RectanglesWriteWhatTheirFourVerticesWrite)
{
    // Writes three rectangles, 12 vertices, into a chunk that reserves 8, so the end of the chunk
    // is met in each round. The values change with n so that swapped corners or rectangles would
    // show.
    auto const rects = [](eDynamicVertChunk& chunk, bool bByVertex) {
        for (int n = 0; n < 3; ++n) {
            float const x0 = 1.5f * n, z0 = -2.0f - n, x1 = x0 + 7.25f, z1 = z0 + 3.0f;
            float const s0 = 0.125f * n, t0 = 0.75f, s1 = s0 + 0.5f, t1 = 0.0625f;
            uint32_t const nRGBA = 0x10203040u + static_cast<uint32_t>(n);
            if (bByVertex) {
                chunk.AddVertexRGBA(x0, 0.5f, z0, nRGBA, s0, t0);
                chunk.AddVertexRGBA(x1, 0.5f, z0, nRGBA, s1, t0);
                chunk.AddVertexRGBA(x1, 0.5f, z1, nRGBA, s1, t1);
                chunk.AddVertexRGBA(x0, 0.5f, z1, nRGBA, s0, t1);
            } else {
                chunk.AddRectRGBA(x0, z0, x1, z1, 0.5f, nRGBA, s0, t0, s1, t1);
            }
        }
    };
    // With 0 leading vertices two rectangles fit and the third is dropped. With 1, the second
    // rectangle gets 3 of its 4 vertices in; with 4, the first fills the chunk and the others
    // write nothing.
    for (int nLeading = 0; nLeading <= 4; ++nLeading) {
        std::vector<uint8_t> written[2];
        for (bool bByVertex : {false, true}) {
            eDynamicVertChunk chunk;
            ASSERT_TRUE(chunk.BeginQuads(2, 0.0f, V()));
            for (int v = 0; v < nLeading; ++v)
                chunk.AddVertexRGBA(9.0f, 9.0f, 9.0f, 0xFFFFFFFFu, 9.0f, 9.0f);
            rects(chunk, bByVertex);
            EXPECT_EQ(chunk.m_pWrite, chunk.m_pVertexStart + 8 * 24) << nLeading;
            // Compares the rounded length, 4 + 8 x 24 = 196 up to 224 bytes, so a rectangle
            // running past the eighth vertex into the padding is caught too.
            written[bByVertex].assign(chunk.m_pChunkStart, chunk.m_pChunkStart + eDynamicVertChunk::ChunkLength(8));
            chunk.End(nullptr);
        }
        EXPECT_EQ(written[0], written[1]) << nLeading << " vertices before the rectangles";
    }
    eDynamicVertChunk none;
    EXPECT_FALSE(none.BeginQuads(-1, 0.0f, V()));
    size_t const nUsed = Used();
    rects(none, false);
    EXPECT_EQ(none.m_pWrite, nullptr);
    EXPECT_EQ(Used(), nUsed);
}

TEST_F(DynamicChunkTest, OpenersReserveTheirVertexCounts)
{
    struct Case {
        char const* pWhat;
        bool (eDynamicVertChunk::*begin)(int, float, mVec3 const&);
        int n;
        int nVerts;
        int nPrimitive;
    } const cases[] = {
        {"quads", &eDynamicVertChunk::BeginQuads, 2, 8, GX_QUADS},
        {"strip", &eDynamicVertChunk::BeginStrip, 5, 5, GX_TRIANGLESTRIP},
        {"fan", &eDynamicVertChunk::BeginFan, 4, 6, GX_TRIANGLEFAN},
        {"triangles", &eDynamicVertChunk::BeginTriList, 2, 6, GX_TRIANGLES},
        {"position triangles", &eDynamicVertChunk::BeginPositionTriList, 1, 3, GX_TRIANGLES},
        {"lines", &eDynamicVertChunk::BeginLineList, 4, 8, GX_LINES},
    };
    for (Case const& c : cases) {
        eDynamicVertChunk chunk;
        ASSERT_TRUE((chunk.*c.begin)(c.n, 1.0f, V())) << c.pWhat;
        EXPECT_EQ(chunk.m_nVertexCount, c.nVerts) << c.pWhat;
        // Byte 0 is the no-op, so the command is byte 1: the primitive with the vertex format in
        // its low three bits.
        EXPECT_EQ(chunk.m_pChunkStart[1], c.nPrimitive | 2) << c.pWhat;
        chunk.End(nullptr);
    }
}

TEST_F(DynamicChunkTest, CountsOutsideTheRangeFailWithoutMovingTheCursor)
{
    // The limit applies to the vertex count, not the argument: a fan of 65,534 needs 65,536.
    // 0x40000001 quads times 4 would wrap to 4 in 32 bits and look valid, so the range must be
    // checked before that product is used.
    struct Case {
        char const* pWhat;
        std::function<bool(eDynamicVertChunk&)> begin;
    } const cases[] = {
        {"65,536 vertices", [](eDynamicVertChunk& c) { return c.Begin(GX_POINTS, 65536); }},
        {"a negative count", [](eDynamicVertChunk& c) { return c.Begin(GX_POINTS, -1); }},
        {"a negative count of quads", [](eDynamicVertChunk& c) { return c.BeginQuads(-2, 0.0f, V()); }},
        {"quads whose product overflows", [](eDynamicVertChunk& c) { return c.BeginQuads(0x40000001, 0.0f, V()); }},
        {"a fan past the limit", [](eDynamicVertChunk& c) { return c.BeginFan(65534, 0.0f, V()); }},
    };
    for (Case const& c : cases) {
        eDynamicVertChunk chunk;
        EXPECT_FALSE(c.begin(chunk)) << c.pWhat;
        EXPECT_EQ(chunk.m_pWrite, nullptr) << c.pWhat;
        EXPECT_EQ(Used(), 0u) << c.pWhat;
        GXHostClearRecord();
        // A caller may ignore the failed opener: writing, ending and drawing such a chunk must all
        // do nothing.
        chunk.AddVertex(0, 0, 0, eColor(0), 0, 0);
        chunk.End(nullptr);
        chunk.Draw();
        EXPECT_TRUE(GXHostGetDraws().empty()) << c.pWhat;
    }
    // 65,535 is limited only by the list's space.
    eDynamicVertChunk chunk;
    EXPECT_FALSE(chunk.Begin(GX_POINTS, 65535));
    eDisplayList::Uninitialize();
    eConfigWii config(nullptr);
    // 65,535 vertices take 1,572,864 bytes after rounding, more than the default 590,336. A budget
    // of 70,000 gives 1,680,512, so the same count now fits.
    config.m_nDisplayListVerts = 70000;
    ASSERT_TRUE(eDisplayList::Initialize());
    EXPECT_TRUE(chunk.Begin(GX_POINTS, 65535));
}

TEST_F(DynamicChunkTest, ChunkMustEndStrictlyBeforeTheListsEnd)
{
    // 590,336 bytes: 18,446 chunks of 32 bytes leave 64; a chunk of 64 would
    // end exactly at the end.
    eDynamicVertChunk chunk;
    // The opener alone moves the cursor, so the chunk can be reopened here without End. One point
    // takes 4 + 24 = 28 bytes, rounded up to 32.
    for (int i = 0; i < 18446; ++i)
        ASSERT_TRUE(chunk.Begin(GX_POINTS, 1));
    EXPECT_EQ(List().m_nSize - Used(), 64u);
    EXPECT_FALSE(chunk.Begin(GX_POINTS, 2)) << "ends exactly at the end";
    EXPECT_TRUE(chunk.Begin(GX_POINTS, 1));
    // The previous chunk left 32 bytes. Even an empty chunk needs its header, rounded up to 32,
    // and so would end exactly at the end.
    EXPECT_FALSE(chunk.Begin(GX_POINTS, 0));
}

TEST_F(DynamicChunkTest, HandlesAreValidForTheirFrameOnly)
{
    // Pushes the chunk under test away from the list's start, so its handle carries an offset
    // other than zero.
    eDynamicVertChunk first;
    ASSERT_TRUE(first.BeginQuads(1, 0.0f, V()));
    first.End(nullptr);
    eDynamicVertChunk chunk;
    ASSERT_TRUE(chunk.BeginQuads(1, 0.0f, V()));
    for (int i = 0; i < 4; ++i)
        chunk.AddVertex(float(i), 0, 0, eColor(0xFF000000), 0, 0);
    eDynamicChunkHandle handle;
    chunk.End(&handle);
    EXPECT_EQ(handle.m_nOffset, 4) << "after a chunk of 128 bytes";
    EXPECT_TRUE(eDynamicVertChunk::IsHandleValid(handle));

    // Rebuilt this frame, it draws the same vertices.
    GXHostClearRecord();
    // The handle alone is enough to find the chunk again: offset, primitive and vertex count, with
    // no opener called.
    eDynamicVertChunk again(handle);
    again.Draw();
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    EXPECT_EQ(GXHostGetDraws()[0].vertices[3].pos[0], 3.0f);

    // Handle validity follows the frame counter, while Flip changes the list; a new frame needs
    // both steps.
    eVideo::s_nCurFrame += 1;
    eDisplayList::Flip();
    EXPECT_FALSE(eDynamicVertChunk::IsHandleValid(handle));
    eVideo::s_nCurFrame += 65535;
    EXPECT_TRUE(eDynamicVertChunk::IsHandleValid(handle)) << "16 bits of the frame: 65,536 frames later it aliases";
    // Rebuilt from the stale handle over a list with less written, it draws
    // nothing.
    GXHostClearRecord();
    // The aliased handle passes IsHandleValid but points to byte 128, beyond what this list has
    // written since the flip. Draw therefore has to check the written range as well.
    eDynamicVertChunk stale(handle);
    stale.Draw();
    EXPECT_TRUE(GXHostGetDraws().empty());
}

TEST_F(DynamicChunkTest, CacheLocksAreBumpAllocationsOfTheFrame)
{
    int const m = eDynamicVertCache::s_nAllocatedVerts;
    EXPECT_EQ(m, 18432);
    eVideo::s_nCurFrame = 7;
    eDynamicMeshSkinData data;
    uint32_t nHandle = 1;
    ASSERT_TRUE(eDynamicVertCache::LockVertices(100, &nHandle, &data));
    // The high 16 bits hold the frame and the low 16 the first vertex of the lock.
    EXPECT_EQ(nHandle, 7u * 65536u);
    EXPECT_EQ(data.m_pPositions, eDynamicVertCache::s_pPosCache[0]);
    eDynamicVertCache::UnlockVertices(nHandle);
    // Unlocking gives no space back: this lock starts at vertex 100, which is element 300 at three
    // elements a vertex.
    ASSERT_TRUE(eDynamicVertCache::LockVertices(10, &nHandle, &data));
    EXPECT_EQ(nHandle, 7u * 65536u + 100);
    EXPECT_EQ(data.m_pPositions, eDynamicVertCache::s_pPosCache[0] + 300);
    EXPECT_EQ(data.m_pNormals, eDynamicVertCache::s_pNormCache[0] + 300);
    EXPECT_TRUE(eDynamicVertCache::CanAllocate(m - 110));
    // 110 vertices are taken. Unlike a display list, the cache may be filled to its very last
    // vertex, so m - 110 fits and m - 109 does not.
    EXPECT_FALSE(eDynamicVertCache::CanAllocate(m - 109));
    EXPECT_FALSE(eDynamicVertCache::LockVertices(m - 109, &nHandle, &data));
    // A failed lock clears the handle and the pointers, so a caller can't go on with those of the
    // earlier lock.
    EXPECT_EQ(nHandle, 0u);
    EXPECT_EQ(data.m_pPositions, nullptr);
    // A negative count fails as a count past the end does.
    nHandle = 1;
    EXPECT_FALSE(eDynamicVertCache::LockVertices(-50, &nHandle, &data));
    EXPECT_EQ(nHandle, 0u);
    EXPECT_EQ(eDynamicVertCache::s_nNext, 110);

    eDynamicMeshVisPos* pAlt = nullptr;
    // The alternate cache has its own counter: its full size is still free although 110 vertices
    // of the main one are taken.
    ASSERT_TRUE(eDynamicVertCache::LockAltVertices(m, &pAlt));
    EXPECT_EQ(pAlt, eDynamicVertCache::s_pAltCache[0]);
    eDynamicVertCache::UnlockAltVertices(m, pAlt);
    EXPECT_FALSE(eDynamicVertCache::LockAltVertices(1, &pAlt));
    EXPECT_EQ(pAlt, nullptr);
    EXPECT_FALSE(eDynamicVertCache::LockAltVertices(-1, &pAlt));

    // Flip is what frees the space: it resets both counters and moves on to the other buffer,
    // leaving the last frame's vertices in place.
    eDynamicVertCache::Flip();
    EXPECT_EQ(eDynamicVertCache::s_nNext, 0);
    EXPECT_EQ(eDynamicVertCache::s_nNextAlt, 0);
    ASSERT_TRUE(eDynamicVertCache::LockVertices(1, &nHandle, &data));
    EXPECT_EQ(data.m_pPositions, eDynamicVertCache::s_pPosCache[1]) << "the other buffer";
}

TEST_F(DynamicChunkTest, CacheSizeIsClampedForTheHandle)
{
    // The first vertex must fit the handle's low 16 bits, hence the cap of 65,535. A budget of
    // zero or less still initialises, but then even a lock of one vertex fails.
    struct Case {
        int nVerts;
        int nAllocated;
    } const cases[] = {{-1, 0}, {0, 0}, {65535, 65535}, {65536, 65535}, {0x7FFFFFFF, 65535}};
    for (Case const& c : cases) {
        eDynamicVertCache::Uninitialize();
        eConfigWii config(nullptr);
        config.m_nVertexCacheVerts = c.nVerts;
        ASSERT_TRUE(eDynamicVertCache::Initialize());
        EXPECT_EQ(eDynamicVertCache::s_nAllocatedVerts, c.nAllocated) << c.nVerts;
        eDynamicMeshSkinData data;
        uint32_t nHandle;
        EXPECT_EQ(eDynamicVertCache::LockVertices(1, &nHandle, &data), c.nAllocated > 0) << c.nVerts;
    }
}

} // namespace
