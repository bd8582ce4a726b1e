/*
 * Loads one terrain instance's vertex arrays and tile batches from a bounded block into pool
 * memory, and gives that memory back. Read starts from an empty object and stores each pointer in
 * it as soon as the memory is taken, so a failure at any depth needs no more than Clear. Stream
 * damage shows as a change in the file's failure count since entry. What was read is stored out of
 * the data cache at the end, because the graphics processor fetches it from main memory.
 */
#include "models/eHeightmapData.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "sdk/os.h"

#include <new>

namespace {

// Bytes per vertex over the four arrays: position 6, normal 1, colour 2,
// texture coordinates 4.
constexpr uint64_t kVertexBytes = 13;
// The fewest bytes of one batch: entry count, bounds, a handle record of
// one word (none), display-list size.
constexpr uint64_t kBatchMinBytes = 4 + 24 + 4 + 4;
// The vertex arrays are aligned for the graphics processor's reads.
constexpr int kArrayAlignment = 32;

uint64_t BytesLeft(cReadBlock const& block)
{
    unsigned int const nPos = block.GetFile().GetCurrentPos();
    // The subtraction is unsigned, so a position already past the end must give 0 here; a wrapped
    // difference would let almost any count through.
    return block.GetEndOffset() > nPos ? block.GetEndOffset() - nPos : 0;
}

// Reads a count whose elements, at nBytes each, must fit in what is left of
// the block after it.
bool ReadCount(cReadBlock& block, uint64_t nBytes, uint32_t* pnCount)
{
    if (BytesLeft(block) < 4)
        return false;
    uint32_t n = 0;
    block.Read(n);
    // The product is formed in 64 bits: 0x80000000 entries of 2 bytes would wrap to 0 in 32 bits
    // and pass. On failure *pnCount is left unset.
    if (uint64_t{n} * nBytes > BytesLeft(block))
        return false;
    *pnCount = n;
    return true;
}

template <class T>
T* Take(cMemPool* pPool, uint64_t nCount, int nAlignment = alignof(T))
{
    // The callers below ask only for nonzero counts, so to them null means failure. The memory
    // comes back raw, without constructors run.
    if (nCount == 0 || !pPool || !pPool->GetAllocator())
        return nullptr;
    return static_cast<T*>(
        pPool->GetAllocator()->Malloc(static_cast<unsigned int>(nCount * sizeof(T)), nAlignment, __FILE__, __LINE__));
}

void Give(void* p) { cMemPool::FreeToOwner(p); }

} // namespace

eHeightmapData::~eHeightmapData() { Clear(); }

void eHeightmapData::Clear()
{
    // The batches were built in place in raw memory, so their destructors are run by hand. Those
    // do not free the two plain pointers, which therefore go first.
    for (uint32_t i = 0; i < m_nBatches && m_pBatches; ++i) {
        Give(m_pBatches[i].m_pEntries);
        Give(m_pBatches[i].m_pDisplayList);
        m_pBatches[i].~eHeightmapTriList();
    }
    Give(m_pBatches);
    Give(m_pPositions);
    Give(m_pNormals);
    Give(m_pColors);
    Give(m_pTexCoords);
    // Counts and pointers return to the empty state, so a second Clear, such as the destructor's
    // after a failed Read, finds nothing to give back twice.
    m_nBatches = 0;
    m_pBatches = nullptr;
    m_nPositions = 0;
    m_pPositions = nullptr;
    m_pNormals = nullptr;
    m_pColors = nullptr;
    m_pTexCoords = nullptr;
}

bool eHeightmapData::Read(cReadBlock& block, cMemPool* pPool)
{
    Clear();
    cFile const& file = block.GetFile();
    uint32_t const nFailures = file.GetFailureCount();
    auto fail = [&] {
        Clear();
        return false;
    };

    uint32_t nVerts = 0;
    // With 1300 bytes left after the count, at most 100 vertices pass.
    if (!ReadCount(block, kVertexBytes, &nVerts))
        return fail();
    if (nVerts > 0) {
        m_pPositions = Take<int16_t>(pPool, uint64_t{nVerts} * 3, kArrayAlignment);
        m_pNormals = Take<uint8_t>(pPool, nVerts, kArrayAlignment);
        m_pColors = Take<uint16_t>(pPool, nVerts, kArrayAlignment);
        m_pTexCoords = Take<int16_t>(pPool, uint64_t{nVerts} * 2, kArrayAlignment);
        if (!m_pPositions || !m_pNormals || !m_pColors || !m_pTexCoords)
            return fail();
        m_nPositions = nVerts;
        // Within the block (checked above), so the counts fit an int.
        block.Read(static_cast<int>(nVerts * 3), m_pPositions);
        block.Read(static_cast<int>(nVerts), m_pNormals);
        block.Read(static_cast<int>(nVerts), m_pColors);
        block.Read(static_cast<int>(nVerts * 2), m_pTexCoords);
    }

    uint32_t nBatches = 0;
    if (file.GetFailureCount() != nFailures || !ReadCount(block, kBatchMinBytes, &nBatches))
        return fail();
    if (nBatches > 0) {
        m_pBatches = Take<eHeightmapTriList>(pPool, nBatches);
        if (!m_pBatches)
            return fail();
        // All batches are constructed before m_nBatches is set, since Clear destroys that many: a
        // failure halfway through the loop below must meet empty batches, not raw memory.
        for (uint32_t i = 0; i < nBatches; ++i)
            new (&m_pBatches[i]) eHeightmapTriList();
        m_nBatches = nBatches;
    }
    for (uint32_t i = 0; i < m_nBatches; ++i) {
        eHeightmapTriList& batch = m_pBatches[i];
        uint32_t nEntries = 0;
        if (!ReadCount(block, 2, &nEntries))
            return fail();
        if (nEntries > 0) {
            batch.m_pEntries = Take<uint16_t>(pPool, nEntries);
            if (!batch.m_pEntries)
                return fail();
            batch.m_nEntries = nEntries;
            block.Read(static_cast<int>(nEntries), batch.m_pEntries);
        }
        for (int k = 0; k < 3; ++k)
            block.Read(batch.m_bounds.min[k]);
        for (int k = 0; k < 3; ++k)
            block.Read(batch.m_bounds.max[k]);
        batch.m_material.Read(block, pPool);
        uint32_t nSize = 0;
        if (file.GetFailureCount() != nFailures || !ReadCount(block, 1, &nSize))
            return fail();
        if (nSize > 0) {
            batch.m_pDisplayList = Take<uint8_t>(pPool, nSize, kDisplayListAlignment);
            if (!batch.m_pDisplayList)
                return fail();
            batch.m_nDisplayListSize = nSize;
            block.Read(static_cast<int>(nSize), batch.m_pDisplayList);
        }
        batch.m_nStatistic = batch.m_nEntries * 40;
        if (file.GetFailureCount() != nFailures)
            return fail();
        DCStoreRangeNoSync(batch.m_pDisplayList, batch.m_nDisplayListSize);
    }
    // The lengths are in bytes: 100 vertices give 600, 100, 200 and 400, together the 13 per
    // vertex that the count was checked against.
    DCStoreRangeNoSync(m_pPositions, m_nPositions * 6);
    DCStoreRangeNoSync(m_pNormals, m_nPositions);
    DCStoreRangeNoSync(m_pColors, m_nPositions * 2);
    DCStoreRangeNoSync(m_pTexCoords, m_nPositions * 4);
    return true;
}
