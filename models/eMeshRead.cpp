/*
 * Supplies the mesh readers with bounds checks, video memory and share counts. A stored count is
 * compared with the bytes left in its block before memory is sized from it, and index data is
 * walked once at load so that drawing need not check it. Refusals come back as false or null, and
 * the caller decides what to release.
 */
#include "models/eMeshRead.h"

#include "core/cEndian.h"
#include "core/cFile.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemAllocator.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "models/eMesh.h"
#include "sdk/gx.h"
#include "sdk/os.h"

#include <climits>
#include <new>
#include <optional>

namespace {

// One cache line of the console's CPU, so a block that is flushed starts on a line boundary.
constexpr int kVideoAlignment = 32;
// The platform block of a model's instance colours.
constexpr unsigned int kPlatformVersion = 1;

} // namespace

bool eMeshAcceptBlock(cReadBlock& block, eMesh& mesh, unsigned int nOldest, unsigned int nNewest, cMemPool* pPool)
{
    unsigned int const nVersion = block.GetVersion();
    // The qualified call reads just the mesh part; a virtual call would re-enter the subclass's
    // Read, which is where this function is called from.
    if (nVersion < nOldest || nVersion > nNewest || !mesh.eMesh::Read(block.GetFile(), pPool)) {
        block.Skip();
        return false;
    }
    return true;
}

void eMeshWriteNoPlatform(cFile& file)
{
    cWriteBlock platform(file, kPlatformVersion);
    platform.Write(static_cast<unsigned char>(0));
    platform.End();
}

uint32_t eMeshBytesLeft(cReadBlock const& block)
{
    unsigned int const nPos = block.GetFile().GetCurrentPos();
    // Compared before subtracting because the values are unsigned: a position 4 past the end gives
    // 0, not 4294967292.
    return block.GetEndOffset() > nPos ? block.GetEndOffset() - nPos : 0;
}

void* eMeshAllocVideo(cMemAllocator* pVideo, uint64_t nBytes)
{
    // Tested before the narrowing cast, which would turn a request for 0x100000004 bytes into one
    // for 4.
    if (!pVideo || nBytes > UINT32_MAX)
        return nullptr;
    return pVideo->Malloc(static_cast<unsigned int>(nBytes), kVideoAlignment, __FILE__, __LINE__);
}

cMemAllocator* eMeshVideoAllocatorOf(cMemPool* pPool)
{
    void* pValue = nullptr;
    if (!pPool || !pPool->GetValue(cMemPool::s_videoPoolKey, &pValue) || !pValue)
        return nullptr;
    return static_cast<cMemPool*>(pValue)->GetAllocator();
}

bool eMeshReadRecordCount(cReadBlock& block, uint32_t nRecordBytes, uint32_t* pnCount)
{
    if (eMeshBytesLeft(block) < sizeof(uint32_t))
        return false;
    block.Read(*pnCount);
    // Multiplied in 64 bits: 0x40000000 records of 4 bytes would wrap to 0 in 32 bits and pass. On
    // refusal *pnCount still holds the rejected count.
    return uint64_t{*pnCount} * nRecordBytes <= eMeshBytesLeft(block);
}

// A null share stands for a sole holder, hence true. Only the count record is freed here; on true
// the caller frees the object. Since the share is null afterwards, a second call also gives true,
// so the caller must clear its object pointer as well.
bool eMeshDropShare(eMeshShare*& rpShare)
{
    if (!rpShare)
        return true;
    bool const bLast = --rpShare->m_nUsers == 0;
    if (bLast)
        cMemPool::FreeToOwner(rpShare);
    rpShare = nullptr;
    return bLast;
}

bool eMeshJoinShare(eMeshShare*& rpSource, eMeshShare*& rpMine, cMemPool* pPool)
{
    if (!rpSource) {
        cMemAllocator* pAllocator = pPool->GetAllocator();
        void* pBlock =
            pAllocator ? pAllocator->Malloc(sizeof(eMeshShare), alignof(eMeshShare), __FILE__, __LINE__) : nullptr;
        if (!pBlock)
            return false;
        // Starts at 1 for the source, which had held the object without a record; the increment
        // below makes it 2. As rpSource is a reference, the source gets the record too.
        rpSource = ::new (pBlock) eMeshShare{1};
    }
    ++rpSource->m_nUsers;
    rpMine = rpSource;
    return true;
}

bool eMeshCheckDisplayList(uint8_t const* pList, uint32_t nBytes, eMeshListIndex const* pIndices, int nIndices,
                           int nFormat)
{
    // For the static mesh's indices of 2, 1, 2 and 2 bytes this comes to 7 bytes a vertex.
    uint32_t nVertexSize = 0;
    for (int k = 0; k < nIndices; ++k)
        nVertexSize += static_cast<uint32_t>(pIndices[k].m_nBytes);
    uint32_t nPos = 0;
    while (nPos < nBytes) {
        uint8_t const nCommand = pList[nPos];
        if (nCommand == GX_NOP) {
            ++nPos;
            continue;
        }
        // A primitive's head is 3 bytes: the command, which also carries the attribute format, and
        // a 16-bit vertex count.
        if ((nCommand & GX_OPCODE_MASK) < GX_QUADS || (nCommand & GX_VAT_MASK) != nFormat || nBytes - nPos < 3)
            return false;
        uint32_t const nCount = cLoadBigEndian<uint16_t>(pList + nPos + 1);
        nPos += 3;
        // Covers the whole primitive, so the loops below need no bounds test. At 7 bytes a vertex,
        // 3 vertices need 21 bytes after the head.
        if (uint64_t{nCount} * nVertexSize > nBytes - nPos)
            return false;
        for (uint32_t i = 0; i < nCount; ++i) {
            for (int k = 0; k < nIndices; ++k) {
                uint8_t const* pIndex = pList + nPos;
                uint32_t const nIndex = pIndices[k].m_nBytes == 1 ? *pIndex : cLoadBigEndian<uint16_t>(pIndex);
                if (nIndex >= pIndices[k].m_nLimit)
                    return false;
                nPos += static_cast<uint32_t>(pIndices[k].m_nBytes);
            }
        }
    }
    return true;
}

eModelInstanceColors* eMeshNewInstanceColors(cMemAllocator* pVideo, uint32_t nCount)
{
    auto* pColors = static_cast<eModelInstanceColors*>(eMeshAllocVideo(pVideo, sizeof(eModelInstanceColors)));
    uint16_t* pValues = nCount > 0 ? static_cast<uint16_t*>(eMeshAllocVideo(pVideo, uint64_t{nCount} * 2)) : nullptr;
    // Both allocations are tried before the test, so either may have succeeded alone and both are
    // handed back. A count of 0 is valid and gives a record with a null array.
    if (!pColors || (nCount > 0 && !pValues)) {
        cMemPool::FreeToOwner(pColors);
        cMemPool::FreeToOwner(pValues);
        return nullptr;
    }
    pColors->m_nNumColors = nCount;
    pColors->m_pColors = pValues;
    return pColors;
}

eModelInstanceColors* eMeshReadInstanceColors(cFile& file, cMemPool* pPool)
{
    // The colours are no part of the pool's block bookkeeping.
    std::optional<cMemBlockSuspend> suspend;
    // Held in an optional so that the suspension lasts until the function returns, yet is left out
    // when there is no allocator.
    if (pPool && pPool->GetAllocator())
        suspend.emplace(pPool);
    cReadBlock block(file, kPlatformVersion, true);
    if (block.GetVersion() != kPlatformVersion) {
        block.Skip();
        return nullptr;
    }
    bool bPresent = false;
    block.Read(bPresent);
    uint32_t nCount = 0;
    cMemAllocator* pVideo = bPresent ? eMeshVideoAllocatorOf(pPool) : nullptr;
    // The upper limit keeps the byte size within a signed 32-bit value: 1073741823 colours take
    // 2147483646 bytes.
    if (!pVideo || !eMeshReadRecordCount(block, sizeof(uint16_t), &nCount) || nCount > INT32_MAX / 2) {
        block.Skip();
        return nullptr;
    }
    eModelInstanceColors* pColors = eMeshNewInstanceColors(pVideo, nCount);
    if (!pColors) {
        block.Skip();
        return nullptr;
    }
    // Big-endian in the file, host-order words in memory: the vertex fetch
    // reads its arrays in the CPU's word order.
    block.Read(static_cast<int>(nCount), pColors->m_pColors);
    block.Skip();
    // The graphics processor reads main memory, not the CPU's cache, so the colours must be
    // written back before they are drawn.
    DCStoreRangeNoSync(pColors->m_pColors, nCount * 2);
    return pColors;
}

void eMeshFreeInstanceColors(eModelInstanceColors* pColors)
{
    if (!pColors)
        return;
    // The array goes first, because its pointer lives in the record.
    cMemPool::FreeToOwner(pColors->m_pColors);
    cMemPool::FreeToOwner(pColors);
}
